/*
 * Exercises the geocache itself: name tables and parsing, adding logs and travel bugs, the status
 * worked out from dates and flags, copying, merging with another listing, and plain descriptions.
 * Adding keeps the logs in order and refuses known ids, and the user's own logs feed back into the
 * dates and the status. Merging is checked for the same log order and for who owns the items
 * afterwards. The fixture's document and token are passed where a change should reach the
 * document.
 */
#include "GeocacheTestSupport.h"

#include "geodesy/GeocacheCodes.h"
#include "geodesy/ValueTexts.h"

#include <cmath>
#include <memory>

TEST_F(GeocacheTest, NewCacheDefaultsAndNameTables)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    EXPECT_TRUE(cache.IsGeocache());
    EXPECT_EQ("Not Yet Found", U8(CGeocache::GetStatusName(cache.GetStatus())));
    EXPECT_EQ(1.0, CGeocache::CodeToRating(cache.m_nDifficulty));
    EXPECT_EQ(1.0, CGeocache::CodeToRating(cache.m_nTerrain));
    EXPECT_EQ("Unknown Cache", U8(CGeocache::GetCacheTypeName(cache.GetCacheType())));
    EXPECT_EQ("Not Chosen", U8(CGeocache::GetContainerName(cache.m_nContainer)));
    EXPECT_EQ("No Action", U8(CGeocache::GetLastActionName(cache.m_nLastAction)));
    EXPECT_EQ(0.0, cache.GetElevation());
    EXPECT_EQ(-1, cache.m_nSymbolIndex);

    EXPECT_EQ("Virtual Cache", U8(CGeocache::GetCacheTypeName(5)));
    EXPECT_EQ("Unknown Cache", U8(CGeocache::GetCacheTypeName(6)));
    EXPECT_EQ("Virtual", U8(CGeocache::GetContainerName(5)));
    EXPECT_EQ("Archived", U8(CGeocache::GetStatusName(5)));
    EXPECT_EQ("Not Yet Found", U8(CGeocache::GetStatusName(-1)));
    EXPECT_EQ("Marked DNF on GPS", U8(CGeocache::GetLastActionName(2)));
}

TEST(GeocacheTexts, TypeContainerAndRatingFromText)
{
    // Mega-Event Cache contains the text Event Cache but must give 4, not 3. Earthcache shares
    // code 5 with Virtual Cache, and a name that matches nothing gives -1.
    const std::pair<LPCTSTR, int> types[] = {
        {_T("Traditional Cache"), 0},
        {_T("Multi-cache"), 1},
        {_T("Mega-Event Cache"), 4},
        {_T("Event Cache"), 3},
        {_T("Letterbox Hybrid"), 2},
        {_T("Virtual Cache"), 5},
        {_T("Earthcache"), 5},
        {_T("Lab"), -1},
        {_T(""), -1},
        {_T("Unknown Cache"), -1},
        {_T("traditional"), -1},
    };
    for (const auto& [text, nCode] : types)
        EXPECT_EQ(nCode, CGeocache::ParseCacheType(text)) << U8(text);

    // Containers come as names or as numbers in text, and those numbers are not the codes
    // themselves: 2 gives 0, 8 gives 1 and 3 gives 2.
    const std::pair<LPCTSTR, int> containers[] = {
        {_T("Micro"), 0},   {_T("2"), 0},           {_T("Small"), 1}, {_T("8"), 1},
        {_T("Regular"), 2}, {_T("3"), 2},           {_T("Large"), 3}, {_T("Other"), 4},
        {_T("Virtual"), 5}, {_T("Not Chosen"), -1}, {_T(""), -1},
    };
    for (const auto& [text, nCode] : containers)
        EXPECT_EQ(nCode, CGeocache::ParseContainer(text)) << U8(text);

    // The code is twice the rating less one, cut to a whole number: 2.5 gives 4, 5.0 gives 9, and
    // 1.2 gives 1.4 and so 1. Backwards, 4 gives (4 + 1) / 2 = 2.5.
    const std::pair<double, int> ratings[] = {{1.0, 1}, {1.2, 1}, {1.5, 2}, {2.5, 4}, {5.0, 9}};
    for (const auto& [dValue, nCode] : ratings)
        EXPECT_EQ(nCode, CGeocache::RatingToCode(dValue)) << dValue;
    EXPECT_EQ(2.5, CGeocache::CodeToRating(4));
}

TEST_F(GeocacheTest, LogsStandNewestFirstWithEqualDatesByFallingId)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    EXPECT_TRUE(Add(cache, MakeLog(cache, 1, Day(1))));
    EXPECT_TRUE(Add(cache, MakeLog(cache, 2, 1e25)));
    EXPECT_TRUE(Add(cache, MakeLog(cache, 3, Day(3))));
    EXPECT_TRUE(Add(cache, MakeLog(cache, 4, 1e25)));
    EXPECT_TRUE(Add(cache, MakeLog(cache, 5, Day(1))));
    EXPECT_TRUE(Add(cache, MakeLog(cache, 0, Day(2), 8)));
    // Day 3 comes first, then day 2 (the log without id), then day 1 with id 5 before 1. The
    // undated logs go last and keep the order they were added in, 2 before 4.
    EXPECT_EQ((std::vector<int>{3, 0, 5, 1, 2, 4}), LogIds(cache));
    EXPECT_EQ(5, cache.GetLogAt(2)->GetLogId());
    EXPECT_EQ(nullptr, cache.GetLogAt(6));
    EXPECT_EQ(nullptr, cache.GetLogAt(-1));
}

TEST_F(GeocacheTest, KnownLogIdIsRefusedAlsoWhenRedated)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    EXPECT_TRUE(Add(cache, MakeLog(cache, 10, Day(1))));
    EXPECT_TRUE(Add(cache, MakeLog(cache, 11, Day(2))));
    // The id alone decides: 10 is refused with its old date and with a new one, and 11 even
    // undated.
    EXPECT_FALSE(Add(cache, MakeLog(cache, 10, Day(1))));
    EXPECT_FALSE(Add(cache, MakeLog(cache, 10, Day(5))));
    EXPECT_FALSE(Add(cache, MakeLog(cache, 11, 1e25)));
    EXPECT_EQ((std::vector<int>{11, 10}), LogIds(cache));
    // Logs without id are never duplicates by id.
    EXPECT_TRUE(Add(cache, MakeLog(cache, 0, Day(4))));
    EXPECT_TRUE(Add(cache, MakeLog(cache, 0, Day(3))));
    EXPECT_EQ(4, cache.GetLogs().GetCount());
}

TEST_F(GeocacheTest, LogWithoutIdTakesIdAndTextsOfSameDatedLogOfSameFinder)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog* pFirst = MakeLog(cache, 0, Day(2), 7);
    pFirst->SetTexts(_T("typed"), _T("typed"));
    ASSERT_TRUE(Add(cache, pFirst));
    CGeocacheLog* pSecond = MakeLog(cache, 12345, Day(2), 7);
    pSecond->SetTexts(_T("<b>from file</b>"), _T("from file"));
    // Same finder, same date and an open id 0 count as the same log, so the stored one takes over
    // id and texts. The result is false because no log was added, though the cache did change.
    EXPECT_FALSE(Add(cache, pSecond, &doc, token));
    ASSERT_EQ(1, cache.GetLogs().GetCount());
    EXPECT_EQ(12345, pFirst->GetLogId());
    EXPECT_EQ("<b>from file</b>", U8(pFirst->GetText()));
    EXPECT_EQ("from file", U8(pFirst->GetPlainText()));
    EXPECT_TRUE(doc.m_bGeocachesChanged);

    // Another finder on the same day is a log of its own, and takes the id of its own file
    // copy; a known id is no longer open to it.
    EXPECT_TRUE(Add(cache, MakeLog(cache, 0, Day(2), 8)));
    EXPECT_FALSE(Add(cache, MakeLog(cache, 99, Day(2), 8)));
    // By now the log of finder 8 has id 99 and 12345 belongs to finder 7, so this one is refused
    // by its id. With equal dates the higher id stands first.
    EXPECT_FALSE(Add(cache, MakeLog(cache, 12345, Day(2), 8)));
    EXPECT_EQ((std::vector<int>{12345, 99}), LogIds(cache));
}

TEST_F(GeocacheTest, UsersOwnLogsSetFoundAndDnfDatesAndLearnTheUserId)
{
    SetUser(0, _T("Walker"));
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    cache.m_bArchived = true;
    CGeocacheLog* pOther = MakeLog(cache, 1, Day(10), 3, 0);
    ASSERT_TRUE(Add(cache, pOther));
    // Someone else's find leaves the status alone. It still reads 3 although the archived flag is
    // set, because the flag is a bare field and the status has not been worked out again since.
    EXPECT_EQ(3, cache.GetStatus());
    EXPECT_EQ(0, GetGeocachingUser().m_nId);

    CGeocacheLog* pDnf = MakeLog(cache, 2, Day(11), 55, 1);
    // The name matches the user's without regard to case, and the log's 55 becomes the user's id.
    CGeocacheUser user{55, _T("WALKER")};
    pDnf->SetFinder(user, nullptr, 0);
    ASSERT_TRUE(Add(cache, pDnf));
    EXPECT_EQ(55, GetGeocachingUser().m_nId);
    EXPECT_EQ(Day(11), cache.m_dDNFDate);
    // The user's log has refreshed the status: archived, 5, goes before a failed search, while the
    // find added next goes before archived and gives 1.
    EXPECT_EQ(5, cache.GetStatus());

    ASSERT_TRUE(Add(cache, MakeLog(cache, 3, Day(12), 55, 0)));
    EXPECT_EQ(Day(12), cache.m_dFoundDate);
    EXPECT_EQ(1, cache.GetStatus());
}

TEST_F(GeocacheTest, StatusOrderAndStatusEdits)
{
    SetUser(5, _T("Me"));
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    cache.SetToDo(nullptr, 0, true);
    EXPECT_EQ(0, cache.GetStatus());
    // Choosing this status also clears the to-do mark, which would otherwise hold the status at 0.
    cache.SetStatusFromText(nullptr, 0, _T("not yet found"));
    EXPECT_FALSE(cache.m_bToDo);
    EXPECT_EQ(3, cache.GetStatus());

    cache.SetStatusFromText(nullptr, 0, _T("Unavailable"));
    EXPECT_EQ(4, cache.GetStatus());
    cache.SetStatusFromText(nullptr, 0, _T("archived"));
    EXPECT_EQ(5, cache.GetStatus());
    cache.SetStatusFromText(nullptr, 0, _T("nonsense"));
    EXPECT_EQ(3, cache.GetStatus());

    // With a document and token, setting found also writes a log in the user's name; its date is
    // the found date, in whole seconds.
    cache.SetStatusFromText(&doc, token, _T("FOUND"));
    EXPECT_EQ(1, cache.GetStatus());
    ASSERT_EQ(1, cache.GetLogs().GetCount());
    const CGeocacheLog* pFound = cache.GetLogAt(0);
    EXPECT_EQ(0, pFound->GetLogType());
    EXPECT_EQ(5, pFound->GetFinderId());
    EXPECT_EQ("Me found it!", U8(pFound->GetText()));
    EXPECT_EQ(cache.m_dFoundDate, pFound->GetTimestamp());
    EXPECT_EQ(pFound->GetTimestamp(), std::floor(pFound->GetTimestamp()));

    CGeocache found(1.0, 2.0, 1e25, 1e25, nullptr);
    found.m_dFoundDate = Day(1);
    found.UpdateStatus(nullptr, 0);
    found.SetStatusFromText(&doc, token, _T("dnf"));
    // A find outranks a failed search, so the status stays 1; the DNF date and a log of type 1 are
    // still recorded.
    EXPECT_EQ(1, found.GetStatus());
    EXPECT_FALSE(IsNoValue(found.m_dDNFDate));
    ASSERT_EQ(1, found.GetLogs().GetCount());
    EXPECT_EQ(1, found.GetLogAt(0)->GetLogType());
    EXPECT_EQ("Me didn't find it.", U8(found.GetLogAt(0)->GetText()));
}

TEST_F(GeocacheTest, CopyIsDeepWithNewIdentityAndOwnedItems)
{
    CGeocache cache(1.0, 2.0, Day(1), Day(2), nullptr);
    cache.m_nCacheId = 77;
    cache.m_strName = _T("Hollow oak");
    cache.m_strNotes = _T("bring a torch");
    cache.m_nPuzzleState = 2;
    cache.m_owner = CGeocacheUser{8, _T("Owner")};
    ASSERT_TRUE(Add(cache, MakeLog(cache, 1, Day(1))));
    auto* pBug = new CTravelBug(&cache);
    pBug->SetId(9);
    ASSERT_TRUE(cache.AddTravelBug(pBug, false, nullptr, 0));

    // The copy gets an id of its own and no index yet. Its logs and travel bugs must point back to
    // it, or they would refer to the source after that is gone.
    CGeocache copy(cache);
    EXPECT_NE(cache.GetId(), copy.GetId());
    EXPECT_EQ(-1, copy.GetIndex());
    EXPECT_EQ(77, copy.GetCacheID());
    EXPECT_EQ("Hollow oak", U8(copy.GetLongName()));
    EXPECT_EQ("bring a torch", U8(copy.m_strNotes));
    EXPECT_EQ(2, copy.m_nPuzzleState);
    EXPECT_EQ(8, copy.m_owner.m_nId);
    EXPECT_EQ(Day(2), copy.GetLastPocketQueryDate());
    ASSERT_EQ(1, copy.GetLogs().GetCount());
    EXPECT_NE(cache.GetLogAt(0), copy.GetLogAt(0));
    EXPECT_EQ(&copy, copy.GetLogAt(0)->GetGeocache());
    ASSERT_EQ(1, copy.GetTravelBugs().GetCount());
    EXPECT_EQ(&copy, copy.GetTravelBugs().GetHead()->GetGeocache());
    EXPECT_EQ(9, copy.GetTravelBugs().GetHead()->GetId());

    const int64_t nId = cache.GetId();
    // With true the id is taken over as well. The old logs are replaced, so the count stays 1
    // instead of growing to 2.
    copy.CopyFrom(&cache, true);
    EXPECT_EQ(nId, copy.GetId());
    EXPECT_EQ(1, copy.GetLogs().GetCount());
}

TEST_F(GeocacheTest, TravelBugWithKnownIdIsRefused)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    for (int nId : {1, 2, 1}) {
        auto* pBug = new CTravelBug(&cache);
        pBug->SetId(nId);
        // A refused travel bug stays with the caller, who has to delete it.
        if (!cache.AddTravelBug(pBug, true, &doc, token))
            delete pBug;
    }
    EXPECT_EQ(2, cache.GetTravelBugs().GetCount());
    EXPECT_TRUE(cache.HasTravelBugs());

    // Removal takes the marked travel bug out of the list without deleting it, so the test takes
    // it over here.
    std::unique_ptr<CTravelBug> pRemoved(cache.GetTravelBugs().GetHead());
    pRemoved->SetDeleted(true);
    cache.RemoveDeletedTravelBugs(&doc, token);
    ASSERT_EQ(1, cache.GetTravelBugs().GetCount());
    EXPECT_EQ(2, cache.GetTravelBugs().GetHead()->GetId());
}

// Two versions of one cache, both with id 5. The incoming listing is of day 200 and the stored one
// of day 100, so a merge takes the incoming one unless a test changes the dates. Modified times
// are not set here; the tests that need the user's fields to change hands set them.
struct MergeFixture : GeocacheTest
{
    MergeFixture() : stored(10.0, 20.0, Day(1), Day(100), nullptr), incoming(11.0, 21.0, Day(1), Day(200), nullptr)
    {
        stored.m_nCacheId = incoming.m_nCacheId = 5;
        stored.m_strName = _T("old name");
        incoming.m_strName = _T("new name");
        stored.m_strNotes = _T("my notes");
        stored.m_nRating = 4;
        incoming.m_strNotes = _T("");
    }
    CGeocache stored;
    CGeocache incoming;
};

TEST_F(MergeFixture, NewerListingIsTakenButUserFieldsStayWithoutNewerChange)
{
    auto* pOld = new CTravelBug(&stored);
    pOld->SetId(2);
    ASSERT_TRUE(stored.AddTravelBug(pOld, false, nullptr, 0));
    auto* pBug = new CTravelBug(&incoming);
    pBug->SetId(3);
    ASSERT_TRUE(incoming.AddTravelBug(pBug, false, nullptr, 0));
    // The incoming travel bugs replace the stored ones: 2 goes, and 3 stays with the stored cache
    // as its owner. Merge also records the cache for undo by itself.
    stored.Merge(&incoming, &doc, token);
    EXPECT_EQ("new name", U8(stored.m_strName));
    EXPECT_EQ(11.0, stored.GetLatitude());
    EXPECT_EQ(Day(200), stored.GetLastPocketQueryDate());
    EXPECT_EQ("my notes", U8(stored.m_strNotes));
    EXPECT_EQ(4, stored.m_nRating);
    ASSERT_EQ(1, stored.GetTravelBugs().GetCount());
    EXPECT_EQ(&stored, stored.GetTravelBugs().GetHead()->GetGeocache());
    EXPECT_EQ(3, stored.GetTravelBugs().GetHead()->GetId());
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedGeocaches.GetCount());
    EXPECT_EQ(&stored, doc.GetUndoState()->m_listModifiedGeocaches.GetHead());
}

TEST_F(MergeFixture, UserFieldsOfANewerChangeAreTaken)
{
    // The modified time, not the listing date, decides about the user's fields: day 6 beats day 5,
    // and day 4 later brings nothing.
    stored.SetModifiedTime(Day(5));
    incoming.SetModifiedTime(Day(6));
    incoming.m_strNotes = _T("their notes");
    incoming.m_dFoundDate = Day(6);
    stored.Merge(&incoming, &doc, token);
    EXPECT_EQ("their notes", U8(stored.m_strNotes));
    EXPECT_EQ(Day(6), stored.m_dFoundDate);

    incoming.SetModifiedTime(Day(4));
    incoming.m_strNotes = _T("older notes");
    stored.Merge(&incoming, &doc, token);
    EXPECT_EQ("their notes", U8(stored.m_strNotes));
}

TEST_F(MergeFixture, OlderListingStillBringsMissingLogs)
{
    ASSERT_TRUE(Add(stored, MakeLog(stored, 1, Day(50))));
    ASSERT_TRUE(Add(incoming, MakeLog(incoming, 1, Day(50))));
    ASSERT_TRUE(Add(incoming, MakeLog(incoming, 2, Day(60))));
    stored.Merge(&incoming, &doc, token);
    // The listing now counts as older than the day 200 taken before, so its name is refused. Logs
    // are merged regardless of that, and id 3 comes in as the newest.
    incoming.m_dLastPocketQueryDate = Day(10);
    ASSERT_TRUE(Add(incoming, MakeLog(incoming, 3, Day(70))));
    incoming.m_strName = _T("older name");
    stored.Merge(&incoming, &doc, token);
    EXPECT_EQ("new name", U8(stored.m_strName));
    EXPECT_EQ((std::vector<int>{3, 2, 1}), LogIds(stored));
    EXPECT_EQ(&stored, stored.GetLogAt(0)->GetGeocache());
}

TEST_F(MergeFixture, SolvedPuzzlePositionStaysUnlessIncomingHasPuzzleState)
{
    // A puzzle state on the stored cache holds its position at 10.0 while the name is still taken
    // from the listing.
    stored.m_nPuzzleState = 2;
    stored.Merge(&incoming, &doc, token);
    EXPECT_EQ(10.0, stored.GetLatitude());
    EXPECT_EQ("new name", U8(stored.m_strName));

    incoming.m_nPuzzleState = 1;
    // Day 300 makes the listing newer again after the first merge took day 200; with a puzzle
    // state of its own, the incoming position is accepted.
    incoming.m_dLastPocketQueryDate = Day(300);
    stored.Merge(&incoming, &doc, token);
    EXPECT_EQ(11.0, stored.GetLatitude());
}

TEST_F(GeocacheTest, ReceiverNameAndComment)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    cache.m_nCacheId = 1;
    CString strText = _T("kept");
    cache.GetWaypointStr(strText);
    EXPECT_EQ(U8(GeocacheIdToCode(_T("GC"), 1)), U8(strText));
    strText = _T("kept");
    cache.GetGPSComment(strText);
    EXPECT_EQ("kept", U8(strText));
    cache.m_strGPSName = _T("OAK");
    cache.m_strGPSComment = _T("under roots");
    cache.GetWaypointStr(strText);
    EXPECT_EQ("OAK", U8(strText));
    cache.GetGPSComment(strText);
    EXPECT_EQ("under roots", U8(strText));
}

TEST_F(GeocacheTest, PlainDescriptions)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    cache.m_strShortDescription = _T("a<br>b<i>c</i>");
    cache.m_bShortDescriptionIsHTML = true;
    cache.m_strLongDescription = _T("<body class=\"x\"><p>one<br>two</p>");
    cache.m_bLongDescriptionIsHTML = true;
    cache.UpdatePlainDescriptions();
    // In the short text a br becomes a line break and the i tags vanish, while the HTML source is
    // kept. The long description is itself reduced to its text.
    EXPECT_EQ("a\r\nbc", U8(cache.m_strShortDescriptionPlain));
    EXPECT_EQ("a<br>b<i>c</i>", U8(cache.m_strShortDescription));
    EXPECT_EQ("onetwo", U8(cache.m_strLongDescription));
    EXPECT_EQ("onetwo", U8(cache.m_strLongDescriptionPlain));
}

TEST_F(GeocacheTest, PlainTextDescriptionsStayAsTyped)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    cache.m_strShortDescription = _T("fish & chips\r\n[:)] <b>");
    cache.m_strLongDescription = _T("long\r\nline");
    // The second pass shows that a repeated update changes nothing: without the HTML flag the
    // angle brackets are text and not a tag.
    for (int i = 0; i < 2; ++i) {
        cache.UpdatePlainDescriptions();
        EXPECT_EQ("fish & chips\r\n[:)] <b>", U8(cache.m_strShortDescription));
        EXPECT_FALSE(cache.m_bShortDescriptionIsHTML);
        EXPECT_FALSE(cache.m_bLongDescriptionIsHTML);
        EXPECT_EQ("fish & chips\r\n[:)] <b>", U8(cache.m_strShortDescriptionPlain));
        EXPECT_EQ("long line", U8(cache.m_strLongDescriptionPlain));
    }
}
