/*
 * Pins down the results of the Windows-style system calls: scaled division, system message texts,
 * locale data, date and time pictures, key state and random numbers. Small helpers call the
 * buffer-filling functions and return strings, so the tests can compare whole texts. Sizes follow
 * the Windows convention: GetLocaleInfoW and the date and time calls count the terminator in their
 * result, while FormatMessageW leaves it out. The expected locale texts hold for the "C" locale.
 */
#include "win/WinError.h"
#include "win/WinLocalePictureInternal.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(MulDivTest, RoundsHalfAwayFromZeroAndRefusesZero)
{
    struct Case
    {
        int number, numerator, denominator, expected;
    };
    // Halves move away from zero: 3 * 1 / 2 = 1.5 gives 2, 7 / -2 = -3.5 gives -4 and 10 * 72 / 96
    // = 7.5 gives 8. INT_MAX * 2 / 2 only works with a product wider than int. A zero denominator
    // or a result that does not fit gives -1, which is also the proper answer for -1 * 1 / 2.
    const Case cases[] = {
        {1, 1, 2, 1},        {-1, 1, 2, -1},           {3, 1, 2, 2},     {4, 1, 3, 1},
        {5, 1, 3, 2},        {-5, 1, 3, -2},           {7, 1, -2, -4},   {-7, -1, -2, -4},
        {10, 72, 96, 8},     {-10, 72, 96, -8},        {11, 96, 72, 15}, {INT_MAX, 2, 2, INT_MAX},
        {INT_MAX, 2, 1, -1}, {INT_MIN, 1, 1, INT_MIN}, {1, 1, 0, -1},    {0, 5, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected)
            << c.number << " * " << c.numerator << " / " << c.denominator;
}

// Returns the system's text for a code, or an empty string when FormatMessageW fails, since the
// length is then 0. The flag to ignore inserts leaves placeholders such as %1 in the text, as no
// arguments are passed.
std::u16string SystemText(DWORD code)
{
    TCHAR buffer[512];
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                        buffer, 512, nullptr);
    return std::u16string(buffer, length);
}

TEST(FormatMessageTest, KnownCodesHaveOneLineEndingInCrLf)
{
    const DWORD codes[] = {
        ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION,    ERROR_DISK_FULL,
        WAIT_TIMEOUT,  ERROR_TIMEOUT,        ERROR_NOT_FOUND,     static_cast<DWORD>(E_FAIL), 0x800C0004u,
        0x800C0006u,   0x800C0019u};
    // A set keeps equal texts once, so its final size shows whether two codes share a message;
    // WAIT_TIMEOUT and ERROR_TIMEOUT, for instance, must differ.
    std::set<std::u16string> texts;
    for (DWORD code : codes) {
        SCOPED_TRACE(code);
        const std::u16string text = SystemText(code);
        // Rejects a message made of the line ending alone, and makes sure the substr below starts
        // within the text.
        ASSERT_GT(text.size(), 2u);
        EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
        // The first carriage return must be the one at the end, so the message has no inner line
        // break.
        EXPECT_EQ(text.find(u'\r'), text.size() - 2);
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes)) << "each code has its own text";
    // Access denied is Win32 code 5, wrapped as 0x80070005; both forms must lead to the same
    // message.
    EXPECT_EQ(SystemText(static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))), SystemText(ERROR_ACCESS_DENIED));
}

TEST(FormatMessageTest, UnknownCodesAndShortBuffersGiveNothing)
{
    // The known content shows afterwards that a failed lookup wrote nothing into the buffer.
    TCHAR buffer[512] = u"untouched";
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x1234567u, 0, buffer, 512, nullptr), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND));
    EXPECT_EQ(std::u16string(buffer), u"untouched");

    const std::u16string text = SystemText(ERROR_FILE_NOT_FOUND);
    // The smallest buffer that works holds the text and its terminator. One character less is
    // refused, and the successful call returns the length without the terminator.
    const DWORD exact = static_cast<DWORD>(text.size()) + 1;
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, exact - 1, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, exact, nullptr),
              exact - 1);

    // With the allocate flag the buffer argument is really the address of a pointer, hence the
    // cast. The caller owns the block and releases it with LocalFree, which returns null on
    // success.
    LPTSTR allocated = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
                                        ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPTSTR>(&allocated), 0, nullptr);
    ASSERT_NE(allocated, nullptr);
    EXPECT_EQ(std::u16string(allocated, length), text);
    EXPECT_EQ(LocalFree(allocated), nullptr);
}

// Takes the terminator off the returned count. The word "failed" stands for a result of 0, so a
// refused query can't pass for an answer.
std::u16string LocaleInfo(LCTYPE type)
{
    TCHAR buffer[80];
    const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 80);
    return written > 0 ? std::u16string(buffer, written - 1) : u"failed";
}

// The tests run in the "C" locale, which answers as Windows' invariant locale.
TEST(LocaleInfoTest, CLocaleAnswersAsTheInvariantLocale)
{
    EXPECT_EQ(LocaleInfo(LOCALE_SDECIMAL), u".");
    EXPECT_EQ(LocaleInfo(LOCALE_STHOUSAND), u",");
    EXPECT_EQ(LocaleInfo(LOCALE_SSHORTDATE), u"MM/dd/yyyy");
    EXPECT_EQ(LocaleInfo(LOCALE_STIMEFORMAT), u"HH:mm:ss");
    EXPECT_EQ(LocaleInfo(LOCALE_S1159), u"AM");
    EXPECT_EQ(LocaleInfo(LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), u".");

    // A size of 0 asks for the space needed: ten characters of MM/dd/yyyy and the terminator make
    // 11.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, nullptr, 0), 11);
    TCHAR small[4];
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, small, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // An unknown type is reported as such, although this buffer is just as small as in the call
    // before.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0xFFFFu, small, 4), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

TEST(LocaleInfoTest, QtFormatsBecomeWindowsPictures)
{
    struct Case
    {
        const char16_t* qt;
        const char16_t* windows;
    };
    // The zone letter t and the milliseconds go, together with the blank or point before them.
    // Either spelling of the AM/PM marker becomes tt, wherever it stands, and decides whether h
    // stays a 12-hour field. Quoted text and the Korean unit signs pass through unchanged.
    const Case cases[] = {
        {u"M/d/yy", u"M/d/yy"},
        {u"dddd, d. MMMM yyyy", u"dddd, d. MMMM yyyy"},
        {u"HH:mm:ss t", u"HH:mm:ss"},
        {u"h:mm:ss AP t", u"h:mm:ss tt"},
        {u"h:mm", u"H:mm"}, // without a marker Qt's "h" counts 24 hours
        {u"hh:mm:ss.zzz", u"HH:mm:ss"},
        {u"AP h:mm", u"tt h:mm"},
        {u"h:mm ap", u"h:mm tt"},
        {u"H 'h' mm", u"H 'h' mm"},
        {u"AP h\uC2DC m\uBD84 s\uCD08 t", u"tt h\uC2DC m\uBD84 s\uCD08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AfxWindowsPictureOfQtFormat(c.qt), c.windows);
}

// The common sample, 5 March 2021, 14:05:09. Its one-digit day, month, minute and second show
// whether a picture pads with zeros, and its afternoon hour tells 12-hour from 24-hour fields.
SYSTEMTIME Friday()
{
    SYSTEMTIME st = {};
    st.wYear = 2021;
    st.wMonth = 3;
    st.wDay = 5;
    st.wDayOfWeek = 3; // wrong on purpose: the day of the week comes from the date
    st.wHour = 14;
    st.wMinute = 5;
    st.wSecond = 9;
    return st;
}

std::u16string DateText(const char16_t* picture, DWORD flags = 0)
{
    const SYSTEMTIME st = Friday();
    TCHAR buffer[80];
    const int written = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &st, picture, buffer, 80);
    return written > 0 ? std::u16string(buffer, written - 1) : u"failed";
}

// Formats the sample's time. The hour can be replaced to reach cases such as midnight, and
// "failed" marks a refused call.
std::u16string TimeText(const char16_t* picture, DWORD flags = 0, int hour = 14)
{
    SYSTEMTIME st = Friday();
    st.wHour = static_cast<WORD>(hour);
    TCHAR buffer[80];
    const int written = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &st, picture, buffer, 80);
    return written > 0 ? std::u16string(buffer, written - 1) : u"failed";
}

TEST(DateTimeFormatTest, PicturesShowTheirFields)
{
    // Letter counts choose the form: d gives 5, dd 05, ddd Fri and dddd Friday. Quoted words are
    // copied as they stand, and a doubled quote gives one apostrophe, so ''yy shows '21.
    EXPECT_EQ(DateText(u"dd/MM/yyyy"), u"05/03/2021");
    EXPECT_EQ(DateText(u"d/M/yy"), u"5/3/21");
    EXPECT_EQ(DateText(u"dddd, MMMM d, yyyy"), u"Friday, March 5, 2021");
    EXPECT_EQ(DateText(u"ddd MMM"), u"Fri Mar");
    EXPECT_EQ(DateText(u"'day' d 'of' M, ''yy"), u"day 5 of 3, '21");
    EXPECT_EQ(DateText(nullptr, DATE_SHORTDATE), u"03/05/2021");

    // Hour 14 shows as 02 on the 12-hour clock and hour 0 as 12. A single t gives just the first
    // letter of the marker.
    EXPECT_EQ(TimeText(u"hh:mm:ss tt"), u"02:05:09 PM");
    EXPECT_EQ(TimeText(u"h:mm t", 0, 0), u"12:05 A");
    EXPECT_EQ(TimeText(u"H:mm"), u"14:05");
    // A flag that removes a field removes its separator too: without seconds no colon is left
    // behind, and without the marker no blank, whether it stood first or last.
    EXPECT_EQ(TimeText(u"h:mm:ss tt", TIME_NOSECONDS), u"2:05 PM");
    EXPECT_EQ(TimeText(u"h:mm:ss tt", TIME_NOTIMEMARKER), u"2:05:09");
    EXPECT_EQ(TimeText(u"tt h:mm:ss", TIME_NOTIMEMARKER), u"2:05:09");
    EXPECT_EQ(TimeText(u"h:mm:ss tt", TIME_FORCE24HOURFORMAT), u"14:05:09");
    EXPECT_EQ(TimeText(u"h:mm:ss tt", TIME_NOMINUTESORSECONDS), u"2 PM");
    EXPECT_EQ(TimeText(nullptr), u"14:05:09");
    EXPECT_EQ(TimeText(nullptr, TIME_NOSECONDS), u"14:05");
}

TEST(DateTimeFormatTest, InvalidRecordsAndShortBuffersAreRefused)
{
    // The day of 32 and the hour of 24 lie just past their ranges, so the whole record is refused
    // rather than carried over into the next month or day.
    SYSTEMTIME st = Friday();
    st.wDay = 32;
    TCHAR buffer[80];
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 80), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    st = Friday();
    st.wHour = 24;
    EXPECT_EQ(GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buffer, 80), 0);
    st = Friday();
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, nullptr, 0), 11);
    // Ten characters would hold the date but not its terminator.
    EXPECT_EQ(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 10), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

TEST(KeyStateTest, KeysReadAsUpWithoutAKeyboard)
{
    // Bit 0x8000 tells that a key is down; the other bits are left out of the check. The cast
    // gives the list a single element type.
    for (int key : {VK_SHIFT, VK_CONTROL, VK_MENU, int('A')})
        EXPECT_EQ(GetKeyState(key) & 0x8000, 0) << key;
}

TEST(RandomTest, EachThreadDrawsItsOwnFullWidthSequence)
{
    // Both threads fill 1000 values. If they started from the same state the sequences would
    // repeat and the set would hold fewer than 2000; a chance collision among 64-bit values is
    // negligible.
    std::vector<uint64_t> mine(1000), other(1000);
    for (uint64_t& value : mine)
        value = AfxRandom64();
    std::thread([&] {
        for (uint64_t& value : other)
            value = AfxRandom64();
    }).join();
    std::set<uint64_t> distinct(mine.begin(), mine.end());
    distinct.insert(other.begin(), other.end());
    EXPECT_EQ(distinct.size(), 2000u);
    // Some value above 2^63 must occur, which shows that the top bit is in use.
    EXPECT_GT(*distinct.rbegin(), 1ull << 63);

    int highest = 0;
    for (int i = 0; i < 1000; ++i) {
        const int value = AfxRandom15();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 32767);
        highest = std::max(highest, value);
    }
    // Passing 16383, half of the range up to 32767, needs the highest of the 15 bits.
    EXPECT_GT(highest, 16383);
}

} // namespace
