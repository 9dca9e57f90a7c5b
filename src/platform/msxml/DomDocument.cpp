// The DOM document: load, select, build and serialise XML.
#include "msxml/DomInternal.h"

#include "msxml/MsXmlClassesInternal.h"
#include "msxml/XmlParserInternal.h"

#include <algorithm>
#include <functional>

using namespace MSXML2;
using namespace std::string_view_literals;

namespace {

// Turns XML into a tree of DOM nodes and carries out the calls made on a whole document. Both ways
// of loading run an XmlParser that sends its events to a DomBuilder; the finished top-level nodes
// replace the document's content only when the parse succeeds, while a failure empties the
// document and records the reason as its parse error. Parsed nodes and nodes from the create calls
// share the document's DomDocState, which interns names and holds the selection namespaces.
bool IsBlank(std::u16string_view text)
{
    return text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
}

// Builds a document's nodes from parse events.
class DomBuilder : public XmlEventSink
{
public:
    explicit DomBuilder(const std::shared_ptr<DomDocState>& state) : m_state(state) {}

    // Moves the nodes out, so it is for one call after the parse has succeeded.
    std::vector<IXMLDOMNodePtr> TakeTopLevel() { return std::move(m_topLevel); }

    HRESULT StartElement(const XmlName& name, const std::vector<XmlNamespaceDecl>& decls,
                         const std::vector<XmlAttribute>& attrs) override
    {
        // Pending text comes before this element, so it is flushed while the parent is still the
        // innermost open element.
        FlushText();
        IXMLDOMElementPtr element(DomTree::NewElement(m_state, m_state->Intern(name.qname, name.uri)));
        // Declarations become ordinary attributes in the kXmlnsUri namespace, which is how
        // Getnamespaces finds them. Prefix "p" gives the name "xmlns:p", an empty prefix plain
        // "xmlns".
        for (const XmlNamespaceDecl& decl : decls) {
            m_qname.assign(u"xmlns");
            if (!decl.prefix.empty()) {
                m_qname += u':';
                m_qname += decl.prefix;
            }
            AddAttribute(*element, m_state->Intern(m_qname, kXmlnsUri), decl.uri);
        }
        for (const XmlAttribute& attr : attrs)
            AddAttribute(*element, m_state->Intern(attr.name.qname, attr.name.uri), attr.value);
        // Add appends to the last open element, so the new element is added before it is pushed;
        // the other way round it would become its own child.
        Add(element);
        m_open.push_back(element);
        return S_OK;
    }

    HRESULT EndElement(const XmlName&) override
    {
        // Flushing before the pop puts trailing text inside the element that ends here.
        FlushText();
        m_open.pop_back();
        return S_OK;
    }

    HRESULT Characters(std::u16string_view text) override
    {
        // Text can arrive in pieces. Gathering "a " and "b" gives one node "a b", and the blank
        // test then sees the whole run.
        m_text += text;
        return S_OK;
    }

    HRESULT CData(std::u16string_view text) override
    {
        // CDATA skips the blank test, so a section of spaces alone is kept. It also divides the
        // text around it into separate nodes.
        FlushText();
        Add(DomTree::NewCharacterData(m_state, NODE_CDATA_SECTION, text));
        return S_OK;
    }

    HRESULT Comment(std::u16string_view text) override
    {
        FlushText();
        Add(DomTree::NewCharacterData(m_state, NODE_COMMENT, text));
        return S_OK;
    }

    HRESULT ProcessingInstruction(std::u16string_view target, std::u16string_view data) override
    {
        FlushText();
        Add(DomTree::NewProcessingInstruction(m_state, m_state->Intern(target, {}), data));
        return S_OK;
    }

private:
    void AddAttribute(IXMLDOMElement& element, const DomName* name, std::u16string_view value)
    {
        IXMLDOMAttributePtr attribute(DomTree::NewAttribute(m_state, name, value));
        DomTree::SetAttributeNode(element, *attribute);
    }

    void Add(IXMLDOMNode* node)
    {
        // A new object's reference count starts at 0. Holding a reference here keeps the node
        // alive during the hand-over and frees it if appending throws.
        IXMLDOMNodePtr keep(node);
        if (m_open.empty())
            m_topLevel.push_back(keep);
        else
            DomTree::AppendChild(*m_open.back(), *node);
    }

    // White space alone between tags is not kept, as MSXML does by default.
    void FlushText()
    {
        // A run such as a line break and indentation is dropped, while " a " keeps its spaces.
        // Text outside the root element is dropped too, and the buffer is emptied in every case.
        if (!m_text.empty() && !IsBlank(m_text) && !m_open.empty())
            Add(DomTree::NewCharacterData(m_state, NODE_TEXT, m_text));
        m_text.clear();
    }

    std::shared_ptr<DomDocState> m_state;
    // Holds the finished tree apart from the document, so that a failed parse discards it together
    // with the builder.
    std::vector<IXMLDOMNodePtr> m_topLevel;
    // Elements started but not yet ended, outermost first; the last one is the parent of whatever
    // comes next.
    std::vector<IXMLDOMElementPtr> m_open;
    std::u16string m_text;
    std::u16string m_qname;
};

// Replaces the document's content with what the parse built, or empties it and records why
// not; parse fills text with what it read, for the failure's source line.
VARIANT_BOOL LoadParsed(IXMLDOMDocument& document, std::string& text, const std::function<HRESULT(XmlParser&)>& parse)
{
    DomBuilder builder(DomTree::State(document));
    XmlParser parser(builder);
    if (SUCCEEDED(parse(parser))) {
        DomTree::ReplaceChildren(document, builder.TakeTopLevel());
        DomTree::SetParseError(document, 0, 0, 0, {}, {});
        return VARIANT_TRUE;
    }
    const XmlParseFailure& f = parser.Failure();
    DomTree::ReplaceChildren(document, {});
    DomTree::SetParseError(document, f.hr, f.line, XmlColumnAsInt(f.column), f.reason,
                           XmlSourceLine(text, f.line, f.column));
    return VARIANT_FALSE;
}

VARIANT_BOOL LoadDocument(IXMLDOMDocument& document, std::string text)
{
    // The same string is the parser's input and the source of the faulty line, so it has to
    // outlive the parse.
    return LoadParsed(document, text, [&](XmlParser& parser) { return parser.Parse(text); });
}

// A file is parsed as it is read, so that one that is no XML is refused from its first piece.
VARIANT_BOOL LoadDocumentFromFile(IXMLDOMDocument& document, XmlLocalFile& file)
{
    std::string text;
    return LoadParsed(document, text, [&](XmlParser& parser) { return XmlParseLocalFile(parser, file, &text); });
}

// For failures before parsing begins: there is no line, column or source text to report. The
// returned VARIANT_FALSE lets load pass the result straight on.
VARIANT_BOOL FailLoad(IXMLDOMDocument& document, HRESULT hr, std::u16string reason)
{
    DomTree::ReplaceChildren(document, {});
    DomTree::SetParseError(document, hr, 0, 0, std::move(reason), {});
    return VARIANT_FALSE;
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// " xmlns='uri' xmlns:p='uri' ..." into its prefixed bindings; false when malformed.
bool ParseSelectionNamespaces(std::u16string_view text,
                              std::vector<std::pair<std::u16string, std::u16string>>& bindings)
{
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < text.size() && IsSpace(text[i]))
            ++i;
    };
    // Empty or blank text passes with no bindings, which lets a caller clear the earlier ones.
    for (skipSpace(); i < text.size(); skipSpace()) {
        // A tail shorter than five characters simply compares unequal. No white space is demanded
        // between one closing quote and the next declaration.
        if (text.substr(i, 5) != u"xmlns"sv)
            return false;
        i += 5;
        std::u16string prefix;
        if (i < text.size() && text[i] == u':') {
            size_t start = ++i;
            while (i < text.size() && text[i] != u'=' && !IsSpace(text[i]))
                ++i;
            prefix.assign(text.substr(start, i - start));
            if (!DomIsNcName(prefix))
                return false;
        }
        skipSpace();
        if (i >= text.size() || text[i] != u'=')
            return false;
        ++i;
        skipSpace();
        if (i >= text.size() || (text[i] != u'\'' && text[i] != u'"'))
            return false;
        // The value ends at the same kind of quote that opened it, so it may contain the other
        // kind.
        size_t close = text.find(text[i], i + 1);
        if (close == std::u16string_view::npos)
            return false;
        // For " xmlns='a' xmlns:p='b'" only p with b is stored. The default declaration is checked
        // but left out, because an unprefixed XPath 1.0 name is in no namespace.
        if (!prefix.empty())
            bindings.emplace_back(std::move(prefix), std::u16string(text.substr(i + 1, close - i - 1)));
        i = close + 1;
    }
    return true;
}

// Intern gives null for a name it does not accept; this turns that into an exception, so callers
// can hand the result directly to the node constructors.
const DomName* NodeName(DomDocState& state, std::u16string_view qname, std::u16string_view uri)
{
    const DomName* name = state.Intern(qname, uri);
    if (!name)
        DomFail(E_INVALIDARG, u"\"" + std::u16string(qname) + u"\" is not a valid name.");
    return name;
}

} // namespace

IXMLDOMDocument::IXMLDOMDocument() : IXMLDOMNode(NODE_DOCUMENT, std::make_shared<DomDocState>(), nullptr)
{
    DomTree::State(*this)->document = this;
    DomTree::SetParseError(*this, 0, 0, 0, {}, {});
}

// Nodes share the state and can outlive the document, so the back pointer is cleared before it
// would dangle.
IXMLDOMDocument::~IXMLDOMDocument()
{
    DomTree::State(*this)->document = nullptr;
}

// Each class answers for its own id and passes others to its base, so a Document2 also answers as
// a document and a node.
void* IXMLDOMDocument::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMDocument ? this : IXMLDOMNode::InterfaceFor(riid);
}

void* IXMLDOMDocument2::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMDocument2 ? this : IXMLDOMDocument::InterfaceFor(riid);
}

void* IXMLDOMSchemaCollection::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMSchemaCollection ? this : nullptr;
}

LONG IXMLDOMSchemaCollection::Getlength()
{
    return static_cast<LONG>(m_uris.size());
}

_bstr_t IXMLDOMSchemaCollection::GetnamespaceURI(LONG index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_uris.size())
        return _bstr_t();
    return _bstr_t(m_uris[static_cast<size_t>(index)]);
}

// Walks the tree with its own stack instead of recursion, so depth does not consume call stack.
// The result is a snapshot that later changes to the document do not reach.
IXMLDOMSchemaCollectionPtr IXMLDOMDocument2::Getnamespaces()
{
    IXMLDOMSchemaCollectionPtr collection(new IXMLDOMSchemaCollection);
    // Plain pointers are enough because the tree holds the nodes and is not changed during the
    // walk.
    std::vector<const IXMLDOMNode*> pending;
    const std::vector<IXMLDOMNodePtr>& top = DomTree::Children(*this);
    // Pushed in reverse so that the first child is popped first: with children a and b, a and
    // everything below it are visited before b. This gives document order.
    for (auto it = top.rbegin(); it != top.rend(); ++it)
        pending.push_back(*it);
    while (!pending.empty()) {
        const IXMLDOMNode* node = pending.back();
        pending.pop_back();
        if (DomTree::Type(*node) != NODE_ELEMENT)
            continue;
        for (const IXMLDOMAttributePtr& attribute : DomTree::Attributes(*node)) {
            const DomName* name = DomTree::Name(*attribute);
            // Declarations are recognised by their namespace, not by the spelling of their name.
            if (!name || name->uri != kXmlnsUri)
                continue;
            const std::u16string& uri = DomTree::Value(*attribute);
            // A URI bound again further down, even to another prefix, keeps its first place in the
            // list.
            if (!uri.empty() &&
                std::find(collection->m_uris.begin(), collection->m_uris.end(), uri) == collection->m_uris.end())
                collection->m_uris.push_back(uri);
        }
        const std::vector<IXMLDOMNodePtr>& children = DomTree::Children(*node);
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            pending.push_back(*it);
    }
    return collection;
}

IXMLDOMElementPtr IXMLDOMDocument::GetdocumentElement()
{
    for (const IXMLDOMNodePtr& child : DomTree::Children(*this)) {
        // Comments and processing instructions may stand before the root, so the first child is
        // not necessarily the document element.
        if (DomTree::Type(*child) == NODE_ELEMENT)
            return child;
    }
    return nullptr;
}

void IXMLDOMDocument::PutRefdocumentElement(IXMLDOMElement* element)
{
    if (!element)
        DomFail(E_INVALIDARG, u"There is no element to make the document element.");
    // This reference keeps the old element alive after it is detached, until the method returns.
    IXMLDOMElementPtr old = GetdocumentElement();
    if (old && old != element)
        DomTree::DetachChild(*this, *old);
    // The element goes to the end, not into the old one's place: comment, old, comment becomes
    // comment, comment, new.
    appendChild(element);
}

IXMLDOMElementPtr IXMLDOMDocument::createElement(const _bstr_t& tagName)
{
    const auto& state = DomTree::State(*this);
    // The empty URI puts the element in no namespace; createNode is the call that takes one.
    return DomTree::NewElement(state, NodeName(*state, tagName.View(), {}));
}

IXMLDOMTextPtr IXMLDOMDocument::createTextNode(const _bstr_t& data)
{
    return DomTree::NewCharacterData(DomTree::State(*this), NODE_TEXT, data.View());
}

IXMLDOMAttributePtr IXMLDOMDocument::createAttribute(const _bstr_t& name)
{
    const auto& state = DomTree::State(*this);
    return DomTree::NewAttribute(state, DomTree::AttributeName(*state, name.View()), {});
}

IXMLDOMNodePtr IXMLDOMDocument::createNode(const _variant_t& type, const _bstr_t& name, const _bstr_t& namespaceURI)
{
    const auto& state = DomTree::State(*this);
    // The type is read with ToLong, so a string holding the number works as well.
    switch (type.ToLong()) {
    case NODE_ELEMENT:
        return DomTree::NewElement(state, NodeName(*state, name.View(), namespaceURI.View()));
    case NODE_ATTRIBUTE:
        // Without a namespace this matches createAttribute, which resolves the name through
        // AttributeName.
        if (namespaceURI.length() == 0)
            return DomTree::NewAttribute(state, DomTree::AttributeName(*state, name.View()), {});
        return DomTree::NewAttribute(state, NodeName(*state, name.View(), namespaceURI.View()), {});
    // These kinds have fixed node names, so the name and namespace arguments are ignored; the node
    // starts with empty text.
    case NODE_TEXT:
    case NODE_CDATA_SECTION:
    case NODE_COMMENT:
        return DomTree::NewCharacterData(state, static_cast<DOMNodeType>(type.ToLong()), {});
    default:
        DomFail(E_INVALIDARG, u"This kind of node cannot be created.");
    }
}

IXMLDOMNodeListPtr IXMLDOMDocument::getElementsByTagName(const _bstr_t& tagName)
{
    return DomTree::NewList(DomTree::ElementsByTagName(*this, tagName.View()));
}

VARIANT_BOOL IXMLDOMDocument::Getasync()
{
    return DomTree::State(*this)->async ? VARIANT_TRUE : VARIANT_FALSE;
}

void IXMLDOMDocument::Putasync(VARIANT_BOOL isAsync)
{
    // Any nonzero value counts as true, so a caller that puts 1 gets VARIANT_TRUE, which is -1,
    // back.
    DomTree::State(*this)->async = isAsync != VARIANT_FALSE;
}

VARIANT_BOOL IXMLDOMDocument::load(const _variant_t& xmlSource)
{
    // A wrong argument type throws, whereas a URL or a file that cannot be opened returns
    // VARIANT_FALSE and leaves the reason in parseError.
    if (xmlSource.vt != VT_BSTR)
        DomFail(E_INVALIDARG, u"Only a file path can be loaded.");
    std::u16string_view path(xmlSource.bstrVal);
    // Tested before opening, so that a URL is reported as such and never tried as a file name.
    if (XmlIsUrl(path))
        return FailLoad(*this, XML_E_NOT_LOCAL_FILE,
                        u"Only a local file can be loaded, not the URL " + std::u16string(path) + u".");
    XmlLocalFile file;
    std::u16string reason;
    HRESULT hr = file.Open(path, reason);
    if (FAILED(hr))
        return FailLoad(*this, hr, std::move(reason));
    return LoadDocumentFromFile(*this, file);
}

VARIANT_BOOL IXMLDOMDocument::loadXML(const _bstr_t& bstrXML)
{
    return LoadDocument(*this, XmlTextToUtf8(bstrXML.View()));
}

IXMLDOMParseErrorPtr IXMLDOMDocument::GetparseError()
{
    return m_parseError;
}

HRESULT IXMLDOMDocument2::setProperty(const _bstr_t& name, const _variant_t& value)
{
    DomDocState& state = *DomTree::State(*this);
    std::u16string_view property = name.View();
    if (property == u"SelectionNamespaces"sv) {
        _bstr_t text = static_cast<_bstr_t>(value);
        std::vector<std::pair<std::u16string, std::u16string>> bindings;
        // Parsing goes into a local list first, so a malformed value throws while the earlier text
        // and bindings are still in place.
        if (!ParseSelectionNamespaces(text.View(), bindings))
            DomFail(E_INVALIDARG, u"The SelectionNamespaces property is not a list of xmlns declarations.");
        state.selectionNamespaces.assign(text.View());
        // The new list replaces the old one whole; prefixes from an earlier call are not merged
        // in.
        state.selectionBindings = std::move(bindings);
    } else if (property == u"SelectionLanguage"sv) {
        if (static_cast<_bstr_t>(value) != _bstr_t(u"XPath"))
            DomFail(E_INVALIDARG, u"XPath is the only selection language.");
    } else if (property == u"ProhibitDTD"sv) {
        // Only a nonzero value passes, and nothing is stored since the setting cannot change.
        if (value.ToLong() == 0)
            DomFail(E_INVALIDARG, u"Document type declarations are always prohibited.");
    } else if (property == u"AllowXsltScript"sv || property == u"AllowDocumentFunction"sv) {
        // The value only has to convert to a number; the result is not stored.
        value.ToLong();
    } else {
        DomFail(E_INVALIDARG, u"The property \"" + std::u16string(property) + u"\" is not known.");
    }
    return S_OK;
}

// The document comes back with a reference count of 0, so the caller must take the first
// reference.
IXMLDOMDocument2* DomTree::NewDocument()
{
    return new IXMLDOMDocument2;
}

// Called through the class table of AfxComCreateInstance, which adds the first reference.
IUnknown* AfxNewDomDocument()
{
    return DomTree::NewDocument();
}
