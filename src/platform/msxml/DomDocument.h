#pragma once
// The DOM document: load, select, build and serialise XML through MSXML's calling forms.
// Create it with CreateInstance(u"Msxml2.DOMDocument.6.0").
//
// Nodes are reference counted: a parent holds its children and an element its
// attributes; smart pointers hold the rest. Calls that fail throw _com_error.
//
// - load (a local path only) and loadXML read as the SAX reader does (SaxReader.h): no DTD,
//   no entity expansion, no network, XML_MAX_ELEMENT_DEPTH. They return VARIANT_FALSE for
//   a document that cannot be read and leave the reason in parseError. Text nodes that hold
//   only white space are not kept (MSXML's default).
// - selectSingleNode and selectNodes take XPath 1.0; prefixes come from the document's
//   "SelectionNamespaces" property (" xmlns:p='uri' ..."); an unprefixed name is in no
//   namespace. Results are in document order.
// - xml serialises a node alone: every namespace its elements use is declared on the
//   outermost element that uses it (with the element's prefix, or as the default
//   namespace), xmlns="" is written where an element in no namespace sits below one with a
//   default namespace, and an attribute named "xmlns" or "xmlns:p" is written as given.
//   Text escapes & < > and keeps CR as it is; attribute values escape & < ". An element
//   with a child, even an empty text, is written with start and end tags. A document's xml
//   ends each of its top-level nodes with CR LF.
// - text joins the text below a node as it stands, white space included.
// - A node belongs to the document that created it; it cannot be appended to another's.

#include "msxml/ComBase.h"
#include "msxml/MsXmlError.h"

#include <memory>
#include <vector>

struct DomDocState;
struct DomName;
class DomTree;

namespace MSXML2 {

inline constexpr IID IID_IXMLDOMNode = AfxMakeIid(20);
inline constexpr IID IID_IXMLDOMElement = AfxMakeIid(21);
inline constexpr IID IID_IXMLDOMAttribute = AfxMakeIid(22);
inline constexpr IID IID_IXMLDOMCharacterData = AfxMakeIid(23);
inline constexpr IID IID_IXMLDOMText = AfxMakeIid(24);
inline constexpr IID IID_IXMLDOMCDATASection = AfxMakeIid(25);
inline constexpr IID IID_IXMLDOMComment = AfxMakeIid(26);
inline constexpr IID IID_IXMLDOMProcessingInstruction = AfxMakeIid(27);
inline constexpr IID IID_IXMLDOMDocument = AfxMakeIid(28);
inline constexpr IID IID_IXMLDOMDocument2 = AfxMakeIid(29);
inline constexpr IID IID_IXMLDOMNodeList = AfxMakeIid(30);
inline constexpr IID IID_IXMLDOMNamedNodeMap = AfxMakeIid(31);
inline constexpr IID IID_IXMLDOMParseError = AfxMakeIid(32);
inline constexpr IID IID_IXMLDOMSchemaCollection = AfxMakeIid(33);

enum DOMNodeType
{
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
};

class IXMLDOMNode;
class IXMLDOMElement;
class IXMLDOMAttribute;
class IXMLDOMText;
class IXMLDOMDocument;
class IXMLDOMDocument2;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMParseError;
class IXMLDOMSchemaCollection;

typedef _com_ptr_t<IXMLDOMNode> IXMLDOMNodePtr;
typedef _com_ptr_t<IXMLDOMElement> IXMLDOMElementPtr;
typedef _com_ptr_t<IXMLDOMAttribute> IXMLDOMAttributePtr;
typedef _com_ptr_t<IXMLDOMText> IXMLDOMTextPtr;
typedef _com_ptr_t<IXMLDOMDocument> IXMLDOMDocumentPtr;
typedef _com_ptr_t<IXMLDOMDocument2> IXMLDOMDocument2Ptr;
typedef _com_ptr_t<IXMLDOMNodeList> IXMLDOMNodeListPtr;
typedef _com_ptr_t<IXMLDOMNamedNodeMap> IXMLDOMNamedNodeMapPtr;
typedef _com_ptr_t<IXMLDOMParseError> IXMLDOMParseErrorPtr;
typedef _com_ptr_t<IXMLDOMSchemaCollection> IXMLDOMSchemaCollectionPtr;

class IXMLDOMNode : public AfxComObject<IUnknown>
{
public:
    // The qualified name of an element or attribute, the target of a processing
    // instruction, else "#text", "#cdata-section", "#comment" or "#document".
    _bstr_t GetnodeName();
    // The local name, without prefix.
    _bstr_t GetbaseName();
    _bstr_t Getprefix();
    _bstr_t GetnamespaceURI();
    DOMNodeType GetnodeType();
    // The text of a text, CDATA, comment, attribute or processing instruction; null for an
    // element or a document.
    _variant_t GetnodeValue();
    void PutnodeValue(const _variant_t& value);
    // The text of every text and CDATA node below, joined; an element's Puttext replaces its
    // children with one text node.
    _bstr_t Gettext();
    void Puttext(const _bstr_t& text);
    _bstr_t Getxml();

    IXMLDOMNodePtr GetparentNode();
    IXMLDOMNodePtr GetfirstChild();
    IXMLDOMNodePtr GetlastChild();
    IXMLDOMNodePtr GetpreviousSibling();
    IXMLDOMNodePtr GetnextSibling();
    IXMLDOMNodeListPtr GetchildNodes();
    // An element's attributes; null for other nodes.
    IXMLDOMNamedNodeMapPtr Getattributes();
    IXMLDOMDocumentPtr GetownerDocument();
    VARIANT_BOOL hasChildNodes();

    // Appends a node, taking it from where it stood before.
    IXMLDOMNodePtr appendChild(IXMLDOMNode* newChild);
    IXMLDOMNodePtr removeChild(IXMLDOMNode* childNode);

    // The first match in document order, or null.
    IXMLDOMNodePtr selectSingleNode(const _bstr_t& queryString);
    IXMLDOMNodeListPtr selectNodes(const _bstr_t& queryString);

protected:
    IXMLDOMNode(DOMNodeType type, std::shared_ptr<DomDocState> state, const DomName* name);
    ~IXMLDOMNode() override;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;

    DOMNodeType m_type;
    // The parent, or for an attribute its element; cleared when that goes.
    IXMLDOMNode* m_parent = nullptr;
    // Where the node stands among its parent's children.
    size_t m_index = 0;
    std::shared_ptr<DomDocState> m_state;
    const DomName* m_name;
    std::u16string m_value;
    std::vector<IXMLDOMNodePtr> m_children;
    // The node's copy in the XPath view of its tree, while that view is current.
    void* m_mirror = nullptr;
};

class IXMLDOMElement : public IXMLDOMNode
{
public:
    _bstr_t GettagName();
    // The value of the attribute of that qualified name; a null variant when there is none.
    _variant_t getAttribute(const _bstr_t& name);
    HRESULT setAttribute(const _bstr_t& name, const _variant_t& value);
    HRESULT removeAttribute(const _bstr_t& name);
    IXMLDOMAttributePtr getAttributeNode(const _bstr_t& name);
    // Every element below of that qualified name ("*" for all), at any depth, in document order.
    IXMLDOMNodeListPtr getElementsByTagName(const _bstr_t& tagName);

protected:
    using IXMLDOMNode::IXMLDOMNode;
    ~IXMLDOMElement() override;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;

    std::vector<IXMLDOMAttributePtr> m_attributes;
};

class IXMLDOMAttribute : public IXMLDOMNode
{
public:
    _bstr_t Getname();
    _variant_t Getvalue();
    void Putvalue(const _variant_t& value);

protected:
    using IXMLDOMNode::IXMLDOMNode;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
};

class IXMLDOMCharacterData : public IXMLDOMNode
{
public:
    _bstr_t Getdata();
    void Putdata(const _bstr_t& data);
    LONG Getlength();

protected:
    using IXMLDOMNode::IXMLDOMNode;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
};

class IXMLDOMText : public IXMLDOMCharacterData
{
protected:
    using IXMLDOMCharacterData::IXMLDOMCharacterData;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
};

class IXMLDOMCDATASection : public IXMLDOMText
{
protected:
    using IXMLDOMText::IXMLDOMText;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
};

class IXMLDOMComment : public IXMLDOMCharacterData
{
protected:
    using IXMLDOMCharacterData::IXMLDOMCharacterData;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
};

class IXMLDOMProcessingInstruction : public IXMLDOMNode
{
public:
    _bstr_t Gettarget();
    _bstr_t Getdata();

protected:
    using IXMLDOMNode::IXMLDOMNode;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
};

typedef _com_ptr_t<IXMLDOMCharacterData> IXMLDOMCharacterDataPtr;
typedef _com_ptr_t<IXMLDOMCDATASection> IXMLDOMCDATASectionPtr;
typedef _com_ptr_t<IXMLDOMComment> IXMLDOMCommentPtr;
typedef _com_ptr_t<IXMLDOMProcessingInstruction> IXMLDOMProcessingInstructionPtr;

class IXMLDOMNodeList : public AfxComObject<IUnknown>
{
public:
    LONG Getlength();
    // Null past the end.
    IXMLDOMNodePtr Getitem(LONG index);
    IXMLDOMNodePtr nextNode();
    HRESULT reset();

protected:
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
    IXMLDOMNodeList() = default;

    // Either a fixed list or, for childNodes, the live children of a node.
    std::vector<IXMLDOMNodePtr> m_items;
    IXMLDOMNodePtr m_parent;
    LONG m_next = 0;
};

// The live attributes of an element, by qualified name.
class IXMLDOMNamedNodeMap : public AfxComObject<IUnknown>
{
public:
    IXMLDOMNodePtr getNamedItem(const _bstr_t& name);
    // Adds an attribute node, replacing the one of the same name; returns it.
    IXMLDOMNodePtr setNamedItem(IXMLDOMNode* newItem);
    IXMLDOMNodePtr removeNamedItem(const _bstr_t& name);
    LONG Getlength();
    IXMLDOMNodePtr Getitem(LONG index);

protected:
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
    IXMLDOMNamedNodeMap() = default;

    IXMLDOMElementPtr m_element;
};

class IXMLDOMParseError : public AfxComObject<IUnknown>
{
public:
    // 0 after a successful load, else an HRESULT of MsXmlError.h.
    LONG GeterrorCode() { return m_errorCode; }
    LONG Getline() { return m_line; }
    LONG Getlinepos() { return m_linepos; }
    _bstr_t Getreason() { return _bstr_t(m_reason); }
    // The whole line of the source that holds the fault.
    _bstr_t GetsrcText() { return _bstr_t(m_srcText); }

protected:
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
    IXMLDOMParseError() = default;

    LONG m_errorCode = 0;
    LONG m_line = 0;
    LONG m_linepos = 0;
    std::u16string m_reason;
    std::u16string m_srcText;
};

class IXMLDOMDocument : public IXMLDOMNode
{
public:
    IXMLDOMElementPtr GetdocumentElement();
    void PutRefdocumentElement(IXMLDOMElement* element);

    IXMLDOMElementPtr createElement(const _bstr_t& tagName);
    IXMLDOMTextPtr createTextNode(const _bstr_t& data);
    IXMLDOMAttributePtr createAttribute(const _bstr_t& name);
    // An element or attribute with a qualified name in a namespace (empty for none), or a
    // text node; type is a node type number.
    IXMLDOMNodePtr createNode(const _variant_t& type, const _bstr_t& name, const _bstr_t& namespaceURI);
    IXMLDOMNodeListPtr getElementsByTagName(const _bstr_t& tagName);

    // Loading always completes before load returns; async is kept for the callers only.
    VARIANT_BOOL Getasync();
    void Putasync(VARIANT_BOOL isAsync);
    VARIANT_BOOL load(const _variant_t& xmlSource);
    VARIANT_BOOL loadXML(const _bstr_t& bstrXML);
    IXMLDOMParseErrorPtr GetparseError();

protected:
    IXMLDOMDocument();
    ~IXMLDOMDocument() override;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;

    IXMLDOMParseErrorPtr m_parseError;
};

// The namespace URIs of a document, as Getnamespaces gives them.
class IXMLDOMSchemaCollection : public AfxComObject<IUnknown>
{
public:
    LONG Getlength();
    // Empty past the end.
    _bstr_t GetnamespaceURI(LONG index);

protected:
    void* InterfaceFor(REFIID riid) override;

private:
    friend class IXMLDOMDocument2;
    IXMLDOMSchemaCollection() = default;

    std::vector<std::u16string> m_uris;
};

class IXMLDOMDocument2 : public IXMLDOMDocument
{
public:
    // The URIs that the document's namespace declarations bind, in document order, each
    // once (the empty xmlns="" is none).
    IXMLDOMSchemaCollectionPtr Getnamespaces();
    // "SelectionNamespaces" and "SelectionLanguage" ("XPath"), and the safety settings
    // "ProhibitDTD" (only true is accepted), "AllowXsltScript" and "AllowDocumentFunction"
    // (kept; there is no XSLT here). Another name fails with E_INVALIDARG.
    HRESULT setProperty(const _bstr_t& name, const _variant_t& value);

protected:
    IXMLDOMDocument2() = default;
    void* InterfaceFor(REFIID riid) override;

private:
    friend class ::DomTree;
};

} // namespace MSXML2
