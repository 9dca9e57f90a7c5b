// The base of the program's fixed-size dialogs: title, help page and tooltips.
#include "controls/SolvantricDialog.h"

#include "controls/DlgDataExchange.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

namespace DlgBase {

// Gives a modal dialog its title, its help page, its traces in the message log and a trap for
// exceptions. The constructor loads the name, records the opening and stores the help page, and
// OnInitDialog then sets the name as title. The help requests end in ShowHelp, which joins page
// and reason into an address and opens it through g_pApp. WindowProc catches what a single message
// throws, so the dialog can go on, while DoModal catches what escapes the modal loop. Without
// g_pApp the log entries and the help calls are skipped.
CString EncodeQueryValue(const CString& strText)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    CString encoded;
    for (unsigned char byte : AfxStringToUtf8(strText)) {
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain) {
            encoded.AppendChar(TCHAR(byte));
        } else {
            // The byte is unsigned, so both halves give an index from 0 to 15: a space (0x20)
            // becomes "%20", and an accented e, two bytes in UTF-8, becomes "%C3%A9".
            encoded.AppendChar(u'%');
            encoded.AppendChar(kHex[byte >> 4]);
            encoded.AppendChar(kHex[byte & 0x0F]);
        }
    }
    return encoded;
}

CString HelpAddress(const CString& strPage, const CString& strReason)
{
    // A page with its own query is returned unchanged and the reason is dropped, as a second "?"
    // would not start a new query.
    if (strReason.IsEmpty() || strPage.Find(u'?') >= 0)
        return strPage;
    CString strAddress;
    CStringUtils::Format(strAddress, _T("%s?type=dlg&reason=%s"), strPage, EncodeQueryValue(strReason));
    return strAddress;
}

void OpenHelp(const CString& strAddress)
{
    if (!g_pApp)
        return;
    // Asked for only once an application is known to exist. A pending page does not replace the
    // dialog's own page: both are opened, the pending one first.
    const CString strPending = DlgTakePendingHelpPage();
    if (!strPending.IsEmpty())
        g_pApp->OpenHelpPage(strPending);
    g_pApp->OpenHelpPage(strAddress);
}

void RecordOpen(const CString& strName)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommand('D', strName);
}

void RecordClose(INT_PTR nResult)
{
    // Every result but IDOK is logged as "Cncl", including the -1 of a dialog that could not be
    // created.
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommand('d', nResult == IDOK ? _T("OK") : _T("Cncl"));
}

bool ReportsMessageException(UINT message, WPARAM wParam)
{
    // For WM_COMMAND the high word of wParam is the notification code. Edit controls send
    // EN_CHANGE with each edit, so a throwing handler could otherwise bring up a report per
    // keystroke.
    return !(message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE);
}

void ReportMessageException(const CString& strName, UINT message, WPARAM wParam, bool bCommandParts, CException* e)
{
    if (ReportsMessageException(message, wParam)) {
        CString strText;
        // A click on a button with id 1 reads "273.0.1" with the parts split and "273.1" without.
        if (bCommandParts)
            CStringUtils::Format(strText,
                                 _T("An exception error occurred in the %s dialog while processing message %d.%d.%d."),
                                 strName, int(message), int(HIWORD(wParam)), int(LOWORD(wParam)));
        else
            CStringUtils::Format(strText,
                                 _T("An exception error occurred in the %s dialog while processing message %d.%d."),
                                 strName, int(message), int(wParam));
        ReportException(message, __FILE__, __LINE__, strText, TRUE, e);
    }
    // Runs for dropped exceptions too; the caller must not touch e afterwards.
    e->Delete();
}

} // namespace DlgBase

BEGIN_MESSAGE_MAP(CSolvantricDialog, CDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
    ON_COMMAND(ID_HELP, OnHelpButton)
END_MESSAGE_MAP()

CSolvantricDialog::CSolvantricDialog(UINT nIDTemplate, int nNameStringId, CString strHelpPage, CWnd* pParentWnd)
    : CDialog(nIDTemplate, pParentWnd), m_nNameStringId(nNameStringId)
{
    // The name must be loaded first, since the log entries below use it. The opening is recorded
    // at construction, not in DoModal.
    CStringUtils::LoadCommandText(__LINE__, m_strName, UINT(nNameStringId));
    DlgBase::RecordOpen(m_strName);
    if (g_pApp)
        g_pApp->GetMessageLog().LogEvent('D', uint64_t(nNameStringId), 0, 1);
    // Changes only the by-value copy, and does so before the page is logged and stored, so both
    // get the form with hyphens.
    strHelpPage.Replace(_T("_"), _T("-"));
    if (g_pApp) {
        CString strTitle;
        CStringUtils::Format(strTitle, _T("the %s dialog"), m_strName);
        g_pApp->GetMessageLog().AddLastCommandHelp(strTitle, strHelpPage);
    }
    m_strHelpPage = strHelpPage;
}

void CSolvantricDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CSolvantricDialog::PreTranslateMessage(MSG* pMsg)
{
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CSolvantricDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Replaces the caption that came from the dialog template.
    SetWindowText(m_strName);
    return TRUE;
}

void CSolvantricDialog::ShowHelp()
{
    DlgBase::OpenHelp(DlgBase::HelpAddress(m_strHelpPage, m_strHelpReason));
}

void CSolvantricDialog::OnHelpButton()
{
    ShowHelp();
}

BOOL CSolvantricDialog::OnHelpInfo(HELPINFO*)
{
    OnHelpButton();
    return TRUE;
}

LRESULT CSolvantricDialog::OnCommandHelp(WPARAM, LPARAM)
{
    OnHelpButton();
    return TRUE;
}

LRESULT CSolvantricDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows uses the low four bits of a WM_SYSCOMMAND wParam internally, so they are masked off
    // before the comparison. Returning 0 without the base call keeps the "?" cursor mode from
    // starting.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CONTEXTHELP) {
        OnHelpButton();
        return 0;
    }
    try {
        return CDialog::WindowProc(message, wParam, lParam);
    } catch (CException* e) {
        // Only CException types are caught here. The message then counts as answered with 0.
        DlgBase::ReportMessageException(m_strName, message, wParam, true, e);
        return 0;
    }
}

INT_PTR CSolvantricDialog::DoModal()
{
    INT_PTR nResult = 0;
    try {
        nResult = CDialog::DoModal();
        DlgBase::RecordClose(nResult);
    } catch (CException* e) {
        CString strText;
        CStringUtils::Format(strText, _T("An exception error occurred in the %s dialog."), m_strName);
        // nResult is still 0 when CDialog::DoModal itself threw, and no closing entry has been
        // written in that case.
        ReportException(DWORD(nResult), __FILE__, __LINE__, strText, TRUE, e);
        e->Delete();
    }
    return nResult;
}
