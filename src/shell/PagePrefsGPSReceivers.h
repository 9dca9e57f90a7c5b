#pragma once
// The My GPS Receivers page: the configured receivers, the current one selected. Selecting
// and removing act on the application's list at once.

#include "afx/afxwin.h"
#include "shell/SolvantricPropertyPage.h"

class CGPSReceiver;

class CPagePrefsGPSReceivers : public CSolvantricPropertyPage
{
public:
    CPagePrefsGPSReceivers();

    static constexpr UINT IDD = 2520;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnAddGPS();
    afx_msg void OnRemove();
    afx_msg void OnGeocaching();
    afx_msg void OnSettings();
    afx_msg void OnSelchangeList();
    DECLARE_MESSAGE_MAP()

    void RefreshList();
    void UpdateUI();
    CGPSReceiver* GetSelectedReceiver();

    CListBox m_list;
};
