// The preference page that takes one folder.
#include "shell/PagePrefsGenericFolder.h"

#include "controls/FileEditCtrl.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

namespace {
constexpr int kFolderMode = 1;
}

CPagePrefsGenericFolder::CPagePrefsGenericFolder(UINT nTitleId, UINT nCaptionId, UINT nDescriptionId,
                                                 const CString& strSection, const CString& strKey,
                                                 const CString& strHelpPage)
    : CSolvantricPropertyPage(IDD, nTitleId, strHelpPage), m_strSection(strSection), m_strKey(strKey)
{
    CStringUtils::LoadString(__LINE__, m_strTitle, nTitleId);
    CStringUtils::LoadString(__LINE__, m_strCaption, nCaptionId);
    CStringUtils::LoadString(__LINE__, m_strDescription, nDescriptionId);
    // The default map folder is the starting value, and it stays in place when there is no
    // application object to read the setting from.
    m_strFolder = GetDefaultMapFolder();
    if (g_pApp)
        g_pApp->GetPreferences().GetSettingString(m_strSection, m_strKey, m_strFolder);
}

BOOL CPagePrefsGenericFolder::OnInitDialog()
{
    CSolvantricPropertyPage::OnInitDialog();
    SetDlgItemText(1890, m_strCaption);
    SetDlgItemText(1896, m_strDescription);
    return TRUE;
}

void CPagePrefsGenericFolder::ExchangeFolder(CDataExchange* pDX)
{
    DDX_FileEditCtrl(pDX, 1898, m_strFolder, kFolderMode);
    // Follows the DDX call for the same control, as MFC validation expects. A failed check leaves
    // the exchange by an exception, so StoreFolder is not reached.
    DDV_FileEditCtrl(pDX, 1898);
}

// Writes m_strFolder as it stands, without checking it again; without an application object
// nothing is stored.
void CPagePrefsGenericFolder::StoreFolder()
{
    if (g_pApp)
        g_pApp->GetPreferences().SetSettingString(m_strSection, m_strKey, m_strFolder);
}

// A derived page that changes the folder must do so between ExchangeFolder and StoreFolder, so it
// has to call the two itself: this version stores the folder as soon as it has been read.
void CPagePrefsGenericFolder::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricPropertyPage::DoDataExchange(pDX);
    ExchangeFolder(pDX);
    if (pDX->m_bSaveAndValidate)
        StoreFolder();
}
