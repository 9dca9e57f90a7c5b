// The Delete command: the description and the question, who is asked, the records a cascade
// leaves, the hints of the geocache rows, the progress of large shape deletes and the
// deletion of selected track and shape points.

#include "DocumentTestSupport.h"

#include "controls/DlgGenericMessage.h"
#include "win/WinInput.h"

namespace {

// Answers the delete question in place of a user and keeps what was asked. A test sets the answer,
// runs a delete and then looks at the questions, the document and the undo steps.
class DeleteCommandTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The answer is read when the question comes up, so a test can change it between two
        // deletes.
        app.answerDialog = [this](CDialog& dlg) -> INT_PTR {
            auto* pQuestion = dynamic_cast<CDlgGenericQuestion*>(&dlg);
            // Any other dialog is cancelled and not recorded, so the questions list holds delete
            // questions only.
            if (pQuestion == nullptr)
                return IDCANCEL;
            questions.push_back(U8(pQuestion->m_strQuestion));
            questionHelp.push_back(U8(pQuestion->GetHelpPage()));
            return answer;
        };
    }

    // Adds the objects in a command of their own, as reading a file does.
    template <class Add>
    void Read(Add add)
    {
        // The command ends with this function, so the added objects form a finished undo step
        // before the test deletes any of them.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        add(command.GetToken());
    }

    // A selection is held as two distances along the line, not as point numbers, so the numbers
    // are turned into distances here. With nFirst equal to nLast both distances are the same, and
    // that one point is selected.
    static void SelectPoints(CTrackShapeBase* pLine, int nFirst, int nLast)
    {
        // The returned length is dropped: the call is made for its effect on the points, whose
        // cumulative distances are read next.
        pLine->GetLength();
        pLine->SetSelectionStartAndEnd(__LINE__, pLine->GetPoint(__LINE__, nFirst)->GetCumulativeDistance(),
                                       pLine->GetPoint(__LINE__, nLast)->GetCumulativeDistance(), false);
    }

    INT_PTR answer = IDOK;
    std::vector<std::string> questions;
    std::vector<std::string> questionHelp;
};

// Sends a real key event, because the delete looks at the state of the keyboard. Each press needs
// its release, or later deletes would see Shift held and ask nothing.
void PressShift(bool bDown)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_SHIFT;
    input.ki.dwFlags = bDown ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof(input));
}

TEST_F(DeleteCommandTest, TheDescriptionCountsEachKindInOrderWithItsWord)
{
    CWaypoint* pLoose[3] = {NewWaypoint(_T("W1"), 1, 1), NewWaypoint(_T("W2"), 1, 2), NewWaypoint(_T("W3"), 1, 3)};
    CTrack* pTrack = NewTrack(_T("T"), {0.0, 0.01, 0.02});
    CShape* pShape = NewShape(_T("S"), {0.0, 0.01, 0.02});
    CShape* pOtherShape = NewShape(_T("S2"), {0.0, 0.01});
    Read([&](int t) {
        for (CWaypoint* p : pLoose)
            doc.WaypointAdd(__LINE__, p, t);
        // W1 and W3 become route waypoints here while W2 stays loose, which gives the first case
        // its "1 waypoint, 2 route waypoints".
        doc.RouteAdd(__LINE__, NewRoute(_T("R"), {pLoose[2], pLoose[0]}), t, FALSE);
        doc.TrackAdd(__LINE__, pTrack, t, FALSE);
        doc.ShapeAdd(__LINE__, pShape, t, FALSE);
        doc.ShapeAdd(__LINE__, pOtherShape, t, FALSE);
    });
    // These are never added to the document. The description counts what is in the lists it is
    // given.
    CPhoto photo1(_T("/p1.jpg")), photo2(_T("/p2.jpg"));
    CNote note(1, 1);
    CGeocache cache(1, 1, 1e25, 1e25, nullptr);
    // One track point and two shape points are selected, the numbers the third case expects.
    SelectPoints(pTrack, 1, 1);
    SelectPoints(pShape, 0, 1);

    CWaypointList threeWaypoints, oneLoose;
    threeWaypoints.AddTail(pLoose[0]);
    threeWaypoints.AddTail(pLoose[1]);
    threeWaypoints.AddTail(pLoose[2]);
    oneLoose.AddTail(pLoose[1]);
    CRouteList routes;
    routes.AddTail(doc.m_pRouteList->GetHead());
    CTrackList tracks;
    tracks.AddTail(pTrack);
    CShapeList shapes;
    // The same shape twice counts as 2: the entries of the list are counted, not different
    // objects.
    shapes.AddTail(pOtherShape);
    shapes.AddTail(pOtherShape);
    CShapeList shapePoints;
    shapePoints.AddTail(pShape);
    CNoteList notes;
    notes.AddTail(&note);
    CPhotoList photos;
    photos.AddTail(&photo1);
    photos.AddTail(&photo2);
    CGeocacheList caches;
    caches.AddTail(&cache);

    // The pointers stand in the order of the arguments, and null leaves a kind out. The fourth
    // case passes one track both as a whole and for its points, and the points are then not
    // counted.
    const struct
    {
        const char* name;
        CWaypointList* pWaypoints;
        CRouteList* pRoutes;
        CTrackList* pTracks;
        CShapeList* pShapes;
        CNoteList* pNotes;
        CPhotoList* pPhotos;
        CGeocacheList* pGeocaches;
        CTrackList* pTrackPoints;
        CShapeList* pShapePoints;
        const char* expected;
    } cases[] = {
        {"route waypoints after the others", &threeWaypoints, nullptr, &tracks, nullptr, nullptr, nullptr, nullptr,
         nullptr, nullptr, "1 waypoint, 2 route waypoints, 1 track"},
        {"every kind in its place", &oneLoose, &routes, nullptr, &shapes, &notes, &photos, &caches, nullptr, nullptr,
         "1 waypoint, 1 route, 2 shapes, 1 note, 2 photos, 1 geocache"},
        {"selected points after the shapes", nullptr, nullptr, nullptr, &shapes, &notes, nullptr, nullptr, &tracks,
         &shapePoints, "2 shapes, 1 track point, 2 shape points, 1 note"},
        {"a line that goes whole is not counted by its points", nullptr, nullptr, &tracks, nullptr, nullptr, nullptr,
         nullptr, &tracks, nullptr, "1 track"},
        {"nothing", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // The old text has to be replaced and not added to, even in the last case, where the
        // result is empty.
        CString strText = _T("stale");
        doc.GetDeleteDescription(strText, c.pWaypoints, c.pRoutes, c.pTracks, c.pShapes, c.pNotes, c.pPhotos,
                                 c.pGeocaches, c.pTrackPoints, c.pShapePoints);
        EXPECT_EQ(c.expected, U8(strText)) << c.name;
    }
}

TEST_F(DeleteCommandTest, DeleteAsksUnlessShiftIsHeldAndCutNeverAsks)
{
    CWaypoint* pKept = NewWaypoint(_T("K"), 2, 2);
    CTrack* pTrack = NewTrack(_T("T"), {0.0, 0.01, 0.02});
    Read([&](int t) {
        doc.WaypointAdd(__LINE__, pKept, t);
        doc.TrackAdd(__LINE__, pTrack, t, FALSE);
    });
    const INT_PTR nSteps = doc.GetUndoList().GetCount();
    CWaypointList waypoints;

    // Declined: nothing happens, not even an empty step.
    answer = IDCANCEL;
    waypoints.AddTail(pKept);
    // The last but one argument asks for the question. The last is the command that the delete
    // opens for itself; other tests pass 0 to work inside a command that is already open.
    EXPECT_FALSE(doc.DeleteObjects(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   TRUE, 5002));
    ASSERT_EQ(std::vector<std::string>{"Are you sure you want to delete 1 waypoint?"}, questions);
    // The help page receives the same description that the question contains.
    EXPECT_EQ("cmd-delete.asp?reason=1 waypoint", questionHelp.back());
    EXPECT_EQ(pKept, doc.WaypointGetById(pKept->GetId()));
    EXPECT_EQ(nSteps, doc.GetUndoList().GetCount());

    // Nothing to delete asks nothing and counts as declined.
    waypoints.RemoveAll();
    EXPECT_FALSE(doc.DeleteObjects(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                   TRUE, 5002));
    EXPECT_EQ(1u, questions.size());

    // Only selected points: asked about them, and they go.
    answer = IDOK;
    // The last of the three points, so two are left and the track itself stays in the document.
    SelectPoints(pTrack, 2, 2);
    CTrackList trackPoints;
    trackPoints.AddTail(pTrack);
    EXPECT_TRUE(doc.DeleteObjects(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &trackPoints, nullptr,
                                  TRUE, 4697));
    EXPECT_EQ("Are you sure you want to delete 1 track point?", questions.back());
    EXPECT_EQ(2, pTrack->GetPointCount());

    // Cut and Delete with Shift held go ahead without a question.
    waypoints.AddTail(pKept);
    // The id is taken before the delete, as the object must not be touched after it.
    const int64_t nKept = pKept->GetId();
    PressShift(true);
    // The state is read while the key is down but asserted only after the release. A failed
    // assertion leaves the test at once and would otherwise leave Shift pressed.
    const bool bShiftSeen = GetKeyState(VK_SHIFT) < 0;
    // The question is still requested here, and only the held key suppresses it, so the number of
    // questions stays at 2.
    EXPECT_TRUE(doc.DeleteObjects(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  TRUE, 5002));
    PressShift(false);
    ASSERT_TRUE(bShiftSeen);
    EXPECT_EQ(2u, questions.size());
    EXPECT_EQ(nullptr, doc.WaypointGetById(nKept));

    CTrackList tracks;
    tracks.AddTail(pTrack);
    // A cut passes FALSE and is not asked about even with Shift released.
    EXPECT_TRUE(doc.DeleteObjects(nullptr, nullptr, &tracks, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  FALSE, 4964));
    EXPECT_EQ(2u, questions.size());
    EXPECT_EQ(0, doc.TrackGetCount());
    EXPECT_TRUE(reports.empty());
}

// A cache that the command deletes is never recorded as modified, even when a route through
// it goes first and a photo linked to it goes in the same command; one Undo links all of
// it again on both sides.
TEST_F(DeleteCommandTest, ADeletedCacheHasOnlyItsDeletionRecordAndComesBackWithItsLinks)
{
    CWaypoint* pStop = NewWaypoint(_T("W"), 1, 1);
    auto* pCache = new CGeocache(1.0, 1.01, 1e25, 1e25, nullptr);
    pCache->m_nCacheId = 77;
    auto* pPhoto = new CPhoto(_T("/cache.jpg"));
    Read([&](int t) {
        doc.WaypointAdd(__LINE__, pStop, t);
        doc.GeocacheAdd(pCache, t);
        // The cache lies between two visits to the same waypoint, so the route has three legs over
        // two objects.
        doc.RouteAdd(__LINE__, NewRoute(_T("R"), {pStop, pCache, pStop}), t, FALSE);
        doc.PhotoAdd(__LINE__, pPhoto, t);
    });
    // The photo and the cache each hold the id of the other, so both sides are set. This happens
    // without a document or token and leaves no undo record of its own.
    pPhoto->SetWaypointId(pCache->GetId(), nullptr, 0);
    pCache->ChangePhotoReferences().push_back(pPhoto->GetId());
    // The ids are kept because the objects are deleted below and have to be looked up again after
    // the Undo.
    const int64_t nCache = pCache->GetId(), nPhoto = pPhoto->GetId(), nStop = pStop->GetId();
    const int64_t nRoute = doc.m_pRouteList->GetHead()->GetId();

    CWaypointList waypoints;
    waypoints.AddTail(pStop);
    CPhotoList photos;
    photos.AddTail(pPhoto);
    CGeocacheList caches;
    caches.AddTail(pCache);
    // The route is not in any list. Deleting the stop takes away its first and third legs and
    // would leave only the cache, so the route goes too and counts as deleted, not as modified.
    EXPECT_TRUE(doc.DeleteObjects(&waypoints, nullptr, nullptr, nullptr, nullptr, &photos, &caches, nullptr, nullptr,
                                  FALSE, 4696));
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_TRUE(app.commandErrors.empty());
    // The newest step is at the head of the undo list.
    const CUndoState* pStep = doc.GetUndoList().GetHead();
    EXPECT_EQ(1, pStep->m_listDeletedGeocacheCopies.GetCount());
    EXPECT_EQ(0, pStep->m_listModifiedGeocacheCopies.GetCount());
    EXPECT_EQ(1, pStep->m_listDeletedRouteCopies.GetCount());
    EXPECT_EQ(0, pStep->m_listModifiedRouteCopies.GetCount());
    EXPECT_EQ(nullptr, doc.RouteGetById(nRoute));

    doc.OnUndo();
    // Everything is looked up again by id; the pointers from before the delete are not used any
    // more.
    CGeocache* pBack = doc.GeocacheGetById(nCache);
    CPhoto* pPhotoBack = doc.PhotoGetById(nPhoto);
    CRoute* pRoute = doc.RouteGetById(nRoute);
    ASSERT_NE(nullptr, pBack);
    ASSERT_NE(nullptr, pPhotoBack);
    ASSERT_NE(nullptr, pRoute);
    EXPECT_EQ(nCache, pPhotoBack->GetWaypointId());
    EXPECT_EQ(std::vector<int64_t>{nPhoto}, pBack->GetPhotoReferences());
    EXPECT_EQ(std::vector<int64_t>{nRoute}, pBack->GetRouteReferences());
    ASSERT_EQ(3, pRoute->GetLegCount());
    EXPECT_EQ(nStop, pRoute->GetLeg(0)->GetWaypointId());
    EXPECT_EQ(nCache, pRoute->GetLeg(1)->GetWaypointId());
    EXPECT_EQ(nStop, pRoute->GetLeg(2)->GetWaypointId());
    // There is one reference for each leg, not for each route: the stop is used by legs 0 and 2 of
    // the same route, so it has two, while the cache has one.
    EXPECT_EQ(2u, doc.WaypointGetById(nStop)->GetRouteReferences().size());
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(DeleteCommandTest, CacheRowsAreAnnouncedOnlyWhenTheListShowedThem)
{
    auto* pShown = new CGeocache(1, 1, 1e25, 1e25, nullptr);
    auto* pHidden = new CGeocache(2, 2, 1e25, 1e25, nullptr);
    pShown->m_nCacheId = 1;
    pHidden->m_nCacheId = 2;
    Read([&](int t) {
        doc.GeocacheAdd(pShown, t);
        doc.GeocacheAdd(pHidden, t);
    });
    CGeocacheArray onlyShown;
    onlyShown.Add(pShown);
    // Both caches stay in the document, but only one is in the list on show.
    doc.GeocacheCreateFilteredArray(onlyShown);

    const struct
    {
        CGeocache* pCache;
        // The hints are compared in order. 16 comes with either delete, while 26, 27 and 28 come
        // before it only for the cache that the list showed.
        std::vector<int> hints;
    } cases[] = {{pHidden, {16}}, {pShown, {26, 27, 28, 16}}};
    for (const auto& c : cases) {
        CGeocacheList caches;
        caches.AddTail(c.pCache);
        // Clears the hints of the adds and of the previous case, so only those of this delete are
        // compared.
        view.hints.clear();
        doc.DeleteObjects(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &caches, nullptr, nullptr, FALSE, 5536);
        EXPECT_EQ(c.hints, view.hints);
    }
    EXPECT_EQ(0, doc.GeocacheGetCount());
}

TEST_F(DeleteCommandTest, OnlyLargeShapeDeletesShowProgress)
{
    // 49 shapes must show no progress and 100 must. Where the limit lies between them is not
    // settled here. The small delete runs first, so a bar from the large one cannot be mistaken
    // for its own.
    for (int nShapes : {49, 100}) {
        CShapeList shapes;
        Read([&](int t) {
            for (int i = 0; i < nShapes; ++i) {
                CShape* pShape = NewShape(_T("S"), {0.0, 0.01});
                doc.ShapeAdd(__LINE__, pShape, t, FALSE);
                shapes.AddTail(pShape);
            }
        });
        CCommandTransaction command(&doc, kTestCommand);
        doc.ShapeDeleteList(&shapes, command.GetToken(), TRUE);
        // Checked while the command is still open, as it ends only with this turn of the loop.
        EXPECT_EQ(nShapes >= 100, doc.m_pProgressBar != nullptr) << nShapes;
    }
    EXPECT_EQ(0, doc.ShapeGetCount());
}

// A track just drawn in the open command and deleted in it, as the drawing tools do with one
// that ended too short, leaves no record at all.
TEST_F(DeleteCommandTest, ALineAddedAndDeletedInOneCommandLeavesNoRecord)
{
    {
        CCommandTransaction command(&doc, kTestCommand);
        CTrack* pDrawn = NewTrack(_T("Drawn"), {0.0, 0.01});
        doc.TrackAdd(__LINE__, pDrawn, command.GetToken(), FALSE);
        // Both points of the line are selected, so a delete of its points leaves nothing and the
        // track itself goes.
        SelectPoints(pDrawn, 0, 1);
        CTrackList drawn;
        drawn.AddTail(pDrawn);
        // 0 joins the command opened above, so the add and the delete meet in one undo state and
        // can cancel each other out.
        EXPECT_TRUE(doc.DeleteObjects(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &drawn, nullptr,
                                      FALSE, 0));
        EXPECT_EQ(0, doc.TrackGetCount());
    }
    // The command still leaves a step behind, but one that records neither an added nor a deleted
    // track.
    const CUndoState* pStep = doc.GetUndoList().GetHead();
    EXPECT_TRUE(pStep->m_listAddedTrackGUIDs.IsEmpty());
    EXPECT_TRUE(pStep->m_listDeletedTrackCopies.IsEmpty());
    // Undo has no track to remove and Redo none to bring back, so the count stays at 0 and nothing
    // is reported.
    doc.OnUndo();
    doc.OnRedo();
    EXPECT_EQ(0, doc.TrackGetCount());
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// As a command that makes a waypoint and takes it back again: Undo and Redo of the step then
// find nothing of it.
TEST_F(DeleteCommandTest, AWaypointAddedAndDeletedInOneCommandLeavesNoRecord)
{
    CWaypoint* pKept = NewWaypoint(_T("Kept"), 2, 2);
    {
        CCommandTransaction command(&doc, kTestCommand);
        // Stays in the document, to show that only the record of the other waypoint is dropped and
        // not the whole step.
        doc.WaypointAdd(__LINE__, pKept, command.GetToken());
        CWaypoint* pMade = NewWaypoint(_T("Made"), 1, 1);
        doc.WaypointAdd(__LINE__, pMade, command.GetToken());
        CWaypointList made;
        made.AddTail(pMade);
        EXPECT_TRUE(
            doc.DeleteObjects(&made, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, 0));
        EXPECT_EQ(1, doc.WaypointGetCount());
    }
    const CUndoState* pStep = doc.GetUndoList().GetHead();
    // Two waypoints were added in this command, and only the one that is still there keeps its
    // record.
    EXPECT_EQ(1, pStep->m_listAddedWaypointGUIDs.GetCount());
    EXPECT_TRUE(pStep->m_listDeletedWaypointCopies.IsEmpty());
    doc.OnUndo();
    EXPECT_EQ(0, doc.WaypointGetCount());
    // Redo brings back the kept waypoint alone. A leftover record of the other would make the
    // count 2 or cause a report.
    doc.OnRedo();
    EXPECT_EQ(1, doc.WaypointGetCount());
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(DeleteCommandTest, PointsOfAShapeGoAndASegmentLeftEmptyGoesWithThem)
{
    CShape* pShape = NewShape(_T("S"), {0.0, 0.01});
    Read([&](int t) { doc.ShapeAdd(__LINE__, pShape, t, FALSE); });
    {
        CCommandTransaction command(&doc, kTestCommand);
        CString strError;
        // The flag after the point starts a new segment. The points at 0.02 and 0.04 start one and
        // the point at 0.03 joins the one before, so the segments hold 2, 2 and 1 points.
        pShape->AddPoint(&doc, 0, new CShapepoint(pShape, 1.0, 0.02, 1e25), true, 0, false, strError);
        pShape->AddPoint(&doc, 0, new CShapepoint(pShape, 1.0, 0.03, 1e25), false, 0, false, strError);
        pShape->AddPoint(&doc, 0, new CShapepoint(pShape, 1.0, 0.04, 1e25), true, 0, false, strError);
    }
    ASSERT_EQ(3, pShape->GetSegmentCount());
    ASSERT_EQ(5, pShape->GetPointCount());
    // Points 1 to 3 are the second point of the first segment and both points of the middle one.
    // The middle segment is left empty, while the other two keep one point each, at 0.0 and 0.04.
    SelectPoints(pShape, 1, 3);
    CShapeList shapes;
    shapes.AddTail(pShape);
    EXPECT_TRUE(doc.DeleteObjects(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &shapes,
                                  FALSE, 4697));
    ASSERT_EQ(2, pShape->GetSegmentCount());
    ASSERT_EQ(2, pShape->GetPointCount());
    EXPECT_EQ(0.0, pShape->GetPoint(__LINE__, 0)->m_dLongitude);
    EXPECT_EQ(0.04, pShape->GetPoint(__LINE__, 1)->m_dLongitude);
    // A negative start means that nothing is selected.
    EXPECT_LT(pShape->GetSelectionStart(), 0.0) << "the selection went with its points";
    // Three points went, but the shape is copied once for the whole command.
    EXPECT_EQ(1, doc.GetUndoList().GetHead()->m_listModifiedShapeCopies.GetCount());
    doc.OnUndo();
    // The Undo puts the points back into the same object, so pShape can still be used here.
    EXPECT_EQ(5, pShape->GetPointCount());
    EXPECT_EQ(3, pShape->GetSegmentCount());
}

TEST_F(DeleteCommandTest, DeletingInsideTheCallersCommandNeedsAnOpenCommand)
{
    CWaypoint* pWaypoint = NewWaypoint(_T("W"), 1, 1);
    Read([&](int t) { doc.WaypointAdd(__LINE__, pWaypoint, t); });
    const int64_t nWaypoint = pWaypoint->GetId();
    CWaypointList waypoints;
    waypoints.AddTail(pWaypoint);
    // With 0 and no open command the check fails before anything is changed: the waypoint is still
    // there and no command has been opened.
    EXPECT_TRUE(FailsInternalCheck([&] {
        doc.DeleteObjects(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE, 0);
    }));
    EXPECT_EQ(pWaypoint, doc.WaypointGetById(nWaypoint));
    EXPECT_EQ(-1, doc.GetOpenCommand());
}

// A delete that fails half-way closes its command: what it deleted before stays recorded, one
// Undo brings it back, and the next command starts without a report of an open one.
TEST_F(DeleteCommandTest, AFailedDeleteClosesItsCommandAndKeepsWhatItRecorded)
{
    CWaypoint* pWaypoint = NewWaypoint(_T("W"), 1, 1);
    Read([&](int t) { doc.WaypointAdd(__LINE__, pWaypoint, t); });
    const int64_t nWaypoint = pWaypoint->GetId();
    CTerraDoc other;
    // The route belongs to another document, so this one cannot delete it. It is a local object,
    // and the failing delete must leave it to this function.
    CRoute foreign(&other, _T("Elsewhere"), CString(), CString(), _T("Elsewhere"));
    CWaypointList waypoints;
    waypoints.AddTail(pWaypoint);
    CRouteList routes;
    routes.AddTail(&foreign);
    EXPECT_TRUE(FailsInternalCheck([&] {
        doc.DeleteObjects(&waypoints, &routes, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
                          4824);
    }));
    EXPECT_EQ(-1, doc.GetOpenCommand());
    // The waypoints are dealt with before the routes, so the waypoint was already gone when the
    // route failed.
    EXPECT_EQ(nullptr, doc.WaypointGetById(nWaypoint));
    // The failure may have left reports of its own, so the number is compared below instead of
    // expecting none.
    const size_t nReports = reports.size();

    {
        // Opened and closed at once: if the failed delete had left its command open, opening this
        // one would add a report.
        CCommandTransaction command(&doc, kTestCommand);
    }
    EXPECT_EQ(nReports, reports.size()) << "no command was left open";
    // Two calls, because the empty command above has left a step of its own: the first takes that
    // back and the second takes back the failed delete. A third would undo the reading of the
    // waypoint.
    doc.OnUndo();
    doc.OnUndo();
    ASSERT_NE(nullptr, doc.WaypointGetById(nWaypoint));
    // The waypoint comes back without the mark of an object added in the current command.
    EXPECT_EQ(0, doc.WaypointGetById(nWaypoint)->GetUndoMark());
}

} // namespace
