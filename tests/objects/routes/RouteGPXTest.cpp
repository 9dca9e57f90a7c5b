/*
 * Checks the XML that a route writes as GPX 1.1 and GPX 1.0, and what it leaves behind when
 * writing fails. A stub waypoint writer takes the place of the current one for the length of each
 * test, so the expected texts depend on the route's own code and not on how waypoints are written.
 * Each test builds a route in a document, stores it under a bare gpx element and compares the
 * serialized element, the error text or the mask of used namespaces. Labels of the points steer
 * the stub into success, a reported error or an exception.
 */
#include "RouteTestSupport.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLElementWriter.h"
#include "foundation/XMLUtils.h"
#include "objects/WaypointGPX.h"

using namespace MSXML2;

namespace {
// The leading blank lets the declaration follow an element name directly, as in "<time" +
// Xmlns(...) + ">".
std::string Xmlns(DWORD dwBit)
{
    return " xmlns=\"" + U8(GetXMLNamespaceURI(dwBit)) + "\"";
}

// Writes a route point as its label only; a waypoint labelled "bad" cannot be written.
class CLabelPointWriter : public CWaypointGPXWriter
{
public:
    IXMLDOMElementPtr StoreGPX(const CWaypoint& w, IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent,
                               const CString& strFolder, const CString& strUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                               int nKind, bool bSend, CString& strError) override
    {
        // The DOM form is the streaming form run on a writer that builds nodes under pParent. A
        // false result becomes a null element pointer, which is how the caller sees the failure.
        CXMLDomElementWriter out(pXmlDoc, pParent);
        return WriteGPX(w, out, strFolder, strUrl, pDoc, pdwNamespaces, nKind, bSend, strError) ? out.GetFirstElement()
                                                                                                : IXMLDOMElementPtr();
    }
    IXMLDOMElementPtr StoreGPX10(const CWaypoint& w, IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent,
                                 const CString& strFolder, const CString& strUrl, CTerraDoc* pDoc, DWORD* pdwNamespaces,
                                 int nKind, CString& strError) override
    {
        CXMLDomElementWriter out(pXmlDoc, pParent);
        return WriteGPX10(w, out, strFolder, strUrl, pDoc, pdwNamespaces, nKind, strError) ? out.GetFirstElement()
                                                                                           : IXMLDOMElementPtr();
    }
    bool WriteGPX(const CWaypoint& w, CXMLElementWriter& out, const CString&, const CString&, CTerraDoc*,
                  DWORD* pdwNamespaces, int nKind, bool, CString& strError) override
    {
        return Write(w, out, pdwNamespaces, nKind, GPX_NS_GPX11, strError);
    }
    bool WriteGPX10(const CWaypoint& w, CXMLElementWriter& out, const CString&, const CString&, CTerraDoc*,
                    DWORD* pdwNamespaces, int nKind, CString& strError) override
    {
        return Write(w, out, pdwNamespaces, nKind, GPX_NS_GPX10, strError);
    }

private:
    // Both GPX versions end here and differ in nothing but the namespace bit passed on with each
    // element.
    static bool Write(const CWaypoint& w, CXMLElementWriter& out, DWORD* pdwNamespaces, int nKind, DWORD dwNamespace,
                      CString& strError)
    {
        // Both failure labels are tested before BeginElement, so the stub never leaves an open
        // element of its own. Whatever is left in the parent after a failure therefore comes from
        // the route's code.
        if (w.GetLabel() == _T("bad")) {
            strError = _T("Bad point.");
            return false;
        }
        if (w.GetLabel() == _T("throws"))
            AfxThrowNotSupportedException();
        out.BeginElement(pdwNamespaces, dwNamespace, nKind == WAYPOINT_ELEMENT_RTEPT ? _T("rtept") : _T("wpt"));
        out.AddElementString(pdwNamespaces, dwNamespace, _T("name"), w.GetLabel());
        out.EndElement();
        return true;
    }
};

class RouteGPXTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installed pointer refers to a member of this fixture, so TearDown has to put the
        // previous writer back before the fixture is destroyed. The swap comes before the
        // assertion, so that previous is already set if that fails.
        previous = SetWaypointGPXWriter(&writer);
        CString strError;
        xml = CXMLUtils::CreateDOMDocument(strError);
        ASSERT_TRUE(xml);
        // The element is not appended to the document; the tests read nothing but its own XML.
        parent = xml->createElement(u"gpx");
    }
    void TearDown() override { SetWaypointGPXWriter(previous); }
    std::string Xml() { return AfxStringToUtf8(parent->Getxml().View()); }

    // The first point can be written, so with "bad" or "throws" as the second label the failure
    // comes when one rtept has already been produced. The ampersand in the description exercises
    // escaping.
    CRoute* TwoPointRoute(const CString& strSecond = _T("B"))
    {
        CRoute* route = AddTestRoute(doc, _T("Ridge"), _T("Top"));
        route->SetStr(nullptr, 0, COLUMN_DESCRIPTION, _T("Up & over"));
        route->SetStr(nullptr, 0, COLUMN_TYPE, _T("Hike"));
        route->AddWaypoint(&doc, 0, AddTestWaypoint(doc, _T("A"), 45, 7));
        route->AddWaypoint(&doc, 0, AddTestWaypoint(doc, strSecond, 45.01, 7));
        return route;
    }

    CLabelPointWriter writer;
    CWaypointGPXWriter* previous = nullptr;
    CTerraDoc doc;
    IXMLDOMDocument2Ptr xml;
    IXMLDOMElementPtr parent;
    // Passed to the store calls by address; they add the bit of each namespace they use.
    DWORD mask = 0;
    CString error;
};
} // namespace

TEST_F(RouteGPXTest, GPX11ElementOrderWithLinksExtensionsAndPoints)
{
    CRoute* route = TwoPointRoute();
    route->AddWebLink(nullptr, 0, new CWebLink(_T("http://example.org/a"), _T("first")));
    // This link has no text, so its element is expected without a text child.
    route->AddWebLink(nullptr, 0, new CWebLink(_T("http://example.org/b")));
    // One day of 86400 seconds plus half a second after the start of 1970 gives
    // 1970-01-02T00:00:00.500Z.
    route->SetModifiedTime(86400.5);
    ASSERT_TRUE(route->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, false, error));
    // The order of the children is part of the check: name, desc, links, type, extensions, then
    // the points. The label "Top" is not a child of rte itself but sits in the extensions under
    // the overlay namespace.
    EXPECT_EQ("<gpx><rte>\r\n"
              "<name>Ridge</name>\r\n"
              "<desc>Up &amp; over</desc>\r\n"
              "<link href=\"http://example.org/a\">\r\n<text>first</text>\r\n</link>\r\n"
              "<link href=\"http://example.org/b\">\r\n</link>\r\n"
              "<type>Hike</type>\r\n"
              "<extensions>\r\n"
              "<time" +
                  Xmlns(GPX_NS_MODIFIED) +
                  ">1970-01-02T00:00:00.500Z</time>\r\n"
                  "<label" +
                  Xmlns(GPX_NS_OVERLAY) +
                  ">\r\n<label_text>Top</label_text>\r\n</label>\r\n"
                  "</extensions>\r\n"
                  "<rtept>\r\n<name>A</name>\r\n</rtept>\r\n"
                  "<rtept>\r\n<name>B</name>\r\n</rtept>\r\n"
                  "</rte>\r\n</gpx>",
              Xml());
    EXPECT_EQ(GPX_NS_GPX11 | GPX_NS_MODIFIED | GPX_NS_OVERLAY, mask);
}

TEST_F(RouteGPXTest, GPX10WritesTheFirstLinkOnlyAndNoExtensions)
{
    CRoute* route = TwoPointRoute();
    route->AddWebLink(nullptr, 0, new CWebLink(_T("http://example.org/a"), _T("first")));
    route->AddWebLink(nullptr, 0, new CWebLink(_T("http://example.org/b")));
    ASSERT_TRUE(route->StoreGPX10(xml, parent, CString(), CString(), &doc, &mask, error));
    // The type "Hike" and the label "Top" are set on this route too, yet neither appears in the
    // 1.0 form.
    EXPECT_EQ("<gpx><rte>\r\n"
              "<name>Ridge</name>\r\n"
              "<desc>Up &amp; over</desc>\r\n"
              "<url>http://example.org/a</url>\r\n"
              "<urlname>first</urlname>\r\n"
              "<rtept>\r\n<name>A</name>\r\n</rtept>\r\n"
              "<rtept>\r\n<name>B</name>\r\n</rtept>\r\n"
              "</rte>\r\n</gpx>",
              Xml());
    EXPECT_EQ(GPX_NS_GPX10, mask);
}

TEST_F(RouteGPXTest, ANamelessRouteIsNamedOnlyForAReceiver)
{
    CRoute* route = AddTestRoute(doc);
    ASSERT_TRUE(route->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, false, error));
    EXPECT_EQ(std::string::npos, Xml().find("<name>"));
    // The parent still holds the rte of the first call, but that one has no name, so the search
    // below can match the second one alone.
    ASSERT_TRUE(route->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, true, error));
    const std::string text = Xml();
    const size_t at = text.find("<name>RTE ");
    ASSERT_NE(std::string::npos, at);
    // "<name>RTE " is 10 characters long, so the tag starts at at + 10 and its length is the
    // position of the closing element less at and those 10.
    const std::string tag = text.substr(at + 10, text.find("</name>", at) - at - 10);
    EXPECT_FALSE(tag.empty());
    EXPECT_EQ(std::string::npos, tag.find_first_not_of("0123456789ABCDEF")) << tag;

    CRoute* labelled = AddTestRoute(doc, CString(), _T("Loop"));
    ASSERT_TRUE(labelled->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, true, error));
    EXPECT_NE(std::string::npos, Xml().find("<name>Loop</name>"));
    // The extensions are there even with nothing but the label writer's element.
    EXPECT_NE(std::string::npos, Xml().find("<extensions>\r\n<label"));
}

TEST_F(RouteGPXTest, AWaypointThatCannotBeWrittenFailsTheRoute)
{
    CRoute* route = TwoPointRoute(_T("bad"));
    EXPECT_FALSE(route->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, false, error));
    // The message quotes the label "Top" rather than the name "Ridge", and ends with the text the
    // point writer put in strError.
    EXPECT_EQ("Some of the waypoints in the route \"Top\" could not be converted to GPX.  Bad point.", U8(error));
    // Emptied so that the second comparison cannot pass on the message of the first call.
    error.Empty();
    EXPECT_FALSE(route->StoreGPX10(xml, parent, CString(), CString(), &doc, &mask, error));
    EXPECT_EQ("Some of the waypoints in the route \"Top\" could not be converted to GPX.  Bad point.", U8(error));
}

// A caller that goes on writing after a failed route must not save a half-built rte.
TEST_F(RouteGPXTest, AFailedRouteLeavesNothingInTheParent)
{
    // An element written earlier shows that a failed route takes away its own output and nothing
    // else.
    CXMLUtils::AddElementString(xml, parent, &mask, GPX_NS_GPX11, _T("name"), _T("before"));
    const std::string before = Xml();
    // "bad" makes the point writer return false, "throws" makes it raise an MFC exception. In both
    // cases the route must return a null pointer with an error text, and the exception must not
    // reach the caller.
    for (const char16_t* pszPoint : {u"bad", u"throws"}) {
        CRoute* route = TwoPointRoute(pszPoint);
        for (bool bGPX10 : {false, true}) {
            error.Empty();
            const bool bWritten =
                bGPX10 ? bool(route->StoreGPX10(xml, parent, CString(), CString(), &doc, &mask, error))
                       : bool(route->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, false, error));
            EXPECT_FALSE(bWritten) << U8(CString(pszPoint)) << bGPX10;
            EXPECT_FALSE(error.IsEmpty());
            // The same parent serves all four attempts, so leftovers of an earlier one would show
            // up here as well.
            EXPECT_EQ(Xml(), before) << U8(CString(pszPoint)) << bGPX10;
        }
    }
}

TEST_F(RouteGPXTest, TheLabelPointOfAnOpenRouteIsAtItsLabelDistance)
{
    CRoute* route = TwoPointRoute();
    // A and B lie on the meridian 7 at latitudes 45 and 45.01. Half of the distance to B is
    // therefore latitude 45.005, written with eight decimals.
    route->m_dLabelDistance = route->GetLeg(1)->GetCumulativeDistance() / 2;
    ASSERT_TRUE(route->StoreGPX(xml, parent, CString(), CString(), &doc, &mask, false, error));
    EXPECT_NE(std::string::npos, Xml().find("<point lat=\"45.00500000\" lon=\"7.00000000\"/>")) << Xml();
}
