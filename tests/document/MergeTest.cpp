// Merging imported objects: the duplicate tests with their tolerance and name rules, what
// a duplicate leaves behind, and the geocaches that must never merge or linger.

#include "DocumentTestSupport.h"

#include "foundation/Preferences.h"

namespace {

// Merges lists of incoming objects into a document that already holds similar ones and checks
// which are taken as duplicates. SetUp opens an undo point whose token the helpers and merges
// share; tests that need the stored object to come from an earlier command close it and open
// another. A merge fills two lists: one has the stored object for a duplicate and the incoming
// object otherwise, the other has only the new objects. The new ones are not yet in the document,
// so a test must then add them or delete them.
class MergeTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        token = doc.UndoPointBegin(kTestCommand, false);
    }
    CWaypoint* Existing(const CString& strName, double dLat, double dLon, double dModified = 1e25)
    {
        CWaypoint* pWaypoint = NewWaypoint(strName, dLat, dLon);
        pWaypoint->m_strGPSName = strName;
        pWaypoint->SetModifiedTime(dModified);
        doc.WaypointAdd(__LINE__, pWaypoint, token);
        return pWaypoint;
    }
    static CWaypoint* Incoming(const CString& strName, double dLat, double dLon, double dModified = 1e25)
    {
        CWaypoint* pWaypoint = NewWaypoint(strName, dLat, dLon);
        pWaypoint->m_strGPSName = strName;
        pWaypoint->SetModifiedTime(dModified);
        return pWaypoint;
    }
    // Caches made here share one position and one name, so that only the id can tell them apart.
    CGeocache* Cache(int nId, bool bInDocument)
    {
        auto* pCache = new CGeocache(1.0, 2.0, 1e25, 1e25, nullptr);
        pCache->m_nCacheId = nId;
        pCache->m_strName = _T("Cache");
        if (bInDocument)
            doc.GeocacheAdd(pCache, token);
        return pCache;
    }
    int token = 0;
};

TEST_F(MergeTest, WaypointsMatchWithinTheToleranceWhenTheirNamesAgreeOverTheShorterLength)
{
    // Offsets up to 4.9e-7 match and 5e-7 does not, on each axis by itself: 4.9e-7 on both at once
    // still matches. WP1 and WP10 are compared over three characters and agree. An empty name
    // leaves nothing to compare and so agrees with WP1, while Camp and camp differ by case.
    const struct
    {
        const char16_t* existingName;
        const char16_t* incomingName;
        double dLatOffset;
        double dLonOffset;
        bool bDuplicate;
    } cases[] = {
        {u"WP1", u"WP1", 0, 0, true},
        {u"WP1", u"", 0, 0, true},
        {u"WP1", u"WP10", 4e-7, 0, true},
        {u"Camp", u"camp", 4e-7, 0, false},
        {u"WP1", u"WP1", 5e-7, 0, false},
        {u"WP1", u"WP1", 0, -5e-7, false},
        {u"WP1", u"WP1", -4.9e-7, 4.9e-7, true},
        {u"WP1", u"WP2", 0, 0, false},
    };
    for (const auto& c : cases) {
        // A new document for each case leaves a single candidate at 0, 0. The command is declared
        // after it and so ends before the document is destroyed.
        CTerraDoc merging;
        CCommandTransaction command(&merging, kTestCommand);
        CWaypoint* pExisting = NewWaypoint(CString(c.existingName), 0.0, 0.0);
        pExisting->m_strGPSName = c.existingName;
        merging.WaypointAdd(__LINE__, pExisting, command.GetToken());
        CWaypointList incoming, all, added;
        incoming.AddTail(Incoming(CString(c.incomingName), c.dLatOffset, c.dLonOffset));
        merging.WaypointMerge(&incoming, &all, &added, command.GetToken());
        SCOPED_TRACE(testing::Message() << U8(c.existingName) << "/" << U8(c.incomingName) << " " << c.dLatOffset << " "
                                        << c.dLonOffset);
        EXPECT_EQ(c.bDuplicate, added.IsEmpty());
        ASSERT_EQ(1, all.GetCount());
        EXPECT_EQ(c.bDuplicate, all.GetHead() == pExisting);
        merging.DeleteWaypointList(&added);
    }
}

TEST_F(MergeTest, TheExistingWaypointTakesTheIncomingDataOnlyWhenTheIncomingIsNewer)
{
    // Equal times leave the existing data alone. 1e25 does not act as a very late time: as the
    // incoming time it does not beat 100, and as the existing time it gives way even to 5.
    const struct
    {
        double dExisting;
        double dIncoming;
        bool bTaken;
    } cases[] = {
        {100, 200, true}, {200, 100, false}, {100, 100, false}, {100, 1e25, false}, {1e25, 1e25, true}, {1e25, 5, true},
    };
    for (const auto& c : cases) {
        CWaypoint* pExisting = Existing(_T("Same"), 30.0, 40.0, c.dExisting);
        // Merged by a later command than the one that added it.
        doc.UndoPointEnd(token);
        token = doc.UndoPointBegin(kTestCommand, false);
        CWaypointList incoming, all, added;
        CWaypoint* pIncoming = Incoming(_T("Same"), 30.0, 40.0, c.dIncoming);
        pIncoming->m_dDepth = 7.5;
        incoming.AddTail(pIncoming);
        // The copies are counted before the merge, so the check below sees whether this merge
        // recorded one: it does so just when the data is taken.
        const int nRecords = static_cast<int>(doc.GetUndoState()->m_listModifiedWaypointCopies.GetCount());
        doc.WaypointMerge(&incoming, &all, &added, token);
        SCOPED_TRACE(testing::Message() << c.dExisting << " " << c.dIncoming);
        EXPECT_TRUE(added.IsEmpty());
        EXPECT_EQ(pExisting, all.GetHead());
        EXPECT_EQ(c.bTaken, pExisting->m_dDepth == 7.5);
        EXPECT_EQ(nRecords + (c.bTaken ? 1 : 0), doc.GetUndoState()->m_listModifiedWaypointCopies.GetCount());
        // Out of the way of the next case.
        pExisting->SetPosition(nullptr, 0, -30.0, -40.0, nullptr);
    }
    EXPECT_TRUE(reports.empty());
}

// Two identical incoming waypoints both come out as new, since neither is in the document while
// the merge compares them.
TEST_F(MergeTest, IncomingObjectsAreComparedWithTheDocumentOnly)
{
    CWaypointList incoming, all, added;
    incoming.AddTail(Incoming(_T("Twin"), 5.0, 5.0));
    incoming.AddTail(Incoming(_T("Twin"), 5.0, 5.0));
    doc.WaypointMerge(&incoming, &all, &added, token);
    EXPECT_EQ(2, added.GetCount());
    EXPECT_EQ(2, all.GetCount());
    doc.WaypointAddList(__LINE__, &added, token);
    EXPECT_EQ(2, doc.WaypointGetCount());
}

// The stored track has four points. An incoming one with its first two is a duplicate; one with a
// fifth point is not, nor is one whose second point lies at 0.011 instead of 0.01. Shapes need the
// same number of points, so two out of three do not match.
TEST_F(MergeTest, LinesMatchPointByPointAndATrackMayBeTheStartOfALongerOne)
{
    CTrack* pLong = NewTrack(_T("Long"), {0.0, 0.01, 0.02, 0.03});
    doc.TrackAdd(__LINE__, pLong, token, FALSE);
    CShape* pShape = NewShape(_T("S"), {0.0, 0.01, 0.02});
    doc.ShapeAdd(__LINE__, pShape, token, FALSE);
    const struct
    {
        const char* name;
        std::initializer_list<double> points;
        bool bDuplicate;
    } tracks[] = {
        {"first half", {0.0, 0.01}, true},
        {"whole", {0.0, 0.01, 0.02, 0.03}, true},
        {"longer", {0.0, 0.01, 0.02, 0.03, 0.04}, false},
        {"elsewhere", {0.0, 0.011}, false},
    };
    for (const auto& t : tracks) {
        CTrackList incoming, all, added;
        incoming.AddTail(NewTrack(_T("In"), t.points));
        doc.TrackMerge(&incoming, &all, &added, token);
        EXPECT_EQ(t.bDuplicate, added.IsEmpty()) << t.name;
        EXPECT_EQ(4, pLong->GetPointCount()) << t.name;
        doc.DeleteTrackList(&added);
    }
    const struct
    {
        const char* name;
        std::initializer_list<double> points;
        bool bDuplicate;
    } shapes[] = {{"same", {0.0, 0.01, 0.02}, true}, {"fewer", {0.0, 0.01}, false}};
    for (const auto& s : shapes) {
        CShapeList incoming, all, added;
        incoming.AddTail(NewShape(_T("In"), s.points));
        doc.ShapeMerge(&incoming, &all, &added, token);
        EXPECT_EQ(s.bDuplicate, added.IsEmpty()) << s.name;
        doc.DeleteShapeList(&added);
    }
}

// Waypoints C and D have other names than A and B but the same positions, which is enough for the
// routes to match. The duplicate route must no longer be referenced by C and D, while A keeps its
// one reference to the stored route. A route without legs matches nothing and is added.
TEST_F(MergeTest, RoutesMatchByTheirLegPositionsAndADuplicateLeavesItsWaypointsUnlinked)
{
    CWaypoint* a = Existing(_T("A"), 1.0, 1.0);
    CWaypoint* b = Existing(_T("B"), 1.0, 1.1);
    CRoute* pExisting = NewRoute(_T("Mine"), {a, b});
    doc.RouteAdd(__LINE__, pExisting, token, FALSE);
    CWaypoint* c = Existing(_T("C"), 1.0, 1.0);
    CWaypoint* d = Existing(_T("D"), 1.0, 1.1);
    CRouteList incoming, all, added;
    incoming.AddTail(NewRoute(_T("Theirs"), {c, d}));
    incoming.AddTail(new CRoute(&doc, _T("Empty"), CString(), CString(), CString()));
    doc.RouteMerge(&incoming, &all, &added, token);
    ASSERT_EQ(1, added.GetCount());
    EXPECT_EQ(_T("Empty"), added.GetHead()->GetName());
    EXPECT_EQ(pExisting, all.GetHead());
    EXPECT_TRUE(c->GetRouteReferences().empty());
    EXPECT_TRUE(d->GetRouteReferences().empty());
    EXPECT_EQ(1u, a->GetRouteReferences().size());
    doc.DeleteRouteList(&added);
}

TEST_F(MergeTest, GeocachesMergeByANonZeroIdAndPhotosByPathWithoutRegardToCase)
{
    CGeocache* pExisting = Cache(0x1234, true);
    CGeocache* pUncoded = Cache(0, true);
    CGeocacheList incoming, all, added;
    incoming.AddTail(Cache(0x1234, false));
    CGeocache* pOtherUncoded = Cache(0, false);
    incoming.AddTail(pOtherUncoded);
    doc.GeocacheMerge(&incoming, &all, &added, token);
    ASSERT_EQ(2, all.GetCount());
    EXPECT_EQ(pExisting, all.GetHead());
    // Caches without an id are different caches, not copies of one another.
    ASSERT_EQ(1, added.GetCount());
    EXPECT_EQ(pOtherUncoded, added.GetHead());
    EXPECT_NE(pUncoded, all.GetTail());
    doc.GeocacheAddList(&added, token);
    EXPECT_EQ(3, doc.GeocacheGetCount());

    auto* pPhoto = new CPhoto(_T("/Photos/IMG_1.jpg"));
    doc.PhotoAdd(__LINE__, pPhoto, token);
    CPhotoList photos, allPhotos, newPhotos;
    auto* pIncoming = new CPhoto(_T("/photos/img_1.JPG"));
    pIncoming->m_strPath = _T("/photos/img_1.JPG");
    photos.AddTail(pIncoming);
    doc.PhotoMerge(&photos, &allPhotos, &newPhotos, token);
    EXPECT_TRUE(newPhotos.IsEmpty());
    EXPECT_EQ(pPhoto, allPhotos.GetHead());
}

TEST_F(MergeTest, ANewGeocacheOnTheIgnoreListIsInNoListAfterTheMerge)
{
    CGeocache* pIgnored = Cache(0x777, false);
    CGeocache* pKept = Cache(0x778, false);
    CString strCode;
    // The settings key is built from the text the cache itself gives, so it can't drift from the
    // id used above.
    pIgnored->GetStr(&doc, 98, strCode, 0, 0, true);
    app.GetPreferences().SetSettingString(_T("Ignored Geocaches"), strCode + _T(" Cache"), _T("1"));
    CGeocacheList incoming, all, added;
    incoming.AddTail(pIgnored);
    incoming.AddTail(pKept);
    doc.GeocacheMerge(&incoming, &all, &added, token);
    // Reset ahead of the assertions, because a failing ASSERT leaves the test at once and the
    // entry would stay for later tests.
    app.GetPreferences().SetSettingString(_T("Ignored Geocaches"), strCode + _T(" Cache"), _T(""));
    ASSERT_EQ(1, added.GetCount());
    EXPECT_EQ(pKept, added.GetHead());
    ASSERT_EQ(1, all.GetCount());
    EXPECT_EQ(pKept, all.GetHead());
    doc.GeocacheAddList(&added, token);
}

TEST_F(MergeTest, AnImportTakesTheUserValuesOfACacheChangedAfterTheStoredOne)
{
    CGeocache* pStored = Cache(0x999, true);
    // The stored cache must belong to an earlier command than the merge, which then records a copy
    // of it with the notes it had before.
    doc.UndoPointEnd(token);
    token = doc.UndoPointBegin(kTestCommand, false);
    pStored->SetModifiedTime(1000.0);
    CGeocache* pIncoming = Cache(0x999, false);
    pIncoming->m_strNotes = _T("newer notes");
    pIncoming->SetModifiedTime(2000.0); // long before the command began
    CGeocacheList incoming, all, added;
    incoming.AddTail(pIncoming);
    doc.GeocacheMerge(&incoming, &all, &added, token);
    EXPECT_EQ("newer notes", U8(pStored->m_strNotes));
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedGeocacheCopies.GetCount());
    EXPECT_EQ("", U8(doc.GetUndoState()->m_listModifiedGeocacheCopies.GetHead()->m_strNotes));
}

// The limit here lies between 4e-5 and 6e-5 degrees. On a match the call returns true, hands back
// the stored waypoint and leaves the received one to the caller, who deletes it. Otherwise it
// returns false, adds the received waypoint to the document and hands back that same pointer, so
// it must not be deleted here.
TEST_F(MergeTest, AReceivedRoutePointFindsAWaypointWithinAHundredTimesTheTolerance)
{
    CWaypoint* pStored = Existing(_T("RP1"), 50.0, 8.0);
    CWaypoint* pExisting = nullptr;
    CWaypoint* pNear = Incoming(_T("RP1"), 50.0 + 4e-5, 8.0);
    EXPECT_TRUE(doc.WaypointFindOrAdd(pNear, &pExisting, token));
    EXPECT_EQ(pStored, pExisting);
    delete pNear;
    CWaypoint* pFar = Incoming(_T("RP1"), 50.0 + 6e-5, 8.0);
    EXPECT_FALSE(doc.WaypointFindOrAdd(pFar, &pExisting, token));
    EXPECT_EQ(pFar, pExisting);
    EXPECT_EQ(2, doc.WaypointGetCount());
}

} // namespace
