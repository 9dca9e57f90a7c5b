#pragma once
// Elements written once for two ends: into a DOM tree, as CXMLUtils builds it, or straight as
// the UTF-8 text the DOM's serializer gives for that tree. A save of many waypoints or a long
// route only needs the text, and building and freeing a node for every element, attribute and
// line break was most of its time and memory.

#include "afx/afx.h"
#include "foundation/NumberText.h"
#include "msxml/MsXml.h"

#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

class CXMLElementWriter
{
public:
    virtual ~CXMLElementWriter() = default;

    // A child of the open element (at first, of the writer's parent) that stays open until
    // EndElement; the rules of CXMLUtils::CreateChildElement.
    virtual void BeginElement(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName,
                              bool bNoInnerBreak = false) = 0;
    virtual void EndElement() = 0;
    // An attribute of the open element; CXMLUtils::SetAttribute.
    virtual void SetAttribute(LPCTSTR lpszName, const CString& strValue) = 0;
    // A child holding the text, also an empty one; CXMLUtils::AddElementText.
    virtual void AddElementText(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, const CString& strText) = 0;
    // Nothing for the no-value marker, NaN or an infinity.
    virtual void AddElementDouble(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dValue,
                                  int nDecimals) = 0;
    // Nothing for a time without value.
    virtual void AddElementTime(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dTime) = 0;
    // What a DOM writer of another object puts under the open element (or under the writer's
    // parent when none is open).
    using StoreNodes = std::function<void(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent)>;
    virtual void AddNodes(const StoreNodes& store) = 0;
    // A text as the open element's last child; nothing for an empty text.
    virtual void AppendText(const CString& strText) = 0;
    // How many elements are open, and ending those begun since, as a writer that threw
    // leaves them in a tree: complete, with what they hold so far.
    virtual size_t GetDepth() const = 0;
    void EndElementsTo(size_t nDepth)
    {
        while (GetDepth() > nDepth)
            EndElement();
    }

    void AddElementString(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, const CString& strText)
    {
        if (!strText.IsEmpty())
            AddElementText(pdwNamespaces, dwNamespace, lpszName, strText);
    }
    // "%.8f"; outside -90..90 (-180..180) false with string 2793 (2794) in strError, the value
    // still written.
    void SetAttributeInt(LPCTSTR lpszName, int nValue) { SetAttribute(lpszName, CNumberText::Int(nValue)); }
    bool SetAttributeLatitude(LPCTSTR lpszName, double dValue, CString& strError);
    bool SetAttributeLongitude(LPCTSTR lpszName, double dValue, CString& strError);

private:
    bool SetAttributeCoordinate(LPCTSTR lpszName, double dValue, CString& strError, double dLimit, UINT nErrorID);
};

// Into a DOM tree under a parent, through CXMLUtils.
class CXMLDomElementWriter : public CXMLElementWriter
{
public:
    CXMLDomElementWriter(MSXML2::IXMLDOMDocument* pXmlDoc, MSXML2::IXMLDOMNode* pParent);

    void BeginElement(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, bool bNoInnerBreak = false) override;
    void EndElement() override;
    void SetAttribute(LPCTSTR lpszName, const CString& strValue) override;
    void AddElementText(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, const CString& strText) override;
    void AddElementDouble(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dValue,
                          int nDecimals) override;
    void AddElementTime(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dTime) override;
    void AddNodes(const StoreNodes& store) override;
    void AppendText(const CString& strText) override;
    size_t GetDepth() const override { return m_open.size(); }

    // The first element begun under the parent.
    const MSXML2::IXMLDOMElementPtr& GetFirstElement() const { return m_pFirst; }

private:
    MSXML2::IXMLDOMNode* Current() const;

    MSXML2::IXMLDOMDocument* m_pXmlDoc;
    MSXML2::IXMLDOMNode* m_pParent;
    std::vector<MSXML2::IXMLDOMElementPtr> m_open;
    MSXML2::IXMLDOMElementPtr m_pFirst;
};

// As text appended to a string: byte for byte what serializing the element that
// CXMLDomElementWriter builds gives (the line break its parent holds after it is not written).
// Elements are written as the text of a fragment read on its own, as the GPX writer writes
// each object.
class CXMLTextElementWriter : public CXMLElementWriter
{
public:
    // The document is used only for what AddNodes stores through a DOM writer.
    CXMLTextElementWriter(MSXML2::IXMLDOMDocument* pXmlDoc, std::string& text);
    CXMLTextElementWriter(const CXMLTextElementWriter&) = delete;
    CXMLTextElementWriter& operator=(const CXMLTextElementWriter&) = delete;

    void BeginElement(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, bool bNoInnerBreak = false) override;
    void EndElement() override;
    void SetAttribute(LPCTSTR lpszName, const CString& strValue) override;
    void AddElementText(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, const CString& strText) override;
    void AddElementDouble(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dValue,
                          int nDecimals) override;
    void AddElementTime(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dTime) override;
    void AddNodes(const StoreNodes& store) override;
    void AppendText(const CString& strText) override;
    size_t GetDepth() const override { return m_open.size(); }

    // Once the text holds at least nBytes at the end of an element, it is handed to spill and
    // emptied, so that a long route is never held as text whole.
    void SetSpill(size_t nBytes, std::function<void(std::string_view)> spill);

private:
    // The URI is the namespace table's or one of m_ownedUris.
    struct Binding
    {
        std::u16string prefix;
        std::u16string_view uri;
    };
    struct Open
    {
        std::string name;
        const std::u16string* pUri = nullptr;
        std::vector<std::pair<CString, CString>> attributes;
        size_t nScopeMark = 0;
        bool bInnerBreak = false;
        bool bStartWritten = false;
    };

    void WriteStartTag(Open& element);
    void OpenContent();
    void AppendEscaped(std::u16string_view text, bool bAttribute);
    bool IsBound(std::u16string_view prefix, std::u16string_view uri) const;
    // The attribute that binds the prefix of an element to its URI, unless that binding is in
    // scope already; true when it was written.
    bool DeclareIfUnbound(std::string_view prefix8, std::u16string_view prefix, std::u16string_view uri);
    template <class CONTENT>
    void WriteLeaf(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, const CONTENT& content);
    const std::u16string* UriOf(DWORD dwNamespace);
    void WriteNumberElement(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, std::string_view digits);
    void EndOfElement();

    MSXML2::IXMLDOMDocument* m_pXmlDoc;
    std::string& m_text;
    std::vector<Open> m_open;
    std::vector<Binding> m_scope;
    // URIs the namespace table does not hold, kept where they are while the writer lives. A
    // list, which allocates nothing until it holds one: a save makes a writer per waypoint.
    std::list<std::u16string> m_ownedUris;
    size_t m_nSpillBytes = 0;
    std::function<void(std::string_view)> m_spill;
};
