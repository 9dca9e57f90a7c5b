// The one place where text crosses between UTF-16 and byte encodings.
#include "afx/AfxConv.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

// Converts text between UTF-16 and two byte encodings: UTF-8 by arithmetic on code points,
// Windows-1252 through iconv one character at a time. Both UTF-8 directions go through a char32_t
// code point, which the two Append helpers write out in the target form. The Windows-1252
// directions take the thread's own decoder or encoder, copy ASCII straight through and reset the
// converter before a conversion. A character that cannot be converted gives a substitute and the
// loop goes on, so the caller hears of no error for it.
constexpr char16_t kReplacement = 0xFFFD;

// Needs a code point up to 0x10FFFF, which the caller has checked. For 0x1F600 the rest is 0xF600;
// its upper bits 0x3D and lower ten bits 0x200 give 0xD83D 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t cp)
{
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// The lead byte tells the length and the bytes after it carry six bits each. 0x20AC takes the
// three-byte branch: 0xE0|0x02, 0x80|0x02, 0x80|0x2C, so E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// One converter per thread and direction: iconv descriptors are not shareable.
class Converter
{
public:
    // A failed open throws from the constructor, so the destructor does not run and iconv_close
    // never gets the invalid descriptor.
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from))
    {
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one unit of input; false when the target encoding cannot hold it.
    bool Convert(const char* in, size_t inBytes, char* out, size_t& outBytes)
    {
        // The null arguments put the descriptor back in its initial state, so a character that
        // failed earlier cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        char* dst = out;
        // outBytes comes in as the room in the buffer and goes out as the number of bytes written.
        size_t left = outBytes;
        size_t r = iconv(m_cd, &src, &inBytes, &dst, &left);
        outBytes -= left;
        return r != static_cast<size_t>(-1) && inBytes == 0;
    }

private:
    iconv_t m_cd;
};

Converter& AnsiDecoder()
{
    // Naming the byte order keeps iconv from writing a byte order mark, so the two bytes that come
    // out are the character, low byte first.
    thread_local Converter c("UTF-16LE", "WINDOWS-1252");
    return c;
}

Converter& AnsiEncoder()
{
    thread_local Converter c("WINDOWS-1252", "UTF-16LE");
    return c;
}

} // namespace

CString AfxUtf8ToString(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
        // A sequence cut off by the end of the text gives one replacement, and reading goes on at
        // the next byte.
        if (extra < 0 || i + static_cast<size_t>(extra) >= n) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three bytes to follow.
        char32_t cp = b & (0x3F >> extra);
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            unsigned char c = p[i + static_cast<size_t>(k)];
            if ((c & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point for each length. E0 80 AF decodes to 0x2F, which is below 0x800, and
        // is refused as overlong.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!valid || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            // Skips the lead byte alone, so a good character right after a broken sequence is
            // still read.
            ++i;
            continue;
        }
        AppendCodePoint(out, cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return CString(std::u16string_view(out));
}

std::string AfxStringToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and the extra step consumes the
        // second unit.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

CString AfxAnsiToString(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    Converter& decoder = AnsiDecoder();
    for (char c : ansi) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out.push_back(b);
            continue;
        }
        // Byte 0x80 comes back as AC 20, joined below to 0x20AC.
        char buffer[4];
        size_t outBytes = sizeof(buffer);
        // Bytes the code page leaves undefined map to the same code point, as Windows does.
        if (decoder.Convert(&c, 1, buffer, outBytes) && outBytes == 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[0]) |
                                                (static_cast<unsigned char>(buffer[1]) << 8)));
        else
            out.push_back(b);
    }
    return CString(std::u16string_view(out));
}

std::string AfxStringToAnsi(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    Converter& encoder = AnsiEncoder();
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t ch = text[i];
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
            continue;
        }
        if (ch >= 0xD800 && ch <= 0xDFFF) {
            // A surrogate pair is one character, so it gives one question mark and not two.
            if (ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
                ++i;
            out.push_back('?');
            continue;
        }
        char in[2] = {static_cast<char>(ch & 0xFF), static_cast<char>(ch >> 8)};
        char buffer[4];
        size_t outBytes = sizeof(buffer);
        if (encoder.Convert(in, 2, buffer, outBytes) && outBytes == 1)
            out.push_back(buffer[0]);
        else
            out.push_back('?');
    }
    return out;
}
