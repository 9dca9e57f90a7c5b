/*
 * Checks how a label's text size code is written to style XML and read back. The fixture starts a
 * label document, the writer adds a text element holding a font and a size in millimetres, and the
 * reader turns that element back into a code. The tests share the fixture's document, parent node
 * and namespace mask, so the loops restart the document for each case.
 */
#include "afx/AfxConv.h"
#include "common/XmlWriterFixture.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/XMLUtils.h"
#include "mapview/MapLabels.h"

#include <gtest/gtest.h>

#include <string>

using namespace MSXML2;

namespace {
class LabelStyleXml : public ::testing::Test, protected XmlWriterFixture
{
protected:
    void SetUp() override { StartDocument(u"label"); }
    // Matches by local name because the element is in the style namespace, where a plain XPath
    // name would find nothing.
    IXMLDOMNodePtr TextElement() const { return parent->selectSingleNode(u"*[local-name()='text']"); }
};

// Code 3 is left out of the table because it writes no element to read back.
TEST_F(LabelStyleXml, SizesInMillimetresByCode)
{
    const struct
    {
        int nCode;
        const char* pszSize;
    } cases[] = {
        {0, "0.000"}, {1, "1.587"}, {2, "2.117"}, {4, "3.175"}, {5, "3.704"},
        {6, "4.233"}, {7, "4.763"}, {8, "5.292"}, {9, "5.821"},
    };
    const std::string ns = " xmlns=\"" + AfxStringToUtf8(GetXMLNamespaceURI(GPX_NS_STYLE)) + "\"";
    for (const auto& c : cases) {
        SetUp();
        EXPECT_TRUE(WriteLabelStyleXML(xml, parent, c.nCode, &mask));
        EXPECT_EQ("<label><text" + ns + ">\r\n<font>\r\n<size>" + c.pszSize +
                      "</size>\r\n</font>\r\n</text>\r\n</label>",
                  Xml())
            << c.nCode;
        EXPECT_EQ(GPX_NS_STYLE, mask);
        // Starts at -1, which is no valid code, so a read that stores nothing fails the
        // comparison.
        int nRead = -1;
        EXPECT_TRUE(ReadLabelStyleXML(TextElement(), nRead));
        EXPECT_EQ(c.nCode, nRead) << "read back";
    }
}

// An omitted size reads back as 3 only if the caller has already set 3, since the reader leaves
// the code alone when no size is present.
TEST_F(LabelStyleXml, TheDefaultSizeWritesNothing)
{
    EXPECT_TRUE(WriteLabelStyleXML(xml, parent, 3, &mask));
    EXPECT_EQ("<label/>", Xml());
    EXPECT_EQ(0u, mask);
}

// The nearer size wins: codes 3 and 4 are 2.646 and 3.175, with their midpoint at about 2.91, so
// 2.9 gives 3 and 2.92 gives 4. Sizes beyond either end clamp to 0 or 9.
TEST_F(LabelStyleXml, StoredSizesReadAsTheNearestCodeBelow)
{
    const struct
    {
        const char* pszSize;
        int nCode;
    } cases[] = {
        {"3.175", 4}, {"2.646", 3}, {"0", 0}, {"5.557", 9}, {"40", 9}, {"-2", 0}, {"2.9", 3}, {"2.92", 4},
    };
    for (const auto& c : cases) {
        SetUp();
        IXMLDOMElementPtr pText = CXMLUtils::CreateChildElement(xml, parent, &mask, GPX_NS_STYLE, _T("text"));
        IXMLDOMElementPtr pFont = CXMLUtils::CreateChildElement(xml, pText, &mask, GPX_NS_STYLE, _T("font"));
        CXMLUtils::AddElementText(xml, pFont, &mask, GPX_NS_STYLE, _T("size"), AfxUtf8ToString(c.pszSize));
        int nRead = -1;
        EXPECT_TRUE(ReadLabelStyleXML(pText, nRead)) << c.pszSize;
        EXPECT_EQ(c.nCode, nRead) << c.pszSize;
    }
}

// The result reports whether a font element exists, not whether a size was read.
TEST_F(LabelStyleXml, AMissingFontOrSizeLeavesTheCode)
{
    IXMLDOMElementPtr pEmpty = CXMLUtils::CreateChildElement(xml, parent, &mask, GPX_NS_STYLE, _T("text"));
    int nCode = 6;
    EXPECT_FALSE(ReadLabelStyleXML(pEmpty, nCode));
    EXPECT_EQ(6, nCode);

    // This second text element is passed directly, as TextElement() would return the empty first
    // one.
    IXMLDOMElementPtr pText = CXMLUtils::CreateChildElement(xml, parent, &mask, GPX_NS_STYLE, _T("text"));
    CXMLUtils::CreateChildElement(xml, pText, &mask, GPX_NS_STYLE, _T("font"));
    EXPECT_TRUE(ReadLabelStyleXML(pText, nCode));
    EXPECT_EQ(6, nCode);
}
} // namespace
