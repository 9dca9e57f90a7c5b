// A LOC file's waypoint element read into a plain waypoint: its texts, position and link,
// and the receiver's geocache symbol, name and comment rules.

#include "fileformats/DocumentReadSupport.h"

#include "foundation/XMLUtils.h"
#include "objects/WebLink.h"
#include "receivers/GPS.h"
#include "receivers/GPSReceiver.h"
#include "styles/SymbolRegistry.h"
#include "styles/SymbolTable.h"

namespace {

using namespace readtest;

// A driver whose names and comments are the first six letters in capitals.
class CShortNamesGPS : public CGPS
{
public:
    CShortNamesGPS() : CGPS(nullptr) {}
    void ConvertWaypointName(CString& strOut, const CString& strName) override { strOut = Short(strName); }
    // The added "!" shows which conversion a text went through, as the name and the comment come
    // from the same title in the test below.
    void ConvertComment(CString& strOut, const CString& strComment) override { strOut = Short(strComment) + _T("!"); }
    void ConvertTrackName(CString& strOut, const CString& strName) override { strOut = strName; }

private:
    // Left takes at most six letters, so a shorter text passes whole: "Walk" gives "WALK", while
    // the full title would give "WALK B".
    static CString Short(const CString& strText)
    {
        CString strOut = strText.Left(6);
        strOut.MakeUpper();
        return strOut;
    }
};

// Puts a symbol registry of its own and no receiver in place of the program-wide ones for the
// length of a test. Both setters return what was set before, which is kept so that TearDown can
// restore it.
class LOCWaypointTest : public DocumentReadTest
{
protected:
    void SetUp() override
    {
        DocumentReadTest::SetUp();
        pPreviousRegistry = SetSymbolRegistry(&registry);
        registry.SetGPSFamily(SYMBOL_FAMILY_GARMIN_NEWER);
        pPreviousReceiver = SetCurrentGPSReceiver(nullptr);
    }
    void TearDown() override
    {
        // Tests point the program at driver and receiver objects local to the test body, so these
        // pointers are taken away here before another test can use them.
        app.m_pGPS = nullptr;
        SetCurrentGPSReceiver(pPreviousReceiver);
        SetSymbolRegistry(pPreviousRegistry);
        DocumentReadTest::TearDown();
    }
    // Parses the element inside a loc root and hands the waypoint node to LoadLOC. LoadLOC is
    // expected to return true even for a bad position; trouble with the content shows in strError,
    // which the caller has to check. The function returns void because ASSERT_TRUE requires it.
    void Load(const std::string& element, CWaypoint& waypoint, CString& strError)
    {
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        ASSERT_TRUE(CXMLUtils::LoadXMLDocument(W("<loc>" + element + "</loc>"), CString(), pXml, pRoot, strError));
        EXPECT_TRUE(waypoint.LoadLOC(pRoot->selectSingleNode(_T("waypoint")), &doc, 0, strError));
    }

    CSymbolRegistry registry;
    CSymbolRegistry* pPreviousRegistry = nullptr;
    CGPSReceiver* pPreviousReceiver = nullptr;
    CWaypoint waypoint{0, 0, 1e25f, 1e25, -1, CString(), CString(), CString(), CString(), CString()};
};

const std::string kElement = "<waypoint><name id=\"GC1A2B3\">Walk by the river by Joe</name>"
                             "<coord lat=\"51.5\" lon=\"-0.125\"/><type>Geocache</type>"
                             "<link text=\"Cache Details\">http://example.org/GC1A2B3</link></waypoint>";

TEST_F(LOCWaypointTest, TheCacheTextsBecomeTheWaypoints)
{
    CString strError;
    Load(kElement, waypoint, strError);
    EXPECT_TRUE(strError.IsEmpty()) << U8(strError);
    // The description keeps the full title with the placer; the cut at " by " applies to the label
    // below.
    EXPECT_EQ(U8(waypoint.m_strDescription), "Walk by the river by Joe");
    EXPECT_EQ(U8(waypoint.m_strGPSName), "GC1A2B3");
    EXPECT_EQ(U8(waypoint.GetLabel()), "Walk\r\nGC1A2B3") << "the label ends at the first \" by \"";
    EXPECT_EQ(U8(waypoint.GetType()), "Geocache");
    EXPECT_DOUBLE_EQ(51.5, waypoint.GetLatitude());
    EXPECT_DOUBLE_EQ(-0.125, waypoint.GetLongitude());
    ASSERT_EQ(1, waypoint.GetLinks().GetCount());
    const CWebLink* pLink = waypoint.GetLinks().GetHead();
    EXPECT_EQ(U8(pLink->m_strHref), "http://example.org/GC1A2B3");
    EXPECT_EQ(U8(pLink->m_strText), "Cache Details");
    EXPECT_EQ(U8(pLink->m_strType), "text/html");
    // TearDown's counterpart, SetUp, has set the current receiver to null, so the symbol keeps the
    // -1 it had before the load.
    EXPECT_EQ(-1, waypoint.m_nSymbolIndex) << "no receiver, no geocache symbol";
}

TEST_F(LOCWaypointTest, TheReceiverGivesTheSymbolAndMayNameAfterTheTitle)
{
    CGPSReceiver receiver(SYMBOL_FAMILY_GARMIN_NEWER);
    // Symbol 108 is looked up in the receiver's symbol family and is expected to come out as
    // "Anchor". With source 1, name and comment are taken from the title, whereas the test above,
    // without a receiver, got the code as the name.
    receiver.SetGeocacheSymbol(108);
    receiver.SetGeocacheNameSource(1);
    receiver.SetGeocacheCommentSource(1);
    SetCurrentGPSReceiver(&receiver);
    CShortNamesGPS gps;
    app.m_pGPS = &gps;
    CString strError;
    Load(kElement, waypoint, strError);
    // The index is used on the symbol table in the next line, so a negative one has to stop the
    // test here.
    ASSERT_GE(waypoint.m_nSymbolIndex, 0);
    EXPECT_STREQ("Anchor", g_SymbolTable[waypoint.m_nSymbolIndex].pszName);
    // The driver was given "Walk", the title up to the first " by "; from the whole title its six
    // letters would have made "WALK B".
    EXPECT_EQ(U8(waypoint.m_strGPSName), "WALK");
    EXPECT_EQ(U8(waypoint.m_strGPSComment), "WALK!");
}

TEST_F(LOCWaypointTest, APositionOutOfRangeIsTold)
{
    CString strError;
    // Latitude 95 lies beyond 90 degrees while the longitude is valid, so the latitude alone
    // causes the message. Load still expects success, and the label is still built from the texts.
    Load("<waypoint><name id=\"GC1\">X</name><coord lat=\"95\" lon=\"2\"/></waypoint>", waypoint, strError);
    EXPECT_FALSE(strError.IsEmpty());
    EXPECT_EQ(U8(waypoint.GetLabel()), "X\r\nGC1");
}

} // namespace
