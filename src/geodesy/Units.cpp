// Number texts in the decimal symbol, the unit preferences and the unit converters.

#include "geodesy/Units.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"
#include "win/WinCrt.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

namespace {

// Converts measured values between the units users see and the internal ones, and turns numbers
// into text and back using the user's decimal symbol. Fixed converters pass through Converted,
// which keeps a missing value missing; the exceptions are the three from radians and the two for
// semicircles. The unit-aware functions first settle the unit, taking -1 as a request for the
// preference, and then chain fixed converters. Preferences are found in one table, which points
// into the application object or falls back to the profile. The decimal symbol is the shared
// mutable state and is touched only under its lock.
constexpr double kFootInMeters = 0.3048;
// Rounded reciprocal of 0.3048, so feet to metres and back is not bit-exact: 0.3048 * 3.2808399 is
// about 1.0000000015.
constexpr double kMetersToFeet = 3.2808399;
constexpr double kFeetPerMile = 5280;
constexpr double kYardsPerMile = 1760;
constexpr double kFeetPerNauticalMile = 6076;
constexpr double kFeetPerFathom = 6;
// The three per-radian factors are used in both directions, dividing on the way in and multiplying
// on the way out. Changing one shifts the angle that the same distance text produces.
constexpr double kNauticalMilesPerRadian = 3437.746771;
constexpr double kMilesPerRadian = 3956.080947;
constexpr double kMetersPerRadian = 6366707.019;
constexpr double kSemicirclesPerDegree = 11930464.71;
constexpr double kTextSizeUnitMM = 0.26458333333333334; // one pixel at 96 dots per inch

// The arithmetic of a fixed converter, with no value handed back as it came.
template <typename Convert>
double Converted(double x, Convert convert)
{
    // Any input that counts as no value leaves as exactly kNoValue. Without the test, 1e25 metres
    // would become about 1.6e18 radians and could pass for a real distance.
    return IsNoValue(x) ? kNoValue : convert(x);
}

// Guards g_strDecimalSymbol, which is filled on first use and can be replaced at run time.
std::mutex g_decimalLock;
// Empty means not determined yet; the next GetDecimalSymbol then asks the locale.
CString g_strDecimalSymbol;

CString LocaleDecimalSymbol()
{
    TCHAR buffer[8] = {};
    // The returned count includes the terminating null, so 0 is a failure and 1 an empty symbol.
    // Both fall back to ".", which keeps the cached symbol from staying empty.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8) <= 1)
        return _T(".");
    return buffer;
}

// Ties a section and key to the CPreferences member that holds the item. The default serves only
// when the value is read straight from the profile.
struct PreferenceRow
{
    LPCTSTR pszSection;
    LPCTSTR pszKey;
    CPreferenceItem CPreferences::*pItem;
    int nDefault;
};

// A key must have a row here before GetUnitsPreference or GetPrecisionPreference can read it. Keys
// such as "Distance" occur in both sections, so a row is identified by the pair.
const PreferenceRow kPreferenceRows[] = {
    {_T("Units"), _T("Distance"), &CPreferences::m_UnitsDistance, 0},
    {_T("Units"), _T("Bearing"), &CPreferences::m_UnitsBearing, 0},
    {_T("Units"), _T("Elevation"), &CPreferences::m_UnitsElevation, 0},
    {_T("Units"), _T("Magnetic"), &CPreferences::m_UnitsMagnetic, 0},
    {_T("Units"), _T("Depth"), &CPreferences::m_UnitsDepth, 0},
    {_T("Units"), _T("Temperature"), &CPreferences::m_UnitsTemperature, 0},
    {_T("Units"), _T("Speed"), &CPreferences::m_UnitsSpeed, 0},
    {_T("Units"), _T("Area"), &CPreferences::m_UnitsArea, 0},
    {_T("Units"), _T("Grade"), &CPreferences::m_UnitsGrade, 0},
    {_T("Units"), _T("3D Distance"), &CPreferences::m_Units3DDistance, 0},
    {_T("Precision"), _T("DD"), &CPreferences::m_PrecisionDD, 5},
    {_T("Precision"), _T("DMM"), &CPreferences::m_PrecisionDMM, 3},
    {_T("Precision"), _T("DMS"), &CPreferences::m_PrecisionDMS, 1},
    {_T("Precision"), _T("XY"), &CPreferences::m_PrecisionXY, 2},
    {_T("Precision"), _T("MGRS"), &CPreferences::m_PrecisionMGRS, 4},
    {_T("Precision"), _T("BNG"), &CPreferences::m_PrecisionBNG, 5},
    {_T("Precision"), _T("Distance"), &CPreferences::m_PrecisionDistance, 2},
    {_T("Precision"), _T("Bearing"), &CPreferences::m_PrecisionBearing, 2},
    {_T("Precision"), _T("Elevation"), &CPreferences::m_PrecisionElevation, 2},
    {_T("Precision"), _T("Depth"), &CPreferences::m_PrecisionDepth, 2},
    {_T("Precision"), _T("Area"), &CPreferences::m_PrecisionArea, 2},
    {_T("Precision"), _T("Timestamp"), &CPreferences::m_PrecisionTimestamp, 0},
};

int PreferenceValue(LPCTSTR lpszSection, LPCTSTR lpszKey)
{
    for (const PreferenceRow& row : kPreferenceRows) {
        // The views compare characters, not pointers, and case matters. Both arguments must be
        // non-null.
        if (std::u16string_view(row.pszSection) != lpszSection || std::u16string_view(row.pszKey) != lpszKey)
            continue;
        // The member pointer picks the item out of the application's preferences, so no profile
        // access is needed once the object exists.
        if (g_pApp)
            return (g_pApp->GetPreferences().*row.pItem).GetValue();
        return GetSettingInt(row.pszSection, row.pszKey, row.nDefault);
    }
    // Reached only for a pair without a row: it is reported, and the caller carries on with 0.
    ReportAssertion(0, 1, __FILE__, __LINE__);
    return 0;
}

// Only -1 triggers the lookup. Other numbers pass through unchecked, so the callers' default
// branches decide what an unknown unit means.
int UnitOrPreference(int nUnit, LPCTSTR lpszKey)
{
    return nUnit == -1 ? GetUnitsPreference(lpszKey) : nUnit;
}

// Powers of ten for 1 to 6 decimals: 2 gives 100. Zero and counts out of range give 1, which makes
// the callers work on whole numbers.
double DecimalFactor(int nDecimals)
{
    return nDecimals >= 1 && nDecimals <= 6 ? std::pow(10.0, nDecimals) : 1.0;
}

} // namespace

// Returns a copy made under the lock, so a later SetDecimalSymbol cannot change a text the caller
// is still using.
CString GetDecimalSymbol()
{
    std::lock_guard<std::mutex> lock(g_decimalLock);
    if (g_strDecimalSymbol.IsEmpty())
        g_strDecimalSymbol = LocaleDecimalSymbol();
    return g_strDecimalSymbol;
}

void SetDecimalSymbol(const CString& strSymbol)
{
    std::lock_guard<std::mutex> lock(g_decimalLock);
    // Storing an empty text makes the next GetDecimalSymbol read the locale again.
    g_strDecimalSymbol = strSymbol;
}

// ---- Preferences -----------------------------------------------------------------------

int GetUnitsPreference(LPCTSTR lpszKey)
{
    return PreferenceValue(_T("Units"), lpszKey);
}

int GetPrecisionPreference(LPCTSTR lpszKey)
{
    return PreferenceValue(_T("Precision"), lpszKey);
}

int GetMapDetailSetting()
{
    return GetSettingInt(_T("Map"), _T("Detail"), 0);
}

// ---- Number texts ----------------------------------------------------------------------

void FormatDecimal(double dValue, int nDecimals, CString& strOut)
{
    // The index is the number of decimals, so the order and the limit of 6 in the test below
    // belong together.
    static const LPCTSTR kFormats[] = {_T("%.0f"), _T("%.1f"), _T("%.2f"), _T("%.3f"),
                                       _T("%.4f"), _T("%.5f"), _T("%.6f")};
    if (nDecimals >= 0 && nDecimals <= 6)
        strOut.Format(kFormats[nDecimals], dValue);
    // Runs after formatting because the formats write "."; with "," as the symbol, 2.5 at one
    // decimal becomes "2,5".
    strOut.Replace(_T("."), GetDecimalSymbol());
}

double RoundToDecimals(double dValue, int nDecimals)
{
    // Handed back untouched, since scaling and dividing again could alter the marker.
    if (IsNoValue(dValue))
        return dValue;
    const double f = DecimalFactor(nDecimals);
    // Halves go up, towards positive infinity: with no decimals 2.5 becomes 3 and -2.5 becomes -2.
    return std::floor(dValue * f + 0.5) / f;
}

double TruncateToDecimals(double dValue, int nDecimals)
{
    if (IsNoValue(dValue))
        return dValue;
    const double f = DecimalFactor(nDecimals);
    // Rounds down rather than towards zero: -1.25 at one decimal is floor(-12.5) / 10 = -1.3.
    return std::floor(dValue * f) / f;
}

double ParseLocaleDouble(CString& strText)
{
    const CString strSymbol = GetDecimalSymbol();
    // The symbol becomes "." before commas are removed. In the other order, a decimal comma would
    // be lost and "1,5" would read as 15. With "." as the symbol, "1,234.5" reads as 1234.5.
    if (strText.Replace(strSymbol, _T(".")) > 0) {
        strText.Remove(_T(','));
    } else {
        int nCommas = 0;
        for (int i = 0; i < strText.GetLength(); ++i)
            nCommas += strText[i] == _T(',') ? 1 : 0;
        // Accepts a decimal comma typed under another symbol: with "." set, "2,5" reads as 2.5.
        if (nCommas == 1)
            strText.Replace(_T(','), _T('.'));
    }
    // Blanks may group digits, and _wtof would stop at the first one inside the number: "1 234.5"
    // must become "1234.5".
    strText.Remove(_T(' '));
    return _wtof(strText);
}

// ---- Fixed converters ------------------------------------------------------------------

double FahrenheitToCelsius(double x)
{
    // Evaluated left to right from a double, so the division is not an integer one; a separate 5 /
    // 9 would be 0. 212 gives 100.
    return Converted(x, [](double v) { return (v - 32) * 5 / 9; });
}

double CelsiusToFahrenheit(double x)
{
    return Converted(x, [](double v) { return v * 9 / 5 + 32; });
}

double FeetToMeters(double x)
{
    return Converted(x, [](double v) { return v * kFootInMeters; });
}

double YardsToMeters(double x)
{
    return Converted(x, [](double v) { return v * 0.9144; });
}

double FathomsToMeters(double x)
{
    return Converted(x, [](double v) { return v * kFeetPerFathom * kFootInMeters; });
}

double MetersToFeet(double x)
{
    return Converted(x, [](double v) { return v * kMetersToFeet; });
}

double MetersToFathoms(double x)
{
    // Goes through feet: 1.8288 m is about 6 ft, or 1 fathom.
    return Converted(x, [](double v) { return v * kMetersToFeet / kFeetPerFathom; });
}

double MilesToMeters(double x)
{
    return Converted(x, [](double v) { return v * kFeetPerMile * kFootInMeters; });
}

double MetersToMiles(double x)
{
    // Divides by the two factors MilesToMeters multiplies by, 5280 * 0.3048 = 1609.344, so the
    // pair are inverses up to rounding.
    return Converted(x, [](double v) { return v / kFeetPerMile / kFootInMeters; });
}

double NauticalMilesToMeters(double x)
{
    return Converted(x, [](double v) { return v * kFeetPerNauticalMile * kFootInMeters; });
}

double MetersToNauticalMiles(double x)
{
    return Converted(x, [](double v) { return v / kFeetPerNauticalMile / kFootInMeters; });
}

double MilesToFeet(double x)
{
    return Converted(x, [](double v) { return v * kFeetPerMile; });
}

double FeetToMiles(double x)
{
    return Converted(x, [](double v) { return v / kFeetPerMile; });
}

double MilesToYards(double x)
{
    return Converted(x, [](double v) { return v * kYardsPerMile; });
}

double YardsToMiles(double x)
{
    return Converted(x, [](double v) { return v / kYardsPerMile; });
}

double NauticalMilesToFeet(double x)
{
    return Converted(x, [](double v) { return v * kFeetPerNauticalMile; });
}

double NauticalMilesToRadians(double x)
{
    return Converted(x, [](double v) { return v / kNauticalMilesPerRadian; });
}

double MilesToRadians(double x)
{
    return Converted(x, [](double v) { return v / kMilesPerRadian; });
}

double MetersToRadians(double x)
{
    return Converted(x, [](double v) { return v / kMetersPerRadian; });
}

double RadiansToNauticalMiles(double x)
{
    return x * kNauticalMilesPerRadian;
}

double RadiansToMeters(double x)
{
    return x * kMetersPerRadian;
}

double RadiansToMiles(double x)
{
    return x * kMilesPerRadian;
}

// Fractions are cut towards zero: 45 degrees is 536870911.95 and gives 536870911. At 180 degrees
// the product is 2147483647.8, which still fits once cut.
int32_t DegreesToSemicircles(double dDegrees)
{
    // Saturated, so that an angle outside -180 ... 180 cannot overflow the integer.
    const double d = std::trunc(dDegrees * kSemicirclesPerDegree);
    return static_cast<int32_t>(std::clamp(d, -2147483648.0, 2147483647.0));
}

double SemicirclesToDegrees(int32_t nSemicircles)
{
    return nSemicircles / kSemicirclesPerDegree;
}

// ---- The user's units ------------------------------------------------------------------

double DistanceToRadians(double dValue, int nUnit)
{
    switch (UnitOrPreference(nUnit, _T("Distance"))) {
    case 1:
        return NauticalMilesToRadians(dValue);
    case 2:
        return MilesToRadians(YardsToMiles(dValue));
    case 3:
        return MilesToRadians(FeetToMiles(dValue));
    case 4:
        return MetersToRadians(dValue * 1000);
    case 5:
        return MetersToRadians(dValue);
    default:
        return MilesToRadians(dValue);
    }
}

// The case numbers must match those in DistanceToRadians, or a typed value would be read in
// another unit than the one shown.
void GetDistanceUnitAbbreviation(CString& strOut, int nUnit)
{
    switch (UnitOrPreference(nUnit, _T("Distance"))) {
    case 1:
        strOut = _T("n mi");
        break;
    case 2:
        strOut = _T("yd");
        break;
    case 3:
        strOut = _T("ft");
        break;
    case 4:
        strOut = _T("km");
        break;
    case 5:
        strOut = _T("m");
        break;
    default:
        strOut = _T("mi");
        break;
    }
}

double MetersToElevationUnit(double dValue, int nUnit)
{
    // Metres are returned as they came, including no value. Every unit other than 1 counts as
    // feet.
    return UnitOrPreference(nUnit, _T("Elevation")) == 1 ? dValue : MetersToFeet(dValue);
}

double ElevationToMeters(double dValue, int nUnit)
{
    return UnitOrPreference(nUnit, _T("Elevation")) == 1 ? dValue : FeetToMeters(dValue);
}

double DepthUnitToMeters(double dValue, int nUnit)
{
    switch (UnitOrPreference(nUnit, _T("Depth"))) {
    case 1:
        return FathomsToMeters(dValue);
    case 2:
        return dValue;
    default:
        return FeetToMeters(dValue);
    }
}

double TemperatureUnitToCelsius(double dValue, int nUnit)
{
    return UnitOrPreference(nUnit, _T("Temperature")) == 1 ? dValue : FahrenheitToCelsius(dValue);
}

// Input must be a real speed, so callers test for no value first, as FormatSpeed does. The hourly
// units multiply by 3600, while metres per second need no time factor: 1 m/s gives 3.6 for unit 2.
double RadiansPerSecondToSpeedUnit(double dSpeed, int nUnit)
{
    switch (UnitOrPreference(nUnit, _T("Speed"))) {
    case 1:
        return RadiansToNauticalMiles(dSpeed) * 3600;
    case 2:
        return RadiansToMeters(dSpeed) / 1000 * 3600;
    case 3:
        return RadiansToMeters(dSpeed);
    default:
        return RadiansToMiles(dSpeed) * 3600;
    }
}

// Mirrors RadiansPerSecondToSpeedUnit case by case. 36 km/h becomes 36 * 1000 / 3600 = 10 metres
// per second, expressed as an angle.
double SpeedToRadiansPerSecond(double dSpeed, int nUnit)
{
    switch (UnitOrPreference(nUnit, _T("Speed"))) {
    case 1:
        return NauticalMilesToRadians(dSpeed) / 3600;
    case 2:
        return MetersToRadians(dSpeed) * 1000 / 3600;
    case 3:
        return MetersToRadians(dSpeed);
    default:
        return MilesToRadians(dSpeed) / 3600;
    }
}

// ---- Style sizes and scale levels ------------------------------------------------------

double GetLineWidthMM(int8_t nWidthCode)
{
    if (nWidthCode <= 0)
        return 0;
    // Code 3 at detail level 2 gives 0.2 + 0.3 + 0.1 = 0.6 mm. The setting is requested on each
    // call, so a changed level applies to the next width.
    return 0.2 + 0.1 * nWidthCode + 0.05 * GetMapDetailSetting();
}

double SizeIndexToTextSize(int8_t nSizeCode)
{
    if (nSizeCode == 0)
        return 0;
    // Each code step is two pixels around code 3: code 3 is 10 pixels or about 2.65 mm, code 4 is
    // 12 pixels.
    return (10 + 2 * (nSizeCode - 3)) * kTextSizeUnitMM;
}

// Inverse of SizeIndexToTextSize: 12 pixels give 1 + 3.4999, cut to code 4, while 11 pixels give
// 3.9999 and stay on 3.
uint8_t TextSizeToSizeIndex(double dSizeMM)
{
    // 3.4999 rather than 3.5 keeps a size that lies exactly between two codes on the lower one.
    const double dCode = std::trunc((dSizeMM / kTextSizeUnitMM - 10) / 2 + 3.4999);
    // Limited before the cast, because converting a double outside the range of uint8_t is
    // undefined.
    return static_cast<uint8_t>(std::clamp(dCode, 0.0, 9.0));
}

int MaxScaleToLevel(double dMaxScale)
{
    static const double kLimits[] = {0, 500, 1500, 5000, 15000, 50000, 150000, 500000, 1500000};
    int nLevel = 0;
    // The index test comes first and must equal the number of limits, or the array would be read
    // past its end. A limit belongs to the lower level: 500 gives 1, 501 gives 2, and above
    // 1500000 the result is 9.
    while (nLevel < 9 && dMaxScale > kLimits[nLevel])
        ++nLevel;
    return nLevel;
}
