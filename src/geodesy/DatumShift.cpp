// The shifts between a datum and WGS 84: Molodensky's formulae for three-parameter datums,
// geocentric Helmert shifts for seven-parameter datums and near the poles, and the fixed
// WGS 72 formula.

#include "geodesy/Datum.h"

#include "foundation/MathConstants.h"

#include <cmath>

namespace {
// 89.75 degrees: beyond it Molodensky's formulae lose accuracy. Rounded as 89.75 * pi / 180,
// a last bit above DegreesToRadians(89.75).
constexpr double kMolodenskyLatitudeLimit = 89.75 * kPi / 180.0;
constexpr double kWGS84A = 6378137.0;
constexpr double kWGS84F = 1.0 / 298.257223563;
constexpr double kWGS72A = 6378135.0;
constexpr double kWGS72F = 1.0 / 298.26;
constexpr double kRadiansPerArcSecond = kRadiansPerDegree / 3600.0;
constexpr double kArcSecondsPerRadian = 206264.8062471;
constexpr double kWGS72LongitudeShift = 2.685867793346782e-6; // 0.554 arc-seconds
// Cosine of 67.5 degrees, the latitude at which GeocentricToGeodetic changes its height formula.
constexpr double kCos67p5 = 0.3826834323650898;

// The ellipsoid that both geocentric conversions read. The four values belong together, so they
// are changed through SetGeocentricEllipsoid and not singly; until its first call a thread works
// on WGS 84.
struct GeocentricEllipsoid
{
    double a = kWGS84A;
    double f = kWGS84F;
    // First eccentricity squared, 2f - f * f, about 0.00669438 for WGS 84. The second, ep2, equals
    // e2 / (1 - e2), about 0.00673950.
    double e2 = 2 * kWGS84F - kWGS84F * kWGS84F;
    double ep2 = 1.0 / (1.0 - (2 * kWGS84F - kWGS84F * kWGS84F)) - 1.0;
};

// Per thread, so that shifts may run on any thread.
thread_local GeocentricEllipsoid t_ellipsoid;

// Longitudes from -pi to 2 pi pass, so that both the -180 to 180 and the 0 to 360 degree
// conventions are accepted.
int RangeFlags(double dLat, double dLon)
{
    int nFlags = 0;
    if (dLat < -kPi / 2 || dLat > kPi / 2)
        nFlags |= kDatumLatitudeError;
    if (dLon < -kPi || dLon > kTwoPi)
        nFlags |= kDatumLongitudeError;
    return nFlags;
}

// Rotations and scale have no place in Molodensky's formulae, so a seven-parameter datum takes the
// geocentric path at every latitude; a three-parameter one takes it just near the poles.
bool NeedsGeocentricPath(const CDatum& datum, double dLat)
{
    return datum.m_nKind == kDatumSevenParameter || dLat < -kMolodenskyLatitudeLimit || dLat > kMolodenskyLatitudeLimit;
}
} // namespace

int SetEllipsoidWGS84(double& a, double& f)
{
    a = kWGS84A;
    f = kWGS84F;
    return 0;
}

int SetEllipsoidWGS72(double& a, double& f)
{
    a = kWGS72A;
    f = kWGS72F;
    return 0;
}

// Makes an ellipsoid current for the calling thread. A refused one returns its flags and leaves
// the previous ellipsoid in force, so callers check the result before converting.
int SetGeocentricEllipsoid(double a, double f)
{
    int nFlags = 0;
    if (a <= 0)
        nFlags |= kGeocentricAxisError;
    // With f = 0 this is infinite in IEEE arithmetic, so a perfect sphere falls outside the range
    // below and is refused.
    const double dInverseFlattening = 1.0 / f;
    // Written as a negated range so that a NaN, which fails both comparisons, is refused as well.
    if (!(dInverseFlattening >= 250 && dInverseFlattening <= 350))
        nFlags |= kGeocentricFlatteningError;
    if (nFlags != 0)
        return nFlags;
    t_ellipsoid.a = a;
    t_ellipsoid.f = f;
    t_ellipsoid.e2 = 2 * f - f * f;
    t_ellipsoid.ep2 = 1.0 / (1.0 - t_ellipsoid.e2) - 1.0;
    return 0;
}

// Works on the ellipsoid last set on this thread, so SetGeocentricEllipsoid must come first. The
// outputs are untouched when a flag is returned.
int GeodeticToGeocentric(double dLat, double dLon, double dHeight, double* pX, double* pY, double* pZ)
{
    int nFlags = 0;
    if (dLat < -kPi / 2 || dLat > kPi / 2)
        nFlags |= kGeocentricLatitudeError;
    if (dLon < -kPi || dLon > kTwoPi)
        nFlags |= kGeocentricLongitudeError;
    if (nFlags != 0)
        return nFlags;
    // Brings the 0 to 360 degree convention to -180 to 180: 270 degrees becomes -90.
    if (dLon > kPi)
        dLon -= kTwoPi;
    const GeocentricEllipsoid& ell = t_ellipsoid;
    const double dSinLat = std::sin(dLat);
    // Radius of curvature in the prime vertical: a at the equator, growing to a / sqrt(1 - e2) at
    // the poles, about 6399594 m for WGS 84.
    const double dRn = ell.a / std::sqrt(1.0 - ell.e2 * dSinLat * dSinLat);
    *pX = (dRn + dHeight) * std::cos(dLat) * std::cos(dLon);
    *pY = (dRn + dHeight) * std::cos(dLat) * std::sin(dLon);
    *pZ = (dRn * (1.0 - ell.e2) + dHeight) * dSinLat;
    return 0;
}

// Toms (1996): Bowring's method refined in one step, without iteration.
void GeocentricToGeodetic(double dX, double dY, double dZ, double* pLat, double* pLon, double* pHeight)
{
    const GeocentricEllipsoid& ell = t_ellipsoid;
    const double b = ell.a * (1.0 - ell.f);
    bool bOnAxis = false;
    double dAxisLatitude = 0;
    if (dX != 0)
        *pLon = std::atan2(dY, dX);
    else if (dY > 0)
        *pLon = kPi / 2;
    else if (dY < 0)
        *pLon = -kPi / 2;
    else {
        // On the polar axis the longitude is undefined and is given as 0; the sign of Z picks the
        // pole.
        bOnAxis = true;
        *pLon = 0;
        if (dZ > 0)
            dAxisLatitude = kPi / 2;
        else if (dZ < 0)
            dAxisLatitude = -kPi / 2;
        else {
            *pLat = kPi / 2;
            *pHeight = -b;
            // The centre of the ellipsoid has no direction at all. It is reported as lying b below
            // the north pole, and the return keeps it out of the divisions below, where dS0 would
            // be 0.
            return;
        }
    }
    // Distance from the polar axis. Together with Z it reduces the rest to a problem in the
    // meridian plane.
    const double dW = std::sqrt(dX * dX + dY * dY);
    const double dT0 = 1.0026 * dZ;
    const double dS0 = std::sqrt(dT0 * dT0 + dW * dW);
    // Sine and cosine of the estimated reduced latitude, which enter the correction terms below as
    // cubes.
    const double dSinB0 = dT0 / dS0;
    const double dCosB0 = dW / dS0;
    const double dT1 = dZ + b * ell.ep2 * dSinB0 * dSinB0 * dSinB0;
    const double dSum = dW - ell.a * ell.e2 * dCosB0 * dCosB0 * dCosB0;
    const double dS1 = std::sqrt(dT1 * dT1 + dSum * dSum);
    const double dSinLat = dT1 / dS1;
    const double dCosLat = dSum / dS1;
    const double dRn = ell.a / std::sqrt(1.0 - ell.e2 * dSinLat * dSinLat);
    // Up to 67.5 degrees the height comes from the distance to the axis. Nearer the poles that
    // would divide by a cosine close to 0, so Z and the sine are used instead. On the axis this
    // gives |Z| - b: with WGS 84 and Z 100 m beyond the pole, the height is 100 m.
    if (dCosLat >= kCos67p5)
        *pHeight = dW / dCosLat - dRn;
    else if (dCosLat <= -kCos67p5)
        *pHeight = dW / -dCosLat - dRn;
    else
        *pHeight = dZ / dSinLat + dRn * (ell.e2 - 1.0);
    *pLat = bOnAxis ? dAxisLatitude : std::atan(dSinLat / dCosLat);
}

// The ellipsoid a, f is the one shifted from; da and df are target minus source, and dx, dy, dz
// run in the same direction. Angles are in radians, lengths in the unit of a.
void MolodenskyShift(double a, double da, double f, double df, double dx, double dy, double dz, double dLat,
                     double dLon, double dHeight, double* pLat, double* pLon, double* pHeight)
{
    // Used for the sine and cosine only. The result is built on the caller's dLon, so a position
    // given as 0 to 360 degrees stays in that convention.
    const double dLonT = dLon > kPi ? dLon - kTwoPi : dLon;
    const double e2 = 2 * f - f * f;
    const double ep2 = e2 / (1.0 - e2);
    const double dSinLat = std::sin(dLat);
    const double dCosLat = std::cos(dLat);
    const double dSinLon = std::sin(dLonT);
    const double dCosLon = std::cos(dLonT);
    const double w2 = 1.0 - e2 * dSinLat * dSinLat;
    const double w = std::sqrt(w2);
    // M is the radius of curvature along the meridian and N the one across it. They turn metres
    // northwards and eastwards into angles.
    const double M = a * (1.0 - e2) / (w * w2);
    const double N = a / w;

    // The bracket is a displacement in metres, and dividing by the radius gives radians. On WGS 84
    // at the equator, dz = 100 m alone moves the latitude by 100 / 6335439, about 3.26
    // arc-seconds.
    const double dPhi =
        (dCosLat * dz - dSinLat * dCosLon * dx - dSinLat * dSinLon * dy + (e2 * dSinLat * dCosLat / w) * da +
         dSinLat * dCosLat * (2 * N + ep2 * M * dSinLat * dSinLat) * (1.0 - f) * df) /
        (M + dHeight);
    // The cosine in the divisor goes to 0 at the poles, one reason why callers take the geocentric
    // path beyond the latitude limit.
    const double dLambda = (-dSinLon * dx + dCosLon * dy) / ((N + dHeight) * dCosLat);
    const double dH = dCosLat * dCosLon * dx + dCosLat * dSinLon * dy + dSinLat * dz - w * da +
                      (a * (1.0 - f) / w) * dSinLat * dSinLat * df;

    // Wrapped just when it leaves the range from -pi to 2 pi that RangeFlags accepts, so a result
    // slightly above pi is left as it is.
    double dOutLon = dLon + dLambda;
    if (dOutLon > kTwoPi)
        dOutLon -= kTwoPi;
    if (dOutLon < -kPi)
        dOutLon += kTwoPi;
    *pLat = dLat + dPhi;
    *pLon = dOutLon;
    *pHeight = dHeight + dH;
}

void ShiftWGS72ToWGS84(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight)
{
    // Differences are WGS 84 minus WGS 72: da is 2 m and df about 3.121e-8. At the equator the
    // height changes by -2 + 1.4 = -0.6 m and the latitude by about 0.146 arc-seconds, worked out
    // in arc-seconds and then turned into radians.
    const double df = kWGS84F - kWGS72F;
    const double da = kWGS84A - kWGS72A;
    const double dSinLat = std::sin(dLat);
    *pLat = dLat + ((4.5 * std::cos(dLat)) / (kWGS72A * kRadiansPerArcSecond) +
                    (df * std::sin(2 * dLat)) / kRadiansPerArcSecond) /
                       kArcSecondsPerRadian;
    *pLon = dLon + kWGS72LongitudeShift;
    *pHeight = dHeight + 4.5 * dSinLat + kWGS72A * df * dSinLat * dSinLat - da + 1.4;
}

void ShiftWGS84ToWGS72(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight)
{
    // Differences and fixed terms all change sign against ShiftWGS72ToWGS84, so at the equator the
    // height rises by 0.6 m. The terms are evaluated at the WGS 84 position, which makes a round
    // trip very close but not exact.
    const double df = kWGS72F - kWGS84F;
    const double da = kWGS72A - kWGS84A;
    const double dSinLat = std::sin(dLat);
    *pLat = dLat + ((-4.5 * std::cos(dLat)) / (kWGS84A * kRadiansPerArcSecond) +
                    (df * std::sin(2 * dLat)) / kRadiansPerArcSecond) /
                       kArcSecondsPerRadian;
    *pLon = dLon - kWGS72LongitudeShift;
    *pHeight = dHeight - 4.5 * dSinLat + kWGS84A * df * dSinLat * dSinLat - da - 1.4;
}

namespace {
// nSign 1 shifts to WGS 84; -1 applies the small-angle inverse, evaluated on the WGS 84
// coordinates.
void GeocentricShift(const CDatum& datum, int nSign, double dX, double dY, double dZ, double* pX, double* pY,
                     double* pZ)
{
    switch (datum.m_nKind) {
    case kDatumThreeParameter:
        *pX = dX + nSign * datum.m_dx;
        *pY = dY + nSign * datum.m_dy;
        *pZ = dZ + nSign * datum.m_dz;
        break;
    // Rotations are in radians with the coordinate-frame sign, the form in which
    // DecodeDatumShiftParameters stores them. The products use the unshifted inputs, so no axis
    // sees the result of another.
    case kDatumSevenParameter:
        *pX = dX + nSign * (datum.m_dx + datum.m_rz * dY - datum.m_ry * dZ + datum.m_scale * dX);
        *pY = dY + nSign * (datum.m_dy - datum.m_rz * dX + datum.m_rx * dZ + datum.m_scale * dY);
        *pZ = dZ + nSign * (datum.m_dz + datum.m_ry * dX - datum.m_rx * dY + datum.m_scale * dZ);
        break;
    // The WGS 72 formula works on latitude and longitude, so the point goes to geodetic on the
    // source ellipsoid, is shifted and comes back on the target one. The thread's ellipsoid is
    // left at the target.
    case kDatumWGS72: {
        const bool bToWGS84 = nSign > 0;
        double dLat, dLon, dHeight;
        SetGeocentricEllipsoid(bToWGS84 ? kWGS72A : kWGS84A, bToWGS84 ? kWGS72F : kWGS84F);
        GeocentricToGeodetic(dX, dY, dZ, &dLat, &dLon, &dHeight);
        // The positions go in by value, so the same variables can take the results.
        if (bToWGS84)
            ShiftWGS72ToWGS84(dLat, dLon, dHeight, &dLat, &dLon, &dHeight);
        else
            ShiftWGS84ToWGS72(dLat, dLon, dHeight, &dLat, &dLon, &dHeight);
        SetGeocentricEllipsoid(bToWGS84 ? kWGS84A : kWGS72A, bToWGS84 ? kWGS84F : kWGS72F);
        GeodeticToGeocentric(dLat, dLon, dHeight, pX, pY, pZ);
        break;
    }
    default:
        *pX = dX;
        *pY = dY;
        *pZ = dZ;
        break;
    }
}
} // namespace

int CDatum::GeocentricShiftToWGS84(double dX, double dY, double dZ, double* pX, double* pY, double* pZ) const
{
    GeocentricShift(*this, 1, dX, dY, dZ, pX, pY, pZ);
    return 0;
}

int CDatum::GeocentricShiftFromWGS84(double dX, double dY, double dZ, double* pX, double* pY, double* pZ) const
{
    GeocentricShift(*this, -1, dX, dY, dZ, pX, pY, pZ);
    return 0;
}

namespace {
// One step after the other; the first refused step ends the shift, so that no step works
// on the outputs of a refused one and the outputs are written only on success.
int ShiftThroughGeocentric(const CDatum& datum, bool bToWGS84, double dLat, double dLon, double dHeight, double* pLat,
                           double* pLon, double* pHeight)
{
    const double dFromA = bToWGS84 ? datum.m_a : kWGS84A;
    const double dFromF = bToWGS84 ? datum.m_f : kWGS84F;
    const double dToA = bToWGS84 ? kWGS84A : datum.m_a;
    const double dToF = bToWGS84 ? kWGS84F : datum.m_f;
    // The source ellipsoid must be current for the first conversion and the target for the second,
    // hence the two calls. Either can refuse the datum's own axis or flattening.
    int nFlags = SetGeocentricEllipsoid(dFromA, dFromF);
    double dX, dY, dZ;
    if (nFlags == 0)
        nFlags = GeodeticToGeocentric(dLat, dLon, dHeight, &dX, &dY, &dZ);
    if (nFlags != 0)
        return nFlags;
    if (bToWGS84)
        datum.GeocentricShiftToWGS84(dX, dY, dZ, &dX, &dY, &dZ);
    else
        datum.GeocentricShiftFromWGS84(dX, dY, dZ, &dX, &dY, &dZ);
    // Set after the geocentric shift, because a shift may itself change the thread's ellipsoid.
    nFlags = SetGeocentricEllipsoid(dToA, dToF);
    if (nFlags == 0)
        GeocentricToGeodetic(dX, dY, dZ, pLat, pLon, pHeight);
    return nFlags;
}
} // namespace

// Identity and WGS 72 datums give a result even when a range flag is returned. The two parameter
// kinds write nothing for a position out of range, so callers must look at the flags before using
// the outputs.
int CDatum::ShiftToWGS84(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight) const
{
    int nFlags = RangeFlags(dLat, dLon);
    switch (m_nKind) {
    case kDatumIdentity:
        *pLat = dLat;
        *pLon = dLon;
        *pHeight = dHeight;
        break;
    case kDatumWGS72:
        ShiftWGS72ToWGS84(dLat, dLon, dHeight, pLat, pLon, pHeight);
        break;
    case kDatumThreeParameter:
    case kDatumSevenParameter:
        if (nFlags != 0)
            break;
        if (NeedsGeocentricPath(*this, dLat))
            nFlags |= ShiftThroughGeocentric(*this, true, dLat, dLon, dHeight, pLat, pLon, pHeight);
        else
            MolodenskyShift(m_a, kWGS84A - m_a, m_f, kWGS84F - m_f, m_dx, m_dy, m_dz, dLat, dLon, dHeight, pLat, pLon,
                            pHeight);
        break;
    // An unknown kind writes no outputs and adds no flag of its own.
    default:
        break;
    }
    return nFlags;
}

// Runs the same formulae from WGS 84 to the datum: da and df become datum minus WGS 84 and the
// offsets are negated. For an axis of 6378388 m, da is +251 here and -251 in ShiftToWGS84.
int CDatum::ShiftFromWGS84(double dLat, double dLon, double dHeight, double* pLat, double* pLon, double* pHeight) const
{
    int nFlags = RangeFlags(dLat, dLon);
    switch (m_nKind) {
    case kDatumIdentity:
        *pLat = dLat;
        *pLon = dLon;
        *pHeight = dHeight;
        break;
    case kDatumWGS72:
        ShiftWGS84ToWGS72(dLat, dLon, dHeight, pLat, pLon, pHeight);
        break;
    case kDatumThreeParameter:
    case kDatumSevenParameter:
        if (NeedsGeocentricPath(*this, dLat))
            nFlags |= ShiftThroughGeocentric(*this, false, dLat, dLon, dHeight, pLat, pLon, pHeight);
        else
            MolodenskyShift(kWGS84A, m_a - kWGS84A, kWGS84F, m_f - kWGS84F, -m_dx, -m_dy, -m_dz, dLat, dLon, dHeight,
                            pLat, pLon, pHeight);
        break;
    default:
        break;
    }
    return nFlags;
}
