#pragma once
// The Edit Photo dialog: a photo's file path or web address, its texts and its picture. It
// writes the photo only on OK, under the opener's command; an address the URL parser refuses
// keeps the dialog open. A typed path is read once typing pauses.

#include "controls/SolvantricDialog.h"
#include "lists/PhotoButton.h"

class CPhoto;
class CTerraDoc;

class CDlgEditPhoto : public CSolvantricDialog
{
public:
    CDlgEditPhoto(CPhoto* pPhoto, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent);

    virtual void OnView();
    virtual void OnBrowse();

    CPhotoButton& GetPhotoButton() { return m_photoButton; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnViewClicked() { OnView(); }
    afx_msg void OnBrowseClicked() { OnBrowse(); }
    afx_msg void OnChangePath();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    void LoadShownPath();

    CString m_strPath;
    CString m_strTitle;
    CString m_strDescription;
    CString m_strKeywords;
    CString m_strLocation;
    CString m_strCity;
    CString m_strState;
    CString m_strCountry;
    CPhotoButton m_photoButton;
    CTerraDoc* m_pDoc;
    int m_nCommandHint;
    CPhoto* m_pPhoto;
};
