#pragma once
// What the document's nodes share, and the one class that works on their insides.

#include "msxml/DomDocument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

inline constexpr std::u16string_view kXmlnsUri = u"http://www.w3.org/2000/xmlns/";
inline constexpr std::u16string_view kXmlUri = u"http://www.w3.org/XML/1998/namespace";

// An element's or attribute's name, kept once per document.
struct DomName
{
    std::u16string qname;
    std::u16string prefix;
    std::u16string local;
    std::u16string uri;
};

struct DomXPathMirror;
struct DomXPathMirrorDeleter
{
    void operator()(DomXPathMirror* mirror) const;
};

// Shared by a document and every node it made; lives as long as any of them.
struct DomDocState
{
    MSXML2::IXMLDOMDocument* document = nullptr;
    bool async = true;
    std::u16string selectionNamespaces;
    // The prefixed bindings of selectionNamespaces.
    std::vector<std::pair<std::u16string, std::u16string>> selectionBindings;

    std::unordered_map<std::u16string, std::unique_ptr<DomName>> names;
    std::u16string nameKey;
    // The name, or null when qname is not a valid qualified name.
    const DomName* Intern(std::u16string_view qname, std::u16string_view uri);

    // Bumped by every change of any tree of the document, so a cached XPath view of a tree
    // is rebuilt only after a change.
    uint64_t generation = 0;
    const MSXML2::IXMLDOMNode* mirrorRoot = nullptr;
    uint64_t mirrorGeneration = 0;
    std::unique_ptr<DomXPathMirror, DomXPathMirrorDeleter> mirror;
    void Touch() { ++generation; }
    void ForgetMirror()
    {
        mirror.reset();
        mirrorRoot = nullptr;
    }
};

class DomTree
{
public:
    using Node = MSXML2::IXMLDOMNode;

    static MSXML2::IXMLDOMDocument2* NewDocument();
    static MSXML2::IXMLDOMElement* NewElement(const std::shared_ptr<DomDocState>& state, const DomName* name);
    static MSXML2::IXMLDOMAttribute* NewAttribute(const std::shared_ptr<DomDocState>& state, const DomName* name,
                                                  std::u16string_view value);
    static Node* NewCharacterData(const std::shared_ptr<DomDocState>& state, MSXML2::DOMNodeType type,
                                  std::u16string_view data);
    static Node* NewProcessingInstruction(const std::shared_ptr<DomDocState>& state, const DomName* target,
                                          std::u16string_view data);
    static MSXML2::IXMLDOMNodeList* NewList(std::vector<MSXML2::IXMLDOMNodePtr> items);
    static MSXML2::IXMLDOMNodeList* NewChildList(Node& parent);
    static MSXML2::IXMLDOMNamedNodeMap* NewAttributeMap(MSXML2::IXMLDOMElement& element);

    static MSXML2::DOMNodeType Type(const Node& node) { return node.m_type; }
    static const DomName* Name(const Node& node) { return node.m_name; }
    static const std::u16string& Value(const Node& node) { return node.m_value; }
    static const std::vector<MSXML2::IXMLDOMNodePtr>& Children(const Node& node) { return node.m_children; }
    static const std::vector<MSXML2::IXMLDOMAttributePtr>& Attributes(const Node& node);
    static Node* Parent(const Node& node) { return node.m_parent; }
    static const std::shared_ptr<DomDocState>& State(const Node& node) { return node.m_state; }
    static void SetMirror(const Node& node, void* copy) { const_cast<Node&>(node).m_mirror = copy; }

    static void AppendChild(Node& parent, Node& child);
    static void DetachChild(Node& parent, Node& child);
    static void SetAttributeNode(MSXML2::IXMLDOMElement& element, MSXML2::IXMLDOMAttribute& attribute);
    static void RemoveAttribute(MSXML2::IXMLDOMElement& element, size_t index);
    static void ForgetAttributes(MSXML2::IXMLDOMElement& element);
    static void ReplaceChildren(Node& parent, std::vector<MSXML2::IXMLDOMNodePtr> children);
    static void SetParseError(MSXML2::IXMLDOMDocument& document, LONG errorCode, LONG line, LONG linepos,
                              std::u16string reason, std::u16string srcText);

    // A declaration attribute: "xmlns" or "xmlns:prefix".
    static bool IsNamespaceDeclaration(const Node& attribute);
    static const std::u16string& DeclaredPrefix(const Node& attribute);

    static void AppendText(const Node& node, std::u16string& out);
    static std::u16string Serialize(const Node& node);
    // The nodes that an XPath expression selects from node, in document order.
    static std::vector<MSXML2::IXMLDOMNodePtr> Select(Node& node, std::u16string_view expression);
    static std::vector<MSXML2::IXMLDOMNodePtr> ElementsByTagName(const Node& node, std::u16string_view tagName);

    // The name of an attribute created by name alone: "xmlns" and "xmlns:p" are in the
    // namespace of declarations, every other name in none.
    static const DomName* AttributeName(DomDocState& state, std::u16string_view qname);
};

// A name without a colon, as XML namespaces allow for prefixes and local names.
bool DomIsNcName(std::u16string_view name);

// Throws the _com_error of a failing DOM call with a description.
[[noreturn]] void DomFail(HRESULT hr, std::u16string_view description);
