#pragma once
// What the list tests share: a visible parent window that answers the virtual list's cell
// requests from a function and records what the list tells it, and typed keys.

#include "afx/afxwin.h"
#include "controls/QuickList.h"

#include <functional>
#include <vector>

class CListHost : public CWnd
{
public:
    // A visible top-level window with an active focus, at (x, y) of the screen.
    BOOL Make(int x = 60, int y = 60, int cx = 420, int cy = 300);

    // Fills each cell record; the default gives "r<row>c<column>".
    std::function<void(CQuickListCellInfo&)> m_fill;
    int m_nCellRequests = 0;

    BYTE m_bAllowNavigation = 1;
    std::vector<CQuickListNavigationTest> m_navigation;
    std::vector<CQuickListClick> m_clicks;
    int m_nLostFocusMessages = 0;
    std::vector<CQuickListHeaderRightClick> m_headerClicks;

    // Label-edit notifications: the begin one may rewrite the text or refuse.
    CString m_strBeginRewrite;
    bool m_bRefuseEdit = false;
    int m_nBeginEdits = 0;
    struct EndEdit
    {
        int nItem;
        int nSubItem;
        bool bHasText;
        CString strText;
    };
    std::vector<EndEdit> m_ends;

    // Other notifications that reached the parent, by code.
    std::vector<UINT> m_notifyCodes;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg LRESULT OnCellInfo(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNavigationTest(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCellClick(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEditLostFocus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHeaderRightClick(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// A key pressed and let go on the focus window, with the queue handled afterwards.
void PressKey(WORD wVk);
// A character typed on the focus window.
void TypeChar(TCHAR ch);
// A click (or two) of a mouse button at a point of the window's client area.
void ClickAt(CWnd& wnd, CPoint client, bool bRight = false, int nClicks = 1);
