// The direction marker of a selected route or track: at its distance along the line,
// turned along the leg it lies on.
#include "LineCanvas.h"

#include "objects/Leg.h"
#include "styles/RouteStyle.h"

namespace {
constexpr Gdiplus::ARGB kMarkerOrange = 0xFFFF6820;
constexpr Gdiplus::ARGB kMarkerDarkRed = 0xFF800000;
// At this scale the marker's 50 m at 1:24000 are 15 pixels of the test map.
constexpr double kScaleDenominator = 24000.0 * 15 * 1113.2 / 50;
} // namespace

// The marker's tip lies 15 pixels ahead of its position and its back corners 15 pixels away
// at 144 degrees either side, so a point 2 pixels behind and 4 beside it lies inside.
TEST_F(LineLayersTest, ASelectedRouteShowsItsMarkerOnTheLegOfItsDistance)
{
    auto* pStyle = new CRouteStyle();
    pStyle->SetName(_T("Plain"));
    pStyle->SetColor(kMarkerDarkRed);
    pStyle->SetWidth(1.0f);
    ASSERT_TRUE(doc.AddRouteStyle(pStyle));
    CRoute* pRoute = nullptr;
    {
        CCommandTransaction command(&doc, kTestCommand);
        pRoute = new CRoute(&doc, _T("R"), CString(), _T("Plain"), _T("R"));
        for (const auto& [x, y] : {std::pair{50.5, 100.5}, {150.5, 100.5}, {150.5, 180.5}}) {
            const auto [dLat, dLon] = LatLonAt(x, y);
            CWaypoint* pWaypoint = NewWaypoint(_T("W"), dLat, dLon);
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
            pRoute->AddWaypoint(&doc, 0, pWaypoint);
        }
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
    }
    const double dFirstLeg = pRoute->GetLeg(1)->GetCumulativeDistance();
    const double dSecondLeg = pRoute->GetLeg(2)->GetCumulativeDistance() - dFirstLeg;
    struct Case
    {
        const char* pszName;
        bool bTagged;
        double dMarker;
        int x, y; // inside the marker when it is drawn
        bool bMarker;
    };
    const Case cases[] = {
        {"east on the first leg", true, 0.3 * dFirstLeg, 78, 104, true},
        {"south on the second leg", true, dFirstLeg + 0.5 * dSecondLeg, 154, 138, true},
        {"not selected", false, 0.3 * dFirstLeg, 78, 104, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        pRoute->SetMarkerDistance(c.dMarker, false);
        pRoute->SetMarked(c.bTagged);
        map->m_listOnscreenRoutes.RemoveAll();
        Show(pRoute);
        LineCanvas canvas;
        const Gdiplus::RectF area(0, 0, 200, 200);
        map->DrawRoutes(false, &canvas.graphics, &doc, &area, kScaleDenominator, 0, 0, 2, 0, 2, nullptr, c.bTagged);
        EXPECT_EQ(Near(canvas.At(c.x, c.y), kMarkerOrange), c.bMarker);
    }
    pRoute->SetMarked(false);
    EXPECT_TRUE(reports.empty());
}

TEST_F(LineLayersTest, ASelectedTrackShowsItsMarkerInEveryPassThatDrawsItButNotWhileDragging)
{
    AddTrackStyle(_T("Line"), kMarkerDarkRed, 1.0f, false);
    AddTrackStyle(_T("Area"), kMarkerDarkRed, 1.0f, false, 1, 255, 0xFF0000FF);
    struct Case
    {
        const char* pszName;
        LPCTSTR pszType;
        bool bFill;
        bool bDragging;
        bool bMarker;
    };
    const Case cases[] = {
        {"line", _T("Line"), false, false, true},
        {"fill of a filled track", _T("Area"), true, false, true},
        {"while dragging", _T("Line"), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Along y = 100.5 eastwards, then back 40 pixels below, closing the loop.
        CTrack* pTrack =
            MakeTrack(c.pszType, {{{30.5, 100.5}, {170.5, 100.5}, {170.5, 140.5}, {30.5, 140.5}, {30.5, 100.5}}});
        pTrack->SetMarkerDistance(0.3 * pTrack->GetPoint(__LINE__, 1)->GetCumulativeDistance(), false);
        pTrack->SetMarked(true);
        map->m_bDragging = c.bDragging;
        CTypedPtrList<CPtrList, CTrack*> list{10};
        list.AddHead(pTrack);
        LineCanvas canvas;
        const Gdiplus::RectF area(0, 0, 200, 200);
        map->m_pStyleCache = nullptr;
        if (c.bFill)
            map->FillTracks(&list, false, &canvas.graphics, &doc, &area, kScaleDenominator, 0, 0, 0, 0, false, 0, 0, 0);
        else
            map->DrawTracks(&list, false, &canvas.graphics, &doc, &area, kScaleDenominator, 0, 0, 2, 0, 2, 0, 0, false,
                            0, 0, 0, 1);
        // The marker at x = 72.5, pointing east.
        EXPECT_EQ(Near(canvas.At(70, 104), kMarkerOrange), c.bMarker);
    }
    EXPECT_TRUE(reports.empty());
}

// With the paint's extents of a third of a pixel a tiny shape is not drawn at all, which
// shows in its marker: a selected shape carries one in every pass that draws it.
TEST_F(LineLayersTest, AShapeUnderAThirdOfAPixelIsNotDrawnNotEvenItsMarker)
{
    AddTrackStyle(_T("Line"), kMarkerDarkRed, 1.0f, false);
    struct Case
    {
        const char* pszName;
        std::vector<std::pair<double, double>> points;
        bool bDrawn;
    };
    const Case cases[] = {
        {"a quarter of a pixel", {{100.5, 100.5}, {100.75, 100.5}, {100.75, 100.75}, {100.5, 100.5}}, false},
        {"a pixel long without height", {{100.5, 100.5}, {101.5, 100.5}}, true},
    };
    const auto [dLat3, dLon3] = ThirdOfAPixel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CShape* pShape = MakeShape(_T("Line"), c.points);
        pShape->SetMarkerDistance(pShape->GetPoint(__LINE__, 1)->GetCumulativeDistance() / 2, false);
        pShape->SetMarked(true);
        CTypedPtrList<CPtrList, CShape*> list{10};
        list.AddHead(pShape);
        LineCanvas canvas;
        const Gdiplus::RectF area(0, 0, 200, 200);
        map->m_pStyleCache = nullptr;
        map->DrawShapes(&list, false, &canvas.graphics, &doc, &area, kScaleDenominator, 0, 0, dLat3, dLon3, 2, 0, 2, 0,
                        0, false, 0, 0, 0, 1);
        // The marker points east from about (101, 100.5).
        EXPECT_EQ(Near(canvas.At(99, 104), kMarkerOrange), c.bDrawn);
    }
}
