#pragma once
// The list of every open window, which the Window menu's "More Windows..." opens once the
// menu has more windows than it lists: the window chosen is the one to activate.

#include "afx/afxwin.h"

#include <vector>

class CDlgSelectWindow : public CDialog
{
public:
    static constexpr UINT IDD = 3330;
    static constexpr UINT kWindowListId = 3331;

    // The titles in the order of the windows; *pChosen names the row selected first and,
    // after OK, the row chosen. Cancel leaves it as it was.
    CDlgSelectWindow(const std::vector<CString>& titles, int* pChosen, CWnd* pParentWnd);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnDblClkList();

    DECLARE_MESSAGE_MAP()

private:
    CListBox* List();

    std::vector<CString> m_titles;
    int* m_pChosen;
};
