#include "GeocacheTestSupport.h"

#include "geocaches/GeocacheLink.h"

#include <memory>
#include <set>

namespace {
// Caches at the given latitudes on the meridian, named by the given texts; sorted by
// distance from (-10, 0) or by their label column (the cache name).
class GeocacheLinkTest : public ::testing::Test
{
protected:
    void Make(const std::vector<double>& latitudes, const std::vector<LPCTSTR>& labels = {})
    {
        for (size_t i = 0; i < latitudes.size(); i++) {
            caches.push_back(std::make_unique<CGeocache>(latitudes[i], 0.0, 1e25, 1e25, nullptr));
            caches.back()->m_strName = i < labels.size() ? labels[i] : _T("");
        }
    }
    // The list of the caches in their order, ending in one end node.
    CGeocacheLink* Build(int nColumn)
    {
        CGeocacheLink* pEnd = new CGeocacheLink();
        CGeocacheLink* pFirst = pEnd;
        for (size_t i = caches.size(); i-- > 0;) {
            records.push_back(std::make_unique<CSortGeocache>(caches[i].get(), nullptr, nColumn, -10.0, 0.0));
            auto* pNode = new CGeocacheLink(records.back().get());
            pNode->m_pNext = pFirst;
            pFirst = pNode;
        }
        return pFirst;
    }
    // The caches' indexes in list order; checks for exactly one end node and frees the list.
    std::vector<int> Walk(CGeocacheLink* pNode)
    {
        std::vector<int> order;
        std::set<CGeocacheLink*> seen;
        while (!pNode->IsEnd()) {
            EXPECT_TRUE(seen.insert(pNode).second);
            EXPECT_NE(nullptr, pNode->m_pPayload);
            for (size_t i = 0; i < caches.size(); i++)
                if (caches[i].get() == pNode->m_pPayload->m_pGeocache)
                    order.push_back(static_cast<int>(i));
            CGeocacheLink* pNext = pNode->m_pNext;
            delete pNode;
            pNode = pNext;
        }
        EXPECT_EQ(nullptr, pNode->m_pPayload);
        delete pNode;
        return order;
    }

    std::vector<std::unique_ptr<CGeocache>> caches;
    std::vector<std::unique_ptr<CSortGeocache>> records;
};
} // namespace

TEST_F(GeocacheLinkTest, EmptyAndSingleListsStayAsTheyAre)
{
    CGeocacheLink* pEnd = Build(13);
    EXPECT_EQ(pEnd, pEnd->MergeSort());
    EXPECT_TRUE(Walk(pEnd).empty());

    Make({1.0});
    CGeocacheLink* pOne = Build(13);
    CGeocacheLink* pEndOfOne = pOne->m_pNext;
    EXPECT_EQ(pOne, pOne->MergeSort());
    EXPECT_EQ(pEndOfOne, pOne->m_pNext);
    EXPECT_EQ(std::vector<int>{0}, Walk(pOne));
}

TEST_F(GeocacheLinkTest, NumericKeysSortStably)
{
    Make({2.0, 1.0, 2.0, 3.0, 1.0});
    EXPECT_EQ((std::vector<int>{1, 4, 0, 2, 3}), Walk(Build(13)->MergeSort()));
}

TEST_F(GeocacheLinkTest, TextKeysIgnoreCase)
{
    Make({0, 0, 0, 0}, {_T("delta"), _T("Alpha"), _T("charlie"), _T("BRAVO")});
    EXPECT_EQ((std::vector<int>{1, 3, 2, 0}), Walk(Build(0)->MergeSort()));
}

TEST_F(GeocacheLinkTest, ManyNodesEndInOneSentinel)
{
    std::vector<double> latitudes;
    for (int i = 0; i < 37; i++)
        latitudes.push_back((i * 17) % 37 * 0.5);
    Make(latitudes);
    const std::vector<int> order = Walk(Build(13)->MergeSort());
    ASSERT_EQ(latitudes.size(), order.size());
    for (size_t i = 1; i < order.size(); i++)
        EXPECT_LT(latitudes[order[i - 1]], latitudes[order[i]]);
}

TEST_F(GeocacheLinkTest, MergeTakesTheFirstRunOnEqualNumbers)
{
    Make({1.0, 2.0, 1.0, 3.0});
    CSortGeocache a(caches[0].get(), nullptr, 13, -10, 0), b(caches[1].get(), nullptr, 13, -10, 0),
        c(caches[2].get(), nullptr, 13, -10, 0), d(caches[3].get(), nullptr, 13, -10, 0);
    auto Run = [](std::vector<CSortGeocache*> payloads) {
        CGeocacheLink* pFirst = new CGeocacheLink();
        for (size_t i = payloads.size(); i-- > 0;) {
            auto* pNode = new CGeocacheLink(payloads[i]);
            pNode->m_pNext = pFirst;
            pFirst = pNode;
        }
        return pFirst;
    };
    CGeocacheLink* pMerged = CGeocacheLink::Merge(Run({&a, &b}), Run({&c, &d}));
    EXPECT_EQ((std::vector<int>{0, 2, 1, 3}), Walk(pMerged));
}

TEST_F(GeocacheLinkTest, CachesSortByTheirNumericAndTextColumns)
{
    // Four caches: difficulty codes, log-type histories (newest first) and names.
    const int difficulties[] = {4, 1, 4, 9};
    const std::vector<std::vector<int>> histories = {{0}, {}, {1, 2}, {2, 2}};
    const LPCTSTR names[] = {_T("Alpha"), _T("delta"), _T("BRAVO"), _T("charlie")};
    Make({3.0, 1.0, 2.0, 1.0}, {names[0], names[1], names[2], names[3]});
    int nLogId = 1000;
    for (size_t i = 0; i < caches.size(); i++) {
        CGeocache& cache = *caches[i];
        cache.m_nDifficulty = difficulties[i];
        cache.m_nCacheId = static_cast<int>(10 - i);
        double dTime = 100 * 86400.0;
        for (int nType : histories[i]) {
            auto* pLog = new CGeocacheLog(&cache);
            pLog->SetLogId(++nLogId);
            pLog->SetLogType(nType, nullptr, 0);
            pLog->SetTimestamp(dTime, nullptr, 0);
            dTime -= 86400.0;
            ASSERT_TRUE(cache.AddLog(pLog, false, nullptr, 0));
        }
    }
    // Eleven undated notes more on the first cache: its "12" must not sort as text before "2".
    for (int i = 0; i < 11; i++) {
        auto* pLog = new CGeocacheLog(caches[0].get());
        pLog->SetLogId(++nLogId);
        pLog->SetLogType(2, nullptr, 0);
        ASSERT_TRUE(caches[0]->AddLog(pLog, false, nullptr, 0));
    }
    struct Case
    {
        int nColumn;
        std::vector<int> order;
    };
    const Case cases[] = {
        {119, {1, 0, 2, 3}}, // difficulty 1.0, 2.5, 2.5 in input order, 5.0
        {101, {2, 1, 3, 0}}, // log history keys 85599, 55555, 35559, 55563 (each note adds 4)
        {102, {1, 2, 3, 0}}, // 0, 2, 2, 12 logs
        {13, {1, 3, 2, 0}},  // distance from the reference south of them all, equal ones in input order
        {99, {0, 2, 3, 1}},  // names without regard to case
        {98, {3, 2, 1, 0}},  // cache codes of ids 10, 9, 8, 7
    };
    for (const Case& c : cases) {
        records.clear();
        EXPECT_EQ(c.order, Walk(Build(c.nColumn)->MergeSort())) << c.nColumn;
    }
}
