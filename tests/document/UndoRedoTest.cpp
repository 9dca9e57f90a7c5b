// Undo and Redo on a small document: a route A-B-C through two waypoints and a geocache
// with logs and a travel bug, a track and a photo linked to A. Every command of the table
// is undone and redone, and the document must come back exactly each time.

#include "DocumentTestSupport.h"

#include "afx/AfxCmdTarget.h"

#include <algorithm>
#include <functional>
#include <new>
#include <sstream>
#include <utility>

namespace {

// A menu item that remembers what the update handlers set.
class CRecordedCmdUI : public CCmdUI
{
public:
    // The handler's BOOL is an int, so a value other than 0 counts as on; comparing with FALSE
    // keeps that meaning when it becomes a bool.
    void Enable(BOOL bOn = TRUE) override { bEnabled = bOn != FALSE; }
    void SetText(LPCTSTR lpszText) override { text = U8(lpszText); }
    // Starts out false, so an item that no handler enables reads as disabled in MenuText, the same
    // as one that was switched off.
    bool bEnabled = false;
    std::string text;
};

// Every test starts from the fixture that SetUp builds inside a single command, so the history
// already holds one step before the test does anything. Tests compare two Snapshot strings to
// decide whether Undo or Redo was exact, and MenuText strings to see what the menu offers.
class UndoRedoTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        a = NewWaypoint(_T("A"), 45.0, 7.0);
        b = NewWaypoint(_T("B"), 45.01, 7.0);
        c = new CGeocache(45.01, 7.02, 1e25, 1e25, nullptr);
        c->m_nCacheId = 0x1234;
        c->m_strName = _T("Cache C");
        // The logs go into the cache before it belongs to a document, hence the null document and
        // token 0. The log id doubles as the day number: 11 gives a timestamp of 950400 seconds
        // and 12 gives 1036800, one day apart. Snapshot later demands that the document's own log
        // list holds both of them.
        for (int nLog : {11, 12}) {
            auto* pLog = new CGeocacheLog(c);
            pLog->SetLogId(nLog);
            pLog->SetTimestamp(86400.0 * nLog, nullptr, 0);
            ASSERT_TRUE(c->AddLog(pLog, false, nullptr, 0));
        }
        auto* pBug = new CTravelBug(c);
        pBug->SetId(77);
        ASSERT_TRUE(c->AddTravelBug(pBug, false, nullptr, 0));
        c->m_strHint = _T("Haqre gur [ebpx]");
        track = NewTrack(_T("T"), {0.0, 0.01, 0.02});
        photo = new CPhoto(_T("/photos/a.jpg"));
        // The command stays open until SetUp returns, when its destructor closes it. All the
        // additions below share its token and so form one step, which a single Undo takes away and
        // a single Redo brings back.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        const int nToken = command.GetToken();
        doc.WaypointAdd(__LINE__, a, nToken);
        doc.WaypointAdd(__LINE__, b, nToken);
        doc.GeocacheAdd(c, nToken);
        route = NewRoute(_T("R"), {a, b, c});
        doc.RouteAdd(__LINE__, route, nToken, FALSE);
        doc.TrackAdd(__LINE__, track, nToken, FALSE);
        doc.PhotoAdd(__LINE__, photo, nToken);
        // The link has two halves, the waypoint id in the photo and the photo id in the waypoint's
        // references, and both are set by hand here. This must happen while the command is still
        // open, so that the link belongs to the same step as the objects it joins.
        photo->SetWaypointId(a->GetId(), nullptr, 0);
        a->ChangePhotoReferences().push_back(photo->GetId());
    }

    // Everything a command may change, object by object in id order, and the checks that
    // hold between commands.
    std::string Snapshot()
    {
        // The returned text holds just the fields that are printed below. A command that changes
        // some other field would look like no change at all, so a new row in the command table may
        // need its field added here. The call also runs expectations, so it checks the document
        // even when its result is dropped.
        std::ostringstream out;
        std::vector<std::string> lines;
        // Works on a sorted copy, so the order in which references were put back does not count
        // and the object itself stays untouched. The values 7 and 3 come out as "3,7,", and an
        // empty vector as an empty string.
        const auto ids = [](const std::vector<int64_t>& values) {
            std::vector<int64_t> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            std::ostringstream text;
            for (int64_t v : sorted)
                text << v << ",";
            return text.str();
        };
        // Between commands no object may keep an undo mark or a deletion mark: a stale undo mark
        // would make the next command believe the object is already recorded. The table row at the
        // object's index must also lead back to the same object, which catches a compaction or a
        // restore that forgot to renumber.
        const auto checkRow = [&](const CGeoObject* pObject, int nCount, const void* pRow) {
            EXPECT_EQ(0, pObject->GetUndoMark());
            EXPECT_FALSE(pObject->IsMarked());
            EXPECT_GE(pObject->GetIndex(), 0);
            EXPECT_LT(pObject->GetIndex(), nCount);
            EXPECT_EQ(pObject, pRow);
        };
        for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos != nullptr;) {
            CWaypoint* p = doc.m_pWaypointList->GetNext(pos);
            checkRow(p, doc.WaypointGetFilteredCount(), doc.m_waypointArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            // Numbers print with the stream's default of six significant digits. A move from 45 to
            // 44.9 therefore shows, while one from 45 to 45.00001 would print as 45 both times and
            // go unnoticed.
            line << "W " << p->GetId() << " " << U8(p->GetLabel()) << " " << U8(p->m_strDescription) << " "
                 << p->GetLatitude() << " " << ids(p->GetRouteReferences()) << " " << ids(p->GetPhotoReferences());
            lines.push_back(line.str());
        }
        for (POSITION pos = doc.m_pRouteList->GetHeadPosition(); pos != nullptr;) {
            CRoute* p = doc.m_pRouteList->GetNext(pos);
            checkRow(p, doc.RouteGetFilteredCount(), doc.m_routeArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            line << "R " << p->GetId() << " " << U8(p->GetName());
            // The stops are printed in leg order and not sorted, because a route that comes back
            // with the same waypoints in another order is a different route.
            for (int i = 0; i < p->GetLegCount(); ++i)
                line << " " << p->GetLeg(i)->GetWaypointId();
            lines.push_back(line.str());
        }
        for (POSITION pos = doc.m_pTrackList->GetHeadPosition(); pos != nullptr;) {
            CTrack* p = doc.m_pTrackList->GetNext(pos);
            checkRow(p, doc.TrackGetFilteredCount(), doc.m_trackArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            line << "T " << p->GetId() << " " << U8(p->GetLabel());
            // Undo moves points between the live track and its recorded copy, so each point's
            // pointer to its track has to be corrected along the way. The check on GetTrack finds
            // a point that still refers to the other one.
            for (int i = 0; i < p->GetPointCount(); ++i) {
                const auto* pPoint = static_cast<const CTrackpoint*>(p->GetPoint(__LINE__, i));
                EXPECT_EQ(p, pPoint->GetTrack());
                line << " " << pPoint->m_dLongitude;
            }
            lines.push_back(line.str());
        }
        for (POSITION pos = doc.m_pNoteList->GetHeadPosition(); pos != nullptr;) {
            CNote* p = doc.m_pNoteList->GetNext(pos);
            checkRow(p, doc.NoteGetFilteredCount(), doc.m_noteArray.GetAt(p->GetIndex()));
            lines.push_back("N " + std::to_string(p->GetId()) + " " + U8(p->GetText()));
        }
        for (POSITION pos = doc.m_pPhotoList->GetHeadPosition(); pos != nullptr;) {
            CPhoto* p = doc.m_pPhotoList->GetNext(pos);
            checkRow(p, doc.PhotoGetFilteredCount(), doc.m_photoArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            line << "P " << p->GetId() << " " << p->GetWaypointId() << " " << p->GetLatitude();
            lines.push_back(line.str());
        }
        // Logs and travel bugs are held twice, by their cache and by lists of the document. Their
        // addresses are collected as integers so that ids can compare both sides regardless of
        // order. The addresses stay out of the returned text, since a restored object may live
        // somewhere else.
        std::vector<int64_t> listedLogs, listedBugs, cacheLogs, cacheBugs;
        for (POSITION pos = doc.m_pGeocacheList->GetHeadPosition(); pos != nullptr;) {
            CGeocache* p = doc.m_pGeocacheList->GetNext(pos);
            checkRow(p, doc.GeocacheGetFilteredCount(), doc.m_geocacheArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            line << "G " << p->GetId() << " " << U8(p->m_strNotes) << " " << U8(p->m_strHint) << " "
                 << ids(p->GetRouteReferences());
            // The cache's own order of logs is kept in the text, so a log that returns at another
            // position counts as a difference. Deletion flags set by a delete command must be
            // cleared again on logs that Undo brings back.
            for (POSITION posLog = p->GetLogs().GetHeadPosition(); posLog != nullptr;) {
                const CGeocacheLog* pLog = p->GetLogs().GetNext(posLog);
                EXPECT_FALSE(pLog->IsDeleted());
                EXPECT_EQ(p, pLog->GetGeocache());
                line << " L" << pLog->GetLogId();
                cacheLogs.push_back(reinterpret_cast<intptr_t>(pLog));
            }
            for (POSITION posBug = p->GetTravelBugs().GetHeadPosition(); posBug != nullptr;) {
                const CTravelBug* pBug = p->GetTravelBugs().GetNext(posBug);
                EXPECT_FALSE(pBug->IsDeleted());
                line << " B" << pBug->GetId();
                cacheBugs.push_back(reinterpret_cast<intptr_t>(pBug));
            }
            lines.push_back(line.str());
        }
        for (POSITION pos = doc.m_pGeocacheLogList->GetHeadPosition(); pos != nullptr;)
            listedLogs.push_back(reinterpret_cast<intptr_t>(doc.m_pGeocacheLogList->GetNext(pos)));
        for (POSITION pos = doc.m_pTravelBugList->GetHeadPosition(); pos != nullptr;)
            listedBugs.push_back(reinterpret_cast<intptr_t>(doc.m_pTravelBugList->GetNext(pos)));
        EXPECT_EQ(ids(cacheLogs), ids(listedLogs)) << "every log of a cache, and only those, listed";
        EXPECT_EQ(ids(cacheBugs), ids(listedBugs));
        // The tables must show as many rows as the lists have entries; a log that was restored to
        // the list but got no row would be missed by the comparison above.
        EXPECT_EQ(static_cast<int>(listedLogs.size()), doc.GeocacheLogGetFilteredCount());
        EXPECT_EQ(static_cast<int>(listedBugs.size()), doc.TravelBugGetFilteredCount());
        // Sorted as text, so the kind letter comes first and id 10 stands before id 9. That is
        // enough, because the aim is only to make the place of an object in its list irrelevant.
        // An empty document gives an empty string.
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines)
            out << line << "\n";
        return out.str();
    }

    std::string MenuText(bool bUndo)
    {
        // A fresh item for each call keeps an earlier state from leaking in. The result joins both
        // facts in one string, for instance "+&Undo Edit Route" with the shortcut after a tab,
        // where the plus sign means enabled.
        CRecordedCmdUI item;
        if (bUndo)
            doc.OnUpdateUndo(&item);
        else
            doc.OnUpdateRedo(&item);
        return (item.bEnabled ? "+" : "-") + item.text;
    }

    // These point at objects that the document owns. A command that deletes one sets its pointer
    // to null, and tests that go on after an Undo look the objects up again by id where they may
    // have been replaced.
    CWaypoint* a = nullptr;
    CWaypoint* b = nullptr;
    CGeocache* c = nullptr;
    CRoute* route = nullptr;
    CTrack* track = nullptr;
    CPhoto* photo = nullptr;
};

// The rows form a chain and cannot be reordered freely. D from the first row becomes a stop of the
// drawn route and is cut in the last row; F from the paste row is deleted near the end; the cache
// has to survive until its hint and log rows are done.
TEST_F(UndoRedoTest, EveryCommandIsUndoneAndRedoneWhole)
{
    const struct
    {
        const char* name;
        // Receives the token of the open command, which the undo points and the changes must share
        // to end up in the same step.
        std::function<void(int)> command;
        // A row that runs one of the document's own commands names it; it is then called
        // outside any command, with token 0.
        const char* ownCommand = nullptr;
        // The view notifications expected in exactly this order. An empty vector means that the
        // row does not check them.
        std::vector<int> hints = {};
    } commands[] = {
        {"add a waypoint and a note",
         [&](int t) {
             doc.WaypointAdd(__LINE__, NewWaypoint(_T("D"), 44.0, 6.0), t);
             auto* pNote = new CNote(44.5, 6.5);
             pNote->SetText(nullptr, 0, _T("hello"));
             doc.NoteAdd(__LINE__, pNote, t);
         }},
        {"move a waypoint of the route",
         [&](int t) {
             // The undo point has to come before the change, because it records the object as it
             // is at that moment. Taken afterwards, it would record 44.9 and Undo would have
             // nothing to restore.
             doc.UndoPointModifyWaypoint(__LINE__, a, t);
             a->SetPosition(&doc, t, 44.9, 7.0, nullptr);
         }},
        {"edit the geocache",
         [&](int t) {
             c->UndoPointModify(&doc, t);
             c->m_strNotes = _T("found it");
             c->SetModified(&doc, t);
         }},
        {"delete a waypoint of the route",
         [&](int t) {
             // Both undo points come first, while b is still a stop: the one for b records the
             // waypoint, the one for the route records the leg that RemoveFromRoutes is about to
             // take out.
             doc.UndoPointDeleteWaypoint(__LINE__, b, t);
             doc.UndoPointModifyRoute(__LINE__, route, t);
             b->RemoveFromRoutes(&doc, t);
             // The copy just recorded is the last of its list. It gives up its route references
             // here, so after Undo the link between b and the route has to come back through the
             // recorded route. Snapshot prints the references and would show a missing or doubled
             // one.
             doc.GetUndoState()->m_listDeletedWaypointCopies.GetTail()->SetRouteReferences({});
             // The mark tells the compaction which row to drop, so it is set first. The row and
             // the list entry go while b is alive; deleting b earlier would leave the table with a
             // pointer to freed memory.
             b->SetMarked(true);
             doc.WaypointCompactFilteredArray(1);
             doc.m_pWaypointList->RemoveAt(doc.m_pWaypointList->Find(b));
             delete b;
             // Redo ends the turn with b deleted again, so the pointer stays null for the
             // remaining rows and the lookup at the end of the loop skips it.
             b = nullptr;
         }},
        {"delete the route",
         [&](int t) {
             // By now the route runs from A to C, since the row before removed B. Unlinking
             // changes the route references of both stops, so they are recorded first. A mark of 0
             // means that this command has no record of the object yet. The geocache records
             // itself through its own method, as a plain waypoint record is not used for it.
             doc.UndoPointDeleteRoute(__LINE__, route, t);
             for (CWaypoint* p : {a, static_cast<CWaypoint*>(c)})
                 if (p->GetUndoMark() == 0) {
                     if (p == c)
                         c->UndoPointModify(&doc, t);
                     else
                         doc.UndoPointModifyWaypoint(__LINE__, p, t);
                 }
             route->UnlinkWaypoints(&doc, t);
             route->SetMarked(true);
             doc.RouteCompactFilteredArray(1);
             doc.m_pRouteList->RemoveAt(doc.m_pRouteList->Find(route));
             delete route;
             route = nullptr;
         }},
        {"extend the track",
         [&](int t) {
             // The whole track is recorded before the point is added, so Undo returns to the three
             // points of the fixture and Redo to four, the last at longitude 0.03.
             doc.UndoPointModifyTrack(__LINE__, track, t);
             CString strError;
             track->AddPoint(&doc, t, new CTrackpoint(track, 0.0, 0.03, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                             strError);
         }},
        {"add a log to the geocache",
         [&](int t) {
             // Unlike in SetUp, the cache is now part of the document, so the document and the
             // token are passed along. The new log has to appear in the cache and in the
             // document's log list, or the comparison in Snapshot fails.
             c->UndoPointModify(&doc, t);
             auto* pLog = new CGeocacheLog(c);
             pLog->SetLogId(13);
             pLog->SetTimestamp(86400.0 * 13, nullptr, 0);
             ASSERT_TRUE(c->AddLog(pLog, true, &doc, t));
         }},
        {"move the photo",
         [&](int t) {
             doc.UndoPointModifyPhoto(__LINE__, photo, t);
             CString strError;
             photo->SetLocation(&doc, t, 45.5, 7.5, strError);
         }},
        {"paste a newer copy of a waypoint and a new one",
         [&](int t) {
             CWaypointList incoming, all, added;
             // The copy takes over the label, position and GPS name of the live waypoint, which an
             // earlier row moved to 44.9, and is one unit newer. It is meant to update A rather
             // than to be added.
             CWaypoint* pNewer = NewWaypoint(_T("A"), a->GetLatitude(), a->GetLongitude());
             pNewer->m_strGPSName = a->m_strGPSName;
             pNewer->m_strDescription = _T("pasted");
             pNewer->SetModifiedTime(a->GetModifiedTime() + 1);
             incoming.AddTail(pNewer);
             incoming.AddTail(NewWaypoint(_T("F"), 40.0, 5.0));
             doc.WaypointMerge(&incoming, &all, &added, t);
             // Of the two incoming waypoints just F is new, so one is left to add; A was updated
             // in place by the merge. An ASSERT inside a lambda leaves the lambda alone, not the
             // test, so the loop goes on to its own checks.
             ASSERT_EQ(1, added.GetCount());
             doc.WaypointAddList(__LINE__, &added, t);
         }},
        {"quick edit the label of a waypoint",
         [&](int) {
             CWaypointList waypoints;
             waypoints.AddTail(a);
             EXPECT_TRUE(doc.WaypointQuickEditColumn(&waypoints, 0, _T("Renamed"), FALSE));
         },
         "Quick Edit Waypoint",
         {HINT_WAYPOINTS_CHANGED}},
        {"quick edit the label of the track",
         [&](int) {
             CTrackList tracks;
             tracks.AddTail(track);
             EXPECT_TRUE(doc.TrackQuickEditColumn(&tracks, 0, _T("Renamed"), false));
         },
         "Quick Edit Track",
         {HINT_TRACKS_CHANGED}},
        {"draw a route through two waypoints",
         [&](int) {
             // RouteDrawBegin opens the command and hands out its token, and RouteDrawEnd closes
             // it, so everything between belongs to one step. Each stop is recorded before
             // RouteAddWaypoint, because joining a route changes the waypoint's route references.
             CRoute* pDrawn = nullptr;
             const int t = doc.RouteDrawBegin(&pDrawn);
             for (CWaypoint* pStop : {a, doc.WaypointGetByName(_T("D"))}) {
                 doc.UndoPointModifyWaypoint(__LINE__, pStop, t);
                 doc.RouteAddWaypoint(pDrawn, pStop, t);
             }
             doc.RouteDrawEnd(t);
         },
         "Draw Route",
         {HINT_WAYPOINTS_CHANGED, HINT_ROUTES_CHANGED, HINT_ONE_ROUTE_CHANGED}},
        {"extend the track by drawing",
         [&](int) {
             // The same pattern as drawing a route: the point must be added between
             // TrackExtendBegin and TrackDrawEnd with the token of that command. Begin is given
             // the track, and no separate undo point is taken here.
             const int t = doc.TrackExtendBegin(track);
             CString strError;
             track->AddPoint(&doc, t, new CTrackpoint(track, 0.0, 0.05, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                             strError);
             doc.TrackDrawEnd(t);
         },
         "Extend Track",
         {HINT_TRACKS_CHANGED}},
        {"decrypt the geocache's hint",
         [&](int) {
             CGeocacheList geocaches;
             geocaches.AddTail(c);
             // Earlier messages are dropped so that the comparison sees those of this call alone.
             // The text in square brackets stays as it was while the rest is decrypted, and the
             // stored hint changes as well, which is what makes the snapshots differ.
             app.messageBoxes.clear();
             doc.GeocacheDecryptHints(&geocaches);
             EXPECT_EQ(std::vector<std::string>{"Under the [ebpx]"}, app.messageBoxes);
         },
         "Decrypt Hint",
         {HINT_GEOCACHES_CHANGED}},
        {"log a find of the geocache",
         [&](int) { EXPECT_TRUE(doc.GeocacheLogAddNew(c, 2, 6, 1, 2024, _T("Nice+cache"), false)); },
         "Log Your Geocache Find!",
         {HINT_GEOCACHES_CHANGED, HINT_GEOCACHE_LOGS_CHANGED, HINT_GEOCACHE_LOG_ROWS}},
        {"delete the geocache with its logs and travel bug",
         [&](int t) {
             // No route needs an undo point here: the fixture's route went in an earlier row and
             // the drawn one runs through A and D, so the cache is no longer a stop of anything.
             doc.UndoPointDeleteGeocache(__LINE__, c, t);
             c->RemoveFromRoutes(&doc, t);
             doc.GetUndoState()->m_listDeletedGeocacheCopies.GetTail()->SetRouteReferences({});
             // Logs and travel bugs are flagged through the cache, then lose their rows, then
             // their entries in the document's lists. All this precedes the deletion of c, since
             // afterwards the lists would hold entries of a cache that is gone.
             c->SetLogsDeleted(true);
             c->SetTravelBugsDeleted(true);
             doc.GeocacheLogCompactFilteredArray();
             doc.GeocacheLogRemoveDeleted();
             doc.TravelBugCompactFilteredArray();
             doc.TravelBugRemoveDeleted();
             c->SetMarked(true);
             doc.GeocacheCompactFilteredArray(1);
             doc.m_pGeocacheList->RemoveAt(doc.m_pGeocacheList->Find(c));
             delete c;
             c = nullptr;
         }},
        {"delete the note and the pasted waypoint through the Delete path",
         [&](int t) {
             // DeleteObjects runs here inside a command that is already open and with command
             // number 0. Its changes must join that command: the menu has to show the outer name,
             // "Edit Route", and one Undo has to bring back both the note and the waypoint.
             CNoteList notes;
             notes.AddTail(doc.m_pNoteList->GetHead());
             CWaypointList waypoints;
             waypoints.AddTail(doc.WaypointGetByName(_T("F")));
             ASSERT_NE(nullptr, waypoints.GetHead());
             EXPECT_TRUE(doc.DeleteObjects(&waypoints, nullptr, nullptr, nullptr, &notes, nullptr, nullptr, nullptr,
                                           nullptr, FALSE, 0));
             (void)t;
         }},
        {"cut the waypoint added first",
         [&](int t) {
             // D is also a stop of the route drawn earlier, so cutting it has to take it out of
             // that route too, and Undo has to put it back in its place.
             CWaypointList waypoints;
             waypoints.AddTail(doc.WaypointGetByName(_T("D")));
             ASSERT_NE(nullptr, waypoints.GetHead());
             EXPECT_TRUE(doc.DeleteObjects(&waypoints, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, FALSE, 0));
             (void)t;
         }},
    };
    // Each command runs on what the ones before it left; Undo and Redo must give back the
    // document of before and after the command exactly.
    for (const auto& step : commands) {
        SCOPED_TRACE(step.name);
        const std::string before = Snapshot();
        view.hints.clear();
        if (step.ownCommand != nullptr) {
            step.command(0);
        } else {
            // The braces matter: the command is closed at the end of this block, before the next
            // Snapshot, which expects that no undo marks are left.
            CCommandTransaction command(&doc, kTestCommand);
            step.command(command.GetToken());
        }
        const std::string after = Snapshot();
        // A row that leaves the text unchanged would pass all later comparisons without proving
        // anything, so the test stops there.
        ASSERT_NE(before, after);
        if (!step.hints.empty()) {
            EXPECT_EQ(step.hints, view.hints);
        }
        // Rows run under kTestCommand appear in the menu as "Edit Route" whatever they do; rows
        // with a command of their own must show that command's name.
        const std::string stepName = step.ownCommand != nullptr ? step.ownCommand : "Edit Route";
        EXPECT_EQ("+&Undo " + stepName + "\tCtrl+Z", MenuText(true));
        EXPECT_EQ("-&Redo \tCtrl+Y", MenuText(false));

        view.hints.clear();
        doc.OnUndo();
        // Undo tells the view with one general hint instead of repeating the particular hints of
        // the command it reverses.
        EXPECT_EQ(std::vector<int>{HINT_UNDO_APPLIED}, view.hints);
        EXPECT_EQ(before, Snapshot());
        // No state stays current after Undo, nor after Redo below, although the history still
        // holds steps. Right after a command there is one, as the track test uses it. A later undo
        // point therefore cannot write into an old step.
        EXPECT_EQ(nullptr, doc.GetUndoState());
        EXPECT_EQ("+&Redo " + stepName + "\tCtrl+Y", MenuText(false));

        doc.OnRedo();
        EXPECT_EQ(after, Snapshot());
        EXPECT_EQ(nullptr, doc.GetUndoState());
        EXPECT_EQ("-&Redo \tCtrl+Y", MenuText(false));
        // The objects the test holds may have been replaced: find them again by id.
        for (CWaypoint** pp : {&a, &b})
            if (*pp != nullptr)
                *pp = doc.WaypointGetById((*pp)->GetId());
        if (route != nullptr)
            route = doc.RouteGetById(route->GetId());
        photo = doc.PhotoGetById(photo->GetId());
        ASSERT_NE(nullptr, photo);
        // From the row that deletes it on, c is null, because Redo leaves it deleted. The track is
        // missing from these lookups since it keeps its address through Undo and Redo, which a
        // later test checks.
        if (c != nullptr)
            c = doc.GeocacheGetById(c->GetId());
    }
    // The streamed part is evaluated only when the expectation fails, so front() is not called on
    // an empty container.
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_TRUE(doc.GetModifiedState());
}

TEST_F(UndoRedoTest, UndoingEverythingGivesBackTheFileAndAnEmptyUndoDisablesTheItem)
{
    const std::string fixture = Snapshot();
    {
        // Two steps of different kinds, a change and an addition, lie on top of the fixture's own
        // step, so three calls of Undo reach the empty document.
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyWaypoint(__LINE__, a, command.GetToken());
        a->SetPosition(&doc, command.GetToken(), 44.0, 7.0, nullptr);
    }
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.WaypointAdd(__LINE__, NewWaypoint(_T("E"), 1, 1), command.GetToken());
    }
    doc.OnUndo();
    doc.OnUndo();
    EXPECT_EQ(fixture, Snapshot());
    // Reading the file was a command too; undoing it empties the document.
    doc.OnUndo();
    EXPECT_EQ("", Snapshot());
    EXPECT_TRUE(doc.m_pGeocacheLogList->IsEmpty());
    EXPECT_EQ("-&Undo \tCtrl+Z", MenuText(true));
    // With nothing left to undo, the call must do nothing, and it must not disturb the redo list:
    // the Redo that follows still brings back the fixture.
    doc.OnUndo();
    EXPECT_EQ("", Snapshot());
    doc.OnRedo();
    EXPECT_EQ(fixture, Snapshot());

    // A new command makes Redo impossible.
    {
        // The command changes nothing at all. Two steps were still waiting to be redone, and
        // merely opening and closing a command has to discard them.
        CCommandTransaction command(&doc, kTestCommand);
    }
    EXPECT_TRUE(doc.GetRedoList().IsEmpty());
}

TEST_F(UndoRedoTest, ATrackKeepsItsAddressAndGetsTheRecordedPointsWithoutACopy)
{
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyTrack(__LINE__, track, command.GetToken());
        CString strError;
        track->AddPoint(&doc, command.GetToken(), new CTrackpoint(track, 0.0, 0.03, 1e25, 1e25, 1e25, 1e25, 0, 0),
                        false, 0, false, strError);
    }
    // The command is closed, but its state is still the current one, so the recorded copy can be
    // reached. The addresses of the first recorded point and the first live point are taken now,
    // because OnUndo is about to exchange the points.
    const CTrack* pRecorded = doc.GetUndoState()->m_listModifiedTrackCopies.GetHead();
    const CTrackpointBase* pRecordedFirst = pRecorded->GetPoint(__LINE__, 0);
    const CTrackpointBase* pLiveFirst = track->GetPoint(__LINE__, 0);
    const int64_t nId = track->GetId();
    const int nRow = track->GetIndex();
    doc.OnUndo();
    EXPECT_EQ(track, doc.TrackGetById(nId));
    EXPECT_EQ(nRow, track->GetIndex());
    EXPECT_EQ(3, track->GetPointCount());
    EXPECT_EQ(pRecordedFirst, track->GetPoint(__LINE__, 0)) << "the recorded points were moved, not copied";
    // Undo writes the step for Redo. Its track holds the four points that were live before, at
    // their old addresses, while the live track has the three recorded ones. Redo exchanges them
    // once more.
    const CTrack* pReverse = doc.GetRedoList().GetHead()->m_listModifiedTrackCopies.GetHead();
    EXPECT_EQ(pLiveFirst, pReverse->GetPoint(__LINE__, 0));
    EXPECT_EQ(4, pReverse->GetPointCount());
    doc.OnRedo();
    EXPECT_EQ(pLiveFirst, track->GetPoint(__LINE__, 0));
    EXPECT_EQ(4, track->GetPointCount());
}

TEST_F(UndoRedoTest, UndoBackPastASaveMarksTheDocumentModified)
{
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyWaypoint(__LINE__, a, command.GetToken());
        a->SetPosition(&doc, command.GetToken(), 44.0, 7.0, nullptr);
    }
    doc.SetModified(false); // as saving does
    // Messages from earlier work are cleared, so the count of one belongs to this Undo. The
    // document then differs from what was saved, which is why going back must set the modified
    // state instead of clearing it.
    shell.posts.clear();
    doc.OnUndo();
    EXPECT_TRUE(doc.GetModifiedState());
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(1u, shell.posts.size());
    EXPECT_EQ(5765u, shell.posts[0].wParam);
    doc.OnRedo();
    EXPECT_EQ(1u, shell.posts.size()) << "already modified: no second title refresh";

    // A step that restores nothing changes nothing.
    {
        CCommandTransaction command(&doc, kTestCommand);
    }
    // The flag is cleared after the empty command has closed, so whatever the flag shows next can
    // come only from undoing that empty step.
    doc.SetModified(false);
    doc.OnUndo();
    EXPECT_FALSE(doc.GetModifiedState());
}

TEST_F(UndoRedoTest, AFailedUndoIsReportedAndEmptiesBothHistories)
{
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.WaypointAdd(__LINE__, NewWaypoint(_T("E"), 1, 1), command.GetToken());
    }
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.UndoPointModifyWaypoint(__LINE__, b, command.GetToken());
        b->SetDepth(&doc, command.GetToken(), 5.0);
    }
    // This one succeeds and fills the redo list. The failing Undo below then finds entries in both
    // histories, so the test can tell that both are emptied. The newest undo step, at the head, is
    // now the one that added E.
    doc.OnUndo();
    ASSERT_EQ(1, doc.GetRedoList().GetCount());
    // The waypoint that the older step names goes away behind the history's back.
    CWaypoint* pGone = doc.WaypointGetById(doc.GetUndoList().GetHead()->m_listAddedWaypointGUIDs.GetHead());
    // E is taken out of the table and the list completely, and the rows behind it are renumbered.
    // The document itself thus stays consistent, and the recorded id that leads nowhere is the
    // sole cause of the failure.
    doc.m_waypointArray.RemoveAt(pGone->GetIndex());
    doc.m_nWaypointArrayCount -= 1;
    for (int i = 0; i < doc.m_nWaypointArrayCount; ++i)
        doc.m_waypointArray.GetAt(i)->SetIndex(i);
    doc.m_pWaypointList->RemoveAt(doc.m_pWaypointList->Find(pGone));
    delete pGone;

    doc.OnUndo();
    EXPECT_FALSE(reports.empty());
    // The step of the fixture was still waiting here too and is dropped with the rest, since older
    // steps build on a state that was not reached.
    EXPECT_TRUE(doc.GetUndoList().IsEmpty());
    EXPECT_TRUE(doc.GetRedoList().IsEmpty());
    EXPECT_EQ("-&Undo \tCtrl+Z", MenuText(true));
    EXPECT_EQ("-&Redo \tCtrl+Y", MenuText(false));
    // Called for its checks; the text is not needed. A failed Undo must still leave rows, marks
    // and lists in agreement.
    Snapshot();
}

// A read's hand-over that runs short of memory half-way, as the first change of its
// command: everything it changed is taken back, the document is as it was and unmodified, and
// neither Undo nor the next command brings any of it back.
TEST_F(UndoRedoTest, AHandOverThatRunsOutOfMemoryIsTakenBackWhole)
{
    const struct
    {
        const char* name;
        // Makes its changes with the given token and then throws. The rows use both std::bad_alloc
        // and the MFC memory exception, which is thrown as a pointer, so a handler for one type
        // would not catch the other.
        std::function<void(int)> handOver;
    } rows[] = {
        {"waypoints added",
         [&](int t) {
             doc.WaypointAdd(__LINE__, NewWaypoint(_T("D"), 44.0, 6.0), t);
             doc.WaypointAdd(__LINE__, NewWaypoint(_T("E"), 44.1, 6.0), t);
             throw std::bad_alloc();
         }},
        {"a stop of the route brought up to date, a waypoint and a route through both added",
         [&](int t) {
             doc.UndoPointModifyWaypoint(__LINE__, a, t);
             a->SetPosition(&doc, t, 44.9, 7.0, nullptr);
             CWaypoint* pNew = NewWaypoint(_T("F"), 44.2, 6.0);
             doc.WaypointAdd(__LINE__, pNew, t);
             // The new route passes through A, which is already in the document, so A's route
             // references change as well. Taking back the step has to remove that reference along
             // with the route and F, and return A to 45.
             doc.RouteAdd(__LINE__, NewRoute(_T("S"), {a, pNew}), t, FALSE);
             AfxThrowMemoryException();
         }},
        {"the track extended and a track added",
         [&](int t) {
             doc.UndoPointModifyTrack(__LINE__, track, t);
             CString strError;
             track->AddPoint(&doc, t, new CTrackpoint(track, 0.0, 0.03, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                             strError);
             doc.TrackAdd(__LINE__, NewTrack(_T("U"), {1.0, 1.01}), t, FALSE);
             AfxThrowMemoryException();
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = Snapshot();
        doc.SetModified(false); // as saving does
        // Counted anew for each row, because a row leaves the history one step longer: from n
        // steps the failed command makes n+1, Undo and Redo return to n+1, the next command makes
        // n+2 and its Undo ends at n+1.
        const INT_PTR nStepsBefore = doc.GetUndoList().GetCount();
        // Starts as true, so the later check shows that the call really returned false.
        bool bHanded = true;
        {
            CCommandTransaction command(&doc, kTestCommand);
            bHanded = doc.HandOverOrTakeBack(command.GetToken(), [&] { row.handOver(command.GetToken()); });
            EXPECT_EQ(doc.GetOpenCommand(), command.GetToken()) << "the command goes on";
        }
        EXPECT_FALSE(bHanded);
        EXPECT_EQ(before, Snapshot());
        EXPECT_FALSE(doc.GetModifiedState());
        EXPECT_FALSE(doc.IsModified()) << "nothing to save";
        // The earlier steps are all there; the failed one holds nothing to undo.
        ASSERT_EQ(nStepsBefore + 1, doc.GetUndoList().GetCount());
        // Undoing and redoing the step that was emptied must neither change the document nor set
        // the modified flag that was cleared above.
        doc.OnUndo();
        EXPECT_EQ(before, Snapshot());
        EXPECT_FALSE(doc.GetModifiedState());
        doc.OnRedo();
        EXPECT_EQ(before, Snapshot());
        // The next command records and undoes as any other.
        {
            // This changes A again, which one of the rows had recorded before failing. If the
            // take-back left an undo mark or an old record behind, the Undo below would not return
            // to the text of before.
            CCommandTransaction command(&doc, kTestCommand);
            doc.UndoPointModifyWaypoint(__LINE__, a, command.GetToken());
            a->SetPosition(&doc, command.GetToken(), 43.0, 7.0, nullptr);
        }
        EXPECT_NE(before, Snapshot());
        doc.OnUndo();
        EXPECT_EQ(before, Snapshot());
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// A step after earlier changes of its command, or inside a step that goes on: when it runs
// short, it alone is taken back, also its changes of objects the command had added or changed
// before it, and the command's earlier changes stay one step for Undo and Redo. A step that
// succeeds joins that step.
TEST_F(UndoRedoTest, AHandOverAfterEarlierChangesIsTakenBackAloneAndTheCommandStaysOneStep)
{
    enum class Step
    {
        Fails,
        FailsInsideAStepThatGoesOn,
        Succeeds,
    };
    const struct
    {
        const char* name;
        Step step;
    } rows[] = {
        {"the step runs short", Step::Fails},
        {"the inner of two steps runs short", Step::FailsInsideAStepThatGoesOn},
        {"the step succeeds", Step::Succeeds},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string before = Snapshot();
        const INT_PTR nStepsBefore = doc.GetUndoList().GetCount();
        const bool bStepStays = row.step == Step::Succeeds;
        // Objects are followed by id from here on, since after an Undo and a Redo the one carrying
        // this id may be another object. An nF of 0 later means that the row had no outer step.
        CWaypoint* pD = NewWaypoint(_T("D"), 44.0, 6.0);
        const int64_t nD = pD->GetId();
        int64_t nE = 0, nF = 0, nRoute = 0, nTrack = 0;
        bool bHanded = false;
        {
            CCommandTransaction command(&doc, kTestCommand);
            const int t = command.GetToken();
            // These are the earlier changes that must survive a failing step: D is added at 44.0,
            // and A moves from 45 to 44.5.
            doc.WaypointAdd(__LINE__, pD, t);
            doc.UndoPointModifyWaypoint(__LINE__, a, t);
            a->SetPosition(&doc, t, 44.5, 7.0, nullptr);
            const auto step = [&] {
                // The waypoints the command changed and added, one it had not touched, and new
                // objects through them.
                const std::pair<CWaypoint*, double> moves[] = {{a, 44.6}, {pD, 44.1}, {b, 44.7}};
                // Three cases in one loop: A was changed by the command before, going from 44.5 to
                // 44.6; D was added by it, going from 44.0 to 44.1; B was untouched, going from
                // 45.01 to 44.7. The undo point is skipped for an object that already carries a
                // mark.
                for (const auto& [pWaypoint, dLatitude] : moves) {
                    if (pWaypoint->GetUndoMark() == 0)
                        doc.UndoPointModifyWaypoint(__LINE__, pWaypoint, t);
                    pWaypoint->SetPosition(&doc, t, dLatitude, 6.5, nullptr);
                }
                CWaypoint* pE = NewWaypoint(_T("E"), 44.2, 6.0);
                nE = pE->GetId();
                doc.WaypointAdd(__LINE__, pE, t);
                CRoute* pRoute = NewRoute(_T("S"), {pD, pE});
                nRoute = pRoute->GetId();
                doc.RouteAdd(__LINE__, pRoute, t, FALSE);
                CTrack* pTrack = NewTrack(_T("U"), {1.0, 1.01});
                nTrack = pTrack->GetId();
                doc.TrackAdd(__LINE__, pTrack, t, FALSE);
                if (row.step != Step::Succeeds)
                    AfxThrowMemoryException();
            };
            // The inner step throws and is taken back on its own, returning false, and the
            // exception does not reach the outer one. The outer step therefore ends normally,
            // returns true and keeps F.
            if (row.step == Step::FailsInsideAStepThatGoesOn) {
                bHanded = doc.HandOverOrTakeBack(t, [&] {
                    CWaypoint* pF = NewWaypoint(_T("F"), 44.3, 6.0);
                    nF = pF->GetId();
                    doc.WaypointAdd(__LINE__, pF, t);
                    EXPECT_FALSE(doc.HandOverOrTakeBack(t, step));
                });
            } else {
                bHanded = doc.HandOverOrTakeBack(t, step);
            }
            EXPECT_EQ(doc.GetOpenCommand(), t) << "the command goes on";
        }
        EXPECT_EQ(bHanded, row.step != Step::Fails);
        // Run once after the command and again after Redo, which must reach the same state. If the
        // step failed, A is at 44.5, D at 44.0 and B at 45.01, and E, the route and the track are
        // missing. If it succeeded, the positions are 44.6, 44.1 and 44.7 and all three exist.
        const auto expectCommand = [&] {
            EXPECT_DOUBLE_EQ(a->GetLatitude(), bStepStays ? 44.6 : 44.5);
            CWaypoint* pLiveD = doc.WaypointGetById(nD);
            ASSERT_NE(pLiveD, nullptr);
            EXPECT_DOUBLE_EQ(pLiveD->GetLatitude(), bStepStays ? 44.1 : 44.0);
            EXPECT_DOUBLE_EQ(b->GetLatitude(), bStepStays ? 44.7 : 45.01);
            EXPECT_EQ(doc.WaypointGetById(nE) != nullptr, bStepStays);
            EXPECT_EQ(doc.RouteGetById(nRoute) != nullptr, bStepStays);
            EXPECT_EQ(doc.TrackGetById(nTrack) != nullptr, bStepStays);
            EXPECT_EQ(nF != 0 && doc.WaypointGetById(nF) != nullptr, row.step == Step::FailsInsideAStepThatGoesOn);
            EXPECT_TRUE(doc.GetModifiedState());
        };
        expectCommand();
        ASSERT_EQ(nStepsBefore + 1, doc.GetUndoList().GetCount()) << "one step for the whole command";
        doc.OnUndo();
        EXPECT_EQ(before, Snapshot());
        doc.OnRedo();
        expectCommand();
        // Leaves the document as the row found it, so the next row starts from the same fixture.
        doc.OnUndo();
        EXPECT_EQ(before, Snapshot());
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
}

// Delete and Cut with their cascade, each from the document as it was read: the command,
// its Undo and Redo, and an Undo again for the next row.
TEST_F(UndoRedoTest, EveryDeleteAndCutIsUndoneAndRedoneWithItsCascade)
{
    // Taken once as plain numbers, since the rows delete and restore these objects and the
    // pointers do not stay valid through that.
    const int64_t aId = a->GetId(), bId = b->GetId(), cId = c->GetId();
    const int64_t routeId = route->GetId(), trackId = track->GetId(), photoId = photo->GetId();
    // What the cascade leaves: the route's stops, the waypoints, the photo and its links on
    // both sides, the cache with its logs, the track's points.
    const auto summary = [&]() {
        // Turns ids into the letters of the fixture, so the fixture reads "route:ABC waypoints:AB
        // photo:A a-links:1 cache:2 track:3". A missing route, photo or cache shows as a dash, and
        // a missing A or track as -1, which keeps it apart from a count of 0.
        const auto letter = [&](int64_t nId) { return nId == aId ? "A" : nId == bId ? "B" : nId == cId ? "C" : "?"; };
        std::ostringstream out;
        CRoute* pRoute = doc.RouteGetById(routeId);
        out << "route:";
        if (pRoute == nullptr)
            out << "-";
        for (int i = 0; pRoute != nullptr && i < pRoute->GetLegCount(); ++i)
            out << letter(pRoute->GetLeg(i)->GetWaypointId());
        // Geocaches live in a list of their own, so C does not appear here and is reported by the
        // cache entry instead.
        std::string waypoints;
        for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos != nullptr;)
            waypoints += letter(doc.m_pWaypointList->GetNext(pos)->GetId());
        std::sort(waypoints.begin(), waypoints.end());
        out << " waypoints:" << waypoints;
        CPhoto* pPhoto = doc.PhotoGetById(photoId);
        out << " photo:" << (pPhoto == nullptr ? "-" : letter(pPhoto->GetWaypointId()));
        CWaypoint* pA = doc.WaypointGetById(aId);
        out << " a-links:" << (pA == nullptr ? -1 : static_cast<int>(pA->GetPhotoReferences().size()));
        CGeocache* pCache = doc.GeocacheGetById(cId);
        out << " cache:" << (pCache == nullptr ? "-" : std::to_string(pCache->GetLogs().GetCount()));
        CTrack* pTrack = doc.TrackGetById(trackId);
        out << " track:" << (pTrack == nullptr ? -1 : pTrack->GetPointCount());
        return out.str();
    };
    const auto select = [&](CTrack* pTrack, int nFirst, int nLast) {
        // A selection is stored as distances along the track, not as point numbers. GetLength is
        // called for its effect alone, before the distances are read. The same point given as
        // first and last makes equal distances and selects that one point.
        pTrack->GetLength();
        pTrack->SetSelectionStartAndEnd(__LINE__, pTrack->GetPoint(__LINE__, nFirst)->GetCumulativeDistance(),
                                        pTrack->GetPoint(__LINE__, nLast)->GetCumulativeDistance(), false);
    };
    struct Lists
    {
        CWaypointList waypoints;
        CRouteList routes;
        CTrackList tracks;
        // Tracks in this list lose their selected points, while those in the list above are
        // deleted whole.
        CTrackList trackPoints;
        CPhotoList photos;
        CGeocacheList geocaches;
    };
    const struct
    {
        const char* name;
        // Passed to DeleteObjects and also used to load the string from which the expected name in
        // the Undo menu is built.
        int nCommand;
        std::function<void(Lists&)> choose;
        const char* after;
        std::vector<int> hints;
    } rows[] = {
        {"the middle stop of the route",
         5010,
         [&](Lists& l) { l.waypoints.AddTail(b); },
         "route:AC waypoints:A photo:A a-links:1 cache:2 track:3",
         {21, 11, 12, 131}},
        {"the photo's waypoint takes the photo with it",
         5002,
         [&](Lists& l) { l.waypoints.AddTail(a); },
         "route:BC waypoints:B photo:- a-links:-1 cache:2 track:3",
         {29, 21, 11, 12, 20, 131}},
        {"every stop: the route goes, the cache is recorded once, as deleted",
         4697,
         [&](Lists& l) {
             // With A, B and C all going, the route has no stop left and is deleted as well, and
             // the photo goes with A. The cache is both a stop of that route and chosen itself, so
             // it must not be recorded as changed and as deleted.
             l.waypoints.AddTail(a);
             l.waypoints.AddTail(b);
             l.geocaches.AddTail(c);
         },
         "route:- waypoints: photo:- a-links:-1 cache:- track:3",
         {29, 22, 21, 26, 27, 28, 11, 12, 20, 16}},
        {"the route cut with the cache that is one of its stops",
         4696,
         [&](Lists& l) {
             // The route is named directly, so A and B stay behind without it. The cache loses its
             // link to the route and is itself removed in the same step.
             l.routes.AddTail(route);
             l.geocaches.AddTail(c);
         },
         "route:- waypoints:AB photo:A a-links:1 cache:- track:3",
         {22, 26, 27, 28, 11, 12, 16}},
        {"the route with all its stops goes once, in the waypoint pass",
         4697,
         [&](Lists& l) {
             // Text and hints equal those of the row that leaves the route unnamed, which shows
             // that naming it as well causes no second deletion.
             l.waypoints.AddTail(a);
             l.waypoints.AddTail(b);
             l.routes.AddTail(route);
             l.geocaches.AddTail(c);
         },
         "route:- waypoints: photo:- a-links:-1 cache:- track:3",
         {29, 22, 21, 26, 27, 28, 11, 12, 20, 16}},
        {"a waypoint and the cache while the route keeps a stop",
         4697,
         [&](Lists& l) {
             // One stop is enough to keep a route: from ABC, taking out B and C leaves a route
             // with A alone.
             l.waypoints.AddTail(b);
             l.geocaches.AddTail(c);
         },
         "route:A waypoints:A photo:A a-links:1 cache:- track:3",
         {21, 26, 27, 28, 11, 12, 16, 131}},
        {"the photo: its waypoint loses the link",
         4812,
         [&](Lists& l) { l.photos.AddTail(photo); },
         "route:ABC waypoints:AB photo:- a-links:0 cache:2 track:3",
         {29, 11, 20}},
        {"a waypoint with its photo: the photo goes once",
         5002,
         [&](Lists& l) {
             // The photo is reached twice, through A and through its own list, yet text and hints
             // equal those of deleting A alone.
             l.waypoints.AddTail(a);
             l.photos.AddTail(photo);
         },
         "route:BC waypoints:B photo:- a-links:-1 cache:2 track:3",
         {29, 21, 11, 12, 20, 131}},
        {"the cache with its logs and travel bug",
         5548,
         [&](Lists& l) { l.geocaches.AddTail(c); },
         "route:AB waypoints:AB photo:A a-links:1 cache:- track:3",
         {26, 27, 28, 12, 16, 131}},
        {"the track",
         4964,
         [&](Lists& l) { l.tracks.AddTail(track); },
         "route:ABC waypoints:AB photo:A a-links:1 cache:2 track:-1",
         {23, 13}},
        {"the selected middle point of the track",
         4697,
         [&](Lists& l) {
             // Equal ends select point 1 of 0 to 2, so two of the three points remain and the
             // track itself stays.
             select(track, 1, 1);
             l.trackPoints.AddTail(track);
         },
         "route:ABC waypoints:AB photo:A a-links:1 cache:2 track:2",
         {13}},
        {"a selection over the whole track deletes the track",
         4697,
         [&](Lists& l) {
             // Points 0 to 2 are all the track has, and instead of an empty track none is left.
             // The hints match those of deleting the track directly.
             select(track, 0, 2);
             l.trackPoints.AddTail(track);
         },
         "route:ABC waypoints:AB photo:A a-links:1 cache:2 track:-1",
         {23, 13}},
    };
    const std::string fixture = Snapshot();
    const std::string fixtureSummary = summary();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Lists lists;
        row.choose(lists);
        view.hints.clear();
        // No command is open here, so DeleteObjects has to make its own step under the given
        // number.
        EXPECT_TRUE(doc.DeleteObjects(&lists.waypoints, &lists.routes, &lists.tracks, nullptr, nullptr, &lists.photos,
                                      &lists.geocaches, &lists.trackPoints, nullptr, FALSE, row.nCommand));
        EXPECT_EQ(row.hints, view.hints);
        EXPECT_EQ(row.after, summary());
        // The caller's lists must come back empty, since they would otherwise point at objects
        // that are deleted.
        EXPECT_TRUE(lists.waypoints.IsEmpty() && lists.routes.IsEmpty() && lists.tracks.IsEmpty() &&
                    lists.photos.IsEmpty() && lists.geocaches.IsEmpty() && lists.trackPoints.IsEmpty());
        const std::string after = Snapshot();
        CString strName;
        strName.LoadString(static_cast<UINT>(row.nCommand));
        // The resource string carries a mnemonic sign and, after a tab, the shortcut. The Undo
        // item shows the bare name, so both are stripped before comparing.
        strName.Remove(u'&');
        strName = strName.Left(strName.Find(u'\t'));
        EXPECT_EQ("+&Undo " + U8(strName) + "\tCtrl+Z", MenuText(true));

        doc.OnUndo();
        EXPECT_EQ(fixture, Snapshot());
        EXPECT_EQ(fixtureSummary, summary());
        doc.OnRedo();
        EXPECT_EQ(after, Snapshot());
        // The second Undo, after a Redo, shows that the reversed step can be reversed again, and
        // it resets the document for the next row.
        doc.OnUndo();
        EXPECT_EQ(fixture, Snapshot());

        // The choose functions of the following rows use these members, so they have to point at
        // the restored objects before the loop goes on. The ids saved at the start serve as keys.
        a = doc.WaypointGetById(aId);
        b = doc.WaypointGetById(bId);
        c = doc.GeocacheGetById(cId);
        route = doc.RouteGetById(routeId);
        track = doc.TrackGetById(trackId);
        photo = doc.PhotoGetById(photoId);
        // Removes the selection that a track row may have set; Snapshot does not print it, so a
        // leftover would go unseen into the next row.
        track->SetSelectionStartAndEnd(__LINE__, -1, -1, false);
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_TRUE(app.commandErrors.empty()) << app.commandErrors.front();
}

} // namespace
