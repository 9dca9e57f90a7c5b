// The KML placemark of a waypoint: the whole element for a small waypoint, which texts make
// its name and description, the optional parts, the style ids and failures.

#include "common/XmlWriterFixture.h"
#include "document/TerraDoc.h"
#include "foundation/MathConstants.h"
#include "foundation/RecordedReports.h"
#include "geodesy/values/ValuesTestSupport.h"
#include "objects/Waypoint.h"
#include "styles/WaypointStyle.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

using namespace MSXML2;

namespace {

// Each test builds a waypoint, stores it through Store and then reads the result as the whole XML
// with Xml() or as one child of the placemark with Text(). The settings below are held for the
// life of the fixture, because the readable distances and bearings depend on them.
class WaypointKMLTest : public ::testing::Test, protected XmlWriterFixture
{
protected:
    void SetUp() override { StartDocument(); }

    // Elevation starts as kNoValue and the symbol as -1, so a test sets just the parts it wants to
    // see in the output.
    static std::unique_ptr<CWaypoint> Waypoint(double dLat, double dLon, const CString& strLabel,
                                               const CString& strGPSName)
    {
        return std::make_unique<CWaypoint>(dLat, dLon, static_cast<float>(kNoValue), kNoValue, -1, CString(), strLabel,
                                           CString(), strGPSName, CString());
    }
    // Starts a new document and clears mask and error first, so a test can store the same waypoint
    // several times and check for absent parts without seeing output of an earlier call.
    bool Store(CWaypoint& w, std::initializer_list<int> columnIds, bool bTimeStamp = false, double dRefLat = 0.0,
               double dRefLon = 0.0, const CWaypointStyle* pStyle = nullptr)
    {
        StartDocument();
        mask = 0;
        error.Empty();
        CArray<int, int> columns;
        for (int nColumn : columnIds)
            columns.Add(nColumn);
        return w.StoreKML(xml, parent, &doc, columns, bTimeStamp, dRefLat, dRefLon, pStyle, &mask, error);
    }
    // The text of the placemark's first element of that name; "(none)" when there is none.
    std::string Text(LPCTSTR lpszName)
    {
        // A failed store leaves the parent empty. The null placemark then gives a null first
        // child, the loop does not run and the answer is "(none)".
        IXMLDOMNodePtr pPlacemark = parent->GetfirstChild();
        for (IXMLDOMNodePtr p = pPlacemark ? pPlacemark->GetfirstChild() : IXMLDOMNodePtr(); p;
             p = p->GetnextSibling()) {
            // Only direct children of the placemark are compared, so a longitude inside LookAt is
            // not found. The text comes back with the XML escaping undone, one level less than in
            // Xml().
            if (CString(p->GetnodeName().View()) == lpszName)
                return U8(CString(p->Gettext().View()));
        }
        return "(none)";
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // With these five values a distance reads "1112 m" and a bearing "0.0° True", whatever the
    // machine's own settings are.
    ScopedDecimalSymbol decimal{u"."};
    ScopedSetting distanceUnit{_T("Units"), _T("Distance"), 4};
    ScopedSetting bearingStyle{_T("Units"), _T("Bearing"), 0};
    ScopedSetting bearingNorth{_T("Units"), _T("Magnetic"), 0};
    ScopedSetting bearingDecimals{_T("Precision"), _T("Bearing"), 1};
    CTerraDoc doc;
};

TEST_F(WaypointKMLTest, SmallWaypointAsAWholePlacemark)
{
    auto w = Waypoint(46.5, 7.25, _T("Hut"), _T("HUT"));
    w->m_strDescription = _T("Up & over");
    w->m_strGPSComment = _T("stove");
    w->SetType(_T("Mountain Hut"));
    w->m_fElevation = 2140.5f;
    // Seconds since the start of 1970 in UTC: 1600000000 is 2020-09-13T12:26:40Z, the time
    // expected in TimeStamp.
    w->m_dCreatedTime = 1600000000.0;
    w->AddLink(new CWebLink(_T("http://example.org/hut"), _T("Hut page")));
    CWaypointStyle style;

    ASSERT_TRUE(
        Store(*w, {COLUMN_LABEL, COLUMN_NAME, COLUMN_DESCRIPTION, COLUMN_TYPE, COLUMN_COMMENT}, true, 0.0, 0.0, &style))
        << U8(error);
    // The order of the elements matters, since the KML schema fixes it as a sequence. Five columns
    // give three Data entries, because label and description are already the name and description
    // elements. The link's text is its address, not its title "Hut page". Point takes longitude
    // before latitude and no altitude, although the waypoint has an elevation.
    const std::string expected =
        "<p><Placemark xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
        "<name>Hut</name>\r\n"
        "<description>Up &amp; over&lt;br /&gt;&lt;a href=\"http://example.org/hut\"&gt;http://example.org/hut"
        "&lt;/a&gt;\r\n</description>\r\n"
        "<LookAt>\r\n<longitude>7.25000000</longitude>\r\n<latitude>46.50000000</latitude>\r\n"
        "<altitude>2140.500</altitude>\r\n<range>200.000</range>\r\n<altitudeMode>absolute</altitudeMode>\r\n"
        "</LookAt>\r\n"
        "<TimeStamp>\r\n<when>2020-09-13T12:26:40Z</when>\r\n</TimeStamp>\r\n"
        "<styleUrl>#Point_Mountain_Hut_-1_03</styleUrl>\r\n"
        "<ExtendedData>\r\n"
        "<Data name=\"Name on GPS\">\r\n<value>HUT</value>\r\n</Data>\r\n"
        "<Data name=\"Type\">\r\n<value>Mountain Hut</value>\r\n</Data>\r\n"
        "<Data name=\"Comment\">\r\n<value>stove</value>\r\n</Data>\r\n"
        "</ExtendedData>\r\n"
        "<Point>\r\n<coordinates>7.25000000,46.50000000</coordinates>\r\n</Point>\r\n"
        "</Placemark>\r\n</p>";
    EXPECT_EQ(Xml(), expected);
    // The mask tells the caller which namespaces were used; without a time in the view it is the
    // KML one alone.
    EXPECT_EQ(mask, GPX_NS_KML);
}

TEST_F(WaypointKMLTest, NameAndDescriptionTexts)
{
    // The label wins over the GPS name and the description over the comment. When both texts of a
    // pair are empty the element is left out, not written empty.
    struct Case
    {
        const char16_t* label;
        const char16_t* gpsName;
        const char16_t* description;
        const char16_t* comment;
        double refLat;
        const char* name;
        const char* text;
    } cases[] = {
        {u"Hut", u"HUT", u"Desc", u"Cmt", 0.0, "Hut", "Desc"},
        {u"", u"HUT", u"", u"Cmt", 0.0, "HUT", "Cmt"},
        {u"", u"", u"", u"", 0.0, "(none)", "(none)"},
        // 0.01 degrees of latitude due north of the reference, about 1112 m.
        {u"Hut", u"", u"Desc", u"", 47.0, "Hut", "Desc\r\n1112 m at 0.0° True\r\n"},
        {u"Hut", u"", u"", u"", 47.0, "Hut", "1112 m at 0.0° True\r\n"},
    };
    for (const Case& c : cases) {
        auto w = Waypoint(47.01, 8.0, c.label, c.gpsName);
        w->m_strDescription = c.description;
        w->m_strGPSComment = c.comment;
        // The reference longitude is 8.0 in all rows, so a latitude of 0.0 alone is enough to mean
        // that there is no reference and no distance line. With 47.0 the line follows the
        // description, or stands alone when there is none.
        ASSERT_TRUE(Store(*w, {}, false, c.refLat, 8.0)) << U8(error);
        EXPECT_EQ(Text(_T("name")), c.name) << U8(c.label) << "/" << U8(c.gpsName);
        EXPECT_EQ(Text(_T("description")), c.text) << U8(c.description) << "/" << U8(c.comment) << " " << c.refLat;
    }
}

// The columns read their values for people, from the same reference position.
TEST_F(WaypointKMLTest, ColumnValuesUseTheReferenceAndUnits)
{
    auto w = Waypoint(47.01, 8.0, _T("Hut"), CString());
    // The column shows this with unit and decimals as "2140.0 m", while the altitude of the view
    // is written as a plain number with three decimals.
    w->m_fElevation = 2140.0f;
    ScopedSetting metres(_T("Units"), _T("Elevation"), 1);
    ScopedSetting elevationDecimals(_T("Precision"), _T("Elevation"), 1);
    ASSERT_TRUE(Store(*w, {COLUMN_ELEVATION, COLUMN_DISTANCE_TO_ACTIVE_POINT, COLUMN_BEARING}, false, 47.0, 8.0))
        << U8(error);
    const std::string out = Xml();
    // Each part is looked for separately, so the order of the columns in the output is not checked
    // here.
    for (const char* part : {"<Data name=\"Distance to Active Point\">\r\n<value>1112 m</value>",
                             "<Data name=\"Bearing\">\r\n<value>0.0° True</value>",
                             "<Data name=\"Elevation\">\r\n<value>2140.0 m</value>"})
        EXPECT_TRUE(Has(out, part)) << part << " in " << out;
}

TEST_F(WaypointKMLTest, LinkHrefsCannotBreakOutOfTheDescriptionMarkup)
{
    auto w = Waypoint(47.0, 8.0, _T("Hut"), CString());
    w->AddLink(new CWebLink(_T("a.html")));
    // The quote would end the href attribute and the angle brackets would start a new element if
    // they reached the markup as they are.
    w->AddLink(new CWebLink(_T("x\" onclick=\"steal()\"><script>&")));
    ASSERT_TRUE(Store(*w, {})) << U8(error);
    // Text() has already undone the XML escaping, so the entities seen here belong to the HTML
    // inside the description. The address is escaped both in the attribute and as the link's text.
    EXPECT_EQ(Text(_T("description")), "<br /><a href=\"a.html\">a.html</a>\r\n"
                                       "<br /><a href=\"x&quot; onclick=&quot;steal()&quot;&gt;&lt;script&gt;&amp;\">"
                                       "x&quot; onclick=&quot;steal()&quot;&gt;&lt;script&gt;&amp;</a>\r\n");
}

TEST_F(WaypointKMLTest, OptionalPartsFollowTheirInputs)
{
    auto w = Waypoint(47.0, 8.0, _T("Hut"), CString());
    // A quarter of a second is exact in binary and comes out as ".250". A time in whole seconds is
    // written without a fraction, as in the first test.
    w->m_dCreatedTime = 1600000000.25;

    // No elevation: the view has neither altitude nor mode; no time stamp unless asked.
    ASSERT_TRUE(Store(*w, {})) << U8(error);
    std::string out = Xml();
    for (const char* absent : {"<altitude", "<altitudeMode", "TimeStamp", "<styleUrl"})
        EXPECT_FALSE(Has(out, absent)) << absent << " in " << out;
    // ExtendedData is written even when no column was asked for.
    EXPECT_TRUE(Has(out, "<ExtendedData>\r\n</ExtendedData>")) << out;

    ASSERT_TRUE(Store(*w, {}, true)) << U8(error);
    EXPECT_TRUE(Has(Xml(), "<TimeStamp>\r\n<when>2020-09-13T12:26:40.250Z</when>\r\n</TimeStamp>")) << Xml();

    // Asked for, but the waypoint has no time.
    w->m_dCreatedTime = kNoValue;
    ASSERT_TRUE(Store(*w, {}, true)) << U8(error);
    EXPECT_FALSE(Has(Xml(), "TimeStamp")) << Xml();
}

TEST_F(WaypointKMLTest, StyleUrlCarriesTheStyleIdOfTypeSymbolAndImportance)
{
    auto w = Waypoint(47.0, 8.0, _T("Top"), CString());
    w->SetType(_T("Summit Cross"));
    w->m_nSymbolIndex = 12;
    // The 7 becomes the "07" at the end of the style id; the first test, which sets no importance,
    // gets "03".
    w->SetImportance(&doc, 0, 7);
    CWaypointStyle style;
    // Passing a style is what brings in the styleUrl element; the null default of Store leaves it
    // out.
    ASSERT_TRUE(Store(*w, {}, false, 0.0, 0.0, &style)) << U8(error);
    EXPECT_EQ(Text(_T("styleUrl")), "#Point_Summit_Cross_12_07");
}

TEST(WaypointStyleKMLId, IsAValidXmlIdForAnyTypeName)
{
    const CWaypointStyle style;
    // Letters, also é, are kept and a space becomes an underscore. Other characters are dropped,
    // among them the tab and even an underscore in the type itself, so "d_e.f" gives "def". The
    // importance is padded to two digits and the symbol is not. The fixed "Point_" in front makes
    // the id start with a letter, as XML requires, and an empty type leaves two underscores
    // together.
    struct Case
    {
        const char16_t* type;
        int symbol;
        int importance;
        const char* expected;
    } cases[] = {
        {u"Summit Cross", 12, 3, "Point_Summit_Cross_12_03"},
        {u"Bob's Café!", 5, 0, "Point_Bobs_Café_5_00"},
        {u"a<b>&\"c\" d_e.f", 0, 9, "Point_abc_def_0_09"},
        {u"Tab\there", 7, 10, "Point_Tabhere_7_10"},
        {u"", -1, 0, "Point__-1_00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U8(style.GetKMLStyleID(c.type, c.symbol, c.importance)), c.expected) << U8(c.type);
}

TEST_F(WaypointKMLTest, FailuresAreWrappedAndLeaveNoPlacemark)
{
    auto w = Waypoint(47.0, 8.0, _T("East"), CString());
    RecordedReports reports;

    // No parent: the document's own call fails with a COM error.
    CArray<int, int> none;
    error.Empty();
    EXPECT_FALSE(w->StoreKML(xml, nullptr, &doc, none, false, 0.0, 0.0, nullptr, &mask, error));
    std::string text = U8(error);
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text. The rest varies with the system's own error message.
    EXPECT_EQ(text.rfind("The waypoint \"East\" could not be converted to GPX.  A COM exception occurred. ", 0), 0u)
        << text;
    EXPECT_TRUE(Has(text, "WaypointKML.cpp")) << text;

    // A column id that has no title is a failed internal check inside the placemark.
    EXPECT_FALSE(Store(*w, {COLUMN_NAME, 5}));
    text = U8(error);
    EXPECT_EQ(text.rfind("The waypoint \"East\" could not be converted to GPX.  An exception occurred. ", 0), 0u)
        << text;
    EXPECT_TRUE(Has(text, "WaypointKML.cpp")) << text;
    // The half-built placemark must not stay in the document; the parent is as empty as before the
    // call.
    EXPECT_EQ(Xml(), "<p/>");
}

// The view's time is Google's extension element, in its own namespace; the writer for a
// placemark passes none, other KML writers may.
TEST_F(WaypointKMLTest, ViewWithATimeUsesTheExtensionNamespace)
{
    // The arguments after the namespace are latitude, longitude, altitude, range and time. The
    // time is written ahead of the position, and its "when" child stays in the plain KML namespace
    // without a prefix.
    CXMLUtils::AddKMLAbstractView(xml, parent, &mask, GPX_NS_KML, 46.5, 7.25, 500.0, 1500.0, 1600000000.0);
    EXPECT_EQ(Xml(), "<p><LookAt xmlns=\"http://www.opengis.net/kml/2.2\">\r\n"
                     "<gx:TimeStamp xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\r\n"
                     "<when>2020-09-13T12:26:40Z</when>\r\n</gx:TimeStamp>\r\n"
                     "<longitude>7.25000000</longitude>\r\n<latitude>46.50000000</latitude>\r\n"
                     "<altitude>500.000</altitude>\r\n<range>1500.000</range>\r\n"
                     "<altitudeMode>absolute</altitudeMode>\r\n</LookAt>\r\n</p>");
    // Both bits must be set, as the extension namespace was used along with the KML one.
    EXPECT_EQ(mask, GPX_NS_KML | GPX_NS_KML_EXTENSION);
}

} // namespace
