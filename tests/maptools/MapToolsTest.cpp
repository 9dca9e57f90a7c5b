// The map tools without a window: the chosen tool and the mode in force, their submodes,
// hints, cursors and stored letters, the temporary modes of Ctrl, Space and Alt, the Esc
// layers, the selection lists and their summary, and the screen segment test.
#include "afx/AfxCursor.h"
#include "afx/AfxWinApp.h"
#include "document/DocumentTestSupport.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geodesy/ValueTexts.h"
#include "mapview/MapCursors.h"
#include "mapview/MapView.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "shell/ShellServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Each test gets a fresh view attached to the test document, centred on 40, -105 at 1e-3 degrees
// of longitude per pixel, so 0.1 degree is 100 pixels. The screen centre of 250, 120 stands for a
// window of 500 x 240. Handlers are called directly, so no real window or message loop is needed.
class MapToolsTest : public DocumentTest
{
protected:
    // The base class goes first because the view is attached to the document it prepares. The
    // failure of SetCenter stops the setup, since the pixel positions the tests expect depend on
    // that centre.
    void SetUp() override
    {
        DocumentTest::SetUp();
        map = std::make_unique<CMapView>();
        doc.AddView(map.get());
        CString strError;
        ASSERT_TRUE(map->SetCenter(40, -105, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        map->SetScreenCenter(250, 120);
        // Several tests compare these counters with exact numbers, so they must start from zero
        // whatever was stored before.
        for (LPCTSTR pszCounter : {_T("Switch Tool"), _T("Zoom"), _T("Move"), _T("Map Click")})
            SetSettingInt(_T("Stats"), pszCounter, 0);
    }
    void TearDown() override
    {
        // The selection lists hold plain pointers to objects, so they are emptied while the
        // document still exists. The view is then detached before it is destroyed, which leaves
        // the document no pointer to a dead view when the base class takes it down.
        map->ClearSelection();
        doc.RemoveView(map.get());
        map.reset();
        DocumentTest::TearDown();
    }
    std::string Status() const { return U8(map->m_strStatusMessage); }
    // Reads the title of the newest help entry in the message log. Tests compare it with "Learn
    // more about " plus a topic, which shows what the last action recorded.
    static std::string LastHelp()
    {
        CString strTitle;
        g_pApp->GetMessageLog().GetLastCommandHelpMenu(1, strTitle);
        return U8(strTitle);
    }

    std::unique_ptr<CMapView> map;
};

// One view goes through the tools in turn, so every case but the first starts from the state the
// previous tool left. That also checks that a submode, hint or cursor does not linger after a
// switch.
TEST_F(MapToolsTest, ChoosingAToolSetsItsModeSubmodeHintCursorLetterAndHelp)
{
    struct Case
    {
        UINT nTool;
        int nSubmode;
        UINT nCursor;
        char cLetter;
        const char* pszHint;
        const char* pszHelp;
    };
    // Both zoom tools share one help topic but differ in submode (100 in, 101 out), cursor and
    // letter. Tool 4182 stores 'u', which ToolOfLetter does not turn back into 4182: the next test
    // expects Move Map for it.
    const Case cases[] = {
        {4180, 0, 128, 'M', "Drag to move the map.  Double-click to set the Active Point.", "Using the Move Map tool"},
        {4206, 100, 124, 'Z',
         "Click to zoom in.  Hold the Alt key and click to zoom out.  Drag to zoom to fill the screen.",
         "Using the Zoom tool"},
        {4207, 101, 126, 'z', "Click to zoom out.  Release the Alt key to zoom in.", "Using the Zoom tool"},
        {4194, 105, 2927, 'S',
         "Click or drag to select items on the map.  Hold the Shift key to select additional items.",
         "Using the Select tool"},
        {4204, 0, 127, 'W',
         "Click to add a new waypoint to the map.  Hold the Shift key to add a waypoint without editing it.",
         "Using the Waypoint tool"},
        {4188, 0, 1111, 'R',
         "Click on waypoints to add them to the route.  Double-click the final waypoint to end the route.",
         "Using the Route tool"},
        {4202, 0, 1112, 'K', "Click or drag to begin drawing a new track.", "Using the Track tool"},
        {4182, 105, 2927, 'u',
         "Drag to move the print area boundary.  Hold the Alt key and drag to change the print scale.",
         "Using the Move Selected tool"},
    };
    int nSwitches = 0;
    for (const Case& c : cases) {
        map->OnSelectTool(c.nTool);
        ++nSwitches;
        EXPECT_EQ(map->m_nTool, static_cast<int>(c.nTool));
        EXPECT_EQ(map->GetMode(), static_cast<int>(c.nTool));
        EXPECT_EQ(map->GetSubmode(), c.nSubmode) << c.nTool;
        EXPECT_EQ(Status(), c.pszHint) << c.nTool;
        EXPECT_EQ(CMapView::CursorOfMode(map->GetMode(), map->GetSubmode()), c.nCursor) << c.nTool;
        // The letter is stored as its character code, so the integer setting compares directly
        // with the char: 77 for 'M'.
        EXPECT_EQ(GetSettingInt(_T("Map"), _T("Tool"), 0), c.cLetter) << c.nTool;
        EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Switch Tool"), 0), nSwitches);
        EXPECT_EQ(LastHelp(), std::string("Learn more about ") + c.pszHelp) << c.nTool;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapToolsTest, StoredLettersGiveTheirToolsAndAnythingElseMoveMap)
{
    struct Case
    {
        int nLetter;
        UINT nTool;
    };
    // Case matters: 'Z' gives 4206 and 'z' gives 4207, while 'k' is not taken for 'K'. The 'u'
    // stored by tool 4182 and a zero setting both end at Move Map, 4180.
    for (const Case& c :
         {Case{'K', 4202}, Case{'M', 4180}, Case{'R', 4188}, Case{'S', 4194}, Case{'W', 4204}, Case{'Z', 4206},
          Case{'z', 4207}, Case{'u', 4180}, Case{'k', 4180}, Case{0, 4180}, Case{77 + 256, 4180 + 0}}) {
        EXPECT_EQ(CMapView::ToolOfLetter(c.nLetter), c.nTool) << c.nLetter;
    }
}

// The refused switch leaves mode 4194 in force. The setting therefore holds 'S', the letter of the
// mode that was kept, not the 'Z' of the requested 4206. The counter still rises from 1 to 2,
// because it counts requests rather than changes.
TEST_F(MapToolsTest, AMapTypeWithoutToolsKeepsTheModeButStillStoresItsLetterAndCounts)
{
    map->OnSelectTool(4194);
    map->m_nMapType = MAP_TYPE_SCANNED;
    map->OnSelectTool(4206);
    EXPECT_EQ(map->GetMode(), 4194);
    EXPECT_EQ(GetSettingInt(_T("Map"), _T("Tool"), 0), 'S');
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Switch Tool"), 0), 2);
    EXPECT_TRUE(reports.empty());
    map->m_nMapType = MAP_TYPE_WHITE;
}

// CursorOfMode is static and works from the pair alone, and 0 means that the pair has no cursor.
// The submode is not enough by itself: 111 gives 127 in mode 4188 but 1121 in 4202, and 110 gives
// 1131 in 4182 but nothing in 4194.
TEST_F(MapToolsTest, CursorsFollowModeAndSubmodeAndUnknownPairsHaveNone)
{
    struct Case
    {
        int nMode, nSubmode;
        UINT nCursor;
    };
    const UINT kCross = CMapView::kCursorCross;
    for (const Case& c : {
             Case{4180, 1, 1119},     Case{4180, 0, 128},      Case{4194, 105, 2927}, Case{4194, 106, 2929},
             Case{4194, 107, kCross}, Case{4182, 107, kCross}, Case{4182, 109, 131},  Case{4182, 110, 1131},
             Case{4194, 109, 131},    Case{4194, 110, 0},      Case{4188, 103, 1120}, Case{4188, 104, 1120},
             Case{4188, 108, 1127},   Case{4188, 111, 127},    Case{4188, 1, 1119},   Case{4188, 0, 1111},
             Case{4202, 111, 1121},   Case{4202, 0, 1112},     Case{4204, 1, 1119},   Case{4204, 0, 127},
             Case{4206, 100, 124},    Case{4207, 101, 126},    Case{4206, 102, 125},  Case{4206, 0, 0},
             Case{4174, 0, 0},
         }) {
        EXPECT_EQ(CMapView::CursorOfMode(c.nMode, c.nSubmode), c.nCursor) << c.nMode << "." << c.nSubmode;
    }
    // Every cursor the table names can be loaded.
    for (UINT nId :
         {128u, 1119u, 2927u, 2929u, 131u, 1131u, 1111u, 1120u, 1127u, 127u, 1112u, 1121u, 124u, 126u, 125u}) {
        HCURSOR hCursor = LoadMapCursor(nId);
        // GetIconInfo tells a cursor from an icon by fIcon, which is false for a cursor. It also
        // creates copies of the mask and colour bitmaps that the caller must delete, hence the two
        // DeleteObject calls.
        ICONINFO info{};
        ASSERT_TRUE(hCursor && GetIconInfo(hCursor, &info)) << nId;
        EXPECT_FALSE(info.fIcon) << nId;
        DeleteObject(info.hbmMask);
        DeleteObject(info.hbmColor);
    }
}

// Mode 4202 has a hint for submode 111 but none for 104. The first call shows that the usual path
// fills the status text, and the second must yield exactly one report that names the pair as
// "4202.104", so that a missing entry can be traced.
TEST_F(MapToolsTest, APairWithoutAHintIsReportedWithModeAndSubmode)
{
    map->OnSelectTool(4202);
    map->SetSubmode(__LINE__, 111);
    EXPECT_EQ(Status(), "Click to draw straight lines.  Drag to draw curves.  Double-click to end.  Hold the Alt key "
                        "to erase.");
    reports.clear();
    map->SetSubmode(__LINE__, 104);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("Failed to set status 4202.104"), std::string::npos) << reports[0];
    // The Route tool never takes the Select submodes.
    EXPECT_TRUE(FailsInternalCheck([&] {
        map->OnSelectTool(4188);
        map->SetSubmode(__LINE__, 105);
    }));
}

// UpdateCurrentMode takes the state of Ctrl and then of Space. m_nTool keeps the tool the user
// chose while GetMode gives the mode in force, so releasing the key can restore both the mode and
// the submode. Ctrl turns Move Map into Zoom and the route, track and zoom tools into Move Map;
// the other three tools listed keep their mode.
TEST_F(MapToolsTest, CtrlAndSpaceLendATemporaryModeAndGiveTheChosenToolBack)
{
    struct Case
    {
        UINT nTool;
        int nCtrlMode;
    };
    for (const Case& c : {Case{4180, 4206}, Case{4188, 4180}, Case{4202, 4180}, Case{4206, 4180}, Case{4207, 4180},
                          Case{4194, 4194}, Case{4204, 4204}, Case{4182, 4182}}) {
        map->OnSelectTool(c.nTool);
        const int nSubmode = map->GetSubmode();
        map->UpdateCurrentMode(true, false);
        // The flag records that Ctrl is held, even for tools such as 4194 whose mode does not
        // change.
        EXPECT_TRUE(map->m_bCtrlToolSwitch);
        EXPECT_EQ(map->GetMode(), c.nCtrlMode) << c.nTool;
        EXPECT_EQ(map->m_nTool, static_cast<int>(c.nTool));
        // A second Ctrl report changes nothing.
        map->UpdateCurrentMode(true, false);
        // Key repeat reports Ctrl again and again, so the temporary mode must follow from the
        // chosen tool, not from the mode in force. With Move Map chosen, the first report gives
        // 4206; taking 4206 as the tool on the second would give 4180 and the mode would flip back
        // and forth.
        EXPECT_EQ(map->GetMode(), c.nCtrlMode);
        map->UpdateCurrentMode(false, false);
        EXPECT_FALSE(map->m_bCtrlToolSwitch);
        EXPECT_EQ(map->GetMode(), static_cast<int>(c.nTool));
        EXPECT_EQ(map->GetSubmode(), nSubmode) << c.nTool;

        // Space lends Move Map to every tool in the table, including the ones that Ctrl leaves
        // alone. The release must bring back the old submode too, for example 105 for tool 4194 or
        // 101 for 4207.
        map->UpdateCurrentMode(false, true);
        EXPECT_EQ(map->GetMode(), 4180) << c.nTool;
        EXPECT_EQ(map->GetSubmode(), 0);
        EXPECT_EQ(Status(), "Drag to move the map.  Double-click to set the Active Point.");
        map->UpdateCurrentMode(false, false);
        EXPECT_EQ(map->GetMode(), static_cast<int>(c.nTool));
        EXPECT_EQ(map->GetSubmode(), nSubmode) << c.nTool;
    }
    // Ctrl with Move Map gives the Zoom tool's hint.
    map->OnSelectTool(4180);
    map->UpdateCurrentMode(true, false);
    EXPECT_EQ(Status(), "Click to zoom in.  Hold the Alt key and click to zoom out.  Drag to zoom to fill the screen.");
    map->UpdateCurrentMode(false, false);
    EXPECT_TRUE(reports.empty());
}

// OnAltKeyDown returns true when the default processing should still run and false when the press
// was used up. Alt reverses the zoom direction through the submode, between 100 and 101, so either
// zoom tool can go both ways without a change of the chosen tool.
TEST_F(MapToolsTest, AltFlipsZoomInAndOutAndOnlyTheFlippingPressIsSwallowed)
{
    struct Case
    {
        UINT nTool;
        int nHeld;
        int nReleased;
    };
    for (const Case& c : {Case{4206, 101, 100}, Case{4207, 100, 101}}) {
        map->OnSelectTool(c.nTool);
        EXPECT_FALSE(map->OnAltKeyDown());
        EXPECT_EQ(map->GetSubmode(), c.nHeld);
        // The cursor follows the submode, not the tool: 101 shows cursor 126 even when the chosen
        // tool is 4206, whose own cursor is 124.
        EXPECT_EQ(CMapView::CursorOfMode(map->GetMode(), map->GetSubmode()), c.nHeld == 101 ? 126u : 124u);
        // The key repeats while held: the default processing runs again.
        EXPECT_TRUE(map->OnAltKeyDown());
        map->OnAltKeyUp();
        EXPECT_FALSE(map->m_bAltAtPress);
        EXPECT_EQ(map->GetSubmode(), c.nReleased);
    }
    // Move Map has no direction to flip, so even the first Alt press goes on to the default
    // processing and the submode stays 0.
    map->OnSelectTool(4180);
    EXPECT_TRUE(map->OnAltKeyDown());
    EXPECT_EQ(map->GetSubmode(), 0);
    map->OnAltKeyUp();
}

TEST_F(MapToolsTest, TheOnlineMapsKeyPathFlipsTheZoomToolsOnAltAndHandsOtherKeysOn)
{
    struct Case
    {
        UINT nTool;
        UINT nKey;
        UINT nModeAfter;
        int nSubmodeAfter;
    };
    // Virtual key codes of letters equal their capital letters, so 'S' can stand for the key
    // itself. The Enter case must leave tool 4194 and its submode 105 untouched.
    const Case cases[] = {
        {4206, VK_MENU, 4206, 101},
        {4207, VK_MENU, 4207, 100},
        {4180, VK_MENU, 4180, 0},
        // Letters reach the second step; Enter is used up by the first.
        {4180, 'S', 4194, 105},
        {4194, VK_RETURN, 4194, 105},
    };
    for (const Case& c : cases) {
        map->OnSelectTool(c.nTool);
        // No key release is sent, so the submode read afterwards is the one in force while the key
        // is down. The next case starts over by choosing its tool.
        map->OnKeyDownOSM(c.nKey, 1, 0);
        EXPECT_EQ(map->GetMode(), c.nModeAfter) << c.nTool << " " << c.nKey;
        EXPECT_EQ(map->GetSubmode(), c.nSubmodeAfter) << c.nTool << " " << c.nKey;
    }
    EXPECT_TRUE(reports.empty());
}

// The limit itself counts as a drag: 14 pixels of travel is still a click, 15 is not. The distance
// is written straight into the field, so no mouse handler takes part.
TEST_F(MapToolsTest, ClickEndsAtFifteenPixelsOfTravel)
{
    for (const auto& [nTravel, bClick] :
         {std::pair{0, true}, std::pair{14, true}, std::pair{15, false}, std::pair{40, false}}) {
        map->m_nDragDistance = nTravel;
        EXPECT_EQ(map->IsClick(), bClick) << nTravel;
    }
}

TEST_F(MapToolsTest, OutsideAMouseMessageThePointerIsTheMouse)
{
    EXPECT_EQ(CMapView::GetPointerKind(), 4);
}

// Each Esc removes one layer, so a user does not lose the whole state with one press. The setup
// puts all three layers in place at once: a range inside a selected track, two selected objects
// and an active point.
TEST_F(MapToolsTest, EscPeelsOffRangesThenTheSelectionThenTheActivePoint)
{
    CTrack* pTrack = NewTrack(_T("T"), {-105.0, -104.9, -104.8});
    CWaypoint* pWaypoint = NewWaypoint(_T("W"), 40, -105);
    {
        // The objects are added inside a command that ends before any key is sent. The test keeps
        // no owning pointer to them, unlike the tests below that hold theirs in unique_ptr.
        CCommandTransaction command(&doc, 4120);
        doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
        doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
        command.End();
    }
    doc.SetActivePoint(40.0, -105.0, 1e25, __FILE__, __LINE__);
    map->SelectTrack(pTrack, false);
    map->SelectWaypoint(pWaypoint, false);
    pTrack->SetSelectionStartAndEnd(__LINE__, 10.0, 20.0, false);

    map->OnKeyDownBegin(VK_ESCAPE, 1, 0);
    // A start of -1 means that the track has no range. The track itself must still be selected,
    // which the next check confirms.
    EXPECT_EQ(pTrack->GetSelectionStart(), -1);
    EXPECT_EQ(map->m_listSelTracks.GetCount(), 1);
    // The second Esc empties the track and waypoint lists together, but the active point has to
    // survive until the third.
    map->OnKeyDownBegin(VK_ESCAPE, 1, 0);
    EXPECT_TRUE(map->m_listSelTracks.IsEmpty());
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());
    double dLat = 0, dLon = 0;
    EXPECT_TRUE(doc.GetActivePoint(dLat, dLon));
    map->OnKeyDownBegin(VK_ESCAPE, 1, 0);
    EXPECT_FALSE(doc.GetActivePoint(dLat, dLon));
}

// The result tells whether the call added the waypoint. False therefore covers two outcomes: it
// was already selected and stays so, or the toggle took it out. Callers that need to tell them
// apart have to look at the list.
TEST_F(MapToolsTest, SelectingOneObjectAddsOnceAndRemovesOnlyWithToggle)
{
    std::unique_ptr<CWaypoint> a(NewWaypoint(_T("A"), 1, 1)), b(NewWaypoint(_T("B"), 2, 2));
    EXPECT_TRUE(map->SelectWaypoint(a.get(), false));
    EXPECT_FALSE(map->SelectWaypoint(a.get(), false));
    EXPECT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_TRUE(map->SelectWaypoint(b.get(), true));
    EXPECT_FALSE(map->SelectWaypoint(a.get(), true));
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 1);
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), b.get());

    // A merge keeps the order, adds nothing twice and leaves every mark clear.
    CTypedPtrList<CPtrList, CWaypoint*> incoming;
    incoming.AddTail(a.get());
    incoming.AddTail(b.get());
    // The list holds just B at this point and A, B come in. B is skipped as already selected and A
    // goes to the end, giving B, A.
    EXPECT_TRUE(map->AddWaypointsToSelection(incoming));
    ASSERT_EQ(map->m_listSelWaypoints.GetCount(), 2);
    EXPECT_EQ(map->m_listSelWaypoints.GetHead(), b.get());
    EXPECT_EQ(map->m_listSelWaypoints.GetTail(), a.get());
    EXPECT_FALSE(a->IsMarked());
    EXPECT_FALSE(b->IsMarked());
    // An empty list also returns true, so here the result does not mean that something was added.
    EXPECT_TRUE(map->AddWaypointsToSelection(CTypedPtrList<CPtrList, CWaypoint*>()));
    EXPECT_EQ(map->m_listSelWaypoints.GetCount(), 2);
    // The waypoints belong to local pointers that are freed when the test body ends, before
    // TearDown runs. Without this call the selection list would be left with dangling pointers.
    map->ClearSelection();
}

// The status text has three forms: the tool's hint when nothing is selected, the details of a
// single item, and plain counts for several items.
TEST_F(MapToolsTest, SummaryCountsEachKindAndGivesOneItemsDetails)
{
    std::unique_ptr<CWaypoint> w1(NewWaypoint(_T("A"), 1, 1)), w2(NewWaypoint(_T("B"), 2, 2)),
        w3(NewWaypoint(_T("C"), 3, 3));
    map->OnSelectTool(4194);
    map->UpdateSelectionStatus();
    EXPECT_EQ(Status(), "Click or drag to select items on the map.  Hold the Shift key to select additional items.");

    map->SelectWaypoint(w1.get(), false);
    map->UpdateSelectionStatus();
    CString strElevation;
    // The expected text comes from the program's own formatter, so the test does not depend on how
    // an elevation is written.
    FormatElevation(strElevation, 100.0, true);
    EXPECT_EQ(Status(), "1 Waypoint Selected Elevation: " + U8(strElevation));

    map->SelectWaypoint(w2.get(), false);
    map->SelectWaypoint(w3.get(), false);
    std::unique_ptr<CTrack> pTrack(NewTrack(_T("T"), {-105.0, -104.9}));
    map->SelectTrack(pTrack.get(), false);
    map->UpdateSelectionStatus();
    const std::string strText = Status();
    // A search limited to position 0 works as a starts-with test, so text after the counts is
    // allowed. Each kind takes its own plural: "3 Waypoints" but "1 Track". With four items
    // selected, the elevation of a single one must be gone.
    EXPECT_EQ(strText.rfind("3 Waypoints 1 Track Selected", 0), 0u) << strText;
    EXPECT_EQ(strText.find("Elevation"), std::string::npos) << strText;
    map->ClearSelection();
}

TEST_F(MapToolsTest, SegmentTestMeasuresAcrossTheLineWithinTheTolerance)
{
    // Half a degree of longitude either side of the centre is 500 pixels.
    map->m_nLegHitTolerance = 8;
    struct Case
    {
        double dLat1, dLon1, dLat2, dLon2;
        int x, y;
        bool bHit;
    };
    double x0 = 0, y0 = 0;
    CString strError;
    // This position goes only into the failure message, where it shows whether a miss comes from a
    // shifted centre or from the hit test.
    ASSERT_TRUE(map->LatLonToScreen(40, -105, x0, y0, strError));
    // The level segment runs from x 150 to 350 at y 120. A click at 356 is 6 pixels past the end
    // and hits, while 365 is 15 past and misses. The tolerance of 8 is exclusive, since 7 hits and
    // 8 does not. A segment of no length is tested like a point, with 5 pixels off on both axes
    // still a hit.
    for (const Case& c : {
             Case{40, -105.1, 40, -104.9, 250, 127, true},  // 7 pixels below a level line
             Case{40, -105.1, 40, -104.9, 250, 128, false}, // 8 pixels: outside
             Case{40, -105.1, 40, -104.9, 365, 120, false}, // past its end by more than the tolerance
             Case{40, -105.1, 40, -104.9, 356, 120, true},  // past its end within the box
             Case{40, -105, 40, -105, 255, 125, true},      // a point
             Case{40, -105, 40, -105, 250, 128, false},
         }) {
        EXPECT_EQ(map->HitTestSegment(c.dLat1, c.dLon1, c.dLat2, c.dLon2, c.x, c.y), c.bHit)
            << c.x << ", " << c.y << " (centre " << x0 << ", " << y0 << ")";
    }
}

} // namespace

namespace {

// Adds coordinate helpers and a scripted drag, so that a test can note a ground position, move the
// mouse and see where that ground ended up.
class MapMouseTest : public MapToolsTest
{
protected:
    // Must be called before the action under test when the old position is wanted, because the
    // answer depends on the current centre and scale. A failed conversion is recorded but does not
    // stop the test.
    std::pair<double, double> At(double x, double y)
    {
        double dLat = 0, dLon = 0;
        CString strError;
        EXPECT_TRUE(map->ScreenToLatLon(x, y, dLat, dLon, strError));
        return {dLat, dLon};
    }
    std::pair<double, double> WindowOf(double dLat, double dLon)
    {
        double x = 0, y = 0;
        CString strError;
        EXPECT_TRUE(map->LatLonToScreen(dLat, dLon, x, y, strError));
        return {x, y};
    }
    // The whole travel is one move message. The release carries no button flag, as in a real
    // button-up message, where the button is no longer down.
    void Drag(CPoint from, CPoint to)
    {
        map->OnLButtonDown(MK_LBUTTON, from);
        map->OnMouseMove(MK_LBUTTON, to);
        map->OnLButtonUp(0, to);
    }
};

// The divisor is the smaller of 500 / width and 240 / height, so the whole box stays visible. A
// box of 200 x 50 gives 2.5 and 4.8, so the scale is divided by 2.5, from 1e-3 to 4e-4. The new
// centre is the middle of the box, here 200, 125. A side of zero length is left out instead of
// being divided by.
TEST_F(MapMouseTest, ZoomBoxScalesByItsTighterSideAndCentresOnItsMiddle)
{
    struct Case
    {
        CPoint from, to;
        double dDivisor;
        double cx, cy;
    };
    // The window is 500 x 240.
    for (const Case& c : {
             // The second case drags the same box from the opposite corner and must give the same
             // result, so the corners have to be put in order first.
             Case{{100, 100}, {300, 150}, 2.5, 200, 125}, Case{{300, 150}, {100, 100}, 2.5, 200, 125},
             Case{{100, 60}, {100, 180}, 2.0, 100, 120},  // no width: the height decides
             Case{{50, 120}, {450, 120}, 1.25, 250, 120}, // no height: the width decides
         }) {
        map->OnSelectTool(4206);
        CString strError;
        ASSERT_TRUE(map->SetCenter(40, -105, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        // The ground under the middle of the box is read before the drag, since the zoom changes
        // what each pixel shows.
        const auto [dLat, dLon] = At(c.cx, c.cy);
        map->OnLButtonDown(MK_LBUTTON, c.from);
        map->OnMouseMove(MK_LBUTTON, c.to);
        EXPECT_EQ(map->GetSubmode(), 102);
        EXPECT_EQ(Status(), "Drag over the area of the screen to be magnified.  Release the mouse button to zoom.");
        map->OnLButtonUp(0, c.to);
        EXPECT_NEAR(map->GetScale(), 1e-3 / c.dDivisor, 1e-12) << c.from.x << "," << c.from.y;
        double dCenterLat = 0, dCenterLon = 0;
        map->GetCenter(dCenterLat, dCenterLon);
        EXPECT_NEAR(dCenterLat, dLat, 1e-9);
        EXPECT_NEAR(dCenterLon, dLon, 1e-9);
        EXPECT_EQ(map->GetSubmode(), 100);
        EXPECT_FALSE(map->m_bMouseCaptured);
    }
    // One count for each of the four boxes; the moves in between do not count.
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Zoom"), 0), 4);
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapMouseTest, ZoomClicksCentreAndStepInOrOut)
{
    for (const auto& [nTool, bIn] : {std::pair{4206u, true}, std::pair{4207u, false}}) {
        map->OnSelectTool(nTool);
        CString strError;
        ASSERT_TRUE(map->SetCenter(40, -105, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        // Taken at the release point, 304, 96, not at the press, so the test can tell which of the
        // two becomes the centre.
        const auto [dLat, dLon] = At(304, 96);
        // Long enough after the last press that this one does not pair into a double-click.
        map->m_nLastClickTick = 0;
        // Four pixels is still a click, not a box; the release point becomes the centre.
        Drag({300, 100}, {304, 96});
        double dCenterLat = 0, dCenterLon = 0;
        map->GetCenter(dCenterLat, dCenterLon);
        EXPECT_NEAR(dCenterLat, dLat, 1e-9) << nTool;
        EXPECT_NEAR(dCenterLon, dLon, 1e-9) << nTool;
        EXPECT_EQ(map->GetScale() < 1e-3, bIn) << nTool;
    }
}

// A full notch of 120 doubles or halves the zoom. Fine steps follow 2^(delta / 120): 30 gives
// 2^0.25, about 1.1892, and the scale falls to about 8.409e-4. For -30 the factor is 2 - 1.1892 =
// 0.8108, not the reciprocal 0.8409, so a fine step in and one out do not cancel exactly.
TEST_F(MapMouseTest, WheelKeepsTheGroundUnderTheCursor)
{
    struct Case
    {
        CPoint point;
        int nDelta;
        bool bFine;
        double dRotation;
        double dFactor;
    };
    const CRect rect(0, 0, 500, 240);
    for (const Case& c : {
             Case{{100, 50}, 120, false, 0.0, 2.0},
             Case{{400, 200}, -120, false, 0.0, 0.5},
             Case{{30, 220}, 30, true, 0.0, 1.189207115002721},
             Case{{30, 220}, -30, true, 0.0, 0.810792884997279},
             Case{{250, 120}, -120, false, 0.0, 0.5}, // the centre pixel zooms out too
             Case{{420, 40}, 120, false, 30.0, 2.0},
         }) {
        CString strError;
        ASSERT_TRUE(map->SetCenter(40, -105, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        map->m_dRotation = c.dRotation;
        double ux = 0, uy = 0;
        // The conversions work in unrotated window coordinates, so the cursor is turned back
        // before its ground position is read. The result after the zoom is compared in the same
        // coordinates, which lets the 30 degree case share the checks.
        map->UnrotateScreenPoint(c.point.x, c.point.y, ux, uy);
        const auto [dLat, dLon] = At(ux, uy);
        map->WheelZoom(c.point, c.nDelta, c.bFine, rect);
        EXPECT_NEAR(map->GetScale(), 1e-3 / c.dFactor, 1e-12) << c.nDelta;
        const auto [x, y] = WindowOf(dLat, dLon);
        EXPECT_NEAR(x, ux, 1e-3) << c.point.x << "," << c.point.y;
        EXPECT_NEAR(y, uy, 1e-3) << c.point.x << "," << c.point.y;
    }
    map->m_dRotation = 0.0;
    // Outside the window nothing zooms.
    map->SetScale(1e-3);
    map->WheelZoom({600, 50}, 120, false, rect);
    EXPECT_EQ(map->GetScale(), 1e-3);
}

// The ground first under 100, 100 must end under 160, 125. Going there in two moves shows that
// each move shifts the map by the step since the last pointer position; measuring both from the
// press would add up to more than the full 60, 25.
TEST_F(MapMouseTest, MoveMapDragCarriesTheGroundWithThePointer)
{
    map->OnSelectTool(4180);
    const auto [dLat, dLon] = At(100, 100);
    map->OnLButtonDown(MK_LBUTTON, {100, 100});
    EXPECT_EQ(map->GetSubmode(), 1);
    map->OnMouseMove(MK_LBUTTON, {130, 110});
    map->OnMouseMove(MK_LBUTTON, {160, 125});
    EXPECT_FALSE(map->IsClick());
    const auto [x, y] = WindowOf(dLat, dLon);
    EXPECT_NEAR(x, 160, 0.01);
    EXPECT_NEAR(y, 125, 0.01);
    map->OnLButtonUp(0, {160, 125});
    EXPECT_EQ(map->GetSubmode(), 0);
    // One drag counts once, although it took two move messages.
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Move"), 0), 1);
}

// Ctrl has already replaced Route by Move Map when the middle button goes down. Had the release
// simply restored the mode found at the press, the view would stay in 4180 with Route as the
// chosen tool.
TEST_F(MapMouseTest, MiddleDragInACtrlModeGivesTheChosenToolBack)
{
    map->OnSelectTool(4188);
    map->UpdateCurrentMode(true, false);
    ASSERT_EQ(map->GetMode(), 4180);
    map->OnMButtonDown(MK_MBUTTON, {100, 100});
    map->OnMouseMove(MK_MBUTTON, {140, 100});
    map->OnMButtonUp(0, {140, 100});
    // Ctrl is up by now: the release ends the Ctrl mode as well.
    EXPECT_EQ(map->m_nTool, 4188);
    EXPECT_EQ(map->GetMode(), 4188);
    EXPECT_EQ(map->GetSubmode(), 0);
    EXPECT_FALSE(map->m_bCtrlToolSwitch);
}

TEST_F(MapMouseTest, ScreenRotationWrapsAndSnapsToNorth)
{
    for (const auto& [dIn, dOut] : {std::pair{30.0, 30.0}, std::pair{370.0, 10.0}, std::pair{-90.0, 270.0},
                                    std::pair{0.4, 0.0}, std::pair{359.6, 0.0}, std::pair{359.4, 359.4}}) {
        map->SetScreenRotation(dIn);
        EXPECT_DOUBLE_EQ(map->m_dRotation, dOut) << dIn;
    }
    map->SetScreenRotation(12.26);
    EXPECT_EQ(Status(), "Screen Rotation: 12.3");
    map->SetScreenRotation(0);
}

} // namespace

namespace {

TEST_F(MapMouseTest, ASecondPressNearTheFirstInTimePairsIntoADoubleClick)
{
    struct Case
    {
        CPoint second;
        ULONGLONG nAgo;
        bool bPairs;
    };
    // The system's double-click height serves as the limit on both axes, and the limit itself
    // still pairs: d pixels off is a double-click, d + 1 is not. Reading it at run time keeps the
    // test independent of the machine's settings.
    const int d = GetSystemMetrics(SM_CYDOUBLECLK);
    for (const Case& c : {Case{{100 + d, 100 - d}, 0, true}, Case{{100 + d + 1, 100}, 0, false},
                          Case{{100, 100}, 10 * map->m_nDoubleClickTime, false}}) {
        map->OnSelectTool(4180);
        // Clears what the previous case left, so that the first press below cannot pair with that
        // case's last click.
        map->m_bClickPending = 0;
        SetSettingInt(_T("Stats"), _T("Map Click"), 0);
        map->OnLButtonDown(MK_LBUTTON, {100, 100});
        map->OnLButtonUp(0, {100, 100});
        // Moves the first click into the past instead of waiting. Ten times the double-click time
        // is well beyond the limit.
        map->m_nLastClickTick -= c.nAgo;
        map->OnLButtonDown(MK_LBUTTON, c.second);
        // A paired press captures nothing and swallows its release.
        EXPECT_EQ(map->m_bMouseCaptured != 0, !c.bPairs) << c.second.x;
        map->OnLButtonUp(0, c.second);
        // The first click counts in either case. A paired second press adds nothing, so the total
        // is 1, and an unpaired one is a click of its own, making 2.
        EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Map Click"), 0), c.bPairs ? 1 : 2) << c.second.x;
    }
}

TEST_F(MapToolsTest, LettersChooseToolsAndZoomKeysStepTheScale)
{
    struct Case
    {
        UINT nKey;
        int nMode;
    };
    for (const Case& c :
         {Case{'K', 4202}, Case{'M', 4180}, Case{'R', 4188}, Case{'S', 4194}, Case{'W', 4204}, Case{'Z', 4206}}) {
        // Calls the second key step directly, the one that OnKeyDownOSM reaches for letters after
        // the first step has let them pass.
        map->OnKeyDownEnd(c.nKey, 1, 0);
        EXPECT_EQ(map->GetMode(), c.nMode) << static_cast<char>(c.nKey);
    }
    struct Zoom
    {
        UINT nKey;
        bool bIn;
    };
    for (const Zoom& z : {Zoom{VK_PRIOR, true}, Zoom{VK_ADD, true}, Zoom{VK_OEM_PLUS, true}, Zoom{VK_NEXT, false},
                          Zoom{VK_SUBTRACT, false}, Zoom{VK_OEM_MINUS, false}}) {
        // Reset for each key, so that the steps do not add up and every comparison is against the
        // same 1e-3.
        map->SetScale(1e-3);
        map->OnKeyDownEnd(z.nKey, 1, 0);
        EXPECT_EQ(map->GetScale() < 1e-3, z.bIn) << z.nKey;
        // The check above also passes for a zoom-out key that does nothing, since an unchanged
        // scale is not below 1e-3. This one makes sure that the key had an effect.
        EXPECT_NE(map->GetScale(), 1e-3) << z.nKey;
    }
}

// A notification code of 0 is a real command. It has to run with the chosen tool in force, so the
// temporary Ctrl mode is dropped first.
TEST_F(MapToolsTest, ACommandEndsTheCtrlModeBeforeItRuns)
{
    map->OnSelectTool(4180);
    map->UpdateCurrentMode(true, false);
    ASSERT_EQ(map->GetMode(), 4206);
    CCmdUI probe;
    map->OnCmdMsg(4399, 0, nullptr, nullptr);
    EXPECT_FALSE(map->m_bCtrlToolSwitch);
    EXPECT_EQ(map->GetMode(), 4180);
    // Probing a command's state (an update handler) is no command.
    map->UpdateCurrentMode(true, false);
    // MFC sends these state queries on its own while idle, to refresh menus and toolbars. If they
    // ended the Ctrl mode, it would vanish while the key is still held.
    map->OnCmdMsg(4399, static_cast<int>(CN_UPDATE_COMMAND_UI), &probe, nullptr);
    EXPECT_TRUE(map->m_bCtrlToolSwitch);
    map->UpdateCurrentMode(false, false);
}

} // namespace

namespace {

// Draws into a bitmap and reads pixels back, so no window is needed. At 5 degrees east of the
// centre the third point lies about 5000 pixels to the right, far outside the 500 of the view, and
// must leave no ring.
TEST_F(MapToolsTest, TheActivePointIsCircledInRedWhenItIsInView)
{
    CString strError;
    // The drawing decides by the view's bounds whether the point is visible, so they are set to
    // the size of the bitmap first.
    ASSERT_TRUE(map->UpdateBounds(Gdiplus::RectF(0, 0, 500, 240), strError));
    struct Case
    {
        double dLat, dLon;
        bool bDrawn;
    };
    for (const Case& c : {Case{40.0, -105.0, true}, Case{40.05, -104.9, true}, Case{40.0, -100.0, false}}) {
        doc.SetActivePoint(c.dLat, c.dLon, 1e25, __FILE__, __LINE__);
        Gdiplus::Bitmap bitmap(500, 240, Gdiplus::PixelFormat32bppARGB);
        std::unique_ptr<Gdiplus::Graphics> g(Gdiplus::Graphics::FromImage(&bitmap));
        g->Clear(Gdiplus::Color(0xFFFFFFFF));
        map->DrawActivePoint(true, g.get(), &doc, nullptr);
        // The Graphics object is released before any pixel is read, so that the drawing is
        // finished and the bitmap is no longer in use by it.
        g.reset();
        double x = 0, y = 0;
        ASSERT_TRUE(map->LatLonToScreen(c.dLat, c.dLon, x, y, strError));
        // The limits are loose, so pixels blended with white at the edge of the line can still
        // count as red. Positions outside the bitmap give false, because the ring of the far point
        // would lie there.
        auto isRed = [&](int px, int py) {
            Gdiplus::Color colour;
            if (px < 0 || py < 0 || px >= 500 || py >= 240)
                return false;
            bitmap.GetPixel(px, py, &colour);
            return colour.GetR() > 200 && colour.GetG() < 120 && colour.GetB() < 120;
        };
        const int cx = static_cast<int>(x), cy = static_cast<int>(y);
        // The ring 15 pixels out, the middle left white.
        int nRed = 0;
        // Samples the ring to the right, left, bottom and top, with three neighbouring pixels at
        // each place. The slack of one pixel absorbs the line's width and the truncation of the
        // centre to whole pixels. Of the 12 samples, 4 red ones are enough.
        for (int d = -1; d <= 1; ++d)
            nRed += isRed(cx + 15 + d, cy) + isRed(cx - 15 + d, cy) + isRed(cx, cy + 15 + d) + isRed(cx, cy - 15 + d);
        EXPECT_EQ(nRed >= 4, c.bDrawn) << c.dLat << ", " << c.dLon << ": " << nRed;
        if (c.bDrawn) {
            EXPECT_FALSE(isRed(cx, cy));
        }
    }
}

} // namespace

namespace {

// The help entry follows the type that was asked for, while the view may show another: asking for
// a scanned map records the scanned map's help but shows the street map. The types 4, 9 and 20
// record nothing and leave the street map showing.
TEST_F(MapToolsTest, AMapSwitchRecordsTheRequestedTypesHelpAndNoneForATypeThatIsNoMap)
{
    struct Case
    {
        int nType;
        const char* pszHelp; // null: the help recorded before stays
        int nShown;
    };
    for (const Case& c :
         {Case{MAP_TYPE_SCANNED, "Viewing a Scanned Map", MAP_TYPE_STREET}, Case{4, nullptr, MAP_TYPE_STREET},
          Case{9, nullptr, MAP_TYPE_STREET}, Case{20, nullptr, MAP_TYPE_STREET}, Case{16, "Viewing a Custom Map", 16},
          Case{MAP_TYPE_WHITE, "Viewing a White Background Map", MAP_TYPE_WHITE}}) {
        // Read anew before each switch, because for a type without help the expected entry is the
        // one an earlier case recorded.
        const std::string strBefore = LastHelp();
        map->SwitchMapType(c.nType, 0);
        EXPECT_EQ(LastHelp(), c.pszHelp ? std::string("Learn more about ") + c.pszHelp : strBefore) << c.nType;
        EXPECT_EQ(map->GetMapType(), c.nShown) << c.nType;
    }
    EXPECT_TRUE(reports.empty());
}

} // namespace

namespace {

// The objects are never added to the document; SelectObjects works from the lists it is handed.
// The second case expects no waypoints although the first selected two, so the call replaces the
// selection and does not add to it.
TEST_F(MapToolsTest, ViewOnMapSelectsTheGivenObjectsAndShowsTheirSummary)
{
    std::unique_ptr<CWaypoint> w1(NewWaypoint(_T("A"), 40.0, -105.0)), w2(NewWaypoint(_T("B"), 40.01, -105.0));
    std::unique_ptr<CTrack> t1(NewTrack(_T("T1"), {-105.0, -104.9})), t2(NewTrack(_T("T2"), {-104.8, -104.7}));
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    waypoints.AddTail(w1.get());
    waypoints.AddTail(w2.get());
    // Points of two tracks: only the first point's track is shown.
    CTypedPtrList<CPtrList, CTrackpoint*> points;
    // The second track's point goes in first, so the expected track is t2. Taking the tracks in
    // order of creation would give t1 and fail.
    points.AddTail(static_cast<CTrackpoint*>(t2->GetPoint(__LINE__, 1)));
    points.AddTail(static_cast<CTrackpoint*>(t1->GetPoint(__LINE__, 0)));
    struct Case
    {
        CMapObjectLists objects;
        const char* pszStatus;
        INT_PTR nWaypoints;
        CTrack* pTrack;
    };
    // The lists are filled by position: waypoints come first and track points eighth, with null
    // for a kind that is not given.
    const Case cases[] = {
        {CMapObjectLists{&waypoints}, "2 Waypoints Selected", 2, nullptr},
        {CMapObjectLists{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &points}, "1 Track Selected", 0,
         t2.get()},
    };
    map->OnSelectTool(4194);
    for (const Case& c : cases) {
        map->UpdateStatusText();
        CString strError;
        EXPECT_TRUE(map->SelectObjects(c.objects, strError, nullptr));
        EXPECT_EQ(Status().rfind(c.pszStatus, 0), 0u) << Status();
        EXPECT_EQ(map->m_listSelWaypoints.GetCount(), c.nWaypoints) << c.pszStatus;
        EXPECT_EQ(map->m_listSelTracks.GetCount(), c.pTrack ? 1 : 0) << c.pszStatus;
        // A failed EXPECT does not end the test, so the list is checked again before GetHead,
        // which must not be called on an empty list.
        if (c.pTrack && !map->m_listSelTracks.IsEmpty()) {
            EXPECT_EQ(map->m_listSelTracks.GetHead(), c.pTrack);
        }
    }
    EXPECT_TRUE(reports.empty());
}

// A view whose conversions can be made to throw once, at a chosen window point or position.
class CFaultyMapView : public CMapView
{
public:
    bool ScreenToLatLon(double x, double y, double& dLat, double& dLon, CString& strError) override
    {
        ThrowOnceAt(x);
        return CMapView::ScreenToLatLon(x, y, dLat, dLon, strError);
    }
    bool LatLonToScreen(double dLat, double dLon, double& x, double& y, CString& strError) override
    {
        ThrowOnceAt(dLat);
        return CMapView::LatLonToScreen(dLat, dLon, x, y, strError);
    }
    // The comparison is exact, so the armed value must be the very number that the caller will
    // pass. The switch is cleared before the throw, so that redrawing or cleanup after the fault
    // can convert the same point normally.
    void ThrowOnceAt(double dValue)
    {
        if (bArmed && dValue == dThrowAt) {
            bArmed = false;
            AfxThrowNotSupportedException();
        }
    }
    bool bArmed = false;
    double dThrowAt = 0.0;
};

// A fault inside a tool's own step must not keep the move handler from noting the new pointer
// position. Otherwise the next move would start from a stale point. The fault is placed on the
// press position, 100, 100, and not on the pointer's 130, 130, so it strikes the tool's step.
TEST_F(MapToolsTest, AFaultInTheSelectOrTrackStepIsReportedAndTheMoveStillTakesThePointer)
{
    struct Case
    {
        UINT nTool;
        bool bAtPressPosition; // else at the press's window x
        const char* pszReport;
    };
    for (const Case& c : {Case{4194, false, "A program error occurred while moving items on the map."},
                          Case{4202, true, "A program error occurred while drawing.\r\n\r\nLine 2: "}}) {
        SCOPED_TRACE(c.nTool);
        // The old view is taken out of the document before reset destroys it. The new one belongs
        // to map as well; pFaulty is just a typed pointer for arming it and must not be deleted.
        doc.RemoveView(map.get());
        auto* pFaulty = new CFaultyMapView;
        map.reset(pFaulty);
        doc.AddView(map.get());
        CString strError;
        // SetUp prepared the view that was just replaced, so its centre, scale and screen centre
        // have to be set again.
        ASSERT_TRUE(map->SetCenter(40, -105, strError, __FILE__, __LINE__));
        map->SetScale(1e-3);
        map->SetScreenCenter(250, 120);
        map->OnSelectTool(c.nTool);
        reports.clear();
        const CPoint press(100, 100), to(130, 130);
        map->OnLButtonDown(MK_LBUTTON, press);
        // The selection rectangle converts its fixed corner, the freehand stroke the track's
        // last point: neither is the pointer's.
        double dLat = 0, dLon = 0;
        // The qualified name bypasses the override and calls the base conversion directly. It
        // yields the latitude of the press as the base class computes it, which the exact
        // comparison in ThrowOnceAt relies on.
        ASSERT_TRUE(map->CMapView::ScreenToLatLon(press.x, press.y, dLat, dLon, strError));
        pFaulty->dThrowAt = c.bAtPressPosition ? dLat : press.x;
        pFaulty->bArmed = true;
        map->OnMouseMove(MK_LBUTTON, to);
        // Shows that the fault really struck. Without this check, a step that no longer converts
        // the chosen point would be noticed only through the missing report.
        EXPECT_FALSE(pFaulty->bArmed);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find(c.pszReport), std::string::npos) << reports[0];
        EXPECT_EQ(map->m_dDownX, to.x);
        EXPECT_EQ(map->m_dDownY, to.y);
        // Ends the drag, any track still being drawn and the selection, so that nothing is left
        // open when the next case replaces the view.
        map->OnLButtonUp(0, to);
        map->FinishDrawing(__LINE__, true, false);
        map->ClearSelection();
    }
}

} // namespace
