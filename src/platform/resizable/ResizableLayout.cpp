// Controls anchored to their window, moved and sized as it changes size.
#include "resizable/ResizableLayout.h"

#include "afx/AfxConv.h"
#include "afx/AfxWinApp.h"
#include "afx/AfxWndPrivate.h"

#include <QDialog>
#include <QSizeGrip>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

// The product is formed in 64 bits so that a large delta cannot overflow, and the division drops
// the fraction toward zero: 50 percent of 5 gives 2, of -5 gives -2.
int Share(LONG delta, LONG percent)
{
    return static_cast<int>(static_cast<long long>(delta) * percent / 100);
}

// Goes through screen coordinates to end up relative to the parent's client area, which is what
// SetWindowPos takes for a child.
CRect ChildRectInParent(CWnd* pParent, HWND hWnd)
{
    CRect rc;
    ::GetWindowRect(hWnd, &rc);
    pParent->ScreenToClient(&rc);
    return rc;
}

CSize ClientSize(CWnd* pWnd)
{
    CRect rc;
    pWnd->GetClientRect(&rc);
    return rc.Size();
}

constexpr const char16_t* kPlacementEntry = u"WindowPlacement";

} // namespace

// Works from the change since the control was anchored, not since the last layout, so rounding
// does not build up over repeated resizing. A control at 10,10,60,30 with both corners at
// BOTTOM_RIGHT, in an area growing from 200 x 100 to 260 x 140, gets dx 60 and dy 40 and lands at
// 70,50,120,70.
CRect CResizableLayout::AnchoredRect(const CRect& rcAtAnchor, const CSize& sizeAtAnchor, const CSize& sizeNow,
                                     ANCHOR anchorTopLeft, ANCHOR anchorBottomRight)
{
    if (anchorBottomRight == NOANCHOR)
        anchorBottomRight = anchorTopLeft;
    LONG dx = sizeNow.cx - sizeAtAnchor.cx;
    LONG dy = sizeNow.cy - sizeAtAnchor.cy;
    return CRect(rcAtAnchor.left + Share(dx, anchorTopLeft.cx), rcAtAnchor.top + Share(dy, anchorTopLeft.cy),
                 rcAtAnchor.right + Share(dx, anchorBottomRight.cx),
                 rcAtAnchor.bottom + Share(dy, anchorBottomRight.cy));
}

// The control's present rectangle and the present layout size become the baseline for
// AnchoredRect, so call this while the control stands where it belongs for that size. A dead
// handle or a missing window is ignored.
void CResizableLayout::AddAnchor(HWND hWnd, ANCHOR anchorTopLeft, ANCHOR anchorBottomRight)
{
    CWnd* pWnd = GetResizableWnd();
    if (!pWnd || !::IsWindow(hWnd))
        return;
    // Anchoring a control again replaces its entry, so ArrangeLayout does not move it twice.
    RemoveAnchor(hWnd);
    CRect rc = ChildRectInParent(pWnd, hWnd);
    // Taking the origin out stores the rectangle in layout coordinates; ArrangeLayout adds back
    // the origin of its own moment. In a view scrolled down by 30 the origin's y is -30, so a
    // control seen at y 20 is stored at 50.
    CPoint origin = GetLayoutOrigin();
    rc.OffsetRect(-origin.x, -origin.y);
    m_layouts.push_back({hWnd, anchorTopLeft, anchorBottomRight, rc, GetLayoutSize()});
}

CSize CResizableLayout::GetLayoutSize() const
{
    return ClientSize(GetResizableWnd());
}

void CResizableLayout::AddAnchor(UINT nID, ANCHOR anchorTopLeft, ANCHOR anchorBottomRight)
{
    CWnd* pWnd = GetResizableWnd();
    if (CWnd* pCtrl = pWnd ? pWnd->GetDlgItem(static_cast<int>(nID)) : nullptr)
        AddAnchor(pCtrl->GetSafeHwnd(), anchorTopLeft, anchorBottomRight);
}

// Compares handle values only, so the entry of a window already destroyed can still be removed.
// FALSE means there was no entry.
BOOL CResizableLayout::RemoveAnchor(HWND hWnd)
{
    auto it = std::remove_if(m_layouts.begin(), m_layouts.end(), [hWnd](const Layout& l) { return l.hWnd == hWnd; });
    BOOL removed = it != m_layouts.end();
    m_layouts.erase(it, m_layouts.end());
    return removed;
}

// Needs the control to exist, since the ID is looked up in the window; after that only the
// overload taking a handle can drop the entry.
BOOL CResizableLayout::RemoveAnchor(UINT nID)
{
    CWnd* pWnd = GetResizableWnd();
    CWnd* pCtrl = pWnd ? pWnd->GetDlgItem(static_cast<int>(nID)) : nullptr;
    return pCtrl && RemoveAnchor(pCtrl->GetSafeHwnd());
}

void CResizableLayout::RemoveAllAnchors()
{
    m_layouts.clear();
}

void CResizableLayout::ArrangeLayout() const
{
    CWnd* pWnd = GetResizableWnd();
    if (!pWnd || !pWnd->GetSafeHwnd())
        return;
    CSize now = GetLayoutSize();
    CPoint origin = GetLayoutOrigin();
    for (const Layout& l : m_layouts) {
        // A control destroyed since it was anchored is skipped, and its entry stays in the list.
        CWnd* pCtrl = ::IsWindow(l.hWnd) ? CWnd::FromHandle(l.hWnd) : nullptr;
        if (!pCtrl)
            continue;
        CRect rc = AnchoredRect(l.rcAtAnchor, l.sizeAtAnchor, now, l.topLeft, l.bottomRight);
        rc.OffsetRect(origin.x, origin.y);
        pCtrl->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CResizableMinMax::SetMinTrackSize(const CSize& size)
{
    // Stored before the virtual call, because ApplyMinMax and its overrides read the limit from
    // the member.
    m_minTrackSize = size;
    ApplyMinMax();
}

void CResizableMinMax::SetMaxTrackSize(const CSize& size)
{
    m_maxTrackSize = size;
    ApplyMinMax();
}

void CResizableMinMax::ResetMinTrackSize()
{
    SetMinTrackSize(CSize());
}

void CResizableMinMax::ResetMaxTrackSize()
{
    SetMaxTrackSize(CSize());
}

void CResizableMinMax::ApplyMinMax() const
{
    CWnd* pWnd = GetResizableWnd();
    QWidget* widget = pWnd ? AfxGetWidget(pWnd) : nullptr;
    if (!widget)
        return;
    // The tracked sizes are window sizes; the widget's limits are client sizes.
    CRect rcWindow, rcClient;
    pWnd->GetWindowRect(&rcWindow);
    pWnd->GetClientRect(&rcClient);
    // The frame is the window size less the client size: a window 400 wide with a client area of
    // 384 gives frameX 16, so a minimum track width of 400 becomes a widget minimum of 384.
    int frameX = std::max<LONG>(0, rcWindow.Width() - rcClient.Width());
    int frameY = std::max<LONG>(0, rcWindow.Height() - rcClient.Height());
    widget->setMinimumSize(std::max<LONG>(0, m_minTrackSize.cx - frameX),
                           std::max<LONG>(0, m_minTrackSize.cy - frameY));
    // Both dimensions must be positive for a maximum to apply; the zero size from
    // ResetMaxTrackSize lifts the limit.
    if (m_maxTrackSize.cx > 0 && m_maxTrackSize.cy > 0)
        widget->setMaximumSize(m_maxTrackSize.cx - frameX, m_maxTrackSize.cy - frameY);
    else
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

namespace {

// A window that is no dialog carries its grip as a child in its bottom right corner.
QSizeGrip* ChildGrip(QWidget* widget)
{
    // Only direct children are searched, so the grip of a nested window is not taken for this
    // one's.
    return widget ? widget->findChild<QSizeGrip*>(QStringLiteral("resizableGrip"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

} // namespace

void CResizableGrip::ShowSizeGrip(BOOL bShow)
{
    CWnd* pWnd = GetResizableWnd();
    QWidget* widget = pWnd ? AfxGetWidget(pWnd) : nullptr;
    // A QDialog brings and places its own grip, so no child grip is made for it.
    if (auto* dialog = qobject_cast<QDialog*>(widget)) {
        dialog->setSizeGripEnabled(bShow);
        return;
    }
    if (!widget)
        return;
    QSizeGrip* grip = ChildGrip(widget);
    if (!grip && bShow) {
        // Made at most once, on the first request to show it; the widget owns it as its Qt parent,
        // and later calls find it by its object name.
        grip = new QSizeGrip(widget);
        grip->setObjectName(QStringLiteral("resizableGrip"));
    }
    if (grip) {
        grip->setVisible(bShow);
        UpdateSizeGrip();
    }
}

void CResizableGrip::UpdateSizeGrip()
{
    CWnd* pWnd = GetResizableWnd();
    QWidget* widget = pWnd ? AfxGetWidget(pWnd) : nullptr;
    if (QSizeGrip* grip = ChildGrip(widget)) {
        QSize size = grip->sizeHint();
        grip->setGeometry(widget->width() - size.width(), widget->height() - size.height(), size.width(),
                          size.height());
        // Keeps sibling controls from covering the grip.
        grip->raise();
    }
}

BOOL CResizableGrip::IsSizeGripVisible() const
{
    CWnd* pWnd = GetResizableWnd();
    QWidget* widget = pWnd ? AfxGetWidget(pWnd) : nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(widget))
        return dialog->isSizeGripEnabled();
    QSizeGrip* grip = ChildGrip(widget);
    // isHidden tells whether the grip itself was switched off, so one in a window not yet shown
    // still counts as visible.
    return grip && !grip->isHidden();
}

// A window manager may put the frame elsewhere than asked; one correction brings it to the
// saved place.
void CResizableState::PlaceFrame(const CRect& rc)
{
    CWnd* pWnd = GetResizableWnd();
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    pWnd->SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), flags);
    CRect got;
    pWnd->GetWindowRect(&got);
    // Asks again with the measured error taken off: if left should be 100 and came out as 108, 2 *
    // 100 - 108 asks for 92. The size is corrected the same way, and the result is not measured
    // again.
    if (got != rc)
        pWnd->SetWindowPos(nullptr, 2 * rc.left - got.left, 2 * rc.top - got.top, 2 * rc.Width() - got.Width(),
                           2 * rc.Height() - got.Height(), flags);
}

void CResizableState::FinishRestore()
{
    CWnd* pWnd = GetResizableWnd();
    if (m_rcPendingRestore.IsRectEmpty() || !pWnd || !pWnd->GetSafeHwnd())
        return;
    CRect rc = m_rcPendingRestore;
    // The rectangle is used once, so later showings leave the window where the user has moved it.
    m_rcPendingRestore.SetRectEmpty();
    PlaceFrame(rc);
}

BOOL CResizableState::SaveWindowRect(LPCTSTR pszName, BOOL bRectOnly)
{
    CWnd* pWnd = GetResizableWnd();
    CWinApp* pApp = AfxGetApp();
    if (!pWnd || !pWnd->GetSafeHwnd() || !pApp || !pszName || !*pszName)
        return FALSE;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    if (!pWnd->GetWindowPlacement(&wp))
        return FALSE;
    if (bRectOnly) {
        // A minimised or maximised window keeps the normal rectangle from its placement; otherwise
        // the window rectangle is taken, the same measure PlaceFrame compares with.
        if (!pWnd->IsIconic() && !pWnd->IsZoomed())
            pWnd->GetWindowRect(&wp.rcNormalPosition);
        // Neutral values are still written, because LoadWindowRect rejects an entry with fewer
        // than eight numbers.
        wp.showCmd = SW_SHOWNORMAL;
        wp.flags = 0;
        wp.ptMaxPosition = POINT{0, 0};
    }
    CString text;
    text.Format(_T("%d,%d,%d,%d,%d,%d,%d,%d"), wp.rcNormalPosition.left, wp.rcNormalPosition.top,
                wp.rcNormalPosition.right, wp.rcNormalPosition.bottom, static_cast<int>(wp.showCmd),
                static_cast<int>(wp.flags), wp.ptMaxPosition.x, wp.ptMaxPosition.y);
    return pApp->WriteProfileString(pszName, kPlacementEntry, text);
}

BOOL CResizableState::LoadWindowRect(LPCTSTR pszName, BOOL bRectOnly)
{
    CWnd* pWnd = GetResizableWnd();
    CWinApp* pApp = AfxGetApp();
    if (!pWnd || !pWnd->GetSafeHwnd() || !pApp || !pszName || !*pszName)
        return FALSE;
    CString text = pApp->GetProfileString(pszName, kPlacementEntry);
    int v[8] = {};
    int n = std::sscanf(AfxStringToUtf8(text).c_str(), "%d,%d,%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7]);
    CRect rc(v[0], v[1], v[2], v[3]);
    // A damaged or empty entry leaves the window where the template put it.
    if (n != 8 || rc.Width() <= 0 || rc.Height() <= 0)
        return FALSE;
    if (bRectOnly) {
        // Only the rectangle; the window stays shown or hidden.
        PlaceFrame(rc);
        // A hidden window keeps the rectangle for FinishRestore; for a visible one any older
        // pending rectangle is dropped.
        m_rcPendingRestore = pWnd->IsWindowVisible() ? CRect() : rc;
        return TRUE;
    }
    // The full form also passes on the show command, flags and maximised position, so this call
    // can change how the window is shown.
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    wp.rcNormalPosition = rc;
    wp.showCmd = static_cast<UINT>(v[4]);
    wp.flags = static_cast<UINT>(v[5]);
    wp.ptMaxPosition = POINT{v[6], v[7]};
    return pWnd->SetWindowPlacement(&wp);
}
