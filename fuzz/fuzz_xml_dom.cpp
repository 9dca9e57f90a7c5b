// The DOM document on a file's bytes: loaded, walked, saved and loaded again from its own
// text, as the program's documents are. The file, parsed as it is read, is taken or refused
// as its bytes decoded and parsed whole are.

#include "FuzzSupport.h"

#include "foundation/XMLUtils.h"
#include "msxml/MsXml.h"
#include "msxml/XmlParserInternal.h"

using namespace MSXML2;

namespace {

class CNoSink : public XmlEventSink
{
public:
    HRESULT StartElement(const XmlName&, const std::vector<XmlNamespaceDecl>&,
                         const std::vector<XmlAttribute>&) override
    {
        return S_OK;
    }
    HRESULT EndElement(const XmlName&) override { return S_OK; }
    HRESULT Characters(std::u16string_view) override { return S_OK; }
};

// Whether the bytes, decoded whole first, parse.
bool ParsesWhole(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CNoSink sink;
    XmlParser parser(sink);
    XmlParseFailure failure;
    if (FAILED(XmlDecodeToUtf8(bytes, failure)))
        return false;
    return SUCCEEDED(parser.Parse(bytes));
}

void Walk(IXMLDOMNode* pNode, int nDepth)
{
    if (!pNode || nDepth > 300)
        return;
    pNode->GetnodeName();
    pNode->GetnamespaceURI();
    pNode->Gettext();
    for (IXMLDOMNodePtr pChild = pNode->GetfirstChild(); pChild; pChild = pChild->GetnextSibling())
        Walk(pChild, nDepth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string path = FuzzWriteFile("input.xml", data, size);
    FuzzRead([&] {
        IXMLDOMDocument2Ptr doc;
        if (doc.CreateInstance(u"Msxml2.DOMDocument.6.0") != S_OK)
            return;
        doc->setProperty(u"ProhibitDTD", _variant_t(VARIANT_TRUE));
        doc->Putasync(VARIANT_FALSE);
        const bool bLoaded = doc->load(_variant_t(AfxUtf8ToString(path))) == VARIANT_TRUE;
        FuzzCheck(bLoaded == ParsesWhole(data, size));
        if (!bLoaded) {
            doc->GetparseError()->Getreason();
            return;
        }
        Walk(doc->GetdocumentElement(), 0);
        const _bstr_t saved = doc->Getxml();
        IXMLDOMDocument2Ptr again;
        if (again.CreateInstance(u"Msxml2.DOMDocument.6.0") != S_OK)
            return;
        // What the document wrote, it must read.
        if (again->loadXML(saved) != VARIANT_TRUE)
            __builtin_trap();
        Walk(again->GetdocumentElement(), 0);
    });
    return 0;
}
