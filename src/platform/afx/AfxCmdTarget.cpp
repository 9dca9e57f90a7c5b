// Message-map dispatch of commands and the command-user-interface record.
#include "afx/AfxCmdTarget.h"

#include "afx/AfxMenu.h"
#include "afx/AfxWnd.h"

#include <QCursor>
#include <QGuiApplication>
#include <QTimer>

#include <functional>
#include <mutex>
#include <unordered_map>

// Finds and runs the message-map entry for a command, and uses the same route to let menu items
// and windows show a command's state. OnCmdMsg splits its code into message and entry code, gets
// the entry from FindMessageHandler and either reports it or runs it through DispatchEntry.
// CCmdUI::DoUpdate passes itself along that route as pExtra, and the handler calls back into
// Enable, SetCheck or SetText. The message maps are static tables, and lookups in them are
// remembered for the whole process. The wait cursor stands apart: a shared count sets it at once
// and takes it back from the event loop.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, AfxSig_end, nullptr}};
    // The null base getter ends the walk in FindMessageHandler: this is the root of the chain of
    // maps.
    static const AFX_MSGMAP messageMap = {nullptr, &entries[0]};
    return &messageMap;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(const AFX_MSGMAP_ENTRY* lpEntry, UINT nMsg, UINT nCode, UINT nID)
{
    // The list carries no length, so the AfxSig_end entry must be there to stop the loop. Order
    // decides between overlapping ranges: with 100 to 199 listed ahead of a single entry for 150,
    // command 150 gets the range's handler.
    for (; lpEntry->nSig != AfxSig_end; ++lpEntry)
        if (lpEntry->nMessage == nMsg && lpEntry->nCode == nCode && nID >= lpEntry->nID && nID <= lpEntry->nLastID)
            return lpEntry;
    return nullptr;
}

namespace {

// The address of the map where the search starts is part of the key, so a derived class and its
// base each get their own remembered answer for the same message.
struct HandlerKey
{
    const AFX_MSGMAP* pMap;
    UINT nMsg;
    UINT nCode;
    UINT nID;
    bool operator==(const HandlerKey&) const = default;
};

struct HandlerKeyHash
{
    size_t operator()(const HandlerKey& key) const noexcept
    {
        size_t h = std::hash<const void*>()(key.pMap);
        // Multiplying before each part is mixed in makes the position count, so swapping nCode and
        // nID generally gives another hash.
        for (UINT part : {key.nMsg, key.nCode, key.nID})
            h = h * 1000003u ^ std::hash<UINT>()(part);
        return h;
    }
};

// Lives as long as the process: windows destroyed at exit may still look up handlers.
struct HandlerCache
{
    // Held while entries is read or added to, but not during the walk through the maps.
    std::mutex mutex;
    // A null value is a remembered miss, which spares the walk for messages a class does not
    // handle.
    std::unordered_map<HandlerKey, const AFX_MSGMAP_ENTRY*, HandlerKeyHash> entries;
};

HandlerCache& Handlers()
{
    static auto* cache = new HandlerCache();
    return *cache;
}

} // namespace

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageHandler(const AFX_MSGMAP* pMap, UINT nMsg, UINT nCode, UINT nID)
{
    const HandlerKey key{pMap, nMsg, nCode, nID};
    HandlerCache& cache = Handlers();
    {
        std::lock_guard lock(cache.mutex);
        // The presence of the key decides, not the pointer: a hit may return null.
        if (auto it = cache.entries.find(key); it != cache.entries.end())
            return it->second;
    }
    const AFX_MSGMAP_ENTRY* lpFound = nullptr;
    // Goes from the given map towards the root and stops at the first fit, so a derived class's
    // entry wins over its base's. The loop moves pMap itself, which is why the key is built before
    // it.
    for (; pMap && !lpFound; pMap = pMap->pfnGetBaseMap ? pMap->pfnGetBaseMap() : nullptr)
        lpFound = FindMessageEntry(pMap->lpEntries, nMsg, nCode, nID);
    std::lock_guard lock(cache.mutex);
    // Two threads may both miss and walk the same maps. They find the same entry, and emplace
    // leaves the one already stored.
    cache.entries.emplace(key, lpFound);
    return lpFound;
}

BOOL CCmdTarget::DispatchEntry(const AFX_MSGMAP_ENTRY* lpEntry, AFX_MSGCALL& call, LRESULT* pResult)
{
    // Preset so that a thunk has to clear it to decline the message.
    call.bResult = TRUE;
    const LRESULT lResult = lpEntry->pfn(this, call);
    if (pResult)
        *pResult = lResult;
    return call.bResult;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The message rides in the high word of the code, as WM_NOTIFY does; 0 means WM_COMMAND.
    UINT nMsg = 0;
    UINT nEntryCode = static_cast<UINT>(nCode);
    if (nCode != CN_UPDATE_COMMAND_UI) {
        // MAKELONG(5, WM_NOTIFY) gives message WM_NOTIFY and entry code 5. A plain code of 0 gives
        // message 0, which becomes WM_COMMAND below.
        nMsg = HIWORD(static_cast<UINT>(nCode));
        nEntryCode = LOWORD(static_cast<UINT>(nCode));
    }
    if (nMsg == 0)
        nMsg = WM_COMMAND;

    // GetMessageMap is virtual, so the search starts at the map of the object's own class even
    // though this code sits in the base.
    const AFX_MSGMAP_ENTRY* lpEntry = FindMessageHandler(GetMessageMap(), nMsg, nEntryCode, nID);
    if (!lpEntry)
        return FALSE;
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        pHandlerInfo->pmf = lpEntry->pfn;
        return TRUE;
    }
    // The call carries the code as it came in, message bits included; the split code serves the
    // search alone.
    AFX_MSGCALL call{nMsg, 0, 0, nID, nCode, pExtra, TRUE};
    if (lpEntry->nSig == AfxSig_cmdUI) {
        auto* pCmdUI = static_cast<CCmdUI*>(pExtra);
        // Cleared first so that a request left from an earlier target does not count as this
        // handler's. A handler that calls ContinueRouting turns the result into FALSE, and an
        // override that routes on can then ask its next target.
        pCmdUI->m_bContinueRouting = FALSE;
        DispatchEntry(lpEntry, call);
        const BOOL bTaken = !pCmdUI->m_bContinueRouting;
        pCmdUI->m_bContinueRouting = FALSE;
        return bTaken;
    }
    return DispatchEntry(lpEntry, call);
}

namespace {
// One count for all targets, so a wait begun on one object may be ended on another.
int g_nWaitCursorCount = 0;
// Whether the wait cursor of the count is on the screen. Its end waits for the event loop:
// the waits of one step come one after another (a file's open has five), and setting and
// restoring the cursor for each changed it on every window of the screen each time.
bool g_bWaitCursorShown = false;
bool g_bRestoreQueued = false;

// A program that runs on the core event loop alone (the open-and-save driver) has no cursor.
bool HaveCursor()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

void ShowWaitCursor()
{
    // Qt stacks override cursors, so each push needs exactly one restore. g_bWaitCursorShown keeps
    // a second wait from pushing again while the first cursor is still up.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    g_bWaitCursorShown = true;
}

void RestoreCursorWhenIdle()
{
    if (g_bRestoreQueued)
        return;
    g_bRestoreQueued = true;
    // A zero timer fires once control is back in the event loop. The application as context object
    // drops the call if it is destroyed first.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        g_bRestoreQueued = false;
        // The count is read again because a new wait may have begun meanwhile. End takes it from 1
        // to 0 and queues this, Begin takes it back to 1 without a second push, and the cursor
        // then stays until a later End queues again.
        if (g_nWaitCursorCount == 0 && g_bWaitCursorShown) {
            g_bWaitCursorShown = false;
            QGuiApplication::restoreOverrideCursor();
        }
    });
}
} // namespace

void CCmdTarget::BeginWaitCursor()
{
    // The count goes up first in the condition, so nesting is tracked even where there is no
    // cursor to show.
    if (g_nWaitCursorCount++ == 0 && HaveCursor() && !g_bWaitCursorShown)
        ShowWaitCursor();
}

void CCmdTarget::EndWaitCursor()
{
    // An End without a Begin leaves the count at 0 instead of making it negative.
    if (g_nWaitCursorCount > 0 && --g_nWaitCursorCount == 0 && HaveCursor() && g_bWaitCursorShown)
        RestoreCursorWhenIdle();
}

int CCmdTarget::GetWaitCursorCount()
{
    return g_nWaitCursorCount;
}

void CCmdTarget::RestoreWaitCursor()
{
    if (g_nWaitCursorCount > 0 && HaveCursor() && !QGuiApplication::overrideCursor())
        ShowWaitCursor();
}

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(nullptr), m_pSubMenu(nullptr), m_pOther(nullptr), m_pParentMenu(nullptr),
      m_nIndexMax(0), m_bEnableChanged(FALSE), m_bContinueRouting(FALSE)
{}

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        // Leaves before m_bEnableChanged is set. AfxUpdateMenuCmdUI asks for popups with
        // bDisableIfNoHndler FALSE, so the unset flag has no effect there.
        if (m_pSubMenu)
            return; // a popup's state follows its items, never one probe
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        m_pOther->EnableWindow(bOn);
    }
    // Tells DoUpdate that the handler decided, whether it enabled or disabled; without it the
    // fallback would overrule the handler.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu) {
        if (m_pSubMenu)
            return;
        // A menu item knows two states, so 2 (indeterminate) checks it just as 1 does; a window
        // receives the number itself.
        m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    } else if (m_pOther) {
        constexpr UINT kSetCheck = 0x00F1; // BM_SETCHECK
        m_pOther->SendMessage(kSetCheck, static_cast<WPARAM>(nCheck), 0);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_pMenu) {
        if (m_pSubMenu)
            return;
        // ModifyMenu sets the item's flags anew, so its grey and check state is read first and
        // passed back with the text.
        const UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
    } else if (m_pOther) {
        m_pOther->SetWindowText(lpszText);
    }
}

void CCmdUI::ContinueRouting()
{
    m_bContinueRouting = TRUE;
}

namespace {
// Only notes whether an update handler enabled the command.
class CTestCmdUI : public CCmdUI
{
public:
    // Starts TRUE so that a command without an update handler counts as enabled.
    BOOL m_bEnabled = TRUE;
    void Enable(BOOL bOn) override
    {
        m_bEnabled = bOn;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int) override {}
    void SetRadio(BOOL) override {}
    void SetText(LPCTSTR) override {}
};
} // namespace

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return FALSE;
    m_bEnableChanged = FALSE;
    const BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, nullptr);
    if (bDisableIfNoHndler && !m_bEnableChanged) {
        AFX_CMDHANDLERINFO info{nullptr, nullptr};
        // With a handler record this is a question only: the command is looked for and not run.
        // The element then ends up enabled or disabled by whether a handler exists.
        const BOOL bHandler = pTarget->OnCmdMsg(m_nID, CN_COMMAND, this, &info);
        Enable(bHandler);
    }
    return bResult;
}

BOOL AfxCommandEnabled(CCmdTarget* pTarget, UINT nID)
{
    CTestCmdUI state;
    state.m_nID = nID;
    pTarget->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
    return state.m_bEnabled;
}

void AfxUpdateMenuCmdUI(CMenu* pPopupMenu, CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pPopupMenu || !pTarget)
        return;
    // One record serves the whole menu, so whatever an item leaves in it is still there for the
    // next one.
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; state.m_nIndex++) {
        state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0)
            continue;
        // This id marks an item that opens a popup. The popup's first item lends its own id, and
        // the popup is passed over when that first item is a separator or opens a popup itself.
        if (state.m_nID == static_cast<UINT>(-1)) {
            state.m_pSubMenu = pPopupMenu->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu)
                continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1))
                continue;
            state.DoUpdate(pTarget, FALSE);
        } else {
            // Cleared because an earlier popup item may have set it, and Enable, SetCheck and
            // SetText would then ignore this item.
            state.m_pSubMenu = nullptr;
            // System commands are never disabled for want of a handler.
            state.DoUpdate(pTarget, bDisableIfNoHndler && state.m_nID < 0xF000);
        }
        // A handler may have inserted or removed items (the recent-file list does).
        const UINT nCount = pPopupMenu->GetMenuItemCount();
        if (nCount < state.m_nIndexMax) {
            state.m_nIndex -= (state.m_nIndexMax - nCount);
            while (state.m_nIndex < nCount &&
                   pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                state.m_nIndex++;
        }
        // The new bound brings inserted items into the loop: when the handler at index 4 grows the
        // menu from 10 items to 13, the loop runs on to index 12.
        state.m_nIndexMax = nCount;
    }
}
