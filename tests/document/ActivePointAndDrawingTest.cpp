// The active point (setting, clearing, the rows sorted from it and the hover block), new
// waypoints made on the map, and the routes, tracks and shapes drawn or extended there.

#include "DocumentTestSupport.h"
#include "ScriptedEditDialogs.h"

#include "afx/AfxCmdTarget.h"
#include "afx/AfxMsg.h"
#include "foundation/Preferences.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"

#include <array>
#include <functional>

namespace {

// Catches what an update handler decides about a menu item. bEnabled starts as true, so a result
// of false proves that a handler ran and called Enable.
class CEnabledCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override { bEnabled = bOn != FALSE; }
    bool bEnabled = true;
};

// Splits at each CR LF and keeps empty lines. The rest after the last break is added even when
// empty, so a text with n breaks gives n + 1 entries: "a\r\n" becomes "a" and "".
std::vector<std::string> Lines(const CString& strText)
{
    std::vector<std::string> lines;
    std::string text = U8(strText);
    size_t nStart = 0;
    for (size_t nBreak; (nBreak = text.find("\r\n", nStart)) != std::string::npos; nStart = nBreak + 2)
        lines.push_back(text.substr(nStart, nBreak - nStart));
    lines.push_back(text.substr(nStart));
    return lines;
}

class ActivePointTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The expected texts contain numbers such as "-5.7", so the decimal symbol is fixed to a
        // point for the test. It is a global setting, and TearDown puts the old one back.
        m_strPreviousSymbol = GetDecimalSymbol();
        SetDecimalSymbol(_T("."));
        // The waypoints need the token of an open command. The transaction closes that command
        // when it goes out of scope at the end of SetUp.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        // All three lie on the meridian 7.0, so their order by distance depends on latitude alone.
        for (const auto& [label, lat] : {std::pair{_T("North"), 45.02}, {_T("Middle"), 45.01}, {_T("South"), 45.0}})
            doc.WaypointAdd(__LINE__, NewWaypoint(label, lat, 7.0), command.GetToken());
    }
    void TearDown() override
    {
        SetDecimalSymbol(m_strPreviousSymbol);
        DocumentTest::TearDown();
    }
    // The labels in the order of the filtered array, which is the order of the sorted rows.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < doc.WaypointGetFilteredCount(); ++i)
            rows.push_back(Name(doc.WaypointGetInFilteredArray(i)->GetLabel()));
        return rows;
    }
    // Asks the document for the state of the clear command by the route a menu uses: an update
    // notification with the command UI object as the extra argument.
    bool ClearEnabled()
    {
        CEnabledCmdUI item;
        doc.OnCmdMsg(4014, CN_UPDATE_COMMAND_UI, &item, nullptr);
        return item.bEnabled;
    }

private:
    CString m_strPreviousSymbol;
};

TEST_F(ActivePointTest, SettingItStoresTheLastWaypointOnlyWhenBothCoordinatesAreSet)
{
    // One zero coordinate still gives an active point but does not overwrite the stored last
    // waypoint. Only 0, 0 counts as no active point.
    const struct
    {
        double dLat, dLon;
        bool bSet;
        bool bLastWaypointWritten;
    } cases[] = {
        {45.5, 7.5, true, true},
        {0.0, 7.25, true, false},
        {-12.5, 0.0, true, false},
        {0.0, 0.0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dLat << "," << c.dLon);
        // Known values that no case uses as a latitude, so reading back 1.0 means the preference
        // was left alone.
        app.GetPreferences().SetLastWaypoint(1.0, 2.0, 1e25, true);
        view.hints.clear();
        doc.SetActivePoint(c.dLat, c.dLon, 250.0, __FILE__, __LINE__);
        double dLat = 0, dLon = 0, dEle = 0;
        // The values are filled in even when the result is false: for 0, 0 the elevation of 250
        // still comes back. Callers have to test the result, not the numbers.
        EXPECT_EQ(c.bSet, doc.GetActivePoint(dLat, dLon, &dEle));
        EXPECT_EQ(c.dLat, dLat);
        EXPECT_EQ(250.0, dEle);
        EXPECT_EQ(c.dLat, app.m_dActivePointLatitude);
        EXPECT_EQ(c.dLon, app.m_dActivePointLongitude);
        EXPECT_EQ(c.bSet, ClearEnabled());
        app.GetPreferences().GetLastWaypoint(dLat, dLon, dEle);
        EXPECT_EQ(c.bLastWaypointWritten ? c.dLat : 1.0, dLat);
        EXPECT_EQ(std::vector<int>{HINT_ACTIVE_POINT}, view.hints);
        CString strBlock;
        doc.GetFromActivePointText(strBlock, 45.0, 7.0, 1e25);
        // Without an active point the hover text is empty, not a block with blank values.
        EXPECT_EQ(c.bSet, !strBlock.IsEmpty());
    }
}

TEST_F(ActivePointTest, RowsSortedByDistanceOrBearingFollowTheActivePoint)
{
    for (int nColumn : {13, 0}) {
        SCOPED_TRACE(nColumn);
        // Setting the member does not sort anything by itself; the rows are sorted again when the
        // active point changes.
        doc.m_nWaypointSortColumn = nColumn;
        doc.SetActivePoint(44.9, 7.0, 1e25, __FILE__, __LINE__);
        const std::vector<std::string> fromSouth = Rows();
        doc.SetActivePoint(45.1, 7.0, 1e25, __FILE__, __LINE__);
        const std::vector<std::string> fromNorth = Rows();
        if (nColumn == 13) {
            // From 44.9 the distances in latitude are 0.10, 0.11 and 0.12 degrees for South,
            // Middle and North. From 45.1 they are 0.10, 0.09 and 0.08, which reverses the rows.
            EXPECT_EQ((std::vector<std::string>{"South", "Middle", "North"}), fromSouth);
            EXPECT_EQ((std::vector<std::string>{"North", "Middle", "South"}), fromNorth);
        } else {
            EXPECT_EQ(fromSouth, fromNorth) << "the label order does not depend on the active point";
        }
    }
}

TEST_F(ActivePointTest, ClearingItAlsoAsksTheFrameToRedrawTheMap)
{
    doc.SetActivePoint(45.5, 7.5, 1e25, __FILE__, __LINE__);
    view.hints.clear();
    // The same command ID as in ClearEnabled, now as a real command, so the handler is reached as
    // it is from the menu.
    doc.OnCmdMsg(4014, CN_COMMAND, nullptr, nullptr);
    double dLat = 1, dLon = 1;
    EXPECT_FALSE(doc.GetActivePoint(dLat, dLon));
    EXPECT_FALSE(ClearEnabled());
    EXPECT_EQ(std::vector<int>{HINT_ACTIVE_POINT}, view.hints);
    // The posts are not cleared after SetActivePoint above, so a single one also shows that
    // setting the point does not post this message as well.
    ASSERT_EQ(1u, shell.posts.size());
    EXPECT_EQ(0x8001u, shell.posts[0].nMessage);
    EXPECT_EQ(71u, shell.posts[0].wParam);
    EXPECT_EQ(0, shell.posts[0].lParam);
}

TEST_F(ActivePointTest, AnInvalidPositionIsAFailedCheckThatChangesNothing)
{
    doc.SetActivePoint(45.5, 7.5, 1e25, __FILE__, __LINE__);
    // Latitude 91 is outside the valid range. The internal check has to fail before anything is
    // stored, which the old latitude of 45.5 confirms below.
    EXPECT_TRUE(FailsInternalCheck([&] { doc.SetActivePoint(91.0, 7.5, 1e25, __FILE__, __LINE__); }));
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(std::string::npos, reports.back().find("are not valid lat/lon coordinates"));
    double dLat = 0, dLon = 0;
    doc.GetActivePoint(dLat, dLon);
    EXPECT_EQ(45.5, dLat);
}

TEST_F(ActivePointTest, TheHoverBlockMeasuresFromTheActivePoint)
{
    CString strElevation;
    // The expected elevations go through the program's own formatter, so the cases hold whatever
    // unit is set.
    const auto elevation = [&](double dMeters) {
        FormatElevation(strElevation, dMeters, true, -1);
        return Name(strElevation);
    };
    // About 1000 m north of the active point at 45, 7.
    const double dNorth = 45.009;
    const struct
    {
        double dActiveElevation;
        double dLat;
        double dElevation;
        std::string climb;
        std::string angle;
    } cases[] = {
        {200.0, dNorth, 100.0, " Descend: " + elevation(-100.0), " Angle of Elevation: -5.7\u00B0"},
        {100.0, 45.0, 150.0, " Climb: " + elevation(50.0), " Angle of Elevation: 90.0\u00B0"},
        {100.0, 45.0, 50.0, " Descend: " + elevation(-50.0), " Angle of Elevation: -90.0\u00B0"},
        {100.0, dNorth, 100.0, " Climb: " + elevation(0.0), " Angle of Elevation: 0.0\u00B0"},
        {1e25, dNorth, 100.0, "", ""},
        {100.0, dNorth, static_cast<float>(1e25), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.climb);
        doc.SetActivePoint(45.0, 7.0, c.dActiveElevation, __FILE__, __LINE__);
        CString strBlock;
        const CString strResult = doc.GetFromActivePointText(strBlock, c.dLat, 7.0, c.dElevation);
        EXPECT_EQ(strBlock, strResult);
        const std::vector<std::string> lines = Lines(strBlock);
        // Six is the shortest block: an empty line, the heading, distance, bearing, and the two
        // empty entries left by the breaks at the end. Climb and angle make it eight.
        ASSERT_GE(lines.size(), 6u);
        EXPECT_EQ("", lines[0]);
        EXPECT_EQ("From Active Point: ", lines[1]);
        // A find result of 0 means the line starts with this text; the number after it is not
        // checked.
        EXPECT_EQ(0u, lines[2].find(" Distance: "));
        EXPECT_EQ(0u, lines[3].find(" Bearing: "));
        std::vector<std::string> tail(lines.begin() + 4, lines.end());
        std::vector<std::string> expected;
        if (!c.climb.empty())
            expected = {c.climb, c.angle};
        expected.push_back("");
        expected.push_back("");
        EXPECT_EQ(expected, tail);
    }
}

// New waypoints from the map, and drawings.
class MapObjectsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        // Kept as plain pointers because the tests compare them with what the document's lists
        // return. Nothing here deletes them.
        a = NewWaypoint(_T("A"), 45.0, 7.0);
        b = NewWaypoint(_T("B"), 45.01, 7.0);
        doc.WaypointAdd(__LINE__, a, command.GetToken());
        doc.WaypointAdd(__LINE__, b, command.GetToken());
        track = NewTrack(_T("T"), {0.0, 0.01});
        doc.TrackAdd(__LINE__, track, command.GetToken(), FALSE);
    }
    // The newest step is at the head of the undo list, so this names the command that was closed
    // last.
    std::string UndoName() { return Name(doc.GetUndoList().GetHead()->m_strCommandName); }

    CScriptedEditDialogs dialogs;
    CWaypoint* a = nullptr;
    CWaypoint* b = nullptr;
    CTrack* track = nullptr;
};

TEST_F(MapObjectsTest, NewWaypointIsAddedAfterItsDialogAndShownOnTheMap)
{
    // The user moves the waypoint in its dialog; the map goes to where it ended up.
    dialogs.onWaypoint = [](CWaypoint* pWaypoint, int) { pWaypoint->SetPosition(nullptr, 0, 46.0, 8.0, nullptr); };
    doc.DoWaypointNew(45.5, 7.5, 300.0);
    ASSERT_EQ(3, doc.WaypointGetCount());
    CWaypoint* pNew = doc.m_pWaypointList->GetTail();
    EXPECT_EQ(pNew, dialogs.shown.at(0));
    EXPECT_EQ(pNew, doc.WaypointGetInFilteredArray(pNew->GetIndex()));
    EXPECT_EQ("New Waypoint", UndoName());
    EXPECT_EQ(1, doc.GetUndoState()->m_listAddedWaypoints.GetCount());
    ASSERT_EQ(1u, shell.zooms.size());
    // Two equal corners: the map goes to a single point, the edited position 46, 8 and not the
    // 45.5, 7.5 that was asked for.
    EXPECT_EQ((std::array<double, 4>{46.0, 8.0, 46.0, 8.0}), shell.zooms[0].corners);
    EXPECT_TRUE(shell.zooms[0].bActivate);
    // -1 means that no command is open.
    EXPECT_EQ(-1, doc.GetOpenCommand());

    // Cancelled: no step, no map move.
    const INT_PTR nSteps = doc.GetUndoList().GetCount();
    dialogs.answers = {IDCANCEL};
    doc.DoWaypointNew(45.5, 7.5, 300.0);
    // The count is still 3, so the waypoint created for the dialog did not stay in the document.
    EXPECT_EQ(3, doc.WaypointGetCount());
    EXPECT_EQ(nSteps, doc.GetUndoList().GetCount());
    EXPECT_EQ(1u, shell.zooms.size());
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapObjectsTest, WaypointAtLocationRunsInItsOwnCommandOrInTheOpenOne)
{
    // The flag before the command ID skips the dialog, which is why none has been shown
    // afterwards. With a command ID other than 0 the method opens and closes a command of its own.
    CWaypoint* pOwn = doc.WaypointNewAtLocation(__LINE__, 44.0, 6.0, 1e25, 1e25, _T("Own"), true, 4994);
    ASSERT_NE(nullptr, pOwn);
    EXPECT_EQ("Own", Name(pOwn->GetLabel()));
    EXPECT_EQ("New Waypoint", UndoName());
    EXPECT_EQ(pOwn, doc.GetUndoState()->m_listAddedWaypoints.GetHead());
    EXPECT_EQ(-1, doc.GetOpenCommand());
    EXPECT_TRUE(dialogs.shown.empty());

    // A cancelled dialog still closes the command it opened, which stays an empty step.
    const INT_PTR nSteps = doc.GetUndoList().GetCount();
    dialogs.answers = {IDCANCEL};
    EXPECT_EQ(nullptr, doc.WaypointNewAtLocation(__LINE__, 44.0, 6.0, 1e25, 1e25, _T("Gone"), false, 4994));
    EXPECT_EQ(1u, dialogs.shown.size());
    EXPECT_EQ(-1, doc.GetOpenCommand());
    // Unlike DoWaypointNew, which leaves no step when cancelled, this call adds one that contains
    // nothing.
    EXPECT_EQ(nSteps + 1, doc.GetUndoList().GetCount());
    EXPECT_TRUE(doc.GetUndoState()->m_listAddedWaypoints.IsEmpty());

    // Command 0: the waypoint joins the command the caller holds open.
    {
        CCommandTransaction command(&doc, kTestCommand);
        CWaypoint* pInner = doc.WaypointNewAtLocation(__LINE__, 44.5, 6.5, 1e25, 1e25, _T("Inner"), true, 0);
        ASSERT_NE(nullptr, pInner);
        // Undo mark 1 stands for an object added in the open command, 2 for one modified in it.
        EXPECT_EQ(1, pInner->GetUndoMark());
        // The inner call must leave the caller's command open; the transaction closes it at the
        // end of the block.
        EXPECT_EQ(kTestCommand, doc.GetOpenCommand());
    }
    EXPECT_EQ("Edit Route", UndoName());
    // A, B, Own and Inner. The cancelled one is not among them.
    EXPECT_EQ(4, doc.WaypointGetCount());
    EXPECT_TRUE(reports.empty());

    // ... and without one it is a failed check.
    EXPECT_TRUE(
        FailsInternalCheck([&] { doc.WaypointNewAtLocation(__LINE__, 44.5, 6.5, 1e25, 1e25, _T("None"), true, 0); }));
    EXPECT_EQ(4, doc.WaypointGetCount());
}

TEST_F(MapObjectsTest, EachDrawingIsOneStepWhoseNewObjectTakesTheKindsSettings)
{
    const struct
    {
        const char* kind;
        const TCHAR* section;
        // The callbacks hide the differences between routes, tracks and shapes, so one loop can
        // test all three. begin hands back the new object and sets the token that draw and end
        // need.
        std::function<CGeoObject*(int&)> begin;
        std::function<void(CGeoObject*, int)> draw;
        std::function<void(int)> end;
        std::function<int()> count;
        const char* undoName;
    } drawings[] = {
        {"route", _T("Route"),
         [&](int& t) {
             CRoute* p = nullptr;
             t = doc.RouteDrawBegin(&p);
             EXPECT_EQ(0, p->GetLegCount());
             return p;
         },
         [&](CGeoObject* p, int t) {
             for (CWaypoint* pStop : {a, b}) {
                 // Adding a leg also changes the waypoint's list of route references. The waypoint
                 // is recorded first, or undo could not restore that list.
                 doc.UndoPointModifyWaypoint(__LINE__, pStop, t);
                 doc.RouteAddWaypoint(static_cast<CRoute*>(p), pStop, t);
             }
             EXPECT_EQ(2, static_cast<CRoute*>(p)->GetLegCount());
         },
         [&](int t) { doc.RouteDrawEnd(t); }, [&] { return doc.RouteGetCount(); }, "Draw Route"},
        {"track", _T("Track"),
         [&](int& t) {
             CTrack* p = nullptr;
             t = doc.TrackDrawBegin(&p);
             EXPECT_EQ(0, p->GetPointCount());
             return p;
         },
         [&](CGeoObject* p, int t) {
             CString strError;
             auto* pTrack = static_cast<CTrack*>(p);
             pTrack->AddPoint(&doc, t, new CTrackpoint(pTrack, 1.0, 1.0, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                              strError);
         },
         [&](int t) { doc.TrackDrawEnd(t); }, [&] { return doc.TrackGetCount(); }, "Draw Track"},
        {"shape", _T("Shape"),
         [&](int& t) {
             CShape* p = nullptr;
             t = doc.ShapeDrawBegin(&p);
             EXPECT_EQ(0, p->GetPointCount());
             return p;
         },
         [&](CGeoObject* p, int t) {
             CString strError;
             auto* pShape = static_cast<CShape*>(p);
             pShape->AddPoint(&doc, t, new CShapepoint(pShape, 1.0, 1.0, 1e25), false, 0, false, strError);
         },
         [&](int t) { doc.ShapeDrawEnd(t); }, [&] { return doc.ShapeGetCount(); }, "Draw Shape"},
    };
    for (const auto& d : drawings) {
        SCOPED_TRACE(d.kind);
        // The section of the kind supplies the defaults for a new object: "Last Type" becomes its
        // type and "Text Size" its importance. Both are set before begin, which reads them.
        app.GetPreferences().SetSettingString(d.section, _T("Last Type"), _T("Survey"));
        SetSettingInt(d.section, _T("Text Size"), 6);
        const int nBefore = d.count();
        // Read first and compared as a difference, since the counter may already hold a value.
        // Only drawing a track raises it.
        const int nDrawTracks = GetSettingInt(_T("Stats"), _T("Draw Track"), 0);
        int nToken = 0;
        CGeoObject* pObject = d.begin(nToken);
        // In the document, recorded as added, while the drawing is still open.
        EXPECT_EQ(nBefore + 1, d.count());
        EXPECT_EQ(1, pObject->GetUndoMark());
        EXPECT_EQ(nToken, doc.GetOpenCommand());
        EXPECT_EQ("Survey", Name(pObject->GetType()));
        EXPECT_EQ(6, pObject->GetImportance());
        d.draw(pObject, nToken);
        d.end(nToken);
        EXPECT_EQ(-1, doc.GetOpenCommand());
        EXPECT_EQ(d.undoName, UndoName());
        EXPECT_EQ(nDrawTracks + (std::string(d.kind) == "track" ? 1 : 0),
                  GetSettingInt(_T("Stats"), _T("Draw Track"), 0));
        // One undo must take away the whole drawing, object and points together, and one redo must
        // bring it back.
        doc.OnUndo();
        EXPECT_EQ(nBefore, d.count());
        if (std::string(d.kind) == "route") {
            // Undo has to restore the waypoints too; a reference left behind would point to a
            // route that is no longer in the document.
            EXPECT_TRUE(a->GetRouteReferences().empty());
        }
        doc.OnRedo();
        EXPECT_EQ(nBefore + 1, d.count());
    }
    ASSERT_EQ(1, doc.RouteGetCount());
    const CRoute* pRoute = doc.m_pRouteList->GetHead();
    // Checked after the redo, so the legs must have come back with their waypoints in the drawn
    // order.
    EXPECT_EQ(a->GetId(), pRoute->GetLeg(0)->GetWaypointId());
    EXPECT_EQ(b->GetId(), pRoute->GetLeg(1)->GetWaypointId());
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapObjectsTest, ExtendingATrackRecordsItBeforeTheFirstNewPoint)
{
    // Returns the token of the open command. Unlike TrackDrawBegin it takes an existing track, so
    // the undo step holds a copy of it instead of an added object.
    const int nToken = doc.TrackExtendBegin(track);
    EXPECT_EQ(2, track->GetUndoMark());
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedTrackCopies.GetCount());
    // The copy has the 2 points from before the extension. If it were taken after the first
    // AddPoint, undo would leave a track of 3.
    EXPECT_EQ(2, doc.GetUndoState()->m_listModifiedTrackCopies.GetHead()->GetPointCount());
    CString strError;
    for (double dLon : {0.02, 0.03})
        track->AddPoint(&doc, nToken, new CTrackpoint(track, 0.0, dLon, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                        strError);
    doc.TrackDrawEnd(nToken);
    EXPECT_EQ("Extend Track", UndoName());
    doc.OnUndo();
    // Undo restores the same object, so the pointer held by the fixture can still be used: 2
    // points after undo, 4 after redo.
    EXPECT_EQ(2, track->GetPointCount());
    doc.OnRedo();
    EXPECT_EQ(4, track->GetPointCount());

    // A route extended from its last waypoint, in the same way.
    CRoute* pRoute = nullptr;
    // Begin and end in one expression: an empty route that forms an undo step of its own, before
    // the extension starts.
    doc.RouteDrawEnd(doc.RouteDrawBegin(&pRoute));
    const int nRouteToken = doc.RouteExtendBegin(pRoute);
    doc.UndoPointModifyWaypoint(__LINE__, b, nRouteToken);
    doc.RouteAddWaypoint(pRoute, b, nRouteToken);
    doc.RouteDrawEnd(nRouteToken);
    EXPECT_EQ("Extend Route", UndoName());
    EXPECT_EQ(pRoute, doc.RouteGetEndingAtWaypoint(b));
    doc.OnUndo();
    // Only the extension is undone. The route itself belongs to the earlier step and stays,
    // without legs.
    EXPECT_EQ(0, pRoute->GetLegCount());
    EXPECT_TRUE(b->GetRouteReferences().empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(MapObjectsTest, FileInformationOpensItsDialogOnTheDocumentsInformation)
{
    doc.OnCmdMsg(4036, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(1u, dialogs.fileInfos.size());
    // Compares pointers: the dialog works on the document's own information object and not on a
    // copy.
    EXPECT_EQ(doc.GetFileInfo(), dialogs.fileInfos[0].pFileInfo);
    EXPECT_EQ(&doc, dialogs.fileInfos[0].pDoc);
    EXPECT_EQ(-1, doc.GetOpenCommand());
}

} // namespace
