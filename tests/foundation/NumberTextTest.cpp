#include "foundation/NumberText.h"

#include "geodesy/TimeUtils.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Utf8(const CString& str)
{
    return AfxStringToUtf8(str);
}

std::string Printf(double dValue, int nDecimals)
{
    CString strFormat, strText;
    strFormat.Format(_T("%%.%df"), nDecimals);
    strText.Format(strFormat, dValue);
    return Utf8(strText);
}

// The composition the writers used before: three Format calls.
std::string PrintfTime(double dTime)
{
    FILETIME ft;
    UnixTimeToFileTime(dTime, ft);
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    CString strDateTime, strText;
    strDateTime.Format(_T("%04d-%02d-%02dT%02d:%02d:%02d"), st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                       st.wSecond);
    if (st.wMilliseconds != 0)
        strText.Format(_T("%s.%03dZ"), strDateTime, st.wMilliseconds);
    else
        strText.Format(_T("%sZ"), strDateTime);
    return Utf8(strText);
}

TEST(NumberText, FixedGivesFormatsDigitsOnHardValues)
{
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
            EXPECT_EQ(Utf8(CNumberText::Fixed(d, n)), Printf(d, n));
        }
    }
}

// The values a file holds: coordinates, elevations and temperatures in their ranges, and
// floats widened to double as elevations are.
TEST(NumberText, FixedGivesFormatsDigitsOnRandomValuesOfTheWriters)
{
    std::mt19937_64 random(20261215);
    std::uniform_real_distribution<double> latitude(-90.0, 90.0), longitude(-180.0, 180.0), elevation(-500.0, 9000.0),
        small(-60.0, 60.0);
    for (int i = 0; i < 20000; ++i) {
        const double lat = latitude(random), lon = longitude(random);
        const double ele = static_cast<float>(elevation(random));
        const double temperature = small(random);
        ASSERT_EQ(Utf8(CNumberText::Fixed(lat, 8)), Printf(lat, 8));
        ASSERT_EQ(Utf8(CNumberText::Fixed(lon, 8)), Printf(lon, 8));
        ASSERT_EQ(Utf8(CNumberText::Fixed(ele, 3)), Printf(ele, 3));
        ASSERT_EQ(Utf8(CNumberText::Fixed(temperature, 2)), Printf(temperature, 2));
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
    const Case kCases[] = {
        {0, 0, _T("%d")},        {7, 0, _T("%d")},       {-7, 0, _T("%d")},      {255, 0, _T("%d")},
        {INT_MAX, 0, _T("%d")},  {INT_MIN, 0, _T("%d")}, {5, 2, _T("%02d")},     {59, 2, _T("%02d")},
        {100, 2, _T("%02d")},    {7, 3, _T("%03d")},     {999, 3, _T("%03d")},   {-5, 4, _T("%04d")},
        {-12345, 4, _T("%04d")}, {1601, 4, _T("%04d")},  {30827, 4, _T("%04d")}, {0, 4, _T("%04d")},
    };
    for (const Case& c : kCases) {
        CString strExpected;
        strExpected.Format(c.format, static_cast<int>(c.value));
        EXPECT_EQ(Utf8(CNumberText::Int(c.value, c.width)), Utf8(strExpected)) << Utf8(CString(c.format));
    }
}

TEST(NumberText, ColorIsSixLowerCaseHexDigitsOfTheLowBytes)
{
    for (uint32_t dwColor : {0u, 0xFFu, 0x0000FFu, 0xF1F0F1u, 0xABCDEFu, 0xFF123456u, 0xFFFFFFFFu}) {
        CString strExpected;
        strExpected.Format(_T("%06x"), dwColor & 0xFFFFFFu);
        EXPECT_EQ(Utf8(CNumberText::Color(dwColor)), Utf8(strExpected));
    }
}

TEST(NumberText, UtcTimeGivesTheWritersForm)
{
    const double kTimes[] = {0.0,       0.25,         1.7e9,          1.7e9 + 0.999, 1.7e9 + 0.0004,
                             951782400, 4102444799.5, 253402300799.0, -1.0,          -11644473600.0};
    for (double dTime : kTimes) {
        SCOPED_TRACE(dTime);
        EXPECT_EQ(Utf8(CNumberText::UtcTime(dTime)), PrintfTime(dTime));
    }
    EXPECT_EQ(Utf8(CNumberText::UtcTime(1.7e9 + 0.25)), "2023-11-14T22:13:20.250Z");
    EXPECT_EQ(Utf8(CNumberText::UtcTime(1.7e9)), "2023-11-14T22:13:20Z");
}

// Before 1601 a FILETIME holds nothing; the GPX schema's years still start at 1.
TEST(NumberText, UtcTimeWritesEveryYearOfFourDigits)
{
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
        EXPECT_EQ(Utf8(CNumberText::UtcTime(c.dTime)), c.pszText) << c.dTime;
}

} // namespace
