// What the map finds under a click or in a rubber band, what the Select, Waypoint, Route
// and Track tools do with it, and that each drawing is one step that one Undo takes back.
#include "afx/AfxOle.h"
#include "afx/AfxOleMemory.h"
#include "common/LabelWalk.h"
#include "common/TestSupport.h"
#include "document/DocumentTestSupport.h"
#include "document/ScriptedEditDialogs.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/TextFile.h"
#include "geodesy/Geodesic.h"
#include "mapview/MapView.h"
#include "objects/FileInfo.h"
#include "objects/Track.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

namespace {

class MapHitTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        map = std::make_unique<CMapView>();
        doc.AddView(map.get());
        CString strError;
        // 500 x 240 pixels around 45 N 7 E, a thousandth of a degree per pixel.
        ASSERT_TRUE(map->SetCenter(45, 7, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        map->SetScreenCenter(250, 120);
        map->m_bActive = 1;
        map->m_nHitTolerance = map->m_nLegHitTolerance = 8;
        for (LPCTSTR pszCounter : {_T("Select"), _T("Select Miss"), _T("Mark Waypoint")})
            SetSettingInt(_T("Stats"), pszCounter, 0);
    }
    void TearDown() override
    {
        map->ClearSelection();
        map->EmptyOnscreenLists();
        doc.RemoveView(map.get());
        map.reset();
        DocumentTest::TearDown();
    }
    CWaypoint* AddWaypoint(LPCTSTR pszName, double dLat, double dLon)
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        CWaypoint* pWaypoint = NewWaypoint(pszName, dLat, dLon);
        doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
        return pWaypoint;
    }
    // What a paint leaves: the on-screen lists, every symbol drawn.
    void Collect()
    {
        CString strError;
        map->EmptyOnscreenLists();
        ASSERT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 500, 240), strError));
        map->GetOnscreenWaypoints(&doc);
        map->GetOnscreenNotes(&doc);
        map->GetOnscreenGeocaches(&doc);
        map->GetOnscreenTracks(&doc);
        map->GetOnscreenShapes(&doc);
        for (POSITION pos = map->m_listOnscreenWaypoints.GetHeadPosition(); pos;)
            map->m_listOnscreenWaypoints.GetNext(pos)->SetDrawn(kDrawnSymbol);
        for (POSITION pos = map->m_listOnscreenNotes.GetHeadPosition(); pos;)
            map->m_listOnscreenNotes.GetNext(pos)->SetDrawn(kDrawnSymbol);
        // A quarter of a pixel's ground angle, as the paint leaves it.
        map->m_dHitToleranceAngle = 8 * 1e-3 * 3.141592653589793 / 180.0;
    }
    CPoint WindowOf(double dLat, double dLon)
    {
        double x = 0, y = 0;
        CString strError;
        EXPECT_TRUE(map->LatLonToScreen(dLat, dLon, x, y, strError));
        return CPoint(static_cast<int>(x), static_cast<int>(y));
    }
    void Click(CPoint point)
    {
        map->OnLButtonDown(MK_LBUTTON, point);
        map->OnLButtonUp(0, point);
        // Clicks of a test are never a double-click.
        map->m_bClickPending = 0;
    }
    void Drag(CPoint from, CPoint to)
    {
        map->OnLButtonDown(MK_LBUTTON, from);
        map->OnMouseMove(MK_LBUTTON, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        map->OnMouseMove(MK_LBUTTON, to);
        map->OnLButtonUp(0, to);
        map->m_bClickPending = 0;
    }
    INT_PTR UndoSteps() const { return doc.GetUndoList().GetCount(); }

    CScriptedEditDialogs dialogs;
    std::unique_ptr<CMapView> map;
};

TEST_F(MapHitTest, AClickSelectsTheFirstPointObjectStrictlyInsideItsBoxAndAgainRemovesIt)
{
    CWaypoint* pUpper = AddWaypoint(_T("Upper"), 45.0, 7.0);
    CWaypoint* pLower = AddWaypoint(_T("Lower"), 45.0, 7.0);
    CWaypoint* pHidden = AddWaypoint(_T("Hidden"), 45.05, 7.1);
    Collect();
    pHidden->SetDrawn(kDrawnLabel);
    const Gdiplus::Point corners[4] = {{100, 180}, {100, 200}, {160, 200}, {160, 180}};
    std::copy(corners, corners + 4, pHidden->GetLabelCorners());
    map->OnSelectTool(4194);

    // The on-screen list holds the last one collected first.
    const CPoint at = WindowOf(45.0, 7.0);
    Click(at);
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    CWaypoint* pFirst = map->m_listSelWaypoints.GetHead();
    EXPECT_TRUE(pFirst == pUpper || pFirst == pLower);
    // Without Shift a second click replaces the selection: the same waypoint again.
    Click(at);
    EXPECT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), pFirst);
    // The toggle of the click test itself takes it off again.
    map->m_dClickX = at.x;
    map->m_dClickY = at.y;
    EXPECT_TRUE(map->ClickSelectWaypoint());
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());

    struct Case
    {
        CPoint point;
        const CWaypoint* pExpected;
    };
    const CPoint hidden = WindowOf(45.05, 7.1);
    for (const Case& c : {
             Case{hidden, nullptr},                 // its symbol was not drawn
             Case{CPoint(130, 190), pHidden},       // its drawn label is
             Case{CPoint(at.x + 7, at.y), pFirst},  // within the box
             Case{CPoint(at.x + 8, at.y), nullptr}, // exactly on the border: outside
             Case{CPoint(at.x, at.y - 9), nullptr},
         }) {
        map->ClearSelection();
        map->m_dClickX = c.point.x;
        map->m_dClickY = c.point.y;
        const bool bHit = map->ClickSelectWaypoint();
        EXPECT_EQ(bHit, c.pExpected != nullptr) << c.point.x << ", " << c.point.y;
        if (c.pExpected && bHit) {
            EXPECT_EQ(map->m_listSelWaypoints.GetHead(), c.pExpected);
        }
    }
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Select"), 0), 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapHitTest, ARubberBandSelectsOnlyTheFirstKindItHoldsAndNeverRoutes)
{
    CWaypoint* a = AddWaypoint(_T("A"), 45.01, 6.99);
    CWaypoint* b = AddWaypoint(_T("B"), 45.02, 7.02);
    AddWaypoint(_T("Outside"), 45.1, 7.2);
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.RouteAdd(__LINE__, NewRoute(_T("R"), {a, b}), command.GetToken(), FALSE);
        doc.TrackAdd(__LINE__, NewTrack(_T("Equator"), {0.0, 0.01}), command.GetToken(), FALSE);
    }
    Collect();
    map->OnSelectTool(4194);
    // A box around both waypoints and the route between them, dragged either way.
    for (const auto& [from, to] : {std::pair{WindowOf(45.03, 6.98), WindowOf(45.0, 7.03)},
                                   std::pair{WindowOf(45.0, 7.03), WindowOf(45.03, 6.98)}}) {
        map->ClearSelection();
        Drag(from, to);
        EXPECT_EQ(map->m_listSelWaypoints.GetCount(), 2);
        EXPECT_TRUE(map->m_listSelRoutes.IsEmpty());
        EXPECT_EQ(map->GetSubmode(), 105);
    }
    // A box over nothing selects nothing: its press and its box count a miss each.
    map->ClearSelection();
    const int nMisses = GetSettingInt(_T("Stats"), _T("Select Miss"), 0);
    Drag(WindowOf(44.95, 6.8), WindowOf(44.9, 6.82));
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Select Miss"), 0), nMisses + 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapHitTest, ARouteLegIsFoundByItsFirstRunOfNearLegsWithTheDistanceAlongIt)
{
    CWaypoint* a = AddWaypoint(_T("A"), 45.0, 6.9);
    CWaypoint* b = AddWaypoint(_T("B"), 45.0, 7.0);
    CWaypoint* c = AddWaypoint(_T("C"), 45.0, 7.1);
    CRoute* pRoute = NewRoute(_T("R"), {a, b, c});
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
    }
    Collect();
    const double dAB = GetDistance(45.0, 6.9, 45.0, 7.0);
    struct Case
    {
        double dLon;
        int dy;
        bool bHit;
        double dAlong;
    };
    for (const Case& k : {Case{6.95, 3, true, dAB / 2}, Case{7.05, -5, true, dAB * 1.5}, Case{7.0, 0, true, dAB},
                          Case{6.95, 9, false, 0.0}, Case{7.2, 0, false, 0.0}}) {
        CPoint p = WindowOf(45.0, k.dLon);
        p.y += k.dy;
        double dAlong = -1.0;
        EXPECT_EQ(map->RouteHitTest(pRoute, p.x, p.y, dAlong), k.bHit) << k.dLon << " " << k.dy;
        if (k.bHit) {
            EXPECT_NEAR(dAlong, k.dAlong, dAB * 0.02) << k.dLon;
        } else {
            EXPECT_EQ(dAlong, 9999999999.9);
        }
        double dFound = -1.0;
        EXPECT_EQ(map->RouteHitTestLines(p.x, p.y, dFound), k.bHit ? pRoute : nullptr);
    }
}

// The line test as a plain walk: every segment converted on its own, the first run of near
// segments, the nearest of them. The fast walk must give exactly its answer.
bool ReferenceWalk(CMapView& map, CTrackShapeBase* pLine, int x, int y, double& dAlong)
{
    dAlong = 9999999999.9;
    double dBest = 9999999999.9, dLat = 0, dLon = 0;
    CString strError;
    if (!map.ScreenToLatLon(x, y, dLat, dLon, strError))
        return false;
    bool bFound = false;
    const int nCount = pLine->GetPointCount();
    for (int i = 0; i + 1 < nCount; ++i) {
        CTrackpointBase* p = pLine->GetPoint(__LINE__, i);
        CTrackpointBase* q = pLine->GetPoint(__LINE__, i + 1);
        if (!map.HitTestSegment(p->GetLatitude(), p->GetLongitude(), q->GetLatitude(), q->GetLongitude(), x, y)) {
            if (bFound)
                return true;
            continue;
        }
        double dPointAlong = 0, dDistance = 0;
        if (ProjectPointOntoSegment(dLat, dLon, p->GetLatitude(), p->GetLongitude(), p->GetCumulativeDistance(), i == 0,
                                    q->GetLatitude(), q->GetLongitude(), q->GetCumulativeDistance(),
                                    map.m_dHitToleranceAngle, &dPointAlong, &dDistance) &&
            dDistance < dBest) {
            bFound = true;
            dBest = dDistance;
            dAlong = std::min(dPointAlong, pLine->GetLength());
        }
    }
    return bFound;
}

TEST_F(MapHitTest, TheTrackLineTestAnswersAsTheWalkOfEverySegmentDoes)
{
    // A winding track across the whole view.
    auto* pTrack = new CTrack(_T("Winding"), CString(), CString(), _T("Winding"), 0xF1F0F1);
    CString strError;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> wiggle(-0.02, 0.02);
    double dLat = 45.0;
    for (int i = 0; i < 2000; ++i) {
        dLat = std::clamp(dLat + wiggle(random), 44.9, 45.1);
        pTrack->AddPoint(nullptr, 0, new CTrackpoint(pTrack, dLat, 6.76 + i * 0.00024, 1e25, 1e25, 1e25, 1e25, 0, 0),
                         false, 0, false, strError);
    }
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
    }
    Collect();
    pTrack->GetLength();
    std::uniform_int_distribution<int> px(-20, 520), py(-20, 260);
    int nHits = 0;
    for (int n = 0; n < 400; ++n) {
        const int x = px(random), y = py(random);
        double dExpected = 0.0, dAlong = -1.0;
        const bool bExpected = ReferenceWalk(*map, pTrack, x, y, dExpected);
        ASSERT_EQ(map->TrackShapeHitTest(pTrack, x, y, dAlong), bExpected) << x << ", " << y;
        EXPECT_EQ(dAlong, dExpected) << x << ", " << y;
        nHits += bExpected ? 1 : 0;
    }
    EXPECT_GT(nHits, 10);
}

TEST_F(MapHitTest, TheRouteToolLinksWaypointsIntoOneRouteThatOneUndoRemoves)
{
    AddWaypoint(_T("A"), 45.0, 6.95);
    AddWaypoint(_T("B"), 45.02, 7.05);
    Collect();
    map->OnSelectTool(4188);
    const INT_PTR nSteps = UndoSteps();

    // Beside every waypoint the tool does nothing at all.
    Click(WindowOf(44.95, 7.15));
    EXPECT_EQ(doc.RouteGetCount(), 0);
    EXPECT_EQ(map->m_nUndoTransaction, -1);

    Click(WindowOf(45.0, 6.95));
    ASSERT_EQ(doc.RouteGetCount(), 1);
    CRoute* pRoute = doc.m_pRouteList->GetHead();
    EXPECT_EQ(pRoute->GetLegCount(), 1);
    EXPECT_EQ(map->GetSubmode(), 111);
    ASSERT_EQ(map->m_listSelRoutes.GetCount(), 1);
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());
    Click(WindowOf(45.02, 7.05));
    EXPECT_EQ(pRoute->GetLegCount(), 2);
    // The double-click that ends it: the dialog opens (and is cancelled), the route stays.
    dialogs.answers = {IDCANCEL};
    map->OnLButtonDblClk(0, WindowOf(45.02, 7.05));
    EXPECT_EQ(map->m_nUndoTransaction, -1);
    EXPECT_EQ(doc.GetOpenCommand(), -1);
    EXPECT_EQ(map->GetSubmode(), 0);
    EXPECT_EQ(doc.RouteGetCount(), 1);
    EXPECT_EQ(UndoSteps(), nSteps + 1);
    doc.OnUndo();
    EXPECT_EQ(doc.RouteGetCount(), 0);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapHitTest, ADrawingEndsItsCommandOnEveryWayOutAndAnEmptyNewRouteIsNotKept)
{
    AddWaypoint(_T("A"), 45.0, 6.95);
    Collect();
    map->OnSelectTool(4188);
    Click(WindowOf(45.0, 6.95));
    ASSERT_EQ(doc.RouteGetCount(), 1);
    // Press and hold takes back the only leg this drawing added: nothing of the route stays.
    map->FinishDrawing(__LINE__, true, true);
    EXPECT_EQ(doc.RouteGetCount(), 0);
    EXPECT_EQ(doc.GetOpenCommand(), -1);
    EXPECT_EQ(map->m_nUndoTransaction, -1);
    EXPECT_TRUE(map->m_bStartNewObject);
    // Finishing with no drawing changes nothing, not even the submode.
    map->SetSubmode(__LINE__, 103);
    map->FinishDrawing(__LINE__, true, false);
    EXPECT_EQ(map->GetSubmode(), 103);
    for (const std::string& strReport : reports)
        ADD_FAILURE() << strReport;
}

TEST_F(MapHitTest, TheTrackToolDrawsByPressesAndStrokesAndPressAndHoldDropsThePressesPoints)
{
    Collect();
    map->OnSelectTool(4202);
    const INT_PTR nSteps = UndoSteps();
    Click(WindowOf(45.0, 6.9));
    ASSERT_EQ(doc.TrackGetCount(), 1);
    CTrack* pTrack = doc.m_pTrackList->GetHead();
    EXPECT_EQ(pTrack->GetPointCount(), 1);
    EXPECT_EQ(map->m_listSelTracks.GetHead(), pTrack);
    // A slow stroke of 60 pixels: a point at every 3 pixels or more, thinned at the release.
    const CPoint from = WindowOf(45.0, 6.95);
    map->OnLButtonDown(MK_LBUTTON, from);
    for (int dx = 4; dx <= 60; dx += 4)
        map->OnMouseMove(MK_LBUTTON, CPoint(from.x + dx, from.y + (dx % 8 == 0 ? 1 : 0)));
    map->m_nLastClickTick = 0;
    map->OnLButtonUp(0, CPoint(from.x + 60, from.y));
    map->m_bClickPending = 0;
    const int nAfterStroke = pTrack->GetPointCount();
    EXPECT_GE(nAfterStroke, 3);
    // A third press held still: its point goes, the two before stay, no dialog.
    map->OnLButtonDown(MK_LBUTTON, WindowOf(45.02, 7.05));
    EXPECT_EQ(pTrack->GetPointCount(), nAfterStroke + 1);
    map->EndCapture(true);
    map->FinishDrawing(__LINE__, true, true);
    EXPECT_EQ(doc.TrackGetCount(), 1);
    EXPECT_EQ(pTrack->GetPointCount(), nAfterStroke);
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_EQ(doc.GetOpenCommand(), -1);
    EXPECT_EQ(UndoSteps(), nSteps + 1);
    doc.OnUndo();
    EXPECT_EQ(doc.TrackGetCount(), 0);

    // Held on the second press, one point before it: the track goes within the drawing.
    map->m_listSelTracks.RemoveAll();
    Click(WindowOf(45.0, 6.9));
    map->OnLButtonDown(MK_LBUTTON, WindowOf(45.0, 7.0));
    map->EndCapture(true);
    map->FinishDrawing(__LINE__, true, true);
    EXPECT_EQ(doc.TrackGetCount(), 0);
    EXPECT_EQ(doc.GetOpenCommand(), -1);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapHitTest, TheWaypointToolMarksANewWaypointOrSelectsTheOneClicked)
{
    CWaypoint* pOld = AddWaypoint(_T("Old"), 45.0, 7.0);
    Collect();
    map->OnSelectTool(4204);
    // Cancelled in its dialog: no waypoint and nothing counted.
    dialogs.answers = {IDCANCEL};
    Click(WindowOf(45.05, 6.9));
    EXPECT_EQ(doc.WaypointGetCount(), 1);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Mark Waypoint"), 0), 0);
    // Confirmed: the new waypoint, selected first.
    Click(WindowOf(45.05, 6.9));
    ASSERT_EQ(doc.WaypointGetCount(), 2);
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_NE(map->m_listSelWaypoints.GetHead(), pOld);
    EXPECT_NEAR(map->m_listSelWaypoints.GetHead()->GetLatitude(), 45.05, 1e-3);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Mark Waypoint"), 0), 1);
    // On an existing waypoint the click selects it and makes none.
    Click(WindowOf(45.0, 7.0));
    EXPECT_EQ(doc.WaypointGetCount(), 2);
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), pOld);
    // Without the dialog (Shift held at the release).
    const size_t nShown = dialogs.shown.size();
    EXPECT_NE(map->MarkWaypoint(44.98, 7.1, true, 4672), nullptr);
    EXPECT_EQ(dialogs.shown.size(), nShown);
    EXPECT_EQ(doc.WaypointGetCount(), 3);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapHitTest, ADoubleClickRunsTheActionItsKindIsSetTo)
{
    AddWaypoint(_T("A"), 45.0, 7.0);
    Collect();
    map->OnSelectTool(4194);
    const CPoint at = WindowOf(45.0, 7.0);
    struct Case
    {
        int nSetting;
        const char* pszHelp;
    };
    for (const Case& c : {Case{-1, "The View in List command"}, Case{1, nullptr}, Case{2, nullptr}}) {
        if (c.nSetting != -1)
            SetSettingInt(_T("Waypoint"), _T("Double Click"), c.nSetting);
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("None"), _T("none.asp"));
        doc.DoClearActivePoint();
        const size_t nShown = dialogs.shown.size();
        dialogs.answers = {IDCANCEL};
        map->OnLButtonDblClk(0, at);
        EXPECT_EQ(map->m_listSelWaypoints.GetCount(), 1);
        CString strTitle;
        g_pApp->GetMessageLog().GetLastCommandHelpMenu(1, strTitle);
        if (c.pszHelp) {
            EXPECT_EQ(Name(strTitle), std::string("Learn more about ") + c.pszHelp);
        }
        // 1 edits (the dialog shows and is cancelled), 2 makes the waypoint the active point.
        EXPECT_EQ(dialogs.shown.size(), nShown + (c.nSetting == 1 ? 1 : 0));
        double dLat = 0, dLon = 0;
        EXPECT_EQ(doc.GetActivePoint(dLat, dLon), c.nSetting == 2);
    }
    EXPECT_TRUE(reports.empty());
}

class CEnabledCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override { bEnabled = bOn != FALSE; }
    bool bEnabled = true;
};

TEST_F(MapHitTest, SelectAllAppendsTheShownObjectsAndInvertStopsAfterTheFirstSelectedKind)
{
    CWaypoint* a = AddWaypoint(_T("A"), 45.0, 7.0);
    CWaypoint* b = AddWaypoint(_T("B"), 45.01, 7.0);
    CWaypoint* c = AddWaypoint(_T("C"), 45.02, 7.0);
    CTrack* t1 = NewTrack(_T("T1"), {0.0, 0.01});
    CTrack* t2 = NewTrack(_T("T2"), {0.0, 0.02});
    CShape* pShape = NewShape(_T("S"), {0.0, 0.01, 0.02});
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.RouteAdd(__LINE__, NewRoute(_T("R"), {a, b}), command.GetToken(), FALSE);
        doc.TrackAdd(__LINE__, t1, command.GetToken(), FALSE);
        doc.TrackAdd(__LINE__, t2, command.GetToken(), FALSE);
        doc.ShapeAdd(__LINE__, pShape, command.GetToken(), FALSE);
    }
    auto names = [](const CTypedPtrList<CPtrList, CWaypoint*>& list) {
        std::string strNames;
        for (POSITION pos = list.GetHeadPosition(); pos;)
            strNames += U8(list.GetNext(pos)->GetLabel());
        return strNames;
    };
    map->SelectWaypoint(c, false);
    map->DoSelectAll();
    EXPECT_EQ(names(map->m_listSelWaypoints), "CAB");
    map->DoSelectAll();
    EXPECT_EQ(names(map->m_listSelWaypoints), "CAB");
    EXPECT_EQ(map->m_listSelTracks.GetCount(), 2);
    EXPECT_EQ(map->m_listSelShapes.GetCount(), 1);

    // Only T1 selected: waypoints and routes were empty and become all, the tracks invert,
    // the shapes keep their (empty) selection.
    map->ClearSelection();
    map->SelectTrack(t1, false);
    map->DoSelectInverse();
    EXPECT_EQ(names(map->m_listSelWaypoints), "ABC");
    EXPECT_EQ(map->m_listSelRoutes.GetCount(), 1);
    ASSERT_EQ(map->m_listSelTracks.GetCount(), 1);
    EXPECT_EQ(map->m_listSelTracks.GetHead(), t2);
    EXPECT_TRUE(map->m_listSelShapes.IsEmpty());
    // Inverting a kind that is wholly selected empties it, and stops there.
    map->DoSelectInverse();
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());
    EXPECT_EQ(map->m_listSelRoutes.GetCount(), 1);
    for (CGeoObject* pObject : std::initializer_list<CGeoObject*>{a, b, c, t1, t2, pShape})
        EXPECT_FALSE(pObject->IsMarked());
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapHitTest, TheMapsCommandsAreEnabledByWhatIsSelected)
{
    CWaypoint* a = AddWaypoint(_T("A"), 45.0, 7.0);
    CWaypoint* b = AddWaypoint(_T("B"), 45.01, 7.0);
    auto enabled = [this](UINT nId) {
        CEnabledCmdUI ui;
        ui.m_nID = nId;
        ui.bEnabled = false;
        map->OnCmdMsg(nId, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.bEnabled;
    };
    struct Case
    {
        UINT nId;
        bool bNothing, bOne, bTwo;
    };
    const Case cases[] = {
        {4120, false, true, true},   {4124, false, true, true},   {57634, false, true, true},
        {57635, false, true, true},  {4402, false, true, false},  {4144, false, true, true},
        {4142, false, false, false}, {4059, false, false, false}, {5895, false, false, false},
        {5894, false, false, false}, {5643, false, false, false},
    };
    for (const Case& c : cases) {
        map->ClearSelection();
        EXPECT_EQ(enabled(c.nId), c.bNothing) << c.nId;
        map->SelectWaypoint(a, false);
        EXPECT_EQ(enabled(c.nId), c.bOne) << c.nId;
        map->SelectWaypoint(b, false);
        EXPECT_EQ(enabled(c.nId), c.bTwo) << c.nId;
    }
    // The Delete command removes both in one step that one Undo takes back.
    const INT_PTR nSteps = UndoSteps();
    map->OnCmdMsg(4120, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    EXPECT_FALSE(map->HasSelection());
    EXPECT_EQ(UndoSteps(), nSteps + 1);
    doc.OnUndo();
    EXPECT_EQ(doc.WaypointGetCount(), 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapHitTest, SendSelectedToGpsFollowsTheReceiversKindsOfData)
{
    CWaypoint* a = AddWaypoint(_T("A"), 45.0, 7.0);
    CTrack* pTrack = NewTrack(_T("Ride"), {0.0, 0.01});
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
    }
    auto enabled = [this] {
        CEnabledCmdUI ui;
        ui.m_nID = 4059;
        ui.bEnabled = true;
        map->OnCmdMsg(4059, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        return ui.bEnabled;
    };
    // One model that takes tracks and one that does not, from the model table itself.
    int nWithTracks = -1, nWithoutTracks = -1;
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i) {
        if (!GPSModelTable::HasCapability(i, GPS_CAN_SEND_WAYPOINTS))
            continue;
        int& nSlot = GPSModelTable::HasCapability(i, GPS_CAN_SEND_TRACKS) ? nWithTracks : nWithoutTracks;
        if (nSlot < 0)
            nSlot = i;
    }
    ASSERT_GE(nWithTracks, 0);
    ASSERT_GE(nWithoutTracks, 0);
    CGPSReceiver tracks(nWithTracks), noTracks(nWithoutTracks);
    CGPS withTracks(&tracks), withoutTracks(&noTracks);
    struct Case
    {
        CGPS* pGPS;
        bool bWaypoint, bTrack;
        bool bEnabled;
    };
    const Case cases[] = {
        {nullptr, true, true, false},     {&withTracks, false, false, false},   {&withTracks, true, false, true},
        {&withTracks, false, true, true}, {&withoutTracks, false, true, false}, {&withoutTracks, true, true, true},
    };
    for (const Case& c : cases) {
        app.m_pGPS = c.pGPS;
        map->ClearSelection();
        if (c.bWaypoint)
            map->SelectWaypoint(a, false);
        if (c.bTrack)
            map->SelectTrack(pTrack, false);
        EXPECT_EQ(enabled(), c.bEnabled) << (c.pGPS == &withTracks ? "tracks " : "no tracks ") << c.bWaypoint
                                         << c.bTrack;
    }
    app.m_pGPS = nullptr;
}

} // namespace

namespace {

// A data object on the clipboard that offers these formats, each with a short text.
void OfferOnClipboard(std::initializer_list<std::pair<LPCTSTR, CString>> formats)
{
    auto* pSource = new COleDataSource;
    for (const auto& [pszFormat, strText] : formats) {
        const SIZE_T nBytes = (strText.GetLength() + 1) * sizeof(char16_t);
        HGLOBAL hData = GlobalAlloc(GMEM_MOVEABLE, nBytes);
        std::memcpy(GlobalLock(hData), strText.GetString(), nBytes);
        GlobalUnlock(hData);
        const UINT cf = pszFormat ? RegisterClipboardFormat(pszFormat) : CF_UNICODETEXT;
        pSource->CacheGlobalData(static_cast<CLIPFORMAT>(cf), hData);
    }
    pSource->SetClipboard();
}

TEST_F(MapHitTest, CopyPlacesTheSelectionsGpxAndPasteOrADropImportsIt)
{
    CWaypoint* a = AddWaypoint(_T("Alpha"), 45.0, 7.0);
    CWaypoint* b = AddWaypoint(_T("Bravo"), 45.01, 7.0);
    AddWaypoint(_T("Charlie"), 45.02, 7.0);
    map->SelectWaypoint(a, false);
    map->SelectWaypoint(b, false);
    map->DoCopy();
    COleDataObject clipboard;
    ASSERT_TRUE(clipboard.AttachClipboard());
    const auto cfGPX = static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX")));
    ASSERT_TRUE(clipboard.IsDataAvailable(cfGPX));
    HGLOBAL hData = clipboard.GetGlobalData(cfGPX);
    ASSERT_NE(hData, nullptr);
    const CString strCopied(static_cast<LPCTSTR>(GlobalLock(hData)));
    const std::string strGPX = U8(strCopied);
    GlobalUnlock(hData);
    GlobalFree(hData);
    clipboard.Release();
    EXPECT_EQ(strGPX.rfind("<?xml", 0), 0u);
    // Rendered in memory, the text is what the selection written to a file and read back gives.
    const std::string path = AfxTestFreshFolder("map-copy") + "/selection.gpx";
    CFileInfo info;
    CString strError, strFromFile;
    ASSERT_TRUE(map->SaveSelectionAsGPX(CString(path.c_str()), &info, strError)) << U8(strError);
    ASSERT_TRUE(CTextFileRead(CString(path.c_str()), CTextFileBase::ENCODING_UTF8).ReadAll(strFromFile, _T("\r\n")));
    EXPECT_EQ(U8(strCopied), U8(strFromFile));
    EXPECT_NE(strGPX.find("Alpha"), std::string::npos);
    EXPECT_NE(strGPX.find("Bravo"), std::string::npos);
    EXPECT_EQ(strGPX.find("Charlie"), std::string::npos);

    // Cut takes them out in one step; Paste brings them back.
    const INT_PTR nSteps = UndoSteps();
    map->DoCut();
    EXPECT_EQ(doc.WaypointGetCount(), 1);
    EXPECT_EQ(UndoSteps(), nSteps + 1);
    map->DoPaste();
    EXPECT_EQ(doc.WaypointGetCount(), 3);

    // A drag is welcome exactly when a drop imports something: with GPX text.
    map->ClearSelection();
    struct Case
    {
        bool bGPX, bText;
        DROPEFFECT effect;
    };
    const CString strOne = _T("<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" ")
                           _T("xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"45.03\" lon=\"7.01\">")
                           _T("<name>Delta</name></wpt></gpx>");
    for (const Case& c :
         {Case{true, false, DROPEFFECT_COPY}, Case{false, true, DROPEFFECT_NONE}, Case{true, true, DROPEFFECT_COPY}}) {
        OfferOnClipboard({c.bGPX ? std::pair<LPCTSTR, CString>{_T("GPX"), strOne}
                                 : std::pair<LPCTSTR, CString>{nullptr, CString(_T("plain"))}});
        if (c.bGPX && c.bText)
            OfferOnClipboard({{_T("GPX"), strOne}, {nullptr, CString(_T("plain"))}});
        COleDataObject data;
        ASSERT_TRUE(data.AttachClipboard());
        EXPECT_EQ(map->OnDragOver(&data, 0, CPoint(10, 10)), c.effect) << c.bGPX << c.bText;
    }
    const int nBefore = doc.WaypointGetCount();
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    map->OnDrop(&data, DROPEFFECT_COPY, CPoint(10, 10));
    EXPECT_EQ(doc.WaypointGetCount(), nBefore + 1);
    EXPECT_TRUE(reports.empty());
}

} // namespace

namespace {

TEST_F(MapHitTest, ThePrintFrameIsGrabbedOnItsLinesDraggedAndScaledWithAlt)
{
    map->OnPrintMap();
    ASSERT_EQ(GetSettingInt(_T("Toolbar"), _T("Print"), 0), 1);
    EXPECT_EQ(map->GetMode(), 4182);
    // A point on the top edge of the printed map area, halfway along it.
    const CPoint tl = WindowOf(map->m_dPrintArea[0], map->m_dPrintArea[1]);
    const CPoint tr = WindowOf(map->m_dPrintArea[2], map->m_dPrintArea[3]);
    const CPoint onEdge((tl.x + tr.x) / 2, tl.y);
    EXPECT_TRUE(map->HitTestPrintArea(onEdge.x, onEdge.y));
    EXPECT_FALSE(map->HitTestPrintArea(onEdge.x, onEdge.y + 30));
    // Hovering over it gives the drag submode, away from it the select one.
    map->DoHover(CPoint(onEdge.x, onEdge.y + 30), false);
    EXPECT_EQ(map->GetSubmode(), 105);
    map->DoHover(onEdge, false);
    EXPECT_EQ(map->GetSubmode(), 109);

    const double dLat = map->m_dPrintCenterLat, dLon = map->m_dPrintCenterLon;
    map->OnLButtonDown(MK_LBUTTON, onEdge);
    map->OnMouseMove(MK_LBUTTON, CPoint(onEdge.x + 40, onEdge.y));
    EXPECT_EQ(map->GetSubmode(), 110);
    map->OnLButtonUp(0, CPoint(onEdge.x + 40, onEdge.y));
    // 40 pixels east at a thousandth of a degree each.
    EXPECT_NEAR(map->m_dPrintCenterLon - dLon, 0.04, 1e-9);
    EXPECT_NEAR(map->m_dPrintCenterLat, dLat, 1e-9);
    EXPECT_EQ(map->GetSubmode(), 106);
    EXPECT_FALSE(map->m_bPrintAreaDrag);

    // With Alt at the press the drag scales instead, never to a scale below 1.
    SetSettingInt(_T("Print"), _T("Scale"), 1);
    map->m_dDownX = map->m_nScreenCenterX + 100;
    map->m_dDownY = map->m_nScreenCenterY;
    map->m_bAltAtPress = 1;
    map->DragPrintArea(map->m_nScreenCenterX + 10, map->m_nScreenCenterY);
    EXPECT_EQ(GetSettingInt(_T("Print"), _T("Scale"), 0), 1);
    SetSettingInt(_T("Print"), _T("Scale"), 24000);
    map->DragPrintArea(map->m_nScreenCenterX + 200, map->m_nScreenCenterY);
    EXPECT_GT(GetSettingInt(_T("Print"), _T("Scale"), 0), 24000);
    map->OnPrintMap();
    EXPECT_EQ(GetSettingInt(_T("Toolbar"), _T("Print"), 0), 0);
    EXPECT_TRUE(reports.empty());
}

} // namespace

namespace {

TEST_F(MapHitTest, TheRouteToolsHoverSnapsToWaypointsAndTellsARouteEndFromAnyOther)
{
    CWaypoint* a = AddWaypoint(_T("A"), 45.0, 6.95);
    CWaypoint* b = AddWaypoint(_T("B"), 45.0, 7.05);
    AddWaypoint(_T("Lone"), 45.05, 7.0);
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.RouteAdd(__LINE__, NewRoute(_T("R"), {a, b}), command.GetToken(), FALSE);
    }
    Collect();
    map->OnSelectTool(4188);
    struct Case
    {
        CPoint point;
        int nSubmode;
        double dSnapLat;
    };
    const CPoint end = WindowOf(45.0, 7.05);
    for (const Case& c : {
             Case{WindowOf(45.05, 7.0), 103, 45.05}, // over a waypoint no route ends at
             Case{WindowOf(44.95, 7.1), 0, 0.0},     // over nothing
             Case{end, 108, 45.0},                   // over the route's end: it would go on
             // A little beyond the tolerance only a route's end is found.
             Case{CPoint(end.x + 9, end.y), 108, 45.0},
             Case{CPoint(end.x, end.y + 30), 0, 0.0},
         }) {
        map->DoHover(c.point, false);
        EXPECT_EQ(map->GetSubmode(), c.nSubmode) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(map->m_dHoverLat, c.dSnapLat) << c.point.x << ", " << c.point.y;
    }
    // A first click on the end continues that route without adding its end again.
    map->DoHover(end, false);
    Click(end);
    ASSERT_EQ(doc.RouteGetCount(), 1);
    EXPECT_EQ(doc.m_pRouteList->GetHead()->GetLegCount(), 2);
    EXPECT_EQ(map->GetSubmode(), 111);
    Click(WindowOf(45.05, 7.0));
    EXPECT_EQ(doc.m_pRouteList->GetHead()->GetLegCount(), 3);
    map->FinishDrawing(__LINE__, true, false);
    EXPECT_EQ(doc.GetOpenCommand(), -1);
    EXPECT_TRUE(reports.empty());
}

} // namespace

namespace {

// The walk the grid stands in for: the first in list order drawn with its symbol strictly
// inside the box that accept takes.
template <class Accept>
CWaypoint* WalkFirstInside(const CTypedPtrList<CPtrList, CWaypoint*>& list, double dMinLat, double dMinLon,
                           double dMaxLat, double dMaxLon, Accept accept)
{
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        CWaypoint* p = list.GetNext(pos);
        const double dLat = p->GetLatitude(), dLon = p->GetLongitude();
        if ((p->IsDrawn() & kDrawnSymbol) && dMinLat < dLat && dLat < dMaxLat && dMinLon < dLon && dLon < dMaxLon &&
            accept(p))
            return p;
    }
    return nullptr;
}

TEST(PointHitIndexTest, TheGridAnswersAsTheWalkForATableOfBoxesAndForRandomOnes)
{
    std::vector<std::unique_ptr<CWaypoint>> owned;
    CTypedPtrList<CPtrList, CWaypoint*> list;
    auto add = [&](double dLat, double dLon, uint8_t nDrawn) {
        owned.emplace_back(
            new CWaypoint(dLat, dLon, 0.0f, 1e25, -1, CString(), _T("W"), CString(), _T("W"), CString()));
        owned.back()->SetDrawn(nDrawn);
        list.AddTail(owned.back().get());
    };
    // Two at one place (the first in the list wins), one drawn with its label only, one on
    // the edge of the boxes below, then a spread of random ones.
    add(50.0, 60.0, kDrawnSymbol);
    add(50.0, 60.0, kDrawnSymbol);
    add(50.5, 60.5, kDrawnLabel);
    add(51.0, 61.0, kDrawnSymbol);
    std::mt19937 random(29);
    std::uniform_real_distribution<double> lat(9.0, 12.0), lon(19.0, 22.0);
    for (int i = 0; i < 5000; ++i)
        add(lat(random), lon(random), i % 7 == 0 ? 0 : kDrawnSymbol | (i % 3 == 0 ? kDrawnLabel : 0));
    CPointHitIndex grid;
    grid.Build(list, 1);
    auto any = [](CWaypoint*) { return true; };
    const struct
    {
        double dMinLat, dMinLon, dMaxLat, dMaxLon;
        CWaypoint* pExpected;
    } cases[] = {
        {49.99, 59.99, 50.01, 60.01, owned[0].get()},
        {50.49, 60.49, 50.51, 60.51, nullptr},        // only a label there
        {50.99, 60.99, 51.0, 61.0, nullptr},          // on the edge is outside
        {50.0, 60.0, 50.0, 60.0, nullptr},            // a box without area
        {-40.0, -50.0, -39.0, -49.0, nullptr},        // beyond every point
        {-90.0, -180.0, 90.0, 180.0, owned[0].get()}, // everything
        {std::nan(""), 19.0, 12.0, 22.0, nullptr},    // no box at all
        {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL, owned[0].get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dMinLat << " " << c.dMinLon << " " << c.dMaxLat << " " << c.dMaxLon);
        EXPECT_EQ(grid.FirstSymbolInside<CWaypoint>(c.dMinLat, c.dMinLon, c.dMaxLat, c.dMaxLon, any), c.pExpected);
        EXPECT_EQ(WalkFirstInside(list, c.dMinLat, c.dMinLon, c.dMaxLat, c.dMaxLon, any), c.pExpected);
    }
    // Random boxes from a pixel's size to the whole spread, with and without a choosy test.
    std::uniform_real_distribution<double> size(0.0005, 2.0);
    auto everyOther = [&](CWaypoint* p) { return ((p - owned[0].get()) & 1) == 0 || p->GetLatitude() > 10.5; };
    int nFound = 0;
    for (int i = 0; i < 3000; ++i) {
        const double dLat = lat(random), dLon = lon(random), h = size(random), w = size(random);
        CWaypoint* pWalk = WalkFirstInside(list, dLat, dLon, dLat + h, dLon + w, any);
        ASSERT_EQ(grid.FirstSymbolInside<CWaypoint>(dLat, dLon, dLat + h, dLon + w, any), pWalk) << i;
        ASSERT_EQ(grid.FirstSymbolInside<CWaypoint>(dLat, dLon, dLat + h, dLon + w, everyOther),
                  WalkFirstInside(list, dLat, dLon, dLat + h, dLon + w, everyOther))
            << i;
        nFound += pWalk != nullptr;
    }
    EXPECT_GT(nFound, 1000) << "the random boxes should mostly hold points";
    // The labelled ones keep the list's order.
    CWaypoint* pFirstLabel = grid.FirstLabelled<CWaypoint>([](CWaypoint*) { return true; });
    EXPECT_EQ(pFirstLabel, owned[2].get());
}

TEST_F(MapHitTest, OnAMapOfManyWaypointsAClickFollowsAWaypointMovedSinceThePaint)
{
    CWaypointList waypoints;
    CWaypoint* pMoved = nullptr;
    // A waypoint every 25 pixels, 80 rows on the 2000 x 2000 pixels shown, 90 columns of
    // which 80 show.
    CWaypoint* pEast = nullptr;
    for (int i = 0; i < 80; ++i) {
        for (int j = 0; j < 90; ++j) {
            auto* p = NewWaypoint(_T("W"), 44.0 + i * 0.025 + 0.0125, 6.0 + j * 0.025 + 0.0125);
            waypoints.AddTail(p);
            if (i == 40 && j == 40)
                pMoved = p;
            if (i == 40 && j == 80)
                pEast = p;
        }
    }
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.WaypointAddList(__LINE__, &waypoints, command.GetToken());
    }
    map->SetScreenCenter(1000, 1000);
    auto collect = [this] {
        CString strError;
        map->EmptyOnscreenLists();
        ASSERT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 2000, 2000), strError));
        map->GetOnscreenWaypoints(&doc);
        for (POSITION pos = map->m_listOnscreenWaypoints.GetHeadPosition(); pos;)
            map->m_listOnscreenWaypoints.GetNext(pos)->SetDrawn(kDrawnSymbol);
    };
    collect();
    ASSERT_GE(map->m_listOnscreenWaypoints.GetCount(), CPointHitIndex::kIndexFrom);
    map->OnSelectTool(4194);
    const CPoint before = WindowOf(pMoved->GetLatitude(), pMoved->GetLongitude());
    Click(before);
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), pMoved);

    // Moved half a spacing off the grid of the others.
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.UndoPointModifyWaypoint(__LINE__, pMoved, command.GetToken());
        pMoved->SetPosition(&doc, command.GetToken(), pMoved->GetLatitude() + 0.0125, pMoved->GetLongitude() + 0.0125,
                            nullptr);
    }
    // The paint after the move collects the same number of waypoints again.
    collect();
    Click(WindowOf(pMoved->GetLatitude(), pMoved->GetLongitude()));
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), pMoved);
    Click(before);
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());

    // A pan by one column shows as many waypoints as before, one column of them new.
    const INT_PTR nShown = map->m_listOnscreenWaypoints.GetCount();
    CString strError;
    ASSERT_TRUE(map->SetCenter(45, 7.025, strError, __FILE__, __LINE__));
    collect();
    ASSERT_EQ(map->m_listOnscreenWaypoints.GetCount(), nShown);
    Click(WindowOf(pEast->GetLatitude(), pEast->GetLongitude()));
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), pEast);
}

// The grid is made while a paint collects the on-screen waypoints, before their symbols are
// drawn; whatever happens between that paint and the next, a hover must find what the walk
// of the list finds.
TEST_F(MapHitTest, TheGridMadeByThePaintAnswersAsTheWalkAfterEditsPansAndZooms)
{
    // A waypoint every 20 pixels on the 1600 x 1200 pixels shown, two of them at one place
    // and one at a place of its own.
    CWaypointList waypoints;
    std::vector<CWaypoint*> all;
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 80; ++j) {
            all.push_back(NewWaypoint(_T("W"), 44.4 + i * 0.02 + 0.01, 6.2 + j * 0.02 + 0.01));
            waypoints.AddTail(all.back());
        }
    all.push_back(NewWaypoint(_T("Twin"), all[1000]->GetLatitude(), all[1000]->GetLongitude()));
    waypoints.AddTail(all.back());
    CWaypoint* pTwin = all.back();
    CWaypoint* pLabelled = all[2500];
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.WaypointAddList(__LINE__, &waypoints, command.GetToken());
    }
    map->SetScreenCenter(800, 600);
    CString strError;
    // As a paint leaves them: the symbols drawn after the grid was made, one of them not;
    // one label, drawn in an earlier paint, away from its symbol.
    auto paint = [&] {
        map->EmptyOnscreenLists();
        ASSERT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 1600, 1200), strError));
        map->GetOnscreenWaypoints(&doc);
        ASSERT_GE(map->m_listOnscreenWaypoints.GetCount(), CPointHitIndex::kIndexFrom);
        for (POSITION pos = map->m_listOnscreenWaypoints.GetHeadPosition(); pos;) {
            CWaypoint* p = map->m_listOnscreenWaypoints.GetNext(pos);
            p->SetDrawn(p == all[1001] ? 0 : p == pLabelled ? kDrawnSymbol | kDrawnLabel : kDrawnSymbol);
        }
    };
    pLabelled->SetDrawn(kDrawnLabel);
    const CPoint labelAt = WindowOf(pLabelled->GetLatitude(), pLabelled->GetLongitude()) + CPoint(30, 4);
    const Gdiplus::Point corners[4] = {{labelAt.x, labelAt.y},
                                       {labelAt.x + 40, labelAt.y},
                                       {labelAt.x + 40, labelAt.y + 12},
                                       {labelAt.x, labelAt.y + 12}};
    std::copy(std::begin(corners), std::end(corners), pLabelled->GetLabelCorners());

    int nHits = 0;
    auto expectAsTheWalk = [&](const char* pszWhen, const std::vector<CWaypoint*>& near) {
        SCOPED_TRACE(pszWhen);
        std::vector<CPoint> points;
        for (CWaypoint* p : near) {
            const CPoint at = WindowOf(p->GetLatitude(), p->GetLongitude());
            // On, near, on the edge of and just outside the hit box.
            for (CPoint d : {CPoint(0, 0), CPoint(5, -3), CPoint(-7, 7), CPoint(8, 0), CPoint(0, -8), CPoint(9, 0),
                             CPoint(0, 9), CPoint(10, 10)})
                points.push_back(at + d);
        }
        // A row and a column of pixels across the window, through the cells' borders.
        for (int x = 0; x < 1600; ++x)
            points.push_back(CPoint(x, 601));
        for (int y = 0; y < 1200; ++y)
            points.push_back(CPoint(811, y));
        for (CPoint point : points) {
            double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
            ASSERT_TRUE(map->GetHitBox(point.x, point.y, 8, dMinLat, dMinLon, dMaxLat, dMaxLon, strError));
            CWaypoint* pWalk = WalkFirstInside(map->m_listOnscreenWaypoints, dMinLat, dMinLon, dMaxLat, dMaxLon,
                                               [](CWaypoint*) { return true; });
            ASSERT_EQ(map->WaypointHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon, false), pWalk)
                << point.x << "," << point.y;
            ASSERT_EQ(map->WaypointHitTestLabel(point.x, point.y),
                      FirstLabelByWalk(map->m_listOnscreenWaypoints, point))
                << point.x << "," << point.y;
            nHits += pWalk != nullptr;
        }
    };

    CWaypoint* pMoved = all[1500];
    paint();
    expectAsTheWalk("painted", {all[1000], all[1001], pMoved, pLabelled});
    EXPECT_EQ(FirstLabelByWalk(map->m_listOnscreenWaypoints, labelAt + CPoint(2, 2)), pLabelled);

    // Moved half a spacing: asked before the next paint, then after it.
    const CPoint before = WindowOf(pMoved->GetLatitude(), pMoved->GetLongitude());
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.UndoPointModifyWaypoint(__LINE__, pMoved, command.GetToken());
        pMoved->SetPosition(&doc, command.GetToken(), pMoved->GetLatitude() + 0.01, pMoved->GetLongitude() + 0.01,
                            nullptr);
    }
    expectAsTheWalk("moved", {pMoved, all[1501]});
    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
    ASSERT_TRUE(map->GetHitBox(before.x, before.y, 8, dMinLat, dMinLon, dMaxLat, dMaxLon, strError));
    EXPECT_NE(map->WaypointHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon, false), pMoved);
    paint();
    expectAsTheWalk("moved and painted", {pMoved, all[1501]});

    // A waypoint added beside another, and one deleted.
    CWaypoint* pAdded = AddWaypoint(_T("Added"), all[2000]->GetLatitude() + 0.005, all[2000]->GetLongitude());
    expectAsTheWalk("added", {pAdded, all[2000]});
    paint();
    expectAsTheWalk("added and painted", {pAdded, all[2000]});
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        CWaypointList deleted;
        deleted.AddTail(pTwin);
        ASSERT_TRUE(doc.WaypointDeleteList(&deleted, nullptr, command.GetToken(), strError));
    }
    expectAsTheWalk("deleted", {all[1000]});
    paint();
    expectAsTheWalk("deleted and painted", {all[1000]});

    // A pan by a column and a half, then a zoom in around the same centre.
    ASSERT_TRUE(map->SetCenter(45, 7.03, strError, __FILE__, __LINE__));
    expectAsTheWalk("panned", {all[1000], pLabelled});
    paint();
    expectAsTheWalk("panned and painted", {all[1000], pLabelled});
    map->SetScale(0.8e-3);
    paint();
    expectAsTheWalk("zoomed and painted", {all[1000], pMoved});
    EXPECT_GT(nHits, 1000) << "the points asked about should often hold a waypoint";
}

} // namespace

namespace {

// The leg walk that the runs' boxes shorten: the first run of legs near the point, the
// nearest of them.
bool WalkRoute(CMapView& map, CRoute* pRoute, int x, int y, double& dAlong)
{
    double dBest = 9999999999.9, dLat = 0, dLon = 0;
    CString strError;
    if (!map.ScreenToLatLon(x, y, dLat, dLon, strError))
        return false;
    bool bFound = false;
    for (int i = 0; i + 1 < pRoute->GetLegCount(); ++i) {
        CLeg* pLeg = pRoute->GetLeg(i);
        CLeg* pNext = pLeg->GetNextLeg();
        CWaypoint *pA = pLeg->GetWaypoint(), *pB = pNext->GetWaypoint();
        if (!map.HitTestSegment(pA->GetLatitude(), pA->GetLongitude(), pB->GetLatitude(), pB->GetLongitude(), x, y)) {
            if (bFound)
                return true;
            continue;
        }
        double dLegAlong = 0, dDistance = 0;
        if (ProjectPointOntoSegment(dLat, dLon, pA->GetLatitude(), pA->GetLongitude(),
                                    pLeg->GetDouble(COLUMN_LEG_CUMULATIVE_DISTANCE), i == 0, pB->GetLatitude(),
                                    pB->GetLongitude(), pNext->GetDouble(COLUMN_LEG_CUMULATIVE_DISTANCE),
                                    map.m_dHitToleranceAngle, &dLegAlong, &dDistance) &&
            dDistance < dBest) {
            bFound = true;
            dBest = dDistance;
            dAlong = dLegAlong;
        }
    }
    return bFound;
}

TEST_F(MapHitTest, ALongRoutesLegTestAnswersAsTheWalkAtATableOfPointsAndRandomOnes)
{
    // 3000 legs in rows across the view, back and forth, each row a little wavy, and a last
    // row crossing the others.
    CWaypointList waypoints;
    std::vector<CWaypoint*> stops;
    for (int i = 0; i < 3000; ++i) {
        const int nRow = i / 300, nStep = i % 300;
        const double t = nStep / 299.0;
        const double dLon = 6.76 + 0.48 * (nRow % 2 ? 1.0 - t : t);
        const double dLat = nRow == 9 ? 44.89 + 0.22 * t : 44.9 + nRow * 0.022 + 0.002 * std::sin(t * 40.0);
        stops.push_back(NewWaypoint(_T("R"), dLat, nRow == 9 ? 6.8 + 0.4 * t : dLon));
        waypoints.AddTail(stops.back());
    }
    CRoute* pRoute = nullptr;
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.WaypointAddList(__LINE__, &waypoints, command.GetToken());
        pRoute = new CRoute(&doc, _T("Long"), CString(), CString(), _T("Long"));
        for (CWaypoint* pStop : stops)
            pRoute->AddWaypoint(&doc, 0, pStop);
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
    }
    Collect();
    std::vector<CPoint> points = {WindowOf(stops[5]->GetLatitude(), stops[5]->GetLongitude()),
                                  WindowOf(stops[1500]->GetLatitude(), stops[1500]->GetLongitude()),
                                  WindowOf(stops[2999]->GetLatitude(), stops[2999]->GetLongitude()),
                                  WindowOf(stops[2750]->GetLatitude(), stops[2750]->GetLongitude()),
                                  CPoint(5, 5),
                                  CPoint(250, 239)};
    std::mt19937 random(29);
    std::uniform_int_distribution<int> x(0, 499), y(0, 239), stop(0, 2999), shift(-10, 10);
    for (int i = 0; i < 300; ++i)
        points.push_back(CPoint(x(random), y(random)));
    for (int i = 0; i < 300; ++i) {
        const CWaypoint* pNear = stops[static_cast<size_t>(stop(random))];
        const CPoint at = WindowOf(pNear->GetLatitude(), pNear->GetLongitude());
        points.push_back(CPoint(at.x + shift(random), at.y + shift(random)));
    }
    int nNear = 0;
    for (const CPoint& point : points) {
        double dWalk = -1, dRuns = -1;
        const bool bWalk = WalkRoute(*map, pRoute, point.x, point.y, dWalk);
        ASSERT_EQ(map->RouteHitTest(pRoute, point.x, point.y, dRuns), bWalk) << point.x << "," << point.y;
        if (bWalk)
            EXPECT_DOUBLE_EQ(dRuns, dWalk) << point.x << "," << point.y;
        nNear += bWalk;
    }
    EXPECT_GT(nNear, 100);
    EXPECT_LT(nNear, static_cast<int>(points.size()) - 100);
}

} // namespace
