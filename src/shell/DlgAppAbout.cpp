// The About box: the program's version and copyright line.
#include "shell/DlgAppAbout.h"

#include "controls/DlgDataExchange.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

namespace {
constexpr UINT kAboutTemplateId = 2282;
constexpr int kAboutNameId = 1030;
} // namespace

CDlgAppAbout::CDlgAppAbout(CString strHelpPage, CWnd* pParentWnd)
    : CSolvantricDialog(kAboutTemplateId, kAboutNameId, std::move(strHelpPage), pParentWnd),
      m_strCopyright(_T("Copyright \u00A9 Solvantric"))
{}

BOOL CDlgAppAbout::OnInitDialog()
{
    CSolvantricDialog::OnInitDialog();
    CStringUtils::LoadString(__LINE__, m_strGroupText, 2244);
    CString strTitle;
    CStringUtils::LoadString(__LINE__, strTitle, kAboutNameId);
    SetWindowText(strTitle);
    // The group text was loaded after the base call, so this exchange, with FALSE copying members
    // to controls, carries it to the window.
    UpdateData(FALSE);
    return TRUE;
}

void CDlgAppAbout::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricDialog::DoDataExchange(pDX);
    // Without an application object the version field is filled with an empty string.
    CString strVersion = g_pApp ? g_pApp->m_strFileVersion : CString();
    DDX_DlgTextString(kAboutNameId, pDX, 1184, strVersion);
    DDX_DlgTextString(kAboutNameId, pDX, 3159, m_strCopyright);
    DDX_DlgTextString(kAboutNameId, pDX, 1288, m_strGroupText);
}
