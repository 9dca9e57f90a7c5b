#pragma once
// The SAX reader: streams a document to a content handler and an error handler that the
// program implements. Strings reach the handlers as counted UTF-16 and are not terminated;
// only the error message of the error handler's calls is.
//
// Create the reader with CreateInstance(u"Msxml2.SAXXMLReader.6.0"). The reader holds a
// reference to each handler until it is given another one or released.
//
// What the handlers see:
// - putDocumentLocator, then startDocument; for each namespace declaration of an element,
//   startPrefixMapping (the default namespace with an empty prefix) before the element's
//   startElement, and endPrefixMapping after its endElement. Declarations are not among
//   the attributes. URIs are resolved, local names have no prefix, qualified names are
//   "prefix:local".
// - Character data in chunks, where every line feed ("\n") is a chunk of its own, so the
//   chunks do not depend on how the parser buffers its input.
// - A document that cannot be read: fatalError with the parser's message, an HRESULT of
//   MsXmlError.h and the locator at the fault. Warnings are not reported and the reader
//   never calls error or ignorableWarning: every fault it reports ends the parse.
// - A handler call that returns a failure code ends the parse: fatalError is called with
//   that code, then the parse returns it (parse and parseURL throw it as a _com_error).
// - A C++ exception thrown by a handler, of any type, ends the parse at once: no further
//   handler call is made, and the exception leaves parse or parseURL unchanged.
//
// DTDs are refused (a DOCTYPE is a fatal error), entities are never expanded, nothing is
// fetched from the network, and elements may nest XML_MAX_ELEMENT_DEPTH deep.

#include "msxml/ComBase.h"
#include "msxml/MsXmlError.h"

namespace MSXML2 {

inline constexpr IID IID_ISAXLocator = AfxMakeIid(1);
inline constexpr IID IID_ISAXAttributes = AfxMakeIid(2);
inline constexpr IID IID_ISAXContentHandler = AfxMakeIid(3);
inline constexpr IID IID_ISAXErrorHandler = AfxMakeIid(4);
inline constexpr IID IID_ISAXXMLReader = AfxMakeIid(5);

// Line and column (both from 1) of the event being reported.
struct ISAXLocator : IUnknown
{
    virtual HRESULT getColumnNumber(int* pnColumn) = 0;
    virtual HRESULT getLineNumber(int* pnLine) = 0;
};

// The attributes of the element being started; valid during startElement only. A lookup
// of an attribute that is not there fails with E_INVALIDARG.
struct ISAXAttributes : IUnknown
{
    virtual HRESULT getLength(int* pnLength) = 0;
    virtual HRESULT getURI(int nIndex, const WCHAR** ppwchUri, int* pcchUri) = 0;
    virtual HRESULT getLocalName(int nIndex, const WCHAR** ppwchLocalName, int* pcchLocalName) = 0;
    virtual HRESULT getQName(int nIndex, const WCHAR** ppwchQName, int* pcchQName) = 0;
    virtual HRESULT getValue(int nIndex, const WCHAR** ppwchValue, int* pcchValue) = 0;
    virtual HRESULT getValueFromQName(const WCHAR* pwchQName, int cchQName, const WCHAR** ppwchValue,
                                      int* pcchValue) = 0;
};

struct ISAXContentHandler : IUnknown
{
    virtual HRESULT putDocumentLocator(ISAXLocator* pLocator) = 0;
    virtual HRESULT startDocument() = 0;
    virtual HRESULT endDocument() = 0;
    virtual HRESULT startPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix, const WCHAR* pwchUri, int cchUri) = 0;
    virtual HRESULT endPrefixMapping(const WCHAR* pwchPrefix, int cchPrefix) = 0;
    virtual HRESULT startElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                                 int cchLocalName, const WCHAR* pwchQName, int cchQName,
                                 ISAXAttributes* pAttributes) = 0;
    virtual HRESULT endElement(const WCHAR* pwchNamespaceUri, int cchNamespaceUri, const WCHAR* pwchLocalName,
                               int cchLocalName, const WCHAR* pwchQName, int cchQName) = 0;
    virtual HRESULT characters(const WCHAR* pwchChars, int cchChars) = 0;
    virtual HRESULT ignorableWhitespace(const WCHAR* pwchChars, int cchChars) = 0;
    virtual HRESULT processingInstruction(const WCHAR* pwchTarget, int cchTarget, const WCHAR* pwchData,
                                          int cchData) = 0;
    virtual HRESULT skippedEntity(const WCHAR* pwchName, int cchName) = 0;
};

struct ISAXErrorHandler : IUnknown
{
    virtual HRESULT error(ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode) = 0;
    virtual HRESULT fatalError(ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode) = 0;
    virtual HRESULT ignorableWarning(ISAXLocator* pLocator, const WCHAR* pwchErrorMessage, HRESULT hrErrorCode) = 0;
};

// The raw_ calls return the HRESULT; the others throw it as a _com_error (with the
// parser's message as its description) and return S_OK.
struct ISAXXMLReader : IUnknown
{
    virtual HRESULT raw_putContentHandler(ISAXContentHandler* pHandler) = 0;
    virtual HRESULT raw_putErrorHandler(ISAXErrorHandler* pHandler) = 0;
    // Parses the text of a string variant; an encoding declaration inside it is ignored.
    virtual HRESULT raw_parse(const _variant_t& varInput) = 0;
    // Parses a local file, whose encoding its byte-order mark or declaration gives. A URL
    // (http:, https:, file: ...) is refused with XML_E_NOT_LOCAL_FILE.
    virtual HRESULT raw_parseURL(const WCHAR* pwchUrl) = 0;

    HRESULT putContentHandler(ISAXContentHandler* pHandler) { return Checked(raw_putContentHandler(pHandler)); }
    HRESULT putErrorHandler(ISAXErrorHandler* pHandler) { return Checked(raw_putErrorHandler(pHandler)); }
    HRESULT parse(const _variant_t& varInput) { return Checked(raw_parse(varInput)); }
    HRESULT parseURL(const WCHAR* pwchUrl) { return Checked(raw_parseURL(pwchUrl)); }

private:
    static HRESULT Checked(HRESULT hr)
    {
        AfxComCheck(hr);
        return hr;
    }
};

typedef _com_ptr_t<ISAXXMLReader> ISAXXMLReaderPtr;
typedef _com_ptr_t<ISAXContentHandler> ISAXContentHandlerPtr;
typedef _com_ptr_t<ISAXErrorHandler> ISAXErrorHandlerPtr;
typedef _com_ptr_t<ISAXAttributes> ISAXAttributesPtr;
typedef _com_ptr_t<ISAXLocator> ISAXLocatorPtr;

} // namespace MSXML2
