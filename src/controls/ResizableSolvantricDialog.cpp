// The base of the program's resizable dialogs: anchors, grip and remembered size.
#include "controls/ResizableSolvantricDialog.h"

#include "controls/SolvantricDialog.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"

// Gives a resizable dialog its title, a remembered window rectangle, help and a last catch for
// exceptions. The name loaded in the constructor ties these together: it is the title, the key of
// the rectangle and the label in exception reports. F1, the help command, the help button and the
// title bar's context help all reach the virtual OnHelpButton, so one override changes them all.
BEGIN_MESSAGE_MAP(CResizableSolvantricDialog, CResizableDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_COMMAND(ID_HELP, OnHelpButton)
END_MESSAGE_MAP()

CResizableSolvantricDialog::CResizableSolvantricDialog(UINT nIDTemplate, int nNameStringId, CString strHelpPage,
                                                       CWnd* pParentWnd)
    : CResizableDialog(nIDTemplate, pParentWnd), m_nNameStringId(nNameStringId), m_strHelpPage(strHelpPage)
{
    CStringUtils::LoadCommandText(__LINE__, m_strName, UINT(nNameStringId));
    DlgBase::RecordOpen(m_strName);
}

void CResizableSolvantricDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CResizableSolvantricDialog::PreTranslateMessage(MSG* pMsg)
{
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CResizableSolvantricDialog::OnInitDialog()
{
    LoadWindowRect(m_strName, TRUE);
    CDialog::OnInitDialog();
    SetWindowText(m_strName);
    // Without a help page the button is hidden, if the template has one.
    if (m_strHelpPage.IsEmpty())
        if (CWnd* pHelp = GetDlgItem(ID_HELP))
            pHelp->ShowWindow(SW_HIDE);
    return TRUE;
}

void CResizableSolvantricDialog::OnDestroy()
{
    // The window still exists during WM_DESTROY, so its rectangle can be read; the name must match
    // the one OnInitDialog loads with.
    SaveWindowRect(m_strName, TRUE);
    CResizableDialog::OnDestroy();
}

void CResizableSolvantricDialog::ShowHelp()
{
    DlgBase::OpenHelp(DlgBase::HelpAddress(m_strHelpPage, m_strHelpReason));
}

void CResizableSolvantricDialog::OnHelpButton()
{
    ShowHelp();
}

BOOL CResizableSolvantricDialog::OnHelpInfo(HELPINFO*)
{
    OnHelpButton();
    return TRUE;
}

LRESULT CResizableSolvantricDialog::OnCommandHelp(WPARAM, LPARAM)
{
    OnHelpButton();
    return TRUE;
}

LRESULT CResizableSolvantricDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF182
    // still compares as 0xF180.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) {
        OnHelpButton();
        return 0;
    }
    // Exceptions are stopped here so that they do not unwind through the Windows code that called
    // the window procedure.
    try {
        return CResizableDialog::WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        DlgBase::ReportMessageException(m_strName, message, wParam, false, e);
        return 0;
    }
}

INT_PTR CResizableSolvantricDialog::DoModal()
{
    const INT_PTR nResult = CDialog::DoModal();
    DlgBase::RecordClose(nResult);
    return nResult;
}
