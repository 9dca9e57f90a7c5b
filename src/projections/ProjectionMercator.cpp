// The ellipsoidal normal Mercator and the map view's screen Mercator.

#include "projections/ProjectionMercator.h"

#include "foundation/MathConstants.h"
#include "geodesy/Datum.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts between geographic radians and Mercator metres on the datum's ellipsoid. SetDatum turns
// the degree and grid-unit fields into the radians, metres, scale and series coefficients that
// ProjectCore and UnprojectCore read, so a changed field has no effect until SetDatum runs again.
// The screen variant shares these formulae and moves its central meridian between 0 and 180
// degrees when CheckLatLon meets a longitude nearer the other centre.
constexpr UINT kFormatCode = LocationCode("merp");
constexpr UINT kProjectionCode = LocationCode("merc");

} // namespace

CProjectionMercator::CProjectionMercator(CDatum* pDatum) : CProjectionXY(pDatum, kFormatCode, kProjectionCode, 1.0)
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

CString CProjectionMercator::GetDescription() const
{
    return _T("Mercator\r\n");
}

CProjection* CProjectionMercator::Clone() const
{
    // The constructor computes its constants from the default fields, so SetDatum has to run again
    // once the fields are copied. It also derives m_dScaleFactor, which is why that field is not
    // copied here.
    auto* pClone = new CProjectionMercator(m_pDatum);
    pClone->m_dLatitudeOfTrueScale = m_dLatitudeOfTrueScale;
    pClone->m_dCentralMeridian = m_dCentralMeridian;
    pClone->m_dFalseEasting = m_dFalseEasting;
    pClone->m_dFalseNorthing = m_dFalseNorthing;
    CString strError;
    pClone->SetDatum(m_pDatum, strError);
    return pClone;
}

bool CProjectionMercator::IsEqual(const CProjection* pOther) const
{
    // The cast gives null for a null pointer or another projection type, and the && chain then
    // stops before any field is read. The parameters are compared exactly, without a tolerance.
    const auto* pMercator = dynamic_cast<const CProjectionMercator*>(pOther);
    return pMercator && IsEqualBase(pOther) && m_dLatitudeOfTrueScale == pMercator->m_dLatitudeOfTrueScale &&
           m_dCentralMeridian == pMercator->m_dCentralMeridian && m_dFalseEasting == pMercator->m_dFalseEasting &&
           m_dFalseNorthing == pMercator->m_dFalseNorthing && m_dScaleFactor == pMercator->m_dScaleFactor &&
           m_dUnitFactor == pMercator->m_dUnitFactor;
}

bool CProjectionMercator::SetDatum(CDatum* pDatum, CString& strError)
{
    CProjection::SetDatum(pDatum, strError);
    const int nFlags = SetParameters(pDatum->m_a, pDatum->m_f, DegreesToRadians(m_dLatitudeOfTrueScale),
                                     DegreesToRadians(m_dCentralMeridian), m_dFalseEasting * m_dUnitFactor,
                                     m_dFalseNorthing * m_dUnitFactor);
    // Taken before the flags are tested, so after a refusal it matches the WGS 84 fallback, where
    // it is 1.
    m_dScaleFactor = m_k0;
    if (nFlags == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nFlags));
    return false;
}

int CProjectionMercator::SetParameters(double a, double f, double dOriginLat, double dCentralMeridian,
                                       double dFalseEasting, double dFalseNorthing)
{
    int nFlags = 0;
    // A flattening of 0 divides to infinity, which is above 350 and so sets the flag.
    if (1.0 / f < 250.0 || 1.0 / f > 350.0)
        nFlags |= MERCATOR_INVERSE_FLATTENING_ERROR;
    if (a <= 0.0)
        nFlags |= MERCATOR_SEMI_MAJOR_AXIS_ERROR;
    if (dOriginLat < -kPi / 2.0 || dOriginLat > kPi / 2.0)
        nFlags |= MERCATOR_ORIGIN_LATITUDE_ERROR;
    if (dCentralMeridian < -kPi || dCentralMeridian > kTwoPi)
        nFlags |= MERCATOR_CENTRAL_MERIDIAN_ERROR;
    if (nFlags != 0) {
        // A refused set-up leaves the projection usable, on WGS 84 at its plain origin.
        double dWgs84A = 0, dWgs84F = 0;
        GetWGS84Ellipsoid(dWgs84A, dWgs84F);
        // This recurses once only, because these arguments pass all four tests. The caller still
        // gets the flags of the refused values.
        SetParameters(dWgs84A, dWgs84F, 0.0, 0.0, 0.0, 0.0);
        return nFlags;
    }

    m_a = a;
    m_f = f;
    m_dOriginLat = dOriginLat;
    m_dOriginLon = dCentralMeridian > kPi ? dCentralMeridian - kTwoPi : dCentralMeridian;
    m_dFalseNorthingMeters = dFalseNorthing;
    m_dFalseEastingMeters = dFalseEasting;
    m_e2 = 2.0 * f - f * f;
    m_e = std::sqrt(m_e2);
    const double dSinOrigin = std::sin(dOriginLat);
    // The scale that makes the parallel dOriginLat true to length: 1 at the equator, about 0.501
    // at 60 degrees on WGS 84.
    m_k0 = 1.0 / (std::sqrt(1.0 - m_e2 * dSinOrigin * dSinOrigin) / std::cos(dOriginLat));

    const double e4 = m_e2 * m_e2;
    const double e6 = e4 * m_e2;
    const double e8 = e6 * m_e2;
    m_A = m_e2 / 2.0 + 5.0 * e4 / 24.0 + e6 / 12.0 + 13.0 * e8 / 360.0;
    m_B = 7.0 * e4 / 48.0 + 29.0 * e6 / 240.0 + 811.0 * e8 / 11520.0;
    m_C = 7.0 * e6 / 120.0 + 81.0 * e8 / 1120.0;
    m_D = 4279.0 * e8 / 161280.0;

    double dEasting = 0, dNorthing = 0;
    // Needs the axis, eccentricity, scale and false origin set above. The longitude is at most 2
    // pi, which ProjectCore still accepts. Wrapping can put this edge on the west side, hence the
    // fabs below.
    ProjectCore(kPi / 2.0, m_dOriginLon + kPi, dEasting, dNorthing);
    // The extra 1 percent lets points slightly past the edge meridian through, and UnprojectCore
    // wraps them round instead of clamping them.
    m_dEastingHalfRange = std::fabs(dEasting) * 1.01 - m_dFalseEastingMeters;
    m_dNorthingHalfRange = dNorthing * 1.01 - m_dFalseNorthingMeters;
    return 0;
}

int CProjectionMercator::ProjectCore(double dLat, double dLon, double& x, double& y)
{
    // On this return x and y are left untouched.
    if (dLon < -kPi || dLon > kTwoPi)
        return MERCATOR_LONGITUDE_ERROR;
    if (dLon > kPi)
        dLon -= kTwoPi;
    const double dEsinLat = m_e * std::sin(dLat);
    const double dScaledAxis = m_k0 * m_a;
    y = dScaledAxis *
            std::log(std::tan(kPi / 4.0 + dLat / 2.0) * std::pow((1.0 - dEsinLat) / (1.0 + dEsinLat), m_e / 2.0)) +
        m_dFalseNorthingMeters;
    // Takes the shorter way round from the central meridian. With the centre at 180 and a
    // longitude of -170 degrees, the difference of -350 becomes 10, so the point lies just east of
    // the centre.
    double dDeltaLon = dLon - m_dOriginLon;
    if (dDeltaLon > kPi)
        dDeltaLon -= kTwoPi;
    if (dDeltaLon < -kPi)
        dDeltaLon += kTwoPi;
    x = dScaledAxis * dDeltaLon + m_dFalseEastingMeters;
    return 0;
}

int CProjectionMercator::UnprojectCore(double x, double y, double& dLat, double& dLon)
{
    x = std::clamp(x, m_dFalseEastingMeters - m_dEastingHalfRange, m_dFalseEastingMeters + m_dEastingHalfRange);
    y = std::clamp(y, m_dFalseNorthingMeters - m_dNorthingHalfRange, m_dFalseNorthingMeters + m_dNorthingHalfRange);
    const double dScaledAxis = m_k0 * m_a;
    dLon = m_dOriginLon + (x - m_dFalseEastingMeters) / dScaledAxis;
    // Undoes the logarithm of ProjectCore. This gives the conformal latitude, which the sine
    // series below turns into the geodetic one.
    const double dChi = kPi / 2.0 - 2.0 * std::atan(1.0 / std::exp((y - m_dFalseNorthingMeters) / dScaledAxis));
    dLat = dChi + m_A * std::sin(2.0 * dChi) + m_B * std::sin(4.0 * dChi) + m_C * std::sin(6.0 * dChi) +
           m_D * std::sin(8.0 * dChi);
    // Each pass removes at most one full turn. With the centre at 180 degrees and x 10 degrees
    // east of it, 190 becomes -170 in the first pass and the second leaves it alone.
    for (int nPass = 0; nPass < 2; ++nPass) {
        if (dLon > kPi)
            dLon -= kTwoPi;
        else if (dLon < -kPi)
            dLon += kTwoPi;
    }
    return 0;
}

// ---- CProjectionMercatorScreen ---------------------------------------------------------

CProjectionMercatorScreen::CProjectionMercatorScreen(CDatum* pDatum, int nMode)
    : CProjectionMercator(pDatum), m_nMode(nMode)
{
    // The base constructor has already set up a centre of 0, so SetDatum must run again for the
    // new meridian to reach the formulae.
    m_dCentralMeridian = nMode == MODE_CENTERED_ON_180 ? 180.0 : 0.0;
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

CProjection* CProjectionMercatorScreen::Clone() const
{
    // The mode is enough to rebuild the central meridian, since CheckLatLon changes the two
    // together.
    return new CProjectionMercatorScreen(m_pDatum, m_nMode);
}

bool CProjectionMercatorScreen::IsEqual(const CProjection* pOther) const
{
    const auto* pScreen = dynamic_cast<const CProjectionMercatorScreen*>(pOther);
    return pScreen && IsEqualBase(pOther) && m_nMode == pScreen->m_nMode;
}

bool CProjectionMercatorScreen::CheckLatLon(double dLat, double dLon, CString& strError)
{
    // Longitudes 89 and -90 choose centre 0, while 90, 170 and -170 choose 180.
    const int nWantedMode = dLon >= -90.0 && dLon < 90.0 ? MODE_CENTERED_ON_0 : MODE_CENTERED_ON_180;
    bool bRecentred = true;
    if (nWantedMode != m_nMode) {
        m_nMode = nWantedMode;
        m_dCentralMeridian = nWantedMode == MODE_CENTERED_ON_0 ? 0.0 : 180.0;
        // ProjectCore reads the radian copy of the meridian, which SetDatum refreshes. Grid values
        // computed before a switch belong to the old centre and must be converted again.
        bRecentred = SetDatum(m_pDatum, strError);
    }
    double x = 0, y = 0;
    // x and y are discarded, as the conversion serves only as the test.
    const bool bConverted = FromLatLon(dLat, dLon, x, y, strError);
    return bRecentred && bConverted;
}
