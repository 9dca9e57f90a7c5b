#pragma once
// The Units of Measure page: the unit of every kind of measure, the north reference and a
// custom magnetic declination. Every change of the north reference stores the whole page.

#include "controls/IDCombo.h"
#include "shell/PrefsChoices.h"
#include "shell/SolvantricPropertyPage.h"

class CPreferenceItem;

class CPagePrefsUnits : public CSolvantricPropertyPage
{
public:
    CPagePrefsUnits();

    static constexpr UINT IDD = 3072;
    static constexpr int kUnitCount = 9;
    // The north reference row whose declination the user types.
    static constexpr int kCustomNorthRow = 3;

    // One unit combo: its label, the label's string, the setting and its choices.
    struct CUnitRow
    {
        int nComboId;
        int nLabelId;
        int nLabelStringId;
        const CPrefsChoice* pChoices;
    };
    static const CUnitRow kUnitRows[kUnitCount];

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    afx_msg void OnSelchangeNorth();
    DECLARE_MESSAGE_MAP()

    // The stored declination as whole degrees, minutes and East or West.
    void ShowStoredDeclination();
    void ExchangeDeclination(CDataExchange* pDX);
    static CPreferenceItem& UnitSetting(int nRow);

    CIDCombo m_units[kUnitCount];
    CIDCombo m_eastWest;
    int m_bUseElevation;
    int m_nDeclinationDegrees = 0;
    double m_dDeclinationMinutes = 0;
};
