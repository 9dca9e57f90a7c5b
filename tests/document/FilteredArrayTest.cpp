// The filtered arrays: rebuilds in sort order with their tie order and one-shot limit,
// column clicks and their stored settings, row access and the removal of marked rows.

#include "DocumentTestSupport.h"

#include "foundation/Preferences.h"
#include "objects/LinkSort.h"

#include <cmath>
#include <limits>

namespace {

// Checks the order, the indexes and the hidden rows that the document's filtered arrays end up
// with. A test adds objects, sets the sort column and direction on the document or clicks a
// column, rebuilds from a source array and reads the rows back. Small cases compare the rows with
// index lists written out by hand; large ones compare them with a reference merge sort over the
// same objects. Sort settings live in the application's preferences, outside the document, so what
// a test stores there must be put back.
class FilteredArrayTest : public DocumentTest
{
protected:
    // Column clicks store their choice; the next document must start from the defaults.
    void TearDown() override
    {
        for (LPCTSTR lpszKind : {_T("Waypoint"), _T("Geocache")}) {
            app.GetPreferences().SetSettingString(_T("Sort"), CString(lpszKind) + _T(" Column"), _T(""));
            SetSettingInt(_T("Sort"), CString(lpszKind) + _T(" Ascending"), 1);
            SetSettingInt(_T("Sort"), CString(lpszKind) + _T(" Rank Ascending"), 1);
        }
        DocumentTest::TearDown();
    }
    // Waypoints added in one command, labelled as given, created at the given times.
    std::vector<CWaypoint*> AddWaypoints(const std::vector<std::pair<const char16_t*, double>>& rows)
    {
        std::vector<CWaypoint*> waypoints;
        CCommandTransaction command(&doc, kTestCommand);
        for (const auto& row : rows) {
            CWaypoint* pWaypoint = NewWaypoint(CString(row.first), 1.0, 2.0);
            pWaypoint->m_dCreatedTime = row.second;
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
            waypoints.push_back(pWaypoint);
        }
        return waypoints;
    }
    // The index of each row's waypoint in the given order.
    std::vector<int> Rows(const std::vector<CWaypoint*>& waypoints)
    {
        // Row 0 comes first, so {2, 0, 1} means that the third waypoint added is on top. A row
        // holding a waypoint outside the given list yields the list's size, which no expected
        // order contains.
        std::vector<int> rows;
        for (int i = 0; i < doc.WaypointGetFilteredCount(); ++i) {
            CWaypoint* pRow = doc.m_waypointArray.GetAt(i);
            EXPECT_EQ(i, pRow->GetIndex());
            rows.push_back(static_cast<int>(std::find(waypoints.begin(), waypoints.end(), pRow) - waypoints.begin()));
        }
        return rows;
    }
    // The document's array is both the source and the array being filled. Rows hidden by an
    // earlier rebuild are no longer in it, so this call can't bring them back.
    void Resort() { doc.WaypointCreateFilteredArray(doc.m_waypointArray); }
};

TEST_F(FilteredArrayTest, ANewObjectStandsLastUntilTheNextRebuild)
{
    const auto waypoints = AddWaypoints({{u"b", 1}, {u"c", 2}});
    Resort();
    const auto more = AddWaypoints({{u"a", 3}});
    EXPECT_EQ(2, more[0]->GetIndex());
    Resort();
    EXPECT_EQ(0, more[0]->GetIndex());
    EXPECT_EQ((std::vector<int>{0, 1}), (std::vector<int>{waypoints[0]->GetIndex() - 1, waypoints[1]->GetIndex() - 1}));
}

TEST_F(FilteredArrayTest, ClickingAHeaderTwiceTurnsTheOrderAndAnotherSortsAscending)
{
    const auto waypoints = AddWaypoints({{u"b", 30}, {u"a", 10}, {u"c", 20}});
    view.hints.clear();
    // The clicks build on one another. With b, a, c as waypoints 0, 1, 2, the first click turns
    // Label to descending and gives c, b, a, which is {2, 0, 1}. Moving to Created starts
    // ascending again: times 10, 20, 30 belong to waypoints 1, 2, 0.
    const struct
    {
        int nColumn;
        bool bAscending;
        std::vector<int> rows;
    } clicks[] = {
        {COLUMN_LABEL, false, {2, 0, 1}}, // the stored column was already Label
        {COLUMN_LABEL, true, {1, 0, 2}},    {COLUMN_CREATED, true, {1, 2, 0}},
        {COLUMN_CREATED, false, {0, 2, 1}}, {COLUMN_LABEL, true, {1, 0, 2}},
    };
    for (const auto& click : clicks) {
        // Cleared before each click, so the check below proves that the click itself sets the flag
        // back to true.
        doc.m_bWaypointRankAscending = false;
        doc.WaypointSetSortColumn(click.nColumn);
        EXPECT_EQ(click.bAscending, doc.m_bWaypointAscending) << click.nColumn;
        EXPECT_EQ(click.rows, Rows(waypoints)) << click.nColumn;
        EXPECT_TRUE(doc.m_bWaypointRankAscending);
        CString strStored;
        app.GetPreferences().GetSettingString(_T("Sort"), _T("Waypoint Column"), strStored);
        EXPECT_EQ(CColumn::GetColumnKeyName(click.nColumn), strStored);
        EXPECT_EQ(click.bAscending ? 1 : 0, GetSettingInt(_T("Sort"), _T("Waypoint Ascending"), -1));
        EXPECT_EQ(1, GetSettingInt(_T("Sort"), _T("Waypoint Rank Ascending"), -1));
    }
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(FilteredArrayTest, PhotoAndGeocacheClicksStoreTheirRankAsItWasAndOnlyGeocachesSendAHint)
{
    // Both flags start as false because a true one couldn't show the difference from waypoint
    // clicks, which turn theirs to true.
    doc.m_bPhotoRankAscending = false;
    doc.m_bGeocacheRankAscending = false;
    view.hints.clear();
    doc.PhotoSetSortColumn(12);
    EXPECT_EQ(0, GetSettingInt(_T("Sort"), _T("Photo Rank Ascending"), -1));
    EXPECT_TRUE(view.hints.empty());
    doc.GeocacheSetSortColumn(99);
    EXPECT_EQ(0, GetSettingInt(_T("Sort"), _T("Geocache Rank Ascending"), -1));
    EXPECT_EQ(std::vector<int>{HINT_GEOCACHE_ROWS}, view.hints);
    EXPECT_FALSE(doc.m_bGeocacheRankAscending);
}

// The waypoints tie on both label and time, so the comparison rule alone decides their order.
// Equal texts do not count as one after the other and come out as 2, 1, 0; an equal number does
// count and gives 0, 1, 2. A descending sort is the ascending result read backwards, ties
// included, which swaps the two outcomes.
TEST_F(FilteredArrayTest, EqualTextsComeOutReversedAndEqualNumbersInSourceOrder)
{
    const auto waypoints = AddWaypoints({{u"A", 5}, {u"A", 5}, {u"A", 5}});
    const struct
    {
        int nColumn;
        bool bAscending;
        std::vector<int> rows;
    } cases[] = {
        {COLUMN_LABEL, true, {2, 1, 0}},
        {COLUMN_LABEL, false, {0, 1, 2}},
        {COLUMN_CREATED, true, {0, 1, 2}},
        {COLUMN_CREATED, false, {2, 1, 0}},
    };
    for (const auto& c : cases) {
        doc.m_nWaypointSortColumn = c.nColumn;
        doc.m_bWaypointAscending = c.bAscending;
        // Filled afresh in the order of adding for each case. Tie order depends on source order,
        // so starting from the array left by the previous case would change the expected rows.
        CWaypointArray source;
        for (CWaypoint* p : waypoints)
            source.Add(p);
        doc.WaypointCreateFilteredArray(source);
        EXPECT_EQ(c.rows, Rows(waypoints)) << c.nColumn << " " << c.bAscending;
    }
}

namespace {
// The order the link merge sort gives with the comparison rules a rebuild must follow: texts
// strictly after without regard to case, numbers and distances at least as large, never with
// a NaN.
struct ReferenceKey
{
    CWaypoint* pWaypoint;
    CTerraDoc* pDoc;
    int nColumn;
    double dRefLat, dRefLon;
    // Answers whether this key counts as after the other one. Two equal labels give false both
    // ways and two equal times give true both ways, which is what sets their tie orders apart.
    // Columns other than Label and Created are compared by distance from the reference point.
    bool Compare(const ReferenceKey& other) const
    {
        if (nColumn == COLUMN_LABEL) {
            CString a, b;
            pWaypoint->GetStr(pDoc, nColumn, a, dRefLat, dRefLon, false);
            other.pWaypoint->GetStr(pDoc, nColumn, b, dRefLat, dRefLon, false);
            return a.CompareNoCase(b) > 0;
        }
        const double a =
            nColumn == COLUMN_CREATED ? pWaypoint->m_dCreatedTime : pWaypoint->GetDistanceFrom(dRefLat, dRefLon);
        const double b = nColumn == COLUMN_CREATED ? other.pWaypoint->m_dCreatedTime
                                                   : other.pWaypoint->GetDistanceFrom(dRefLat, dRefLon);
        // A NaN gives false whichever side it is on, so its final place depends on the sequence of
        // comparisons the merge makes.
        return !std::isnan(a) && !std::isnan(b) && a >= b;
    }
};

// A singly linked node whose list ends in a node pointing to itself, not in a null pointer. The
// default constructor makes that end node, without a payload; a payload node has a null link until
// the caller sets it.
struct ReferenceLink
{
    ReferenceLink() : m_pNext(this) {}
    explicit ReferenceLink(ReferenceKey* pKey) : m_pPayload(pKey), m_pNext(nullptr) {}
    bool IsEnd() const { return m_pNext == this; }
    ReferenceKey* m_pPayload = nullptr;
    ReferenceLink* m_pNext;
};

// Sorts a linked list of keys and returns the waypoints in ascending order. std::sort couldn't
// stand in for it: a rule that is true for equal numbers is not the strict ordering it requires,
// and with a NaN the result depends on the merge's own steps. An empty input leaves just the end
// node and gives an empty order.
std::vector<CWaypoint*> ReferenceOrder(const std::vector<CWaypoint*>& waypoints, CTerraDoc* pDoc, int nColumn,
                                       double dRefLat, double dRefLon)
{
    ReferenceLink* pFirst = new ReferenceLink;
    // Nodes are put in front from the last waypoint to the first, so the list starts out in source
    // order, on which the ties depend.
    for (size_t i = waypoints.size(); i-- > 0;) {
        auto* pNode = new ReferenceLink(new ReferenceKey{waypoints[i], pDoc, nColumn, dRefLat, dRefLon});
        pNode->m_pNext = pFirst;
        pFirst = pNode;
    }
    std::vector<CWaypoint*> order;
    for (ReferenceLink* pNode = SortLinkList(pFirst); pNode != nullptr;) {
        // The link is read before the node is freed. The end node points to itself, so it is
        // turned into null here to stop the loop; its null payload makes the delete below do
        // nothing.
        ReferenceLink* pNext = pNode->IsEnd() ? nullptr : pNode->m_pNext;
        if (!pNode->IsEnd())
            order.push_back(pNode->m_pPayload->pWaypoint);
        delete pNode->m_pPayload;
        delete pNode;
        pNode = pNext;
    }
    return order;
}
} // namespace

TEST_F(FilteredArrayTest, RebuildsPlaceRowsAsTheLinkMergeSortDoes)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Row
    {
        const char16_t* label;
        double dCreated;
        double dLat, dLon;
    };
    // Ties in every column, letter case, accents, folded forms, empty labels, a NaN, points at
    // equal distances from the active point (1, 2) and the active point itself.
    std::vector<Row> rows = {
        {u"b", 3, 1.0, 2.01},         {u"A", 3, 1.0, 1.99},         {u"", 1, 1.01, 2.0},      {u"a", kNaN, 0.99, 2.0},
        {u"\u00c9cole", 2, 1.0, 2.0}, {u"\u00e9cole", 2, 1.0, 2.0}, {u"ecole", 3, 1.0, 2.01}, {u"", 1, 1.0, 2.01},
        {u"\u017f", 0, 1.0, 2.02},    {u"S", 0, 1.0, 2.02},         {u"\u03c2", 5, 1.0, 2.0}, {u"\u03a3", 5, 1.0, 1.98},
        {u"B", 3, 1.0, 1.99},         {u"ab", 4, 1.0, 2.01},        {u"AB", kNaN, 1.0, 2.01}, {u"a", 1, 1.0, 2.0},
    };
    // A larger set whose ties fall across many merges.
    const char16_t* labels[] = {u"x", u"X", u"y", u"\u00fd", u"\u00dd", u""};
    // Label, time and latitude repeat every 6, 5 and 4 rows, so a whole combination returns after
    // 60: rows 1 and 61 both have X, time 3 and latitude 1.03.
    for (int i = 0; i < 200; ++i)
        rows.push_back({labels[(i * 7) % 6], static_cast<double>((i * 13) % 5), 1.0 + ((i * 3) % 4) * 0.01, 2.0});
    std::vector<std::pair<const char16_t*, double>> labelled;
    for (const Row& row : rows)
        labelled.push_back({row.label, row.dCreated});
    const auto waypoints = AddWaypoints(labelled);
    for (size_t i = 0; i < rows.size(); ++i) {
        waypoints[i]->m_dLatitude = rows[i].dLat;
        waypoints[i]->m_dLongitude = rows[i].dLon;
    }
    doc.SetActivePoint(1.0, 2.0, 0, __FILE__, __LINE__);

    for (int nColumn : {COLUMN_LABEL, COLUMN_CREATED, COLUMN_DISTANCE_TO_ACTIVE_POINT}) {
        std::vector<CWaypoint*> expected = ReferenceOrder(waypoints, &doc, nColumn, 1.0, 2.0);
        for (bool bAscending : {true, false}) {
            doc.m_nWaypointSortColumn = nColumn;
            doc.m_bWaypointAscending = bAscending;
            CWaypointArray source;
            for (CWaypoint* p : waypoints)
                source.Add(p);
            doc.WaypointCreateFilteredArray(source);
            std::vector<CWaypoint*> placed;
            for (int i = 0; i < doc.WaypointGetFilteredCount(); ++i)
                placed.push_back(doc.m_waypointArray.GetAt(i));
            if (!bAscending)
                std::reverse(placed.begin(), placed.end());
            EXPECT_EQ(expected, placed) << nColumn << " " << bAscending;
        }
    }
    EXPECT_TRUE(reports.empty());
}

// Enough rows that the distances are worked out in slices on several threads: a grid around
// the active point, so that many rows lie at equal distances across the slices' bounds; and
// an active point left unset at 0, 0, where every distance is -1.
TEST_F(FilteredArrayTest, ALargeSortByDistanceKeepsTheLinkMergeSortsOrder)
{
    std::vector<std::pair<const char16_t*, double>> labelled(90000, {u"p", 0});
    const auto waypoints = AddWaypoints(labelled);
    for (size_t i = 0; i < waypoints.size(); ++i) {
        // The remainder and the quotient by 300 walk a grid of 300 by 300 points. Both are cast to
        // int before 150 is taken off, as an unsigned value would wrap below zero. Row 0 gets
        // latitude 44.985, and row 45150 falls on 45, 7 itself.
        waypoints[i]->m_dLatitude = 45.0 + static_cast<double>(static_cast<int>(i % 300) - 150) * 1e-4;
        waypoints[i]->m_dLongitude = 7.0 + static_cast<double>(static_cast<int>(i / 300) - 150) * 1e-4;
    }
    for (const auto& [dLat, dLon] : {std::pair{45.0, 7.0}, std::pair{0.0, 0.0}}) {
        doc.SetActivePoint(dLat, dLon, 0, __FILE__, __LINE__);
        double dActiveLat = 0, dActiveLon = 0;
        doc.GetActivePoint(dActiveLat, dActiveLon);
        const std::vector<CWaypoint*> expected =
            ReferenceOrder(waypoints, &doc, COLUMN_DISTANCE_TO_ACTIVE_POINT, dActiveLat, dActiveLon);
        doc.m_nWaypointSortColumn = COLUMN_DISTANCE_TO_ACTIVE_POINT;
        doc.m_bWaypointAscending = true;
        CWaypointArray source;
        for (CWaypoint* p : waypoints)
            source.Add(p);
        doc.WaypointCreateFilteredArray(source);
        ASSERT_EQ(static_cast<int>(expected.size()), doc.WaypointGetFilteredCount());
        // Counted and checked once; a check for each row could print tens of thousands of
        // failures.
        size_t nMismatches = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            nMismatches += doc.m_waypointArray.GetAt(static_cast<INT_PTR>(i)) != expected[i] ? 1 : 0;
        EXPECT_EQ(0u, nMismatches) << dLat << ", " << dLon;
    }
    EXPECT_TRUE(reports.empty());
}

// Many rows, sorted by keys laid out in one array: labels that tie in letter case, accents,
// folded forms and numbers, and times that tie or are no number, spread so that equal keys
// fall on both sides of every split of the merge. The labels' folded units fit in a byte
// each in the second set (accents past 127 among them) until, in the third, the last label.
TEST_F(FilteredArrayTest, ALargeSortByLabelOrTimeKeepsTheLinkMergeSortsOrder)
{
    struct LabelSet
    {
        const char* pszName;
        std::vector<const char16_t*> labels;
        const char16_t* pszLast; // the last row's label, when not one of the set's
    };
    const LabelSet sets[] = {
        {"folded forms beyond a byte",
         {u"x", u"X", u"\u00fd", u"\u00dd", u"y", u"", u"a10", u"A10", u"a9", u"\u017f", u"S", u"s", u"\u03c2",
          u"\u03a3"},
         nullptr},
        {"every folded unit a byte",
         {u"x", u"X", u"\u00fd", u"\u00dd", u"y", u"", u"a10", u"A10", u"a9", u"\u00e9cole", u"\u00c9COLE", u"ecole",
          u"\u00ff", u"z\u0080"},
         nullptr},
        // The micro sign folds to a Greek letter.
        {"the last label beyond a byte",
         {u"x", u"X", u"\u00fd", u"\u00dd", u"y", u"", u"a10", u"A10", u"a9", u"\u00e9cole", u"\u00c9COLE", u"ecole",
          u"\u00ff", u"z\u0080"},
         u"\u00b5"},
    };
    const double times[] = {3, 1, std::numeric_limits<double>::quiet_NaN(), 2, 1, 3, 0};
    for (const LabelSet& set : sets) {
        SCOPED_TRACE(set.pszName);
        std::vector<std::pair<const char16_t*, double>> labelled;
        constexpr int kRows = 90001;
        // The factors spread the values: over 14 labels 7919 steps by 9 and visits them all, and
        // over the seven times 104729 steps by 2, giving 3, NaN, 1, 0, 1, 2, 3. The cast matters,
        // since 90000 * 104729 is more than 9 billion, far beyond a 32-bit int.
        for (int i = 0; i < kRows; ++i)
            labelled.push_back({i == kRows - 1 && set.pszLast
                                    ? set.pszLast
                                    : set.labels[(static_cast<size_t>(i) * 7919) % set.labels.size()],
                                times[(static_cast<size_t>(i) * 104729) % std::size(times)]});
        const auto waypoints = AddWaypoints(labelled);
        for (int nColumn : {COLUMN_LABEL, COLUMN_CREATED}) {
            const std::vector<CWaypoint*> expected = ReferenceOrder(waypoints, &doc, nColumn, 0.0, 0.0);
            for (bool bAscending : {true, false}) {
                doc.m_nWaypointSortColumn = nColumn;
                doc.m_bWaypointAscending = bAscending;
                // Holds this set's waypoints alone. Those of earlier sets are still in the
                // document, and the count check below shows that the rebuild leaves them out.
                CWaypointArray source;
                for (CWaypoint* p : waypoints)
                    source.Add(p);
                doc.WaypointCreateFilteredArray(source);
                ASSERT_EQ(static_cast<int>(expected.size()), doc.WaypointGetFilteredCount());
                const int n = doc.WaypointGetFilteredCount();
                size_t nMismatches = 0;
                for (int i = 0; i < n; ++i)
                    nMismatches +=
                        doc.m_waypointArray.GetAt(bAscending ? i : n - 1 - i) != expected[static_cast<size_t>(i)];
                EXPECT_EQ(0u, nMismatches) << nColumn << " " << bAscending;
            }
        }
    }
    EXPECT_TRUE(reports.empty());
}

// The limit cuts the ascending order first, and the direction is applied to what is left. With a
// limit of 3 both directions show a, b and c, which are waypoints 3, 6 and 1; descending gives {1,
// 6, 3} and not the last letters j, i, h.
TEST_F(FilteredArrayTest, TheOneShotLimitPlacesTheFirstOfTheMergedOrder)
{
    std::vector<std::pair<const char16_t*, double>> rows;
    const char16_t* labels[] = {u"j", u"c", u"h", u"a", u"e", u"i", u"b", u"g", u"d", u"f"};
    for (const char16_t* label : labels)
        rows.push_back({label, 1});
    const auto waypoints = AddWaypoints(rows);
    doc.m_nWaypointSortColumn = COLUMN_LABEL;

    for (bool bAscending : {true, false}) {
        doc.m_bWaypointAscending = bAscending;
        SetSettingInt(_T("WaypointFinder"), _T("NumberToShow"), 3);
        CWaypointArray all;
        for (CWaypoint* p : waypoints)
            all.Add(p);
        doc.WaypointCreateFilteredArray(all);
        EXPECT_EQ(bAscending ? (std::vector<int>{3, 6, 1}) : (std::vector<int>{1, 6, 3}), Rows(waypoints));
        EXPECT_EQ(0, GetSettingInt(_T("WaypointFinder"), _T("NumberToShow"), -1));
        EXPECT_EQ(-1, waypoints[0]->GetIndex());
        EXPECT_TRUE(doc.IsAnyObjectHidden());
        doc.WaypointCreateFilteredArray(all);
        EXPECT_EQ(10, doc.WaypointGetFilteredCount());
    }
    // A negative number is no limit: the rows all stay, and the setting keeps its value instead of
    // being reset to 0.
    SetSettingInt(_T("WaypointFinder"), _T("NumberToShow"), -2);
    Resort();
    EXPECT_EQ(10, doc.WaypointGetFilteredCount());
    EXPECT_EQ(-2, GetSettingInt(_T("WaypointFinder"), _T("NumberToShow"), 0));
    // Put back by hand, as TearDown resets only sort settings.
    SetSettingInt(_T("WaypointFinder"), _T("NumberToShow"), 0);
}

TEST_F(FilteredArrayTest, APartialSourceHidesTheOthersFromRowsAndFilteredLists)
{
    auto* pShown = NewTrack(_T("Shown"), {0.0, 0.01});
    auto* pHidden = NewTrack(_T("Hidden"), {0.0, 0.02});
    {
        CCommandTransaction command(&doc, kTestCommand);
        doc.TrackAdd(__LINE__, pHidden, command.GetToken(), FALSE);
        doc.TrackAdd(__LINE__, pShown, command.GetToken(), FALSE);
    }
    CTrackArray source;
    source.Add(pShown);
    doc.TrackCreateFilteredArray(source);
    EXPECT_EQ(1, doc.TrackGetFilteredCount());
    EXPECT_EQ(-1, pHidden->GetIndex());
    CTrackList shown;
    doc.TrackGetFilteredList(shown);
    ASSERT_EQ(1, shown.GetCount());
    EXPECT_EQ(pShown, shown.GetHead());

    // An empty source is valid: it clears the array, and the track shown until now gets its index
    // reset to -1, with nothing reported.
    doc.TrackCreateFilteredArray(CTrackArray());
    EXPECT_EQ(0, doc.TrackGetFilteredCount());
    EXPECT_EQ(-1, pShown->GetIndex());
    EXPECT_TRUE(reports.empty());
}

// With one waypoint only row 0 exists, so -1 and 1 fall just outside either end. The document has
// no routes, which puts even row 0 out of range there. These three calls each add one report and
// the valid call adds none.
TEST_F(FilteredArrayTest, RowsOutsideTheArrayAreReportedAndGiveNothing)
{
    AddWaypoints({{u"a", 1}});
    EXPECT_NE(nullptr, doc.WaypointGetInFilteredArray(0));
    EXPECT_EQ(nullptr, doc.WaypointGetInFilteredArray(-1));
    EXPECT_EQ(nullptr, doc.WaypointGetInFilteredArray(1));
    EXPECT_EQ(nullptr, doc.GetRouteInFilteredArray(0));
    EXPECT_EQ(3u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find("CTerraDoc::WaypointGetInFilteredArray")) << reports[0];
}

// Without a mark the call returns false and leaves the rows alone. Once b is marked it returns
// true, c moves up from row 2 to row 1 and is renumbered, and b's index becomes -1.
TEST_F(FilteredArrayTest, CompactionDropsOnlyMarkedRows)
{
    const auto waypoints = AddWaypoints({{u"a", 1}, {u"b", 2}, {u"c", 3}});
    EXPECT_FALSE(doc.WaypointCompactFilteredArray(1));
    EXPECT_EQ((std::vector<int>{0, 1, 2}), Rows(waypoints));
    waypoints[1]->SetMarked(true);
    EXPECT_TRUE(doc.WaypointCompactFilteredArray(1));
    EXPECT_EQ((std::vector<int>{0, 2}), Rows(waypoints));
    EXPECT_EQ(-1, waypoints[1]->GetIndex());
    waypoints[1]->SetMarked(false);
}

} // namespace
