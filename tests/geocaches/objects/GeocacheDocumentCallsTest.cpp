#include "GeocacheDoubles.h"

#include <memory>

namespace {
using LogVector = std::vector<CGeocacheLog*>;
using BugVector = std::vector<CTravelBug*>;

CTravelBug* MakeBug(CGeocache& cache, int nId)
{
    auto* pBug = new CTravelBug(&cache);
    pBug->SetId(nId);
    return pBug;
}

std::vector<int> BugIds(const CGeocache& cache)
{
    std::vector<int> ids;
    POSITION pos = cache.GetTravelBugs().GetHeadPosition();
    while (pos != nullptr)
        ids.push_back(cache.GetTravelBugs().GetNext(pos)->GetId());
    return ids;
}

// Whether the notices are there and all of them name the cache.
bool OnlyNotices(CGeocache* pCache, const std::vector<CGeocache*>& notices)
{
    return !notices.empty() &&
           std::all_of(notices.begin(), notices.end(), [pCache](CGeocache* p) { return p == pCache; });
}

// A document that refuses every travel bug it is offered.
class CRefusingDoc : public CGeocacheRecordingDoc
{
public:
    bool TravelBugAdd(CTravelBug* pTravelBug, int nToken) override
    {
        CGeocacheRecordingDoc::TravelBugAdd(pTravelBug, nToken);
        return false;
    }
};
} // namespace

TEST_F(GeocacheTest, AddedLogIsListedByTheDocumentOnlyWhenAsked)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog* pListed = MakeLog(cache, 1, Day(1));
    ASSERT_TRUE(cache.AddLog(pListed, true, &doc, 4));
    CGeocacheLog* pUnlisted = MakeLog(cache, 2, Day(2));
    ASSERT_TRUE(cache.AddLog(pUnlisted, false, &doc, 4));

    EXPECT_EQ(LogVector{pListed}, doc.logsAdded);
    EXPECT_EQ(LogVector{pListed}, doc.logsChanged);
    EXPECT_TRUE(OnlyNotices(&cache, doc.geocachesModified));
}

TEST_F(GeocacheTest, RefusedLogsNeverReachTheDocument)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CGeocacheLog* pWithoutId = MakeLog(cache, 0, Day(5), 7);
    ASSERT_TRUE(Add(cache, pWithoutId));
    ASSERT_TRUE(Add(cache, MakeLog(cache, 9, Day(6))));

    // A known id, and the same-dated log of the same finder that only lends its id.
    EXPECT_FALSE(Add(cache, MakeLog(cache, 9, Day(1)), &doc, 4));
    EXPECT_FALSE(Add(cache, MakeLog(cache, 12345, Day(5), 7), &doc, 4));

    EXPECT_TRUE(doc.logsAdded.empty());
    EXPECT_EQ(LogVector{pWithoutId}, doc.logsChanged);
    EXPECT_EQ(12345, pWithoutId->GetLogId());
    EXPECT_EQ(2, cache.GetLogs().GetCount());
}

TEST_F(GeocacheTest, AddedTravelBugIsListedByTheDocumentOnlyWhenAsked)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    CTravelBug* pListed = MakeBug(cache, 1);
    ASSERT_TRUE(cache.AddTravelBug(pListed, true, &doc, 4));
    CTravelBug* pUnlisted = MakeBug(cache, 2);
    ASSERT_TRUE(cache.AddTravelBug(pUnlisted, false, &doc, 4));
    std::unique_ptr<CTravelBug> pDuplicate(MakeBug(cache, 1));
    EXPECT_FALSE(cache.AddTravelBug(pDuplicate.get(), true, &doc, 4));

    EXPECT_EQ(BugVector{pListed}, doc.travelBugsAdded);
    EXPECT_EQ(BugVector{pListed}, doc.travelBugsChanged);
    EXPECT_TRUE(OnlyNotices(&cache, doc.geocachesModified));
}

TEST_F(GeocacheTest, TravelBugThatTheDocumentRefusesIsNotKept)
{
    CRefusingDoc refusing;
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    std::unique_ptr<CTravelBug> pBug(MakeBug(cache, 1));
    EXPECT_FALSE(cache.AddTravelBug(pBug.get(), true, &refusing, 4));
    EXPECT_FALSE(cache.HasTravelBugs());
    EXPECT_TRUE(refusing.travelBugsChanged.empty());
}

TEST_F(GeocacheTest, NewerListingHasTheDocumentDeleteTheOldTravelBugsWithoutUndo)
{
    CGeocache stored(10.0, 20.0, Day(1), Day(100), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(200), nullptr);
    CTravelBug* pOld1 = MakeBug(stored, 1);
    CTravelBug* pOld2 = MakeBug(stored, 2);
    ASSERT_TRUE(stored.AddTravelBug(pOld1, false, nullptr, 0));
    ASSERT_TRUE(stored.AddTravelBug(pOld2, false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 2), false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 3), false, nullptr, 0));

    stored.Merge(&incoming, &doc, 4);

    // The recording document only notes the deletion; the old objects are the test's now.
    std::unique_ptr<CTravelBug> pFree1(pOld1), pFree2(pOld2);
    EXPECT_EQ((BugVector{pOld1, pOld2}), doc.travelBugsDeleted);
    EXPECT_EQ(std::vector<bool>{true}, doc.travelBugDeleteNoUndo);
    EXPECT_EQ((std::vector<int>{2, 3}), BugIds(stored));
    EXPECT_EQ(doc.travelBugsAdded, (BugVector{stored.GetTravelBugs().GetHead(), stored.GetTravelBugs().GetTail()}));
    for (CTravelBug* pBug : doc.travelBugsAdded) {
        EXPECT_EQ(&stored, pBug->GetGeocache());
        EXPECT_NE(pOld2, pBug);
    }
}

TEST_F(GeocacheTest, OlderListingLeavesTheTravelBugsAlone)
{
    CGeocache stored(10.0, 20.0, Day(1), Day(200), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(100), nullptr);
    ASSERT_TRUE(stored.AddTravelBug(MakeBug(stored, 1), false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 3), false, nullptr, 0));
    stored.Merge(&incoming, &doc, 4);
    EXPECT_TRUE(doc.travelBugsDeleted.empty());
    EXPECT_TRUE(doc.travelBugsAdded.empty());
    EXPECT_EQ(std::vector<int>{1}, BugIds(stored));
}

TEST_F(GeocacheTest, NewerListingWithoutDocumentFreesTheOldTravelBugsItself)
{
    CGeocache stored(10.0, 20.0, Day(1), Day(100), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(200), nullptr);
    ASSERT_TRUE(stored.AddTravelBug(MakeBug(stored, 1), false, nullptr, 0));
    ASSERT_TRUE(incoming.AddTravelBug(MakeBug(incoming, 3), false, nullptr, 0));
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
    for (const Case& c : {Case{true, 3, true}, Case{true, 0, false}, Case{false, 3, false}}) {
        CGeocacheRecordingDoc recording;
        CGeocacheRecordingDoc* pDoc = c.bDocument ? &recording : nullptr;
        log.SetModified(pDoc, c.nToken);
        log.SetLogType(1, pDoc, c.nToken);
        bug.SetModified(pDoc, c.nToken);
        SCOPED_TRACE(testing::Message() << c.bDocument << " " << c.nToken);
        EXPECT_EQ(c.bNotified ? (LogVector{&log, &log}) : LogVector{}, recording.logsChanged);
        EXPECT_EQ(c.bNotified ? BugVector{&bug} : BugVector{}, recording.travelBugsChanged);
        EXPECT_EQ(c.bNotified ? std::vector<CGeocache*>(3, &cache) : std::vector<CGeocache*>{},
                  recording.geocachesModified);
    }
}

TEST_F(GeocacheTest, MergedLogsAreListedByTheDocumentAsCopiesOfTheStoredCache)
{
    CGeocache stored(10.0, 20.0, Day(1), Day(200), nullptr);
    CGeocache incoming(11.0, 21.0, Day(1), Day(100), nullptr);
    ASSERT_TRUE(Add(stored, MakeLog(stored, 1, Day(50))));
    CGeocacheLog* pIncoming = MakeLog(incoming, 2, Day(60));
    ASSERT_TRUE(Add(incoming, pIncoming));
    ASSERT_TRUE(Add(incoming, MakeLog(incoming, 1, Day(50))));

    stored.Merge(&incoming, &doc, 4);
    ASSERT_EQ(1u, doc.logsAdded.size());
    EXPECT_NE(pIncoming, doc.logsAdded[0]);
    EXPECT_EQ(stored.GetLogAt(0), doc.logsAdded[0]);
    EXPECT_EQ(&stored, doc.logsAdded[0]->GetGeocache());
    EXPECT_EQ(2, doc.logsAdded[0]->GetLogId());
}
