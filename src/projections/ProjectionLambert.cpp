// The Lambert conformal conic in its one- and two-parallel forms, and the national grids on it.

#include "projections/ProjectionLambert.h"

#include "catalogue/DynamicFormats.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/PositionValidation.h"
#include "win/WinCrt.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Projects latitude and longitude in radians onto a cone and back, for one parallel with a scale
// factor or for two standard parallels. The constructors fill in the parameters in degrees and
// grid units; SetDatum then converts them and calls one of two setters, which store the ellipsoid
// first and the cone second. Two distinct parallels are reduced to a cone with one parallel and a
// scale factor, so ProjectCore and UnprojectCore need one set of formulas. Both depend on the
// constants left by a successful SetDatum. The free functions read settings and catalogue entries
// for the grid families.
constexpr double kRange = 400000000.0; // metres either side of the false origin
constexpr int kMaxRefinements = 30;
constexpr UINT kCodeLambert = LocationCode("lamb");

// In the order in which they are read.
const ProjectionDefault kDefaults[] = {
    {_T("Standard Parallel 1"), _T("27.50"), -89.999, 89.999},
    {_T("Standard Parallel 2"), _T("35.0"), -89.999, 89.999},
    {_T("Central Meridian"), _T("-100.0"), -180.0, 180.0},
    {_T("Origin Latitude"), _T("18.0"), -89.999, 89.999},
    {_T("False Easting"), _T("1500000.0"), -40000000.0, 40000000.0},
    {_T("False Northing"), _T("5000000.0"), -40000000.0, 40000000.0},
    {_T("Units"), _T("1.0"), 0.001, 2.0},
};

} // namespace

// ---- Shared by the catalogue-defined grid families ---------------------------------------

void ReadProjectionDefaults(LPCTSTR pszSubkey, const ProjectionDefault* pDefaults, double* const* pFields,
                            size_t nCount)
{
    // The two arrays are matched by index alone, so pFields needs nCount pointers in the order of
    // pDefaults.
    for (size_t i = 0; i < nCount; ++i) {
        CString strValue = pDefaults[i].pszDefault;
        GetCommonSettingString(_T("Projection Defaults"), pszSubkey, pDefaults[i].pszName, strValue);
        // Text that is not a number is read as 0. The clamp matters most for Units, which
        // ProjectCore divides by and whose least value is 0.001.
        double dValue = _wtof(strValue);
        ClampValue(&dValue, pDefaults[i].dMin, pDefaults[i].dMax);
        *pFields[i] = dValue;
    }
}

bool ReadNationalGridParameters(UINT nKind, int nEPSGCode, NationalGridParameters& parameters)
{
    // A code that is not in the catalogue ends in an exception, while the return value reports
    // only what BreakWKT made of the text, so a caller has two kinds of failure to handle.
    const int nIndex = FindDynamicFormat(nKind, static_cast<UINT>(nEPSGCode));
    if (nIndex == -1)
        AfxThrowNotSupportedException();
    // These names are filled in because BreakWKT hands them out, and are dropped on return.
    CString strProjCSName, strGeoGCSName, strMethod, strDatumName;
    return CProjection::BreakWKT(GetDynamicFormatWKT(nIndex), strProjCSName, strGeoGCSName, strMethod, strDatumName,
                                 parameters.dFalseEasting, parameters.dFalseNorthing, parameters.dCentralMeridian,
                                 parameters.dScaleFactor, parameters.dOriginLatitude, parameters.dStandardParallel1,
                                 parameters.dStandardParallel2, parameters.dAzimuth, parameters.dUnitFactor);
}

CString NationalGridDescription(int nEPSGCode)
{
    CString strText;
    CStringUtils::Format(strText, _T("EPSG %d\r\n"), nEPSGCode);
    return strText;
}

// ---- CProjectionLambert ----------------------------------------------------------------

CProjectionLambert::CProjectionLambert(CDatum* pDatum, DefaultsOnly)
    : CProjectionXY(pDatum, kCodeLambert, kCodeLambert, 1.0)
{
    // Must follow kDefaults entry by entry; the size of that table decides how many of these
    // pointers are used.
    double* const pFields[] = {&m_dStandardParallel1, &m_dStandardParallel2, &m_dCentralMeridian, &m_dOriginLatitude,
                               &m_dFalseEasting,      &m_dFalseNorthing,     &m_dUnitFactor};
    ReadProjectionDefaults(_T("Lambert Conformal Conic"), kDefaults, pFields, std::size(kDefaults));
    // Zero is the mark by which SetDatum chooses the two-parallel form.
    m_dScaleFactor = 0;
    // SetTwoParallelParameters refuses two zero parallels, so settings that hold them are replaced
    // by a pair it accepts.
    if (m_dStandardParallel1 == 0 && m_dStandardParallel2 == 0) {
        m_dStandardParallel1 = 45;
        m_dStandardParallel2 = 45;
    }
}

// The tagged constructor only fills in the parameters. The cone is computed here, and parameters
// that are refused throw, so the caller never gets an object without a cone.
CProjectionLambert::CProjectionLambert(CDatum* pDatum) : CProjectionLambert(pDatum, DefaultsOnly{})
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

// Angles are in degrees and the false offsets in units of dUnitFactor metres. A dScaleFactor other
// than 0 selects the one-parallel form, in which the standard parallels take no part in the cone.
CProjectionLambert::CProjectionLambert(CDatum* pDatum, double dUnitFactor, double dStandardParallel1,
                                       double dStandardParallel2, double dCentralMeridian, double dOriginLatitude,
                                       double dFalseEasting, double dFalseNorthing, double dScaleFactor)
    : CProjectionXY(pDatum, kCodeLambert, kCodeLambert, dUnitFactor), m_dOriginLatitude(dOriginLatitude),
      m_dCentralMeridian(dCentralMeridian), m_dStandardParallel1(dStandardParallel1),
      m_dStandardParallel2(dStandardParallel2), m_dFalseEasting(dFalseEasting), m_dFalseNorthing(dFalseNorthing),
      m_dScaleFactor(dScaleFactor)
{
    CString strError;
    if (!SetDatum(pDatum, strError))
        AfxThrowNotSupportedException();
}

bool CProjectionLambert::SetDatum(CDatum* pDatum, CString& strError)
{
    CProjection::SetDatum(pDatum, strError);
    // The offsets are given in the grid's unit but the cone is computed in metres: with a unit of
    // 0.3048, 1500000 becomes 457200.
    const double dFalseEasting = m_dFalseEasting * m_dUnitFactor;
    const double dFalseNorthing = m_dFalseNorthing * m_dUnitFactor;
    const int nCode =
        m_dScaleFactor != 0
            ? SetOneParallelParameters(pDatum->m_a, pDatum->m_f, DegreesToRadians(m_dOriginLatitude),
                                       DegreesToRadians(m_dCentralMeridian), m_dScaleFactor, dFalseEasting,
                                       dFalseNorthing)
            : SetTwoParallelParameters(pDatum->m_a, pDatum->m_f, DegreesToRadians(m_dOriginLatitude),
                                       DegreesToRadians(m_dCentralMeridian), DegreesToRadians(m_dStandardParallel1),
                                       DegreesToRadians(m_dStandardParallel2), dFalseEasting, dFalseNorthing);
    if (nCode == 0)
        return true;
    strError = GetErrorText(static_cast<UINT>(nCode));
    return false;
}

double CProjectionLambert::ESin(double dLat) const
{
    return m_e * std::sin(dLat);
}

// The radius of the parallel at dLat as a fraction of the semi-major axis: 1 on the equator,
// falling to 0 at the poles.
double CProjectionLambert::ConeM(double dLat) const
{
    const double dESin = ESin(dLat);
    return std::cos(dLat) / std::sqrt(1.0 - dESin * dESin);
}

// Falls from 1 on the equator to 0 at the north pole and grows without limit towards the south
// pole. Like ConeM it reads the stored eccentricity, so StoreEllipsoid has to run first.
double CProjectionLambert::ConeT(double dLat) const
{
    const double dESin = ESin(dLat);
    return std::tan(kQuarterPi - dLat / 2.0) / std::pow((1.0 - dESin) / (1.0 + dESin), m_dHalfE);
}

// Describes the cone whose scale is k0 along dOriginLatitude. n and dRho0 are both negative for a
// southern latitude, which the projection formulas rely on. A latitude of 0 would divide by zero;
// the setters refuse the parameters that lead to it.
LambertConeParameters CProjectionLambert::ComputeConeParameters(double dOriginLatitude, double dFalseNorthing,
                                                                double k0) const
{
    LambertConeParameters cone;
    cone.n = std::sin(dOriginLatitude);
    cone.t0 = ConeT(dOriginLatitude);
    cone.dRho0 = m_a * k0 * ConeM(dOriginLatitude) / cone.n;
    // dRho0 goes with t0 to scale radii, while dRhoOrigin is where northings start. They are equal
    // here because the false northing passed in already refers to this latitude.
    cone.dRhoOrigin = cone.dRho0;
    cone.dOriginLatitude = dOriginLatitude;
    cone.dFalseNorthing = dFalseNorthing;
    cone.k0 = k0;
    return cone;
}

void CProjectionLambert::StoreCone(const LambertConeParameters& cone)
{
    m_n = cone.n;
    m_dRho0 = cone.dRho0;
    m_dRhoOrigin = cone.dRhoOrigin;
    m_t0 = cone.t0;
    m_dOriginLatRadians = cone.dOriginLatitude;
    m_dFalseNorthingMeters = cone.dFalseNorthing;
    m_k0 = cone.k0;
}

void CProjectionLambert::StoreEllipsoid(double a, double f, double dCentralMeridian, double dFalseEasting)
{
    m_a = a;
    m_f = f;
    // Brings a meridian given as 180 ... 360 to the western half, 260 degrees becoming -100. The
    // single wrap in ProjectCore depends on this range.
    m_dCentralMeridianRadians = dCentralMeridian > kPi ? dCentralMeridian - kTwoPi : dCentralMeridian;
    m_dFalseEastingMeters = dFalseEasting;
    m_e = std::sqrt(2.0 * f - f * f);
    m_dHalfE = m_e / 2.0;
}

int CProjectionLambert::SetOneParallelParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                                                 double dScaleFactor, double dFalseEasting, double dFalseNorthing)
{
    int nCode = 0;
    if (a <= 0)
        nCode |= LAMBERT_SEMI_MAJOR_AXIS_ERROR;
    // A flattening of 0, a sphere, has an infinite inverse and is refused here too.
    if (1.0 / f < 250 || 1.0 / f > 350)
        nCode |= LAMBERT_INVERSE_FLATTENING_ERROR;
    if (dCentralMeridian < -kPi || dCentralMeridian > kTwoPi)
        nCode |= LAMBERT_CENTRAL_MERIDIAN_ERROR;
    // An origin on the equator gives n = 0 and no cone. NaN needs its own test, because its sine
    // compares unequal to 0.
    if (std::sin(dOriginLatitude) == 0 || dScaleFactor <= 0 || std::isnan(dOriginLatitude))
        nCode |= LAMBERT_DEGENERATE_CONE_ERROR;
    // Nothing is stored until all checks have passed, so refused parameters leave the former cone
    // constants whole.
    if (nCode != 0)
        return nCode;

    // The ellipsoid comes first: ComputeConeParameters reads m_a and, through ConeM and ConeT, m_e
    // and m_dHalfE.
    StoreEllipsoid(a, f, dCentralMeridian, dFalseEasting);
    StoreCone(ComputeConeParameters(dOriginLatitude, dFalseNorthing, dScaleFactor));
    return 0;
}

int CProjectionLambert::SetTwoParallelParameters(double a, double f, double dOriginLatitude, double dCentralMeridian,
                                                 double dStandardParallel1, double dStandardParallel2,
                                                 double dFalseEasting, double dFalseNorthing)
{
    int nCode = 0;
    if (a <= 0)
        nCode |= LAMBERT_SEMI_MAJOR_AXIS_ERROR;
    if (1.0 / f < 250 || 1.0 / f > 350)
        nCode |= LAMBERT_INVERSE_FLATTENING_ERROR;
    if (dOriginLatitude < -kHalfPi || dOriginLatitude > kHalfPi)
        nCode |= LAMBERT_ORIGIN_LATITUDE_ERROR;
    if (dStandardParallel1 < -kHalfPi || dStandardParallel1 > kHalfPi)
        nCode |= LAMBERT_FIRST_PARALLEL_ERROR;
    if (dStandardParallel2 < -kHalfPi || dStandardParallel2 > kHalfPi)
        nCode |= LAMBERT_SECOND_PARALLEL_ERROR;
    if (dStandardParallel1 == 0 && dStandardParallel2 == 0)
        nCode |= LAMBERT_PARALLELS_ZERO_ERROR;
    // Parallels mirrored about the equator, such as 30 and -30, give n = 0, a cylinder and not a
    // cone. Two zeros meet this test as well as the one above, which is why GetErrorText has a
    // case for both bits together.
    if (dStandardParallel1 == -dStandardParallel2)
        nCode |= LAMBERT_PARALLELS_NEGATED_ERROR;
    if (dCentralMeridian < -kPi || dCentralMeridian > kTwoPi)
        nCode |= LAMBERT_CENTRAL_MERIDIAN_ERROR;
    if (nCode != 0)
        return nCode;

    StoreEllipsoid(a, f, dCentralMeridian, dFalseEasting);
    double dNaturalOrigin = dStandardParallel1;
    double k0 = 1.0;
    double dConeFalseNorthing = dFalseNorthing;
    // Equal parallels would make the divisor log(t1 / t2) zero; the tolerance also keeps out pairs
    // too close for a meaningful quotient.
    if (std::fabs(dStandardParallel1 - dStandardParallel2) > 1e-10) {
        const double tOrigin = ConeT(dOriginLatitude);
        const double m1 = ConeM(dStandardParallel1), t1 = ConeT(dStandardParallel1);
        const double m2 = ConeM(dStandardParallel2), t2 = ConeT(dStandardParallel2);
        const double n = std::log(m1 / m2) / std::log(t1 / t2);
        // n is the sine of the latitude where the scale is least, so ComputeConeParameters gets
        // the same n back from this angle. Parallels of 27.5 and 35 give about 31.3 degrees.
        dNaturalOrigin = std::asin(n);
        const double tNatural = ConeT(dNaturalOrigin);
        // Chosen so that the scale is exactly 1 on the first parallel, and by the value of n on
        // the second too; between them it is below 1.
        k0 = (m1 / ConeM(dNaturalOrigin)) * std::pow(tNatural / t1, n);
        const double C = m_a * m2 / (n * std::pow(t2, n));
        // C times t to the power n is the radius of a parallel. The difference of the two radii is
        // the distance along the central meridian from the natural origin to the origin latitude,
        // and adding it makes y equal dFalseNorthing at the origin latitude.
        dConeFalseNorthing = C * std::pow(tOrigin, n) - C * std::pow(tNatural, n) + dFalseNorthing;
    }
    StoreCone(ComputeConeParameters(dNaturalOrigin, dConeFalseNorthing, k0));
    return 0;
}

int CProjectionLambert::ProjectCore(double dLat, double dLon, double& x, double& y)
{
    int nCode = 0;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused as
    // well.
    if (!(dLat >= -kHalfPi && dLat <= kHalfPi))
        nCode |= LAMBERT_LATITUDE_ERROR;
    if (!(dLon >= -kPi && dLon <= kTwoPi))
        nCode |= LAMBERT_LONGITUDE_ERROR;
    if (nCode != 0)
        return nCode;

    double dRho = 0;
    // Close to a pole ConeT runs to 0 or grows without limit, so the power is not taken there. The
    // pole on the cone's own side is the apex and keeps the radius 0.
    if (std::fabs(std::fabs(dLat) - kHalfPi) > 1e-10)
        dRho = m_dRho0 * std::pow(ConeT(dLat) / m_t0, m_n);
    else if (dLat * m_n <= 0)
        return LAMBERT_LATITUDE_ERROR; // the pole opposite the cone's apex
    double dDeltaLon = dLon - m_dCentralMeridianRadians;
    // dLon lies in -180 ... 360 and the meridian in -180 ... 180, so one turn either way is
    // enough: 170 seen from -170 is 340 and becomes -20.
    if (dDeltaLon > kPi)
        dDeltaLon -= kTwoPi;
    if (dDeltaLon < -kPi)
        dDeltaLon += kTwoPi;
    const double dTheta = m_n * dDeltaLon;
    // On a southern cone dRho and dTheta are both negative, so their signs cancel in x and the
    // same two lines serve both hemispheres.
    x = (dRho * std::sin(dTheta) + m_dFalseEastingMeters) / m_dUnitFactor;
    y = (m_dRhoOrigin - dRho * std::cos(dTheta) + m_dFalseNorthingMeters) / m_dUnitFactor;
    return 0;
}

// Snyder, Map Projections - A Working Manual (1987), chapters 14 and 15, the ellipsoidal
// inverse: rho and theta from x and y, t = t0 (rho / rho0)^(1/n), the latitude by the
// iteration of equation 7-9, and lambda = theta / n plus the central meridian.
int CProjectionLambert::UnprojectCore(double x, double y, double& dLat, double& dLon)
{
    const double X = x * m_dUnitFactor;
    const double Y = y * m_dUnitFactor;
    int nCode = 0;
    if (!(X >= m_dFalseEastingMeters - kRange && X <= m_dFalseEastingMeters + kRange))
        nCode |= LAMBERT_EASTING_ERROR;
    if (!(Y >= m_dFalseNorthingMeters - kRange && Y <= m_dFalseNorthingMeters + kRange))
        nCode |= LAMBERT_NORTHING_ERROR;
    if (nCode != 0)
        return nCode;

    double dx = X - m_dFalseEastingMeters;
    double dy = m_dRhoOrigin - (Y - m_dFalseNorthingMeters);
    double dRho = std::sqrt(dx * dx + dy * dy);
    // m_dRho0 is negative on a southern cone. Turning all three signs keeps dRho / m_dRho0
    // positive for the power below and gives atan2 the same angle that ProjectCore used.
    if (m_n < 0) {
        dRho = -dRho;
        dx = -dx;
        dy = -dy;
    }
    // All meridians meet in the apex, so the longitude is free and the central meridian is given.
    // On a southern cone the power below would also raise 0 to a negative exponent.
    if (dRho == 0) {
        dLat = m_n > 0 ? kHalfPi : -kHalfPi;
        dLon = m_dCentralMeridianRadians;
        return 0;
    }

    const double dTheta = std::atan2(dx, dy);
    const double t = m_t0 * std::pow(dRho / m_dRho0, 1.0 / m_n);
    // The latitude for a sphere is the starting value; each pass of the loop puts the eccentricity
    // in, using the latitude of the pass before.
    double dPhi = kHalfPi - 2.0 * std::atan(t);
    double dPrevious = 0;
    int nSteps = 0;
    // In radians: 4.85e-10 is a ten-thousandth of an arc-second, 2e-7 about 0.04 and 3.5e-6
    // about 0.7 arc-seconds.
    while (std::fabs(dPhi - dPrevious) > 4.85e-10 && nSteps < kMaxRefinements) {
        dPrevious = dPhi;
        const double dESin = ESin(dPhi);
        dPhi = kHalfPi - 2.0 * std::atan(t * std::pow((1.0 - dESin) / (1.0 + dESin), m_dHalfE));
        ++nSteps;
    }

    double dNewLat = dPhi;
    double dNewLon = dTheta / m_n + m_dCentralMeridianRadians;
    if (std::fabs(dNewLat) < 2e-7)
        dNewLat = 0;
    dNewLat = std::clamp(dNewLat, -kHalfPi, kHalfPi);
    // A longitude a hair past 180 is taken as 180 itself so that rounding does not throw it to the
    // other side; one farther out is turned back, 185 becoming -175.
    if (dNewLon > kPi)
        dNewLon = dNewLon - kPi < 3.5e-6 ? kPi : dNewLon - kTwoPi;
    if (dNewLon < -kPi)
        dNewLon = std::fabs(dNewLon + kPi) < 3.5e-6 ? -kPi : dNewLon + kTwoPi;
    if (std::fabs(dNewLon) < 2e-7)
        dNewLon = 0;
    dNewLon = std::clamp(dNewLon, -kPi, kPi);
    dLat = dNewLat;
    dLon = dNewLon;
    // Using up the last pass counts as a failure even though dLat and dLon have been written, so
    // the caller has to look at the code before using them.
    return nSteps == kMaxRefinements ? LAMBERT_NORTHING_ERROR : 0;
}

CString CProjectionLambert::GetErrorText(UINT nCode) const
{
    // The bits are compared as a whole: two errors at once, such as a bad origin latitude and a
    // bad central meridian, match no case here and go to the base class.
    switch (nCode) {
    case LAMBERT_FIRST_PARALLEL_ERROR:
        return _T("First Standard Parallel must be between -89.999 and 89.999");
    case LAMBERT_SECOND_PARALLEL_ERROR:
        return _T("Second Standard Parallel must be between -89.999 and 89.999");
    case LAMBERT_ORIGIN_LATITUDE_ERROR:
        return _T("Origin Latitude must be between -89.999 and 89.999");
    case LAMBERT_CENTRAL_MERIDIAN_ERROR:
        return _T("Central Meridian must be between -180.0 and 180.0");
    case LAMBERT_SEMI_MAJOR_AXIS_ERROR:
        return CString();
    case LAMBERT_PARALLELS_NEGATED_ERROR:
        return _T("One Standard Parallel cannot be the negation of the other.");
    case LAMBERT_PARALLELS_ZERO_ERROR:
    case LAMBERT_PARALLELS_ZERO_ERROR | LAMBERT_PARALLELS_NEGATED_ERROR:
        return _T("Both Standard Parallels cannot be zero.");
    default:
        return CProjection::GetErrorText(nCode);
    }
}

// Hands over the parameters as they were given, not the cone constants. The new object computes
// its own cone, and a scale factor of 0 keeps it in the two-parallel form.
CProjection* CProjectionLambert::Clone() const
{
    return new CProjectionLambert(m_pDatum, m_dUnitFactor, m_dStandardParallel1, m_dStandardParallel2,
                                  m_dCentralMeridian, m_dOriginLatitude, m_dFalseEasting, m_dFalseNorthing,
                                  m_dScaleFactor);
}

// Compares the given parameters exactly and leaves out the cone constants, which follow from them
// and the ellipsoid.
bool CProjectionLambert::IsEqual(const CProjection* pOther) const
{
    const auto* pLambert = dynamic_cast<const CProjectionLambert*>(pOther);
    return pLambert && IsEqualBase(pOther) && m_dOriginLatitude == pLambert->m_dOriginLatitude &&
           m_dCentralMeridian == pLambert->m_dCentralMeridian && m_dFalseEasting == pLambert->m_dFalseEasting &&
           m_dFalseNorthing == pLambert->m_dFalseNorthing && m_dStandardParallel1 == pLambert->m_dStandardParallel1 &&
           m_dStandardParallel2 == pLambert->m_dStandardParallel2 && m_dScaleFactor == pLambert->m_dScaleFactor &&
           m_dUnitFactor == pLambert->m_dUnitFactor;
}

// Only copies the values, so SetDatum has to run afterwards for the cone to follow them. A scale
// factor of 0 then selects the two-parallel form. The azimuth is not taken over, as no formula of
// this cone uses one.
void CProjectionLambert::ApplyCatalogueParameters(const NationalGridParameters& parameters)
{
    m_dFalseEasting = parameters.dFalseEasting;
    m_dFalseNorthing = parameters.dFalseNorthing;
    m_dCentralMeridian = parameters.dCentralMeridian;
    m_dScaleFactor = parameters.dScaleFactor;
    m_dOriginLatitude = parameters.dOriginLatitude;
    m_dStandardParallel1 = parameters.dStandardParallel1;
    m_dStandardParallel2 = parameters.dStandardParallel2;
    m_dUnitFactor = parameters.dUnitFactor;
}
