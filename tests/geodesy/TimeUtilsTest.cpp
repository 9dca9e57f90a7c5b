/*
 * Checks the conversions between Unix time, held as seconds in a double, and the texts, calendar
 * fields and counters used by XML, EXIF, NMEA, receivers and Windows. Most tests run a table of
 * inputs with precomputed seconds, where kNoValue stands for a time that is missing or refused.
 * Results that depend on the time zone, the decimal symbol, the report presenter or a preference
 * are tested with that global state set for the test and put back afterwards.
 */
#include "geodesy/TimeUtils.h"

#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/Units.h"
#include "platform/win/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include "win/WinCrt.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// GoogleTest compares and prints std::string readably, so the wide texts are converted before they
// reach an assertion.
std::string U8(const CString& text)
{
    return AfxStringToUtf8(text);
}

// Counts the reports raised while it lives instead of showing them.
class ReportCounter
{
public:
    // The presenter captures this, so the object has to stay where it is until the destructor has
    // put the previous presenter back.
    ReportCounter()
    {
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            messages.push_back(U8(strMessage));
            return false;
        });
    }
    // Without this the global presenter would go on writing into a destroyed vector.
    ~ReportCounter() { SetErrorReportPresenter(m_previous); }

    // Adds up over the counter's whole life, so later checks in a test expect running totals.
    std::vector<std::string> messages;

private:
    ErrorReportPresenter m_previous;
};

class ScopedDecimalSymbol
{
public:
    // The old symbol is read in the initializer list, before the body replaces it.
    explicit ScopedDecimalSymbol(LPCTSTR pszSymbol) : m_old(GetDecimalSymbol()) { SetDecimalSymbol(pszSymbol); }
    ~ScopedDecimalSymbol() { SetDecimalSymbol(m_old); }

private:
    CString m_old;
};

// The texts are UTF-16 literals because some contain characters outside ASCII. The expected value
// is in Unix seconds.
struct TextCase
{
    const char16_t* text;
    double expected;
};

TEST(ParseXMLDateTime, ReadsDateTimesWithFractionsAndZones)
{
    // A zone offset is subtracted: 12:00 at +02:00 is 10:00 UTC, 1591012800 - 7200 = 1591005600. A
    // text without a zone counts as UTC here. Times before 1970 are valid and negative, so -1 is a
    // real result and no error; the accepted range runs from year 1 to 9999.
    const TextCase cases[] = {
        {u"2020-06-01T12:00:00Z", 1591012800},
        {u"2020-06-01T12:00:00+02:00", 1591005600},
        {u"2020-06-01T12:00:00-05:00", 1591030800},
        {u"2020-06-01T12:00:00.5Z", 1591012800.5},
        {u"2020-06-01T12:00:00", 1591012800},
        {u"2020-06-01T12:00:00.123456Z", 1591012800.123456},
        {u"2020-06-01T12:00:00,25Z", 1591012800.25},
        // The seconds stay whole beside their fraction.
        {u"2020-06-01T12:00:05.5Z", 1591012805.5},
        {u"2020-06-01T12:00:59.25+02:00", 1591005659.25},
        {u"2020-06-01T12:00:17,125", 1591012817.125},
        // Fields as std::atoi reads them: blanks and a sign before, a long run of digits.
        {u"2020- 6-+1T 1:-0:00Z", 1590973200},
        {u"2020-06-01T12:00:0000000000007Z", 1591012807},
        {u"1970-01-01T00:00:00Z", 0},
        {u"2020-06-01", kNoValue},
        {u"2020-13-01T12:00:00Z", kNoValue},
        {u"2020-02-30T12:00:00Z", kNoValue},
        {u"2020-06-01T24:00:00Z", kNoValue},
        {u"1969-12-31T23:59:59Z", -1},
        {u"0000-12-31T23:59:59Z", kNoValue},
        {u"0001-01-01T00:00:00Z", -62135596800},
        {u"9999-12-31T23:59:59Z", 253402300799},
        // Past the short ASCII form: a letter outside ASCII, and a text longer than 64.
        {u"2020-06-01T12:00:00.5\u00e9Z", 1591012800.5},
        {u"2020-06-01T12:00:00.25000000000000000000000000000000000000000000000000000001Z", 1591012800.25},
        {u"2020-06-01T12:00:00.250000000000000000000000000000000000000000000000000000+02:00", 1591005600.25},
    };
    // The comparison allows four units in the last place, about a microsecond for times of this
    // size. It also needs kNoValue to be an ordinary number, since NaN would not equal itself.
    for (const TextCase& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, ParseXMLDateTime(c.text)) << U8(c.text);
}

TEST(ParseXMLDateTime, ReportsATimeBeforeTheYear1OnlyOncePerScope)
{
    ReportCounter reports;
    // The text is well formed, but midnight at +01:00 is 23:00 UTC on the day before, which falls
    // ahead of year 1.
    EXPECT_EQ(kNoValue, ParseXMLDateTime(u"0001-01-01T00:00:00+01:00"));
    ASSERT_EQ(1u, reports.messages.size());
    // The report quotes the offending text.
    EXPECT_NE(std::string::npos, reports.messages[0].find("0001-01-01T00:00:00+01:00"));

    {
        // Three bad times within one scope add a single report, taking the total from 1 to 2.
        CTimeReportScope scope;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(kNoValue, ParseXMLDateTime(u"0001-01-01T00:30:00+01:00"));
    }
    EXPECT_EQ(2u, reports.messages.size());

    // Each operation reports its own first bad time.
    {
        CTimeReportScope scope;
        ParseXMLDateTime(u"0001-01-01T00:30:00+01:00");
    }
    EXPECT_EQ(3u, reports.messages.size());

    // The steps of one operation, each in a scope of its own, report once for the whole.
    {
        // The outermost scope decides. The inner ones end and begin again without allowing another
        // report.
        CTimeReportScope operation;
        for (int i = 0; i < 2; ++i) {
            CTimeReportScope step;
            ParseXMLDateTime(u"0001-01-01T00:30:00+01:00");
        }
    }
    EXPECT_EQ(4u, reports.messages.size());
}

TEST(ParseEXIFDateTime, ReadsUtcAndRejectsWhatIsNoDate)
{
    // Seconds are required, 29 February needs a leap year, and times before 1970 are refused,
    // unlike in the XML parser.
    struct Case
    {
        const char* text;
        double expected;
    } cases[] = {
        {"2019:07:04 18:30:00", 1562265000},
        {"2019:07:04 18:30", kNoValue},
        {"2019:02:29 18:30:00", kNoValue},
        {"1969:12:31 23:59:59", kNoValue},
    };
    for (const Case& c : cases) {
        // The longest text has 19 characters, so it fits with its terminator.
        char buffer[32];
        std::strcpy(buffer, c.text);
        EXPECT_DOUBLE_EQ(c.expected, ParseEXIFDateTime(buffer)) << c.text;
    }
}

TEST(FormatEXIFDateTime, WritesWhatTheParserReadsBack)
{
    // Exactly the 19 characters of the EXIF form plus the terminator.
    char buffer[20];
    // The fraction is cut off, not rounded: .75 still gives second 00.
    FormatEXIFDateTime(1562265000.75, buffer);
    EXPECT_STREQ("2019:07:04 18:30:00", buffer);
    EXPECT_DOUBLE_EQ(1562265000, ParseEXIFDateTime(buffer));
}

TEST(ParseNMEADateTime, ReadsTimeOfDayAndDate)
{
    // Both inputs are digits packed into numbers: 123519.5 is 12:35:19.5 and 230394 is 23 March
    // 1994. Leading zeros are lost, so 10159 means 1 January 2059. The two-digit year 59 belongs
    // to this century, while 60 gives no value.
    struct Case
    {
        double timeOfDay;
        int date;
        double expected;
    } cases[] = {
        {123519.5, 230394, 764426119.5},
        {123519.5, 10159, 2808650119.5},
        {123519.5, 10160, kNoValue},
        {123519.5, 320194, kNoValue},
        {kNoValue, 230394, kNoValue},
        // Times of day no receiver sends: refused, not turned into hours and minutes.
        {1e30, 230394, kNoValue},
        {-1e30, 230394, kNoValue},
        {-0.5, 230394, kNoValue},
        {240000, 230394, kNoValue},
        {std::numeric_limits<double>::quiet_NaN(), 230394, kNoValue},
        {std::numeric_limits<double>::infinity(), 230394, kNoValue},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, ParseNMEADateTime(c.timeOfDay, c.date)) << c.date;
}

TEST(ParseNMEADateTime, DateZeroIsTodayInUtc)
{
    // Unix days have 86400 seconds each, so rounding down to a multiple of that gives midnight
    // UTC.
    const double now = GetCurrentUnixTime();
    const double midnight = std::floor(now / 86400) * 86400;
    const double result = ParseNMEADateTime(0, 0);
    // Unless the day changed between the two calls.
    if (std::floor(GetCurrentUnixTime() / 86400) * 86400 == midnight) {
        EXPECT_DOUBLE_EQ(midnight, result);
    }
}

TEST(FormatNMEADateTime, WritesHundredthsAndCarriesTheirRounding)
{
    // Times are rounded to hundredths before being split into fields, so the carry can run
    // through: 01:59:59.999 becomes 020000.00 and not 015960.00.
    struct Case
    {
        double time;
        const char* date;
        const char* timeText;
    } cases[] = {
        {1797210123, "141226", "010203.00"},     {1797210123.5, "141226", "010203.50"},
        {1797210123.996, "141226", "010204.00"}, {1797213599.999, "141226", "020000.00"},
        {764426119.5, "230394", "123519.50"},    {kNoValue, "", ""},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that kNoValue empties both texts instead of leaving them
        // alone.
        CString strDate = u"old", strTime = u"old";
        FormatNMEADateTime(c.time, strDate, strTime);
        EXPECT_EQ(c.date, U8(strDate)) << c.time;
        EXPECT_EQ(c.timeText, U8(strTime)) << c.time;
    }
}

TEST(FormatNMEADateTime, WholeSecondsReadBackAsWholeSeconds)
{
    CString strDate, strTime;
    // The texts are turned back into plain numbers, the form in which ParseNMEADateTime takes its
    // arguments.
    FormatNMEADateTime(764426119, strDate, strTime);
    EXPECT_DOUBLE_EQ(764426119, ParseNMEADateTime(_wtof(strTime), _wtoi(strDate)));
}

TEST(FormatNMEADate, WritesTheLocalDate)
{
    // The zone is 13 hours ahead in December. FormatNMEADate follows local time, whereas
    // FormatNMEADateTime writes UTC.
    ScopedTimeZone zone("Pacific/Auckland");
    // 2026-12-13 20:00 UTC is already the 14th in New Zealand.
    EXPECT_EQ("141226", U8(FormatNMEADate(1797192000)));
    EXPECT_EQ("", U8(FormatNMEADate(kNoValue)));
}

TEST(ReceiverCounts, ConvertAndKeepTheirNoTimeValues)
{
    // Three counts mean "no time": 0 and the largest signed and unsigned 32-bit values. In the
    // other direction 0xFFFFFFFF is written.
    EXPECT_EQ(kNoValue, GarminTimeToUnixTime(0));
    EXPECT_EQ(kNoValue, GarminTimeToUnixTime(0x7FFFFFFFu));
    EXPECT_EQ(kNoValue, GarminTimeToUnixTime(0xFFFFFFFFu));
    // The count starts at 631065600, which is 31 December 1989 00:00 UTC, so 1 is one second
    // later.
    EXPECT_DOUBLE_EQ(631065601, GarminTimeToUnixTime(1));
    EXPECT_EQ(0xFFFFFFFFu, UnixTimeToGarminTime(kNoValue));
    // Fractions are dropped, so .9 does not move the count on to 2.
    EXPECT_EQ(1u, UnixTimeToGarminTime(631065601.9));
    EXPECT_DOUBLE_EQ(946684800, Seconds2000ToUnixTime(0));
    EXPECT_EQ(0, UnixTimeToSeconds2000(946684800.9));
    // The count from 2000 is signed, and -1 is an ordinary time one second before its start.
    EXPECT_EQ(-1, UnixTimeToSeconds2000(946684799));
}

TEST(JulianDay, ConvertsInUtc)
{
    // Julian days are counted in local time, so the zone has to be fixed for the numbers to hold.
    ScopedTimeZone zone("UTC");
    // Starting at -1 proves that a resulting 0 was really written.
    int nDay = -1, nMilliseconds = -1;
    UnixTimeToJulianDay(0, nDay, nMilliseconds);
    // 2440588 is the day number of 1 January 1970.
    EXPECT_EQ(2440588, nDay);
    EXPECT_EQ(0, nMilliseconds);
    EXPECT_DOUBLE_EQ(0.5, JulianDayToUnixTime(2440588, 500));

    UnixTimeToJulianDay(kNoValue, nDay, nMilliseconds);
    EXPECT_EQ(0, nDay);
    EXPECT_EQ(0, nMilliseconds);
}

TEST(JulianDay, CountsLocalDaysAndReadsThemBack)
{
    ScopedTimeZone zone("Europe/Berlin");
    // 2020-06-01 23:30 UTC is 01:30 on 2 June in Berlin.
    const double time = 1591054200.25;
    int nDay = 0, nMilliseconds = 0;
    UnixTimeToJulianDay(time, nDay, nMilliseconds);
    // 2 June 2020 is 18415 days after 1 January 1970. In UTC it would still be day 18414.
    EXPECT_EQ(2440588 + 18415, nDay);
    // 01:30 is 5400 seconds after local midnight, in milliseconds plus the 250 of the fraction.
    EXPECT_EQ(5400250, nMilliseconds);
    EXPECT_DOUBLE_EQ(time, JulianDayToUnixTime(nDay, static_cast<uint32_t>(nMilliseconds)));
}

TEST(FileTime, ConvertsAndRejectsTimesBefore1970)
{
    FILETIME ft;
    UnixTimeToFileTime(0, ft);
    // A FILETIME counts steps of 100 ns from 1601. This is its value at the start of 1970, put
    // together from the two 32-bit halves.
    EXPECT_EQ(116444736000000000ull, (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    UnixTimeToFileTime(1591012800.25, ft);
    EXPECT_DOUBLE_EQ(1591012800.25, FileTimeToUnixTime(ft));
    // A time before 1970 doesn't survive the round trip and comes back as kNoValue.
    UnixTimeToFileTime(-1, ft);
    EXPECT_EQ(kNoValue, FileTimeToUnixTime(ft));

    // Calendar fields have no such limit: 23:00 on the last day of 1969 is one hour before zero,
    // -3600.
    SYSTEMTIME st{};
    st.wYear = 1969;
    st.wMonth = 12;
    st.wDay = 31;
    st.wHour = 23;
    EXPECT_DOUBLE_EQ(-3600, SystemTimeToUnixTime(st));
}

// Fields not passed in stay 0. The zone rules below rely on this, as day of week 0 is Sunday.
SYSTEMTIME Calendar(int y, int mo, int d, int h, int mi)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(mo);
    st.wDay = static_cast<WORD>(d);
    st.wHour = static_cast<WORD>(h);
    st.wMinute = static_cast<WORD>(mi);
    return st;
}

TEST(LocalSystemTimeToUTC, PlacesLocalTimesAroundTheChangesOfTheZone)
{
    // Central European time: UTC+1, daylight UTC+2 from the last Sunday of March at 02:00
    // to the last Sunday of October at 03:00.
    TIME_ZONE_INFORMATION tzi{};
    // Biases are minutes to add to local time to get UTC, so zones east of Greenwich have negative
    // ones.
    tzi.Bias = -60;
    // Added to Bias during daylight time, which makes -120 minutes in all.
    tzi.DaylightBias = -60;
    // Year 0 marks a rule that repeats yearly, and day 5 then means the last such weekday of the
    // month.
    tzi.DaylightDate = Calendar(0, 3, 5, 2, 0);
    tzi.StandardDate = Calendar(0, 10, 5, 3, 0);

    // 14:00 in June and 13:00 in January both lie at 12:00 UTC. On both changeover days 02:30 is
    // taken with the daylight offset of two hours and gives 00:30 UTC, even in March, when that
    // hour doesn't exist on the clock.
    struct Case
    {
        SYSTEMTIME local;
        double expectedUtc;
    } cases[] = {
        {Calendar(2020, 6, 1, 14, 0), 1591012800},
        {Calendar(2020, 1, 15, 13, 0), 1579089600},
        {Calendar(2020, 10, 25, 2, 30), 1603585800}, // the repeated hour is daylight time
        {Calendar(2020, 3, 29, 2, 30), 1585441800},  // the skipped hour
    };
    for (const Case& c : cases) {
        SYSTEMTIME utc{};
        ASSERT_TRUE(LocalSystemTimeToUTC(&tzi, c.local, utc)) << c.local.wMonth;
        FILETIME ft;
        // Windows itself turns the calendar fields into a count here, so the result can be
        // compared in Unix seconds.
        SystemTimeToFileTime(&utc, &ft);
        EXPECT_DOUBLE_EQ(c.expectedUtc, FileTimeToUnixTime(ft)) << c.local.wMonth;
    }
}

TEST(LocalSystemTimeToUTC, WithoutAZoneIsAFailedCheck)
{
    // Catches the report that the failed check raises before its exception, so that it is counted
    // and not shown.
    ReportCounter reports;
    SYSTEMTIME utc{};
    try {
        LocalSystemTimeToUTC(nullptr, Calendar(2020, 6, 1, 14, 0), utc);
        ADD_FAILURE() << "no internal error";
    } catch (CInternalErrorException* e) {
        // The exception is thrown as a pointer, and whoever catches it has to release it through
        // Delete.
        e->Delete();
    }
    EXPECT_EQ(1u, reports.messages.size());
}

TEST(ParseDateTimeText, ReadsLocaleAndIsoTextsWithAndWithoutZones)
{
    ScopedTimeZone zone("Europe/Berlin");
    // Slashes put the month first and dots the day. A large bare number is taken as Unix seconds,
    // while a short one such as 12345 is refused. The offset may also be written with the Unicode
    // minus sign U+2212.
    const TextCase cases[] = {
        {u"2020-06-01T12:00:00Z", 1591012800},
        {u"2020-06-01T12:00:00+02:00", 1591005600},
        {u"2020-06-01T12:00:00-05:30", 1591032600},
        {u"2020-06-01T12:00:00.5Z", 1591012800.5},
        {u"2020-06-01T12:00:00\u221205:00", 1591030800},
        // Without a zone the text is local time.
        {u"2020-06-01T12:00:00", 1591005600},
        {u"2020-06-01 12:00:00", 1591005600},
        {u"06/01/2020 14:00:00", 1591012800},
        {u"06/01/2020 2:00:00.25 PM", 1591012800.25},
        {u"14.12.2026 12:00:00", 1797246000},
        {u"1600000000", 1600000000},
        {u"1600000000.5", 1600000000.5},
        {u"", kNoValue},
        {u"yesterday", kNoValue},
        {u"12345", kNoValue},
    };
    for (const TextCase& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, ParseDateTimeText(c.text)) << U8(c.text);
}

TEST(FormatDateTime, WritesLocalDateAndTimeWithCarriedFractions)
{
    ScopedTimeZone zone("Europe/Berlin");
    ScopedDecimalSymbol symbol(u".");
    // The fraction is rounded to the requested decimals and carried: .96 with one decimal turns
    // 14:00:00 into 14:00:01.0, and 59.999 seconds move on to the next minute. Without seconds the
    // decimals have no effect.
    struct Case
    {
        double time;
        bool timeOnly;
        bool withSeconds;
        int decimals;
        const char* expected;
    } cases[] = {
        {1591012800.25, false, true, 0, "06/01/2020 14:00:00"},
        {1591012800.25, false, false, 2, "06/01/2020 14:00"},
        {1591012800.25, false, true, 2, "06/01/2020 14:00:00.25"},
        {1591012800.25, true, true, 3, "14:00:00.250"},
        {1591012800.96, false, true, 1, "06/01/2020 14:00:01.0"},
        {1591012859.999, false, true, 2, "06/01/2020 14:01:00.00"},
        {kNoValue, false, true, 2, ""},
    };
    for (const Case& c : cases) {
        CString strOut = u"old";
        FormatDateTime(strOut, c.time, 0, c.timeOnly, c.withSeconds, c.decimals);
        EXPECT_EQ(c.expected, U8(strOut)) << c.time << " " << c.decimals;
    }
}

TEST(FormatDateTime, TakesThePrecisionPreferenceAndTheDecimalSymbol)
{
    ScopedTimeZone zone("UTC");
    ScopedDecimalSymbol symbol(u",");
    // The preference is global, so its value is kept and written back before the check, whatever
    // the outcome.
    const int nOld = GetSettingInt(_T("Precision"), _T("Timestamp"), 0);
    SetSettingInt(_T("Precision"), _T("Timestamp"), 2);
    CString strOut;
    // A precision of -1 means the value comes from the preference, here two decimals.
    FormatDateTime(strOut, 1591012800.25, true, -1);
    SetSettingInt(_T("Precision"), _T("Timestamp"), nOld);
    EXPECT_EQ("06/01/2020 12:00:00,25", U8(strOut));
}

TEST(FormatDateTime, PutsTheFractionBeforeADesignator)
{
    // The fraction belongs to the seconds, so it goes in front of " PM". Without a designator it
    // ends the text.
    EXPECT_EQ("2:00:00,25 PM", U8(InsertSecondFraction(u"2:00:00 PM", u",25")));
    EXPECT_EQ("14:00:00.25", U8(InsertSecondFraction(u"14:00:00", u".25")));
}

TEST(FormatUTCDateTimeAndDate, WriteUtcAndTheLocalDay)
{
    ScopedTimeZone zone("Pacific/Auckland");
    CString strOut = u"old";
    // UTC is written regardless of the zone, while FormatDate below gives the local day, already
    // the 14th for the same moment.
    FormatUTCDateTime(strOut, 1797192000);
    EXPECT_EQ("12/13/2026 20:00:00", U8(strOut));
    FormatDate(strOut, 1797192000);
    EXPECT_EQ("12/14/2026", U8(strOut));
    FormatDate(strOut, kNoValue);
    EXPECT_EQ("", U8(strOut));
}

} // namespace
