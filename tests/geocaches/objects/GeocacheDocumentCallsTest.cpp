/*
 * Checks how a geocache and its document stay in step when logs and travel bugs are added, changed
 * or merged. The tests pass AddLog, AddTravelBug or Merge either a document with a command token,
 * or null and 0 to let the cache work alone. They then compare the cache's own lists with the
 * document's lists, change flags, undo records and the hints its view received. Hints are read
 * only after the command has ended. BugIds and Entries turn the pointer lists into vectors so that
 * content and order can be compared in one step.
 */
#include "GeocacheTestSupport.h"

#include <memory>
#include <type_traits>
#include <utility>

namespace {
using LogVector = std::vector<CGeocacheLog*>;
using BugVector = std::vector<CTravelBug*>;

// The caller owns the new travel bug until AddTravelBug accepts it; after a refusal it is still
// the caller's to free.
CTravelBug* MakeBug(CGeocache& cache, int nId)
{
    auto* pBug = new CTravelBug(&cache);
    pBug->SetId(nId);
    return pBug;
}

// Keeps the order of the cache's list, so comparisons with the result also check the order in
// which travel bugs were added.
std::vector<int> BugIds(const CGeocache& cache)
{
    std::vector<int> ids;
    POSITION pos = cache.GetTravelBugs().GetHeadPosition();
    while (pos != nullptr)
        ids.push_back(cache.GetTravelBugs().GetNext(pos)->GetId());
    return ids;
}

// Works for logs and travel bugs alike by taking the element type from GetHead. That call stands
// inside decltype and is never executed, so an empty list is fine and gives an empty vector.
template <class TList>
std::vector<typename std::remove_pointer_t<decltype(std::declval<TList>().GetHead())>*> Entries(const TList& list)
{
    std::vector<typename std::remove_pointer_t<decltype(std::declval<TList>().GetHead())>*> entries;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        entries.push_back(list.GetNext(pos));
    return entries;
}
} // namespace

TEST_F(GeocacheTest, AddedLogIsListedByTheDocumentOnlyWhenAsked)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog* pListed = MakeLog(cache, 1, Day(1));
    ASSERT_TRUE(cache.AddLog(pListed, true, &doc, token));
    CGeocacheLog* pUnlisted = MakeLog(cache, 2, Day(2));
    // The cache accepts this log as well; the false flag only keeps it out of the document's list.
    ASSERT_TRUE(cache.AddLog(pUnlisted, false, &doc, token));

    EXPECT_EQ(LogVector{pListed}, Entries(*doc.m_pGeocacheLogList));
    ASSERT_EQ(1, doc.GeocacheLogGetFilteredCount());
    EXPECT_EQ(pListed, doc.m_geocacheLogArray.GetAt(0));
    // The log's array index must match its position in the document's filtered array, here 0 for
    // the single entry.
    EXPECT_EQ(0, pListed->GetArrayIndex());
    EXPECT_TRUE(doc.m_bGeocacheLogsChanged);
    EXPECT_TRUE(doc.m_bGeocachesChanged);
}

TEST_F(GeocacheTest, RefusedLogsNeverReachTheDocument)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    // Stored with ID 0, so a later log can match it only by date and finder, Day(5) and 7.
    CGeocacheLog* pWithoutId = MakeLog(cache, 0, Day(5), 7);
    ASSERT_TRUE(Add(cache, pWithoutId));
    ASSERT_TRUE(Add(cache, MakeLog(cache, 9, Day(6))));

    // A known id, and the same-dated log of the same finder that only lends its id.
    EXPECT_FALSE(Add(cache, MakeLog(cache, 9, Day(1)), &doc, token));
    // This one matches the log without an ID, so it is refused too, but its ID 12345 moves to the
    // stored log. That is a change the document must hear about, although no log is added.
    EXPECT_FALSE(Add(cache, MakeLog(cache, 12345, Day(5), 7), &doc, token));

    EXPECT_TRUE(doc.m_pGeocacheLogList->IsEmpty());
    // Only the log that lent its id changed.
    EXPECT_TRUE(doc.m_bGeocacheLogsChanged);
    EXPECT_EQ(12345, pWithoutId->GetLogId());
    EXPECT_EQ(2, cache.GetLogs().GetCount());
}

TEST_F(GeocacheTest, AddedTravelBugIsListedByTheDocumentOnlyWhenAsked)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CTravelBug* pListed = MakeBug(cache, 1);
    ASSERT_TRUE(cache.AddTravelBug(pListed, true, &doc, token));
    CTravelBug* pUnlisted = MakeBug(cache, 2);
    ASSERT_TRUE(cache.AddTravelBug(pUnlisted, false, &doc, token));
    // Its ID 1 is already in the cache, so AddTravelBug returns false and the unique_ptr keeps
    // ownership and frees it.
    std::unique_ptr<CTravelBug> pDuplicate(MakeBug(cache, 1));
    EXPECT_FALSE(cache.AddTravelBug(pDuplicate.get(), true, &doc, token));

    EXPECT_EQ(BugVector{pListed}, Entries(*doc.m_pTravelBugList));
    ASSERT_EQ(1, doc.TravelBugGetFilteredCount());
    EXPECT_EQ(0, pListed->GetArrayIndex());
    EXPECT_TRUE(doc.m_bTravelBugsChanged);
    EXPECT_TRUE(doc.m_bGeocachesChanged);
    NextCommand();
    // One hint for each kind of change, with geocaches ahead of travel bugs.
    EXPECT_EQ((std::vector<int>{HINT_GEOCACHES_CHANGED, HINT_TRAVEL_BUGS_CHANGED}), view.hints);
}

TEST_F(GeocacheTest, NewerListingHasTheDocumentDeleteTheOldTravelBugsWithoutUndo)
{
    // The fourth argument decides which listing is newer: Day(200) of the incoming cache beats
    // Day(100) here, so its travel bugs replace the stored ones.
    CGeocache stored(10.0, 20.0, Day(1), Day(100), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(200), nullptr);
    CTravelBug* pOld1 = MakeBug(stored, 1);
    CTravelBug* pOld2 = MakeBug(stored, 2);
    ASSERT_TRUE(stored.AddTravelBug(pOld1, false, nullptr, 0));
    ASSERT_TRUE(stored.AddTravelBug(pOld2, false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 2), false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 3), false, nullptr, 0));

    // The old travel bugs were added to the cache without a document, so they are listed here by
    // hand. Otherwise the merge would have nothing to remove from the document's list.
    ASSERT_TRUE(doc.TravelBugAdd(pOld1, 0));
    ASSERT_TRUE(doc.TravelBugAdd(pOld2, 0));

    // Past this call pOld1 and pOld2 point to freed objects and must not be used; the checks go
    // through IDs and the current lists.
    stored.Merge(&incoming, &doc, token);

    // The document freed the old travel bugs; the cache holds copies of the new ones, and
    // its one undo record is the merge's own.
    EXPECT_EQ((std::vector<int>{2, 3}), BugIds(stored));
    const BugVector listed = Entries(*doc.m_pTravelBugList);
    // The document must list the very objects the cache holds, in the same order. ID 2 was in both
    // caches, yet it is replaced like the others.
    EXPECT_EQ(listed, (BugVector{stored.GetTravelBugs().GetHead(), stored.GetTravelBugs().GetTail()}));
    for (CTravelBug* pBug : listed) {
        EXPECT_EQ(&stored, pBug->GetGeocache());
        EXPECT_FALSE(pBug->IsDeleted());
    }
    EXPECT_EQ(2, doc.TravelBugGetFilteredCount());
    EXPECT_EQ(1, doc.GetUndoState()->m_listModifiedGeocacheCopies.GetCount());
    const CGeocache* pCopy = doc.GetUndoState()->m_listModifiedGeocacheCopies.GetHead();
    // The undo copy was taken before the replacement, so it still holds travel bugs 1 and 2.
    EXPECT_EQ((std::vector<int>{1, 2}), BugIds(*pCopy));
}

TEST_F(GeocacheTest, OlderListingLeavesTheTravelBugsAlone)
{
    // Dates the other way round: Day(200) is stored and Day(100) comes in, so travel bug 3 is
    // ignored and no travel bug notice is sent.
    CGeocache stored(10.0, 20.0, Day(1), Day(200), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(100), nullptr);
    ASSERT_TRUE(stored.AddTravelBug(MakeBug(stored, 1), false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 3), false, nullptr, 0));
    stored.Merge(&incoming, &doc, token);
    EXPECT_TRUE(doc.m_pTravelBugList->IsEmpty());
    EXPECT_FALSE(doc.m_bTravelBugsChanged);
    EXPECT_EQ(std::vector<int>{1}, BugIds(stored));
}

TEST_F(GeocacheTest, NewerListingWithoutDocumentFreesTheOldTravelBugsItself)
{
    CGeocache stored(10.0, 20.0, Day(1), Day(100), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(200), nullptr);
    ASSERT_TRUE(stored.AddTravelBug(MakeBug(stored, 1), false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 3), false, nullptr, 0));
    // With no document to delete them, the cache has to dispose of its old travel bugs alone; the
    // list still goes from {1} to {3}.
    stored.Merge(&incoming, nullptr, 0);
    EXPECT_EQ(std::vector<int>{3}, BugIds(stored));
}

TEST_F(GeocacheTest, LogAndTravelBugNoticesNeedDocumentAndToken)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog log(&cache);
    CTravelBug bug(&cache);
    struct Case
    {
        bool bDocument;
        int nToken;
        bool bNotified;
    };
    for (const Case& c : {Case{true, kTestCommand, true}, Case{true, 0, false}, Case{false, kTestCommand, false}}) {
        // A new document and recorder for each case, so hints and the modified state of one case
        // can't leak into the next.
        CTerraDoc recording;
        CHintRecorder recordingView(recording);
        CTerraDoc* pDoc = c.bDocument ? &recording : nullptr;
        {
            // The inner block ends the command before the checks, since the hints are delivered
            // when the transaction closes.
            CCommandTransaction command(&recording, kTestCommand);
            recording.UndoPointModifyGeocache(__LINE__, &cache, command.GetToken());
            log.SetModified(pDoc, c.nToken);
            log.SetLogType(1, pDoc, c.nToken);
            bug.SetModified(pDoc, c.nToken);
        }
        // The same cache serves all three cases, so the mark left by this document's undo point is
        // cleared before the next document sets its own.
        cache.SetUndoMark(0);
        SCOPED_TRACE(testing::Message() << c.bDocument << " " << c.nToken);
        // SetModified and SetLogType both report the log, yet a single log hint is expected. The
        // undo point alone, present in all cases, neither sends a hint nor marks the document
        // modified.
        EXPECT_EQ(c.bNotified
                      ? (std::vector<int>{HINT_GEOCACHES_CHANGED, HINT_GEOCACHE_LOGS_CHANGED, HINT_TRAVEL_BUGS_CHANGED})
                      : std::vector<int>{},
                  recordingView.hints);
        EXPECT_EQ(c.bNotified, recording.GetModifiedState());
    }
}

TEST_F(GeocacheTest, MergedLogsAreListedByTheDocumentAsCopiesOfTheStoredCache)
{
    CGeocache stored(10.0, 20.0, Day(1), Day(200), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(100), nullptr);
    ASSERT_TRUE(Add(stored, MakeLog(stored, 1, Day(50))));
    CGeocacheLog* pIncoming = MakeLog(incoming, 2, Day(60));
    ASSERT_TRUE(Add(incoming, pIncoming));
    // Log 1 is in both caches and must not be added again, which leaves log 2 as the only new
    // entry.
    ASSERT_TRUE(Add(incoming, MakeLog(incoming, 1, Day(50))));

    stored.Merge(&incoming, &doc, token);
    const LogVector logsAdded = Entries(*doc.m_pGeocacheLogList);
    ASSERT_EQ(1u, logsAdded.size());
    EXPECT_NE(pIncoming, logsAdded[0]);
    // Logs are merged even from an older listing. The new one, dated Day(60), comes before the
    // stored one of Day(50), and it is a copy that belongs to the stored cache, while the incoming
    // cache keeps its own object.
    EXPECT_EQ(stored.GetLogAt(0), logsAdded[0]);
    EXPECT_EQ(&stored, logsAdded[0]->GetGeocache());
    EXPECT_EQ(2, logsAdded[0]->GetLogId());
}
