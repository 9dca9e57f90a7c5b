// The preference page that offers one choice from a table.
#include "shell/PagePrefsGeneric.h"

#include "afx/AfxDDX.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"

// Loads the texts early but only keeps them, since the controls do not exist until OnInitDialog.
CPagePrefsGeneric::CPagePrefsGeneric(UINT nTitleId, UINT nCaptionId, UINT nDescriptionId, const CString& strSection,
                                     const CString& strKey, const CPrefsChoice* pChoices, const CString& strHelpPage)
    : CSolvantricPropertyPage(IDD, nTitleId, strHelpPage), m_strSection(strSection), m_strKey(strKey),
      m_pChoices(pChoices)
{
    CStringUtils::LoadString(__LINE__, m_strTitle, nTitleId);
    CStringUtils::LoadString(__LINE__, m_strCaption, nCaptionId);
    CStringUtils::LoadString(__LINE__, m_strDescription, nDescriptionId);
}

BOOL CPagePrefsGeneric::OnInitDialog()
{
    CSolvantricPropertyPage::OnInitDialog();
    SetDlgItemText(1890, m_strCaption);
    SetDlgItemText(1896, m_strDescription);
    FillChoiceCombo(m_choice, m_pChoices);
    // The combo must be filled before a choice can be selected. The first entry's value is the
    // default for a missing setting, so the table needs at least one entry.
    SelectChoiceById(m_choice, GetSettingInt(m_strSection, m_strKey, m_pChoices->nValue));
    return TRUE;
}

// Attaches the combo and, on a saving exchange, writes the selected choice's id straight to the
// setting; no member keeps the value.
void CPagePrefsGeneric::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricPropertyPage::DoDataExchange(pDX);
    DDX_Control(pDX, 1900, m_choice);
    if (pDX->m_bSaveAndValidate)
        SetSettingInt(m_strSection, m_strKey, GetSelectedChoiceId(m_choice));
}
