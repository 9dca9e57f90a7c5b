// The Edit command (one kind per command, dialog by dialog, one undo step), the quick edits
// of one column of the waypoint, route and track lists, and the document's bounds.

#include "DocumentTestSupport.h"
#include "ScriptedEditDialogs.h"

#include "foundation/Preferences.h"
#include "receivers/GPS.h"
#include "styles/RouteStyle.h"
#include "styles/WaypointStyle.h"

#include <functional>

namespace {

// Fills a small document with objects of several kinds, runs the edit commands on them and then
// reads the newest undo step to see what was recorded. Scripted dialogs take the user's place:
// they note each object they are shown, return prepared answers and can change the object or
// throw. The quick edits work without a dialog and set one column for a whole list. The last tests
// ask for the box around the document or around what the newest command added. The set-up is a
// command of its own, so each test's steps lie on top of it in the undo list.
constexpr int kColumnLabel = 0;
// The same numbers select the column in waypoints, routes and tracks.
constexpr int kColumnType = 1;
constexpr int kColumnDescription = 2;
constexpr int kColumnName = 3;

// A receiver whose names are the long names in capitals.
class CCapitalsGPS : public CGPS
{
public:
    CCapitalsGPS() : CGPS(nullptr) {}
    // Copies before changing the case, so the name passed in stays as it was.
    void ConvertWaypointName(CString& strOut, const CString& strName) override
    {
        strOut = strName;
        strOut.MakeUpper();
    }
    void ConvertComment(CString& strOut, const CString& strComment) override { strOut = strComment; }
    void ConvertTrackName(CString& strOut, const CString& strName) override { ConvertWaypointName(strOut, strName); }
};

// The document owns the objects behind these pointers once they are added, so the tests do not
// delete them. A test that removes one by hand has to take it out of the document's lists first.
class EditCommandsTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // One command covers the whole set-up. It ends with this function, so a test starts with
        // no command open.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        const int t = command.GetToken();
        for (int i = 0; i < 5; ++i) {
            CString strLabel;
            strLabel.Format(_T("W%d"), i + 1);
            // The waypoints go north in steps of 0.01 degrees, from W1 at 45.00 to W5 at 45.04.
            w[i] = NewWaypoint(strLabel, 45.0 + i * 0.01, 7.0);
            doc.WaypointAdd(__LINE__, w[i], t);
        }
        open = NewRoute(_T("Open"), {w[0], w[1]});
        area = NewRoute(_T("Area"), {w[0], w[1], w[2]});
        // The route is not in the document yet, so the type is set without a document or a
        // command. "Filled" has no effect until a test adds a style of that name.
        area->SetStr(nullptr, 0, kColumnType, _T("Filled"));
        // A filled route with a single stop, the case that has nothing to close.
        single = NewRoute(_T("Single"), {w[3]});
        single->SetStr(nullptr, 0, kColumnType, _T("Filled"));
        for (CRoute* pRoute : {open, area, single})
            doc.RouteAdd(__LINE__, pRoute, t, FALSE);
        track = NewTrack(_T("T"), {0.0, 0.01});
        doc.TrackAdd(__LINE__, track, t, FALSE);
        cache = new CGeocache(45.5, 7.5, 1e25, 1e25, nullptr);
        doc.GeocacheAdd(cache, t);
        // The three photos share one path, so only their pointers tell them apart.
        for (int i = 0; i < 3; ++i) {
            photo[i] = new CPhoto(_T("/photos/p.jpg"));
            doc.PhotoAdd(__LINE__, photo[i], t);
        }
        shape = NewShape(_T("S"), {0.0, 0.01});
        doc.ShapeAdd(__LINE__, shape, t, FALSE);
    }
    void TearDown() override
    {
        // One test lets this point at a local receiver, which is already gone by now. It is
        // cleared before the base class takes the application down.
        app.m_pGPS = nullptr;
        DocumentTest::TearDown();
    }
    // The newest undo step. The undo list must not be empty, and the reference should be fetched
    // again after each command or undo, because the head changes.
    const CUndoState& Step() { return *doc.GetUndoList().GetHead(); }
    std::string StepName() { return Name(Step().m_strCommandName); }
    // Appends the objects and returns the list's address, so that a call can fill its argument in
    // place. It does not clear the list first, and the list has to outlive the call.
    template <class TObject>
    static CTypedPtrList<CPtrList, TObject*>* Fill(CTypedPtrList<CPtrList, TObject*>& list,
                                                   std::initializer_list<TObject*> objects)
    {
        for (TObject* pObject : objects)
            list.AddTail(pObject);
        return &list;
    }

    CScriptedEditDialogs dialogs;
    CWaypoint* w[5] = {};
    CRoute* open = nullptr;
    CRoute* area = nullptr;
    CRoute* single = nullptr;
    CTrack* track = nullptr;
    CGeocache* cache = nullptr;
    CPhoto* photo[3] = {};
    CShape* shape = nullptr;
};

TEST_F(EditCommandsTest, OneKindIsEditedInOneCommand)
{
    // Each row gives the objects whose dialogs must appear, in order, and the name of the undo
    // step. When several kinds are passed only one is edited: geocaches go before waypoints, and
    // waypoints before routes. A geocache edit still bears the name "Edit Waypoint".
    const struct
    {
        const char* name;
        std::function<BOOL()> edit;
        std::vector<const void*> shown;
        const char* stepName;
    } cases[] = {
        {"waypoints before routes",
         [&] {
             CWaypointList waypoints;
             CRouteList routes;
             return doc.EditObjects(Fill(waypoints, {w[0], w[1]}), Fill(routes, {open}), nullptr, nullptr, nullptr,
                                    nullptr, nullptr, 4990);
         },
         {w[0], w[1]},
         "Edit Waypoint"},
        {"geocaches before waypoints",
         [&] {
             CWaypointList waypoints;
             CGeocacheList geocaches;
             return doc.EditObjects(Fill(waypoints, {w[0]}), nullptr, nullptr, nullptr, nullptr, nullptr,
                                    Fill(geocaches, {cache}), 4990);
         },
         {cache},
         "Edit Waypoint"},
        {"tracks",
         [&] {
             CTrackList tracks;
             return doc.EditObjects(nullptr, nullptr, Fill(tracks, {track}), nullptr, nullptr, nullptr, nullptr, 4922);
         },
         {track},
         "Edit Track"},
        {"two photos",
         [&] {
             CPhotoList photos;
             return doc.EditObjects(nullptr, nullptr, nullptr, nullptr, nullptr, Fill(photos, {photo[0], photo[1]}),
                                    nullptr, 4815);
         },
         {photo[0], photo[1]},
         "Edit Photos"},
        {"three photos open no dialog",
         [&] {
             CPhotoList photos;
             return doc.EditObjects(nullptr, nullptr, nullptr, nullptr, nullptr,
                                    Fill(photos, {photo[0], photo[1], photo[2]}), nullptr, 4815);
         },
         {},
         "Edit Photos"},
        {"shapes are not edited",
         [&] {
             CShapeList shapes;
             return doc.EditObjects(nullptr, nullptr, nullptr, Fill(shapes, {shape}), nullptr, nullptr, nullptr, 4698);
         },
         {},
         "Edit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialogs add to this list from call to call, so each row starts with an empty one.
        dialogs.shown.clear();
        const INT_PTR nSteps = doc.GetUndoList().GetCount();
        // TRUE also in the rows that show no dialog; they still leave a step, with nothing
        // recorded in it.
        EXPECT_TRUE(c.edit());
        EXPECT_EQ(c.shown, dialogs.shown);
        EXPECT_EQ(nSteps + 1, doc.GetUndoList().GetCount());
        EXPECT_EQ(c.stepName, StepName());
        EXPECT_EQ(-1, doc.GetOpenCommand());
        // Each shown object was recorded before its dialog, and nothing else.
        const INT_PTR nRecorded = Step().m_listModifiedWaypoints.GetCount() + Step().m_listModifiedRoutes.GetCount() +
                                  Step().m_listModifiedTracks.GetCount() + Step().m_listModifiedPhotos.GetCount() +
                                  Step().m_listModifiedGeocaches.GetCount() + Step().m_listModifiedShapes.GetCount();
        EXPECT_EQ(static_cast<INT_PTR>(c.shown.size()), nRecorded);
    }
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(app.commandErrors.empty());
}

TEST_F(EditCommandsTest, ACancelledDialogEndsTheWalkAndKeepsTheEarlierEdits)
{
    // The answers are used in order: OK for W1, Cancel for W2. W3 to W5 are never shown.
    dialogs.answers = {IDOK, IDCANCEL};
    // The change is made with the token of the open command, so it belongs to that step and Undo
    // can take it back.
    dialogs.onWaypoint = [&](CWaypoint* pWaypoint, int nToken) {
        if (pWaypoint == w[0])
            pWaypoint->SetStr(&doc, nToken, kColumnDescription, _T("edited"));
    };
    CWaypointList waypoints;
    // The counter is kept in the settings and may hold any value from before, so only the
    // difference is tested. It rises by one for the command, however many objects were shown.
    const int nEdits = GetSettingInt(_T("Stats"), _T("Edit"), 0);
    // Still TRUE after the cancel, since W1 had been edited by then.
    EXPECT_TRUE(doc.EditObjects(Fill(waypoints, {w[0], w[1], w[2], w[3], w[4]}), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 4990));
    EXPECT_EQ((std::vector<const void*>{w[0], w[1]}), dialogs.shown);
    EXPECT_EQ(2, Step().m_listModifiedWaypoints.GetCount()) << "the cancelled one was recorded too";
    EXPECT_EQ("edited", Name(w[0]->m_strDescription));
    EXPECT_EQ(nEdits + 1, GetSettingInt(_T("Stats"), _T("Edit"), 0));
    doc.OnUndo();
    EXPECT_EQ("", Name(w[0]->m_strDescription));

    // Cancelling the first dialog edits nothing.
    dialogs.shown.clear();
    dialogs.answers = {IDCANCEL};
    CWaypointList first;
    EXPECT_FALSE(doc.EditObjects(Fill(first, {w[2]}), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 4990));
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditCommandsTest, AFilledRouteOfTwoLegsOrMoreIsClosedAfterItsDialog)
{
    // Gives the type set on two of the routes in SetUp a fill. The route named "Open" has no type
    // and so does not get it.
    auto* pStyle = new CRouteStyle();
    pStyle->SetName(_T("Filled"));
    pStyle->SetFillPattern(1);
    ASSERT_TRUE(doc.AddRouteStyle(pStyle));
    CRouteList routes;
    EXPECT_TRUE(doc.EditObjects(nullptr, Fill(routes, {open, area, single}), nullptr, nullptr, nullptr, nullptr,
                                nullptr, 4802));
    EXPECT_EQ(2, open->GetLegCount()) << "no fill: left open";
    ASSERT_EQ(4, area->GetLegCount());
    // The closing leg goes back to the first stop. The route had W1, W2 and W3 at 0 to 2, so the
    // new leg is at 3 and has the id of W1.
    EXPECT_EQ(w[0]->GetId(), area->GetLeg(3)->GetWaypointId());
    EXPECT_EQ(1, single->GetLegCount());
    EXPECT_TRUE(app.commandErrors.empty());
    // The closing leg belongs to the same step as the edit, so a single Undo removes it.
    doc.OnUndo();
    EXPECT_EQ(3, area->GetLegCount());
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditCommandsTest, ATrackThatCannotBeClosedIsReportedAndKeepsItsEdit)
{
    auto* pStyle = new CTrackStyle();
    pStyle->SetName(_T("Filled"));
    pStyle->SetFillPattern(1);
    ASSERT_TRUE(doc.AddTrackStyle(pStyle));
    // Set without a document or token, so the type is not part of any undo step.
    track->SetStr(nullptr, 0, kColumnType, _T("Filled"));
    // A first point that no longer is a position: its copy cannot close the track.
    const_cast<CTrackpointBase*>(track->GetPoint(__LINE__, 0))->m_dLatitude = 95.0;
    CTrackList tracks;
    // The edit counts as done although the closing failed. The track keeps its two points, the
    // error goes to the user and the step still holds the track.
    EXPECT_TRUE(doc.EditObjects(nullptr, nullptr, Fill(tracks, {track}), nullptr, nullptr, nullptr, nullptr, 4922));
    EXPECT_EQ(2, track->GetPointCount());
    ASSERT_EQ(1u, app.commandErrors.size());
    EXPECT_NE(std::string::npos, app.commandErrors[0].find("are not valid lat/lon coordinates"));
    EXPECT_EQ(-1, doc.GetOpenCommand());
    EXPECT_EQ("Edit Track", StepName());
    EXPECT_EQ(track, Step().m_listModifiedTracks.GetHead());
}

TEST_F(EditCommandsTest, AFailingDialogIsReportedAndItsCommandStillEnds)
{
    // W1 is edited normally, then the dialog of W2 throws, so the command already has a change in
    // it when it fails.
    dialogs.onWaypoint = [&](CWaypoint* pWaypoint, int nToken) {
        if (pWaypoint == w[1])
            AfxThrowNotSupportedException();
        pWaypoint->SetStr(&doc, nToken, kColumnDescription, _T("edited"));
    };
    CWaypointList waypoints;
    EXPECT_TRUE(doc.EditObjects(Fill(waypoints, {w[0], w[1], w[2]}), nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 4990));
    EXPECT_EQ(1u, app.commandErrors.size());
    // -1 means that no command is open: the exception must not leave this one hanging.
    EXPECT_EQ(-1, doc.GetOpenCommand());
    // The next command starts without a report of this one, and one Undo takes the edit back.
    {
        CCommandTransaction command(&doc, kTestCommand);
    }
    EXPECT_TRUE(reports.empty());
    // The empty command above was the last to end, so the first Undo goes back over it and the
    // second takes back the edit.
    doc.OnUndo();
    doc.OnUndo();
    EXPECT_EQ("", Name(w[0]->m_strDescription));
}

TEST_F(EditCommandsTest, QuickEditOfTheTypeSetsEveryWaypointsTypeAndItsStylesSymbol)
{
    auto* pStyle = new CWaypointStyle();
    pStyle->SetName(_T("Camp"));
    pStyle->SetSymbolIndex(7);
    ASSERT_TRUE(doc.AddWaypointStyle(pStyle));
    CWaypointList waypoints;
    // Drops the hints the set-up caused, so that the first one left is from the quick edit.
    view.hints.clear();
    EXPECT_TRUE(doc.WaypointQuickEditColumn(Fill(waypoints, {w[0], w[1], w[2]}), kColumnType, _T("Camp"), FALSE));
    for (CWaypoint* pWaypoint : {w[0], w[1], w[2]}) {
        EXPECT_EQ("Camp", Name(pWaypoint->GetType()));
        // Setting the type also copies the symbol of its style into each waypoint. Undo has to
        // restore both, and the symbol goes back to -1.
        EXPECT_EQ(7, pWaypoint->GetOwnSymbolIndex());
    }
    EXPECT_EQ("", Name(w[3]->GetType()));
    EXPECT_EQ("Quick Edit Waypoint", StepName());
    EXPECT_EQ(3, Step().m_listModifiedWaypoints.GetCount());
    EXPECT_EQ(HINT_WAYPOINTS_CHANGED, view.hints.at(0));
    doc.OnUndo();
    EXPECT_EQ("", Name(w[1]->GetType()));
    EXPECT_EQ(-1, w[1]->GetOwnSymbolIndex());

    // An empty list gives FALSE, as there is nothing to edit.
    CWaypointList none;
    EXPECT_FALSE(doc.WaypointQuickEditColumn(&none, kColumnLabel, _T("x"), FALSE));
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditCommandsTest, ConfirmingAShownDefaultStoresItOnlyWhereNothingWasStored)
{
    CCapitalsGPS gps;
    app.m_pGPS = &gps;
    // The names are emptied directly, outside any command. W2 keeps the one it has.
    w[0]->m_strGPSName.Empty();
    w[2]->m_strGPSName.Empty();
    CWaypointList waypoints;
    // The last argument says that the text is a default the user only confirmed, so "typed" is
    // stored nowhere. W1 and W3 each get the name the receiver makes from their own label; W2 is
    // neither changed nor recorded.
    EXPECT_TRUE(doc.WaypointQuickEditColumn(Fill(waypoints, {w[0], w[1], w[2]}), kColumnName, _T("typed"), TRUE));
    EXPECT_EQ("W1", Name(w[0]->m_strGPSName));
    EXPECT_EQ("W2", Name(w[1]->m_strGPSName)) << "its stored name stays";
    EXPECT_EQ("W3", Name(w[2]->m_strGPSName));
    EXPECT_EQ(2, Step().m_listModifiedWaypoints.GetCount());

    // The same for routes: each empty one stores its own shown name.
    auto* pUnnamed = new CRoute(&doc, CString(), CString(), CString(), _T("loop"));
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.RouteAdd(__LINE__, pUnnamed, command.GetToken(), TRUE);
    }
    CString strShown;
    // The shown name is read before the edit, while nothing is stored, so it is really the default
    // that must be stored afterwards.
    pUnnamed->GetStr(&doc, kColumnName, strShown, true);
    ASSERT_FALSE(strShown.IsEmpty());
    CRouteList routes;
    EXPECT_TRUE(doc.RouteQuickEditColumn(Fill(routes, {open, pUnnamed}), kColumnName, _T("typed"), true));
    EXPECT_EQ(strShown, pUnnamed->GetName());
    EXPECT_EQ("Open", Name(open->GetName()));
    EXPECT_EQ(1, Step().m_listModifiedRoutes.GetCount());
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditCommandsTest, QuickEditOfRoutesAndTracksIsOneStepAndSkipsAMissingEntry)
{
    CRouteList routes;
    // The missing entry lies in the middle, so the changed names of the two routes after it prove
    // that the walk goes on.
    Fill(routes, {open, static_cast<CRoute*>(nullptr), area, single});
    // FALSE reports the missing entry although the three real routes were changed. They form one
    // step, which Undo takes back as a whole.
    EXPECT_FALSE(doc.RouteQuickEditColumn(&routes, kColumnName, _T("Tour"), false));
    for (CRoute* pRoute : {open, area, single})
        EXPECT_EQ("Tour", Name(pRoute->GetName()));
    EXPECT_EQ("Quick Edit Route", StepName());
    ASSERT_EQ(1u, app.commandErrors.size());
    EXPECT_NE(std::string::npos, app.commandErrors[0].find("One of the objects being modified was invalid (null)."));
    doc.OnUndo();
    EXPECT_EQ("Area", Name(area->GetName()));

    CTrackList tracks;
    EXPECT_TRUE(doc.TrackQuickEditColumn(Fill(tracks, {track}), kColumnDescription, _T("along the river"), false));
    EXPECT_EQ("Quick Edit Track", StepName());
    CString strDescription;
    track->GetRawStr(&doc, kColumnDescription, strDescription, true);
    EXPECT_EQ("along the river", Name(strDescription));
    // The list was not cleared, so 1 is still the error of the route edit and the tracks added
    // none.
    EXPECT_EQ(1u, app.commandErrors.size());
}

TEST_F(EditCommandsTest, TheBoundsOfTheDocumentAndOfTheNewestCommandsAdditions)
{
    // The box starts inside out, with each minimum at the top of its range and each maximum at the
    // bottom, so the first position found replaces all four.
    double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    BOOL bAny = FALSE, bExtent = FALSE;
    CString strError;
    ASSERT_TRUE(doc.GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError));
    EXPECT_TRUE(bAny);
    EXPECT_TRUE(bExtent);
    EXPECT_EQ(0.0, dMinLat) << "the track and shape on the equator";
    // The northernmost waypoint is W5 at 45.04, so 45.5 can only come from the geocache.
    EXPECT_EQ(45.5, dMaxLat) << "the geocache";

    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.WaypointAdd(__LINE__, NewWaypoint(_T("South"), 10.0, 20.0), command.GetToken());
        doc.WaypointAdd(__LINE__, NewWaypoint(_T("North"), 30.0, 40.0), command.GetToken());
    }
    // The call widens the corners it is given. Without a reset the box of the whole document, from
    // 0 to 45.5, would hide the smaller one.
    dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    ASSERT_TRUE(doc.GetLastCommandBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError));
    EXPECT_TRUE(bAny);
    EXPECT_TRUE(bExtent);
    EXPECT_EQ((std::vector<double>{10.0, 20.0, 30.0, 40.0}), (std::vector<double>{dMinLat, dMinLon, dMaxLat, dMaxLon}));

    // After an undo there is no newest command: nothing, and the corners stay as given.
    doc.OnUndo();
    dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    // Finding nothing is not a failure: the call still succeeds, and bAny has to be read before
    // the corners are used.
    ASSERT_TRUE(doc.GetLastCommandBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError));
    EXPECT_FALSE(bAny);
    EXPECT_FALSE(bExtent);
    EXPECT_EQ((std::vector<double>{90, 180, -90, -180}), (std::vector<double>{dMinLat, dMinLon, dMaxLat, dMaxLon}));
    EXPECT_TRUE(reports.empty());
}

TEST_F(EditCommandsTest, TheNewestCommandsBoundsSkipAnAdditionItDeletedAgain)
{
    // Deleting what the same command added breaks the recording rule and is reported; the
    // box of what the command kept can still be asked for.
    {
        CCommandTransaction command(&doc, kTestCommand);
        const int t = command.GetToken();
        CWaypoint* pKept = NewWaypoint(_T("Kept"), 10.0, 20.0);
        CWaypoint* pGone = NewWaypoint(_T("Gone"), 30.0, 40.0);
        doc.WaypointAdd(__LINE__, pKept, t);
        doc.WaypointAdd(__LINE__, pGone, t);
        doc.UndoPointDeleteWaypoint(__LINE__, pGone, t);
        // The marked waypoint is first dropped from the filtered array, then from the list, and
        // only then deleted, so neither is left with a pointer to a destroyed object.
        pGone->SetMarked(true);
        doc.WaypointCompactFilteredArray(1);
        doc.m_pWaypointList->RemoveAt(doc.m_pWaypointList->Find(pGone));
        delete pGone;
    }
    EXPECT_FALSE(reports.empty());
    double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    // Starts as TRUE, so the FALSE expected below must have been written by the call.
    BOOL bAny = FALSE, bExtent = TRUE;
    CString strError;
    ASSERT_TRUE(doc.GetLastCommandBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError));
    EXPECT_TRUE(bAny);
    // One position is left, so both corners are 10, 20 and the box has no size. Had the deleted
    // waypoint counted, the box would reach to 30, 40.
    EXPECT_FALSE(bExtent);
    EXPECT_EQ((std::vector<double>{10.0, 20.0, 10.0, 20.0}), (std::vector<double>{dMinLat, dMinLon, dMaxLat, dMaxLon}));
}

} // namespace
