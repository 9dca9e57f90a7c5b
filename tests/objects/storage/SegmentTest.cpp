/*
 * Exercises the point storage of tracks. A manager appends points to its last segment, and each
 * segment keeps the points, their bounding box and one pair of coordinate arrays for each
 * projection asked for, which must stay in step as points come and go. The tests build segments
 * through the manager, then compare the cached coordinates with a direct conversion, by the same
 * projection class or by PROJ. The last ones treat a segment as a ring and check its area and
 * whether it holds a position.
 */
#include "objects/Segment.h"
#include "common/TestSupport.h"
#include "objects/SegmentManager.h"

#include "StorageTestSupport.h"
#include "geodesy/Datum.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionUTM.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Appends n points along a meridian to the manager's last segment.
void AppendPoints(CSegmentManager& manager, PointPool& pool, int n, int nCapacity = 0)
{
    CString strError;
    for (int i = 0; i < n; ++i) {
        // Each call starts again at latitude 40.0, so the third point lies at 40.002 and the fifth
        // at 40.004. Later tests expect these exact values.
        const double dLat = 40.0 + 0.001 * i;
        // ASSERT_TRUE returns from this helper only, which is why it returns void; the calling
        // test goes on after a failure.
        ASSERT_TRUE(manager.AddPoint(nCapacity, dLat, -80.0, 0, pool.Make(dLat, -80.0), strError)) << U8(strError);
    }
}

// Segments of the given sizes, each begun with NewSegment.
void BuildSegments(CSegmentManager& manager, PointPool& pool, std::initializer_list<int> sizes)
{
    CString strError;
    for (int n : sizes) {
        // A size of 0 leaves an empty segment behind, which the index tests need.
        ASSERT_NE(manager.NewSegment(n, strError), nullptr);
        AppendPoints(manager, pool, n);
    }
}
} // namespace

TEST(SegmentStorage, CapacityStartsAtTheHintAndDoubles)
{
    struct Case
    {
        int nHint;
        std::vector<int> capacities; // after each append
    };
    // Without a hint, or with a negative one, the capacity goes 1, 2, 4, 8. The fourth point fits
    // in 4 and the fifth brings 8. A hint of 5 holds five points, and the sixth doubles it to 10.
    const Case cases[] = {
        {0, {1, 2, 4, 4, 8}},
        {-3, {1, 2, 4}},
        {5, {5, 5, 5, 5, 5, 10}},
    };
    for (const Case& c : cases) {
        PointPool pool;
        CSegmentManager manager;
        CString strError;
        for (size_t i = 0; i < c.capacities.size(); ++i) {
            // The hint is passed with each point but only sets the first capacity; growth after
            // that is by doubling alone.
            ASSERT_TRUE(manager.AddPoint(c.nHint, 10.0 + i, 20.0, 0, pool.Make(10.0 + i, 20.0), strError));
            EXPECT_EQ(manager.GetSegment(0)->GetCapacity(), c.capacities[i]) << "hint " << c.nHint << " point " << i;
        }
        EXPECT_EQ(manager.GetPointCount(), static_cast<int>(c.capacities.size()));
    }
}

TEST(SegmentStorage, GrowingKeepsEveryPointAndEveryCache)
{
    PointPool pool;
    CSegmentManager manager;
    CString strError;
    std::vector<CTrackpointBase*> points;
    for (int i = 0; i < 3; ++i) {
        points.push_back(pool.Make(45.0 + i, 7.0 + i));
        ASSERT_TRUE(manager.AddPoint(0, 45.0 + i, 7.0 + i, 0, points.back(), strError));
    }
    CSegment* pSegment = manager.GetSegment(0);
    CProjectionUTM utm(GetDatumWGS84(), kUTMStyleMeters, 32, true);
    const double *pX = nullptr, *pY = nullptr;
    // The UTM cache has to exist before the segment grows, or the growth would have no projected
    // coordinates to carry over.
    ASSERT_TRUE(pSegment->GetCoordinates(&utm, pX, pY));
    // Two more points grow the capacity from 4 to 8; the cache follows.
    for (int i = 3; i < 6; ++i) {
        points.push_back(pool.Make(45.0 + i, 7.0 + i));
        ASSERT_TRUE(manager.AddPoint(0, 45.0 + i, 7.0 + i, 0, points.back(), strError));
    }
    ASSERT_EQ(pSegment->GetCapacity(), 8);
    // The arrays are asked for again after the growth; pointers obtained earlier are not relied
    // on.
    ASSERT_TRUE(pSegment->GetCoordinates(&utm, pX, pY));
    for (int i = 0; i < 6; ++i) {
        // The segment hands back the very pointers it was given, in order, not copies of the
        // points.
        EXPECT_EQ(pSegment->GetPoint(__LINE__, i), points[i]);
        double x = 0, y = 0;
        CString strUnused;
        ASSERT_TRUE(utm.FromLatLon(45.0 + i, 7.0 + i, x, y, strUnused));
        EXPECT_DOUBLE_EQ(pX[i], x) << i;
        EXPECT_DOUBLE_EQ(pY[i], y) << i;
    }
    double dMinLat, dMinLon, dMaxLat, dMaxLon;
    ASSERT_TRUE(pSegment->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon));
    EXPECT_EQ(dMinLat, 45.0);
    EXPECT_EQ(dMinLon, 7.0);
    EXPECT_EQ(dMaxLat, 50.0);
    EXPECT_EQ(dMaxLon, 12.0);
}

TEST(SegmentStorage, InvalidPositionChangesNothing)
{
    // Latitudes beyond 90 degrees, a longitude beyond 180, and NaN. NaN fails every ordered
    // comparison, so a check written as "less than -90 or greater than 90" would let it through.
    const double positions[][2] = {{91.0, 0.0}, {-90.5, 10.0}, {0.0, 180.5}, {std::nan(""), 0.0}};
    for (const auto& position : positions) {
        PointPool pool;
        CSegmentManager manager;
        CString strError;
        // The point object itself is at 0, 0, so the refusal rests on the position passed beside
        // it.
        EXPECT_FALSE(manager.AddPoint(0, position[0], position[1], 0, pool.Make(0, 0), strError));
        EXPECT_FALSE(strError.IsEmpty());
        EXPECT_EQ(manager.GetSegmentCount(), 0) << "no first segment for a refused point";

        // The second round has a segment in place already: a refused point must not be counted
        // there either.
        AppendPoints(manager, pool, 2);
        // Emptied so that the text found below comes from this refusal and not from the first.
        strError.Empty();
        EXPECT_FALSE(manager.AddPoint(0, position[0], position[1], 0, pool.Make(0, 0), strError));
        EXPECT_FALSE(strError.IsEmpty());
        EXPECT_EQ(manager.GetPointCount(), 2);
    }
}

TEST(SegmentStorage, GlobalIndexSkipsEmptySegments)
{
    PointPool pool;
    CSegmentManager manager;
    BuildSegments(manager, pool, {3, 0, 4});
    ASSERT_EQ(manager.GetSegmentCount(), 3);
    EXPECT_EQ(manager.GetPointCount(), 7);
    EXPECT_EQ(manager.GetSegmentStart(0), 0);
    // The empty segment starts at 3, the same index as the segment after it. Global index 3 must
    // therefore resolve to segment 2, local index 0.
    EXPECT_EQ(manager.GetSegmentStart(1), 3);
    EXPECT_EQ(manager.GetSegmentStart(2), 3);

    struct Case
    {
        int nGlobal;
        int nSegment;
        int nLocal;
    };
    const Case cases[] = {{0, 0, 0}, {2, 0, 2}, {3, 2, 0}, {6, 2, 3}};
    for (const Case& c : cases) {
        // No segment has the number -9, so a match shows that the call wrote the number.
        int nSegment = -9;
        CTrackpointBase* p = manager.GetPoint(__LINE__, c.nGlobal, &nSegment);
        EXPECT_EQ(nSegment, c.nSegment) << c.nGlobal;
        EXPECT_EQ(p, manager.GetSegment(c.nSegment)->GetPoint(__LINE__, c.nLocal)) << c.nGlobal;
    }
}

TEST(SegmentStorage, WrongIndexesAreFailedChecks)
{
    PointPool pool;
    CSegmentManager manager;
    {
        CapturedReports reports;
        // Index 0 is let through for an empty manager: the answer is null, with no report and no
        // exception. Index 1 already throws.
        EXPECT_EQ(manager.GetPoint(__LINE__, 0), nullptr);
        EXPECT_TRUE(reports.messages.empty()) << "index 0 of an empty manager is no error";
        EXPECT_AFX_THROW(manager.GetPoint(__LINE__, 1), CInternalErrorException*);
    }
    BuildSegments(manager, pool, {3, 4});
    {
        CapturedReports reports;
        // Index 7 equals the count of 3 + 4 points. It passes the manager's own check and fails in
        // the segment, where local index 4 is one too many.
        EXPECT_AFX_THROW(manager.GetPoint(__LINE__, 7), CInternalErrorException*);
        EXPECT_FALSE(reports.Contains("Attempted to access point"))
            << "the count itself fails only the segment's check";
    }
    {
        CapturedReports reports;
        EXPECT_AFX_THROW(manager.GetPoint(__LINE__, 8), CInternalErrorException*);
        // One further, the manager reports it itself: 8 less the 3 points before segment 1 is
        // local index 5, of 4.
        EXPECT_TRUE(reports.Contains("Attempted to access point 8 of 7. Segment 1, index 5 of 4."));
    }
    {
        CapturedReports reports;
        EXPECT_AFX_THROW(manager.GetPoint(__LINE__, -1), CInternalErrorException*);
        EXPECT_AFX_THROW(manager.GetSegment(0)->GetPoint(__LINE__, 3), CInternalErrorException*);
    }
    // A wrong segment number throws a different type than a wrong point index, so callers that
    // catch one do not catch the other.
    EXPECT_AFX_THROW(manager.GetSegment(2), CInvalidArgException*);
    EXPECT_AFX_THROW(manager.GetSegment(-1), CInvalidArgException*);
}

TEST(SegmentStorage, RemovingTheLastPointKeepsTheSlotForTheNextAppend)
{
    PointPool pool;
    CSegmentManager manager;
    AppendPoints(manager, pool, 1);
    CSegment* pSegment = manager.GetSegment(0);
    {
        CapturedReports reports;
        // A segment keeps at least one point: removing the only one throws and leaves the count at
        // 1.
        EXPECT_AFX_THROW(pSegment->RemoveLastPoint(), CInternalErrorException*);
        EXPECT_EQ(pSegment->GetCount(), 1);
    }
    CString strError;
    CTrackpointBase* pSecond = pool.Make(41.0, -81.0);
    ASSERT_TRUE(manager.AddPoint(0, 41.0, -81.0, 0, pSecond, strError));
    CProjectionUTM utm(GetDatumWGS84(), kUTMStyleMeters, 17, true);
    const double *pX = nullptr, *pY = nullptr;
    // The cache is filled while the second point is present, so after the removal its old
    // coordinates may still lie in slot 1. The next append must overwrite them, which the
    // comparison with the third point's coordinates shows.
    ASSERT_TRUE(pSegment->GetCoordinates(&utm, pX, pY));
    EXPECT_EQ(pSegment->RemoveLastPoint(), pSecond);
    EXPECT_EQ(pSegment->GetCount(), 1);

    CTrackpointBase* pThird = pool.Make(42.0, -82.0);
    ASSERT_TRUE(manager.AddPoint(0, 42.0, -82.0, 0, pThird, strError));
    EXPECT_EQ(manager.GetPoint(__LINE__, 1), pThird);
    ASSERT_TRUE(pSegment->GetCoordinates(&utm, pX, pY));
    double x = 0, y = 0;
    ASSERT_TRUE(utm.FromLatLon(42.0, -82.0, x, y, strError));
    EXPECT_DOUBLE_EQ(pX[1], x);
    EXPECT_DOUBLE_EQ(pY[1], y);
    // The box is not shrunk by the removal.
    double dMinLat, dMinLon, dMaxLat, dMaxLon;
    pSegment->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    EXPECT_EQ(dMinLon, -82.0);
    EXPECT_EQ(dMaxLon, -80.0);
}

TEST(SegmentStorage, CachesAreMadeOnceAndFollowAppends)
{
    PointPool pool;
    CSegmentManager manager;
    AppendPoints(manager, pool, 3);
    CSegment* pSegment = manager.GetSegment(0);
    // The latitude/longitude entry counts as a cache before anyone has asked for coordinates.
    EXPECT_EQ(pSegment->GetCacheCount(), 1);

    // The latitude/longitude cache answers an equal projection with the points as given.
    CProjectionEquirectangular latLon(GetDatumWGS84(), kLatLonStyleDD);
    const double *pX = nullptr, *pY = nullptr;
    ASSERT_TRUE(pSegment->GetCoordinates(&latLon, pX, pY));
    EXPECT_EQ(pSegment->GetCacheCount(), 1);
    // X is the longitude and Y the latitude, with no rounding on the way, hence the exact
    // comparison.
    EXPECT_EQ(pX[2], -80.0);
    EXPECT_EQ(pY[2], 40.002);

    CProjectionUTM utm(GetDatumWGS84(), kUTMStyleMeters, 17, true);
    // A separate object with the same datum, style and zone. Caches are matched by what the
    // projection is, not by its address, so both requests must give the same arrays and the count
    // rises by one only.
    CProjectionUTM sameUtm(GetDatumWGS84(), kUTMStyleMeters, 17, true);
    const double *pX1 = nullptr, *pY1 = nullptr, *pX2 = nullptr, *pY2 = nullptr;
    ASSERT_TRUE(pSegment->GetCoordinates(&utm, pX1, pY1));
    ASSERT_TRUE(pSegment->GetCoordinates(&sameUtm, pX2, pY2));
    EXPECT_EQ(pSegment->GetCacheCount(), 2);
    EXPECT_EQ(pX1, pX2);
    EXPECT_EQ(pY1, pY2);

    // Capacity 4 holds a fourth point without growing: it appears in the cache in place.
    ASSERT_EQ(pSegment->GetCapacity(), 4);
    CString strError;
    ASSERT_TRUE(manager.AddPoint(0, 40.5, -79.5, 0, pool.Make(40.5, -79.5), strError));
    // EPSG:32617 is UTM zone 17 north on WGS 84, so PROJ gives a second opinion that does not use
    // the projection class. The old pointers may be read here because nothing grew.
    ProjConversion proj("EPSG:32617");
    ASSERT_TRUE(proj.IsValid());
    double x = 0, y = 0;
    proj.Forward(40.5, -79.5, x, y);
    EXPECT_NEAR(pX1[3], x, 0.01);
    EXPECT_NEAR(pY1[3], y, 0.01);
}

// The latitude/longitude arrays are made on first request; a segment that grew before then
// still answers every point, and later appends reach the arrays made.
TEST(SegmentStorage, LatitudeLongitudeCacheMadeLateHoldsEveryPoint)
{
    PointPool pool;
    CSegmentManager manager;
    AppendPoints(manager, pool, 5);
    CSegment* pSegment = manager.GetSegment(0);
    ASSERT_EQ(pSegment->GetCapacity(), 8);
    double dMinLat, dMinLon, dMaxLat, dMaxLon;
    // The box must be right even though no projection has been asked for yet.
    pSegment->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    EXPECT_EQ(dMinLat, 40.0);
    EXPECT_EQ(dMaxLat, 40.004);

    CProjectionUTM utm(GetDatumWGS84(), kUTMStyleMeters, 17, true);
    CProjectionEquirectangular latLon(GetDatumWGS84(), kLatLonStyleDD);
    const double *pX = nullptr, *pY = nullptr;
    // UTM is asked for first, so that a cache of another projection exists before the
    // latitude/longitude arrays are made.
    ASSERT_TRUE(pSegment->GetCoordinates(&utm, pX, pY));
    ASSERT_TRUE(pSegment->GetCoordinates(&latLon, pX, pY));
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pX[i], -80.0) << i;
        EXPECT_EQ(pY[i], 40.0 + 0.001 * i) << i;
    }
    CString strError;
    ASSERT_TRUE(manager.AddPoint(0, 41.0, -81.0, 0, pool.Make(41.0, -81.0), strError));
    // The sixth point fits in the capacity of 8, so it appears through the pointers already held.
    EXPECT_EQ(pX[5], -81.0);
    EXPECT_EQ(pY[5], 41.0);
}

TEST(SegmentStorage, TwentyFirstProjectionReplacesTheLeastRecentlyUsedCache)
{
    PointPool pool;
    CSegmentManager manager;
    AppendPoints(manager, pool, 2);
    CSegment* pSegment = manager.GetSegment(0);
    std::vector<std::unique_ptr<CProjectionUTM>> zones;
    const double *pX = nullptr, *pY = nullptr;
    for (int nZone = 1; nZone <= 19; ++nZone) {
        zones.push_back(std::make_unique<CProjectionUTM>(GetDatumWGS84(), kUTMStyleMeters, nZone, true));
        ASSERT_TRUE(pSegment->GetCoordinates(zones.back().get(), pX, pY));
    }
    // Nineteen zones and the latitude/longitude entry fill the table; the next new projection has
    // to take over a slot.
    ASSERT_EQ(pSegment->GetCacheCount(), kMaxSegmentCaches);
    // Zone 1 is asked again, so zone 2 is now the one used longest ago.
    ASSERT_TRUE(pSegment->GetCoordinates(zones[0].get(), pX, pY));

    CProjectionUTM zone20(GetDatumWGS84(), kUTMStyleMeters, 20, true);
    ASSERT_TRUE(pSegment->GetCoordinates(&zone20, pX, pY));
    EXPECT_EQ(pSegment->GetCacheCount(), kMaxSegmentCaches);
    double x = 0, y = 0;
    CString strError;
    ASSERT_TRUE(zone20.FromLatLon(40.001, -80.0, x, y, strError));
    EXPECT_DOUBLE_EQ(pX[1], x);
    EXPECT_DOUBLE_EQ(pY[1], y);
    // Zone 1 survives because it was used again, while zone 2 gives up its slot. FindCache answers
    // with the slot number, or -1 when there is none.
    EXPECT_GE(pSegment->FindCache(zones[0].get()), 1);
    EXPECT_EQ(pSegment->FindCache(zones[1].get()), -1);
    CProjectionEquirectangular latLon(GetDatumWGS84(), kLatLonStyleDD);
    // The latitude/longitude entry stays in slot 0 although nothing here asked for it, so it does
    // not take part in the replacement by age.
    EXPECT_EQ(pSegment->FindCache(&latLon), 0);

    // A further append reaches every cache, the replaced one included.
    ASSERT_TRUE(manager.AddPoint(0, 40.01, -80.0, 0, pool.Make(40.01, -80.0), strError));
    ASSERT_TRUE(pSegment->GetCoordinates(&zone20, pX, pY));
    ASSERT_TRUE(zone20.FromLatLon(40.01, -80.0, x, y, strError));
    EXPECT_DOUBLE_EQ(pX[2], x);
}

TEST(SegmentStorage, EmptySegmentHandsOutNoCoordinates)
{
    CSegment segment(4);
    CProjectionUTM utm(GetDatumWGS84(), kUTMStyleMeters, 17, true);
    // The pointers start at a non-null address, so finding them null afterwards shows that the
    // call cleared them. The call still succeeds: having no points is not an error.
    const double* pX = reinterpret_cast<const double*>(&segment);
    const double* pY = pX;
    EXPECT_TRUE(segment.GetCoordinates(&utm, pX, pY));
    EXPECT_EQ(pX, nullptr);
    EXPECT_EQ(pY, nullptr);
    // No cache entry is made for a segment without points, not even the latitude/longitude one.
    EXPECT_EQ(segment.GetCacheCount(), 0);
    EXPECT_EQ(segment.GetArea(true), 0.0);
    EXPECT_FALSE(segment.IsPointInside(0, 0, true));
}

namespace {
// A segment of the ring's corners (latitude, longitude), in order.
void MakeRing(CSegmentManager& manager, PointPool& pool, const std::vector<std::pair<double, double>>& corners)
{
    CString strError;
    // The corners are stored as given. The first is not repeated at the end, so the ring's last
    // side is implied.
    ASSERT_NE(manager.NewSegment(static_cast<int>(corners.size()), strError), nullptr);
    for (const auto& [dLat, dLon] : corners)
        ASSERT_TRUE(manager.AddPoint(0, dLat, dLon, 0, pool.Make(dLat, dLon), strError)) << U8(strError);
}
} // namespace

TEST(SegmentStorage, PointInRing)
{
    PointPool pool;
    CSegmentManager manager;
    // A triangle that does not repeat its first point.
    MakeRing(manager, pool, {{0, 0}, {10, 0}, {0, 10}});
    const CSegment* pRing = manager.GetSegment(0);
    struct Case
    {
        double dLat, dLon;
        bool bInside;
    };
    // The slanted side runs where latitude plus longitude is 10. The pair 4.9, 4.9 adds up to 9.8
    // and is inside; 5.1, 5.1 adds up to 10.2 and is outside.
    const Case cases[] = {
        {1, 1, true},   {4.9, 4.9, true}, {5.1, 5.1, false}, {11, 1, false}, {-1, 1, false},
        {1, -1, false}, {1, 11, false},   {0, 5, true}, // on the southern edge: its vertices count as south of the test latitude
        {10, 0, false},                                 // the apex
    };
    for (const Case& c : cases)
        EXPECT_EQ(pRing->IsPointInside(c.dLat, c.dLon, true), c.bInside) << c.dLat << ", " << c.dLon;
}

TEST(SegmentStorage, AreaOfRingsAgainstPROJ)
{
    ProjConversion utm17("EPSG:26917");
    ASSERT_TRUE(utm17.IsValid());
    // A 1 km square in zone 17 given clockwise and anticlockwise, and a ring from zone 17
    // into zone 18 (measured in the zone of its first point).
    const double square[][2] = {{500000, 4400000}, {501000, 4400000}, {501000, 4401000}, {500000, 4401000}};
    std::vector<std::pair<double, double>> anticlockwise, clockwise;
    for (const auto& corner : square) {
        double dLat, dLon;
        utm17.Inverse(corner[0], corner[1], dLat, dLon);
        anticlockwise.emplace_back(dLat, dLon);
    }
    // Reversing the order flips the sign of a shoelace sum, yet the area must come out positive
    // and equal for both directions.
    clockwise.assign(anticlockwise.rbegin(), anticlockwise.rend());
    // Zone 17 ends at 78 degrees west: the first and last corners lie in it, the other two in zone
    // 18.
    const std::vector<std::pair<double, double>> acrossZones = {
        {40.0, -78.5}, {40.0, -77.0}, {40.4, -77.2}, {40.5, -78.4}};

    PointPool pool;
    CSegmentManager manager;
    MakeRing(manager, pool, anticlockwise);
    MakeRing(manager, pool, clockwise);
    MakeRing(manager, pool, acrossZones);
    // Two corners make no ring; the area expected for them is zero.
    MakeRing(manager, pool, {{40, -78}, {40.1, -78}});

    EXPECT_NEAR(manager.GetSegment(0)->GetArea(true), 1.0e6, 0.5);
    EXPECT_NEAR(manager.GetSegment(1)->GetArea(true), 1.0e6, 0.5);
    std::vector<double> x, y;
    for (const auto& [dLat, dLon] : acrossZones) {
        double e, n;
        utm17.Forward(dLat, dLon, e, n);
        x.push_back(e);
        y.push_back(n);
    }
    // Within the metre of the NAD 83 shift; the neighbouring zone's scale would differ by
    // about 1e-3.
    const double dExpected = ShoelaceArea(x, y);
    // The tolerance of 1e-5 is a tenth of the smallest gap between the two zones' results demanded
    // below, so a ring measured in zone 18 could not pass here.
    EXPECT_NEAR(manager.GetSegment(2)->GetArea(true), dExpected, dExpected * 1e-5);
    ProjConversion utm18("EPSG:26918");
    std::vector<double> x18, y18;
    for (const auto& [dLat, dLon] : acrossZones) {
        double e, n;
        utm18.Forward(dLat, dLon, e, n);
        x18.push_back(e);
        y18.push_back(n);
    }
    // Guards the comparison above: if both zones gave nearly the same area, that check could not
    // tell which zone was used.
    EXPECT_GT(std::fabs(ShoelaceArea(x18, y18) - dExpected), dExpected * 1e-4);
    EXPECT_EQ(manager.GetSegment(3)->GetArea(true), 0.0);
}
