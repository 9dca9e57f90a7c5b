/*
 * Checks the XML document class through its MSXML2 smart pointers: what it writes for a tree built
 * by hand, what it reads, how it reports a failed load and how it selects nodes. SetUp gives each
 * fixture test a fresh document, and that document is also the factory for the nodes that Element,
 * Text and Attribute make. An element made without a parent stays outside the document's tree.
 * Tests that write and read back use a second document from NewDocument, so nothing of the first
 * can help the reading. Text is compared as UTF-8.
 */
#include "msxml/MsXml.h"

#include "afx/afx.h"
#include "common/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

using namespace MSXML2;

namespace {

// These addresses appear again as plain text in the documents and expected strings below, so a
// change here has to be made there as well.
constexpr char16_t kDomGpx[] = u"http://www.topografix.com/GPX/1/1";
constexpr char16_t kDomGarmin[] = u"http://www.garmin.com/xmlschemas/GpxExtensions/v3";
constexpr char16_t kTrackPoint[] = u"http://www.garmin.com/xmlschemas/TrackPointExtension/v1";
constexpr char16_t kTcx[] = u"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2";

std::string DomU8(const _bstr_t& text)
{
    return AfxStringToUtf8(text.View());
}

// The cast keeps the bits of a negative code, so E_FAIL reads 80004005 in a failed check instead
// of a negative decimal number.
std::string DomHex(LONG code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(code));
    return text;
}

class DomDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override { doc = NewDocument(); }

    // Made the way the program makes its documents.
    static IXMLDOMDocument2Ptr NewDocument()
    {
        IXMLDOMDocument2Ptr d;
        // EXPECT and not ASSERT, because ASSERT leaves a function with a bare return and cannot
        // stand in one that returns a value.
        EXPECT_EQ(S_OK, d.CreateInstance(u"Msxml2.DOMDocument.6.0", nullptr, CLSCTX_ALL));
        d->setProperty(u"ProhibitDTD", _variant_t(VARIANT_TRUE));
        d->setProperty(u"AllowXsltScript", _variant_t(VARIANT_FALSE));
        d->setProperty(u"AllowDocumentFunction", _variant_t(VARIANT_FALSE));
        // With async off, load returns after the parse has ended, so the tests can look at the
        // tree and at the parse error straight away.
        d->Putasync(VARIANT_FALSE);
        return d;
    }

    // The namespace is given outright and not taken from the parent: an element made with the
    // default empty uri under a namespaced parent is in no namespace, and is written with xmlns=""
    // there. A null parent leaves the element detached.
    IXMLDOMElementPtr Element(IXMLDOMNode* parent, const char16_t* name, const char16_t* uri = u"")
    {
        IXMLDOMElementPtr element = doc->createNode(_variant_t(NODE_ELEMENT), name, uri);
        if (parent)
            parent->appendChild(element);
        return element;
    }

    void Text(IXMLDOMNode* parent, const char16_t* text) { parent->appendChild(doc->createTextNode(text)); }

    // Setting a name the element already has replaces the value and keeps the attribute's place in
    // the written order, as the two version calls on the gpx root show.
    void Attribute(IXMLDOMElement* element, const char16_t* name, const char16_t* value)
    {
        IXMLDOMAttributePtr attribute = doc->createAttribute(name);
        attribute->Putvalue(_variant_t(value));
        element->Getattributes()->setNamedItem(attribute);
    }

    IXMLDOMDocument2Ptr doc;
};

TEST_F(DomDocumentTest, SerializedTextLeavesOutWhatXmlCannotHold)
{
    // A name or a description pasted from anywhere may hold control characters, a lone half
    // of a surrogate pair or a non-character; a file holding them would not open again.
    struct Case
    {
        std::u16string text;
        std::string written;
        // The initialiser reads written, so written has to be declared first. A case that gives
        // two values expects the same text in the element and in the attribute.
        std::string inAttribute = written;
    };
    // The first literal is split before the b because a hex escape takes in every hex digit that
    // follows: \x08b would be one character. In the pair case D83D and DE00 make 0x10000 + 0xF400
    // + 0x200 = U+1F600, four bytes in UTF-8, while a half alone is dropped. FFFE and FFFF are
    // dropped too, but FFFD is a real character and stays as EF BF BD.
    const Case cases[] = {
        {u"a\x01\x08"
         u"b\x0B\x0C\x0E\x1F",
         "ab"},
        // A reader turns a lone carriage return into a line feed; the line break CR LF is
        // one line break either way in a text, but in an attribute value each of them and
        // a tab would be read as a blank.
        {u"tab\tcr\rlf\n", "tab\tcr&#13;lf\n", "tab&#9;cr&#13;lf&#10;"},
        {u"crlf\r\n\r", "crlf\r\n&#13;", "crlf&#13;&#10;&#13;"},
        {u"x\xD800y\xDC00z", "xyz"},
        {u"pair \xD83D\xDE00.", "pair \xF0\x9F\x98\x80."},
        {u"\xFFFE\xFFFF\xFFFD", "\xEF\xBF\xBD"},
        {u"end\xD83D", "end"},
        {u"<&\x02>", "&lt;&amp;&gt;", "&lt;&amp;>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        IXMLDOMElementPtr element = Element(nullptr, u"name");
        Text(element, c.text.c_str());
        Attribute(element, u"value", c.text.c_str());
        const std::string xml = DomU8(element->Getxml());
        EXPECT_EQ("<name value=\"" + c.inAttribute + "\">" + c.written + "</name>", xml);
        IXMLDOMDocument2Ptr again = NewDocument();
        // Loading the output shows that it is well formed. ASSERT, because the next check goes
        // through the document element, which a failed load does not leave.
        ASSERT_EQ(VARIANT_TRUE, again->loadXML(element->Getxml()));
        // The attribute read back is written as it was: nothing of it was folded.
        EXPECT_EQ("value=\"" + c.inAttribute + "\"",
                  DomU8(again->GetdocumentElement()->getAttributeNode(u"value")->Getxml()));
    }
}

TEST_F(DomDocumentTest, SerializesEachFragmentWithTheNamespacesItUses)
{
    IXMLDOMElementPtr root = Element(doc, u"gpx");
    Text(root, u"\r\n");
    Attribute(root, u"xmlns", kDomGpx);
    Attribute(root, u"version", u"1.0");
    Attribute(root, u"creator", u"Quorvel \"1.0\" & <more>");
    Attribute(root, u"xmlns:gpxx", kDomGarmin);
    // The second value for version: the expected text has 1.1 where 1.0 was first set, ahead of
    // creator, and not at the end.
    Attribute(root, u"version", u"1.1");
    Attribute(root, u"xsi:schemaLocation", u"a b");
    // In an attribute the quote, the ampersand and the less-than sign are escaped but the
    // greater-than sign is not. The xmlns attributes set by hand are written once, as they were
    // given, although the element itself was created in no namespace.
    EXPECT_EQ("<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" version=\"1.1\" "
              "creator=\"Quorvel &quot;1.0&quot; &amp; &lt;more>\" "
              "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\" xsi:schemaLocation=\"a b\">\r\n</gpx>",
              DomU8(root->Getxml()));

    // A fragment parent that belongs to no tree, as the writer builds each object under one.
    IXMLDOMElementPtr parent = Element(nullptr, u"gpx");
    IXMLDOMElementPtr wpt = Element(parent, u"wpt");
    Text(wpt, u"\r\n");
    Attribute(wpt, u"lat", u"47.50000000");
    Attribute(wpt, u"lon", u"8.25000000");
    Text(Element(wpt, u"name"), u"Fish & Chips <b> \"q\"\r\n2nd line");
    Text(wpt, u"\r\n");
    // An empty text node still counts as content: desc is written with a start and an end tag,
    // while sym, which has no child at all, becomes one empty tag.
    Text(Element(wpt, u"desc"), u"");
    Text(wpt, u"\r\n");
    Element(wpt, u"sym");
    Text(wpt, u"\r\n");
    IXMLDOMElementPtr extensions = Element(wpt, u"extensions");
    Text(extensions, u"\r\n");
    // Both elements carry the same prefix and namespace. The declaration is expected on the outer
    // one alone, since the inner one is in its scope.
    IXMLDOMElementPtr display =
        Element(Element(extensions, u"gpxx:WaypointExtension", kDomGarmin), u"gpxx:DisplayMode", kDomGarmin);
    // createAttribute takes just a name, so an attribute with a namespace of its own has to come
    // from createNode. Its prefix is declared nowhere in the tree; the writer has to add xmlns:x
    // to the element that holds it.
    IXMLDOMAttributePtr unit = doc->createNode(_variant_t(NODE_ATTRIBUTE), u"x:unit", u"urn:x");
    unit->Putvalue(_variant_t(u"m"));
    display->Getattributes()->setNamedItem(unit);
    Text(display, u"SymbolAndName");
    Text(extensions, u"\r\n");
    // This element makes its namespace the default one. The child hr is in no namespace and so
    // needs xmlns="" to get out of it; cad is in the same namespace as its parent and needs
    // nothing.
    IXMLDOMElementPtr trackPoint = Element(extensions, u"TrackPointExtension", kTrackPoint);
    Text(Element(trackPoint, u"hr"), u"120");
    Text(Element(trackPoint, u"cad", kTrackPoint), u"80");
    Text(extensions, u"\r\n");
    Text(wpt, u"\r\n");

    const std::string waypointExtension =
        "<gpxx:WaypointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">"
        "<gpxx:DisplayMode xmlns:x=\"urn:x\" x:unit=\"m\">SymbolAndName</gpxx:DisplayMode>"
        "</gpxx:WaypointExtension>";
    const std::string expected =
        "<wpt lat=\"47.50000000\" lon=\"8.25000000\">\r\n"
        "<name>Fish &amp; Chips &lt;b&gt; \"q\"\r\n2nd line</name>\r\n"
        "<desc></desc>\r\n"
        "<sym/>\r\n"
        "<extensions>\r\n" +
        waypointExtension +
        "\r\n"
        "<TrackPointExtension xmlns=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\">"
        "<hr xmlns=\"\">120</hr><cad>80</cad></TrackPointExtension>\r\n"
        "</extensions>\r\n"
        "</wpt>";
    EXPECT_EQ(expected, DomU8(wpt->Getxml()));
    // The text of wpt is the same inside its parent as alone, because the parent is in no
    // namespace and so declares nothing that wpt could leave out.
    EXPECT_EQ("<gpx>" + expected + "</gpx>", DomU8(parent->Getxml()));
    // The document holds the first root alone; the fragments made with the same document but hung
    // under a detached parent do not show up in it.
    EXPECT_EQ(DomU8(root->Getxml()) + "\r\n", DomU8(doc->Getxml()));

    // Read back, the text is the same apart from the line ends XML folds to LF, and the
    // line-break text nodes between elements are gone.
    IXMLDOMDocument2Ptr copy = NewDocument();
    ASSERT_EQ(VARIANT_TRUE, copy->loadXML(wpt->Getxml()));
    IXMLDOMElementPtr read = copy->GetdocumentElement();
    EXPECT_EQ("name", DomU8(read->GetfirstChild()->GetnodeName()));
    EXPECT_EQ("Fish & Chips <b> \"q\"\n2nd line", DomU8(read->GetfirstChild()->Gettext()));
    IXMLDOMNodeListPtr hr = copy->getElementsByTagName(u"hr");
    ASSERT_EQ(1, hr->Getlength());
    // The round trip keeps the difference between the neighbours: hr comes back without a
    // namespace and cad, its next sibling, with the track point one.
    EXPECT_EQ("", DomU8(hr->Getitem(0)->GetnamespaceURI()));
    EXPECT_EQ(AfxStringToUtf8(kTrackPoint), DomU8(hr->Getitem(0)->GetnextSibling()->GetnamespaceURI()));
    IXMLDOMNodePtr extension = copy->getElementsByTagName(u"gpxx:WaypointExtension")->Getitem(0);
    EXPECT_EQ("WaypointExtension", DomU8(extension->GetbaseName()));
    EXPECT_EQ(waypointExtension, DomU8(extension->Getxml()));
}

TEST_F(DomDocumentTest, ReadsValuesAsTheValueReadersExpect)
{
    ASSERT_EQ(VARIANT_TRUE, doc->loadXML(u"<r>\n  <a>text</a>\n  <b><![CDATA[x<y]]></b>\n  <c><d/></c>\n  <e/>\n"
                                         u"  <f> a &amp; <g>b</g> c </f>\n</r>"));
    IXMLDOMElementPtr r = doc->GetdocumentElement();
    // Five are the elements a, b, c, e and f. The line breaks and indents between them make no
    // nodes.
    ASSERT_EQ(5, r->GetchildNodes()->Getlength());

    // Assigning to a pointer of another interface asks the node for that interface. Text and CDATA
    // nodes both answer as text; the element d below c does not, and the pointer is then null
    // without an exception.
    IXMLDOMTextPtr text = r->selectSingleNode(u"a")->GetfirstChild();
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("text", DomU8(static_cast<_bstr_t>(text->GetnodeValue())));
    IXMLDOMTextPtr cdata = r->selectSingleNode(u"b")->GetfirstChild();
    ASSERT_NE(nullptr, cdata);
    EXPECT_EQ("x<y", DomU8(static_cast<_bstr_t>(cdata->GetnodeValue())));
    EXPECT_EQ(nullptr, IXMLDOMTextPtr(r->selectSingleNode(u"c")->GetfirstChild()));
    EXPECT_EQ(nullptr, r->selectSingleNode(u"e")->GetfirstChild());
    EXPECT_EQ(nullptr, r->selectSingleNode(u"missing"));

    IXMLDOMNodePtr f = r->selectSingleNode(u"f");
    // The text of f joins that of its descendants in order, " a & " + "b" + " c ", and keeps the
    // blanks at both ends.
    EXPECT_EQ(" a & b c ", DomU8(f->Gettext()));
    EXPECT_EQ("<f> a &amp; <g>b</g> c </f>", DomU8(f->Getxml()));

    // A missing attribute comes back as a null variant, not as an empty text. Turning that into a
    // string throws, so a caller has to look at vt first.
    _variant_t absent = r->getAttribute(u"missing");
    EXPECT_EQ(VT_NULL, absent.vt);
    EXPECT_THROW(static_cast<_bstr_t>(absent), _com_error);
    EXPECT_EQ(VT_NULL, r->GetnodeValue().vt);
}

TEST_F(DomDocumentTest, ReportsWhereAndWhyADocumentCannotBeRead)
{
    // The wrong end tag begins after 8 + 2400 characters and is 4 long, so the position expected
    // below is 2413, the one just past it. The "</trk>" case works the same way: 6 characters,
    // position 7.
    std::string longLine = "<gpx><a>" + std::string(2400, 'x') + "</b>" + std::string(2600, 'y') + "</a></gpx>";
    struct Case
    {
        const char* name;
        std::string text;
        HRESULT code;
        LONG line;
        LONG linepos;
        std::string srcText;
    };
    const Case cases[] = {
        {"mismatch", "<gpx>\r\n<wpt>\r\n</trk>\r\n</gpx>", XML_E_PARSER_BASE + 76, 3, 7, "</trk>"},
        {"long line", longLine, XML_E_PARSER_BASE + 76, 1, 2413, longLine},
        {"doctype", "<!DOCTYPE gpx>\n<gpx/>", XML_E_DTD_PROHIBITED, 1, 14, "<!DOCTYPE gpx>"},
        {"empty", "", XML_E_PARSER_BASE + 4, 1, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good document is loaded first, so that the checks after the bad one also show that the
        // old tree is gone.
        ASSERT_EQ(VARIANT_TRUE, doc->loadXML(u"<old/>"));
        EXPECT_EQ(VARIANT_FALSE, doc->loadXML(AfxUtf8ToString(c.text)));
        EXPECT_EQ(nullptr, doc->GetdocumentElement());
        IXMLDOMParseErrorPtr error = doc->GetparseError();
        EXPECT_EQ(DomHex(c.code), DomHex(error->GeterrorCode()));
        EXPECT_EQ(c.line, error->Getline());
        EXPECT_EQ(c.linepos, error->Getlinepos());
        EXPECT_EQ(c.srcText, DomU8(error->GetsrcText()));
        EXPECT_NE(0u, error->Getreason().length());
    }

    // A file without line breaks is one line: what follows an early error is cut short, so
    // that a large damaged file does not come back whole as its source text.
    const std::string oneLine = "<gpx>\x01" + std::string(1 << 20, 'z');
    EXPECT_EQ(VARIANT_FALSE, doc->loadXML(AfxUtf8ToString(oneLine)));
    const std::string source = DomU8(doc->GetparseError()->GetsrcText());
    // The bound grows with the position of the error: at position 6, four bytes for each column
    // and 1024 more would allow 1048 bytes of the megabyte.
    EXPECT_LE(source.size(), static_cast<size_t>(doc->GetparseError()->Getlinepos()) * 4 + 1024);
    EXPECT_EQ(oneLine.compare(0, source.size(), source), 0) << "the line's start";
    EXPECT_GT(source.size(), 100u);

    std::string path = AfxTestTempDir() + "/broken.xml";
    // The stream is a temporary and closes at the end of the statement, so the bytes are in the
    // file before load opens it. The line expected back is the second one, whole and without the
    // first.
    std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF<loc>\n<waypoint><name>A</nam></waypoint></loc>";
    EXPECT_EQ(VARIANT_FALSE, doc->load(_variant_t(AfxUtf8ToString(path))));
    EXPECT_EQ(2, doc->GetparseError()->Getline());
    EXPECT_EQ("<waypoint><name>A</nam></waypoint></loc>", DomU8(doc->GetparseError()->GetsrcText()));

    EXPECT_EQ(VARIANT_FALSE, doc->load(_variant_t(AfxUtf8ToString(AfxTestTempDir() + "/missing.xml"))));
    EXPECT_EQ(DomHex(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), DomHex(doc->GetparseError()->GeterrorCode()));
    EXPECT_NE(std::string::npos, DomU8(doc->GetparseError()->Getreason()).find("missing.xml"));
    // An address is refused with a code of its own, different from that of a local file that is
    // missing.
    EXPECT_EQ(VARIANT_FALSE, doc->load(_variant_t(u"https://example.com/feed.xml")));
    EXPECT_EQ(DomHex(XML_E_NOT_LOCAL_FILE), DomHex(doc->GetparseError()->GeterrorCode()));

    // The byte FC is no UTF-8, so this loads only if the declared encoding is used. The error code
    // has to be 0 again after the failures above on the same document.
    std::ofstream(path, std::ios::binary) << "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><loc>Z\xFCrich</loc>";
    ASSERT_EQ(VARIANT_TRUE, doc->load(_variant_t(AfxUtf8ToString(path))));
    EXPECT_EQ(0, doc->GetparseError()->GeterrorCode());
    EXPECT_EQ("Z\u00FCrich", DomU8(doc->GetdocumentElement()->Gettext()));
}

namespace {

// The bytes this process has read so far, from /proc/self/io.
long long BytesReadByProcess()
{
    // The rchar count covers what the process's read calls returned, from the disk or from the
    // cache alike. The file is a list of names and numbers; without that name, or without the
    // file, the result is -1.
    std::ifstream io("/proc/self/io");
    std::string strKey;
    long long nValue = 0;
    while (io >> strKey >> nValue)
        if (strKey == "rchar:")
            return nValue;
    return -1;
}

} // namespace

// A large file that is no XML, as a picture named .loc is, is refused where the parse stops,
// not read whole first.
TEST_F(DomDocumentTest, AFileThatIsNoXmlIsReadNoFurtherThanWhereItFails)
{
    const std::string path = AfxTestTempDir() + "/picture.loc";
    {
        // The length is given because the signature holds zero bytes, at which a plain C string
        // would end. Enlarging the file afterwards fills it with zeros up to 256 MiB without
        // writing them.
        std::ofstream(path, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        std::filesystem::resize_file(path, 256ll << 20);
    }
    const long long nBefore = BytesReadByProcess();
    ASSERT_GE(nBefore, 0) << "no /proc/self/io";
    EXPECT_EQ(VARIANT_FALSE, doc->load(_variant_t(AfxUtf8ToString(path))));
    const long long nRead = BytesReadByProcess() - nBefore;
    // A sixteenth of the file leaves ample room for buffers and for the count's own reading, and
    // is still far from a whole read.
    EXPECT_LT(nRead, 16ll << 20) << "bytes read";
    EXPECT_EQ(1, doc->GetparseError()->Getline());
    EXPECT_NE(0, doc->GetparseError()->GeterrorCode());
    std::filesystem::remove(path);
}

TEST_F(DomDocumentTest, ANamespaceWithAnAmpersandSurvivesSavingAndLoading)
{
    // The address with a bare ampersand. The two texts below spell it as a named and as a numeric
    // reference, and both have to arrive as this one string.
    const char16_t kUri[] = u"http://example.com/ns?a=1&b=2";
    for (const char16_t* text : {u"<g:gpx xmlns:g=\"http://example.com/ns?a=1&amp;b=2\"><g:wpt/></g:gpx>",
                                 u"<g:gpx xmlns:g=\"http://example.com/ns?a=1&#38;b=2\"><g:wpt/></g:gpx>"}) {
        SCOPED_TRACE(AfxStringToUtf8(text));
        ASSERT_EQ(VARIANT_TRUE, doc->loadXML(text));
        EXPECT_EQ(AfxStringToUtf8(kUri), DomU8(doc->GetdocumentElement()->GetnamespaceURI()));
        // Saving has to escape the ampersand again, or the second load would fail. The check after
        // it looks at the child, which gets the address through the prefix declared on its parent.
        const _bstr_t saved = doc->Getxml();
        IXMLDOMDocument2Ptr again = NewDocument();
        ASSERT_EQ(VARIANT_TRUE, again->loadXML(saved)) << DomU8(saved);
        EXPECT_EQ(AfxStringToUtf8(kUri), DomU8(again->GetdocumentElement()->GetfirstChild()->GetnamespaceURI()));
    }
}

TEST_F(DomDocumentTest, SelectsWithThePrefixesOfSelectionNamespaces)
{
    ASSERT_EQ(
        VARIANT_TRUE,
        doc->loadXML(u"<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">\n"
                     u" <Activities>\n"
                     u"  <Activity Sport=\"Biking\"><Id>ride</Id><Lap><Track>\n"
                     u"   <Trackpoint><Time>t1</Time></Trackpoint><Trackpoint><Time>t2</Time></Trackpoint>\n"
                     u"  </Track></Lap></Activity>\n"
                     u"  <Activity Sport=\"Running\"><Id>run</Id></Activity>\n"
                     u" </Activities>\n"
                     u"</TrainingCenterDatabase>"));
    CString namespaces;
    namespaces.Format(u" xmlns='%s' xmlns:tcx='%s'", kTcx, kTcx);
    doc->setProperty(u"SelectionNamespaces", _variant_t(namespaces));
    doc->setProperty(u"SelectionLanguage", _variant_t(u"XPath"));

    // In XPath a name without a prefix means no namespace at all; the default namespace in the
    // list above does not apply to it. So the root is found with tcx: and not without.
    EXPECT_EQ(nullptr, doc->selectSingleNode(u"TrainingCenterDatabase"));
    IXMLDOMNodePtr root = doc->selectSingleNode(u"tcx:TrainingCenterDatabase");
    ASSERT_NE(nullptr, root);
    IXMLDOMNodeListPtr activities = root->selectSingleNode(u"tcx:Activities")->selectNodes(u"tcx:Activity");
    ASSERT_EQ(2, activities->Getlength());
    IXMLDOMElementPtr first = activities->nextNode();
    EXPECT_EQ("ride", DomU8(first->selectSingleNode(u"tcx:Id")->Gettext()));
    EXPECT_EQ("Running",
              DomU8(static_cast<_bstr_t>(IXMLDOMElementPtr(activities->nextNode())->getAttribute(u"Sport"))));
    EXPECT_EQ(nullptr, activities->nextNode());
    EXPECT_EQ("Biking", DomU8(first->selectSingleNode(u"@Sport")->Gettext()));

    IXMLDOMNodeListPtr points = first->selectNodes(u"tcx:Lap/tcx:Track/tcx:Trackpoint");
    ASSERT_EQ(2, points->Getlength());
    EXPECT_EQ("t2", DomU8(points->Getitem(1)->selectSingleNode(u"tcx:Time")->Gettext()));
    EXPECT_EQ(2, doc->selectNodes(u"//tcx:Time")->Getlength());

    // A change to the tree is seen by the next selection.
    IXMLDOMElementPtr added = doc->createNode(_variant_t(NODE_ELEMENT), u"Activity", kTcx);
    root->selectSingleNode(u"tcx:Activities")->appendChild(added);
    // The added element has no prefix but the same namespace, and that is what the selection goes
    // by: two activities have become three.
    EXPECT_EQ(3, doc->selectNodes(u"//tcx:Activity")->Getlength());
    root->selectSingleNode(u"tcx:Activities")->removeChild(first);
    // Both Time elements were below the removed activity; neither the running one nor the added
    // one has any.
    EXPECT_EQ(0, doc->selectNodes(u"//tcx:Time")->Getlength());

    // In turn a name that is not finished, an expression that gives a number instead of nodes, and
    // a prefix that was not declared.
    for (const char16_t* bad : {u"tcx:", u"count(tcx:Activity)", u"gpx:wpt"}) {
        SCOPED_TRACE(AfxStringToUtf8(bad));
        EXPECT_THROW(doc->selectNodes(bad), _com_error);
    }
}

TEST_F(DomDocumentTest, FindsElementsByTagNameAtAnyDepthInDocumentOrder)
{
    ASSERT_EQ(VARIANT_TRUE, doc->loadXML(u"<loc><waypoint><name>A</name></waypoint><folder><waypoint><name>B</name>"
                                         u"<waypoint><name>C</name></waypoint></waypoint></folder>"
                                         u"<waypoint><name>D</name></waypoint></loc>"));
    EXPECT_NE(nullptr, doc->selectSingleNode(u"loc"));
    // A plain name looks at the children of the document alone, and its one child is loc; the
    // waypoints lie deeper.
    EXPECT_EQ(nullptr, doc->selectSingleNode(u"waypoint"));
    std::string names;
    IXMLDOMNodeListPtr waypoints = doc->getElementsByTagName(u"waypoint");
    while (IXMLDOMNodePtr waypoint = waypoints->nextNode())
        names += DomU8(waypoint->selectSingleNode(u"name")->Gettext());
    EXPECT_EQ("ABCD", names);
    IXMLDOMElementPtr folder = doc->selectSingleNode(u"loc/folder");
    EXPECT_EQ(2, folder->getElementsByTagName(u"waypoint")->Getlength());
    // Ten are loc, folder, four waypoints and four names.
    EXPECT_EQ(10, doc->getElementsByTagName(u"*")->Getlength());
}

TEST_F(DomDocumentTest, RefusesWhatMsxmlRefuses)
{
    IXMLDOMDocument2Ptr other = NewDocument();
    IXMLDOMElementPtr root = Element(doc, u"root");
    IXMLDOMElementPtr child = Element(root, u"child");
    const std::pair<const char*, std::function<void()>> refusals[] = {
        {"unknown property", [&] { doc->setProperty(u"NoSuchProperty", _variant_t(u"x")); }},
        {"DTDs allowed", [&] { doc->setProperty(u"ProhibitDTD", _variant_t(VARIANT_FALSE)); }},
        {"other selection language", [&] { doc->setProperty(u"SelectionLanguage", _variant_t(u"XSLPattern")); }},
        {"malformed namespaces", [&] { doc->setProperty(u"SelectionNamespaces", _variant_t(u"xmlns:tcx=")); }},
        {"bad element name", [&] { doc->createElement(u"1st"); }},
        {"bad qualified name", [&] { doc->createNode(_variant_t(NODE_ELEMENT), u"a:b:c", u"urn:x"); }},
        {"second document element", [&] { doc->appendChild(doc->createElement(u"second")); }},
        {"text beside the document element", [&] { doc->appendChild(doc->createTextNode(u"x")); }},
        {"ancestor below its descendant", [&] { child->appendChild(root); }},
        {"node of another document", [&] { root->appendChild(other->createElement(u"foreign")); }},
        {"attribute in use", [&] { root->Getattributes()->setNamedItem(child->getAttributeNode(u"id")); }},
        {"child that is not a child", [&] { child->removeChild(root); }},
    };
    // The attribute is set after the list is built but before its calls run, so the "attribute in
    // use" case finds it on the child.
    child->setAttribute(u"id", _variant_t(7));
    for (const auto& [name, call] : refusals) {
        SCOPED_TRACE(name);
        EXPECT_THROW(call(), _com_error);
    }
    // The tree is as it was before the refused calls: a refusal leaves no half-made change behind.
    EXPECT_EQ("<root><child id=\"7\"/></root>", DomU8(root->Getxml()));
}

TEST(ComValues, VariantsReadAsTextWithAPointAndNullDoesNot)
{
    // The logical value true is stored as -1 and reads that way. An empty variant is an empty
    // text, but a null one throws.
    const std::pair<_variant_t, const char*> cases[] = {
        {_variant_t(u"text"), "text"},
        {_variant_t(static_cast<short>(-1)), "-1"},
        {_variant_t(42), "42"},
        {_variant_t(2.5), "2.5"},
        {_variant_t(1e25), "1e+25"},
        {_variant_t(true), "-1"},
        {_variant_t(), ""},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(text, DomU8(static_cast<_bstr_t>(value)));
    EXPECT_THROW(static_cast<_bstr_t>(_variant_t::Null()), _com_error);

    // COM is set up for each thread apart, so a new thread is sure to see the first call succeed
    // and the second report that it was already done.
    std::thread([] {
        EXPECT_EQ(S_OK, CoInitialize(nullptr));
        EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
    }).join();
}

} // namespace

TEST_F(DomDocumentTest, TheNamespaceCollectionListsTheDeclaredURIsInDocumentOrderOnce)
{
    struct Case
    {
        const char16_t* text;
        std::vector<std::string> uris;
    };
    // In the second case urn:a is declared again further down and urn:b again under the prefix d;
    // each is listed where it first appears.
    const Case cases[] = {
        {u"<r/>", {}},
        {u"<r xmlns=\"urn:a\"><b:x xmlns:b=\"urn:b\"><y xmlns=\"urn:a\"/></b:x><z xmlns:c=\"urn:c\" xmlns:d=\"urn:b\"/></r>",
         {"urn:a", "urn:b", "urn:c"}},
        // An undeclared default namespace binds nothing; a declaration deep down still counts.
        {u"<r><s xmlns=\"\"><t xmlns:q=\"urn:q\"/></s></r>", {"urn:q"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(AfxStringToUtf8(c.text));
        ASSERT_EQ(VARIANT_TRUE, doc->loadXML(c.text));
        IXMLDOMSchemaCollectionPtr namespaces = doc->Getnamespaces();
        std::vector<std::string> uris;
        for (LONG i = 0; i < namespaces->Getlength(); ++i)
            uris.push_back(DomU8(namespaces->GetnamespaceURI(i)));
        EXPECT_EQ(uris, c.uris);
        // The index one past the end gives an empty text and no exception.
        EXPECT_EQ(DomU8(namespaces->GetnamespaceURI(namespaces->Getlength())), "");
    }
}
