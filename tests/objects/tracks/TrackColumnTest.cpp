/*
 * Checks the merge sort behind the track list and the columns that list offers. The sort tests
 * chain links in front of an end link without a payload, call Sort on the first link and follow
 * m_pNext from the link it returns. The payloads stay with the test, so only links are made,
 * reordered and deleted. The column test reads a fresh CTrackColumn before and after
 * SetDefaultColumns.
 */
#include "objects/TrackColumn.h"

#include "TrackTestSupport.h"

#include <vector>

namespace {
// Sorts by a number; equal numbers count as in order, as the document's numeric sorts do.
class CKeyedSort : public CSortTrack
{
public:
    explicit CKeyedSort(int nKey) : CSortTrack(nullptr, nullptr, 0), m_nKey(nKey) {}
    BOOL Compare(const CSortTrack& other) const override
    {
        return m_nKey >= static_cast<const CKeyedSort&>(other).m_nKey;
    }
    int m_nKey;
};

// Builds the list as the document does, sorts it and gives the payloads in the new order.
std::vector<CKeyedSort*> SortedOrder(std::vector<CKeyedSort>& payloads)
{
    // The chain grows from its end: the last payload goes in first and the finished list runs in
    // array order. The check on equal keys relies on this, as it takes the array position for the
    // original order.
    CTrackLink* pEnd = new CTrackLink;
    CTrackLink* pFirst = pEnd;
    for (size_t i = payloads.size(); i-- > 0;) {
        auto* pNode = new CTrackLink(&payloads[i]);
        pNode->m_pNext = pFirst;
        pFirst = pNode;
    }
    // Another link may come first after sorting, so the walk has to start from the result and not
    // from pFirst.
    CTrackLink* pSorted = pFirst->Sort();
    std::vector<CKeyedSort*> order;
    CTrackLink* p = pSorted;
    while (!p->IsEnd()) {
        order.push_back(static_cast<CKeyedSort*>(p->m_pPayload));
        // Read the successor before the link is deleted. The end link stops the loop and is
        // deleted after it.
        CTrackLink* pNext = p->m_pNext;
        delete p;
        p = pNext;
    }
    delete p;
    return order;
}
} // namespace

TEST(TrackLinkTest, MergeSortIsOrderedAndKeepsEqualKeysInTheirOrder)
{
    // The last case holds 5 at positions 0, 2 and 6 and 1 at positions 1 and 4, so its equal keys
    // start out apart.
    const std::vector<std::vector<int>> cases = {{7}, {2, 1}, {3, 1, 2}, {5, 1, 5, 3, 1, 4, 5, 2, 9}};
    for (const std::vector<int>& keys : cases) {
        std::vector<CKeyedSort> payloads;
        for (int k : keys)
            payloads.emplace_back(k);
        // The payloads must be complete by now: the links hold their addresses, and a further
        // emplace_back could move the array.
        const std::vector<CKeyedSort*> order = SortedOrder(payloads);
        ASSERT_EQ(order.size(), keys.size());
        for (size_t i = 1; i < order.size(); ++i) {
            EXPECT_LE(order[i - 1]->m_nKey, order[i]->m_nKey);
            if (order[i - 1]->m_nKey == order[i]->m_nKey) {
                EXPECT_LT(order[i - 1], order[i]); // earlier in the array, earlier in the list
            }
        }
    }
}

TEST(TrackLinkTest, AOneNodeListIsReturnedWithItsEndNode)
{
    CKeyedSort payload(1);
    CTrackLink end;
    CTrackLink node(&payload);
    node.m_pNext = &end;
    EXPECT_EQ(node.Sort(), &node);
    EXPECT_EQ(node.m_pNext, &end);
    EXPECT_TRUE(end.IsEnd());
}

TEST(TrackColumnTest, OffersTheTrackColumnsAndShowsTheDefaults)
{
    CTrackColumn columns;
    EXPECT_EQ(U8(columns.GetName()), "Track");
    EXPECT_EQ(columns.GetListKind(), 3);
    std::vector<std::string> names;
    for (int i = 0; i < columns.GetColumnCount(); ++i)
        names.push_back(U8(CColumn::GetColumnKeyName(columns.GetColumnIdAt(i))));
    EXPECT_EQ(names, (std::vector<std::string>{"Label",
                                               "Type",
                                               "Description",
                                               "Name",
                                               "Route Distance",
                                               "Track Duration",
                                               "Area",
                                               "Track Num Trackpoints",
                                               "Track Ascent",
                                               "Track Descent",
                                               "Track Minimum Elevation",
                                               "Track Maximum Elevation",
                                               "Track Minimum Speed",
                                               "Track Maximum Speed",
                                               "Track Average Speed",
                                               "Track Minimum Pace",
                                               "Track Maximum Pace",
                                               "Track Average Pace",
                                               "Created",
                                               "Modified"}));
    EXPECT_EQ(columns.GetVisibleCount(), 0);
    columns.SetDefaultColumns();
    std::vector<int> visible;
    for (int n = 0; n < columns.GetVisibleCount(); ++n)
        visible.push_back(columns.GetVisibleColumnId(n));
    // These are column ids, not positions: 47 lies beyond the twenty columns listed above.
    EXPECT_EQ(visible, (std::vector<int>{0, 1, 2, 3, 4, 47}));
}
