#pragma once
// Send to GPS: the receiver to write to, for each kind how many objects go against how many
// the model holds, the kinds to send and how to connect. The choices are remembered in
// section "GPS".

#include "controls/SolvantricDialog.h"

class CDlgGPSSend : public CSolvantricDialog
{
public:
    CDlgGPSSend(int nWaypoints, int nRoutes, int nTracks, int nGeocaches, CWnd* pParent = nullptr);

    static constexpr UINT IDD = 3023;

    // Read after any result but IDCANCEL; 1 means send that kind.
    int m_nWaypoints = 0;
    int m_nGeocaches = 0;
    int m_nRoutes = 0;
    int m_nTracks = 0;

    const CString& GetInstructions() const { return m_strInstructions; }
    // The reason the help page is opened with: receiver, instructions and the kinds' choices.
    CString BuildHelpReason() const;
    void ShowHelp() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls();

    afx_msg void OnSelChangeReceiver();
    afx_msg void OnWaypoints();
    afx_msg void OnRoutes();
    afx_msg void OnTracks();
    afx_msg void OnGeocaches();
    DECLARE_MESSAGE_MAP()

    void Flip(int& nChoice);

    int m_nWaypointCount;
    int m_nRouteCount;
    int m_nTrackCount;
    int m_nGeocacheCount;
    CComboBox m_receivers;
    CString m_strWaypoints;
    CString m_strGeocaches;
    CString m_strRoutes;
    CString m_strTracks;
    CString m_strKindsGroup;
    CString m_strSettingsGroup;
    CString m_strInstructions;
};
