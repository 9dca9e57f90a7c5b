/*
 * Fills one cache with known values, renders it through BuildHTMLPage and compares pieces of the
 * resulting HTML as UTF-8 text. Page() renders the cache as it stands at that moment, so a test
 * changes fields or adds logs and travel bugs first and calls Page() again after each further
 * change. The helpers derive ids and days from one small number, which lets the expected links,
 * anchors and dates be rebuilt from it. Expected strings often span several neighbouring lines
 * including their \r\n, so they check order and adjacency as well as wording.
 */
#include "../objects/GeocacheTestSupport.h"

#include "common/DatumFixtures.h"

#include "geodesy/GeocacheTexts.h"
#include "geodesy/TimeUtils.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {
// Log type numbers as SetLogType takes them. The icon texts expected below tie 0 to "Found It" and
// 1 to "Didn't Find It".
constexpr int kFoundIt = 0;
constexpr int kDidNotFind = 1;
constexpr int kWriteNote = 2;

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which
// the bytes of non-ASCII UTF-8 characters would be where char is signed.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Occurrences(const std::string& text, const std::string& part)
{
    int nCount = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        nCount++;
    return nCount;
}

class GeocachePageTest : public GeocacheTest
{
protected:
    void SetUp() override
    {
        GeocacheTest::SetUp();
        // The position line is written in the default coordinate format.
        AfxTestEnsureDatumTable();
        // Shows up in two forms on the page: in hexadecimal as the code GC1234 and in decimal as
        // 4660 in the log and watch links.
        cache.m_nCacheId = 0x1234;
        cache.m_strName = _T("Old Mill");
        cache.m_strPlacedBy = _T("The Millers");
        cache.m_owner = CGeocacheUser{42, _T("miller")};
        // Type 1 with container 2 is what the listing line spells out as "Multi-cache (Regular)".
        cache.m_nCacheType = 1;
        cache.m_nContainer = 2;
        // Ratings are stored as steps of a half starting at 1: 4 is shown as 2.5 and 9 as 5.0,
        // that is (n + 1) / 2.
        cache.m_nDifficulty = 4;
        cache.m_nTerrain = 9;
        cache.m_strNearestLocation = _T("Bergen");
    }
    // nHighlight is the id of the log to mark. The default -1 matches none of the logs added here.
    std::string Page(int nHighlight = -1)
    {
        CString strPage;
        cache.BuildHTMLPage(strPage, nHighlight);
        return U8(strPage);
    }
    // A log of the finder, id and day alike.
    CGeocacheLog* AddLog(int nId, int nType, LPCTSTR lpszFinder, LPCTSTR lpszText = _T("log text"))
    {
        // Nothing here deletes the log after it has gone to AddLog. Tests keep using the returned
        // pointer while the cache lives, for example to call GetHTML or SetEncoded.
        auto* pLog = new CGeocacheLog(&cache);
        pLog->SetLogId(nId);
        // The finder's id is offset by 100, so it can't be confused with the log's own id in a
        // link or an anchor.
        pLog->SetFinder(CGeocacheUser{100 + nId, lpszFinder}, nullptr, 0);
        pLog->SetTimestamp(Day(nId), nullptr, 0);
        pLog->SetLogType(nType, nullptr, 0);
        pLog->SetTexts(lpszText, lpszText);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so
        // compiles only in functions returning void.
        EXPECT_TRUE(cache.AddLog(pLog, false, nullptr, 0));
        return pLog;
    }
    void AddTravelBug(int nId, LPCTSTR lpszName)
    {
        auto* pTravelBug = new CTravelBug(&cache);
        pTravelBug->SetId(nId);
        pTravelBug->m_strName = lpszName;
        ASSERT_TRUE(cache.AddTravelBug(pTravelBug, false, nullptr, 0));
    }
    // Formats the day with FormatDate instead of a fixed string, so the expectations hold whatever
    // date format is in force.
    static std::string Date(int nDay)
    {
        CString strText;
        FormatDate(strText, Day(nDay));
        return U8(strText);
    }
    static std::string Site() { return U8(GetGeocachingSiteAddress()); }
    // The name goes in unchanged. A caller that expects escaped output has to pass it escaped, as
    // the escaping test does with "&lt;o&gt;".
    static std::string ProfileLink(int nId, const char* name)
    {
        return "<a href=\"" + Site() + "/profile/?id=" + std::to_string(nId) + "\">" + name + "</a>";
    }
    // The text between the end of the icon block and the long description.
    std::string ShortDescriptionOf(const std::string& page)
    {
        // The bracketed return values stand for a missing marker, so a failed comparison says
        // which part of the page was not found. An empty description gives an empty string
        // instead.
        const std::string before = "</div>\r\n<p>";
        const size_t at = page.find(before);
        if (at == std::string::npos)
            return "(no icon block)";
        const size_t start = at + before.size();
        // The end marker includes the line break and the next paragraph. A description such as
        // "<p>s</p>" is therefore returned whole, since its own closing tag is followed by another
        // one and not by \r\n.
        const size_t end = page.find("</p>\r\n<p>", start);
        return end == std::string::npos ? "(no long description)" : page.substr(start, end - start);
    }

    // Day(10) is the date an event is scheduled for. GoogleTest builds a new fixture for each
    // test, so changes to the cache don't carry over.
    CGeocache cache{60.5, 5.25, Day(10), Day(20), nullptr};
};
} // namespace

TEST_F(GeocachePageTest, HeadLinksTheStylesheetsOfTheInstallationFolder)
{
    // The folder text must end in its own separator, because "images/" is appended directly to it.
    const std::string folder = U8(GetInstallationFolder());
    ASSERT_FALSE(folder.empty());
    const std::string expected = "<html>\r\n<head>\r\n<title>Old Mill</title>\r\n"
                                 "<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                                 folder +
                                 "images/style.css\" />\r\n"
                                 "<link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                                 folder +
                                 "images/print.css\" media=\"print\" />\r\n"
                                 "\r\n</head>\r\n<body>\r\n";
    const std::string page = Page();
    EXPECT_EQ(expected, page.substr(0, expected.size()));
    // The two closing lines have 9 characters each with their \r\n, 18 together, so nothing may
    // follow them.
    EXPECT_EQ("</body>\r\n</html>\r\n", page.substr(page.size() - 18));
}

TEST_F(GeocachePageTest, TitleLineNamesThePlacerAndTheOwner)
{
    // Four cases: without an owner the placer stands alone and unlinked; equal names merge into
    // one link; different names show both. The last row shows that the comparison is
    // case-sensitive, as "Miller" and "miller" count as different.
    const struct
    {
        LPCTSTR lpszOwner;
        LPCTSTR lpszPlacedBy;
        std::string line;
    } rows[] = {
        {_T(""), _T("The Millers"), "<p><b>Old Mill</b> by The Millers</p>\r\n"},
        {_T("miller"), _T("miller"), "<p><b>Old Mill</b> by " + ProfileLink(42, "miller") + "</p>\r\n"},
        {_T("miller"), _T("The Millers"),
         "<p><b>Old Mill</b> by The Millers (Owner: " + ProfileLink(42, "miller") + ")</p>\r\n"},
        {_T("miller"), _T("Miller"), "<p><b>Old Mill</b> by Miller (Owner: " + ProfileLink(42, "miller") + ")</p>\r\n"},
    };
    for (const auto& row : rows) {
        cache.m_owner.m_strName = row.lpszOwner;
        cache.m_strPlacedBy = row.lpszPlacedBy;
        const std::string page = Page();
        // Starting the match at the body tag makes the title line the first thing in the body.
        EXPECT_TRUE(Contains(page, "<body>\r\n" + row.line)) << U8(row.lpszOwner) << "|" << U8(row.lpszPlacedBy) << "\n"
                                                             << page;
    }
}

TEST_F(GeocachePageTest, EventsShowTheirDate)
{
    // Types 3 and 4 are events. Their neighbour 5, type 0 and the out-of-range -1 must not be
    // treated as such.
    const std::pair<int, bool> rows[] = {{3, true}, {4, true}, {0, false}, {5, false}, {-1, false}};
    for (const auto& [nType, bEvent] : rows) {
        cache.m_nCacheType = nType;
        const std::string page = Page();
        EXPECT_EQ(bEvent, Contains(page, "</p>\r\n<p>Scheduled for " + Date(10) + "</p>\r\n<p>Geocaching ID:"))
            << nType;
        // The check above fixes the place of the line. This one makes sure that other types don't
        // show it anywhere else either.
        EXPECT_EQ(bEvent, Contains(page, "Scheduled for")) << nType;
    }
}

TEST_F(GeocachePageTest, ListingLinesAndPosition)
{
    const std::string page = Page();
    const std::string site = Site();
    // With no GPS name set, the waypoint falls back to the GC code. The links carry the same id in
    // decimal, 0x1234 = 4660.
    EXPECT_TRUE(Contains(
        page, "<p>Geocaching ID:<a href=\"" + site +
                  "/seek/cache_details.aspx?wp=GC1234\">GC1234</a>"
                  "<span class=\"no_print\"> - <a href=\"" +
                  site +
                  "/seek/log.aspx?ID=4660\">Log your visit</a>"
                  " - <a href=\"" +
                  site + "/my/watchlist.aspx?w=4660\">Watch this cache</a></span></p><p>Use Waypoint: <b>GC1234</b> "))
        << page;
    EXPECT_TRUE(Contains(page, " near Bergen</p>\r\n<p>Multi-cache (Regular) Difficulty: 2.5 - Terrain: 5.0</p>\r\n"))
        << page;

    // Without a nearest location the word "near" has to go as well, leaving the closing bracket of
    // the position as the end of the line. A GPS name takes the place of the GC code as waypoint.
    cache.m_strNearestLocation.Empty();
    cache.m_strGPSName = _T("MILL");
    const std::string bare = Page();
    EXPECT_FALSE(Contains(bare, " near "));
    EXPECT_TRUE(Contains(bare, "<p>Use Waypoint: <b>MILL</b> "));
    EXPECT_TRUE(Contains(bare, ")</p>\r\n<p>Multi-cache (Regular)"));
}

TEST_F(GeocachePageTest, HintComesWithItsKey)
{
    // An empty hint leaves out the whole block, key included.
    EXPECT_FALSE(Contains(Page(), "Hint:"));
    // The hint is printed as stored. The key above it pairs the letters in two rows, A with N up
    // to M with Z, and the icon block follows directly.
    cache.m_strHint = _T("haqre gur ebbg");
    EXPECT_TRUE(Contains(Page(),
                         "<p><code>Hint: A|B|C|D|E|F|G|H|I|J|K|L|M<br> Key:&nbsp;&nbsp;N|O|P|Q|R|S|T|U|V|W|X|Y|Z"
                         "<br>haqre gur ebbg</code></p>\r\n<div class=\"no_print\">\r\n"));
}

TEST_F(GeocachePageTest, LastFindStandsBeforeTheIcons)
{
    // Added oldest first, while the page lists the icons newest first. Each icon links to the
    // anchor named after its log's id.
    AddLog(1, kFoundIt, _T("Cid"));
    AddLog(2, kDidNotFind, _T("Bea"));
    AddLog(3, kFoundIt, _T("Ann"));
    const std::string page = Page();

    const std::string lastFind = "<a href=\"#3\"><p>Last find on " + Date(3) + " by Ann</p></a>\r\n";
    const std::string icons =
        "<a href=\"#3\"><img src=\"" + U8(CGeocacheLog::GetLogTypeIcon(kFoundIt)) + "\" alt=\"Found It: " + Date(3) +
        " by Ann\"></a>\r\n" + "<a href=\"#2\"><img src=\"" + U8(CGeocacheLog::GetLogTypeIcon(kDidNotFind)) +
        "\" alt=\"Didn't Find It: " + Date(2) + " by Bea\"></a>\r\n" + "<a href=\"#1\"><img src=\"" +
        U8(CGeocacheLog::GetLogTypeIcon(kFoundIt)) + "\" alt=\"Found It: " + Date(1) + " by Cid\"></a>\r\n";
    // Matching the whole block from its opening to its closing div leaves no room for an extra
    // icon or line between them.
    EXPECT_TRUE(Contains(page, "<div class=\"no_print\">\r\n" + lastFind + icons + "</div>\r\n")) << page;
    // Cid's earlier find must not produce a second line.
    EXPECT_EQ(1, Occurrences(page, "Last find on"));
}

TEST_F(GeocachePageTest, NoLastFindWithoutAFind)
{
    // Neither a failed search nor a note counts as a find, so the block starts straight with the
    // icon of the newest log.
    AddLog(1, kDidNotFind, _T("Bea"));
    AddLog(2, kWriteNote, _T("Ann"));
    const std::string page = Page();
    EXPECT_FALSE(Contains(page, "Last find on"));
    EXPECT_TRUE(Contains(page, "<div class=\"no_print\">\r\n<a href=\"#2\"><img src="));
}

TEST_F(GeocachePageTest, LogsFollowTheDescriptionsNewestFirst)
{
    // Plain formatting tags in the descriptions reach the page unchanged, in contrast to the
    // cache's other texts, which are escaped.
    cache.m_strShortDescription = _T("short <b>one</b>");
    cache.m_strLongDescription = _T("long <i>one</i>");
    const CGeocacheLog* pOld = AddLog(1, kFoundIt, _T("Cid"), _T("first"));
    const CGeocacheLog* pNew = AddLog(2, kWriteNote, _T("Ann"), _T("second"));
    CString strOld;
    CString strNew;
    // The expected log HTML comes from the logs themselves, so this test covers their place and
    // order and leaves their markup out of it.
    pOld->GetHTML(strOld);
    pNew->GetHTML(strNew);
    const std::string page = Page();
    EXPECT_TRUE(Contains(page, "</div>\r\n<p>short <b>one</b></p>\r\n<p>long <i>one</i></p>\r\n" + U8(strNew) +
                                   U8(strOld) + "<p>There are no Travel Bugs in this cache.</p>\r\n</body>"))
        << page;
}

TEST_F(GeocachePageTest, HighlightWrapsExactlyThatLog)
{
    // Three logs, with the marked one in the middle, so a wrapper that started too early or ended
    // too late would take in a neighbour.
    AddLog(1, kFoundIt, _T("Cid"));
    const CGeocacheLog* pMiddle = AddLog(2, kDidNotFind, _T("Bea"));
    AddLog(3, kWriteNote, _T("Ann"));
    CString strMiddle;
    pMiddle->GetHTML(strMiddle);

    const std::string page = Page(2);
    EXPECT_TRUE(Contains(page, "<div class=\"highlight\">" + U8(strMiddle) + "</div>")) << page;
    EXPECT_EQ(1, Occurrences(page, "class=\"highlight\""));

    // An id that matches no log, -1 or 99 here, leaves the page without any highlight.
    EXPECT_FALSE(Contains(Page(-1), "highlight"));
    EXPECT_FALSE(Contains(Page(99), "highlight"));
}

TEST_F(GeocachePageTest, TravelBugSentences)
{
    // The sentence has three forms: none, one in the singular, and a count in the plural. The bugs
    // follow it in the order they were added.
    EXPECT_TRUE(Contains(Page(), "<p>There are no Travel Bugs in this cache.</p>\r\n</body>"));
    AddTravelBug(11, _T("Rubber Duck"));
    std::string page = Page();
    // The anchor carries the travel bug's id.
    EXPECT_TRUE(Contains(page, "<p>There is 1 Travel Bug in this cache.</p>\r\n<a name=\"11\">")) << page;
    EXPECT_TRUE(Contains(page, ">Rubber Duck</a></p>\r\n</body>"));
    AddTravelBug(12, _T("Tin Robot"));
    AddTravelBug(13, _T("Coin"));
    page = Page();
    EXPECT_TRUE(Contains(page, "<p>There are 3 Travel Bugs in this cache.</p>\r\n"));
    EXPECT_LT(page.find("Rubber Duck"), page.find("Tin Robot"));
    EXPECT_LT(page.find("Tin Robot"), page.find(">Coin<"));
}

TEST_F(GeocachePageTest, TextsOfTheCacheAreEscaped)
{
    cache.m_strName = _T("Fish & <Chips>");
    cache.m_strPlacedBy = _T("<i>Bob</i> \"B\"");
    cache.m_owner.m_strName = _T("<o>");
    cache.m_strGPSName = _T("<gps>");
    cache.m_strNearestLocation = _T("A&B");
    cache.m_strHint = _T("<u>under</u>");
    AddLog(1, kFoundIt, _T("<b>x</b>"));
    const std::string page = Page();

    // The name appears both in the title and in the heading, so both places have to escape it.
    EXPECT_TRUE(Contains(page, "<title>Fish &amp; &lt;Chips&gt;</title>"));
    // Quotation marks are escaped in running text too, and the owner's name is escaped inside its
    // link.
    EXPECT_TRUE(Contains(page, "<p><b>Fish &amp; &lt;Chips&gt;</b> by &lt;i&gt;Bob&lt;/i&gt; &quot;B&quot; (Owner: " +
                                   ProfileLink(42, "&lt;o&gt;") + ")</p>"))
        << page;
    EXPECT_TRUE(Contains(page, "<p>Use Waypoint: <b>&lt;gps&gt;</b>"));
    EXPECT_TRUE(Contains(page, " near A&amp;B</p>"));
    EXPECT_TRUE(Contains(page, "<br>&lt;u&gt;under&lt;/u&gt;</code>"));
    EXPECT_TRUE(Contains(page, "alt=\"Found It: " + Date(1) + " by &lt;b&gt;x&lt;/b&gt;\""));
    EXPECT_TRUE(Contains(page, "<p>Last find on " + Date(1) + " by &lt;b&gt;x&lt;/b&gt;</p>"));
    // The logs' own HTML follows the descriptions; everything before is the page's.
    const std::string ownPart = page.substr(0, page.find("</div>\r\n<p>"));
    // The checks above prove that an escaped form exists. This loop proves that no raw copy is
    // left in another place.
    for (const char* raw : {"<Chips>", "<i>Bob", "<gps>", "<o>", "<u>under", "<b>x</b>"})
        EXPECT_FALSE(Contains(ownPart, raw)) << raw;
}

TEST_F(GeocachePageTest, DescriptionsLoseActiveAndRemoteContent)
{
    // Active elements disappear, and scripts and styles take their content with them; an unclosed
    // script swallows the rest of the description. In the nested row "<scr<script>" is dropped as
    // one tag, so the pieces left, "ipt>" and "x", don't join into a new script tag.
    const struct
    {
        // The link rows hide the scheme behind capitals, blanks, a tab and entities such as &#x61;
        // for "a", so it has to be judged after decoding. In the same way "u\72l" in a style is
        // the CSS spelling of "url".
        LPCTSTR lpszDescription;
        // A refused attribute is dropped and its element stays. A remote image becomes a link
        // labelled with its alt text, or with its address if it has none. Kept tags are written
        // uniformly: lower-case names, double-quoted values and "<br>" for "<br/>". A "<" that
        // opens no complete tag becomes "&lt;".
        std::string shown;
    } rows[] = {
        {_T("<script>alert(1)</script>ok"), "ok"},
        {_T("<SCRIPT src=x></SCRIPT >after"), "after"},
        {_T("<scr<script>ipt>x</script>z"), "ipt>xz"},
        {_T("<img src=\"local.gif\" onerror=\"alert(1)\">"), "<img src=\"local.gif\">"},
        {_T("<b onclick=alert(1)>bold</b>"), "<b>bold</b>"},
        {_T("<a href=\"javascript:alert(1)\">x</a>"), "<a>x</a>"},
        {_T("<a href=\"jav&#x61;script:alert(1)\">x</a>"), "<a>x</a>"},
        {_T("<a href=\" java\tscript&colon;alert(1)\">x</a>"), "<a>x</a>"},
        {_T("<a href=\"JaVaScRiPt:alert(1)\">x</a>"), "<a>x</a>"},
        {_T("<a href=\"vbscript:msgbox\">x</a>"), "<a>x</a>"},
        {_T("<iframe src=\"https://evil.example/\"></iframe>fine"), "fine"},
        {_T("<object data=\"http://x.example/y.swf\"></object>o"), "o"},
        {_T("<embed src=\"http://x.example/y.swf\">e"), "e"},
        {_T("<svg><script>1</script></svg>s"), "s"},
        {_T("<style>body{background:url(http://x.example)}</style>t"), "t"},
        {_T("<meta http-equiv=\"refresh\" content=\"0;url=http://x.example\">m"), "m"},
        {_T("<link rel=\"stylesheet\" href=\"http://x.example/s.css\">l"), "l"},
        {_T("<base href=\"http://x.example/\">b"), "b"},
        {_T("<form action=\"http://x.example\"><input name=q></form>f"), "f"},
        {_T("<!-- <script>x</script> -->c"), "c"},
        {_T("<img src=\"https://pics.example/a.jpg\" alt=\"view\">"),
         "<a href=\"https://pics.example/a.jpg\">view</a>"},
        {_T("<IMG SRC=//pics.example/b.jpg>"), "<a href=\"//pics.example/b.jpg\">//pics.example/b.jpg</a>"},
        {_T("<img src=\"data:image/png;base64,AAAA\">d"), "d"},
        {_T("<p style=\"background:url(https://t.example/p.gif)\">s</p>"), "<p>s</p>"},
        {_T("<p style=\"background:u\\72l(https://t.example/p.gif)\">s</p>"), "<p>s</p>"},
        {_T("<p style=\"color:red\">s</p>"), "<p style=\"color:red\">s</p>"},
        {_T("<table border=1 background=\"http://x.example/bg.gif\"><tr><td>c</td></tr></table>"),
         "<table border=\"1\"><tr><td>c</td></tr></table>"},
        {_T("<a href=\"quorvel://page/decrypt_log?id=1\">fake</a>"), "<a>fake</a>"},
        {_T("<a href=\"https://example.org/?a=1&amp;b=2\" target=\"_blank\">x</a>"),
         "<a href=\"https://example.org/?a=1&amp;b=2\">x</a>"},
        {_T("<a href=\"mailto:a@b.example\">m</a>"), "<a href=\"mailto:a@b.example\">m</a>"},
        {_T("<a href=\"#5\">j</a>"), "<a href=\"#5\">j</a>"},
        {_T("a < b and c > d"), "a &lt; b and c > d"},
        {_T("line<BR>two<br/>"), "line<br>two<br>"},
        {_T("<font color='red' face=\"x\">f</font>"), "<font color=\"red\" face=\"x\">f</font>"},
        {_T("<p title=\"a&quot;b\">q</p>"), "<p title=\"a&quot;b\">q</p>"},
        {_T("<b>unclosed <i"), "<b>unclosed &lt;i"},
        {_T("<script>never closed"), ""},
    };
    for (const auto& row : rows) {
        cache.m_strShortDescription = row.lpszDescription;
        const std::string page = Page();
        EXPECT_EQ(row.shown, ShortDescriptionOf(page)) << U8(row.lpszDescription);
        // The search covers the whole page, not just the description, and is done in lower case so
        // that mixed spellings are found too. Addresses at pics.example are not on the list,
        // because remote images live on as links.
        const std::string lower = Lower(page);
        for (const char* banned : {"<script", "alert", "onerror", "onclick", "javascript", "<iframe", "<object",
                                   "<embed", "<form", "<meta", "evil.example", "x.example", "t.example"})
            EXPECT_FALSE(Contains(lower, banned)) << banned << " in " << U8(row.lpszDescription);
    }
}

TEST_F(GeocachePageTest, LogsKeepOnlyTheirOwnCommandLink)
{
    // Log 9 carries a link to the command of log 8 in its text, so the two ids tell the page's own
    // link from the one that was typed in.
    CGeocacheLog* pLog =
        AddLog(9, kFoundIt, _T("Ann"),
               _T("hello<script>steal()</script> <a href=\"quorvel://page/decrypt_log?id=8\">other</a>"));
    // Marking the log as encoded is what brings up its Decrypt link.
    pLog->SetEncoded(true);
    AddLog(4, kWriteNote, _T("Bea"), _T("<img src=\"http://track.example/p.gif\" alt=\"pixel\">"));
    const std::string page = Page();

    // A log's text is text: its markup is shown, never run or followed.
    EXPECT_TRUE(Contains(page, "(<a href=\"quorvel://page/decrypt_log?id=9\">Decrypt</a>) "
                               "hello&lt;script&gt;steal()&lt;/script&gt; &lt;a href="))
        << page;
    // The escaped text still contains "href=", so this holds only because the quotation mark after
    // it is escaped as well.
    EXPECT_FALSE(Contains(page, "href=\"quorvel://page/decrypt_log?id=8"));
    EXPECT_FALSE(Contains(page, "<img src=\"http://"));
    EXPECT_FALSE(Contains(Lower(page), "<script"));
}

TEST_F(GeocachePageTest, SmileysOfALogStay)
{
    // Log text is escaped, yet the smiley code still turns into an image, taken from the
    // installation folder and not from a remote address.
    AddLog(1, kWriteNote, _T("Ann"), _T("nice [:)]"));
    const std::string page = Page();
    EXPECT_TRUE(Contains(page, "<img src=\"" + U8(GetInstallationFolder()) + "images/icon_smile.gif\"")) << page;
}
