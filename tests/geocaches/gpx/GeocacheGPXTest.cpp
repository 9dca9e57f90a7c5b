// The cache element in its two forms: whole golden elements of a default and a full cache,
// then the rules that vary one field at a time, and the failures.

#include "../objects/GeocacheTestSupport.h"

#include "geodesy/GeocacheTexts.h"

namespace {
// The first namespace is for the GPX 1.1 form of the cache, the second for the user's own fields
// and the pocket query date, and the third for the prefixed form.
const std::string kCacheNs = "http://www.brenmarrow.com/cache/1/1";
const std::string kPrivateNs = "http://www.brenmarrow.com/GPX/0/1";
const std::string kGroundspeakNs = "http://www.groundspeak.com/cache/1/0";

// Every field of the listing and the user's data set, with two logs and a travel bug.
void FillCache(CGeocache& cache)
{
    // The values are chosen to differ from those of a default cache, so that a field left out or
    // mixed up shows in the golden text. The assertions below leave only this helper when they
    // fail, not the test that called it.
    cache.m_nCacheId = 12345;
    cache.m_bAvailable = false;
    cache.m_bArchived = true;
    cache.m_strName = _T("Mill & Pond");
    cache.m_strPlacedBy = _T("Ann");
    cache.m_owner = CGeocacheUser{42, _T("Ann B")};
    cache.m_nCacheType = 1;
    cache.m_nContainer = 2;
    // Ratings are stored as steps of half a star: 4 is written as 2.5 and 9 as 5.0, which is (n +
    // 1) / 2.
    cache.m_nDifficulty = 4;
    cache.m_nTerrain = 9;
    cache.m_strCacheCountry = _T("Germany");
    cache.m_strCacheState = _T("Bayern");
    cache.m_strShortDescription = _T("Short <b>one</b>");
    // Only the short description is marked as HTML, so one cache shows both states of the
    // attribute.
    cache.m_bShortDescriptionIsHTML = true;
    cache.m_strLongDescription = _T("Long plain");
    // Stored in rotated form: "Haqre gur" reads "Under the" after moving each letter by 13, and
    // the bracketed part is not rotated.
    cache.m_strHint = _T("Haqre gur [fgbar]");
    cache.m_strNotes = _T("Bring a torch");
    cache.m_strNearestLocation = _T("Munich");
    cache.m_nRating = 4;
    cache.m_bToDo = true;
    cache.m_nPuzzleState = 2;
    // Times are in seconds, so the added 0.25 must come out as .250 in the written date.
    cache.m_dLastPocketQueryDate = Day(2) + 0.25;

    // Log 7 is added before log 8, yet the expected text lists 8 first: logs are written from
    // newest to oldest.
    for (int nId : {7, 8}) {
        auto* pLog = new CGeocacheLog(&cache);
        pLog->SetLogId(nId);
        CGeocacheUser finder{nId, _T("F")};
        pLog->SetFinder(finder, nullptr, 0);
        pLog->SetTimestamp(Day(nId), nullptr, 0);
        pLog->SetLogType(0, nullptr, 0);
        pLog->SetTexts(_T("ok"), _T("ok"));
        ASSERT_TRUE(cache.AddLog(pLog, false, nullptr, 0));
    }
    auto* pBug = new CTravelBug(&cache);
    pBug->SetId(5);
    pBug->m_strReference = _T("TB5");
    pBug->m_strName = _T("Bug");
    ASSERT_TRUE(cache.AddTravelBug(pBug, false, nullptr, 0));
}

class GeocacheGPXTest : public GeocacheXmlTest
{
protected:
    // Writes the cache in the chosen form under a fresh parent and gives the parent's XML.
    std::string Write(const CGeocache& cache, bool bGroundspeak)
    {
        // Each call starts with a new parent, an empty mask and an empty error, so what a test
        // checks afterwards belongs to the last write only.
        parent = xml->createElement(u"p");
        mask = 0;
        error.Empty();
        // The returned element is kept for the test to examine, as null signals failure. The XML
        // of the parent is returned in either case, so partial output can be checked as well.
        element = bGroundspeak ? cache.StoreGroundspeakGPX(xml, parent, &doc, &mask, error)
                               : cache.StoreGPX(xml, parent, &doc, &mask, error);
        return Xml();
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    MSXML2::IXMLDOMElementPtr element;
};
} // namespace

TEST_F(GeocacheGPXTest, DefaultCacheInBothForms)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    // Fields that are empty by default, such as the name, the descriptions, the hint and the logs,
    // write no element at all. The owner is still written, with id -1, and the unset type and
    // container have names of their own.
    EXPECT_EQ("<p><cache xmlns=\"" + kCacheNs +
                  "\" id=\"0\" available=\"True\" archived=\"False\">\r\n"
                  "<owner id=\"-1\"/>\r\n"
                  "<type>Unknown Cache</type>\r\n"
                  "<container>Not Chosen</container>\r\n"
                  "<difficulty>1.0</difficulty>\r\n"
                  "<terrain>1.0</terrain>\r\n"
                  "</cache>\r\n</p>",
              Write(cache, false));
    EXPECT_TRUE(element);
    // The mask collects a bit for each namespace the output used. No private field was written, so
    // only the cache bit is set.
    EXPECT_EQ(GPX_NS_BRENMARROW_CACHE, mask);
    EXPECT_TRUE(error.IsEmpty());

    const std::string gs = "groundspeak:";
    // The prefix is declared on the cache element itself, and every child here carries it.
    EXPECT_EQ("<p><" + gs + "cache xmlns:groundspeak=\"" + kGroundspeakNs +
                  "\" id=\"0\" available=\"True\" archived=\"False\">\r\n"
                  "<" +
                  gs +
                  "owner id=\"-1\"/>\r\n"
                  "<" +
                  gs + "type>Unknown Cache</" + gs +
                  "type>\r\n"
                  "<" +
                  gs + "container>Not Chosen</" + gs +
                  "container>\r\n"
                  "<" +
                  gs + "difficulty>1.0</" + gs +
                  "difficulty>\r\n"
                  "<" +
                  gs + "terrain>1.0</" + gs +
                  "terrain>\r\n"
                  "</" +
                  gs + "cache>\r\n</p>",
              Write(cache, true));
    EXPECT_TRUE(element);
    EXPECT_EQ(GPX_NS_GROUNDSPEAK, mask);
}

TEST_F(GeocacheGPXTest, FullCacheInGPX11Form)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    FillCache(cache);
    // Logs, travel bugs and extensions come last, in that order, inside the cache. The pocket
    // query date follows after the closing tag. Each private field declares its namespace on its
    // own element, as the surrounding default namespace is a different one.
    EXPECT_EQ("<p><cache xmlns=\"" + kCacheNs +
                  "\" id=\"12345\" available=\"False\" archived=\"True\">\r\n"
                  "<name>Mill &amp; Pond</name>\r\n"
                  "<placed_by>Ann</placed_by>\r\n"
                  "<owner id=\"42\">Ann B</owner>\r\n"
                  "<type>Multi-cache</type>\r\n"
                  "<container>Regular</container>\r\n"
                  "<difficulty>2.5</difficulty>\r\n"
                  "<terrain>5.0</terrain>\r\n"
                  "<country>Germany</country>\r\n"
                  "<state>Bayern</state>\r\n"
                  "<short_description html=\"True\">Short &lt;b&gt;one&lt;/b&gt;</short_description>\r\n"
                  "<long_description>Long plain</long_description>\r\n"
                  "<encoded_hints>Under the [fgbar]</encoded_hints>\r\n"
                  "<logs>\r\n"
                  "<log id=\"8\">\r\n<date>1970-01-09T00:00:00Z</date>\r\n<type>Found It</type>\r\n"
                  "<finder id=\"8\">F</finder>\r\n<text>ok</text>\r\n</log>\r\n"
                  "<log id=\"7\">\r\n<date>1970-01-08T00:00:00Z</date>\r\n<type>Found It</type>\r\n"
                  "<finder id=\"7\">F</finder>\r\n<text>ok</text>\r\n</log>\r\n"
                  "</logs>\r\n"
                  "<travelbugs>\r\n"
                  "<travelbug id=\"5\" ref=\"TB5\">\r\n<name>Bug</name>\r\n</travelbug>\r\n"
                  "</travelbugs>\r\n"
                  "<extensions>\r\n"
                  "<notes xmlns=\"" +
                  kPrivateNs +
                  "\">Bring a torch</notes>\r\n"
                  "<nearest_location xmlns=\"" +
                  kPrivateNs +
                  "\">Munich</nearest_location>\r\n"
                  "<rating xmlns=\"" +
                  kPrivateNs +
                  "\">4</rating>\r\n"
                  "<todo xmlns=\"" +
                  kPrivateNs +
                  "\">true</todo>\r\n"
                  "<puzzle_status xmlns=\"" +
                  kPrivateNs +
                  "\">solved</puzzle_status>\r\n"
                  "</extensions>\r\n"
                  "</cache>\r\n"
                  "<last_pocket_query_date xmlns=\"" +
                  kPrivateNs +
                  "\">1970-01-03T00:00:00.250Z</last_pocket_query_date>\r\n"
                  "</p>",
              Write(cache, false));
    EXPECT_TRUE(element);
    // The notes, rating and other private fields add the second bit to the cache one.
    EXPECT_EQ(GPX_NS_BRENMARROW_CACHE | GPX_NS_BRENMARROW, mask);
}

TEST_F(GeocacheGPXTest, FullCacheInGroundspeakForm)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    FillCache(cache);
    const std::string gs = "groundspeak:";
    // In this form a log or travel bug declares the namespace as its default, so its children need
    // no prefix, unlike the elements around it.
    const std::string logNs = " xmlns=\"" + kGroundspeakNs + "\"";
    // No user data and no pocket query date in this form; the hint stays as stored.
    EXPECT_EQ("<p><" + gs + "cache xmlns:groundspeak=\"" + kGroundspeakNs +
                  "\" id=\"12345\" available=\"False\" archived=\"True\">\r\n"
                  "<" +
                  gs + "name>Mill &amp; Pond</" + gs +
                  "name>\r\n"
                  "<" +
                  gs + "placed_by>Ann</" + gs +
                  "placed_by>\r\n"
                  "<" +
                  gs + "owner id=\"42\">Ann B</" + gs +
                  "owner>\r\n"
                  "<" +
                  gs + "type>Multi-cache</" + gs +
                  "type>\r\n"
                  "<" +
                  gs + "container>Regular</" + gs +
                  "container>\r\n"
                  "<" +
                  gs + "difficulty>2.5</" + gs +
                  "difficulty>\r\n"
                  "<" +
                  gs + "terrain>5.0</" + gs +
                  "terrain>\r\n"
                  "<" +
                  gs + "country>Germany</" + gs +
                  "country>\r\n"
                  "<" +
                  gs + "state>Bayern</" + gs +
                  "state>\r\n"
                  "<" +
                  gs + "short_description html=\"1\">Short &lt;b&gt;one&lt;/b&gt;</" + gs +
                  "short_description>\r\n"
                  "<" +
                  gs + "long_description html=\"0\">Long plain</" + gs +
                  "long_description>\r\n"
                  "<" +
                  gs + "encoded_hints>Haqre gur [fgbar]</" + gs +
                  "encoded_hints>\r\n"
                  "<" +
                  gs +
                  "logs>\r\n"
                  "<log" +
                  logNs +
                  " id=\"8\">\r\n<date>1970-01-09T00:00:00Z</date>\r\n<type>Found It</type>\r\n"
                  "<finder id=\"8\">F</finder>\r\n<text>ok</text>\r\n</log>\r\n"
                  "<log" +
                  logNs +
                  " id=\"7\">\r\n<date>1970-01-08T00:00:00Z</date>\r\n<type>Found It</type>\r\n"
                  "<finder id=\"7\">F</finder>\r\n<text>ok</text>\r\n</log>\r\n"
                  "</" +
                  gs +
                  "logs>\r\n"
                  "<" +
                  gs +
                  "travelbugs>\r\n"
                  "<travelbug" +
                  logNs +
                  " id=\"5\" ref=\"TB5\">\r\n<name>Bug</name>\r\n</travelbug>\r\n"
                  "</" +
                  gs +
                  "travelbugs>\r\n"
                  "</" +
                  gs + "cache>\r\n</p>",
              Write(cache, true));
    EXPECT_TRUE(element);
    // Only one bit, although the cache is as full as in the other form, because none of the
    // private fields are written here.
    EXPECT_EQ(GPX_NS_GROUNDSPEAK, mask);
}

TEST_F(GeocacheGPXTest, DescriptionHtmlAttributeByForm)
{
    // The two forms differ in two ways: one writes "True" and leaves the attribute out for plain
    // text, while the other always writes it, as "1" or "0".
    struct Case
    {
        bool bHTML;
        bool bGroundspeak;
        std::string expected;
    } cases[] = {
        {true, false, "<long_description html=\"True\">x</long_description>"},
        {false, false, "<long_description>x</long_description>"},
        {true, true, "<groundspeak:long_description html=\"1\">x</groundspeak:long_description>"},
        {false, true, "<groundspeak:long_description html=\"0\">x</groundspeak:long_description>"},
    };
    for (const Case& c : cases) {
        CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
        cache.m_strLongDescription = _T("x");
        // Set on the long description only, so the attribute found must come from this flag.
        cache.m_bLongDescriptionIsHTML = c.bHTML;
        const std::string text = Write(cache, c.bGroundspeak);
        EXPECT_TRUE(Has(text, c.expected)) << text;
        // An empty short description gives no element in either form.
        EXPECT_FALSE(Has(text, "short_description")) << text;
    }
}

TEST_F(GeocacheGPXTest, HintIsRotatedOutsideBracketsInGPX11Only)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    // Moving by 13 letters turns "Gerr" into "Tree" and "ebbg" into "root", while "[Abc]" is
    // copied unchanged. The other form keeps the stored text and leaves the decoding to its
    // reader.
    cache.m_strHint = _T("Gerr [Abc] ebbg");
    EXPECT_TRUE(Has(Write(cache, false), "<encoded_hints>Tree [Abc] root</encoded_hints>"));
    EXPECT_TRUE(Has(Write(cache, true), "<groundspeak:encoded_hints>Gerr [Abc] ebbg</groundspeak:encoded_hints>"));
}

TEST_F(GeocacheGPXTest, ExtensionsHoldOnlyTheUserFieldsThatAreSet)
{
    const std::string ns = " xmlns=\"" + kPrivateNs + "\"";
    struct Case
    {
        const char* pszWhat;
        // A plain function pointer is enough, because none of the lambdas capture anything.
        void (*set)(CGeocache&);
        // The row with puzzle state 3 is the odd one: any nonzero state opens the extensions
        // element, but only 1 and 2 have a text, so the element stays empty.
        std::string expected; // the extensions element, or empty for none
    } cases[] = {
        {"nothing", [](CGeocache&) {}, ""},
        {"to-do", [](CGeocache& c) { c.m_bToDo = true; },
         "<extensions>\r\n<todo" + ns + ">true</todo>\r\n</extensions>"},
        {"rating", [](CGeocache& c) { c.m_nRating = 3; },
         "<extensions>\r\n<rating" + ns + ">3</rating>\r\n</extensions>"},
        {"notes", [](CGeocache& c) { c.m_strNotes = _T("n"); },
         "<extensions>\r\n<notes" + ns + ">n</notes>\r\n</extensions>"},
        {"nearest location", [](CGeocache& c) { c.m_strNearestLocation = _T("Ulm"); },
         "<extensions>\r\n<nearest_location" + ns + ">Ulm</nearest_location>\r\n</extensions>"},
        {"unsolved puzzle", [](CGeocache& c) { c.m_nPuzzleState = 1; },
         "<extensions>\r\n<puzzle_status" + ns + ">unsolved</puzzle_status>\r\n</extensions>"},
        {"solved puzzle", [](CGeocache& c) { c.m_nPuzzleState = 2; },
         "<extensions>\r\n<puzzle_status" + ns + ">solved</puzzle_status>\r\n</extensions>"},
        {"unknown puzzle state", [](CGeocache& c) { c.m_nPuzzleState = 3; }, "<extensions>\r\n</extensions>"},
    };
    for (const Case& c : cases) {
        // A new cache for every row keeps the fields set by earlier rows out of the result.
        CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
        c.set(cache);
        const std::string text = Write(cache, false);
        // With nothing set, the element must be missing altogether and not merely empty. In the
        // other rows the closing cache tag is part of the searched text, which fixes the
        // extensions as the last child.
        if (c.expected.empty())
            EXPECT_FALSE(Has(text, "extensions")) << c.pszWhat << ": " << text;
        else
            EXPECT_TRUE(Has(text, c.expected + "\r\n</cache>")) << c.pszWhat << ": " << text;
        // The same cache in the other form never has extensions, whichever field is set.
        EXPECT_FALSE(Has(Write(cache, true), "extensions")) << c.pszWhat;
    }
}

TEST_F(GeocacheGPXTest, PocketQueryDateIsASiblingOfTheCache)
{
    // The fourth argument is the pocket query date. Day 365 falls on 1 January 1971, since 1970
    // had 365 days.
    CGeocache cache(1.0, 2.0, 1e25, Day(365), nullptr);
    const std::string text = Write(cache, false);
    // The closing tags on both sides of the searched text show that the date follows the cache
    // directly and is the last thing in the parent.
    EXPECT_TRUE(Has(text, "</cache>\r\n<last_pocket_query_date xmlns=\"" + kPrivateNs +
                              "\">1971-01-01T00:00:00Z</last_pocket_query_date>\r\n</p>"))
        << text;
    EXPECT_FALSE(Has(Write(cache, true), "last_pocket_query_date"));

    // The value 1e25 stands for no date, so no element is written.
    CGeocache undated(1.0, 2.0, 1e25, 1e25, nullptr);
    EXPECT_FALSE(Has(Write(undated, false), "last_pocket_query_date"));
}

TEST_F(GeocacheGPXTest, AFailedLogFailsTheCacheButTheOtherLogsAreWritten)
{
    for (bool bGroundspeak : {false, true}) {
        CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
        cache.m_strName = _T("Lost Lake");
        // Three logs with the middle one broken, so that there is one on either side of the
        // failure in the order of writing, 3, 2, 1.
        for (int nId : {3, 2, 1}) {
            auto* pLog = new CGeocacheLog(&cache);
            pLog->SetLogId(nId);
            pLog->SetTimestamp(Day(nId), nullptr, 0);
            if (nId == 2)
                pLog->SetLogPosition(95.0, 0.0);
            ASSERT_TRUE(cache.AddLog(pLog, false, nullptr, 0));
        }
        const std::string text = Write(cache, bGroundspeak);
        // The result is null although the parent already holds XML, so a caller must go by the
        // element and not by the presence of output.
        EXPECT_FALSE(element);
        // The message names the cache by its name and then gives the log's own reason, with the
        // number printed to six decimals.
        EXPECT_EQ("The geocache \"Lost Lake\" could not be converted to GPX.  95.000000 is not a valid latitude.",
                  U8(error));
        // The log after the failed one is still there.
        EXPECT_TRUE(Has(text, "id=\"1\"")) << text;
    }
}

TEST_F(GeocacheGPXTest, AnXmlFailureFailsTheCacheWithTheDisplayName)
{
    CGeocache cache(1.0, 2.0, 1e25, 1e25, nullptr);
    cache.m_strName = _T("Lost Lake");
    cache.m_nCacheId = 1;
    // Switches the display name from the cache's name to its code, which is why the message is
    // expected to hold the code and not "Lost Lake".
    SetSettingInt(_T("Select Column"), _T("Geocache"), 1);
    struct Case
    {
        bool bGroundspeak;
        const char* pszLine;
    } cases[] = {{false, "1385"}, {true, "1492"}};
    for (const Case& c : cases) {
        // These calls do not go through Write, so the error of the previous round has to be
        // cleared here.
        error.Empty();
        // The null parent provokes the XML failure; the cache itself has nothing wrong with it.
        MSXML2::IXMLDOMElementPtr result = c.bGroundspeak ? cache.StoreGroundspeakGPX(xml, nullptr, &doc, &mask, error)
                                                          : cache.StoreGPX(xml, nullptr, &doc, &mask, error);
        EXPECT_FALSE(result);
        const std::string text = U8(error);
        // A position of zero means that the message begins with this text, which is stricter than
        // merely containing it.
        EXPECT_EQ(0u, text.find("The geocache \"" + U8(cache.GetCacheCode()) + "\" could not be converted to GPX.  "))
            << text;
        // An XML failure also reports where it arose, so the message has to contain the source
        // file's name and the row's number, at whatever place.
        EXPECT_TRUE(Has(text, "GeocacheGPX.cpp")) << text;
        EXPECT_TRUE(Has(text, c.pszLine)) << text;
    }
    // Back to showing names, since other tests here expect the cache's name in their messages.
    SetSettingInt(_T("Select Column"), _T("Geocache"), 0);
}
