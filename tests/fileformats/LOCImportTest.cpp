// LOC files: every waypoint element below the root becomes a geocache with its title,
// placer, code, position and link, all stamped with the time of the import; a file of
// another root reads nothing.

#include "afx/AfxConv.h"
#include "common/DatumFixtures.h"
#include "document/TerraDoc.h"
#include "foundation/XMLUtils.h"
#include "geocaches/Geocache.h"
#include "geodesy/GeocacheCodes.h"
#include "geodesy/TimeUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using GeocacheList = CTypedPtrList<CPtrList, CGeocache*>;

// Result of one import together with the geocaches it made. The list holds bare pointers and does
// not delete them, so this struct owns them and frees them when the test ends, also after a failed
// ASSERT.
struct Imported
{
    bool bResult = false;
    CString strError;
    GeocacheList geocaches;
    ~Imported()
    {
        while (!geocaches.IsEmpty())
            delete geocaches.RemoveHead();
    }
};

// Results go through a parameter because ASSERT_TRUE needs a function returning void. If the XML
// does not parse, only this function is left, and bResult stays false for the caller to notice.
// ImportLOC gets no document here; it fills the caller's list.
void Import(const std::string& xml, Imported& out)
{
    MSXML2::IXMLDOMDocument2Ptr pXml;
    MSXML2::IXMLDOMElementPtr pRoot;
    CString strError;
    ASSERT_TRUE(CXMLUtils::LoadXMLDocument(AfxUtf8ToString(xml), CString(), pXml, pRoot, strError))
        << AfxStringToUtf8(strError);
    out.bResult = CTerraDoc::ImportLOC(nullptr, pXml, out.geocaches, out.strError);
}

TEST(LOCImport, EveryWaypointBecomesAGeocacheStampedWithTheImportTime)
{
    // Taken before the import, so the stamp must be equal or later.
    const double dBefore = GetCurrentUnixTime();
    Imported out;
    Import("<?xml version=\"1.0\"?><loc version=\"1.0\" src=\"Geocaching\">"
           "<waypoint><name id=\"GC1A2B3\"><![CDATA[Walk by the river by Joe]]></name>"
           "<coord lat=\"51.5\" lon=\"-0.125\"/><type>Geocache</type>"
           "<link text=\"Cache Details\">http://www.geocaching.com/seek/cache_details.aspx?wp=GC1A2B3</link>"
           "<difficulty>1.5</difficulty><terrain>5</terrain><container>2</container></waypoint>"
           "<group><waypoint><name id=\"GC12\">Hidden</name></waypoint></group></loc>",
           out);
    ASSERT_TRUE(out.bResult) << AfxStringToUtf8(out.strError);
    // An ASSERT, since GetHead and GetTail below need a filled list.
    ASSERT_EQ(out.geocaches.GetCount(), 2) << "a nested waypoint counts too";

    const CGeocache& first = *out.geocaches.GetHead();
    // The title is split at its last " by ": "Walk by the river by Joe" gives "Walk by the river"
    // and "Joe". A split at the first one would give "Walk".
    EXPECT_EQ(AfxStringToUtf8(first.m_strName), "Walk by the river");
    EXPECT_EQ(AfxStringToUtf8(first.m_strPlacedBy), "Joe");
    EXPECT_EQ(first.m_nCacheId, GeocacheCodeToId(_T("GC1A2B3")));
    EXPECT_DOUBLE_EQ(first.GetLatitude(), 51.5);
    EXPECT_DOUBLE_EQ(first.GetLongitude(), -0.125);
    // Both ratings fit twice the value less one, which turns half steps into whole numbers: 2 x
    // 1.5 - 1 = 2 here, and 2 x 5 - 1 = 9 for the terrain below.
    EXPECT_EQ(first.m_nDifficulty, 2);
    EXPECT_EQ(first.m_nTerrain, 9);
    ASSERT_EQ(first.GetLinks().GetCount(), 1);
    EXPECT_EQ(AfxStringToUtf8(first.GetLinks().GetHead()->m_strText), "Cache Details");
    EXPECT_GE(first.m_dLastPocketQueryDate, dBefore);

    const CGeocache& second = *out.geocaches.GetTail();
    EXPECT_EQ(AfxStringToUtf8(second.m_strName), "Hidden");
    EXPECT_DOUBLE_EQ(second.GetLatitude(), 0.0) << "without coord the position stays 0, 0";
    // Exact equality holds only if one time value is shared; reading the clock again for the
    // second geocache could give a slightly later one.
    EXPECT_EQ(second.m_dLastPocketQueryDate, first.m_dLastPocketQueryDate) << "one time for the whole file";
}

TEST(LOCImport, AnotherRootIsNotALocFile)
{
    Imported out;
    // The document does contain a waypoint element, so the refusal must come from the root's name
    // and not from a lack of waypoints.
    Import("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"><waypoint/></gpx>", out);
    EXPECT_FALSE(out.bResult);
    EXPECT_EQ(AfxStringToUtf8(out.strError),
              "This is not a Geocaching LOC file.  Could not find <loc> at the beginning of the file.");
    EXPECT_EQ(out.geocaches.GetCount(), 0);
}

} // namespace
