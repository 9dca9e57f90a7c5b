// Adding objects with their addition records, the ignore list of geocaches, and the
// look-ups by id, by GPS name and by route end.

#include "DocumentTestSupport.h"

#include "foundation/Preferences.h"

namespace {

class AddFindTest : public DocumentTest
{
protected:
    // The constructor takes no id, so it is set here. Each test uses ids of its own, so an ignore
    // entry for one cache cannot match a cache of another test.
    CGeocache* NewCache(int nId, LPCTSTR lpszName)
    {
        auto* pCache = new CGeocache(1.0, 2.0, 1e25, 1e25, nullptr);
        pCache->m_nCacheId = nId;
        pCache->m_strName = lpszName;
        return pCache;
    }
    // The key of the entry is made from the cache's own texts for 98 and 99, joined by a blank. It
    // depends on what the cache holds and not on the object, so a second cache with the same id
    // and name falls under the same entry.
    void Ignore(CGeocache* pCache, bool bIgnore)
    {
        CString strCode, strName;
        pCache->GetStr(&doc, 98, strCode, 0, 0, true);
        pCache->GetStr(&doc, 99, strName, 0, 0, true);
        app.GetPreferences().SetSettingString(_T("Ignored Geocaches"), strCode + _T(" ") + strName,
                                              bIgnore ? _T("1") : _T(""));
    }
};

TEST_F(AddFindTest, EachKindIsRecordedListedAndGivenTheLastRow)
{
    CWaypoint* pWaypoint = NewWaypoint(_T("W"), 1, 2);
    CTrack* pTrack = NewTrack(_T("T"), {0.0, 0.01, 0.02});
    CShape* pShape = NewShape(_T("S"), {0.0, 0.01});
    auto* pNote = new CNote(1, 2);
    auto* pPhoto = new CPhoto(_T("/photos/p.jpg"));
    // Each add takes the token of an open command. The command stays open to the end of the test,
    // so the state read below is the one still being filled.
    CCommandTransaction command(&doc, kTestCommand);
    const int nToken = command.GetToken();
    doc.WaypointAdd(__LINE__, pWaypoint, nToken);
    doc.TrackAdd(__LINE__, pTrack, nToken, FALSE);
    doc.ShapeAdd(__LINE__, pShape, nToken, FALSE);
    doc.NoteAdd(__LINE__, pNote, nToken);
    doc.PhotoAdd(__LINE__, pPhoto, nToken);
    // The waypoint is already in the document when the route is built on it, and it is used twice
    // to give two legs.
    CRoute* pRoute = NewRoute(_T("R"), {pWaypoint, pWaypoint});
    doc.RouteAdd(__LINE__, pRoute, nToken, FALSE);
    const CUndoState& state = *doc.GetUndoState();
    // The size counts points and legs, not objects: 1 waypoint, 3 track points, 2 shape points, 1
    // note, 1 photo and 2 legs make 10, where counting objects would give 6.
    EXPECT_EQ(1 + 3 + 2 + 1 + 1 + 2, state.GetSize());
    for (const CGeoObject* pObject :
         std::initializer_list<const CGeoObject*>{pWaypoint, pTrack, pShape, pNote, pPhoto, pRoute}) {
        // The mark is 1 for an object added in the command that is still open. The row is 0 for
        // all six because rows are counted within each kind.
        EXPECT_EQ(1, pObject->GetUndoMark());
        EXPECT_EQ(0, pObject->GetIndex());
    }
    EXPECT_EQ(pTrack->GetId(), state.m_listAddedTrackGUIDs.GetHead());
    EXPECT_EQ(pRoute, doc.RouteGetById(pRoute->GetId()));
    EXPECT_EQ(pTrack, doc.TrackGetById(pTrack->GetId()));
    EXPECT_EQ(pShape, doc.ShapeGetById(pShape->GetId()));
    EXPECT_EQ(pNote, doc.NoteGetById(pNote->GetId()));
    EXPECT_EQ(pPhoto, doc.PhotoGetById(pPhoto->GetId()));
    // Look-ups stay within their kind: the id of a note finds no photo.
    EXPECT_EQ(nullptr, doc.PhotoGetById(pNote->GetId()));
    EXPECT_TRUE(reports.empty());
}

TEST_F(AddFindTest, AnEmptyRouteIsTakenOnlyWhenAllowed)
{
    CCommandTransaction command(&doc, kTestCommand);
    auto* pEmpty = new CRoute(&doc, _T("E"), CString(), CString(), CString());
    // The refused call leaves the route intact and outside the document, so the same pointer can
    // be added on the next line. The count of 1 below confirms that the first call added nothing.
    EXPECT_TRUE(FailsInternalCheck([&] { doc.RouteAdd(__LINE__, pEmpty, command.GetToken(), FALSE); }));
    doc.RouteAdd(__LINE__, pEmpty, command.GetToken(), TRUE);
    EXPECT_EQ(1, doc.RouteGetCount());
    // The size grows by the legs of a route, so a route without legs leaves it at 0 although the
    // document now holds one.
    EXPECT_EQ(0, doc.GetUndoState()->GetSize());
}

TEST_F(AddFindTest, AWaypointOutsideTheWorldIsReportedAndAddedAllTheSame)
{
    CCommandTransaction command(&doc, kTestCommand);
    // 95 lies beyond the 90 degrees a latitude can have. That costs exactly one report and does
    // not stop the add.
    doc.WaypointAdd(__LINE__, NewWaypoint(_T("Far"), 95, 2), command.GetToken());
    EXPECT_EQ(1u, reports.size());
    EXPECT_EQ(1, doc.WaypointGetCount());
}

TEST_F(AddFindTest, AnIgnoredGeocacheIsDeletedAndLeftInNoList)
{
    CGeocache* pKept = NewCache(0x100, _T("Kept"));
    CGeocache* pIgnored = NewCache(0x200, _T("Ignored"));
    Ignore(pIgnored, true);
    CGeocacheList incoming;
    // The ignored cache goes in first, so the add has to take out the head of the list and still
    // reach the cache behind it.
    incoming.AddTail(pIgnored);
    incoming.AddTail(pKept);
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.GeocacheAddList(&incoming, command.GetToken());
        // The caller's own list is changed: the ignored cache is taken out of it, and pIgnored
        // must not be used from here on.
        ASSERT_EQ(1, incoming.GetCount());
        EXPECT_EQ(pKept, incoming.GetHead());
        const CUndoState& state = *doc.GetUndoState();
        ASSERT_EQ(1, state.m_listAddedGeocaches.GetCount());
        EXPECT_EQ(pKept, state.m_listAddedGeocaches.GetHead());
    }
    // The filtered list is looked at after the block, when the command has ended.
    EXPECT_EQ(1, doc.GeocacheGetCount());
    EXPECT_EQ(1, doc.GeocacheGetFilteredCount());
    EXPECT_EQ(pKept, doc.GeocacheGetInFilteredArray(0));
    // A new object with the id and name of the deleted cache gives the same key, so the single add
    // has to refuse it as well, which it tells by its return value.
    CGeocache* pCopy = NewCache(0x200, _T("Ignored"));
    CCommandTransaction command(&doc, kTestCommand);
    EXPECT_FALSE(doc.GeocacheAdd(pCopy, command.GetToken()));
    Ignore(pKept, false);
}

TEST_F(AddFindTest, AGeocacheBringsItsLogsAndTravelBugsIntoTheDocument)
{
    CGeocache* pCache = NewCache(0x300, _T("Logged"));
    auto* pLog = new CGeocacheLog(pCache);
    pLog->SetLogId(5);
    // The log and the travel bug are attached without a document or token, before the cache is
    // added. They can reach the document's lists only through the add of the cache.
    ASSERT_TRUE(pCache->AddLog(pLog, false, nullptr, 0));
    auto* pBug = new CTravelBug(pCache);
    pBug->SetId(9);
    ASSERT_TRUE(pCache->AddTravelBug(pBug, false, nullptr, 0));
    {
        CCommandTransaction command(&doc, kTestCommand);
        EXPECT_TRUE(doc.GeocacheAdd(pCache, command.GetToken()));
    }
    EXPECT_EQ(pLog, doc.m_pGeocacheLogList->GetHead());
    EXPECT_EQ(0, pLog->GetArrayIndex());
    EXPECT_EQ(pBug, doc.m_pTravelBugList->GetHead());
    // One hint for each kind that changed, in this order, compared once the command has ended.
    EXPECT_EQ((std::vector<int>{HINT_GEOCACHES_CHANGED, HINT_GEOCACHE_LOGS_CHANGED, HINT_TRAVEL_BUGS_CHANGED}),
              view.hints);

    // Deleting its travel bugs takes them out of the cache and the document and frees them.
    CTypedPtrList<CPtrList, CTravelBug*> bugs;
    bugs.AddTail(pBug);
    CCommandTransaction command(&doc, kTestCommand);
    EXPECT_TRUE(doc.TravelBugDeleteList(bugs, command.GetToken(), false));
    EXPECT_FALSE(pCache->HasTravelBugs());
    EXPECT_TRUE(doc.m_pTravelBugList->IsEmpty());
    EXPECT_EQ(0, doc.TravelBugGetFilteredCount());
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedGeocacheCopies.GetCount());
    // The record is a copy from before the change: it still has the travel bug that the live cache
    // has just lost, which is what an Undo needs.
    EXPECT_TRUE(doc.GetUndoState()->m_listModifiedGeocacheCopies.GetHead()->HasTravelBugs());
}

TEST_F(AddFindTest, LookUpsByIdNameAndRouteEnd)
{
    CWaypoint* a = NewWaypoint(_T("A"), 1, 2);
    CWaypoint* b = NewWaypoint(_T("B"), 1.5, 2.5);
    CGeocache* pCache = NewCache(0x400, _T("Named A"));
    pCache->m_strGPSName = _T("A2");
    CCommandTransaction command(&doc, kTestCommand);
    doc.WaypointAdd(__LINE__, a, command.GetToken());
    doc.WaypointAdd(__LINE__, b, command.GetToken());
    doc.GeocacheAdd(pCache, command.GetToken());
    // A geocache is also found by the look-up for waypoints, but the look-up for geocaches does
    // not return a plain waypoint.
    EXPECT_EQ(pCache, doc.WaypointGetById(pCache->GetId()));
    EXPECT_EQ(pCache, doc.GeocacheGetById(pCache->GetId()));
    EXPECT_EQ(nullptr, doc.GeocacheGetById(a->GetId()));
    EXPECT_EQ(a, doc.WaypointGetByName(_T("A")));
    // Names are compared with case, so "a" does not find "A".
    EXPECT_EQ(nullptr, doc.WaypointGetByName(_T("a")));
    // The cache carries this GPS name, yet the look-up by name does not return it.
    EXPECT_EQ(nullptr, doc.WaypointGetByName(_T("A2")));

    CRoute* pRoute = NewRoute(_T("R"), {a, b});
    doc.RouteAdd(__LINE__, pRoute, command.GetToken(), FALSE);
    EXPECT_EQ(pRoute, doc.RouteGetEndingAtWaypoint(b));
    // The route starts at this waypoint, and only its last leg counts.
    EXPECT_EQ(nullptr, doc.RouteGetEndingAtWaypoint(a));
    EXPECT_EQ(nullptr, doc.RouteGetEndingAtWaypoint(nullptr));
    // With an empty filtered array the route is no longer found, although it is still in the
    // document: the look-up by end goes through the filtered routes only.
    doc.RouteCreateFilteredArray(CRouteArray());
    EXPECT_EQ(nullptr, doc.RouteGetEndingAtWaypoint(b));
}

} // namespace
