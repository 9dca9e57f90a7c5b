// The order of the layers of a paint, its quality, the fast point drawing, the recovery from
// a view that cannot be drawn, the warnings and notices, and a paint without any window.
#include "common/LabelWalk.h"
#include "common/TestSupport.h"
#include "foundation/Preferences.h"
#include "geodesy/TimeUtils.h"
#include "mapview/paint/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Builds the record that one full paint should leave in map->calls. The test compares it entry by
// entry, so the strings must match the recorded ones to the letter, and a layer added, dropped or
// moved in the paint needs the same change here.
std::vector<std::string> LayerOrder(bool bSelectedLabelsFirst)
{
    std::vector<std::string> order = {
        "background",         "collect waypoints",  "collect notes",  "collect photos",
        "collect geocaches",  "collect routes",     "collect tracks", "collect shapes",
        "fill shapes filled", "fill tracks filled", "fill routes",
    };
    // The mode is the outer loop: the shapes, tracks and routes of mode 1 all come before the
    // first line of mode 2. Each mode gives 4 shape, 4 track and 2 route entries, so 20 in both.
    // Nesting the modes inside the kinds would let a later kind's mode 1 paint over an earlier
    // kind's mode 2.
    for (int nMode : {1, 2}) {
        const std::string strMode = " mode " + std::to_string(nMode);
        for (const char* pszList : {"filled", "line"})
            for (const char* pszPass : {" pass 0", " pass 1"})
                order.push_back(std::string("shapes ") + pszList + strMode + pszPass + " rotated");
        for (const char* pszList : {"filled", "line"})
            for (const char* pszPass : {" pass 0", " pass 1"})
                order.push_back(std::string("tracks ") + pszList + strMode + pszPass + " rotated");
        for (const char* pszPass : {" pass 0", " pass 1"})
            order.push_back("routes" + strMode + pszPass + " rotated");
    }
    for (const char* pszCall : {"notes symbols", "photos symbols", "waypoints symbols", "geocaches symbols", "grid"})
        order.push_back(pszCall);
    // Both label runs are expected, and the flag only picks which goes first: true gives selected,
    // then unselected; false the reverse, so that the selected labels are painted last, over the
    // others. Within a run the kinds go in the opposite order to the symbols above, geocaches
    // first and notes last.
    for (bool bSelected : {bSelectedLabelsFirst, !bSelectedLabelsFirst}) {
        const std::string strRun = bSelected ? " labels selected" : " labels unselected";
        for (const char* pszKind : {"geocaches", "waypoints", "photos", "notes"})
            order.push_back(pszKind + strRun);
    }
    // "clear tags" ends the list. Tests further down look for it as the sign that a paint ran
    // through to its end.
    for (const char* pszCall :
         {"usng legend", "basemap notice", "grid labels", "scale bar", "measure tool", "clear tags"})
        order.push_back(pszCall);
    return order;
}

} // namespace

// The whole record is compared in both rounds, so an extra or repeated call fails the test just as
// a missing one does.
TEST_F(PaintTest, LayersAreDrawnInTheirFixedOrderAndTheLabelRunsFollowHideOverlappingText)
{
    for (bool bHideOverlapping : {true, false}) {
        SCOPED_TRACE(bHideOverlapping);
        app.GetPreferences().m_MapHideOverlappingText.SetValue(bHideOverlapping ? 1 : 0);
        MemoryCanvas canvas(400, 300);
        Paint(canvas);
        EXPECT_EQ(map->calls, LayerOrder(bHideOverlapping));
    }
    // The second round leaves the preference at 0, so it is put back to 1.
    app.GetPreferences().m_MapHideOverlappingText.SetValue(1);
    EXPECT_TRUE(reports.empty());
}

// The margin is 22 pixels at this DPI scale of 2. The footer area loses it at the bottom only (300
// - 22 = 278), the overlay area also at the right (400 - 22 = 378), while the map and page areas
// cover the whole canvas.
TEST_F(PaintTest, TheScreenAreasKeepTheirMarginsAtTheRightAndBottom)
{
    map->m_dDpiScale = 2.0;
    MemoryCanvas canvas(400, 300);
    Paint(canvas);
    const Gdiplus::RectF whole(0, 0, 400, 300);
    EXPECT_TRUE(map->rcMapArea.Equals(whole));
    EXPECT_TRUE(map->rcPage.Equals(whole));
    EXPECT_TRUE(map->rcFooter.Equals(Gdiplus::RectF(0, 0, 400, 278)));
    EXPECT_TRUE(map->rcOverlay.Equals(Gdiplus::RectF(0, 0, 378, 278)));
}

TEST_F(PaintTest, ARotatedMapTurnsTheDataAndToolsButNotTheLegendsAndNotices)
{
    map->m_dRotation = 30;
    // A pending notice makes the paint draw its status text, and the toolbar setting below brings
    // in the print area. Without the two, neither layer would be there to check.
    map->m_nOnlineNoticeCount = 1;
    SetSettingInt(_T("Toolbar"), _T("Print"), 1);
    MemoryCanvas canvas(400, 300);
    Paint(canvas);
    SetSettingInt(_T("Toolbar"), _T("Print"), 0);
    map->m_nOnlineNoticeCount = 0;
    map->m_dRotation = 0;
    std::vector<std::string> turned;
    // Runs of the same name are folded into one, so "shapes", "shapes", "grid" becomes "shapes",
    // "grid". A name that comes back after another one is kept, so the order is still checked.
    for (const std::string& strCall : map->rotatedCalls)
        if (turned.empty() || turned.back() != strCall)
            turned.push_back(strCall);
    EXPECT_EQ(turned, (std::vector<std::string>{"shapes", "grid", "measure tool", "print area"}));
    // These three were drawn, yet they are absent from the turned list above: that is what shows
    // they stay upright on a map rotated by 30.
    EXPECT_TRUE(map->Called("usng legend"));
    EXPECT_TRUE(map->Called("scale bar"));
    EXPECT_TRUE(map->Called("status text"));
}

TEST_F(PaintTest, TheLabelFontsFollowTheDeviceOfEachPaint)
{
    // 600 / 96 is 6.25, so a size of 10 points must give a font of 62.5. The round at 1.0 comes
    // second to show that fonts made for the finer device are not kept for the next paint.
    for (double dDpiScale : {600.0 / 96, 1.0}) {
        SCOPED_TRACE(dDpiScale);
        map->m_dDpiScale = dDpiScale;
        MemoryCanvas canvas(400, 300);
        Paint(canvas);
        int nFonts = 0;
        for (int i = 0; i < 10; ++i) {
            // A size code without text gets no font.
            if (doc.GetTextPointSize(i) <= 0) {
                EXPECT_EQ(map->m_apLabelFonts[i], nullptr);
                continue;
            }
            ASSERT_NE(map->m_apLabelFonts[i], nullptr);
            EXPECT_NEAR(map->m_apLabelFonts[i]->GetSize(), doc.GetTextPointSize(i) * dDpiScale, 1e-3);
            ++nFonts;
        }
        // Guards against an empty check: if the document gave no text size for most codes, the
        // loop would skip them and still pass.
        EXPECT_GE(nFonts, 5);
    }
}

TEST_F(PaintTest, ThePaintTurnsFastAboveFifteenThousandObjectsOrWhileDragging)
{
    struct Case
    {
        int nPreviousObjects;
        bool bDragging;
        Gdiplus::SmoothingMode expected;
    };
    // The limit itself still gets high quality and one object more turns it off. The last case has
    // no objects at all, so only the drag can make that paint fast.
    const Case cases[] = {
        {15000, false, Gdiplus::SmoothingModeHighQuality},
        {15001, false, Gdiplus::SmoothingModeNone},
        {0, true, Gdiplus::SmoothingModeNone},
    };
    // The objects alternate between two lists, so 15001 become 7501 geocaches and 7500 photos.
    // Neither list passes the limit alone: the paint has to add the kinds up. The entries are null
    // pointers, good for counting only.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nPreviousObjects);
        // What the previous paint left on screen, spread over two kinds.
        for (int i = 0; i < c.nPreviousObjects; ++i)
            (i % 2 ? static_cast<CPtrList&>(map->m_listOnscreenPhotos) : map->m_listOnscreenGeocaches)
                .AddTail(static_cast<void*>(nullptr));
        map->m_bMouseCaptured = c.bDragging;
        // A drag is a captured mouse whose m_dClickX has moved away from m_dDownX, here 12 against
        // 10. In the other cases both are 10 and the mouse is free.
        map->m_dDownX = 10;
        map->m_dClickX = c.bDragging ? 12 : 10;
        MemoryCanvas canvas(400, 300);
        Paint(canvas);
        EXPECT_EQ(map->nFillSmoothing, c.expected);
        // The paint collects its objects anew, so the null entries of the previous picture must be
        // gone from both lists.
        EXPECT_EQ(map->m_listOnscreenPhotos.GetCount() + map->m_listOnscreenGeocaches.GetCount(), 0);
        map->m_bMouseCaptured = 0;
    }
}

TEST_F(PaintTest, ManyWaypointsOrNotesAreDrawnFastAndWithoutLabels)
{
    struct Case
    {
        int nCount;
        bool bCaptured;
        bool bFast;
    };
    // Two limits, each tested at its last slow and first fast value: 50000 objects normally, but
    // only 500 while the mouse is captured.
    const Case cases[] = {{50000, false, false}, {50001, false, true}, {500, true, false}, {501, true, true}};
    std::unique_ptr<CWaypoint> pWaypoint(NewWaypoint(_T("W"), 10, 20));
    auto pNote = std::make_unique<CNote>(10.0, 20.0);
    map->pWaypoint = pWaypoint.get();
    map->pNote = pNote.get();
    for (const Case& c : cases) {
        for (bool bNotes : {false, true}) {
            SCOPED_TRACE(std::to_string(c.nCount) + (c.bCaptured ? " captured" : "") + (bNotes ? " notes" : ""));
            // The other kind gets a single object. Its symbols must still be drawn when this kind
            // is over the limit, which shows that each kind is counted on its own.
            map->nWaypoints = bNotes ? 1 : c.nCount;
            map->nNotes = bNotes ? c.nCount : 1;
            map->m_bMouseCaptured = c.bCaptured;
            MemoryCanvas canvas(400, 300);
            Paint(canvas);
            const std::string strKind = bNotes ? "notes" : "waypoints";
            const std::string strOther = bNotes ? "waypoints" : "notes";
            EXPECT_EQ(map->Called(strKind + " symbols"), !c.bFast);
            EXPECT_EQ(map->Called(strKind + " labels selected"), !c.bFast);
            EXPECT_EQ(map->Called(strKind + " labels unselected"), !c.bFast);
            EXPECT_TRUE(map->Called(strOther + " symbols"));
        }
    }
    map->m_bMouseCaptured = 0;
    // The view was handed plain pointers to a waypoint and a note that end with this test. With
    // both counts at 0 it has no more reason to use them.
    map->nWaypoints = map->nNotes = 0;
}

TEST_F(PaintTest, OnlyTheFirstSlowTimeGivesItsWarning)
{
    struct Case
    {
        ULONGLONG nTile, nHover, nDraw;
        const char* pszExpected;
    };
    // A time must exceed 1500 milliseconds to count, so three times of exactly 1500 give no
    // message. The tile time is looked at first, then hover, then draw: in the last case all three
    // are too long, and only the 1501 of the tiles is reported.
    const Case cases[] = {
        {1500, 1500, 1500, ""},
        {0, 0, 1501, "Map Draw was very slow! (1501 milliseconds) Please contact "},
        {0, 1501, 4000, "Map Hover was very slow! (1501 milliseconds) Please contact "},
        {1501, 3000, 4000, "Map Tile Draw was very slow! (1501 milliseconds) Please contact "},
    };
    const CString strContact =
        app.m_strSupportPage.IsEmpty() ? CString(_T("Solvantric support")) : app.m_strSupportPage;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExpected);
        // ShowSlowWarning is called directly, without a paint. The message is emptied first so
        // that a case expecting none cannot be confused by the text of an earlier one.
        map->m_strStatusMessage.Empty();
        map->m_nTileDrawTime = c.nTile;
        map->m_nHoverTime = c.nHover;
        map->m_nDrawTime = c.nDraw;
        map->ShowSlowWarning();
        const std::string expected = *c.pszExpected ? c.pszExpected + U8(strContact) + " for assistance!" : "";
        EXPECT_EQ(U8(map->m_strStatusMessage), expected);
    }
}

TEST_F(PaintTest, AViewThatCannotBeDrawnGoesBackToTheLastGoodView)
{
    MemoryCanvas canvas(400, 300);
    Paint(canvas);
    ASSERT_TRUE(map->m_bRestoreView);

    // Moved where the map cannot be drawn: the last good centre and scale come back.
    map->dRefuseEastOf = 100;
    CString strError;
    // Setting the centre succeeds even though longitude 120 lies in the refused area. The failure
    // only shows once the paint tries to use the view.
    ASSERT_TRUE(map->SetCenter(10, 120, strError, __FILE__, __LINE__));
    map->SetScale(2e-3);
    Paint(canvas);
    double dLat = 0, dLon = 0;
    map->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, 10, 1e-9);
    EXPECT_NEAR(dLon, 20, 1e-9);
    EXPECT_NEAR(map->GetScale(), 1e-3, 1e-12);
    EXPECT_EQ(U8(map->m_strStatusMessage),
              "Could not draw the map at this location.  Try moving the map in the other direction, or zoom in.");
    EXPECT_TRUE(reports.empty());
    // The same paint that failed went on with the restored view and drew its layers; no second
    // paint is needed. The user gets a status message, not an error report.
    EXPECT_TRUE(map->Called("fill shapes filled"));

    // Nowhere can be drawn: the last good view is dropped and the failure reported; the next
    // such paint reports at once, without trying to go back.
    map->bRefuseEverywhere = true;
    Paint(canvas);
    EXPECT_FALSE(map->m_bRestoreView);
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const std::string& strReport) {
        return strReport.find("corners of the map") != std::string::npos;
    }));
    reports.clear();
    // The new centre has to survive the paint. Were the old view still remembered, the longitude
    // would jump back to 20 instead of staying at 40.
    ASSERT_TRUE(map->SetCenter(30, 40, strError, __FILE__, __LINE__));
    Paint(canvas);
    map->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLon, 40, 1e-9);
    EXPECT_FALSE(reports.empty());
    // The paints went on and ended as usual.
    EXPECT_TRUE(map->Called("clear tags"));
    EXPECT_FALSE(map->m_bInDraw);
}

TEST_F(PaintTest, WithEverythingHiddenOnlyTheBackgroundIsDrawn)
{
    app.SetMapDataHidden(true);
    MemoryCanvas canvas(400, 300);
    Paint(canvas);
    app.SetMapDataHidden(false);
    EXPECT_EQ(map->calls, (std::vector<std::string>{"background", "clear tags"}));
    EXPECT_EQ(U8(map->m_strStatusMessage),
              "Everything on the map is currently hidden. Press F11 to return to normal viewing mode.");
    // All 120000 pixels are white, so the notice about hidden data is left in the status message
    // and nothing of it is painted on the canvas.
    EXPECT_EQ(canvas.Count(RGB(255, 255, 255)), 400 * 300);
}

TEST_F(PaintTest, TheRetrievalMessageShowsOnlySoonAfterStartAndNeverOnPaper)
{
    struct Case
    {
        double dStartedAgo;
        bool bPrinting;
        int nNotices;
        bool bShown;
    };
    // A negative value puts the start an hour into the future, so the time elapsed is -3600
    // seconds and stays below five however slowly the test runs.
    const Case cases[] = {
        {-3600, false, 0, true}, // any time before five seconds have passed
        {3600, false, 0, false},
        {-3600, true, 0, false},
        {-3600, false, 1, false}, // a pending map notice is drawn instead
    };
    app.GetPreferences().m_InternetConnect.SetValue(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dStartedAgo) + (c.bPrinting ? " printing" : "") + (c.nNotices ? " notice" : ""));
        app.m_dRunStartTime = GetCurrentUnixTime() - c.dStartedAgo;
        map->m_nOnlineNoticeCount = c.nNotices;
        MemoryCanvas canvas(400, 300);
        canvas.dc.m_bPrinting = c.bPrinting;
        Paint(canvas, c.bPrinting);
        // The notice is a yellow box about (screen centre x, 24).
        const COLORREF crYellow = RGB(255, 255, 0);
        EXPECT_EQ(canvas.dc.GetPixel(200, 24) == crYellow, c.bShown);
        // The pixel alone would miss a box drawn elsewhere, so the cases without the message must
        // have no yellow on the whole canvas.
        EXPECT_EQ(canvas.Count(crYellow) > 0, c.bShown);
        EXPECT_EQ(map->Called("status text"), c.nNotices != 0);
    }
    map->m_nOnlineNoticeCount = 0;
    app.GetPreferences().m_InternetConnect.SetValue(1);
}

TEST_F(PaintTest, ALayerThatThrowsDoesNotStopTheNextPaint)
{
    // A failed check in a layer leaves the paint; the view still draws the next time.
    map->onBackground = [](Gdiplus::Graphics*) { ReportAssertion(0, 1, __FILE__, __LINE__); };
    MemoryCanvas canvas(400, 300);
    EXPECT_TRUE(FailsInternalCheck([&] { Paint(canvas); }));
    // The flag has to be cleared on the way out of the exception as well. Left set, it would make
    // the next paint look like one nested in another, and that draws nothing.
    EXPECT_FALSE(map->m_bInDraw);
    // The report filed inside the paint reached the user after it.
    EXPECT_EQ(reports.size(), 1u);

    map->onBackground = nullptr;
    Paint(canvas);
    EXPECT_TRUE(map->Called("clear tags"));
    EXPECT_EQ(canvas.Count(RGB(255, 255, 255)), 400 * 300);
}

TEST_F(PaintTest, APaintInsideAPaintChangesNothing)
{
    MemoryCanvas canvas(400, 300);
    int nNested = 0;
    map->onBackground = [&](Gdiplus::Graphics*) {
        // If the inner DoDraw wrongly got as far as the background, this hook would run again. The
        // counter then stops an endless recursion, and the count of 2 fails the check after the
        // paint.
        if (nNested++)
            return;
        MemoryCanvas other(50, 50, RGB(1, 2, 3));
        Gdiplus::RectF area = other.Area();
        map->DoDraw(&other.dc, &doc, &area, false, true, true, false, true);
        EXPECT_EQ(other.Count(RGB(1, 2, 3)), 50 * 50);
    };
    Paint(canvas);
    EXPECT_EQ(nNested, 1);
    EXPECT_TRUE(map->Called("clear tags"));
}

// No window and no recording: the real view on a memory DC paints its white map.
TEST_F(PaintTest, ADocumentPaintsIntoAMemoryDCWithoutAWindow)
{
    CCommandTransaction command(&doc, kTestCommand);
    doc.WaypointAdd(__LINE__, NewWaypoint(_T("Here"), 10, 20), command.GetToken());
    command.End();
    CMapView view;
    doc.AddView(&view);
    // There is no window whose size message could set the screen centre, so half of the 320 x 240
    // canvas is given by hand.
    view.SetScreenCenter(160, 120);
    CString strError;
    ASSERT_TRUE(view.SetCenter(10, 20, strError, __FILE__, __LINE__));
    MemoryCanvas canvas(320, 240);
    Gdiplus::RectF area = canvas.Area();
    view.DoDraw(&canvas.dc, &doc, &area, false, true, true, false, true);
    // The view lives on the stack, so the document must let go of it before the test returns.
    doc.RemoveView(&view);
    EXPECT_EQ(canvas.dc.GetPixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(canvas.dc.GetPixel(319, 239), RGB(255, 255, 255));
    // More than half, not all, must be white, which leaves room for the waypoint and whatever else
    // the view draws on its map.
    EXPECT_GT(canvas.Count(RGB(255, 255, 255)), 320 * 240 / 2);
    EXPECT_FALSE(view.m_bInDraw);
    EXPECT_TRUE(reports.empty());
}

namespace {

// Halfway between corners 0 and 2, taken as opposite ones. This is the middle of a rectangle even
// when it is turned.
CPoint LabelMiddle(CWaypoint* p)
{
    const Gdiplus::Point* c = p->GetLabelCorners();
    return CPoint((c[0].X + c[2].X) / 2, (c[0].Y + c[2].Y) / 2);
}

} // namespace

// The grid of the hit tests is made while the paint collects the waypoints, before it draws
// their labels: the labels found are those this paint drew, not those of the paint before.
TEST_F(PaintTest, TheHitTestsFindTheLabelsTheLastPaintDrew)
{
    {
        CCommandTransaction command(&doc, kTestCommand);
        CWaypointList waypoints;
        // 48 x 48 gives 2304 waypoints, from 9.885 to 10.12 in latitude and from 19.85 to about
        // 20.16 in longitude, around both centres used below.
        for (int i = 0; i < 48; ++i)
            for (int j = 0; j < 48; ++j)
                waypoints.AddTail(NewWaypoint(_T("Label"), 9.885 + i * 0.005, 19.85 + j * 0.0065));
        doc.WaypointAddList(__LINE__, &waypoints, command.GetToken());
    }
    CMapView view;
    doc.AddView(&view);
    view.SetScreenCenter(200, 150);
    view.SetScale(1e-3);
    CString strError;
    MemoryCanvas canvas(400, 300);
    Gdiplus::RectF area = canvas.Area();
    // Kept across both rounds on purpose: the second one also asks at the places of the first
    // paint's labels, where a grid left over from that paint would give itself away.
    std::vector<CPoint> asked;
    // The step of 0.011 is about 1.7 columns of waypoints. A whole number of columns would put new
    // labels right where the old ones were and hide a stale grid.
    for (double dLon : {20.0, 20.011}) {
        SCOPED_TRACE(dLon);
        ASSERT_TRUE(view.SetCenter(10, dLon, strError, __FILE__, __LINE__));
        view.DoDraw(&canvas.dc, &doc, &area, false, true, true, false, true);
        ASSERT_GE(view.m_listOnscreenWaypoints.GetCount(), CPointHitIndex::kIndexFrom);
        // The middles of this paint's labels, and those of the paint before.
        int nLabels = 0;
        for (POSITION pos = view.m_listOnscreenWaypoints.GetHeadPosition(); pos;) {
            CWaypoint* p = view.m_listOnscreenWaypoints.GetNext(pos);
            if (p->IsDrawn() & kDrawnLabel) {
                asked.push_back(LabelMiddle(p));
                ++nLabels;
            }
        }
        ASSERT_GT(nLabels, 10);
        for (CPoint point : asked) {
            // The plain walk over the list is the reference answer. It may be null at a place from
            // the earlier paint, and the hit test must then find nothing either.
            CWaypoint* pWalk = FirstLabelByWalk(view.m_listOnscreenWaypoints, point);
            ASSERT_EQ(view.WaypointHitTestLabel(point.x, point.y), pWalk) << point.x << "," << point.y;
        }
        // The last point asked is the middle of a label just drawn, so something must be found
        // there. Otherwise the comparisons above could all pass with null on both sides.
        EXPECT_NE(FirstLabelByWalk(view.m_listOnscreenWaypoints, asked.back()), nullptr);
    }
    doc.RemoveView(&view);
    EXPECT_TRUE(reports.empty());
}
