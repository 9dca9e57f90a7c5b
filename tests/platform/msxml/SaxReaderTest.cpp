/*
 * Drives the SAX reader with texts in memory and with files, and compares what its handlers were
 * told. The fixture gives the reader a Recorder, which turns callbacks into lines of text, and an
 * ErrorRecorder, which keeps each fault with the place the locator showed. Both go on collecting
 * from one parse to the next, so a test that parses several times clears them in between. Most
 * large inputs are built so that a fault, a crowded tag or a stop by the handler falls at a chosen
 * distance from a piece border. Later tests choose the parser's threading or make it fail through
 * test switches, which are put back afterwards.
 */
#include "msxml/MsXml.h"
#include "msxml/XmlParserInternal.h"

#include "afx/afx.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include <sys/stat.h>

using namespace MSXML2;

namespace {

// The reader hands over a pointer and a length; the length alone decides where the text ends.
std::string U8(const WCHAR* pwch, int cch)
{
    return AfxStringToUtf8(std::u16string_view(pwch, static_cast<size_t>(cch)));
}

// Each 16-bit unit becomes two bytes: U+20AC gives 20 AC in big-endian order and AC 20 otherwise.
// No byte order mark is added; a caller that wants one puts U+FEFF at the front of the text.
std::string Utf16(std::u16string_view text, bool bigEndian)
{
    std::string bytes;
    for (char16_t c : text) {
        char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(hr));
    return text;
}

// Writes what the reader reports as one line per event. Runs of character data are joined
// unless a chunk is a lone line feed, which must arrive as a chunk of its own.
class Recorder : public AfxComObject<ISAXContentHandler>
{
public:
    // The flag belongs to the caller and has to outlive the recorder, as it is written in the
    // destructor.
    explicit Recorder(bool* pDestroyed = nullptr) : m_pDestroyed(pDestroyed) {}
    ~Recorder() override
    {
        if (m_pDestroyed)
            *m_pDestroyed = true;
    }

    std::vector<std::string> events;
    // Called at every element start with its qualified name; its result is the callback's.
    std::function<HRESULT(const std::string&)> onStart = [](const std::string&) { return S_OK; };
    ISAXAttributes* pLastAttributes = nullptr;
    // Starts as success, so the failure a test expects here can come only from the lookup in
    // startElement.
    HRESULT hrMissingLookup = S_OK;
    std::string schemaLocation;

    // Borrowed from the reader without a reference of its own. The tests use it inside callbacks,
    // while the parse that set it is running.
    ISAXLocator* pLocator = nullptr;

    HRESULT putDocumentLocator(ISAXLocator* p) override
    {
        pLocator = p;
        return S_OK;
    }
    HRESULT startDocument() override { return Add("startDocument"); }
    HRESULT endDocument() override { return Add("endDocument"); }
    HRESULT startPrefixMapping(const WCHAR* p, int cp, const WCHAR* u, int cu) override
    {
        // The default namespace has an empty prefix, which gives a line such as "prefix+ =urn:a".
        return Add("prefix+ " + U8(p, cp) + "=" + U8(u, cu));
    }
    HRESULT endPrefixMapping(const WCHAR* p, int cp) override { return Add("prefix- " + U8(p, cp)); }
    HRESULT startElement(const WCHAR* u, int cu, const WCHAR* l, int cl, const WCHAR* q, int cq,
                         ISAXAttributes* pAttributes) override
    {
        // The line holds the namespace in braces, the local name and the qualified name, then the
        // same for each attribute with its value: "start {}wpt wpt {}lat lat=1".
        std::string line = "start {" + U8(u, cu) + "}" + U8(l, cl) + " " + U8(q, cq);
        int n = 0;
        pAttributes->getLength(&n);
        for (int i = 0; i < n; ++i) {
            const WCHAR* s[4];
            int c[4];
            pAttributes->getURI(i, &s[0], &c[0]);
            pAttributes->getLocalName(i, &s[1], &c[1]);
            pAttributes->getQName(i, &s[2], &c[2]);
            pAttributes->getValue(i, &s[3], &c[3]);
            line += " {" + U8(s[0], c[0]) + "}" + U8(s[1], c[1]) + " " + U8(s[2], c[2]) + "=" + U8(s[3], c[3]);
        }
        // The lookups by name are tried on the gpx element: one for an attribute that the first
        // test supplies, with a length of 18 characters, and one for creator, which that test
        // leaves out.
        if (U8(q, cq) == "gpx") {
            const WCHAR* pwch = nullptr;
            int cch = 0;
            if (SUCCEEDED(pAttributes->getValueFromQName(u"xsi:schemaLocation", 18, &pwch, &cch)))
                schemaLocation = U8(pwch, cch);
            hrMissingLookup = pAttributes->getValueFromQName(u"creator", 7, &pwch, &cch);
        }
        pLastAttributes = pAttributes;
        // Recorded before onStart runs, so that when the callback fails or throws, the element it
        // stopped at is the last event.
        Add(line);
        return onStart(U8(q, cq));
    }
    HRESULT endElement(const WCHAR* u, int cu, const WCHAR* l, int cl, const WCHAR* q, int cq) override
    {
        return Add("end {" + U8(u, cu) + "}" + U8(l, cl) + " " + U8(q, cq));
    }
    HRESULT characters(const WCHAR* pwch, int cch) override
    {
        std::string chunk = U8(pwch, cch);
        bool lf = chunk == "\n";
        // The flag is set only after a text line was pushed, and Add clears it, so back() is the
        // line to extend. A test that empties the list relies on startDocument to clear the flag
        // before more text comes.
        if (!lf && m_lastWasText)
            events.back() += chunk;
        else
            events.push_back("chars " + (lf ? std::string("\\n") : chunk));
        // A line feed ends the run: text after it begins a new line of the record. A line feed
        // inside a longer chunk stays in it and would show up in the comparison.
        m_lastWasText = !lf;
        return S_OK;
    }
    HRESULT ignorableWhitespace(const WCHAR*, int) override { return Add("ignorableWhitespace"); }
    HRESULT processingInstruction(const WCHAR* t, int ct, const WCHAR* d, int cd) override
    {
        return Add("pi " + U8(t, ct) + " " + U8(d, cd));
    }
    HRESULT skippedEntity(const WCHAR* n, int cn) override { return Add("skipped " + U8(n, cn)); }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        // The cast to the interface comes before the conversion to void*, so that the address is
        // that of the interface part of the object.
        return riid == IID_ISAXContentHandler ? static_cast<ISAXContentHandler*>(this) : nullptr;
    }

private:
    HRESULT Add(std::string event)
    {
        events.push_back(std::move(event));
        m_lastWasText = false;
        return S_OK;
    }

    bool* m_pDestroyed;
    bool m_lastWasText = false;
};

struct Fault
{
    std::string kind;
    HRESULT hr;
    int line;
    int column;
    std::string message;
};

class ErrorRecorder : public AfxComObject<ISAXErrorHandler>
{
public:
    std::vector<Fault> faults;

    HRESULT error(ISAXLocator* p, const WCHAR* m, HRESULT hr) override { return Add("error", p, m, hr); }
    HRESULT fatalError(ISAXLocator* p, const WCHAR* m, HRESULT hr) override { return Add("fatal", p, m, hr); }
    HRESULT ignorableWarning(ISAXLocator* p, const WCHAR* m, HRESULT hr) override { return Add("warning", p, m, hr); }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        return riid == IID_ISAXErrorHandler ? static_cast<ISAXErrorHandler*>(this) : nullptr;
    }

private:
    HRESULT Add(const char* kind, ISAXLocator* pLocator, const WCHAR* pwchMessage, HRESULT hr)
    {
        Fault fault{kind, hr, 0, 0, AfxStringToUtf8(std::u16string_view(pwchMessage))};
        // The place is read inside the callback, while the locator still stands at the fault.
        pLocator->getLineNumber(&fault.line);
        pLocator->getColumnNumber(&fault.column);
        faults.push_back(fault);
        return S_OK;
    }
};

class SaxReaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, reader.CreateInstance(u"Msxml2.SAXXMLReader.6.0"));
        // The fixture keeps pointers of its own beside those it gives to the reader, so the
        // records can be read between and after the parses.
        recorder = new Recorder;
        errors = new ErrorRecorder;
        reader->putContentHandler(recorder);
        reader->putErrorHandler(errors);
    }

    // Goes through raw_parse, which returns the failure as a code, where parse throws it. The copy
    // gives the text the closing zero that a view need not have, so a zero character inside the
    // text would cut it short.
    HRESULT Parse(std::u16string_view text) { return reader->raw_parse(_variant_t(std::u16string(text).c_str())); }

    // A name used before is overwritten. The stream closes at the end of its statement, so the
    // file is complete when the path is returned.
    std::string WriteTempFile(const std::string& name, const std::string& bytes)
    {
        std::string path = AfxTestTempDir() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    ISAXXMLReaderPtr reader;
    _com_ptr_t<Recorder> recorder;
    _com_ptr_t<ErrorRecorder> errors;
};

constexpr char kGpx[] = "http://www.topografix.com/GPX/1/1";
constexpr char kGarmin[] = "http://www.garmin.com/xmlschemas/GpxExtensions/v3";
constexpr char kXsi[] = "http://www.w3.org/2001/XMLSchema-instance";

TEST_F(SaxReaderTest, ReportsANamespacedDocumentInDocumentOrder)
{
    HRESULT hr = Parse(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                       u"<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" "
                       u"xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" version=\"1.1\" "
                       u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"a  b\">\r\n"
                       u"<wpt lat=\"47.5\" lon=\"8.25\"><name>Fish &amp; Chips &#x20AC;</name>"
                       u"<desc>line one\r\nline two\n\n<![CDATA[<x>\n]]></desc><extensions>"
                       u"<gpxx:WaypointExtension xmlns:x=\"urn:x\"><gpxx:Depth x:unit=\"m &amp; &lt;\">3</gpxx:Depth>"
                       u"</gpxx:WaypointExtension></extensions></wpt>\r\n</gpx>");
    ASSERT_EQ(S_OK, hr);
    std::string g = kGpx, x = kGarmin;
    // The namespace declarations come as prefix events and are not among the attributes. They
    // begin before the element and end after it, in the order declared both times. The carriage
    // return and line feed arrive as one line feed, the references are joined with the text around
    // them, and the CDATA content comes as plain characters.
    std::vector<std::string> expected = {
        "startDocument",
        "prefix+ =" + g,
        "prefix+ gpxx=" + x,
        "prefix+ xsi=" + std::string(kXsi),
        "start {" + g + "}gpx gpx {}version version=1.1 {" + kXsi + "}schemaLocation xsi:schemaLocation=a  b",
        "chars \\n",
        "start {" + g + "}wpt wpt {}lat lat=47.5 {}lon lon=8.25",
        "start {" + g + "}name name",
        "chars Fish & Chips \u20AC",
        "end {" + g + "}name name",
        "start {" + g + "}desc desc",
        "chars line one",
        "chars \\n",
        "chars line two",
        "chars \\n",
        "chars \\n",
        "chars <x>",
        "chars \\n",
        "end {" + g + "}desc desc",
        "start {" + g + "}extensions extensions",
        "prefix+ x=urn:x",
        "start {" + x + "}WaypointExtension gpxx:WaypointExtension",
        "start {" + x + "}Depth gpxx:Depth {urn:x}unit x:unit=m & <",
        "chars 3",
        "end {" + x + "}Depth gpxx:Depth",
        "end {" + x + "}WaypointExtension gpxx:WaypointExtension",
        "prefix- x",
        "end {" + g + "}extensions extensions",
        "end {" + g + "}wpt wpt",
        "chars \\n",
        "end {" + g + "}gpx gpx",
        "prefix- ",
        "prefix- gpxx",
        "prefix- xsi",
        "endDocument",
    };
    EXPECT_EQ(expected, recorder->events);
    EXPECT_EQ("a  b", recorder->schemaLocation);
    // A lookup of a name that is not there fails with a code of its own instead of giving an empty
    // value.
    EXPECT_EQ(E_INVALIDARG, recorder->hrMissingLookup);
    EXPECT_TRUE(errors->faults.empty());
}

TEST_F(SaxReaderTest, IgnoresTheEncodingDeclaredInTextHeldInMemory)
{
    ASSERT_EQ(S_OK, Parse(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>Z\u00FCrich \u20AC</a>"));
    // Event 2 is the text, after startDocument and the start of the element. The text is
    // characters already, so the declared encoding must not be applied: ISO-8859-1 has no euro
    // sign.
    EXPECT_EQ("chars Z\u00FCrich \u20AC", recorder->events.at(2));
}

struct BadDocument
{
    const char* name;
    std::u16string text;
    HRESULT hr;
    int line;
    int column;
};

std::u16string Nested(int depth)
{
    std::u16string text;
    for (int i = 0; i < depth; ++i)
        text += u"<e>";
    for (int i = 0; i < depth; ++i)
        text += u"</e>";
    return text;
}

TEST_F(SaxReaderTest, ReportsAFaultOnceWithItsCodeAndPlaceAndFailsTheParse)
{
    // The columns follow the parser's place when it gives up. A wrong end tag is told just past
    // itself: two blanks and "</trk>" fill 8 columns, so 9. An unknown prefix is told after the
    // name, " <p:b" giving 6. A document type is told at its closing bracket, column 12. A start
    // tag of the depth test is 3 columns wide, so the one too many ends at three times its number.
    const BadDocument cases[] = {
        {"end tag mismatch", u"<gpx>\n  <wpt>\n  </trk>\n</gpx>", XML_E_PARSER_BASE + 76, 3, 9},
        {"undefined entity", u"<a>\n&nope;</a>", XML_E_PARSER_BASE + 26, 2, 7},
        {"undeclared prefix", u"<a>\n <p:b/></a>", XML_E_PARSER_BASE + 201, 2, 6},
        {"document type declaration", u"<?xml version=\"1.0\"?>\n<!DOCTYPE a>\n<a/>", XML_E_DTD_PROHIBITED, 2, 12},
        {"empty document", u"", XML_E_PARSER_BASE + 4, 1, 1},
        {"white space only", u" \r\n ", XML_E_PARSER_BASE + 4, 1, 1},
        {"one level too deep", Nested(XML_MAX_ELEMENT_DEPTH + 1), XML_E_TOO_DEEP, 1, 3 * (XML_MAX_ELEMENT_DEPTH + 1)},
    };
    for (const BadDocument& c : cases) {
        SCOPED_TRACE(c.name);
        // The second parse of each round reports its fault again, so without this the count of one
        // would fail from the next round on.
        errors->faults.clear();
        EXPECT_EQ(Hex(c.hr), Hex(Parse(c.text)));
        ASSERT_EQ(1u, errors->faults.size());
        // A copy, because the parse below adds a fault to the list and may move its elements.
        Fault f = errors->faults[0];
        EXPECT_EQ("fatal", f.kind);
        EXPECT_EQ(Hex(c.hr), Hex(f.hr));
        EXPECT_EQ(c.line, f.line);
        EXPECT_EQ(c.column, f.column);
        EXPECT_FALSE(f.message.empty());
        try {
            reader->parse(_variant_t(c.text.c_str()));
            ADD_FAILURE() << "parse did not throw";
        } catch (const _com_error& e) {
            EXPECT_EQ(Hex(c.hr), Hex(e.Error()));
            EXPECT_EQ(f.message, AfxStringToUtf8(e.Description()));
        }
    }
    recorder->events.clear();
    EXPECT_EQ(S_OK, Parse(Nested(XML_MAX_ELEMENT_DEPTH)));
    // One start and one end for each level, and the start and end of the document. The greatest
    // depth is still accepted.
    EXPECT_EQ(2u + 2u * XML_MAX_ELEMENT_DEPTH, recorder->events.size());
}

TEST_F(SaxReaderTest, AFailureCodeFromAHandlerStopsTheParseWithThatCode)
{
    recorder->onStart = [](const std::string& qname) { return qname == "wpt" ? E_FAIL : S_OK; };
    EXPECT_EQ(E_FAIL, Parse(u"<gpx>\n<wpt lat=\"1\"><name>x</name></wpt><wpt/></gpx>"));
    // Nothing follows the element whose callback failed: not its content, not its end and no
    // endDocument.
    EXPECT_EQ("start {}wpt wpt {}lat lat=1", recorder->events.back());
    ASSERT_EQ(1u, errors->faults.size());
    EXPECT_EQ(E_FAIL, errors->faults[0].hr);
    EXPECT_EQ(2, errors->faults[0].line);
    EXPECT_THROW(reader->parse(_variant_t(u"<wpt/>")), _com_error);
}

TEST_F(SaxReaderTest, AnExceptionFromAHandlerReachesTheCallerAndNothingRunsAfterIt)
{
    const char* thrown = nullptr;
    recorder->onStart = [&](const std::string& qname) -> HRESULT {
        // This exception is thrown as a pointer, so whoever catches it has to delete it; the next
        // one is thrown by value.
        if (qname == "wpt")
            throw new CInvalidArgException;
        if (qname == "trk")
            throw std::runtime_error("bad track");
        return S_OK;
    };
    try {
        Parse(u"<gpx><wpt><name>A</name></wpt><wpt/></gpx>");
    } catch (CException* e) {
        thrown = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException)) ? "CInvalidArgException" : "other";
        e->Delete();
    }
    // The variable stays null if nothing was thrown, and the check then fails.
    EXPECT_STREQ("CInvalidArgException", thrown);
    EXPECT_EQ("start {}wpt wpt", recorder->events.back());
    // An exception is the handler's own affair and passes through. Unlike a failure code, it is
    // not told to the error handler.
    EXPECT_TRUE(errors->faults.empty());

    recorder->events.clear();
    // Even parse, which throws _com_error for failures of its own, lets the handler's exception
    // through as the type it was.
    EXPECT_THROW(reader->parse(_variant_t(u"<gpx><trk/><wpt/></gpx>")), std::runtime_error);
    EXPECT_EQ("start {}trk trk", recorder->events.back());

    // The reader is ready for the next document.
    recorder->events.clear();
    EXPECT_EQ(S_OK, Parse(u"<gpx/>"));
    EXPECT_EQ("endDocument", recorder->events.back());
}

TEST_F(SaxReaderTest, RefusesDocumentTypesSoNoEntityIsExpandedOrLoaded)
{
    std::string secret = AfxTestFixturePath("xml/xxe-secret.txt");
    // The three ways a document type can point at a file: an entity used in the text, a parameter
    // entity used in the declaration itself, and the declaration kept in the file.
    std::string attacks[] = {
        "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file://" + secret +
            "\">]>\n<gpx><name>&x;</name></gpx>",
        "<!DOCTYPE gpx [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><gpx>&p;</gpx>",
        "<!DOCTYPE gpx SYSTEM \"file://" + secret + "\"><gpx>&secret;</gpx>",
    };
    std::vector<std::string> paths = {AfxTestFixturePath("xml/billion-laughs.gpx")};
    for (size_t i = 0; i < std::size(attacks); ++i)
        paths.push_back(WriteTempFile("xxe" + std::to_string(i) + ".gpx", attacks[i]));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        recorder->events.clear();
        errors->faults.clear();
        EXPECT_EQ(Hex(XML_E_DTD_PROHIBITED), Hex(reader->raw_parseURL(AfxUtf8ToString(path))));
        ASSERT_EQ(1u, errors->faults.size());
        for (const std::string& event : recorder->events) {
            // A refusal alone is not enough: nothing handed on before it may hold these words
            // either.
            EXPECT_EQ(std::string::npos, event.find("SECRET")) << event;
            EXPECT_EQ(std::string::npos, event.find("lol")) << event;
        }

        IXMLDOMDocument2Ptr document;
        // Made without the ProhibitDTD setting, so this also shows that a new document refuses
        // document types by default.
        ASSERT_EQ(S_OK, document.CreateInstance(u"Msxml2.DOMDocument.6.0"));
        EXPECT_EQ(VARIANT_FALSE, document->load(_variant_t(AfxUtf8ToString(path))));
        EXPECT_EQ(Hex(XML_E_DTD_PROHIBITED), Hex(document->GetparseError()->GeterrorCode()));
        EXPECT_EQ(nullptr, document->GetdocumentElement());
    }
}

TEST_F(SaxReaderTest, ParsesLocalFilesOnlyAndHonoursTheirEncoding)
{
    for (const char16_t* url : {u"http://example.com/a.gpx", u"https://example.com/a.gpx", u"file:///tmp/a.gpx",
                                u"ftp://example.com/a.gpx"}) {
        SCOPED_TRACE(AfxStringToUtf8(url));
        EXPECT_EQ(Hex(XML_E_NOT_LOCAL_FILE), Hex(reader->raw_parseURL(url)));
        // The refusal comes before a parse begins, so not even startDocument is recorded.
        EXPECT_TRUE(recorder->events.empty());
    }
    EXPECT_EQ(Hex(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)),
              Hex(reader->raw_parseURL(AfxUtf8ToString(AfxTestTempDir() + "/missing.gpx"))));
    // The error handler is not told of a file that cannot be had, as there is no text in which the
    // fault could have a place.
    EXPECT_TRUE(errors->faults.empty());

    struct Encoded
    {
        const char* name;
        std::string bytes;
    };
    // The same text in five forms: plain UTF-8, UTF-8 with a mark, UTF-16 with a mark, UTF-16
    // known only by its bytes and its declaration, and windows-1252, where the euro sign is the
    // byte 80.
    const Encoded files[] = {
        {"utf8.gpx", "<a>Z\xC3\xBCrich \xE2\x82\xAC</a>"},
        {"utf8-bom.gpx", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>Z\xC3\xBCrich \xE2\x82\xAC</a>"},
        {"utf16le-bom.gpx", Utf16(u"\xFEFF<a>Z\u00FCrich \u20AC</a>", false)},
        {"utf16be.gpx", Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a>Z\u00FCrich \u20AC</a>", true)},
        {"windows-1252.gpx", "<?xml version='1.0' encoding='windows-1252'?><a>Z\xFCrich \x80</a>"},
    };
    for (const Encoded& file : files) {
        SCOPED_TRACE(file.name);
        recorder->events.clear();
        ASSERT_EQ(S_OK, reader->raw_parseURL(AfxUtf8ToString(WriteTempFile(file.name, file.bytes))));
        EXPECT_EQ("chars Z\u00FCrich \u20AC", recorder->events.at(2));
    }

    errors->faults.clear();
    // With neither a mark nor a declaration the file is taken as UTF-8, in which FC is no valid
    // byte. The next file names an encoding that does not exist.
    std::string latin1 = WriteTempFile("bad-utf8.gpx", "<a>\nZ\xFCrich</a>");
    EXPECT_EQ(Hex(XML_E_PARSER_BASE + 9), Hex(reader->raw_parseURL(AfxUtf8ToString(latin1))));
    std::string unknown = WriteTempFile("unknown.gpx", "<?xml version='1.0' encoding='x-no-such'?><a/>");
    EXPECT_EQ(Hex(XML_E_PARSER_BASE + 32), Hex(reader->raw_parseURL(AfxUtf8ToString(unknown))));
    // The list was cleared once before both files, so each of them told one fault.
    EXPECT_EQ(2u, errors->faults.size());
}

// The namespace declaration counts as one of the attributes, so the loop starts at 1: a count of 3
// gives xmlns:a, n1 and n2. The names are plain ASCII, and copying them byte by byte into the wide
// text keeps them whole.
std::u16string ElementWithAttributes(int count)
{
    std::u16string text = u"<gpx xmlns:a=\"urn:a\"";
    for (int i = 1; i < count; ++i) {
        const std::string name = " n" + std::to_string(i) + "='v'";
        text += std::u16string(name.begin(), name.end());
    }
    return text + u"/>";
}

TEST_F(SaxReaderTest, NamespaceUrisArriveDecodedLikeAttributeValues)
{
    ASSERT_EQ(S_OK, Parse(u"<a xmlns=\"urn:x?a=1&amp;b=2\" xmlns:p=\"urn:y&#38;z\" p:v=\"&amp;\"><p:b/></a>"));
    std::vector<std::string> expected = {
        "startDocument",
        "prefix+ =urn:x?a=1&b=2",
        "prefix+ p=urn:y&z",
        "start {urn:x?a=1&b=2}a a {urn:y&z}v p:v=&",
        "start {urn:y&z}b p:b",
        "end {urn:y&z}b p:b",
        "end {urn:x?a=1&b=2}a a",
        "prefix- ",
        "prefix- p",
        "endDocument",
    };
    EXPECT_EQ(expected, recorder->events);
}

TEST_F(SaxReaderTest, RefusesAnElementWithMoreAttributesThanAnyFileHas)
{
    // The limit itself is allowed; the refusal begins with one more.
    EXPECT_EQ(S_OK, Parse(ElementWithAttributes(XML_MAX_ATTRIBUTES)));
    // 200,000 attributes took libxml2 minutes; the stand-in refuses them before it starts.
    for (int count : {XML_MAX_ATTRIBUTES + 1, 200000}) {
        SCOPED_TRACE(count);
        errors->faults.clear();
        EXPECT_EQ(Hex(XML_E_TOO_MANY_ATTRIBUTES),
                  Hex(Parse(u"<?xml version=\"1.0\"?>\n" + ElementWithAttributes(count))));
        ASSERT_EQ(1u, errors->faults.size());
        // The place told is where the tag begins, after the line of the declaration, and not the
        // attribute that went over the limit.
        EXPECT_EQ(2, errors->faults[0].line);
        EXPECT_EQ(1, errors->faults[0].column);
        EXPECT_NE(std::string::npos, errors->faults[0].message.find("more than 4096 attributes"));
    }
    // Equals signs in values, comments and character data are no attributes.
    std::u16string quiet = u"<a v='" + std::u16string(XML_MAX_ATTRIBUTES + 1, u'=') + u"'><!--" +
                           std::u16string(XML_MAX_ATTRIBUTES + 1, u'=') + u"-->" +
                           std::u16string(XML_MAX_ATTRIBUTES + 1, u'=') + u"</a>";
    EXPECT_EQ(S_OK, Parse(quiet));
}

// A file of many points, several of the reader's pieces long.
std::string ManyPoints(int count, const std::string& tail)
{
    std::string text = "<?xml version=\"1.0\"?>\n<trk>\n";
    for (int i = 0; i < count; ++i)
        text += "<trkpt lat=\"47." + std::to_string(i) + "\" lon=\"8.5\"><ele>" + std::to_string(i % 997) +
                "</ele></trkpt>\n";
    return text + tail + "</trk>";
}

TEST_F(SaxReaderTest, AFileReadsInPiecesAsItIsParsed)
{
    const std::string text = ManyPoints(40000, "<last/>\n");
    // Makes sure that the file really is several pieces long; a shorter one would pass without
    // showing anything.
    ASSERT_GT(text.size(), 2u * 1024 * 1024);
    const std::string path = WriteTempFile("pieces.gpx", text);
    ASSERT_EQ(S_OK, reader->raw_parseURL(AfxUtf8ToString(path)));
    const std::vector<std::string> whole = recorder->events;

    // The same events as the text parsed in memory, whatever the piece borders cut.
    recorder->events.clear();
    ASSERT_EQ(S_OK, Parse(AfxUtf8ToString(text).View()));
    EXPECT_EQ(whole, recorder->events);

    // The end of the file changes while the start is parsed: only a reader that has not read
    // it yet sees the change.
    recorder->events.clear();
    // Makes the change happen once, at the start of the root, when the parse has just begun.
    bool bChanged = false;
    recorder->onStart = [&](const std::string& name) {
        if (name == "trk" && !bChanged) {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            // Goes to where the tail begins. "<late/>" is exactly as long as "<last/>", so the
            // file keeps its size and stays well formed. The stream closes at the end of the
            // block, before the parse goes on.
            file.seekp(static_cast<std::streamoff>(text.size() - std::string("<last/>\n</trk>").size()));
            file << "<late/>";
            bChanged = true;
        }
        return S_OK;
    };
    ASSERT_EQ(S_OK, reader->raw_parseURL(AfxUtf8ToString(path)));
    EXPECT_TRUE(bChanged);
    EXPECT_NE(std::find(recorder->events.begin(), recorder->events.end(), "start {}late late"), recorder->events.end());
}

// A large text is parsed ahead of the handler: the handler still sees each event at its own
// place, and one that stops the parse far into the text leaves nothing after it, not even a
// fault of the text further on.
TEST_F(SaxReaderTest, AHandlerFarIntoALargeTextSeesItsPlaceAndStopsTheParseThere)
{
    constexpr int kPoints = 30000;
    constexpr int kStopAt = 21000;
    // The tail holds an unclosed element, so a parse that nobody stops fails at its end, on line
    // kPoints + 3. A parse that is stopped must not mention that fault.
    const std::string text = ManyPoints(kPoints, "<broken></trk>\n");
    ASSERT_GT(text.size(), 1024u * 1024);
    const std::string path = WriteTempFile("stop.gpx", text);
    enum class Stop
    {
        Not,
        FailureCode,
        Exception
    };
    for (const Stop stop : {Stop::Not, Stop::FailureCode, Stop::Exception}) {
        SCOPED_TRACE(static_cast<int>(stop));
        recorder->events.clear();
        errors->faults.clear();
        int nPoint = 0;
        int nMisplaced = 0;
        recorder->onStart = [&](const std::string& qname) -> HRESULT {
            if (qname != "trkpt")
                return S_OK;
            int nLine = 0;
            // A parser that runs ahead would show a later line here if the locator told its place
            // and not the event's.
            recorder->pLocator->getLineNumber(&nLine);
            // Point i stands on line i + 3.
            nMisplaced += nLine != nPoint + 3;
            // The increment stands first in the condition, so it runs for each point whichever way
            // the parse is to be stopped.
            if (++nPoint == kStopAt && stop == Stop::FailureCode)
                return E_ABORT;
            if (nPoint == kStopAt && stop == Stop::Exception)
                throw std::runtime_error("stop here");
            return S_OK;
        };
        HRESULT hr = S_OK;
        bool bThrown = false;
        try {
            hr = reader->raw_parseURL(AfxUtf8ToString(path));
        } catch (const std::runtime_error&) {
            bThrown = true;
        }
        EXPECT_EQ(0, nMisplaced);
        if (stop == Stop::Not) {
            EXPECT_EQ(kPoints, nPoint);
            EXPECT_EQ(Hex(XML_E_PARSER_BASE + 76), Hex(hr));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(kPoints + 3, errors->faults[0].line);
            continue;
        }
        EXPECT_EQ(kStopAt, nPoint);
        // The points are numbered from 0, so the one that stops the parse is kStopAt - 1.
        EXPECT_EQ("start {}trkpt trkpt {}lat lat=47." + std::to_string(kStopAt - 1) + " {}lon lon=8.5",
                  recorder->events.back());
        EXPECT_EQ(stop == Stop::Exception, bThrown);
        if (stop == Stop::FailureCode) {
            EXPECT_EQ(Hex(E_ABORT), Hex(hr));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(Hex(E_ABORT), Hex(errors->faults[0].hr));
            // The point numbered kStopAt - 1 stands three lines further down: 20999 + 3 = 21002.
            EXPECT_EQ(kStopAt + 2, errors->faults[0].line);
        } else {
            EXPECT_TRUE(errors->faults.empty());
        }
    }
}

// The refused tag's place is counted for the piece it begins in, also when it begins just
// before a piece border and runs on into the next piece, after text with two-byte letters.
TEST_F(SaxReaderTest, ACrowdedTagIsPlacedAcrossAPieceBorder)
{
    std::string attributes;
    // From 0 up to and including the limit: one attribute too many.
    for (int i = 0; i <= XML_MAX_ATTRIBUTES; ++i)
        attributes += " a" + std::to_string(i) + "='1'";
    constexpr size_t kPieceBorder = 256 * 1024;
    // The tag begins just before the first border, on it, just after it, and one byte before the
    // third border, so that its bracket and its name fall in different pieces.
    for (size_t nTagAt : {kPieceBorder - 10, kPieceBorder, kPieceBorder + 3, 3 * kPieceBorder - 1}) {
        SCOPED_TRACE(nTagAt);
        std::string text = "<?xml version=\"1.0\"?>\n<trk>\n";
        // Whole lines fill the text to within 300 bytes of the place. The letters then go on in
        // steps of two bytes, and a blank makes up an odd last byte, so the tag begins exactly at
        // nTagAt.
        while (text.size() + 300 < nTagAt)
            text += "<trkpt lat=\"47.1\" lon=\"8.5\"/>\n";
        while (text.size() + 2 <= nTagAt)
            text += "\xC3\xA9"; // é, two bytes and one column
        while (text.size() < nTagAt)
            text += ' ';
        text += "<x" + attributes + "/>\n</trk>";
        // The character at nTagAt is the tag's own bracket, so the search backwards finds the end
        // of the line before it.
        const size_t nLineStart = text.rfind('\n', nTagAt) + 1;
        const int nLine = 1 + static_cast<int>(std::count(text.begin(), text.begin() + nTagAt, '\n'));
        int nColumn = 1;
        // Counts the bytes that begin a character and passes over those that continue one. Three
        // such letters and a blank before the tag are seven bytes, but put it in column 5.
        for (size_t i = nLineStart; i < nTagAt; ++i)
            nColumn += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;

        errors->faults.clear();
        EXPECT_EQ(Hex(XML_E_TOO_MANY_ATTRIBUTES),
                  Hex(reader->raw_parseURL(AfxUtf8ToString(WriteTempFile("border.gpx", text)))));
        ASSERT_EQ(1u, errors->faults.size());
        EXPECT_EQ(nLine, errors->faults[0].line);
        EXPECT_EQ(nColumn, errors->faults[0].column);
    }
}

TEST_F(SaxReaderTest, AFileIsCheckedAsATextIsAcrossItsPieces)
{
    // A crowded start tag far past the first piece, its values holding "<!--" (no comment for
    // the scan): the first '<' in a value is the fault told, at its own place, with nothing of
    // the tag handed on.
    std::string attributes;
    for (int i = 0; i <= XML_MAX_ATTRIBUTES; ++i)
        attributes += " a" + std::to_string(i) + "='<!--'";
    const std::string crowded = ManyPoints(20000, "<x" + attributes + "/>\n");
    EXPECT_EQ(Hex(XML_E_PARSER_BASE + 38),
              Hex(reader->raw_parseURL(AfxUtf8ToString(WriteTempFile("crowded.gpx", crowded)))));
    ASSERT_EQ(1u, errors->faults.size());
    EXPECT_EQ(20003, errors->faults[0].line);
    EXPECT_EQ(8, errors->faults[0].column);
    EXPECT_EQ(recorder->events.end(), std::find_if(recorder->events.begin(), recorder->events.end(),
                                                   [](const std::string& e) { return e.starts_with("start {}x"); }));

    // Blanks only, over several pieces, are an empty document; blanks before the root are
    // kept for the positions of what follows.
    struct Case
    {
        const char* name;
        std::string bytes;
        HRESULT hr;
        int line;
    };
    const Case cases[] = {
        {"blank.gpx", std::string(600 * 1024, ' ') + "\n\n", XML_E_PARSER_BASE + 4, 1},
        {"late-error.gpx", std::string(300 * 1024, '\n') + "<a><b></a>", XML_E_PARSER_BASE + 76, 300 * 1024 + 1},
        {"bom-doctype.gpx", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
         XML_E_DTD_PROHIBITED, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors->faults.clear();
        EXPECT_EQ(Hex(c.hr), Hex(reader->raw_parseURL(AfxUtf8ToString(WriteTempFile(c.name, c.bytes)))));
        ASSERT_EQ(1u, errors->faults.size());
        EXPECT_EQ(c.line, errors->faults[0].line);
    }
}

// A GPX file turned into UTF-16 behind a UTF-8 mark, cut at sizes about the parser's pieces.
std::string Utf16BehindUtf8Mark(size_t size)
{
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.1\">\n<trk><trkseg>\n";
    // Each character of this text becomes two bytes, hence the factor.
    while (text.size() * 2 < size)
        text += u"<trkpt lat=\"47.1\" lon=\"8.5\"><ele>412</ele></trkpt>\n";
    text += u"</trkseg></trk>\n</gpx>\n";
    // The three bytes of the mark promise UTF-8, but the bytes after it are UTF-16. The cut makes
    // the file exactly the size asked for, wherever in a character or a tag that falls.
    return ("\xEF\xBB\xBF" + Utf16(text, false)).substr(0, size);
}

TEST_F(SaxReaderTest, ATextThatDoesNotParseIsRefusedWhateverItsSize)
{
    // The sizes lie below, at and just above 64 KiB, and well beyond it.
    for (size_t kib : {1, 60, 64, 65, 70, 130, 300}) {
        SCOPED_TRACE(kib);
        const std::string path = WriteTempFile("utf16-behind-mark.gpx", Utf16BehindUtf8Mark(kib * 1024));
        errors->faults.clear();
        recorder->events.clear();
        EXPECT_EQ(Hex(XML_E_PARSER_BASE + 9), Hex(reader->raw_parseURL(AfxUtf8ToString(path))));
        ASSERT_EQ(1u, errors->faults.size());
        EXPECT_EQ(1, errors->faults[0].line);
        // The mark takes no column: the less-than sign is column 1 and the zero byte that is its
        // second half is column 2.
        EXPECT_EQ(2, errors->faults[0].column);
        EXPECT_EQ("Char 0x0 out of allowed range", errors->faults[0].message);
        EXPECT_EQ(recorder->events.end(), std::find(recorder->events.begin(), recorder->events.end(), "endDocument"));

        IXMLDOMDocument2Ptr document;
        ASSERT_EQ(S_OK, document.CreateInstance(u"Msxml2.DOMDocument.6.0"));
        EXPECT_EQ(VARIANT_FALSE, document->load(_variant_t(AfxUtf8ToString(path))));
        // The document class has to give the same code and position as the reader did, and keep no
        // tree.
        EXPECT_EQ(Hex(XML_E_PARSER_BASE + 9), Hex(document->GetparseError()->GeterrorCode()));
        EXPECT_EQ(2, document->GetparseError()->Getlinepos());
        EXPECT_FALSE(document->GetdocumentElement());
    }
}

struct PlacedFault
{
    HRESULT hr;
    int line;
    int column;
    std::string message;
    // Lets two parses be compared in one check, with code, place and message together.
    bool operator==(const PlacedFault&) const = default;
};

// The test framework prints a value with this operator; without it a failed comparison would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const PlacedFault& f)
{
    return out << Hex(f.hr) << " at " << f.line << ":" << f.column << " \"" << f.message << "\"";
}

// A text of points that ends far past what libxml2 holds ahead of its place (ten million
// bytes), with no ';', '<' or ']]>' that could end a construct opened before it.
const std::string& LongTail()
{
    // Built at the first call and shared by all later ones, as it is eleven million bytes long.
    static const std::string tail = [] {
        std::string points;
        while (points.size() < 11u * 1000 * 1000)
            points += "<trkpt lat=\"47.1\" lon=\"8.5\"><ele>412</ele></trkpt>\n";
        return points;
    }();
    return tail;
}

// A fault is told with the same code, place and reason whether the text ends just after it
// or runs on for megabytes, in one piece (a text in memory) or in many (a file).
TEST_F(SaxReaderTest, AFaultIsToldAtItsPlaceHoweverFarTheTextRunsOn)
{
    struct Case
    {
        const char* name;
        std::string fault;
    };
    const Case cases[] = {
        {"ampersand alone", "<name>a & b</name>\n"},
        {"reference without semicolon", "<name>a &amp b</name>\n"},
        {"character reference without semicolon", "<name>&#1a b</name>\n"},
        {"ampersand before a tag", "<name>a &</name>\n"},
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<gpx>\n<wpt lat=\"1\" lon=\"2\">";
    auto parseFile = [&](const std::string& text) {
        errors->faults.clear();
        HRESULT hr = reader->raw_parseURL(AfxUtf8ToString(WriteTempFile("fault.gpx", text)));
        EXPECT_EQ(1u, errors->faults.size());
        // A parse that told no fault gives an empty one here, so the comparison fails and the list
        // is not read past its end. EXPECT is used above because the lambda returns a value.
        const Fault f = errors->faults.empty() ? Fault{} : errors->faults[0];
        return PlacedFault{hr, f.line, f.column, f.message};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The short text sets the standard: the same fault with megabytes behind it has to give an
        // equal result.
        const PlacedFault alone = parseFile(head + c.fault + "</wpt></gpx>");
        EXPECT_EQ(3, alone.line);
        EXPECT_NE(std::string::npos, alone.message.find("Ref"));
        EXPECT_EQ(alone, parseFile(head + c.fault + LongTail() + "</wpt></gpx>"));
        errors->faults.clear();
        // The elements are left open here. The fault comes first, so the missing end tags are
        // never reached.
        EXPECT_EQ(Hex(alone.hr), Hex(Parse(AfxUtf8ToString(head + c.fault + LongTail()).View())));
        ASSERT_EQ(1u, errors->faults.size());
        EXPECT_EQ(alone,
                  (PlacedFault{alone.hr, errors->faults[0].line, errors->faults[0].column, errors->faults[0].message}));
    }
}

// libxml2 gives up on markup it cannot see the end of within ten million bytes: the reason
// names the limit and the place is where the markup begins, from a file or from memory, and
// markup just short of it is read.
TEST_F(SaxReaderTest, MarkupLongerThanTheLimitIsRefusedWithTheLimitNamed)
{
    // Ten bytes over ten million, and a hundred under it.
    const std::string lots(10u * 1000 * 1000 + 10, 'x');
    const std::string fewer(10u * 1000 * 1000 - 100, 'x');
    struct Case
    {
        const char* name;
        std::string open;
        std::string close;
        HRESULT hr;
    };
    const Case cases[] = {
        {"CDATA section", "<desc><![CDATA[", "]]></desc>", XML_E_PARSER_BASE + 63},
        {"attribute value", "<desc a=\"", "\"/>", XML_E_PARSER_BASE + 40},
        {"comment", "<!--", "-->", XML_E_PARSER_BASE + 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = [&](const std::string& value) {
            return "<?xml version=\"1.0\"?>\n<gpx>\n  " + c.open + value + c.close + "\n</gpx>";
        };
        const std::string path = WriteTempFile("long.gpx", text(lots));
        for (bool bFile : {true, false}) {
            SCOPED_TRACE(bFile);
            errors->faults.clear();
            EXPECT_EQ(Hex(c.hr), Hex(bFile ? reader->raw_parseURL(AfxUtf8ToString(path))
                                           : Parse(AfxUtf8ToString(text(lots)).View())));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(3, errors->faults[0].line);
            // The place is where the markup begins: column 3 after two blanks, or 9 when the six
            // characters of "<desc>" stand before the CDATA section. For the attribute value it is
            // the start of the tag and not of the value.
            EXPECT_EQ(c.open.starts_with("<desc>") ? 9 : 3, errors->faults[0].column);
            EXPECT_NE(std::string::npos, errors->faults[0].message.find("is longer than 10000000 bytes."))
                << errors->faults[0].message;
        }
        EXPECT_EQ(S_OK, reader->raw_parseURL(AfxUtf8ToString(WriteTempFile("shorter.gpx", text(fewer)))));
    }
    // Character data has no such limit: it comes in chunks.
    recorder->events.clear();
    const std::string path = WriteTempFile("long-text.gpx", "<gpx><desc>" + lots + "</desc></gpx>");
    ASSERT_EQ(S_OK, reader->raw_parseURL(AfxUtf8ToString(path)));
    // Event 3, after startDocument and the two start tags. The recorder has joined the chunks into
    // one line again.
    EXPECT_EQ("chars " + lots, recorder->events.at(3));
}

// The refusal of a crowded tag waits until the text before it is parsed: a fault there is the
// one told, whether the two are in one piece of a file or in a text held in memory.
TEST_F(SaxReaderTest, AFaultBeforeACrowdedTagIsTheOneTold)
{
    std::string attributes;
    for (int i = 0; i <= XML_MAX_ATTRIBUTES; ++i)
        attributes += " a" + std::to_string(i) + "='1'";
    struct Case
    {
        const char* name;
        std::string before;
        HRESULT hr;
        int column;
    };
    // The columns are those of the part before the tag: "<name>a" is 7 long, so the control
    // character is column 8, and "<name>a</nam>" is 13 long, so the place past it is 14. Without a
    // fault there, the tag itself is told, at the start of its line.
    const Case cases[] = {
        {"control character", "<name>a\x01</name>", XML_E_PARSER_BASE + 9, 8},
        {"mismatched end tag", "<name>a</nam>", XML_E_PARSER_BASE + 76, 14},
        {"nothing wrong before", "<name>a</name>", XML_E_TOO_MANY_ATTRIBUTES, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no points everything is near the start of a small file; with 20000 the fault and
        // the tag lie far past the first piece.
        for (int nPoints : {0, 20000}) {
            SCOPED_TRACE(nPoints);
            std::string text = ManyPoints(nPoints, c.before + "\n<x" + attributes + "/>\n");
            // The comparison adds one line when the tag itself is told, because the tag stands on
            // the line after the part before it.
            const int nLine = nPoints + 3 + (c.hr == XML_E_TOO_MANY_ATTRIBUTES);
            errors->faults.clear();
            EXPECT_EQ(Hex(c.hr), Hex(reader->raw_parseURL(AfxUtf8ToString(WriteTempFile("before.gpx", text)))));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(nLine, errors->faults[0].line);
            EXPECT_EQ(c.column, errors->faults[0].column);
            errors->faults.clear();
            EXPECT_EQ(Hex(c.hr), Hex(Parse(AfxUtf8ToString(text).View())));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(nLine, errors->faults[0].line);
        }
    }
}

// Converts there and back. Bytes that are no UTF-8 cannot return unchanged, since what comes back
// is valid UTF-8.
bool IsUtf8(const std::string& bytes)
{
    return AfxStringToUtf8(AfxUtf8ToString(bytes)) == bytes;
}

// A fault inside a start tag that also holds too many attributes is told as itself, at its
// place, whether the tag is early in a small file or crosses a border of the file's pieces.
TEST_F(SaxReaderTest, AFaultInACrowdedTagIsToldWhateverTheFilesSize)
{
    // Starts at 3 because the case supplies a1 and a2. Up to the limit and one more, that makes
    // the limit plus one in all.
    std::string attributes;
    for (int i = 3; i <= XML_MAX_ATTRIBUTES + 1; ++i)
        attributes += " a" + std::to_string(i) + "='1'";
    struct Case
    {
        const char* name;
        std::string first; // the tag's first attributes, the fault among them
        HRESULT hr;
        int column;
    };
    // In "<x a1='x<y'" the bracket is the ninth character, and so are the bad bytes in its place.
    // In "<x a1 a2" the missing value is noticed where the second name begins, at column 7.
    const Case cases[] = {
        {"'<' in a value", " a1='x<y' a2='1'", XML_E_PARSER_BASE + 38, 9},
        {"control character in a value", " a1='x\x01y' a2='1'", XML_E_PARSER_BASE + 9, 9},
        {"byte that is no UTF-8", " a1='x\xFFy' a2='1'", XML_E_PARSER_BASE + 9, 9},
        {"attribute without a value", " a1 a2='1'", XML_E_PARSER_BASE + 41, 7},
        {"no fault", " a1='x' a2='1'", XML_E_TOO_MANY_ATTRIBUTES, 1},
    };
    constexpr size_t kPieceBorder = 256 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = "<x" + c.first + attributes + "/>\n";
        for (bool bAcrossBorder : {false, true}) {
            SCOPED_TRACE(bAcrossBorder ? "across a piece border" : "early in a small file");
            std::string text = "<?xml version=\"1.0\"?>\n<trk>\n";
            if (bAcrossBorder) {
                // Stops within a thousand bytes of the border. The tag is far longer than that, so
                // it begins in the first piece and ends in the next.
                while (text.size() + 1000 < kPieceBorder)
                    text += "<trkpt lat=\"47.1\" lon=\"8.5\"/>\n";
            }
            const int nLine = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
            text += tag + "</trk>";
            // Guards the test itself: the tag has to cross the border in the second round and must
            // not in the first.
            ASSERT_EQ(bAcrossBorder, text.size() > kPieceBorder && text.size() - tag.size() < kPieceBorder);
            errors->faults.clear();
            EXPECT_EQ(Hex(c.hr), Hex(reader->raw_parseURL(AfxUtf8ToString(WriteTempFile("crowded.gpx", text)))));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(nLine, errors->faults[0].line);
            EXPECT_EQ(c.column, errors->faults[0].column) << errors->faults[0].message;
            EXPECT_EQ(recorder->events.end(),
                      std::find_if(recorder->events.begin(), recorder->events.end(),
                                   [](const std::string& e) { return e.starts_with("start {}x"); }));
            // A text in memory holds characters, not the bytes of one that is no UTF-8.
            if (!IsUtf8(text))
                continue;
            errors->faults.clear();
            EXPECT_EQ(Hex(c.hr), Hex(Parse(AfxUtf8ToString(text).View())));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(nLine, errors->faults[0].line);
            EXPECT_EQ(c.column, errors->faults[0].column);
        }
    }
}

// A text that stops short is told so, with the element it stops in, at the place where it
// ends; a fault just before the end, or content after the root, is still told as itself.
TEST_F(SaxReaderTest, ATextCutShortIsToldAsEndingTooEarly)
{
    const std::string gpx = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n<trk><name>Caf\xC3\xA9 \xE2\x82\xAC</name>"
                            "<trkseg>\n<trkpt lat=\"47.1\" lon=\"8.5\"><ele>412</ele></trkpt>\n"
                            "<trkpt lat=\"47.2\" lon=\"8.6\"><ele>413</ele></trkpt>\n</trkseg></trk>\n</gpx>\n";
    // The text up to the part named, and nInto bytes of that part: "<ele>413" with 3 ends in
    // "<el".
    auto before = [&](const std::string& part, size_t nInto = 0) { return gpx.substr(0, gpx.find(part) + nInto); };
    const HRESULT hrShort = XML_E_PARSER_BASE + 77;
    struct Case
    {
        const char* name;
        std::string text;
        HRESULT hr;
        int line;
        int column;
        std::string reason;
    };
    const Case cases[] = {
        {"after a point", before("<trkpt lat=\"47.2\""), hrShort, 4, 51,
         "The document ends before the element <trkseg> opened on line 3 is closed (it may be cut short)."},
        {"after a start tag", before("<ele>413"), hrShort, 5, 29,
         "The document ends before the element <trkpt> opened on line 5 is closed (it may be cut short)."},
        {"inside an attribute", before("8.6\""), hrShort, 5, 24,
         "The document ends before the element <trkseg> opened on line 3 is closed (it may be cut short)."},
        {"inside a tag's name", before("<ele>413", 3), hrShort, 5, 32,
         "The document ends before the element <trkpt> opened on line 5 is closed (it may be cut short)."},
        {"inside an empty tag's end", gpx.substr(0, gpx.find("</trkseg>")) + "<extensions/", hrShort, 6, 12,
         "The document ends before the element <trkseg> opened on line 3 is closed (it may be cut short)."},
        {"inside a two-byte character", before("\xC3\xA9", 1), hrShort, 3, 15,
         "The document ends inside a character (it may be cut short)."},
        {"inside a three-byte character", before("\xE2\x82\xAC", 2), hrShort, 3, 17,
         "The document ends inside a character (it may be cut short)."},
        {"inside the root's start tag", before(" version=\"1.1\"", 4), hrShort, 2, 9,
         "The document ends before its root element (it may be cut short)."},
        {"a control character at the end", before("<ele>413", 6) + "\x01", XML_E_PARSER_BASE + 9, 5, 35,
         "PCDATA invalid Char value 1"},
        {"a bare ampersand before the end", before("<ele>413", 6) + "& 1\n", XML_E_PARSER_BASE + 68, 5, 36,
         "xmlParseEntityRef: no name"},
        {"content after the root", gpx + "x", XML_E_PARSER_BASE + 5, 8, 1, "Extra content at the end of the document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool bFile : {true, false}) {
            SCOPED_TRACE(bFile ? "file" : "memory");
            // A text cut inside a character cannot be given from memory, since the conversion
            // would not keep the half character.
            if (!bFile && !IsUtf8(c.text))
                continue;
            errors->faults.clear();
            EXPECT_EQ(Hex(c.hr), Hex(bFile ? reader->raw_parseURL(AfxUtf8ToString(WriteTempFile("cut.gpx", c.text)))
                                           : Parse(AfxUtf8ToString(c.text).View())));
            ASSERT_EQ(1u, errors->faults.size());
            EXPECT_EQ(c.line, errors->faults[0].line);
            EXPECT_EQ(c.column, errors->faults[0].column);
            EXPECT_EQ(c.reason, errors->faults[0].message);
            // A start tag the text ends inside opens no element.
            EXPECT_EQ(recorder->events.end(),
                      std::find(recorder->events.begin(), recorder->events.end(), "start {}el el"));
            recorder->events.clear();
        }
    }
}

// Every parse begun in its scope takes the road given.
class OnRoad
{
public:
    // The choice is a setting of the parser and not of one reader. The destructor goes back to
    // Chosen and not to what was set before, so these scopes cannot be nested.
    explicit OnRoad(XmlParseRoad road) { XmlForceParseRoad(road); }
    ~OnRoad() { XmlForceParseRoad(XmlParseRoad::Chosen); }
    // A copy would switch the setting back when it is destroyed, while the first object still
    // stands.
    OnRoad(const OnRoad&) = delete;
    OnRoad& operator=(const OnRoad&) = delete;
};

// A parse that cannot start a thread of its own, as when the system has no room for one.
class WithoutParseThreads
{
public:
    WithoutParseThreads() { XmlFailParseThreadsForTesting(true); }
    ~WithoutParseThreads() { XmlFailParseThreadsForTesting(false); }
};

size_t ThreadCount()
{
    // Linux keeps one entry in this folder for each thread of the process.
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return static_cast<size_t>(std::distance(std::filesystem::begin(tasks), std::filesystem::end(tasks)));
}

// A large text gives the same events, places, failure and result whether libxml2 parses it on
// the caller's thread or on one of its own, from a file and from memory: whole, damaged at
// places about the borders of pieces and blocks, cut short, or stopped by its handler.
TEST_F(SaxReaderTest, ALargeTextParsesAlikeOnBothRoads)
{
    // Points with long texts: over a megabyte in few events, so the test stays quick.
    constexpr int kPoints = 10000;
    std::string good = "<?xml version=\"1.0\"?>\n<trk>\n";
    for (int i = 0; i < kPoints; ++i)
        good += "<trkpt lat=\"47." + std::to_string(i) + "\" lon=\"8.5\"><ele>" + std::to_string(i % 997) +
                "</ele><desc>Point " + std::to_string(i) +
                " of a long walk along the lake, up the hill and past the old mill</desc></trkpt>\n";
    good += "<name>Caf\xC3\xA9 \xE2\x82\xAC</name>\n</trk>";
    // Past a megabyte, where the border of the large pieces is tried, with room to spare behind
    // it.
    ASSERT_GT(good.size(), 1024u * 1024 + 64 * 1024);
    // The closing quote belongs to the search, so that point 5 is not found in 50 or 500.
    auto pointAt = [&](int i) { return good.find("<trkpt lat=\"47." + std::to_string(i) + "\""); };
    auto inserted = [&](size_t at, const std::string& what) { return good.substr(0, at) + what + good.substr(at); };
    std::string crowded = "<crowd";
    for (int i = 0; i <= XML_MAX_ATTRIBUTES; ++i)
        crowded += " a" + std::to_string(i) + "='1'";
    crowded += "/>";
    enum class Stop
    {
        Not,
        FailureCode,
        Exception
    };
    struct Case
    {
        const char* name;
        std::string text;
        Stop stop = Stop::Not;
        // Also parsed from memory, in one piece.
        bool bInMemory = false;
    };
    std::string wrongEnd = good;
    // The two tags are equally long, so the borders stay where they are in the good text.
    wrongEnd.replace(wrongEnd.rfind("</trk>"), 6, "</trx>");
    // The offsets are counted from the start of a point. 40 is just after the first closing ele
    // tag of point 5, 8 leaves "<trkpt l", and 15 leaves the tag open inside its first value,
    // after "47.". For the euro sign, two of its three bytes are kept.
    const Case cases[] = {
        {"whole", good, Stop::Not, true},
        {"a control character early", inserted(pointAt(5) + 40, "\x01"), Stop::Not, true},
        {"a control character before the first piece border", inserted(256 * 1024 - 1, "\x01")},
        {"a control character after the first piece border", inserted(256 * 1024 + 1, "\x01")},
        {"a bare ampersand at the large pieces' border", inserted(1024 * 1024, "&")},
        {"a crowded tag far in", inserted(pointAt(6000), crowded), Stop::Not, true},
        {"a wrong end tag at the end", wrongEnd},
        {"cut after a point", good.substr(0, pointAt(8000)), Stop::Not, true},
        {"cut inside a start tag", good.substr(0, pointAt(8000) + 8)},
        {"cut inside an attribute value", good.substr(0, pointAt(8000) + 15)},
        {"cut inside a character", good.substr(0, good.find("\xE2\x82\xAC") + 2)},
        {"stopped by a failure code", good, Stop::FailureCode, true},
        {"stopped by an exception", good, Stop::Exception, true},
    };
    const std::string path = AfxTestTempDir() + "/roads.gpx";
    // Returns all that can be told apart in one list: the events, the place of each start tag, the
    // result and the faults. One comparison of two lists then covers the whole parse.
    auto run = [&](const Case& c, bool bFile, size_t& nThreads) {
        recorder->events.clear();
        errors->faults.clear();
        std::vector<std::string> places;
        int nPoint = 0;
        recorder->onStart = [&](const std::string& qname) -> HRESULT {
            int nLine = 0, nColumn = 0;
            recorder->pLocator->getLineNumber(&nLine);
            recorder->pLocator->getColumnNumber(&nColumn);
            places.push_back(std::to_string(nLine) + ":" + std::to_string(nColumn));
            // Counted at the root's start, while the parse is under way: a parser thread would be
            // running beside the caller's.
            if (qname == "trk")
                nThreads = ThreadCount();
            // Counts points alone; the root and the elements inside a point leave the counter as
            // it is. The case's stop comes at the 7000th point, far past the first pieces.
            if (qname != "trkpt" || ++nPoint != 7000)
                return S_OK;
            if (c.stop == Stop::Exception)
                throw std::runtime_error("stop here");
            return c.stop == Stop::FailureCode ? E_ABORT : S_OK;
        };
        HRESULT hr = S_OK;
        bool bThrown = false;
        try {
            hr = bFile ? reader->raw_parseURL(AfxUtf8ToString(path)) : Parse(AfxUtf8ToString(c.text).View());
        } catch (const std::runtime_error&) {
            bThrown = true;
        }
        std::vector<std::string> all = recorder->events;
        all.insert(all.end(), places.begin(), places.end());
        all.push_back(Hex(hr) + (bThrown ? " thrown" : ""));
        for (const Fault& f : errors->faults)
            all.push_back(f.kind + " " + Hex(f.hr) + " " + f.message + " " + std::to_string(f.line) + ":" +
                          std::to_string(f.column));
        return all;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text;
        for (bool bFile : {true, false}) {
            SCOPED_TRACE(bFile ? "file" : "memory");
            if (!bFile && !c.bInMemory)
                continue;
            size_t nOneThread = 0, nTwoThreads = 0;
            std::vector<std::string> oneThread, twoThreads;
            {
                // The block ends the forced choice before the next run makes its own.
                OnRoad road(XmlParseRoad::OneThread);
                oneThread = run(c, bFile, nOneThread);
            }
            {
                OnRoad road(XmlParseRoad::TwoThreads);
                twoThreads = run(c, bFile, nTwoThreads);
            }
            // Exactly one more thread shows that the road was taken. Without this check two runs
            // on the same road would agree and prove nothing.
            EXPECT_EQ(nOneThread + 1, nTwoThreads) << "the parse did not take the road asked for";
            EXPECT_EQ(oneThread, twoThreads);
            // Without room for a thread of its own, the parse runs on the caller's thread.
            size_t nWithout = 0;
            std::vector<std::string> without;
            {
                OnRoad road(XmlParseRoad::TwoThreads);
                // Declared after the road and so undone before it. The thread is asked for and
                // refused, and the result has to be the same as if one thread had been chosen.
                WithoutParseThreads none;
                without = run(c, bFile, nWithout);
            }
            EXPECT_EQ(nOneThread, nWithout);
            EXPECT_EQ(oneThread, without);
        }
    }
}

// libxml2 gets a thread of its own only for a large text, with most of a second processor free
// for it beside the caller's: judged by the processors this process may use, from their own idle
// time; by the machine's load spread over all processors only when their times are unknown.
TEST(XmlParseRoad, AThreadOfItsOwnOnlyForALargeTextWithAProcessorFree)
{
    constexpr uint64_t kLarge = 100u * 1000 * 1000;
    struct Case
    {
        const char* name;
        uint64_t nBytes;
        std::vector<double> idleShares;
        double ownShare;
        unsigned nAllowed;
        unsigned nOnline;
        double others;
        bool bBeside;
    };
    // What counts is room for the caller and the parser together. In the second case one processor
    // is just 0.02 idle, but the process's own 0.97 explains that, and the answer is yes. With
    // idle shares 0.0 and 1.0 and no use of its own, another task holds the processor and the
    // answer is no. An own use of 1.9 means that its other threads fill both.
    const Case cases[] = {
        {"two free processors of a busy machine", kLarge, {0.97, 1.0}, 0, 2, 8, 7, true},
        {"two processors, the caller's busy with its own work", kLarge, {0.02, 0.99}, 0.97, 2, 8, 7, true},
        {"two processors, one busy with another task", kLarge, {0.0, 1.0}, 0, 2, 8, 1, false},
        {"two processors, both half busy with others", kLarge, {0.5, 0.5}, 0, 2, 8, 2, false},
        {"two processors, the process's other threads busy", kLarge, {0.0, 0.0}, 1.9, 2, 8, 2, false},
        {"two busy processors of a quiet machine", kLarge, {0.1, 0.1}, 0, 2, 8, 0.2, false},
        {"eight processors, half of them busy", kLarge, {0, 0, 0, 0, 1, 1, 1, 1}, 0, 8, 8, 4, true},
        {"eight processors, all busy", kLarge, {0.05, 0, 0.1, 0, 0, 0.05, 0, 0.1}, 0, 8, 8, 7.5, false},
        {"times unknown: two of eight processors, a quiet machine", kLarge, {}, 0, 2, 8, 1, true},
        {"times unknown: two of eight processors, a busy machine", kLarge, {}, 0, 2, 8, 12, false},
        {"times unknown: two processors, one busy", kLarge, {}, 0, 2, 2, 1, false},
        {"times of fewer processors than allowed", kLarge, {1.0}, 0, 2, 2, 1, false},
        {"one processor", kLarge, {1.0}, 0, 1, 8, 0, false},
        {"a small text", 512 * 1024, {1.0, 1.0}, 0, 2, 8, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bBeside, XmlParsesBeside(c.nBytes, c.idleShares, c.ownShare, c.nAllowed, c.nOnline, c.others))
            << c.name;

    // The load or the tasks runnable now, whichever is more, less the thread asking.
    EXPECT_DOUBLE_EQ(1.0, XmlOtherTasks("0.52 0.58 0.59 2/467 12345\n"));
    // The load of 12.50 is more than the 3 runnable tasks, and one less for the asking thread
    // gives 11.5. In the line before, the 2 runnable tasks are more than 0.52 and give 1.
    EXPECT_DOUBLE_EQ(11.5, XmlOtherTasks("12.50 9.00 4.00 3/610 99\n"));
    EXPECT_DOUBLE_EQ(0.0, XmlOtherTasks("0.00 0.00 0.00 1/90 7\n"));
    // A text without numbers counts as no other tasks.
    EXPECT_DOUBLE_EQ(0.0, XmlOtherTasks(""));
}

// Each allowed processor's idle share between two readings of /proc/stat, waiting for the disk
// counted idle; the line of all processors together is not one of them.
TEST(XmlParseRoad, TheIdleSharesOfTheAllowedProcessorsComeFromTwoReadings)
{
    const char* const kBefore = "cpu  4000 0 1000 9000 100 0 0 0 0 0\n"
                                "cpu0 1000 0 200 3000 50 0 0 0 0 0\n"
                                "cpu1 1500 10 300 3000 50 0 0 0 0 0\n"
                                "cpu3 1500 0 500 3000 0 0 0 0 0 0\n"
                                "intr 12345 6 7\nctxt 999\n";
    const char* const kAfter = "cpu  4500 0 1100 9400 100 0 0 0 0 0\n"
                               "cpu0 1000 0 200 3090 60 0 0 0 0 0\n"
                               "cpu1 1590 10 310 3000 50 0 0 0 0 0\n"
                               "cpu3 1550 0 500 3050 0 0 0 0 0 0\n"
                               "intr 12399 6 7\nctxt 1999\n";
    const std::vector<XmlProcessorTimes> before = XmlProcessorTimesOf(kBefore);
    const std::vector<XmlProcessorTimes> after = XmlProcessorTimesOf(kAfter);
    // Three, because neither the line of all processors together nor the intr and ctxt lines
    // count.
    ASSERT_EQ(before.size(), 3u);
    // The number comes from the name and not from the position: cpu2 is missing, so the third
    // entry is processor 3.
    EXPECT_EQ(before[2].processor, 3u);
    // For cpu1 the total is 1500 + 10 + 300 + 3000 + 50 = 4860, and the idle time is 3000 with 50
    // of waiting for the disk.
    EXPECT_EQ(before[1].total, 4860u);
    EXPECT_EQ(before[1].idle, 3050u);
    struct Case
    {
        const char* name;
        std::vector<unsigned> processors;
        std::vector<double> shares;
    };
    // Between the readings each processor moves on by 100. cpu0 gains 90 idle and 10 waiting, so
    // 1.0; cpu1 gains neither, so 0.0; cpu3 gains 50 idle, so 0.5. If one of the processors asked
    // for is missing, there is no answer for the others either.
    const Case cases[] = {
        {"an idle one and a busy one", {0, 1}, {1.0, 0.0}},
        {"a half-busy one", {3}, {0.5}},
        {"one missing from the readings", {0, 2}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<double> shares = XmlIdleShares(before, after, c.processors);
        // ASSERT, because the loop reads both lists by the same index.
        ASSERT_EQ(shares.size(), c.shares.size()) << c.name;
        for (size_t i = 0; i < shares.size(); ++i)
            EXPECT_DOUBLE_EQ(shares[i], c.shares[i]) << c.name;
    }
    // The same reading twice is no span; counts that went back (a reset) tell nothing either.
    EXPECT_TRUE(XmlIdleShares(before, before, {0}).empty());
    EXPECT_TRUE(XmlIdleShares(after, before, {0}).empty());
    EXPECT_TRUE(XmlProcessorTimesOf("").empty());
}

// A thread that has not the memory for libxml2's state of it reads nothing: its parse fails
// for want of memory, told once, and the next thread reads the same file.
TEST_F(SaxReaderTest, AThreadWithoutMemoryForTheParserStateFailsItsParseForWantOfMemory)
{
    const std::string path = WriteTempFile("thread-state.gpx", ManyPoints(3, ""));
    auto parseOnANewThread = [&] {
        HRESULT hr = S_OK;
        // A new thread for each call, since the parser's state belongs to a thread and this one
        // may have its own already. The join comes before the return, so the result is written by
        // then.
        std::thread([&] { hr = reader->raw_parseURL(AfxUtf8ToString(path)); }).join();
        return hr;
    };
    XmlFailThreadStatesForTesting(true);
    const HRESULT hrShort = parseOnANewThread();
    // Switched back before the first check, so that a failed ASSERT cannot leave it on for the
    // tests that follow.
    XmlFailThreadStatesForTesting(false);
    EXPECT_EQ(Hex(E_OUTOFMEMORY), Hex(hrShort));
    ASSERT_EQ(1u, errors->faults.size());
    EXPECT_EQ(Hex(E_OUTOFMEMORY), Hex(errors->faults[0].hr));
    // The parse may begin and end, but no element of the file may have been reported.
    EXPECT_EQ(recorder->events.end(), std::find_if(recorder->events.begin(), recorder->events.end(),
                                                   [](const std::string& e) { return e.rfind("start ", 0) == 0; }));
    recorder->events.clear();
    errors->faults.clear();
    EXPECT_EQ(S_OK, parseOnANewThread());
    EXPECT_TRUE(errors->faults.empty());
    EXPECT_EQ(3, std::count_if(recorder->events.begin(), recorder->events.end(),
                               [](const std::string& e) { return e.rfind("start {}trkpt", 0) == 0; }));
}

TEST_F(SaxReaderTest, ReadsOnlyRegularFiles)
{
    const std::string folder = AfxTestFreshFolder("sax-not-files");
    // The folder is made afresh, because mkfifo fails when the name is already there.
    const std::string fifo = folder + "/pipe.gpx";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // An endless device, a pipe nobody writes into and a folder: each is refused at once.
    for (const std::string& path : {std::string("/dev/zero"), fifo, folder}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Hex(HRESULT_FROM_WIN32(ERROR_OPEN_FAILED)), Hex(reader->raw_parseURL(AfxUtf8ToString(path))));
        EXPECT_TRUE(recorder->events.empty());

        IXMLDOMDocument2Ptr document;
        ASSERT_EQ(S_OK, document.CreateInstance(u"Msxml2.DOMDocument.6.0"));
        EXPECT_EQ(VARIANT_FALSE, document->load(_variant_t(AfxUtf8ToString(path))));
        EXPECT_EQ(Hex(HRESULT_FROM_WIN32(ERROR_OPEN_FAILED)), Hex(document->GetparseError()->GeterrorCode()));
        // The code is that of a general failure to open; the reason is what tells the user why.
        EXPECT_NE(std::string::npos,
                  AfxStringToUtf8(document->GetparseError()->Getreason().View()).find("not a regular file"));
    }
}

TEST(SaxReaderLifetime, TheReaderHoldsTheOnlyReferenceToItsHandlers)
{
    bool destroyed = false;
    ISAXXMLReaderPtr reader;
    // Written in small letters, unlike the fixture's: the case of the class name does not matter.
    ASSERT_EQ(S_OK, reader.CreateInstance(u"msxml2.saxxmlreader.6.0"));
    // The recorder is kept by nobody else here. It has to live through the parse and go when the
    // reader does.
    reader->putContentHandler(new Recorder(&destroyed));
    EXPECT_EQ(S_OK, reader->raw_parse(_variant_t(u"<a/>")));
    EXPECT_FALSE(destroyed);
    reader.Release();
    EXPECT_TRUE(destroyed);

    IUnknownPtr unknown;
    // A class name with another version number is refused as not registered and not served by the
    // same reader.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, unknown.CreateInstance(u"Msxml2.SAXXMLReader.3.0"));
}

TEST(XmlWideColumn, FollowsAColumnPastTheRangeOfAnInt)
{
    struct Reading
    {
        int line;
        int64_t column;
        int64_t expected;
    };
    const int64_t k2To31 = int64_t(1) << 31;
    const int64_t k2To32 = int64_t(1) << 32;
    // The int libxml2 keeps wraps; the readings are what it holds, the expected the true count.
    const Reading readings[] = {
        {1, 1, 1},
        {1, k2To31 - 10, k2To31 - 10},
        {1, k2To31 + 5 - k2To32, k2To31 + 5},
        {1, k2To31 + 3 - k2To32, k2To31 + 3},
        {1, -100, k2To32 - 100},
        {1, 7, k2To32 + 7},
        {1, 200000000, k2To32 + 200000000},
        {2, 1, 1},
        {2, 12, 12},
        {3, -5, k2To32 - 5},
    };
    // One object follows all the readings, as each is understood from the ones before it; their
    // order is part of the test.
    XmlWideColumn column;
    for (const Reading& r : readings) {
        SCOPED_TRACE(r.expected);
        // The casts keep the low 32 bits, which is what the parser's own int holds.
        EXPECT_EQ(r.expected, column.Follow(r.line, static_cast<int>(static_cast<uint32_t>(r.column))));
    }
    // A column too large for an int is given as the largest one and does not wrap round to a
    // negative number.
    EXPECT_EQ(INT_MAX, XmlColumnAsInt(k2To31 + 5));
    EXPECT_EQ(12, XmlColumnAsInt(12));
}

} // namespace
