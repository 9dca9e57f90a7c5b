/*
 * Checks distances, bearings, destinations, angle arithmetic, segment projection and line-circle
 * intersection, with GeographicLib as the reference for the geodesic results. The Vincenty
 * functions are called with radians and metres. The functions built around them take positions in
 * degrees and give distances as angles, so the tests multiply by the radius of the distance sphere
 * before comparing with metres. One table of point pairs feeds the inverse, distance, bearing and
 * prepared-position tests. Two fixtures put back the settings that their tests change, because
 * those settings outlive a single test.
 */
#include "geodesy/Geodesic.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/MagneticModel.h"
#include "geodesy/Units.h"
#include "projections/Projection.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

// Radius in metres that turns an angular distance into a length. One degree along the equator is
// 111319.49 m on the ellipsoid, so its distance is 111319.49 / 6366707.019, about 0.0174846 rad,
// slightly more than the 0.0174533 rad of a plain degree.
constexpr double kDistanceSphere = 6366707.019;
// The ellipsoid of the distance formulae: the GRS 80 flattening on the WGS 84 axis.
const GeographicLib::Geodesic kEllipsoid(6378137.0, 1.0 / 298.25722210088);
// Zero flattening makes this solver a pure sphere, the reference for the great circle functions.
const GeographicLib::Geodesic kSphere(kDistanceSphere, 0.0);

double Degrees(double dRadians)
{
    return dRadians * 180.0 / kPi;
}

double Radians(double dDegrees)
{
    return dDegrees * kPi / 180.0;
}

// Difference of two azimuths in degrees, across the 0/360 seam.
double AzimuthGap(double a, double b)
{
    // The remainder lies between -180 and 180, so 359.9 against 0.1 gives 0.2 and not 359.8. It
    // also makes -90 and 270 equal, which lets azimuths counted from -180 be compared with those
    // counted from 0.
    return std::fabs(std::remainder(a - b, 360.0));
}

// How far the gap between two azimuths moves the far end of a line of that length.
double SidewaysMeters(double dGapDegrees, double dMeters)
{
    // Arc length is angle in radians times radius. On a one centimetre line even a gap of 1 degree
    // moves the end by only 0.00017 m, so short lines are not failed for an azimuth that rounding
    // alone makes uncertain.
    return Radians(dGapDegrees) * dMeters;
}

// Start and end of a line, in degrees; the Vincenty calls need them converted to radians first.
struct Pair
{
    double lat1, lon1, lat2, lon2;
};

// Shared by several tests, so a new pair must satisfy the ellipsoid and the sphere checks alike.
// Nearly antipodal pairs have their own test below.
const Pair kPairs[] = {
    {0, 0, 0, 1},
    {38.889, -77.035, 48.8566, 2.3522},     // Washington to Paris
    {-33.8688, 151.2093, 51.4700, -0.4543}, // across most of the globe
    {64.1, -21.9, 64.2, -21.7},             // a short hop at high latitude
    {10, 179.5, 10.5, -179.5},              // across the antimeridian
    {-80, 0, 80, 0},                        // along a meridian
    {89.9, 0, 89.9, 180},                   // over the pole
    {45, 7, 45.0000001, 7.0000001},         // a centimetre
};

TEST(Vincenty, InverseAgreesWithGeographicLib)
{
    for (const Pair& p : kPairs) {
        double dForward = 0, dBack = 0, dMeters = 0;
        // Angles go in and come out in radians, while GeographicLib works in degrees; the distance
        // is in metres on both sides.
        VincentyInverse(Radians(p.lat1), Radians(p.lon1), Radians(p.lat2), Radians(p.lon2), &dForward, &dBack,
                        &dMeters);
        double s12 = 0, azi1 = 0, azi2 = 0;
        kEllipsoid.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
        EXPECT_NEAR(dMeters, s12, 1e-3) << p.lat1 << "," << p.lon1 << " to " << p.lat2 << "," << p.lon2;
        EXPECT_LT(SidewaysMeters(AzimuthGap(Degrees(dForward), azi1), s12), 1e-3) << p.lat2 << "," << p.lon2;
        // GeographicLib's second azimuth points onward along the line at its end. Half a turn more
        // makes it look back to the start, which is what the back azimuth means here.
        EXPECT_LT(SidewaysMeters(AzimuthGap(Degrees(dBack), azi2 + 180.0), s12), 1e-3) << p.lat2 << "," << p.lon2;
        // The two azimuths keep different ranges: the forward one runs from -pi to pi, the back
        // one from 0 to 2 pi. The gap checks above cannot see this, because they ignore whole
        // turns.
        EXPECT_GE(dForward, -kPi);
        EXPECT_LE(dForward, kPi);
        EXPECT_GE(dBack, 0.0);
        EXPECT_LE(dBack, 2 * kPi);
    }
}

TEST(Vincenty, InverseOfOnePointIsZero)
{
    // Starting from 1 shows that the distance is really written. The azimuths are not checked,
    // since a line without length has no direction.
    double dForward = 1, dBack = 1, dMeters = 1;
    VincentyInverse(0.5, 0.5, 0.5, 0.5, &dForward, &dBack, &dMeters);
    EXPECT_EQ(dMeters, 0.0);
}

// Within half a degree of each other's antipode the iteration mostly runs out of passes
// unsettled; settled or not, the answer must be the geodesic's.
TEST(Vincenty, NearlyAntipodalPairsAgreeWithGeographicLib)
{
    // Hand-picked pairs on the equator, across it, near a pole and away from the zero meridian;
    // the loops below add 2500 more.
    std::vector<Pair> pairs = {
        {0, 0, 0.5, 179.7}, {0, 0, 0, 179.7}, {-30, 0, 29.9, 179.8}, {89, 0, -89.2, 179.9}, {10, 20, -10.3, -160.1},
    };
    // The start latitude runs from -73.5 to 73.5. The end lies within 0.49 degrees of the mirrored
    // latitude and at a longitude from 179.50 to 179.99. As 13 and 50 share no factor, each row of
    // j uses each of the 50 longitude steps once, in mixed order.
    for (int i = 0; i < 50; ++i) {
        for (int j = 0; j < 50; ++j) {
            const double lat1 = -73.5 + 3.0 * i;
            pairs.push_back({lat1, 0, -lat1 - 0.49 + 0.02 * j, 179.99 - 0.01 * ((i * 7 + j * 13) % 50)});
        }
    }
    // Wrong pairs are counted and only the first is described, so a general failure gives one
    // readable message instead of thousands.
    int nWrong = 0;
    std::string strFirstWrong;
    for (const Pair& p : pairs) {
        double dForward = 0, dBack = 0, dMeters = 0;
        VincentyInverse(Radians(p.lat1), Radians(p.lon1), Radians(p.lat2), Radians(p.lon2), &dForward, &dBack,
                        &dMeters);
        double s12 = 0, azi1 = 0, azi2 = 0;
        kEllipsoid.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
        // These lines are all roughly 20000 km long, so the azimuths are compared directly as
        // angles. A gap of 1e-6 degrees is about 0.35 m sideways at that length, a wider limit
        // than the millimetre asked of the ordinary pairs.
        const bool bRight = std::fabs(dMeters - s12) <= 1e-3 && AzimuthGap(Degrees(dForward), azi1) < 1e-6 &&
                            AzimuthGap(Degrees(dBack), azi2 + 180.0) < 1e-6 && dForward >= -kPi && dForward <= kPi &&
                            dBack >= 0.0 && dBack <= 2 * kPi;
        // The counter rises only for a wrong pair, because && skips the right side otherwise, and
        // the comparison with the old count holds just once.
        if (!bRight && nWrong++ == 0)
            strFirstWrong = std::to_string(p.lat1) + "," + std::to_string(p.lon1) + " to " + std::to_string(p.lat2) +
                            "," + std::to_string(p.lon2) + ": " + std::to_string(dMeters) + " m instead of " +
                            std::to_string(s12) + ", azimuth " + std::to_string(Degrees(dForward)) + " instead of " +
                            std::to_string(azi1);
    }
    EXPECT_EQ(nWrong, 0) << "first: " << strFirstWrong;
}

TEST(Vincenty, DirectAgreesWithGeographicLib)
{
    struct Case
    {
        double lat, lon, azimuth, meters;
    };
    // Azimuths are in degrees and lengths in metres, from a single metre to 15000 km, with a due
    // north line and one that turns west.
    const Case kCases[] = {
        {0, 0, 90, 111319.49}, {38.889, -77.035, 51.5, 6000000}, {-45, 170, 120, 2500000},
        {60, 10, 0, 3000000},  {-10, -60, 200, 15000000},        {51.5, -0.1, 275, 1},
    };
    for (const Case& c : kCases) {
        double dLat2 = 0, dLon2 = 0, dBack = 0;
        // The two position outputs come before the azimuth, and the length is the last argument;
        // all are doubles or pointers to them, so the compiler will not notice swapped values of
        // the same kind.
        VincentyDirect(Radians(c.lat), Radians(c.lon), &dLat2, &dLon2, Radians(c.azimuth), &dBack, c.meters);
        double lat2 = 0, lon2 = 0, azi2 = 0;
        kEllipsoid.Direct(c.lat, c.lon, c.azimuth, c.meters, lat2, lon2, azi2);
        EXPECT_NEAR(Degrees(dLat2), lat2, 1e-8) << c.azimuth << " " << c.meters;
        // Longitudes a whole turn apart name the same meridian, so the remainder drops the turn.
        // The limit of 1e-8 degrees is about a millimetre on the ground.
        EXPECT_NEAR(std::remainder(Degrees(dLon2) - lon2, 360.0), 0.0, 1e-8) << c.azimuth << " " << c.meters;
        EXPECT_LT(AzimuthGap(Degrees(dBack), azi2 + 180.0), 1e-6) << c.azimuth << " " << c.meters;
    }
}

TEST(Vincenty, DirectEndsEvenWhenItCannotConverge)
{
    // A distance that is not a number never meets the convergence test; the pass bound ends it.
    double dLat2 = 0, dLon2 = 0, dBack = 0;
    VincentyDirect(0.5, 0.5, &dLat2, &dLon2, 1.0, &dBack, std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(dLat2));
}

TEST(Distances, AreAnglesOnTheDistanceSphere)
{
    // The equator is itself the geodesic between these points, so the expected length is simply
    // 6378137 * pi / 180.
    EXPECT_NEAR(GetDistance(0, 0, 0, 1) * kDistanceSphere, 111319.490793, 1e-5);
    for (const Pair& p : kPairs) {
        double s12 = 0;
        kEllipsoid.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12);
        EXPECT_NEAR(GetDistance(p.lat1, p.lon1, p.lat2, p.lon2) * kDistanceSphere, s12, 1e-3);
        // The sphere's answer overwrites s12, so the ellipsoid check has to come before this call.
        kSphere.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12);
        EXPECT_NEAR(GetGreatCircleDistance(p.lat1, p.lon1, p.lat2, p.lon2) * kDistanceSphere, s12, 1e-3);
    }
}

TEST(Distances, RepeatedPointsGiveZero)
{
    // Exact comparison is meant here: it refuses a tiny rounding residue and also a NaN, which
    // equals nothing.
    EXPECT_EQ(GetDistance(12.5, -3.25, 12.5, -3.25), 0.0);
    EXPECT_EQ(GetGreatCircleDistance(12.5, -3.25, 12.5, -3.25), 0.0);
    EXPECT_EQ(GetBearing(12.5, -3.25, 12.5, -3.25, BEARING_CUSTOM), 0.0);
    EXPECT_EQ(GetGreatCircleBearing(12.5, -3.25, 12.5, -3.25), 0.0);
}

TEST(Distances, AntipodesOnTheSphereAreHalfACircle)
{
    // The antipode has the negated latitude and a longitude half a turn away: 10, 20 becomes -10,
    // -160. The uneven latitude in the last pair brings rounding into play.
    const Pair kAntipodes[] = {{0, 0, 0, 180}, {10, 20, -10, -160}, {45.123456789, 7.1, -45.123456789, -172.9}};
    for (const Pair& p : kAntipodes) {
        const double d = GetGreatCircleDistance(p.lat1, p.lon1, p.lat2, p.lon2);
        // Rounding can push a sine or cosine just past 1 at this extreme, and an inverse function
        // would then return NaN. The limit below of 1e-7 rad is about 0.64 m.
        EXPECT_FALSE(std::isnan(d)) << p.lat1;
        EXPECT_NEAR(d, kPi, 1e-7) << p.lat1;
    }
}

// A track's legs are measured between prepared positions; users compare those lengths with
// single distances, so they must be the same numbers, also where the iteration gives up.
TEST(Distances, PreparedPositionsGiveTheSameBits)
{
    std::vector<Pair> pairs(std::begin(kPairs), std::end(kPairs));
    pairs.push_back({0, 0, 0.5, 179.7});    // nearly antipodal: the fallback solution
    pairs.push_back({-30, 0, 29.9, 179.8}); // the same
    pairs.push_back({45, 7, 45, 7});        // one position
    pairs.push_back({90, 0, 89.999, 45});   // from the pole
    pairs.push_back({45, 7.0000013, 45.000001, 7.0000026});
    // Adds 200 short steps like those of a track, from 85 south to about 84 north. Where i is a
    // multiple of 7 the latitude step is zero and the move is purely along the parallel.
    for (int i = 0; i < 200; ++i)
        pairs.push_back(
            {-85.0 + 0.85 * i, -179.0 + 1.79 * i, -85.0 + 0.85 * i + 1e-5 * (i % 7), -179.0 + 1.79 * i + 2e-5});
    for (const Pair& p : pairs) {
        const CGeodesicPosition a(p.lat1, p.lon1);
        const CGeodesicPosition b(p.lat2, p.lon2);
        // EXPECT_EQ on doubles allows no difference. Reordering the arithmetic in just one of the
        // two overloads can change the last bit and fail this.
        EXPECT_EQ(GetDistance(a, b), GetDistance(p.lat1, p.lon1, p.lat2, p.lon2))
            << p.lat1 << "," << p.lon1 << " to " << p.lat2 << "," << p.lon2;
        EXPECT_EQ(Get3DDistance(a, 10.0, b, 250.5, true),
                  Get3DDistance(p.lat1, p.lon1, 10.0, p.lat2, p.lon2, 250.5, true));
        // An elevation of 1e25 stands for one that is not set, so both overloads must also agree
        // on that path.
        EXPECT_EQ(Get3DDistance(a, 1e25, b, 250.5, true),
                  Get3DDistance(p.lat1, p.lon1, 1e25, p.lat2, p.lon2, 250.5, true));
    }
}

// The 3D switch is a stored setting and not an argument in these calls. Resetting it after each
// test, even a failed one, keeps later distances flat.
class ThreeDimensionalDistance : public ::testing::Test
{
protected:
    void TearDown() override { SetSettingInt(_T("Units"), _T("3D Distance"), 0); }
};

TEST_F(ThreeDimensionalDistance, AddsTheClimbOnlyWhenOnAndBothElevationsAreSet)
{
    const double dFlat = GetDistance(45, 7, 45.01, 7.01);
    SetSettingInt(_T("Units"), _T("3D Distance"), 0);
    EXPECT_EQ(Get3DDistance(45, 7, 0, 45.01, 7.01, 1000), dFlat);

    // With the switch on, one missing elevation at either end is enough to fall back to the flat
    // distance.
    SetSettingInt(_T("Units"), _T("3D Distance"), 1);
    EXPECT_EQ(Get3DDistance(45, 7, 1e25, 45.01, 7.01, 1000), dFlat);
    EXPECT_EQ(Get3DDistance(45, 7, 1000, 45.01, 7.01, 1e25), dFlat);
    // The climb is divided by the sphere's radius to match the flat distance, which is an angle:
    // 1000 m becomes about 0.000157 rad. Only then can the two be joined as sides of a right
    // triangle.
    const double dClimb = 1000.0 / kDistanceSphere;
    EXPECT_NEAR(Get3DDistance(45, 7, 0, 45.01, 7.01, 1000), std::hypot(dFlat, dClimb), 1e-15);
    // Going down counts like going up, because the height difference is squared.
    EXPECT_NEAR(Get3DDistance(45, 7, 1000, 45.01, 7.01, 0), std::hypot(dFlat, dClimb), 1e-15);
    // Without any horizontal movement the climb alone is the distance, here about 0.0000785 rad.
    EXPECT_NEAR(Get3DDistance(45, 7, 0, 45, 7, 500), 500.0 / kDistanceSphere, 1e-15);
}

TEST(Bearings, TrueBearingsAgreeWithGeographicLib)
{
    EXPECT_NEAR(GetBearing(0, 0, 0, 1, BEARING_TRUE), kPi / 2, 1e-12);
    for (const Pair& p : kPairs) {
        double s12 = 0, azi1 = 0, azi2 = 0;
        kEllipsoid.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
        const double dBearing = GetBearing(p.lat1, p.lon1, p.lat2, p.lon2, BEARING_TRUE);
        // Bearings are given from 0 to 2 pi, unlike the forward azimuth of VincentyInverse, which
        // can be negative.
        EXPECT_GE(dBearing, 0.0);
        EXPECT_LE(dBearing, 2 * kPi);
        EXPECT_LT(SidewaysMeters(AzimuthGap(Degrees(dBearing), azi1), s12), 1e-3) << p.lat2 << "," << p.lon2;

        kSphere.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
        const double dSphere = GetGreatCircleBearing(p.lat1, p.lon1, p.lat2, p.lon2);
        EXPECT_GE(dSphere, 0.0);
        EXPECT_LT(AzimuthGap(Degrees(dSphere), azi1), 1e-6) << p.lat2 << "," << p.lon2;
    }
}

// The declination is a stored setting in degrees. It goes back to zero after each test, since
// other tests also ask for custom bearings.
class CustomDeclination : public ::testing::Test
{
protected:
    void TearDown() override { SetSettingDouble(_T("Units"), _T("Custom Declination"), 0.0); }
};

TEST_F(CustomDeclination, TurnsBearingsByTheSetting)
{
    SetSettingDouble(_T("Units"), _T("Custom Declination"), 10.0);
    // East declination is positive and is subtracted from the true bearing: 90 - 10 gives 80
    // degrees.
    EXPECT_NEAR(GetBearing(0, 0, 0, 1, BEARING_CUSTOM), kPi / 2 - Radians(10), 1e-12);
    EXPECT_DOUBLE_EQ(GetDeclinationForBearingType(0, 0, BEARING_CUSTOM), 10.0);
    // Due north less an east declination comes round below 2 pi.
    EXPECT_NEAR(GetBearing(0, 0, 1, 0, BEARING_CUSTOM), 2 * kPi - Radians(10), 1e-12);

    SetSettingDouble(_T("Units"), _T("Custom Declination"), -25.0);
    // West declination is negative, so subtracting it adds: 90 + 25 gives 115 degrees.
    EXPECT_NEAR(GetBearing(0, 0, 0, 1, BEARING_CUSTOM), kPi / 2 + Radians(25), 1e-12);
    // The custom value of -25 is still stored here and must not reach the true type or the type
    // number 7.
    EXPECT_EQ(GetDeclinationForBearingType(0, 0, BEARING_TRUE), 0.0);
    EXPECT_EQ(GetDeclinationForBearingType(0, 0, 7), 0.0);
}

TEST(Bearings, MagneticBearingsUseTheDeclinationAtTheStart)
{
    const double dDeclination = GetMagneticDeclination(61.2, -149.9, 0, 0, __FILE__, __LINE__);
    // Stops the test if the declination is small, because the comparison below would then show
    // little about whether the bearing was turned at all.
    ASSERT_GT(std::fabs(dDeclination), 5.0); // Anchorage: well east of true north
    EXPECT_DOUBLE_EQ(GetDeclinationForBearingType(61.2, -149.9, BEARING_MAGNETIC), dDeclination);
    const double dTrue = GetBearing(61.2, -149.9, 61.3, -149.0, BEARING_TRUE);
    const double dMagnetic = GetBearing(61.2, -149.9, 61.3, -149.0, BEARING_MAGNETIC);
    // Each bearing is brought into one turn by itself, so their difference may be off by 2 pi; the
    // remainder removes that. The declination belongs to the first position, not to the one at
    // -149.0.
    EXPECT_NEAR(std::remainder(dTrue - dMagnetic - Radians(dDeclination), 2 * kPi), 0.0, 1e-12);
}

TEST(Destinations, AgreeWithGeographicLibAndWrapAcrossTheAntimeridian)
{
    struct Case
    {
        // Positions are in degrees, the bearing in radians, and the distance is an angle on the
        // distance sphere.
        double lat, lon, bearing, distance;
        bool wrapped;
    };
    const Case kCases[] = {
        {0, 179.9, kPi / 2, 0.01, true}, {38.889, -77.035, 0.9, 0.5, false},
        {-60, -170, 4.0, 0.3, true},     {70, 100, 0.2, 0.1, false},
        {0, 0, kPi, 1.0, false},
    };
    for (const Case& c : kCases) {
        double dLat = 0, dLon = 0;
        const bool bWrapped = GetDestinationPoint(c.lat, c.lon, c.bearing, c.distance, &dLat, &dLon);
        double lat2 = 0, lon2 = 0;
        kEllipsoid.Direct(c.lat, c.lon, Degrees(c.bearing), c.distance * kDistanceSphere, lat2, lon2);
        EXPECT_NEAR(dLat, lat2, 1e-8) << c.lat << "," << c.lon;
        EXPECT_NEAR(dLon, lon2, 1e-8) << c.lat << "," << c.lon;
        EXPECT_GE(dLon, -180.0);
        EXPECT_LE(dLon, 180.0);
        // The return value tells whether the longitude was brought back across 180 degrees; it is
        // not a sign of success.
        EXPECT_EQ(bWrapped, c.wrapped) << c.lat << "," << c.lon;

        kSphere.Direct(c.lat, c.lon, Degrees(c.bearing), c.distance * kDistanceSphere, lat2, lon2);
        // Same inputs on the sphere, with a limit ten times tighter than for the ellipsoid.
        GetGreatCircleDestination(c.lat, c.lon, c.bearing, c.distance, &dLat, &dLon);
        EXPECT_NEAR(dLat, lat2, 1e-9) << c.lat << "," << c.lon;
        EXPECT_NEAR(dLon, lon2, 1e-9) << c.lat << "," << c.lon;
    }
}

TEST(Destinations, AntimeridianWorkedValues)
{
    double dLat = 0, dLon = 0;
    EXPECT_TRUE(GetDestinationPoint(0, 179.9, kPi / 2, 0.01, &dLat, &dLon));
    // On the ellipsoid 0.01 rad is 63667 m, or about 0.5719 degrees of equator; 179.9 plus that
    // passes 180 and comes back near -179.528.
    EXPECT_NEAR(dLon, -179.5271, 1e-3);
    EXPECT_TRUE(GetGreatCircleDestination(0, 179.9, kPi / 2, 0.01, &dLat, &dLon));
    // On the sphere 0.01 rad is exactly that angle, 0.57296 degrees, so 180.47296 becomes
    // -179.52704.
    EXPECT_NEAR(dLon, -179.52704, 1e-5);
    EXPECT_FALSE(GetDestinationPoint(0, 0, kPi / 2, 0.01, &dLat, &dLon));
}

TEST(Destinations, LongGreatCirclePathsKeepTheirQuadrant)
{
    // More than 90 degrees of longitude from the start: the true path ends far to the east.
    double dLat = 0, dLon = 0;
    GetGreatCircleDestination(60, 0, Radians(45), 2.0, &dLat, &dLon);
    double lat2 = 0, lon2 = 0;
    kSphere.Direct(60, 0, 45, 2.0 * kDistanceSphere, lat2, lon2);
    // The end lies near 140 degrees east. A plain arcsine would give about 40 and a plain
    // arctangent about -40, so this guard makes sure the example really tests the quadrant.
    ASSERT_GT(lon2, 90.0);
    EXPECT_NEAR(dLat, lat2, 1e-9);
    EXPECT_NEAR(dLon, lon2, 1e-9);
}

TEST(Destinations, OffsetsAndRotationsMoveAlongTheRightBearings)
{
    struct Case
    {
        double rotation, east, north, azimuth;
    };
    // The azimuth is the direction of the east and north parts plus a clockwise rotation. East is
    // 90, and a quarter turn makes it 180; equal parts west and north give 315.
    const Case kCases[] = {
        {0, 0.001, 0, 90},
        {0, 0, 0.001, 0},
        {kPi / 2, 0.001, 0, 180},
        {0, -0.001, 0.001, 315},
    };
    for (const Case& c : kCases) {
        double dLat = 0, dLon = 0;
        OffsetPointByXY(45, 7, c.rotation, c.east, c.north, &dLat, &dLon);
        double lat2 = 0, lon2 = 0;
        kEllipsoid.Direct(45, 7, c.azimuth, std::hypot(c.east, c.north) * kDistanceSphere, lat2, lon2);
        EXPECT_NEAR(dLat, lat2, 1e-9) << c.azimuth;
        EXPECT_NEAR(dLon, lon2, 1e-9) << c.azimuth;
    }

    double dLat = 45.1, dLon = 7.0;
    // The position is both input and output. It starts due north of the centre, so a quarter turn
    // clockwise must leave it due east at the same distance.
    RotatePointAboutCenter(45, 7, kPi / 2, &dLat, &dLon);
    double s12 = 0, azi1 = 0, azi2 = 0;
    kEllipsoid.Inverse(45, 7, dLat, dLon, s12, azi1, azi2);
    double s0 = 0;
    kEllipsoid.Inverse(45, 7, 45.1, 7.0, s0);
    EXPECT_NEAR(s12, s0, 1e-3);
    EXPECT_NEAR(azi1, 90.0, 1e-6);
}

TEST(Angles, ArithmeticRules)
{
    struct Case
    {
        const char* name;
        double value, expected;
    };
    // WrapIntoRange keeps a positive multiple of the range at the upper end, while NormalizeAngle
    // turns 2 pi into 0. GetAngleDifference is second minus first by the short way, with half a
    // turn given here as -pi. GetMidAngle goes clockwise from first to second, so 10 to 350 sweeps
    // 340 degrees and its middle is 180, not 0.
    const Case kCases[] = {
        {"WrapIntoRange(2pi, 2pi)", WrapIntoRange(2 * kPi, 2 * kPi), 2 * kPi},
        {"WrapIntoRange(4pi, 2pi)", WrapIntoRange(4 * kPi, 2 * kPi), 2 * kPi},
        {"WrapIntoRange(-0.5, 1)", WrapIntoRange(-0.5, 1), 0.5},
        {"WrapIntoRange(-1, 1)", WrapIntoRange(-1, 1), 0.0},
        {"WrapIntoRange(2.5, 1)", WrapIntoRange(2.5, 1), 0.5},
        {"NormalizeAngle(2pi)", NormalizeAngle(2 * kPi), 0.0},
        {"NormalizeAngle(-pi/2)", NormalizeAngle(-kPi / 2), 3 * kPi / 2},
        {"NormalizeAngle(7pi)", NormalizeAngle(7 * kPi), kPi},
        {"AddAngles(350, 20)", AddAngles(Radians(350), Radians(20)), Radians(10)},
        {"AddAngles(-10, -20)", AddAngles(Radians(-10), Radians(-20)), Radians(330)},
        {"SubtractAngles(10, 20)", SubtractAngles(Radians(10), Radians(20)), Radians(350)},
        {"SubtractAngles(20, 10)", SubtractAngles(Radians(20), Radians(10)), Radians(10)},
        {"GetAngleDifference(pi, 0)", GetAngleDifference(kPi, 0), -kPi},
        {"GetAngleDifference(350, 10)", GetAngleDifference(Radians(350), Radians(10)), Radians(20)},
        {"GetAngleDifference(10, 350)", GetAngleDifference(Radians(10), Radians(350)), Radians(-20)},
        {"GetMidAngle(350, 10)", GetMidAngle(Radians(350), Radians(10)), 0.0},
        {"GetMidAngle(10, 350)", GetMidAngle(Radians(10), Radians(350)), kPi},
        {"GetMidAngle(20, 40)", GetMidAngle(Radians(20), Radians(40)), Radians(30)},
    };
    for (const Case& c : kCases)
        EXPECT_NEAR(c.value, c.expected, 1e-12) << c.name;
}

TEST(Angles, EndlessValuesDoNotHang)
{
    // Subtracting whole turns in a loop would never bring infinity into range, and 1e12 would take
    // some 159 billion passes. A result of NaN for infinity and the fmod value for 1e12 rule such
    // a loop out.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(NormalizeAngle(inf)));
    EXPECT_TRUE(std::isnan(WrapIntoRange(-inf, 2 * kPi)));
    EXPECT_NEAR(NormalizeAngle(1e12), std::fmod(1e12, 2 * kPi), 1e-9);
}

// The position along the track is in the units of the cumulative distances passed in, while the
// distance from the segment is an angle in radians.
struct SegmentResult
{
    bool found;
    double along;
    double distance;
};

SegmentResult Project(double lat, double lon, bool bAllowBeforeStart, double dTolerance = 1e-5)
{
    // A segment along the equator from 0 to 1 degree east, cumulative distances 10 and 20.
    SegmentResult r{};
    // Each segment end is passed as latitude, longitude and cumulative distance, with the
    // permission to lie before the start between the two ends.
    r.found =
        ProjectPointOntoSegment(lat, lon, 0, 0, 10.0, bAllowBeforeStart, 0, 1, 20.0, dTolerance, &r.along, &r.distance);
    return r;
}

TEST(Segments, PointsBesideBehindAndNearTheEnds)
{
    // The point lies west of the start and is refused. The distance is then far larger than any
    // real angle, so it cannot win a search for the nearest segment.
    const SegmentResult behind = Project(0.01, -0.3, false);
    EXPECT_FALSE(behind.found);
    EXPECT_EQ(behind.along, 0.0);
    EXPECT_EQ(behind.distance, 999999999.9);

    // With the permission given, the same point is tied to the start, and its distance is measured
    // to that end.
    const SegmentResult behindFirst = Project(0.01, -0.3, true);
    EXPECT_TRUE(behindFirst.found);
    EXPECT_EQ(behindFirst.along, 10.0);
    EXPECT_DOUBLE_EQ(behindFirst.distance, GetGreatCircleDistance(0, 0, 0.01, -0.3));

    // Within half the tolerance of the end and nearer the end than the start.
    const double dTolerance = Radians(0.01);
    // Half the tolerance is 0.005 degrees, and the point is about 0.0014 degrees from the end, so
    // it snaps there and takes the full 20.
    const SegmentResult nearEnd = Project(0.001, 0.999, false, dTolerance);
    EXPECT_TRUE(nearEnd.found);
    EXPECT_EQ(nearEnd.along, 20.0);
    EXPECT_DOUBLE_EQ(nearEnd.distance, GetGreatCircleDistance(0, 1, 0.001, 0.999));

    const SegmentResult nearStart = Project(0.001, 0.001, false, dTolerance);
    EXPECT_EQ(nearStart.along, 10.0);
    EXPECT_DOUBLE_EQ(nearStart.distance, GetGreatCircleDistance(0, 0, 0.001, 0.001));

    // Beside the middle: the share of the along-values follows the distance from the start.
    const SegmentResult middle = Project(0.0, 0.25, false, dTolerance);
    EXPECT_TRUE(middle.found);
    // A quarter of the way from 10 to 20 gives 10 + 0.25 * 10 = 12.5.
    EXPECT_NEAR(middle.along, 12.5, 1e-9);
    EXPECT_NEAR(middle.distance, 0.0, 1e-12);
}

TEST(Segments, ARepeatedPointIsItsOwnNearestPosition)
{
    double dAlong = -1, dDistance = -1;
    // Both ends coincide, so the share along the segment would be zero divided by zero. The single
    // point has to serve as the nearest position instead.
    EXPECT_TRUE(ProjectPointOntoSegment(0.5, 0.5, 0, 0, 10.0, false, 0, 0, 10.0, 1e-5, &dAlong, &dDistance));
    EXPECT_EQ(dAlong, 10.0);
    EXPECT_DOUBLE_EQ(dDistance, GetGreatCircleDistance(0, 0, 0.5, 0.5));
    EXPECT_FALSE(std::isnan(dDistance));
}

TEST(LineCircle, FarIntersectionInTheDirectionOfTravel)
{
    struct Case
    {
        double x1, y1, x2, y2, cx, cy, r;
        bool found;
        double x, y;
    };
    // The two points give a line without ends and its direction. For the circle about 11, 11 with
    // radius 3, the line y = 11 meets it at x = 8 and x = 14, and travel towards greater x picks
    // 14. A tangent counts as no intersection.
    const Case kCases[] = {
        {-2, 0, -1, 0, 0, 0, 1, true, 1, 0},       {-1, 0, -2, 0, 0, 0, 1, true, -1, 0},
        {0, -5, 0, -4, 0, 0, 2, true, 0, 2},                                            // vertical, upward
        {0, 5, 0, 4, 0, 0, 2, true, 0, -2},                                             // vertical, downward
        {10, 11, 12, 11, 11, 11, 3, true, 14, 11}, {-2, 1, 2, 1, 0, 0, 1, false, 7, 7}, // tangent
        {-2, 3, 2, 3, 0, 0, 1, false, 7, 7},                                            // miss
    };
    for (const Case& c : kCases) {
        // The value 7 is expected back in the rows without an intersection, which shows that the
        // outputs stay untouched there.
        double x = 7, y = 7;
        EXPECT_EQ(IntersectLineCircle(c.x1, c.y1, c.x2, c.y2, c.cx, c.cy, c.r, &x, &y), c.found) << c.x1 << "," << c.y1;
        EXPECT_NEAR(x, c.x, 1e-12) << c.x1 << "," << c.y1;
        EXPECT_NEAR(y, c.y, 1e-12) << c.x1 << "," << c.y1;
    }
}

} // namespace
