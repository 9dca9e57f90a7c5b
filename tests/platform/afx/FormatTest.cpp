/*
 * Checks CString formatting, which follows Windows printf rules while taking typed arguments. Most
 * cases sit in a table of closures that one test runs and compares with the expected UTF-16 text.
 * The other tests cover the process locale, infinities, mismatched arguments, which must throw a
 * CInvalidArgException, and formats loaded from the string table.
 */
#include "afx/afx.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>

namespace {

struct FormatCase
{
    const char* name;
    // Held as a closure so that formatting runs inside the test, not while the static table is
    // being built.
    std::function<CString()> format;
    const char16_t* expected;
};

// The arguments reach Format with their C++ types, which lets it refuse a double for %d where C
// varargs would read the wrong bytes.
template <typename... Args>
CString Fmt(const char16_t* format, const Args&... args)
{
    CString s;
    s.Format(format, args...);
    return s;
}

// Integers are cut to the size of the conversion: 0x100000005 under %d keeps its low 32 bits and
// gives 5, and 70000 under %hd gives 70000 - 65536 = 4464. %ld is 32 bits wide as on Windows, even
// where the platform's long has 64. In the meta format row the inner call builds "%.3f", which the
// outer call then uses.
const FormatCase kCases[] = {
    {"plain text and percent", [] { return Fmt(u"100%% sure"); }, u"100% sure"},
    {"wide string", [] { return Fmt(u"[%s]", u"abc"); }, u"[abc]"},
    {"CString argument", [] { return Fmt(u"[%s]", CString(u"x\u00e9")); }, u"[x\u00e9]"},
    {"narrow string with %S", [] { return Fmt(u"[%S]", "caf\xe9"); }, u"[caf\u00e9]"},
    {"null string", [] { return Fmt(u"[%s]", static_cast<const char16_t*>(nullptr)); }, u"[(null)]"},
    {"string width and precision", [] { return Fmt(u"[%5s|%-5s|%.2s]", u"ab", u"ab", u"abcdef"); },
     u"[   ab|ab   |ab]"},
    {"string zero padding", [] { return Fmt(u"[%05s]", u"ab"); }, u"[000ab]"},
    {"character", [] { return Fmt(u"[%c%c]", u'a', char16_t(0x20AC)); }, u"[a\u20ac]"},
    {"character beyond the BMP", [] { return Fmt(u"%c", char32_t(0x1F600)); }, u"\U0001F600"},
    {"signed 32-bit", [] { return Fmt(u"%d %i %d", -42, 7, INT32_MIN); }, u"-42 7 -2147483648"},
    {"32-bit wraps larger values", [] { return Fmt(u"%d %u", int64_t(0x100000005), -1); }, u"5 4294967295"},
    {"%ld is 32-bit", [] { return Fmt(u"%ld %lu", int64_t(-1), uint64_t(0x1FFFFFFFF)); }, u"-1 4294967295"},
    {"64-bit prefixes",
     [] { return Fmt(u"%I64d %I64u %lld %I64x", INT64_MIN, UINT64_MAX, int64_t(1) << 40, uint64_t(0xABCDEF0123)); },
     u"-9223372036854775808 18446744073709551615 1099511627776 abcdef0123"},
    {"pointer-sized %Id", [] { return Fmt(u"%Id days, %02d:%02d:%02d", int64_t(3000000000), 4, 5, 6); },
     u"3000000000 days, 04:05:06"},
    {"hexadecimal and octal", [] { return Fmt(u"%x %X %08X %.8x %o %#x %#o", 255, 255, 0xBEEF, 0x1F, 8, 255, 8); },
     u"ff FF 0000BEEF 0000001f 10 0xff 010"},
    {"colour as %06x", [] { return Fmt(u"%06x", 0x00FF00); }, u"00ff00"},
    {"flags on integers", [] { return Fmt(u"[%+d|% d|%-4d|%04d|%8d|%03d]", 5, 5, 5, -5, 123, 7); },
     u"[+5| 5|5   |-005|     123|007]"},
    {"star width and precision", [] { return Fmt(u"[%*d|%-*d|%.*f]", 4, 1, 3, 2, 2, 3.14159); }, u"[   1|2  |3.14]"},
    {"negative star width means left", [] { return Fmt(u"[%*d]", -3, 1); }, u"[1  ]"},
    {"fixed point", [] { return Fmt(u"%.8f %f %5.1f%% %09.4f %08.5f", 47.123456789, 1.5, 99.94, -3.14159, 2.5); },
     u"47.12345679 1.500000  99.9% -003.1416 02.50000"},
    {"meta format", [] { return Fmt(Fmt(u"%%.%df", 3), 2.0); }, u"2.000"},
    {"exponent and general", [] { return Fmt(u"%e %E %g %G %g %g", 12345.678, 0.00012, 0.0001, 1e20, 100000.0, 1e-5); },
     u"1.234568e+04 1.200000E-04 0.0001 1E+20 100000 1e-05"},
    {"float promoted", [] { return Fmt(u"%.2f", 1.25f); }, u"1.25"},
    {"precision on general", [] { return Fmt(u"%.3g %#g", 3.14159, 1.0); }, u"3.14 1.00000"},
    {"pointer", [] { return Fmt(u"%p", reinterpret_cast<void*>(0xABC)); }, u"0000000000000ABC"},
    {"bool and enum",
     [] {
         // An unscoped enum has to be taken as its integer value, just as true is taken as 1.
         enum E
         {
             kThree = 3
         };
         return Fmt(u"%d %d", true, kThree);
     },
     u"1 3"},
    {"char value as number", [] { return Fmt(u"%d", u'A'); }, u"65"},
    {"short size", [] { return Fmt(u"%hd %hu", 70000, -1); }, u"4464 65535"},
    {"extra arguments are ignored", [] { return Fmt(u"%d", 1, 2); }, u"1"},
    {"surrogate pair text", [] { return Fmt(u"<%s>", u"\U0001F600"); }, u"<\U0001F600>"},
};

TEST(FormatTest, ConversionsMatchTheTable)
{
    for (const FormatCase& c : kCases) {
        CString actual = c.format();
        // A failed row does not stop the loop, so one run reports each wrong conversion by name.
        EXPECT_EQ(std::u16string(actual.View()), std::u16string(c.expected)) << c.name;
    }
}

TEST(FormatTest, DecimalPointIgnoresTheProcessLocale)
{
    // Copied, because a later setlocale call may overwrite the string behind the returned pointer.
    std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // tools/install-deps.sh provides this decimal-comma locale.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    // Proves that the comma locale is really in force: snprintf must give "1,5", or the point in
    // the CString result would show nothing.
    char native[16];
    std::snprintf(native, sizeof(native), "%.1f", 1.5);
    CString s;
    s.Format(u"%.3f %g", 1.5, 0.25);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_STREQ(native, "1,5");
    EXPECT_EQ(s, u"1.500 0.25");
}

TEST(FormatTest, SpecialFloatingValues)
{
    CString s;
    s.Format(u"%f %f", std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(s, u"inf -inf");
}

struct BadCase
{
    const char* name;
    // The formatted text is dropped, as only the exception matters.
    std::function<void()> call;
};

TEST(FormatTest, WrongArgumentsThrowInsteadOfReadingGarbage)
{
    const BadCase cases[] = {
        {"double to %d", [] { Fmt(u"%d", 1.5); }},
        {"integer to %f", [] { Fmt(u"%f", 3); }},
        {"string to %d", [] { Fmt(u"%d", u"x"); }},
        {"integer to %s", [] { Fmt(u"%s", 5); }},
        {"missing argument", [] { Fmt(u"%d %d", 1); }},
        {"unknown conversion", [] { Fmt(u"%y", 1); }},
        {"%n refused",
         [] {
             // The pointer has the right type for %n, so the refusal is about the conversion
             // itself and not about a mismatch.
             int n = 0;
             Fmt(u"%n", &n);
         }},
        {"format ends in a conversion", [] { Fmt(u"abc%"); }},
        {"huge width", [] { Fmt(u"%999999999d", 1); }},
    };
    for (const BadCase& c : cases) {
        // Records that the handler ran; a call that returns normally would otherwise pass. An
        // exception of another type is not caught here and fails the test.
        bool thrown = false;
        try {
            c.call();
        } catch (CInvalidArgException* e) {
            TCHAR message[256];
            EXPECT_TRUE(e->GetErrorMessage(message, 256)) << c.name;
            EXPECT_NE(CString(message).Find(u"Bad format"), -1) << c.name;
            e->Delete();
            thrown = true;
        }
        EXPECT_TRUE(thrown) << c.name;
    }
}

TEST(FormatTest, FormatFromStringTableAndAppend)
{
    CString s;
    // An unsigned number selects the overload that takes a string table id and uses the text found
    // there as the format.
    s.Format(57344u);
    EXPECT_EQ(s, u"Quorvel");
    // AppendFormat keeps the text already there, while Format replaces it.
    s.AppendFormat(u" %d.%d", 1, 2);
    EXPECT_EQ(s, u"Quorvel 1.2");
    bool thrown = false;
    try {
        // No string is expected under id 1, and that has to surface as a CResourceException, not
        // as empty text.
        s.Format(UINT(1));
    } catch (CResourceException* e) {
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

} // namespace
