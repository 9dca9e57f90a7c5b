// The SAX reader on a file's bytes (encoding found from the mark or the declaration) and on
// the same bytes as text in memory; every attribute of every element is looked at.

#include "FuzzSupport.h"

#include "msxml/MsXml.h"

using namespace MSXML2;

namespace {

// Every callback answers S_OK, because a failure code returned from a SAX handler stops the parse
// and the rest of the input would go unread.
class Handler : public AfxComObject<ISAXContentHandler>
{
public:
    HRESULT putDocumentLocator(ISAXLocator*) override { return S_OK; }
    HRESULT startDocument() override { return S_OK; }
    HRESULT endDocument() override { return S_OK; }
    HRESULT startPrefixMapping(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT endPrefixMapping(const WCHAR*, int) override { return S_OK; }
    HRESULT startElement(const WCHAR*, int, const WCHAR*, int, const WCHAR* pwchQName, int cchQName,
                         ISAXAttributes* pAttributes) override
    {
        int n = 0;
        pAttributes->getLength(&n);
        // The count starts at 0, so the loop is skipped if getLength sets nothing. Texts come back
        // as a pointer and a length, and only the calls matter here: the results are dropped.
        for (int i = 0; i < n; ++i) {
            const WCHAR* pwch = nullptr;
            int cch = 0;
            pAttributes->getURI(i, &pwch, &cch);
            pAttributes->getLocalName(i, &pwch, &cch);
            pAttributes->getQName(i, &pwch, &cch);
            pAttributes->getValue(i, &pwch, &cch);
        }
        const WCHAR* pwchValue = nullptr;
        int cchValue = 0;
        // Looks for an attribute named like its own element, which exercises the look-up by name
        // both ways: <a a="1"> has one, <a b="1"> does not.
        pAttributes->getValueFromQName(pwchQName, cchQName, &pwchValue, &cchValue);
        return S_OK;
    }
    HRESULT endElement(const WCHAR*, int, const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT characters(const WCHAR*, int) override { return S_OK; }
    HRESULT ignorableWhitespace(const WCHAR*, int) override { return S_OK; }
    HRESULT processingInstruction(const WCHAR*, int, const WCHAR*, int) override { return S_OK; }
    HRESULT skippedEntity(const WCHAR*, int) override { return S_OK; }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        // The cast comes before the conversion to void*, which loses the type: the caller must get
        // the address of the interface part, not of the whole object.
        return riid == IID_ISAXContentHandler ? static_cast<ISAXContentHandler*>(this) : nullptr;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const std::string path = FuzzWriteFile("input.xml", data, size);
    FuzzRead([&] {
        ISAXXMLReaderPtr reader;
        if (reader.CreateInstance(u"Msxml2.SAXXMLReader.6.0") != S_OK)
            return;
        // One handler serves both parses. It keeps nothing between callbacks, so the second parse
        // is not affected by where the first one stopped.
        _com_ptr_t<Handler> handler(new Handler);
        reader->putContentHandler(handler);
        // The result is ignored, so bytes refused as a file still go on to the parse from memory.
        reader->raw_parseURL(AfxUtf8ToString(path));
        reader->raw_parse(_variant_t(FuzzText(data, size)));
    });
    return 0;
}
