// The error report window: the report's text and the button that opens its help query.
#include "foundation/DlgReportError.h"

#include "afx/AfxDCWindow.h"
#include "controls/DlgGenericMessage.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinSync.h"

#include <algorithm>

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
    FitTextHeight();
    if (HICON hIcon = DlgLoadStockIcon(SIID_ERROR))
        if (m_wndIcon.GetSafeHwnd())
            m_wndIcon.SetIcon(hIcon);
    SetWindowText(m_strTitle);
    LogValue(m_strTitle, 0);
    LogValue(m_strMessage, 0);
    return TRUE;
}

// A long report makes the window taller, as far as the screen has room; what is left over
// scrolls in its box.
void CDlgReportError::FitTextHeight()
{
    CWnd* pText = GetDlgItem(kIdText);
    if (pText == nullptr || m_strMessage.IsEmpty())
        return;
    CRect client;
    pText->GetClientRect(&client);
    CClientDC dc(pText);
    CFont* pOldFont = dc.SelectObject(pText->GetFont());
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    // The box keeps a margin round its text and wraps a little before its edge.
    const int nMargin = metrics.tmHeight;
    CRect measured(0, 0, std::max<int>(client.Width() - nMargin, 1), 0);
    dc.DrawText(m_strMessage, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    dc.SelectObject(pOldFont);
    const int nMissing = measured.Height() + nMargin - client.Height();
    if (nMissing <= 0)
        return;
    CRect window;
    GetWindowRect(&window);
    const int nRoom = GetSystemMetrics(SM_CYSCREEN) * 9 / 10 - window.Height();
    const int nGrowth = std::min(nMissing, nRoom);
    if (nGrowth <= 0)
        return;
    SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() + nGrowth, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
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
