// The units of measure preference page, with the north reference and declination.
#include "shell/PagePrefsUnits.h"

#include "afx/AfxDDX.h"
#include "controls/DlgDataExchange.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"

#include <cmath>

namespace {

// Edits nine unit settings, an elevation option and a custom declination. The tables tie each
// combo to its label, choices and setting by row number, and DoDataExchange writes straight to the
// preferences whenever it saves. A change of the north reference goes through that same exchange,
// then shows or hides the declination fields. The declination is kept as one signed number of
// degrees and split into degrees, minutes and a direction for editing.
constexpr int kNorthCombo = 1908;
constexpr int kEastWestCombo = 1746;
constexpr int kDegreesEdit = 1416;
constexpr int kMinutesEdit = 1418;
constexpr int kDeclinationControls[] = {3227, 3319, kDegreesEdit, kMinutesEdit, kEastWestCombo};

constexpr CPrefsChoice kDistance[] = {{2152, 0}, {2164, 1}, {2551, 2}, {1354, 3}, {2058, 4}, {2150, 5}, {0, 0}};
constexpr CPrefsChoice kElevation[] = {{1354, 0}, {2150, 1}, {0, 0}};
constexpr CPrefsChoice kSpeed[] = {{2552, 0}, {2553, 1}, {2554, 2}, {2555, 3}, {0, 0}};
constexpr CPrefsChoice kBearing[] = {{3020, 0}, {3021, 1}, {3022, 2}, {2879, 3},
                                     {2877, 4}, {2878, 5}, {6004, 6}, {0, 0}};
constexpr CPrefsChoice kArea[] = {{2995, 0}, {2999, 1}, {2996, 2}, {2997, 3}, {2998, 4}, {3033, 5}, {0, 0}};
constexpr CPrefsChoice kTemperature[] = {{1353, 0}, {1133, 1}, {0, 0}};
constexpr CPrefsChoice kDepth[] = {{1354, 0}, {2568, 1}, {2150, 2}, {0, 0}};
constexpr CPrefsChoice kGrade[] = {{2572, 0}, {0, 0}};
constexpr CPrefsChoice kNorth[] = {{3043, 0}, {3042, 1}, {3044, 2}, {3045, 3}, {0, 0}};
constexpr CPrefsChoice kEastWest[] = {{1240, 0}, {2484, 1}, {0, 0}};

CPreferences& Prefs()
{
    return g_pApp->GetPreferences();
}

// A control that does not exist counts as empty, and so does one holding nothing but spaces.
bool IsFieldEmpty(CWnd* pPage, int nId)
{
    CString strText;
    if (CWnd* pField = pPage->GetDlgItem(nId))
        pField->GetWindowText(strText);
    strText.Trim();
    return strText.IsEmpty();
}

} // namespace

// The order must match the list in UnitSetting and the m_units array, since one index serves them
// all. The north row has to stay last, because the page finds it as kUnitCount - 1.
const CPagePrefsUnits::CUnitRow CPagePrefsUnits::kUnitRows[kUnitCount] = {
    {1900, 1890, 1226, kDistance}, {1902, 1892, 1264, kElevation}, {1904, 1894, 2354, kSpeed},
    {1905, 1895, 1080, kBearing},  {1901, 1891, 1052, kArea},      {1903, 1893, 2367, kTemperature},
    {1906, 1897, 1221, kDepth},    {1907, 1898, 2006, kGrade},     {kNorthCombo, 1899, 2191, kNorth},
};

BEGIN_MESSAGE_MAP(CPagePrefsUnits, CSolvantricPropertyPage)
    ON_CBN_SELCHANGE(kNorthCombo, OnSelchangeNorth)
END_MESSAGE_MAP()

CPagePrefsUnits::CPagePrefsUnits()
    : CSolvantricPropertyPage(IDD, 2410, _T("dlg-units-of-measure.asp")),
      m_bUseElevation(Prefs().m_Units3DDistance.GetValue())
{}

// The row is not checked, so callers must pass 0 to kUnitCount - 1.
CPreferenceItem& CPagePrefsUnits::UnitSetting(int nRow)
{
    CPreferenceItem* const items[kUnitCount] = {
        &Prefs().m_UnitsDistance, &Prefs().m_UnitsElevation, &Prefs().m_UnitsSpeed,
        &Prefs().m_UnitsBearing,  &Prefs().m_UnitsArea,      &Prefs().m_UnitsTemperature,
        &Prefs().m_UnitsDepth,    &Prefs().m_UnitsGrade,     &Prefs().m_UnitsMagnetic,
    };
    return *items[nRow];
}

BOOL CPagePrefsUnits::OnInitDialog()
{
    CSolvantricPropertyPage::OnInitDialog();
    CString strText;
    CStringUtils::LoadString(__LINE__, strText, 2224);
    SetDlgItemText(1896, strText);
    for (const CUnitRow& row : kUnitRows) {
        CStringUtils::LoadString(__LINE__, strText, static_cast<UINT>(row.nLabelStringId));
        SetDlgItemText(row.nLabelId, strText);
    }
    for (int i = 0; i < kUnitCount; ++i) {
        FillChoiceCombo(m_units[i], kUnitRows[i].pChoices);
        // A stored value that is in no row of the table leaves the combo without a selection.
        SelectChoiceById(m_units[i], UnitSetting(i).GetValue());
    }
    FillChoiceCombo(m_eastWest, kEastWest);
    // The fields start from the stored declination, so that the store this page does on
    // opening keeps it.
    ShowStoredDeclination();
    // This has to follow the selections above: DoDataExchange loads the declination fields only
    // when the custom north row is selected.
    UpdateData(FALSE);
    // Called by hand because selecting a row from code sends no change message, and the
    // declination controls need their first show or hide.
    OnSelchangeNorth();
    return TRUE;
}

void CPagePrefsUnits::ShowStoredDeclination()
{
    const double dDeclination = Prefs().GetCustomDeclination();
    // Working on the magnitude keeps the sign out of the split: -12.5 gives 12 degrees, 30 minutes
    // and the second direction row. Flooring the signed value would give -13.
    const double dMagnitude = std::fabs(dDeclination);
    int nDegrees = static_cast<int>(std::floor(dMagnitude));
    double dMinutes = std::round((dMagnitude - nDegrees) * 60.0 * 1e8) / 1e8;
    // Rounding to eight decimals can reach a full 60: 12.99999999999 gives 12 degrees and 60
    // minutes, which is carried to 13 degrees and 0 minutes. Without the carry the range check on
    // saving would refuse the field.
    if (dMinutes >= 60.0) {
        ++nDegrees;
        dMinutes = 0;
    }
    m_nDeclinationDegrees = nDegrees;
    m_dDeclinationMinutes = dMinutes;
    m_eastWest.SetCurSel(dDeclination < 0 ? 1 : 0);
}

void CPagePrefsUnits::OnSelchangeNorth()
{
    // Saves the page first; when the exchange fails, the controls keep their present visibility.
    if (!UpdateData(TRUE))
        return;
    // The test is on the row index, not on the stored value, so the custom choice must stay the
    // fourth row of kNorth.
    const int nShow = m_units[kUnitCount - 1].GetCurSel() == kCustomNorthRow ? SW_SHOW : SW_HIDE;
    for (int nId : kDeclinationControls)
        if (CWnd* pControl = GetDlgItem(nId))
            pControl->ShowWindow(nShow);
}

void CPagePrefsUnits::DoDataExchange(CDataExchange* pDX)
{
    CSolvantricPropertyPage::DoDataExchange(pDX);
    // The combos are attached before anything below reads their selection.
    for (int i = 0; i < kUnitCount; ++i)
        DDX_Control(pDX, kUnitRows[i].nComboId, m_units[i]);
    DDX_Control(pDX, kEastWestCombo, m_eastWest);
    DDX_Check(pDX, 1504, m_bUseElevation);
    if (pDX->m_bSaveAndValidate) {
        for (int i = 0; i < kUnitCount; ++i)
            UnitSetting(i).SetValue(GetSelectedChoiceId(m_units[i]));
        Prefs().m_Units3DDistance.SetValue(m_bUseElevation);
    }
    // With another north reference the stored declination is left alone and its fields are not
    // validated.
    if (m_units[kUnitCount - 1].GetCurSel() == kCustomNorthRow)
        ExchangeDeclination(pDX);
}

void CPagePrefsUnits::ExchangeDeclination(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate) {
        DDX_Text(pDX, kDegreesEdit, m_nDeclinationDegrees);
        DDX_DlgTextDouble(GetNameStringId(), pDX, kMinutesEdit, m_dDeclinationMinutes);
        return;
    }
    // An empty field counts as 0 here and skips the number parsing and the range check.
    if (IsFieldEmpty(this, kDegreesEdit)) {
        m_nDeclinationDegrees = 0;
    } else {
        DDX_Text(pDX, kDegreesEdit, m_nDeclinationDegrees);
        DDV_DlgMinMaxInt(GetNameStringId(), pDX, m_nDeclinationDegrees, 0, 360);
    }
    if (IsFieldEmpty(this, kMinutesEdit)) {
        m_dDeclinationMinutes = 0;
    } else {
        DDX_DlgTextDouble(GetNameStringId(), pDX, kMinutesEdit, m_dDeclinationMinutes);
        // Below 60 rather than up to 59.99999999, so that the message names what is accepted.
        DDV_DlgMinBelowDouble(GetNameStringId(), pDX, m_dDeclinationMinutes, 0, 60);
    }
    // 12 degrees and 30 minutes make 12.5; with the second direction row selected, -12.5 is
    // stored. The fields themselves hold no sign, so the direction combo alone decides it.
    double dDeclination = m_nDeclinationDegrees + m_dDeclinationMinutes / 60.0;
    if (m_eastWest.GetCurSel() == 1)
        dDeclination = -dDeclination;
    Prefs().SetCustomDeclination(dDeclination);
}
