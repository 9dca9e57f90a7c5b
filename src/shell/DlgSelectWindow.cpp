// The Window menu's list of every open window.
#include "shell/DlgSelectWindow.h"

BEGIN_MESSAGE_MAP(CDlgSelectWindow, CDialog)
    ON_LBN_DBLCLK(CDlgSelectWindow::kWindowListId, OnDblClkList)
END_MESSAGE_MAP()

CDlgSelectWindow::CDlgSelectWindow(const std::vector<CString>& titles, int* pChosen, CWnd* pParentWnd)
    : CDialog(IDD, pParentWnd), m_titles(titles), m_pChosen(pChosen)
{}

CListBox* CDlgSelectWindow::List()
{
    return static_cast<CListBox*>(GetDlgItem(kWindowListId));
}

BOOL CDlgSelectWindow::OnInitDialog()
{
    CDialog::OnInitDialog();
    CListBox* pList = List();
    if (!pList)
        return TRUE;
    for (const CString& strTitle : m_titles)
        pList->AddString(strTitle);
    // Row numbers double as indexes into m_titles, so the list box must not sort its strings.
    pList->SetCurSel(*m_pChosen);
    GotoDlgCtrl(pList);
    // FALSE tells the dialog manager that the focus has been set here; TRUE would move it to the
    // first control.
    return FALSE;
}

void CDlgSelectWindow::OnDblClkList()
{
    OnOK();
}

void CDlgSelectWindow::OnOK()
{
    const int nRow = List() ? List()->GetCurSel() : LB_ERR;
    // Without a selected row the dialog stays open and *m_pChosen is unchanged.
    if (nRow == LB_ERR)
        return;
    *m_pChosen = nRow;
    CDialog::OnOK();
}
