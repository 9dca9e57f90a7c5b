#pragma once
// A tab control that owns one page window per tab and shows only the selected tab's page;
// it remembers which window of a page had the focus, lets derived classes hook the pages'
// coming and going, and passes its pages' commands and notifications on to its parent.

#include "afx/afxwin.h"

#include <vector>

class CTabCtrlSSL : public CTabCtrl
{
public:
    struct TabDelete
    {
        CWnd* pTabPage;
        BOOL bDelete; // the control made the page and deletes it
    };

    CTabCtrlSSL();
    ~CTabCtrlSSL() override;

    // Each returns the new tab's index, or -1.
    int AddPage(LPCTSTR lpszTitle, int nPageID, CWnd* pTabPage);
    int AddPage(LPCTSTR lpszTitle, int nPageID, LPCTSTR lpszTemplateName);
    int AddPage(LPCTSTR lpszTitle, int nPageID, UINT nTemplateID);
    BOOL RemovePage(int nIndex);
    int GetPageCount();
    BOOL GetPageTitle(int nIndex, CString& strTitle);
    BOOL SetPageTitle(int nIndex, LPCTSTR lpszTitle);
    int GetPageId(int nIndex);
    // The previous id, or -1.
    int SetPageId(int nIndex, int nPageID);
    BOOL ActivatePage(int nIndex);
    int GetActivePageIndex();
    CWnd* GetPage(int nIndex);
    int FindPageById(int nPageID);
    void LayoutPage(int nIndex, int cx, int cy);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    // FALSE: the window that has the focus now is the page's focus window.
    virtual BOOL OnPageAdded(int nIndex, int nPageID);
    virtual void OnPageActivated(int nIndex, int nPageID);
    virtual void OnPageDeactivated(int nIndex, int nPageID);
    virtual void OnPageRemoved(int nIndex, int nPageID);

    afx_msg void OnSelChanging(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSelChange(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    int AddPage(LPCTSTR lpszTitle, int nPageID, TabDelete tabDelete);
    bool IsIndex(int nIndex) const { return nIndex >= 0 && nIndex < static_cast<int>(m_tabs.size()); }
    void ShowPage(int nIndex);
    void LeavePage(int nIndex);

    std::vector<TabDelete> m_tabs;
    std::vector<HWND> m_hFocusWindows;
    std::vector<int> m_pageIds;
};
