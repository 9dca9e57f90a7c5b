/*
 * Checks that a route's legs stay consistent while waypoints are added, removed, moved, unlinked
 * or deleted, and that closing a route adds its first waypoint at most once. Most tests share a
 * route A-B-A-C, which visits A twice, so that handling by waypoint and handling by leg give
 * different results. The route and the waypoints are recorded in an open undo command before the
 * legs are added. After a change, ExpectLegInvariants works out numbering, distances, bounds and
 * references afresh and compares them with what the route and waypoints hold.
 */
#include "RouteTestSupport.h"
#include "common/TestSupport.h"

#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The route's invariants: numbering, next links, cumulative sums, the length, the box and
// one route reference per linked leg.
void ExpectLegInvariants(CRoute& route, CTerraDoc& doc)
{
    double dSum = 0.0;
    double dMinLat = 90, dMaxLat = -90, dMinLon = 180, dMaxLon = -180;
    for (int i = 0; i < route.GetLegCount(); ++i) {
        CLeg* pLeg = route.GetLeg(i);
        EXPECT_EQ(i, pLeg->GetIndex());
        EXPECT_EQ(i + 1 < route.GetLegCount() ? route.GetLeg(i + 1) : nullptr, pLeg->GetNextLeg());
        // Compared before the leg's own length is added, because a leg's cumulative distance
        // reaches to its own waypoint while its length runs on to the next. Leg 0 thus has 0, and
        // leg 1 has the length of leg 0.
        EXPECT_DOUBLE_EQ(dSum, pLeg->GetCumulativeDistance()) << "leg " << i;
        dSum += pLeg->GetDouble(COLUMN_LEG_DISTANCE);
        CWaypoint* pWaypoint = pLeg->GetWaypoint();
        dMinLat = std::min(dMinLat, pWaypoint->GetLatitude());
        dMaxLat = std::max(dMaxLat, pWaypoint->GetLatitude());
        dMinLon = std::min(dMinLon, pWaypoint->GetLongitude());
        dMaxLon = std::max(dMaxLon, pWaypoint->GetLongitude());
    }
    EXPECT_DOUBLE_EQ(dSum, route.GetDouble(COLUMN_ROUTE_DISTANCE));
    // Without legs the box still has its inverted starting values, so there is nothing to compare.
    if (route.GetLegCount() > 0) {
        double a, b, c, d;
        // The order is minimum latitude, minimum longitude, maximum latitude, maximum longitude.
        route.GetBounds(a, b, c, d);
        EXPECT_EQ(dMinLat, a);
        EXPECT_EQ(dMinLon, b);
        EXPECT_EQ(dMaxLat, c);
        EXPECT_EQ(dMaxLon, d);
    }
    // Goes through the document's waypoints and not just those on the route, so a reference left
    // on a waypoint that no leg uses any more is found too. A waypoint on two legs must list the
    // route twice.
    for (CWaypoint* pWaypoint : Waypoints(doc)) {
        int nLegs = 0;
        for (int i = 0; i < route.GetLegCount(); ++i)
            nLegs += route.GetLeg(i)->GetWaypointId() == pWaypoint->GetId() ? 1 : 0;
        const auto& refs = pWaypoint->GetRouteReferences();
        EXPECT_EQ(nLegs, std::count(refs.begin(), refs.end(), route.GetId())) << U8(pWaypoint->GetLabel());
    }
}

// With one-letter labels the order of the legs reads as a word, such as "ABAC".
std::string LegNames(CRoute& route, CTerraDoc* pDoc)
{
    std::string names;
    for (int i = 0; i < route.GetLegCount(); ++i) {
        CString strName;
        route.GetLeg(i)->GetStr(pDoc, COLUMN_LEG_WAYPOINT, strName, true);
        names += U8(strName);
    }
    return names;
}

class RouteLegTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = AddTestWaypoint(doc, _T("A"), 45.0, 7.0, 100.0f);
        b = AddTestWaypoint(doc, _T("B"), 45.01, 7.0, 150.0f);
        c = AddTestWaypoint(doc, _T("C"), 45.01, 7.02, 120.0f);
        route = AddTestRoute(doc);
        // Inside a command every changed object has been recorded first.
        kToken = doc.UndoPointBegin(kTestCommand, false);
        doc.UndoPointModifyRoute(__LINE__, route, kToken);
        // Adding a leg also changes its waypoint, which gets a reference to the route, so the
        // waypoints are recorded along with the route.
        for (CWaypoint* p : {a, b, c})
            doc.UndoPointModifyWaypoint(__LINE__, p, kToken);
        for (CWaypoint* p : {a, b, a, c})
            route->AddWaypoint(&doc, kToken, p);
    }
    void TearDown() override
    {
        if (doc.GetOpenCommand() != -1)
            doc.UndoPointEnd(kToken);
    }

    CTerraDoc doc;
    int kToken = 0;
    CWaypoint* a = nullptr;
    CWaypoint* b = nullptr;
    CWaypoint* c = nullptr;
    CRoute* route = nullptr;
};
} // namespace

TEST_F(RouteLegTest, AddingKeepsTheLegsNumberedMeasuredAndReferenced)
{
    ASSERT_EQ(4, route->GetLegCount());
    ExpectLegInvariants(*route, doc);
    EXPECT_EQ(2u, a->GetRouteReferences().size());
    const double dAB = GetDistance(45.0, 7.0, 45.01, 7.0);
    EXPECT_DOUBLE_EQ(dAB, route->GetLeg(1)->GetCumulativeDistance());
    // Leg 2 is back at A, after the way to B and the same way back.
    EXPECT_DOUBLE_EQ(2 * dAB, route->GetLeg(2)->GetCumulativeDistance());
    EXPECT_EQ("ABAC", LegNames(*route, &doc));
    CString strOrder;
    // The order column counts from 1, so the leg with index 3 shows "4".
    route->GetLeg(3)->GetStr(&doc, COLUMN_LEG_ORDER, strOrder, true);
    EXPECT_EQ("4", U8(strOrder));
}

// A route measured as it is read, leg after leg, takes the climb between waypoints exactly
// when the preference asks for it, as the legs' own distance column does.
TEST_F(RouteLegTest, TheLengthTakesTheClimbOnlyWhenThreeDimensionalDistancesAreOn)
{
    // Each pass below begins a command of its own, so the fixture's has to end first.
    doc.UndoPointEnd(kToken);
    double dFlat = 0.0;
    // The flat pass must come first, as it sets the length that the second pass has to exceed.
    for (int n3D : {0, 1}) {
        SetSettingInt(_T("Units"), _T("3D Distance"), n3D);
        CRoute* pRoute = AddTestRoute(doc);
        const int nToken = doc.UndoPointBegin(kTestCommand, false);
        doc.UndoPointModifyRoute(__LINE__, pRoute, nToken);
        for (CWaypoint* p : {a, b, c})
            doc.UndoPointModifyWaypoint(__LINE__, p, nToken);
        // Adds the waypoints in one call, unlike the fixture, which adds them one by one. A new
        // route is needed in each pass so that it is measured under the setting just made.
        pRoute->AddWaypoints(&doc, nToken, {a, b, a, c});
        doc.UndoPointEnd(nToken);
        ExpectLegInvariants(*pRoute, doc);
        double dExpected = 0.0;
        // The elevations run 100, 150, 100, 120, so each leg has a rise or a fall and the length
        // with the climb must be greater.
        for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, a}, std::pair{a, c}})
            dExpected += Get3DDistance(p->GetLatitude(), p->GetLongitude(), p->GetElevation(), q->GetLatitude(),
                                       q->GetLongitude(), q->GetElevation(), n3D != 0);
        EXPECT_DOUBLE_EQ(dExpected, pRoute->GetDouble(COLUMN_ROUTE_DISTANCE)) << "3D " << n3D;
        if (n3D == 0)
            dFlat = dExpected;
        else
            EXPECT_GT(dExpected, dFlat);
    }
    // The setting lives outside the fixture, so it is turned off again for the tests that follow.
    SetSettingInt(_T("Units"), _T("3D Distance"), 0);
}

TEST_F(RouteLegTest, DeletingAWaypointRemovesEveryLegOnIt)
{
    // Legs 0 and 2 both stand on A and go together, which leaves B and C as the whole route.
    DeleteTestWaypoint(doc, a, kToken);
    EXPECT_EQ("BC", LegNames(*route, &doc));
    ExpectLegInvariants(*route, doc);
    EXPECT_DOUBLE_EQ(GetDistance(45.01, 7.0, 45.01, 7.02), route->GetDouble(COLUMN_ROUTE_DISTANCE));
}

TEST_F(RouteLegTest, RemovingOneLegTakesTheLastOnTheWaypoint)
{
    route->RemoveWaypoint(&doc, kToken, a);
    // Of the two legs on A the one with index 2 goes; taking the first would have given "BAC".
    EXPECT_EQ("ABC", LegNames(*route, &doc));
    ExpectLegInvariants(*route, doc);
    EXPECT_EQ(1u, a->GetRouteReferences().size());
}

TEST_F(RouteLegTest, MovingAWaypointRemeasuresTheRoutesThatUseIt)
{
    // The marks are set by hand: the route looks unrecorded and the waypoint recorded. The route's
    // mark afterwards thus shows that moving the waypoint recorded the route as well.
    route->SetUndoMark(0);
    a->SetUndoMark(kUndoMarkRecorded);
    a->SetPosition(&doc, kToken, 44.99, 7.0, nullptr);
    EXPECT_EQ(kUndoMarkRecorded, route->GetUndoMark());
    ExpectLegInvariants(*route, doc);
    EXPECT_DOUBLE_EQ(GetDistance(44.99, 7.0, 45.01, 7.0), route->GetLeg(1)->GetCumulativeDistance());
    EXPECT_NE(nullptr, doc.m_changedRoutes.Find(route));
}

TEST_F(RouteLegTest, UnlinkingBeforeDeletionLeavesNoReferences)
{
    // Returns the number of legs unlinked. The legs themselves stay in the route; it is the
    // waypoints that forget it.
    EXPECT_EQ(4, route->UnlinkWaypoints(&doc, kToken));
    for (CWaypoint* p : {a, b, c})
        EXPECT_TRUE(p->GetRouteReferences().empty());
    EXPECT_EQ(4, route->GetLegCount());
}

TEST_F(RouteLegTest, RemovingALegBeforeTheMarkerClearsItAndOneAfterKeepsIt)
{
    // Puts the marker just past the waypoint of leg 1, so that leg 1 lies before it and leg 3
    // after it.
    const double dMarker = route->GetLeg(1)->GetCumulativeDistance() + 1e-7;
    route->m_dMarkerDistance = dMarker;
    CTypedPtrList<CPtrList, CLeg*> legs;
    legs.AddTail(route->GetLeg(3));
    EXPECT_TRUE(route->RemoveLegs(&doc, kToken, legs));
    EXPECT_EQ(dMarker, route->GetMarkerDistance());
    // RemoveLegs empties the list it is given, so this second call removes leg 1 alone.
    legs.AddTail(route->GetLeg(1));
    EXPECT_TRUE(route->RemoveLegs(&doc, kToken, legs));
    EXPECT_EQ(-1.0, route->GetMarkerDistance());
    EXPECT_TRUE(legs.IsEmpty());
    // An empty list means nothing to remove, which is reported as false.
    EXPECT_FALSE(route->RemoveLegs(&doc, kToken, legs));
    ExpectLegInvariants(*route, doc);
}

TEST_F(RouteLegTest, LastLegTakesTheBearingAndGradeOfTheOneBefore)
{
    CLeg* pLast = route->GetLeg(3);
    CLeg* pBefore = route->GetLeg(2);
    // No waypoint follows the last leg, so its length is 0, but its bearing and grade are taken
    // over from the leg before instead of being 0 too.
    EXPECT_EQ(0.0, pLast->GetDouble(COLUMN_LEG_DISTANCE));
    EXPECT_DOUBLE_EQ(pBefore->GetDouble(COLUMN_LEG_BEARING), pLast->GetDouble(COLUMN_LEG_BEARING));
    EXPECT_DOUBLE_EQ(pBefore->GetDouble(COLUMN_LEG_GRADE), pLast->GetDouble(COLUMN_LEG_GRADE));
    EXPECT_DOUBLE_EQ(GetBearing(45.0, 7.0, 45.01, 7.02, 0), pBefore->GetTrueBearing());
    EXPECT_EQ(100.0, route->GetLeg(0)->GetDouble(COLUMN_LEG_WAYPOINT_ELEVATION));
    // Four legs have the indexes 0 to 3; the first index past the end throws.
    EXPECT_AFX_THROW(route->GetLeg(4), CInvalidArgException*);
}

TEST(RouteLegSingle, OneLegHasNoDistanceBearingOrGrade)
{
    CTerraDoc doc;
    CWaypoint* p = AddTestWaypoint(doc, _T("P"), 10, 10);
    CWaypoint* q = AddTestWaypoint(doc, _T("Q"), 10.1, 10);
    CRoute* route = AddTestRoute(doc);
    route->AddWaypoint(&doc, 0, p);
    // There is no leg before this one to take a bearing or grade from, so all three columns are 0.
    for (int nColumn : {COLUMN_LEG_DISTANCE, COLUMN_LEG_BEARING, COLUMN_LEG_GRADE})
        EXPECT_EQ(0.0, route->GetLeg(0)->GetDouble(nColumn));
    route->AddWaypoint(&doc, 0, q);
    // Neither waypoint has an elevation: no rise, grade 0; the elevation column is no value.
    EXPECT_EQ(0.0, route->GetLeg(0)->GetDouble(COLUMN_LEG_GRADE));
    // The limit is a little below 1e25 because a float holds that value slightly rounded down.
    EXPECT_GT(route->GetLeg(0)->GetDouble(COLUMN_LEG_WAYPOINT_ELEVATION), 9.99e24);
}

TEST(RouteClose, ClosingAddsTheFirstWaypointOnceAndFailsOnAnEmptyRoute)
{
    CTerraDoc doc;
    CWaypoint* a = AddTestWaypoint(doc, _T("A"), 0, 0);
    CWaypoint* b = AddTestWaypoint(doc, _T("B"), 0, 0.01);
    CWaypoint* c = AddTestWaypoint(doc, _T("C"), 0.01, 0.01);
    CRoute* route = AddTestRoute(doc);
    CString strError;
    EXPECT_FALSE(route->Close(&doc, 0, strError));
    // Tests for the beginning of the message alone, as the line number after it changes with the
    // source.
    EXPECT_EQ(0u, U8(strError).find("An error occurred while closing the route.\r\nLine: "));
    for (CWaypoint* p : {a, b, c})
        route->AddWaypoint(&doc, 0, p);
    EXPECT_FALSE(route->IsClosed());
    EXPECT_TRUE(route->Close(&doc, 0, strError));
    EXPECT_EQ(4, route->GetLegCount());
    EXPECT_TRUE(route->IsClosed());
    // Closing a closed route succeeds and adds nothing, so the count stays at 4.
    EXPECT_TRUE(route->Close(&doc, 0, strError));
    EXPECT_EQ(4, route->GetLegCount());

    CRoute* twice = AddTestRoute(doc);
    twice->AddWaypoint(&doc, 0, a);
    twice->AddWaypoint(&doc, 0, a);
    // Two legs on the same waypoint do not count as closed although first and last agree. Close
    // still reports success and adds no third leg.
    EXPECT_FALSE(twice->IsClosed());
    EXPECT_TRUE(twice->Close(&doc, 0, strError));
    EXPECT_EQ(2, twice->GetLegCount());
}
