#pragma once
// The File Information dialog: a document's GPX metadata (name, description, keywords, base
// URL, author, copyright and links) with its creation and modification times. The calling
// form CDlgEditFileInfo shows it through the program's edit dialog presenter.

#include "controls/SolvantricDialog.h"
#include "objects/WebLink.h"

#include <memory>

class CFileInfo;
class CTerraDoc;
class CDlgWebLinksOptions;

class CDlgFileInformation : public CSolvantricDialog
{
public:
    CDlgFileInformation(CFileInfo* pFileInfo, CTerraDoc* pDoc);
    ~CDlgFileInformation() override;

    virtual void OnGoSiteURL();
    virtual void OnGoLicenseURL();

    CString m_strDescription;
    CString m_strName;
    CString m_strKeywords;
    CString m_strBaseUrl;
    CString m_strAuthorName;
    CString m_strAuthorEmail;
    CString m_strSiteName;
    CString m_strSiteUrl;
    CString m_strCopyrightAuthor;
    CString m_strLicense;
    CString m_strCreated;
    CString m_strModified;
    CString m_strStylesheet;
    int32_t m_nCopyrightYear = 0;
    int32_t m_nUseDocStyle = 0;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGoBaseURL();
    void Launch(const CString& strUrl);

    CFileInfo* m_pFileInfo;
    CTerraDoc* m_pDoc;
    CWebLinkList m_links;
    std::unique_ptr<CDlgWebLinksOptions> m_pLinksPane;

    DECLARE_MESSAGE_MAP()
};
