#pragma once
// The edit dialog of a route, a track or a shape: the line dialog's type and style, with the
// label, the name on the GPS receiver and the description. It writes the object only on OK,
// under the command of its opener.

#include "controls/HyperLink.h"
#include "lists/DlgEditLine.h"

class CDlgEditTrack : public CDlgEditLine
{
public:
    CDlgEditTrack(const CString& strHelpPage, CRoute* pRoute, CTrack* pTrack, CShape* pShape, UINT nTemplateId,
                  int nNameStringId, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent);

    // Through the edit dialog presenter when a test installs one.
    INT_PTR DoModal() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnKillfocusLabel();
    afx_msg void OnKillfocusGPSName();
    DECLARE_MESSAGE_MAP()

    CString m_strDescription;
    CString m_strGPSName;
    CString m_strCaption;
    CString m_strNameLabel;
    CString m_strDescriptionLabel;
    CHyperLink m_typeLink;
    CHyperLink m_labelLink;
};
