// The error report window: the report's text and the button that opens its help query.
#include "foundation/DlgReportError.h"

#include "controls/DlgGenericMessage.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinSync.h"

namespace {
constexpr int kIdIcon = 3029;
constexpr int kIdText = 1568;
constexpr int kReportTitleId = 1045;
constexpr int kReportTemplateId = 2405;

bool HasHelpSite(const CString& strPage)
{
    CString strScheme = strPage.Left(8);
    strScheme.MakeLower();
    const bool bFullAddress = strScheme.Find(_T("http://")) == 0 || strScheme.Find(_T("https://")) == 0;
    return bFullAddress || (g_pApp != nullptr && !g_pApp->m_strHelpBase.IsEmpty());
}
} // namespace

CDlgReportError::CDlgReportError(int nTitleId, CString strMessage, CString strHelpPage, CWnd* pParentWnd,
                                 int nTemplateId)
    : CResizableSolvantricDialog(UINT(nTemplateId), nTitleId, strHelpPage, pParentWnd), m_strMessage(strMessage)
{
    SetSettingInt(_T("Stats"), _T("Last Error"), nTitleId);
    CStringUtils::LoadCommandText(__LINE__, m_strTitle, UINT(nTitleId));
}

void CDlgReportError::DoDataExchange(CDataExchange* pDX)
{
    CResizableSolvantricDialog::DoDataExchange(pDX);
    DDX_Text(pDX, kIdText, m_strMessage);
    DDX_Control(pDX, kIdIcon, m_wndIcon);
}

BOOL CDlgReportError::OnInitDialog()
{
    AddAnchor(UINT(kIdIcon), TOP_LEFT, TOP_LEFT);
    AddAnchor(UINT(kIdText), TOP_LEFT, BOTTOM_RIGHT);
    AddAnchor(UINT(IDOK), BOTTOM_CENTER, BOTTOM_CENTER);
    CResizableSolvantricDialog::OnInitDialog();
    if (HICON hIcon = DlgLoadStockIcon(SIID_ERROR))
        if (m_wndIcon.GetSafeHwnd())
            m_wndIcon.SetIcon(hIcon);
    SetWindowText(m_strTitle);
    LogValue(m_strTitle, 0);
    LogValue(m_strMessage, 0);
    return TRUE;
}

void CDlgReportError::OnOK()
{
    // Without the maker's site the query has nowhere to go: it stays in the log and in the
    // last command's help entries, and OK only closes the report.
    if (HasHelpSite(GetHelpPage()))
        CResizableSolvantricDialog::OnHelpButton();
    CDialog::OnOK();
}

void InstallErrorReportDialog()
{
    const DWORD dwUiThread = GetCurrentThreadId();
    SetErrorReportPresenter([dwUiThread](const CString& strMessage, const CString& strHelpQuery) {
        if (GetCurrentThreadId() != dwUiThread)
            return false;
        CDlgReportError dlg(kReportTitleId, strMessage, strHelpQuery, nullptr, kReportTemplateId);
        return dlg.DoModal() == IDOK;
    });
}
