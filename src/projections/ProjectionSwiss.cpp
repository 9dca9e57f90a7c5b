// The Swiss oblique Mercator: ellipsoid to sphere, turned sphere to plane.

#include "projections/ProjectionSwiss.h"

#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"

#include <cmath>
#include <iterator>

namespace {

// Both constructors pass these two codes to the base class in this order. The first has the same
// letters as the catalogue kind of the national-grid class.
constexpr UINT kFormatSwiss = LocationCode("ngsw");
constexpr UINT kCodeSwiss = LocationCode("swis");

// In the order in which they are read.
const ProjectionDefault kDefaults[] = {
    {_T("Origin Latitude"), _T("52.15616055555555"), -90.0, 90.0},
    {_T("Central Meridian"), _T("5.38763888888889"), -180.0, 180.0},
    {_T("False Easting"), _T("155000"), 0.0, 10000000.0},
    {_T("False Northing"), _T("463000"), 0.0, 10000000.0},
    {_T("Scale Factor"), _T("0.9999079"), 0.3, 3.0},
    {_T("Azimuth"), _T("90.0"), 0.0, 360.0},
};

// The isometric latitude of the sphere.
double IsometricLatitude(double dLat)
{
    // Zero at the equator, odd in the latitude and unbounded towards the poles; 45 degrees gives
    // about 0.8814. It serves both the conformal mapping to the sphere and, times m_kR, as the
    // Mercator northing.
    return std::log(std::tan(kQuarterPi + dLat / 2.0));
}

} // namespace

CProjectionSwissObliqueMercator::CProjectionSwissObliqueMercator(CDatum* pDatum, DefaultsOnly)
    : CProjectionXY(pDatum, kFormatSwiss, kCodeSwiss, 1.0)
{
    // Must stay in step with kDefaults, entry by entry; the order differs from that of the public
    // constructor's parameters.
    double* const pFields[] = {&m_dOriginLatitude, &m_dCentralMeridian, &m_dFalseEasting,
                               &m_dFalseNorthing,  &m_dScaleFactor,     &m_dAzimuth};
    ReadProjectionDefaults(_T("SwissObliqueMercator"), kDefaults, pFields, std::size(kDefaults));
}

// The delegated constructor only fills the parameters; the derived constants exist once SetDatum
// has run, so it has to come after.
CProjectionSwissObliqueMercator::CProjectionSwissObliqueMercator(CDatum* pDatum)
    : CProjectionSwissObliqueMercator(pDatum, DefaultsOnly{})
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

CProjectionSwissObliqueMercator::CProjectionSwissObliqueMercator(CDatum* pDatum, double dUnitFactor,
                                                                 double dOriginLatitude, double dCentralMeridian,
                                                                 double dScaleFactor, double dFalseEasting,
                                                                 double dFalseNorthing, double dAzimuth)
    : CProjectionXY(pDatum, kFormatSwiss, kCodeSwiss, dUnitFactor), m_dOriginLatitude(dOriginLatitude),
      m_dCentralMeridian(dCentralMeridian), m_dScaleFactor(dScaleFactor), m_dFalseEasting(dFalseEasting),
      m_dFalseNorthing(dFalseNorthing), m_dAzimuth(dAzimuth)
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

// Turns the stored degrees and grid units into the radians and metres that SetSwissParameters
// expects, except for the azimuth, which stays in degrees. It must run again after a parameter
// changes.
bool CProjectionSwissObliqueMercator::SetDatum(CDatum* pDatum, CString& strError)
{
    CProjection::SetDatum(pDatum, strError);
    const int nCode = SetSwissParameters(pDatum->m_a, pDatum->m_f, DegreesToRadians(m_dOriginLatitude),
                                         DegreesToRadians(m_dCentralMeridian), m_dScaleFactor,
                                         m_dFalseEasting * m_dUnitFactor, m_dFalseNorthing * m_dUnitFactor, m_dAzimuth);
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

int CProjectionSwissObliqueMercator::SetSwissParameters(double a, double f, double dOriginLatitude,
                                                        double dCentralMeridian, double dScaleFactor,
                                                        double dFalseEasting, double dFalseNorthing,
                                                        double /*dAzimuth*/)
{
    // The negated comparison refuses NaN as well as zero and negative values, before a member is
    // touched.
    if (!(dScaleFactor > 0))
        return SWISS_SCALE_FACTOR_ERROR;
    m_e2 = 2.0 * f - f * f;
    m_e = std::sqrt(m_e2);
    m_k0 = dScaleFactor;
    m_dOriginLatRadians = dOriginLatitude;
    m_dInverseA = 1.0 / a;
    m_a = a;
    m_dOneMinusE2 = 1.0 - m_e2;
    m_dInverseOneMinusE2 = 1.0 / m_dOneMinusE2;
    m_dHalfE = m_e / 2.0;

    const double dCosOrigin = std::cos(dOriginLatitude);
    // The exponent of the mapping to the sphere: the factor on longitudes and isometric latitudes.
    // It is 1 for a sphere and slightly above 1 for a flattened ellipsoid.
    m_c = std::sqrt(1.0 + m_e2 * dCosOrigin * dCosOrigin * dCosOrigin * dCosOrigin / m_dOneMinusE2);
    m_dSinSphereOrigin = std::sin(dOriginLatitude) / m_c;
    // The cosine of an arcsine is never negative, which suits a latitude. This pair is the turn
    // that brings the origin onto the equator of the turned sphere.
    m_dCosSphereOrigin = std::cos(SafeAsin(m_dSinSphereOrigin));
    const double s = m_e * std::sin(dOriginLatitude);
    // Chosen so that the origin's isometric latitude on the ellipsoid, times m_c plus m_K, is
    // exactly that of its image on the sphere. With f = 0 it comes to 0.
    m_K = IsometricLatitude(SafeAsin(m_dSinSphereOrigin)) -
          m_c * (IsometricLatitude(dOriginLatitude) - m_dHalfE * std::log((1.0 + s) / (1.0 - s)));
    // The sphere's radius in units of the semi-major axis, already multiplied by the scale factor.
    // Neither direction may apply m_k0 again.
    m_kR = m_k0 * std::sqrt(m_dOneMinusE2) / (1.0 - s * s);

    m_dCentralMeridianRadians = dCentralMeridian;
    m_dFalseEastingMeters = dFalseEasting;
    m_dFalseNorthingMeters = dFalseNorthing;
    return 0;
}

// Works in three steps: conformally to the sphere, by the turn to the new equator, then by the
// normal Mercator. The longitude must already be a difference from the central meridian.
void CProjectionSwissObliqueMercator::EllipsoidToGrid(double dDeltaLon, double dLat, double& u, double& v) const
{
    const double s = m_e * std::sin(dLat);
    // The logarithm takes the ellipsoid's eccentricity out of the isometric latitude; the
    // exponential and arctangent then turn the sphere's isometric latitude back into an angle.
    const double dSphereLat =
        2.0 * std::atan(std::exp(m_c * (IsometricLatitude(dLat) - m_dHalfE * std::log((1.0 + s) / (1.0 - s))) + m_K)) -
        kHalfPi;
    const double dSphereLon = m_c * dDeltaLon;
    // At the origin the two products are equal and cancel, so the turned latitude is 0 and v
    // becomes 0.
    const double dTurnedLat = SafeAsin(m_dCosSphereOrigin * std::sin(dSphereLat) -
                                       m_dSinSphereOrigin * std::cos(dSphereLat) * std::cos(dSphereLon));
    // The arcsine returns -90 to 90 degrees, so the formula holds for turned longitudes within
    // that range.
    const double dTurnedLon = SafeAsin(std::cos(dSphereLat) * std::sin(dSphereLon) / std::cos(dTurnedLat));
    u = m_kR * dTurnedLon;
    v = m_kR * IsometricLatitude(dTurnedLat);
}

// swisstopo's rigorous formulas of the Swiss projection, inverse: the Mercator plane back to
// the turned sphere, the turn undone, and the ellipsoid's latitude from the sphere's isometric
// latitude by Newton steps.
bool CProjectionSwissObliqueMercator::GridToEllipsoid(double u, double v, double& dLat, double& dDeltaLon) const
{
    // The inverse of the Mercator northing: v = 0 gives exp(0) = 1, an arctangent of 45 degrees
    // and so a turned latitude of 0.
    const double dTurnedLat = 2.0 * (std::atan(std::exp(v / m_kR)) - kQuarterPi);
    const double dTurnedLon = u / m_kR;
    // The same turn as in EllipsoidToGrid with the sign of the second term changed. For u = v = 0
    // it gives back the origin's latitude on the sphere.
    const double dSphereLat = SafeAsin(m_dCosSphereOrigin * std::sin(dTurnedLat) +
                                       m_dSinSphereOrigin * std::cos(dTurnedLat) * std::cos(dTurnedLon));
    const double dSphereLon = SafeAsin(std::cos(dTurnedLat) * std::sin(dTurnedLon) / std::cos(dSphereLat));
    // The isometric latitude on the ellipsoid with its sign reversed, so the loop looks for the
    // latitude at which the sum with q is zero.
    const double q = (m_K - IsometricLatitude(dSphereLat)) / m_c;
    double dPhi = dSphereLat;
    for (int i = 0; i < 6; ++i) {
        const double s = m_e * std::sin(dPhi);
        // The bracket is the remaining error in isometric latitude; the factors after it are the
        // reciprocal of its derivative, which makes this a Newton step.
        const double dStep = (q + IsometricLatitude(dPhi) - m_dHalfE * std::log((1.0 + s) / (1.0 - s))) *
                             (1.0 - s * s) * std::cos(dPhi) * m_dInverseOneMinusE2;
        dPhi -= dStep;
        // Tested after the correction is applied, so the accepted latitude is better than the
        // limit suggests. 1e-10 radians is about 0.6 mm on a radius of 6400 km. A NaN step never
        // passes and ends in the false return.
        if (std::fabs(dStep) < 1e-10) {
            dLat = dPhi;
            dDeltaLon = dSphereLon / m_c;
            return true;
        }
    }
    return false;
}

// Has no failure code of its own. The formulae give units of the semi-major axis; the false values
// are added in metres and the sum is divided into grid units last.
int CProjectionSwissObliqueMercator::ProjectCore(double dLat, double dLon, double& x, double& y)
{
    double u = 0, v = 0;
    EllipsoidToGrid(dLon - m_dCentralMeridianRadians, dLat, u, v);
    x = (u * m_a + m_dFalseEastingMeters) / m_dUnitFactor;
    y = (v * m_a + m_dFalseNorthingMeters) / m_dUnitFactor;
    return 0;
}

// A latitude that does not settle is a failure, not the origin.
int CProjectionSwissObliqueMercator::UnprojectCore(double x, double y, double& dLat, double& dLon)
{
    // Undoes the last lines of ProjectCore in reverse order, so that u and v are again free of
    // units and false origin.
    const double u = (x * m_dUnitFactor - m_dFalseEastingMeters) * m_dInverseA;
    const double v = (y * m_dUnitFactor - m_dFalseNorthingMeters) * m_dInverseA;
    double dNewLat = 0, dDeltaLon = 0;
    if (!GridToEllipsoid(u, v, dNewLat, dDeltaLon))
        return SWISS_NO_CONVERGENCE_ERROR;
    dLat = dNewLat;
    // GridToEllipsoid knows only the difference from the central meridian, so the meridian is
    // added here; the sum is not wrapped.
    dLon = dDeltaLon + m_dCentralMeridianRadians;
    return 0;
}

CString CProjectionSwissObliqueMercator::GetDescription() const
{
    CString strText;
    CStringUtils::Format(strText, _T("SwissObliqueMercator CM: %f\r\n"), m_dCentralMeridian);
    return strText;
}

// Goes through the public constructor, which recomputes the constants and throws if the parameters
// are refused. The caller owns the result.
CProjection* CProjectionSwissObliqueMercator::Clone() const
{
    return new CProjectionSwissObliqueMercator(m_pDatum, m_dUnitFactor, m_dOriginLatitude, m_dCentralMeridian,
                                               m_dScaleFactor, m_dFalseEasting, m_dFalseNorthing, m_dAzimuth);
}

// A null pointer or another projection type fails the cast and ends the chain early. The values
// are compared exactly, so a difference in the last digit counts.
bool CProjectionSwissObliqueMercator::IsEqual(const CProjection* pOther) const
{
    const auto* pSwiss = dynamic_cast<const CProjectionSwissObliqueMercator*>(pOther);
    return pSwiss && IsEqualBase(pOther) && m_dOriginLatitude == pSwiss->m_dOriginLatitude &&
           m_dCentralMeridian == pSwiss->m_dCentralMeridian && m_dScaleFactor == pSwiss->m_dScaleFactor &&
           m_dFalseEasting == pSwiss->m_dFalseEasting && m_dFalseNorthing == pSwiss->m_dFalseNorthing &&
           m_dAzimuth == pSwiss->m_dAzimuth && m_dUnitFactor == pSwiss->m_dUnitFactor;
}

// Changes only the raw parameters, so SetDatum has to follow before the next conversion. The scale
// factor is copied untested; SetSwissParameters is where a value not above 0 is refused.
void CProjectionSwissObliqueMercator::ApplyCatalogueParameters(const NationalGridParameters& parameters)
{
    m_dFalseEasting = parameters.dFalseEasting;
    m_dFalseNorthing = parameters.dFalseNorthing;
    m_dCentralMeridian = parameters.dCentralMeridian;
    m_dScaleFactor = parameters.dScaleFactor;
    m_dOriginLatitude = parameters.dOriginLatitude;
    m_dUnitFactor = parameters.dUnitFactor;
    // A row without an azimuth keeps the stored default's.
    if (!std::isnan(parameters.dAzimuth))
        m_dAzimuth = parameters.dAzimuth;
}
