/*
 * Checks the number formatting of CNumberText against two kinds of reference. Fixed, Int and Color
 * must give the same characters as CString::Format, so those tests format each value both ways and
 * compare. UtcTime is compared with written-out dates, and is also sent through ParseXMLDateTime
 * and back to show that a stored time does not drift. Many of the values sit at rounding ties,
 * carries, sign changes and the ends of ranges.
 */
#include "foundation/NumberText.h"

#include "common/Utf8Text.h"
#include "geodesy/TimeUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Printf(double dValue, int nDecimals)
{
    CString strFormat, strText;
    // The format is itself formatted: "%%" leaves one percent sign, so 8 decimals give "%.8f".
    strFormat.Format(_T("%%.%df"), nDecimals);
    strText.Format(strFormat, dValue);
    return U8(strText);
}

TEST(NumberText, FixedGivesFormatsDigitsOnHardValues)
{
    // 0.125 and 2.5 are exact in binary and so are true ties at two and at no decimals. 1.005 is
    // stored slightly below its written value and 0.005 slightly above, so rounding has to follow
    // the stored number. 4503599627370495.5 is 2^52 - 0.5, where a double can still just hold a
    // half.
    const double kValues[] = {0.0,
                              -0.0,
                              0.5,
                              1.5,
                              2.5,
                              -2.5,
                              0.125,
                              0.375,
                              1.0625,
                              0.005,
                              0.015,
                              1.005,
                              12.3456,
                              3.14159,
                              -0.000000004,
                              -0.000000005,
                              0.000000005,
                              89.999999995,
                              -179.999999995,
                              180.0,
                              -90.0,
                              47.123456789,
                              -122.987654321,
                              1e25,
                              9.99e24,
                              1e-300,
                              DBL_MIN,
                              DBL_MAX,
                              -DBL_MAX,
                              4503599627370495.5,
                              9007199254740993.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN(),
                              -std::numeric_limits<double>::quiet_NaN()};
    for (double d : kValues) {
        for (int n : {0, 1, 2, 3, 6, 8, 17, 20}) {
            SCOPED_TRACE(Printf(d, 17) + " with " + std::to_string(n) + " decimals");
            EXPECT_EQ(U8(CNumberText::Fixed(d, n)), Printf(d, n));
        }
    }
}

// The values a file holds: coordinates, elevations and temperatures in their ranges, and
// floats widened to double as elevations are.
TEST(NumberText, FixedGivesFormatsDigitsOnRandomValuesOfTheWriters)
{
    // The fixed seed gives the same sequence of random numbers on each run, so a failure can be
    // repeated.
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> latitude(-90.0, 90.0), longitude(-180.0, 180.0), elevation(-500.0, 9000.0),
        small(-60.0, 60.0);
    for (int i = 0; i < 20000; ++i) {
        const double lat = latitude(random), lon = longitude(random);
        const double ele = static_cast<float>(elevation(random));
        const double temperature = small(random);
        // ASSERT ends the test at the first difference instead of reporting up to 80,000 of them.
        ASSERT_EQ(U8(CNumberText::Fixed(lat, 8)), Printf(lat, 8));
        ASSERT_EQ(U8(CNumberText::Fixed(lon, 8)), Printf(lon, 8));
        ASSERT_EQ(U8(CNumberText::Fixed(ele, 3)), Printf(ele, 3));
        ASSERT_EQ(U8(CNumberText::Fixed(temperature, 2)), Printf(temperature, 2));
    }
}

TEST(NumberText, IntGivesFormatsDigits)
{
    struct Case
    {
        int64_t value;
        int width;
        const TCHAR* format;
    };
    // The width counts the sign, as "%04d" does, so -5 becomes "-005". A number longer than its
    // width, such as -12345, is written in full.
    const Case kCases[] = {
        {0, 0, _T("%d")},        {7, 0, _T("%d")},       {-7, 0, _T("%d")},      {255, 0, _T("%d")},
        {INT_MAX, 0, _T("%d")},  {INT_MIN, 0, _T("%d")}, {5, 2, _T("%02d")},     {59, 2, _T("%02d")},
        {100, 2, _T("%02d")},    {7, 3, _T("%03d")},     {999, 3, _T("%03d")},   {-5, 4, _T("%04d")},
        {-12345, 4, _T("%04d")}, {1601, 4, _T("%04d")},  {30827, 4, _T("%04d")}, {0, 4, _T("%04d")},
    };
    for (const Case& c : kCases) {
        CString strExpected;
        // "%d" reads an int, so the values in the table must stay within the range of int.
        strExpected.Format(c.format, static_cast<int>(c.value));
        EXPECT_EQ(U8(CNumberText::Int(c.value, c.width)), U8(strExpected)) << U8(CString(c.format));
    }
}

TEST(NumberText, ColorIsSixLowerCaseHexDigitsOfTheLowBytes)
{
    for (uint32_t dwColor : {0u, 0xFFu, 0x0000FFu, 0xF1F0F1u, 0xABCDEFu, 0xFF123456u, 0xFFFFFFFFu}) {
        CString strExpected;
        // The mask drops the top byte: 0xFF123456 gives "123456".
        strExpected.Format(_T("%06x"), dwColor & 0xFFFFFFu);
        EXPECT_EQ(U8(CNumberText::Color(dwColor)), U8(strExpected));
    }
}

TEST(NumberText, UtcTimeRoundsToTheNearestMillisecondWithItsCarries)
{
    // Zero milliseconds are written without a fraction, so 0.0004 vanishes while 0.0006 becomes
    // .001. At 0.9996 the rounding reaches 1000 milliseconds and carries into the second, and just
    // before midnight into the date. The last two rows would pass the final millisecond of year
    // 9999 and are held there, which keeps the year at four digits.
    const struct
    {
        double dTime;
        const char* pszText;
    } kCases[] = {
        {0.0, "1970-01-01T00:00:00Z"},
        {1.7e9, "2023-11-14T22:13:20Z"},
        {1.7e9 + 0.25, "2023-11-14T22:13:20.250Z"},
        {1.7e9 + 0.999, "2023-11-14T22:13:20.999Z"},
        {1.7e9 + 0.0004, "2023-11-14T22:13:20Z"},
        {1.7e9 + 0.0006, "2023-11-14T22:13:20.001Z"},
        {1.7e9 + 0.9996, "2023-11-14T22:13:21Z"},
        {1699919999.9996, "2023-11-14T00:00:00Z"},
        {946684799.9997, "2000-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {4102444799.5, "2099-12-31T23:59:59.500Z"},
        {-1.0, "1969-12-31T23:59:59Z"},
        {-0.0004, "1970-01-01T00:00:00Z"},
        {-0.0006, "1969-12-31T23:59:59.999Z"},
        {-11644473600.0, "1601-01-01T00:00:00Z"},
        {253402300799.9999, "9999-12-31T23:59:59.999Z"},
        {1e25, "9999-12-31T23:59:59.999Z"},
    };
    // 17 digits identify a double exactly; the stream's usual six would print several of these
    // times alike.
    for (const auto& c : kCases)
        EXPECT_EQ(U8(CNumberText::UtcTime(c.dTime)), c.pszText) << std::setprecision(17) << c.dTime;
}

// A time read from a file is written back as it was, save after save.
TEST(NumberText, UtcTimeWritesEveryMillisecondBackAsItWasRead)
{
    // Seven seconds with 1000 millisecond values each. Even in year 9999 neighbouring doubles lie
    // only about 0.00003 seconds apart, far less than half a millisecond, so each millisecond can
    // survive as a double.
    const char* const kSeconds[] = {"1970-01-01T00:00:00", "2011-06-30T06:00:05", "2023-12-31T23:59:59",
                                    "2099-02-28T12:34:56", "1900-07-04T01:02:03", "0001-01-01T00:00:00",
                                    "9999-12-31T23:59:59"};
    int nChanged = 0;
    for (const char* pszSeconds : kSeconds) {
        for (int nMilliseconds = 0; nMilliseconds < 1000; ++nMilliseconds) {
            char szText[40];
            // UtcTime leaves out a zero fraction, so a text with ".000" would not come back the
            // same.
            if (nMilliseconds == 0)
                std::snprintf(szText, sizeof szText, "%sZ", pszSeconds);
            else
                std::snprintf(szText, sizeof szText, "%s.%03dZ", pszSeconds, nMilliseconds);
            const std::string first = U8(CNumberText::UtcTime(ParseXMLDateTime(CString(szText))));
            // Starts from the text just written, as a second save would, and so shows an error
            // that builds up.
            const std::string second = U8(CNumberText::UtcTime(ParseXMLDateTime(AfxUtf8ToString(first))));
            if (first != szText || second != szText) {
                ++nChanged;
                ADD_FAILURE() << szText << " became " << first << ", then " << second;
            }
        }
    }
    EXPECT_EQ(nChanged, 0);
}

// Before 1601 a FILETIME holds nothing; the GPX schema's years still start at 1.
TEST(NumberText, UtcTimeWritesEveryYearOfFourDigits)
{
    // -0.75 lies a quarter of a second after 23:59:59, so the fraction counts up from the earlier
    // second. -11644473601 is one second before the FILETIME era. 59 days after 1 January of year
    // 1 is 1 March, since January and February have 31 and 28 days in that year.
    const struct
    {
        double dTime;
        const char* pszText;
    } kCases[] = {
        {-0.75, "1969-12-31T23:59:59.250Z"},          {-2208988800.0, "1900-01-01T00:00:00Z"},
        {-11644473601.0, "1600-12-31T23:59:59Z"},     {-12219292800.0, "1582-10-15T00:00:00Z"},
        {-62135596800.0, "0001-01-01T00:00:00Z"},     {-62135596800.0 + 86400.0 * 59, "0001-03-01T00:00:00Z"},
        {253402300799.5, "9999-12-31T23:59:59.500Z"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(U8(CNumberText::UtcTime(c.dTime)), c.pszText) << c.dTime;
}

} // namespace
