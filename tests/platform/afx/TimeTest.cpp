/*
 * Checks two kinds of time: COleDateTime, a count of days with a fraction and no time zone, and
 * CTime, whole seconds since 1970 shown in local time. The cases cover conversion to and from
 * fields, arithmetic, rounding, format codes and refused input. Tests that depend on local time
 * set a zone first, because their expected hours hold for that zone alone. Show and Text turn
 * dates and formatted strings into standard strings for comparison.
 */
#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "platform/win/ScopedTimeZone.h"

#include "afx/AfxException.h"
#include "afx/AfxTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The status is tested first, since an invalid date has no fields to print and reports -1 instead.
std::string Show(const COleDateTime& date)
{
    if (date.GetStatus() != COleDateTime::valid)
        return "not valid";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.GetYear(), date.GetMonth(), date.GetDay(),
                  date.GetHour(), date.GetMinute(), date.GetSecond());
    return text;
}

std::u16string Text(const CString& s)
{
    return std::u16string(s.View());
}

TEST(OleDateTimeTest, KnownDatesAndTheirFields)
{
    struct Case
    {
        DATE dt;
        const char* shown;
        // Counts from 1 for Sunday to 7 for Saturday.
        int dayOfWeek;
    };
    // The whole part counts days from 1899-12-30, and the fraction is the time of day without
    // regard to sign. So -1.25 is one day earlier at 06:00, and -0.5 is the same moment as 0.5. In
    // the last row 23:59:59.6 on the 29th rounds up to midnight and moves the date forward to the
    // 30th.
    const Case cases[] = {
        {0.0, "1899-12-30 00:00:00", 7},
        {-1.25, "1899-12-29 06:00:00", 6},
        {-1.75, "1899-12-29 18:00:00", 6},
        {-0.5, "1899-12-30 12:00:00", 7},
        {2.5, "1900-01-01 12:00:00", 2},
        {36526.0, "2000-01-01 00:00:00", 7},
        {44197.75, "2021-01-01 18:00:00", 6},
        {-657434.0, "0100-01-01 00:00:00", 6},
        {2958465.0 + 86399.0 / 86400, "9999-12-31 23:59:59", 6},
        // The fraction rounds to the nearest second, carrying into the next day.
        {1.0 - 0.4 / 86400, "1899-12-31 00:00:00", 1},
        {1.0 + 0.4 / 86400, "1899-12-31 00:00:00", 1},
        {1.0 + 0.6 / 86400, "1899-12-31 00:00:01", 1},
        {-1.0 - 86399.6 / 86400, "1899-12-30 00:00:00", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        const COleDateTime date(c.dt);
        EXPECT_EQ(Show(date), c.shown);
        EXPECT_EQ(date.GetDayOfWeek(), c.dayOfWeek);
    }
}

TEST(OleDateTimeTest, FieldsGiveTheSameDates)
{
    EXPECT_EQ(COleDateTime(1899, 12, 29, 6, 0, 0).m_dt, -1.25);
    // Noon two days before the zero date: -2 for the day and another -0.5 for the time.
    EXPECT_EQ(COleDateTime(1899, 12, 28, 12, 0, 0).m_dt, -2.5);
    EXPECT_EQ(COleDateTime(1900, 1, 1, 12, 0, 0).m_dt, 2.5);
    EXPECT_EQ(COleDateTime(2000, 1, 1, 0, 0, 0).m_dt, 36526.0);

    SYSTEMTIME st = {};
    ASSERT_TRUE(COleDateTime(2020, 12, 31, 23, 59, 58).GetAsSystemTime(st));
    // SYSTEMTIME counts weekdays from 0 for Sunday, so this Thursday is 4, where GetDayOfWeek
    // would say 5.
    EXPECT_EQ(st.wDayOfWeek, 4);
    EXPECT_EQ(COleDateTime(st).m_dt, COleDateTime(2020, 12, 31, 23, 59, 58).m_dt);
    EXPECT_EQ(COleDateTime(2020, 12, 31, 0, 0, 0).GetDayOfYear(), 366);
    // 31 days of January, 28 of February and the first of March make 60.
    EXPECT_EQ(COleDateTime(2021, 3, 1, 0, 0, 0).GetDayOfYear(), 60);

    COleDateTime date;
    // A time alone lands on the zero date, and a date alone falls at midnight, so the second call
    // drops the 18:30.
    EXPECT_EQ(date.SetTime(18, 30, 0), 0);
    EXPECT_EQ(Show(date), "1899-12-30 18:30:00");
    EXPECT_EQ(date.SetDate(2024, 2, 29), 0);
    EXPECT_EQ(Show(date), "2024-02-29 00:00:00");
}

TEST(OleDateTimeTest, FieldsOutOfRangeMakeAnInvalidDate)
{
    struct Case
    {
        int year, month, day, hour, minute, second;
    };
    // 1900 is divisible by 100 but not by 400 and has no 29 February. The years 99 and 10000 lie
    // just outside the accepted range of 100 to 9999.
    const Case cases[] = {
        {2021, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2021, 13, 1, 0, 0, 0}, {2021, 0, 1, 0, 0, 0},
        {2021, 4, 31, 0, 0, 0}, {2021, 1, 1, 24, 0, 0}, {2021, 1, 1, 0, 60, 0}, {2021, 1, 1, 0, 0, 60},
        {99, 12, 31, 0, 0, 0},  {10000, 1, 1, 0, 0, 0}, {2021, 1, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute
                                        << ":" << c.second);
        // Starting from a valid date shows that the failed call itself makes it invalid and
        // doesn't keep the old value.
        COleDateTime date(2000, 1, 1, 0, 0, 0);
        EXPECT_EQ(date.SetDateTime(c.year, c.month, c.day, c.hour, c.minute, c.second), 1);
        EXPECT_EQ(date.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(date.GetYear(), -1);
        EXPECT_EQ(date.GetDayOfYear(), -1);
        SYSTEMTIME st;
        EXPECT_FALSE(date.GetAsSystemTime(st));
        EXPECT_EQ(Text(date.Format(u"%Y")), u"Invalid DateTime");
    }
    // One day past each end of the range: 2958465 is 9999-12-31 and -657434 is 0100-01-01.
    EXPECT_EQ(COleDateTime(2958466.0).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(-657435.0).GetStatus(), COleDateTime::invalid);

    COleDateTime nothing;
    // A null date formats as an empty text, an invalid one as a message.
    nothing.SetStatus(COleDateTime::null);
    EXPECT_EQ(Text(nothing.Format(u"%Y")), u"");
}

TEST(OleDateTimeTest, ArithmeticCountsNegativeDatesInTimeOrder)
{
    const COleDateTime morning(-1.25); // 1899-12-29 06:00
    const COleDateTime evening(-1.75); // 1899-12-29 18:00
    // As a plain number -1.75 is less than -1.25, yet it is the later time, so comparing the raw
    // values would give the wrong order.
    EXPECT_TRUE(morning < evening);
    EXPECT_DOUBLE_EQ((evening - morning).GetTotalHours(), 12.0);
    // On a straight time line -1.25 is -1 + 0.25 = -0.75. Adding 0.5 gives -0.25, which is stored
    // as day -1 with fraction 0.75, that is -1.75.
    EXPECT_EQ((morning + COleDateTimeSpan(0.5)).m_dt, -1.75);
    // The span is 1.25 days, and -0.75 + 1.25 crosses zero to 0.5.
    EXPECT_EQ((morning + COleDateTimeSpan(1, 6, 0, 0)).m_dt, 0.5);
    EXPECT_DOUBLE_EQ((COleDateTime(0.5) - morning).GetTotalHours(), 30.0);
    EXPECT_EQ(Show(COleDateTime(2.25) - COleDateTimeSpan(3, 0, 0, 0)), "1899-12-29 06:00:00");

    COleDateTime date(2021, 3, 27, 12, 0, 0);
    date += COleDateTimeSpan(1, 0, 0, 0);
    // The date carries no zone, so a day added over a night when clocks change in Europe still
    // ends at 12:00.
    EXPECT_EQ(Show(date), "2021-03-28 12:00:00");

    COleDateTime broken;
    broken.SetStatus(COleDateTime::invalid);
    // An invalid operand makes the result invalid, for a sum as well as for a difference.
    EXPECT_EQ((broken + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((broken - date).GetStatus(), COleDateTimeSpan::invalid);
}

TEST(OleDateTimeSpanTest, PartsAndRoundedTotals)
{
    const COleDateTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784.0);
    // A sum of floating-point fractions still gives whole seconds.
    const COleDateTimeSpan hour = COleDateTimeSpan(0, 0, 20, 0) + COleDateTimeSpan(0, 0, 40, 0);
    EXPECT_EQ(hour.GetTotalSeconds(), 3600.0);
    EXPECT_EQ(hour.GetTotalMinutes(), 60.0);
    EXPECT_EQ(COleDateTimeSpan(0.4999 / 86400).GetSeconds(), 0);
    // 59.6 seconds round to 60 before the parts are split, which gives 0 seconds and 1 minute.
    EXPECT_EQ(COleDateTimeSpan(59.6 / 86400).GetSeconds(), 0);
    EXPECT_EQ(COleDateTimeSpan(59.6 / 86400).GetMinutes(), 1);
    const COleDateTimeSpan back = -span;
    // A negative span carries the sign in each of its parts.
    EXPECT_EQ(back.GetDays(), -1);
    EXPECT_EQ(back.GetHours(), -2);
}

TEST(OleDateTimeTest, FileTimesAndTimeTsBecomeLocalTime)
{
    ScopedTimeZone zone("Europe/Berlin");
    // A FILETIME counts units of 100 nanoseconds from 1601. The first number is the start of 1970
    // in those units, and each second since then adds 10000000. The sum is then split into its low
    // and high 32 bits.
    const uint64_t ticks = 116444736000000000ull + 1625140800ull * 10000000; // 2021-07-01 12:00 UTC
    const FILETIME ft = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    EXPECT_EQ(Show(COleDateTime(ft)), "2021-07-01 14:00:00");
    // Winter time is one hour ahead of UTC, so 12:00 becomes 13:00, against two hours in the July
    // case above.
    EXPECT_EQ(Show(COleDateTime(static_cast<time_t>(1610712000))), "2021-01-15 13:00:00");
    EXPECT_EQ(Text(COleDateTime(2021, 7, 1, 14, 0, 0).Format(u"%d %b %Y, %H:%M %Z")), u"01 Jul 2021, 14:00 CEST");
    // The # flag drops leading zeros, as in %#d and %#m. 29 December is day 365 - 2 = 363.
    EXPECT_EQ(Text(COleDateTime(-1.25).Format(u"%A %j %#d/%#m/%Y %I %p")), u"Friday 363 29/12/1899 06 AM");
}

TEST(CTimeTest, LocalFieldsAcrossDaylightSaving)
{
    ScopedTimeZone zone("Europe/Berlin");
    const CTime summer(2021, 7, 1, 14, 0, 0);
    // The fields are read as local time, so 14:00 in summer is 12:00 UTC.
    EXPECT_EQ(summer.GetTime(), 1625140800);
    EXPECT_EQ(summer.GetHour(), 14);
    EXPECT_EQ(summer.GetDayOfWeek(), 5); // Thursday
    EXPECT_EQ(Text(summer.FormatGmt(u"%Y-%m-%d %H:%M:%S %Z")), u"2021-07-01 12:00:00 UTC");
    EXPECT_EQ(Text(summer.Format(u"%H:%M %Z %z")), u"14:00 CEST +0200");
    EXPECT_EQ(Text(CTime(2021, 1, 15, 13, 0, 0).Format(u"%H:%M %Z %z")), u"13:00 CET +0100");

    // The day of the spring change has 23 hours.
    EXPECT_EQ((CTime(2021, 3, 28, 12, 0, 0) - CTime(2021, 3, 27, 12, 0, 0)).GetTotalHours(), 23);

    SYSTEMTIME st = {};
    st.wYear = 2021;
    st.wMonth = 3;
    st.wDay = 7;
    st.wHour = 9;
    const CTime sunday(st);
    EXPECT_EQ(sunday.GetDayOfWeek(), 1);
    EXPECT_EQ(sunday.GetTime(), 1615104000);
    SYSTEMTIME back;
    ASSERT_TRUE(sunday.GetAsSystemTime(back));
    EXPECT_EQ(back.wHour, 9);
    // The same Sunday is 1 for GetDayOfWeek and 0 in a SYSTEMTIME.
    EXPECT_EQ(back.wDayOfWeek, 0);

    // The ticks stop one short of the next second, so the result shows that CTime cuts the
    // fraction off and doesn't round it.
    const uint64_t ticks = 116444736000000000ull + 1625140800ull * 10000000 + 9999999;
    EXPECT_EQ(CTime(FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)}).GetTime(), 1625140800);

    // A day beyond the month rolls over, as mktime does; a month beyond the year is refused.
    EXPECT_EQ(CTime(2021, 2, 30, 12, 0, 0).GetDay(), 2);
    EXPECT_AFX_THROW(CTime(2021, 13, 1, 0, 0, 0), CInvalidArgException*);
    EXPECT_AFX_THROW(CTime(1899, 12, 31, 0, 0, 0), CInvalidArgException*);
}

TEST(CTimeTest, FormatCodesInTheCLocale)
{
    ScopedTimeZone zone("UTC");
    const CTime t(1614953109); // Friday 2021-03-05 14:05:09 UTC
    struct Case
    {
        const char16_t* format;
        const char16_t* text;
    };
    // %e pads with a blank where %d pads with a zero and %#d not at all. Day 64 is 31 + 28 + 5.
    // Weeks count from the first Sunday for %U and the first Monday for %W, and this Friday falls
    // in the ninth of both.
    const Case cases[] = {
        {u"%a %A %b %B", u"Fri Friday Mar March"},
        {u"%c", u"03/05/21 14:05:09"},
        {u"%#c", u"Friday, March 05, 2021 14:05:09"},
        {u"%x|%X|%#x", u"03/05/21|14:05:09|Friday, March 05, 2021"},
        {u"%d %#d %e %j %#j", u"05 5  5 064 64"},
        {u"%H %I %#I %M %S %p", u"14 02 2 05 09 PM"},
        {u"%m %y %Y %w %u", u"03 21 2021 5 5"},
        {u"%U %W", u"09 09"},
        {u"%F %T %D %R", u"2021-03-05 14:05:09 03/05/21 14:05"},
        {u"Day %d, 100%%", u"Day 05, 100%"},
        {u"%z %Z", u"+0000 UTC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(t.Format(c.format)), c.text) << AfxStringToUtf8(c.format);

    // An unknown code and a percent sign with nothing after it are both refused with an exception.
    for (const char16_t* bad : {u"%Q", u"50%"}) {
        try {
            t.Format(bad);
            ADD_FAILURE() << "no exception for " << AfxStringToUtf8(bad);
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
}

TEST(CTimeSpanTest, PartsTotalsAndFormat)
{
    const CTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    // Totals take in the larger parts and drop the remainder: 24 + 2 = 26 hours, and 26 * 60 + 3 =
    // 1563 minutes.
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetTotalMinutes(), 1563);
    EXPECT_EQ(span.GetSeconds(), 4);
    // In a span %D is the number of days, while in a CTime format it is the date.
    EXPECT_EQ(Text(span.Format(u"%D days, %H:%M:%S (100%%)")), u"1 days, 02:03:04 (100%)");

    CTime t(1000);
    t += span;
    // The span adds its 93784 seconds to 1000.
    EXPECT_EQ(t.GetTime(), 94784);
    EXPECT_TRUE(t - span == CTime(1000));
    EXPECT_TRUE(CTime(5) < CTime(6));
    EXPECT_TRUE(CTimeSpan(2) > CTimeSpan(1));
}

} // namespace
