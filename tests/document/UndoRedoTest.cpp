// Undo and Redo on a small document: a route A-B-C through two waypoints and a geocache
// with logs and a travel bug, a track and a photo linked to A. Every command of the table
// is undone and redone, and the document must come back exactly each time.

#include "DocumentTestSupport.h"

#include "afx/AfxCmdTarget.h"

#include <algorithm>
#include <functional>
#include <sstream>

namespace {

// A menu item that remembers what the update handlers set.
class CRecordedCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override { bEnabled = bOn != FALSE; }
    void SetText(LPCTSTR lpszText) override { text = U8(lpszText); }
    bool bEnabled = false;
    std::string text;
};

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
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        const int nToken = command.GetToken();
        doc.WaypointAdd(__LINE__, a, nToken);
        doc.WaypointAdd(__LINE__, b, nToken);
        doc.GeocacheAdd(c, nToken);
        route = NewRoute(_T("R"), {a, b, c});
        doc.RouteAdd(__LINE__, route, nToken, FALSE);
        doc.TrackAdd(__LINE__, track, nToken, FALSE);
        doc.PhotoAdd(__LINE__, photo, nToken);
        photo->SetWaypointId(a->GetId(), nullptr, 0);
        a->GetPhotoReferences().push_back(photo->GetId());
    }

    // Everything a command may change, object by object in id order, and the checks that
    // hold between commands.
    std::string Snapshot()
    {
        std::ostringstream out;
        std::vector<std::string> lines;
        const auto ids = [](const std::vector<int64_t>& values) {
            std::vector<int64_t> sorted = values;
            std::sort(sorted.begin(), sorted.end());
            std::ostringstream text;
            for (int64_t v : sorted)
                text << v << ",";
            return text.str();
        };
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
            line << "W " << p->GetId() << " " << U8(p->GetLabel()) << " " << U8(p->m_strDescription) << " "
                 << p->GetLatitude() << " " << ids(p->GetRouteReferences()) << " " << ids(p->GetPhotoReferences());
            lines.push_back(line.str());
        }
        for (POSITION pos = doc.m_pRouteList->GetHeadPosition(); pos != nullptr;) {
            CRoute* p = doc.m_pRouteList->GetNext(pos);
            checkRow(p, doc.RouteGetFilteredCount(), doc.m_routeArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            line << "R " << p->GetId() << " " << U8(p->GetName());
            for (int i = 0; i < p->GetLegCount(); ++i)
                line << " " << p->GetLeg(i)->GetWaypointId();
            lines.push_back(line.str());
        }
        for (POSITION pos = doc.m_pTrackList->GetHeadPosition(); pos != nullptr;) {
            CTrack* p = doc.m_pTrackList->GetNext(pos);
            checkRow(p, doc.TrackGetFilteredCount(), doc.m_trackArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            line << "T " << p->GetId() << " " << U8(p->GetLabel());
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
        std::vector<int64_t> listedLogs, listedBugs, cacheLogs, cacheBugs;
        for (POSITION pos = doc.m_pGeocacheList->GetHeadPosition(); pos != nullptr;) {
            CGeocache* p = doc.m_pGeocacheList->GetNext(pos);
            checkRow(p, doc.GeocacheGetFilteredCount(), doc.m_geocacheArray.GetAt(p->GetIndex()));
            std::ostringstream line;
            line << "G " << p->GetId() << " " << U8(p->m_strNotes) << " " << U8(p->m_strHint) << " "
                 << ids(p->GetRouteReferences());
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
        EXPECT_EQ(static_cast<int>(listedLogs.size()), doc.GeocacheLogGetFilteredCount());
        EXPECT_EQ(static_cast<int>(listedBugs.size()), doc.TravelBugGetFilteredCount());
        std::sort(lines.begin(), lines.end());
        for (const std::string& line : lines)
            out << line << "\n";
        return out.str();
    }

    std::string MenuText(bool bUndo)
    {
        CRecordedCmdUI item;
        if (bUndo)
            doc.OnUpdateUndo(&item);
        else
            doc.OnUpdateRedo(&item);
        return (item.bEnabled ? "+" : "-") + item.text;
    }

    CWaypoint* a = nullptr;
    CWaypoint* b = nullptr;
    CGeocache* c = nullptr;
    CRoute* route = nullptr;
    CTrack* track = nullptr;
    CPhoto* photo = nullptr;
};

TEST_F(UndoRedoTest, EveryCommandIsUndoneAndRedoneWhole)
{
    const struct
    {
        const char* name;
        std::function<void(int)> command;
        // A row that runs one of the document's own commands names it; it is then called
        // outside any command, with token 0.
        const char* ownCommand = nullptr;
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
             doc.UndoPointDeleteWaypoint(__LINE__, b, t);
             doc.UndoPointModifyRoute(__LINE__, route, t);
             b->RemoveFromRoutes(&doc, t);
             doc.GetUndoState()->m_listDeletedWaypointCopies.GetTail()->SetRouteReferences({});
             b->SetMarked(true);
             doc.WaypointCompactFilteredArray(1);
             doc.m_pWaypointList->RemoveAt(doc.m_pWaypointList->Find(b));
             delete b;
             b = nullptr;
         }},
        {"delete the route",
         [&](int t) {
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
             doc.UndoPointModifyTrack(__LINE__, track, t);
             CString strError;
             track->AddPoint(&doc, t, new CTrackpoint(track, 0.0, 0.03, 1e25, 1e25, 1e25, 1e25, 0, 0), false, 0, false,
                             strError);
         }},
        {"add a log to the geocache",
         [&](int t) {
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
             CWaypoint* pNewer = NewWaypoint(_T("A"), a->GetLatitude(), a->GetLongitude());
             pNewer->m_strGPSName = a->m_strGPSName;
             pNewer->m_strDescription = _T("pasted");
             pNewer->SetModifiedTime(a->GetModifiedTime() + 1);
             incoming.AddTail(pNewer);
             incoming.AddTail(NewWaypoint(_T("F"), 40.0, 5.0));
             doc.WaypointMerge(&incoming, &all, &added, t);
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
             doc.UndoPointDeleteGeocache(__LINE__, c, t);
             c->RemoveFromRoutes(&doc, t);
             doc.GetUndoState()->m_listDeletedGeocacheCopies.GetTail()->SetRouteReferences({});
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
            CCommandTransaction command(&doc, kTestCommand);
            step.command(command.GetToken());
        }
        const std::string after = Snapshot();
        ASSERT_NE(before, after);
        if (!step.hints.empty()) {
            EXPECT_EQ(step.hints, view.hints);
        }
        const std::string stepName = step.ownCommand != nullptr ? step.ownCommand : "Edit Route";
        EXPECT_EQ("+&Undo " + stepName + "\tCtrl+Z", MenuText(true));
        EXPECT_EQ("-&Redo \tCtrl+Y", MenuText(false));

        view.hints.clear();
        doc.OnUndo();
        EXPECT_EQ(std::vector<int>{HINT_UNDO_APPLIED}, view.hints);
        EXPECT_EQ(before, Snapshot());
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
        if (c != nullptr)
            c = doc.GeocacheGetById(c->GetId());
    }
    EXPECT_TRUE(reports.empty()) << reports.front();
    EXPECT_TRUE(doc.GetModifiedState());
}

TEST_F(UndoRedoTest, UndoingEverythingGivesBackTheFileAndAnEmptyUndoDisablesTheItem)
{
    const std::string fixture = Snapshot();
    {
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
    doc.OnUndo();
    EXPECT_EQ("", Snapshot());
    doc.OnRedo();
    EXPECT_EQ(fixture, Snapshot());

    // A new command makes Redo impossible.
    {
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
    doc.OnUndo();
    ASSERT_EQ(1, doc.GetRedoList().GetCount());
    // The waypoint that the older step names goes away behind the history's back.
    CWaypoint* pGone = doc.WaypointGetById(doc.GetUndoList().GetHead()->m_listAddedWaypointGUIDs.GetHead());
    doc.m_waypointArray.RemoveAt(pGone->GetIndex());
    doc.m_nWaypointArrayCount -= 1;
    for (int i = 0; i < doc.m_nWaypointArrayCount; ++i)
        doc.m_waypointArray.GetAt(i)->SetIndex(i);
    doc.m_pWaypointList->RemoveAt(doc.m_pWaypointList->Find(pGone));
    delete pGone;

    doc.OnUndo();
    EXPECT_FALSE(reports.empty());
    EXPECT_TRUE(doc.GetUndoList().IsEmpty());
    EXPECT_TRUE(doc.GetRedoList().IsEmpty());
    EXPECT_EQ("-&Undo \tCtrl+Z", MenuText(true));
    EXPECT_EQ("-&Redo \tCtrl+Y", MenuText(false));
    Snapshot();
}

} // namespace
