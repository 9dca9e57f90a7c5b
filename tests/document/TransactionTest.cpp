// Command transactions: the state each command leaves, the hints at its end, the bounded
// history, the modified state and the reports of broken recording.

#include "DocumentTestSupport.h"

#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"

namespace {

// Runs commands on a test document and checks what each leaves behind. A CCommandTransaction opens
// a command and gives a token, which the recording and changing methods take; when it goes out of
// scope the command closes, clears the undo marks on the objects and sends its hints, and its
// state stays at the head of the undo list. An object is recorded before it is changed, because
// the state keeps a copy of the old values. Tests therefore use inner braces to end a command
// before they look at its hints or at the history size.
class TransactionTest : public DocumentTest
{
protected:
    // A command of its own that adds the waypoint.
    CWaypoint* AddWaypoint(const CString& strLabel, double dLat = 1.0, double dLon = 2.0)
    {
        CWaypoint* pWaypoint = NewWaypoint(strLabel, dLat, dLon);
        // Closes as the function returns, so a caller finds the mark cleared, the hints sent and
        // one more state in the history.
        CCommandTransaction command(&doc, kTestCommand);
        doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
        return pWaypoint;
    }
    // Sizes of the undo history, newest first.
    std::vector<int> HistorySizes() const
    {
        std::vector<int> sizes;
        for (POSITION pos = doc.GetUndoList().GetHeadPosition(); pos != nullptr;)
            sizes.push_back(doc.GetUndoList().GetNext(pos)->GetSize());
        return sizes;
    }
};

TEST_F(TransactionTest, AFreshDocumentHasItsDefaults)
{
    EXPECT_EQ(-1, doc.GetOpenCommand());
    EXPECT_FALSE(doc.m_bMapCenterValid);
    EXPECT_FALSE(doc.IsAnyObjectHidden());
    // Starting from 9 shows that the outputs are written even when there is no active point: 0 for
    // the latitude and 1e25 for the elevation, the same value a waypoint's depth has until it is
    // set.
    double dLat = 9, dLon = 9, dEle = 9;
    EXPECT_FALSE(doc.GetActivePoint(dLat, dLon, &dEle));
    EXPECT_EQ(0.0, dLat);
    EXPECT_EQ(1e25, dEle);
    const struct
    {
        int nColumn;
        int nExpected;
    } columns[] = {{doc.m_nWaypointSortColumn, 0}, {doc.m_nGeocacheSortColumn, 98}, {doc.m_nRouteSortColumn, 0},
                   {doc.m_nTrackSortColumn, 0},    {doc.m_nShapeSortColumn, 0},     {doc.m_nPhotoSortColumn, 59}};
    for (const auto& c : columns)
        EXPECT_EQ(c.nExpected, c.nColumn);
    for (int nKind : {1, 2, 3, 6, 7, 8, 9})
        ASSERT_NE(nullptr, doc.GetColumnSet(nKind)) << nKind;
    // Kind 4 lies between valid kinds but has no column set; asking for it fails an internal check
    // instead of returning null.
    EXPECT_TRUE(FailsInternalCheck([&] { doc.GetColumnSet(4); }));
    EXPECT_EQ(_T("Default"), doc.GetDefaultWaypointStyle()->m_strName);
}

TEST_F(TransactionTest, StoredSortKeysAreReadByKeyNameAndAnUnknownOneGivesTheDefault)
{
    // Settings are written before the document is made, because it reads them as it is
    // constructed. The column is stored by key name, here "Elevation", and becomes number 7.
    app.GetPreferences().SetSettingString(_T("Sort"), _T("Waypoint Column"), _T("Elevation"));
    SetSettingInt(_T("Sort"), _T("Waypoint Ascending"), 0);
    {
        CTerraDoc sorted;
        EXPECT_EQ(7, sorted.m_nWaypointSortColumn);
        EXPECT_FALSE(sorted.m_bWaypointAscending);
        // The rank direction is separate from the column direction and stays ascending when the
        // other is turned off.
        EXPECT_TRUE(sorted.m_bWaypointRankAscending);
    }
    app.GetPreferences().SetSettingString(_T("Sort"), _T("Waypoint Column"), _T("No Such Column"));
    SetSettingInt(_T("Sort"), _T("Waypoint Ascending"), 1);
    CTerraDoc unknown;
    EXPECT_EQ(0, unknown.m_nWaypointSortColumn);
}

TEST_F(TransactionTest, ACommandLeavesItsStateAtTheHeadAndClearsItsMarks)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("A"));
    ASSERT_EQ(1, doc.GetUndoList().GetCount());
    const CUndoState* pState = doc.GetUndoList().GetHead();
    // With no command open, GetUndoState still gives the newest state.
    EXPECT_EQ(pState, doc.GetUndoState());
    EXPECT_EQ("Edit Route", Name(pState->m_strCommandName));
    EXPECT_EQ(pWaypoint, pState->m_listAddedWaypoints.GetHead());
    EXPECT_EQ(pWaypoint->GetId(), pState->m_listAddedWaypointGUIDs.GetHead());
    // A mark of 0 means that no open command has recorded the waypoint.
    EXPECT_EQ(0, pWaypoint->GetUndoMark());
    EXPECT_EQ(-1, doc.GetOpenCommand());
    EXPECT_EQ(std::vector<int>{HINT_WAYPOINTS_CHANGED}, view.hints);

    // A command that changes nothing still leaves an empty state and sends no hint.
    view.hints.clear();
    {
        CCommandTransaction command(&doc, kTestCommand);
    }
    EXPECT_EQ(2, doc.GetUndoList().GetCount());
    EXPECT_TRUE(view.hints.empty());
    EXPECT_TRUE(reports.empty());
}

TEST_F(TransactionTest, KindHintsComeInTheirFixedOrder)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("A"));
    auto* pPhoto = new CPhoto(_T("/photos/a.jpg"));
    auto* pCache = new CGeocache(1.0, 2.0, 1e25, 1e25, nullptr);
    // Each case makes its changes in the opposite order to the hints it expects: the photo is
    // added before the waypoint changes, yet the waypoint hint comes first. The order is set when
    // the command ends, not by the changes.
    const struct
    {
        const char* name;
        std::function<void(int)> change;
        std::vector<int> hints;
    } cases[] = {
        {"waypoint and photo",
         [&](int nToken) {
             doc.PhotoAdd(__LINE__, pPhoto, nToken);
             doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, nToken);
             pWaypoint->SetDepth(&doc, nToken, 3.0);
         },
         {HINT_WAYPOINTS_CHANGED, HINT_PHOTOS_CHANGED}},
        {"geocache and photo",
         [&](int nToken) {
             doc.GeocacheAdd(pCache, nToken);
             doc.UndoPointModifyPhoto(__LINE__, pPhoto, nToken);
             pPhoto->SetModified(&doc, nToken);
         },
         {HINT_PHOTOS_CHANGED, HINT_GEOCACHES_CHANGED}},
    };
    // The cases must run in this order, since the second modifies the photo that the first one
    // adds.
    for (const auto& c : cases) {
        view.hints.clear();
        {
            CCommandTransaction command(&doc, kTestCommand);
            c.change(command.GetToken());
        }
        EXPECT_EQ(c.hints, view.hints) << c.name;
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(TransactionTest, AChangedRouteGetsItsOwnHintUnlessItLeftTheDocument)
{
    CWaypoint* a = AddWaypoint(_T("A"));
    CWaypoint* b = AddWaypoint(_T("B"), 1.5, 2.5);
    CRoute* pRoute = NewRoute(_T("R"), {a, b});
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
    }
    view.hints.clear();
    view.hintObjects.clear();
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyRoute(__LINE__, pRoute, command.GetToken());
        // Taking the waypoint out of the route changes both objects, so both are recorded first.
        doc.UndoPointModifyWaypoint(__LINE__, b, command.GetToken());
        pRoute->RemoveWaypoint(&doc, command.GetToken(), b);
    }
    // The waypoint lost its route reference: it changed too.
    ASSERT_EQ((std::vector<int>{HINT_WAYPOINTS_CHANGED, HINT_ROUTES_CHANGED, HINT_ONE_ROUTE_CHANGED}), view.hints);
    // The object argument of the one-route hint carries the route's id as a number; it is not a
    // pointer to follow.
    EXPECT_EQ(pRoute->GetId(), reinterpret_cast<intptr_t>(view.hintObjects[2]));

    // Changed, then taken out of the document in the same command: no hint of its own.
    view.hints.clear();
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyRoute(__LINE__, pRoute, command.GetToken());
        doc.UndoPointModifyWaypoint(__LINE__, b, command.GetToken());
        pRoute->AddWaypoint(&doc, command.GetToken(), b);
        // Takes the route out of the list without deleting it, so a changed route is no longer in
        // the document when the command ends.
        doc.m_pRouteList->RemoveAt(doc.m_pRouteList->Find(pRoute));
    }
    EXPECT_EQ((std::vector<int>{HINT_WAYPOINTS_CHANGED, HINT_ROUTES_CHANGED}), view.hints);
    EXPECT_TRUE(reports.empty());
    // The test now owns the route. It unlinks the waypoints before deleting it, as they would
    // otherwise keep references to a freed object.
    pRoute->UnlinkWaypoints(&doc, 0);
    delete pRoute;
}

TEST_F(TransactionTest, TheHistoryKeepsTwoStatesAndTheOneThatPassesTheBound)
{
    // Sizes newest first. Every state counts at least one unit.
    const struct
    {
        std::vector<int> sizes;
        size_t nKept;
    } cases[] = {
        {{6000000, 6000000, 1}, 2}, {{20000000, 1, 1}, 2}, {{5000000, 5000000, 1}, 3}, {{5000000, 5000000, 0}, 3},
        {{0, 10000000, 0}, 2},      {{10000000, 0, 0}, 2}, {{1, 1, 1, 1}, 4},
    };
    // Sizes are summed from the newest state, a size of 0 counting as 1, and the state that takes
    // the sum above 10,000,000 is the last one kept. With 5000000, 5000000, 1 the first two only
    // reach the bound, so the third stays; with 10000000, 0, 0 the second makes 10,000,001 and the
    // third is dropped.
    for (const auto& c : cases) {
        CTerraDoc history;
        // Runs backwards so that sizes[0] belongs to the last command, the newest state.
        for (size_t i = c.sizes.size(); i-- > 0;) {
            CCommandTransaction command(&history, kTestCommand);
            // The size is overwritten while the command is open, which saves recording millions of
            // points.
            history.GetUndoState()->m_nSize = c.sizes[i];
        }
        ASSERT_EQ(c.nKept, static_cast<size_t>(history.GetUndoList().GetCount())) << c.sizes[0] << " " << c.sizes[1];
        std::vector<int> kept;
        for (POSITION pos = history.GetUndoList().GetHeadPosition(); pos != nullptr;)
            kept.push_back(history.GetUndoList().GetNext(pos)->GetSize());
        EXPECT_EQ(std::vector<int>(c.sizes.begin(), c.sizes.begin() + c.nKept), kept);
    }
}

TEST_F(TransactionTest, RecordSizesCountPointsLegsAndObjects)
{
    CWaypoint* a = AddWaypoint(_T("A"));
    CWaypoint* b = AddWaypoint(_T("B"), 1.5, 2.5);
    // The route passes A twice: three legs from two waypoints.
    CRoute* pRoute = NewRoute(_T("R"), {a, b, a});
    CTrack* pTrack = NewTrack(_T("T"), {0.0, 0.01, 0.02, 0.03});
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
        doc.TrackAdd(__LINE__, pTrack, command.GetToken(), FALSE);
    }
    // Three legs and four track points; the route and the track add nothing for themselves.
    EXPECT_EQ(3 + 4, HistorySizes().front());
    {
        // A modified route counts its legs, so that route edits bound the history too.
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyRoute(__LINE__, pRoute, command.GetToken());
        doc.UndoPointModifyTrack(__LINE__, pTrack, command.GetToken());
        doc.UndoPointModifyWaypoint(__LINE__, a, command.GetToken());
    }
    EXPECT_EQ(3 + 4 + 1, HistorySizes().front());
    const CUndoState* pState = doc.GetUndoState();
    ASSERT_EQ(1, pState->m_listModifiedRouteLegGUIDs.GetCount());
    // The legs are kept apart from the route's copy, as waypoint ids in route order with the
    // repeated waypoint listed twice. The copy itself has the route's id but no legs, while a
    // track's copy holds its own points.
    const CGuidArray& legs = *pState->m_listModifiedRouteLegGUIDs.GetHead();
    EXPECT_EQ((std::vector<int64_t>{a->GetId(), b->GetId(), a->GetId()}),
              (std::vector<int64_t>{legs[0], legs[1], legs[2]}));
    EXPECT_EQ(0, pState->m_listModifiedRouteCopies.GetHead()->GetLegCount());
    EXPECT_EQ(pRoute->GetId(), pState->m_listModifiedRouteCopies.GetHead()->GetId());
    EXPECT_EQ(4, pState->m_listModifiedTrackCopies.GetHead()->GetPointCount());
}

TEST_F(TransactionTest, ARouteWithoutLegsIsRecordedWithAnEmptyLegList)
{
    auto* pRoute = new CRoute(&doc, _T("Empty"), CString(), CString(), CString());
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), TRUE);
        // A route without legs adds 0 to the size; the history bound still counts such a state as
        // one unit.
        EXPECT_EQ(0, doc.GetUndoState()->GetSize());
    }
    CCommandTransaction edit(&doc, kTestCommand);
    doc.UndoPointModifyRoute(__LINE__, pRoute, edit.GetToken());
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedRouteLegGUIDs.GetCount());
    // The leg list is entered even when empty, so there is still one for the recorded route.
    EXPECT_EQ(0, doc.GetUndoState()->m_listModifiedRouteLegGUIDs.GetHead()->GetSize());
}

TEST_F(TransactionTest, ChangesOfAFileBeingReadOrWithoutTokenLeaveTheDocumentUnmodified)
{
    CWaypoint* pWaypoint = NewWaypoint(_T("Read"), 1, 2);
    {
        // Reading a file is not an edit, so adding under this command leaves the document
        // unmodified.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
    }
    EXPECT_FALSE(doc.GetModifiedState());
    // Token 0 stands for no command: the depth changes, but the document does not count as
    // modified.
    pWaypoint->SetDepth(&doc, 0, 5.0);
    EXPECT_FALSE(doc.GetModifiedState());
    EXPECT_TRUE(shell.posts.empty());

    // The first change marks it modified and refreshes the frame title once.
    for (int i = 0; i < 2; ++i) {
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, command.GetToken());
        // Each pass sets a different depth, 6 and then 7, so the second command is a real change
        // too and yet posts no second title refresh.
        pWaypoint->SetDepth(&doc, command.GetToken(), 6.0 + i);
    }
    EXPECT_TRUE(doc.GetModifiedState());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(1u, shell.posts.size());
    EXPECT_EQ(0x8002u, shell.posts[0].nMessage);
    EXPECT_EQ(5765u, shell.posts[0].wParam);
    EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(TransactionTest, ACommandThatThrowsIsClosedAndKeepsWhatItRecorded)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("A"));
    try {
        // Declared inside the try, so that unwinding closes the command before the handler runs.
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, command.GetToken());
        pWaypoint->SetDepth(&doc, command.GetToken(), 12.0);
        AfxThrowNotSupportedException();
    } catch (CException* e) {
        // The exception was thrown as a pointer, so the handler has to free it.
        e->Delete();
    }
    EXPECT_EQ(-1, doc.GetOpenCommand());
    EXPECT_EQ(0, pWaypoint->GetUndoMark());
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedWaypointCopies.GetCount());
    // The copy holds the depth from before the change to 12.0, so the state of the failed command
    // still has the old value.
    EXPECT_EQ(1e25, doc.GetUndoState()->m_listModifiedWaypointCopies.GetHead()->m_dDepth);

    // The next command starts cleanly.
    AddWaypoint(_T("B"));
    EXPECT_TRUE(reports.empty());
}

TEST_F(TransactionTest, ACommandBegunOverAnUnendedOneReportsBothAndClosesTheFirst)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("A"));
    // Begun without a transaction object, so nothing closes this command until the next one
    // begins.
    const int nDrawing = doc.UndoPointBegin(4802, false);
    doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, nDrawing);
    {
        CCommandTransaction command(&doc, 4990);
        // The report comes as the second command opens, and by then the first has been closed and
        // its mark on the waypoint cleared.
        ASSERT_EQ(1u, reports.size());
        EXPECT_NE(std::string::npos,
                  reports[0].find("The Edit Route command failed to complete. Cannot start the Edit Waypoint command."))
            << reports[0];
        EXPECT_EQ(0, pWaypoint->GetUndoMark());
        EXPECT_EQ(4990, doc.GetOpenCommand());
    }
    // The added waypoint, the command that was cut off and the new one each leave a state.
    EXPECT_EQ(3, doc.GetUndoList().GetCount());
}

TEST_F(TransactionTest, RecordingAnObjectTwiceIsReportedAndRecordedAgain)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("A"));
    // Stays open to the end of the test, because the lists are read from the open state.
    CCommandTransaction command(&doc, kTestCommand);
    doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, command.GetToken());
    doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, command.GetToken());
    ASSERT_EQ(1u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find("An undo error occurred in the Edit Route command.")) << reports[0];
    EXPECT_NE(std::string::npos, reports[0].find("Status: 2, Token: 4802")) << reports[0];
    // The report does not stop the recording: the second copy is kept beside the first.
    EXPECT_EQ(2, doc.GetUndoState()->m_listModifiedWaypointCopies.GetCount());

    // A foreign token: status 0, and the object is still recorded in the open state.
    auto* pNote = new CNote(1, 2);
    // The note was never added to the document. Its deletion is recorded as a copy, so the test
    // still owns the original and frees it below.
    doc.UndoPointDeleteNote(__LINE__, pNote, 77);
    ASSERT_EQ(2u, reports.size());
    EXPECT_NE(std::string::npos, reports[1].find("Status: 0, Token: 77")) << reports[1];
    EXPECT_EQ(1, doc.GetUndoState()->m_listDeletedNoteCopies.GetCount());
    delete pNote;
}

TEST_F(TransactionTest, AnObjectChangedAndThenDeletedInOneCommandIsNotReachedWhenItEnds)
{
    CWaypoint* pWaypoint = AddWaypoint(_T("A"));
    const int64_t nId = pWaypoint->GetId();
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, command.GetToken());
        pWaypoint->SetDepth(&doc, command.GetToken(), 9.0);
        doc.UndoPointDeleteWaypoint(__LINE__, pWaypoint, command.GetToken());
        // The rows and the list have to give up the waypoint before it is freed, or they would
        // hold a dangling pointer. All this happens inside the command, whose end must then not
        // touch the waypoint to clear its mark.
        pWaypoint->SetMarked(true);
        doc.WaypointCompactFilteredArray(1);
        doc.m_pWaypointList->RemoveAt(doc.m_pWaypointList->Find(pWaypoint));
        delete pWaypoint;
    }
    ASSERT_EQ(1u, reports.size()) << "the second record is reported";
    doc.OnUndo();
    // Looked up by id, as undo puts back a new object and the old pointer is dead. Its depth is
    // 1e25, not 9.0: undo returns to the state before the first change in the command.
    CWaypoint* pBack = doc.WaypointGetById(nId);
    ASSERT_NE(nullptr, pBack);
    EXPECT_EQ(1e25, pBack->m_dDepth);
    EXPECT_EQ(0, pBack->GetUndoMark());
}

TEST_F(TransactionTest, UndoRecordReportsNameTheCommandOrTheLastOne)
{
    const struct
    {
        int nCommand;
        const char* expected;
    } cases[] = {
        {-1, "An error occurred while undoing the last command.\r\nCommand: -1, Line: 10.20, Status: 4, Token: 7"},
        {4990,
         "An undo error occurred in the Edit Waypoint command.\r\nCommand: 4990, Line: 10.20, Status: 4, Token: 7"},
        {61234, "An undo error occurred in the last command.\r\nCommand: 61234, Line: 10.20, Status: 4, Token: 7"},
    };
    for (const auto& c : cases) {
        reports.clear();
        doc.ReportUndoRecordError(10, 20, 4, c.nCommand, 7);
        ASSERT_EQ(1u, reports.size()) << c.nCommand;
        EXPECT_NE(std::string::npos, reports[0].find(c.expected)) << reports[0];
    }
}

TEST_F(TransactionTest, AGeocacheChangedTwiceIsCopiedOnce)
{
    auto* pCache = new CGeocache(1.0, 2.0, 1e25, 1e25, nullptr);
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.GeocacheAdd(pCache, command.GetToken());
    }
    CCommandTransaction command(&doc, kTestCommand);
    doc.UndoPointModifyGeocache(__LINE__, pCache, command.GetToken());
    // Unlike a waypoint, a geocache recorded again in the same command gives neither a report nor
    // a second copy.
    doc.UndoPointModifyGeocache(__LINE__, pCache, command.GetToken());
    EXPECT_EQ(1, doc.GetUndoState()->m_listModifiedGeocacheCopies.GetCount());
    // Recording alone stamps the geocache with the command's time; no setter is called here.
    EXPECT_EQ(doc.GetCommandTime(command.GetToken()), pCache->GetModifiedTime());
    EXPECT_TRUE(reports.empty());
}

TEST_F(TransactionTest, TheLastCommandIsShownInTheListOnlyWhenItAddedOneKind)
{
    // Asks for the entries from number 1 until one is refused, and stops at 5 so that the loop is
    // bounded.
    const auto helpCount = [this] {
        int n = 0;
        CString strText;
        while (n < 5 && app.GetMessageLog().GetLastCommandHelpMenu(n + 1, strText))
            ++n;
        return n;
    };
    AddWaypoint(_T("A"));
    const int nBefore = helpCount();
    doc.ViewLastCommandInList(0);
    EXPECT_EQ(nBefore + 1, helpCount());
    CString strText;
    // Entry 1 is the one just added, so the numbering starts at the newest.
    app.GetMessageLog().GetLastCommandHelpMenu(1, strText);
    EXPECT_NE(std::string::npos, U8(strText).find("View in List")) << U8(strText);

    CWaypoint* a = NewWaypoint(_T("B"), 1, 2);
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.WaypointAdd(__LINE__, a, command.GetToken());
        doc.RouteAdd(__LINE__, NewRoute(_T("R"), {a}), command.GetToken(), FALSE);
    }
    // The command added a waypoint and a route. With two kinds there is no single list to show, so
    // the flag is off.
    EXPECT_FALSE(doc.m_bViewLastCommandInList);
}

} // namespace
