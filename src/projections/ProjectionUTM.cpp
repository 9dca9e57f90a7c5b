// UTM zones: the zone of a position, zone coordinates in metres or feet, and their texts.

#include "projections/ProjectionUTM.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/Units.h"
#include "projections/ProjectionMGRS.h"
#include "projections/ProjectionTM.h"

#include <cmath>

namespace {

// Turns positions into UTM zone coordinates and back, in metres or a feet style, and writes them
// as text. The zone number carries the hemisphere in its sign, and ConfigureZone builds a
// transverse Mercator in metres for the current zone; the style's units are put on and taken off
// around it. The current zone is shared state: converting, formatting or checking a position can
// move it unless it is fixed, while ForwardArray and InverseArray use it as it stands. An inverse
// therefore needs the right zone set beforehand. The Core methods take and give the datum's own
// angles in radians.
constexpr double kScaledFeetFactor = 1.000650402;
constexpr double kScaledFeetEastingOffset = 1000000.0;
constexpr double kScaledFeetNorthingOffset = 14000000.0;
constexpr double kUSSurveyFoot = 0.3048006096012192;
constexpr double kFoot = 0.3048;

double UnitFactorOfStyle(UINT nStyle)
{
    if (nStyle == kUTMStyleSurveyFeet || nStyle == kUTMStyleScaledFeet)
        return kUSSurveyFoot;
    if (nStyle == kUTMStyleFeet)
        return kFoot;
    return 1.0;
}

// The zone's own rules for Norway and Svalbard, on whole degrees of latitude and longitude.
struct SpecialZone
{
    int nFirstLatitude;
    int nLastLatitude;
    int nFirstLongitude;
    int nLastLongitude;
    int nZone;
};

// Both ends of a range count, and a whole degree reaches up to the next one: the second row covers
// 3 E to just under 12 E, from 56 N to just under 64 N. So 60 N 5 E is in zone 32, where the
// six-degree rule gives 31.
const SpecialZone kSpecialZones[] = {
    {56, 63, 0, 2, 31},  {56, 63, 3, 11, 32},  {72, 90, 0, 8, 31},
    {72, 90, 9, 20, 33}, {72, 90, 21, 32, 35}, {72, 90, 33, 41, 37},
};

// Positions in radians outside the zones' latitudes or the longitude range.
int ZoneLimitFlags(double dLat, double dLon)
{
    int nFlags = 0;
    if (dLat < kUTMSouthLimit)
        nFlags |= CProjectionUTM::UTM_SOUTH_LATITUDE_ERROR;
    if (dLat > kUTMNorthLimit)
        nFlags |= CProjectionUTM::UTM_NORTH_LATITUDE_ERROR;
    if (dLon < -kPi || dLon > kTwoPi)
        nFlags |= CProjectionUTM::UTM_LONGITUDE_ERROR;
    return nFlags;
}

LPCTSTR HemisphereWord(int nZone)
{
    return nZone < 0 ? _T("southern") : _T("northern");
}

} // namespace

// Zone 0 stands for no zone chosen yet. ConfigureZone accepts it, with the same central meridian
// as zone 60, 177 E, until a position or SetZone brings a real one.
CProjectionUTM::CProjectionUTM(CDatum* pDatum, UINT nStyle) : CProjectionUTM(pDatum, nStyle, 0, false) {}

// SetDatum builds the zone projection, which the conversions below dereference without a test, so
// a refused datum or zone has to end the construction with an exception.
CProjectionUTM::CProjectionUTM(CDatum* pDatum, UINT nStyle, int nZone, bool bFixedZone)
    : CProjection(pDatum, kUTMStyleMeters, kUTMStyleMeters, UnitFactorOfStyle(nStyle)), m_nStyle(nStyle),
      m_nZone(nZone), m_bFixedZone(bFixedZone)
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

CProjectionUTM::~CProjectionUTM() = default;

bool CProjectionUTM::SetDatum(CDatum* pDatum, CString& strError)
{
    // The base has to hold the datum first, because ConfigureZone hands m_pDatum to the projection
    // it builds. The zone is kept across the change of ellipsoid.
    CProjection::SetDatum(pDatum, strError);
    const int nCode = ConfigureZone(pDatum->m_a, pDatum->m_f, m_nZone);
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

// Checks before it changes anything, so a refused zone leaves the current one working. On success
// the old zone projection is destroyed and replaced, so pointers to it must not be kept.
int CProjectionUTM::ConfigureZone(double a, double f, int nZone)
{
    int nCode = 0;
    if (a <= 0.0)
        nCode |= UTM_SEMI_MAJOR_AXIS_ERROR;
    if (1.0 / f < 250.0 || 1.0 / f > 350.0)
        nCode |= UTM_INVERSE_FLATTENING_ERROR;
    if (nZone < -60 || nZone > 60)
        nCode |= UTM_ZONE_ERROR;
    if (nCode != 0)
        return nCode;

    const int nAbsoluteZone = std::abs(nZone);
    // Zones count eastward from 180 degrees: zone 31 gives 3, zone 60 gives 177, and zone 1 gives
    // 183, which the transverse Mercator stores as -177.
    const double dCentralMeridian = nAbsoluteZone >= 31 ? 6.0 * nAbsoluteZone - 183.0 : 6.0 * nAbsoluteZone + 177.0;
    // Northings south of the equator would be negative; the added 10000000 metres keep them
    // positive.
    const double dFalseNorthing = nZone < 0 ? 10000000.0 : 0.0;
    // Built with a unit factor of 1 whatever the style, since ToStyleUnits and FromStyleUnits do
    // the conversion.
    m_pZoneProjection = std::make_unique<CProjectionTransverseMercator>(m_pDatum, 1.0, 0.0, dCentralMeridian, 500000.0,
                                                                        dFalseNorthing, 0.9996);
    m_a = a;
    m_f = f;
    m_nZone = nZone;
    return 0;
}

// In the scaled style 500000 metres of easting become 1640416.67 survey feet, 1641483.60 after the
// factor and 641483.60 after the offset.
void CProjectionUTM::ToStyleUnits(double& dEasting, double& dNorthing) const
{
    dEasting /= m_dUnitFactor;
    dNorthing /= m_dUnitFactor;
    if (m_nStyle == kUTMStyleScaledFeet) {
        dEasting = dEasting * kScaledFeetFactor - kScaledFeetEastingOffset;
        dNorthing = dNorthing * kScaledFeetFactor - kScaledFeetNorthingOffset;
    }
}

// Has to undo ToStyleUnits in the opposite order: offset, factor, then the unit. Limits in metres
// can be tested only after this.
void CProjectionUTM::FromStyleUnits(double& dEasting, double& dNorthing) const
{
    if (m_nStyle == kUTMStyleScaledFeet) {
        dEasting = (dEasting + kScaledFeetEastingOffset) / kScaledFeetFactor;
        dNorthing = (dNorthing + kScaledFeetNorthingOffset) / kScaledFeetFactor;
    }
    dEasting *= m_dUnitFactor;
    dNorthing *= m_dUnitFactor;
}

// Finds the zone from the position, then projects in the object's zone. *pZone is the position's
// own zone even when m_bFixedZone keeps the projection in another, and stays 0 when the position
// is outside the limits.
int CProjectionUTM::LatLonToZoneCore(double dLat, double dLon, int* pZone, double* pEasting, double* pNorthing)
{
    *pZone = 0;
    int nCode = ZoneLimitFlags(dLat, dLon);
    if (nCode != 0)
        return nCode;

    // The tenth of a nanoradian puts a hair west of 0 degrees into zone 30, not 31.
    if (dLon < 0)
        dLon += kTwoPi + 1e-10;
    const double dLonDegrees = dLon * 180.0 / kPi;
    const int nLatDegrees = static_cast<int>(dLat * 180.0 / kPi);
    const int nLonDegrees = static_cast<int>(dLonDegrees);
    // Longitude runs from 0 to 360 degrees here: 3 E gives 0.5 + 31, so zone 31, and 114 W gives
    // 246 / 6 - 29 = 12.
    int nZone = dLon < kPi ? static_cast<int>(dLonDegrees / 6.0 + 31.0) : static_cast<int>(dLonDegrees / 6.0 - 29.0);
    // Just short of 180 degrees, rounding can produce 61; that is zone 1, across the antimeridian.
    if (nZone > 60)
        nZone = 1;
    // Uses the wrapped longitude, so western positions, now 180 and above, cannot match. At 75 N
    // 8.5 E the whole degree 8 picks zone 31 where the rule above gave 32.
    for (const SpecialZone& special : kSpecialZones) {
        if (nLatDegrees >= special.nFirstLatitude && nLatDegrees <= special.nLastLatitude &&
            nLonDegrees >= special.nFirstLongitude && nLonDegrees <= special.nLastLongitude) {
            nZone = special.nZone;
            break;
        }
    }
    if (dLat < 0)
        nZone = -nZone;
    *pZone = nZone;

    // The change of zone outlasts this call and governs later inverse and array conversions. With
    // a fixed zone the point is projected in that zone, however far away it lies.
    if (nZone != m_nZone && !m_bFixedZone)
        ConfigureZone(m_a, m_f, nZone);
    double dEasting = 0, dNorthing = 0;
    m_pZoneProjection->ProjectCore(dLat, dLon, dEasting, dNorthing);
    ToStyleUnits(dEasting, dNorthing);
    // Feet styles are not range-tested.
    if (m_dUnitFactor == 1.0) {
        if (dEasting < 100000.0 || dEasting > 900000.0)
            nCode = UTM_EASTING_ERROR;
        if (dNorthing < 0.0 || dNorthing > 10000000.0)
            nCode |= UTM_NORTHING_ERROR;
    }
    *pEasting = dEasting;
    *pNorthing = dNorthing;
    return nCode;
}

// Ignores its zone argument and works in the configured zone, so the caller must set that first,
// as ZoneToLatLon does.
int CProjectionUTM::ZoneToLatLonCore(int /*nZone*/, double dEasting, double dNorthing, double* pLat, double* pLon)
{
    FromStyleUnits(dEasting, dNorthing);
    int nCode = 0;
    // The easting is held to this band only while no zone is set; with a zone, points that overlap
    // into a neighbour are still converted.
    if (m_nZone == 0 && (dEasting < 100000.0 || dEasting > 900000.0))
        nCode |= UTM_EASTING_ERROR;
    if (dNorthing < 0.0 || dNorthing > 10000000.0)
        nCode |= UTM_NORTHING_ERROR;
    if (nCode != 0)
        return nCode;

    double dLat = 0, dLon = 0;
    const int nInverse = m_pZoneProjection->UnprojectCore(dEasting, dNorthing, dLat, dLon);
    // A nonzero code from the inverse is reported as a northing error, but after the mere warning
    // the position is still filled in.
    if (nInverse != 0)
        nCode |= UTM_NORTHING_ERROR;
    if (nInverse == 0 || nInverse == CProjectionTransverseMercator::TM_LONGITUDE_WARNING) {
        nCode |= ZoneLimitFlags(dLat, 0.0);
        *pLat = dLat;
        *pLon = dLon;
    }
    return nCode;
}

// Takes WGS 84 degrees. A code from the datum shift is returned as it is, and the outputs are then
// left untouched.
int CProjectionUTM::LatLonToZone(double dLat, double dLon, int* pZone, double* pEasting, double* pNorthing)
{
    double dShiftedLat = 0, dShiftedLon = 0, dHeight = 0;
    const int nShift = m_pDatum->ShiftFromWGS84(DegreesToRadians(dLat), DegreesToRadians(dLon), 0.0, &dShiftedLat,
                                                &dShiftedLon, &dHeight);
    if (nShift != 0)
        return nShift;
    return LatLonToZoneCore(dShiftedLat, dShiftedLon, pZone, pEasting, pNorthing);
}

bool CProjectionUTM::ZoneToLatLon(int nZone, double dEasting, double dNorthing, double* pLat, double* pLon,
                                  CString* pError)
{
    if (nZone == 0 || nZone < -60 || nZone > 60) {
        CStringUtils::Format(*pError,
                             _T("Could not convert these UTM coordinates: %9.2f, %9.2f, %d. The UTM Zone must be ")
                             _T("between 1 and 60, positive or negative."),
                             dEasting, dNorthing, nZone);
        return false;
    }
    // Moves the whole object to this zone, fixed or not, and leaves it there afterwards. Without
    // it the inverse would run in the zone of an earlier position.
    SetZone(217, nZone);
    double dLat = 0, dLon = 0;
    const int nCode = ZoneToLatLonCore(nZone, dEasting, dNorthing, &dLat, &dLon);
    if (nCode != 0) {
        CStringUtils::Format(*pError, _T("Could not convert these UTM coordinates: %9.2f, %9.2f, %d.  %s"), dEasting,
                             dNorthing, nZone, GetErrorText(static_cast<UINT>(nCode)));
        return false;
    }
    double dHeight = 0;
    const int nShift = m_pDatum->ShiftToWGS84(dLat, dLon, 0.0, &dLat, &dLon, &dHeight);
    if (nShift != 0) {
        CStringUtils::Format(*pError, _T("Could not convert these UTM coordinates: %9.2f, %9.2f, %d.  Error 2-%d"),
                             dEasting, dNorthing, nZone, nShift);
        return false;
    }
    *pLat = RadiansToDegrees(dLat);
    *pLon = RadiansToDegrees(dLon);
    return true;
}

bool CProjectionUTM::SetZone(int /*nTag*/, int nZone)
{
    if (nZone < -60 || nZone > 60)
        return false;
    ConfigureZone(m_a, m_f, nZone);
    return true;
}

bool CProjectionUTM::IsUTMStyle() const
{
    return m_nStyle == kUTMStyleMeters || m_nStyle == kUTMStyleSurveyFeet || m_nStyle == kUTMStyleScaledFeet ||
           m_nStyle == kUTMStyleFeet;
}

CString CProjectionUTM::GetPrecisionKey() const
{
    return m_nStyle == kUTMStyleMGRS || m_nStyle == kUTMStyleUSNG ? _T("MGRS") : _T("XY");
}

// Switching zones between points, as LatLonToZoneCore does, would break a line that crosses a zone
// boundary into coordinates that do not join.
int CProjectionUTM::ForwardArray(int nCount, const double* pLat, const double* pLon, double* pX, double* pY)
{
    // Every point is projected in the current zone, whatever zone it lies in.
    return ForwardArrayOnDatum(*m_pDatum, nCount, pLat, pLon, pX, pY,
                               [this](double dLat, double dLon, double& x, double& y) {
                                   int nCode = ZoneLimitFlags(dLat, dLon);
                                   if (nCode != 0)
                                       return nCode;
                                   double dEasting = 0, dNorthing = 0;
                                   nCode = m_pZoneProjection->ProjectCore(dLat, dLon, dEasting, dNorthing);
                                   if (nCode == 0 || nCode == CProjectionTransverseMercator::TM_LONGITUDE_WARNING) {
                                       ToStyleUnits(dEasting, dNorthing);
                                       x = dEasting;
                                       y = dNorthing;
                                   }
                                   return nCode;
                               });
}

int CProjectionUTM::InverseArray(int nCount, const double* pX, const double* pY, double* pLat, double* pLon)
{
    return InverseArrayOnDatum(
        *m_pDatum, nCount, pX, pY, pLat, pLon, [this](double dEasting, double dNorthing, double& dLat, double& dLon) {
            // Comes first because the limits and the zone prefix are in metres. In zone 12 an
            // easting of 12500000 divides down to 12 and is read as 500000.
            FromStyleUnits(dEasting, dNorthing);
            if (dNorthing < 0.0 || dNorthing > 10000000.0)
                return static_cast<int>(UTM_NORTHING_ERROR);
            // An easting written with the zone in front of it.
            if ((dEasting > 900000.0 || dEasting < 100000.0) && static_cast<long long>(dEasting) / 1000000 == m_nZone)
                dEasting -= m_nZone * 1000000.0;
            const int nInverse = m_pZoneProjection->UnprojectCore(dEasting, dNorthing, dLat, dLon);
            if (nInverse != 0 && nInverse != CProjectionTransverseMercator::TM_LONGITUDE_WARNING)
                return static_cast<int>(UTM_NORTHING_ERROR);
            // Passing 0 for the longitude leaves only the latitude to be tested.
            return ZoneLimitFlags(dLat, 0.0);
        });
}

CString CProjectionUTM::GetErrorText(UINT nCode) const
{
    // This bit marks the codes of the transverse Mercator, whose text for a longitude error names
    // the central meridian of the current zone.
    if (nCode & 0x1000)
        return m_pZoneProjection->GetErrorText(nCode);
    CString strDetail;
    // Only single flags match; a combination gets an empty detail line and the base text.
    switch (nCode) {
    case UTM_NORTHING_ERROR:
        CStringUtils::Format(strDetail, _T("UTM Northings must be between %d and %d meters."), 0, 10000000);
        if (m_nStyle == kUTMStyleMeters)
            strDetail += _T("  Try selecting UTM-feet as your coordinate format, instead of UTM-meters.");
        break;
    case UTM_SOUTH_LATITUDE_ERROR:
        strDetail = _T("The UTM latitude cannot be less than -80.5 degrees.");
        break;
    case UTM_NORTH_LATITUDE_ERROR:
        strDetail = _T("The UTM latitude cannot be greater than 84.5 degrees.");
        break;
    default:
        break;
    }
    CString strText;
    CStringUtils::Format(strText, _T("%s\r\n%s"), strDetail, CProjection::GetErrorText(nCode));
    return strText;
}

bool CProjectionUTM::CheckLatLon(double dLat, double dLon, CString& strError)
{
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    LatLonToZone(dLat, dLon, &nZone, &dEasting, &dNorthing);
    // The sign takes part, so a map fixed in zone 12 north refuses a position in zone 12 south.
    if (m_bFixedZone && nZone != m_nZone) {
        CStringUtils::Format(strError,
                             _T("You cannot view locations in UTM zone %d (%s hemisphere) when viewing this map, ")
                             _T("because it is projected in UTM zone %d (%s hemisphere)."),
                             std::abs(nZone), HemisphereWord(nZone), std::abs(m_nZone), HemisphereWord(m_nZone));
        return false;
    }
    const int nCode = ConfigureZone(m_a, m_f, nZone);
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

// In the UTM styles false means that the text fell back to latitude and longitude; FormatXYEx
// drops that result.
bool CProjectionUTM::FormatXY(CString& strText, double dLat, double dLon, bool bForDisplay, int nPrecision)
{
    if (IsUTMStyle())
        return FormatUTMText(strText, dLat, dLon, bForDisplay, kColumnCoordinates, nPrecision);
    FormatXYEx(strText, dLat, dLon, bForDisplay, kColumnCoordinates, nPrecision);
    return true;
}

void CProjectionUTM::FormatXYEx(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn,
                                int nPrecision)
{
    if (IsUTMStyle())
        FormatUTMText(strText, dLat, dLon, bForDisplay, nColumn, nPrecision);
    else if (m_nStyle == kUTMStyleMGRS || m_nStyle == kUTMStyleUSNG)
        FormatGridReferenceText(strText, dLat, dLon, nPrecision);
}

bool CProjectionUTM::FormatUTMText(CString& strText, double dLat, double dLon, bool bForDisplay, int nColumn,
                                   int nPrecision)
{
    if (nPrecision == -1)
        nPrecision = GetPrecisionPreference(_T("XY"));
    double dShiftedLat = 0, dShiftedLon = 0, dHeight = 0;
    int nCode = m_pDatum->ShiftFromWGS84(DegreesToRadians(dLat), DegreesToRadians(dLon), 0.0, &dShiftedLat,
                                         &dShiftedLon, &dHeight);
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    nCode |= LatLonToZoneCore(dShiftedLat, dShiftedLon, &nZone, &dEasting, &dNorthing);
    // A position without zone coordinates is shown in latitude/longitude; the range flags
    // alone still leave coordinates to show.
    if ((nCode & ~(UTM_EASTING_ERROR | UTM_NORTHING_ERROR)) != 0) {
        // The base column form would come back here through the virtual FormatXY.
        if (nColumn == kColumnCoordinates)
            CProjection::FormatXY(strText, dLat, dLon, bForDisplay, nPrecision);
        else
            CProjection::FormatXYEx(strText, dLat, dLon, bForDisplay, nColumn, nPrecision);
        return false;
    }
    int nBand = 0;
    FindLatitudeBand(dShiftedLat, &nBand);
    // The band letter takes over from the sign of the zone: an index of 19 gives T, and letters
    // from N on are northern, so the zone can be shown as a plain number.
    const TCHAR chBand = static_cast<TCHAR>(_T('A') + nBand);
    const int nShownZone = std::abs(nZone);

    CString strEasting, strNorthing;
    switch (nColumn) {
    case kColumnCoordinates:
        FormatEasting(strEasting, dEasting, bForDisplay, nPrecision);
        FormatNorthing(strNorthing, dNorthing, bForDisplay, nPrecision);
        // For display the parts form one phrase; otherwise tabs separate easting, northing and
        // zone, so that they can be split again.
        CStringUtils::Format(strText, bForDisplay ? _T("%s %s Zone %d%c") : _T("%s\t%s\t%d%c"), strEasting, strNorthing,
                             nShownZone, chBand);
        break;
    case kColumnLatitude:
    case kColumnLongitude:
        strText.Empty();
        break;
    case kColumnEasting:
        FormatEasting(strText, dEasting, bForDisplay, nPrecision);
        break;
    case kColumnNorthing:
        FormatNorthing(strText, dNorthing, bForDisplay, nPrecision);
        break;
    case kColumnZone:
        CStringUtils::Format(strText, bForDisplay ? _T("%d%c") : _T("%2d%c"), nShownZone, chBand);
        break;
    default:
        if (ReportAssertion(nColumn, kColumnZone, "ProjectionUTM", __LINE__))
            ExitCurrentThread(-1);
    }
    return true;
}

void CProjectionUTM::GetExampleText(CString& strText, int nPrecision, int nColumn)
{
    // The position lies in zone 18. In the UTM styles it is formatted like any other, so it also
    // moves the current zone there unless the zone is fixed.
    FormatXYEx(strText, 41.2345678, -72.2345678, true, nColumn, nPrecision);
}

CDlgEditCoordinates* CProjectionUTM::CreateEditDialog(double* pLatitude, double* pLongitude)
{
    if (IsUTMStyle())
        return CreateEditPane(EditPaneKind::UTM, pLatitude, pLongitude);
    if (m_nStyle == kUTMStyleMGRS || m_nStyle == kUTMStyleUSNG)
        return CreateEditPane(EditPaneKind::MGRS, pLatitude, pLongitude);
    return nullptr;
}

// Copies the zone in force now, not the one the object began with, so that the copy converts
// arrays in the same zone.
CProjection* CProjectionUTM::Clone() const
{
    return new CProjectionUTM(m_pDatum, m_nStyle, m_nZone, m_bFixedZone);
}

bool CProjectionUTM::IsEqual(const CProjection* pOther) const
{
    const auto* pUTM = dynamic_cast<const CProjectionUTM*>(pOther);
    // The zone in force counts, so two equal objects can become unequal once one of them follows a
    // position into another zone. m_bFixedZone is not compared.
    return pUTM && IsEqualBase(pOther) && m_nZone == pUTM->m_nZone && m_nStyle == pUTM->m_nStyle;
}
