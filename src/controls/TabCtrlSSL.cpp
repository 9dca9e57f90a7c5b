// The tab control with dialog pages: adding, laying out, switching and removing pages, the
// focus kept per page, and the forwarding of what its pages report.
#include "controls/TabCtrlSSL.h"

#include "controls/TabPageSSL.h"

#include <memory>

// Holds a dialog page for each tab and shows the one that is selected. m_tabs, m_pageIds and
// m_hFocusWindows run parallel to the control's tabs, so whatever adds or removes a tab must
// change all three at the same index. A switch hides the old page and saves its focus in
// LeavePage, then restores focus, lays out and shows the new one in ShowPage, whether it starts
// from a click or from ActivatePage. Commands, notifications and control events from the pages go
// on to the parent window. OnDestroy takes the pages down while the control's window still exists.
BEGIN_MESSAGE_MAP(CTabCtrlSSL, CTabCtrl)
    ON_NOTIFY_REFLECT(TCN_SELCHANGING, OnSelChanging)
    ON_NOTIFY_REFLECT(TCN_SELCHANGE, OnSelChange)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CTabCtrlSSL::CTabCtrlSSL()
{
    // Needed before a page hosting ActiveX controls is created.
    AfxEnableControlContainer();
}

CTabCtrlSSL::~CTabCtrlSSL()
{
    // Finds entries only if OnDestroy has not run, as that empties the list.
    for (TabDelete& tab : m_tabs)
        if (tab.bDelete)
            delete tab.pTabPage;
}

int CTabCtrlSSL::AddPage(LPCTSTR lpszTitle, int nPageID, CWnd* pTabPage)
{
    // FALSE leaves the page object with the caller, who must keep it alive while it is a tab. Its
    // window is still destroyed by RemovePage and OnDestroy.
    return AddPage(lpszTitle, nPageID, TabDelete{pTabPage, FALSE});
}

int CTabCtrlSSL::AddPage(LPCTSTR lpszTitle, int nPageID, LPCTSTR lpszTemplateName)
{
    // Only integer resource ids are accepted; a template given by a string name yields -1.
    if (!IS_INTRESOURCE(lpszTemplateName))
        return -1;
    const auto nTemplate = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(lpszTemplateName));
    // The unique_ptr owns the page until it has become a tab, so each early return deletes it,
    // after its window has been destroyed.
    auto pPage = std::make_unique<CTabPageSSL>(nTemplate, this);
    if (!pPage->Create(nTemplate, this)) {
        if (pPage->GetSafeHwnd())
            pPage->DestroyWindow();
        return -1;
    }
    const int nIndex = AddPage(lpszTitle, nPageID, TabDelete{pPage.get(), TRUE});
    if (nIndex < 0) {
        pPage->DestroyWindow();
        return -1;
    }
    // From here on the entry in m_tabs owns the page, through its TRUE bDelete flag.
    pPage.release();
    return nIndex;
}

int CTabCtrlSSL::AddPage(LPCTSTR lpszTitle, int nPageID, UINT nTemplateID)
{
    return AddPage(lpszTitle, nPageID, MAKEINTRESOURCE(nTemplateID));
}

int CTabCtrlSSL::AddPage(LPCTSTR lpszTitle, int nPageID, TabDelete tabDelete)
{
    const int nIndex = GetItemCount();
    TCITEM item{};
    item.mask = TCIF_TEXT;
    // A copy, because TCITEM wants a writable buffer.
    CString strTitle = lpszTitle;
    item.pszText = strTitle.GetBuffer();
    const LONG nInserted = InsertItem(nIndex, &item);
    strTitle.ReleaseBuffer();
    if (nInserted < 0)
        return -1;
    if (!tabDelete.pTabPage) {
        // The tab was already inserted, so it is taken out again; otherwise the control would have
        // one tab more than the vectors have entries.
        DeleteItem(nIndex);
        return -1;
    }
    m_tabs.push_back(tabDelete);
    m_pageIds.push_back(nPageID);
    tabDelete.pTabPage->SetParent(this);
    CRect client;
    GetClientRect(&client);
    // A control without an area yet skips the layout; ShowPage does it again later.
    if (client.Width() > 0 && client.Height() > 0)
        LayoutPage(nIndex, client.Width(), client.Height());
    HWND hFocus = nullptr;
    // TRUE makes the page's first child its initial focus, FALSE keeps whatever has the focus now.
    // The call comes before the page's entry in m_hFocusWindows is added.
    if (OnPageAdded(nIndex, nPageID)) {
        CWnd* pFirst = tabDelete.pTabPage->GetTopWindow();
        hFocus = pFirst ? pFirst->GetSafeHwnd() : nullptr;
    } else {
        CWnd* pFocus = GetFocus();
        hFocus = pFocus ? pFocus->GetSafeHwnd() : nullptr;
    }
    m_hFocusWindows.push_back(hFocus);
    // Only the first page is shown at once; later ones wait for ShowPage.
    if (nIndex == 0)
        tabDelete.pTabPage->ShowWindow(SW_SHOW);
    return nIndex;
}

BOOL CTabCtrlSSL::RemovePage(int nIndex)
{
    if (nIndex >= GetPageCount())
        return FALSE;
    if (!IsIndex(nIndex))
        return FALSE;
    // Called while the page, its id and its window are all still in place.
    OnPageRemoved(nIndex, m_pageIds[static_cast<size_t>(nIndex)]);
    const int nCount = GetPageCount();
    // Moves to the next page, or to the previous one when the last is removed: of three pages,
    // removing 1 activates 2, and removing 2 activates 1. This precedes DeleteItem, so the tab
    // indexes and the vectors still agree. A sole page has no neighbour to activate.
    if (nCount > 1 && nIndex == GetCurSel())
        ActivatePage(nIndex + 1 < nCount ? nIndex + 1 : nCount - 2);
    DeleteItem(nIndex);
    // The entry is copied because its slot is erased below. The window goes before the object, and
    // only an owned object is deleted.
    const TabDelete tab = m_tabs[static_cast<size_t>(nIndex)];
    if (tab.pTabPage) {
        if (tab.pTabPage->GetSafeHwnd())
            tab.pTabPage->DestroyWindow();
        if (tab.bDelete)
            delete tab.pTabPage;
    }
    // All three vectors lose the same index, so later pages move down together with their tabs.
    m_tabs.erase(m_tabs.begin() + nIndex);
    m_hFocusWindows.erase(m_hFocusWindows.begin() + nIndex);
    m_pageIds.erase(m_pageIds.begin() + nIndex);
    Invalidate();
    return TRUE;
}

int CTabCtrlSSL::GetPageCount()
{
    return GetItemCount();
}

BOOL CTabCtrlSSL::GetPageTitle(int nIndex, CString& strTitle)
{
    if (nIndex >= GetPageCount() || nIndex < 0)
        return FALSE;
    // Titles are cut to what fits in 1024 characters including the terminator. strTitle changes
    // only on success.
    TCHAR szTitle[1024] = {};
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = szTitle;
    item.cchTextMax = 1024;
    if (!GetItem(nIndex, &item))
        return FALSE;
    strTitle = szTitle;
    return TRUE;
}

BOOL CTabCtrlSSL::SetPageTitle(int nIndex, LPCTSTR lpszTitle)
{
    if (nIndex >= GetPageCount() || nIndex < 0)
        return FALSE;
    CString strTitle = lpszTitle;
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = strTitle.GetBuffer();
    const BOOL bResult = SetItem(nIndex, &item);
    strTitle.ReleaseBuffer();
    if (bResult)
        Invalidate();
    return bResult;
}

int CTabCtrlSSL::GetPageId(int nIndex)
{
    return IsIndex(nIndex) ? m_pageIds[static_cast<size_t>(nIndex)] : -1;
}

// Returns the former id. As -1 also stands for a bad index, a page whose id was -1 cannot be told
// from a failure.
int CTabCtrlSSL::SetPageId(int nIndex, int nPageID)
{
    if (!IsIndex(nIndex))
        return -1;
    const int nOld = m_pageIds[static_cast<size_t>(nIndex)];
    m_pageIds[static_cast<size_t>(nIndex)] = nPageID;
    return nOld;
}

void CTabCtrlSSL::LeavePage(int nIndex)
{
    if (!IsIndex(nIndex) || !m_tabs[static_cast<size_t>(nIndex)].pTabPage)
        return;
    // Read before the page is hidden, since hiding can move the focus. Null is stored when no
    // window of this thread has it.
    CWnd* pFocus = GetFocus();
    m_hFocusWindows[static_cast<size_t>(nIndex)] = pFocus ? pFocus->GetSafeHwnd() : nullptr;
    m_tabs[static_cast<size_t>(nIndex)].pTabPage->ShowWindow(SW_HIDE);
}

void CTabCtrlSSL::ShowPage(int nIndex)
{
    if (!IsIndex(nIndex))
        return;
    CWnd* pPage = m_tabs[static_cast<size_t>(nIndex)].pTabPage;
    if (!pPage)
        return;
    // A null handle gives a null pointer, and the focus then stays where it is.
    if (CWnd* pFocus = CWnd::FromHandle(m_hFocusWindows[static_cast<size_t>(nIndex)]))
        pFocus->SetFocus();
    CRect client;
    GetClientRect(&client);
    // Repeated at each showing, so a page picks up any change of size or of tab rows made while it
    // was hidden.
    LayoutPage(nIndex, client.Width(), client.Height());
    pPage->ShowWindow(SW_SHOW);
}

BOOL CTabCtrlSSL::ActivatePage(int nIndex)
{
    if (nIndex >= GetPageCount() || nIndex < 0)
        return FALSE;
    const int nSelected = GetCurSel();
    // The page already selected is left alone, with no new layout or focus change.
    if (nIndex == nSelected)
        return TRUE;
    if (nSelected >= 0)
        LeavePage(nSelected);
    // SetCurSel sends neither TCN_SELCHANGING nor TCN_SELCHANGE, so leaving and showing are done
    // here by hand, and OnPageDeactivated and OnPageActivated are not called on this path.
    SetCurSel(nIndex);
    ShowPage(nIndex);
    return TRUE;
}

int CTabCtrlSSL::GetActivePageIndex()
{
    return GetCurSel();
}

CWnd* CTabCtrlSSL::GetPage(int nIndex)
{
    return IsIndex(nIndex) ? m_tabs[static_cast<size_t>(nIndex)].pTabPage : nullptr;
}

// With duplicate ids the lowest index wins; -1 means no page has the id.
int CTabCtrlSSL::FindPageById(int nPageID)
{
    for (size_t i = 0; i < m_pageIds.size(); ++i)
        if (m_pageIds[i] == nPageID)
            return static_cast<int>(i);
    return -1;
}

void CTabCtrlSSL::LayoutPage(int nIndex, int cx, int cy)
{
    if (!IsIndex(nIndex) || !m_tabs[static_cast<size_t>(nIndex)].pTabPage)
        return;
    CRect header;
    // Any one tab gives the thickness of a row, which times the row count is the band the tabs
    // take up.
    GetItemRect(nIndex, &header);
    const int nRows = GetRowCount();
    const DWORD dwStyle = GetStyle();
    int x = 4;
    int y = 4;
    int cxPage = 0;
    int cyPage = 0;
    // Tested first because TCS_RIGHT and TCS_BOTTOM are the same bit, whose meaning depends on
    // TCS_VERTICAL.
    if (dwStyle & TCS_VERTICAL) {
        const int nBand = nRows * header.Width();
        x = (dwStyle & TCS_RIGHT) ? 4 : nBand + 4;
        cxPage = cx - nBand - 8;
        cyPage = cy - 8;
    } else {
        const int nBand = nRows * header.Height();
        // A margin of 4 stays on each side. In a client area of 300 by 200 with one row 20 high on
        // top, the page sits at 4,24 and measures 292 by 172; with the tabs at the bottom only y
        // changes, to 4.
        y = (dwStyle & TCS_BOTTOM) ? 4 : nBand + 4;
        cxPage = cx - 8;
        cyPage = cy - nBand - 8;
    }
    m_tabs[static_cast<size_t>(nIndex)].pTabPage->SetWindowPos(nullptr, x, y, cxPage, cyPage,
                                                               SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CTabCtrlSSL::OnPageAdded(int, int)
{
    return TRUE;
}

void CTabCtrlSSL::OnPageActivated(int, int) {}

void CTabCtrlSSL::OnPageDeactivated(int, int) {}

void CTabCtrlSSL::OnPageRemoved(int, int) {}

void CTabCtrlSSL::OnSelChanging(NMHDR*, LRESULT* pResult)
{
    // The selection has not moved yet, so this is the page being left. The result 0 lets the
    // change go ahead; a nonzero one would refuse it.
    const int nSelected = GetCurSel();
    if (nSelected >= 0) {
        OnPageDeactivated(nSelected, GetPageId(nSelected));
        LeavePage(nSelected);
    }
    *pResult = 0;
}

void CTabCtrlSSL::OnSelChange(NMHDR*, LRESULT* pResult)
{
    // By now the selection is the new tab. OnPageActivated runs after the page is laid out and
    // visible.
    const int nSelected = GetCurSel();
    if (nSelected >= 0) {
        ShowPage(nSelected);
        OnPageActivated(nSelected, GetPageId(nSelected));
    }
    *pResult = 0;
}

void CTabCtrlSSL::OnSetFocus(CWnd* pOldWnd)
{
    CTabCtrl::OnSetFocus(pOldWnd);
    // Focus given to the tab control passes on to the window remembered for the current page.
    const int nSelected = GetCurSel();
    if (IsIndex(nSelected))
        if (CWnd* pFocus = CWnd::FromHandle(m_hFocusWindows[static_cast<size_t>(nSelected)]))
            pFocus->SetFocus();
}

void CTabCtrlSSL::OnKillFocus(CWnd* pNewWnd)
{
    CTabCtrl::OnKillFocus(pNewWnd);
    const int nSelected = GetCurSel();
    if (IsIndex(nSelected)) {
        CWnd* pFocus = GetFocus();
        m_hFocusWindows[static_cast<size_t>(nSelected)] = pFocus ? pFocus->GetSafeHwnd() : nullptr;
    }
}

void CTabCtrlSSL::OnDestroy()
{
    // The entries stay in the vectors during the loop, so OnPageRemoved gets a valid index and id
    // for each page, the last one first.
    for (int i = static_cast<int>(m_tabs.size()) - 1; i >= 0; --i) {
        OnPageRemoved(i, m_pageIds[static_cast<size_t>(i)]);
        TabDelete& tab = m_tabs[static_cast<size_t>(i)];
        if (tab.pTabPage && tab.pTabPage->GetSafeHwnd())
            tab.pTabPage->DestroyWindow();
        if (tab.bDelete)
            delete tab.pTabPage;
    }
    // Emptying the list keeps the destructor from deleting the owned pages a second time.
    m_tabs.clear();
    m_hFocusWindows.clear();
    m_pageIds.clear();
    CTabCtrl::OnDestroy();
}

BOOL CTabCtrlSSL::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CWnd* pParent = GetParent();
    // The parent's answer decides: nonzero counts as handled, while 0 or no parent lets default
    // handling continue.
    return pParent && pParent->SendMessage(WM_COMMAND, wParam, lParam) != 0;
}

BOOL CTabCtrlSSL::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    CWnd* pParent = GetParent();
    const LRESULT lAnswer = pParent ? pParent->SendMessage(WM_NOTIFY, wParam, lParam) : 0;
    // Hands the parent's answer back to the control that sent the notification. An answer of 0
    // also counts as not handled.
    if (pResult)
        *pResult = lAnswer;
    return lAnswer != 0;
}

BOOL CTabCtrlSSL::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // CN_EVENT marks an ActiveX control event. It is routed to the parent, so handlers for it
    // belong there; other codes, or a missing parent, take the normal route.
    if (nCode == CN_EVENT)
        if (CWnd* pParent = GetParent())
            return pParent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CTabCtrl::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}
