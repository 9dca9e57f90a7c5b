// XPath selection on the DOM through libxml2's tree.
#include "msxml/DomInternal.h"

#include "afx/AfxConv.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

using namespace MSXML2;

// XPath runs on libxml2's tree: a copy of the queried tree whose nodes point back at ours.
// It is kept until the document changes, so a reader that selects child after child
// copies the tree once.
struct DomXPathMirror
{
    xmlDocPtr doc = nullptr;

    // Frees the copied nodes together with the tree; their _private pointers are only borrowed, so
    // the DOM nodes they point at are left alone.
    ~DomXPathMirror()
    {
        if (doc)
            xmlFreeDoc(doc);
    }
};

// Defined here because delete needs the complete DomXPathMirror type.
void DomXPathMirrorDeleter::operator()(DomXPathMirror* mirror) const
{
    delete mirror;
}

namespace {

// The converted pointer is valid only while this object lives. As a temporary in a call it lasts
// to the end of the full expression, which is enough because libxml2 copies the strings it is
// given.
struct Utf8
{
    explicit Utf8(std::u16string_view text) : bytes(AfxStringToUtf8(text)) {}
    operator const xmlChar*() const { return reinterpret_cast<const xmlChar*>(bytes.c_str()); }
    // Counts bytes, not UTF-16 units: "é" is one unit but gives 2.
    int Length() const { return static_cast<int>(bytes.size()); }

    std::string bytes;
};

class MirrorBuilder
{
public:
    explicit MirrorBuilder(DomXPathMirror& mirror) : m_mirror(mirror) {}

    // The new document goes straight into the mirror, so the mirror's destructor frees it if a
    // later step throws. A root that is not a document is hung below a libxml2 document node that
    // has no DOM counterpart; its _private stays null.
    void Build(const IXMLDOMNode& root)
    {
        m_mirror.doc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
        // Names then live once in the dictionary instead of once per node.
        m_mirror.doc->dict = xmlDictCreate();
        // An xmlDoc begins with the same fields as an xmlNode (children, last, parent, doc and so
        // on), so Link can treat it as a parent.
        auto* top = reinterpret_cast<xmlNodePtr>(m_mirror.doc);
        if (DomTree::Type(root) == NODE_DOCUMENT) {
            Remember(root, top);
            for (const IXMLDOMNodePtr& child : DomTree::Children(root))
                Add(*child, top);
        } else {
            Add(root, top);
        }
    }

private:
    // Ties the two trees together both ways: SetMirror lets Select find its context node, and
    // _private leads from a result back to the DOM. Neither pointer holds a reference.
    static void Remember(const IXMLDOMNode& node, xmlNodePtr copy)
    {
        copy->_private = const_cast<IXMLDOMNode*>(&node);
        DomTree::SetMirror(node, copy);
    }

    // Links by hand: xmlAddChild would merge neighbouring text nodes into one.
    static void Link(xmlNodePtr parent, xmlNodePtr child)
    {
        // parent->last is read for prev and next before it is moved on to the child at the end.
        child->parent = parent;
        child->doc = parent->doc;
        child->prev = parent->last;
        if (parent->last)
            parent->last->next = child;
        else
            parent->children = child;
        parent->last = child;
    }

    // Expects the element to be linked already, because the search for an existing binding climbs
    // through its ancestors. Returns null for a name in no namespace.
    xmlNsPtr NamespaceFor(xmlNodePtr element, const DomName& name)
    {
        if (name.uri.empty())
            return nullptr;
        Utf8 uri(name.uri);
        if (xmlNsPtr ns = xmlSearchNsByHref(m_mirror.doc, element, uri))
            return ns;
        // Only the URI takes part in matching; the prefix only has to be free on the element.
        Utf8 prefix(name.prefix);
        xmlNsPtr ns = xmlNewNs(element, uri, name.prefix.empty() ? nullptr : static_cast<const xmlChar*>(prefix));
        // xmlNewNs returns null when the element already declares that prefix. If "a" is taken by
        // another URI, "ns1" is tried, then "ns2", until one is free.
        for (int n = 1; !ns; ++n) {
            std::string generated = "ns" + std::to_string(n);
            ns = xmlNewNs(element, uri, reinterpret_cast<const xmlChar*>(generated.c_str()));
        }
        return ns;
    }

    // Copies a node and then, recursively, its children. Node types without a case are dropped
    // along with everything below them.
    void Add(const IXMLDOMNode& node, xmlNodePtr parent)
    {
        const std::u16string& value = DomTree::Value(node);
        xmlNodePtr copy = nullptr;
        switch (DomTree::Type(node)) {
        case NODE_ELEMENT:
            copy = xmlNewDocNode(m_mirror.doc, nullptr, Utf8(DomTree::Name(node)->local), nullptr);
            // Linked before its namespace is looked up, so that declarations on ancestors are
            // found and reused.
            Link(parent, copy);
            xmlSetNs(copy, NamespaceFor(copy, *DomTree::Name(node)));
            AddAttributes(node, copy);
            break;
        case NODE_TEXT: {
            Utf8 text(value);
            copy = xmlNewDocTextLen(m_mirror.doc, text, text.Length());
            break;
        }
        case NODE_CDATA_SECTION: {
            Utf8 text(value);
            copy = xmlNewCDataBlock(m_mirror.doc, text, text.Length());
            break;
        }
        case NODE_COMMENT:
            copy = xmlNewDocComment(m_mirror.doc, Utf8(value));
            break;
        case NODE_PROCESSING_INSTRUCTION:
            copy = xmlNewDocPI(m_mirror.doc, Utf8(DomTree::Name(node)->qname), Utf8(value));
            break;
        default:
            return;
        }
        // An element was linked above; linking it again would make it its own sibling.
        if (!copy->parent)
            Link(parent, copy);
        Remember(node, copy);
        for (const IXMLDOMNodePtr& child : DomTree::Children(node))
            Add(*child, copy);
    }

    void AddAttributes(const IXMLDOMNode& element, xmlNodePtr copy)
    {
        for (const IXMLDOMAttributePtr& attribute : DomTree::Attributes(element)) {
            // Namespace declarations are not attributes in XPath's view of a document.
            if (DomTree::IsNamespaceDeclaration(*attribute))
                continue;
            const DomName& name = *DomTree::Name(*attribute);
            // xmlNewNsProp hangs the attribute on the element itself, so no Link is needed.
            xmlAttrPtr attr =
                xmlNewNsProp(copy, NamespaceFor(copy, name), Utf8(name.local), Utf8(DomTree::Value(*attribute)));
            Remember(*attribute, reinterpret_cast<xmlNodePtr>(attr));
        }
    }

    DomXPathMirror& m_mirror;
};

// For a node that is not attached to a document, this is the topmost node of its own subtree.
const IXMLDOMNode* TreeRoot(const IXMLDOMNode& node)
{
    const IXMLDOMNode* root = &node;
    while (DomTree::Parent(*root))
        root = DomTree::Parent(*root);
    return root;
}

// Reuses the copy only if it was made from the same root at the same generation. The state holds
// one mirror, so queries that alternate between two separate trees sharing it rebuild the copy
// each time.
DomXPathMirror& MirrorOf(const IXMLDOMNode& node)
{
    DomDocState& state = *DomTree::State(node);
    const IXMLDOMNode* root = TreeRoot(node);
    if (!state.mirror || state.mirrorRoot != root || state.mirrorGeneration != state.generation) {
        state.ForgetMirror();
        // Held locally until Build has finished, so an exception cannot leave a half-built copy in
        // the state.
        std::unique_ptr<DomXPathMirror, DomXPathMirrorDeleter> mirror(new DomXPathMirror);
        MirrorBuilder(*mirror).Build(*root);
        state.mirror = std::move(mirror);
        state.mirrorRoot = root;
        state.mirrorGeneration = state.generation;
    }
    return *state.mirror;
}

// Called by libxml2 during evaluation. A message already present is kept, and trailing line feeds
// and blanks are cut so the text fits into a sentence: "Invalid expression\n" becomes "Invalid
// expression".
void KeepFirstError(void* userData, xmlErrorPtr error)
{
    auto* message = static_cast<std::u16string*>(userData);
    if (message->empty() && error && error->message) {
        message->assign(AfxUtf8ToString(error->message).View());
        while (!message->empty() && (message->back() == u'\n' || message->back() == u' '))
            message->pop_back();
    }
}

} // namespace

// Evaluates the expression with node as the context node and returns the DOM nodes behind the
// result. The libxml2 objects are raw pointers, so each way out has to free the ones it still
// holds.
std::vector<IXMLDOMNodePtr> DomTree::Select(Node& node, std::u16string_view expression)
{
    DomXPathMirror& mirror = MirrorOf(node);
    std::u16string message;
    xmlXPathContextPtr context = xmlXPathNewContext(mirror.doc);
    if (!context)
        DomFail(E_OUTOFMEMORY, u"Out of memory.");
    context->error = KeepFirstError;
    context->userData = &message;
    // Prefixes in the expression are resolved through these bindings, not through the declarations
    // in the document.
    for (const auto& [prefix, uri] : node.m_state->selectionBindings)
        xmlXPathRegisterNs(context, Utf8(prefix), Utf8(uri));
    // Namespace declarations have no copy: nothing is selected from them.
    context->node = static_cast<xmlNodePtr>(node.m_mirror);
    if (!context->node) {
        xmlXPathFreeContext(context);
        return {};
    }
    xmlXPathObjectPtr result = xmlXPathEvalExpression(Utf8(expression), context);
    xmlXPathFreeContext(context);
    // The message outlives the context because it is a local string that the context only pointed
    // to.
    if (!result)
        DomFail(E_FAIL, u"The XPath expression \"" + std::u16string(expression) + u"\" is not valid: " + message);
    // An expression such as count(//a) is valid but yields a number, so it ends here.
    if (result->type != XPATH_NODESET) {
        xmlXPathFreeObject(result);
        DomFail(E_FAIL, u"The XPath expression \"" + std::u16string(expression) + u"\" does not select nodes.");
    }
    std::vector<IXMLDOMNodePtr> nodes;
    // The set can be null when nothing matched; the list then stays empty.
    if (xmlNodeSetPtr set = result->nodesetval) {
        for (int i = 0; i < set->nodeNr; ++i) {
            xmlNodePtr found = set->nodeTab[i];
            // The type has to be tested first: a namespace result is really an xmlNs, which has no
            // _private field. The second test passes over the document node made for a detached
            // tree.
            if (found->type != XML_NAMESPACE_DECL && found->_private)
                nodes.emplace_back(static_cast<IXMLDOMNode*>(found->_private));
        }
    }
    xmlXPathFreeObject(result);
    return nodes;
}
