// The base of every preference page and the one-page sheet.
#include "shell/SolvantricPropertyPage.h"

#include "controls/SolvantricDialog.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

// Puts a shared name, help and error handling around the resizable page. The constructor loads the
// name, and the caption, the help list entry and the error reports all use it afterwards. F1,
// WM_COMMANDHELP and the caption's "?" meet in ShowHelp. WindowProc catches what a message handler
// throws, and DoModal has a catch of its own for a page run alone.
CSolvantricPropertySheet::CSolvantricPropertySheet(UINT nIDCaption) : CPropertySheet(nIDCaption, nullptr, 0) {}

BOOL CSolvantricPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    return CPropertySheet::PreTranslateMessage(pMsg);
}

BEGIN_MESSAGE_MAP(CSolvantricPropertyPage, CResizablePage)
    ON_WM_HELPINFO()
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
END_MESSAGE_MAP()

CSolvantricPropertyPage::CSolvantricPropertyPage(UINT nIDTemplate, UINT nNameStringId, CString strHelpPage)
    : CResizablePage(nIDTemplate, nNameStringId), m_nNameStringId(int(nNameStringId)), m_strHelpPage(strHelpPage)
{
    CStringUtils::LoadCommandText(__LINE__, m_strName, nNameStringId);
}

void CSolvantricPropertyPage::DoDataExchange(CDataExchange* pDX)
{
    CResizablePage::DoDataExchange(pDX);
}

BOOL CSolvantricPropertyPage::PreTranslateMessage(MSG* pMsg)
{
    return CResizablePage::PreTranslateMessage(pMsg);
}

BOOL CSolvantricPropertyPage::OnInitDialog()
{
    CResizablePage::OnInitDialog();
    SetWindowText(m_strName);
    DlgBase::RecordOpen(m_strName);
    return TRUE;
}

// A sheet calls this each time the page comes to the front, so going back to a tab adds its help
// entry again, whereas OnInitDialog records the opening once.
BOOL CSolvantricPropertyPage::OnSetActive()
{
    if (g_pApp) {
        CString strTitle;
        CStringUtils::Format(strTitle, _T("the %s dialog"), m_strName);
        g_pApp->GetMessageLog().AddLastCommandHelp(strTitle, m_strHelpPage);
    }
    return CResizablePage::OnSetActive();
}

void CSolvantricPropertyPage::ShowHelp()
{
    DlgBase::OpenHelp(DlgBase::HelpAddress(m_strHelpPage, m_strHelpReason));
}

BOOL CSolvantricPropertyPage::OnHelpInfo(HELPINFO*)
{
    ShowHelp();
    return TRUE;
}

LRESULT CSolvantricPropertyPage::OnCommandHelp(WPARAM, LPARAM)
{
    ShowHelp();
    return TRUE;
}

LRESULT CSolvantricPropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows uses the low four bits of wParam itself, so they are masked off: 0xF182 still counts
    // as SC_CONTEXTHELP (0xF180). Returning without the base class keeps the "?" cursor mode from
    // starting.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) {
        ShowHelp();
        return 0;
    }
    try {
        return CResizablePage::WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        DlgBase::ReportMessageException(m_strName, message, wParam, false, e);
        return 0;
    }
}

INT_PTR CSolvantricPropertyPage::DoModal()
{
    try {
        const INT_PTR nResult = CDialog::DoModal();
        DlgBase::RecordClose(nResult);
        return nResult;
    } catch (CException* e) {
        CString strText;
        CStringUtils::Format(strText, _T("An exception error occurred in the %s property dialog."), m_strName);
        ReportException(0, __FILE__, __LINE__, strText, TRUE, e);
        e->Delete();
        // 0 is neither IDOK nor IDCANCEL, so a caller can tell a failed dialog from a closed one;
        // RecordClose is not reached on this road.
        return 0;
    }
}
