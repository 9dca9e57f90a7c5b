// Caches read from the waypoint elements of a LOC file.

#include "../objects/GeocacheTestSupport.h"

#include "geodesy/GeocacheCodes.h"

namespace {
// Feeds small LOC texts through ReadLOCWaypoint and checks what reaches the cache: name, owner,
// code, position, ratings, container and links. Read wraps one waypoint element in a loc document,
// loads it and passes the node on together with the fixture's document and error text. Tests build
// their cache first and then look at both the cache and the error, because a bad value can add a
// message while the read still returns true. The error text collects messages across reads within
// a test, so it must be emptied before a second read is judged on its own.
class GeocacheLOCTest : public GeocacheTest
{
protected:
    // Reads the one waypoint element of the text into a cache made as the import makes it.
    bool Read(const std::string& waypoint, CGeocache& cache)
    {
        const CString strXml = AfxUtf8ToString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<loc version=\"1.0\">" +
                                               waypoint + "</loc>");
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        CString strLoadError;
        EXPECT_TRUE(CXMLUtils::LoadXMLDocument(strXml, _T("test.loc"), pXml, pRoot, strLoadError)) << U8(strLoadError);
        // EXPECT_TRUE only records a failure and carries on, and the ASSERT macros can't be used
        // in a function that returns a value. This exit keeps the null root from being
        // dereferenced below.
        if (!pRoot)
            return false;
        // The search starts at the loc root, so only a direct child named waypoint is found, and
        // the first one if there are several.
        MSXML2::IXMLDOMNodePtr pWaypoint = pRoot->selectSingleNode(_T("waypoint"));
        EXPECT_TRUE(pWaypoint);
        return cache.ReadLOCWaypoint(pWaypoint, &doc, 0, error);
    }

    CString error;
};
} // namespace

TEST_F(GeocacheLOCTest, FullWaypoint)
{
    // The fourth argument is the last pocket query date, checked again at the end to show that
    // reading a LOC waypoint doesn't touch it.
    CGeocache cache(0.0, 0.0, 1e25, Day(10), nullptr);
    ASSERT_TRUE(Read("<waypoint>"
                     "<name id=\"GC1A2B3\"><![CDATA[Mill by the Pond by Ann & Bo]]></name>"
                     "<coord lat=\"47.5\" lon=\"-122.25\"/>"
                     "<type>Geocache</type>"
                     "<link text=\"Cache Details\">https://example.org/seek/cache_details.aspx?wp=GC1A2B3</link>"
                     "<difficulty>1.5</difficulty>"
                     "<terrain>4</terrain>"
                     "<container>Small</container>"
                     "</waypoint>",
                     cache));
    // The name element holds title and owner in one text. The split drops the " by " between them,
    // and "by the Pond" isn't taken for the owner because a later " by " follows. CDATA lets the
    // bare & through.
    EXPECT_EQ("Mill by the Pond", U8(cache.m_strName));
    EXPECT_EQ("Ann & Bo", U8(cache.m_strPlacedBy));
    EXPECT_EQ(GeocacheCodeToId(_T("GC1A2B3")), cache.GetCacheID());
    EXPECT_EQ("GC1A2B3", U8(cache.GetCacheCode()));
    EXPECT_DOUBLE_EQ(47.5, cache.GetLatitude());
    EXPECT_DOUBLE_EQ(-122.25, cache.GetLongitude());
    // Star ratings become codes in half-star steps, code = 2 * stars - 1: 1.5 stars give 2 and 4
    // stars give 7.
    EXPECT_EQ(2, cache.m_nDifficulty);
    EXPECT_EQ(7, cache.m_nTerrain);
    EXPECT_EQ(1, cache.m_nContainer);
    EXPECT_EQ(0, cache.GetCacheType());
    ASSERT_EQ(1, cache.GetLinks().GetCount());
    const CWebLink* pLink = cache.GetLinks().GetHead();
    EXPECT_EQ("https://example.org/seek/cache_details.aspx?wp=GC1A2B3", U8(pLink->m_strHref));
    EXPECT_EQ("Cache Details", U8(pLink->m_strText));
    // The link element carries no type, so the reader supplies text/html itself.
    EXPECT_EQ("text/html", U8(pLink->m_strType));
    // The rest stays as the import made it.
    EXPECT_TRUE(cache.m_bAvailable);
    EXPECT_FALSE(cache.m_bArchived);
    EXPECT_EQ(3, cache.GetStatus());
    EXPECT_DOUBLE_EQ(Day(10), cache.GetLastPocketQueryDate());
    EXPECT_TRUE(error.IsEmpty());
}

// The separator is " by " with both spaces, searched from the end: "A by B by C" gives "A by B"
// and "C", while "Standby" has no separator and stays whole. Either side may be empty, as in " by
// Owner" and "Title by ".
TEST_F(GeocacheLOCTest, NameSplitsAtTheLastBy)
{
    struct Case
    {
        std::string name;
        std::string title;
        std::string placedBy;
    } cases[] = {
        {"A by B", "A", "B"},       {"A by B by C", "A by B", "C"},
        {"Standby", "Standby", ""}, {"No owner here", "No owner here", ""},
        {" by Owner", "", "Owner"}, {"Title by ", "Title", ""},
    };
    for (const Case& c : cases) {
        CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
        ASSERT_TRUE(Read("<waypoint><name id=\"GC1\">" + c.name + "</name></waypoint>", cache));
        EXPECT_EQ(c.title, U8(cache.m_strName)) << c.name;
        EXPECT_EQ(c.placedBy, U8(cache.m_strPlacedBy)) << c.name;
    }
}

TEST_F(GeocacheLOCTest, MissingElementsKeepTheNewCacheValues)
{
    CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
    ASSERT_TRUE(Read("<waypoint></waypoint>", cache));
    EXPECT_EQ("", U8(cache.m_strName));
    // A waypoint without a name element has the same ID as an empty code, so the expectation is
    // computed rather than written as a number.
    EXPECT_EQ(GeocacheCodeToId(_T("")), cache.GetCacheID());
    EXPECT_DOUBLE_EQ(0.0, cache.GetLatitude());
    EXPECT_DOUBLE_EQ(0.0, cache.GetLongitude());
    EXPECT_EQ(1, cache.m_nDifficulty);
    EXPECT_EQ(1, cache.m_nTerrain);
    EXPECT_EQ(-1, cache.m_nContainer);
    EXPECT_EQ(0, cache.GetCacheType());
    EXPECT_TRUE(cache.GetLinks().IsEmpty());
    EXPECT_TRUE(error.IsEmpty());
}

// Known container texts map to fixed codes. An unknown text such as "Bucket" gives -1, the same
// value a cache has when the element is missing, and the read still succeeds.
TEST_F(GeocacheLOCTest, ContainerTexts)
{
    struct Case
    {
        const char* pszText;
        int nExpected;
    } cases[] = {{"Small", 1}, {"Regular", 2}, {"Micro", 0}, {"Bucket", -1}};
    for (const Case& c : cases) {
        CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
        ASSERT_TRUE(Read(std::string("<waypoint><container>") + c.pszText + "</container></waypoint>", cache));
        EXPECT_EQ(c.nExpected, cache.m_nContainer) << c.pszText;
    }
}

// The link element itself decides whether a link is added, not its content: <link/> yields one
// entry with empty address and text.
TEST_F(GeocacheLOCTest, AnEmptyLinkStillGivesALink)
{
    CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
    ASSERT_TRUE(Read("<waypoint><link/></waypoint>", cache));
    ASSERT_EQ(1, cache.GetLinks().GetCount());
    EXPECT_EQ("", U8(cache.GetLinks().GetHead()->m_strHref));
    EXPECT_EQ("", U8(cache.GetLinks().GetHead()->m_strText));
    EXPECT_EQ("text/html", U8(cache.GetLinks().GetHead()->m_strType));
}

TEST_F(GeocacheLOCTest, OutOfRangePositionIsReportedAndTheReadStillSucceeds)
{
    CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
    // The import passes one error text through all its caches: earlier messages stay.
    error = _T("Earlier.");
    // Latitude and longitude are checked separately, so both messages appear, latitude first, each
    // on a new line after the text already there. The name is still read despite the bad position.
    ASSERT_TRUE(Read("<waypoint><name id=\"GC2\">X by Y</name><coord lat=\"91\" lon=\"200\"/></waypoint>", cache));
    EXPECT_EQ("Earlier.\r\n91.000000 is not a valid latitude.\r\n200.000000 is not a valid longitude.", U8(error));
    EXPECT_EQ("X", U8(cache.m_strName));

    CGeocache valid(0.0, 0.0, 1e25, 1e25, nullptr);
    // Without this the messages from the first read would still be in the shared text and the
    // check below would fail.
    error.Empty();
    // The limits themselves are valid: -90 is the lowest latitude and 180 the highest longitude.
    ASSERT_TRUE(Read("<waypoint><coord lat=\"-90\" lon=\"180\"/></waypoint>", valid));
    EXPECT_TRUE(error.IsEmpty()) << U8(error);
    EXPECT_DOUBLE_EQ(-90.0, valid.GetLatitude());
    EXPECT_DOUBLE_EQ(180.0, valid.GetLongitude());
}

TEST_F(GeocacheLOCTest, PartialElementsSetWhatTheyHold)
{
    CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
    // The name lacks its id, the coord its lon and the link its text. Each gap leaves just that
    // value at its default and doesn't stop the parts that are present from being stored.
    ASSERT_TRUE(Read("<waypoint><name>Tall Tree by Kim</name><coord lat=\"10.25\"/>"
                     "<link>https://example.org/c</link><terrain>2.5</terrain></waypoint>",
                     cache));
    EXPECT_EQ("Tall Tree", U8(cache.m_strName));
    EXPECT_EQ("Kim", U8(cache.m_strPlacedBy));
    EXPECT_EQ(GeocacheCodeToId(_T("")), cache.GetCacheID());
    EXPECT_DOUBLE_EQ(10.25, cache.GetLatitude());
    EXPECT_DOUBLE_EQ(0.0, cache.GetLongitude());
    EXPECT_EQ(1, cache.m_nDifficulty);
    // 2 * 2.5 - 1 = 4, while the difficulty, which has no element, keeps 1.
    EXPECT_EQ(4, cache.m_nTerrain);
    ASSERT_EQ(1, cache.GetLinks().GetCount());
    EXPECT_EQ("https://example.org/c", U8(cache.GetLinks().GetHead()->m_strHref));
    EXPECT_EQ("", U8(cache.GetLinks().GetHead()->m_strText));
    EXPECT_TRUE(error.IsEmpty());
}

TEST_F(GeocacheLOCTest, RatingsOffTheStarScaleLeaveTheCodes)
{
    // Each row: the difficulty and terrain texts of a file, and the codes read from them into a
    // cache whose codes were 3 before.
    struct Case
    {
        std::string difficulty;
        std::string terrain;
        int nDifficulty;
        int nTerrain;
    } cases[] = {
        {"1", "5", 1, 9},        {"2.5", "3", 4, 5},   {"1e83", "-1e83", 3, 3}, {"0", "5.5", 3, 3},
        {"1e308", "0.99", 3, 3}, {"nan", "inf", 3, 3}, {"-inf", "3.5", 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty + " " + c.terrain);
        CGeocache cache(0.0, 0.0, 1e25, 1e25, nullptr);
        // Starting from 3 instead of the default 1 separates "left alone" from "set to 1", which
        // the row with difficulty "1" expects.
        cache.m_nDifficulty = 3;
        cache.m_nTerrain = 3;
        ASSERT_TRUE(Read("<waypoint><difficulty>" + c.difficulty + "</difficulty><terrain>" + c.terrain +
                             "</terrain></waypoint>",
                         cache));
        // Only ratings from 1 to 5 stars are taken, and the two are judged independently: "-inf"
        // with "3.5" leaves the difficulty at 3 but sets the terrain to 2 * 3.5 - 1 = 6. The value
        // 0.99 is refused even though it lies close to one star, and huge or non-finite numbers
        // must not reach the conversion to int.
        EXPECT_EQ(c.nDifficulty, cache.m_nDifficulty);
        EXPECT_EQ(c.nTerrain, cache.m_nTerrain);
    }
}
