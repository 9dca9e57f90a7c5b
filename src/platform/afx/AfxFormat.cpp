// The printf-style formatter behind CString::Format, with type-safe arguments.
#include "afx/AfxFormat.h"

#include "afx/AfxConv.h"
#include "afx/AfxException.h"

#include <locale.h>

#include <cstdio>
#include <string>

namespace {

// AfxFormatAppend walks the format, copies literal text and reads each conversion into a Spec,
// which it passes with the next argument to the Append function for that kind. Numbers are printed
// by the C library in the "C" locale, while text, characters and pointers are padded here.
// Arguments carry their own kind, so a mismatch ends in Fail, which throws, instead of misreading
// memory. Output goes straight into the caller's string, so text appended before a failure stays
// there.
enum class Size
{
    Default,
    Short,
    Char,
    Long32,
    Long64,
    LongDouble,
    Wide,
    Narrow
};

// A precision of -1 means none was given, which differs from 0: "%.0f" prints no decimals, "%f"
// prints six. A width of 0 means no padding.
struct Spec
{
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
    Size size = Size::Default;
    char16_t conversion = 0;
};

// Throws a pointer to a new exception object, as MFC does, so handlers catch by pointer. Being
// noreturn, it lets callers go on without a value for the failed case.
[[noreturn]] void Fail(const char16_t* pszFormat, const char16_t* why)
{
    std::u16string message = u"Bad format \"";
    message += pszFormat;
    message += u"\": ";
    message += why;
    throw new CInvalidArgException(message.c_str());
}

// printf of the C library, always in the "C" locale whatever the process locale is.
class CLocaleScope
{
public:
    // uselocale changes the calling thread only, so other threads keep their locale. The "C"
    // locale object is made once and kept for the life of the process.
    CLocaleScope()
    {
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        m_previous = uselocale(cLocale);
    }
    // Also runs when Fail throws in the middle of a format, so the thread does not stay in the "C"
    // locale.
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

void AppendAscii(std::u16string& out, const char* text, int n)
{
    // The cast to unsigned char keeps a byte above 127 from being sign-extended into a wrong
    // UTF-16 unit.
    for (int i = 0; i < n; ++i)
        out.push_back(static_cast<unsigned char>(text[i]));
}

void AppendPadded(std::u16string& out, std::u16string_view text, const Spec& spec)
{
    // Width counts UTF-16 units, so a surrogate pair counts as two. "abc" in width 5 gets two fill
    // characters; text wider than the width is not cut.
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > text.size() ? spec.width - text.size() : 0;
    if (!spec.left)
        out.append(pad, spec.zero ? u'0' : u' ');
    out.append(text);
    if (spec.left)
        out.append(pad, u' ');
}

// Rebuilds a narrow format from the parsed parts, with any '*' already replaced by its number:
// left, width 8, precision 2, "ll" and 'd' give "%-8.2lld".
std::string CFormatOf(const Spec& spec, const char* lengthModifier, char conversion)
{
    std::string f = "%";
    if (spec.left)
        f += '-';
    if (spec.plus)
        f += '+';
    if (spec.space)
        f += ' ';
    if (spec.alt)
        f += '#';
    if (spec.zero)
        f += '0';
    if (spec.width > 0)
        f += std::to_string(spec.width);
    if (spec.precision >= 0)
        f += '.' + std::to_string(spec.precision);
    f += lengthModifier;
    f += conversion;
    return f;
}

// T must be the very type the format names, since snprintf cannot check it; the callers cast for
// that reason.
template <typename T>
void AppendPrintf(std::u16string& out, const std::string& format, T value)
{
    char buffer[128];
    int n = std::snprintf(buffer, sizeof(buffer), format.c_str(), value);
    if (n < 0)
        return;
    // snprintf returns the full length even when it had to cut. A result of 200 characters is
    // printed again into 201 bytes, the last for the terminator.
    if (static_cast<size_t>(n) < sizeof(buffer)) {
        AppendAscii(out, buffer, n);
        return;
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format.c_str(), value);
    AppendAscii(out, big.data(), n);
}

bool IsInteger(const AfxFormatArg& arg)
{
    using K = AfxFormatArg::Kind;
    // Characters count as integers, so %d accepts a character and %c accepts a number.
    return arg.GetKind() == K::Signed || arg.GetKind() == K::Unsigned || arg.GetKind() == K::Char;
}

void AppendInteger(std::u16string& out, const char16_t* pszFormat, const Spec& spec, const AfxFormatArg& arg)
{
    if (!IsInteger(arg))
        Fail(pszFormat, u"an integer conversion was given an argument that is not an integer");
    bool isSigned = spec.conversion == u'd' || spec.conversion == u'i';
    char conversion = static_cast<char>(spec.conversion == u'i' ? u'd' : spec.conversion);
    // Every integer is printed as 64 bits; the size prefix acts through the casts below, which cut
    // the value first and then widen it by its sign.
    std::string format = CFormatOf(spec, "ll", conversion);
    uint64_t bits = arg.GetUnsigned();
    switch (spec.size) {
    case Size::Long64:
        if (isSigned)
            AppendPrintf(out, format, static_cast<long long>(bits));
        else
            AppendPrintf(out, format, static_cast<unsigned long long>(bits));
        break;
    // An argument of -1 prints as 65535 with %hu and as -1 with %hd.
    case Size::Short:
        if (isSigned)
            AppendPrintf(out, format, static_cast<long long>(static_cast<int16_t>(bits)));
        else
            AppendPrintf(out, format, static_cast<unsigned long long>(static_cast<uint16_t>(bits)));
        break;
    // 200 prints as -56 with %hhd, since the byte 0xC8 is read as signed.
    case Size::Char:
        if (isSigned)
            AppendPrintf(out, format, static_cast<long long>(static_cast<int8_t>(bits)));
        else
            AppendPrintf(out, format, static_cast<unsigned long long>(static_cast<uint8_t>(bits)));
        break;
    // No prefix, l and I32 all mean 32 bits, as long is on Windows. A larger value loses its upper
    // half: 0x100000005 prints as 5 with %d.
    default:
        if (isSigned)
            AppendPrintf(out, format, static_cast<long long>(static_cast<int32_t>(bits)));
        else
            AppendPrintf(out, format, static_cast<unsigned long long>(static_cast<uint32_t>(bits)));
        break;
    }
}

void AppendFloat(std::u16string& out, const char16_t* pszFormat, const Spec& spec, const AfxFormatArg& arg)
{
    if (arg.GetKind() != AfxFormatArg::Kind::Float)
        Fail(pszFormat, u"a floating-point conversion was given an argument that is not a number with a fraction");
    // The argument is fetched as a double, so no length modifier is passed on and %f, %lf and %Lf
    // print the same.
    AppendPrintf(out, CFormatOf(spec, "", static_cast<char>(spec.conversion)), arg.GetDouble());
}

void AppendText(std::u16string& out, const char16_t* pszFormat, const Spec& spec, const AfxFormatArg& arg)
{
    using K = AfxFormatArg::Kind;
    // Holds the converted characters that the view below points into, so it must outlive the
    // padding at the end.
    std::u16string converted;
    std::u16string_view text;
    // The argument's own kind decides between wide and narrow; %s, %S and the size prefix make no
    // difference.
    if (arg.GetKind() == K::Wide && arg.GetWide()) {
        // A length of npos means the text is zero-terminated; otherwise the stored length counts.
        text = arg.GetTextLength() == AfxFormatArg::npos ? std::u16string_view(arg.GetWide())
                                                         : std::u16string_view(arg.GetWide(), arg.GetTextLength());
    } else if (arg.GetKind() == K::Narrow && arg.GetNarrow()) {
        std::string_view narrow = arg.GetTextLength() == AfxFormatArg::npos
                                      ? std::string_view(arg.GetNarrow())
                                      : std::string_view(arg.GetNarrow(), arg.GetTextLength());
        converted = std::u16string(AfxAnsiToString(narrow).View());
        text = converted;
    } else if ((arg.GetKind() == K::Wide || arg.GetKind() == K::Narrow) ||
               (arg.GetKind() == K::Pointer && !arg.GetPointer())) {
        // A null string of either width, or a null pointer argument, prints this text; a pointer
        // that is not null is an error.
        text = u"(null)";
    } else {
        Fail(pszFormat, u"a string conversion was given an argument that is not a string");
    }
    // The cut comes after conversion and before padding, so "%5.3s" with "abcdef" gives two spaces
    // and "abc".
    if (spec.precision >= 0 && static_cast<size_t>(spec.precision) < text.size())
        text = text.substr(0, static_cast<size_t>(spec.precision));
    AppendPadded(out, text, spec);
}

void AppendChar(std::u16string& out, const char16_t* pszFormat, const Spec& spec, const AfxFormatArg& arg)
{
    if (!IsInteger(arg))
        Fail(pszFormat, u"a character conversion was given an argument that is not a character");
    auto code = static_cast<uint32_t>(arg.GetUnsigned());
    std::u16string text;
    bool narrow = spec.size == Size::Narrow || spec.size == Size::Short || spec.conversion == u'C';
    // An l or w prefix overrides the narrow reading, even for %C.
    if (spec.size == Size::Long32 || spec.size == Size::Wide)
        narrow = false;
    if (narrow) {
        char byte = static_cast<char>(code & 0xFF);
        text = std::u16string(AfxAnsiToString(std::string_view(&byte, 1)).View());
    } else if (code >= 0x10000 && code <= 0x10FFFF) {
        // Code points above 0xFFFF need two units. 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give D83D and lower ten bits 0x200 give DE00.
        code -= 0x10000;
        text.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
        text.push_back(static_cast<char16_t>(code));
    }
    Spec padding = spec;
    AppendPadded(out, text, padding);
}

void AppendPointer(std::u16string& out, const char16_t* pszFormat, const Spec& spec, const AfxFormatArg& arg)
{
    uint64_t value;
    if (arg.GetKind() == AfxFormatArg::Kind::Pointer)
        value = reinterpret_cast<uintptr_t>(arg.GetPointer());
    else if (IsInteger(arg))
        value = arg.GetUnsigned();
    else
        Fail(pszFormat, u"%p was given an argument that is not a pointer");
    char buffer[32];
    // Pointers print as 16 uppercase digits without 0x, so 0x1234 becomes 0000000000001234. Of the
    // Spec, only width, left and zero have an effect.
    int n = std::snprintf(buffer, sizeof(buffer), "%016llX", static_cast<unsigned long long>(value));
    std::u16string text;
    AppendAscii(text, buffer, n);
    AppendPadded(out, text, spec);
}

const AfxFormatArg& NextArg(const char16_t* pszFormat, AfxFormatArgList args, size_t& next)
{
    // Too few arguments is an error; arguments left over at the end are ignored.
    if (next >= args.size())
        Fail(pszFormat, u"there are more conversions than arguments");
    return args[next++];
}

int IntArg(const char16_t* pszFormat, AfxFormatArgList args, size_t& next)
{
    const AfxFormatArg& arg = NextArg(pszFormat, args, next);
    if (!IsInteger(arg))
        Fail(pszFormat, u"a '*' width or precision was given an argument that is not an integer");
    return static_cast<int32_t>(arg.GetUnsigned());
}

// Reads the size prefix at p (Microsoft's I, I32, I64, h, hh, l, ll, L, w, j, z, t).
const char16_t* ReadSize(const char16_t* p, Spec& spec)
{
    // Each further character is read only after the one before it matched, so the look-ahead does
    // not pass the terminator. Without a prefix, p comes back unchanged and the size stays
    // Default.
    switch (*p) {
    case u'h':
        if (p[1] == u'h') {
            spec.size = Size::Char;
            return p + 2;
        }
        spec.size = Size::Short;
        return p + 1;
    case u'l':
        if (p[1] == u'l') {
            spec.size = Size::Long64;
            return p + 2;
        }
        spec.size = Size::Long32;
        return p + 1;
    case u'L':
        spec.size = Size::LongDouble;
        return p + 1;
    case u'w':
        spec.size = Size::Wide;
        return p + 1;
    // These stand for types that are 64 bits wide on a 64-bit system.
    case u'j':
    case u'z':
    case u't':
        spec.size = Size::Long64;
        return p + 1;
    case u'I':
        if (p[1] == u'6' && p[2] == u'4') {
            spec.size = Size::Long64;
            return p + 3;
        }
        if (p[1] == u'3' && p[2] == u'2') {
            spec.size = Size::Long32;
            return p + 3;
        }
        spec.size = Size::Long64;
        return p + 1;
    default:
        return p;
    }
}

} // namespace

void AfxFormatAppend(std::u16string& out, const char16_t* pszFormat, AfxFormatArgList args)
{
    if (!pszFormat)
        Fail(u"", u"the format is a null pointer");
    CLocaleScope cLocale;
    size_t next = 0;
    for (const char16_t* p = pszFormat; *p;) {
        if (*p != u'%') {
            const char16_t* run = p;
            while (*p && *p != u'%')
                ++p;
            out.append(run, static_cast<size_t>(p - run));
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" gives the
        // zero flag and width 8.
        for (bool flags = true; flags;) {
            switch (*p) {
            case u'-':
                spec.left = true;
                ++p;
                break;
            case u'+':
                spec.plus = true;
                ++p;
                break;
            case u' ':
                spec.space = true;
                ++p;
                break;
            case u'#':
                spec.alt = true;
                ++p;
                break;
            case u'0':
                spec.zero = true;
                ++p;
                break;
            default:
                flags = false;
                break;
            }
        }
        if (*p == u'*') {
            // A '*' takes its argument before the value does: "%*.*f" uses three, in the order
            // width, precision, value.
            spec.width = IntArg(pszFormat, args, next);
            // As in C, a negative width means left-aligned: -6 becomes the left flag and width 6.
            if (spec.width < 0) {
                spec.left = true;
                spec.width = -spec.width;
            }
            ++p;
        } else {
            for (; *p >= u'0' && *p <= u'9'; ++p)
                spec.width = spec.width * 10 + (*p - u'0');
        }
        if (*p == u'.') {
            ++p;
            // A dot without digits means precision 0, not the default.
            spec.precision = 0;
            if (*p == u'*') {
                spec.precision = IntArg(pszFormat, args, next);
                // A negative precision from '*' counts as none given.
                if (spec.precision < 0)
                    spec.precision = -1;
                ++p;
            } else {
                for (; *p >= u'0' && *p <= u'9'; ++p)
                    spec.precision = spec.precision * 10 + (*p - u'0');
            }
        }
        if (spec.width > 100000 || spec.precision > 100000)
            Fail(pszFormat, u"the width or precision is too large");
        p = ReadSize(p, spec);
        spec.conversion = *p;
        // A format such as "%5" ends here; stepping on would move p past the terminator.
        if (!*p)
            Fail(pszFormat, u"the format ends inside a conversion");
        ++p;
        // Left alignment cancels zero fill, so "%-05d" pads with spaces on the right.
        if (spec.left)
            spec.zero = false;
        switch (spec.conversion) {
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
        case u'o':
            AppendInteger(out, pszFormat, spec, NextArg(pszFormat, args, next));
            break;
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
            AppendFloat(out, pszFormat, spec, NextArg(pszFormat, args, next));
            break;
        case u's':
        case u'S':
            AppendText(out, pszFormat, spec, NextArg(pszFormat, args, next));
            break;
        case u'c':
        case u'C':
            AppendChar(out, pszFormat, spec, NextArg(pszFormat, args, next));
            break;
        case u'p':
            AppendPointer(out, pszFormat, spec, NextArg(pszFormat, args, next));
            break;
        // In C this conversion writes through its argument; here it throws before taking one.
        case u'n':
            Fail(pszFormat, u"%n is not supported");
        default:
            Fail(pszFormat, u"unknown conversion");
        }
    }
}
