// The double oblique stereographic projection of the ellipsoid through the Gauss sphere.

#include "projections/ProjectionStereographic.h"

#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"

#include <cmath>
#include <iterator>

namespace {

// Closer than this to the opposite point the grid values are beyond any use.
constexpr double kAntipodeLimit = 1e-10;
// Both constructors pass this one code for each of the two code arguments of the base class.
constexpr UINT kCodeStereographic = LocationCode("ster");

// In the order in which they are read: origin latitude, central meridian, false easting,
// false northing, scale factor.
const ProjectionDefault kDefaults[] = {
    {_T("Origin Latitude"), _T("52.15616055555555"), -90.0, 90.0},
    {_T("Central Meridian"), _T("5.38763888888889"), -180.0, 180.0},
    {_T("False Easting"), _T("155000"), 0.0, 10000000.0},
    {_T("False Northing"), _T("463000"), 0.0, 10000000.0},
    {_T("Scale Factor"), _T("0.9999079"), 0.3, 3.0},
};

} // namespace

// ---- Gauss conformal sphere ------------------------------------------------------------

double GaussPowerRatio(double x, double p)
{
    // Needs |x| < 1, which holds for x = e * sin(latitude) with e below 1. A negative p inverts
    // the ratio: x = 0.5 gives 1/3 for p = 1 and 3 for p = -1.
    return std::pow((1.0 - x) / (1.0 + x), p);
}

// Fixes the constants so that the origin latitude maps exactly onto dSphereOriginLatitude. With e
// = 0 it gives C = 1, K = 1 and radius 1, and the mapping becomes the identity.
std::unique_ptr<GaussSphere> CreateGaussSphere(double e, double dOriginLatitude, double& dSphereOriginLatitude,
                                               double& dRadius)
{
    auto pSphere = std::make_unique<GaussSphere>();
    pSphere->e = e;
    const double s = std::sin(dOriginLatitude);
    const double c = std::cos(dOriginLatitude);
    const double e2 = e * e;
    // The geometric mean of the two principal radii of curvature at the origin, divided by the
    // semi-major axis.
    dRadius = std::sqrt(1.0 - e2) / (1.0 - e2 * s * s);
    pSphere->C = std::sqrt(1.0 + e2 * c * c * c * c / (1.0 - e2));
    if (pSphere->C == 0)
        return nullptr;
    // C is at least 1 for e below 1, so the argument stays within the range of the arcsine.
    dSphereOriginLatitude = std::asin(s / pSphere->C);
    pSphere->dRatioExponent = 0.5 * pSphere->C * e;
    const double r = GaussPowerRatio(e * s, pSphere->dRatioExponent);
    if (r == 0)
        return nullptr;
    // At an origin of -90 degrees both tangents below go to zero and their quotient is undefined.
    // C is 1 there, so the tangents cancel and only 1 / r remains.
    if (0.5 * dOriginLatitude + kQuarterPi < 1e-10)
        pSphere->K = 1.0 / r;
    else
        pSphere->K = std::tan(0.5 * dSphereOriginLatitude + kQuarterPi) /
                     (std::pow(std::tan(0.5 * dOriginLatitude + kQuarterPi), pSphere->C) * r);
    return pSphere;
}

// dLon is the difference from the central meridian, not the longitude itself, because it is
// multiplied by C. ProjectCore subtracts the meridian first.
void EllipsoidToGaussSphere(const GaussSphere& sphere, double dLon, double dLat, double& dSphereLon, double& dSphereLat)
{
    dSphereLon = sphere.C * dLon;
    dSphereLat = 2.0 * std::atan(sphere.K * std::pow(std::tan(0.5 * dLat + kQuarterPi), sphere.C) *
                                 GaussPowerRatio(sphere.e * std::sin(dLat), sphere.dRatioExponent)) -
                 kHalfPi;
}

// Undoes EllipsoidToGaussSphere. The longitude is a plain division, but the latitude also stands
// inside the eccentricity term and has to be found by fixed-point iteration.
void GaussSphereToEllipsoid(const GaussSphere& sphere, double dSphereLon, double dSphereLat, double& dLon, double& dLat)
{
    dLon = dSphereLon / sphere.C;
    // The part of the relation that does not depend on the unknown latitude, so it is worked out
    // once before the loop.
    const double q = std::pow(std::tan(0.5 * dSphereLat + kQuarterPi) / sphere.K, 1.0 / sphere.C);
    // The sphere's latitude is a close start because the mapping differs little from the identity
    // for a small eccentricity.
    double dPhi = dSphereLat;
    double dNext = dPhi;
    for (int i = 0; i < 20; ++i) {
        // The exponent is dRatioExponent divided by C with its sign turned, since the factor has
        // moved to the other side. Each pass shrinks the error to about e * e of its size or less,
        // so with e * e near 0.0067 a few passes are enough.
        dNext = 2.0 * std::atan(q * GaussPowerRatio(sphere.e * std::sin(dPhi), -sphere.e / 2.0)) - kHalfPi;
        // In radians; on a sphere of 6400 km radius 1e-14 is well below a micrometre. If the limit
        // is not met, the value of the last pass is returned without any signal.
        if (std::fabs(dNext - dPhi) < 1e-14)
            break;
        dPhi = dNext;
    }
    dLat = dNext;
}

// ---- CProjectionStereographic ----------------------------------------------------------

CProjectionStereographic::CProjectionStereographic(CDatum* pDatum, DefaultsOnly)
    : CProjectionXY(pDatum, kCodeStereographic, kCodeStereographic, 1.0)
{
    // Must stay in step with kDefaults, entry by entry. The scale factor comes last here, although
    // the public constructor takes it before the false values.
    double* const pFields[] = {&m_dOriginLatitude, &m_dCentralMeridian, &m_dFalseEasting, &m_dFalseNorthing,
                               &m_dScaleFactor};
    ReadProjectionDefaults(_T("Stereographic"), kDefaults, pFields, std::size(kDefaults));
}

// The delegated constructor only fills the parameters. SetDatum must follow, since it creates the
// sphere that ProjectCore and UnprojectCore dereference.
CProjectionStereographic::CProjectionStereographic(CDatum* pDatum) : CProjectionStereographic(pDatum, DefaultsOnly{})
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

CProjectionStereographic::CProjectionStereographic(CDatum* pDatum, double dUnitFactor, double dOriginLatitude,
                                                   double dCentralMeridian, double dScaleFactor, double dFalseEasting,
                                                   double dFalseNorthing)
    : CProjectionXY(pDatum, kCodeStereographic, kCodeStereographic, dUnitFactor), m_dOriginLatitude(dOriginLatitude),
      m_dCentralMeridian(dCentralMeridian), m_dScaleFactor(dScaleFactor), m_dFalseEasting(dFalseEasting),
      m_dFalseNorthing(dFalseNorthing)
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

CProjectionStereographic::~CProjectionStereographic() = default;

// Recomputes the derived constants from the stored degrees and grid units, so it has to run again
// after a parameter changes. With a unit factor of 0.3048 a false easting of 1000 units is handed
// on as 304.8 metres.
bool CProjectionStereographic::SetDatum(CDatum* pDatum, CString& strError)
{
    CProjection::SetDatum(pDatum, strError);
    const int nCode = SetStereographicParameters(pDatum->m_a, pDatum->m_f, DegreesToRadians(m_dOriginLatitude),
                                                 DegreesToRadians(m_dCentralMeridian), m_dScaleFactor,
                                                 m_dFalseEasting * m_dUnitFactor, m_dFalseNorthing * m_dUnitFactor);
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

int CProjectionStereographic::SetStereographicParameters(double a, double f, double dOriginLatitude,
                                                         double dCentralMeridian, double dScaleFactor,
                                                         double dFalseEasting, double dFalseNorthing)
{
    // Written as a negated comparison so that NaN is refused too. It stands before the first
    // assignment, which keeps the earlier constants intact.
    if (!(dScaleFactor > 0))
        return STEREO_SCALE_FACTOR_ERROR;
    m_e = std::sqrt(2.0 * f - f * f);
    m_k0 = dScaleFactor;
    m_dOriginLatRadians = dOriginLatitude;
    double dRadius = 1;
    m_pSphere = CreateGaussSphere(m_e, dOriginLatitude, m_dChi0, dRadius);
    m_dSinChi0 = std::sin(m_dChi0);
    m_dCosChi0 = std::cos(m_dChi0);
    // Twice the sphere's radius, the distance from the projection centre to the tangent plane. The
    // scale factor is left out, so both directions apply m_k0 themselves.
    m_R2 = 2.0 * dRadius;
    m_dInverseA = 1.0 / a;
    m_a = a;
    m_dCentralMeridianRadians = dCentralMeridian;
    m_dFalseEastingMeters = dFalseEasting;
    m_dFalseNorthingMeters = dFalseNorthing;
    return 0;
}

bool CProjectionStereographic::SphereToGrid(double dSphereLon, double dSphereLat, double& u, double& v) const
{
    const double dCosLat = std::cos(dSphereLat);
    const double dSinLat = std::sin(dSphereLat);
    const double dCosLon = std::cos(dSphereLon);
    // One plus the cosine of the angular distance from the origin: 2 at the origin, 0 at the
    // opposite point. The limit of 1e-10 cuts out a cap of about 1.4e-5 radians around that point,
    // and u and v are not written there.
    const double D = 1.0 + m_dSinChi0 * dSinLat + m_dCosChi0 * dCosLat * dCosLon;
    if (D < kAntipodeLimit)
        return false;
    // At the origin D is 2, so k comes to m_k0 times the sphere's radius.
    const double k = m_k0 * m_R2 / D;
    u = k * dCosLat * std::sin(dSphereLon);
    v = k * (m_dCosChi0 * dSinLat - m_dSinChi0 * dCosLat * dCosLon);
    return true;
}

void CProjectionStereographic::GridToSphere(double u, double v, double& dSphereLon, double& dSphereLat) const
{
    // m_R2 does not contain the scale factor, so it must be removed before the distance is turned
    // into an angle.
    u /= m_k0;
    v /= m_k0;
    const double dRho = std::hypot(u, v);
    // The origin itself; the general formulae would divide zero by zero here.
    if (dRho == 0) {
        dSphereLat = m_dChi0;
        dSphereLon = 0;
        return;
    }
    // The angular distance from the origin. A dRho equal to m_R2 gives 90 degrees, which matches D
    // = 1 in SphereToGrid.
    const double c = 2.0 * std::atan2(dRho, m_R2);
    const double dSinC = std::sin(c), dCosC = std::cos(c);
    dSphereLat = std::asin(dCosC * m_dSinChi0 + v * dSinC * m_dCosChi0 / dRho);
    // The two-argument arctangent keeps the quadrant, so points more than 90 degrees of longitude
    // from the central meridian come back on the correct side.
    dSphereLon = std::atan2(u * dSinC, dRho * m_dCosChi0 * dCosC - v * m_dSinChi0 * dSinC);
}

// Goes from ellipsoid to sphere to plane, all in units of the semi-major axis. Metres and grid
// units enter only in the last two lines, and x and y are left alone on an error code.
int CProjectionStereographic::ProjectCore(double dLat, double dLon, double& x, double& y)
{
    double dSphereLon = 0, dSphereLat = 0, u = 0, v = 0;
    EllipsoidToGaussSphere(*m_pSphere, dLon - m_dCentralMeridianRadians, dLat, dSphereLon, dSphereLat);
    if (!SphereToGrid(dSphereLon, dSphereLat, u, v))
        return STEREO_ANTIPODE_ERROR;
    x = (u * m_a + m_dFalseEastingMeters) / m_dUnitFactor;
    y = (v * m_a + m_dFalseNorthingMeters) / m_dUnitFactor;
    return 0;
}

// IOGP Guidance Note 7-2, Oblique Stereographic (EPSG method 9809): the plane back onto the
// Gauss conformal sphere, then the sphere's latitude to the ellipsoid's by iterating the
// conformal relation (GaussSphereToEllipsoid).
int CProjectionStereographic::UnprojectCore(double x, double y, double& dLat, double& dLon)
{
    // Reverses the end of ProjectCore in the opposite order: grid units to metres, false origin
    // off, then division by the semi-major axis.
    const double u = (x * m_dUnitFactor - m_dFalseEastingMeters) * m_dInverseA;
    const double v = (y * m_dUnitFactor - m_dFalseNorthingMeters) * m_dInverseA;
    double dSphereLon = 0, dSphereLat = 0, dDeltaLon = 0;
    GridToSphere(u, v, dSphereLon, dSphereLat);
    GaussSphereToEllipsoid(*m_pSphere, dSphereLon, dSphereLat, dDeltaLon, dLat);
    // The sum is not brought back into the range of -180 to 180 degrees: a meridian of 179 and a
    // difference of 3 give 182, in radians.
    dLon = dDeltaLon + m_dCentralMeridianRadians;
    return 0;
}

CString CProjectionStereographic::GetDescription() const
{
    CString strText;
    CStringUtils::Format(strText, _T("Stereographic CM: %f\r\n"), m_dCentralMeridian);
    return strText;
}

// Builds a new object from the parameters, which gives the copy a Gauss sphere of its own; the
// unique_ptr member rules out a plain copy. The caller owns the result.
CProjection* CProjectionStereographic::Clone() const
{
    return new CProjectionStereographic(m_pDatum, m_dUnitFactor, m_dOriginLatitude, m_dCentralMeridian, m_dScaleFactor,
                                        m_dFalseEasting, m_dFalseNorthing);
}

// The cast yields null for another projection type or a null pointer, and the chain stops before a
// member is read. Parameters are compared exactly, without tolerance.
bool CProjectionStereographic::IsEqual(const CProjection* pOther) const
{
    const auto* pStereo = dynamic_cast<const CProjectionStereographic*>(pOther);
    return pStereo && IsEqualBase(pOther) && m_dOriginLatitude == pStereo->m_dOriginLatitude &&
           m_dCentralMeridian == pStereo->m_dCentralMeridian && m_dScaleFactor == pStereo->m_dScaleFactor &&
           m_dFalseEasting == pStereo->m_dFalseEasting && m_dFalseNorthing == pStereo->m_dFalseNorthing &&
           m_dUnitFactor == pStereo->m_dUnitFactor;
}

// Replaces the raw parameters only; the sphere and the values in metres stay as they were until
// SetDatum runs. The unit factor must come along because the false values are expressed in it.
void CProjectionStereographic::ApplyCatalogueParameters(const NationalGridParameters& parameters)
{
    m_dFalseEasting = parameters.dFalseEasting;
    m_dFalseNorthing = parameters.dFalseNorthing;
    m_dCentralMeridian = parameters.dCentralMeridian;
    m_dScaleFactor = parameters.dScaleFactor;
    m_dOriginLatitude = parameters.dOriginLatitude;
    m_dUnitFactor = parameters.dUnitFactor;
}
