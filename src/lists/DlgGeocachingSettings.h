#pragma once
// The Geocaching Settings dialog of one receiver: what names and comments a geocache without
// its own, and which symbols found and unfound caches get. It works on the receiver itself
// and stores it on OK.

#include "controls/BitmapPickerCombo.h"
#include "controls/SolvantricDialog.h"

class CGPSReceiver;

class CDlgGeocachingSettings : public CSolvantricDialog
{
public:
    CDlgGeocachingSettings(CGPSReceiver* pReceiver, CWnd* pParent);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    CComboBox m_nameSource;
    CComboBox m_commentSource;
    CBitmapPickerCombo m_symbol;
    CBitmapPickerCombo m_foundSymbol;
    CString m_strNameLabel;
    CString m_strCommentLabel;
    CGPSReceiver* m_pReceiver;
};
