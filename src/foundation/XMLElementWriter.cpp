// The element writers over a DOM tree and straight into text.
#include "foundation/XMLElementWriter.h"

#include "fileformats/GPXNamespaces.h"
#include "foundation/MathConstants.h"
#include "foundation/NumberText.h"
#include "foundation/StringUtils.h"
#include "foundation/XMLUtils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

using namespace MSXML2;

namespace {

constexpr std::u16string_view kXmlPrefix = u"xml";
constexpr std::u16string_view kXmlUri = u"http://www.w3.org/XML/1998/namespace";
// The elements a waypoint nests: wpt, extensions, label, label_text, and a little more.
constexpr size_t kUsualDepth = 6;

// The ASCII characters that need no escape in a text or an attribute value.
constexpr std::array<bool, 0x80> kWrittenAsItIs = [] {
    std::array<bool, 0x80> plain{};
    for (char16_t c = 0x20; c < 0x80; ++c)
        plain[c] = c != u'&' && c != u'<' && c != u'>' && c != u'"';
    return plain;
}();

std::string_view PrefixOf(std::string_view name)
{
    const size_t nColon = name.find(':');
    return nColon == std::string_view::npos ? std::string_view() : name.substr(0, nColon);
}

// The namespace of each bit, asked once: an element of every kind asks for it.
const std::array<std::u16string, 32>& NamespaceUris()
{
    static const std::array<std::u16string, 32> uris = [] {
        std::array<std::u16string, 32> all;
        for (int i = 0; i < 32; ++i)
            all[i] = GetXMLNamespaceURI(DWORD{1} << i).View();
        return all;
    }();
    return uris;
}

bool IsDeclaration(const CString& strName, std::u16string_view& declared)
{
    const std::u16string_view name = strName.View();
    if (name == u"xmlns") {
        declared = {};
        return true;
    }
    if (name.starts_with(u"xmlns:")) {
        declared = name.substr(6);
        return true;
    }
    return false;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// ---- Both ends -----------------------------------------------------------------------------

bool CXMLElementWriter::SetAttributeCoordinate(LPCTSTR lpszName, double dValue, CString& strError, double dLimit,
                                               UINT nErrorID)
{
    const bool bValid = dValue >= -dLimit && dValue <= dLimit;
    if (!bValid)
        CStringUtils::FormatResource(strError, nErrorID, dValue);
    SetAttribute(lpszName, CNumberText::Fixed(dValue, 8));
    return bValid;
}

bool CXMLElementWriter::SetAttributeLatitude(LPCTSTR lpszName, double dValue, CString& strError)
{
    return SetAttributeCoordinate(lpszName, dValue, strError, 90, 2793);
}

bool CXMLElementWriter::SetAttributeLongitude(LPCTSTR lpszName, double dValue, CString& strError)
{
    return SetAttributeCoordinate(lpszName, dValue, strError, 180, 2794);
}

// ---- DOM -----------------------------------------------------------------------------------

CXMLDomElementWriter::CXMLDomElementWriter(IXMLDOMDocument* pXmlDoc, IXMLDOMNode* pParent)
    : m_pXmlDoc(pXmlDoc), m_pParent(pParent)
{}

IXMLDOMNode* CXMLDomElementWriter::Current() const
{
    return m_open.empty() ? m_pParent : m_open.back().GetInterfacePtr();
}

void CXMLDomElementWriter::BeginElement(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, bool bNoInnerBreak)
{
    IXMLDOMElementPtr pElement =
        CXMLUtils::CreateChildElement(m_pXmlDoc, Current(), pdwNamespaces, dwNamespace, lpszName, bNoInnerBreak);
    if (m_open.empty() && !m_pFirst)
        m_pFirst = pElement;
    m_open.push_back(pElement);
}

void CXMLDomElementWriter::EndElement()
{
    if (!m_open.empty())
        m_open.pop_back();
}

void CXMLDomElementWriter::SetAttribute(LPCTSTR lpszName, const CString& strValue)
{
    CXMLUtils::SetAttribute(m_pXmlDoc, m_open.empty() ? nullptr : m_open.back().GetInterfacePtr(), lpszName, strValue);
}

void CXMLDomElementWriter::AddElementText(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName,
                                          const CString& strText)
{
    CXMLUtils::AddElementText(m_pXmlDoc, Current(), pdwNamespaces, dwNamespace, lpszName, strText);
}

void CXMLDomElementWriter::AddElementDouble(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dValue,
                                            int nDecimals)
{
    CXMLUtils::AddElementDouble(m_pXmlDoc, Current(), pdwNamespaces, dwNamespace, lpszName, dValue, nDecimals);
}

void CXMLDomElementWriter::AddElementTime(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dTime)
{
    CXMLUtils::AddElementTime(m_pXmlDoc, Current(), pdwNamespaces, dwNamespace, lpszName, dTime);
}

void CXMLDomElementWriter::AddNodes(const StoreNodes& store)
{
    store(m_pXmlDoc, Current());
}

void CXMLDomElementWriter::AppendText(const CString& strText)
{
    CXMLUtils::AppendText(m_pXmlDoc, Current(), strText);
}

// ---- Text ----------------------------------------------------------------------------------

CXMLTextElementWriter::CXMLTextElementWriter(IXMLDOMDocument* pXmlDoc, std::string& text)
    : m_pXmlDoc(pXmlDoc), m_text(text)
{
    // Room for a waypoint's depth and its bindings at once, rather than growing step by step.
    m_open.reserve(kUsualDepth);
    m_scope.reserve(kUsualDepth);
    m_scope.push_back({std::u16string(kXmlPrefix), kXmlUri});
}

void CXMLTextElementWriter::SetSpill(size_t nBytes, std::function<void(std::string_view)> spill)
{
    m_nSpillBytes = nBytes;
    m_spill = std::move(spill);
}

const std::u16string* CXMLTextElementWriter::UriOf(DWORD dwNamespace)
{
    if (dwNamespace != 0 && (dwNamespace & (dwNamespace - 1)) == 0)
        return &NamespaceUris()[std::countr_zero(dwNamespace)];
    return &m_ownedUris.emplace_back(GetXMLNamespaceURI(dwNamespace).View());
}

bool CXMLTextElementWriter::IsBound(std::u16string_view prefix, std::u16string_view uri) const
{
    for (auto it = m_scope.rbegin(); it != m_scope.rend(); ++it) {
        // Both are most often the namespace table's own string: no need to compare the text.
        if (it->prefix == prefix)
            return (it->uri.data() == uri.data() && it->uri.size() == uri.size()) || it->uri == uri;
    }
    return prefix.empty() && uri.empty();
}

// The serializer's escapes, with what XML cannot hold left out, in UTF-8.
void CXMLTextElementWriter::AppendEscaped(std::u16string_view text, bool bAttribute)
{
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        // Most of a text is characters that are written as they are.
        size_t nPlain = i;
        while (nPlain < n && text[nPlain] < 0x80 && kWrittenAsItIs[text[nPlain]])
            ++nPlain;
        if (nPlain > i) {
            const size_t nAt = m_text.size();
            m_text.resize(nAt + (nPlain - i));
            char* pOut = m_text.data() + nAt;
            for (size_t k = i; k < nPlain; ++k)
                *pOut++ = static_cast<char>(text[k]);
            i = nPlain;
            if (i == n)
                break;
        }
        const char16_t c = text[i];
        if (c < 0x80) {
            switch (c) {
            case u'&':
                m_text += "&amp;";
                break;
            case u'<':
                m_text += "&lt;";
                break;
            case u'>':
                m_text += bAttribute ? ">" : "&gt;";
                break;
            case u'"':
                m_text += bAttribute ? "&quot;" : "\"";
                break;
            case u'\r':
                // A lone carriage return would be read as a line feed; in an attribute value
                // a reader turns every line break and tab into a blank.
                if (!bAttribute && i + 1 < n && text[i + 1] == u'\n')
                    m_text += '\r';
                else
                    m_text += "&#13;";
                break;
            case u'\n':
                m_text += bAttribute ? "&#10;" : "\n";
                break;
            case u'\t':
                m_text += bAttribute ? "&#9;" : "\t";
                break;
            default:
                if (c >= 0x20)
                    m_text += static_cast<char>(c);
                break;
            }
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                AppendUtf8(m_text, 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
                ++i;
            }
            continue;
        }
        if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            continue;
        AppendUtf8(m_text, c);
    }
}

bool CXMLTextElementWriter::DeclareIfUnbound(std::string_view prefix8, std::u16string_view prefix,
                                             std::u16string_view uri)
{
    if ((!prefix.empty() && uri.empty()) || IsBound(prefix, uri))
        return false;
    if (prefix.empty()) {
        m_text += " xmlns=\"";
    } else {
        m_text += " xmlns:";
        m_text += prefix8;
        m_text += "=\"";
    }
    AppendEscaped(uri, true);
    m_text += '"';
    return true;
}

// The name is written already; what follows it waits for the attributes, which may declare
// namespaces themselves.
void CXMLTextElementWriter::WriteStartTag(Open& element)
{
    element.nScopeMark = m_scope.size();
    std::vector<std::u16string_view> declared;
    for (const auto& [strName, strValue] : element.attributes) {
        std::u16string_view prefix;
        if (IsDeclaration(strName, prefix)) {
            declared.push_back(prefix);
            m_scope.push_back({std::u16string(prefix), m_ownedUris.emplace_back(strValue.View())});
        }
    }
    const std::string_view prefix8 = PrefixOf(std::string_view(element.name));
    const std::u16string prefix(prefix8.begin(), prefix8.end());
    const std::u16string& uri = *element.pUri;
    if (std::find(declared.begin(), declared.end(), prefix) == declared.end() && DeclareIfUnbound(prefix8, prefix, uri))
        m_scope.push_back({prefix, uri});
    for (const auto& [strName, strValue] : element.attributes) {
        m_text += ' ';
        AppendEscaped(strName.View(), true);
        m_text += "=\"";
        AppendEscaped(strValue.View(), true);
        m_text += '"';
    }
    element.bStartWritten = true;
}

// The open element is about to hold a child.
void CXMLTextElementWriter::OpenContent()
{
    if (m_open.empty())
        return;
    Open& parent = m_open.back();
    if (!parent.bStartWritten) {
        WriteStartTag(parent);
        m_text += parent.bInnerBreak ? ">\r\n" : ">";
    }
}

void CXMLTextElementWriter::BeginElement(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, bool bNoInnerBreak)
{
    *pdwNamespaces |= dwNamespace;
    OpenContent();
    Open& element = m_open.emplace_back();
    for (const TCHAR* p = lpszName; *p; ++p) {
        if (*p < 0x80)
            element.name += static_cast<char>(*p);
        else
            AppendUtf8(element.name, *p);
    }
    element.pUri = UriOf(dwNamespace);
    // The break inside comes first among the children, but the start tag stays open for the
    // attributes set after the element was begun.
    element.bInnerBreak = !bNoInnerBreak;
    m_text += '<';
    m_text += element.name;
}

void CXMLTextElementWriter::EndOfElement()
{
    if (!m_open.empty())
        m_text += "\r\n";
    if (m_spill && m_text.size() >= m_nSpillBytes) {
        m_spill(m_text);
        m_text.clear();
    }
}

void CXMLTextElementWriter::EndElement()
{
    if (m_open.empty())
        return;
    Open& element = m_open.back();
    if (!element.bStartWritten && !element.bInnerBreak) {
        WriteStartTag(element);
        m_text += "/>";
    } else {
        OpenContent();
        m_text += "</";
        m_text += element.name;
        m_text += '>';
    }
    m_scope.resize(element.nScopeMark);
    m_open.pop_back();
    EndOfElement();
}

void CXMLTextElementWriter::SetAttribute(LPCTSTR lpszName, const CString& strValue)
{
    // As on the DOM writer, an attribute needs an element whose start tag is still open.
    if (m_open.empty() || m_open.back().bStartWritten)
        AfxThrowNotSupportedException();
    auto& attributes = m_open.back().attributes;
    for (auto& [strName, strOld] : attributes) {
        if (strName == lpszName) {
            strOld = strValue;
            return;
        }
    }
    attributes.emplace_back(CString(lpszName), strValue);
}

// An element without attributes or children is written whole at once: what BeginElement,
// its content and EndElement would write, without an open element kept for it. A namespace
// it declares is in scope only inside it, so nothing is kept of that either.
template <class CONTENT>
void CXMLTextElementWriter::WriteLeaf(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, const CONTENT& content)
{
    *pdwNamespaces |= dwNamespace;
    OpenContent();
    const size_t nNameAt = m_text.size() + 1;
    m_text += '<';
    for (const TCHAR* p = lpszName; *p; ++p) {
        if (*p < 0x80)
            m_text += static_cast<char>(*p);
        else
            AppendUtf8(m_text, *p);
    }
    const size_t nNameLength = m_text.size() - nNameAt;
    // The name is read back from the text, which may move as it grows.
    const std::string_view prefix8 = PrefixOf(std::string_view(m_text).substr(nNameAt, nNameLength));
    const std::u16string prefix(prefix8.begin(), prefix8.end());
    const std::string prefixCopy(prefix8);
    DeclareIfUnbound(prefixCopy, prefix, *UriOf(dwNamespace));
    m_text += '>';
    content();
    m_text += "</";
    m_text.append(m_text, nNameAt, nNameLength);
    m_text += '>';
    EndOfElement();
}

void CXMLTextElementWriter::AddElementText(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName,
                                           const CString& strText)
{
    WriteLeaf(pdwNamespaces, dwNamespace, lpszName, [&] { AppendEscaped(strText.View(), false); });
}

void CXMLTextElementWriter::AppendText(const CString& strText)
{
    if (strText.IsEmpty() || m_open.empty())
        return;
    OpenContent();
    AppendEscaped(strText.View(), false);
}

void CXMLTextElementWriter::WriteNumberElement(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName,
                                               std::string_view digits)
{
    WriteLeaf(pdwNamespaces, dwNamespace, lpszName, [&] { m_text += digits; });
}

void CXMLTextElementWriter::AddElementDouble(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dValue,
                                             int nDecimals)
{
    if (dValue == kNoValue || !std::isfinite(dValue))
        return;
    char buffer[CNumberText::kMaxChars];
    WriteNumberElement(pdwNamespaces, dwNamespace, lpszName,
                       std::string_view(buffer, CNumberText::WriteFixed(buffer, dValue, nDecimals)));
}

void CXMLTextElementWriter::AddElementTime(DWORD* pdwNamespaces, DWORD dwNamespace, LPCTSTR lpszName, double dTime)
{
    if (!IsFiniteValue(dTime))
        return;
    char buffer[CNumberText::kMaxChars];
    WriteNumberElement(pdwNamespaces, dwNamespace, lpszName,
                       std::string_view(buffer, CNumberText::WriteUtcTime(buffer, dTime)));
}

// The other object's writer builds its nodes under a parent of its own, and they are written
// here as serialized: the same text as inside the tree, since no namespace is bound here (a
// fragment's serializer starts with none); elsewhere the writer refuses.
void CXMLTextElementWriter::AddNodes(const StoreNodes& store)
{
    if (!m_pXmlDoc)
        AfxThrowNotSupportedException();
    IXMLDOMElementPtr pParent = m_pXmlDoc->createNode(_variant_t(NODE_ELEMENT), _T("nodes"), _bstr_t());
    store(m_pXmlDoc, pParent);
    if (pParent->Getattributes()->Getlength() != 0)
        AfxThrowNotSupportedException();
    IXMLDOMNodeListPtr pChildren = pParent->GetchildNodes();
    const long nCount = pChildren->Getlength();
    if (nCount == 0)
        return;
    OpenContent();
    if (m_scope.size() != 1)
        AfxThrowNotSupportedException();
    for (long i = 0; i < nCount; ++i) {
        const _bstr_t xml = pChildren->Getitem(i)->Getxml();
        m_text += AfxStringToUtf8(xml.View());
    }
}
