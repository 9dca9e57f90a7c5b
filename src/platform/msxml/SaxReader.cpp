// The SAX reader: streams a document to the caller's content and error handlers.
#include "msxml/SaxReader.h"

#include "msxml/MsXmlClassesInternal.h"
#include "msxml/XmlParserInternal.h"

using namespace MSXML2;

namespace {

// Counts UTF-16 code units, so a character outside the basic plane counts as 2.
int Count(std::u16string_view text)
{
    return static_cast<int>(text.size());
}

// Handlers get a valid pointer also for an empty text.
const WCHAR* Chars(std::u16string_view text)
{
    // A default-made view has a null data(). The text need not end in a null, so a handler has to
    // go by the count passed with it.
    return text.empty() ? u"" : text.data();
}

// During an event the locator asks the parser, which stands still while a handler runs: most
// handlers never look, and a million-point file has some six million events.
class SaxLocator : public AfxComObject<ISAXLocator>
{
public:
    // Fixes the place and lets go of the parser, so later questions are answered from the stored
    // numbers.
    void MoveTo(int nLine, int64_t nColumn)
    {
        m_pParser = nullptr;
        m_nLine = nLine;
        m_nColumn = XmlColumnAsInt(nColumn);
    }
    // Stores only the pointer; the line and column are worked out when a handler asks. The parser
    // has to outlive this link, which is why Run calls Stay before its parser is destroyed.
    void Follow(const XmlParser* pParser) { m_pParser = pParser; }
    // Keeps the place of the last event once the parser is gone.
    void Stay()
    {
        // Both values are read from the parser before MoveTo clears the pointer. With no parser
        // followed, the place already stored is kept, such as the one Failed set.
        if (m_pParser)
            MoveTo(m_pParser->Line(), m_pParser->Column());
    }
    HRESULT getColumnNumber(int* pnColumn) override
    {
        if (!pnColumn)
            return E_POINTER;
        *pnColumn = m_pParser ? XmlColumnAsInt(m_pParser->Column()) : m_nColumn;
        return S_OK;
    }
    HRESULT getLineNumber(int* pnLine) override
    {
        if (!pnLine)
            return E_POINTER;
        *pnLine = m_pParser ? m_pParser->Line() : m_nLine;
        return S_OK;
    }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        // The cast comes before the conversion to void*, so the caller gets the address of the
        // interface part of the object.
        return riid == IID_ISAXLocator ? static_cast<ISAXLocator*>(this) : nullptr;
    }

private:
    // Null means that the stored line and column count.
    const XmlParser* m_pParser = nullptr;
    int m_nLine = 0;
    int m_nColumn = 0;
};

// One object serves all elements of a parse. It shows the parser's list only while startElement
// runs; a handler that keeps the pointer afterwards sees a length of 0 and gets E_INVALIDARG for
// any index.
class SaxAttributes : public AfxComObject<ISAXAttributes>
{
public:
    void Show(const std::vector<XmlAttribute>* pAttributes) { m_pAttributes = pAttributes; }

    HRESULT getLength(int* pnLength) override
    {
        if (!pnLength)
            return E_POINTER;
        *pnLength = m_pAttributes ? static_cast<int>(m_pAttributes->size()) : 0;
        return S_OK;
    }
    HRESULT getURI(int nIndex, const WCHAR** ppwch, int* pcch) override
    {
        return Part(nIndex, ppwch, pcch, [](const XmlAttribute& a) { return a.name.uri; });
    }
    HRESULT getLocalName(int nIndex, const WCHAR** ppwch, int* pcch) override
    {
        return Part(nIndex, ppwch, pcch, [](const XmlAttribute& a) { return a.name.local; });
    }
    HRESULT getQName(int nIndex, const WCHAR** ppwch, int* pcch) override
    {
        return Part(nIndex, ppwch, pcch, [](const XmlAttribute& a) { return a.name.qname; });
    }
    HRESULT getValue(int nIndex, const WCHAR** ppwch, int* pcch) override
    {
        return Part(nIndex, ppwch, pcch, [](const XmlAttribute& a) { return a.value; });
    }
    // Compares the name as written, prefix included, in a linear search. A missing attribute gives
    // E_INVALIDARG and leaves the outputs untouched.
    HRESULT getValueFromQName(const WCHAR* pwchQName, int cchQName, const WCHAR** ppwchValue, int* pcchValue) override
    {
        if (!pwchQName || cchQName < 0)
            return E_INVALIDARG;
        std::u16string_view qname(pwchQName, static_cast<size_t>(cchQName));
        int n = m_pAttributes ? static_cast<int>(m_pAttributes->size()) : 0;
        for (int i = 0; i < n; ++i) {
            if ((*m_pAttributes)[static_cast<size_t>(i)].name.qname == qname)
                return getValue(i, ppwchValue, pcchValue);
        }
        return E_INVALIDARG;
    }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        return riid == IID_ISAXAttributes ? static_cast<ISAXAttributes*>(this) : nullptr;
    }

private:
    template <class Select>
    HRESULT Part(int nIndex, const WCHAR** ppwch, int* pcch, Select select)
    {
        if (!ppwch || !pcch)
            return E_POINTER;
        // With three attributes the indexes 0 to 2 are accepted, and 3 or -1 gives E_INVALIDARG.
        if (!m_pAttributes || nIndex < 0 || nIndex >= static_cast<int>(m_pAttributes->size()))
            return E_INVALIDARG;
        std::u16string_view part = select((*m_pAttributes)[static_cast<size_t>(nIndex)]);
        *ppwch = Chars(part);
        *pcch = Count(part);
        return S_OK;
    }

    const std::vector<XmlAttribute>* m_pAttributes = nullptr;
};

// Stands between the parser and the COM handlers: it receives the parser's events as an
// XmlEventSink and passes them on as SAX calls. The sink is a private base, so outside callers
// cannot send events.
class SaxXmlReader : public AfxComObject<ISAXXMLReader>, private XmlEventSink
{
public:
    SaxXmlReader() : m_locator(new SaxLocator), m_attributes(new SaxAttributes) {}

    HRESULT raw_putContentHandler(ISAXContentHandler* pHandler) override
    {
        // Takes effect with the next parse, since a running one works with the handlers its
        // session copied.
        m_content = pHandler;
        return S_OK;
    }
    HRESULT raw_putErrorHandler(ISAXErrorHandler* pHandler) override
    {
        m_error = pHandler;
        return S_OK;
    }

    HRESULT raw_parse(const _variant_t& varInput) override
    {
        // Cleared first, so a description left by an earlier call cannot be taken for this one's.
        AfxComClearErrorDescription();
        if (varInput.vt != VT_BSTR)
            return E_INVALIDARG;
        // The conversion to UTF-8 runs inside the body, so it is skipped if Run refuses the call
        // or the content handler rejects the locator.
        return Run([&](XmlParser& parser) { return parser.Parse(XmlTextToUtf8(varInput.bstrVal)); });
    }

    HRESULT raw_parseURL(const WCHAR* pwchUrl) override
    {
        AfxComClearErrorDescription();
        if (!pwchUrl)
            return E_INVALIDARG;
        std::u16string_view path(pwchUrl);
        if (XmlIsUrl(path)) {
            AfxComSetErrorDescription(u"Only a local file can be read, not the URL " + std::u16string(path) + u".");
            return XML_E_NOT_LOCAL_FILE;
        }
        XmlLocalFile file;
        std::u16string reason;
        // Opened before Run starts, so a file that cannot be opened is reported by the return code
        // and description alone; no handler is called.
        HRESULT hr = file.Open(path, reason);
        if (FAILED(hr)) {
            AfxComSetErrorDescription(reason);
            return hr;
        }
        return Run([&](XmlParser& parser) { return XmlParseLocalFile(parser, file); });
    }

protected:
    void* InterfaceFor(REFIID riid) override
    {
        return riid == IID_ISAXXMLReader ? static_cast<ISAXXMLReader*>(this) : nullptr;
    }

private:
    // What one parse works with. It lives on the stack of Run, and the event methods reach it
    // through m_session.
    struct Session
    {
        ISAXContentHandlerPtr content;
        ISAXErrorHandlerPtr error;
        XmlParser* parser;
    };

    // Shared frame of both parse methods: sets up the session, offers the locator to the content
    // handler, then lets body feed the parser. A failure code from putDocumentLocator ends the
    // call before anything is parsed.
    template <class Body>
    HRESULT Run(Body body)
    {
        // A session is already there when a handler starts another parse on the same reader; that
        // call is refused and the running parse keeps its state.
        if (m_session)
            return E_UNEXPECTED;
        XmlParser parser(*this);
        // The handlers stay alive for the whole parse, even if one replaces itself.
        Session session{m_content, m_error, &parser};
        // Declared after the parser and the session, so it is destroyed before them: Stay can
        // still ask the parser for its place, and m_session does not outlive what it points to.
        // This holds for an exception too.
        struct Scope
        {
            SaxXmlReader& reader;
            ~Scope()
            {
                reader.m_locator->Stay();
                reader.m_session = nullptr;
            }
        } scope{*this};
        m_session = &session;
        // A parse that failed midway leaves entries for the elements still open then.
        m_prefixes.clear();
        m_prefixCounts.clear();
        m_locator->MoveTo(1, 1);
        HRESULT hr = session.content ? session.content->putDocumentLocator(m_locator) : S_OK;
        if (SUCCEEDED(hr))
            hr = body(parser);
        if (FAILED(hr))
            AfxComSetErrorDescription(DescriptionOf(parser.Failure()));
        return hr;
    }

    static std::u16string DescriptionOf(const XmlParseFailure& failure)
    {
        return failure.fromSink ? std::u16string(kStoppedByHandler) : failure.reason;
    }

    // Links the locator to the running parser before handing out the handler, so content events go
    // through here. Callers check first that there is a handler.
    ISAXContentHandler* Content()
    {
        m_locator->Follow(m_session->parser);
        return m_session->content;
    }

    // Without a content handler the events succeed silently, so the document is still parsed and
    // the error handler still hears of failures.
    HRESULT StartDocument() override { return m_session->content ? Content()->startDocument() : S_OK; }
    HRESULT EndDocument() override { return m_session->content ? Content()->endDocument() : S_OK; }

    HRESULT StartElement(const XmlName& name, const std::vector<XmlNamespaceDecl>& decls,
                         const std::vector<XmlAttribute>& attrs) override
    {
        // Recorded before the handler is looked at, so EndElement finds an entry to remove even
        // when there is none. The prefixes are copied because they are needed again at the end
        // tag.
        m_prefixCounts.push_back(decls.size());
        for (const XmlNamespaceDecl& decl : decls)
            m_prefixes.emplace_back(decl.prefix);
        if (!m_session->content)
            return S_OK;
        // The mappings are announced before startElement, so a handler knows the prefixes when it
        // sees the element. The first failure code stops the sequence.
        for (const XmlNamespaceDecl& decl : decls) {
            HRESULT hr =
                Content()->startPrefixMapping(Chars(decl.prefix), Count(decl.prefix), Chars(decl.uri), Count(decl.uri));
            if (FAILED(hr))
                return hr;
        }
        m_attributes->Show(&attrs);
        // Clears the list on leaving, also when startElement fails, so the attributes object does
        // not keep a pointer to the parser's data.
        struct Hide
        {
            SaxAttributes* p;
            ~Hide() { p->Show(nullptr); }
        } hide{m_attributes};
        return Content()->startElement(Chars(name.uri), Count(name.uri), Chars(name.local), Count(name.local),
                                       Chars(name.qname), Count(name.qname), m_attributes);
    }

    // Reports the end of the element, then the end of its prefix mappings, and finally drops its
    // prefixes whether or not a handler failed.
    HRESULT EndElement(const XmlName& name) override
    {
        size_t count = m_prefixCounts.back();
        m_prefixCounts.pop_back();
        // If an outer element declared a and b and an inner one c, the list is a, b, c and the
        // counts are 2, 1. Ending the inner one gives first = 3 - 1 = 2, so only c is reported and
        // a and b remain.
        size_t first = m_prefixes.size() - count;
        HRESULT hr = S_OK;
        if (m_session->content) {
            hr = Content()->endElement(Chars(name.uri), Count(name.uri), Chars(name.local), Count(name.local),
                                       Chars(name.qname), Count(name.qname));
            for (size_t i = first; SUCCEEDED(hr) && i < m_prefixes.size(); ++i)
                hr = Content()->endPrefixMapping(Chars(m_prefixes[i]), Count(m_prefixes[i]));
        }
        m_prefixes.resize(first);
        return hr;
    }

    HRESULT Characters(std::u16string_view text) override
    {
        return m_session->content ? Content()->characters(Chars(text), Count(text)) : S_OK;
    }

    // The content handler sees a CDATA section as character data, split like any other.
    HRESULT CData(std::u16string_view text) override
    {
        HRESULT hr = S_OK;
        // Each round cuts off the n units just sent, so XmlChunkLength has to return at least 1
        // for the loop to end. An empty section makes no call.
        for (size_t n = 0; SUCCEEDED(hr) && !text.empty(); text.remove_prefix(n)) {
            n = XmlChunkLength(text);
            hr = Characters(text.substr(0, n));
        }
        return hr;
    }

    HRESULT ProcessingInstruction(std::u16string_view target, std::u16string_view data) override
    {
        return m_session->content
                   ? Content()->processingInstruction(Chars(target), Count(target), Chars(data), Count(data))
                   : S_OK;
    }

    void Failed(const XmlParseFailure& failure) override
    {
        if (!m_session->error)
            return;
        // Uses the place stored in the failure instead of the parser's current one. This also
        // unlinks the parser, so the locator still shows the error's place after the parse.
        m_locator->MoveTo(failure.line, failure.column);
        std::u16string message = DescriptionOf(failure);
        // The handler's return value is not used: it cannot resume the parse or change the code
        // that is reported.
        m_session->error->fatalError(m_locator, message.c_str(), failure.hr);
    }

    static constexpr std::u16string_view kStoppedByHandler = u"The content handler stopped the parse.";

    ISAXContentHandlerPtr m_content;
    ISAXErrorHandlerPtr m_error;
    _com_ptr_t<SaxLocator> m_locator;
    _com_ptr_t<SaxAttributes> m_attributes;
    // Set only while Run is active, which also makes it the mark of a parse in progress.
    Session* m_session = nullptr;
    // The prefixes each open element declared, for its endPrefixMapping calls.
    std::vector<std::u16string> m_prefixes;
    // One number per open element, innermost last; together they add up to the size of m_prefixes.
    std::vector<size_t> m_prefixCounts;
};

} // namespace

IUnknown* AfxNewSaxXmlReader()
{
    return static_cast<ISAXXMLReader*>(new SaxXmlReader);
}
