#pragma once
// The one road from bytes to parse events, shared by the SAX reader and the DOM loader,
// so both refuse the same documents: no DTD, no entity expansion, no network, no element
// deeper than XML_MAX_ELEMENT_DEPTH.

#include "msxml/MsXmlError.h"
#include "win/WinTypes.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct XmlName
{
    std::u16string_view uri;
    std::u16string_view local;
    std::u16string_view qname;
};

struct XmlNamespaceDecl
{
    std::u16string_view prefix;
    std::u16string_view uri;
};

struct XmlAttribute
{
    XmlName name;
    std::u16string_view value;
};

struct XmlParseFailure
{
    HRESULT hr = S_OK;
    int line = 0;
    // Counted wide: a file on one line may have more columns than an int holds.
    int64_t column = 0;
    std::u16string reason;
    // The failure is a sink's own failure code, not a fault of the document.
    bool fromSink = false;
};

// Receives the events of one parse. A failure code from any call stops the parse with that
// code; so does an exception, which the parser hands back to its caller. Every call comes on
// the thread that called Parse, Feed or Fail, though libxml2 may parse a large text on a
// thread of its own ahead of the sink.
class XmlEventSink
{
public:
    virtual ~XmlEventSink() = default;
    virtual HRESULT StartDocument() { return S_OK; }
    virtual HRESULT EndDocument() { return S_OK; }
    // decls are the namespace declarations the element carries, in document order;
    // attrs are its other attributes.
    virtual HRESULT StartElement(const XmlName& name, const std::vector<XmlNamespaceDecl>& decls,
                                 const std::vector<XmlAttribute>& attrs) = 0;
    virtual HRESULT EndElement(const XmlName& name) = 0;
    // Character data comes split so that every line feed is a chunk of its own.
    virtual HRESULT Characters(std::u16string_view text) = 0;
    virtual HRESULT CData(std::u16string_view text) { return Characters(text); }
    virtual HRESULT Comment(std::u16string_view) { return S_OK; }
    virtual HRESULT ProcessingInstruction(std::u16string_view, std::u16string_view) { return S_OK; }
    // Called once when the parse stops on a failure, with the parser at the failure's place.
    virtual void Failed(const XmlParseFailure&) {}
};

class XmlParser
{
public:
    explicit XmlParser(XmlEventSink& sink);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Parses UTF-8 text; an encoding declaration inside it is not looked at. Returns S_OK or
    // the failure's HRESULT; an exception thrown by the sink is rethrown here, after the
    // parser has let go of the text.
    HRESULT Parse(std::string_view utf8);
    // Parses UTF-8 text that comes in pieces, each handed over in order, the last one with
    // bLast (it may be empty). Returns S_OK while the parse goes on, then its result as Parse
    // does; once it has stopped, further pieces are not looked at.
    HRESULT Feed(std::string_view piece, bool bLast);
    // Reports a failure found before parsing (a file in a broken encoding) as Parse would.
    HRESULT Fail(const XmlParseFailure& failure);
    // The size of the whole text, when known before its first piece is fed (a file's size):
    // with the processors free, it tells whether libxml2 gets a thread of its own.
    void ExpectSize(uint64_t nBytes);
    // Whether libxml2 runs on a thread of its own (known once the first piece is fed).
    bool ParsesBeside() const;

    // Where the parser stands: during an event, just after it; in Failed, at the failure.
    int Line() const;
    int64_t Column() const;
    const XmlParseFailure& Failure() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// How a text is parsed: libxml2 on the caller's thread, taking turns with the sink, or on a
// thread of its own ahead of it. The events, failures and places are the same on both.
enum class XmlParseRoad
{
    // A thread of its own for a large text when a processor is free for it.
    Chosen,
    OneThread,
    TwoThreads
};

// For tests and benchmarks: every parse begun after this call takes the road given.
void XmlForceParseRoad(XmlParseRoad road);

// The tasks other than the caller's thread that want a processor, from the text of
// /proc/loadavg ("0.52 0.58 0.59 2/467 12345"): the last minute's load or, where more, the
// tasks runnable now; 0 when it cannot be read.
double XmlOtherTasks(std::string_view loadavg);

// One processor's times since the system started, in ticks: all of them and the idle ones
// (waiting for the disk included).
struct XmlProcessorTimes
{
    unsigned processor = 0;
    uint64_t total = 0;
    uint64_t idle = 0;
};

// Each processor's times from the text of /proc/stat.
std::vector<XmlProcessorTimes> XmlProcessorTimesOf(std::string_view stat);

// The share of the span between two readings that each of the processors given was idle, in
// their order; empty when one of them is missing from either reading or its counts went back.
std::vector<double> XmlIdleShares(const std::vector<XmlProcessorTimes>& before,
                                  const std::vector<XmlProcessorTimes>& after, const std::vector<unsigned>& processors);

// Whether a text of nBytes is parsed on a thread of its own, given the idle shares of the
// processors this thread may run on over a recent span (one for each of the nAllowed, else
// unknown), this process's own busy share of that span (processors' worth), and, for when the
// shares are unknown, the processors of the system (nOnline) and the other tasks that want one
// (the load, or those runnable now where more).
bool XmlParsesBeside(uint64_t nBytes, const std::vector<double>& idleShares, double ownShare, unsigned nAllowed,
                     unsigned nOnline, double others);

// For tests: while on, a parse cannot start a thread of its own (as when the system has no
// room for one), and a parse finds the libxml2 state of its thread cannot be made (as when
// memory has run out before the thread's first parse).
void XmlFailParseThreadsForTesting(bool bFail);
void XmlFailThreadStatesForTesting(bool bFail);

// libxml2 counts a line's columns in an int, which turns negative past 2^31 characters (a
// file of gigabytes on one line). Followed from one reading to the next, between which it
// moves by far less than 2^31, the count is kept in 64 bits.
class XmlWideColumn
{
public:
    int64_t Follow(int line, int column)
    {
        const auto raw = static_cast<uint32_t>(column);
        if (line != m_line)
            m_wide = raw;
        else
            m_wide += static_cast<int32_t>(raw - m_raw);
        m_line = line;
        m_raw = raw;
        return m_wide;
    }

private:
    int m_line = INT_MIN;
    uint32_t m_raw = 0;
    int64_t m_wide = 0;
};

// A column for an interface that gives it as an int: one past its range reads as the
// largest, never as a negative.
inline int XmlColumnAsInt(int64_t column)
{
    return column > INT_MAX ? INT_MAX : static_cast<int>(column);
}

// The length of the first chunk of character data: a line feed alone, or the text up to the
// next line feed.
inline size_t XmlChunkLength(std::u16string_view text)
{
    size_t lf = text.find(u'\n');
    return lf == 0 ? 1 : lf == std::u16string_view::npos ? text.size() : lf;
}

// True for a text that names a URL (a scheme of two or more letters and a colon), which
// only a network reader could open.
bool XmlIsUrl(std::u16string_view path);

// A local regular file read from the start in pieces.
class XmlLocalFile
{
public:
    XmlLocalFile() = default;
    ~XmlLocalFile();
    XmlLocalFile(const XmlLocalFile&) = delete;
    XmlLocalFile& operator=(const XmlLocalFile&) = delete;

    // On failure returns HRESULT_FROM_WIN32 of the system error (a folder, device or pipe is
    // refused without waiting for it) and puts a readable reason into reason.
    HRESULT Open(std::u16string_view path, std::u16string& reason);
    // Appends up to nMax bytes; bEnd is set when the file has no more. Failures as Open.
    HRESULT Read(std::string& bytes, size_t nMax, bool& bEnd, std::u16string& reason);
    // Appends the rest of the file.
    HRESULT ReadRest(std::string& bytes, std::u16string& reason);
    // The size the file had when it was opened.
    size_t Size() const { return m_size; }

private:
    HRESULT Failure(int error, std::u16string& reason) const;

    int m_fd = -1;
    size_t m_size = 0;
    std::u16string m_path;
};

// Parses an opened file. UTF-8 text (the usual case) is handed to the parser in pieces as it
// is read, so it is never held whole and a file that is no XML is read no further than the
// piece where the parse stops; a file in another encoding is converted whole first. With
// pText, the UTF-8 text handed to the parser is kept there (for the source line of a failure).
HRESULT XmlParseLocalFile(XmlParser& parser, XmlLocalFile& file, std::string* pText = nullptr);

// Turns the bytes of an XML file into UTF-8: a byte-order mark, the first bytes or the
// encoding declaration tell the encoding. Fills failure and returns its HRESULT when the
// encoding is not known or the bytes do not fit it.
HRESULT XmlDecodeToUtf8(std::string& bytes, XmlParseFailure& failure);

// UTF-16 text held in memory as UTF-8, a leading byte-order mark dropped.
std::string XmlTextToUtf8(std::u16string_view text);

// The line'th line (from 1) of UTF-8 text, without its line end.
// A line of a file without newlines may be the whole file: past the failing column (its
// count of characters, 0 when unknown) only a short rest is kept.
std::u16string XmlSourceLine(std::string_view utf8, int line, int64_t column = 0);
