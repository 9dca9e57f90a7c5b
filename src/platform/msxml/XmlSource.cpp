// XML input: files, texts and their encodings, brought to UTF-8 for the parser.
#include "msxml/XmlParserInternal.h"

#include "afx/AfxConv.h"
#include "win/WinError.h"

#include <libxml/xmlerror.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A text shorter than the prefix compares unequal, so callers need no length check. The prefix is
// a view and may hold zero bytes.
bool StartsWith(const std::string& bytes, std::string_view prefix)
{
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Changes ASCII letters only, whatever the locale, which is enough for encoding names.
std::string Upper(std::string s)
{
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

// The encoding named by the XML declaration of text in an ASCII-compatible encoding.
std::string DeclaredEncoding(const std::string& bytes)
{
    // The sixth byte must be white space, or a processing instruction such as <?xml-stylesheet
    // would pass for the declaration.
    if (!StartsWith(bytes, "<?xml") || bytes.size() < 6 || !IsXmlSpace(bytes[5]))
        return {};
    size_t end = bytes.find("?>");
    std::string_view decl = std::string_view(bytes).substr(0, end);
    size_t at = decl.find("encoding");
    if (at == std::string_view::npos)
        return {};
    // Steps over the eight letters of "encoding"; white space is allowed on both sides of the
    // equals sign.
    at += 8;
    while (at < decl.size() && IsXmlSpace(decl[at]))
        ++at;
    if (at >= decl.size() || decl[at] != '=')
        return {};
    ++at;
    while (at < decl.size() && IsXmlSpace(decl[at]))
        ++at;
    if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\''))
        return {};
    // The value ends at the same kind of quote that opened it: encoding='ISO-8859-1' gives
    // ISO-8859-1. Without a closing quote the result is empty, as if nothing were declared.
    size_t close = decl.find(decl[at], at + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(decl.substr(at + 1, close - at - 1));
}

// Bytes that turned out ASCII-compatible are read as UTF-8 whatever the declaration says
// about Unicode forms.
bool IsUnicodeName(const std::string& encoding)
{
    std::string name = Upper(encoding);
    // rfind with position 0 is a prefix test, so UTF-16LE and UCS-4 match as well.
    return name == "UTF-8" || name == "UTF8" || name.rfind("UTF-16", 0) == 0 || name.rfind("UCS-", 0) == 0 ||
           name.rfind("ISO-10646-UCS", 0) == 0;
}

void SetFailurePosition(XmlParseFailure& failure, std::string_view converted)
{
    failure.line = 1;
    failure.column = 1;
    for (char c : converted) {
        if (c == '\n') {
            ++failure.line;
            failure.column = 1;
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            ++failure.column;
        }
    }
}

// Replaces bytes only on success; on failure they stay as they were and failure is filled. skip is
// the length of a byte-order mark to leave out.
HRESULT Convert(std::string& bytes, size_t skip, const std::string& encoding, XmlParseFailure& failure)
{
    iconv_t cd = iconv_open("UTF-8", encoding.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        failure.hr = XML_E_PARSER_BASE + XML_ERR_UNSUPPORTED_ENCODING;
        failure.line = 1;
        failure.column = 1;
        failure.reason =
            u"The document's encoding \"" + std::u16string(AfxUtf8ToString(encoding).View()) + u"\" is not supported.";
        return failure.hr;
    }
    // The extra 16 bytes keep the buffer from being empty for empty input; doubling a size of zero
    // would never make room.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* in = bytes.data() + skip;
    size_t inLeft = bytes.size() - skip;
    size_t used = 0;
    bool bad = false;
    for (;;) {
        // Worked out anew each round, because growing the buffer may move it.
        char* outPtr = out.data() + used;
        size_t outLeft = out.size() - used;
        // With the input used up, one more call with null input lets iconv write out anything it
        // still holds; the loop ends well only after that call succeeds.
        bool flushing = inLeft == 0;
        size_t result =
            flushing ? iconv(cd, nullptr, nullptr, &outPtr, &outLeft) : iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        int error = errno;
        used = out.size() - outLeft;
        if (result != static_cast<size_t>(-1)) {
            if (flushing)
                break;
            continue;
        }
        // Only the room ran out: in and inLeft already stand past what was converted, so the next
        // round goes on from there.
        if (error == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        // Reached for an invalid sequence and also for a character cut off at the end of the
        // input.
        bad = true;
        break;
    }
    iconv_close(cd);
    out.resize(used);
    if (bad) {
        failure.hr = XML_E_PARSER_BASE + XML_ERR_INVALID_ENCODING;
        SetFailurePosition(failure, out);
        failure.reason =
            u"The document holds bytes that are not valid " + std::u16string(AfxUtf8ToString(encoding).View()) + u".";
        return failure.hr;
    }
    bytes.swap(out);
    return S_OK;
}

// Whether XmlDecodeToUtf8 leaves text with these first bytes as it is (no mark, no UTF-16
// form, no declared encoding other than a Unicode one).
bool IsAsciiUtf8(const std::string& head)
{
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes in the literal. As a plain C string the first of these
    // patterns would end at once, and an empty prefix matches every text.
    if (StartsWith(head, "\xFE\xFF") || StartsWith(head, "\xFF\xFE") || StartsWith(head, "\0<\0?"sv) ||
        StartsWith(head, "<\0?\0"sv))
        return false;
    const std::string encoding = DeclaredEncoding(head);
    return encoding.empty() || IsUnicodeName(encoding);
}

} // namespace

bool XmlIsUrl(std::u16string_view path)
{
    size_t colon = path.find(u':');
    if (colon == std::u16string_view::npos || colon < 2)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        char16_t c = path[i];
        bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

XmlLocalFile::~XmlLocalFile()
{
    if (m_fd >= 0)
        close(m_fd);
}

HRESULT XmlLocalFile::Failure(int error, std::u16string& reason) const
{
    reason = u"The file " + m_path + u" could not be read: " +
             std::u16string(AfxUtf8ToString(std::strerror(error)).View()) + u".";
    return HRESULT_FROM_WIN32(AfxErrnoToWinError(error));
}

HRESULT XmlLocalFile::Open(std::u16string_view path, std::u16string& reason)
{
    m_path = path;
    std::string native = AfxStringToUtf8(path);
    // Not blocking, so that a pipe does not hold the open until its other end comes.
    m_fd = open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info
    {};
    // The first failing call decides errno, since fstat is not tried without a descriptor. A
    // descriptor opened before a later failure stays in m_fd for the destructor to close.
    if (m_fd < 0 || fstat(m_fd, &info) != 0)
        return Failure(errno, reason);
    if (!S_ISREG(info.st_mode)) {
        // A folder, a device (/dev/zero never ends) or a pipe is no document.
        reason = u"The file " + m_path + u" could not be read: it is not a regular file.";
        return HRESULT_FROM_WIN32(ERROR_OPEN_FAILED);
    }
    // Not waiting was wanted for the open alone, so the flag is taken off before any read.
    if (fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK) != 0)
        return Failure(errno, reason);
    m_size = static_cast<size_t>(info.st_size);
    return S_OK;
}

// Loops because read may return less than was asked for. bEnd is set only when read returns 0: a
// file of exactly nMax bytes comes back with bEnd false, and the next call adds nothing and sets
// it.
HRESULT XmlLocalFile::Read(std::string& bytes, size_t nMax, bool& bEnd, std::u16string& reason)
{
    bEnd = false;
    const size_t start = bytes.size();
    bytes.resize(start + nMax);
    size_t got = 0;
    while (got < nMax) {
        ssize_t n = read(m_fd, bytes.data() + start + got, nMax - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0) {
            bEnd = true;
            break;
        } else if (errno != EINTR) {
            // Saved first, as the calls that follow may change errno. An interrupted read (EINTR)
            // is simply tried again.
            const int error = errno;
            bytes.resize(start + got);
            return Failure(error, reason);
        }
    }
    bytes.resize(start + got);
    return S_OK;
}

HRESULT XmlLocalFile::ReadRest(std::string& bytes, std::u16string& reason)
{
    // The size seen at opening only saves regrowth; the loop runs to the real end, so a file that
    // has grown since is still read whole.
    if (m_size > bytes.size())
        bytes.reserve(m_size);
    for (bool bEnd = false; !bEnd;) {
        HRESULT hr = Read(bytes, 64 * 1024, bEnd, reason);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT XmlParseLocalFile(XmlParser& parser, XmlLocalFile& file, std::string* pText)
{
    constexpr size_t kPiece = 256 * 1024;
    // libxml2's thread waits for each next piece: fewer, larger ones wake it less often.
    constexpr size_t kPieceBeside = 1024 * 1024;
    std::string piece;
    std::u16string reason;
    // Reports a read error at the place the parser has reached; the empty last piece then fetches
    // the result of the stopped parse.
    auto readFailed = [&](HRESULT hr) {
        XmlParseFailure failure;
        failure.hr = hr;
        failure.line = parser.Line();
        failure.column = parser.Column();
        failure.reason = reason;
        parser.Fail(failure);
        return parser.Feed({}, true);
    };
    parser.ExpectSize(file.Size());
    bool bEnd = false;
    HRESULT hr = file.Read(piece, kPiece, bEnd, reason);
    // The encoding declaration must be read whole before the encoding is known.
    while (SUCCEEDED(hr) && !bEnd && StartsWith(piece, "<?xml") && piece.find("?>") == std::string::npos)
        hr = file.Read(piece, kPiece, bEnd, reason);
    if (FAILED(hr))
        return readFailed(hr);

    // Looked at before any declaration, so a marked file is UTF-8 even if it declares another
    // encoding.
    const bool bUtf8Mark = StartsWith(piece, "\xEF\xBB\xBF");
    if (!bUtf8Mark && !IsAsciiUtf8(piece)) {
        // Convert works on one complete buffer, so this road needs the whole file in memory.
        hr = file.ReadRest(piece, reason);
        if (FAILED(hr))
            return readFailed(hr);
        XmlParseFailure failure;
        hr = XmlDecodeToUtf8(piece, failure);
        if (FAILED(hr))
            return parser.Fail(failure);
        // Swapping avoids a copy, but the text then lives in *pText, and Parse must read it from
        // there.
        if (pText)
            pText->swap(piece);
        return parser.Parse(pText ? *pText : piece);
    }
    if (bUtf8Mark)
        piece.erase(0, 3);
    for (;;) {
        if (pText)
            pText->append(piece);
        hr = parser.Feed(piece, bEnd);
        // The last piece is fed even when empty: a file of exactly 256 KiB takes a second, empty
        // Feed to end the parse.
        if (hr != S_OK || bEnd)
            return hr;
        piece.clear();
        // ParsesBeside is known only after the first Feed, so the first piece is read at the
        // smaller size on either road.
        hr = file.Read(piece, parser.ParsesBeside() ? kPieceBeside : kPiece, bEnd, reason);
        if (FAILED(hr))
            return readFailed(hr);
    }
}

// The tests here must stay in step with IsAsciiUtf8, which decides whether XmlParseLocalFile calls
// this at all. The forms without a mark are known by "<?" in UTF-16 and skip nothing.
HRESULT XmlDecodeToUtf8(std::string& bytes, XmlParseFailure& failure)
{
    using namespace std::string_view_literals;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        bytes.erase(0, 3);
        return S_OK;
    }
    if (StartsWith(bytes, "\xFE\xFF"))
        return Convert(bytes, 2, "UTF-16BE", failure);
    if (StartsWith(bytes, "\xFF\xFE"))
        return Convert(bytes, 2, "UTF-16LE", failure);
    if (StartsWith(bytes, "\0<\0?"sv))
        return Convert(bytes, 0, "UTF-16BE", failure);
    if (StartsWith(bytes, "<\0?\0"sv))
        return Convert(bytes, 0, "UTF-16LE", failure);
    std::string encoding = DeclaredEncoding(bytes);
    // Without a declared encoding the text counts as UTF-8; the bytes are not validated here.
    if (encoding.empty() || IsUnicodeName(encoding))
        return S_OK;
    return Convert(bytes, 0, encoding, failure);
}

std::string XmlTextToUtf8(std::u16string_view text)
{
    if (!text.empty() && text.front() == u'\xFEFF')
        text.remove_prefix(1);
    return AfxStringToUtf8(text);
}

std::u16string XmlSourceLine(std::string_view utf8, int line, int64_t column)
{
    size_t start = 0;
    // Skips line - 1 line feeds. A line number past the end of the text gives an empty result.
    for (int i = 1; i < line && start != std::string_view::npos; ++i) {
        start = utf8.find('\n', start);
        if (start != std::string_view::npos)
            ++start;
    }
    if (line < 1 || start == std::string_view::npos)
        return {};
    size_t end = utf8.find('\n', start);
    std::string_view text = utf8.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    // Four bytes at most a character up to the column, then a rest for the excerpt.
    const size_t limit = static_cast<size_t>(std::min<int64_t>(column > 0 ? column : 0, INT64_MAX / 8)) * 4 + 1024;
    // At column 10 the limit is 10 * 4 + 1024 = 1064 bytes. The column is capped beforehand so
    // that the multiplication cannot overflow.
    if (text.size() > limit) {
        text = text.substr(0, limit);
        // The cut may split a character, so trailing continuation bytes go first and then their
        // lead byte. A last multibyte character that was whole is dropped too; an ASCII one stays.
        while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
            text.remove_suffix(1);
        if (!text.empty() && static_cast<unsigned char>(text.back()) >= 0xC0)
            text.remove_suffix(1);
    }
    return std::u16string(AfxUtf8ToString(text).View());
}
