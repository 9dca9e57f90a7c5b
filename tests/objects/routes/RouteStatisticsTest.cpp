/*
 * Builds small routes in fresh documents and checks the figures derived from them: climb and
 * descent, enclosed area, points interpolated at a distance, and how far along the route a nearby
 * position lies. Climb, descent and area are read both through their own getters and as column
 * values, and the two ways must agree. Expected values come from hand-picked heights, from corners
 * placed with GeographicLib, or from the route's own cumulative leg distances.
 */
#include "RouteTestSupport.h"

#include "common/DatumFixtures.h"
#include "geodesy/Geodesic.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace {
struct Stop
{
    double lat, lon;
    float ele;
};

// The stops' order is both the order of the legs and that of the document's waypoint list, so a
// test can reach stop i as Waypoints(doc)[i]. Labels count up from A.
CRoute* MakeRoute(CTerraDoc& doc, std::initializer_list<Stop> stops)
{
    CRoute* route = AddTestRoute(doc);
    char name = 'A';
    for (const Stop& s : stops) {
        CString strName;
        strName.Format(_T("%c"), name++);
        route->AddWaypoint(&doc, 0, AddTestWaypoint(doc, strName, s.lat, s.lon, s.ele));
    }
    return route;
}

// The height that means "none". It is cast because a float cannot hold 1e25 exactly, and the
// stored heights are floats.
constexpr float kNone = static_cast<float>(1e25);

// A point reached from (lat, lon) by the east and north offsets in metres.
void Offset(double lat, double lon, double east, double north, double& outLat, double& outLon)
{
    const GeographicLib::Geodesic& g = GeographicLib::Geodesic::WGS84();
    double midLat, midLon;
    // Azimuths run clockwise from north, so 90 goes east and 0 north. The second step starts where
    // the first ended.
    g.Direct(lat, lon, 90.0, east, midLat, midLon);
    g.Direct(midLat, midLon, 0.0, north, outLat, outLon);
}
} // namespace

// Height changes are summed between neighbours. 100, 150, 120, 130 gives +50, -30, +10: climb 60,
// descent 30. A gap is not bridged: in 100, none, 120, 130 only the last pair counts, giving 10.
TEST(RouteElevationStats, ClimbAndDescentSkipPairsWithoutElevation)
{
    struct Case
    {
        const char* what;
        std::initializer_list<float> elevations;
        double ascent, descent;
    };
    const Case cases[] = {
        {"four heights", {100, 150, 120, 130}, 60, 30},
        {"a gap in the middle", {100, kNone, 120, 130}, 10, 0},
        {"no heights", {kNone, kNone}, 0, 0},
        {"one leg", {100}, 0, 0},
    };
    for (const Case& c : cases) {
        CTerraDoc doc;
        CRoute* route = AddTestRoute(doc);
        double lat = 45.0;
        for (float e : c.elevations)
            route->AddWaypoint(&doc, 0, AddTestWaypoint(doc, _T("W"), lat += 0.01, 7.0, e));
        // The start values of -5 show that a result of zero was written and not just left in
        // place.
        double total = -5, ascent = -5, descent = -5;
        route->GetElevationStats(total, ascent, descent);
        EXPECT_DOUBLE_EQ(c.ascent, ascent) << c.what;
        EXPECT_DOUBLE_EQ(c.descent, descent) << c.what;
        EXPECT_DOUBLE_EQ(c.ascent + c.descent, total) << c.what;
        EXPECT_DOUBLE_EQ(c.ascent, route->GetDouble(COLUMN_TRACK_ASCENT)) << c.what;
        EXPECT_DOUBLE_EQ(c.descent, route->GetDouble(COLUMN_TRACK_DESCENT)) << c.what;
    }
}

TEST(RouteElevationStats, AnElevationEditMakesThemStale)
{
    CTerraDoc doc;
    CRoute* route = MakeRoute(doc, {{45, 7, 100}, {45.01, 7, 150}});
    // Reading the climb before the edit matters: a figure kept from this call would show up below
    // as 50 instead of 0.
    EXPECT_DOUBLE_EQ(50, route->GetDouble(COLUMN_TRACK_ASCENT));
    Waypoints(doc)[1]->SetElevation(&doc, 0, 90.0f);
    EXPECT_DOUBLE_EQ(0, route->GetDouble(COLUMN_TRACK_ASCENT));
    EXPECT_DOUBLE_EQ(10, route->GetDouble(COLUMN_TRACK_DESCENT));
}

TEST(RouteArea, ASquareKilometreWithOrWithoutTheRepeatedStart)
{
    AfxTestEnsureDatumTable();
    double lat[4], lon[4];
    lat[0] = 45.0;
    lon[0] = 7.0;
    Offset(45.0, 7.0, 1000, 0, lat[1], lon[1]);
    Offset(45.0, 7.0, 1000, 1000, lat[2], lon[2]);
    Offset(45.0, 7.0, 0, 1000, lat[3], lon[3]);
    for (bool repeat : {false, true}) {
        CTerraDoc doc;
        CRoute* route = MakeRoute(
            doc, {{lat[0], lon[0], kNone}, {lat[1], lon[1], kNone}, {lat[2], lon[2], kNone}, {lat[3], lon[3], kNone}});
        // Adding the same waypoint again closes the route. The area must hold in both rounds, so
        // an open ring is measured as if its last side were there.
        if (repeat)
            route->AddWaypoint(&doc, 0, Waypoints(doc)[0]);
        EXPECT_EQ(repeat, route->IsClosed());
        // UTM's scale factor near the central meridian is within a few parts in 10,000.
        EXPECT_NEAR(1.0e6, route->GetArea(), 1.0e6 * 2e-3) << repeat;
        EXPECT_EQ(route->GetArea(), route->GetDouble(COLUMN_AREA));
    }
    // Two waypoints enclose nothing, so the area is exactly zero.
    CTerraDoc doc;
    EXPECT_EQ(0.0, MakeRoute(doc, {{lat[0], lon[0], kNone}, {lat[2], lon[2], kNone}})->GetArea());
}

TEST(RouteInterpolation, PointsAlongTheLegs)
{
    CTerraDoc doc;
    CRoute* route = MakeRoute(doc, {{45, 7, 100}, {45.01, 7, kNone}, {45.02, 7, 300}, {45.02, 7.01, 400}});
    // A leg's cumulative distance is measured from the route's start to that leg's waypoint.
    const double c1 = route->GetLeg(1)->GetCumulativeDistance();
    const double c2 = route->GetLeg(2)->GetCumulativeDistance();
    const double length = route->GetDouble(COLUMN_ROUTE_DISTANCE);
    struct Case
    {
        const char* what;
        double distance;
        int index;
        bool exact;
        double lat, lon, ele;
    };
    // The index names the last waypoint reached. Where one end of a leg has no height, the other
    // end's height is given unchanged. Distances past the end stop at the last waypoint, while a
    // negative one gives -1, position 0, 0 and no height.
    const Case cases[] = {
        {"start", 0.0, 0, true, 45, 7, 100},
        {"half the first leg: the second has no height", c1 / 2, 0, false, 45.005, 7, 100},
        {"half the second leg: the first has no height", (c1 + c2) / 2, 1, false, 45.015, 7, 300},
        {"exactly at leg 2", c2, 2, true, 45.02, 7, 300},
        {"at the end", length, 3, true, 45.02, 7.01, 400},
        {"beyond the end", length * 2, 3, true, 45.02, 7.01, 400},
        {"negative", -1e-9, -1, false, 0, 0, 1e25},
    };
    for (const Case& c : cases) {
        double lat = -1, lon = -1, ele = -1, time = -1, speed = -1, cumTime = -1, bearing = -1, depth = -1;
        // Starts as the opposite of the expected answer, so a call that leaves it unset fails.
        bool exact = !c.exact;
        EXPECT_EQ(c.index, route->GetInterpolatedPoint(c.distance, &lat, &lon, &ele, &time, &exact, &speed, &cumTime,
                                                       &bearing, &depth))
            << c.what;
        EXPECT_EQ(c.exact, exact) << c.what;
        EXPECT_NEAR(c.lat, lat, 1e-9) << c.what;
        EXPECT_NEAR(c.lon, lon, 1e-9) << c.what;
        EXPECT_NEAR(c.ele, ele, 1e-6 * std::fabs(c.ele)) << c.what;
        EXPECT_EQ(0.0, time);
        EXPECT_EQ(1e25, speed);
        EXPECT_EQ(1e25, depth);
    }
    // A route without legs answers -1, and here all the output pointers may be null.
    CTerraDoc empty;
    EXPECT_EQ(-1, AddTestRoute(empty)->GetInterpolatedPoint(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr));
}

TEST(RouteDistanceAlong, TheAlongTrackPartOfTheOffsetOrMinusOne)
{
    CTerraDoc doc;
    // A diagonal first leg, then a leg due north.
    CRoute* route = MakeRoute(doc, {{45, 7, kNone}, {45.02, 7.02, kNone}, {45.04, 7.02, kNone}});
    const double c1 = route->GetLeg(1)->GetCumulativeDistance();

    const double beside = route->GetDistanceAlongRoute(45.011, 7.009);
    // The angle between the bearing of the leg and the bearing to the position turns the straight
    // distance into its part along the leg: distance times cos(h - g).
    const double g = GetBearing(45, 7, 45.02, 7.02, 0);
    const double h = GetBearing(45, 7, 45.011, 7.009, 0);
    EXPECT_DOUBLE_EQ(GetDistance(45, 7, 45.011, 7.009) * std::cos(h - g), beside);
    EXPECT_GT(beside, 0.0);
    EXPECT_LT(beside, c1);

    // On the north-south leg itself.
    EXPECT_NEAR(c1 + GetDistance(45.02, 7.02, 45.03, 7.02), route->GetDistanceAlongRoute(45.03, 7.02), 1e-12);
    // Nearly a degree past the last waypoint, the position belongs to no leg.
    EXPECT_EQ(-1.0, route->GetDistanceAlongRoute(46, 8));
}
