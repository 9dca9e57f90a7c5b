// The GPX elements of waypoints: positions, names in save and send mode, geocache codes,
// when the extensions block is written and what it holds, failures, and GPX 1.0.

#include "fileformats/WaypointGPXWriter.h"
#include "common/ObjectDoubles.h"
#include "common/XmlWriterFixture.h"
#include "foundation/MathConstants.h"
#include "geocaches/Geocache.h"
#include "objects/Waypoint.h"

#include <gtest/gtest.h>

#include <memory>

using namespace MSXML2;

namespace {

class WaypointGPXWriterTest : public ::testing::Test, protected XmlWriterFixture
{
protected:
    void SetUp() override { StartDocument(); }

    // Elevation and time start as not recorded and the texts other than label and GPS name are
    // empty, so further elements in the output come from what a test sets itself.
    static std::unique_ptr<CWaypoint> Waypoint(double dLat = 47.0, double dLon = 8.0, const CString& strLabel = {},
                                               const CString& strGPSName = {})
    {
        return std::make_unique<CWaypoint>(dLat, dLon, static_cast<float>(kNoValue), kNoValue, -1, CString(), strLabel,
                                           CString(), strGPSName, CString());
    }
    // Makes no check of its own, so tests of failing exports can use it: they get the null element
    // and can still read the document and the error afterwards.
    IXMLDOMElementPtr Store(const CWaypoint& w, bool bSend = false, int nKind = WAYPOINT_ELEMENT_WPT)
    {
        StartDocument();
        error.Empty();
        return writer.StoreGPX(w, xml, parent, CString(), CString(), &doc, &mask, nKind, bSend, error);
    }
    std::string Stored(const CWaypoint& w, bool bSend = false)
    {
        IXMLDOMElementPtr p = Store(w, bSend);
        EXPECT_TRUE(p) << U8(error);
        return Xml();
    }
    static bool Has(const std::string& xml, const std::string& part) { return xml.find(part) != std::string::npos; }

    CGPXWaypointWriter writer;
    CTerraDoc doc;
};

TEST_F(WaypointGPXWriterTest, PlainWaypointHasEightDecimalsAndNoEmptyParts)
{
    auto w = Waypoint(47.0, 8.0, CString(), _T("TOP"));
    const std::string out = Stored(*w);
    EXPECT_TRUE(Has(out, "<wpt lat=\"47.00000000\" lon=\"8.00000000\">")) << out;
    EXPECT_TRUE(Has(out, "<name>TOP</name>")) << out;
    // The names are searched without their closing bracket, so an element carrying attributes
    // would be found too.
    for (const char* absent : {"<ele", "<time", "<cmt", "<desc", "<sym", "<type", "<extensions"})
        EXPECT_FALSE(Has(out, absent)) << absent << " in " << out;
    EXPECT_TRUE(mask & GPX_NS_GPX11);

    // 412.25 and the half second are exact in binary, so the expected decimals do not depend on
    // rounding.
    w->m_fElevation = 412.25f;
    w->m_dCreatedTime = 1600000000.5;
    const std::string timed = Stored(*w);
    EXPECT_TRUE(Has(timed, "<ele>412.250</ele>")) << timed;
    EXPECT_TRUE(Has(timed, "<time>2020-09-13T12:26:40.500Z</time>")) << timed;
}

TEST_F(WaypointGPXWriterTest, RoutePointDiffersOnlyInTheElementName)
{
    auto w = Waypoint(46.5, 7.25, _T("Hut"), _T("HUT"));
    w->m_strDescription = _T("Up & over");
    Store(*w);
    // The text has to be copied before the second export, which starts a new document.
    std::string wpt = Xml();
    Store(*w, false, WAYPOINT_ELEMENT_RTEPT);
    std::string rtept = Xml();
    // Searching backwards from position 0 can match just at the start, so this tests the prefix.
    // It is fatal because the replacements below need the tag to be there.
    ASSERT_EQ(rtept.rfind("<p><rtept ", 0), 0u) << rtept;
    // The first hit is the opening tag and the last the closing one. Once both are renamed, the
    // two texts must match exactly, including the escaped ampersand.
    rtept.replace(rtept.find("rtept"), 5, "wpt");
    rtept.replace(rtept.rfind("rtept"), 5, "wpt");
    EXPECT_EQ(rtept, wpt);
}

TEST_F(WaypointGPXWriterTest, OutOfRangeLatitudeIsWrittenButFailsTheWaypoint)
{
    auto w = Waypoint(95.0, 8.0, _T("North"));
    EXPECT_FALSE(Store(*w));
    // Unlike a failed track, which is taken out of its parent, the failed waypoint's element stays
    // in the document with the bad value.
    EXPECT_TRUE(Has(Xml(), "lat=\"95.00000000\"")) << Xml();
    EXPECT_EQ(U8(error), "The waypoint \"North\" could not be converted to GPX.  95.000000 is not a valid latitude.");
}

TEST_F(WaypointGPXWriterTest, NamesInSendModeAndGeocacheCodes)
{
    auto unnamed = Waypoint();
    const std::string sent = Stored(*unnamed, true);
    const size_t at = sent.find("<name>WPT ");
    ASSERT_NE(at, std::string::npos) << sent;
    // The searched text is 10 characters long, so this index is the first character after the
    // prefix, which must be a hexadecimal digit. The cast is needed because isxdigit is undefined
    // for negative char values.
    EXPECT_TRUE(isxdigit(static_cast<unsigned char>(sent[at + 10])));
    EXPECT_FALSE(Has(Stored(*unnamed), "<name>")) << "a save invents no name";

    auto labelled = Waypoint(47.0, 8.0, _T("Bridge"));
    EXPECT_TRUE(Has(Stored(*labelled, true), "<name>Bridge</name>"));

    CGeocache cache(47.0, 8.0, kNoValue, kNoValue, nullptr);
    // The code is GC followed by the id in hexadecimal: 1000 is 3 * 256 + 14 * 16 + 8, hence 3E8.
    cache.m_nCacheId = 1000;
    for (bool bSend : {false, true}) {
        const std::string out = Stored(cache, bSend);
        EXPECT_TRUE(Has(out, "<name>GC3E8</name>")) << out;
        EXPECT_TRUE(Has(out, "<extensions>")) << "a geocache always has its block";
    }
    // The exports worked out the code for the output alone and did not store it in the geocache.
    EXPECT_TRUE(cache.m_strGPSName.IsEmpty());
}

TEST_F(WaypointGPXWriterTest, ExtensionsBlockAndItsContents)
{
    // Each case changes a fresh waypoint through its setUp function, then lists text that must and
    // must not appear in the export.
    struct Case
    {
        const char* name;
        std::function<void(CWaypoint&)> setUp;
        bool bSend;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Two Garmin extensions carry the same address and display mode, each declaring its prefix on
    // its own element. The address case expects both.
    const std::string gpxx =
        "<gpxx:WaypointExtension xmlns:gpxx=\"" + U8(GetXMLNamespaceURI(GPX_NS_GARMIN_GPXX)) + "\">";
    const std::string wptx1 =
        "<wptx1:WaypointExtension xmlns:wptx1=\"" + U8(GetXMLNamespaceURI(GPX_NS_GARMIN_WAYPOINT)) + "\">";
    const Case cases[] = {
        {"nothing to say", [](CWaypoint&) {}, false, {}, {"<extensions"}},
        {"street address only",
         [](CWaypoint& w) { w.m_strAddress = _T("1 High St"); },
         false,
         {gpxx, wptx1, "<gpxx:Address>\r\n<gpxx:StreetAddress>1 High St</gpxx:StreetAddress>",
          "<wptx1:Address>\r\n<wptx1:StreetAddress>1 High St</wptx1:StreetAddress>"},
         {"City", "DisplayMode", "Proximity"}},
        {"display mode symbol only",
         [](CWaypoint& w) { w.m_nDisplayOnGPS = DISPLAY_SYMBOL_ONLY; },
         false,
         {"<gpxx:DisplayMode>SymbolOnly</gpxx:DisplayMode>", "<wptx1:DisplayMode>SymbolOnly</wptx1:DisplayMode>"},
         {"Address"}},
        {"proximity in metres and a depth",
         [](CWaypoint& w) {
             // Proximity is stored as metres divided by 6366707.019, here about 0.0000157, and the
             // writer has to multiply by the same factor to get back to 100.000.
             w.m_dProximity = 100.0 / 6366707.019;
             // Depth is rounded to two decimals, so 3.456 becomes 3.46.
             w.m_dDepth = 3.456;
         },
         false,
         {"<gpxx:Proximity>100.000</gpxx:Proximity>", "<gpxx:Depth>3.46</gpxx:Depth>"},
         {"Temperature"}},
        {"label without a style",
         [](CWaypoint& w) { w.SetLabel(_T("Gate")); },
         false,
         {"<label" + Ns(GPX_NS_OVERLAY) + ">", "<label_text>Gate</label_text>"},
         {"<point"}},
        {"label at its own position",
         [](CWaypoint& w) {
             w.SetLabel(_T("Gate"));
             // The point element appears when the label has coordinates of its own; the case
             // before sets none and expects it to be missing.
             w.m_dLabelLatitude = 47.5;
             w.m_dLabelLongitude = 8.5;
         },
         false,
         {"<point lat=\"47.50000000\" lon=\"8.50000000\"/>"},
         {}},
        {"extra attributes, the empty one skipped",
         [](CWaypoint& w) {
             w.m_attributes.SetAt(_T("colour"), _T("red"));
             // An attribute with an empty value gets no Data element, so not even its name may
             // show up. The next case shows that the ExtendedData wrapper is still written when no
             // attribute has a value.
             w.m_attributes.SetAt(_T("empty"), _T(""));
         },
         false,
         {"<ExtendedData" + Ns(GPX_NS_PRIVATE) + ">", "<Data name=\"colour\">\r\n<value>red</value>"},
         {"empty"}},
        {"only an empty attribute",
         [](CWaypoint& w) { w.m_attributes.SetAt(_T("empty"), _T("")); },
         false,
         {"<ExtendedData"},
         {"<Data"}},
        {"modification time",
         [](CWaypoint& w) { w.SetModifiedTime(1600000000.0); },
         false,
         {"<time" + Ns(GPX_NS_MODIFIED) + ">2020-09-13T12:26:40Z</time>"},
         {}},
        {"send mode leaves out time, label and data",
         [](CWaypoint& w) {
             // Searching for the bare date makes sure the modification time appears nowhere in
             // what is sent, while the extensions block itself remains.
             w.SetModifiedTime(1600000000.0);
             // The absent list names the label element and not the text Gate, since send mode uses
             // the label as the waypoint's name.
             w.SetLabel(_T("Gate"));
             w.m_attributes.SetAt(_T("colour"), _T("red"));
         },
         true,
         {"<extensions"},
         {"label", "ExtendedData", "2020-09-13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new waypoint per case keeps one case's settings out of the next.
        auto w = Waypoint();
        c.setUp(*w);
        const std::string out = Stored(*w, c.bSend);
        for (const std::string& part : c.present)
            EXPECT_TRUE(Has(out, part)) << part << " missing in " << out;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Has(out, part)) << part << " found in " << out;
    }
}

TEST_F(WaypointGPXWriterTest, PhotoIdWithoutAPhotoIsSkipped)
{
    auto w = Waypoint();
    // The document has no photo for this id. The reference must be passed over without a link and
    // without failing the export, which Stored checks.
    w->ChangePhotoReferences().push_back(123456);
    const std::string out = Stored(*w);
    EXPECT_FALSE(Has(out, "<link")) << out;
}

TEST_F(WaypointGPXWriterTest, Gpx10WritesTheFirstLinkAndNoExtensions)
{
    auto w = Waypoint(47.0, 8.0, _T("Gate"), _T("GATE"));
    // GPX 1.0 holds a single link as url and urlname, so the later ones must be dropped.
    w->AddLink(new CWebLink(_T("http://a.example/one"), _T("One")));
    w->AddLink(new CWebLink(_T("http://a.example/two"), _T("Two")));
    w->AddLink(new CWebLink(_T("http://a.example/three"), _T("Three")));
    w->m_strAddress = _T("1 High St");
    w->SetModifiedTime(1600000000.0);
    IXMLDOMElementPtr p =
        writer.StoreGPX10(*w, xml, parent, CString(), CString(), &doc, &mask, WAYPOINT_ELEMENT_WPT, error);
    ASSERT_TRUE(p) << U8(error);
    const std::string out = Xml();
    EXPECT_TRUE(Has(out, "<url>http://a.example/one</url>")) << out;
    EXPECT_TRUE(Has(out, "<urlname>One</urlname>")) << out;
    EXPECT_FALSE(Has(out, "two")) << out;
    EXPECT_FALSE(Has(out, "extensions")) << out;
    EXPECT_FALSE(Has(out, "Address")) << out;
    // The mask tells which GPX version was written. No 1.1 export runs in this test, so that bit
    // must stay clear.
    EXPECT_TRUE(mask & GPX_NS_GPX10);
    EXPECT_FALSE(mask & GPX_NS_GPX11);

    // A longitude beyond 180 degrees fails the export. Just the start of the message is compared,
    // which leaves the wording of the reason open.
    auto bad = Waypoint(47.0, 200.0, _T("East"));
    EXPECT_FALSE(writer.StoreGPX10(*bad, xml, parent, CString(), CString(), &doc, &mask, WAYPOINT_ELEMENT_WPT, error));
    EXPECT_EQ(U8(error).rfind("The waypoint \"East\" could not be converted to GPX.", 0), 0u) << U8(error);
}

TEST_F(WaypointGPXWriterTest, WaypointsReachTheInstalledWriter)
{
    auto w = Waypoint(47.0, 8.0, CString(), _T("VIA"));
    // Goes through the waypoint's own method and does not touch the fixture's writer, so it fails
    // if waypoints are not connected to a working one.
    IXMLDOMElementPtr p =
        w->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, WAYPOINT_ELEMENT_WPT, false, error);
    ASSERT_TRUE(p) << U8(error);
    EXPECT_TRUE(Has(Xml(), "<name>VIA</name>"));
}

} // namespace
