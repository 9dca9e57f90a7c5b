#include "RouteTestSupport.h"

#include "document/Sort.h"

namespace {
struct Row
{
    const char16_t* label;
    double dLat;
    float fElevation;
    double dCreated;
};

// The waypoints' labels in the order the merge sort of their nodes gives for a column,
// with the list built as the document builds it.
std::vector<std::string> SortedLabels(std::vector<CWaypoint>& waypoints, int nColumn, double dRefLat, double dRefLon)
{
    std::vector<CSortWaypoint> payloads;
    payloads.reserve(waypoints.size());
    for (CWaypoint& w : waypoints)
        payloads.emplace_back(&w, nullptr, nColumn, dRefLat, dRefLon);
    CWaypointLink* pFirst = new CWaypointLink;
    for (size_t i = payloads.size(); i-- > 0;) {
        auto* pNode = new CWaypointLink(&payloads[i]);
        pNode->m_pNext = pFirst;
        pFirst = pNode;
    }
    std::vector<std::string> labels;
    CWaypointLink* p = pFirst->Sort();
    while (!p->IsEnd()) {
        CString strLabel;
        p->m_pPayload->m_pWaypoint->GetStr(nullptr, COLUMN_LABEL, strLabel, 0, 0, false);
        labels.push_back(U8(strLabel));
        CWaypointLink* pNext = p->m_pNext;
        delete p;
        p = pNext;
    }
    EXPECT_EQ(p->m_pPayload, nullptr);
    delete p;
    return labels;
}
} // namespace

TEST(WaypointSort, EachColumnSortsByItsRuleAndEqualNumbersKeepTheirOrder)
{
    const float kNoElevation = static_cast<float>(1e25);
    const Row rows[] = {
        {u"delta", 45.3, 200.0f, 300.0}, {u"Alpha", 45.1, kNoElevation, 100.0}, {u"charlie", 45.4, 200.0f, 100.0},
        {u"Bravo", 45.2, 50.0f, 1e25},   {u"echo", 45.0, 900.0f, 200.0},
    };
    std::vector<CWaypoint> waypoints;
    for (const Row& r : rows)
        waypoints.emplace_back(r.dLat, 7.0, r.fElevation, r.dCreated, -1, CString(), CString(r.label), CString(),
                               CString(), CString());
    struct Case
    {
        int nColumn;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        // Text without regard to case.
        {COLUMN_LABEL, {"Alpha", "Bravo", "charlie", "delta", "echo"}},
        // Highest first; equal elevations in their order; no elevation is the highest number.
        {COLUMN_ELEVATION, {"Alpha", "echo", "delta", "charlie", "Bravo"}},
        // Lowest first; equal times in their order; no time last.
        {COLUMN_CREATED, {"Alpha", "charlie", "echo", "delta", "Bravo"}},
        // Nearest to the reference first.
        {COLUMN_DISTANCE_TO_ACTIVE_POINT, {"charlie", "delta", "Bravo", "Alpha", "echo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nColumn);
        EXPECT_EQ(SortedLabels(waypoints, c.nColumn, 45.5, 7.0), c.labels);
    }
    // Without an active point every distance is -1: all tie and keep their order.
    EXPECT_EQ(SortedLabels(waypoints, COLUMN_DISTANCE_TO_ACTIVE_POINT, 0, 0),
              (std::vector<std::string>{"delta", "Alpha", "charlie", "Bravo", "echo"}));
}

TEST(WaypointSort, TheMergeAsksTheSecondRunWhetherItSortsAfterTheFirst)
{
    std::vector<CWaypoint> waypoints;
    waypoints.emplace_back(1, 1, 10.0f, 1e25, -1, CString(), CString(u"low"), CString(), CString(), CString());
    waypoints.emplace_back(2, 2, 20.0f, 1e25, -1, CString(), CString(u"high"), CString(), CString(), CString());
    CSortWaypoint low(&waypoints[0], nullptr, COLUMN_ELEVATION, 0, 0);
    CSortWaypoint high(&waypoints[1], nullptr, COLUMN_ELEVATION, 0, 0);
    EXPECT_TRUE(low.Compare(high));
    EXPECT_FALSE(high.Compare(low));
    EXPECT_EQ(SortedLabels(waypoints, COLUMN_ELEVATION, 0, 0), (std::vector<std::string>{"high", "low"}));
}
