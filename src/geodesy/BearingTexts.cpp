// The bearing texts: azimuth and quadrant forms in degrees, minutes, seconds or mils.

#include "geodesy/BearingTexts.h"

#include "geodesy/Units.h"
#include "projections/Projection.h"

#include <cmath>

namespace {

// The styles of "Units"\"Bearing".
enum
{
    // The order counts, because FormatBearing compares these values, 0 to 6, with the number that
    // GetUnitsPreference returns. A new style belongs at the end, or the existing numbers change
    // their meaning.
    kAzimuthDegrees,
    kAzimuthMinutes,
    kAzimuthSeconds,
    kQuadrantDegrees,
    kQuadrantMinutes,
    kQuadrantSeconds,
    kMils
};

// Type 0 and unknown types both give "True".
LPCTSTR ReferenceText(int nBearingType)
{
    switch (nBearingType) {
    case 1:
        return _T("Mag");
    case 2:
        return _T("Grid");
    case 3:
        return _T("Custom");
    default:
        return _T("True");
    }
}

// Half of the last written digit, added before the angle is split so that its digits can
// then be cut.
double HalfUnitOfMinutes(int nDecimals)
{
    // In degrees, one entry per number of decimals. Half of 0.01 minute is 0.005 / 60 = 0.0000833
    // degrees, the entry for 2 decimals.
    static const double kHalf[] = {0.008333333333333333, 0.0008333333333333334, 8.333333333333333e-05,
                                   8.333333333333334e-06};
    // Outside 0 to 3 decimals nothing is added, so the digits are cut without rounding.
    return nDecimals >= 0 && nDecimals <= 3 ? kHalf[nDecimals] : 0;
}

double HalfUnitOfSeconds(int nDecimals)
{
    // Half a second is 0.5 / 3600 = 0.000138889 degrees, and each further decimal takes a tenth of
    // that.
    static const double kHalf[] = {0.0001388888888888889, 1.388888888888889e-05, 1.388888888888889e-06,
                                   1.3888888888888888e-07};
    return nDecimals >= 0 && nDecimals <= 3 ? kHalf[nDecimals] : 0;
}

// Whole minutes or seconds and their cut decimals.
CString PartText(double v, int nDecimals)
{
    // The cast cuts and does not round, which is right only because the caller has already added
    // the half unit. With 2 decimals 34.957 becomes "34.95".
    const int nWhole = static_cast<int>(v);
    const double dFraction = v - nWhole;
    CString strOut;
    // Zero or fewer decimals write the whole number alone, and more than 3 are written as 3. The
    // fraction is padded with zeros on the left, so that .05 does not turn into .5.
    if (nDecimals <= 0)
        strOut.Format(_T("%02d"), nWhole);
    else if (nDecimals == 1)
        strOut.Format(_T("%02d%s%01d"), nWhole, static_cast<LPCTSTR>(GetDecimalSymbol()),
                      static_cast<int>(10 * dFraction));
    else if (nDecimals == 2)
        strOut.Format(_T("%02d%s%02d"), nWhole, static_cast<LPCTSTR>(GetDecimalSymbol()),
                      static_cast<int>(100 * dFraction));
    else
        strOut.Format(_T("%02d%s%03d"), nWhole, static_cast<LPCTSTR>(GetDecimalSymbol()),
                      static_cast<int>(1000 * dFraction));
    return strOut;
}

struct MinutesSplit
{
    int nDegrees;
    CString strMinutes;
};

MinutesSplit SplitMinutes(double dDegrees, int nDecimals)
{
    const double g = dDegrees + HalfUnitOfMinutes(nDecimals);
    const int d = static_cast<int>(g);
    return {d, PartText(60 * (g - d), nDecimals)};
}

struct SecondsSplit
{
    int nDegrees;
    int nMinutes;
    CString strSeconds;
};

// Works like SplitMinutes with one more step, and a carry can pass through both seconds and
// minutes. With 0 decimals 12.5825 becomes 12.5826389, which splits into 12, 34 and "57", while
// 12.99999 becomes 13, 0 and "00".
SecondsSplit SplitSeconds(double dDegrees, int nDecimals)
{
    const double g = dDegrees + HalfUnitOfSeconds(nDecimals);
    const int d = static_cast<int>(g);
    const double f = 60 * (g - d);
    const int m = static_cast<int>(f);
    return {d, m, PartText(60 * (f - m), nDecimals)};
}

// The two letters and the angle of a quadrant bearing.
struct Quadrant
{
    TCHAR cFirst;
    TCHAR cSecond;
    double dAngle;
};

// The angle is counted from north or south towards east or west, so it has to be turned round in
// the second and fourth quadrants. 120 degrees gives q = 1 and a = 30, hence S 60 E; 200 gives S
// 20 W; 300 gives N 60 W.
Quadrant QuadrantOf(double dDegrees)
{
    const int q = static_cast<int>(dDegrees / 90);
    const double a = dDegrees - 90.0 * q;
    switch (q) {
    case 0:
        return {_T('N'), _T('E'), a};
    case 1:
        return {_T('S'), _T('E'), 90 - a};
    case 2:
        return {_T('S'), _T('W'), a};
    case 3:
        return {_T('N'), _T('W'), 90 - a};
    // A full circle of 360 degrees gives q = 4 and a = 0, and is written as north.
    default:
        return {_T('N'), _T('W'), a};
    }
}

// The angle is split only after it has been reduced to its quadrant, so the rounding applies to
// the angle that is written. A style other than minutes or seconds gets decimal degrees.
void FormatQuadrant(CString& strOut, double dDegrees, int nStyle, bool bSuffix, LPCTSTR pszReference, int nDecimals)
{
    const Quadrant q = QuadrantOf(dDegrees);
    if (nStyle == kQuadrantMinutes) {
        const MinutesSplit s = SplitMinutes(q.dAngle, nDecimals);
        if (bSuffix)
            strOut.Format(_T("%c%02d\u00B0%s'%c %s"), q.cFirst, s.nDegrees, static_cast<LPCTSTR>(s.strMinutes),
                          q.cSecond, pszReference);
        else
            strOut.Format(_T("%c%02d:%s%c"), q.cFirst, s.nDegrees, static_cast<LPCTSTR>(s.strMinutes), q.cSecond);
    } else if (nStyle == kQuadrantSeconds) {
        const SecondsSplit s = SplitSeconds(q.dAngle, nDecimals);
        if (bSuffix)
            strOut.Format(_T("%c%02d\u00B0%02d'%s\"%c %s"), q.cFirst, s.nDegrees, s.nMinutes,
                          static_cast<LPCTSTR>(s.strSeconds), q.cSecond, pszReference);
        else
            strOut.Format(_T("%c%02d:%02d:%s%c"), q.cFirst, s.nDegrees, s.nMinutes, static_cast<LPCTSTR>(s.strSeconds),
                          q.cSecond);
    } else {
        CString strAngle;
        FormatDecimal(q.dAngle, nDecimals, strAngle);
        if (bSuffix)
            strOut.Format(_T("%c%s\u00B0%c %s"), q.cFirst, static_cast<LPCTSTR>(strAngle), q.cSecond, pszReference);
        else
            strOut.Format(_T("%c%s%c"), q.cFirst, static_cast<LPCTSTR>(strAngle), q.cSecond);
    }
}

} // namespace

void FormatBearing(CString& strOut, double dBearing, bool bSuffix, int nBearingType, int nDecimals)
{
    // The compact form overrides the caller's nDecimals; the preference is read only for the form
    // with signs.
    if (!bSuffix)
        nDecimals = 2;
    else if (nDecimals == -1)
        nDecimals = GetPrecisionPreference(_T("Bearing"));
    const double deg = RadiansToDegrees(dBearing);
    const LPCTSTR pszReference = ReferenceText(nBearingType);

    switch (const int nStyle = GetUnitsPreference(_T("Bearing"))) {
    // A circle has 6400 mils, so 45 degrees gives 800 and is written as "0800 mils". The 0.5
    // rounds to the nearest whole mil. bSuffix, the reference and the decimals have no effect on
    // this style.
    case kMils:
        strOut.Format(_T("%04d mils"), static_cast<int>(deg * 6400 / 360 + 0.5));
        break;
    case kAzimuthMinutes: {
        const MinutesSplit s = SplitMinutes(deg, nDecimals);
        if (bSuffix)
            strOut.Format(_T("%02d\u00B0%s' %s"), s.nDegrees, static_cast<LPCTSTR>(s.strMinutes), pszReference);
        else
            strOut.Format(_T("%02d:%s"), s.nDegrees, static_cast<LPCTSTR>(s.strMinutes));
        break;
    }
    case kAzimuthSeconds: {
        const SecondsSplit s = SplitSeconds(deg, nDecimals);
        if (bSuffix)
            strOut.Format(_T("%02d\u00B0%02d'%s\" %s"), s.nDegrees, s.nMinutes, static_cast<LPCTSTR>(s.strSeconds),
                          pszReference);
        else
            strOut.Format(_T("%02d:%02d:%s"), s.nDegrees, s.nMinutes, static_cast<LPCTSTR>(s.strSeconds));
        break;
    }
    case kQuadrantDegrees:
    case kQuadrantMinutes:
    case kQuadrantSeconds:
        FormatQuadrant(strOut, deg, nStyle, bSuffix, pszReference, nDecimals);
        break;
    // Takes kAzimuthDegrees and any value that is not a known style.
    default: {
        CString strDegrees;
        FormatDecimal(deg, nDecimals, strDegrees);
        if (bSuffix)
            strOut.Format(_T("%s\u00B0 %s"), static_cast<LPCTSTR>(strDegrees), pszReference);
        else
            strOut = strDegrees;
        break;
    }
    }
}
