/*
 * Checks the XML that StoreGPX writes for a shape, by exact text for whole shapes and by fragments
 * for edge cases. Each test builds a shape from vertex lists, stores it under the fixture's parent
 * element and reads the outcome back through Xml(), while mask collects the namespaces used on the
 * way. The XML document is started once the shape fixture is ready, and a track style that matters
 * is added before the store, because its colour and fill decide what is written.
 */
#include "ShapeTestSupport.h"
#include "common/XmlWriterFixture.h"

using namespace MSXML2;

namespace {
class ShapeGPXTest : public ShapeTest, protected XmlWriterFixture
{
protected:
    void SetUp() override
    {
        // This override replaces the base version, so the shape fixture has to be set up by an
        // explicit call.
        ShapeTest::SetUp();
        StartDocument();
    }
};
} // namespace

TEST_F(ShapeGPXTest, BareShapeOfTwoParts)
{
    CShape shape(_T(""), _T("Fence"), _T(""), kNoOwnColor);
    // Only the first vertex has an elevation, so only its pt gets an ele child, with 12.345
    // written as 12.35.
    AddSegments(shape, {{{45.5, -122.25, 12.345}, {45.75, -122.0}}, {{46.0, -121.5}}});
    ASSERT_TRUE(shape.StoreGPX(xml, parent, &doc, &mask, error)) << U8(error);
    EXPECT_EQ("<p><polyline" + Ns(GPX_NS_OVERLAY) +
                  ">\r\n"
                  "<label>\r\n"
                  "<label_text>Fence</label_text>\r\n"
                  "</label>\r\n"
                  "<extensions>\r\n"
                  "</extensions>\r\n"
                  "<points>\r\n"
                  "<pt lat=\"45.50000000\" lon=\"-122.25000000\">\r\n"
                  "<ele>12.35</ele>\r\n"
                  "</pt>\r\n"
                  "<pt lat=\"45.75000000\" lon=\"-122.00000000\"/>\r\n"
                  "</points>\r\n"
                  "<points>\r\n"
                  "<pt lat=\"46.00000000\" lon=\"-121.50000000\"/>\r\n"
                  "</points>\r\n"
                  "</polyline>\r\n</p>",
              Xml());
    // No element outside the overlay namespace was written, so no other bit may be set.
    EXPECT_EQ(mask, GPX_NS_OVERLAY);
}

TEST_F(ShapeGPXTest, EveryPartOfAStyledShape)
{
    AddTrackStyle(_T("Trail"), 0xFF102030);
    // The shape's own colour goes to override_color as 0a0b0c, while line_color keeps the style's
    // 102030; the top byte of both is dropped.
    CShape shape(_T("Trail"), _T("Ridge"), _T("Along the top"), 0x7F0A0B0C);
    AddSegments(shape, {{{10.0, 20.0}, {10.0, 20.5}}});
    // One day and a quarter of a second after the epoch, hence 1970-01-02T00:00:00.250Z.
    shape.SetModifiedTime(86400.25);
    shape.m_attributes.SetAt(_T("website"), _T("http://example.org/"));
    // An attribute with an empty value gets no Data element, so only website and ref appear in the
    // expected text.
    shape.m_attributes.SetAt(_T("note"), _T(""));
    shape.m_attributes.SetAt(_T("ref"), _T("A 7"));
    // Distance 0 is the start of the line, so the label's point is the first vertex, 10 and 20.
    shape.m_dLabelDistance = 0.0;
    ASSERT_TRUE(shape.StoreGPX(xml, parent, &doc, &mask, error)) << U8(error);
    EXPECT_EQ("<p><polyline" + Ns(GPX_NS_OVERLAY) +
                  ">\r\n"
                  "<desc>Along the top</desc>\r\n"
                  "<type>Trail</type>\r\n"
                  "<label>\r\n"
                  "<point lat=\"10.00000000\" lon=\"20.00000000\"/>\r\n"
                  "<label_text>Ridge</label_text>\r\n"
                  "</label>\r\n"
                  "<line_color" +
                  Ns(GPX_NS_STYLE) +
                  ">102030</line_color>\r\n"
                  "<extensions>\r\n"
                  "<time" +
                  Ns(GPX_NS_MODIFIED) +
                  ">1970-01-02T00:00:00.250Z</time>\r\n"
                  "<override_color" +
                  Ns(GPX_NS_PRIVATE) +
                  ">0a0b0c</override_color>\r\n"
                  "<ExtendedData" +
                  Ns(GPX_NS_PRIVATE) +
                  ">\r\n"
                  "<Data name=\"website\">\r\n"
                  "<value>http://example.org/</value>\r\n"
                  "</Data>\r\n"
                  "<Data name=\"ref\">\r\n"
                  "<value>A 7</value>\r\n"
                  "</Data>\r\n"
                  "</ExtendedData>\r\n"
                  "</extensions>\r\n"
                  "<points>\r\n"
                  "<pt lat=\"10.00000000\" lon=\"20.00000000\"/>\r\n"
                  "<pt lat=\"10.00000000\" lon=\"20.50000000\"/>\r\n"
                  "</points>\r\n"
                  "</polyline>\r\n</p>",
              Xml());
    EXPECT_EQ(mask, GPX_NS_OVERLAY | GPX_NS_STYLE | GPX_NS_MODIFIED | GPX_NS_PRIVATE);
}

TEST_F(ShapeGPXTest, AttributesThatAreAllEmptyLeaveAnEmptyBlock)
{
    CShape shape(_T(""), _T(""), _T(""), kNoOwnColor);
    AddSegments(shape, {{{1.0, 2.0}}});
    // The only value is skipped, but the map is not empty, so the ExtendedData element around it
    // is still written.
    shape.m_attributes.SetAt(_T("empty"), _T(""));
    ASSERT_TRUE(shape.StoreGPX(xml, parent, &doc, &mask, error));
    EXPECT_NE(
        Xml().find("<extensions>\r\n<ExtendedData" + Ns(GPX_NS_PRIVATE) + ">\r\n</ExtendedData>\r\n</extensions>"),
        std::string::npos)
        << Xml();
}

TEST_F(ShapeGPXTest, FilledShapeLabelsItsExplicitLocationOnly)
{
    AddTrackStyle(_T("Lake"), 0xFF0000FF, 1);
    const std::vector<ShapeVertex> ring = {{1, 1}, {1, 3}, {3, 3}, {1, 1}};
    CShape lake(_T("Lake"), _T("Pond"), _T(""), kNoOwnColor);
    AddSegments(lake, {ring});
    // The label distance is for open lines; a filled one uses its own location or none.
    lake.m_dLabelDistance = 0.0;
    ASSERT_TRUE(lake.StoreGPX(xml, parent, &doc, &mask, error));
    EXPECT_NE(Xml().find("<label>\r\n<label_text>Pond</label_text>"), std::string::npos) << Xml();

    // A fresh parent keeps the second store apart from the first.
    parent = xml->createElement(u"p");
    lake.SetFilledLabelLocation(nullptr, 0, 2.5, 1.5);
    ASSERT_TRUE(lake.StoreGPX(xml, parent, &doc, &mask, error));
    EXPECT_NE(Xml().find("<label>\r\n<point lat=\"2.50000000\" lon=\"1.50000000\"/>"), std::string::npos) << Xml();
}

TEST_F(ShapeGPXTest, APointOutOfRangeFailsTheShapeAndNamesIt)
{
    CShape shape(_T(""), _T("Broken"), _T(""), kNoOwnColor);
    AddSegments(shape, {{{1.0, 2.0}, {1.5, 2.0}, {2.0, 2.0}}, {{3.0, 4.0}}});
    // The latitude is changed in the stored point, because AddPoint would refuse a position out of
    // range.
    shape.GetPoint(__LINE__, 1)->m_dLatitude = 95.0;
    EXPECT_FALSE(shape.StoreGPX(xml, parent, &doc, &mask, error));
    const std::string text = U8(error);
    // A search backwards from position 0 can only match at the start, so this tests the beginning
    // of the text.
    EXPECT_EQ(text.rfind("Some of the points in the shape \"Broken\" could not be converted to GPX.  ", 0), 0u) << text;
    EXPECT_NE(text.find("95.000000 is not a valid latitude."), std::string::npos) << text;
    EXPECT_EQ(text.find("Broken", text.find("Broken") + 1), std::string::npos) << "named once: " << text;
    // The rest of that part is skipped; the next part is still written.
    const std::string written = Xml();
    // The bad point itself is in the output, so a false result does not mean that the parent was
    // left untouched.
    EXPECT_NE(written.find("lat=\"95.00000000\""), std::string::npos);
    EXPECT_EQ(written.find("lat=\"2.00000000\""), std::string::npos);
    EXPECT_NE(written.find("lat=\"3.00000000\""), std::string::npos);
}
