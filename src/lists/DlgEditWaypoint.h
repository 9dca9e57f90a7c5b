#pragma once
// The Edit Waypoint dialog: type, label, symbol, GPS name and comment, description, position
// and elevation of one waypoint. It writes the waypoint only on OK, under the command of its
// opener, so a cancelled dialog leaves the waypoint as it was.

#include "controls/HyperLink.h"
#include "lists/DlgEditPoint.h"

#include <memory>

class CDlgEditCoordinatesSelector;

class CDlgEditWaypoint : public CDlgEditPoint
{
public:
    CDlgEditWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, UINT nTemplateId, int nNameStringId, int nCommandHint,
                     CWnd* pParent);
    ~CDlgEditWaypoint() override;

    // Through the edit dialog presenter when a test installs one.
    INT_PTR DoModal() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnKillfocusComment();
    afx_msg void OnKillfocusGPSName();
    afx_msg void OnKillfocusLabel();
    afx_msg void OnKillfocusDescription();
    afx_msg void OnSelchangeElevationUnits();
    DECLARE_MESSAGE_MAP()

    // The elevation with its unit, so that a change of either is written.
    static CString ElevationSignature(double dValue, int nUnit);

    double m_dElevation = 1e25;
    CString m_strGPSName;
    CString m_strComment;
    CString m_strDescription;
    CComboBox m_units;
    std::unique_ptr<CDlgEditCoordinatesSelector> m_pCoordinates;
    CString m_strElevationSignature;
    CString m_strDescriptionLabel;
    CString m_strNameLabel;
    CString m_strCommentLabel;
    CString m_strElevationLabel;
    CHyperLink m_typeLink;
    CHyperLink m_labelLink;
    CHyperLink m_symbolLink;
};
