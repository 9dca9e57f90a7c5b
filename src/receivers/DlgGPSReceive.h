#pragma once
// Receive from GPS: the receiver to read from, the kinds to fetch as far as its model delivers
// them, and how to connect it. The choices are remembered in section "GPS".

#include "controls/SolvantricDialog.h"

class CDlgGPSReceive : public CSolvantricDialog
{
public:
    explicit CDlgGPSReceive(CWnd* pParent = nullptr);

    static constexpr UINT IDD = 3024;

    // Read after any result but IDCANCEL; 1 means chosen.
    int m_nGeocaches = 0;
    int m_nWaypoints = 0;
    int m_nRoutes = 0;
    int m_nTracks = 0;
    int m_nSavedTracks = 0;
    int m_nOnlyNew = 0;

    const CString& GetInstructions() const { return m_strInstructions; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls();

    afx_msg void OnSelChangeReceiver();
    DECLARE_MESSAGE_MAP()

    CComboBox m_receivers;
    CString m_strGeocaches;
    CString m_strWaypoints;
    CString m_strRoutes;
    CString m_strTracks;
    CString m_strSavedTracks;
    CString m_strOnlyNew;
    CString m_strKindsGroup;
    CString m_strSettingsGroup;
    CString m_strInstructions;
};
