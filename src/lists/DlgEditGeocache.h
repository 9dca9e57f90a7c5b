#pragma once
// The Edit Geocache dialog: the name and comment a cache carries on the GPS receiver (beside
// each the text it would carry when the field is left empty, with "<<" to copy it), its
// position and its status. It writes the cache only on OK, under the opener's command.

#include "controls/SolvantricDialog.h"

#include <memory>

class CGeocache;
class CTerraDoc;
class CDlgEditCoordinatesSelector;

class CDlgEditGeocache : public CSolvantricDialog
{
public:
    CDlgEditGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, int nCommandHint, CWnd* pParent = nullptr);
    ~CDlgEditGeocache() override;

    // Through the edit dialog presenter when a test installs one.
    INT_PTR DoModal() override;

    CGeocache* m_pGeocache;
    CTerraDoc* m_pDoc;
    int m_nCommandHint;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    afx_msg void OnKillfocusComment();
    afx_msg void OnKillfocusGPSName();
    afx_msg void OnCopyGPSName();
    afx_msg void OnCopyComment();
    DECLARE_MESSAGE_MAP()

    CString m_strHeader;
    CString m_strGPSName;
    CString m_strComment;
    CComboBox m_status;
    std::unique_ptr<CDlgEditCoordinatesSelector> m_pCoordinates;
    double m_dLatitude = 0.0;
    double m_dLongitude = 0.0;
};
