/*
 * Checks loading XML, reading typed values from it and writing them back as elements and
 * attributes. The load tests follow a failure to the places it reaches: the returned message, the
 * application's error detail and the message log. The read tests share one parsed document in
 * which each attribute or child stands for one situation. The write tests build nodes under a
 * detached element and compare its serialized text, while a mask collects the namespace bits of
 * what was written. The load fixture replaces the global application pointer and log path, so both
 * must be restored after each test.
 */
#include "foundation/XMLUtils.h"

#include "common/TestSupport.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

using namespace MSXML2;

namespace {

// The overloads turn each string type in use here into UTF-8, so that comparisons and failure
// messages work on std::string.
std::string XmlU8(const CString& text)
{
    return AfxStringToUtf8(text);
}

std::string XmlU8(const _bstr_t& text)
{
    return AfxStringToUtf8(text.View());
}

std::string XmlU8(const char16_t* psz)
{
    return AfxStringToUtf8(std::u16string_view(psz));
}

bool Contains(const CString& text, const char* part)
{
    return XmlU8(text).find(part) != std::string::npos;
}

// Shows no report while it lives.
class QuietReports
{
public:
    QuietReports() : m_previous(SetErrorReportPresenter([](const CString&, const CString&) { return false; })) {}
    ~QuietReports() { SetErrorReportPresenter(m_previous); }

private:
    ErrorReportPresenter m_previous;
};

// A message log of this test only, and an application object to receive the error detail.
class XMLLoadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousLog = GetMessageLogPath();
        const std::string path = AfxTestFreshFolder() + "/log.txt";
        // The log exists before the test and holds just the UTF-16 little-endian mark, so text
        // found in it later comes from this test.
        AfxTestWriteFile(path, "\xFF\xFE");
        SetMessageLogPath(AfxUtf8ToString(path));
        m_pPreviousApp = g_pApp;
        g_pApp = &m_app;
    }
    void TearDown() override
    {
        // m_app is a member and dies with the fixture, so the global pointer must stop pointing to
        // it first.
        g_pApp = m_pPreviousApp;
        SetMessageLogPath(m_previousLog);
    }

    // The results land in the fixture's members, where the tests inspect them. If XML text is
    // given it is parsed and the path merely appears in messages; with an empty text the file at
    // the path is loaded.
    bool Load(const CString& strXML, const CString& strPath = CString())
    {
        return CXMLUtils::LoadXMLDocument(strXML, strPath, doc, root, error);
    }

    CSolvantricApp m_app;
    IXMLDOMDocument2Ptr doc;
    IXMLDOMElementPtr root;
    // The starting value shows whether a call wrote to the string. A successful load must leave it
    // alone.
    CString error = u"untouched";

private:
    CString m_previousLog;
    CSolvantricApp* m_pPreviousApp = nullptr;
};

TEST_F(XMLLoadTest, CreatesReaderAndDocumentAgainAndAgain)
{
    CString strError = u"untouched";
    // Repeating the creation shows that it does not depend on being the first call in the process.
    // The error string must stay unchanged throughout.
    for (int i = 0; i < 50; ++i) {
        ISAXXMLReaderPtr pReader = CXMLUtils::CreateSAXReader(strError);
        IXMLDOMDocument2Ptr pDoc = CXMLUtils::CreateDOMDocument(strError);
        ASSERT_TRUE(pReader);
        ASSERT_TRUE(pDoc);
    }
    EXPECT_EQ("untouched", XmlU8(strError));
}

TEST_F(XMLLoadTest, LoadsTextAndLocalFiles)
{
    ASSERT_TRUE(Load(u"<gpx version=\"1.1\"><wpt/></gpx>"));
    EXPECT_EQ("gpx", XmlU8(root->GettagName()));
    EXPECT_EQ("untouched", XmlU8(error));

    // The name holds a two-byte UTF-8 character, so this also checks that the encoding of a file
    // survives the way into the document and back out.
    const std::string path = AfxTestFreshFolder() + "/a.gpx";
    AfxTestWriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<loc><name>\xC3\xA9</name></loc>");
    ASSERT_TRUE(Load(CString(), AfxUtf8ToString(path)));
    EXPECT_EQ("loc", XmlU8(root->GettagName()));
    EXPECT_EQ("\xC3\xA9", XmlU8(root->Gettext()));
}

TEST_F(XMLLoadTest, AParseErrorNamesPathExcerptCodeAndPlace)
{
    EXPECT_FALSE(Load(u"<a><b></a>"));
    // A failed load leaves no root element, but the document stays usable, and its parse error is
    // read further down.
    EXPECT_FALSE(root);
    // The path is empty, so the line after the heading is too.
    EXPECT_EQ(0, error.Find(u"This XML file contains one or more errors.\r\n\r\n<a>\r\n<b>\r\n</a>\r\nError 0x"))
        << XmlU8(error);
    EXPECT_TRUE(Contains(error, " on line 1, position ")) << XmlU8(error);
    EXPECT_TRUE(Contains(error, "\r\nReason: ")) << XmlU8(error);

    IXMLDOMParseErrorPtr pError = doc->GetparseError();
    // The same code must reach the application object, with a source file and a line above 0, for
    // whoever reports the failed command later.
    EXPECT_EQ(pError->GeterrorCode(), m_app.CommandErrorDetail.m_nCode);
    EXPECT_NE(0, m_app.CommandErrorDetail.m_nCode);
    EXPECT_EQ("src\\utils\\XMLUtils", XmlU8(m_app.CommandErrorDetail.m_strSourceFile));
    EXPECT_GT(m_app.CommandErrorDetail.m_nSourceLine, 0);

    // The log has the code twice, in decimal and as hexadecimal in brackets. The excerpt stands
    // there on one line, while the message to the user puts each tag on its own line.
    char code[16];
    std::snprintf(code, sizeof code, "(#%X)", static_cast<unsigned>(pError->GeterrorCode()));
    const CString strLog = ReadMessageLog();
    EXPECT_TRUE(Contains(strLog, "Msg: This XML file contains one or more errors.")) << XmlU8(strLog);
    EXPECT_TRUE(Contains(
        strLog, (std::string("Msg: <a><b></a> ") + std::to_string(pError->GeterrorCode()) + " " + code).c_str()))
        << XmlU8(strLog);
}

TEST_F(XMLLoadTest, RefusesDtdsEntitiesAndRemoteAddresses)
{
    const std::string secret = AfxTestFreshFolder() + "/secret.txt";
    AfxTestWriteFile(secret, "TOPSECRET");
    // The first document would pull a local file into the text. The second nests entities, so that
    // one reference to b stands for 10 times 10 characters. Both must fail to load instead of
    // being expanded.
    const CString documents[] = {
        AfxUtf8ToString("<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file://" + secret + "\">]><gpx>&x;</gpx>"),
        u"<!DOCTYPE gpx [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><gpx>&b;</gpx>",
    };
    for (const CString& strXML : documents) {
        EXPECT_FALSE(Load(strXML)) << XmlU8(strXML);
        EXPECT_TRUE(Contains(error, "This XML file contains one or more errors.")) << XmlU8(error);
        // Refusing the document is not enough: the content of the file must not show up in the
        // message either.
        EXPECT_FALSE(Contains(error, "TOPSECRET"));
    }

    // A remote path must fail under the same heading, followed by the address. The address points
    // back to this machine, so the test needs no outside network.
    EXPECT_FALSE(Load(CString(), u"http://127.0.0.1:9/remote.gpx"));
    EXPECT_TRUE(Contains(error, "This XML file contains one or more errors.\r\nhttp://127.0.0.1:9/remote.gpx"))
        << XmlU8(error);
}

TEST_F(XMLLoadTest, NoAccessTokenReachesTheTextOrTheLog)
{
    // The text is over 1000 characters long and ends in the wrong closing tag, so the load fails
    // far behind the token. Both the path and the XML carry a token, and both must be cut before
    // the question mark, in the message as well as in the log.
    CString strLong(u'x', 1200);
    const CString strXML = u"<a href=\"https://tiles/x?access_token=TOKEN123\">" + strLong + u"</b>";
    EXPECT_FALSE(Load(strXML, u"https://server/file.gpx?access_token=TOKEN123"));
    EXPECT_TRUE(Contains(error, "https://server/file.gpx\r\n")) << XmlU8(error);
    EXPECT_FALSE(Contains(error, "TOKEN123"));
    const CString strLog = ReadMessageLog();
    EXPECT_TRUE(Contains(strLog, "Msg: <a href=\"https://tiles/x ")) << XmlU8(strLog);
    EXPECT_FALSE(Contains(strLog, "TOKEN123"));
}

TEST(XMLParseErrorExcerpt, ShowsTheNeighbourhoodOfTheErrorInLongSources)
{
    // With the error at 2400, the slash at 2350 is the last one before it. The one at 2300 is too
    // early and the one at 2450 lies behind the error. The excerpt runs from 2350 to 2420, which
    // is 70 characters.
    CString strLine(u'a', 5000);
    strLine.SetAt(2300, u'/');
    strLine.SetAt(2350, u'/');
    strLine.SetAt(2450, u'/');
    const CString strNoSlash(u'b', 5000);
    const CString str1000(u'c', 1000);
    // The slash after the token is at 1125, before the error at 1150. Starting there would show
    // text from behind the token, so the excerpt has to be the part from the earlier slash up to
    // the question mark.
    const CString strWithToken = CString(u'd', 1100) + u"/tile?access_token=SECRET/more" + CString(u'e', 100);
    // This token contains a slash itself, at 1116, before the error at 1140. If it counted as the
    // last slash, the excerpt would begin with the rest of the token. No slash is left once the
    // token is cut away, so the 1100 letters are shown.
    const CString strTokenWithSlash = CString(u'f', 1100) + u"?access_token=AB/CD" + CString(u'g', 100);

    // Sources of up to 1000 characters are shown whole, apart from a token. Longer ones are cut
    // around linePos, where 0 means that no useful position is known to cut at and the first 1000
    // characters are taken.
    struct Case
    {
        const char* name;
        CString source;
        LONG linePos;
        CString expected;
    } cases[] = {
        {"from the last slash to 20 past the error", strLine, 2400, strLine.Mid(2350, 70)},
        {"no slash: up to the error", strNoSlash, 2400, strNoSlash.Left(2400)},
        {"error at 0: the first 1000", strNoSlash, 0, strNoSlash.Left(1000)},
        {"1000 characters are shown whole", str1000, 600, str1000},
        {"cut before the token", strWithToken, 1150, u"/tile"},
        {"no part of a token with a slash", strTokenWithSlash, 1140, CString(u'f', 1100)},
        {"short sources are cut too", u"<a b='x?access_token=S'>", 3, u"<a b='x"},
        {"any letter case", u"<a b='x&Access_Token=S'>", 3, u"<a b='x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XmlU8(c.expected), XmlU8(CXMLUtils::GetParseErrorExcerpt(c.source, c.linePos))) << c.name;
}

// ---- Readers ---------------------------------------------------------------------------

class XMLReadTest : public ::testing::Test
{
protected:
    // Names tell what each attribute or element is for, such as over and under for latitudes out
    // of range. The ASSERT keeps a test body from running on a document that did not load.
    void SetUp() override
    {
        CString strError;
        ASSERT_TRUE(CXMLUtils::LoadXMLDocument(
            u"<r lat='90' lon='-180' over='90.0000001' under='-91' word='abc' empty='' east='181' west='-180.5'>"
            u"<s></s><t>  a  b </t><amp>a &amp; b</amp><num>word</num><d>12.5</d><el><x>1</x></el>"
            u"<time>2020-06-01T12:00:00.5Z</time><badtime>yesterday</badtime><hex>ff8000</hex><hex0>0x1F</hex0>"
            u"<nohex>zz</nohex><cdata><![CDATA[3.5]]></cdata><gt a='x&gt;y'>plain</gt><mixed>a<i>b</i>c</mixed>"
            u"<g:name xmlns:g='urn:g'>namespaced</g:name></r>",
            CString(), doc, root, strError))
            << XmlU8(strError);
    }

    IXMLDOMDocument2Ptr doc;
    IXMLDOMElementPtr root;
};

TEST_F(XMLReadTest, CoordinateAttributesCheckTheirRanges)
{
    // A value out of range is replaced by half the limit with the sign kept: 90.0000001 becomes 45
    // and -180.5 becomes -60 for a longitude, whose replacement is 60. The message shows six
    // decimals, so 90.0000001 reads as 90.000000 there. Text that is no number counts as 0 and
    // succeeds.
    struct Case
    {
        bool latitude;
        const char16_t* name;
        double expected;
        bool ok;
        const char* error;
    } cases[] = {
        {true, u"lat", 90, true, ""},
        {false, u"lon", -180, true, ""},
        {true, u"over", 45, false, "90.000000 is not a valid latitude."},
        {true, u"under", -45, false, "-91.000000 is not a valid latitude."},
        {false, u"east", 60, false, "181.000000 is not a valid longitude."},
        {false, u"west", -60, false, "-180.500000 is not a valid longitude."},
        {true, u"word", 0, true, ""},
        {true, u"absent", 7, false, ""},
    };
    for (const Case& c : cases) {
        // The start value of 7 shows that an absent attribute is left alone. That case returns
        // false too, but without an error text, which is how a caller can tell it from a bad
        // value.
        double dValue = 7;
        CString strError;
        const bool ok = c.latitude ? CXMLUtils::GetAttributeLatitude(root, c.name, dValue, strError)
                                   : CXMLUtils::GetAttributeLongitude(root, c.name, dValue, strError);
        EXPECT_EQ(c.ok, ok) << XmlU8(c.name);
        EXPECT_DOUBLE_EQ(c.expected, dValue) << XmlU8(c.name);
        EXPECT_EQ(c.error, XmlU8(strError)) << XmlU8(c.name);
    }
}

TEST_F(XMLReadTest, StringAttributes)
{
    CString strValue = u"old";
    EXPECT_TRUE(CXMLUtils::GetAttributeString(root, u"word", strValue));
    EXPECT_EQ("abc", XmlU8(strValue));
    // An empty attribute returns false like an absent one, but it clears the string, whereas an
    // absent one leaves the old value in place.
    EXPECT_FALSE(CXMLUtils::GetAttributeString(root, u"empty", strValue));
    EXPECT_EQ("", XmlU8(strValue));
    strValue = u"old";
    EXPECT_FALSE(CXMLUtils::GetAttributeString(root, u"absent", strValue));
    EXPECT_EQ("old", XmlU8(strValue));
}

TEST_F(XMLReadTest, ElementStringsKeepRawTextAndDecodeMarkup)
{
    // The g prefix in the selection below is resolved through this property, not through the
    // declaration inside the document.
    doc->setProperty(u"SelectionNamespaces", _variant_t(u"xmlns:g='urn:g'"));
    // Blanks are kept as they stand, entities and CDATA are decoded, and the text of nested
    // elements is joined in, so mixed gives abc. An element without text still succeeds with an
    // empty string; just the absent one fails and keeps the old value.
    struct Case
    {
        const char16_t* select;
        bool ok;
        const char* expected;
    } cases[] = {
        {u"s", true, ""},       {u"t", true, "  a  b "}, {u"amp", true, "a & b"},         {u"cdata", true, "3.5"},
        {u"gt", true, "plain"}, {u"mixed", true, "abc"}, {u"g:name", true, "namespaced"}, {u"absent", false, "old"},
    };
    for (const Case& c : cases) {
        CString strValue = u"old";
        EXPECT_EQ(c.ok, CXMLUtils::GetElementString(root, c.select, strValue)) << XmlU8(c.select);
        EXPECT_EQ(c.expected, XmlU8(strValue)) << XmlU8(c.select);
    }
}

TEST_F(XMLReadTest, NumbersAndTimesOfChildElements)
{
    // A word reads as 0 and succeeds. An absent element, one without text and one holding just
    // another element fail, and the value is then set to kNoValue instead of keeping the 7. The
    // text inside the nested element does not count here, unlike for strings.
    struct DoubleCase
    {
        const char16_t* select;
        bool ok;
        double expected;
    } doubles[] = {
        {u"d", true, 12.5},           {u"num", true, 0},        {u"cdata", true, 3.5},
        {u"absent", false, kNoValue}, {u"el", false, kNoValue}, {u"s", false, kNoValue},
    };
    for (const DoubleCase& c : doubles) {
        double dValue = 7;
        float fValue = 7;
        EXPECT_EQ(c.ok, CXMLUtils::GetElementDouble(root, c.select, dValue)) << XmlU8(c.select);
        EXPECT_EQ(c.ok, CXMLUtils::GetElementFloat(root, c.select, fValue)) << XmlU8(c.select);
        EXPECT_DOUBLE_EQ(c.expected, dValue) << XmlU8(c.select);
        EXPECT_FLOAT_EQ(static_cast<float>(c.expected), fValue) << XmlU8(c.select);
    }

    int nValue = 7;
    // The fraction of 12.5 is dropped. On failure the integer reader leaves the value as it was,
    // which differs from the floating point readers above.
    EXPECT_TRUE(CXMLUtils::GetElementInt(root, u"d", nValue));
    EXPECT_EQ(12, nValue);
    nValue = 7;
    EXPECT_FALSE(CXMLUtils::GetElementInt(root, u"el", nValue));
    EXPECT_EQ(7, nValue);

    DWORD dwValue = 7;
    EXPECT_TRUE(CXMLUtils::GetElementHex(root, u"hex", dwValue));
    EXPECT_EQ(0xFF8000u, dwValue);
    EXPECT_TRUE(CXMLUtils::GetElementHex(root, u"hex0", dwValue));
    EXPECT_EQ(0x1Fu, dwValue);
    // Text without hexadecimal digits returns true but does not store anything, so the 1F of the
    // call before is still there. This check depends on the order of the calls.
    EXPECT_TRUE(CXMLUtils::GetElementHex(root, u"nohex", dwValue));
    EXPECT_EQ(0x1Fu, dwValue);
    EXPECT_FALSE(CXMLUtils::GetElementHex(root, u"absent", dwValue));

    double dTime = 7;
    EXPECT_TRUE(CXMLUtils::GetElementTime(root, u"time", dTime));
    // The time is in seconds since the start of 1970 in UTC: 18414 days and 12 hours make
    // 1591012800, and the half second is kept.
    EXPECT_DOUBLE_EQ(1591012800.5, dTime);
    EXPECT_FALSE(CXMLUtils::GetElementTime(root, u"badtime", dTime));
    // Text that cannot be read as a time sets kNoValue, while an absent element leaves the
    // variable untouched.
    EXPECT_EQ(kNoValue, dTime);
    dTime = 7;
    EXPECT_FALSE(CXMLUtils::GetElementTime(root, u"absent", dTime));
    EXPECT_EQ(7, dTime);
}

// ---- Writers ---------------------------------------------------------------------------

class XMLWriteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CString strError;
        doc = CXMLUtils::CreateDOMDocument(strError);
        ASSERT_TRUE(doc);
        // The element is not attached to the document, so its serialized text holds nothing but
        // what a test adds.
        parent = doc->createElement(u"p");
    }

    std::string Xml() { return XmlU8(parent->Getxml()); }

    IXMLDOMDocument2Ptr doc;
    IXMLDOMElementPtr parent;
    // Each element written adds its namespace bit here, so a caller can learn from it which
    // namespaces the output uses.
    DWORD mask = 0;
};

TEST_F(XMLWriteTest, AContainerPutsEveryElementOnALineOfItsOwn)
{
    // The container begins with a line break inside its start tag, and every child adds one behind
    // itself. That is why the end tag also starts on a new line.
    IXMLDOMElementPtr trk = CXMLUtils::CreateChildElement(doc, parent, &mask, GPX_NS_GPX11, u"trk");
    CXMLUtils::AddElementString(doc, trk, &mask, GPX_NS_GPX11, u"name", u"a < b");
    CXMLUtils::AddElementInt(doc, trk, &mask, GPX_NS_GPX11, u"number", 7);
    EXPECT_EQ("<p><trk>\r\n<name>a &lt; b</name>\r\n<number>7</number>\r\n</trk>\r\n</p>", Xml());
    EXPECT_EQ(GPX_NS_GPX11, mask);
}

TEST_F(XMLWriteTest, EmptyValuesWriteNothing)
{
    CXMLUtils::AddElementString(doc, parent, &mask, GPX_NS_STYLE, u"s", CString());
    // For integers 0 counts as empty and is left out. For doubles and times it is 1e25, and times
    // already stop at 9.995e24, a value that the double writer still writes in the next test.
    CXMLUtils::AddElementInt(doc, parent, &mask, GPX_NS_STYLE, u"i", 0);
    CXMLUtils::AddElementDouble(doc, parent, &mask, GPX_NS_STYLE, u"d", 1e25, 2);
    CXMLUtils::AddElementTime(doc, parent, &mask, GPX_NS_STYLE, u"t", 1e25);
    CXMLUtils::AddElementTime(doc, parent, &mask, GPX_NS_STYLE, u"t", 9.995e24);
    CXMLUtils::AppendText(doc, parent, CString());
    EXPECT_EQ("<p/>", Xml());
    // A skipped element must not set its bit, or the output would seem to use a namespace that no
    // element stands in.
    EXPECT_EQ(0u, mask);

    // The common step writes an empty text all the same.
    CXMLUtils::AddElementText(doc, parent, &mask, GPX_NS_GPX11, u"e", CString());
    EXPECT_EQ("<p><e></e>\r\n</p>", Xml());
}

TEST_F(XMLWriteTest, NumbersTimesAndColoursHaveOneTextForm)
{
    char szBig[64];
    // The expected digits of such a large number are made with the same format instead of being
    // spelled out.
    std::snprintf(szBig, sizeof szBig, "%.2f", 9.995e24);
    // Times get three decimals if there is a fraction and none otherwise. Colours are six lower
    // case digits from the low 24 bits, so 0x12FF8000 gives ff8000 and 0x10 is padded to 000010.
    // Unlike the integer writer, the time and colour writers do write 0. Rounding -0.5 to no
    // decimals keeps the sign.
    struct Case
    {
        std::function<void(IXMLDOMNode*)> write;
        std::string expected;
    } cases[] = {
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementDouble(doc, p, &mask, 1, u"v", 12.345, 2); }, "12.35"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementDouble(doc, p, &mask, 1, u"v", 9.995e24, 2); }, szBig},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementDouble(doc, p, &mask, 1, u"v", -0.5, 0); }, "-0"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementInt(doc, p, &mask, 1, u"v", -3); }, "-3"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementTime(doc, p, &mask, 1, u"v", 0); }, "1970-01-01T00:00:00Z"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementTime(doc, p, &mask, 1, u"v", 0.25); }, "1970-01-01T00:00:00.250Z"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementTime(doc, p, &mask, 1, u"v", 1591012800.5); },
         "2020-06-01T12:00:00.500Z"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementColor(doc, p, &mask, 1, u"v", 0xFF8000); }, "ff8000"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementColor(doc, p, &mask, 1, u"v", 0x12FF8000); }, "ff8000"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementColor(doc, p, &mask, 1, u"v", 0x10); }, "000010"},
        {[&](IXMLDOMNode* p) { CXMLUtils::AddElementColor(doc, p, &mask, 1, u"v", 0); }, "000000"},
    };
    for (const Case& c : cases) {
        // A new parent for each case keeps the output of earlier cases out of the comparison.
        IXMLDOMElementPtr p = doc->createElement(u"p");
        c.write(p);
        EXPECT_EQ("<p><v>" + c.expected + "</v>\r\n</p>", XmlU8(p->Getxml()));
    }
}

TEST_F(XMLWriteTest, ElementsStandInTheNamespaceOfTheirBit)
{
    IXMLDOMElementPtr ext = CXMLUtils::CreateChildElement(doc, parent, &mask, GPX_NS_GPX11, u"extensions");
    CXMLUtils::AddElementString(doc, ext, &mask, GPX_NS_STYLE, u"line", u"x");
    IXMLDOMElementPtr gpxx = CXMLUtils::CreateChildElement(doc, ext, &mask, GPX_NS_GARMIN_GPXX, u"gpxx:TrackExtension");
    CXMLUtils::AddElementString(doc, gpxx, &mask, GPX_NS_GARMIN_GPXX, u"gpxx:DisplayColor", u"Red");
    // The mask is the union of all three bits, although the elements were written at different
    // depths.
    EXPECT_EQ(GPX_NS_GPX11 | GPX_NS_STYLE | GPX_NS_GARMIN_GPXX, mask);
    // Elements of the GPX 1.1 bit carry no declaration here. The style element declares its
    // namespace as the default on itself. The gpxx prefix is declared on the outer element and not
    // repeated on the child, which inherits it.
    EXPECT_EQ("<p><extensions>\r\n"
              "<line xmlns=\"http://www.topografix.com/GPX/gpx_style/0/2\">x</line>\r\n"
              "<gpxx:TrackExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
              "<gpxx:DisplayColor>Red</gpxx:DisplayColor>\r\n"
              "</gpxx:TrackExtension>\r\n"
              "</extensions>\r\n</p>",
              Xml());
}

TEST_F(XMLWriteTest, AttributesAreAlwaysWritten)
{
    // With the last argument set, the element gets no line break inside, so it can be serialized
    // as a single empty tag.
    IXMLDOMElementPtr bounds = CXMLUtils::CreateChildElement(doc, parent, &mask, GPX_NS_GPX11, u"bounds", true);
    CXMLUtils::SetAttributeInt(doc, bounds, u"n", 0);
    CXMLUtils::SetAttributeDouble(doc, bounds, u"d", 1.5, 3);
    CXMLUtils::SetAttribute(doc, bounds, u"s", u"first");
    // Setting a name again replaces its value and keeps its place, so s appears once and still
    // comes before xmlns:x.
    CXMLUtils::SetAttribute(doc, bounds, u"s", u"a\"&<");
    CXMLUtils::SetAttribute(doc, bounds, u"xmlns:x", u"urn:x");
    EXPECT_EQ("<p><bounds n=\"0\" d=\"1.500\" s=\"a&quot;&amp;&lt;\" xmlns:x=\"urn:x\"/>\r\n</p>", Xml());

    IXMLDOMElementPtr big = doc->createElement(u"b");
    // The value that the element writer leaves out is written in full as an attribute, just as the
    // integer 0 is above.
    CXMLUtils::SetAttributeDouble(doc, big, u"v", 1e25, 2);
    char szBig[64];
    std::snprintf(szBig, sizeof szBig, "<b v=\"%.2f\"/>", 1e25);
    EXPECT_EQ(szBig, XmlU8(big->Getxml()));
}

TEST_F(XMLWriteTest, CoordinateAttributesReportValuesOutOfRangeAndWriteThem)
{
    // A value out of range returns false with a message but is still written unchanged, whereas
    // the readers replace it by half the limit. The attribute has eight decimals, so -12.345678912
    // becomes -12.34567891, and the message has six.
    struct Case
    {
        bool latitude;
        double value;
        bool ok;
        const char* text;
        const char* error;
    } cases[] = {
        {true, 90, true, "90.00000000", ""},
        {true, 91, false, "91.00000000", "91.000000 is not a valid latitude."},
        {true, -12.345678912, true, "-12.34567891", ""},
        {false, -180, true, "-180.00000000", ""},
        {false, 180.5, false, "180.50000000", "180.500000 is not a valid longitude."},
    };
    for (const Case& c : cases) {
        IXMLDOMElementPtr wpt = doc->createElement(u"wpt");
        CString strError;
        const bool ok = c.latitude ? CXMLUtils::SetAttributeLatitude(doc, wpt, u"v", c.value, strError)
                                   : CXMLUtils::SetAttributeLongitude(doc, wpt, u"v", c.value, strError);
        EXPECT_EQ(c.ok, ok) << c.value;
        EXPECT_EQ(std::string("<wpt v=\"") + c.text + "\"/>", XmlU8(wpt->Getxml()));
        EXPECT_EQ(c.error, XmlU8(strError));
    }
}

TEST_F(XMLWriteTest, AFailingDocumentCallReachesTheCaller)
{
    // A null document or parent must end in a _com_error that passes through the helper to the
    // caller, so a failed write cannot go unnoticed.
    EXPECT_THROW(CXMLUtils::AddElementString(nullptr, parent, &mask, GPX_NS_GPX11, u"a", u"x"), _com_error);
    EXPECT_THROW(CXMLUtils::AppendLineBreak(doc, nullptr), _com_error);
}

} // namespace
