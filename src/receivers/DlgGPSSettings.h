#pragma once
// GPS Settings: how one receiver connects (a serial port at a speed, Garmin USB, MTP or its
// files), offering only what its model supports. OK writes the choice into the receiver and
// the stored settings; Cancel leaves both alone.

#include "controls/SolvantricDialog.h"
#include "controls/XColorStatic.h"

class CGPSReceiver;

// Item data of the connection entries that are not serial ports.
constexpr int kConnectionUSB = -23;
constexpr int kConnectionFiles = -59;
constexpr int kConnectionMTP = -71;

class CDlgGPSSettings : public CSolvantricDialog
{
public:
    CDlgGPSSettings(CGPSReceiver* pReceiver, CWnd* pParent = nullptr);

    static constexpr UINT IDD = 2444;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void UpdateControls();
    void FillConnections();
    void FillSpeeds();
    // The item data of the combo's selection; false with none.
    bool Selected(CComboBox& combo, int& nData);

    afx_msg void OnSelChangeBaudRate();
    afx_msg void OnSelChangeConnection();
    DECLARE_MESSAGE_MAP()

    CGPSReceiver* m_pReceiver;
    CComboBox m_connections;
    CComboBox m_speeds;
    CXColorStatic m_connectionLabel;
    CXColorStatic m_speedLabel;
    CString m_strSpeedLabel;
    CString m_strPrompt;
    CString m_strConnectionLabel;
};
