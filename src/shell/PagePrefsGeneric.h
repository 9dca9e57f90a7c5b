#pragma once
// A preference page that offers one choice from a table and stores its value as an int
// setting.

#include "controls/IDCombo.h"
#include "shell/PrefsChoices.h"
#include "shell/SolvantricPropertyPage.h"

class CPagePrefsGeneric : public CSolvantricPropertyPage
{
public:
    // The table is not copied: it must outlive the page.
    CPagePrefsGeneric(UINT nTitleId, UINT nCaptionId, UINT nDescriptionId, const CString& strSection,
                      const CString& strKey, const CPrefsChoice* pChoices, const CString& strHelpPage);

    static constexpr UINT IDD = 2510;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    CIDCombo m_choice;
    CString m_strTitle;
    CString m_strCaption;
    CString m_strDescription;
    CString m_strSection;
    CString m_strKey;
    const CPrefsChoice* m_pChoices;
};
