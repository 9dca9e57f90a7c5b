// The line layers on a bitmap: their order, fills, the shapes too small to show, routes and
// the one-entry style cache.
#include "LineCanvas.h"

#include "styles/RouteStyle.h"

#include <algorithm>
#include <functional>

namespace {
constexpr Gdiplus::ARGB kGreen = 0xFF00A000; // luminance 113: a white casing
constexpr Gdiplus::ARGB kDarkRed = 0xFF800000;
constexpr Gdiplus::ARGB kBlue = 0xFF0000FF;
constexpr Gdiplus::ARGB kWhite = 0xFFFFFFFF;
constexpr Gdiplus::ARGB kYellow = 0xFFFFFF00;

double Moved(double dLon, bool bMoved)
{
    return !bMoved ? dLon : dLon > 0 ? dLon - 180 : dLon + 180;
}

std::vector<std::pair<double, double>> Square(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
}
} // namespace

// Two cased tracks cross over a filled square: lines 5.7 pixels wide (half 2.8), casings
// 8.5 (half 4.25).
TEST_F(LineLayersTest, FillsLieUnderCasingsAndCasingsUnderEveryLine)
{
    AddTrackStyle(_T("Area"), kDarkRed, 0.2f, false, 1, 255, kBlue);
    AddTrackStyle(_T("Green"), kGreen, 1.5f, true);
    AddTrackStyle(_T("Red"), kDarkRed, 1.5f, true);
    CShape* pArea = MakeShape(_T("Area"), Square(40, 40, 160, 160));
    ASSERT_TRUE(pArea->IsFilled(&doc));
    CTrack* pAcross = MakeTrack(_T("Green"), {{{20, 100.5}, {180, 100.5}}});
    CTrack* pDown = MakeTrack(_T("Red"), {{{100.5, 20}, {100.5, 180}}});
    Show(pArea);
    Show(pAcross);
    Show(pDown);

    LineCanvas canvas;
    DrawLineLayers(canvas);
    EXPECT_PRED2(Near, canvas.At(60, 60), kBlue);      // the fill
    EXPECT_PRED2(Near, canvas.At(60, 100), kGreen);    // a line over the fill
    EXPECT_PRED2(Near, canvas.At(60, 104), kWhite);    // its casing over the fill
    EXPECT_PRED2(Near, canvas.At(100, 100), kDarkRed); // the later track on top
    // Inside the later track's casing but on the earlier track's line: the line wins.
    EXPECT_PRED2(Near, canvas.At(104, 100), kGreen);
    EXPECT_PRED2(Near, canvas.At(100, 60), kDarkRed);
}

TEST_F(LineLayersTest, SelectedLinesLieOverUnselectedOnesAndTurnYellow)
{
    AddTrackStyle(_T("Green"), kGreen, 1.5f, true);
    AddTrackStyle(_T("Red"), kDarkRed, 1.5f, true);
    struct Case
    {
        bool bTagFirst;
        Gdiplus::ARGB crossing;
        Gdiplus::ARGB first;
    };
    for (const Case& c : {Case{false, kDarkRed, kGreen}, Case{true, kYellow, kYellow}}) {
        SCOPED_TRACE(c.bTagFirst);
        CTrack* pFirst = MakeTrack(_T("Green"), {{{20, 100.5}, {180, 100.5}}});
        CTrack* pSecond = MakeTrack(_T("Red"), {{{100.5, 20}, {100.5, 180}}});
        pFirst->SetMarked(c.bTagFirst);
        map->m_listOnscreenLineTracks.RemoveAll();
        Show(pFirst);
        Show(pSecond);
        LineCanvas canvas;
        DrawLineLayers(canvas);
        EXPECT_PRED2(Near, canvas.At(100, 100), c.crossing);
        EXPECT_PRED2(Near, canvas.At(50, 100), c.first);
    }
}

TEST_F(LineLayersTest, AFilledShapeNeedsAFillPatternAndAnOpacity)
{
    struct Case
    {
        int nFillPattern;
        uint8_t nOpacity;
        bool bFilled;
    };
    int n = 0;
    for (const Case& c : {Case{1, 255, true}, Case{0, 255, false}, Case{1, 0, false}}) {
        SCOPED_TRACE(n);
        CString strType;
        strType.Format(_T("Fill %d"), n++);
        AddTrackStyle(strType, kDarkRed, 1.0f, false, c.nFillPattern, c.nOpacity, kBlue);
        CShape* pShape = MakeShape(strType, Square(50, 50, 150, 150));
        map->m_listOnscreenFilledShapes.RemoveAll();
        map->m_listOnscreenLineShapes.RemoveAll();
        Show(pShape);
        LineCanvas canvas;
        DrawLineLayers(canvas);
        EXPECT_EQ(Near(canvas.At(100, 100), kBlue), c.bFilled);
        EXPECT_EQ(canvas.At(100, 100) == kWhite, !c.bFilled);
        EXPECT_PRED2(Near, canvas.At(100, 50), kDarkRed); // the outline either way
    }
}

// The shape passes skip a shape whose box is no larger than both extents they are given; the
// paint gives a third of a pixel, these cases 20 pixels.
TEST_F(LineLayersTest, AShapeNoLargerThanTheExtentsInBothDirectionsIsNotDrawn)
{
    AddTrackStyle(_T("Wide"), kDarkRed, 1.0f, false, 1, 255, kBlue);
    struct Case
    {
        const char* pszName;
        std::vector<std::pair<double, double>> points;
        bool bDrawn;
    };
    const Case cases[] = {
        {"small box", Square(90, 90, 100, 100), false},
        {"wide line without height", {{60, 100}, {140, 100}}, true},
        {"tall line without width", {{100, 60}, {100, 140}}, true},
    };
    const auto [dLat0, dLon0] = LatLonAt(100, 100);
    const auto [dLat1, dLon1] = LatLonAt(120, 120);
    const double dLatExtent = std::abs(dLat1 - dLat0), dLonExtent = std::abs(dLon1 - dLon0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CShape* pShape = MakeShape(_T("Wide"), c.points);
        CTypedPtrList<CPtrList, CShape*> list{10};
        list.AddHead(pShape);
        const Gdiplus::RectF area(0, 0, 200, 200);
        LineCanvas canvas;
        if (pShape->IsFilled(&doc))
            map->FillShapes(&list, false, &canvas.graphics, &doc, &area, 24000, 0, 0, dLatExtent, dLonExtent, 0, 0,
                            false, 0, 0, 0);
        map->DrawShapes(&list, false, &canvas.graphics, &doc, &area, 24000, 0, 0, dLatExtent, dLonExtent, 2, 0, 2, 0, 0,
                        false, 0, 0, 0, 0);
        int nChanged = 0;
        for (int y = 0; y < LineCanvas::kSide; ++y)
            for (int x = 0; x < LineCanvas::kSide; ++x)
                nChanged += canvas.At(x, y) != kWhite;
        EXPECT_EQ(nChanged > 0, c.bDrawn) << nChanged;
    }
}

TEST_F(LineLayersTest, ARouteRunsThroughItsWaypointsAndOnlyAClosedOneIsFilled)
{
    auto* pStyle = new CRouteStyle();
    pStyle->SetName(_T("Area"));
    pStyle->SetColor(kDarkRed);
    pStyle->SetWidth(1.0f);
    pStyle->SetFillPattern(1);
    pStyle->SetFillColor(kBlue);
    pStyle->SetFillOpacity(255);
    ASSERT_TRUE(doc.AddRouteStyle(pStyle));
    auto waypointAt = [&](double x, double y) {
        const auto [dLat, dLon] = LatLonAt(x, y);
        return NewWaypoint(_T("W"), dLat, dLon);
    };
    CWaypoint* a = waypointAt(50.5, 50.5);
    CWaypoint* b = waypointAt(150.5, 50.5);
    CWaypoint* c = waypointAt(150.5, 150.5);
    CRoute* pOpen = nullptr;
    CRoute* pClosed = nullptr;
    {
        CCommandTransaction command(&doc, kTestCommand);
        for (CWaypoint* p : {a, b, c})
            doc.WaypointAdd(__LINE__, p, command.GetToken());
        auto newRoute = [&](LPCTSTR pszName, std::initializer_list<CWaypoint*> stops) {
            auto* pRoute = new CRoute(&doc, pszName, CString(), _T("Area"), pszName);
            for (CWaypoint* pStop : stops)
                pRoute->AddWaypoint(&doc, 0, pStop);
            return pRoute;
        };
        pOpen = newRoute(_T("Open"), {a, b, c});
        pClosed = newRoute(_T("Closed"), {a, b, c, a});
        doc.RouteAdd(__LINE__, pOpen, command.GetToken(), FALSE);
        doc.RouteAdd(__LINE__, pClosed, command.GetToken(), FALSE);
    }
    struct Case
    {
        CRoute* pRoute;
        bool bFilled;
    };
    for (const Case& k : {Case{pOpen, false}, Case{pClosed, true}}) {
        SCOPED_TRACE(U8(k.pRoute->GetName()));
        map->m_listOnscreenRoutes.RemoveAll();
        Show(k.pRoute);
        LineCanvas canvas;
        DrawLineLayers(canvas);
        EXPECT_PRED2(Near, canvas.At(100, 50), kDarkRed);
        EXPECT_PRED2(Near, canvas.At(150, 100), kDarkRed);
        EXPECT_EQ(canvas.At(100, 150), kWhite); // no leg from c back along the bottom
        EXPECT_EQ(Near(canvas.At(130, 80), kBlue), k.bFilled);
        EXPECT_EQ(canvas.At(70, 120), kWhite); // outside the triangle
    }
    EXPECT_TRUE(reports.empty());
}

// The cache keeps one type text and its style for a run of equal types; the text is compared
// with its case, while the document looks styles up without it.
TEST_F(LineLayersTest, TheStyleCacheAnswersForItsOwnTypeTextOnly)
{
    AddTrackStyle(_T("Hike"), kDarkRed, 1.5f, false);
    CTrackStyle cached;
    cached.SetColor(kBlue);
    cached.SetWidth(1.5f);
    cached.SetCased(false);
    struct Case
    {
        LPCTSTR pszType;
        Gdiplus::ARGB drawn;
    };
    for (const Case& c : {Case{_T("Hike"), kBlue}, Case{_T("hike"), kDarkRed}}) {
        SCOPED_TRACE(U8(c.pszType));
        CTrack* pTrack = MakeTrack(c.pszType, {{{20, 100.5}, {180, 100.5}}});
        CTypedPtrList<CPtrList, CTrack*> list{10};
        list.AddHead(pTrack);
        map->m_pStyleCache = &cached;
        map->m_strStyleCacheType = _T("Hike");
        LineCanvas canvas;
        const Gdiplus::RectF area(0, 0, 200, 200);
        map->DrawTracks(&list, false, &canvas.graphics, &doc, &area, 24000, 0, 0, 2, 0, 2, 0, 0, false, 0, 0, 0, 0);
        EXPECT_PRED2(Near, canvas.At(100, 100), c.drawn);
        EXPECT_EQ(map->m_strStyleCacheType, c.pszType);
        if (c.drawn == kDarkRed) {
            EXPECT_EQ(map->m_pStyleCache, doc.FindTrackStyle(_T("Hike")));
        }
    }
    // An empty cache never answers, not even for the empty type text it starts with.
    map->m_pStyleCache = nullptr;
    map->m_strStyleCacheType.Empty();
    CTrack* pUntyped = MakeTrack(_T(""), {{{20, 100.5}, {180, 100.5}}});
    EXPECT_EQ(map->GetLineStyleCached(pUntyped, &doc), doc.GetDefaultTrackStyle());
    EXPECT_TRUE(reports.empty());
}

TEST_F(LineLayersTest, LaterShapesAreFilledOverEarlierOnes)
{
    AddTrackStyle(_T("Blue"), kDarkRed, 0.5f, false, 1, 255, kBlue);
    AddTrackStyle(_T("Green"), kDarkRed, 0.5f, false, 1, 255, kGreen);
    Show(MakeShape(_T("Blue"), Square(40, 40, 120, 120)));
    Show(MakeShape(_T("Green"), Square(80, 80, 160, 160)));
    LineCanvas canvas;
    DrawLineLayers(canvas);
    EXPECT_PRED2(Near, canvas.At(60, 60), kBlue);
    EXPECT_PRED2(Near, canvas.At(100, 100), kGreen);
    EXPECT_PRED2(Near, canvas.At(140, 140), kGreen);
}

// Route casings come with the fills, so a track's line lies over them although routes are
// drawn after tracks; the route's line then lies over the track.
TEST_F(LineLayersTest, ARouteCasingLiesUnderTheLinesOfTracks)
{
    constexpr Gdiplus::ARGB kAmber = 0xFFFFC000; // luminance 192: a black casing
    auto* pStyle = new CRouteStyle();
    pStyle->SetName(_T("Cased"));
    pStyle->SetColor(kAmber);
    pStyle->SetWidth(1.5f);
    pStyle->SetCased(true);
    ASSERT_TRUE(doc.AddRouteStyle(pStyle));
    AddTrackStyle(_T("Green"), kGreen, 1.5f, true);
    CRoute* pRoute = nullptr;
    {
        CCommandTransaction command(&doc, kTestCommand);
        pRoute = new CRoute(&doc, _T("R"), CString(), _T("Cased"), _T("R"));
        for (double x : {20.5, 180.5}) {
            const auto [dLat, dLon] = LatLonAt(x, 100.5);
            CWaypoint* pWaypoint = NewWaypoint(_T("W"), dLat, dLon);
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
            pRoute->AddWaypoint(&doc, 0, pWaypoint);
        }
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
    }
    Show(pRoute);
    Show(MakeTrack(_T("Green"), {{{100.5, 20}, {100.5, 180}}}));
    LineCanvas canvas;
    DrawLineLayers(canvas);
    EXPECT_PRED2(Near, canvas.At(60, 104), 0xFF000000); // the route's casing
    EXPECT_PRED2(Near, canvas.At(100, 104), kGreen);    // the track over it
    EXPECT_PRED2(Near, canvas.At(100, 100), kAmber);    // the route's line over the track
    EXPECT_PRED2(Near, canvas.At(104, 100), kAmber);    // and over the track's casing
    EXPECT_TRUE(reports.empty());
}

// A leg or a track step between ends more than half the world apart in longitude is drawn
// across the 180th meridian: seen from there it covers what the same lines moved half the world
// round cover, and seen from the far side of the world it does not cross the window; a leg is
// hit where it is drawn.
TEST_F(LineLayersTest, LinesAcrossTheDateLineAreDrawnTheShortWay)
{
    AddTrackStyle(_T("Red"), kDarkRed, 1.0f, false);
    // A leg, and a track across the meridian and back; moved, they lie half the world round.
    const auto makeRoute = [&](bool bMoved) {
        CCommandTransaction command(&doc, kTestCommand);
        auto* pRoute = new CRoute(&doc, _T("R"), CString(), CString(), _T("R"));
        for (double dLon : {179.5, -179.5}) {
            CWaypoint* pWaypoint = NewWaypoint(_T("W"), 0.3, Moved(dLon, bMoved));
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
            pRoute->AddWaypoint(&doc, 0, pWaypoint);
        }
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
        return static_cast<CGeoLineObject*>(pRoute);
    };
    const auto makeTrack = [&](bool bMoved) {
        auto* pTrack = new CTrack(_T("T"), CString(), _T("Red"), _T("T"), kNoOwnColor);
        tracks.emplace_back(pTrack);
        CString strError;
        for (const auto& [dLat, dLon] :
             std::vector<std::pair<double, double>>{{-0.2, 179.4}, {-0.3, -179.6}, {-0.5, -179.3}, {-0.7, 179.6}})
            EXPECT_TRUE(pTrack->AddPoint(
                nullptr, 0, new CTrackpoint(pTrack, dLat, Moved(dLon, bMoved), 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0,
                false, strError));
        pTrack->UpdateStatsEntireTrack(__LINE__, true);
        return static_cast<CGeoLineObject*>(pTrack);
    };
    // The box of what is not white, as left, top, right, bottom; all -1 for a white canvas.
    const auto ink = [](const LineCanvas& canvas) {
        std::vector<int> box{-1, -1, -1, -1};
        for (int y = 0; y < LineCanvas::kSide; ++y)
            for (int x = 0; x < LineCanvas::kSide; ++x)
                if (canvas.At(x, y) != kWhite)
                    box = box[0] < 0 ? std::vector<int>{x, y, x, y}
                                     : std::vector<int>{std::min(box[0], x), std::min(box[1], y), std::max(box[2], x),
                                                        std::max(box[3], y)};
        return box;
    };
    const auto draw = [&](CGeoLineObject* pLine, double dCentreLon, double dScale) {
        map->m_listOnscreenRoutes.RemoveAll();
        map->m_listOnscreenLineTracks.RemoveAll();
        if (auto* pRoute = dynamic_cast<CRoute*>(pLine))
            Show(pRoute);
        else
            Show(static_cast<CTrack*>(pLine));
        CString strError;
        EXPECT_TRUE(map->SetCenter(0, dCentreLon, strError, __FILE__, __LINE__));
        map->SetScale(dScale);
        EXPECT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 200, 200), strError));
        LineCanvas canvas;
        DrawLineLayers(canvas);
        return ink(canvas);
    };
    struct Map
    {
        int nType;
        double dScale, dWorldScale; // about 0.01 degree a pixel; the world in 400 pixels
    };
    for (const Map& m : {Map{MAP_TYPE_WHITE, 0.01, 0.1}, Map{MAP_TYPE_STREET, 1113.2, 100187.5}}) {
        ASSERT_TRUE(map->SwitchMapType(m.nType, 0));
        map->m_bPlainBackground = 1;
        for (const auto& make :
             {std::function<CGeoLineObject*(bool)>(makeRoute), std::function<CGeoLineObject*(bool)>(makeTrack)}) {
            CGeoLineObject* pLine = make(false);
            SCOPED_TRACE(testing::Message()
                         << "map " << m.nType << (dynamic_cast<CRoute*>(pLine) ? ", route" : ", track"));
            // The same line half the world round lies on both sides of the prime meridian.
            const std::vector<int> expected = draw(make(true), 0.0, m.dScale);
            ASSERT_GE(expected[0], 0);
            const std::vector<int> drawn = draw(pLine, 180.0, m.dScale);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(drawn[i], expected[i], 1) << i;
            EXPECT_EQ(draw(pLine, 0.0, m.dWorldScale), (std::vector<int>{-1, -1, -1, -1}));
            if (dynamic_cast<CRoute*>(pLine)) {
                double x = 0, y = 0;
                CString strError;
                ASSERT_TRUE(map->LatLonToScreen(0.3, 0, x, y, strError));
                EXPECT_FALSE(map->HitTestSegment(0.3, 179.5, 0.3, -179.5, 100, static_cast<int>(y)));
                draw(pLine, 180.0, m.dScale);
                ASSERT_TRUE(map->LatLonToScreen(0.3, 180, x, y, strError));
                EXPECT_TRUE(map->HitTestSegment(0.3, 179.5, 0.3, -179.5, 100, static_cast<int>(y)));
            }
        }
    }
    EXPECT_TRUE(reports.empty());
}
