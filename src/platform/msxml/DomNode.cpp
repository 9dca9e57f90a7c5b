// DOM nodes, elements, attributes and their lists.
#include "msxml/DomInternal.h"

using namespace MSXML2;
using namespace std::string_view_literals;

namespace {

// Beyond ASCII every character passes: the parser has checked the names it reports, and a
// name the program makes up is ASCII.
bool IsNameStart(char16_t c)
{
    // A colon is not accepted here; IsQName splits on it first. The test works on single UTF-16
    // units, so both halves of a surrogate pair pass as being at or above 0x80.
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c >= 0x80;
}

bool IsNameChar(char16_t c)
{
    // Digits, hyphen and full stop may follow the first character but not be it: "a-1" is a name,
    // "1a" is not.
    return IsNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
}

bool IsQName(std::u16string_view qname)
{
    size_t colon = qname.find(u':');
    // Splitting at the first colon is enough to reject a second one: "a:b:c" gives "a" and "b:c",
    // and the latter fails because a colon is no name character. ":a" and "a:" fail on their empty
    // half.
    if (colon == std::u16string_view::npos)
        return DomIsNcName(qname);
    return DomIsNcName(qname.substr(0, colon)) && DomIsNcName(qname.substr(colon + 1));
}

// Matches the whole qualified name, prefix included, and ignores the namespace. The result points
// into the vector itself, which lets removeAttribute turn it into an index, but it is valid only
// until the vector changes.
const IXMLDOMAttributePtr* FindAttribute(const std::vector<IXMLDOMAttributePtr>& attributes, std::u16string_view qname)
{
    for (const IXMLDOMAttributePtr& a : attributes) {
        if (DomTree::Name(*a)->qname == qname)
            return &a;
    }
    return nullptr;
}

// An index past the end gives null instead of failing. GetfirstChild on an empty node,
// GetnextSibling on the last child and Getitem all depend on that.
IXMLDOMNodePtr ChildAt(const std::vector<IXMLDOMNodePtr>& children, size_t index)
{
    return index < children.size() ? children[index] : IXMLDOMNodePtr();
}

} // namespace

bool DomIsNcName(std::u16string_view name)
{
    if (name.empty() || !IsNameStart(name[0]))
        return false;
    for (char16_t c : name) {
        if (!IsNameChar(c))
            return false;
    }
    return true;
}

[[noreturn]] void DomFail(HRESULT hr, std::u16string_view description)
{
    throw _com_error(hr, std::u16string(description).c_str());
}

// Name and namespace together form the key, so the same qname in two namespaces gives two entries.
// Repeated calls with the same pair return the same pointer, which stays valid as the map grows
// because each DomName has its own allocation.
const DomName* DomDocState::Intern(std::u16string_view qname, std::u16string_view uri)
{
    nameKey.assign(qname);
    // The separator is a character IsNameChar rejects, so it cannot occur in a stored qname and
    // the boundary between name and URI stays unambiguous.
    nameKey += u'\x1';
    nameKey += uri;
    auto it = names.find(nameKey);
    if (it != names.end())
        return it->second.get();
    // Checked after the lookup because only valid names are ever stored, so a hit has already
    // passed. A rejected name leaves no entry behind.
    if (!IsQName(qname))
        return nullptr;
    auto name = std::make_unique<DomName>();
    name->qname.assign(qname);
    name->uri.assign(uri);
    size_t colon = qname.find(u':');
    if (colon == std::u16string_view::npos) {
        name->local.assign(qname);
    } else {
        name->prefix.assign(qname.substr(0, colon));
        name->local.assign(qname.substr(colon + 1));
    }
    // The key is copied into the map, not moved, so nameKey keeps its buffer for the next lookup.
    return names.emplace(nameKey, std::move(name)).first->second.get();
}

// --- IXMLDOMNode ---------------------------------------------------------------------------

IXMLDOMNode::IXMLDOMNode(DOMNodeType type, std::shared_ptr<DomDocState> state, const DomName* name)
    : m_type(type), m_state(std::move(state)), m_name(name)
{}

IXMLDOMNode::~IXMLDOMNode()
{
    // A child may outlive its parent when a caller still holds it. Clearing the back pointer makes
    // it a parentless node instead of leaving it pointing at freed memory.
    for (IXMLDOMNodePtr& child : m_children)
        child->m_parent = nullptr;
    // The cached view is identified by the root's address. It has to go with the root, or a later
    // node allocated at the same address could be taken for the one it was built from.
    if (m_state && m_state->mirrorRoot == this)
        m_state->ForgetMirror();
}

// Each class answers for its own interface and hands other ids to its base, so a CDATA section
// also answers as text, character data and node. An id that no class in the chain knows ends as
// null.
void* IXMLDOMNode::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMNode ? this : nullptr;
}

_bstr_t IXMLDOMNode::GetnodeName()
{
    // The first three kinds read m_name and so must be created with a name. Character data is
    // created with a null one and gets a fixed string here.
    switch (m_type) {
    case NODE_ELEMENT:
    case NODE_ATTRIBUTE:
    case NODE_PROCESSING_INSTRUCTION:
        return _bstr_t(m_name->qname);
    case NODE_TEXT:
        return _bstr_t(u"#text");
    case NODE_CDATA_SECTION:
        return _bstr_t(u"#cdata-section");
    case NODE_COMMENT:
        return _bstr_t(u"#comment");
    default:
        return _bstr_t(u"#document");
    }
}

_bstr_t IXMLDOMNode::GetbaseName()
{
    // Text, CDATA and comment nodes have no DomName, hence the test here and in the two methods
    // below.
    return m_name ? _bstr_t(m_name->local) : _bstr_t();
}

_bstr_t IXMLDOMNode::Getprefix()
{
    return m_name ? _bstr_t(m_name->prefix) : _bstr_t();
}

_bstr_t IXMLDOMNode::GetnamespaceURI()
{
    return m_name ? _bstr_t(m_name->uri) : _bstr_t();
}

DOMNodeType IXMLDOMNode::GetnodeType()
{
    return m_type;
}

_variant_t IXMLDOMNode::GetnodeValue()
{
    // Null says that the node kind has no value, which differs from the empty string an attribute
    // or text node may return.
    if (m_type == NODE_ELEMENT || m_type == NODE_DOCUMENT)
        return _variant_t::Null();
    return _variant_t(_bstr_t(m_value));
}

void IXMLDOMNode::PutnodeValue(const _variant_t& value)
{
    if (m_type == NODE_ELEMENT || m_type == NODE_DOCUMENT)
        DomFail(E_FAIL, u"An element or a document has no value of its own.");
    m_value.assign(static_cast<_bstr_t>(value).View());
    // Without this, a cached XPath view could go on matching the old value.
    m_state->Touch();
}

_bstr_t IXMLDOMNode::Gettext()
{
    std::u16string text;
    DomTree::AppendText(*this, text);
    return _bstr_t(std::move(text));
}

// On an element this discards the whole content, child elements and comments included, and leaves
// one text node. Other kinds just get a new value.
void IXMLDOMNode::Puttext(const _bstr_t& text)
{
    if (m_type == NODE_DOCUMENT)
        DomFail(E_FAIL, u"A document has no text of its own.");
    if (m_type != NODE_ELEMENT) {
        m_value.assign(text.View());
        m_state->Touch();
        return;
    }
    std::vector<IXMLDOMNodePtr> children;
    // Empty text leaves the element with no children at all, so hasChildNodes is then false.
    if (text.length() > 0)
        children.emplace_back(DomTree::NewCharacterData(m_state, NODE_TEXT, text.View()));
    DomTree::ReplaceChildren(*this, std::move(children));
}

_bstr_t IXMLDOMNode::Getxml()
{
    return _bstr_t(DomTree::Serialize(*this));
}

IXMLDOMNodePtr IXMLDOMNode::GetparentNode()
{
    // An attribute's m_parent is the element that owns it, kept for the ownership checks in
    // SetAttributeNode. The DOM gives attributes no parent, so it is not shown to callers.
    return m_type == NODE_ATTRIBUTE ? nullptr : m_parent;
}

IXMLDOMNodePtr IXMLDOMNode::GetfirstChild()
{
    return ChildAt(m_children, 0);
}

IXMLDOMNodePtr IXMLDOMNode::GetlastChild()
{
    return m_children.empty() ? nullptr : m_children.back();
}

IXMLDOMNodePtr IXMLDOMNode::GetpreviousSibling()
{
    // Attributes are excluded because their m_parent does not list them among its children and
    // their m_index is not maintained. For other nodes m_index is the position in the parent's
    // children, so a sibling is found without a search.
    if (m_type == NODE_ATTRIBUTE || !m_parent || m_index == 0)
        return nullptr;
    return ChildAt(m_parent->m_children, m_index - 1);
}

IXMLDOMNodePtr IXMLDOMNode::GetnextSibling()
{
    if (m_type == NODE_ATTRIBUTE || !m_parent)
        return nullptr;
    return ChildAt(m_parent->m_children, m_index + 1);
}

IXMLDOMNodeListPtr IXMLDOMNode::GetchildNodes()
{
    // This list reads the parent's children on each call and so follows later changes, unlike the
    // fixed results of selectNodes and getElementsByTagName.
    return DomTree::NewChildList(*this);
}

IXMLDOMNamedNodeMapPtr IXMLDOMNode::Getattributes()
{
    if (m_type != NODE_ELEMENT)
        return nullptr;
    return DomTree::NewAttributeMap(static_cast<IXMLDOMElement&>(*this));
}

IXMLDOMDocumentPtr IXMLDOMNode::GetownerDocument()
{
    return m_type == NODE_DOCUMENT ? nullptr : m_state->document;
}

VARIANT_BOOL IXMLDOMNode::hasChildNodes()
{
    return m_children.empty() ? VARIANT_FALSE : VARIANT_TRUE;
}

// Every check comes before the first change, so a refused call leaves both trees as they were. A
// node that already has a parent is moved, not copied.
IXMLDOMNodePtr IXMLDOMNode::appendChild(IXMLDOMNode* newChild)
{
    if (!newChild)
        DomFail(E_INVALIDARG, u"There is no node to append.");
    DOMNodeType type = newChild->m_type;
    if (m_type != NODE_ELEMENT && m_type != NODE_DOCUMENT)
        DomFail(E_FAIL, u"This kind of node cannot hold children.");
    if (type == NODE_ATTRIBUTE || type == NODE_DOCUMENT)
        DomFail(E_FAIL, u"An attribute or a document cannot be appended as a child.");
    // Nodes of one document share a single DomDocState, so comparing the pointers is enough to
    // tell documents apart.
    if (newChild->m_state != m_state)
        DomFail(E_FAIL, u"The node belongs to another document.");
    // The walk starts at this node, so appending a node to itself is refused as well. A cycle
    // would make recursive walks such as AppendText endless.
    for (IXMLDOMNode* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == newChild)
            DomFail(E_FAIL, u"A node cannot be appended below itself.");
    }
    if (m_type == NODE_DOCUMENT) {
        if (type == NODE_TEXT || type == NODE_CDATA_SECTION)
            DomFail(E_FAIL, u"Text cannot stand at the top level of a document.");
        if (type == NODE_ELEMENT) {
            for (const IXMLDOMNodePtr& child : m_children) {
                // The exception for newChild lets the present document element be appended again,
                // which moves it behind any comments and processing instructions.
                if (child->m_type == NODE_ELEMENT && child != newChild)
                    DomFail(E_FAIL, u"A document has only one document element.");
            }
        }
    }
    DomTree::AppendChild(*this, *newChild);
    return newChild;
}

IXMLDOMNodePtr IXMLDOMNode::removeChild(IXMLDOMNode* childNode)
{
    // An attribute has its element as m_parent and would pass the parent test, yet its m_index
    // says nothing about m_children, so DetachChild would erase the wrong entry.
    if (!childNode || childNode->m_type == NODE_ATTRIBUTE || childNode->m_parent != this)
        DomFail(E_INVALIDARG, u"The node is not a child of this node.");
    // The parent may hold the last reference, so one is taken before detaching to keep the node
    // alive for the caller.
    IXMLDOMNodePtr removed(childNode);
    DomTree::DetachChild(*this, *childNode);
    return removed;
}

IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const _bstr_t& queryString)
{
    // The full result is computed and its first node in document order returned; no match gives
    // null.
    std::vector<IXMLDOMNodePtr> nodes = DomTree::Select(*this, queryString.View());
    return nodes.empty() ? nullptr : nodes.front();
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const _bstr_t& queryString)
{
    return DomTree::NewList(DomTree::Select(*this, queryString.View()));
}

// --- IXMLDOMElement ------------------------------------------------------------------------

IXMLDOMElement::~IXMLDOMElement()
{
    // Attributes may be held elsewhere after the element is gone. Once released here they can be
    // set on another element, which SetAttributeNode refuses while m_parent is set.
    DomTree::ForgetAttributes(*this);
}

void* IXMLDOMElement::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMElement ? this : IXMLDOMNode::InterfaceFor(riid);
}

_bstr_t IXMLDOMElement::GettagName()
{
    return GetnodeName();
}

_variant_t IXMLDOMElement::getAttribute(const _bstr_t& name)
{
    const IXMLDOMAttributePtr* attribute = FindAttribute(m_attributes, name.View());
    // A missing attribute gives a null variant, while one that is present but empty gives an empty
    // string.
    return attribute ? (*attribute)->GetnodeValue() : _variant_t::Null();
}

// Makes a new attribute node even if the name exists. A node fetched earlier with getAttributeNode
// is then detached and keeps its old value. An invalid name throws before anything changes.
HRESULT IXMLDOMElement::setAttribute(const _bstr_t& name, const _variant_t& value)
{
    const DomName* attributeName = DomTree::AttributeName(*DomTree::State(*this), name.View());
    IXMLDOMAttributePtr attribute(
        DomTree::NewAttribute(DomTree::State(*this), attributeName, static_cast<_bstr_t>(value).View()));
    DomTree::SetAttributeNode(*this, *attribute);
    return S_OK;
}

HRESULT IXMLDOMElement::removeAttribute(const _bstr_t& name)
{
    const IXMLDOMAttributePtr* attribute = FindAttribute(m_attributes, name.View());
    if (!attribute)
        return S_FALSE;
    // FindAttribute returned the address of an element of this vector, so subtracting the start
    // gives its index.
    DomTree::RemoveAttribute(*this, static_cast<size_t>(attribute - m_attributes.data()));
    return S_OK;
}

IXMLDOMAttributePtr IXMLDOMElement::getAttributeNode(const _bstr_t& name)
{
    const IXMLDOMAttributePtr* attribute = FindAttribute(m_attributes, name.View());
    return attribute ? *attribute : nullptr;
}

IXMLDOMNodeListPtr IXMLDOMElement::getElementsByTagName(const _bstr_t& tagName)
{
    return DomTree::NewList(DomTree::ElementsByTagName(*this, tagName.View()));
}

// --- attributes, character data, processing instructions -----------------------------------

void* IXMLDOMAttribute::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMAttribute ? this : IXMLDOMNode::InterfaceFor(riid);
}

_bstr_t IXMLDOMAttribute::Getname()
{
    return GetnodeName();
}

_variant_t IXMLDOMAttribute::Getvalue()
{
    return GetnodeValue();
}

void IXMLDOMAttribute::Putvalue(const _variant_t& value)
{
    // Going through PutnodeValue also bumps the generation, so cached XPath views notice the
    // change.
    PutnodeValue(value);
}

void* IXMLDOMCharacterData::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMCharacterData ? this : IXMLDOMNode::InterfaceFor(riid);
}

_bstr_t IXMLDOMCharacterData::Getdata()
{
    return _bstr_t(DomTree::Value(*this));
}

void IXMLDOMCharacterData::Putdata(const _bstr_t& data)
{
    PutnodeValue(_variant_t(data));
}

LONG IXMLDOMCharacterData::Getlength()
{
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    return static_cast<LONG>(DomTree::Value(*this).size());
}

void* IXMLDOMText::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMText ? this : IXMLDOMCharacterData::InterfaceFor(riid);
}

void* IXMLDOMCDATASection::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMCDATASection ? this : IXMLDOMText::InterfaceFor(riid);
}

void* IXMLDOMComment::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMComment ? this : IXMLDOMCharacterData::InterfaceFor(riid);
}

void* IXMLDOMProcessingInstruction::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMProcessingInstruction ? this : IXMLDOMNode::InterfaceFor(riid);
}

_bstr_t IXMLDOMProcessingInstruction::Gettarget()
{
    return GetnodeName();
}

_bstr_t IXMLDOMProcessingInstruction::Getdata()
{
    return _bstr_t(DomTree::Value(*this));
}

// --- lists ----------------------------------------------------------------------------------

void* IXMLDOMNodeList::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMNodeList ? this : nullptr;
}

LONG IXMLDOMNodeList::Getlength()
{
    // A list works in one of two modes: with m_parent set it reads that node's present children,
    // otherwise it serves the fixed m_items.
    return static_cast<LONG>(m_parent ? DomTree::Children(*m_parent).size() : m_items.size());
}

IXMLDOMNodePtr IXMLDOMNodeList::Getitem(LONG index)
{
    if (index < 0)
        return nullptr;
    return ChildAt(m_parent ? DomTree::Children(*m_parent) : m_items, static_cast<size_t>(index));
}

IXMLDOMNodePtr IXMLDOMNodeList::nextNode()
{
    // The cursor is an index, not a node. In a live list of A, B, C, removing A after it was
    // returned shifts B to 0 while m_next is 1, so the next call returns C. At the end the cursor
    // stays put, so a child appended later is still returned.
    IXMLDOMNodePtr node = Getitem(m_next);
    if (node)
        ++m_next;
    return node;
}

HRESULT IXMLDOMNodeList::reset()
{
    m_next = 0;
    return S_OK;
}

void* IXMLDOMNamedNodeMap::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMNamedNodeMap ? this : nullptr;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(const _bstr_t& name)
{
    return m_element->getAttributeNode(name);
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::setNamedItem(IXMLDOMNode* newItem)
{
    // The cast also yields null for a null newItem, so both cases get the same error.
    auto* attribute = dynamic_cast<IXMLDOMAttribute*>(newItem);
    if (!attribute)
        DomFail(E_INVALIDARG, u"Only an attribute can be set on an element.");
    DomTree::SetAttributeNode(*m_element, *attribute);
    return newItem;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::removeNamedItem(const _bstr_t& name)
{
    // Fetched before the removal so that the node survives to be returned. An unknown name gives
    // null and changes nothing.
    IXMLDOMNodePtr attribute = m_element->getAttributeNode(name);
    m_element->removeAttribute(name);
    return attribute;
}

LONG IXMLDOMNamedNodeMap::Getlength()
{
    return static_cast<LONG>(DomTree::Attributes(*m_element).size());
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::Getitem(LONG index)
{
    const std::vector<IXMLDOMAttributePtr>& attributes = DomTree::Attributes(*m_element);
    if (index < 0 || static_cast<size_t>(index) >= attributes.size())
        return nullptr;
    return attributes[static_cast<size_t>(index)];
}

void* IXMLDOMParseError::InterfaceFor(REFIID riid)
{
    return riid == IID_IXMLDOMParseError ? this : nullptr;
}

// --- DomTree: building and changing trees -----------------------------------------------------

IXMLDOMElement* DomTree::NewElement(const std::shared_ptr<DomDocState>& state, const DomName* name)
{
    return new IXMLDOMElement(NODE_ELEMENT, state, name);
}

// The node belongs to no element yet and is returned as a raw pointer, which setAttribute puts
// into a smart pointer at once. Its value is set without Touch because a node outside any tree
// cannot be in a cached view.
IXMLDOMAttribute* DomTree::NewAttribute(const std::shared_ptr<DomDocState>& state, const DomName* name,
                                        std::u16string_view value)
{
    auto* attribute = new IXMLDOMAttribute(NODE_ATTRIBUTE, state, name);
    attribute->m_value.assign(value);
    return attribute;
}

IXMLDOMNode* DomTree::NewCharacterData(const std::shared_ptr<DomDocState>& state, DOMNodeType type,
                                       std::u16string_view data)
{
    // Any type other than CDATA or comment becomes a text node with NODE_TEXT, so m_type agrees
    // with the class that was created.
    IXMLDOMNode* node = nullptr;
    if (type == NODE_CDATA_SECTION)
        node = new IXMLDOMCDATASection(type, state, nullptr);
    else if (type == NODE_COMMENT)
        node = new IXMLDOMComment(type, state, nullptr);
    else
        node = new IXMLDOMText(NODE_TEXT, state, nullptr);
    node->m_value.assign(data);
    return node;
}

IXMLDOMNode* DomTree::NewProcessingInstruction(const std::shared_ptr<DomDocState>& state, const DomName* target,
                                               std::u16string_view data)
{
    // The target serves as the node's name, which is why Gettarget can return GetnodeName.
    auto* node = new IXMLDOMProcessingInstruction(NODE_PROCESSING_INSTRUCTION, state, target);
    node->m_value.assign(data);
    return node;
}

IXMLDOMNodeList* DomTree::NewList(std::vector<IXMLDOMNodePtr> items)
{
    auto* list = new IXMLDOMNodeList;
    list->m_items = std::move(items);
    return list;
}

IXMLDOMNodeList* DomTree::NewChildList(Node& parent)
{
    auto* list = new IXMLDOMNodeList;
    list->m_parent = &parent;
    return list;
}

IXMLDOMNamedNodeMap* DomTree::NewAttributeMap(IXMLDOMElement& element)
{
    auto* map = new IXMLDOMNamedNodeMap;
    map->m_element = &element;
    return map;
}

const std::vector<IXMLDOMAttributePtr>& DomTree::Attributes(const Node& node)
{
    // Other node kinds get a shared empty vector, so callers can loop over the attributes of any
    // node without checking its type. It is static because a reference to it is returned.
    static const std::vector<IXMLDOMAttributePtr> none;
    return node.m_type == NODE_ELEMENT ? static_cast<const IXMLDOMElement&>(node).m_attributes : none;
}

// Does the linking without checking whether the child is allowed there; appendChild makes those
// checks first.
void DomTree::AppendChild(Node& parent, Node& child)
{
    // Detaching may drop the last reference held by the old parent, so the child is kept alive
    // until the new parent has it.
    IXMLDOMNodePtr keep(&child);
    if (child.m_parent)
        DetachChild(*child.m_parent, child);
    child.m_parent = &parent;
    // Read after detaching, since the old parent may be this one. Moving A to the end of A, B, C
    // first leaves two children, so A gets index 2; taken earlier it would be 3.
    child.m_index = parent.m_children.size();
    parent.m_children.push_back(keep);
    parent.m_state->Touch();
}

void DomTree::DetachChild(Node& parent, Node& child)
{
    IXMLDOMNodePtr keep(&child);
    // Relies on m_index being exact, which is why each change of m_children renumbers. Erasing B
    // from A, B, C, D moves C to 1 and D to 2 in the loop below.
    parent.m_children.erase(parent.m_children.begin() + static_cast<std::ptrdiff_t>(child.m_index));
    for (size_t i = child.m_index; i < parent.m_children.size(); ++i)
        parent.m_children[i]->m_index = i;
    child.m_parent = nullptr;
    child.m_index = 0;
    parent.m_state->Touch();
}

// The new children are not detached from a former parent, so pass only nodes that have none.
void DomTree::ReplaceChildren(Node& parent, std::vector<IXMLDOMNodePtr> children)
{
    // Done before the assignment, which releases the old children; those held elsewhere must not
    // keep pointing here.
    for (IXMLDOMNodePtr& old : parent.m_children)
        old->m_parent = nullptr;
    parent.m_children = std::move(children);
    for (size_t i = 0; i < parent.m_children.size(); ++i) {
        parent.m_children[i]->m_parent = &parent;
        parent.m_children[i]->m_index = i;
    }
    parent.m_state->Touch();
}

void DomTree::SetAttributeNode(IXMLDOMElement& element, IXMLDOMAttribute& attribute)
{
    // Setting an attribute again on its own element changes nothing, so the generation is left
    // alone.
    if (attribute.m_parent == &element)
        return;
    if (attribute.m_parent)
        DomFail(E_FAIL, u"The attribute already belongs to another element.");
    if (attribute.m_state != element.m_state)
        DomFail(E_FAIL, u"The attribute belongs to another document.");
    attribute.m_parent = &element;
    for (IXMLDOMAttributePtr& existing : element.m_attributes) {
        if (existing->m_name->qname == attribute.m_name->qname) {
            // Must precede the assignment, which may release the last reference to the old
            // attribute. The new one takes over its slot, so attribute order is preserved.
            existing->m_parent = nullptr;
            existing = &attribute;
            element.m_state->Touch();
            return;
        }
    }
    element.m_attributes.emplace_back(&attribute);
    element.m_state->Touch();
}

// The index must be in range; removeAttribute takes it from a successful search.
void DomTree::RemoveAttribute(IXMLDOMElement& element, size_t index)
{
    element.m_attributes[index]->m_parent = nullptr;
    element.m_attributes.erase(element.m_attributes.begin() + static_cast<std::ptrdiff_t>(index));
    element.m_state->Touch();
}

void DomTree::ForgetAttributes(IXMLDOMElement& element)
{
    for (IXMLDOMAttributePtr& attribute : element.m_attributes)
        attribute->m_parent = nullptr;
}

void DomTree::SetParseError(IXMLDOMDocument& document, LONG errorCode, LONG line, LONG linepos, std::u16string reason,
                            std::u16string srcText)
{
    // A fresh object is built each time, so an error object a caller already holds keeps its
    // values.
    IXMLDOMParseErrorPtr error(new IXMLDOMParseError);
    error->m_errorCode = errorCode;
    error->m_line = line;
    error->m_linepos = linepos;
    error->m_reason = std::move(reason);
    error->m_srcText = std::move(srcText);
    document.m_parseError = error;
}

bool DomTree::IsNamespaceDeclaration(const Node& attribute)
{
    // Decided by name alone, not by namespace URI. "xmlns" and "xmlns:p" qualify, "xmlnsp" does
    // not.
    return attribute.m_name->qname == u"xmlns" || attribute.m_name->prefix == u"xmlns";
}

const std::u16string& DomTree::DeclaredPrefix(const Node& attribute)
{
    static const std::u16string none;
    // "xmlns" has no prefix and yields the empty string, for the default namespace; "xmlns:p"
    // yields "p". The result means something only for attributes that pass IsNamespaceDeclaration,
    // as "a:b" would yield "b".
    return attribute.m_name->prefix.empty() ? none : attribute.m_name->local;
}

const DomName* DomTree::AttributeName(DomDocState& state, std::u16string_view qname)
{
    // substr stops at the end of a shorter name, so no length check is needed. A bare "xmlns:"
    // counts as a declaration here, but Intern rejects its empty local part and the call throws.
    bool declaration = qname == u"xmlns"sv || qname.substr(0, 6) == u"xmlns:"sv;
    const DomName* name = state.Intern(qname, declaration ? kXmlnsUri : std::u16string_view());
    if (!name)
        DomFail(E_INVALIDARG, u"\"" + std::u16string(qname) + u"\" is not a valid attribute name.");
    return name;
}

// --- DomTree: reading trees -------------------------------------------------------------------

void DomTree::AppendText(const Node& node, std::u16string& out)
{
    // A comment or processing instruction asked directly gives its own value, but the loop below
    // skips it inside an element. Text "x", a comment and a child element holding "y" give "xy".
    // Text is added to out, which is not cleared first.
    if (node.m_type != NODE_ELEMENT && node.m_type != NODE_DOCUMENT) {
        out += node.m_value;
        return;
    }
    for (const IXMLDOMNodePtr& child : node.m_children) {
        DOMNodeType type = child->m_type;
        if (type == NODE_TEXT || type == NODE_CDATA_SECTION || type == NODE_ELEMENT)
            AppendText(*child, out);
    }
}

std::vector<IXMLDOMNodePtr> DomTree::ElementsByTagName(const Node& node, std::u16string_view tagName)
{
    std::vector<IXMLDOMNodePtr> found;
    // The comparison includes the prefix, so "a" does not find an element named "p:a".
    bool all = tagName == u"*"sv;
    // The lambda gets itself as an argument because it cannot otherwise call itself. Each element
    // is recorded before its descendants, which gives document order, and the starting node is not
    // part of the result.
    auto visit = [&](const Node& parent, auto& self) -> void {
        for (const IXMLDOMNodePtr& child : parent.m_children) {
            if (child->m_type != NODE_ELEMENT)
                continue;
            if (all || child->m_name->qname == tagName)
                found.push_back(child);
            self(*child, self);
        }
    };
    visit(node, visit);
    return found;
}
