/*
 * Checks where a map view ends up, in centre and scale, when it zooms to the data of a document.
 * The fixture attaches one view to the document; a test adds objects inside a command transaction,
 * calls a zoom and reads the result back through GetCenter, GetScale or LatLonToScreen. Data with
 * an area, in a line, at one point and across the 180th meridian are framed by different rules.
 * Many tests end by checking that no command error or report was collected. Creating a waypoint at
 * a track's marker and choosing a tool by letter are tested here too.
 */
#include "document/DocumentTestSupport.h"
#include "foundation/Preferences.h"
#include "geodesy/TimeUtils.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {
// The view must be attached to the document while the zooms run and detached before it is
// destroyed, which is why SetUp and TearDown mirror each other around the base class calls.
class MapDataZoomTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        map = std::make_unique<CMapView>();
        doc.AddView(map.get());
        CString strError;
        // The known start, centre 0, 0 at 1e-3 degrees per pixel, is what later checks of an
        // unchanged scale or centre compare with.
        ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
    }
    void TearDown() override
    {
        // Sets both preferences back to 1, whether or not the test called HideSymbolsAndLabels.
        // This comes before the base teardown, while the application object is still in use.
        app.GetPreferences().m_MapSymbol.SetValue(1);
        app.GetPreferences().m_MapText.SetValue(1);
        doc.RemoveView(map.get());
        map.reset();
        DocumentTest::TearDown();
    }
    void AddWaypoints(std::initializer_list<std::pair<double, double>> points)
    {
        // One transaction spans the whole list, so a call counts as one addition: ZoomToAddedData
        // then frames the points of the latest call and not those of earlier ones.
        CCommandTransaction command(&doc, kTestCommand);
        for (const auto& [dLat, dLon] : points)
            doc.WaypointAdd(__LINE__, NewWaypoint(_T("W"), dLat, dLon), command.GetToken());
    }
    // Bare positions: the box alone is fitted, without room for symbols or labels.
    void HideSymbolsAndLabels()
    {
        app.GetPreferences().m_MapSymbol.SetValue(0);
        app.GetPreferences().m_MapText.SetValue(0);
    }
    // The share of the 500 x 240 window that the box takes in its tighter direction.
    double FilledFraction(double dSouth, double dWest, double dNorth, double dEast)
    {
        // Screen x grows eastwards and y southwards, so the north-west corner gives the smaller
        // pair and both differences are positive. The larger of the two shares belongs to the
        // direction that limits the zoom.
        double xw = 0, yn = 0, xe = 0, ys = 0;
        CString strError;
        EXPECT_TRUE(map->LatLonToScreen(dNorth, dWest, xw, yn, strError));
        EXPECT_TRUE(map->LatLonToScreen(dSouth, dEast, xe, ys, strError));
        return std::max((xe - xw) / 500, (ys - yn) / 240);
    }
    std::unique_ptr<CMapView> map;
};
} // namespace

TEST_F(MapDataZoomTest, AllDataFitsTheWindowAndTheAddedDataIsShownAfterwards)
{
    HideSymbolsAndLabels();
    AddWaypoints({{-5, 3}, {10, 9}, {2, -20}});
    // The limits start inside out, minimum at the top of the range and maximum at the bottom, so
    // that the first position replaces them all. The box here becomes -5 to 10 in latitude and -20
    // to 9 in longitude.
    double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    BOOL bAny = FALSE, bExtent = FALSE;
    CString strError;
    ASSERT_TRUE(doc.GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError));
    ASSERT_TRUE(bExtent);
    map->ZoomToAllData();
    // A share of 0.875 leaves a sixteenth of the window free on either side. Height governs here:
    // 15 degrees in 240 pixels is 0.0625 degrees per pixel, against 29 / 500 = 0.058 for the
    // width.
    EXPECT_NEAR(FilledFraction(dMinLat, dMinLon, dMaxLat, dMaxLon), 0.875, 1e-9);

    AddWaypoints({{10, 20}, {11, 22}});
    map->ZoomToAddedData();
    // The earlier three waypoints are still in the document, but a box that included them would
    // make this share far smaller.
    EXPECT_NEAR(FilledFraction(10, 20, 11, 22), 0.875, 1e-9);
    double dCenterLat = 0, dCenterLon = 0;
    map->GetCenter(dCenterLat, dCenterLon);
    EXPECT_EQ(dCenterLat, 10.5);
    EXPECT_EQ(dCenterLon, 21);

    // One added position is centred at the scale shown.
    const double dScale = map->GetScale();
    // A single position has no size to fit, so a scale computed from its box would be meaningless.
    // Both the exact centre and the unchanged scale are checked.
    AddWaypoints({{-33, 151}});
    map->ZoomToAddedData();
    double dLat = 0, dLon = 0;
    map->GetCenter(dLat, dLon);
    EXPECT_EQ(dLat, -33);
    EXPECT_EQ(dLon, 151);
    EXPECT_DOUBLE_EQ(map->GetScale(), dScale);
    EXPECT_TRUE(app.commandErrors.empty());
    EXPECT_TRUE(reports.empty());
}

// Objects without area: the zoom to all data leaves the map as it is while they lie in view;
// otherwise it centres on them, at the scale shown unless a line needs the map zoomed out.
TEST_F(MapDataZoomTest, AllDataWithoutAreaIsBroughtIntoViewOnlyWhenOutOfIt)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<std::pair<double, double>> waypoints;
        bool bInView;
        bool bLongerThanTheWindow;
    };
    // The 500 x 240 window at the fixture's scale spans a few hundredths of a degree round 0, 0.
    const Case cases[] = {
        {"one meridian in view", {{0.001, 0.002}, {-0.002, 0.002}}, true, false},
        {"one place in view", {{-0.001, -0.003}}, true, false},
        {"one meridian out of view", {{10, 20}, {13, 20}}, false, true},
        {"one parallel out of view", {{-40, 100}, {-40, 101}}, false, true},
        {"a short parallel out of view", {{-40, 100}, {-40, 100.0001}}, false, false},
        {"one place out of view", {{-33, 151}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Empties the document for each case, since the objects of the case before would otherwise
        // give the data an area.
        doc.DeleteContents();
        {
            // The inner block ends the transaction object before the zoom runs.
            CCommandTransaction command(&doc, kTestCommand);
            for (const auto& [dLat, dLon] : c.waypoints)
                doc.WaypointAdd(__LINE__, NewWaypoint(_T("W"), dLat, dLon), command.GetToken());
        }
        CString strError;
        ASSERT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        map->ZoomToAllData();
        // Starts from 1, 1 so that the expected 0, 0 can come only from GetCenter.
        double dLat = 1, dLon = 1;
        map->GetCenter(dLat, dLon);
        // First and last point are enough for the midpoint because no case has more than two:
        // latitudes 10 and 13 give 11.5.
        const auto& [dFirstLat, dFirstLon] = c.waypoints.front();
        const auto& [dLastLat, dLastLon] = c.waypoints.back();
        if (c.bInView) {
            EXPECT_EQ(dLat, 0);
            EXPECT_EQ(dLon, 0);
        } else {
            EXPECT_NEAR(dLat, (dFirstLat + dLastLat) / 2, 1e-9);
            EXPECT_NEAR(dLon, (dFirstLon + dLastLon) / 2, 1e-9);
        }
        // A line longer than the window is shown whole; the others keep the scale.
        if (c.bLongerThanTheWindow)
            EXPECT_GT(map->GetScale(), 1e-3);
        else
            EXPECT_DOUBLE_EQ(map->GetScale(), 1e-3);
        for (const auto& [dPointLat, dPointLon] : c.waypoints) {
            double x = 0, y = 0;
            ASSERT_TRUE(map->LatLonToScreen(dPointLat, dPointLon, x, y, strError));
            EXPECT_TRUE(x >= 0 && x <= 500 && y >= 0 && y <= 240) << x << ", " << y;
        }
    }
    EXPECT_TRUE(app.commandErrors.empty());
    EXPECT_TRUE(reports.empty());
}

// The zoom to data reports its failures under its own command: the report names the command
// and raises no second report about a missing text.
TEST_F(MapDataZoomTest, AFailedZoomToDataReportsOnlyItsCommandError)
{
    // Calls the report directly with the command's number instead of provoking a failing zoom. The
    // same number serves as the string resource that names the command, so a missing string would
    // appear in the error text or as another report.
    doc.ReportCommandError(5596, _T("The data cannot be shown."), CString());
    ASSERT_EQ(app.commandErrors.size(), 1u);
    EXPECT_EQ(app.commandErrors[0].find("Failed to load string"), std::string::npos) << app.commandErrors[0];
    // The streamed front() is evaluated only when the check fails, so it is not reached on an
    // empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
    CString strCommand;
    EXPECT_TRUE(strCommand.LoadString(5596));
    EXPECT_EQ(U8(strCommand), "Zoom to Show all Data");
}

TEST_F(MapDataZoomTest, NewWaypointAtTheMarkerOfTheSelectedTrackNeedsNoDialog)
{
    auto* pTrack = new CTrack(_T("Walk"), CString(), CString(), _T("Walk"), 0xF1F0F1);
    CString strError;
    // Two points on the equator a degree apart, an hour apart in time.
    const double dStart = 1.7e9;
    pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, 0.0, 10.0, 1e25, dStart, 1e25, 1e25, 0, 0), false, 0, false,
                     strError);
    pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, 0.0, 11.0, 1e25, dStart + 3600, 1e25, 1e25, 0, 0), false, 0,
                     false, strError);
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
    }
    // Half the length of a track from longitude 10 to 11 on the equator puts the marker at 10.5.
    pTrack->SetMarkerDistance(pTrack->GetLength() / 2, false);
    double dLat = 0, dLon = 0, dElevation = 0, dTime = 0;
    // The expected label comes from the track's own interpolated time and the program's own
    // formatter, so the test does not depend on how a date is written out.
    pTrack->GetInterpolatedPoint(pTrack->GetLength() / 2, &dLat, &dLon, &dElevation, &dTime, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
    CString strExpectedName;
    FormatDateTime(strExpectedName, dTime, true);

    // Selects the track by hand. The command takes its position from this track's marker and
    // afterwards moves the selection from the track to the new waypoint.
    map->m_listSelTracks.AddTail(pTrack);
    const int nBefore = doc.WaypointGetCount();
    int nDialogs = 0;
    // Counts a dialog and cancels it, so an unexpected one makes the count wrong instead of
    // waiting for input.
    app.answerDialog = [&](CDialog&) {
        ++nDialogs;
        return IDCANCEL;
    };
    map->DoNewWaypointAtCursor();
    EXPECT_EQ(nDialogs, 0);
    EXPECT_EQ(doc.WaypointGetCount(), nBefore + 1);
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_EQ(map->m_listSelTracks.GetCount(), 0);
    CWaypoint* pWaypoint = map->m_listSelWaypoints.GetHead();
    EXPECT_NEAR(pWaypoint->GetLatitude(), 0.0, 1e-9);
    EXPECT_NEAR(pWaypoint->GetLongitude(), 10.5, 1e-6);
    // Guards the next comparison, which two empty strings would also pass.
    EXPECT_FALSE(strExpectedName.IsEmpty());
    EXPECT_EQ(pWaypoint->GetLabel(), strExpectedName);
    EXPECT_TRUE(app.commandErrors.empty());
}

TEST_F(MapDataZoomTest, ANewViewFallsBackToTheSavedCentreAndGroundScale)
{
    CPreferences& prefs = app.GetPreferences();
    // The values are given as text because the settings are stored as strings. A dMetersPerPixel
    // of -1 marks the case where the scale must stay as it was.
    struct Case
    {
        LPCTSTR pszLat, pszLon, pszMeters;
        double dLat, dLon, dMetersPerPixel;
    };
    // A latitude out of range falls back to the default centre at the scale the view had.
    for (const Case& c : {Case{_T("38.889"), _T("-77.035"), _T("16.0"), 38.889, -77.035, 16.0},
                          Case{_T("-33.5"), _T("151.25"), _T("250"), -33.5, 151.25, 250.0},
                          Case{_T("95"), _T("10"), _T("16.0"), 38.889, -77.035, -1}}) {
        prefs.SetSettingString(_T("Map Center"), _T("Latitude"), c.pszLat);
        prefs.SetSettingString(_T("Map Center"), _T("Longitude"), c.pszLon);
        prefs.SetSettingString(_T("Map Center"), _T("Meters Per Pixel"), c.pszMeters);
        // A view of its own for each case, so that dScaleBefore is the scale of an untouched view
        // and not the result of the case before.
        auto view = std::make_unique<CMapView>();
        doc.AddView(view.get());
        const double dScaleBefore = view->GetScale();
        EXPECT_TRUE(view->DoInitialUpdateZoom()) << U8(c.pszLat);
        double dLat = 0, dLon = 0;
        view->GetCenter(dLat, dLon);
        EXPECT_EQ(dLat, c.dLat);
        EXPECT_EQ(dLon, c.dLon);
        // Set by proportion: a pixel's ground length is nearly linear in the scale.
        if (c.dMetersPerPixel > 0)
            EXPECT_NEAR(view->GetMetersPerPixel(), c.dMetersPerPixel, 1e-4 * c.dMetersPerPixel) << U8(c.pszLat);
        else
            EXPECT_EQ(view->GetScale(), dScaleBefore);
        doc.RemoveView(view.get());
    }
    // A ground scale that is no number gives the finest scale.
    prefs.SetSettingString(_T("Map Center"), _T("Latitude"), _T("10"));
    prefs.SetSettingString(_T("Map Center"), _T("Meters Per Pixel"), _T("abc"));
    // The document holds no data here either, so the saved values decide. The longitude is still
    // the "10" written by the last case above.
    EXPECT_TRUE(map->DoInitialUpdateZoom());
    EXPECT_EQ(map->GetScale(), kMinScaleLatLon);
}

TEST_F(MapDataZoomTest, ANewViewShowsTheDataWhenItCoversAnArea)
{
    HideSymbolsAndLabels();
    // The same box as in the test of added data, now framed by a view's first zoom: the centre is
    // halfway, at 10.5 and 21, and no saved centre is involved.
    AddWaypoints({{10, 20}, {11, 22}});
    EXPECT_TRUE(map->DoInitialUpdateZoom());
    double dLat = 0, dLon = 0;
    map->GetCenter(dLat, dLon);
    EXPECT_EQ(dLat, 10.5);
    EXPECT_EQ(dLon, 21);
    EXPECT_NEAR(FilledFraction(10, 20, 11, 22), 0.875, 1e-9);
}

// A new view of objects without area centres on them at the saved ground scale, zoomed out
// only as far as a line's one extent needs to lie inside the window.
TEST_F(MapDataZoomTest, ANewViewOfDataWithoutAreaShowsItAll)
{
    HideSymbolsAndLabels();
    CPreferences& prefs = app.GetPreferences();
    // The saved centre lies away from all the data below, so a view that merely went to it would
    // fail the checks of centre and visibility.
    prefs.SetSettingString(_T("Map Center"), _T("Latitude"), _T("40"));
    prefs.SetSettingString(_T("Map Center"), _T("Longitude"), _T("-75"));
    prefs.SetSettingString(_T("Map Center"), _T("Meters Per Pixel"), _T("16.0"));
    struct Data
    {
        const char* pszWhat;
        std::vector<std::pair<double, double>> waypoints;
        std::vector<std::pair<double, double>> track;
        bool bSavedScale; // it fits at the saved ground scale
    };
    // At 16 metres per pixel the window covers about 8 by 3.8 km. A track of 0.001 degrees of
    // latitude, some 111 m, takes about 7 pixels and keeps that scale; 8 degrees along a meridian
    // would take more than 50,000 pixels and force a zoom out.
    const Data data[] = {
        {"one waypoint", {{-33.9, 18.4}}, {}, true},
        {"two waypoints at one place", {{61.2, -149.9}, {61.2, -149.9}}, {}, true},
        {"a long track along a meridian", {}, {{55, 20}, {58, 20}, {63, 20}}, false},
        {"a short track along a meridian", {}, {{45, 7}, {45.001, 7}}, true},
        {"a track along a parallel", {}, {{50, -2}, {50, 5}, {50, 8}}, false},
        {"a track along a parallel across the 180th meridian", {}, {{-17, 178}, {-17, 179.5}, {-17, -178}}, false},
        {"a diagonal track", {}, {{10, 20}, {11, 22}}, false},
    };
    for (int nMapType : {MAP_TYPE_WHITE, MAP_TYPE_STREET}) {
        ASSERT_TRUE(map->SwitchMapType(nMapType, 0));
        // The one map goes through all rows on both map types, so DoInitialUpdateZoom has to set
        // centre and scale whatever the row before left behind.
        for (const Data& d : data) {
            SCOPED_TRACE(testing::Message() << "map " << nMapType << ", " << d.pszWhat);
            doc.DeleteContents();
            {
                CCommandTransaction command(&doc, kTestCommand);
                for (const auto& [dLat, dLon] : d.waypoints)
                    doc.WaypointAdd(__LINE__, NewWaypoint(_T("W"), dLat, dLon), command.GetToken());
                if (!d.track.empty()) {
                    auto* pTrack = new CTrack(_T("T"), CString(), CString(), _T("T"), 0xF1F0F1);
                    CString strError;
                    for (const auto& [dLat, dLon] : d.track)
                        pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, dLat, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0),
                                         false, 0, false, strError);
                    // The track's statistics are brought up to date once its points are in and
                    // before the document receives it.
                    pTrack->UpdateStatsEntireTrack(__LINE__, true);
                    doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
                }
            }
            EXPECT_TRUE(map->DoInitialUpdateZoom());
            std::vector<std::pair<double, double>> points = d.waypoints;
            points.insert(points.end(), d.track.begin(), d.track.end());
            double dSouth = 90, dNorth = -90, dWest = 180, dEast = -180;
            for (const auto& [dLat, dLon] : points) {
                dSouth = std::min(dSouth, dLat);
                dNorth = std::max(dNorth, dLat);
                dWest = std::min(dWest, dLon);
                dEast = std::max(dEast, dLon);
            }
            double dCenterLat = 0, dCenterLon = 0;
            map->GetCenter(dCenterLat, dCenterLon);
            EXPECT_GE(dCenterLat, dSouth - 1e-9);
            EXPECT_LE(dCenterLat, dNorth + 1e-9);
            // Across the 180th meridian the data lie east of their east and west of their west.
            if (dEast - dWest > 180)
                EXPECT_TRUE(dCenterLon >= dEast - 1e-9 || dCenterLon <= dWest + 1e-9) << dCenterLon;
            else
                EXPECT_TRUE(dCenterLon >= dWest - 1e-9 && dCenterLon <= dEast + 1e-9) << dCenterLon;
            for (const auto& [dLat, dLon] : points) {
                double x = 0, y = 0;
                CString strError;
                ASSERT_TRUE(map->LatLonToScreen(dLat, dLon, x, y, strError));
                EXPECT_TRUE(x >= 0 && x <= 500 && y >= 0 && y <= 240)
                    << dLat << ", " << dLon << " at " << x << ", " << y;
            }
            // The tile maps keep to the scales of their tiles.
            if (d.bSavedScale && nMapType == MAP_TYPE_WHITE)
                EXPECT_NEAR(map->GetMetersPerPixel(), 16.0, 1e-3 * 16.0);
        }
    }
    EXPECT_TRUE(app.commandErrors.empty());
    EXPECT_TRUE(reports.empty());
}

// Data on both sides of the 180th meridian are framed across it: the fit is that of the same
// data moved half the world round, where they lie together with no seam between them, on the
// plain map and on the tile maps, by the zoom to all data and by a new view's first zoom.
TEST_F(MapDataZoomTest, DataAcrossTheDateLineAreFramedAcrossIt)
{
    // Symbols and labels are given room by their size on the screen, so they are hidden to leave a
    // comparison of positions alone.
    HideSymbolsAndLabels();
    // Wide enough for half the world at the plain map's coarsest scale.
    map->SetScreenCenter(1200, 200);
    struct Data
    {
        const char* pszWhat;
        std::vector<std::pair<double, double>> waypoints;
        bool bRoute; // through the waypoints
        std::vector<std::pair<double, double>> track;
        // For 179.99, -179.99 and 0, the box from 0 east to 180.01 and the one from 179.99 east to
        // 360 are both 180.01 degrees wide. Either is a right answer, so the centre's longitude is
        // not compared.
        bool bTwoWays; // two boxes of the same size hold the data
    };
    const Data data[] = {
        {"two waypoints 2 km apart and the route between them", {{10, 179.99}, {10.004, -179.99}}, true, {}, false},
        {"a track across and back", {}, false, {{0, 179.5}, {0.2, -179.6}, {0.4, -179.4}, {0.6, 179.7}}, false},
        {"waypoints at 179.99 east and west and on the prime meridian",
         {{1, 179.99}, {2, -179.99}, {3, 0}},
         false,
         {},
         true},
    };
    // Half a turn that stays within -180 to 180: 179.99 becomes -0.01, -179.99 becomes 0.01 and 0
    // becomes 180. Points that straddled the seam now straddle the prime meridian.
    const auto moved = [](double dLon, bool bMoved) { return !bMoved ? dLon : dLon > 0 ? dLon - 180 : dLon + 180; };
    const auto load = [&](const Data& d, bool bMoved) {
        doc.DeleteContents();
        CCommandTransaction command(&doc, kTestCommand);
        // A route is made only for the row that asks for one. It refers to waypoints that the
        // document has already received, and is itself added after it has been filled.
        CRoute* pRoute = d.bRoute ? new CRoute(&doc, _T("R"), CString(), CString(), _T("R")) : nullptr;
        for (const auto& [dLat, dLon] : d.waypoints) {
            CWaypoint* pWaypoint = NewWaypoint(_T("W"), dLat, moved(dLon, bMoved));
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
            if (pRoute)
                pRoute->AddWaypoint(&doc, 0, pWaypoint);
        }
        if (pRoute)
            doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
        if (!d.track.empty()) {
            auto* pTrack = new CTrack(_T("T"), CString(), CString(), _T("T"), 0xF1F0F1);
            CString strError;
            for (const auto& [dLat, dLon] : d.track)
                pTrack->AddPoint(nullptr, 0,
                                 new CTrackpoint(pTrack, dLat, moved(dLon, bMoved), 1e25, 1e25, 1e25, 1e25, 0, 0),
                                 false, 0, false, strError);
            pTrack->UpdateStatsEntireTrack(__LINE__, true);
            doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
        }
    };
    struct View
    {
        double dLat, dLon, dScale;
    };
    using Fit = std::function<void(CMapView&)>;
    const std::pair<const char*, Fit> fits[] = {
        {"zoom to all data", [](CMapView& view) { view.ZoomToAllData(); }},
        {"first zoom", [](CMapView& view) { EXPECT_TRUE(view.DoInitialUpdateZoom()); }},
    };
    for (int nMapType : {MAP_TYPE_WHITE, MAP_TYPE_STREET}) {
        ASSERT_TRUE(map->SwitchMapType(nMapType, 0));
        for (const auto& [pszFit, fit] : fits) {
            for (const Data& d : data) {
                SCOPED_TRACE(testing::Message() << "map " << nMapType << ", " << pszFit << ", " << d.pszWhat);
                // Loads the data, resets the view and runs one fit. The reset gives both runs the
                // same start, so the second cannot inherit the first one's result. The capture
                // with an initializer is needed because a structured binding cannot be captured
                // directly before C++20.
                const auto fitted = [&, &fit = fit](bool bMoved) {
                    load(d, bMoved);
                    CString strError;
                    EXPECT_TRUE(map->SetCenter(0, 0, strError, __FILE__, __LINE__));
                    map->SetScale(nMapType == MAP_TYPE_WHITE ? 1e-3 : 100);
                    fit(*map);
                    View v{};
                    map->GetCenter(v.dLat, v.dLon);
                    v.dScale = map->GetScale();
                    return v;
                };
                // The moved data go first and the real data second: the pixel checks below use the
                // state of the map, which must be the fit of the unmoved points.
                const View expected = fitted(true);
                const View view = fitted(false);
                EXPECT_NEAR(view.dLat, expected.dLat, 1e-9);
                if (!d.bTwoWays)
                    EXPECT_NEAR(std::remainder(view.dLon - expected.dLon - 180, 360), 0, 1e-9);
                EXPECT_NEAR(view.dScale, expected.dScale, 1e-9 * expected.dScale);
                std::vector<std::pair<double, double>> points = d.waypoints;
                points.insert(points.end(), d.track.begin(), d.track.end());
                for (const auto& [dLat, dLon] : points) {
                    double x = 0, y = 0;
                    CString strError;
                    // The limits 2400 and 400 are twice the screen centre set at the top, so
                    // changing that centre means changing them too.
                    ASSERT_TRUE(map->LatLonToScreen(dLat, dLon, x, y, strError));
                    EXPECT_GT(x, 0) << dLon;
                    EXPECT_LT(x, 2400) << dLon;
                    EXPECT_GT(y, 0) << dLat;
                    EXPECT_LT(y, 400) << dLat;
                }
            }
        }
    }
    EXPECT_TRUE(app.commandErrors.empty());
    EXPECT_TRUE(reports.empty());
}

TEST(MapViewTools, TheSavedToolLetterChoosesTheTool)
{
    struct Case
    {
        int nValue;
        UINT nTool;
    };
    // Case matters: 90 is the code of 'Z' and gives another tool than 'z'. The value 0x100 + 'S'
    // gives the tool of 'S', so the bit above the low byte is ignored. Both 120 and 0 fall back to
    // 4180, the tool of 'M'.
    for (const Case& c : {Case{'K', 4202}, Case{'M', 4180}, Case{'R', 4188}, Case{'S', 4194}, Case{'W', 4204},
                          Case{90, 4206}, Case{'z', 4207}, Case{120, 4180}, Case{0x100 + 'S', 4194}, Case{0, 4180}})
        EXPECT_EQ(CMapView::ToolOfLetter(c.nValue), c.nTool) << c.nValue;
}
