#pragma once
// A preference page that takes one existing folder and stores it as a string setting.

#include "shell/SolvantricPropertyPage.h"

class CPagePrefsGenericFolder : public CSolvantricPropertyPage
{
public:
    CPagePrefsGenericFolder(UINT nTitleId, UINT nCaptionId, UINT nDescriptionId, const CString& strSection,
                            const CString& strKey, const CString& strHelpPage);

    static constexpr UINT IDD = 2508;

    const CString& GetFolder() const { return m_strFolder; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    // Reads the folder from the control and checks that it exists; the derived page may
    // change it before StoreFolder.
    void ExchangeFolder(CDataExchange* pDX);
    void StoreFolder();

    CString m_strFolder;
    CString m_strTitle;
    CString m_strCaption;
    CString m_strDescription;
    CString m_strSection;
    CString m_strKey;
};
