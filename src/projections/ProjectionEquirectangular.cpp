// Latitude/longitude as a coordinate system, and every latitude/longitude text of the program.

#include "projections/ProjectionEquirectangular.h"

#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/Units.h"

#include <cmath>

namespace {

// Converts positions between WGS 84 degrees and degrees on the object's datum, and writes them as
// text in the style the object holds. The conversions check ranges, change to radians and leave
// the shift to the datum. For text, FormatXY and GetExampleText lead to FormatXYEx, which converts
// the position and hands each coordinate to FormatPart. That takes off the sign, settles the
// precision and picks one of the text helpers. The helpers expect non-negative degrees, and those
// working from the precision tables cut their digits, so the rounding has to be added to the value
// first.
constexpr UINT kCodeEqui = LocationCode("equi");
constexpr double kDegreesUnitFactor = 69.0;
// Asked for by callers that want the text copied, not shown: the unrounded fraction.
constexpr int kRawPrecision = 7;

// The smallest unit a text shows. RoundedText stops splitting there, and the decimals belong to
// that unit.
enum class LastUnit
{
    Degrees,
    Minutes,
    Seconds
};

// One precision of a style: the half unit of the last printed digit, in degrees, is added
// before the value is split, so that rounding carries into minutes and degrees.
struct PrecisionRow
{
    int nPrecision;
    double dAdd;
    LastUnit eUnit;
    int nDecimals;
};

// The last row of each table is the default for a precision the table does not list.
const PrecisionRow kDecimalDegreeRows[] = {
    {3, 0.0005, LastUnit::Degrees, 3},
    {4, 0.00005, LastUnit::Degrees, 4},
    {6, 0.0000005, LastUnit::Degrees, 6},
    {5, 0.000005, LastUnit::Degrees, 5},
};

// Half units are turned into degrees: one decimal of a minute gives 0.05 / 60 = 0.000833.
// Precision -2 leaves the minutes out and rounds to the whole degree, so it adds 0.5.
const PrecisionRow kDegreeMinuteRows[] = {
    {-2, 0.5, LastUnit::Degrees, 0},
    {0, 0.008333333333333333, LastUnit::Minutes, 0},
    {1, 0.0008333333333333334, LastUnit::Minutes, 1},
    {2, 8.333333333333333e-05, LastUnit::Minutes, 2},
    {4, 8.333333333333333e-07, LastUnit::Minutes, 4},
    {5, 8.333333333333334e-08, LastUnit::Minutes, 5},
    {3, 8.333333333333334e-06, LastUnit::Minutes, 3},
};

// Whole seconds add 0.5 / 3600 = 0.000138889, and each further decimal a tenth of that.
const PrecisionRow kDegreeMinuteSecondRows[] = {
    {0, 0.0001388888888888889, LastUnit::Seconds, 0},
    {2, 1.388888888888889e-06, LastUnit::Seconds, 2},
    {3, 1.3888888888888888e-07, LastUnit::Seconds, 3},
    {1, 1.388888888888889e-05, LastUnit::Seconds, 1},
};

template <size_t N>
const PrecisionRow& FindRow(const PrecisionRow (&rows)[N], int nPrecision)
{
    for (const PrecisionRow& row : rows) {
        if (row.nPrecision == nPrecision)
            return row;
    }
    // The order of a table matters only here: another last row would change the default, now five
    // decimals of a degree, three of a minute and one of a second.
    return rows[N - 1];
}

struct ExamplePosition
{
    double dLat;
    double dLon;
};

// Cuts towards zero, which is the floor for the non-negative values passed here.
int Truncate(double dValue)
{
    return static_cast<int>(dValue);
}

CString WholeDegrees(int nDegrees, bool bLatitude)
{
    CString strText;
    CStringUtils::Format(strText, bLatitude ? _T("%02d") : _T("%03d"), nDegrees);
    return strText;
}

// Cuts the fraction to nDecimals digits and keeps its leading zeros: 0.0423 with three decimals
// gives 42, printed as 042 after the decimal symbol.
CString DecimalDigits(double dFraction, int nDecimals)
{
    // Without this a text with no decimals would end in the decimal symbol and a 0.
    if (nDecimals <= 0)
        return CString();
    CString strText;
    CStringUtils::Format(strText, _T("%s%0*d"), GetDecimalSymbol(), nDecimals,
                         Truncate(dFraction * std::pow(10.0, nDecimals)));
    return strText;
}

// Whole minutes or seconds after a blank.
CString SixtiethsField(int nValue)
{
    CString strText;
    CStringUtils::Format(strText, _T(" %02d"), nValue);
    return strText;
}

// The rounded text of a non-negative value, without the hemisphere letter.
CString RoundedText(double v, bool bLatitude, const PrecisionRow& row)
{
    // Added before anything is split: 41.999995 in minutes with three decimals becomes 42.0000033
    // and prints as 42 00.000, where plain cutting would give 41 59.999.
    v += row.dAdd;
    const int d = Truncate(v);
    CString strText = WholeDegrees(d, bLatitude);
    if (row.eUnit == LastUnit::Degrees)
        return strText + DecimalDigits(v - d, row.nDecimals);

    const double m = (v - d) * 60.0;
    const int mi = Truncate(m);
    strText += SixtiethsField(mi);
    if (row.eUnit == LastUnit::Minutes)
        return strText + DecimalDigits(m - mi, row.nDecimals);

    const double s = (m - mi) * 60.0;
    const int si = Truncate(s);
    return strText + SixtiethsField(si) + DecimalDigits(s - si, row.nDecimals);
}

// The last unit with five decimals after a blank; true when it rounds up to 60, which is
// written as 00 for the unit before it to carry.
bool LastUnitField(double dValue, CString& strText)
{
    // The width of 8 covers two digits, the point and five decimals, so 5.5 prints as 05.50000.
    // Comparing the printed text instead of the value catches just what rounds up, such as
    // 59.999996.
    CStringUtils::Format(strText, _T(" %08.5f"), dValue);
    if (strText != _T(" 60.00000"))
        return false;
    strText = _T(" 00.00000");
    return true;
}

// The unrounded text: the last unit printed with five decimals, a last unit that rounds up to
// 60 carried into the minutes and degrees as the rounded texts carry.
CString RawText(double v, bool bLatitude, bool bSeconds)
{
    int d = Truncate(v);
    const double m = (v - d) * 60.0;
    CString strLast;
    if (!bSeconds) {
        if (LastUnitField(m, strLast))
            ++d;
        return WholeDegrees(d, bLatitude) + strLast;
    }
    int mi = Truncate(m);
    // The seconds are printed first because they decide the carry. The minute is raised only when
    // they rounded up, and a 60 reached that way moves on to the degrees: 41 59 59.999999 becomes
    // 42 00 00.00000.
    if (LastUnitField((m - mi) * 60.0, strLast) && ++mi == 60) {
        mi = 0;
        ++d;
    }
    return WholeDegrees(d, bLatitude) + SixtiethsField(mi) + strLast;
}

// Degrees and minutes run together, always with three decimals of a minute; 0.5 / 60000 is half a
// thousandth of a minute in degrees. 41.98738 has 59.2428 minutes, raised to 59.2433, and prints
// as 4159.243.
CString CompactNorthWestText(double v, bool bLatitude)
{
    v += 0.5 / 60000.0;
    const int d = Truncate(v);
    const double m = (v - d) * 60.0;
    const int mi = Truncate(m);
    CString strText;
    CStringUtils::Format(strText, bLatitude ? _T("%02d%02d%s%03d") : _T("%03d%02d%s%03d"), d, mi, GetDecimalSymbol(),
                         Truncate((m - mi) * 1000.0));
    return strText;
}

} // namespace

CProjectionEquirectangular::CProjectionEquirectangular(CDatum* pDatum, UINT nStyle)
    : CProjection(pDatum, kCodeEqui, kCodeEqui, kDegreesUnitFactor), m_nStyle(nStyle)
{}

// Stops at the first position out of range; the results before it are already written and the
// later ones are left alone. An empty array gives 0.
int CProjectionEquirectangular::ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY)
{
    int nFlags = 0;
    for (int i = 0; i < nCount; ++i) {
        if (pLat[i] > 90.0 || pLat[i] < -90.0 || pLon[i] > 180.0 || pLon[i] < -180.0)
            return 1;
        // The height goes in as 0 and the shifted height is dropped, as only x and y leave this
        // method.
        double dLat = DegreesToRadians(pLat[i]), dLon = DegreesToRadians(pLon[i]), dHeight = 0;
        nFlags = m_pDatum->ShiftFromWGS84(dLat, dLon, 0.0, &dLat, &dLon, &dHeight);
        pY[i] = RadiansToDegrees(dLat);
        pX[i] = RadiansToDegrees(dLon);
    }
    return nFlags;
}

int CProjectionEquirectangular::InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon)
{
    int nFlags = 0;
    for (int i = 0; i < nCount; ++i) {
        double v = pX[i];
        // The upper limit is tested before the folding below, since 370 would otherwise become 10
        // and pass.
        if (v > 360.0)
            return 1;
        if (v > 180.0)
            v -= 360.0;
        if (v < -180.0)
            return 1;
        if (pY[i] > 90.0 || pY[i] < -90.0)
            return 1;
        double dLat = DegreesToRadians(pY[i]), dLon = DegreesToRadians(v), dHeight = 0;
        nFlags = m_pDatum->ShiftToWGS84(dLat, dLon, 0.0, &dLat, &dLon, &dHeight);
        pLat[i] = RadiansToDegrees(dLat);
        pLon[i] = RadiansToDegrees(dLon);
    }
    return nFlags;
}

CString CProjectionEquirectangular::GetDescription() const
{
    switch (m_nStyle) {
    case kLatLonStyleDMM:
        return _T("hddd mm.mmmmm\r\n");
    case kLatLonStyleDMS:
        return _T("hddd mm ss.s\r\n");
    case kLatLonStyleDMNW:
        return _T("hddd mm.mmmmm (NW)\r\n");
    default:
        return _T("hddd.ddddd\r\n");
    }
}

// True even for a position that cannot be converted, because FormatXYEx still writes a text for
// it.
bool CProjectionEquirectangular::FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision)
{
    FormatXYEx(strText, dLat, dLon, bForDisplay, kColumnCoordinates, nPrecision);
    return true;
}

void CProjectionEquirectangular::FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn,
                                            int nPrecision)
{
    if (nColumn != kColumnCoordinates && nColumn != kColumnLatitude && nColumn != kColumnLongitude)
        return;
    // A position that cannot be converted is shown as it was given.
    double x = dLon, y = dLat;
    FromLatLonCode(dLat, dLon, x, y);

    if (nColumn == kColumnLatitude) {
        FormatPart(strText, y, true, bForDisplay, nPrecision);
    } else if (nColumn == kColumnLongitude) {
        FormatPart(strText, x, false, bForDisplay, nPrecision);
    } else {
        CString strLatitude, strLongitude;
        FormatPart(strLatitude, y, true, bForDisplay, nPrecision);
        FormatPart(strLongitude, x, false, bForDisplay, nPrecision);
        CStringUtils::Format(strText, bForDisplay ? _T("%s, %s") : _T("%s\t%s"), strLatitude, strLongitude);
    }
}

void CProjectionEquirectangular::FormatPart(CString& strText, double dValue, bool bLatitude, bool bForDisplay,
                                            int nPrecision) const
{
    // The letter comes from the sign before rounding, so a value that rounds to 0 keeps it.
    TCHAR chLetter = bLatitude ? _T('N') : _T('E');
    double v = dValue;
    if (v < 0) {
        v = -v;
        chLetter = bLatitude ? _T('S') : _T('W');
    }
    // Returns before the precision is looked up, so neither the preference nor bForDisplay changes
    // this style.
    if (m_nStyle == kLatLonStyleDMNW) {
        strText = CompactNorthWestText(v, bLatitude);
        return;
    }
    // -1 asks for the user's setting, kept under the key of the style.
    if (nPrecision == -1)
        nPrecision = GetPrecisionPreference(GetPrecisionKey());
    // Comes after the lookup, so that a text to be copied is unrounded whatever the preference or
    // the caller says.
    if (!bForDisplay)
        nPrecision = kRawPrecision;

    const CString strLetter(chLetter);
    if (m_nStyle == kLatLonStyleDMM) {
        strText = nPrecision == kRawPrecision
                      ? strLetter + RawText(v, bLatitude, false)
                      : strLetter + RoundedText(v, bLatitude, FindRow(kDegreeMinuteRows, nPrecision));
    } else if (m_nStyle == kLatLonStyleDMS) {
        strText = nPrecision == kRawPrecision
                      ? strLetter + RawText(v, bLatitude, true)
                      : strLetter + RoundedText(v, bLatitude, FindRow(kDegreeMinuteSecondRows, nPrecision));
    } else if (nPrecision == kRawPrecision) {
        // The copied text keeps the sign in place of a hemisphere letter, as in -71.1221423.
        CStringUtils::Format(strText, _T("%.7f"), bForDisplay ? v : dValue);
    } else {
        strText = strLetter + RoundedText(v, bLatitude, FindRow(kDecimalDegreeRows, nPrecision));
    }
}

void CProjectionEquirectangular::GetExampleText(CString& strText, int nPrecision, int nColumn)
{
    ExamplePosition example = {41.2431321, -71.1221423};
    if (m_nStyle == kLatLonStyleDMM || m_nStyle == kLatLonStyleDMNW)
        example = {41.987385535, -71.98536903833333};
    else if (m_nStyle == kLatLonStyleDMS)
        example = {41.98673420336111, -70.74302162713889};
    // The examples are taken as WGS 84 positions and pass through the datum shift like any other,
    // so the digits shown can differ from those above.
    FormatXYEx(strText, example.dLat, example.dLon, true, nColumn, nPrecision);
}

CDlgEditCoordinates* CProjectionEquirectangular::CreateEditDialog(double* pLatitude, double* pLongitude)
{
    EditPaneKind kind = EditPaneKind::DegDeg;
    if (m_nStyle == kLatLonStyleDMM || m_nStyle == kLatLonStyleDMNW)
        kind = EditPaneKind::DegMinMin;
    else if (m_nStyle == kLatLonStyleDMS)
        kind = EditPaneKind::DegMinSec;
    return CreateEditPane(kind, pLatitude, pLongitude);
}

CProjection* CProjectionEquirectangular::Clone() const
{
    return new CProjectionEquirectangular(m_pDatum, m_nStyle);
}

// The cast gives null for another class and for a null pOther, so both compare as unequal before
// the base is asked.
bool CProjectionEquirectangular::IsEqual(const CProjection* pOther) const
{
    const auto* pEquirectangular = dynamic_cast<const CProjectionEquirectangular*>(pOther);
    return pEquirectangular && IsEqualBase(pOther) && m_nStyle == pEquirectangular->m_nStyle;
}

CString CProjectionEquirectangular::GetPrecisionKey() const
{
    if (m_nStyle == kLatLonStyleDMM || m_nStyle == kLatLonStyleDMNW)
        return _T("DMM");
    if (m_nStyle == kLatLonStyleDMS)
        return _T("DMS");
    return _T("DD");
}
