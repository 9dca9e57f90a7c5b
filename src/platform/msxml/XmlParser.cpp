// The libxml2 parser behind the SAX reader and the DOM, with every external access refused.
#include "msxml/XmlParserInternal.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace {

// Text is fed in pieces; once a callback has asked to stop, no further piece is fed and
// xmlStopParser runs after libxml2 has returned (2.9 must not be halted from inside).
constexpr size_t kChunkSize = 64 * 1024;

// No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay unexpanded, no
// external subset is loaded. The encoding is settled before parsing, so the declaration's
// is ignored.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC;

void AppendUtf8(std::u16string& out, const char* p, size_t n)
{
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char* end = s + n;
    // Nearly all of a GPX file is ASCII: it is widened in one run, the rest byte by byte.
    const size_t nOld = out.size();
    out.resize(nOld + n);
    char16_t* d = out.data() + nOld;
    while (s < end && *s < 0x80)
        *d++ = static_cast<char16_t>(*s++);
    out.resize(static_cast<size_t>(d - out.data()));
    while (s < end) {
        unsigned char c = *s;
        if (c < 0x80) {
            out += static_cast<char16_t>(c);
            ++s;
            continue;
        }
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
        char32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
        if (extra < 0 || end - s <= extra) {
            out += u'\xFFFD';
            ++s;
            continue;
        }
        for (int i = 1; i <= extra; ++i)
            cp = (cp << 6) | (s[i] & 0x3F);
        s += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
}

// libxml2 leaves every '&' of an attribute value as "&#38;" when it does not substitute
// entities, for a tree builder to decode again; namespace URIs are attribute values too.
void AppendAttributeValue(std::u16string& out, std::string_view value)
{
    static constexpr std::string_view kAmp = "&#38;";
    size_t start = 0;
    for (size_t at = value.find(kAmp); at != std::string_view::npos; at = value.find(kAmp, start)) {
        AppendUtf8(out, value.data() + start, at - start);
        out += u'&';
        start = at + kAmp.size();
    }
    AppendUtf8(out, value.data() + start, value.size() - start);
}

// Finds the first start tag with more than XML_MAX_ATTRIBUTES attributes, each counted by
// its '=' outside quotes, in text that comes in pieces. libxml2 compares every attribute with
// all before it, so such a tag is refused before the text reaches it.
class CrowdedTagScanner
{
public:
    // True when the piece holds (or completes) such a tag; its place is then in line and column.
    // Character data and the inside of start tags, nearly all of a file, are passed over in
    // tight loops; lines and columns are counted once per piece, and at a tag only when it is
    // the one refused (or runs on into the next piece).
    bool Scan(std::string_view piece, int& line, int& column)
    {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        m_pTagStart = nullptr;
        auto found = [&] {
            if (m_pTagStart)
                PlaceOf(piece.data(), m_pTagStart, m_tagLine, m_tagColumn);
            line = m_tagLine;
            column = m_tagColumn;
            return true;
        };
        while (p < end) {
            if (m_state == State::Text) {
                const auto* open = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
                if (!open)
                    break;
                m_pTagStart = open;
                m_state = State::Open;
                p = open + 1;
            } else if (m_state == State::Tag) {
                if (m_quote) {
                    const auto* close = static_cast<const char*>(std::memchr(p, m_quote, static_cast<size_t>(end - p)));
                    if (!close)
                        break;
                    m_quote = 0;
                    p = close + 1;
                    continue;
                }
                while (p < end && !IsTagMark(*p))
                    ++p;
                if (p == end)
                    break;
                const char c = *p++;
                if (c == '"' || c == '\'') {
                    m_quote = c;
                } else if (c == '=') {
                    if (++m_count > XML_MAX_ATTRIBUTES)
                        return found();
                } else {
                    m_state = State::Text;
                }
            } else if (m_state == State::Skip && m_end.size() == 1) {
                // The rest of an end tag or declaration: nothing in it counts.
                const auto* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
                if (!close)
                    break;
                m_state = State::Text;
                p = close + 1;
            } else if (Step(*p++)) {
                return found();
            }
        }
        // A tag that goes on into the next piece has its place taken while this one is here.
        if (m_state != State::Text && m_pTagStart)
            PlaceOf(piece.data(), m_pTagStart, m_tagLine, m_tagColumn);
        PlaceOf(piece.data(), end, m_line, m_column);
        return false;
    }

private:
    enum class State
    {
        Text,
        Open,
        Bang,
        Skip,
        Tag
    };

    bool Step(char c)
    {
        switch (m_state) {
        case State::Text:
            // Scan finds the tags of character data itself.
            return false;
        case State::Open:
            if (c == '?') {
                SkipTo("?>");
            } else if (c == '/') {
                SkipTo(">");
            } else if (c == '!') {
                m_state = State::Bang;
                m_bang.clear();
            } else {
                m_state = State::Tag;
                m_count = 0;
                m_quote = 0;
                return Step(c);
            }
            return false;
        case State::Bang: {
            m_bang += c;
            if (m_bang == "--") {
                SkipTo("-->");
            } else if (m_bang == "[CDATA[") {
                SkipTo("]]>");
            } else if (std::string_view("--").substr(0, m_bang.size()) != m_bang &&
                       std::string_view("[CDATA[").substr(0, m_bang.size()) != m_bang) {
                // A declaration; the characters read so far hold no '>' but this one may.
                SkipTo(">");
                return Step(c);
            }
            return false;
        }
        case State::Skip:
            // Every end mark is a repeated character and '>' ("-->", "]]>", "?>", ">").
            if (c == '>' && m_matched == m_end.size() - 1) {
                m_state = State::Text;
            } else if (m_end.size() > 1 && c == m_end[0]) {
                m_matched = std::min(m_matched + 1, m_end.size() - 1);
            } else {
                m_matched = 0;
            }
            return false;
        case State::Tag:
            if (m_quote) {
                if (c == m_quote)
                    m_quote = 0;
            } else if (c == '"' || c == '\'') {
                m_quote = c;
            } else if (c == '=') {
                return ++m_count > XML_MAX_ATTRIBUTES;
            } else if (c == '>') {
                m_state = State::Text;
            }
            return false;
        }
        return false;
    }

    static bool IsTagMark(char c) { return c == '"' || c == '\'' || c == '=' || c == '>'; }

    // The line and column at the byte, counted from the start of the piece, where the scan
    // stood at m_line and m_column: a line feed starts a line, every byte that does not
    // continue a UTF-8 sequence is a column.
    void PlaceOf(const char* pieceStart, const char* at, int& line, int& column) const
    {
        line = m_line;
        column = m_column;
        const char* lineStart = pieceStart;
        while (const auto* lf =
                   static_cast<const char*>(std::memchr(lineStart, '\n', static_cast<size_t>(at - lineStart)))) {
            ++line;
            lineStart = lf + 1;
        }
        if (lineStart != pieceStart)
            column = 1;
        int nColumns = 0;
        for (const char* q = lineStart; q < at; ++q)
            nColumns += (static_cast<unsigned char>(*q) & 0xC0) != 0x80;
        column += nColumns;
    }

    void SkipTo(std::string_view end)
    {
        m_state = State::Skip;
        m_end = end;
        m_matched = 0;
    }

    State m_state = State::Text;
    std::string m_bang;
    std::string_view m_end;
    size_t m_matched = 0;
    int m_count = 0;
    char m_quote = 0;
    int m_line = 1;
    int m_column = 1;
    int m_tagLine = 1;
    int m_tagColumn = 1;
    // Where the last tag of the piece being scanned began; null when it began before.
    const char* m_pTagStart = nullptr;
};

std::u16string MessageText(const char* message)
{
    std::u16string text;
    if (message)
        AppendUtf8(text, message, std::strlen(message));
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    return text;
}

void IgnoreGenericError(void*, const char*, ...) {}

// libxml2 prints some errors that have no parser context to stderr; this thread's parse
// reports its errors itself.
class QuietGenericErrors
{
public:
    QuietGenericErrors() : m_func(xmlGenericError), m_context(xmlGenericErrorContext)
    {
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    }
    ~QuietGenericErrors() { xmlSetGenericErrorFunc(m_context, m_func); }

private:
    xmlGenericErrorFunc m_func;
    void* m_context;
};

} // namespace

struct XmlParser::Impl
{
    explicit Impl(XmlEventSink& s) : sink(s) {}

    XmlEventSink& sink;
    xmlParserCtxtPtr ctxt = nullptr;
    bool stopped = false;
    bool atFailure = false;
    std::exception_ptr exception;
    XmlParseFailure failure;
    int depth = 0;
    bool finished = false;
    std::string leadingBlanks;
    CrowdedTagScanner crowded;

    // Names and namespace URIs come from libxml2's dictionary, so one pointer is one text.
    struct Atom
    {
        std::string utf8;
        std::u16string text;
        // The pointer is one of libxml2's dictionary, whose texts never change while it parses.
        bool bInDictionary = false;
    };
    std::unordered_map<const xmlChar*, Atom> atoms;
    struct CachedAtom
    {
        const xmlChar* key = nullptr;
        Atom* atom = nullptr;
    };
    static constexpr size_t kAtomCacheSize = 16;
    CachedAtom atomCache[kAtomCacheSize];
    size_t nextCachedAtom = 0;
    std::u16string elementQName;
    std::vector<std::u16string> attrQNames;
    std::vector<std::u16string> attrValues;
    std::vector<XmlNamespaceDecl> decls;
    std::vector<XmlAttribute> attrs;
    std::u16string text;

    const std::u16string& Atomize(const xmlChar* s)
    {
        static const std::u16string empty;
        if (!s)
            return empty;
        const char* utf8 = reinterpret_cast<const char*>(s);
        // A few names and URIs make up nearly every element of a file: the ones met lately
        // are searched in full before the hash look-up (they sit side by side in the
        // dictionary, so a slot chosen by address let two of them keep replacing each other).
        // The text is compared unless it is the dictionary's.
        for (const CachedAtom& cached : atomCache) {
            if (cached.key == s && (cached.atom->bInDictionary || std::strcmp(cached.atom->utf8.c_str(), utf8) == 0))
                return cached.atom->text;
        }
        Atom& atom = atoms[s];
        if (!atom.bInDictionary && (atom.utf8 != utf8 || (atom.text.empty() && *utf8))) {
            atom.utf8 = utf8;
            atom.text.clear();
            // Names hold no '&'; namespace URIs come escaped like any attribute value.
            AppendAttributeValue(atom.text, atom.utf8);
            atom.bInDictionary = ctxt && ctxt->dict && xmlDictOwns(ctxt->dict, s) == 1;
        }
        atomCache[nextCachedAtom++ % kAtomCacheSize] = {s, &atom};
        return atom.text;
    }

    XmlName Name(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri, std::u16string& qname)
    {
        const std::u16string& localText = Atomize(local);
        if (!prefix)
            return XmlName{Atomize(uri), localText, localText};
        qname.clear();
        qname += Atomize(prefix);
        qname += u':';
        qname += localText;
        return XmlName{Atomize(uri), localText, qname};
    }

    int Line() const
    {
        if (atFailure)
            return failure.line;
        return ctxt ? xmlSAX2GetLineNumber(ctxt) : 0;
    }
    int Column() const
    {
        if (atFailure)
            return failure.column;
        return ctxt ? xmlSAX2GetColumnNumber(ctxt) : 0;
    }

    // Only flags: libxml2 checks them after each callback and returns. Halting it with
    // xmlStopParser here would free the input under its feet.
    void Stop()
    {
        stopped = true;
        if (ctxt) {
            ctxt->disableSAX = 1;
            ctxt->instate = XML_PARSER_EOF;
        }
    }

    void Fail(const XmlParseFailure& f)
    {
        if (stopped)
            return;
        Stop();
        failure = f;
        atFailure = true;
        try {
            sink.Failed(failure);
        } catch (...) {
            exception = std::current_exception();
        }
    }

    template <class F>
    void Call(F&& event)
    {
        if (stopped)
            return;
        HRESULT hr = S_OK;
        try {
            hr = event();
        } catch (...) {
            // Never let an exception unwind through libxml2's frames.
            exception = std::current_exception();
            Stop();
            return;
        }
        if (FAILED(hr)) {
            XmlParseFailure f;
            f.hr = hr;
            f.line = Line();
            f.column = Column();
            f.fromSink = true;
            Fail(f);
        }
    }

    void FailHere(HRESULT hr, std::u16string reason)
    {
        XmlParseFailure f;
        f.hr = hr;
        f.line = Line();
        f.column = Column();
        f.reason = std::move(reason);
        Fail(f);
    }

    // Checks the text and hands it to libxml2 in pieces of kChunkSize, leading blanks first.
    void FeedText(std::string_view piece, bool last)
    {
        static std::once_flag initialized;
        std::call_once(initialized, [] { xmlInitParser(); });
        static const xmlSAXHandler handler = MakeHandler();

        int crowdedLine = 0, crowdedColumn = 0;
        if (crowded.Scan(piece, crowdedLine, crowdedColumn)) {
            XmlParseFailure f;
            f.hr = XML_E_TOO_MANY_ATTRIBUTES;
            f.line = crowdedLine;
            f.column = crowdedColumn;
            const std::string limit = std::to_string(XML_MAX_ATTRIBUTES);
            f.reason = u"An element has more than " + std::u16string(limit.begin(), limit.end()) + u" attributes.";
            Fail(f);
            return;
        }
        QuietGenericErrors quiet;
        if (!ctxt) {
            ctxt = xmlCreatePushParserCtxt(const_cast<xmlSAXHandler*>(&handler), this, nullptr, 0, nullptr);
            if (!ctxt) {
                XmlParseFailure f;
                f.hr = E_OUTOFMEMORY;
                Fail(f);
                return;
            }
            xmlCtxtUseOptions(ctxt, kParseOptions);
            if (!leadingBlanks.empty()) {
                xmlParseChunk(ctxt, leadingBlanks.data(), static_cast<int>(leadingBlanks.size()), 0);
                std::string().swap(leadingBlanks);
            }
        }
        size_t pos = 0;
        while (!stopped) {
            const size_t n = std::min(kChunkSize, piece.size() - pos);
            const bool end = last && pos + n == piece.size();
            xmlParseChunk(ctxt, piece.data() + pos, static_cast<int>(n), end ? 1 : 0);
            pos += n;
            if (pos == piece.size())
                break;
        }
        if (last && !stopped && !ctxt->wellFormed) {
            // libxml2 found the text ill-formed without raising the error through our handler.
            xmlErrorPtr error = xmlCtxtGetLastError(ctxt);
            XmlParseFailure f;
            f.hr = XML_E_PARSER_BASE + (error && error->code ? error->code : XML_ERR_INTERNAL_ERROR);
            f.line = error ? error->line : 0;
            f.column = error ? error->int2 : 0;
            f.reason = MessageText(error ? error->message : "The document is not well formed.");
            Fail(f);
        }
    }

    // Lets go of libxml2 and hands back the result; an exception of a sink is rethrown.
    HRESULT Finish()
    {
        finished = true;
        Release();
        if (exception)
            std::rethrow_exception(std::exchange(exception, nullptr));
        return failure.hr;
    }

    void Release()
    {
        if (!ctxt)
            return;
        if (stopped)
            xmlStopParser(ctxt);
        // libxml2 keeps entity declarations in a document of its own even when parsing SAX only.
        if (ctxt->myDoc)
            xmlFreeDoc(ctxt->myDoc);
        xmlFreeParserCtxt(ctxt);
        ctxt = nullptr;
    }

    ~Impl() { Release(); }

    static Impl& Of(void* ctx) { return *static_cast<Impl*>(ctx); }

    static void OnStartDocument(void* ctx)
    {
        Impl& p = Of(ctx);
        p.Call([&] { return p.sink.StartDocument(); });
    }

    static void OnEndDocument(void* ctx)
    {
        Impl& p = Of(ctx);
        p.Call([&] { return p.sink.EndDocument(); });
    }

    static void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                               int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                               const xmlChar** attributes)
    {
        Impl& p = Of(ctx);
        if (p.stopped)
            return;
        if (++p.depth > XML_MAX_ELEMENT_DEPTH) {
            p.FailHere(XML_E_TOO_DEEP, u"Elements are nested more than 256 deep.");
            return;
        }
        XmlName name = p.Name(localname, prefix, uri, p.elementQName);
        p.decls.clear();
        for (int i = 0; i < nbNamespaces; ++i)
            p.decls.push_back({p.Atomize(namespaces[2 * i]), p.Atomize(namespaces[2 * i + 1])});
        // Size the buffers first: the views taken below must not move.
        size_t count = static_cast<size_t>(nbAttributes);
        if (p.attrQNames.size() < count) {
            p.attrQNames.resize(count);
            p.attrValues.resize(count);
        }
        p.attrs.clear();
        for (size_t i = 0; i < count; ++i) {
            const xmlChar** a = attributes + 5 * i;
            XmlName attrName = p.Name(a[0], a[1], a[2], p.attrQNames[i]);
            std::u16string& value = p.attrValues[i];
            value.clear();
            AppendAttributeValue(
                value, std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3])));
            p.attrs.push_back({attrName, value});
        }
        p.Call([&] { return p.sink.StartElement(name, p.decls, p.attrs); });
    }

    static void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
    {
        Impl& p = Of(ctx);
        if (p.stopped)
            return;
        --p.depth;
        XmlName name = p.Name(localname, prefix, uri, p.elementQName);
        p.Call([&] { return p.sink.EndElement(name); });
    }

    // The parser of a callback that still counts, with its text in p.text; null after a stop.
    static Impl* TextEvent(void* ctx, const xmlChar* text, size_t length)
    {
        Impl& p = Of(ctx);
        if (p.stopped)
            return nullptr;
        p.text.clear();
        if (text)
            AppendUtf8(p.text, reinterpret_cast<const char*>(text), length);
        return &p;
    }

    static size_t Length(const xmlChar* text) { return text ? std::strlen(reinterpret_cast<const char*>(text)) : 0; }

    static void OnCharacters(void* ctx, const xmlChar* ch, int len)
    {
        Impl* p = TextEvent(ctx, ch, static_cast<size_t>(len));
        if (!p)
            return;
        for (std::u16string_view rest(p->text); !rest.empty() && !p->stopped;) {
            std::u16string_view chunk = rest.substr(0, XmlChunkLength(rest));
            p->Call([&] { return p->sink.Characters(chunk); });
            rest.remove_prefix(chunk.size());
        }
    }

    static void OnCData(void* ctx, const xmlChar* value, int len)
    {
        if (Impl* p = TextEvent(ctx, value, static_cast<size_t>(len)))
            p->Call([&] { return p->sink.CData(p->text); });
    }

    static void OnComment(void* ctx, const xmlChar* value)
    {
        if (Impl* p = TextEvent(ctx, value, Length(value)))
            p->Call([&] { return p->sink.Comment(p->text); });
    }

    static void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data)
    {
        if (Impl* p = TextEvent(ctx, data, Length(data))) {
            const std::u16string& targetText = p->Atomize(target);
            p->Call([&] { return p->sink.ProcessingInstruction(targetText, p->text); });
        }
    }

    static void OnDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        Of(ctx).FailHere(XML_E_DTD_PROHIBITED, u"A document type declaration (DTD) is not allowed.");
    }

    static void OnError(void* ctx, xmlErrorPtr error)
    {
        // Warnings (a relative namespace URI and the like) do not make a document unreadable.
        if (!error || error->level == XML_ERR_WARNING)
            return;
        XmlParseFailure f;
        f.hr = XML_E_PARSER_BASE + error->code;
        f.line = error->line;
        f.column = error->int2;
        f.reason = MessageText(error->message);
        Of(ctx).Fail(f);
    }

    static xmlSAXHandler MakeHandler()
    {
        xmlSAXHandler h;
        std::memset(&h, 0, sizeof h);
        h.initialized = XML_SAX2_MAGIC;
        h.startDocument = OnStartDocument;
        h.endDocument = OnEndDocument;
        h.startElementNs = OnStartElement;
        h.endElementNs = OnEndElement;
        h.characters = OnCharacters;
        h.ignorableWhitespace = OnCharacters;
        h.cdataBlock = OnCData;
        h.comment = OnComment;
        h.processingInstruction = OnProcessingInstruction;
        h.internalSubset = OnDoctype;
        h.serror = OnError;
        return h;
    }
};

XmlParser::XmlParser(XmlEventSink& sink) : m_impl(std::make_unique<Impl>(sink)) {}

XmlParser::~XmlParser() = default;

HRESULT XmlParser::Parse(std::string_view utf8)
{
    return Feed(utf8, true);
}

HRESULT XmlParser::Feed(std::string_view piece, bool bLast)
{
    Impl& p = *m_impl;
    if (p.finished)
        return p.failure.hr;
    if (!p.stopped) {
        if (!p.ctxt) {
            // Nothing is parsed before the first character that is not a blank: libxml2 would
            // blame "extra content" on a text with nothing in it.
            const size_t first = piece.find_first_not_of(" \t\r\n");
            if (first == std::string_view::npos) {
                int unusedLine = 0, unusedColumn = 0;
                p.crowded.Scan(piece, unusedLine, unusedColumn);
                p.leadingBlanks.append(piece);
                piece = {};
            }
        }
        if (!piece.empty() || p.ctxt)
            p.FeedText(piece, bLast);
        if (bLast && !p.ctxt && !p.stopped) {
            XmlParseFailure f;
            f.hr = XML_E_PARSER_BASE + XML_ERR_DOCUMENT_EMPTY;
            f.line = 1;
            f.column = 1;
            f.reason = u"The document is empty.";
            p.Fail(f);
        }
    }
    if (bLast || p.stopped)
        return p.Finish();
    return S_OK;
}

HRESULT XmlParser::Fail(const XmlParseFailure& failure)
{
    m_impl->Fail(failure);
    if (m_impl->exception)
        std::rethrow_exception(m_impl->exception);
    return failure.hr;
}

int XmlParser::Line() const
{
    return m_impl->Line();
}

int XmlParser::Column() const
{
    return m_impl->Column();
}

const XmlParseFailure& XmlParser::Failure() const
{
    return m_impl->failure;
}
