// The ellipsoidal polyconic projection and the national grids on it.

#include "projections/ProjectionPolyconic.h"

#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"

#include <algorithm>
#include <cmath>

namespace {

// Converts between geographic radians and polyconic grid units, where each parallel is an arc with
// its own radius. SetDatum passes the fields through SetPolyconicParameters, which prepares the
// meridian series, the arc to the origin latitude and the limits of the inverse. ProjectCore is a
// closed formula, while UnprojectCore has to search for the latitude step by step before it can
// find the longitude. Both depend on that set-up having succeeded.
constexpr double k41Degrees = 41.0 * kPi / 180.0; // a last bit above DegreesToRadians(41.0)
// Newton's steps on the true derivative settle in under ten steps; the bound only stops a
// run that wanders.
constexpr int kMaxRefinements = 100;
constexpr UINT kCodePolyconic = LocationCode("poly");

const ProjectionDefault kCentralMeridianDefault = {_T("Central Meridian"), _T(""), -180.0, 180.0};

} // namespace

CProjectionPolyconic::CProjectionPolyconic(CDatum* pDatum, DefaultsOnly)
    : CProjectionXY(pDatum, kCodePolyconic, kCodePolyconic, 1.0)
{
    // Hands over the address of the central meridian field. This constructor does not call
    // SetDatum, so the derived values are not ready until a caller does.
    double* const pFields[] = {&m_dCentralMeridian};
    ReadProjectionDefaults(_T("Polyconic"), &kCentralMeridianDefault, pFields, 1);
}

CProjectionPolyconic::CProjectionPolyconic(CDatum* pDatum) : CProjectionPolyconic(pDatum, DefaultsOnly{})
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

CProjectionPolyconic::CProjectionPolyconic(CDatum* pDatum, double dUnitFactor, double dOriginLatitude,
                                           double dCentralMeridian, double dFalseEasting, double dFalseNorthing)
    : CProjectionXY(pDatum, kCodePolyconic, kCodePolyconic, dUnitFactor), m_dOriginLatitude(dOriginLatitude),
      m_dCentralMeridian(dCentralMeridian), m_dFalseEasting(dFalseEasting), m_dFalseNorthing(dFalseNorthing)
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

bool CProjectionPolyconic::SetDatum(CDatum* pDatum, CString& strError)
{
    // The base takes the new datum before the parameters are checked, so a refusal below does not
    // undo that part.
    CProjection::SetDatum(pDatum, strError);
    const int nCode = SetPolyconicParameters(pDatum->m_a, pDatum->m_f, DegreesToRadians(m_dOriginLatitude),
                                             DegreesToRadians(m_dCentralMeridian), m_dFalseEasting * m_dUnitFactor,
                                             m_dFalseNorthing * m_dUnitFactor);
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

double CProjectionPolyconic::MeridianArc(double dLat) const
{
    // Distance along the meridian from the equator, negative to the south. It reads m_a and the
    // four coefficients, so they must be set before m_M0 is computed.
    return m_a *
           (m_c0 * dLat - m_c1 * std::sin(2.0 * dLat) + m_c2 * std::sin(4.0 * dLat) - m_c3 * std::sin(6.0 * dLat));
}

int CProjectionPolyconic::SetPolyconicParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                                                 double dFalseEasting, double dFalseNorthing)
{
    int nCode = 0;
    if (a <= 0)
        nCode |= POLY_SEMI_MAJOR_AXIS_ERROR;
    if (1.0 / f < 250 || 1.0 / f > 350)
        nCode |= POLY_INVERSE_FLATTENING_ERROR;
    if (dOriginLatitude < -kHalfPi || dOriginLatitude > kHalfPi)
        nCode |= POLY_ORIGIN_LATITUDE_ERROR;
    if (dCentralMeridian < -kPi || dCentralMeridian > kTwoPi)
        nCode |= POLY_CENTRAL_MERIDIAN_ERROR;
    // Returns before any member is written, so a refused set-up keeps the derived values of the
    // previous one.
    if (nCode != 0)
        return nCode;

    m_a = a;
    m_f = f;
    m_dOriginLatRadians = dOriginLatitude;
    m_dCentralMeridianRadians = dCentralMeridian > kPi ? dCentralMeridian - kTwoPi : dCentralMeridian;
    m_dFalseNorthingMeters = dFalseNorthing;
    m_dFalseEastingMeters = dFalseEasting;
    m_e2 = 2.0 * f - f * f;
    m_e4 = m_e2 * m_e2;
    m_e6 = m_e4 * m_e2;
    const double j = 45.0 * m_e6 / 1024.0;
    m_c0 = 1.0 - m_e2 / 4.0 - 3.0 * m_e4 / 64.0 - 5.0 * m_e6 / 256.0;
    m_c1 = 3.0 * m_e2 / 8.0 + 3.0 * m_e4 / 32.0 + j;
    m_c2 = 15.0 * m_e4 / 256.0 + j;
    m_c3 = 35.0 * m_e6 / 3072.0;
    m_M0 = MeridianArc(m_dOriginLatRadians);

    // The inverse accepts what the forward gives within 41 degrees of the equator on the
    // meridian opposite the centre. The limits are metres from the false origin, so that a
    // false northing does not shift the window away from the grid.
    const double dOpposite = m_dCentralMeridianRadians > 0   ? m_dCentralMeridianRadians - kPi
                             : m_dCentralMeridianRadians < 0 ? m_dCentralMeridianRadians + kPi
                                                             : kPi;
    double dEasting = 0, dNorthing = 0;
    // Uses the members set above, so it has to come after them. The opposite meridian makes
    // ProjectCore return the longitude warning, but it still writes the results, and the code is
    // ignored here.
    ProjectCore(k41Degrees, dOpposite, dEasting, dNorthing);
    // ProjectCore returns grid units, so the northing is turned back into metres before the false
    // northing is taken off. With the origin on the equator of WGS 84 the limit is about 15.35
    // million metres.
    m_dMaxNorthing = dNorthing * m_dUnitFactor - m_dFalseNorthingMeters;
    ProjectCore(-k41Degrees, dOpposite, dEasting, dNorthing);
    m_dMinNorthing = dNorthing * m_dUnitFactor - m_dFalseNorthingMeters;
    // The limits are fixed metre values that do not follow the ellipsoid. A centre east of
    // Greenwich narrows the eastern side, one to the west narrows the western side.
    m_dMaxEasting = m_dCentralMeridianRadians > 0 ? 19926189.0 : 20037509.0;
    m_dMinEasting = m_dCentralMeridianRadians < 0 ? -19926189.0 : -20037509.0;
    return 0;
}

int CProjectionPolyconic::ProjectCore(double dLat, double dLon, double& x, double& y)
{
    int nCode = 0;
    // Written as a negated range so that NaN, which fails every comparison, is refused too.
    if (!(dLat >= -kHalfPi && dLat <= kHalfPi))
        nCode |= POLY_LATITUDE_ERROR;
    if (!(dLon >= -kPi && dLon <= kTwoPi))
        nCode |= POLY_LONGITUDE_ERROR;
    if (nCode != 0)
        return nCode;

    // From here the result is computed even when a warning is returned, so a nonzero code does not
    // by itself mean that x and y are unset.
    double dDeltaLon = dLon - m_dCentralMeridianRadians;
    // Tested before the difference is wrapped.
    if (std::fabs(dDeltaLon) > kHalfPi)
        nCode = POLY_LONGITUDE_WARNING;
    if (dDeltaLon > kPi)
        dDeltaLon -= kTwoPi;
    if (dDeltaLon < -kPi)
        dDeltaLon += kTwoPi;

    // The general formula divides by the tangent of the latitude, which is 0 here. Its limit is a
    // straight line with true scale along the equator.
    if (dLat == 0) {
        x = (m_a * dDeltaLon + m_dFalseEastingMeters) / m_dUnitFactor;
        y = (m_dFalseNorthingMeters - m_M0) / m_dUnitFactor;
    } else {
        const double dSinLat = std::sin(dLat);
        const double N = m_a / std::sqrt(1.0 - m_e2 * dSinLat * dSinLat);
        // L is the radius of the arc that represents this parallel, and E is the angle along that
        // arc from the central meridian.
        const double L = N / std::tan(dLat);
        const double E = dDeltaLon * dSinLat;
        x = (L * std::sin(E) + m_dFalseEastingMeters) / m_dUnitFactor;
        y = (MeridianArc(dLat) - m_M0 + L * (1.0 - std::cos(E)) + m_dFalseNorthingMeters) / m_dUnitFactor;
    }
    return nCode;
}

// Snyder, Map Projections - A Working Manual (USGS Professional Paper 1395, 1987), chapter 18,
// the ellipsoidal inverse in its names A, B, C and Ma: the latitude by Newton-Raphson steps,
// then lambda = asin(D C) / sin phi.
int CProjectionPolyconic::UnprojectCore(double x, double y, double& dLat, double& dLon)
{
    const double X = x * m_dUnitFactor;
    const double Y = y * m_dUnitFactor;
    int nCode = 0;
    // As in ProjectCore, the negated form also refuses NaN. The limits are relative to the false
    // origin, hence the sums.
    if (!(X >= m_dFalseEastingMeters + m_dMinEasting && X <= m_dFalseEastingMeters + m_dMaxEasting))
        nCode |= POLY_EASTING_ERROR;
    if (!(Y >= m_dFalseNorthingMeters + m_dMinNorthing && Y <= m_dFalseNorthingMeters + m_dMaxNorthing))
        nCode |= POLY_NORTHING_ERROR;
    if (nCode != 0)
        return nCode;

    const double dx = X - m_dFalseEastingMeters;
    const double dy = Y - m_dFalseNorthingMeters;
    const double D = dx / m_a;
    double dNewLat = 0;
    double dNewLon = 0;
    // Within one metre of the equator's northing the latitude is taken as exactly 0. Nearer the
    // equator the steps below would divide by values close to 0.
    if (dy > -m_M0 - 1.0 && dy < -m_M0 + 1.0) {
        dNewLon = D + m_dCentralMeridianRadians;
    } else {
        const double A = (m_M0 + dy) / m_a;
        const double B = D * D + A * A;
        double dPhi = A;
        // Any value above the tolerance will do; it only lets the loop start.
        double dStep = 1.0;
        double C = 0;
        int nSteps = 0;
        while (std::fabs(dStep) > 1e-12) {
            if (++nSteps > kMaxRefinements)
                return POLY_NORTHING_ERROR;
            const double dSinPhi = std::sin(dPhi);
            // C is the semi-major axis divided by the arc radius L of ProjectCore. The last value
            // computed is used again for the longitude after the loop.
            C = std::sqrt(1.0 - m_e2 * dSinPhi * dSinPhi) * std::tan(dPhi);
            const double Ma = MeridianArc(dPhi) / m_a;
            // The derivative of Ma with respect to latitude, term by term from the series in
            // MeridianArc; the two must be changed together.
            const double dDerivative = m_c0 - 2.0 * m_c1 * std::cos(2.0 * dPhi) + 4.0 * m_c2 * std::cos(4.0 * dPhi) -
                                       6.0 * m_c3 * std::cos(6.0 * dPhi);
            const double dSin2Phi = std::sin(2.0 * dPhi);
            const double dMaB = Ma * Ma + B;
            const double dSlope = m_e2 * dSin2Phi * (dMaB - 2.0 * A * Ma) / (4.0 * C) +
                                  (A - Ma) * (C * dDerivative - 2.0 / dSin2Phi) - dDerivative;
            dStep = (A * Ma * C + (A - Ma) - 0.5 * dMaB * C) / dSlope;
            // A step past a pole would leave the latitudes for good.
            while (std::fabs(dPhi - dStep) >= kHalfPi && std::fabs(dStep) > 1e-12)
                dStep /= 2.0;
            dPhi -= dStep;
        }
        // A NaN step fails the loop condition and ends the search as if it had settled, so it has
        // to be caught here.
        if (std::isnan(dPhi))
            return POLY_NORTHING_ERROR;
        dNewLat = std::clamp(dPhi, -kHalfPi, kHalfPi);
        const double dAbsLat = std::fabs(dNewLat);
        // At a pole all meridians meet, so the longitude is arbitrary and the central meridian is
        // used. The margin is about 64 metres on the ground. Latitude 0 is included because the
        // other branch divides by its sine.
        if ((dAbsLat > kHalfPi - 1e-5 && dAbsLat < kHalfPi + 1e-5) || dNewLat == 0)
            dNewLon = m_dCentralMeridianRadians;
        else
            dNewLon = SafeAsin(D * C) / std::sin(dNewLat) + m_dCentralMeridianRadians;
    }
    if (dNewLon > kPi)
        dNewLon -= kTwoPi;
    if (dNewLon < -kPi)
        dNewLon += kTwoPi;
    // The outputs are written only here, so a failed call leaves the caller's values alone.
    dLat = dNewLat;
    dLon = std::clamp(dNewLon, -kPi, kPi);
    return 0;
}

CString CProjectionPolyconic::GetDescription() const
{
    CString strText;
    CStringUtils::Format(strText, _T("Polyconic CM: %f\r\n"), m_dCentralMeridian);
    return strText;
}

CProjection* CProjectionPolyconic::Clone() const
{
    // Goes through the constructor that runs SetDatum, so the copy derives its own constants and
    // needs nothing else copied.
    return new CProjectionPolyconic(m_pDatum, m_dUnitFactor, m_dOriginLatitude, m_dCentralMeridian, m_dFalseEasting,
                                    m_dFalseNorthing);
}

bool CProjectionPolyconic::IsEqual(const CProjection* pOther) const
{
    const auto* pPoly = dynamic_cast<const CProjectionPolyconic*>(pOther);
    return pPoly && IsEqualBase(pOther) && m_dOriginLatitude == pPoly->m_dOriginLatitude &&
           m_dCentralMeridian == pPoly->m_dCentralMeridian && m_dFalseEasting == pPoly->m_dFalseEasting &&
           m_dFalseNorthing == pPoly->m_dFalseNorthing && m_dUnitFactor == pPoly->m_dUnitFactor;
}

void CProjectionPolyconic::ApplyCatalogueParameters(const NationalGridParameters& parameters)
{
    // Only the fields change here, and SetDatum must follow before any conversion. It multiplies
    // the false origin by the unit factor, so both have to come from the same entry: 500000 with a
    // factor of 0.3048 becomes 152400 metres.
    m_dFalseEasting = parameters.dFalseEasting;
    m_dFalseNorthing = parameters.dFalseNorthing;
    m_dCentralMeridian = parameters.dCentralMeridian;
    m_dOriginLatitude = parameters.dOriginLatitude;
    m_dUnitFactor = parameters.dUnitFactor;
}
