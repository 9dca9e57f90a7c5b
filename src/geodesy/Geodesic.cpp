// Vincenty's solutions on the ellipsoid, the distances, bearings and destinations built on them, and angle arithmetic.

#include "geodesy/Geodesic.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesic/GeodesicSolver.h"
#include "geodesy/Locations.h"
#include "geodesy/MagneticModel.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/Units.h"
#include "projections/Projection.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The formulae and the names are those of Geodesic.h, on a fixed ellipsoid whatever the display
// datum.
constexpr double kSemiMajorAxis = 6378137.0;
constexpr double kFlattening = 0.0033528106811836675;
// The ratio of the polar to the equatorial radius, about 0.99665. It turns a latitude's tangent
// into that of the reduced latitude, and kSemiMajorAxis * kR is the polar radius in metres.
constexpr double kR = 1.0 - kFlattening;
// In radians on the ellipsoid, so about 0.3 micrometres on the ground. Both iterations stop when
// two passes in a row differ by no more than this.
constexpr double kConvergence = 5e-14;
// When these run out without settling, SolveInverse turns to SolveInverseGeodesic.
constexpr int kInversePasses = 39;
// The direct solution converges in a few passes up to half the circumference.
constexpr int kDirectPasses = 100;
// Set as the distance when a point does not belong to a segment. It is far above any real distance
// in radians, which is at most pi on the sphere, so a search for the smallest distance passes it
// over.
constexpr double kNotOnSegment = 999999999.9;

// Null means there is no default projection. The atomic covers the pointer to the source only, not
// the projection the source hands out.
std::atomic<DefaultProjectionSource> g_defaultProjectionSource{nullptr};

// An exact comparison without tolerance, so longitudes 180 and -180 count as different. The
// callers need it before the inverse solution, where identical ends lead to 0 / 0.
bool SamePosition(double dLat1, double dLon1, double dLat2, double dLon2)
{
    return dLat1 == dLat2 && dLon1 == dLon2;
}

// The series terms shared by both solutions.
void SeriesTerms(double c2a, double& c, double& d)
{
    // c2a is the squared cosine of the path's azimuth at the equator. For a path along the equator
    // it is 0, which makes x 0, c 1 and d 0, so the corrections vanish.
    double x = std::sqrt((1.0 / (kR * kR) - 1.0) * c2a + 1.0) + 1.0;
    x = (x - 2.0) / x;
    c = (x * x / 4.0 + 1.0) / (1.0 - x);
    d = (0.375 * x * x - 1.0) * x;
}

double LongitudeCorrection(double c2a)
{
    // The share by which the longitude difference on the auxiliary sphere is corrected; it is 0
    // for c2a = 0, a path along the equator.
    return ((4.0 - 3.0 * c2a) * kFlattening + 4.0) * c2a * kFlattening / 16.0;
}

// Latitude clamped, longitude wrapped; true when the longitude was outside -180 ... 180.
bool SettleDestination(double dLat, double dLon, double* pLat, double* pLon)
{
    ClampValue(&dLat, -90.0, 90.0);
    const bool bWrapped = dLon < -180.0 || dLon > 180.0;
    // Exactly 180 and -180 stay as they are and do not count as wrapped. A longitude of 190
    // becomes -170 and the result is true.
    if (bWrapped)
        dLon = std::remainder(dLon, 360.0);
    *pLat = dLat;
    *pLon = dLon;
    return bWrapped;
}

double CustomDeclination()
{
    // Before the application object exists, the value comes straight from the stored setting, with
    // 0 as its default.
    if (g_pApp)
        return g_pApp->GetPreferences().GetCustomDeclination();
    return GetSettingDouble(_T("Units"), _T("Custom Declination"), 0.0);
}

} // namespace

namespace {

// tan, cos and sin of the reduced latitude, which depend on one end only.
struct ReducedLatitude
{
    double tu;
    double cu;
    double su;
};

ReducedLatitude Reduce(double dLat)
{
    ReducedLatitude r;
    // At a pole the cosine of the rounded pi / 2 is tiny but not zero, so tu is huge yet finite,
    // cu is nearly 0 and su nearly 1 in size. No special case is needed.
    r.tu = kR * std::sin(dLat) / std::cos(dLat);
    r.cu = 1.0 / std::sqrt(r.tu * r.tu + 1.0);
    r.su = r.cu * r.tu;
    return r;
}

// The inverse solution from the reduced latitudes; the azimuths only when asked for, so a
// distance alone spares their two arc tangents. Every value is computed as VincentyInverse
// always computed it, so both forms give the same bits.
template <bool bAzimuths>
void SolveInverse(double dLat1, double dLon1, const ReducedLatitude& r1, double dLat2, double dLon2,
                  const ReducedLatitude& r2, double* pForwardAzimuth, double* pBackAzimuth, double* pDistance)
{
    // These start as the tangents of the reduced latitudes. The loop then reuses them for the two
    // components of the sine of the angular distance, and the forward azimuth is read from those,
    // so their order of use matters.
    double tu1 = r1.tu;
    double tu2 = r2.tu;
    const double cu1 = r1.cu;
    const double su1 = r1.su;
    const double cu2 = r2.cu;
    const double s = cu1 * cu2;
    const double baz = s * tu2;
    const double faz = baz * tu1;
    // x is the longitude difference on the auxiliary sphere. It starts as the true difference and
    // each pass corrects it.
    double x = dLon2 - dLon1;

    double sx = 0, cx = 0, sy = 0, cy = 0, y = 0, c2a = 0, cz = 0, e = 0;
    bool bConverged = false;
    for (int nPass = 0; nPass < kInversePasses && !bConverged; ++nPass) {
        sx = std::sin(x);
        cx = std::cos(x);
        tu1 = cu2 * sx;
        tu2 = baz - su1 * cu2 * cx;
        sy = std::sqrt(tu1 * tu1 + tu2 * tu2);
        cy = s * cx + faz;
        y = std::atan2(sy, cy);
        // The sine of the azimuth at the equator. If sy is 0 this is not a number, the convergence
        // test then stays false, and the fallback below takes over.
        const double sa = s * sx / sy;
        c2a = 1.0 - sa * sa;
        cz = 2.0 * faz;
        // On the equator c2a is 0 and the division would fail; cz then keeps 2 * faz, which is 0
        // there.
        if (c2a > 0.0)
            cz = cy - cz / c2a;
        e = 2.0 * cz * cz - 1.0;
        const double c = LongitudeCorrection(c2a);
        const double d = x;
        // Each pass adds the correction to the true difference again, not to the previous x. On
        // the equator with a difference of 1 radian, x goes 1, 1.0033528, 1.0033641, the change
        // shrinking by the flattening each time, and the sixth pass settles.
        x = (1.0 - c) * ((e * cy * c + cz) * sy * c + y) * sa * kFlattening + dLon2 - dLon1;
        bConverged = std::fabs(d - x) <= kConvergence;
    }
    // The last pass of an unsettled iteration can be far off (nearly antipodal points): the
    // answer then comes from a solution that converges everywhere, on the same ellipsoid.
    double dMeters = 0, dAzimuth1 = 0, dAzimuth2 = 0;
    // This solver takes degrees, while the rest of the function works in radians. If it reports
    // failure too, control falls through and the values of the last pass are used.
    if (!bConverged &&
        SolveInverseGeodesic(kSemiMajorAxis, kFlattening, RadiansToDegrees(dLat1), RadiansToDegrees(dLon1),
                             RadiansToDegrees(dLat2), RadiansToDegrees(dLon2), &dMeters, &dAzimuth1, &dAzimuth2)) {
        // Half a turn is added to the azimuth at the second point, as in the ordinary branch
        // below, so both give the direction back to the first point.
        if constexpr (bAzimuths) {
            *pForwardAzimuth = DegreesToRadians(dAzimuth1);
            *pBackAzimuth = DegreesToRadians(dAzimuth2) + kPi;
        }
        *pDistance = dMeters;
        return;
    }

    // The forward azimuth lies between -pi and pi and the back azimuth between 0 and 2 pi; callers
    // that need a bearing wrap it themselves. For a distance alone this block is not compiled, so
    // the azimuth pointers may be null.
    if constexpr (bAzimuths) {
        *pForwardAzimuth = std::atan2(tu1, tu2);
        *pBackAzimuth = std::atan2(cu1 * sx, baz * cx - su1 * cu2) + kPi;
    }
    double c = 0, d = 0;
    SeriesTerms(c2a, c, d);
    // The angular distance y less its series correction, scaled by c and the polar radius to
    // metres. A result that is not finite is given as 0.
    const double dDistance =
        ((((sy * sy * 4.0 - 3.0) * (1.0 - 2.0 * e) * cz * d / 6.0 - e * cy) * d / 4.0 + cz) * sy * d + y) * c *
        kSemiMajorAxis * kR;
    *pDistance = std::isfinite(dDistance) ? dDistance : 0.0;
}

} // namespace

void VincentyInverse(double dLat1, double dLon1, double dLat2, double dLon2, double* pForwardAzimuth,
                     double* pBackAzimuth, double* pDistance)
{
    // Angles go in and come out in radians, the distance in metres. Identical ends should be
    // sorted out by the caller, as GetDistance and GetBearing do.
    SolveInverse<true>(dLat1, dLon1, Reduce(dLat1), dLat2, dLon2, Reduce(dLat2), pForwardAzimuth, pBackAzimuth,
                       pDistance);
}

void VincentyDirect(double dLat1, double dLon1, double* pLat2, double* pLon2, double dForwardAzimuth,
                    double* pBackAzimuth, double dDistance)
{
    double tu = kR * std::sin(dLat1) / std::cos(dLat1);
    const double sf = std::sin(dForwardAzimuth);
    const double cf = std::cos(dForwardAzimuth);
    double baz = 0.0;
    // Twice the angle on the auxiliary sphere from the path's equator crossing to the start; the
    // loop adds y to it to find the middle of the path.
    if (cf != 0.0)
        baz = 2.0 * std::atan2(tu, cf);
    const double cu = 1.0 / std::sqrt(tu * tu + 1.0);
    const double su = tu * cu;
    // The sine of the azimuth at the equator, which is the same along the whole path.
    const double sa = cu * sf;
    const double c2a = 1.0 - sa * sa;
    double c = 0, d = 0;
    SeriesTerms(c2a, c, d);
    // From here tu is the uncorrected angular distance. It is both the first estimate of y and the
    // fixed term each pass corrects, so it must not change in the loop.
    tu = dDistance / (kR * kSemiMajorAxis * c);
    double y = tu;

    double sy = 0, cy = 0, cz = 0, e = 0;
    for (int nPass = 0; nPass < kDirectPasses; ++nPass) {
        sy = std::sin(y);
        cy = std::cos(y);
        cz = std::cos(baz + y);
        e = 2.0 * cz * cz - 1.0;
        // c holds the previous estimate here, only for the convergence test; it gets its longitude
        // correction after the loop. A distance of 0 settles in the first pass.
        c = y;
        y = (((sy * sy * 4.0 - 3.0) * (2.0 * e - 1.0) * cz * d / 6.0 + e * cy) * d / 4.0 - cz) * sy * d + tu;
        if (std::fabs(y - c) <= kConvergence)
            break;
    }

    // baz is reused: it is now the cosine part of the azimuth at the destination, needed for both
    // the latitude and the back azimuth.
    baz = cu * cy * cf - su * sy;
    *pLat2 = std::atan2(su * cy + cu * sy * cf, kR * std::sqrt(sa * sa + baz * baz));
    // The longitude change on the auxiliary sphere. The result built from it is not wrapped and
    // can pass 180 degrees; GetDestinationPoint leaves that to SettleDestination.
    const double x = std::atan2(sy * sf, cu * cy - su * sy * cf);
    c = LongitudeCorrection(c2a);
    *pLon2 = dLon1 + x - (1.0 - c) * ((e * cy * c + cz) * sy * c + y) * sa * kFlattening;
    *pBackAzimuth = std::atan2(sa, baz) + kPi;
}

double GetDistance(double dLat1, double dLon1, double dLat2, double dLon2)
{
    // Positions are in degrees, the result is in radians.
    if (SamePosition(dLat1, dLon1, dLat2, dLon2))
        return 0.0;
    double dForward = 0, dBack = 0, dMeters = 0;
    VincentyInverse(DegreesToRadians(dLat1), DegreesToRadians(dLon1), DegreesToRadians(dLat2), DegreesToRadians(dLon2),
                    &dForward, &dBack, &dMeters);
    return MetersToRadians(dMeters);
}

double Get3DDistance(double dLat1, double dLon1, double dEle1, double dLat2, double dLon2, double dEle2)
{
    const double dDistance = GetDistance(dLat1, dLon1, dLat2, dLon2);
    // Without the preference, or when either elevation is missing, the distance is the flat one
    // rather than one with a guessed climb.
    if (!Uses3DDistance() || IsNoValue(dEle1) || IsNoValue(dEle2))
        return dDistance;
    // The climb is brought from metres to the unit of dDistance, so that the two squares can be
    // added.
    const double dClimb = MetersToRadians(dEle1 - dEle2);
    return std::sqrt(dDistance * dDistance + dClimb * dClimb);
}

bool Uses3DDistance()
{
    return GetUnitsPreference(_T("3D Distance")) != 0;
}

double Get3DDistance(double dLat1, double dLon1, double dEle1, double dLat2, double dLon2, double dEle2,
                     bool b3DDistance)
{
    // The same calculation with the preference passed in, so a caller with many distances can ask
    // Uses3DDistance once.
    const double dDistance = GetDistance(dLat1, dLon1, dLat2, dLon2);
    if (!b3DDistance || IsNoValue(dEle1) || IsNoValue(dEle2))
        return dDistance;
    const double dClimb = MetersToRadians(dEle1 - dEle2);
    return std::sqrt(dDistance * dDistance + dClimb * dClimb);
}

CGeodesicPosition::CGeodesicPosition(double dLatitude, double dLongitude)
    : m_dLatitude(dLatitude), m_dLongitude(dLongitude), m_dLat(DegreesToRadians(dLatitude)),
      m_dLon(DegreesToRadians(dLongitude))
{
    // The values that depend on one end are worked out once here, so repeated distances from a
    // position skip them. The degrees are kept as well, for the exact comparison in GetDistance.
    const ReducedLatitude r = Reduce(m_dLat);
    m_tu = r.tu;
    m_cu = r.cu;
    m_su = r.su;
}

double GetDistance(const CGeodesicPosition& a, const CGeodesicPosition& b)
{
    if (SamePosition(a.m_dLatitude, a.m_dLongitude, b.m_dLatitude, b.m_dLongitude))
        return 0.0;
    double dMeters = 0;
    // The null azimuths are never written, since the distance-only form leaves that code out.
    SolveInverse<false>(a.m_dLat, a.m_dLon, {a.m_tu, a.m_cu, a.m_su}, b.m_dLat, b.m_dLon, {b.m_tu, b.m_cu, b.m_su},
                        nullptr, nullptr, &dMeters);
    return MetersToRadians(dMeters);
}

double Get3DDistance(const CGeodesicPosition& a, double dEle1, const CGeodesicPosition& b, double dEle2,
                     bool b3DDistance)
{
    const double dDistance = GetDistance(a, b);
    if (!b3DDistance || IsNoValue(dEle1) || IsNoValue(dEle2))
        return dDistance;
    const double dClimb = MetersToRadians(dEle1 - dEle2);
    return std::sqrt(dDistance * dDistance + dClimb * dClimb);
}

double GetGreatCircleDistance(double dLat1, double dLon1, double dLat2, double dLon2)
{
    if (SamePosition(dLat1, dLon1, dLat2, dLon2))
        return 0.0;
    const double phi1 = DegreesToRadians(dLat1);
    const double phi2 = DegreesToRadians(dLat2);
    const double sinHalfLat = std::sin((phi1 - phi2) / 2.0);
    const double sinHalfLon = std::sin(DegreesToRadians(dLon1 - dLon2) / 2.0);
    // The haversine form keeps its precision for points close together, where an arc cosine would
    // lose it. The result is an angle in radians on a sphere.
    const double h = sinHalfLat * sinHalfLat + std::cos(phi1) * std::cos(phi2) * sinHalfLon * sinHalfLon;
    // Rounding can carry h just past 1 for antipodal points.
    return 2.0 * std::asin(std::min(1.0, std::sqrt(h)));
}

double GetBearing(double dLat1, double dLon1, double dLat2, double dLon2, int nBearingType)
{
    if (SamePosition(dLat1, dLon1, dLat2, dLon2))
        return 0.0;
    double dForward = 0, dBack = 0, dMeters = 0;
    VincentyInverse(DegreesToRadians(dLat1), DegreesToRadians(dLon1), DegreesToRadians(dLat2), DegreesToRadians(dLon2),
                    &dForward, &dBack, &dMeters);
    // A westward azimuth of -pi / 2 becomes 3 pi / 2.
    const double dBearing = WrapIntoRange(dForward, kTwoPi);
    if (nBearingType == BEARING_TRUE)
        return dBearing;
    // The declination is taken at the first point, in degrees. A true bearing of 10 with a
    // declination of 15 gives 355.
    return SubtractAngles(dBearing, DegreesToRadians(GetDeclinationForBearingType(dLat1, dLon1, nBearingType)));
}

double GetGreatCircleBearing(double dLat1, double dLon1, double dLat2, double dLon2)
{
    if (SamePosition(dLat1, dLon1, dLat2, dLon2))
        return 0.0;
    const double phi1 = DegreesToRadians(dLat1);
    const double phi2 = DegreesToRadians(dLat2);
    const double dLambda = DegreesToRadians(dLon2 - dLon1);
    const double dBearing =
        std::atan2(std::sin(dLambda) * std::cos(phi2),
                   std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(dLambda));
    return WrapIntoRange(dBearing, kTwoPi);
}

bool GetDestinationPoint(double dLat, double dLon, double dBearing, double dDistance, double* pLat, double* pLon)
{
    // The position is in degrees, but the bearing and the distance are in radians. The result
    // tells whether the longitude was wrapped, not whether the call succeeded.
    double dLat2 = 0, dLon2 = 0, dBack = 0;
    VincentyDirect(DegreesToRadians(dLat), DegreesToRadians(dLon), &dLat2, &dLon2, dBearing, &dBack,
                   RadiansToMeters(dDistance));
    return SettleDestination(RadiansToDegrees(dLat2), RadiansToDegrees(dLon2), pLat, pLon);
}

bool GetGreatCircleDestination(double dLat, double dLon, double dBearing, double dDistance, double* pLat, double* pLon)
{
    const double phi1 = DegreesToRadians(dLat);
    const double phi2 =
        std::asin(std::sin(phi1) * std::cos(dDistance) + std::cos(phi1) * std::sin(dDistance) * std::cos(dBearing));
    // atan2 keeps the quadrant of the longitude change, which an asin form loses on long or
    // high-latitude paths.
    const double dLambda = std::atan2(std::sin(dBearing) * std::sin(dDistance) * std::cos(phi1),
                                      std::cos(dDistance) - std::sin(phi1) * std::sin(phi2));
    return SettleDestination(RadiansToDegrees(phi2), dLon + RadiansToDegrees(dLambda), pLat, pLon);
}

void OffsetPointByXY(double dLat, double dLon, double dRotation, double dEast, double dNorth, double* pLat,
                     double* pLon)
{
    const double dDistance = std::sqrt(dEast * dEast + dNorth * dNorth);
    // Turns the mathematical angle, counted from east against the clock, into a bearing from
    // north: pure east gives pi / 2, pure north 0. A positive rotation turns clockwise.
    const double dBearing = kPi / 2.0 - std::atan2(dNorth, dEast) + dRotation;
    GetDestinationPoint(dLat, dLon, dBearing, dDistance, pLat, pLon);
}

void RotatePointAboutCenter(double dCenterLat, double dCenterLon, double dAngle, double* pLat, double* pLon)
{
    // The distance and the bearing must both be read before the last call, which overwrites the
    // point they come from.
    const double dDistance = GetDistance(dCenterLat, dCenterLon, *pLat, *pLon);
    const double dBearing = GetBearing(dCenterLat, dCenterLon, *pLat, *pLon, BEARING_TRUE) + dAngle;
    GetDestinationPoint(dCenterLat, dCenterLon, dBearing, dDistance, pLat, pLon);
}

bool ProjectPointOntoSegment(double dLat, double dLon, double dStartLat, double dStartLon, double dStartAlong,
                             bool bAllowBeforeStart, double dEndLat, double dEndLon, double dEndAlong,
                             double dTolerance, double* pAlong, double* pDistance)
{
    const double dStartToPoint = GetGreatCircleDistance(dStartLat, dStartLon, dLat, dLon);
    const double dEndToPoint = GetGreatCircleDistance(dEndLat, dEndLon, dLat, dLon);
    const double dLength = GetGreatCircleDistance(dStartLat, dStartLon, dEndLat, dEndLon);

    // A repeated track point makes a segment without length or direction: its one position
    // is the start.
    if (dLength == 0.0) {
        *pAlong = dStartAlong;
        *pDistance = dStartToPoint;
        return true;
    }

    // The share comes from the distance between start and point, not from a perpendicular foot.
    // With a length of 10, a distance of 4 and values of 100 and 200 along the track, it is 0.4
    // and the result 140; beyond the end it stays at 1.
    double dFraction = dStartToPoint / dLength;
    ClampValue(&dFraction, 0.0, 1.0);
    const double dShare = dFraction * (dEndAlong - dStartAlong);
    const double dRelative = SubtractAngles(GetGreatCircleBearing(dStartLat, dStartLon, dEndLat, dEndLon),
                                            GetGreatCircleBearing(dStartLat, dStartLon, dLat, dLon));

    // The relative angle is between 0 and 2 pi, so under a quarter turn to either side means the
    // point lies ahead of the start.
    if (dRelative < kPi / 2.0 || dRelative > 3.0 * kPi / 2.0) {
        // Within half the tolerance of an end, the nearer end itself is the answer.
        if (dStartToPoint < dTolerance / 2.0 && dEndToPoint > dStartToPoint) {
            *pAlong = dStartAlong;
            *pDistance = dStartToPoint;
        } else if (dEndToPoint < dTolerance / 2.0 && dEndToPoint < dStartToPoint) {
            *pAlong = dEndAlong;
            *pDistance = dEndToPoint;
        } else {
            *pAlong = dStartAlong + dShare;
            const double dFootLat = dStartLat + dFraction * (dEndLat - dStartLat);
            const double dFootLon = dStartLon + dFraction * (dEndLon - dStartLon);
            *pDistance = GetGreatCircleDistance(dFootLat, dFootLon, dLat, dLon);
        }
        return true;
    }

    // A point behind the start is accepted only on request, and only when the start is its nearer
    // end.
    if (bAllowBeforeStart && dEndToPoint > dStartToPoint) {
        *pAlong = dStartAlong;
        *pDistance = dStartToPoint;
        return true;
    }
    *pAlong = 0.0;
    *pDistance = kNotOnSegment;
    return false;
}

bool IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, double* pX,
                         double* pY)
{
    // Moves the centre of the circle to the origin, which the formulae below assume; the centre is
    // added back to the result.
    x1 -= cx;
    y1 -= cy;
    x2 -= cx;
    y2 -= cy;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double dr2 = dx * dx + dy * dy;
    const double D = x1 * y2 - x2 * y1;
    const double dDiscriminant = r * r * dr2 - D * D;
    // Covers a line that misses or only touches the circle, and two equal points, where dr2 is 0
    // and would be divided by below. The outputs are then left untouched.
    if (!(dDiscriminant > 0.0))
        return false;

    const double dRoot = std::sqrt(dDiscriminant);
    const double sgn = dy < 0.0 ? -1.0 : 1.0;
    const double xPlus = (D * dy + sgn * dx * dRoot) / dr2;
    const double yPlus = (-D * dx + std::fabs(dy) * dRoot) / dr2;
    const double xMinus = (D * dy - sgn * dx * dRoot) / dr2;
    const double yMinus = (-D * dx - std::fabs(dy) * dRoot) / dr2;

    bool bSecond = false;
    // Picks the intersection farther along the direction from the first point to the second. From
    // (-5, 0) to (5, 0) with radius 3 at the origin, the shares are 0.8 for x = 3 and 0.2 for x =
    // -3, so 3 is taken. A vertical line is decided by the sign of dy.
    if (dx != 0.0)
        bSecond = (xMinus - x1) / dx > (xPlus - x1) / dx;
    else
        bSecond = !(dy > 0.0);
    *pX = (bSecond ? xMinus : xPlus) + cx;
    *pY = (bSecond ? yMinus : yPlus) + cy;
    return true;
}

double NormalizeAngle(double a)
{
    a = std::fmod(a, kTwoPi);
    if (a < 0.0)
        a += kTwoPi;
    // Adding a full turn to a tiny negative angle can round to exactly 2 pi, which would break the
    // promise that the result is below it.
    return a >= kTwoPi ? 0.0 : a;
}

double WrapIntoRange(double a, double dLimit)
{
    if (!(dLimit > 0.0))
        return a;
    // Unlike NormalizeAngle, this keeps the limit itself: with a limit of 360, both 360 and 720
    // give 360, while -720 gives 0.
    if (a > dLimit) {
        a = std::fmod(a, dLimit);
        return a == 0.0 ? dLimit : a;
    }
    if (a < 0.0) {
        a = std::fmod(a, dLimit);
        // Adding 0.0 turns the negative zero that fmod gives for a negative multiple into a plain
        // zero.
        return a < 0.0 ? a + dLimit : a + 0.0;
    }
    return a;
}

double AddAngles(double a, double b)
{
    return NormalizeAngle(NormalizeAngle(a) + NormalizeAngle(b));
}

double SubtractAngles(double a, double b)
{
    // In degrees, 10 less 350 gives 20.
    return NormalizeAngle(NormalizeAngle(a) - NormalizeAngle(b));
}

double GetAngleDifference(double a, double b)
{
    // The shorter signed turn from a to b: from 350 to 10 degrees the raw difference of -340
    // becomes 20. An exact half turn keeps its sign, so swapping the arguments swaps it.
    double dTurn = NormalizeAngle(b) - NormalizeAngle(a);
    if (dTurn < -kPi)
        dTurn += kTwoPi;
    else if (dTurn > kPi)
        dTurn -= kTwoPi;
    return dTurn;
}

double GetMidAngle(double a, double b)
{
    a = NormalizeAngle(a);
    b = NormalizeAngle(b);
    // The middle is that of the clockwise way from a to b, so the order counts: 350 and 10 degrees
    // give 0, but 10 and 350 give 180.
    if (a > b)
        b += kTwoPi;
    return NormalizeAngle((a + b) / 2.0);
}

double GetDeclinationForBearingType(double dLat, double dLon, int nBearingType)
{
    switch (nBearingType) {
    case BEARING_MAGNETIC:
        return GetMagneticDeclination(dLat, dLon, 0.0, 0.0, __FILE__, __LINE__);
    case BEARING_GRID:
        return GetGridConvergence(dLat, dLon, nullptr);
    case BEARING_CUSTOM:
        return CustomDeclination();
    // A true bearing, and any unknown type, needs no correction.
    default:
        return 0.0;
    }
}

double GetGridConvergence(double dLat, double dLon, CProjection* pProjection)
{
    CString strMessage;
    if (!ValidateLatLon(dLat, dLon, strMessage, __FILE__, __LINE__)) {
        ReportFatalError(0, __FILE__, __LINE__, strMessage);
        return 0.0;
    }
    // The default projection is only borrowed: nothing here deletes it. There may be none, hence
    // the second test.
    if (!pProjection) {
        pProjection = GetDefaultProjection();
    }
    if (!pProjection || pProjection->GetProjectionCode() == LocationCode("equi"))
        return 0.0;

    double x = 0, y = 0;
    if (pProjection->FromLatLonCode(dLat, dLon, x, y) != 0)
        return 0.0;
    // A point 1000 grid units up the grid's own north.
    double dNorthLat = 0, dNorthLon = 0;
    CString strError;
    if (!pProjection->ToLatLon(x, y + 1000.0, dNorthLat, dNorthLon, strError))
        return 0.0;
    double dConvergence = RadiansToDegrees(GetBearing(dLat, dLon, dNorthLat, dNorthLon, BEARING_TRUE));
    // A bearing of 359.5 becomes a convergence of -0.5, so grid north west of true north is
    // negative.
    if (dConvergence > 180.0)
        dConvergence -= 360.0;
    return dConvergence;
}

DefaultProjectionSource SetDefaultProjectionSource(DefaultProjectionSource source)
{
    // Gives back the previous source, so a caller can restore it later.
    return g_defaultProjectionSource.exchange(source);
}

CProjection* GetDefaultProjection()
{
    // Loaded once, so the pointer tested is also the one called, even if another thread swaps the
    // source in between.
    const DefaultProjectionSource source = g_defaultProjectionSource.load();
    return source ? source() : nullptr;
}
