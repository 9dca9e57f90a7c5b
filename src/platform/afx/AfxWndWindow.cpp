// CWnd's size, position, state, focus, capture, painting and menu, and the Win32 calls on
// handles that go with them.

#include "afx/AfxWnd.h"

#include "afx/AfxGdiPrivate.h"
#include "afx/AfxMenu.h"
#include "afx/AfxWndStatePrivate.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// A new top-level window reaches the X screen when the window manager has framed and mapped
// it, a moment after the show; Qt paints there only once it has read that from its event
// queue, in the run loop. Painting it now must reach the screen, as on Windows, without
// handling any event before its turn: the window's state is asked of the server itself.
void WaitUntilOnScreen(QWidget* pWindow)
{
    // Both limits bound a blocking poll on the calling thread: one question to the server every 2
    // ms, given up after about half a second, whether or not the window has appeared.
    constexpr auto kBound = std::chrono::milliseconds(500);
    constexpr auto kStep = std::chrono::milliseconds(2);
    // A minimized window would not become viewable, and without a window handle winId() below
    // would create a native window as a side effect.
    if (pWindow->testAttribute(Qt::WA_Mapped) || pWindow->isMinimized() || !pWindow->windowHandle())
        return;
    // On a platform other than X11 the interface is null; the function then returns at once and
    // the caller paints without waiting.
    auto* pX11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* pConnection = pX11 ? pX11->connection() : nullptr;
    if (!pConnection)
        return;
    const auto window = static_cast<xcb_window_t>(pWindow->winId());
    const auto end = std::chrono::steady_clock::now() + kBound;
    for (;;) {
        // This is a full round trip to the server. The reply is allocated for the caller, so each
        // pass frees it, after taking the map state out. A null reply means that the request
        // failed, and the wait ends there.
        xcb_get_window_attributes_reply_t* pReply =
            xcb_get_window_attributes_reply(pConnection, xcb_get_window_attributes(pConnection, window), nullptr);
        const bool bViewable = pReply && pReply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(pReply);
        if (bViewable) {
            // Qt paints only on a window it believes mapped, so the attribute is set ahead of Qt's
            // own event. UpdateWindow reads it as the result of this wait and clears it again
            // after its paint.
            pWindow->setAttribute(Qt::WA_Mapped);
            return;
        }
        if (!pReply || std::chrono::steady_clock::now() >= end)
            return;
        std::this_thread::sleep_for(kStep);
    }
}

// A top-level window found on the screen before Qt heard of it, and the last paint there.
constexpr const char* kOnScreenAhead = "afxOnScreenAhead";
// One clock for all windows, so the limit in UpdateWindow holds for the paints of all of them
// together, not for each window.
std::chrono::steady_clock::time_point g_lastPaintAhead;

// Null for a null CWnd, for one without state and for one whose state holds no widget. A non-null
// answer therefore also proves m_pState, which SetMenu and DragAcceptFiles rely on.
QWidget* WidgetOf(const CWnd* pWnd)
{
    return pWnd && pWnd->m_pState ? pWnd->m_pState->m_pWidget.data() : nullptr;
}

CWnd* WndOfWidget(const QWidget* pWidget)
{
    CWndState* pState = AfxStateOfWidget(pWidget);
    return pState ? pState->m_pWnd : nullptr;
}

// A RECT's right and bottom lie one past the last pixel, while QRect::right() is the last pixel
// itself, hence the sums. QRect(10, 20, 100, 50) gives {10, 20, 110, 70}; right() would have given
// 109.
RECT ToRect(const QRect& r)
{
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The reverse of ToRect: with exclusive edges, the plain difference is the width or height.
QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// What the window system's frame adds around a top-level window's client area; Windows
// places and measures top-level windows by their frames.
QMargins FrameMargins(const QWidget* pWidget)
{
    // A child has no frame from the window system, so its margins are zero and callers can
    // subtract them without asking which kind it is. For a top-level window, zero margins are
    // taken to mean that it is not framed yet.
    if (!pWidget->isWindow())
        return QMargins();
    // With the frame at (100, 100) and the client at (104, 130), the left margin is 4 and the top
    // 30. On the right and bottom both edges are inclusive, so the difference needs no correction.
    const QRect rcFrame = pWidget->frameGeometry();
    const QRect rcClient = pWidget->geometry();
    return QMargins(rcClient.left() - rcFrame.left(), rcClient.top() - rcFrame.top(),
                    rcFrame.right() - rcClient.right(), rcFrame.bottom() - rcClient.bottom());
}

// Windows gives a top-level window's normal placement in workspace coordinates: relative to
// the work area of its monitor, not to the monitor itself.
QPoint WorkspaceOffset(const QWidget* pWidget)
{
    // A monitor at (1920, 0) with a 30 pixel panel along its top has its work area at (1920, 30),
    // which gives (0, 30). Children and windows without a screen get no offset.
    const QScreen* pScreen = pWidget->isWindow() ? pWidget->screen() : nullptr;
    return pScreen ? pScreen->availableGeometry().topLeft() - pScreen->geometry().topLeft() : QPoint();
}

// Runs a member on the window of a handle; FALSE when there is no such window.
template <typename Call>
BOOL OnWindow(HWND hWnd, Call call)
{
    // The result tells only that the handle was found; whatever the member returns or fails to do
    // is not passed on.
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    if (!pWnd)
        return FALSE;
    call(pWnd);
    return TRUE;
}

// The handle of a window that may be missing: the answers of GetParent, GetFocus and the
// like are null pointers when there is no such window.
HWND HandleOf(const CWnd* pWnd)
{
    return pWnd ? pWnd->m_hWnd : nullptr;
}

bool IsChildWindow(const CWnd* pWnd)
{
    // Reads the stored style, so it answers even when the widget is gone. The caller must pass a
    // non-null window.
    return pWnd->m_pState && (pWnd->m_pState->m_dwStyle & WS_CHILD);
}

// Holds the outer size asked for while the frame was still unknown. AfxKeepOuterSize sets it,
// AfxFitKeptOuterSize uses it up, and a later sizing with a known frame drops it.
constexpr char kOuterSizeProperty[] = "afxOuterSize";

} // namespace

void AfxKeepOuterSize(QWidget* pWidget, int cx, int cy)
{
    // Negative sizes are stored as zero, so the later subtraction starts from a valid size.
    pWidget->setProperty(kOuterSizeProperty, QSize(std::max(cx, 0), std::max(cy, 0)));
}

// Turns the kept outer size into a client size once the frame is known. A kept 800 x 600 with
// margins of 4 left, 30 top, 4 right and 4 bottom becomes a client of 792 x 566.
void AfxFitKeptOuterSize(QWidget* pWidget)
{
    const QVariant kept = pWidget->property(kOuterSizeProperty);
    if (!kept.isValid() || !pWidget->isWindow())
        return;
    const QMargins margins = FrameMargins(pWidget);
    // Still unframed: the property stays, so that a later call can do the work.
    if (margins.isNull())
        return;
    // Cleared before anything else, so the size is applied at most once. A maximized, minimized or
    // full-screen window has its size from that state, and the kept one is dropped for it.
    pWidget->setProperty(kOuterSizeProperty, QVariant());
    if (pWidget->isMaximized() || pWidget->isMinimized() || pWidget->isFullScreen())
        return;
    const QSize size = kept.toSize();
    pWidget->resize(std::max(size.width() - margins.left() - margins.right(), 0),
                    std::max(size.height() - margins.top() - margins.bottom(), 0));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    SetWindowPos(nullptr, x, y, nWidth, nHeight, SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0u : SWP_NOREDRAW));
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

// Applies position, size, stacking, frame and visibility in that order, so the frame is computed
// from the new size and a window being shown appears in its final place. FALSE means only that
// there is no widget.
BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return FALSE;
    // A window's position is its frame's already; its size is the client's in Qt.
    const QMargins margins = FrameMargins(pWidget);
    if (!(nFlags & SWP_NOMOVE))
        pWidget->move(x, y);
    // Before the window system has framed it, a window's rectangle is its client area: given
    // back, that size is its own, not an outside that the frame would later be cut from.
    const bool bOwnUnframedSize = pWidget->isWindow() && margins.isNull() &&
                                  !pWidget->property(kOuterSizeProperty).isValid() && QSize(cx, cy) == pWidget->size();
    // An unframed 800 x 600 window given 800 x 600 again is left alone. Given 900 x 700, its
    // client takes that size for now and the value is kept, so that the frame can be cut from it
    // later.
    if (!(nFlags & SWP_NOSIZE) && !bOwnUnframedSize) {
        pWidget->resize(std::max(cx - margins.left() - margins.right(), 0),
                        std::max(cy - margins.top() - margins.bottom(), 0));
        if (pWidget->isWindow()) {
            // With the frame known, the size just set is already exact; an older kept size would
            // overwrite it at the next fit, so it is removed.
            if (margins.isNull())
                AfxKeepOuterSize(pWidget, cx, cy);
            else
                pWidget->setProperty(kOuterSizeProperty, QVariant());
        }
    }
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter) {
        // The special values are compared as handles before any widget is looked up, since they do
        // not stand for real windows. HWND_TOPMOST raises the window once, just as HWND_TOP does.
        const HWND hAfter = pWndInsertAfter->m_hWnd;
        if (hAfter == HWND_TOP || hAfter == HWND_TOPMOST)
            pWidget->raise();
        else if (hAfter == HWND_BOTTOM)
            pWidget->lower();
        else if (QWidget* pAfter = WidgetOf(pWndInsertAfter)) {
            // Next after the other window in the order of the parent's windows (which
            // GetWindow walks), and after it in the tab order, as in a dialog.
            if (QWidget* pParentWidget = pAfter->parentWidget(); pParentWidget == pWidget->parentWidget()) {
                // Qt lists children from bottom to top and can only place a widget under another,
                // so the sibling just above pAfter is searched for. With A, B, C and C to follow
                // A, that is B, and stacking C under B gives A, C, B.
                QWidget* pNext = nullptr;
                bool bSeen = false;
                for (QObject* pObject : pParentWidget->children()) {
                    auto* pSibling = qobject_cast<QWidget*>(pObject);
                    // The moved widget is skipped: it may already follow pAfter and cannot be
                    // stacked under itself.
                    if (!pSibling || pSibling == pWidget)
                        continue;
                    if (bSeen) {
                        pNext = pSibling;
                        break;
                    }
                    // Set only after the test above, so the match is the sibling following pAfter
                    // and not pAfter itself.
                    bSeen = pSibling == pAfter;
                }
                // Without a following sibling pAfter is the topmost, and the place above it is the
                // top.
                if (pNext)
                    pWidget->stackUnder(pNext);
                else
                    pWidget->raise();
            }
            QWidget::setTabOrder(pAfter, pWidget);
        }
    }
    if (nFlags & SWP_FRAMECHANGED)
        if (CWndState* pState = AfxLookupWindow(m_hWnd))
            AfxRecalcNonClient(pState);
    if (nFlags & SWP_SHOWWINDOW)
        ShowWindow((nFlags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    else if (nFlags & SWP_HIDEWINDOW)
        ShowWindow(SW_HIDE);
    return TRUE;
}

// Lets the window say, through WM_NCCALCSIZE, how much of its rectangle is frame, and keeps the
// answer as four widths in m_rcNonClient, which GetClientRect subtracts.
void AfxRecalcNonClient(CWndState* pState)
{
    QWidget* pWidget = pState->m_pWidget.data();
    if (!pWidget || !pState->m_pWnd)
        return;
    const QRect geometry = pWidget->geometry();
    // The rectangle is in the parent's coordinates for a child. That does not affect the result,
    // as only differences from it are used.
    const RECT rcWindow{geometry.left(), geometry.top(), geometry.left() + geometry.width(),
                        geometry.top() + geometry.height()};
    NCCALCSIZE_PARAMS params{};
    // The handler shrinks the first rectangle in place. If it leaves it untouched, all four widths
    // come out as zero.
    params.rgrc[0] = params.rgrc[1] = params.rgrc[2] = rcWindow;
    pState->m_pWnd->SendMessage(WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&params));
    const RECT& rcClient = params.rgrc[0];
    // A client rectangle reaching outside the window counts as no frame on that side. For a window
    // from 10 to 110 and an answer from 12 to 108, left and right are both 2.
    const auto inset = [](LONG n) { return std::max<LONG>(0, n); };
    pState->m_rcNonClient = RECT{inset(rcClient.left - rcWindow.left), inset(rcClient.top - rcWindow.top),
                                 inset(rcWindow.right - rcClient.right), inset(rcWindow.bottom - rcClient.bottom)};
    // An edit keeps its text out of the frame.
    if (auto* pEdit = qobject_cast<QLineEdit*>(pWidget)) {
        const RECT& rc = pState->m_rcNonClient;
        pEdit->setTextMargins(static_cast<int>(rc.left), static_cast<int>(rc.top), static_cast<int>(rc.right),
                              static_cast<int>(rc.bottom));
    }
    pWidget->update();
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    // The frame from AfxRecalcNonClient lies inside the widget, so it comes off the widget's size:
    // 100 wide with 2 on each side reports 96. The origin stays (0, 0), and a frame larger than
    // the widget gives an empty rectangle.
    const CWndState* pState = AfxLookupWindow(m_hWnd);
    const RECT frame = pState ? pState->m_rcNonClient : RECT{0, 0, 0, 0};
    *lpRect = RECT{0, 0, std::max(0, pWidget->width() - static_cast<int>(frame.left + frame.right)),
                   std::max(0, pWidget->height() - static_cast<int>(frame.top + frame.bottom))};
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    // Screen coordinates in both cases: a top-level window is measured with its frame, a child by
    // its widget mapped to the screen.
    if (pWidget->isWindow())
        *lpRect = ToRect(pWidget->frameGeometry());
    else
        *lpRect = ToRect(QRect(pWidget->mapToGlobal(QPoint(0, 0)), pWidget->size()));
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    // Without a widget the point keeps its value, and the caller gets no sign of it.
    if (QWidget* pWidget = WidgetOf(this)) {
        const QPoint pt = pWidget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
        *lpPoint = POINT{pt.x(), pt.y()};
    }
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    // A RECT is laid out as two POINTs, left/top then right/bottom, so each corner is converted by
    // the point version.
    ClientToScreen(reinterpret_cast<LPPOINT>(lpRect));
    ClientToScreen(reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    if (QWidget* pWidget = WidgetOf(this)) {
        const QPoint pt = pWidget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
        *lpPoint = POINT{pt.x(), pt.y()};
    }
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ScreenToClient(reinterpret_cast<LPPOINT>(lpRect));
    ScreenToClient(reinterpret_cast<LPPOINT>(lpRect) + 1);
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPPOINT lpPoint, UINT nCount) const
{
    for (UINT i = 0; i < nCount; ++i) {
        // Goes through screen coordinates, one point at a time and in place. A null target stands
        // for the desktop, so the points then stay in screen coordinates.
        ClientToScreen(&lpPoint[i]);
        if (pwndTo)
            pwndTo->ScreenToClient(&lpPoint[i]);
    }
}

void CWnd::MapWindowPoints(CWnd* pwndTo, LPRECT lpRect) const
{
    // The two corners of the rectangle serve as an array of two points.
    MapWindowPoints(pwndTo, reinterpret_cast<LPPOINT>(lpRect), 2);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return;
    RECT rcCenter{};
    // An explicit owner wins; otherwise a child is centred on its parent and any other window on
    // its owner, with the screen's work area as the last resort.
    CWnd* pCenter = pAlternateOwner ? pAlternateOwner : (IsChildWindow(this) ? GetParent() : GetOwner());
    // A child is moved in its parent's client coordinates, so it needs the parent's client
    // rectangle, which starts at (0, 0). The other cases work in screen coordinates.
    if (pCenter && IsChildWindow(this) && pCenter == GetParent())
        pCenter->GetClientRect(&rcCenter);
    else if (pCenter)
        pCenter->GetWindowRect(&rcCenter);
    else if (QScreen* pScreen = pWidget->screen())
        rcCenter = ToRect(pScreen->availableGeometry());
    RECT rcWindow{};
    GetWindowRect(&rcWindow);
    const int cx = rcWindow.right - rcWindow.left;
    const int cy = rcWindow.bottom - rcWindow.top;
    // Half of the sum of the edges less the window's own width: between 0 and 1000, a 200 wide
    // window goes to 400.
    const int x = (rcCenter.left + rcCenter.right - cx) / 2;
    const int y = (rcCenter.top + rcCenter.bottom - cy) / 2;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget || !lpwndpl)
        return FALSE;
    lpwndpl->flags = 0;
    // The order decides when several states hold: a minimized window that was maximized reports
    // minimized, and a hidden one that is maximized still reports maximized.
    lpwndpl->showCmd = pWidget->isMinimized()   ? SW_SHOWMINIMIZED
                       : pWidget->isMaximized() ? SW_SHOWMAXIMIZED
                       : pWidget->isHidden()    ? SW_HIDE
                                                : SW_SHOWNORMAL;
    lpwndpl->ptMinPosition = POINT{-1, -1};
    lpwndpl->ptMaxPosition = POINT{-1, -1};
    if (lpwndpl->showCmd == SW_SHOWNORMAL && pWidget->isWindow() && !pWidget->isFullScreen()) {
        // Where the window stands now, frame included, as the window system placed it.
        lpwndpl->rcNormalPosition = ToRect(pWidget->frameGeometry());
        return TRUE;
    }
    QRect rcNormal = pWidget->isWindow() ? pWidget->normalGeometry() : pWidget->geometry();
    // Qt may have no normal geometry to give; the present one stands in for it.
    if (!rcNormal.isValid())
        rcNormal = pWidget->geometry();
    // normalGeometry() is the client area, so the frame is added before the shift to workspace
    // coordinates. A client at (104, 130) with margins 4 and 30 has its frame at (100, 100); under
    // a 30 pixel top panel that becomes (100, 70).
    lpwndpl->rcNormalPosition =
        ToRect(rcNormal.marginsAdded(FrameMargins(pWidget)).translated(-WorkspaceOffset(pWidget)));
    return TRUE;
}

BOOL CWnd::SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget || !lpwndpl)
        return FALSE;
    const RECT& rc = lpwndpl->rcNormalPosition;
    const QPoint ptOffset = WorkspaceOffset(pWidget);
    // The offset turns workspace coordinates back into screen ones. The normal rectangle is set
    // before the show command, so that a window then maximized or minimized has it to return to.
    SetWindowPos(nullptr, rc.left + ptOffset.x(), rc.top + ptOffset.y(), rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(static_cast<int>(lpwndpl->showCmd));
    return TRUE;
}

BOOL CWnd::IsIconic() const
{
    QWidget* pWidget = WidgetOf(this);
    return pWidget && pWidget->isMinimized();
}

BOOL CWnd::IsZoomed() const
{
    QWidget* pWidget = WidgetOf(this);
    return pWidget && pWidget->isMaximized();
}

void CWnd::CalcWindowRect(LPRECT, UINT) {}

BOOL CWnd::ShowWindow(int nCmdShow)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return FALSE;
    // isHidden() is the window's own flag: a child shown inside a hidden parent counts as visible
    // here, whereas IsWindowVisible also asks its ancestors.
    const BOOL bWasVisible = !pWidget->isHidden();
    switch (nCmdShow) {
    case SW_HIDE:
        pWidget->hide();
        break;
    case SW_SHOWMAXIMIZED:
        pWidget->showMaximized();
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
        pWidget->showMinimized();
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        // showNormal() also ends a minimized or maximized state, which matters only for a
        // top-level window.
        if (pWidget->isWindow())
            pWidget->showNormal();
        else
            pWidget->show();
        break;
    // SW_SHOW and SW_SHOWNA among others come here; show() leaves a minimized or maximized state
    // as it is.
    default:
        pWidget->show();
        break;
    }
    return bWasVisible;
}

BOOL CWnd::IsWindowVisible() const
{
    QWidget* pWidget = WidgetOf(this);
    return pWidget && pWidget->isVisible();
}

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return FALSE;
    // WA_ForceDisabled marks a widget disabled by itself. isEnabled() would also be false under a
    // disabled parent, which Windows does not count. As in Win32, the answer is whether the window
    // was disabled before.
    const BOOL bWasDisabled = pWidget->testAttribute(Qt::WA_ForceDisabled);
    pWidget->setEnabled(bEnable != FALSE);
    return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const
{
    QWidget* pWidget = WidgetOf(this);
    return pWidget && !pWidget->testAttribute(Qt::WA_ForceDisabled);
}

DWORD CWnd::GetStyle() const
{
    QWidget* pWidget = WidgetOf(this);
    if (!m_pState || !pWidget)
        return m_pState ? m_pState->m_dwStyle : 0;
    // The widget is the authority on these two bits, since Qt can show or disable it without the
    // stored style being told. The stored bits count only when there is no widget.
    DWORD dwStyle = m_pState->m_dwStyle & ~(WS_VISIBLE | WS_DISABLED);
    if (!pWidget->isHidden())
        dwStyle |= WS_VISIBLE;
    if (pWidget->testAttribute(Qt::WA_ForceDisabled))
        dwStyle |= WS_DISABLED;
    return dwStyle;
}

DWORD CWnd::GetExStyle() const
{
    return m_pState ? m_pState->m_dwExStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT)
{
    if (!m_pState)
        return FALSE;
    // Compared with the live style, so asking for visibility that the window already has changes
    // nothing and returns FALSE.
    const DWORD dwOld = GetStyle();
    const DWORD dwNew = (dwOld & ~dwRemove) | dwAdd;
    if (dwNew == dwOld)
        return FALSE;
    m_pState->m_dwStyle = dwNew;
    // The exclusive or leaves just the bits that flipped, so the widget is touched only for a real
    // change. Other style bits are stored without any further action here.
    if ((dwNew ^ dwOld) & WS_VISIBLE)
        ShowWindow((dwNew & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    if ((dwNew ^ dwOld) & WS_DISABLED)
        EnableWindow(!(dwNew & WS_DISABLED));
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT)
{
    if (!m_pState)
        return FALSE;
    const DWORD dwOld = m_pState->m_dwExStyle;
    m_pState->m_dwExStyle = (dwOld & ~dwRemove) | dwAdd;
    return m_pState->m_dwExStyle != dwOld;
}

void CWnd::Invalidate(BOOL)
{
    if (QWidget* pWidget = WidgetOf(this)) {
        AfxDCWindowInvalidated(pWidget);
        // Only schedules a paint for the event loop; UpdateWindow is what paints at once.
        pWidget->update();
    }
}

void CWnd::InvalidateRect(LPCRECT lpRect, BOOL)
{
    if (QWidget* pWidget = WidgetOf(this)) {
        AfxDCWindowInvalidated(pWidget);
        if (lpRect)
            pWidget->update(ToQRect(*lpRect));
        else
            pWidget->update();
        // A scrolled view (a list) paints in its viewport, which the view's own update leaves
        // alone where the viewport covers it.
        if (auto* pArea = qobject_cast<QAbstractScrollArea*>(pWidget)) {
            QWidget* pViewport = pArea->viewport();
            // The rectangle is in the view's coordinates. With the viewport at (1, 1), a left edge
            // of 10 is 9 inside it.
            if (lpRect)
                pViewport->update(ToQRect(*lpRect).translated(-pViewport->pos()));
            else
                pViewport->update();
        }
    }
}

void CWnd::ValidateRect(LPCRECT) {}

void CWnd::UpdateWindow()
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget || !pWidget->isVisible())
        return;
    QWidget* pWindow = pWidget->window();
    // The usual case: Qt knows the window is on the screen and the paint can go straight there.
    if (pWindow->testAttribute(Qt::WA_Mapped)) {
        AfxPaintWidgetNow(pWidget);
        return;
    }
    if (pWidget != pWindow) {
        // A window on the screen that Qt has not heard of yet (files opening before the run
        // loop) paints a part of it, such as the status bar's progress, a few times a second:
        // painting each of many files' windows and progress as they came cost 4 ms a file.
        // The rest of what it asks waits for the run loop, as before.
        constexpr auto kPeriod = std::chrono::milliseconds(250);
        const auto now = std::chrono::steady_clock::now();
        // A part is painted early only if its window has had its own first paint on the screen,
        // and no more than once in 250 ms. Whatever is turned away here stays scheduled by its
        // earlier invalidation.
        if (!pWindow->property(kOnScreenAhead).toBool() || now - g_lastPaintAhead < kPeriod)
            return;
        g_lastPaintAhead = now;
        // The attribute is lent for this one paint and taken back, so that Qt still handles the
        // window's real mapping when the event arrives.
        pWindow->setAttribute(Qt::WA_Mapped);
        AfxPaintWidgetNow(pWidget);
        pWindow->setAttribute(Qt::WA_Mapped, false);
        return;
    }
    // Painted once, the window stays on the screen; until Qt hears of it in the run loop, the
    // paints asked meanwhile wait for it there, as they did.
    WaitUntilOnScreen(pWidget);
    // The wait returns no result, so the attribute tells whether the window was found on the
    // screen. Only then may its parts paint ahead; the paint below is made even after a timeout.
    if (pWidget->testAttribute(Qt::WA_Mapped))
        pWidget->setProperty(kOnScreenAhead, true);
    AfxPaintWidgetNow(pWidget);
    pWidget->setAttribute(Qt::WA_Mapped, false);
}

BOOL CWnd::RedrawWindow(LPCRECT lpRectUpdate, CRgn*, UINT flags)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return FALSE;
    // Invalidation comes first, so that a call with both flags paints the new area at once.
    if (flags & RDW_INVALIDATE)
        InvalidateRect(lpRectUpdate, (flags & RDW_ERASE) != 0);
    if (flags & RDW_UPDATENOW)
        UpdateWindow();
    return TRUE;
}

void CWnd::SetRedraw(BOOL bRedraw)
{
    SendMessage(WM_SETREDRAW, static_cast<WPARAM>(bRedraw), 0);
}

CWnd* CWnd::GetFocus()
{
    return WndOfWidget(QApplication::focusWidget());
}

CWnd* CWnd::SetFocus()
{
    // Taken before anything changes, as activation and setFocus() both move the focus.
    CWnd* pOld = GetFocus();
    if (QWidget* pWidget = WidgetOf(this)) {
        // As on Windows, focus on a window of an inactive top-level window activates it.
        QWidget* pWindow = pWidget->window();
        if (pWindow->isVisible() && !pWindow->isActiveWindow()) {
            pWindow->activateWindow();
            // activateWindow() is only a request that the window manager answers later. Telling Qt
            // directly makes the window active now, so that the focus set below takes effect at
            // once.
            if (!pWindow->isActiveWindow())
                QApplication::setActiveWindow(pWindow);
        }
        // A focus proxy (the edit of a combo box) takes it in the widget's place.
        pWidget->setFocus(Qt::OtherFocusReason);
    }
    return pOld;
}

CWnd* CWnd::GetCapture()
{
    return WndOfWidget(QWidget::mouseGrabber());
}

CWnd* CWnd::SetCapture()
{
    CWnd* pOld = GetCapture();
    if (QWidget* pWidget = WidgetOf(this)) {
        // The window losing the capture is told first, with the new one in lParam. Capturing again
        // for the same window sends nothing.
        if (pOld && pOld != this)
            pOld->SendMessage(WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(m_hWnd));
        pWidget->grabMouse();
    }
    return pOld;
}

CWnd* CWnd::GetActiveWindow()
{
    return WndOfWidget(QApplication::activeWindow());
}

CWnd* CWnd::SetActiveWindow()
{
    CWnd* pOld = GetActiveWindow();
    if (QWidget* pWidget = WidgetOf(this))
        pWidget->window()->activateWindow();
    return pOld;
}

CWnd* CWnd::GetForegroundWindow()
{
    return GetActiveWindow();
}

BOOL CWnd::SetForegroundWindow()
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return FALSE;
    pWidget->window()->raise();
    pWidget->window()->activateWindow();
    return TRUE;
}

BOOL CWnd::BringWindowToTop()
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return FALSE;
    pWidget->raise();
    return TRUE;
}

CWnd* CWnd::WindowFromPoint(POINT point)
{
    return WndOfWidget(QApplication::widgetAt(point.x, point.y));
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget)
        return nullptr;
    // Outside the window the answer is null; inside it but on no child, it is the window itself.
    if (!pWidget->rect().contains(point.x, point.y))
        return nullptr;
    std::vector<CWndState*> children;
    // The list runs from bottom to top, so it is walked backwards and the first hit is the
    // topmost. Hidden children are passed over, disabled ones are not.
    AfxChildWindows(m_pState, children);
    // The topmost child that holds the point, as Windows stacks them.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        QWidget* pChild = (*it)->m_pWidget.data();
        if (pChild && !pChild->isHidden()) {
            const QPoint pt = pChild->mapFrom(pWidget, QPoint(point.x, point.y));
            if (pChild->rect().contains(pt))
                return (*it)->m_pWnd;
        }
    }
    return const_cast<CWnd*>(this);
}

CMenu* CWnd::GetMenu() const
{
    return m_pState ? m_pState->m_pMenu : nullptr;
}

BOOL CWnd::SetMenu(CMenu* pMenu)
{
    QWidget* pWidget = WidgetOf(this);
    if (!pWidget || IsChildWindow(this))
        return FALSE;
    // The pointer itself is stored and read again by each DrawMenuBar, so the menu must live for
    // as long as it is set.
    m_pState->m_pMenu = pMenu;
    DrawMenuBar();
    return TRUE;
}

void CWnd::DrawMenuBar()
{
    // Only a main window has a menu bar to fill; for other windows the menu is merely remembered.
    auto* pMainWindow = qobject_cast<QMainWindow*>(WidgetOf(this));
    if (!pMainWindow || !m_pState)
        return;
    if (!m_pState->m_pMenu) {
        pMainWindow->menuBar()->clear();
        AfxForgetShownMenu(pMainWindow->menuBar());
        return;
    }
    AfxFillMenuBar(pMainWindow->menuBar(), m_pState->m_pMenu->GetSafeHmenu(), this);
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    if (QWidget* pWidget = WidgetOf(this)) {
        m_pState->m_bAcceptFiles = bAccept != FALSE;
        pWidget->setAcceptDrops(bAccept != FALSE);
    }
}

void DragAcceptFiles(HWND hWnd, BOOL fAccept)
{
    if (CWnd* pWnd = CWnd::FromHandle(hWnd))
        pWnd->DragAcceptFiles(fAccept);
}

// Win32 forms on handles
BOOL IsWindowVisible(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd && pWnd->IsWindowVisible();
}

BOOL IsWindowEnabled(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd && pWnd->IsWindowEnabled();
}

bool AfxIsBlockedByModal(HWND hWnd)
{
    // Only the innermost modal window counts: a dialog that has opened a second modal one is
    // itself blocked until that closes.
    QWidget* pModal = QApplication::activeModalWidget();
    QWidget* pWidget = AfxWidgetFromHandle(hWnd);
    if (!pModal || !pWidget)
        return false;
    // The modal window and the windows it owns take input; every other window waits.
    for (QWidget* pWindow = pWidget->window(); pWindow;
         pWindow = pWindow->parentWidget() ? pWindow->parentWidget()->window() : nullptr)
        if (pWindow == pModal)
            return false;
    // The walk up reached the end without meeting the modal window. With dialog D over main window
    // M, a box owned by D reaches D and is free, while M has no owner left and is blocked.
    return true;
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    // FALSE stands both for a handle without a window and for a window that was enabled before.
    return pWnd ? pWnd->EnableWindow(bEnable) : FALSE;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd ? pWnd->ShowWindow(nCmdShow) : FALSE;
}

HWND GetParent(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd ? HandleOf(pWnd->GetParent()) : nullptr;
}

HWND GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    CWnd* pWnd = CWnd::FromHandle(hDlg);
    // Starts as null so that an unknown dialog gives a null handle.
    HWND hWndItem = nullptr;
    if (pWnd)
        pWnd->GetDlgItem(nIDDlgItem, &hWndItem);
    return hWndItem;
}

int GetDlgCtrlID(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd ? pWnd->GetDlgCtrlID() : 0;
}

HWND GetFocus()
{
    return HandleOf(CWnd::GetFocus());
}

HWND SetFocus(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd ? HandleOf(pWnd->SetFocus()) : nullptr;
}

HWND GetCapture()
{
    return HandleOf(CWnd::GetCapture());
}

HWND SetCapture(HWND hWnd)
{
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return pWnd ? HandleOf(pWnd->SetCapture()) : nullptr;
}

BOOL ReleaseCapture()
{
    QWidget* pGrabber = QWidget::mouseGrabber();
    if (!pGrabber)
        return TRUE;
    // The release comes before the message, so a handler that asks for the capture finds none. The
    // zero lParam says that no other window takes it over.
    CWnd* pOld = WndOfWidget(pGrabber);
    pGrabber->releaseMouse();
    if (pOld)
        pOld->SendMessage(WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetActiveWindow()
{
    return HandleOf(CWnd::GetActiveWindow());
}

HWND GetForegroundWindow()
{
    return HandleOf(CWnd::GetForegroundWindow());
}

HWND WindowFromPoint(POINT Point)
{
    return HandleOf(CWnd::WindowFromPoint(Point));
}

BOOL GetClientRect(HWND hWnd, LPRECT lpRect)
{
    return OnWindow(hWnd, [&](CWnd* pWnd) { pWnd->GetClientRect(lpRect); });
}

BOOL GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    return OnWindow(hWnd, [&](CWnd* pWnd) { pWnd->GetWindowRect(lpRect); });
}

BOOL ClientToScreen(HWND hWnd, LPPOINT lpPoint)
{
    return OnWindow(hWnd, [&](CWnd* pWnd) { pWnd->ClientToScreen(lpPoint); });
}

BOOL ScreenToClient(HWND hWnd, LPPOINT lpPoint)
{
    return OnWindow(hWnd, [&](CWnd* pWnd) { pWnd->ScreenToClient(lpPoint); });
}

BOOL InvalidateRect(HWND hWnd, LPCRECT lpRect, BOOL bErase)
{
    return OnWindow(hWnd, [&](CWnd* pWnd) { pWnd->InvalidateRect(lpRect, bErase); });
}

BOOL UpdateWindow(HWND hWnd)
{
    return OnWindow(hWnd, [&](CWnd* pWnd) { pWnd->UpdateWindow(); });
}

int GetWindowTextLength(HWND hWnd)
{
    // Text goes through messages, so a window that handles them itself decides what its text is.
    return static_cast<int>(SendMessage(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount)
{
    // Ends the buffer first, so the caller has a valid empty string even if nothing answers the
    // message.
    if (lpString && nMaxCount > 0)
        lpString[0] = 0;
    return static_cast<int>(
        SendMessage(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString)));
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString)
{
    return static_cast<BOOL>(SendMessage(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString ? lpString : u"")));
}

BOOL GetCursorPos(LPPOINT lpPoint)
{
    const QPoint pt = QCursor::pos();
    *lpPoint = POINT{pt.x(), pt.y()};
    return TRUE;
}

UINT GetDoubleClickTime()
{
    const int nInterval = QApplication::doubleClickInterval();
    // A zero or negative interval from Qt is replaced by 500 milliseconds, so callers always get a
    // usable time.
    return nInterval > 0 ? static_cast<UINT>(nInterval) : 500;
}
