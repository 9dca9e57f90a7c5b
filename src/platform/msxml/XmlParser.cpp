// The libxml2 parser behind the SAX reader and the DOM, with every external access refused.
#include "msxml/XmlParserInternal.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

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
    for (uint64_t word; end - s >= 8; s += 8, d += 8) {
        std::memcpy(&word, s, 8);
        if (word & 0x8080808080808080u)
            break;
        for (int i = 0; i < 8; ++i)
            d[i] = static_cast<char16_t>(s[i]);
    }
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

// Finds, in text that comes in pieces, the first start tag with more than XML_MAX_ATTRIBUTES
// attributes, each counted by its '=' outside quotes, and the first markup (a tag with its
// attribute values, a comment, a CDATA section) longer than XML_MAX_LOOKUP_LIMIT bytes.
// libxml2 compares every attribute with all before it, and it gives up on markup it cannot
// see the end of within that many bytes with no more than an internal error, so such markup
// is refused before the text reaches it.
class MarkupScanner
{
public:
    enum class Finding
    {
        None,
        Crowded,
        TooLong
    };

    // A kind of markup as a reason names it, with libxml2's code for it.
    struct Markup
    {
        std::u16string_view what;
        int code = 0;
    };

    // Where the markup found begins: its line and column, the offset of its '<' in the piece
    // (0 when it began in an earlier one) and its kind. For a crowded tag, also the offset and
    // place of the '=' that is one too many.
    struct Found
    {
        int line = 0;
        int64_t column = 0;
        size_t at = 0;
        Markup markup;
        size_t crowdAt = 0;
        int crowdLine = 0;
        int64_t crowdColumn = 0;
    };

    // What the piece holds (or completes), and where.
    // Character data and the inside of start tags, nearly all of a file, are passed over in
    // tight loops; lines and columns are counted once per piece, and at a tag only when it is
    // the one refused (or runs on into the next piece).
    Finding Scan(std::string_view piece, Found& where)
    {
        const char* p = piece.data();
        const char* const end = p + piece.size();
        m_pTagStart = nullptr;
        auto found = [&](Finding finding) {
            where.at = m_pTagStart ? static_cast<size_t>(m_pTagStart - piece.data()) : 0;
            if (m_pTagStart)
                PlaceOf(piece.data(), m_pTagStart, m_tagLine, m_tagColumn);
            where.line = m_tagLine;
            where.column = m_tagColumn;
            where.markup = MarkupHere();
            if (finding == Finding::Crowded) {
                // The scan stands just after the '='.
                where.crowdAt = static_cast<size_t>(p - 1 - piece.data());
                PlaceOf(piece.data(), p - 1, where.crowdLine, where.crowdColumn);
            }
            return finding;
        };
        // Checked where markup ends and where a piece ends inside it.
        auto tooLong = [&](const char* upTo) {
            const size_t n = m_pTagStart ? static_cast<size_t>(upTo - m_pTagStart)
                                         : m_runLength + static_cast<size_t>(upTo - piece.data());
            return n > XML_MAX_LOOKUP_LIMIT;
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
                        return found(Finding::Crowded);
                } else {
                    if (tooLong(p))
                        return found(Finding::TooLong);
                    m_state = State::Text;
                }
            } else if (m_state == State::Skip && m_end.size() == 1) {
                // The rest of an end tag or declaration: nothing in it counts.
                const auto* close = static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
                if (!close)
                    break;
                if (tooLong(close + 1))
                    return found(Finding::TooLong);
                m_state = State::Text;
                p = close + 1;
            } else {
                const State before = m_state;
                const Markup here = MarkupHere();
                if (Step(*p++))
                    return found(Finding::Crowded);
                if (m_state == State::Text && before != State::Text && tooLong(p)) {
                    // Told as what it was before it ended.
                    found(Finding::TooLong);
                    where.markup = here;
                    return Finding::TooLong;
                }
            }
        }
        if (m_state != State::Text && tooLong(end))
            return found(Finding::TooLong);
        // A tag that goes on into the next piece has its place taken while this one is here.
        if (m_state != State::Text) {
            m_runLength = m_pTagStart ? static_cast<size_t>(end - m_pTagStart) : m_runLength + piece.size();
            if (m_pTagStart)
                PlaceOf(piece.data(), m_pTagStart, m_tagLine, m_tagColumn);
        }
        PlaceOf(piece.data(), end, m_line, m_column);
        return Finding::None;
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

    // The markup the scan stands in.
    Markup MarkupHere() const
    {
        if (m_state == State::Skip && m_end == "]]>")
            return {u"A CDATA section", XML_ERR_CDATA_NOT_FINISHED};
        if (m_state == State::Skip && m_end == "-->")
            return {u"A comment", XML_ERR_COMMENT_NOT_FINISHED};
        if (m_state == State::Skip && m_end == "?>")
            return {u"A processing instruction", XML_ERR_PI_NOT_FINISHED};
        return {u"A tag with its attribute values", XML_ERR_ATTRIBUTE_NOT_FINISHED};
    }

    // The line and column at the byte, counted from the start of the piece, where the scan
    // stood at m_line and m_column: a line feed starts a line, every byte that does not
    // continue a UTF-8 sequence is a column.
    void PlaceOf(const char* pieceStart, const char* at, int& line, int64_t& column) const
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
        int64_t nColumns = 0;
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
    // The bytes of the markup the last piece ended in, from its '<'.
    size_t m_runLength = 0;
    int m_line = 1;
    int64_t m_column = 1;
    int m_tagLine = 1;
    int64_t m_tagColumn = 1;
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

std::atomic<bool> g_bFailParseThreads{false};
std::atomic<bool> g_bFailThreadStates{false};

// libxml2 2.9 makes a thread's state at its first use of the library, and when that
// allocation fails it reports the failure through the state it could not make, again and
// again until the stack is gone. The state is made here instead, after an allocation of its
// size that can fail safely: a block from the thread's heap, freed just before, is the one
// the state is given. A block mapped on its own (a page, where a thread has no heap because
// there was no room for one) goes back to the system at its free, and nothing then says the
// state's allocation would succeed.
bool MakeThreadState()
{
    thread_local bool t_bMade = false;
    if (g_bFailThreadStates.load())
        return false;
    if (t_bMade)
        return true;
#if LIBXML_VERSION < 21200
    constexpr size_t kStateSize = sizeof(xmlGlobalState);
    void* pProbe = std::malloc(kStateSize);
    if (!pProbe)
        return false;
    const bool bFromHeap = malloc_usable_size(pProbe) < 2 * kStateSize;
    std::free(pProbe);
    if (!bFromHeap || !xmlGetGlobalState())
        return false;
#endif
    t_bMade = true;
    return true;
}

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

// The events of a parse as libxml2 reports them, kept until the sink has seen them: a large
// text is parsed on a thread of its own while the sink works through what came before, so
// the file's reading and the program's handling of it take turns on two processors instead
// of one. Names are the parser's own (they stay put until it ends); other texts are copies in
// the block's text. An event is small, since a million-point file has some nine million.
constexpr size_t kCacheLine = 64;

// Each block on lines of its own: the two threads fill and empty neighbouring ones at once.
struct alignas(kCacheLine) XmlEventBlock
{
    enum class Kind : uint8_t
    {
        StartDocument,
        EndDocument,
        Start,
        End,
        Characters,
        CData,
        Comment,
        ProcessingInstruction,
        Failure
    };
    struct Event
    {
        Kind kind;
        int line;
        int64_t column;
        // Start and End: the name. Text events: the text (offset, length). A start: the first
        // of its items and the number of declarations; a processing instruction: the target.
        const void* p;
        uint32_t a;
        uint32_t b;
    };
    // An attribute (its name and value) or a namespace declaration (name null; the prefix,
    // then the URI, at offset); a start's items end with one whose name is null.
    struct Item
    {
        const XmlName* name;
        uint32_t offset;
        uint32_t length;
    };

    std::vector<Event> events;
    std::vector<Item> items;
    std::u16string text;
    std::vector<XmlParseFailure> failures;

    // Taken in turns on one thread, a block stays in the cache; handed to another thread, a
    // larger one keeps the hand-overs and wake-ups rare.
    bool Full(bool bHandedOver) const
    {
        return bHandedOver ? events.size() >= 8192 || text.size() >= 65536
                           : events.size() >= 1024 || text.size() >= 16384;
    }
    bool Empty() const { return events.empty(); }
    void Clear()
    {
        events.clear();
        items.clear();
        text.clear();
        failures.clear();
    }
    uint32_t Offset() const { return static_cast<uint32_t>(text.size()); }
    uint32_t LengthFrom(uint32_t offset) const { return static_cast<uint32_t>(text.size() - offset); }
    std::u16string_view View(uint32_t offset, uint32_t length) const { return {text.data() + offset, length}; }
};

constexpr size_t kEventBlocks = 4;
// A side that waits sleeps, and the other wakes it only once it has this many blocks for it:
// a sleep and wake-up costs the system more than the handing over of several blocks.
constexpr size_t kWakeBlocks = kEventBlocks / 2;

// Below this much text a parse runs on the caller's thread alone: the thread and the first
// blocks' wait would cost more than the two sides' overlap saves.
constexpr uint64_t kThreadedText = 4 * 1024 * 1024;
// Beside the sink's processor, libxml2's thread needs at least this share of another: on a
// busier machine each wake-up waits for its turn, and the two sides only take turns.
constexpr double kFreeForParser = 0.5;

std::atomic<XmlParseRoad> g_road{XmlParseRoad::Chosen};

// The processors' idle shares are counted in ticks of 10 ms: a shorter span tells too little.
constexpr auto kShortestSpan = std::chrono::milliseconds(100);
// Shares this recent are taken again rather than waiting for a span of their own, as when
// several large files are read one after another.
constexpr auto kSharesKept = std::chrono::seconds(1);

std::string ReadSmallFile(const char* pszPath)
{
    std::string text;
    const int fd = open(pszPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

double OtherTasks()
{
    return XmlOtherTasks(ReadSmallFile("/proc/loadavg"));
}

double ProcessSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct ProcessorSample
{
    std::chrono::steady_clock::time_point when;
    std::vector<XmlProcessorTimes> times;
    double processSeconds = 0;
};

ProcessorSample TakeSample()
{
    return {std::chrono::steady_clock::now(), XmlProcessorTimesOf(ReadSmallFile("/proc/stat")), ProcessSeconds()};
}

// The last sample, from the start of the process on, and the shares the last choice measured.
struct ProcessorShares
{
    std::mutex mutex;
    ProcessorSample last = TakeSample();
    std::vector<double> shares;
    double ownShare = 0;
    std::chrono::steady_clock::time_point measured;
};

ProcessorShares& Shares()
{
    static ProcessorShares shares;
    return shares;
}
// Taken as the process starts, so that its first large parse has a span to measure.
[[maybe_unused]] ProcessorShares& g_sharesAtStart = Shares();

// The idle shares of the allowed processors and this process's own share of the time since the
// last sample; empty when /proc/stat cannot tell them.
std::vector<double> AllowedIdleShares(const cpu_set_t& allowed, double& ownShare)
{
    ProcessorShares& state = Shares();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!state.shares.empty() && now - state.measured < kSharesKept) {
        ownShare = state.ownShare;
        return state.shares;
    }
    if (now - state.last.when < kShortestSpan)
        std::this_thread::sleep_for(kShortestSpan - (now - state.last.when));
    ProcessorSample sample = TakeSample();
    std::vector<unsigned> processors;
    for (unsigned cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            processors.push_back(cpu);
    state.shares = XmlIdleShares(state.last.times, sample.times, processors);
    const double dSpan = std::chrono::duration<double>(sample.when - state.last.when).count();
    state.ownShare = dSpan > 0 ? (sample.processSeconds - state.last.processSeconds) / dSpan : 0;
    state.measured = sample.when;
    state.last = std::move(sample);
    ownShare = state.ownShare;
    return state.shares;
}

bool ChooseBeside(uint64_t nBytes)
{
    switch (g_road.load(std::memory_order_relaxed)) {
    case XmlParseRoad::OneThread:
        return false;
    case XmlParseRoad::TwoThreads:
        return true;
    case XmlParseRoad::Chosen:
        break;
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    if (nBytes < kThreadedText || sched_getaffinity(0, sizeof set, &set) != 0 || CPU_COUNT(&set) < 2)
        return false;
    const long nOnline = sysconf(_SC_NPROCESSORS_ONLN);
    double ownShare = 0;
    const std::vector<double> shares = AllowedIdleShares(set, ownShare);
    return XmlParsesBeside(nBytes, shares, ownShare, static_cast<unsigned>(CPU_COUNT(&set)),
                           static_cast<unsigned>(std::max(1L, nOnline)), OtherTasks());
}

} // namespace

struct XmlParser::Impl
{
    explicit Impl(XmlEventSink& s) : sink(s) { noAtom.text = Intern(std::u16string()); }

    XmlEventSink& sink;
    bool finished = false;
    uint64_t expectedBytes = 0;
    bool roadChosen = false;
    std::exception_ptr exception;
    XmlParseFailure failure;
    bool atFailure = false;
    std::string leadingBlanks;

    // ---- The caller's side: the sink's events, in order ----
    // Each side's members start a cache line of their own: the two threads write them at
    // every event, and a shared line would go back and forth between the processors.
    // No further event reaches the sink.
    alignas(kCacheLine) bool stopped = false;
    int line = 0;
    int64_t column = 0;
    std::vector<XmlNamespaceDecl> decls;
    std::vector<XmlAttribute> attrs;

    // ---- libxml2's side ----
    alignas(kCacheLine) xmlParserCtxtPtr ctxt = nullptr;
    // libxml2 is told to stop (from its own thread, inside a callback or between chunks).
    bool parserStopped = false;
    int depth = 0;
    // The elements open, each with the line its start tag ended on; depth of them count.
    struct OpenElement
    {
        const XmlName* name;
        int line;
    };
    OpenElement openElements[XML_MAX_ELEMENT_DEPTH] = {};
    bool rootEnded = false;
    // The bytes handed to libxml2 so far, and the last of them.
    uint64_t fedBytes = 0;
    std::string fedTail;
    // libxml2 is told that the text has ended, with nothing more to parse.
    bool ending = false;
    // A start tag with too many attributes is handed over only up to the '=' that is one too
    // many: a fault before that place is told as it is, anything at or after it (or the
    // tag's start) as the refusal.
    bool crowdPending = false;
    XmlParseFailure crowdRefusal;
    int crowdLine = 0;
    int64_t crowdColumn = 0;
    MarkupScanner markupScan;
    // Names and namespace URIs come from libxml2's dictionary, so one pointer is one text.
    struct Atom
    {
        std::string utf8;
        const std::u16string* text = nullptr;
        // The pointer is one of libxml2's dictionary, whose texts never change while it parses.
        bool bInDictionary = false;
    };
    std::unordered_map<const xmlChar*, Atom> atoms;
    Atom noAtom{{}, nullptr, true};
    // Every name and URI met, never moved, so events may point at them until the parse ends;
    // one text is kept once, so its address tells it.
    std::unordered_set<std::u16string> texts;
    struct NameKey
    {
        const std::u16string* uri;
        const std::u16string* local;
        const std::u16string* prefix;
        bool operator==(const NameKey&) const = default;
    };
    struct NameKeyHash
    {
        size_t operator()(const NameKey& k) const
        {
            const std::hash<const void*> h;
            return h(k.uri) ^ (h(k.local) * 31) ^ (h(k.prefix) * 131);
        }
    };
    std::unordered_map<NameKey, const XmlName*, NameKeyHash> nameIndex;
    std::deque<XmlName> names;
    // The names met lately, by libxml2's pointers, where all three are its dictionary's.
    struct CachedName
    {
        const xmlChar* local = nullptr;
        const xmlChar* prefix = nullptr;
        const xmlChar* uri = nullptr;
        const XmlName* name = nullptr;
    };
    static constexpr size_t kNameCacheSize = 8;
    CachedName nameCache[kNameCacheSize];
    size_t nextCachedName = 0;
    struct CachedAtom
    {
        const xmlChar* key = nullptr;
        Atom* atom = nullptr;
    };
    static constexpr size_t kAtomCacheSize = 16;
    CachedAtom atomCache[kAtomCacheSize];
    size_t nextCachedAtom = 0;
    XmlEventBlock* block = nullptr;
    XmlWideColumn wideColumn;

    // ---- Between the two, when libxml2 runs on a thread of its own ----
    alignas(kCacheLine) XmlEventBlock blocks[kEventBlocks];
    std::mutex mutex;
    std::condition_variable callerWake;
    std::condition_variable workerWake;
    bool callerAsleep = false;
    bool workerAsleep = false;
    bool threaded = false;
    std::thread worker;
    std::vector<XmlEventBlock*> freeBlocks;
    std::deque<XmlEventBlock*> readyBlocks;
    std::string_view jobPiece;
    bool jobLast = false;
    bool hasJob = false;
    bool jobDone = false;
    bool quit = false;
    // Read by libxml2's side at every event, written once.
    alignas(kCacheLine) std::atomic<bool> stopRequested{false};
    std::exception_ptr workerException;
    // Where libxml2 stood when it had parsed the last piece.
    int pieceLine = 0;
    int64_t pieceColumn = 0;

    const std::u16string& Atomize(const xmlChar* s) { return *AtomOf(s).text; }

    const Atom& AtomOf(const xmlChar* s)
    {
        if (!s)
            return noAtom;
        const char* utf8 = reinterpret_cast<const char*>(s);
        // A few names and URIs make up nearly every element of a file: the ones met lately
        // are searched in full before the hash look-up (they sit side by side in the
        // dictionary, so a slot chosen by address let two of them keep replacing each other).
        // The text is compared unless it is the dictionary's.
        for (const CachedAtom& cached : atomCache) {
            if (cached.key == s && (cached.atom->bInDictionary || std::strcmp(cached.atom->utf8.c_str(), utf8) == 0))
                return *cached.atom;
        }
        Atom& atom = atoms[s];
        if (!atom.bInDictionary && (!atom.text || atom.utf8 != utf8)) {
            atom.utf8 = utf8;
            std::u16string text;
            // Names hold no '&'; namespace URIs come escaped like any attribute value.
            AppendAttributeValue(text, atom.utf8);
            atom.text = &*texts.insert(std::move(text)).first;
            atom.bInDictionary = ctxt && ctxt->dict && xmlDictOwns(ctxt->dict, s) == 1;
        }
        atomCache[nextCachedAtom++ % kAtomCacheSize] = {s, &atom};
        return atom;
    }

    const std::u16string* Intern(std::u16string text) { return &*texts.insert(std::move(text)).first; }

    // The element's or attribute's URI, local name and qualified name, kept for the parse.
    const XmlName* NameOf(const xmlChar* local, const xmlChar* prefix, const xmlChar* uri)
    {
        for (const CachedName& cached : nameCache) {
            if (cached.local == local && cached.prefix == prefix && cached.uri == uri && cached.name)
                return cached.name;
        }
        const Atom& uriAtom = AtomOf(uri);
        const Atom& localAtom = AtomOf(local);
        const Atom& prefixAtom = AtomOf(prefix);
        const NameKey key{uriAtom.text, localAtom.text, prefix ? prefixAtom.text : nullptr};
        const XmlName*& pName = nameIndex[key];
        if (!pName) {
            const std::u16string* qname = localAtom.text;
            if (prefix)
                qname = Intern(*prefixAtom.text + u':' + *localAtom.text);
            pName = &names.emplace_back(XmlName{*uriAtom.text, *localAtom.text, *qname});
        }
        if (uriAtom.bInDictionary && localAtom.bInDictionary && prefixAtom.bInDictionary)
            nameCache[nextCachedName++ % kNameCacheSize] = {local, prefix, uri, pName};
        return pName;
    }

    // During an event, where libxml2 stood just after it; in Failed, the failure's place.
    int Line() const
    {
        if (atFailure)
            return failure.line;
        return ctxt ? line : 0;
    }
    int64_t Column() const
    {
        if (atFailure)
            return failure.column;
        return ctxt ? column : 0;
    }
    // What xmlSAX2GetLineNumber and xmlSAX2GetColumnNumber return, read at every event
    // without a call into the library.
    int ParserLine() const { return ctxt && ctxt->input ? ctxt->input->line : 0; }
    int64_t ParserColumn() { return ctxt && ctxt->input ? WideColumn(ctxt->input->line, ctxt->input->col) : 0; }
    int64_t WideColumn(int nLine, int nColumn) { return wideColumn.Follow(nLine, nColumn); }

    // ---- The caller's side ----

    // No further event reaches the sink, and libxml2 is asked to stop.
    void StopEvents()
    {
        stopped = true;
        stopRequested.store(true, std::memory_order_relaxed);
    }

    void Fail(const XmlParseFailure& f)
    {
        if (stopped)
            return;
        StopEvents();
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
        HRESULT hr = S_OK;
        try {
            hr = event();
        } catch (...) {
            // Never let an exception unwind through libxml2's frames.
            exception = std::current_exception();
            StopEvents();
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

    void Dispatch(const XmlEventBlock& b)
    {
        using Kind = XmlEventBlock::Kind;
        for (const XmlEventBlock::Event& e : b.events) {
            if (stopped)
                return;
            line = e.line;
            column = e.column;
            switch (e.kind) {
            case Kind::StartDocument:
                Call([&] { return sink.StartDocument(); });
                break;
            case Kind::EndDocument:
                Call([&] { return sink.EndDocument(); });
                break;
            case Kind::Start: {
                decls.clear();
                attrs.clear();
                const XmlEventBlock::Item* item = b.items.data() + e.a;
                for (uint32_t n = 0; n < e.b; ++n, item += 2)
                    decls.push_back({b.View(item[0].offset, item[0].length), b.View(item[1].offset, item[1].length)});
                for (; item->name; ++item)
                    attrs.push_back({*item->name, b.View(item->offset, item->length)});
                const XmlName& name = *static_cast<const XmlName*>(e.p);
                Call([&] { return sink.StartElement(name, decls, attrs); });
                break;
            }
            case Kind::End:
                Call([&] { return sink.EndElement(*static_cast<const XmlName*>(e.p)); });
                break;
            case Kind::Characters:
                Call([&] { return sink.Characters(b.View(e.a, e.b)); });
                break;
            case Kind::CData:
                Call([&] { return sink.CData(b.View(e.a, e.b)); });
                break;
            case Kind::Comment:
                Call([&] { return sink.Comment(b.View(e.a, e.b)); });
                break;
            case Kind::ProcessingInstruction:
                Call([&] {
                    return sink.ProcessingInstruction(*static_cast<const std::u16string*>(e.p), b.View(e.a, e.b));
                });
                break;
            case Kind::Failure:
                Fail(b.failures[e.a]);
                break;
            }
        }
    }

    // Parses the piece, handing its events to the sink as they come. On a thread of its own,
    // libxml2 is not kept waiting at the end of each piece while the sink catches up: the
    // piece's last events may still wait when this returns, and the sink takes them before
    // anything else (the next piece's events, a failure found between pieces, the end).
    void FeedText(std::string_view piece, bool last)
    {
        if (!roadChosen) {
            roadChosen = true;
            if (ChooseBeside(std::max<uint64_t>(expectedBytes, piece.size())))
                StartWorker();
        }
        if (!threaded) {
            ParsePiece(piece, last);
        } else {
            {
                std::unique_lock<std::mutex> lock(mutex);
                jobPiece = piece;
                jobLast = last;
                jobDone = false;
                hasJob = true;
                WakeWorker(lock);
            }
            for (;;) {
                XmlEventBlock* pReady = nullptr;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    Sleep(lock, callerWake, callerAsleep, [&] { return !readyBlocks.empty() || jobDone; });
                    // libxml2's side writes its flags while it runs: they are read only once
                    // its job is done, which the lock orders after them.
                    if (jobDone && (readyBlocks.empty() || !(last || parserStopped || stopped || workerException)))
                        break;
                    pReady = readyBlocks.front();
                    readyBlocks.pop_front();
                }
                Take(pReady);
            }
            if (workerException && !exception) {
                exception = std::exchange(workerException, nullptr);
                StopEvents();
            }
        }
        line = pieceLine;
        column = pieceColumn;
    }

    // The sink sees the events of a block, which then goes back to libxml2's side.
    void Take(XmlEventBlock* pReady)
    {
        Dispatch(*pReady);
        pReady->Clear();
        std::unique_lock<std::mutex> lock(mutex);
        freeBlocks.push_back(pReady);
        if (freeBlocks.size() >= kWakeBlocks)
            WakeWorker(lock);
    }

    // The events still waiting from the last piece go to the sink.
    void TakePending()
    {
        if (!threaded)
            return;
        for (;;) {
            XmlEventBlock* pReady = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (readyBlocks.empty())
                    break;
                pReady = readyBlocks.front();
                readyBlocks.pop_front();
            }
            Take(pReady);
        }
        line = pieceLine;
        column = pieceColumn;
    }

    void StartWorker()
    {
        block = nullptr;
        freeBlocks.clear();
        for (XmlEventBlock& b : blocks)
            freeBlocks.push_back(&b);
        block = freeBlocks.back();
        freeBlocks.pop_back();
        try {
            if (g_bFailParseThreads.load())
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            worker = std::thread([this] { RunWorker(); });
        } catch (const std::system_error&) {
            // Without room for a thread the parse runs on the caller's, as for a small text.
            return;
        }
        threaded = true;
    }

    void RunWorker()
    {
        for (;;) {
            std::string_view piece;
            bool last = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                Sleep(lock, workerWake, workerAsleep, [&] { return hasJob || quit; });
                if (!hasJob)
                    return;
                hasJob = false;
                piece = jobPiece;
                last = jobLast;
            }
            try {
                ParsePiece(piece, last);
            } catch (...) {
                workerException = std::current_exception();
                stopRequested.store(true, std::memory_order_relaxed);
            }
            std::unique_lock<std::mutex> lock(mutex);
            jobDone = true;
            WakeCaller(lock);
        }
    }

    // Sleeps until ready() holds. The other side changes what ready() looks at under the lock
    // and wakes a sleeper only when it has enough for it (or is done), so a side may be woken
    // for nothing, never missed.
    template <class Ready>
    static void Sleep(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, bool& asleep, Ready ready)
    {
        while (!ready()) {
            asleep = true;
            wake.wait(lock);
            asleep = false;
        }
    }

    // Called with the lock held, which they let go of.
    void WakeWorker(std::unique_lock<std::mutex>& lock)
    {
        const bool bWake = workerAsleep;
        lock.unlock();
        if (bWake)
            workerWake.notify_one();
    }
    void WakeCaller(std::unique_lock<std::mutex>& lock)
    {
        const bool bWake = callerAsleep;
        lock.unlock();
        if (bWake)
            callerWake.notify_one();
    }

    void StopWorker()
    {
        if (!worker.joinable())
            return;
        stopRequested.store(true, std::memory_order_relaxed);
        {
            std::unique_lock<std::mutex> lock(mutex);
            quit = true;
            WakeWorker(lock);
        }
        worker.join();
        threaded = false;
    }

    // ---- libxml2's side ----

    // The block the next event goes into.
    XmlEventBlock& Block()
    {
        if (!block)
            block = &blocks[0];
        return *block;
    }

    // A full block goes to the sink: at once without a worker, else to the caller's thread,
    // with a free one taken in its place.
    void Publish()
    {
        if (!threaded) {
            Dispatch(*block);
            block->Clear();
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        readyBlocks.push_back(block);
        if (readyBlocks.size() >= kWakeBlocks && callerAsleep) {
            lock.unlock();
            callerWake.notify_one();
            lock.lock();
        }
        Sleep(lock, workerWake, workerAsleep, [&] { return !freeBlocks.empty() || quit; });
        if (freeBlocks.empty()) {
            // The caller left without taking the events (it failed itself): they go nowhere.
            readyBlocks.pop_back();
            block->Clear();
            return;
        }
        block = freeBlocks.back();
        freeBlocks.pop_back();
    }

    void Added()
    {
        if (block->Full(threaded))
            Publish();
    }

    XmlEventBlock::Event& Put(XmlEventBlock::Kind kind, const void* p = nullptr, uint32_t a = 0, uint32_t b = 0)
    {
        return Block().events.emplace_back(XmlEventBlock::Event{kind, ParserLine(), ParserColumn(), p, a, b});
    }

    // An event with the text that follows it in the block.
    void PutText(XmlEventBlock::Kind kind, const void* p, const char* text, size_t length, int nLine, int64_t nColumn)
    {
        XmlEventBlock& b = Block();
        const uint32_t offset = b.Offset();
        if (text)
            AppendUtf8(b.text, text, length);
        b.events.emplace_back(XmlEventBlock::Event{kind, nLine, nColumn, p, offset, b.LengthFrom(offset)});
        Added();
    }

    // True once libxml2 is to report nothing more.
    bool Halted()
    {
        if (!parserStopped && stopRequested.load(std::memory_order_relaxed))
            StopParser();
        return parserStopped;
    }

    // Only flags: libxml2 checks them after each callback and returns. Halting it with
    // xmlStopParser here would free the input under its feet.
    void StopParser()
    {
        parserStopped = true;
        if (ctxt) {
            ctxt->disableSAX = 1;
            ctxt->instate = XML_PARSER_EOF;
        }
    }

    void ParserFail(const XmlParseFailure& f)
    {
        if (Halted())
            return;
        StopParser();
        XmlEventBlock& b = Block();
        b.events.emplace_back(XmlEventBlock::Event{XmlEventBlock::Kind::Failure, f.line, f.column, nullptr,
                                                   static_cast<uint32_t>(b.failures.size()), 0});
        b.failures.push_back(f);
        Added();
    }

    void FailHere(HRESULT hr, std::u16string reason)
    {
        XmlParseFailure f;
        f.hr = hr;
        f.line = ParserLine();
        f.column = ParserColumn();
        f.reason = std::move(reason);
        ParserFail(f);
    }

    // Checks the text and hands it to libxml2 in pieces of kChunkSize, leading blanks first;
    // what is left in the block then goes to the sink.
    void ParsePiece(std::string_view piece, bool last)
    {
        ParseChunks(piece, last);
        if (!Block().Empty())
            Publish();
        pieceLine = ParserLine();
        pieceColumn = ParserColumn();
    }

    void ParseChunks(std::string_view piece, bool last)
    {
        static std::once_flag initialized;
        std::call_once(initialized, [] { xmlInitParser(); });

        if (Halted())
            return;
        if (!MakeThreadState()) {
            XmlParseFailure f;
            f.hr = E_OUTOFMEMORY;
            ParserFail(f);
            return;
        }
        MarkupScanner::Found found;
        const MarkupScanner::Finding finding = markupScan.Scan(piece, found);
        QuietGenericErrors quiet;
        if (!ctxt && !CreateContext())
            return;
        if (finding == MarkupScanner::Finding::Crowded) {
            ParseCrowded(piece, found);
            return;
        }
        if (finding == MarkupScanner::Finding::TooLong) {
            // What comes before the markup is parsed first, so an earlier fault is the one told.
            Push(piece.substr(0, found.at == 0 ? 0 : found.at + 1));
            if (!Halted()) {
                XmlParseFailure refusal = Refusal(found);
                refusal.hr = XML_E_PARSER_BASE + found.markup.code;
                const std::string limit = std::to_string(XML_MAX_LOOKUP_LIMIT);
                refusal.reason = std::u16string(found.markup.what) + u" is longer than " +
                                 std::u16string(limit.begin(), limit.end()) + u" bytes.";
                ParserFail(refusal);
            }
            return;
        }
        Push(piece);
        if (last)
            End();
    }

    bool CreateContext()
    {
        static const xmlSAXHandler handler = MakeHandler();
        ctxt = xmlCreatePushParserCtxt(const_cast<xmlSAXHandler*>(&handler), this, nullptr, 0, nullptr);
        if (!ctxt) {
            XmlParseFailure f;
            f.hr = E_OUTOFMEMORY;
            ParserFail(f);
            return false;
        }
        xmlCtxtUseOptions(ctxt, kParseOptions);
        // The text is UTF-8 whatever its first bytes look like: left to guess, libxml2 reads
        // "<\0?\0" as UTF-16, which is how a damaged file behind a UTF-8 mark begins.
        xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
        if (!leadingBlanks.empty()) {
            Push(leadingBlanks);
            std::string().swap(leadingBlanks);
        }
        return true;
    }

    static XmlParseFailure Refusal(const MarkupScanner::Found& found)
    {
        XmlParseFailure refusal;
        refusal.line = found.line;
        refusal.column = found.column;
        return refusal;
    }

    // The text before a crowded start tag, then the tag up to the '=' that is one too many,
    // closed there: libxml2 reads its attributes up to that place and tells a fault in them.
    // It is told that the text ends there, or a '<' in a value would keep it waiting for the
    // tag's end.
    void ParseCrowded(std::string_view piece, const MarkupScanner::Found& found)
    {
        crowdRefusal = Refusal(found);
        crowdRefusal.hr = XML_E_TOO_MANY_ATTRIBUTES;
        const std::string limit = std::to_string(XML_MAX_ATTRIBUTES);
        crowdRefusal.reason =
            u"An element has more than " + std::u16string(limit.begin(), limit.end()) + u" attributes.";
        crowdLine = found.crowdLine;
        crowdColumn = found.crowdColumn;
        Push(piece.substr(0, found.at));
        crowdPending = true;
        Push(piece.substr(found.at, found.crowdAt + 1 - found.at));
        Push("\"\"/>");
        if (!Halted())
            xmlParseChunk(ctxt, nullptr, 0, 1);
        if (!Halted())
            ParserFail(crowdRefusal);
    }

    // Hands text to libxml2 in chunks of kChunkSize, counted before each is parsed.
    void Push(std::string_view text)
    {
        for (size_t pos = 0; !Halted() && pos < text.size();) {
            const std::string_view chunk = text.substr(pos, kChunkSize);
            Count(chunk);
            xmlParseChunk(ctxt, chunk.data(), static_cast<int>(chunk.size()), 0);
            pos += chunk.size();
            FailUnreported(false);
        }
    }

    void Count(std::string_view chunk)
    {
        constexpr size_t kTail = 256;
        fedBytes += chunk.size();
        if (chunk.size() >= kTail) {
            fedTail.assign(chunk.substr(chunk.size() - kTail));
        } else {
            fedTail.append(chunk);
            if (fedTail.size() > kTail)
                fedTail.erase(0, fedTail.size() - kTail);
        }
    }

    // The text has ended: libxml2 parses what it held back and checks that the document is
    // complete.
    void End()
    {
        if (Halted())
            return;
        ending = true;
        xmlParseChunk(ctxt, nullptr, 0, 1);
        FailUnreported(true);
    }

    // libxml2 may find the text ill-formed, or stop on its own, without raising the error
    // through the handler; the parse stops there, with the error it recorded.
    void FailUnreported(bool bEnd)
    {
        if (Halted() || (ctxt->wellFormed && (bEnd || ctxt->instate != XML_PARSER_EOF)))
            return;
        xmlErrorPtr error = xmlCtxtGetLastError(ctxt);
        XmlParseFailure f;
        const int code = error && error->code ? error->code : XML_ERR_INTERNAL_ERROR;
        f.hr = XML_E_PARSER_BASE + code;
        f.line = error && error->line ? error->line : ParserLine();
        f.column = error && error->line ? WideColumn(error->line, error->int2) : ParserColumn();
        f.reason = MessageText(error && error->message ? error->message : "The document is not well formed.");
        Report(f, code);
    }

    // A fault libxml2 found, told as what it is at its place.
    void Report(XmlParseFailure f, int code)
    {
        if (crowdPending && (f.line > crowdLine || (f.line == crowdLine && f.column >= crowdColumn))) {
            ParserFail(crowdRefusal);
            return;
        }
        if (ending && EndsTooEarly(code))
            ExplainEarlyEnd(f);
        ParserFail(f);
    }

    // The bytes of a character the text ends inside (its first ones), 0 when it ends after one.
    size_t CutCharacterLength() const
    {
        for (size_t n = 1; n <= 3 && n <= fedTail.size(); ++n) {
            const auto c = static_cast<unsigned char>(fedTail[fedTail.size() - n]);
            if ((c & 0xC0) == 0x80)
                continue;
            const size_t nLength = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            return nLength > n ? n : 0;
        }
        return 0;
    }

    // Once the text has ended, libxml2 tells a document that stops short by what it was
    // parsing (extra content at the end, an attribute value without its quote, an internal
    // error for a character cut in two). It is the end that came too early when the root is
    // still open and nothing follows the fault's place.
    bool EndsTooEarly(int code) const
    {
        if (rootEnded)
            return false;
        return code == XML_ERR_DOCUMENT_END || NothingLeft(true);
    }

    // Whether what libxml2 has not parsed yet is only blanks, perhaps a '/' of a tag's end or
    // (with bCutCharacter) the first bytes of a character the text ends inside.
    bool NothingLeft(bool bCutCharacter) const
    {
        const long consumed = xmlByteConsumed(ctxt);
        if (consumed < 0 || static_cast<uint64_t>(consumed) > fedBytes ||
            fedBytes - static_cast<uint64_t>(consumed) > fedTail.size())
            return false;
        std::string_view rest(fedTail);
        rest.remove_prefix(fedTail.size() - static_cast<size_t>(fedBytes - static_cast<uint64_t>(consumed)));
        if (bCutCharacter)
            rest.remove_suffix(std::min(rest.size(), CutCharacterLength()));
        const size_t nFirst = rest.find_first_not_of(" \t\r\n");
        return nFirst == std::string_view::npos || rest.substr(nFirst) == "/";
    }

    void ExplainEarlyEnd(XmlParseFailure& f) const
    {
        f.hr = XML_E_PARSER_BASE + XML_ERR_TAG_NOT_FINISHED;
        if (CutCharacterLength() != 0) {
            f.reason = u"The document ends inside a character (it may be cut short).";
        } else if (depth > 0) {
            const OpenElement& open = openElements[depth - 1];
            const std::string line = std::to_string(open.line);
            f.reason = u"The document ends before the element <" + std::u16string(open.name->qname) +
                       u"> opened on line " + std::u16string(line.begin(), line.end()) +
                       u" is closed (it may be cut short).";
        } else {
            f.reason = u"The document ends before its root element (it may be cut short).";
        }
    }

    // libxml2 waits for the end of a reference, tag, comment or CDATA section before it parses
    // it, and gives up with an internal error once it holds more than XML_MAX_LOOKUP_LIMIT
    // bytes of it unparsed.
    bool LookAheadExceeded() const
    {
        const xmlParserInputPtr in = ctxt ? ctxt->input : nullptr;
        return in && in->cur && in->end && in->end - in->cur > XML_MAX_LOOKUP_LIMIT;
    }

    // A reference libxml2 waited on for its ';' is told with its own fault, as the parse of the
    // whole text tells it. (Markup that long is refused before libxml2 sees it.)
    void ExplainLookAhead(XmlParseFailure& f)
    {
        const auto* cur = reinterpret_cast<const char*>(ctxt->input->cur);
        const std::string_view rest(cur, static_cast<size_t>(ctxt->input->end - ctxt->input->cur));
        if (rest.front() == '&')
            ReferenceFault(rest, f);
    }

    // The fault of the reference at the start of text (up to the next tag's '<', which ends a
    // reference without a name as well), as a parse of it alone finds it; false when it finds
    // none.
    bool ReferenceFault(std::string_view text, XmlParseFailure& f)
    {
        // Beyond the longest name libxml2 reads.
        constexpr size_t kReach = XML_MAX_NAME_LENGTH + 16;
        const size_t nTag = text.find('<');
        text = text.substr(0, std::min(nTag == std::string_view::npos ? nTag : nTag + 1, kReach));
        static constexpr std::string_view kOpen = "<r>";
        const std::string probe = std::string(kOpen) + std::string(text);
        struct FirstError
        {
            bool bFound = false;
            int code = 0;
            int line = 0;
            int column = 0;
            std::string message;
        } first;
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        handler.initialized = XML_SAX2_MAGIC;
        handler.serror = [](void* ctx, xmlErrorPtr error) {
            auto& e = *static_cast<FirstError*>(ctx);
            if (e.bFound || !error || error->level == XML_ERR_WARNING)
                return;
            e = {true, error->code, error->line, error->int2, error->message ? error->message : ""};
        };
        xmlParserCtxtPtr probeCtxt = xmlCreatePushParserCtxt(&handler, &first, nullptr, 0, nullptr);
        if (!probeCtxt)
            return false;
        xmlCtxtUseOptions(probeCtxt, kParseOptions);
        xmlSwitchEncoding(probeCtxt, XML_CHAR_ENCODING_UTF8);
        xmlParseChunk(probeCtxt, probe.data(), static_cast<int>(probe.size()), 1);
        if (probeCtxt->myDoc)
            xmlFreeDoc(probeCtxt->myDoc);
        xmlFreeParserCtxt(probeCtxt);
        // The text ran out before the reference did: nothing found in it.
        if (!first.bFound || first.code == XML_ERR_TAG_NOT_FINISHED || first.code == XML_ERR_DOCUMENT_END)
            return false;
        f.hr = XML_E_PARSER_BASE + first.code;
        if (first.line == 1)
            f.column += first.column - static_cast<int>(kOpen.size()) - 1;
        else {
            f.line += first.line - 1;
            f.column = first.column;
        }
        f.reason = MessageText(first.message.c_str());
        return true;
    }

    // Lets go of libxml2 and hands back the result; an exception of a sink is rethrown.
    HRESULT Finish()
    {
        TakePending();
        finished = true;
        Release();
        if (exception)
            std::rethrow_exception(std::exchange(exception, nullptr));
        return failure.hr;
    }

    void Release()
    {
        const bool bStopRequested = stopRequested.load(std::memory_order_relaxed);
        StopWorker();
        // Read once libxml2's side has ended.
        const bool bStopped = parserStopped || bStopRequested;
        if (!ctxt)
            return;
        if (bStopped)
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
        if (p.Halted())
            return;
        p.Put(XmlEventBlock::Kind::StartDocument);
        p.Added();
    }

    static void OnEndDocument(void* ctx)
    {
        Impl& p = Of(ctx);
        if (p.Halted())
            return;
        p.Put(XmlEventBlock::Kind::EndDocument);
        p.Added();
    }

    static void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                               int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int,
                               const xmlChar** attributes)
    {
        Impl& p = Of(ctx);
        if (p.Halted())
            return;
        if (p.crowdPending) {
            // The crowded tag, closed where it was cut: its attributes up to there are sound.
            p.ParserFail(p.crowdRefusal);
            return;
        }
        // At the end of the text libxml2 reports a start tag the text ends inside before it
        // finds no '>': no such element was opened.
        if (p.ending && p.NothingLeft(false))
            return;
        if (++p.depth > XML_MAX_ELEMENT_DEPTH) {
            p.FailHere(XML_E_TOO_DEEP, u"Elements are nested more than 256 deep.");
            return;
        }
        const XmlName* name = p.NameOf(localname, prefix, uri);
        p.openElements[p.depth - 1] = {name, p.ParserLine()};
        XmlEventBlock& b = p.Block();
        p.Put(XmlEventBlock::Kind::Start, name, static_cast<uint32_t>(b.items.size()),
              static_cast<uint32_t>(nbNamespaces));
        for (int i = 0; i < nbNamespaces; ++i) {
            for (const xmlChar* part : {namespaces[2 * i], namespaces[2 * i + 1]}) {
                const uint32_t offset = b.Offset();
                b.text += p.Atomize(part);
                b.items.push_back({nullptr, offset, b.LengthFrom(offset)});
            }
        }
        for (int i = 0; i < nbAttributes; ++i) {
            const xmlChar** a = attributes + 5 * i;
            const XmlName* attrName = p.NameOf(a[0], a[1], a[2]);
            const uint32_t offset = b.Offset();
            AppendAttributeValue(
                b.text, std::string_view(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3])));
            b.items.push_back({attrName, offset, b.LengthFrom(offset)});
        }
        b.items.push_back({nullptr, 0, 0});
        p.Added();
    }

    static void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
    {
        Impl& p = Of(ctx);
        if (p.Halted())
            return;
        p.rootEnded = --p.depth == 0;
        p.Put(XmlEventBlock::Kind::End, p.NameOf(localname, prefix, uri));
        p.Added();
    }

    static size_t Length(const xmlChar* text) { return text ? std::strlen(reinterpret_cast<const char*>(text)) : 0; }

    // Character data goes to the sink split so that every line feed is a chunk of its own.
    static void OnCharacters(void* ctx, const xmlChar* ch, int len)
    {
        Impl& p = Of(ctx);
        if (p.Halted() || !ch || len <= 0)
            return;
        const char* s = reinterpret_cast<const char*>(ch);
        const char* const end = s + len;
        const int nLine = p.ParserLine();
        const int64_t nColumn = p.ParserColumn();
        while (s < end) {
            const char* lf = static_cast<const char*>(std::memchr(s, '\n', static_cast<size_t>(end - s)));
            const char* chunkEnd = lf == s ? s + 1 : lf ? lf : end;
            p.PutText(XmlEventBlock::Kind::Characters, nullptr, s, static_cast<size_t>(chunkEnd - s), nLine, nColumn);
            s = chunkEnd;
        }
    }

    static void OnCData(void* ctx, const xmlChar* value, int len)
    {
        Impl& p = Of(ctx);
        if (!p.Halted())
            p.PutText(XmlEventBlock::Kind::CData, nullptr, reinterpret_cast<const char*>(value),
                      value ? static_cast<size_t>(len) : 0, p.ParserLine(), p.ParserColumn());
    }

    static void OnComment(void* ctx, const xmlChar* value)
    {
        Impl& p = Of(ctx);
        if (!p.Halted())
            p.PutText(XmlEventBlock::Kind::Comment, nullptr, reinterpret_cast<const char*>(value), Length(value),
                      p.ParserLine(), p.ParserColumn());
    }

    static void OnProcessingInstruction(void* ctx, const xmlChar* target, const xmlChar* data)
    {
        Impl& p = Of(ctx);
        if (!p.Halted())
            p.PutText(XmlEventBlock::Kind::ProcessingInstruction, &p.Atomize(target),
                      reinterpret_cast<const char*>(data), Length(data), p.ParserLine(), p.ParserColumn());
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
        Impl& p = Of(ctx);
        if (p.Halted())
            return;
        XmlParseFailure f;
        f.hr = XML_E_PARSER_BASE + error->code;
        f.line = error->line;
        f.column = p.WideColumn(error->line, error->int2);
        f.reason = MessageText(error->message);
        if (error->code == XML_ERR_INTERNAL_ERROR && p.LookAheadExceeded())
            p.ExplainLookAhead(f);
        p.Report(f, error->code);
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
                MarkupScanner::Found unused;
                p.markupScan.Scan(piece, unused);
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
    m_impl->TakePending();
    m_impl->Fail(failure);
    if (m_impl->exception)
        std::rethrow_exception(m_impl->exception);
    return failure.hr;
}

void XmlParser::ExpectSize(uint64_t nBytes)
{
    m_impl->expectedBytes = nBytes;
}

bool XmlParser::ParsesBeside() const
{
    return m_impl->threaded;
}

void XmlForceParseRoad(XmlParseRoad road)
{
    g_road.store(road, std::memory_order_relaxed);
}

double XmlOtherTasks(std::string_view loadavg)
{
    const char* p = loadavg.data();
    const char* const end = p + loadavg.size();
    double load = 0;
    p = std::from_chars(p, end, load).ptr;
    // Past the loads of five and fifteen minutes.
    for (int field = 0; field < 2 && p < end; ++field)
        p = std::find(p + 1, end, ' ');
    int running = 0;
    if (p < end)
        std::from_chars(p + 1, end, running);
    return std::max(0.0, std::max(load, static_cast<double>(running)) - 1);
}

std::vector<XmlProcessorTimes> XmlProcessorTimesOf(std::string_view stat)
{
    std::vector<XmlProcessorTimes> times;
    size_t at = 0;
    while (at < stat.size()) {
        size_t end = stat.find('\n', at);
        if (end == std::string_view::npos)
            end = stat.size();
        const std::string_view line = stat.substr(at, end - at);
        at = end + 1;
        // "cpuN user nice system idle iowait irq softirq steal guest guest_nice"; the line of
        // all processors together has no number.
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9')
            continue;
        const char* p = line.data() + 3;
        const char* const stop = line.data() + line.size();
        XmlProcessorTimes entry;
        auto parsed = std::from_chars(p, stop, entry.processor);
        if (parsed.ec != std::errc())
            continue;
        p = parsed.ptr;
        uint64_t fields[8] = {};
        int nFields = 0;
        for (; nFields < 8; ++nFields) {
            while (p < stop && *p == ' ')
                ++p;
            parsed = std::from_chars(p, stop, fields[nFields]);
            if (parsed.ec != std::errc())
                break;
            p = parsed.ptr;
        }
        if (nFields < 4)
            continue;
        // Waiting for the disk leaves the processor free for another task.
        entry.idle = fields[3] + fields[4];
        for (int i = 0; i < nFields; ++i)
            entry.total += fields[i];
        times.push_back(entry);
    }
    return times;
}

std::vector<double> XmlIdleShares(const std::vector<XmlProcessorTimes>& before,
                                  const std::vector<XmlProcessorTimes>& after, const std::vector<unsigned>& processors)
{
    std::vector<double> shares;
    const auto find = [](const std::vector<XmlProcessorTimes>& times, unsigned processor) {
        return std::find_if(times.begin(), times.end(),
                            [&](const XmlProcessorTimes& t) { return t.processor == processor; });
    };
    for (const unsigned processor : processors) {
        const auto from = find(before, processor), to = find(after, processor);
        // A processor brought online meanwhile, or counts that went back, tell nothing.
        if (from == before.end() || to == after.end() || to->total <= from->total || to->idle < from->idle)
            return {};
        const double dIdle = static_cast<double>(to->idle - from->idle);
        shares.push_back(std::min(1.0, dIdle / static_cast<double>(to->total - from->total)));
    }
    return shares;
}

bool XmlParsesBeside(uint64_t nBytes, const std::vector<double>& idleShares, double ownShare, unsigned nAllowed,
                     unsigned nOnline, double others)
{
    if (nBytes < kThreadedText || nAllowed < 2)
        return false;
    if (idleShares.size() == nAllowed) {
        // This process's own work of the span gives way to the parse: it counts as free, up to
        // the one processor the caller's thread keeps; other threads of it compete as any task.
        double free = std::clamp(ownShare, 0.0, 1.0);
        for (const double share : idleShares)
            free += share;
        return free >= 1 + kFreeForParser;
    }
    // Without the processors' own times, the other tasks are taken as spread over all of them.
    const double busy = others * nAllowed / std::max(nAllowed, nOnline);
    return nAllowed - busy >= 1 + kFreeForParser;
}

int XmlParser::Line() const
{
    return m_impl->Line();
}

int64_t XmlParser::Column() const
{
    return m_impl->Column();
}

const XmlParseFailure& XmlParser::Failure() const
{
    return m_impl->failure;
}

void XmlFailParseThreadsForTesting(bool bFail)
{
    g_bFailParseThreads = bFail;
}

void XmlFailThreadStatesForTesting(bool bFail)
{
    g_bFailThreadStates = bFail;
}
