/*
 * Reads and edits a geocache through its column numbers and compares the cell text, the number and
 * the text an edit starts from with the fields behind them. The larger tests run over tables of
 * rows that pair an input with its expected result. The fixture supplies one cache, helpers that
 * fill it, and readers that return the column texts as std::string. Edits go through SetStr,
 * either with the document and its open command or with a null document and token 0. The symbol
 * test also swaps in a global symbol registry and receiver, which have to be put back before the
 * fixture's members are destroyed.
 */
#include "../objects/GeocacheTestSupport.h"

#include "afx/afxwin.h"
#include "geocaches/GeocacheColumns.h"
#include "geodesy/TimeUtils.h"
#include "receivers/GPSReceiver.h"
#include "styles/SymbolRegistry.h"

#include <functional>
#include <vector>

namespace {
// Log types and the action ranks the history key is built from.
constexpr int kColumnFoundIt = 0;    // "+", rank 8
constexpr int kColumnDidNotFind = 1; // "\u2013 ", rank 3
constexpr int kColumnWriteNote = 2;  // "..", rank 0
constexpr int kDisable = 3;          // "D", rank 1
constexpr int kEnable = 4;           // "E", rank 7

// Gives each test a fresh cache with a placed date and a pocket query date but no logs or travel
// bugs. Tests that need unset dates build a cache of their own with 1e25 in both places.
class GeocacheColumnsTest : public GeocacheTest
{
protected:
    // A cache with every listing and user field set to a value of its own.
    void Fill()
    {
        cache.m_nCacheId = 0x1234;
        cache.m_strName = _T("Old Mill");
        cache.m_strPlacedBy = _T("The Millers");
        cache.m_owner = CGeocacheUser{42, _T("miller")};
        cache.m_nCacheType = 1;
        cache.m_nContainer = 2;
        cache.m_strCacheCountry = _T("Norway");
        cache.m_strCacheState = _T("Vestland");
        cache.m_strNearestLocation = _T("Bergen");
        // The fields are assigned directly, without SetStr, so nothing derives the plain text from
        // the HTML and both have to be given here.
        cache.m_strShortDescription = _T("a<br>b<i>c</i>");
        cache.m_strShortDescriptionPlain = _T("a\r\nbc");
        cache.m_strLongDescription = _T("<p>long</p>");
        cache.m_strLongDescriptionPlain = _T("long");
        cache.m_strHint = _T("haqre gur ebbg");
        // Difficulty and terrain are stored as codes in half-star steps, where the stars are (code
        // + 1) / 2: code 4 is 2.5 stars and code 9 is 5 stars.
        cache.m_nDifficulty = 4;
        cache.m_nTerrain = 9;
        // Assigned as it is, not worked out from the found and DNF dates set below; UpdateStatus
        // is not called here.
        cache.m_nStatus = 2;
        cache.m_nLastAction = 3;
        cache.m_dFoundDate = Day(300);
        cache.m_dDNFDate = Day(400);
        cache.m_strNotes = _T("bring a torch");
        cache.m_strGPSName = _T("MILL");
        cache.m_strGPSComment = _T("by the wheel");
    }
    // Adds bugs with the ids 1 to nCount. A failed ASSERT in a helper like this one leaves only
    // the helper, so the calling test carries on with fewer bugs and a recorded failure.
    void AddTravelBugs(int nCount)
    {
        for (int i = 1; i <= nCount; i++) {
            auto* pTravelBug = new CTravelBug(&cache);
            pTravelBug->SetId(i);
            ASSERT_TRUE(cache.AddTravelBug(pTravelBug, false, nullptr, 0));
        }
    }
    // One log a day, the first type the newest.
    static void AddLogs(CGeocache& geocache, const std::vector<int>& types)
    {
        // Counting the logs already there keeps a second call newer than the first. Three types on
        // an empty cache get days 3, 2 and 1 and ids 1003, 1002 and 1001; two more types then get
        // days 5 and 4.
        int nDay = static_cast<int>(types.size()) + static_cast<int>(geocache.GetLogs().GetCount());
        for (int nType : types) {
            ASSERT_TRUE(Add(geocache, MakeLog(geocache, 1000 + nDay, Day(nDay), 7, nType)));
            nDay--;
        }
    }
    static std::string TextOf(const CGeocache& geocache, int nColumn, bool bDisplay = true)
    {
        // Starts with text in it, so that a column which leaves the string untouched shows up as
        // "stale" where an empty cell is expected.
        CString strText = _T("stale");
        geocache.GetStr(nullptr, nColumn, strText, 0.0, 0.0, bDisplay);
        return U8(strText);
    }
    // Reads the text an edit of the cell starts from, which can differ from what TextOf returns
    // for the same column.
    static std::string RawTextOf(CGeocache& geocache, int nColumn, bool bDisplay = true)
    {
        CString strText = _T("stale");
        geocache.GetRawStr(nullptr, nColumn, strText, 0.0, 0.0, bDisplay);
        return U8(strText);
    }
    std::string Text(int nColumn, bool bDisplay = true) { return TextOf(cache, nColumn, bDisplay); }
    // Formats the expected dates with FormatDate as well, so the tests do not depend on how a date
    // is laid out.
    static std::string Date(double dTime)
    {
        CString strText;
        FormatDate(strText, dTime);
        return U8(strText);
    }

    // The third and fourth arguments become the placed date and the pocket query date. A value of
    // 1e25 there means that the date is not set.
    CGeocache cache{60.0, 5.0, Day(100), Day(200), nullptr};
};
} // namespace

TEST_F(GeocacheColumnsTest, TextsOfAFilledCache)
{
    Fill();
    AddTravelBugs(2);
    // Guards for the date rows below: if FormatDate returned nothing, or the same text for two
    // days, those rows could match without showing that the right date was read.
    ASSERT_FALSE(Date(Day(100)).empty());
    ASSERT_NE(Date(Day(100)), Date(Day(200)));

    // With bDisplay the descriptions come back as plain text, without it as their HTML source. A
    // cache without logs shows an empty log count, not "0", although GetDouble gives 0 for the
    // same column.
    const struct
    {
        int nColumn;
        bool bDisplay;
        std::string expected;
    } rows[] = {
        {COLUMN_GEOCACHE_ID, true, "GC1234"},
        {COLUMN_GEOCACHE_NAME, true, "Old Mill"},
        {COLUMN_GEOCACHE_TRAVEL_BUGS, true, "2"},
        {COLUMN_GEOCACHE_LOGS, true, ""},
        {COLUMN_GEOCACHE_LOG_COUNT, true, ""},
        {COLUMN_GEOCACHE_PLACED_BY, true, "The Millers"},
        {COLUMN_GEOCACHE_PLACED, true, Date(Day(100))},
        {COLUMN_GEOCACHE_POCKET_QUERY_DATE, true, Date(Day(200))},
        {COLUMN_GEOCACHE_STATUS, true, "DNF"},
        {COLUMN_GEOCACHE_LAST_ACTION, true, "Logged Found"},
        {COLUMN_GEOCACHE_FOUND_DATE, true, Date(Day(300))},
        {COLUMN_GEOCACHE_DNF_DATE, true, Date(Day(400))},
        {COLUMN_GEOCACHE_OWNER, true, "miller"},
        {COLUMN_GEOCACHE_TYPE, true, "Multi-cache"},
        {COLUMN_GEOCACHE_CONTAINER, true, "Regular"},
        {COLUMN_GEOCACHE_COUNTRY, true, "Norway"},
        {COLUMN_GEOCACHE_STATE, true, "Vestland"},
        {COLUMN_GEOCACHE_LOCATION, true, "Bergen"},
        {COLUMN_GEOCACHE_SHORT_DESCRIPTION, true, "a\r\nbc"},
        {COLUMN_GEOCACHE_SHORT_DESCRIPTION, false, "a<br>b<i>c</i>"},
        {COLUMN_GEOCACHE_LONG_DESCRIPTION, true, "long"},
        {COLUMN_GEOCACHE_LONG_DESCRIPTION, false, "<p>long</p>"},
        {COLUMN_GEOCACHE_HINT, true, "haqre gur ebbg"},
        {COLUMN_GEOCACHE_DIFFICULTY, true, "2.5"},
        {COLUMN_GEOCACHE_TERRAIN, true, "5.0"},
        {COLUMN_GEOCACHE_RATING, true, ""},
        {COLUMN_GEOCACHE_TODO, true, ""},
        {COLUMN_GEOCACHE_PUZZLE, true, ""},
        {COLUMN_GEOCACHE_NOTES, true, "bring a torch"},
        // Waypoint columns: the label is the cache name, the comment the explicit one.
        {COLUMN_LABEL, true, "Old Mill"},
        {COLUMN_COMMENT, true, "by the wheel"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.expected, Text(row.nColumn, row.bDisplay)) << row.nColumn << " display " << row.bDisplay;
}

TEST_F(GeocacheColumnsTest, TextsOfTheUserMarks)
{
    // A rating of 0 means unrated and leaves the cell empty. Puzzle state 7 has no text of its own
    // and must come out empty as well, not as a number or as one of the known states.
    const struct
    {
        int nRating;
        bool bToDo;
        int nPuzzle;
        const char* rating;
        const char* todo;
        const char* puzzle;
    } rows[] = {
        {0, false, 0, "", "", ""},
        {3, true, 1, "3", "To Do", "Puzzle"},
        {5, false, 2, "5", "", "Solved"},
        {1, false, 7, "1", "", ""},
    };
    for (const auto& row : rows) {
        cache.m_nRating = row.nRating;
        cache.m_bToDo = row.bToDo;
        cache.m_nPuzzleState = row.nPuzzle;
        EXPECT_EQ(row.rating, Text(COLUMN_GEOCACHE_RATING));
        EXPECT_EQ(row.todo, Text(COLUMN_GEOCACHE_TODO));
        EXPECT_EQ(row.puzzle, Text(COLUMN_GEOCACHE_PUZZLE));
    }
}

TEST_F(GeocacheColumnsTest, UnsetDatesAndUnknownCodesHaveTheirTexts)
{
    // Built without dates, name or travel bugs. Those cells must be empty, while type, container
    // and status have a text for their initial codes.
    CGeocache fresh(1.0, 2.0, 1e25, 1e25, nullptr);
    for (int nColumn : {COLUMN_GEOCACHE_PLACED, COLUMN_GEOCACHE_POCKET_QUERY_DATE, COLUMN_GEOCACHE_FOUND_DATE,
                        COLUMN_GEOCACHE_DNF_DATE, COLUMN_GEOCACHE_TRAVEL_BUGS, COLUMN_GEOCACHE_NAME})
        EXPECT_EQ("", TextOf(fresh, nColumn)) << nColumn;
    EXPECT_EQ("Unknown Cache", TextOf(fresh, COLUMN_GEOCACHE_TYPE));
    EXPECT_EQ("Not Chosen", TextOf(fresh, COLUMN_GEOCACHE_CONTAINER));
    EXPECT_EQ("Not Yet Found", TextOf(fresh, COLUMN_GEOCACHE_STATUS));
    // An id of 0 is not treated as unset: the cell still shows the prefix and the number.
    EXPECT_EQ("GC0", TextOf(fresh, COLUMN_GEOCACHE_ID));
}

TEST_F(GeocacheColumnsTest, LogColumnsShowTheNewestFiveAndTheCount)
{
    AddLogs(cache,
            {kColumnFoundIt, kColumnDidNotFind, kColumnWriteNote, kDisable, kEnable, kColumnFoundIt, kColumnFoundIt});
    EXPECT_EQ(U8(_T("+\u2013 ..DE")), Text(COLUMN_GEOCACHE_LOGS));
    EXPECT_EQ("7", Text(COLUMN_GEOCACHE_LOG_COUNT));
    EXPECT_EQ(7.0, cache.GetDouble(COLUMN_GEOCACHE_LOG_COUNT));

    // With fewer than five logs the cell holds just their marks, without any padding.
    CGeocache two(1.0, 2.0, 1e25, 1e25, nullptr);
    AddLogs(two, {kEnable, kColumnDidNotFind});
    EXPECT_EQ(U8(_T("E\u2013 ")), TextOf(two, COLUMN_GEOCACHE_LOGS));
}

TEST_F(GeocacheColumnsTest, ValuesOfTheNumberColumns)
{
    Fill();
    AddTravelBugs(3);
    const std::pair<int, double> rows[] = {
        {COLUMN_GEOCACHE_TRAVEL_BUGS, 3.0},     {COLUMN_GEOCACHE_LOG_COUNT, 0.0},
        {COLUMN_GEOCACHE_PLACED, Day(100)},     {COLUMN_GEOCACHE_POCKET_QUERY_DATE, Day(200)},
        {COLUMN_GEOCACHE_STATUS, 2.0},          {COLUMN_GEOCACHE_LAST_ACTION, 3.0},
        {COLUMN_GEOCACHE_FOUND_DATE, Day(300)}, {COLUMN_GEOCACHE_DNF_DATE, Day(400)},
        {COLUMN_GEOCACHE_DIFFICULTY, 2.5},      {COLUMN_GEOCACHE_TERRAIN, 5.0},
    };
    // The star columns give the stars that are shown, not the stored codes: code 4 reads 2.5 and
    // code 9 reads 5.
    for (const auto& [nColumn, dValue] : rows)
        EXPECT_EQ(dValue, cache.GetDouble(nColumn)) << nColumn;

    // An unset date has to come back as the no-value number. Zero would not do, because it stands
    // for the first day of 1970.
    CGeocache fresh(1.0, 2.0, 1e25, 1e25, nullptr);
    for (int nColumn : {COLUMN_GEOCACHE_PLACED, COLUMN_GEOCACHE_POCKET_QUERY_DATE, COLUMN_GEOCACHE_FOUND_DATE,
                        COLUMN_GEOCACHE_DNF_DATE})
        EXPECT_TRUE(IsNoValue(fresh.GetDouble(nColumn))) << nColumn;
}

TEST_F(GeocacheColumnsTest, ColumnsWithoutAValueThrowNotSupported)
{
    // Text columns have no number to give, and asking for one raises an exception instead of
    // returning some default.
    for (int nColumn : {COLUMN_GEOCACHE_LOGS, COLUMN_GEOCACHE_NAME, COLUMN_GEOCACHE_NOTES})
        EXPECT_TRUE(ThrowsNotSupported([&] { cache.GetDouble(nColumn); })) << nColumn;
    // The refusal must not spread to the general waypoint columns that do have a number.
    EXPECT_FALSE(ThrowsNotSupported([&] { cache.GetDouble(COLUMN_CREATED); }));
}

TEST_F(GeocacheColumnsTest, EditsSetTheirFieldAndTellTheDocument)
{
    using Check = std::function<void(const CGeocache&)>;
    // Each row edits a new cache, so no row depends on an earlier one. Star texts are turned into
    // codes as twice the stars less one: "2.5" and "2,5" both give 4, "5" gives 9, and "1.2" works
    // out at 1.4 and is stored as 1.
    const struct
    {
        int nColumn;
        LPCTSTR lpszText;
        Check check;
    } rows[] = {
        {COLUMN_GEOCACHE_ID, _T("GC1234"), [](const CGeocache& c) { EXPECT_EQ(0x1234, c.GetCacheID()); }},
        {COLUMN_GEOCACHE_NAME, _T("New Name"), [](const CGeocache& c) { EXPECT_EQ("New Name", U8(c.m_strName)); }},
        {COLUMN_GEOCACHE_PLACED_BY, _T("Anna"), [](const CGeocache& c) { EXPECT_EQ("Anna", U8(c.m_strPlacedBy)); }},
        {COLUMN_GEOCACHE_OWNER, _T("anna"),
         [](const CGeocache& c) {
             EXPECT_EQ("anna", U8(c.m_owner.m_strName));
             // Only a name can be typed into the cell, so the owner's id has to be -1, not a
             // number that belongs to somebody else.
             EXPECT_EQ(-1, c.m_owner.m_nId);
         }},
        {COLUMN_GEOCACHE_TYPE, _T("Mega-Event Cache"), [](const CGeocache& c) { EXPECT_EQ(4, c.GetCacheType()); }},
        {COLUMN_GEOCACHE_CONTAINER, _T("8"), [](const CGeocache& c) { EXPECT_EQ(1, c.m_nContainer); }},
        {COLUMN_GEOCACHE_COUNTRY, _T("Chile"), [](const CGeocache& c) { EXPECT_EQ("Chile", U8(c.m_strCacheCountry)); }},
        {COLUMN_GEOCACHE_STATE, _T("Biobio"), [](const CGeocache& c) { EXPECT_EQ("Biobio", U8(c.m_strCacheState)); }},
        {COLUMN_GEOCACHE_LOCATION, _T("Lota"),
         [](const CGeocache& c) { EXPECT_EQ("Lota", U8(c.m_strNearestLocation)); }},
        {COLUMN_GEOCACHE_SHORT_DESCRIPTION, _T("a<br>b<i>c</i>"),
         [](const CGeocache& c) {
             // The source is kept as typed and the plain text is derived from it: the <br> becomes
             // a line break and the <i> tags are dropped. The long description treats <br>
             // differently, as its row expects "x y" for "x<br>y".
             EXPECT_EQ("a<br>b<i>c</i>", U8(c.m_strShortDescription));
             EXPECT_EQ("a\r\nbc", U8(c.m_strShortDescriptionPlain));
         }},
        {COLUMN_GEOCACHE_LONG_DESCRIPTION, _T("x<br>y"),
         [](const CGeocache& c) { EXPECT_EQ("x y", U8(c.m_strLongDescriptionPlain)); }},
        {COLUMN_GEOCACHE_HINT, _T("[x] nopq"), [](const CGeocache& c) { EXPECT_EQ("[x] nopq", U8(c.m_strHint)); }},
        {COLUMN_GEOCACHE_DIFFICULTY, _T("2.5"), [](const CGeocache& c) { EXPECT_EQ(4, c.m_nDifficulty); }},
        {COLUMN_GEOCACHE_DIFFICULTY, _T("2,5"), [](const CGeocache& c) { EXPECT_EQ(4, c.m_nDifficulty); }},
        {COLUMN_GEOCACHE_DIFFICULTY, _T("1.2"), [](const CGeocache& c) { EXPECT_EQ(1, c.m_nDifficulty); }},
        {COLUMN_GEOCACHE_TERRAIN, _T("5"), [](const CGeocache& c) { EXPECT_EQ(9, c.m_nTerrain); }},
        {COLUMN_GEOCACHE_TERRAIN, _T("1.5"), [](const CGeocache& c) { EXPECT_EQ(2, c.m_nTerrain); }},
        // A number off the star scale is refused: the new cache's code 1 stays.
        {COLUMN_GEOCACHE_TERRAIN, _T("1e83"), [](const CGeocache& c) { EXPECT_EQ(1, c.m_nTerrain); }},
        {COLUMN_GEOCACHE_DIFFICULTY, _T("6"), [](const CGeocache& c) { EXPECT_EQ(1, c.m_nDifficulty); }},
        {COLUMN_GEOCACHE_NOTES, _T("at dusk"), [](const CGeocache& c) { EXPECT_EQ("at dusk", U8(c.m_strNotes)); }},
        {COLUMN_GEOCACHE_STATUS, _T("unavailable"), [](const CGeocache& c) { EXPECT_EQ(4, c.GetStatus()); }},
        {COLUMN_COMMENT, _T("gate code 12"),
         [](const CGeocache& c) { EXPECT_EQ("gate code 12", U8(c.m_strGPSComment)); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nColumn);
        // A placed date, so that the waypoint's comment edit does not read a date from it.
        CGeocache edited(1.0, 2.0, Day(1), 1e25, nullptr);
        // With these flags set, the edited descriptions are taken as HTML and stripped for their
        // plain text. Without them the text would be kept unchanged, tags included.
        edited.m_bShortDescriptionIsHTML = true;
        edited.m_bLongDescriptionIsHTML = true;
        // The cache is recorded in the open command before it is edited, which is what puts it on
        // the undo state's list of modified caches.
        edited.UndoPointModify(&doc, token);
        // Recording alone must not raise the flag, so that the check after SetStr shows the edit
        // did. It also shows that the flag raised by the previous row is down again.
        EXPECT_FALSE(doc.m_bGeocachesChanged);
        edited.SetStr(&doc, token, row.nColumn, row.lpszText);
        row.check(edited);
        EXPECT_TRUE(doc.m_bGeocachesChanged);
        // Has to be read before NextCommand, which puts a new command in place of the one this
        // cache was recorded in.
        EXPECT_EQ(&edited, doc.GetUndoState()->m_listModifiedGeocaches.GetHead());
        // Ends the command while the cache it lists is still alive; edited is destroyed at the end
        // of this pass.
        NextCommand();
    }
}

TEST_F(GeocacheColumnsTest, EditedPlainDescriptionsStayPlain)
{
    ASSERT_FALSE(cache.m_bShortDescriptionIsHTML);
    // A null document with token 0 edits the cache without any undo command. The text holds a bare
    // ampersand, which has to survive unescaped in both forms because the description is not HTML.
    cache.SetStr(nullptr, 0, COLUMN_GEOCACHE_SHORT_DESCRIPTION, _T("fish & chips"));
    EXPECT_EQ("fish & chips", Text(COLUMN_GEOCACHE_SHORT_DESCRIPTION, false));
    EXPECT_EQ("fish & chips", Text(COLUMN_GEOCACHE_SHORT_DESCRIPTION, true));
    EXPECT_FALSE(cache.m_bShortDescriptionIsHTML);

    // Editing the other description leaves this one as it is; an HTML one is shown without tags.
    cache.m_bLongDescriptionIsHTML = true;
    cache.SetStr(nullptr, 0, COLUMN_GEOCACHE_LONG_DESCRIPTION, _T("<p>more</p>"));
    EXPECT_EQ("fish & chips", Text(COLUMN_GEOCACHE_SHORT_DESCRIPTION, false));
    EXPECT_EQ("<p>more</p>", Text(COLUMN_GEOCACHE_LONG_DESCRIPTION, false));
    EXPECT_EQ("more", Text(COLUMN_GEOCACHE_LONG_DESCRIPTION, true));
}

TEST_F(GeocacheColumnsTest, EditedDifficultyReadsBackInItsCell)
{
    // Texts go in, become half-star codes and are formatted again. "1.2" is stored as code 1 and
    // reads back as "1.0", "4.5" as code 8 and reads back unchanged. A decimal comma is accepted
    // but comes back as a point.
    const std::pair<LPCTSTR, const char*> rows[] = {
        {_T("2.5"), "2.5"}, {_T("2,5"), "2.5"}, {_T("1.2"), "1.0"}, {_T("4.5"), "4.5"}};
    for (const auto& [lpszText, shown] : rows) {
        cache.SetStr(nullptr, 0, COLUMN_GEOCACHE_DIFFICULTY, lpszText);
        EXPECT_EQ(shown, Text(COLUMN_GEOCACHE_DIFFICULTY)) << U8(lpszText);
    }
}

TEST_F(GeocacheColumnsTest, StatusEditsThroughTheCell)
{
    cache.m_bToDo = true;
    // Assigning the mark changes no other field, so UpdateStatus runs to bring the status in line
    // with it before the edit.
    cache.UpdateStatus(nullptr, 0);
    // Choosing this status also takes the user's own mark away, since a marked cache would not be
    // in that state.
    cache.SetStr(&doc, token, COLUMN_GEOCACHE_STATUS, _T("Not Yet Found"));
    EXPECT_FALSE(cache.m_bToDo);
    EXPECT_EQ("Not Yet Found", Text(COLUMN_GEOCACHE_STATUS));

    // SetUp leaves no user known, and the edit that follows adds a log, which needs somebody as
    // its finder.
    SetUser(9, _T("me"));
    // Case does not matter in the typed text; the cell shows the proper spelling. This one edit
    // must also add a Found log and set the found date, which the count, the log marks and the
    // date cell confirm.
    cache.SetStr(&doc, token, COLUMN_GEOCACHE_STATUS, _T("found"));
    EXPECT_EQ("Found", Text(COLUMN_GEOCACHE_STATUS));
    EXPECT_EQ("1", Text(COLUMN_GEOCACHE_LOG_COUNT));
    EXPECT_EQ("+", Text(COLUMN_GEOCACHE_LOGS));
    EXPECT_FALSE(Text(COLUMN_GEOCACHE_FOUND_DATE).empty());
}

// Needs no fixture because the question is answered by a static method, without a cache or
// document.
TEST(GeocacheColumns, WhichCellsCanBeEdited)
{
    for (int nColumn = COLUMN_GEOCACHE_ID; nColumn <= COLUMN_GEOCACHE_NOTES; nColumn++) {
        // The loop runs over every number from the id column to the notes column, so these must
        // stay one unbroken range. A column added between owner and terrain is expected to be
        // editable; one added elsewhere in the range is not, unless it is named here.
        const bool bEditable = nColumn == COLUMN_GEOCACHE_ID || nColumn == COLUMN_GEOCACHE_NAME ||
                               nColumn == COLUMN_GEOCACHE_PLACED_BY || nColumn == COLUMN_GEOCACHE_NOTES ||
                               (nColumn >= COLUMN_GEOCACHE_OWNER && nColumn <= COLUMN_GEOCACHE_TERRAIN);
        EXPECT_EQ(bEditable, CGeocache::IsColumnEditable(nColumn)) << nColumn;
    }
    // The same method answers for general waypoint columns too: label and comment can be edited,
    // the computed sunrise cannot.
    EXPECT_TRUE(CGeocache::IsColumnEditable(COLUMN_LABEL));
    EXPECT_TRUE(CGeocache::IsColumnEditable(COLUMN_COMMENT));
    EXPECT_FALSE(CGeocache::IsColumnEditable(COLUMN_SUNRISE));
    EXPECT_FALSE(CGeocache::IsColumnEditable(125));
}

TEST_F(GeocacheColumnsTest, RawTextsAreTheExplicitGPSFields)
{
    Fill();
    // The raw name is the explicit GPS name, not the name of the cache. Columns without such a
    // field of their own, like the two geocache columns below, give the same text as the cell.
    EXPECT_EQ("MILL", RawTextOf(cache, COLUMN_NAME));
    EXPECT_EQ("by the wheel", RawTextOf(cache, COLUMN_COMMENT));
    EXPECT_EQ("Old Mill", RawTextOf(cache, COLUMN_GEOCACHE_NAME));
    EXPECT_EQ("a<br>b<i>c</i>", RawTextOf(cache, COLUMN_GEOCACHE_SHORT_DESCRIPTION, false));

    // Without explicit fields the edit starts empty, though the cell shows the cache code.
    CGeocache bare(1.0, 2.0, 1e25, 1e25, nullptr);
    bare.m_nCacheId = 0x1234;
    EXPECT_EQ("", RawTextOf(bare, COLUMN_NAME));
    EXPECT_EQ("GC1234", TextOf(bare, COLUMN_NAME));
}

TEST_F(GeocacheColumnsTest, HoverTexts)
{
    // Mode 0 gives no text, mode 1 only the plain description, and mode 2 the name, location and
    // description on lines of their own. Empty parts are left out together with their line break:
    // "Mill", no location and "short one" give "Mill\r\nshort one", without a blank line between
    // them.
    const struct
    {
        LPCTSTR lpszName;
        LPCTSTR lpszLocation;
        LPCTSTR lpszPlain;
        int nMode;
        std::string expected;
    } rows[] = {
        {_T("Mill"), _T(""), _T("short one"), 2, "Mill\r\nshort one"},
        {_T("Mill"), _T(""), _T("short one"), 1, "short one"},
        {_T("Mill"), _T("Bergen"), _T(""), 2, "Mill\r\nBergen"},
        {_T("Mill"), _T("Bergen"), _T("two\r\nlines"), 2, "Mill\r\nBergen\r\ntwo\r\nlines"},
        {_T(""), _T(""), _T(""), 2, ""},
        {_T("Mill"), _T("Bergen"), _T(""), 0, ""},
    };
    for (const auto& row : rows) {
        cache.m_strName = row.lpszName;
        cache.m_strNearestLocation = row.lpszLocation;
        cache.m_strShortDescriptionPlain = row.lpszPlain;
        CString strText;
        cache.GetHoverText(nullptr, row.nMode, strText);
        EXPECT_EQ(row.expected, U8(strText)) << U8(row.lpszName) << "|" << U8(row.lpszLocation) << "|" << row.nMode;
    }
}

TEST_F(GeocacheColumnsTest, LogHistoryKeys)
{
    // The key has five digits, one for each of the five newest logs that are not notes, holding
    // the log's rank; a place without a log holds 5. Found, DNF, Found gives 8, 3, 8, 5, 5. Each
    // note takes no place but adds 4 to the whole, so two notes alone give 55555 + 8 = 55563. In
    // the last two rows a sixth Found log is ignored, while a note in the same position still
    // turns 83871 into 83875.
    const struct
    {
        std::vector<int> types; // newest first
        double dKey;
    } rows[] = {
        {{}, 55555},
        {{kColumnFoundIt, kColumnDidNotFind, kColumnFoundIt}, 83855},
        {{kColumnFoundIt, kColumnWriteNote, kColumnDidNotFind, kColumnFoundIt}, 83859},
        {{kColumnWriteNote, kColumnWriteNote}, 55563},
        {{kColumnFoundIt, kColumnDidNotFind, kColumnFoundIt, kEnable, kDisable, kColumnFoundIt}, 83871},
        {{kColumnFoundIt, kColumnDidNotFind, kColumnFoundIt, kEnable, kDisable, kColumnWriteNote}, 83875},
    };
    for (const auto& row : rows) {
        CGeocache history(1.0, 2.0, 1e25, 1e25, nullptr);
        // The logs are added to a cache made for this row, as logs left from another row would
        // shift the digits.
        AddLogs(history, row.types);
        EXPECT_EQ(row.dKey, history.GetLogHistoryKey()) << row.types.size();
    }
}

TEST_F(GeocacheColumnsTest, APublishedReviewerNoteRanksHighest)
{
    // A log of type 8 whose text is "Published" has rank 9, above the 8 of a Found log. It fills
    // the first digit and the four places without a log stay at 5, which makes 95555.
    auto* pLog = MakeLog(cache, 1, Day(1), 7, 8);
    pLog->SetTexts(_T("Published"), _T("Published"));
    ASSERT_TRUE(Add(cache, pLog));
    EXPECT_EQ(95555.0, cache.GetLogHistoryKey());
}

TEST_F(GeocacheColumnsTest, DisplayNameFollowsTheSetting)
{
    cache.m_nCacheId = 0x1234;
    cache.m_strName = _T("Old Mill");
    // Only setting 1 selects the code. A value of 2 behaves like 0 and gives the name.
    const std::pair<int, const char*> rows[] = {{1, "GC1234"}, {0, "Old Mill"}, {2, "Old Mill"}};
    for (const auto& [nSetting, expected] : rows) {
        // The choice is a stored setting and not part of the cache, so it is written before each
        // read and the same cache can serve all rows.
        SetSettingInt(_T("Select Column"), _T("Geocache"), nSetting);
        CString strText;
        cache.GetDisplayName(strText, -1);
        EXPECT_EQ(expected, U8(strText)) << nSetting;
    }
}

namespace {
// The symbol cell of a geocache names the symbol the selected receiver gives it.
class GeocacheSymbolColumnTest : public GeocacheColumnsTest
{
protected:
    // The order matters: the main window must exist before the registry is initialized, and the
    // registry must be in place before its family is changed. The previous registry, family and
    // receiver are kept for TearDown.
    void SetUp() override
    {
        GeocacheColumnsTest::SetUp();
        // The registry loads its symbols against the main window.
        window.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &window;
        registry.Initialize();
        pPreviousRegistry = SetSymbolRegistry(&registry);
        nPreviousFamily = CSymbolRegistry::GetGPSFamily();
        // The registry and the receiver are given the same symbol family, so that the names
        // expected by the test come from one set of symbols.
        registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
        pPreviousReceiver = SetCurrentGPSReceiver(&receiver);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The globals point at members of this fixture, which are
        // destroyed right after TearDown, so later tests would otherwise be left with dangling
        // pointers.
        SetCurrentGPSReceiver(pPreviousReceiver);
        registry.SetGPSFamily(nPreviousFamily);
        SetSymbolRegistry(pPreviousRegistry);
        // The window is declared after app and therefore destroyed before it, so app has to let go
        // of the pointer first.
        app.m_pMainWnd = nullptr;
    }

    CWinApp app{_T("GeocacheColumns")};
    CWnd window;
    CSymbolRegistry registry;
    CSymbolRegistry* pPreviousRegistry = nullptr;
    uint32_t nPreviousFamily = 0;
    CGPSReceiver* pPreviousReceiver = nullptr;
    CGPSReceiver receiver{SYMBOL_FAMILY_GARMIN_NEWER};
};
} // namespace

TEST_F(GeocacheSymbolColumnTest, RawSymbolTextFollowsTheFoundState)
{
    EXPECT_EQ("Geocache", RawTextOf(cache, COLUMN_SYMBOL));
    cache.m_dFoundDate = Day(20);
    // Setting the date only changes that field; UpdateStatus then lets the cache take it up and
    // count as found.
    cache.UpdateStatus(nullptr, 0);
    EXPECT_EQ("Geocache Found", RawTextOf(cache, COLUMN_SYMBOL));
}
