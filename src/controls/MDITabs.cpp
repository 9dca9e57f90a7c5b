// The MDI tab strip: tabs kept in line with the MDI child windows, and their mouse actions.
#include "controls/MDITabs.h"

#include "afx/AfxFrameEdge.h"
#include "afx/AfxWndIcon.h"

#include <algorithm>
#include <vector>

namespace {

// Tabs and child windows are matched by the window handle that each tab keeps in its lParam.
// Update compares the tabs with the MDI client's children, dropping, refreshing and adding tabs,
// while the mouse handlers go the other way, from a tab through ChildOfTab to the child they
// activate, maximise or send a command. Create must succeed first, since it stores the frame and
// client handles that Place and Update rely on. Place then shows or hides the strip by comparing
// the tab count with m_minViews.
constexpr int kMaxTitle = 255;

// The icon comes from the window class, so children of one class share it. A class without a small
// icon gives null, and Update then leaves the tab's image alone.
HICON SmallIconOf(CWnd* pWnd)
{
    return reinterpret_cast<HICON>(::GetClassLongPtr(pWnd->GetSafeHwnd(), GCLP_HICONSM));
}

} // namespace

BEGIN_MESSAGE_MAP(CMDITabs, CTabCtrl)
    ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
    ON_WM_CONTEXTMENU()
    ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CMDITabs::CMDITabs() = default;

BOOL CMDITabs::Create(CWnd* pMainFrame, DWORD dwFlags)
{
    auto* pFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pMainFrame);
    // DYNAMIC_DOWNCAST gives null for any other kind of window, and the frame needs its window
    // already, because the strip becomes its child.
    if (!pFrame || !pFrame->GetSafeHwnd())
        return FALSE;
    m_bTop = (dwFlags & MT_TOP) != 0;
    // The minimum is 1 even without the flag, so a strip without tabs is hidden.
    m_minViews = (dwFlags & MT_HIDEWLT2VIEWS) ? 2 : 1;
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_FOCUSNEVER | TCS_FORCEICONLEFT;
    if (!m_bTop)
        dwStyle |= TCS_BOTTOM;
    if (!CTabCtrl::Create(dwStyle, CRect(0, 0, 0, 0), pFrame, kControlId))
        return FALSE;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), 0);
    m_pFrame = pFrame;
    m_mdiClient = pFrame->m_hWndMDIClient;

    m_bImages = (dwFlags & MT_IMAGES) != 0;
    if (m_bImages) {
        // An image list left from an earlier Create is emptied and used again, so image indexes
        // start from 0.
        if (m_images.GetSafeHandle())
            while (m_images.GetImageCount() > 0)
                m_images.Remove(0);
        else
            m_images.Create(16, 16, ILC_COLORDDB | ILC_MASK, 1, 1);
        SetImageList(&m_images);
    }
    AfxPlaceAtFrameEdge(this, pFrame, m_bTop);
    // There are no tabs yet, so this call hides the strip until Update has added enough.
    Place();
    return TRUE;
}

void CMDITabs::Place()
{
    if (GetItemCount() < m_minViews) {
        AfxShowAtFrameEdge(this, FALSE, 0);
        return;
    }
    CRect rect;
    m_pFrame->GetClientRect(&rect);
    CRect display = rect;
    // AdjustRect turns the whole area into the part inside the tabs, and the difference is the
    // height of the tab row. With a display top 24 below the client top, the strip is 24 + 2 = 26
    // high, or 27 with images.
    AdjustRect(FALSE, &display);
    int nHeader = m_bTop ? display.top - rect.top : rect.bottom - display.bottom;
    if (m_bImages)
        ++nHeader;
    m_height = nHeader + 2;
    m_width = rect.Width();
    AfxShowAtFrameEdge(this, TRUE, m_height);
}

CWnd* CMDITabs::ChildOfTab(int nTab) const
{
    TCITEM item{};
    item.mask = TCIF_PARAM;
    // A negative index is a normal input: GetCurSel gives -1 without a selection and HitTest gives
    // -1 beside the tabs.
    if (nTab < 0 || !GetItem(nTab, &item))
        return nullptr;
    // Only a window with a lasting CWnd object is found, so a handle whose child is gone gives
    // null instead of a temporary object.
    return CWnd::FromHandlePermanent(reinterpret_cast<HWND>(item.lParam));
}

void CMDITabs::Update()
{
    CWnd* pClient = CWnd::FromHandlePermanent(m_mdiClient);
    if (!pClient)
        return;
    // Painting stays off until all tabs are changed, and the strip is then redrawn once.
    SetRedraw(FALSE);
    const HWND hActive = reinterpret_cast<HWND>(pClient->SendMessage(WM_MDIGETACTIVE, 0, 0));
    // Each child that finds its tab is taken off this list, so what remains after the first loop
    // are the children that still need one.
    std::vector<CWnd*> windows;
    for (CWnd* pChild = pClient->GetWindow(GW_CHILD); pChild; pChild = pChild->GetWindow(GW_HWNDNEXT))
        windows.push_back(pChild);

    TCHAR szText[kMaxTitle + 1];
    // The loop runs backwards because DeleteItem moves the later tabs down: after tab 1 is
    // deleted, the old tab 2 becomes tab 1, but it has been handled already.
    for (int nTab = GetItemCount() - 1; nTab >= 0; --nTab) {
        TCITEM item{};
        item.mask = TCIF_PARAM | TCIF_IMAGE;
        GetItem(nTab, &item);
        const auto it = std::find_if(windows.begin(), windows.end(), [&](CWnd* pWnd) {
            return pWnd->GetSafeHwnd() == reinterpret_cast<HWND>(item.lParam);
        });
        if (it == windows.end()) {
            DeleteItem(nTab);
            // RemoveImage also corrects the image indexes of the remaining tabs, which removing
            // the picture from m_images directly would not do.
            if (m_bImages && item.iImage >= 0)
                RemoveImage(item.iImage);
            continue;
        }
        CWnd* pWnd = *it;
        pWnd->GetWindowText(szText, kMaxTitle + 1);
        TCITEM change{};
        change.mask = TCIF_TEXT;
        change.pszText = szText;
        if (m_bImages)
            if (HICON hIcon = SmallIconOf(pWnd)) {
                // An existing image is replaced in place and keeps its index; a tab without one
                // gets a new image, and the mask names it only if Add succeeded.
                if (item.iImage >= 0)
                    m_images.Replace(item.iImage, hIcon);
                else if ((change.iImage = m_images.Add(hIcon)) >= 0)
                    change.mask |= TCIF_IMAGE;
            }
        SetItem(nTab, &change);
        // SetCurSel sends no TCN_SELCHANGE, so following the active child here does not activate
        // it again through OnSelChange.
        if (pWnd->GetSafeHwnd() == hActive)
            SetCurSel(nTab);
        windows.erase(it);
    }

    for (CWnd* pWnd : windows) {
        pWnd->GetWindowText(szText, kMaxTitle + 1);
        TCITEM item{};
        item.mask = TCIF_TEXT | TCIF_PARAM;
        item.pszText = szText;
        item.lParam = reinterpret_cast<LPARAM>(pWnd->GetSafeHwnd());
        if (m_bImages)
            if (HICON hIcon = SmallIconOf(pWnd))
                if ((item.iImage = m_images.Add(hIcon)) >= 0)
                    item.mask |= TCIF_IMAGE;
        const int nTab = static_cast<int>(InsertItem(GetItemCount(), &item));
        if (pWnd->GetSafeHwnd() == hActive)
            SetCurSel(nTab);
    }

    const bool bShow = GetItemCount() >= m_minViews;
    if (bShow != (IsWindowVisible() != FALSE))
        Place();
    SetRedraw(TRUE);
    RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
}

void CMDITabs::OnSelChange(NMHDR*, LRESULT* pResult)
{
    if (auto* pChild = DYNAMIC_DOWNCAST(CMDIChildWnd, ChildOfTab(GetCurSel())))
        pChild->MDIActivate();
    *pResult = 0;
}

void CMDITabs::OnLButtonDblClk(UINT, CPoint)
{
    // The selected tab is used without a hit test, as the first click of the pair has already
    // selected the tab under the mouse.
    if (auto* pChild = DYNAMIC_DOWNCAST(CMDIChildWnd, ChildOfTab(GetCurSel())))
        pChild->MDIMaximize();
}

UINT CMDITabs::TrackTabMenu(CMenu& menu, CPoint ptScreen)
{
    // TPM_RETURNCMD makes the menu return the command instead of sending WM_COMMAND, so the caller
    // can pass it to the child.
    return static_cast<UINT>(
        menu.TrackPopupMenu(TPM_RETURNCMD | TPM_VCENTERALIGN | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, this));
}

void CMDITabs::OnContextMenu(CWnd*, CPoint point)
{
    TCHITTESTINFO hit{};
    hit.pt = point;
    // Hit testing needs client coordinates, while the menu is placed by the untouched screen
    // point.
    ScreenToClient(&hit.pt);
    const int nTab = HitTest(&hit);
    auto* pChild = DYNAMIC_DOWNCAST(CMDIChildWnd, ChildOfTab(nTab));
    if (!pChild)
        return;
    SetCurSel(nTab);
    // Setting the selection from code sends no notification, so the child has to be activated
    // explicitly.
    pChild->MDIActivate();

    CWnd* pView = pChild->GetWindow(GW_CHILD);
    // The first window inside the child frame is asked for a menu. FromHandle only wraps the
    // answer without owning it, whereas the fallback menu is destroyed with systemMenu.
    auto hMenu = reinterpret_cast<HMENU>(pView ? pView->SendMessage(WM_GETTABSYSMENU, 0, 0) : 0);
    CMenu systemMenu;
    CMenu* pMenu = hMenu ? CMenu::FromHandle(hMenu) : nullptr;
    if (!pMenu) {
        // The commands of a child window's system menu.
        systemMenu.CreatePopupMenu();
        systemMenu.AppendMenu(MF_STRING, SC_RESTORE, _T("&Restore"));
        systemMenu.AppendMenu(MF_STRING, SC_MINIMIZE, _T("Mi&nimize"));
        systemMenu.AppendMenu(MF_STRING, SC_MAXIMIZE, _T("Ma&ximize"));
        systemMenu.AppendMenu(MF_SEPARATOR, 0, nullptr);
        systemMenu.AppendMenu(MF_STRING, SC_CLOSE, _T("&Close\tCtrl+F4"));
        pMenu = &systemMenu;
    }
    // The choice goes out as WM_SYSCOMMAND for either menu, so a view's own menu must use
    // identifiers that its child frame handles there. Zero means that nothing was chosen.
    if (const UINT nCommand = TrackTabMenu(*pMenu, point))
        pChild->SendMessage(WM_SYSCOMMAND, nCommand, 0);
}
