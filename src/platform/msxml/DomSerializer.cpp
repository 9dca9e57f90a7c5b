// Writing a DOM tree as XML text.
#include "msxml/DomInternal.h"

#include <algorithm>

using namespace MSXML2;

namespace {

// Whether the code unit at i begins a character XML 1.0 can hold; n is set to its length
// (2 for a surrogate pair). Control characters other than tab, line feed and carriage
// return, unpaired surrogates and U+FFFE, U+FFFF cannot appear in a well-formed file.
bool IsXmlChar(std::u16string_view text, size_t i, size_t& n)
{
    const char16_t c = text[i];
    n = 1;
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            n = 2;
            return true;
        }
        return false;
    }
    if (c >= 0xDC00 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF;
}

// The text with every character XML cannot hold left out.
void AppendXmlChars(std::u16string& out, std::u16string_view text)
{
    size_t n = 1;
    for (size_t i = 0; i < text.size(); i += n) {
        if (IsXmlChar(text, i, n))
            out.append(text.substr(i, n));
    }
}

void AppendEscaped(std::u16string& out, std::u16string_view text, bool attribute)
{
    size_t n = 1;
    for (size_t i = 0; i < text.size(); i += n) {
        const char16_t c = text[i];
        if (!IsXmlChar(text, i, n))
            continue;
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'\r':
            // A reader turns a carriage return into a line feed: one on its own is kept as
            // a reference; the line break CR LF is written as it is, but in an attribute.
            if (!attribute && i + 1 < text.size() && text[i + 1] == u'\n')
                out += c;
            else
                out += u"&#13;";
            break;
        case u'\n':
        case u'\t':
            // A reader turns these into blanks in an attribute value.
            if (attribute)
                out += c == u'\n' ? u"&#10;" : u"&#9;";
            else
                out += c;
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            if (attribute)
                out += c;
            else
                out += u"&gt;";
            break;
        case u'"':
            if (attribute)
                out += u"&quot;";
            else
                out += c;
            break;
        default:
            out.append(text.substr(i, n));
            break;
        }
    }
}

// The namespace bindings in force while an element is written, innermost last. A fragment
// starts with none but the xml prefix: it is read on its own.
class NamespaceScope
{
public:
    NamespaceScope() { m_bindings.push_back({u"xml", kXmlUri}); }

    size_t Mark() const { return m_bindings.size(); }
    void Restore(size_t mark) { m_bindings.resize(mark); }
    void Bind(std::u16string_view prefix, std::u16string_view uri) { m_bindings.push_back({prefix, uri}); }

    // Whether prefix is bound to uri; an unbound empty prefix means no namespace.
    bool IsBound(std::u16string_view prefix, std::u16string_view uri) const
    {
        for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it) {
            if (it->first == prefix)
                return it->second == uri;
        }
        return prefix.empty() && uri.empty();
    }

private:
    std::vector<std::pair<std::u16string_view, std::u16string_view>> m_bindings;
};

class Serializer
{
public:
    explicit Serializer(std::u16string& out) : m_out(out) {}

    void Write(const IXMLDOMNode& node)
    {
        switch (DomTree::Type(node)) {
        case NODE_ELEMENT:
            WriteElement(node);
            break;
        case NODE_ATTRIBUTE:
            WriteAttribute(node);
            break;
        case NODE_TEXT:
            AppendEscaped(m_out, DomTree::Value(node), false);
            break;
        case NODE_CDATA_SECTION:
            Wrap(u"<![CDATA[", DomTree::Value(node), u"]]>");
            break;
        case NODE_COMMENT:
            Wrap(u"<!--", DomTree::Value(node), u"-->");
            break;
        case NODE_PROCESSING_INSTRUCTION:
            m_out += u"<?";
            m_out += DomTree::Name(node)->qname;
            if (!DomTree::Value(node).empty()) {
                m_out += u' ';
                AppendXmlChars(m_out, DomTree::Value(node));
            }
            m_out += u"?>";
            break;
        case NODE_DOCUMENT:
            for (const IXMLDOMNodePtr& child : DomTree::Children(node)) {
                Write(*child);
                m_out += u"\r\n";
            }
            break;
        default:
            break;
        }
    }

private:
    void Wrap(std::u16string_view open, std::u16string_view text, std::u16string_view close)
    {
        m_out += open;
        AppendXmlChars(m_out, text);
        m_out += close;
    }

    void WriteAttribute(const IXMLDOMNode& attribute)
    {
        m_out += DomTree::Name(attribute)->qname;
        m_out += u"=\"";
        AppendEscaped(m_out, DomTree::Value(attribute), true);
        m_out += u'"';
    }

    void Declare(std::u16string_view prefix, std::u16string_view uri)
    {
        m_out += prefix.empty() ? u" xmlns=\"" : u" xmlns:";
        if (!prefix.empty()) {
            m_out += prefix;
            m_out += u"=\"";
        }
        AppendEscaped(m_out, uri, true);
        m_out += u'"';
        m_scope.Bind(prefix, uri);
    }

    void WriteElement(const IXMLDOMNode& element)
    {
        const DomName& name = *DomTree::Name(element);
        const auto& attributes = DomTree::Attributes(element);
        size_t mark = m_scope.Mark();
        // Declarations the element carries as attributes are written as they stand.
        std::vector<std::u16string_view> declared;
        for (const IXMLDOMAttributePtr& a : attributes) {
            if (DomTree::IsNamespaceDeclaration(*a)) {
                declared.push_back(DomTree::DeclaredPrefix(*a));
                m_scope.Bind(declared.back(), DomTree::Value(*a));
            }
        }
        auto needs = [&](std::u16string_view prefix, std::u16string_view uri) {
            return std::find(declared.begin(), declared.end(), prefix) == declared.end() &&
                   !m_scope.IsBound(prefix, uri);
        };

        m_out += u'<';
        m_out += name.qname;
        if ((name.prefix.empty() || !name.uri.empty()) && needs(name.prefix, name.uri))
            Declare(name.prefix, name.uri);
        for (const IXMLDOMAttributePtr& a : attributes) {
            const DomName& attributeName = *DomTree::Name(*a);
            if (!DomTree::IsNamespaceDeclaration(*a) && !attributeName.prefix.empty() && !attributeName.uri.empty() &&
                needs(attributeName.prefix, attributeName.uri))
                Declare(attributeName.prefix, attributeName.uri);
        }
        for (const IXMLDOMAttributePtr& a : attributes) {
            m_out += u' ';
            WriteAttribute(*a);
        }

        const auto& children = DomTree::Children(element);
        if (children.empty()) {
            m_out += u"/>";
        } else {
            m_out += u'>';
            for (const IXMLDOMNodePtr& child : children)
                Write(*child);
            m_out += u"</";
            m_out += name.qname;
            m_out += u'>';
        }
        m_scope.Restore(mark);
    }

    std::u16string& m_out;
    NamespaceScope m_scope;
};

} // namespace

std::u16string DomTree::Serialize(const Node& node)
{
    std::u16string out;
    Serializer(out).Write(node);
    return out;
}
