/*
 * Compares the GPX line and fill elements as text, line breaks and number formats included. Each
 * test starts from a fresh document whose parent is the p element, appends to it through xml and
 * then reads the result with Xml(). The mask gathers a bit for each namespace that was written.
 */
#include "common/XmlWriterFixture.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"
#include "styles/FillPattern.h"
#include "styles/LinePattern.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StyleElements : public ::testing::Test, protected XmlWriterFixture
{
protected:
    void SetUp() override { StartDocument(); }
};

TEST_F(StyleElements, SolidLineOfTheExample)
{
    EXPECT_TRUE(StoreGPXLineStyle(xml, parent, &mask, 0xFF0000FF, 255, 0.5f, 0, false));
    EXPECT_EQ("<p><line" + Ns(GPX_NS_STYLE) +
                  ">\r\n<color>0000ff</color>\r\n<opacity>1.00</opacity>\r\n<width>0.5000</width>\r\n"
                  "<pattern>Solid</pattern>\r\n</line>\r\n</p>",
              Xml());
    EXPECT_EQ(GPX_NS_STYLE, mask);
}

TEST_F(StyleElements, CasedDotLineWithItsCapAndDashes)
{
    // The alpha byte 80 of the colour is dropped; opacity comes from the separate argument, 127 /
    // 255 = 0.498, written as 0.50.
    StoreGPXLineStyle(xml, parent, &mask, 0x80123456, 127, 0.25f, 1, true);
    EXPECT_EQ("<p><line" + Ns(GPX_NS_STYLE) +
                  ">\r\n<color>123456</color>\r\n<opacity>0.50</opacity>\r\n<width>0.2500</width>\r\n"
                  "<pattern>Dot</pattern>\r\n<linecap>round</linecap>\r\n<dasharray>\r\n"
                  "<dash mark=\"1.000\" space=\"0.700\"/>\r\n</dasharray>\r\n<extensions>\r\n<cased" +
                  Ns(GPX_NS_PRIVATE) + ">true</cased>\r\n</extensions>\r\n</line>\r\n</p>",
              Xml());
    // The cased flag sits in an extension with its own namespace, so a second bit is set.
    EXPECT_EQ(GPX_NS_STYLE | GPX_NS_PRIVATE, mask);
}

TEST_F(StyleElements, DashTableIsWrittenRawEvenForCasedLines)
{
    StoreGPXLineStyle(xml, parent, &mask, 0xFF000000, 0, 1.0f, 5, true);
    const std::string text = Xml();
    EXPECT_NE(std::string::npos, text.find("<pattern>Dash Dot Dot</pattern>\r\n<dasharray>\r\n"
                                           "<dash mark=\"6.000\" space=\"2.000\"/>\r\n"
                                           "<dash mark=\"2.000\" space=\"2.000\"/>\r\n"
                                           "<dash mark=\"2.000\" space=\"2.000\"/>\r\n</dasharray>"))
        << text;
    EXPECT_NE(std::string::npos, text.find("<opacity>0.00</opacity>")) << text;
    EXPECT_EQ(std::string::npos, text.find("linecap")) << text;
}

TEST_F(StyleElements, FillElement)
{
    // Pattern 0 writes nothing, returns false and leaves the mask at 0.
    EXPECT_FALSE(StoreGPXFillStyle(xml, parent, &mask, 0xFFFF0000, 255, 0));
    EXPECT_EQ("<p/>", Xml());
    EXPECT_EQ(0u, mask);

    // The colour 0xF1F0F1 leaves out the color element, while opacity and pattern are still
    // written. The second call adds a sibling; it does not replace the first.
    EXPECT_TRUE(StoreGPXFillStyle(xml, parent, &mask, 0xF1F0F1, 127, 10));
    EXPECT_TRUE(StoreGPXFillStyle(xml, parent, &mask, 0xFF00FF00, 255, 1));
    EXPECT_EQ(
        "<p><fill" + Ns(GPX_NS_STYLE) +
            ">\r\n<opacity>0.50</opacity>\r\n<pattern>Brick</pattern>\r\n</fill>\r\n"
            "<fill" +
            Ns(GPX_NS_STYLE) +
            ">\r\n<color>00ff00</color>\r\n<opacity>1.00</opacity>\r\n<pattern>Solid</pattern>\r\n</fill>\r\n</p>",
        Xml());
    EXPECT_EQ(GPX_NS_STYLE, mask);
}

} // namespace
