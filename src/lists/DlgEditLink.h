#pragma once
// The Edit Link dialog: one link's URL or file path and its description, with Browse and View.
// A path is shown relative to the document's folder while "GPX"\"Absolute Path" is 0 and
// stored absolute; an address the URL parser refuses keeps the dialog open.

#include "controls/SolvantricDialog.h"

class CWebLink;
class CTerraDoc;

class CDlgEditLink : public CSolvantricDialog
{
public:
    CDlgEditLink(CWebLink* pLink, CTerraDoc* pDoc, CWnd* pParent);

    // Through the edit dialog presenter when a test installs one.
    INT_PTR DoModal() override;

    virtual void OnView();
    virtual void OnBrowse();

    CWebLink* m_pLink;
    CTerraDoc* m_pDoc;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnViewClicked() { OnView(); }
    afx_msg void OnBrowseClicked() { OnBrowse(); }
    DECLARE_MESSAGE_MAP()

    CString m_strDescription;
    CString m_strUrl;
};
