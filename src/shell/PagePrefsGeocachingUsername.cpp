// The geocaching user name preference page.
#include "shell/PagePrefsGeocachingUsername.h"

#include "controls/DlgDataExchange.h"
#include "controls/DlgGenericGetText.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/QuorvelApp.h"

namespace {

// Shows the geocaching name and id held by the running application and lets a dialog replace the
// name. The constructor copies both into the page's strings, DoDataExchange moves those strings to
// and from the controls, and OnEdit writes an accepted name to the page, the application object
// and the settings together. An id of 0 stands for one that is not known.
CString UserIdText(int nId)
{
    if (nId == 0)
        return _T("Unknown");
    CString strId;
    strId.Format(_T("%d"), nId);
    return strId;
}

CGeocacheUser* ApplicationUser()
{
    // The cast gives null when the running application is of another class, so callers test the
    // result before using it.
    auto* pApp = dynamic_cast<CQuorvelApp*>(g_pApp);
    return pApp ? &pApp->GetGeocachingUser() : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CPagePrefsGeocachingUsername, CSolvantricPropertyPage)
    ON_BN_CLICKED(1382, OnEdit)
END_MESSAGE_MAP()

CPagePrefsGeocachingUsername::CPagePrefsGeocachingUsername()
    : CSolvantricPropertyPage(IDD, 2869, _T("geocaching.asp?type=dlg&anchor=geocaching-username"))
{
    if (const CGeocacheUser* pUser = ApplicationUser()) {
        m_strUsername = pUser->m_strName;
        m_strUserId = UserIdText(pUser->m_nId);
    } else {
        m_strUserId = UserIdText(0);
    }
}

BOOL CPagePrefsGeocachingUsername::OnInitDialog()
{
    CSolvantricPropertyPage::OnInitDialog();
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, 2872);
    SetDlgItemText(1896, strText);
    return TRUE;
}

void CPagePrefsGeocachingUsername::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricPropertyPage::DoDataExchange(pDX);
    DDX_DlgTextString(GetNameStringId(), pDX, 3134, m_strUsername);
    DDX_DlgTextString(GetNameStringId(), pDX, 3137, m_strUserId);
}

void CPagePrefsGeocachingUsername::OnEdit()
{
    CString strPrompt;
    CStringUtils::LoadString(__LINE__, strPrompt, 2874);
    // The dialog edits a copy, so a cancelled edit leaves the page's name as it was.
    CString strName = m_strUsername;
    CDlgGenericGetText dlg(2869, &strPrompt, &strName, GetHelpPage(), nullptr);
    if (g_pApp->DoServiceDialog(dlg) == IDOK) {
        m_strUsername = strName;
        m_strUserId = UserIdText(0);
        if (CGeocacheUser* pUser = ApplicationUser()) {
            // The old id belongs to the old name; it is cleared here and in the settings, or the
            // next start would load it beside the new name.
            pUser->m_nId = 0;
            pUser->m_strName = strName;
        }
        SetSettingInt(_T("Geocaching"), _T("UserID"), 0);
        g_pApp->GetPreferences().SetSettingString(_T("Geocaching"), _T("Username"), strName);
    }
    UpdateData(FALSE);
}
