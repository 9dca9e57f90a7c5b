// Gesture configurations of windows, the gesture information handles, and the default
// processing of WM_GESTURE.
#include "afx/AfxGesture.h"

#include "afx/AfxMsg.h"
#include "afx/AfxWnd.h"
#include "afx/AfxWndStatePrivate.h"
#include "win/WinError.h"
#include "win/WinWindow.h"

#include <QWidget>

#include <cmath>
#include <set>

// Keeps the gesture configuration of each window, lends out gesture information while a WM_GESTURE
// is being sent, and turns gestures left to default processing into mouse messages. A
// CGestureConfig is a plain array that CWnd::SetGestureConfig and CWnd::GetGestureConfig exchange
// with the copy in the window's CWndState. AfxSendGesture registers a handle, sends the message
// and withdraws the handle, so GetGestureInfo succeeds just between those two steps.
// AfxDefaultGesture reads the information through that same handle. It carries a zoom's reference
// spread and a pan's running state from message to message in CWndState, and looks the window up
// again after sends that may have destroyed it.
struct HGESTUREINFO__
{
    GESTUREINFO info;
};

namespace {

// The handles of the WM_GESTURE messages being sent now.
std::set<const HGESTUREINFO__*>& LiveHandles()
{
    static std::set<const HGESTUREINFO__*> handles;
    return handles;
}

// pConfigs must have room for kCount entries. The slot of a gesture is its id minus GID_ZOOM, so
// ids 3 to 7 sit in slots 0 to 4; the lookups below index by that rule without searching.
void FillDefaults(GESTURECONFIG* pConfigs)
{
    for (int i = 0; i < CGestureConfig::kCount; ++i)
        pConfigs[i] = GESTURECONFIG{static_cast<DWORD>(GID_ZOOM + i), 0, 0};
    pConfigs[GID_ZOOM - GID_ZOOM].dwWant = GC_ZOOM;
    // The wanted pan flags add up to 0x1B, and the one left over, 0x04 for horizontal
    // single-finger panning, goes into dwBlock.
    pConfigs[GID_PAN - GID_ZOOM].dwWant =
        GC_PAN | GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_GUTTER | GC_PAN_WITH_INERTIA;
    pConfigs[GID_PAN - GID_ZOOM].dwBlock = GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY;
    pConfigs[GID_ROTATE - GID_ZOOM].dwBlock = GC_ROTATE;
    pConfigs[GID_TWOFINGERTAP - GID_ZOOM].dwWant = GC_TWOFINGERTAP;
    pConfigs[GID_PRESSANDTAP - GID_ZOOM].dwWant = GC_PRESSANDTAP;
}

// A wheel notch of this many units for every spread of kSpreadPerNotch: a quarter notch,
// which wheel handlers take as a fine step.
constexpr short kNotch = 30;
// Four steps double the spread, and four times kNotch is 120, one full wheel notch: fingers moving
// from 100 to 200 apart turn the wheel by one notch.
const double kSpreadPerNotch = std::pow(2.0, 0.25);

// For wheel messages, which carry screen coordinates. The cast to WORD keeps the low 16 bits, so a
// negative coordinate on a monitor left of the primary one survives: -5 travels as 0xFFFB and
// reads back as -5 when taken as a short.
LPARAM ScreenParam(POINTS pt)
{
    return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

// For button and move messages, which carry client coordinates. The conversion uses the window's
// position at the time of the call, so it is made afresh for each message.
LPARAM ClientParam(HWND hWnd, POINTS pt)
{
    POINT client{pt.x, pt.y};
    ScreenToClient(hWnd, &client);
    return MAKELPARAM(static_cast<WORD>(static_cast<short>(client.x)), static_cast<WORD>(static_cast<short>(client.y)));
}

} // namespace

CGestureConfig::CGestureConfig()
{
    FillDefaults(m_configs);
}

// Gives nullptr for ids without a slot, such as GID_BEGIN and GID_END. The pointer leads into
// m_configs, so writing through it changes this object.
GESTURECONFIG* CGestureConfig::Find(DWORD dwID)
{
    return dwID >= GID_ZOOM && dwID <= GID_PRESSANDTAP ? &m_configs[dwID - GID_ZOOM] : nullptr;
}

const GESTURECONFIG* CGestureConfig::Find(DWORD dwID) const
{
    return dwID >= GID_ZOOM && dwID <= GID_PRESSANDTAP ? &m_configs[dwID - GID_ZOOM] : nullptr;
}

// Moves the flags from one mask to the other, so that none of them is both wanted and blocked
// afterwards. Enabling rotation on the defaults turns want 0, block 1 into want 1, block 0. The id
// must be one that Find knows, as the result is used unchecked; the callers pass constants.
void CGestureConfig::Set(DWORD dwID, DWORD dwFlags, BOOL bEnable)
{
    GESTURECONFIG* pConfig = Find(dwID);
    if (bEnable) {
        pConfig->dwWant |= dwFlags;
        pConfig->dwBlock &= ~dwFlags;
    } else {
        pConfig->dwWant &= ~dwFlags;
        pConfig->dwBlock |= dwFlags;
    }
}

void CGestureConfig::EnableZoom(BOOL bEnable)
{
    Set(GID_ZOOM, GC_ZOOM, bEnable);
}

void CGestureConfig::EnableRotate(BOOL bEnable)
{
    Set(GID_ROTATE, GC_ROTATE, bEnable);
}

void CGestureConfig::EnableTwoFingerTap(BOOL bEnable)
{
    Set(GID_TWOFINGERTAP, GC_TWOFINGERTAP, bEnable);
}

void CGestureConfig::EnablePressAndTap(BOOL bEnable)
{
    Set(GID_PRESSANDTAP, GC_PRESSANDTAP, bEnable);
}

// Replaces both pan masks instead of adding to them. With the default dwFlags of 0x18 the result
// is want 0x19 and block 0x06, so the vertical single-finger pan that the constructor enabled is
// blocked again unless its flag is passed too.
void CGestureConfig::EnablePan(BOOL bEnable, DWORD dwFlags)
{
    constexpr DWORD kPanFlags = GC_PAN_WITH_SINGLE_FINGER_VERTICALLY | GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY |
                                GC_PAN_WITH_GUTTER | GC_PAN_WITH_INERTIA;
    GESTURECONFIG* pConfig = Find(GID_PAN);
    if (!bEnable) {
        pConfig->dwWant = 0;
        pConfig->dwBlock = GC_PAN | kPanFlags;
        return;
    }
    pConfig->dwWant = GC_PAN | (dwFlags & kPanFlags);
    // Whatever pan option was not asked for is blocked explicitly; bits outside kPanFlags are
    // dropped from both masks.
    pConfig->dwBlock = kPanFlags & ~dwFlags;
}

BOOL CGestureConfig::IsZoomEnabled() const
{
    return (Get(GID_ZOOM) & GC_ZOOM) != 0;
}

BOOL CGestureConfig::IsRotateEnabled() const
{
    return (Get(GID_ROTATE) & GC_ROTATE) != 0;
}

BOOL CGestureConfig::IsTwoFingerTapEnabled() const
{
    return (Get(GID_TWOFINGERTAP) & GC_TWOFINGERTAP) != 0;
}

BOOL CGestureConfig::IsPressAndTapEnabled() const
{
    return (Get(GID_PRESSANDTAP) & GC_PRESSANDTAP) != 0;
}

// Tests the GC_PAN bit alone, so it is TRUE even when the single-finger, gutter and inertia
// options are all blocked.
BOOL CGestureConfig::IsPanAllEnabled() const
{
    return (Get(GID_PAN) & GC_PAN) != 0;
}

BOOL CGestureConfig::IsPanVerticalEnabled() const
{
    return (Get(GID_PAN) & GC_PAN_WITH_SINGLE_FINGER_VERTICALLY) != 0;
}

BOOL CGestureConfig::IsPanHorizontalEnabled() const
{
    return (Get(GID_PAN) & GC_PAN_WITH_SINGLE_FINGER_HORIZONTALLY) != 0;
}

BOOL CGestureConfig::IsPanWithGutterEnabled() const
{
    return (Get(GID_PAN) & GC_PAN_WITH_GUTTER) != 0;
}

BOOL CGestureConfig::IsPanWithInertiaEnabled() const
{
    return (Get(GID_PAN) & GC_PAN_WITH_INERTIA) != 0;
}

// An unknown id gives 0, the same as a known gesture with no flags set.
DWORD CGestureConfig::Get(DWORD dwID, BOOL bWant) const
{
    const GESTURECONFIG* pConfig = Find(dwID);
    if (!pConfig)
        return 0;
    return bWant ? pConfig->dwWant : pConfig->dwBlock;
}

// Stores both masks as given. Unlike Set it does not keep them apart, and the Is...Enabled queries
// look at dwWant alone.
BOOL CGestureConfig::Modify(DWORD dwID, DWORD dwWant, DWORD dwBlock)
{
    GESTURECONFIG* pConfig = Find(dwID);
    if (!pConfig)
        return FALSE;
    pConfig->dwWant = dwWant;
    pConfig->dwBlock = dwBlock;
    return TRUE;
}

// Entries are applied in order, so a later one overrides an earlier one: id 0 first and a single
// gesture after it means "all, except". Entries with unknown ids are skipped and the call still
// returns TRUE. With cIDs 0 a null array is accepted, and the call merely marks the window as
// configured.
BOOL SetGestureConfig(HWND hWnd, DWORD, UINT cIDs, PGESTURECONFIG pGestureConfig, UINT cbSize)
{
    CWndState* pState = AfxLookupWindow(hWnd);
    if (!pState || (cIDs > 0 && !pGestureConfig) || cbSize != sizeof(GESTURECONFIG))
        return FALSE;
    // The first call starts from the defaults, so gestures the caller does not name have valid ids
    // and masks. It is also what makes the widget accept touch events.
    if (!pState->m_bGestureConfigSet) {
        FillDefaults(pState->m_gestures);
        pState->m_bGestureConfigSet = true;
        if (QWidget* pWidget = pState->m_pWidget.data())
            pWidget->setAttribute(Qt::WA_AcceptTouchEvents);
    }
    for (UINT i = 0; i < cIDs; ++i) {
        const GESTURECONFIG& config = pGestureConfig[i];
        if (config.dwID == 0) {
            // Id 0 sets every gesture at once.
            const bool bAll = (config.dwWant & GC_ALLGESTURES) != 0;
            // Of an id 0 entry only dwWant counts. Each gesture is left with its basic flag either
            // wanted or blocked, so pan loses its single-finger, gutter and inertia options until
            // a GID_PAN entry sets them.
            for (GESTURECONFIG& one : pState->m_gestures) {
                one.dwWant = bAll ? (one.dwID == GID_PAN ? GC_PAN : GC_ALLGESTURES) : 0;
                one.dwBlock = bAll ? 0 : GC_ALLGESTURES;
            }
        } else if (config.dwID >= GID_ZOOM && config.dwID <= GID_PRESSANDTAP) {
            pState->m_gestures[config.dwID - GID_ZOOM].dwWant = config.dwWant;
            pState->m_gestures[config.dwID - GID_ZOOM].dwBlock = config.dwBlock;
        }
    }
    return TRUE;
}

// The caller puts the wanted ids into the array and its length into *pcIDs, which comes back as
// the number of entries filled. Skipped entries stay in place: ids 3, 9, 4 fill the first and
// third entry and return 2.
BOOL GetGestureConfig(HWND hWnd, DWORD, DWORD, PUINT pcIDs, PGESTURECONFIG pGestureConfig, UINT cbSize)
{
    CWndState* pState = AfxLookupWindow(hWnd);
    if (!pState || !pcIDs || !pGestureConfig || cbSize != sizeof(GESTURECONFIG))
        return FALSE;
    // A window without a configuration is answered from a local copy of the defaults, so asking
    // neither marks it as configured nor turns on touch.
    GESTURECONFIG current[CGestureConfig::kCount];
    if (pState->m_bGestureConfigSet)
        std::copy(std::begin(pState->m_gestures), std::end(pState->m_gestures), current);
    else
        FillDefaults(current);
    UINT nFilled = 0;
    for (UINT i = 0; i < *pcIDs; ++i) {
        GESTURECONFIG& asked = pGestureConfig[i];
        if (asked.dwID < GID_ZOOM || asked.dwID > GID_PRESSANDTAP)
            continue;
        asked = current[asked.dwID - GID_ZOOM];
        ++nFilled;
    }
    *pcIDs = nFilled;
    return TRUE;
}

// Passes all five entries, so no earlier setting of the window remains. The leading :: is needed
// because the member's name hides the free function's.
BOOL CWnd::SetGestureConfig(CGestureConfig* pConfig)
{
    if (!pConfig)
        return FALSE;
    return ::SetGestureConfig(m_hWnd, 0, CGestureConfig::kCount, pConfig->GetConfigs(), sizeof(GESTURECONFIG));
}

BOOL CWnd::GetGestureConfig(CGestureConfig* pConfig)
{
    if (!pConfig)
        return FALSE;
    // The ids already in pConfig select what is read; the constructor stored all five, so the
    // whole object is filled.
    UINT nIDs = CGestureConfig::kCount;
    return ::GetGestureConfig(m_hWnd, 0, 0, &nIDs, pConfig->GetConfigs(), sizeof(GESTURECONFIG));
}

BOOL GetGestureInfo(HGESTUREINFO hGestureInfo, PGESTUREINFO pGestureInfo)
{
    // The handle is looked up before it is dereferenced, so a stale or made-up lParam fails here
    // instead of being read. The caller must set cbSize beforehand.
    if (!hGestureInfo || !pGestureInfo || !LiveHandles().count(hGestureInfo) ||
        pGestureInfo->cbSize != sizeof(GESTUREINFO)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pGestureInfo = hGestureInfo->info;
    return TRUE;
}

BOOL CloseGestureInfoHandle(HGESTUREINFO hGestureInfo)
{
    // The handle goes with its message: closing it early only says the window is done.
    return hGestureInfo && LiveHandles().count(hGestureInfo) ? TRUE : FALSE;
}

// What the touch recognizer sends: the handle is valid while the window handles it.
LRESULT AfxSendGesture(HWND hWnd, const GESTUREINFO& info)
{
    // The handle is this local object. SendMessage returns after the window has handled the
    // message, so it lives long enough, and nested sends each have their own.
    HGESTUREINFO__ handle{info};
    handle.info.cbSize = sizeof(GESTUREINFO);
    handle.info.hwndTarget = hWnd;
    LiveHandles().insert(&handle);
    const LRESULT lResult = SendMessage(hWnd, WM_GESTURE, info.dwID, reinterpret_cast<LPARAM>(&handle));
    // Must follow the send: the stack address will be reused, and a leftover entry would pass for
    // a live handle.
    LiveHandles().erase(&handle);
    return lResult;
}

LRESULT AfxDefaultGesture(CWnd* pWnd, WPARAM, LPARAM lParam)
{
    GESTUREINFO info{};
    info.cbSize = sizeof(GESTUREINFO);
    if (!GetGestureInfo(reinterpret_cast<HGESTUREINFO>(lParam), &info))
        return 0;
    const HWND hWnd = pWnd->GetSafeHwnd();
    CWndState* pState = AfxLookupWindow(hWnd);
    if (!pState)
        return 0;
    switch (info.dwID) {
    case GID_ZOOM: {
        const double dSpread = static_cast<double>(info.ullArguments);
        // The first message only records the spread to measure from. A stored 0.0 means no zoom is
        // running, so a zoom whose beginning was not seen here starts the same way.
        if ((info.dwFlags & GF_BEGIN) || pState->m_dGestureZoomSpread <= 0.0) {
            pState->m_dGestureZoomSpread = dSpread;
            break;
        }
        int nNotches = 0;
        // Within rounding, a spread of exactly the next step turns the wheel.
        constexpr double kRounding = 1e-9;
        // The reference moves by whole steps and the rest is kept for the next message. From 100
        // to 150 it passes 118.9 and 141.4 but not 168.2: two steps, with 141.4 as the new
        // reference.
        while (dSpread >= pState->m_dGestureZoomSpread * kSpreadPerNotch * (1 - kRounding) && nNotches < 64) {
            pState->m_dGestureZoomSpread *= kSpreadPerNotch;
            ++nNotches;
        }
        // The bound matters here: with a spread of 0 the condition holds however small the
        // reference gets, and only the count of 64 ends the loop.
        while (dSpread <= pState->m_dGestureZoomSpread / kSpreadPerNotch * (1 + kRounding) && nNotches > -64) {
            pState->m_dGestureZoomSpread /= kSpreadPerNotch;
            --nNotches;
        }
        // One message per step keeps each a quarter notch. A wheel handler may destroy the window,
        // hence the lookup before each send.
        for (int i = 0; i < std::abs(nNotches) && AfxLookupWindow(hWnd); ++i)
            SendMessage(hWnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(nNotches > 0 ? kNotch : -kNotch)),
                        ScreenParam(info.ptsLocation));
        // pState may have died with the window during the sends, so it is fetched again before the
        // reference is reset.
        if ((info.dwFlags & GF_END) && (pState = AfxLookupWindow(hWnd)))
            pState->m_dGestureZoomSpread = 0.0;
        break;
    }
    case GID_PAN:
        if (info.dwFlags & GF_BEGIN) {
            pState->m_bGesturePanning = true;
            SendMessage(hWnd, WM_MBUTTONDOWN, MK_MBUTTON, ClientParam(hWnd, info.ptsLocation));
            break;
        }
        // Without a begin no button went down, so moves and the end are dropped instead of
        // producing a stray drag or release.
        if (!pState->m_bGesturePanning)
            break;
        // The last message moves before it releases, so the drag ends where the fingers were
        // lifted.
        SendMessage(hWnd, WM_MOUSEMOVE, MK_MBUTTON, ClientParam(hWnd, info.ptsLocation));
        if ((info.dwFlags & GF_END) && (pState = AfxLookupWindow(hWnd))) {
            // Cleared before the send, because pState may be gone once the button-up handler has
            // run.
            pState->m_bGesturePanning = false;
            SendMessage(hWnd, WM_MBUTTONUP, 0, ClientParam(hWnd, info.ptsLocation));
        }
        break;
    case GID_PRESSANDTAP:
        SendMessage(hWnd, WM_RBUTTONDOWN, MK_RBUTTON, ClientParam(hWnd, info.ptsLocation));
        // The press may have closed the window; the release is sent only if it still exists.
        if (AfxLookupWindow(hWnd))
            SendMessage(hWnd, WM_RBUTTONUP, 0, ClientParam(hWnd, info.ptsLocation));
        break;
    default:
        break;
    }
    return 0;
}
