// Quick Find, Show All and Hide All: which objects of a kind stand in its rows, found by a
// word in a visible column, without touching the objects or the undo history.

#include "DocumentTestSupport.h"

#include "afx/AfxView.h"
#include "common/TestSupport.h"

#include <functional>

namespace {

// Fills a document with nine waypoints whose labels hold "lake" or "142" at different places, then
// finds, hides and shows objects and reads the rows back. The rows are state shared by successive
// calls: a find with false as its second argument searches what the previous call left, and one
// with true starts from all objects. The test view records the hints it receives, so the tests can
// check that a call tells the views once, and that neither the undo history nor the modified state
// changes.
class QuickFindTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // Adding under the file-open command leaves the document unmodified, which a later check
        // of the modified state relies on.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        for (LPCTSTR lpszLabel : {_T("Big Lake"), _T("lakeside"), _T("(lake)"), _T("Blakeley"), _T("3lake"),
                                  _T("x.lake"), _T("Route 142"), _T("1425"), _T("West Main")})
            doc.WaypointAdd(__LINE__, NewWaypoint(lpszLabel, 45.0, 7.0), command.GetToken());
        // A text that only a hidden column shows.
        doc.m_pWaypointList->GetHead()->m_strAddress = _T("shore road");
    }
    // Returns the labels in row order and checks on the way that each waypoint's own index equals
    // its row, so a caller comparing labels also tests that the two agree.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        for (int i = 0; i < doc.WaypointGetFilteredCount(); ++i) {
            CWaypoint* pWaypoint = doc.WaypointGetInFilteredArray(i);
            EXPECT_EQ(i, pWaypoint->GetIndex());
            rows.push_back(Name(pWaypoint->GetLabel()));
        }
        return rows;
    }
    using Rows_t = std::vector<std::string>;
};

TEST_F(QuickFindTest, AWordOfLettersMatchesAtTheStartOfAWordOtherTextsAnywhere)
{
    // "lake" is all letters, so it must begin a word: a space or "(" before it will do, but the B
    // of "Blakeley", the 3 of "3lake" and the dot of "x.lake" will not. "142" and "st m" hold
    // other characters and match anywhere, so "st m" is found across the space in "West Main".
    // "shore" stands only in the hidden address column and finds nothing.
    const struct
    {
        const char* find;
        Rows_t rows;
    } cases[] = {
        {"lake", {"(lake)", "Big Lake", "lakeside"}},
        {"142", {"1425", "Route 142"}},
        {"st m", {"West Main"}},
        {"shore", {}},
        {"zzz", {}},
    };
    const INT_PTR nSteps = doc.GetUndoList().GetCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.find);
        view.hints.clear();
        // True searches all waypoints again, so a case is not narrowed by the rows of the one
        // before it.
        EXPECT_EQ(static_cast<int>(c.rows.size()), doc.WaypointQuickFind(CString(c.find), true));
        EXPECT_EQ(c.rows, Rows());
        // One hint per find, also when no row is left, since the views must then show an empty
        // list.
        EXPECT_EQ(std::vector<int>{HINT_WAYPOINT_ROWS}, view.hints);
    }
    EXPECT_EQ(nSteps, doc.GetUndoList().GetCount()) << "no command";
    EXPECT_FALSE(doc.GetModifiedState());
    EXPECT_TRUE(reports.empty());
}

TEST_F(QuickFindTest, WithoutFromAllOnlyTheRowsShownAreSearched)
{
    EXPECT_EQ(3, doc.WaypointQuickFind(_T("lak"), true));
    // Searches the three rows left by "lak" and keeps one. "Big Lake" is dropped here, so "big"
    // finds nothing among the rows shown and finds it again once all waypoints are searched.
    EXPECT_EQ(1, doc.WaypointQuickFind(_T("lakes"), false));
    EXPECT_EQ(Rows_t{"lakeside"}, Rows());
    EXPECT_EQ(0, doc.WaypointQuickFind(_T("big"), false));
    EXPECT_EQ(1, doc.WaypointQuickFind(_T("big"), true));
}

TEST_F(QuickFindTest, HideAllEmptiesTheRowsAndShowAllBringsEveryObjectBackInOrder)
{
    // Label order without regard to letter case: "lakeside" stands between "Blakeley" and "Route
    // 142".
    const Rows_t all = {"(lake)",   "1425",      "3lake",     "Big Lake", "Blakeley",
                        "lakeside", "Route 142", "West Main", "x.lake"};
    view.hints.clear();
    EXPECT_TRUE(doc.WaypointHideAll());
    EXPECT_TRUE(Rows().empty());
    // Hidden waypoints stay in the document's list; an index of -1 says that they have no row.
    for (POSITION pos = doc.m_pWaypointList->GetHeadPosition(); pos != nullptr;)
        EXPECT_EQ(-1, doc.m_pWaypointList->GetNext(pos)->GetIndex());
    EXPECT_TRUE(doc.IsAnyObjectHidden());
    EXPECT_TRUE(doc.WaypointShowAll());
    EXPECT_EQ(all, Rows());
    EXPECT_FALSE(doc.IsAnyObjectHidden());
    EXPECT_EQ((std::vector<int>{HINT_WAYPOINT_ROWS, HINT_WAYPOINT_ROWS}), view.hints);
}

// The other kinds: two objects, one with "lake" in a visible column.
TEST_F(QuickFindTest, EveryKindFindsHidesAndShowsItsOwnRows)
{
    {
        // One command adds everything, the waypoints before the routes that pass through them.
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        const int t = command.GetToken();
        CWaypoint* pA = NewWaypoint(_T("A"), 1, 1);
        CWaypoint* pB = NewWaypoint(_T("B"), 1, 2);
        doc.WaypointAdd(__LINE__, pA, t);
        doc.WaypointAdd(__LINE__, pB, t);
        doc.RouteAdd(__LINE__, NewRoute(_T("Lake Loop"), {pA, pB}), t, FALSE);
        doc.RouteAdd(__LINE__, NewRoute(_T("Blakeley Run"), {pB, pA}), t, FALSE);
        doc.TrackAdd(__LINE__, NewTrack(_T("Lake Walk"), {0.0, 0.01}), t, FALSE);
        doc.TrackAdd(__LINE__, NewTrack(_T("Blake Walk"), {0.0, 0.01}), t, FALSE);
        doc.PhotoAdd(__LINE__, new CPhoto(_T("/photos/lake.jpg")), t);
        doc.PhotoAdd(__LINE__, new CPhoto(_T("/photos/blake.jpg")), t);
        for (LPCTSTR lpszName : {_T("Lake Cache"), _T("Blake Cache")}) {
            auto* pCache = new CGeocache(2, 2, 1e25, 1e25, nullptr);
            pCache->m_strName = lpszName;
            doc.GeocacheAdd(pCache, t);
        }
    }
    // The document has separate methods for each kind, so the table wraps them in functions of one
    // shape and a single loop can run the same steps on all four.
    const struct
    {
        const char* kind;
        int nRowsHint;
        std::function<int(const CString&, bool)> find;
        std::function<bool()> hideAll;
        std::function<bool()> showAll;
        std::function<int()> rows;
    } kinds[] = {
        {"route", HINT_ROUTE_ROWS, [&](const CString& s, bool b) { return doc.RouteQuickFind(s, b); },
         [&] { return doc.RouteHideAll(); }, [&] { return doc.RouteShowAll(); },
         [&] { return doc.RouteGetFilteredCount(); }},
        {"track", HINT_TRACK_ROWS, [&](const CString& s, bool b) { return doc.TrackQuickFind(s, b); },
         [&] { return doc.TrackHideAll(); }, [&] { return doc.TrackShowAll(); },
         [&] { return doc.TrackGetFilteredCount(); }},
        {"photo", HINT_PHOTO_ROWS, [&](const CString& s, bool b) { return doc.PhotoQuickFind(s, b); },
         [&] { return doc.PhotoHideAll(); }, [&] { return doc.PhotoShowAll(); },
         [&] { return doc.PhotoGetFilteredCount(); }},
        {"geocache", HINT_GEOCACHE_ROWS, [&](const CString& s, bool b) { return doc.GeocacheQuickFind(s, b); },
         [&] { return doc.GeocacheHideAll(); }, [&] { return doc.GeocacheShowAll(); },
         [&] { return doc.GeocacheGetFilteredCount(); }},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        view.hints.clear();
        EXPECT_EQ(1, k.find(_T("lake"), true));
        EXPECT_EQ(1, k.rows());
        EXPECT_TRUE(k.hideAll());
        EXPECT_EQ(0, k.rows());
        // The match still exists in the document, but with all rows hidden there is nothing to
        // search.
        EXPECT_EQ(0, k.find(_T("lake"), false));
        EXPECT_TRUE(k.showAll());
        EXPECT_EQ(2, k.rows());
        // The four hints come from find, hide, find and show; reading the row count sends none.
        EXPECT_EQ(std::vector<int>(4, k.nRowsHint), view.hints);
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(QuickFindTest, AKindWithoutObjectsFindsNothingAndStillTellsTheViews)
{
    // The fixture adds only waypoints, so there are no routes or photos to search here.
    view.hints.clear();
    EXPECT_EQ(0, doc.RouteQuickFind(_T("lake"), true));
    EXPECT_EQ(0, doc.PhotoQuickFind(_T("lake"), true));
    EXPECT_EQ((std::vector<int>{HINT_ROUTE_ROWS, HINT_PHOTO_ROWS}), view.hints);
}

TEST_F(QuickFindTest, TheDistanceColumnIsSearchedAsMeasuredFromTheActivePoint)
{
    CPhoto* pNear = new CPhoto(_T("/photos/near.jpg"));
    CPhoto* pFar = new CPhoto(_T("/photos/far.jpg"));
    CString strError;
    // The photos are not in the document yet, so their locations are set without a document or a
    // command token.
    pNear->SetLocation(nullptr, 0, 45.01, 7.0, strError);
    pFar->SetLocation(nullptr, 0, 47.0, 9.0, strError);
    {
        CCommandTransaction command(&doc, kCommandOpenGPXFile);
        doc.PhotoAdd(__LINE__, pNear, command.GetToken());
        doc.PhotoAdd(__LINE__, pFar, command.GetToken());
    }
    // The active point must be set before the find, because the distance text depends on it. The
    // near photo lies 0.01 degrees north of it, about 1.1 km; the far one is some 270 km away.
    doc.SetActivePoint(45.0, 7.0, 1e25, __FILE__, __LINE__);
    CString strDistance;
    // The search text is taken from the near photo's own distance column, so the test does not
    // depend on the unit or number format.
    pNear->GetStr(&doc, 13, strDistance, 45.0, 7.0, true);
    ASSERT_FALSE(strDistance.IsEmpty());
    strDistance.MakeLower();
    EXPECT_EQ(1, doc.PhotoQuickFind(strDistance, true));
    EXPECT_EQ(pNear, doc.PhotoGetInFilteredArray(0));
}

// A view that fails on every hint it gets.
class CFailingView : public CView
{
public:
    // Joins the document's views at once, so hints sent from here on reach OnUpdate and throw.
    explicit CFailingView(CDocument& doc) { doc.AddView(this); }
    void OnUpdate(CView*, LPARAM, CObject*) override { AfxThrowNotSupportedException(); }
    void OnDraw(CDC*) override {}
};

TEST_F(QuickFindTest, FailuresAreReportedByShowHideAndThePointKindsFindTheOthersPassThem)
{
    CFailingView failing(doc);
    EXPECT_FALSE(doc.WaypointShowAll());
    EXPECT_FALSE(doc.WaypointHideAll());
    ASSERT_EQ(2u, app.commandErrors.size()) << "each failure is reported, not only the first";
    // Hiding had already emptied the rows when the hint threw, and the failure does not bring them
    // back.
    EXPECT_EQ(0, doc.WaypointGetFilteredCount()) << "the rows stay as far as the rebuild got";

    // The rows are found before the views are told, so the count of 3 is returned although the
    // hint failed; the failure goes to the reports, not to the command errors.
    EXPECT_EQ(3, doc.WaypointQuickFind(_T("lake"), true));
    EXPECT_EQ(1u, reports.size());
    // These three let the exception reach the caller and report nothing themselves, so both counts
    // below stay as they were.
    EXPECT_AFX_THROW(doc.RouteQuickFind(_T("lake"), true), CNotSupportedException*);
    EXPECT_AFX_THROW(doc.TrackQuickFind(_T("lake"), true), CNotSupportedException*);
    EXPECT_AFX_THROW(doc.GeocacheQuickFind(_T("lake"), true), CNotSupportedException*);
    EXPECT_EQ(1u, reports.size());
    EXPECT_EQ(2u, app.commandErrors.size());
}

} // namespace
