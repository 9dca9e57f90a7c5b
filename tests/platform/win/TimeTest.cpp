/*
 * Tests the conversions between tick counts, calendar fields and local time, and the clocks that
 * feed them. Instants are written as calendar fields and results compared as text with the weekday
 * included, so one comparison covers a whole record. Zone tests set the process zone through a
 * scoped object, which affects the whole process until the scope ends. A null zone pointer means
 * that process zone, whereas a zone record passed in brings its own daylight saving rule.
 */
#include "platform/win/ScopedTimeZone.h"

#include "win/WinError.h"
#include "win/WinSync.h"
#include "win/WinTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Builds a record without checking it, so tests can also pass impossible dates. The day of the
// week stays 0, which means the conversions must not rely on it.
SYSTEMTIME MakeTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0)
{
    SYSTEMTIME st = {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(ms);
    return st;
}

// Every field, the day of the week last, so a failure shows the whole record.
std::string Show(const SYSTEMTIME& st)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u dow%u", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond, st.wMilliseconds, st.wDayOfWeek);
    return text;
}

// Joins the two halves into one count of 100 ns units. The high half is widened before the shift,
// as shifting a 32-bit value by 32 is undefined.
uint64_t Ticks(const FILETIME& ft)
{
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

// Reverses Ticks. The low half comes first in a FILETIME, so the order of the two initialisers
// matters.
FILETIME FileTime(uint64_t ticks)
{
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// Converts and renders in one step. With a null zone the zone of the process applies, and "failed"
// shows a refused conversion in the comparison.
std::string ToLocal(const TIME_ZONE_INFORMATION* pZone, const SYSTEMTIME& utc)
{
    SYSTEMTIME local;
    if (!SystemTimeToTzSpecificLocalTime(pZone, &utc, &local))
        return "failed";
    return Show(local);
}

std::string ToUtc(const TIME_ZONE_INFORMATION* pZone, const SYSTEMTIME& local)
{
    SYSTEMTIME utc;
    if (!TzSpecificLocalTimeToSystemTime(pZone, &local, &utc))
        return "failed";
    return Show(utc);
}

TEST(FileTimeTest, KnownInstantsConvertBothWays)
{
    struct Case
    {
        uint64_t ticks;
        const char* shown;
    };
    // Ticks of 100 ns count from the start of 1601. The 1970 entry is 11644473600 s * 10000000, or
    // 134774 days. The last entry is the largest signed count less its remainder below 10000,
    // which makes it a whole millisecond.
    const Case cases[] = {
        {0, "1601-01-01 00:00:00.000 dow1"},
        {116444736000000000ull, "1970-01-01 00:00:00.000 dow4"},
        {132274532967890000ull, "2020-02-29 12:34:56.789 dow6"},
        {125911584000000000ull, "2000-01-01 00:00:00.000 dow6"},
        {0x7FFFFFFFFFFFFFFFull - 0x7FFFFFFFFFFFFFFFull % 10000, "30828-09-14 02:48:05.477 dow4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        SYSTEMTIME st;
        const FILETIME ft = FileTime(c.ticks);
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(Show(st), c.shown);
        if (st.wYear > 30827)
            continue; // beyond the last year a SYSTEMTIME may be given in
        FILETIME back;
        ASSERT_TRUE(SystemTimeToFileTime(&st, &back));
        EXPECT_EQ(Ticks(back), c.ticks);
    }
}

TEST(FileTimeTest, SystemTimeFieldsOutOfRangeAreRefused)
{
    // Each record breaks one limit. 1900 has no 29 February because a century is a leap year only
    // when divisible by 400, which is why the same day in 2000 is accepted below. The year 1600
    // lies before tick zero.
    const SYSTEMTIME refused[] = {
        MakeTime(1600, 12, 31),      MakeTime(30828, 1, 1),          MakeTime(2021, 0, 1),
        MakeTime(2021, 13, 1),       MakeTime(2021, 1, 0),           MakeTime(2021, 2, 29),
        MakeTime(1900, 2, 29),       MakeTime(2021, 4, 31),          MakeTime(2021, 1, 1, 24),
        MakeTime(2021, 1, 1, 0, 60), MakeTime(2021, 1, 1, 0, 0, 60), MakeTime(2021, 1, 1, 0, 0, 0, 1000),
    };
    for (const SYSTEMTIME& st : refused) {
        SCOPED_TRACE(Show(st));
        // Resets the error so that a code left by the previous record can't satisfy the check.
        SetLastError(ERROR_SUCCESS);
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    const SYSTEMTIME leapDay = MakeTime(2000, 2, 29, 23, 59, 59, 999);
    FILETIME ft;
    EXPECT_TRUE(SystemTimeToFileTime(&leapDay, &ft));

    // With the top bit set the count is negative as a signed number, and such a time is refused.
    const FILETIME negative = FileTime(0x8000000000000000ull);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST(FileTimeTest, CompareFileTimeOrdersByTheWholeCount)
{
    // The counts are 0x1FFFFFFFF and 0x200000000, one tick apart. The smaller has the larger low
    // half, so comparing the low halves first would turn the order round.
    const FILETIME small = {0xFFFFFFFFu, 1};
    const FILETIME large = {0, 2};
    EXPECT_EQ(CompareFileTime(&small, &large), -1);
    EXPECT_EQ(CompareFileTime(&large, &small), 1);
    EXPECT_EQ(CompareFileTime(&large, &large), 0);
}

TEST(FileTimeTest, ClockCallsAgree)
{
    // Takes the field clock between two tick readings, so its value must lie between them. Cutting
    // off the part below a millisecond can put it just under the first reading, so that side is
    // compared in milliseconds.
    FILETIME before, after;
    SYSTEMTIME now;
    GetSystemTimeAsFileTime(&before);
    GetSystemTime(&now);
    GetSystemTimeAsFileTime(&after);
    FILETIME fromFields;
    ASSERT_TRUE(SystemTimeToFileTime(&now, &fromFields));
    // The fields keep milliseconds only.
    EXPECT_LE(Ticks(before) / 10000, Ticks(fromFields) / 10000);
    EXPECT_LE(Ticks(fromFields), Ticks(after));

    ScopedTimeZone zone("Asia/Tokyo");
    SYSTEMTIME utc, local;
    GetSystemTime(&utc);
    GetLocalTime(&local);
    FILETIME utcTicks, localTicks;
    ASSERT_TRUE(SystemTimeToFileTime(&utc, &utcTicks));
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTicks));
    const int64_t shift = static_cast<int64_t>(Ticks(localTicks) - Ticks(utcTicks));
    // Tokyo is nine hours ahead without daylight saving. One second of tolerance covers the time
    // that passes between the two clock calls.
    EXPECT_NEAR(static_cast<double>(shift), 9 * 3600 * 1e7, 1e7);
}

TEST(FileTimeTest, LocalFileTimeShiftsByTheOffsetOfNow)
{
    // The offset applied is the one in force now, not at the converted instant. Tokyo's is the
    // same all year, so the expected shift of 9 * 3600 * 10000000 ticks holds on whatever day the
    // test runs.
    ScopedTimeZone zone("Asia/Tokyo");
    const uint64_t utc = 132274532967890000ull;
    const FILETIME ft = FileTime(utc);
    FILETIME local, back;
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    EXPECT_EQ(Ticks(local), utc + 9ull * 3600 * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(Ticks(back), utc);
}

TEST(TimeZoneTest, LocalZoneFollowsDaylightSavingOfEachInstant)
{
    struct Case
    {
        const char* zone;
        SYSTEMTIME utc;
        const char* local;
    };
    // The Berlin pairs sit one second either side of the change at 01:00 UTC: in spring 01:59:59
    // is followed by 03:00, in autumn 02:59:59 by 02:00. The New York case in July also crosses
    // midnight, so date and weekday must step back with the hour.
    const Case cases[] = {
        {"Europe/Berlin", MakeTime(2021, 1, 15, 12, 0, 0, 250), "2021-01-15 13:00:00.250 dow5"},
        {"Europe/Berlin", MakeTime(2021, 7, 1, 12), "2021-07-01 14:00:00.000 dow4"},
        {"Europe/Berlin", MakeTime(2021, 3, 28, 0, 59, 59), "2021-03-28 01:59:59.000 dow0"},
        {"Europe/Berlin", MakeTime(2021, 3, 28, 1), "2021-03-28 03:00:00.000 dow0"},
        {"Europe/Berlin", MakeTime(2021, 10, 31, 0, 59, 59), "2021-10-31 02:59:59.000 dow0"},
        {"Europe/Berlin", MakeTime(2021, 10, 31, 1), "2021-10-31 02:00:00.000 dow0"},
        {"America/New_York", MakeTime(2021, 1, 15, 12), "2021-01-15 07:00:00.000 dow5"},
        {"America/New_York", MakeTime(2021, 7, 1, 3), "2021-06-30 23:00:00.000 dow3"},
        // Before 2007 the United States began daylight saving in April: today's rule
        // would put this instant in daylight time.
        {"America/New_York", MakeTime(2006, 3, 20, 12), "2006-03-20 07:00:00.000 dow1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + Show(c.utc));
        // Lives for one pass of the loop, so the former zone is back before the next case sets its
        // own.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(ToLocal(nullptr, c.utc), c.local);
    }
}

TEST(TimeZoneTest, LocalTimesOfTheChangeoverHoursResolve)
{
    // On 31 October 02:30 occurs at 00:30 and at 01:30 UTC, and the daylight reading at UTC+2
    // picks the first. On 28 March 02:30 does not exist; read at UTC+1 it gives 01:30 UTC.
    ScopedTimeZone zone("Europe/Berlin");
    // The repeated autumn hour reads as daylight time, the skipped spring hour as standard time.
    EXPECT_EQ(ToUtc(nullptr, MakeTime(2021, 10, 31, 2, 30)), "2021-10-31 00:30:00.000 dow0");
    EXPECT_EQ(ToUtc(nullptr, MakeTime(2021, 3, 28, 2, 30)), "2021-03-28 01:30:00.000 dow0");
    EXPECT_EQ(ToUtc(nullptr, MakeTime(2021, 7, 1, 14, 0, 0, 5)), "2021-07-01 12:00:00.005 dow4");
    EXPECT_EQ(ToUtc(nullptr, MakeTime(2021, 1, 15, 13)), "2021-01-15 12:00:00.000 dow5");
    // A date that does not exist is refused, not moved into March.
    EXPECT_EQ(ToUtc(nullptr, MakeTime(2021, 2, 30)), "failed");
}

TEST(TimeZoneTest, ZoneInformationStatesTheRulesOfThisYear)
{
    struct Case
    {
        const char* zone;
        // Biases are minutes to add to local time to reach UTC, so Berlin has -60. The daylight
        // bias comes on top: -60 and -60 make -120, which is UTC+2.
        LONG bias, daylightBias;
        // Week 5 means the last one of the month. The hours are in the local time that applies
        // just before the change, which is why Berlin goes back at 3 and not at 2.
        WORD daylightMonth, daylightWeek, daylightHour;
        WORD standardMonth, standardWeek, standardHour;
        const char16_t* standardName;
        const char16_t* daylightName;
    };
    const Case cases[] = {
        {"Europe/Berlin", -60, -60, 3, 5, 2, 10, 5, 3, u"CET", u"CEST"},
        {"America/New_York", 300, -60, 3, 2, 2, 11, 1, 2, u"EST", u"EDT"},
        {"Australia/Sydney", -600, -60, 10, 1, 2, 4, 1, 3, u"AEST", u"AEDT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        TIME_ZONE_INFORMATION tzi;
        const DWORD id = GetTimeZoneInformation(&tzi);
        // Which of the two comes back depends on the date of the run, so both are accepted.
        EXPECT_TRUE(id == TIME_ZONE_ID_STANDARD || id == TIME_ZONE_ID_DAYLIGHT);
        EXPECT_EQ(tzi.Bias, c.bias);
        EXPECT_EQ(tzi.StandardBias, 0);
        EXPECT_EQ(tzi.DaylightBias, c.daylightBias);
        // A year of 0 marks a rule that recurs, with the day field read as a week number instead
        // of a date.
        EXPECT_EQ(tzi.DaylightDate.wYear, 0);
        EXPECT_EQ(tzi.DaylightDate.wMonth, c.daylightMonth);
        EXPECT_EQ(tzi.DaylightDate.wDay, c.daylightWeek);
        EXPECT_EQ(tzi.DaylightDate.wDayOfWeek, 0); // Sunday
        EXPECT_EQ(tzi.DaylightDate.wHour, c.daylightHour);
        EXPECT_EQ(tzi.StandardDate.wMonth, c.standardMonth);
        EXPECT_EQ(tzi.StandardDate.wDay, c.standardWeek);
        EXPECT_EQ(tzi.StandardDate.wDayOfWeek, 0);
        EXPECT_EQ(tzi.StandardDate.wHour, c.standardHour);
        EXPECT_EQ(std::u16string(tzi.StandardName), c.standardName);
        EXPECT_EQ(std::u16string(tzi.DaylightName), c.daylightName);
    }

    ScopedTimeZone utc("UTC");
    TIME_ZONE_INFORMATION tzi;
    // A zone without daylight saving reports the unknown id, and a month of 0 says that there is
    // no changeover rule.
    EXPECT_EQ(GetTimeZoneInformation(&tzi), TIME_ZONE_ID_UNKNOWN);
    EXPECT_EQ(tzi.Bias, 0);
    EXPECT_EQ(tzi.DaylightDate.wMonth, 0);
}

TEST(TimeZoneTest, GivenZoneAppliesItsOwnRulesInEveryYear)
{
    // Both records are read while their own zone is set. The blocks end each scope before the next
    // zone is chosen.
    TIME_ZONE_INFORMATION newYork, sydney;
    {
        ScopedTimeZone zone("America/New_York");
        GetTimeZoneInformation(&newYork);
    }
    {
        ScopedTimeZone zone("Australia/Sydney");
        GetTimeZoneInformation(&sydney);
    }
    // Read in a third zone, so that only the records speak.
    ScopedTimeZone zone("Asia/Tokyo");
    // New York's rule starts on the second Sunday of March, 14 March 2021, at 02:00 standard time,
    // which is 07:00 UTC. Applied to 2006 it starts on 12 March, so 20 March already counts as
    // daylight time and shows 08:00, where the tz database gives 07:00.
    EXPECT_EQ(ToLocal(&newYork, MakeTime(2021, 1, 15, 12)), "2021-01-15 07:00:00.000 dow5");
    EXPECT_EQ(ToLocal(&newYork, MakeTime(2021, 7, 1, 12)), "2021-07-01 08:00:00.000 dow4");
    EXPECT_EQ(ToLocal(&newYork, MakeTime(2021, 3, 14, 6, 59, 59)), "2021-03-14 01:59:59.000 dow0");
    EXPECT_EQ(ToLocal(&newYork, MakeTime(2021, 3, 14, 7)), "2021-03-14 03:00:00.000 dow0");
    // Unlike the tz database, a Windows record knows only one rule.
    EXPECT_EQ(ToLocal(&newYork, MakeTime(2006, 3, 20, 12)), "2006-03-20 08:00:00.000 dow1");
    // Southern summer spans the turn of the year.
    EXPECT_EQ(ToLocal(&sydney, MakeTime(2021, 1, 15, 0)), "2021-01-15 11:00:00.000 dow5");
    // Daylight time runs from October to April, so its start month is larger than its end month.
    // January is then inside the period at UTC+11 and July outside it at UTC+10.
    EXPECT_EQ(ToLocal(&sydney, MakeTime(2021, 7, 1, 0)), "2021-07-01 10:00:00.000 dow4");
    EXPECT_EQ(ToUtc(&sydney, MakeTime(2021, 1, 15, 11)), "2021-01-15 00:00:00.000 dow5");
    // 01:30 occurs twice on this day. As with the process zone the daylight reading wins: UTC-4
    // gives 05:30, where standard time would give 06:30.
    EXPECT_EQ(ToUtc(&newYork, MakeTime(2021, 11, 7, 1, 30)), "2021-11-07 05:30:00.000 dow0");
}

TEST(TickCountTest, CountsAdvanceWithTheClock)
{
    LARGE_INTEGER frequency, start, end;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_GT(frequency.QuadPart, 0);
    // The counters are read before the sleep and again after it, so the measured spans can't be
    // shorter than the sleep itself. Only lower bounds are checked, because a busy machine may
    // wake the thread late.
    const ULONGLONG ticks = GetTickCount64();
    const DWORD ticks32 = GetTickCount();
    ASSERT_TRUE(QueryPerformanceCounter(&start));
    Sleep(30);
    ASSERT_TRUE(QueryPerformanceCounter(&end));
    EXPECT_GE(GetTickCount64() - ticks, 30u);
    // Subtracting as DWORD stays right when the 32-bit count wraps: from 0xFFFFFFF0 to 0x10 the
    // difference is 32.
    EXPECT_GE(static_cast<DWORD>(GetTickCount() - ticks32), 30u);
    // Counter steps divided by steps per second give seconds, here at least 0.030.
    EXPECT_GE(static_cast<double>(end.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart), 0.030);
}

} // namespace
