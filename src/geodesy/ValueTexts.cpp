// Texts of measured values in the user's units, and the readers of typed values.

#include "geodesy/ValueTexts.h"

#include "foundation/MathConstants.h"
#include "geodesy/Units.h"

#include <cmath>
#include <cstdint>

namespace {

// Turns measured values into display text and typed text back into internal values. Most
// formatters for internal units empty the output, stop there on no value, then convert by
// preference and add a unit if asked. Decimals of -1 are replaced by the precision preference
// before the number is built. Typed text takes the reverse path through one shared reader, which
// calls the unit converter it is given. Durations are split with integer arithmetic, and a few
// small calculations at the end define what missing or zero input yields.
int DecimalsOrPreference(int nDecimals, LPCTSTR lpszKey)
{
    return nDecimals == -1 ? GetPrecisionPreference(lpszKey) : nDecimals;
}

// Without units the result is a bare number with three decimals, and nDecimals is ignored. With
// units, nDecimals must already be 0 to 6: a -1 is not looked up here, and strNumber would stay
// empty, leaving the unit alone. lpszUnitFormat needs exactly one %s.
void FormatWithUnit(CString& strOut, double dValue, bool bUnits, int nDecimals, LPCTSTR lpszUnitFormat)
{
    if (!bUnits) {
        strOut.Format(_T("%.3f"), dValue);
        return;
    }
    CString strNumber;
    FormatDecimal(dValue, nDecimals, strNumber);
    // The cast matters because Format takes variable arguments and %s expects a character pointer,
    // not a CString object.
    strOut.Format(lpszUnitFormat, static_cast<LPCTSTR>(strNumber));
}

// Zero leaves the text empty, so a missing count shows as a blank rather than "0".
void FormatNonZero(CString& strOut, int nValue)
{
    strOut.Empty();
    if (nValue != 0)
        strOut.Format(_T("%d"), nValue);
}

void FormatRating(CString& strOut, int nRatingCode)
{
    // Codes count in half steps from 0.5: code 1 gives 1.0, code 2 gives 1.5 and code 9 gives 5.0.
    // Dividing by 2.0 keeps the half that integer division would drop.
    FormatDecimal(nRatingCode / 2.0 + 0.5, 1, strOut);
}

// The units of "Units"\"Area", in the order of its values.
enum
{
    // These values are both the stored preference and the index into kAreaFormats, so reordering
    // them would change the meaning of saved settings.
    kAcres,
    kSquareFeet,
    kSquareMeters,
    kHectares,
    kSquareKilometers,
    kSquareMiles
};
// One format per area unit in enum order; a new unit needs an entry here and a case in AreaIn.
const LPCTSTR kAreaFormats[] = {_T("%s acres"),    _T("%s sq ft"), _T("%s sq m"),
                                _T("%s hectares"), _T("%s sq km"), _T("%s sq mi")};

// Square metres are the internal unit and take the default branch, as does any unknown number.
double AreaIn(double dSquareMeters, int nUnit)
{
    switch (nUnit) {
    case kAcres:
        return dSquareMeters / 4046.8564224047;
    case kSquareFeet:
        return dSquareMeters * 10.7639104167;
    case kHectares:
        return dSquareMeters / 10000;
    case kSquareKilometers:
        return dSquareMeters / 1000000;
    case kSquareMiles:
        return dSquareMeters / 2589988.110336;
    default:
        return dSquareMeters;
    }
}

// The unit a text for people uses: the preference, or its neighbour beyond its limits.
int AreaUnitForPeople(double dSquareMeters, int nUnit)
{
    switch (nUnit) {
    case kAcres:
        // A tenth of an acre is about 4356 square feet, so smaller plots show as a readable whole
        // number instead of a small fraction.
        return AreaIn(dSquareMeters, kAcres) < 0.1 ? kSquareFeet : kAcres;
    case kSquareFeet:
        // The limit is a little under 9.9 acres; larger areas move up to acres.
        return AreaIn(dSquareMeters, kSquareFeet) > 430610 ? kAcres : kSquareFeet;
    case kSquareMeters:
        // Ten million square metres is 10 square kilometres; exactly that much still shows in
        // square metres.
        return dSquareMeters > 10000000 ? kSquareKilometers : kSquareMeters;
    case kHectares:
        return AreaIn(dSquareMeters, kHectares) < 0.1 ? kSquareMeters : kHectares;
    case kSquareKilometers:
        return AreaIn(dSquareMeters, kSquareKilometers) < 0.1 ? kSquareMeters : kSquareKilometers;
    default:
        return nUnit;
    }
}

// Empty text means no value, not zero, and goes through the converter as kNoValue. Text without a
// number, even a single blank, reads as 0. The text is modified while being read, so the public
// readers take theirs by value.
double ParseValueText(CString& strText, double (*pConvert)(double, int), int nUnit)
{
    if (strText.IsEmpty())
        return pConvert(kNoValue, nUnit);
    return pConvert(ParseLocaleDouble(strText), nUnit);
}

// A span's whole milliseconds, rounded: times read from a file differ by an exact number of
// them, and the difference of two doubles lands just below it as often as above.
int64_t SpanMilliseconds(double dSeconds)
{
    // Drops the sign, so a caller that shows it must look at the original seconds. A difference of
    // 1.9999999 becomes 2000 ms, where plain truncation would give 1999.
    return std::llround(std::fabs(dSeconds) * 1000);
}

} // namespace

// ---- A value already in the unit -------------------------------------------------------

void FormatMiles(CString& strOut, double dValue, bool bUnits, int nDecimals)
{
    // The value must already be in miles and is not tested for no value; FormatDistance does both
    // before calling.
    FormatWithUnit(strOut, dValue, bUnits, nDecimals, _T("%s mi"));
}

void FormatNauticalMiles(CString& strOut, double dValue, bool bUnits, int nDecimals)
{
    FormatWithUnit(strOut, dValue, bUnits, nDecimals, _T("%s n mi"));
}

void FormatYards(CString& strOut, double dValue, bool bUnits, int nDecimals)
{
    FormatWithUnit(strOut, dValue, bUnits, nDecimals, _T("%s yd"));
}

void FormatFeet(CString& strOut, double dValue, bool bUnits, int nDecimals)
{
    FormatWithUnit(strOut, dValue, bUnits, nDecimals, _T("%s ft"));
}

void FormatFathoms(CString& strOut, double dValue, bool bUnits, int nDecimals)
{
    FormatWithUnit(strOut, dValue, bUnits, nDecimals, _T("%s fathoms"));
}

void FormatKilometers(CString& strOut, double dValue, bool bUnits, int nDecimals)
{
    FormatWithUnit(strOut, dValue, bUnits, nDecimals, _T("%s km"));
}

void FormatMeters(CString& strOut, double dValue, bool bUnits, int nDecimals)
{
    FormatWithUnit(strOut, dValue, bUnits, nDecimals, _T("%s m"));
}

// ---- Values in the internal units ------------------------------------------------------

void FormatDistance(CString& strOut, double dDistance, bool bUnits, int nDecimals)
{
    // Emptied before the test so that no value gives a blank text rather than whatever the string
    // held.
    strOut.Empty();
    if (IsNoValue(dDistance))
        return;
    nDecimals = DecimalsOrPreference(nDecimals, _T("Distance"));
    switch (GetUnitsPreference(_T("Distance"))) {
    case 1: {
        const double nm = RadiansToNauticalMiles(dDistance);
        // Short distances switch to whole feet: 0.1 nautical miles is 607.6 and shows as "608 ft".
        // This happens only with units, because a bare number could not tell the reader that its
        // unit had changed.
        if (bUnits && nm < 0.2)
            FormatFeet(strOut, NauticalMilesToFeet(nm), true, 0);
        else
            FormatNauticalMiles(strOut, nm, bUnits, nDecimals);
        break;
    }
    case 2:
        // Goes through miles, reversing the steps of DistanceToRadians for yards.
        FormatYards(strOut, MilesToYards(RadiansToMiles(dDistance)), bUnits, nDecimals);
        break;
    case 3:
        FormatFeet(strOut, MilesToFeet(RadiansToMiles(dDistance)), bUnits, nDecimals);
        break;
    case 4: {
        const double m = RadiansToMeters(dDistance);
        // Below 1600 m the text uses whole metres, so 1500 shows as "1500 m". From there on it
        // uses kilometres with the requested decimals.
        if (bUnits && m < 1600)
            FormatMeters(strOut, m, true, 0);
        else
            FormatKilometers(strOut, m / 1000, bUnits, nDecimals);
        break;
    }
    case 5:
        FormatMeters(strOut, RadiansToMeters(dDistance), bUnits, nDecimals);
        break;
    default: {
        const double mi = RadiansToMiles(dDistance);
        // Same rule as for nautical miles: 0.1 miles shows as "528 ft", 0.25 stays in miles.
        if (bUnits && mi < 0.2)
            FormatFeet(strOut, MilesToFeet(mi), true, 0);
        else
            FormatMiles(strOut, mi, bUnits, nDecimals);
        break;
    }
    }
}

void FormatNotAvailable(CString& strOut, double dValue, bool bUnits)
{
    if (bUnits)
        strOut = _T("N/A");
    else
        strOut.Format(_T("%09.4f"), dValue);
}

void FormatElevation(CString& strOut, double dMeters, bool bUnits, int nDecimals)
{
    strOut.Empty();
    if (IsNoValue(dMeters))
        return;
    // Resolved before the call because FormatMeters and FormatFeet do not interpret -1.
    nDecimals = DecimalsOrPreference(nDecimals, _T("Elevation"));
    if (GetUnitsPreference(_T("Elevation")) == 1)
        FormatMeters(strOut, dMeters, bUnits, nDecimals);
    else
        FormatFeet(strOut, MetersToFeet(dMeters), bUnits, nDecimals);
}

void FormatDepth(CString& strOut, double dMeters, bool bUnits, int nDecimals)
{
    strOut.Empty();
    if (IsNoValue(dMeters))
        return;
    nDecimals = DecimalsOrPreference(nDecimals, _T("Depth"));
    switch (GetUnitsPreference(_T("Depth"))) {
    case 1:
        // MetersToFathoms goes through feet, so this text agrees with the one in feet apart from
        // the factor of 6.
        FormatFathoms(strOut, MetersToFathoms(dMeters), bUnits, nDecimals);
        break;
    case 2:
        FormatMeters(strOut, dMeters, bUnits, nDecimals);
        break;
    default:
        FormatFeet(strOut, MetersToFeet(dMeters), bUnits, nDecimals);
        break;
    }
}

void FormatTemperature(CString& strOut, double dCelsius, bool bUnits)
{
    strOut.Empty();
    if (IsNoValue(dCelsius))
        return;
    const bool bCelsius = GetUnitsPreference(_T("Temperature")) == 1;
    const double t = bCelsius ? dCelsius : CelsiusToFahrenheit(dCelsius);
    if (!bUnits)
        strOut.Format(_T("%.1f"), t);
    else
        strOut.Format(bCelsius ? _T("%d \u00B0C") : _T("%d \u00B0F"), static_cast<int>(std::floor(t + 0.5)));
}

void FormatSpeed(CString& strOut, double dRadiansPerSecond, bool bUnits)
{
    strOut.Empty();
    if (IsNoValue(dRadiansPerSecond))
        return;
    // Read once and used for both the number and the unit text, so the two cannot disagree. There
    // is no precision item for speed; one decimal is fixed.
    const int nUnit = GetUnitsPreference(_T("Speed"));
    const double v = RadiansPerSecondToSpeedUnit(dRadiansPerSecond, nUnit);
    if (!bUnits) {
        strOut.Format(_T("%.1f"), v);
        return;
    }
    switch (nUnit) {
    case 1:
        strOut.Format(_T("%.1f knots"), v);
        break;
    case 2:
        strOut.Format(_T("%.1f km/h"), v);
        break;
    case 3:
        strOut.Format(_T("%.1f m/sec"), v);
        break;
    default:
        strOut.Format(_T("%.1f mph"), v);
        break;
    }
}

void FormatPace(CString& strOut, double dRadiansPerSecond, bool bTimeText)
{
    strOut.Empty();
    if (IsNoValue(dRadiansPerSecond))
        return;
    // The pace follows the speed unit: per mile, nautical mile or kilometre.
    int nUnit = GetUnitsPreference(_T("Speed"));
    if (nUnit == 3)
        nUnit = 2; // a pace is per kilometre, never per metre
    const double v = RadiansPerSecondToSpeedUnit(dRadiansPerSecond, nUnit);
    // Seconds needed for one unit of distance: 12 km/h gives 3600 / 12 = 300, shown as " 5:00". A
    // speed of zero gives 0 instead of a division by zero.
    const double dPace = v > 0 ? 3600 / v : 0;
    if (bTimeText)
        FormatPaceTime(strOut, dPace);
    else
        strOut.Format(_T("%.1f"), dPace);
}

void FormatPaceTime(CString& strOut, double dSeconds)
{
    strOut.Empty();
    const double s = std::fabs(dSeconds);
    // A pace slower than 100 minutes per unit gives a blank text.
    if (s > 6000)
        return;
    if (s > 60) {
        const int nMinutes = static_cast<int>(s / 60);
        // Seconds are cut, not rounded, so 359.9 shows as " 5:59" and the seconds cannot reach 60.
        strOut.Format(_T("%2d:%02d"), nMinutes, static_cast<int>(s - 60.0 * nMinutes));
        return;
    }
    const int nSeconds = static_cast<int>(s);
    const int nTenths = static_cast<int>((s - nSeconds) * 10);
    // Tenths appear only below ten seconds and only when not zero: 7.25 gives " 0:07.2". The
    // leading blank matches the two-character minutes of the longer form.
    if (s < 10 && nTenths != 0)
        strOut.Format(_T(" 0:%02d.%01d"), nSeconds, nTenths);
    else
        strOut.Format(_T(" 0:%02d"), nSeconds);
}

void FormatArea(CString& strOut, double dSquareMeters, bool bUnits, int nDecimals)
{
    strOut.Empty();
    if (IsNoValue(dSquareMeters))
        return;
    int nUnit = GetUnitsPreference(_T("Area"));
    // An unknown preference becomes acres here, because the number later indexes kAreaFormats.
    if (nUnit < kAcres || nUnit > kSquareMiles)
        nUnit = kAcres;
    if (!bUnits) {
        // The bare number stays in the preferred unit, whatever its size, and is padded with
        // zeros: 2.5 becomes "0002.5000".
        strOut.Format(_T("%09.4f"), AreaIn(dSquareMeters, nUnit));
        return;
    }
    nDecimals = DecimalsOrPreference(nDecimals, _T("Area"));
    // Must come before the conversion, so that the number and its unit text use the same choice:
    // 0.05 acres becomes 2178 square feet.
    nUnit = AreaUnitForPeople(dSquareMeters, nUnit);
    CString strNumber;
    FormatDecimal(AreaIn(dSquareMeters, nUnit), nDecimals, strNumber);
    strOut.Format(kAreaFormats[nUnit], static_cast<LPCTSTR>(strNumber));
}

void FormatPercent(CString& strOut, double dValue, bool bUnits)
{
    // The doubled sign prints one "%". With it the number is padded to five characters, so 12.5
    // becomes " 12.5%".
    strOut.Format(bUnits ? _T("%5.1f%%") : _T("%.1f"), dValue);
}

void FormatHeartRate(CString& strOut, int nBeatsPerMinute)
{
    FormatNonZero(strOut, nBeatsPerMinute);
}

void FormatCadence(CString& strOut, int nCadence)
{
    FormatNonZero(strOut, nCadence);
}

void FormatGeocacheRating(CString& strOut, int nRatingCode)
{
    FormatRating(strOut, nRatingCode);
}

void FormatGeocacheTerrainRating(CString& strOut, int nRatingCode)
{
    FormatRating(strOut, nRatingCode);
}

// ---- Time spans ------------------------------------------------------------------------

void FormatDuration(CString& strOut, double dSeconds, bool bTimeText, bool bMilliseconds)
{
    // The plain number keeps its sign and one decimal.
    if (!bTimeText) {
        strOut.Format(_T("%.1f"), dSeconds);
        return;
    }
    // All fields come from one rounded integer, so a carry reaches every field: 59.9996 s becomes
    // 60000 ms and shows as "00:01:00". Hours are not wrapped at 24, so 90000 s gives "25:00:00".
    const int64_t nSpan = SpanMilliseconds(dSeconds);
    const int nHours = static_cast<int>(nSpan / 3600000);
    const int nMinutes = static_cast<int>(nSpan / 60000 % 60);
    const int nSeconds = static_cast<int>(nSpan / 1000 % 60);
    const int nMilliseconds = static_cast<int>(nSpan % 1000);
    const bool bNegative = dSeconds < 0;
    // Milliseconds are written only when asked for and not zero. Otherwise they are cut, so 1.9 s
    // shows as "00:00:01".
    if (bMilliseconds && nMilliseconds != 0)
        strOut.Format(bNegative ? _T("-%02d:%02d:%02d.%03d") : _T("%02d:%02d:%02d.%03d"), nHours, nMinutes, nSeconds,
                      nMilliseconds);
    else
        strOut.Format(bNegative ? _T("-%02d:%02d:%02d") : _T("%02d:%02d:%02d"), nHours, nMinutes, nSeconds);
}

void FormatDurationWords(CString& strOut, double dSeconds)
{
    const int64_t nSpan = SpanMilliseconds(dSeconds);
    const int64_t nWhole = nSpan / 1000;
    // The limits are strict, so exactly one hour reads "60 min, 00 sec" and exactly one minute "60
    // seconds". The sign does not appear in these texts.
    if (nSpan > 3600000) {
        strOut.Format(_T("%d hr, %02d min, %02d sec"), static_cast<int>(nWhole / 3600),
                      static_cast<int>(nWhole / 60 % 60), static_cast<int>(nWhole % 60));
    } else if (nSpan > 60000) {
        strOut.Format(_T("%d min, %02d sec"), static_cast<int>(nWhole / 60), static_cast<int>(nWhole % 60));
    } else {
        const int nMilliseconds = static_cast<int>(nSpan % 1000);
        // Only spans under ten seconds show a fraction: 2.5 gives "2.500 seconds", 12.5 gives "12
        // seconds".
        if (nSpan < 10000 && nMilliseconds != 0)
            strOut.Format(_T("%d.%03d seconds"), static_cast<int>(nWhole), nMilliseconds);
        else
            strOut.Format(_T("%d seconds"), static_cast<int>(nWhole));
    }
}

void FormatElapsedTime(CString& strOut, double dSeconds, bool bTimeText)
{
    strOut.Empty();
    if (IsNoValue(dSeconds))
        return;
    if (!bTimeText) {
        strOut.Format(_T("%.2f"), dSeconds);
        return;
    }
    // Fractions are cut and the sign is dropped, unlike FormatDuration, which rounds to
    // milliseconds and writes a minus.
    const int64_t s = static_cast<int64_t>(std::fabs(dSeconds));
    const int64_t nDays = s / 86400;
    // Each field subtracts what the larger ones already cover: 100000 s is 1 day, 27 - 24 = 3
    // hours, 1666 - 1620 = 46 minutes and 40 seconds.
    const int nHours = static_cast<int>(s / 3600 - 24 * nDays);
    const int nMinutes = static_cast<int>(s / 60 - 60 * (s / 3600));
    const int nSeconds = static_cast<int>(s - 60 * (s / 60));
    if (nDays > 0)
        strOut.Format(_T("%I64d days, %02d:%02d:%02d"), nDays, nHours, nMinutes, nSeconds);
    else
        strOut.Format(_T("%02d:%02d:%02d"), nHours, nMinutes, nSeconds);
}

// ---- Typed values ----------------------------------------------------------------------

double ParseDistanceText(CString strText, int nUnit)
{
    // A function pointer carries no default arguments, so nUnit is handed on explicitly; -1 still
    // selects the preference inside the converter.
    return ParseValueText(strText, DistanceToRadians, nUnit);
}

double ParseElevationText(CString strText, int nUnit)
{
    return ParseValueText(strText, ElevationToMeters, nUnit);
}

double ParseDepthText(CString strText, int nUnit)
{
    return ParseValueText(strText, DepthUnitToMeters, nUnit);
}

double ParseTemperatureText(CString strText, int nUnit)
{
    return ParseValueText(strText, TemperatureUnitToCelsius, nUnit);
}

// ---- Arithmetic ------------------------------------------------------------------------

double GetGradePercent(double dDistance, double dRise)
{
    // The distance is an angle and the rise is in metres, so the distance is converted before the
    // two are compared.
    const double d = RadiansToMeters(dDistance);
    // Rising 5 m over 100 m gives 5. At one centimetre or less the quotient would be meaningless:
    // a rise larger than the distance gives 9999, anything else 0, drops included.
    if (d > 0.01)
        return 100 * dRise / d;
    return dRise > d ? 9999 : 0;
}

// The result is not negative, even when time runs backwards. With no time elapsed, standing still
// is 0, but a move has no defined speed and gives no value. Radians and seconds yield the unit
// FormatSpeed expects.
double CalcSpeed(double dDistance, double dTime)
{
    if (dTime != 0)
        return std::fabs(dDistance / dTime);
    return dDistance == 0 ? 0 : kNoValue;
}

double GetValidDifference(double a, double b)
{
    // A missing operand counts as no change, so the result can be added to a total without
    // spoiling it. The order is b minus a: 100 and 130 give 30.
    if (IsNoValue(a) || IsNoValue(b))
        return 0;
    return b - a;
}

bool IsGreaterOrUnset(double a, double b)
{
    // Tested first, so the answer is true even when both are missing. A running maximum can
    // therefore start from no value and accept the first candidate.
    if (IsNoValue(b))
        return true;
    if (IsNoValue(a))
        return false;
    // Equal values give false, so a tie does not count as greater.
    return a > b;
}
