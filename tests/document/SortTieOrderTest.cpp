// The order in which a rebuild places objects: the link merge sort with its tie rules, then
// the ascending or descending fill with its one-shot row limit.
#include "common/TestSupport.h"
#include "document/PhotoLink.h"
#include "document/RouteLink.h"
#include "objects/LinkSort.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Row
{
    const char16_t* label;
    double dDepth;
};

// Sorts waypoints made from the rows by a column as a rebuild does and returns, row by row,
// the index of the source row placed there; objects left out must have index -1.
std::vector<int> PlacedRows(const std::vector<Row>& rows, int nColumn, bool bAscending, int nLimit)
{
    std::vector<std::unique_ptr<CWaypoint>> waypoints;
    for (const Row& r : rows) {
        waypoints.push_back(std::make_unique<CWaypoint>(1.0, 2.0, 0.0f, 1e25, -1, CString(), CString(r.label),
                                                        CString(), CString(), CString()));
        waypoints.back()->m_dDepth = r.dDepth;
    }
    CWaypointLink* pFirst = new CWaypointLink;
    for (size_t i = waypoints.size(); i-- > 0;) {
        auto* pNode = new CWaypointLink(new CSortWaypoint(waypoints[i].get(), nullptr, nColumn, 0, 0));
        pNode->m_pNext = pFirst;
        pFirst = pNode;
    }
    CTypedPtrArray<CPtrArray, CWaypoint*> array;
    int nRow = -1;
    PlaceSortedLinks(pFirst->Sort(), array, bAscending, nLimit < 0 ? static_cast<int>(rows.size()) : nLimit,
                     &CSortWaypoint::m_pWaypoint, nRow);
    std::vector<int> placed;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) {
        for (size_t j = 0; j < waypoints.size(); ++j) {
            if (waypoints[j].get() == array[i])
                placed.push_back(static_cast<int>(j));
        }
        EXPECT_EQ(array[i]->GetIndex(), i);
    }
    // Only the placed objects have an index.
    EXPECT_EQ(std::count_if(waypoints.begin(), waypoints.end(), [](const auto& w) { return w->GetIndex() >= 0; }),
              static_cast<std::ptrdiff_t>(placed.size()));
    return placed;
}
} // namespace

TEST(SortTieOrder, MergeAndFillPlaceObjectsInTheDocumentsOrder)
{
    const std::vector<Row> sameLabel = {{u"A", 1}, {u"A", 1}, {u"A", 1}};
    const std::vector<Row> mixedCase = {{u"b", 0}, {u"A", 0}, {u"a", 0}, {u"B", 0}};
    const std::vector<Row> depths = {{u"x", 4}, {u"x", 1}, {u"x", 3}, {u"x", 0}, {u"x", 2}};
    struct Case
    {
        const char* what;
        const std::vector<Row>& rows;
        int nColumn;
        bool bAscending;
        int nLimit; // -1: every object
        std::vector<int> placed;
    };
    const Case cases[] = {
        {"equal texts come out reversed", sameLabel, COLUMN_LABEL, true, -1, {2, 1, 0}},
        {"descending is the ascending fill reversed", sameLabel, COLUMN_LABEL, false, -1, {0, 1, 2}},
        {"equal numbers keep their order", sameLabel, COLUMN_DEPTH, true, -1, {0, 1, 2}},
        {"equal numbers, descending", sameLabel, COLUMN_DEPTH, false, -1, {2, 1, 0}},
        {"letter case does not count; ties reversed", mixedCase, COLUMN_LABEL, true, -1, {2, 1, 3, 0}},
        // The NaN never sorts after anything, so the merge takes whatever stands in the second run.
        {"a NaN takes the second run", {{u"x", 1}, {u"x", kNaN}, {u"x", 0}}, COLUMN_DEPTH, true, -1, {2, 1, 0}},
        {"a NaN first", {{u"x", kNaN}, {u"x", 1}, {u"x", 2}}, COLUMN_DEPTH, true, -1, {1, 2, 0}},
        {"a limit places the first of the merged order", depths, COLUMN_DEPTH, true, 3, {3, 1, 4}},
        {"the same objects reversed when descending", depths, COLUMN_DEPTH, false, 3, {4, 1, 3}},
        {"a limit above the count places all", depths, COLUMN_DEPTH, true, 9, {3, 1, 4, 2, 0}},
        {"a limit of 0 places nothing", depths, COLUMN_DEPTH, true, 0, {}},
        {"an empty list", {}, COLUMN_DEPTH, true, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlacedRows(c.rows, c.nColumn, c.bAscending, c.nLimit), c.placed);
    }
}

namespace {
// An array whose growth fails at one row, to see that the placing frees the list and says
// where it stopped.
struct FailingArray
{
    int nFailAt;
    std::vector<CWaypoint*> rows;
    void SetAtGrow(INT_PTR i, CWaypoint* p)
    {
        if (i == nFailAt)
            throw std::bad_alloc();
        if (static_cast<size_t>(i) >= rows.size())
            rows.resize(i + 1);
        rows[i] = p;
    }
};
} // namespace

TEST(SortTieOrder, APlacingThatFailsSaysWhichRowItReachedAndFreesTheList)
{
    std::vector<std::unique_ptr<CWaypoint>> waypoints;
    CWaypointLink* pFirst = new CWaypointLink;
    for (int i = 0; i < 4; ++i) {
        waypoints.push_back(std::make_unique<CWaypoint>(1.0, 2.0, 0.0f, 1e25, -1, CString(), CString(u"w"), CString(),
                                                        CString(), CString()));
        auto* pNode = new CWaypointLink(new CSortWaypoint(waypoints.back().get(), nullptr, COLUMN_DEPTH, 0, 0));
        pNode->m_pNext = pFirst;
        pFirst = pNode;
    }
    FailingArray array{1, {}};
    int nRow = -1;
    EXPECT_THROW(PlaceSortedLinks(pFirst, array, false, 4, &CSortWaypoint::m_pWaypoint, nRow), std::bad_alloc);
    EXPECT_EQ(nRow, 1); // descending: rows 3 and 2 placed, row 1 failed
    ASSERT_EQ(array.rows.size(), 4u);
    EXPECT_NE(array.rows[3], nullptr);
    EXPECT_NE(array.rows[2], nullptr);
}

namespace {
// Walks a sorted list, frees it and gives each node's object in order.
template <class TLink, class TPayload, class TObject>
std::vector<TObject*> Drain(TLink* pNode, TObject* TPayload::*pmObject)
{
    std::vector<TObject*> order;
    while (!pNode->IsEnd()) {
        order.push_back(pNode->m_pPayload->*pmObject);
        TLink* pNext = pNode->m_pNext;
        delete pNode->m_pPayload;
        delete pNode;
        pNode = pNext;
    }
    delete pNode;
    return order;
}

template <class TLink, class TPayload>
TLink* MakeList(const std::vector<TPayload*>& payloads)
{
    TLink* pFirst = new TLink;
    for (size_t i = payloads.size(); i-- > 0;) {
        auto* pNode = new TLink(payloads[i]);
        pNode->m_pNext = pFirst;
        pFirst = pNode;
    }
    return pFirst;
}
} // namespace

TEST(SortTieOrder, RouteAndPhotoNodesSortWithTheirComparators)
{
    // Routes by label: case does not count, the tie comes out reversed.
    CRoute b(nullptr, CString(), CString(), CString(), CString(u"b"));
    CRoute a(nullptr, CString(), CString(), CString(), CString(u"a"));
    CRoute upperA(nullptr, CString(), CString(), CString(), CString(u"A"));
    std::vector<CSortRoute*> routes;
    for (CRoute* p : {&b, &a, &upperA})
        routes.push_back(new CSortRoute(p, nullptr, COLUMN_LABEL));
    EXPECT_EQ(Drain(MakeList<CRouteLink>(routes)->Sort(), &CSortRoute::m_pRoute),
              (std::vector<CRoute*>{&upperA, &a, &b}));

    // Photos by distance from the reference point (45, 7), nearest first; without a reference
    // point every distance is -1 and the photos keep their order.
    CPhoto far(CString(u"/p/far.jpg")), near(CString(u"/p/near.jpg")), mid(CString(u"/p/mid.jpg"));
    far.m_dLatitude = 46.0, near.m_dLatitude = 45.1, mid.m_dLatitude = 45.5;
    for (CPhoto* p : {&far, &near, &mid})
        p->m_dLongitude = 7.0;
    for (double dRefLat : {45.0, 0.0}) {
        std::vector<CSortPhoto*> photos;
        for (CPhoto* p : {&far, &near, &mid})
            photos.push_back(new CSortPhoto(p, nullptr, COLUMN_DISTANCE_TO_ACTIVE_POINT, dRefLat, dRefLat ? 7.0 : 0.0));
        const std::vector<CPhoto*> expected =
            dRefLat ? std::vector<CPhoto*>{&near, &mid, &far} : std::vector<CPhoto*>{&far, &near, &mid};
        EXPECT_EQ(Drain(MakeList<CPhotoLink>(photos)->Sort(), &CSortPhoto::m_pPhoto), expected);
    }
}

namespace {

// A sort node whose comparison throws once its budget is spent, counting what is alive.
struct ThrowingKey
{
    static inline int nLive = 0;
    static inline int nBudget = 0;
    explicit ThrowingKey(int nKey) : nKey(nKey) { ++nLive; }
    ~ThrowingKey() { --nLive; }
    bool Compare(const ThrowingKey& other) const
    {
        if (nBudget-- <= 0)
            AfxThrowMemoryException();
        return nKey >= other.nKey;
    }
    int nKey;
};

struct ThrowingLink
{
    static inline int nLiveNodes = 0;
    ThrowingLink() : m_pNext(this) {}
    explicit ThrowingLink(ThrowingKey* pKey) : m_pPayload(pKey), m_pNext(nullptr) { ++nLiveNodes; }
    ~ThrowingLink()
    {
        if (m_pPayload != nullptr)
            --nLiveNodes;
    }
    bool IsEnd() const { return m_pNext == this; }
    ThrowingKey* m_pPayload = nullptr;
    ThrowingLink* m_pNext;
};

} // namespace

TEST(SortTieOrder, ASortThatThrowsFreesEveryNodeAndComparator)
{
    for (int nBudget : {0, 3, 10}) {
        std::vector<ThrowingLink*> nodes;
        ThrowingLink* pFirst = new ThrowingLink;
        for (int i = 0; i < 9; ++i) {
            nodes.push_back(new ThrowingLink(new ThrowingKey((i * 7) % 9)));
            nodes.back()->m_pNext = pFirst;
            pFirst = nodes.back();
        }
        ThrowingKey::nBudget = nBudget;
        bool bThrown = false;
        try {
            SortFreeingOnThrow(pFirst, nodes, [](ThrowingLink* p) { return SortLinkList(p); });
        } catch (CMemoryException* e) {
            e->Delete();
            bThrown = true;
        }
        EXPECT_TRUE(bThrown) << nBudget;
        EXPECT_EQ(ThrowingKey::nLive, 0) << nBudget;
        EXPECT_EQ(ThrowingLink::nLiveNodes, 0) << nBudget;
    }
}
