// The map panes of the status bar: coordinate format, cursor position, distance and bearing
// from the reference point, and the map scale.
#include "PaneCmdUI.h"

#include "document/DocumentTestSupport.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/ValueTexts.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {

// Checks the texts that a map view puts in the status bar panes, by calling the view's update
// handlers on a fake command UI and comparing the text each one sets. The fixture attaches one
// view to the base fixture's document, and the tests then change its centre, scale, selection and
// active flag directly. Distance texts take two steps: UpdateDistanceBearingIndicator picks a
// reference point and stores the text in the view, and the pane handler later shows that stored
// text. Expected distances are computed from the same geodesy functions, so those tests pin down
// which reference point was chosen rather than how numbers are written.
class MapStatusTest : public DocumentTest
{
protected:
    // The numbers in the tests rest on this state: a screen centre of 250, 120 means a 500 x 240
    // window, and 1e-3 is the scale that the cursor test counts its pixels by. The view must also
    // be active, since the coordinate and distance handlers behave differently when it is not.
    void SetUp() override
    {
        DocumentTest::SetUp();
        map = std::make_unique<CMapView>();
        doc.AddView(map.get());
        CString strError;
        ASSERT_TRUE(map->SetCenter(40, -105, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        map->SetScreenCenter(250, 120);
        map->m_bActive = 1;
    }
    // The selection goes first, while the view is still attached, and the view is destroyed before
    // the base fixture tears down the document it was added to.
    void TearDown() override
    {
        map->ClearSelection();
        doc.RemoveView(map.get());
        map.reset();
        DocumentTest::TearDown();
    }
    // Any id other than 1015 and 1016 reaches the scale handler; the tests pass 1017 for it. The
    // handler is expected to set a text, even an empty one, so a case where the pane must stay
    // untouched has to call the handler directly.
    std::string Pane(UINT nId)
    {
        PaneCmdUI ui(nId);
        switch (nId) {
        case 1015:
            map->OnUpdateIndicatorCoordinates(&ui);
            break;
        case 1016:
            map->OnUpdateIndicatorDistance(&ui);
            break;
        default:
            map->OnUpdateIndicatorScale(&ui);
            break;
        }
        EXPECT_TRUE(ui.bTextSet) << nId;
        return U8(ui.strText);
    }
    // The distance pane's text from a reference point, as the user's units write it.
    static std::string FromReference(double dRefLat, double dRefLon, double dLat, double dLon)
    {
        CString strDistance, strBearing;
        FormatDistance(strDistance, GetDistance(dRefLat, dRefLon, dLat, dLon), true);
        FormatBearing(strBearing, GetBearing(dRefLat, dRefLon, dLat, dLon, 0), true, 0);
        return U8(strDistance + _T(" ") + strBearing);
    }
    // The result depends on the centre and scale at the time of the call. A failed conversion is
    // recorded but does not stop the test.
    std::pair<double, double> AtWindowPoint(double x, double y)
    {
        double dLat = 0, dLon = 0;
        CString strError;
        EXPECT_TRUE(map->ScreenToLatLon(x, y, dLat, dLon, strError));
        return {dLat, dLon};
    }

    std::unique_ptr<CMapView> map;
};

// The tile level falls by one for each doubling of the scale: 4 is two doublings of 1, so 17
// becomes 15, and 0.5 is one halving, so 18.
TEST_F(MapStatusTest, ScalePaneRoundsTheDenominatorAndNamesTheTileLevelOnOnlineMaps)
{
    struct Case
    {
        int nMapType;
        double dScale;
        double dDenominator;
        const char* pszText;
    };
    // At the street map's scale 1 a tile pixel is 2^-17 of the level-1 grid: level 17.
    for (const Case& c :
         {Case{MAP_TYPE_WHITE, 1e-3, 24999.6, "1 : 25000"}, Case{MAP_TYPE_WHITE, 1e-3, 24999.4, "1 : 24999"},
          Case{MAP_TYPE_STREET, 1.0, 24999.6, "1 : 25000 | zoom = 17"},
          Case{MAP_TYPE_STREET, 4.0, 1000000.2, "1 : 1000000 | zoom = 15"},
          Case{MAP_TYPE_AERIAL, 0.5, 4000.6, "1 : 4001 | zoom = 18"}}) {
        // One view serves all the cases, so the map type carries over from one to the next and is
        // switched only where it differs.
        if (c.nMapType != map->GetMapType())
            ASSERT_TRUE(map->SwitchMapType(c.nMapType, 0));
        // Set after the switch, so that the case's scale holds for the new map type and the metres
        // per pixel read next belong to both.
        map->SetScale(c.dScale);
        // The device resolution at which the map shows the wanted scale.
        map->m_dDeviceDpi = c.dDenominator * 25.4 / (1000.0 * map->GetMetersPerPixel());
        // The ratio is metres per pixel times pixels per inch, divided by 0.0254 metres per inch;
        // the resolution above is that formula solved for the dpi. The unrounded ratio is checked
        // here, so 24999.6 turning into 25000 is the pane's own rounding.
        EXPECT_NEAR(map->GetMapScaleRatio(), c.dDenominator, 1e-6);
        EXPECT_EQ(Pane(1017), c.pszText) << c.dDenominator;
    }
}

TEST_F(MapStatusTest, ScaleIsTheGroundDistanceOfOneInchOnTheDevice)
{
    map->m_dDeviceDpi = 96;
    // Two window points one inch (96 pixels) apart on the parallel of the centre.
    const auto [dLat1, dLon1] = AtWindowPoint(250 - 48, 120);
    const auto [dLat2, dLon2] = AtWindowPoint(250 + 48, 120);
    const double dMeters = GetDistance(dLat1, dLon1, dLat2, dLon2) * 6366707.019;
    // Dividing the two values makes the tolerance relative: one percent at whatever scale the map
    // has.
    EXPECT_NEAR(map->GetMapScaleRatio() / (dMeters / 0.0254), 1.0, 0.01);
}

// Column 0 lies 250 pixels left of the centre, 0.25 degrees west, hence W105.25; column 499 lies
// 249 pixels right, hence W104.751. Column 500 and row 240 are already outside, as the window's
// far edges are exclusive.
TEST_F(MapStatusTest, CursorPaneShowsThePositionInsideTheWindowOnly)
{
    struct Case
    {
        double x, y;
        const char* pszText;
    };
    // The centre is 40 N, 105 W at a thousandth of a degree of longitude per pixel; the
    // window is 500 x 240.
    for (const Case& c :
         {Case{250, 120, "N40.00000, W105.00000"}, Case{0, 120, "N40.00000, W105.25000"},
          Case{499, 120, "N40.00000, W104.75100"}, Case{500, 120, ""}, Case{250, 240, ""}, Case{-1, 0, ""}}) {
        EXPECT_EQ(U8(map->GetCursorPaneText(c.x, c.y)), c.pszText) << c.x << ", " << c.y;
    }

    // An inactive view leaves the cursor pane as it is.
    map->m_bActive = 0;
    PaneCmdUI ui(1015);
    map->OnUpdateIndicatorCoordinates(&ui);
    EXPECT_FALSE(ui.bTextSet);
    EXPECT_TRUE(reports.empty());
}

// The order that the cases establish: the document's active point, then a photo, waypoint or note
// that is the only one of its kind selected, then the marker of a track or shape, and last the
// window point in m_dUpX and m_dUpY. Two waypoints do not count as a reference, so the search goes
// on past them.
TEST_F(MapStatusTest, DistanceIsMeasuredFromTheFirstReferenceThatExists)
{
    CWaypoint* pFirst = NewWaypoint(_T("A"), 41, -104);
    CWaypoint* pSecond = NewWaypoint(_T("B"), 42, -103);
    auto pNote = std::make_unique<CNote>(39, -106);
    auto pPhoto = std::make_unique<CPhoto>(_T("/photos/p.jpg"));
    pPhoto->m_dLatitude = 38.5;
    pPhoto->m_dLongitude = -107.5;
    CTrack* pTrack = NewTrack(_T("T"), {-110, -109, -108});
    CShape* pShape = NewShape(_T("S"), {-112, -111});
    pShape->SetMarkerDistance(pShape->GetLength() / 2, false);
    double dShapeLat = 0, dShapeLon = 0;
    // The expected reference is the point interpolated at the same half length where the marker
    // was put.
    pShape->GetInterpolatedPoint(pShape->GetLength() / 2, &dShapeLat, &dShapeLon, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    std::unique_ptr<CWaypoint> owned[] = {std::unique_ptr<CWaypoint>(pFirst), std::unique_ptr<CWaypoint>(pSecond)};
    std::unique_ptr<CTrack> ownedTrack(pTrack);
    std::unique_ptr<CShape> ownedShape(pShape);

    // A window point is converted when it is measured from: setting the active point may
    // have moved the map since.
    constexpr double kUp = 1000, kCorner = 2000;
    struct Case
    {
        const char* pszName;
        std::function<void()> select;
        double dRefLat, dRefLon;
    };
    // kUp and kCorner are no possible latitudes, so they cannot be mistaken for a real reference;
    // the loop replaces them with the converted window point.
    const Case cases[] = {
        {"active point over a selection",
         [&] {
             doc.SetActivePoint(37, -100, 1e25, __FILE__, __LINE__);
             map->m_listSelWaypoints.AddTail(pFirst);
         },
         37, -100},
        {"a single waypoint", [&] { map->m_listSelWaypoints.AddTail(pFirst); }, 41, -104},
        {"the single photo over two waypoints",
         [&] {
             map->m_listSelWaypoints.AddTail(pFirst);
             map->m_listSelWaypoints.AddTail(pSecond);
             map->m_listSelPhotos.AddTail(pPhoto.get());
         },
         38.5, -107.5},
        {"the waypoint before the note",
         [&] {
             map->m_listSelWaypoints.AddTail(pSecond);
             map->m_listSelNotes.AddTail(pNote.get());
         },
         42, -103},
        {"two waypoints and a note: the note",
         [&] {
             map->m_listSelWaypoints.AddTail(pFirst);
             map->m_listSelWaypoints.AddTail(pSecond);
             map->m_listSelNotes.AddTail(pNote.get());
         },
         39, -106},
        {"the marker of the single shape", [&] { map->m_listSelShapes.AddTail(pShape); }, dShapeLat, dShapeLon},
        {"a track without a marker hides the shape's",
         [&] {
             map->m_listSelTracks.AddTail(pTrack);
             map->m_listSelShapes.AddTail(pShape);
             map->m_dUpX = 100;
             map->m_dUpY = 50;
         },
         kUp, kUp},
        {"nothing: window point -1, -1", [] {}, kCorner, kCorner},
    };
    for (const Case& c : cases) {
        // Position 0, 0 counts as no active point; otherwise the cases after the first would never
        // reach their selection.
        doc.SetActivePoint(0, 0, 1e25, __FILE__, __LINE__);
        map->ClearSelection();
        // Reset for each case, so that the 100, 50 of the track case does not leak into the last
        // one.
        map->m_dUpX = map->m_dUpY = -1;
        c.select();
        map->UpdateDistanceBearingIndicator(40.5, -105.5);
        auto [dRefLat, dRefLon] = std::make_pair(c.dRefLat, c.dRefLon);
        if (c.dRefLat == kUp)
            std::tie(dRefLat, dRefLon) = AtWindowPoint(100, 50);
        else if (c.dRefLat == kCorner)
            std::tie(dRefLat, dRefLon) = AtWindowPoint(-1, -1);
        EXPECT_EQ(U8(map->m_strDistanceBearing), FromReference(dRefLat, dRefLon, 40.5, -105.5)) << c.pszName;
        EXPECT_EQ(Pane(1016), U8(map->m_strDistanceBearing)) << c.pszName;
    }
    // The selection lists hold plain pointers to objects that this test body owns and destroys on
    // return, before TearDown runs.
    map->ClearSelection();
    EXPECT_TRUE(reports.empty());
}

// The track has two equal legs, so a quarter of its length is the middle of the first, at -109.5,
// and three quarters the middle of the second, at -108.5.
TEST_F(MapStatusTest, TheMarkerPointIsFoundOnceAndAgainOnlyWhenTheMarkerMoves)
{
    std::unique_ptr<CTrack> pTrack(NewTrack(_T("T"), {-110, -109, -108}));
    const double dLength = pTrack->GetLength();
    pTrack->SetMarkerDistance(dLength / 4, false);
    map->m_listSelTracks.AddTail(pTrack.get());
    map->UpdateDistanceBearingIndicator(40, -105);
    EXPECT_NEAR(map->m_dRefLon, -109.5, 1e-6);
    // The track's id is kept beside the point and tells whose marker it belongs to.
    EXPECT_EQ(map->m_nRefKind, static_cast<int>(pTrack->GetId()));

    // A kept point is used as it is: the stand-in proves that no new point was looked up.
    map->m_dRefLat = 1;
    map->m_dRefLon = 2;
    map->UpdateDistanceBearingIndicator(40, -105);
    EXPECT_EQ(U8(map->m_strDistanceBearing), FromReference(1, 2, 40, -105));

    // Moving the marker must discard the kept point, although the selected track and its id are
    // the same.
    pTrack->SetMarkerDistance(dLength * 3 / 4, false);
    map->UpdateDistanceBearingIndicator(40, -105);
    EXPECT_NEAR(map->m_dRefLon, -108.5, 1e-6);
    EXPECT_EQ(U8(map->m_strDistanceBearing), FromReference(map->m_dRefLat, -108.5, 40, -105));
}

// Unlike the coordinate pane, which an inactive view leaves alone, this pane is actively set to an
// empty text. The stored text is cleared by the same handler call, so the old distance does not
// return with the next update.
TEST_F(MapStatusTest, AnInactiveViewEmptiesTheDistancePane)
{
    doc.SetActivePoint(41, -105, 1e25, __FILE__, __LINE__);
    map->UpdateDistanceBearingIndicator(40, -105);
    EXPECT_EQ(Pane(1016), FromReference(41, -105, 40, -105));
    map->m_bActive = 0;
    EXPECT_EQ(Pane(1016), "");
    EXPECT_EQ(U8(map->m_strDistanceBearing), "");
}

// The view passes the point on to the document and reads it back from there; before one is set,
// reading reports false. The elevation pointer may be left out.
TEST_F(MapStatusTest, ActivePointIsTheDocuments)
{
    double dLat = 0, dLon = 0, dEle = 0;
    EXPECT_FALSE(map->GetActivePoint(dLat, dLon));
    map->SetActivePoint(45.25, 7.5, 310);
    ASSERT_TRUE(doc.GetActivePoint(dLat, dLon, &dEle));
    EXPECT_EQ(dLat, 45.25);
    EXPECT_EQ(dLon, 7.5);
    EXPECT_EQ(dEle, 310);
    // Zeroed so that the values checked next must come from the view and not from the document's
    // answer above.
    dLat = dLon = dEle = 0;
    EXPECT_TRUE(map->GetActivePoint(dLat, dLon, &dEle));
    EXPECT_EQ(dLat, 45.25);
    EXPECT_EQ(dLon, 7.5);
    EXPECT_EQ(dEle, 310);
}

} // namespace
