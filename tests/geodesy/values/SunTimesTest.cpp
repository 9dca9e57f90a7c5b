/*
 * Checks the computed sunrise and sunset for a place and a calendar date. The date is the local
 * day of the place, while the result is a count of UTC seconds since 1970, so an event can fall on
 * the UTC day before or after. The date argument is also written to: its time of day is cleared.
 * When no event exists, the function returns false and leaves the time as it was.
 */
#include "ValuesTestSupport.h"

#include "geodesy/SunTimes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

// The odd time of day, 17:45:12.345, must not influence the result, and it makes the clearing
// visible.
SYSTEMTIME Date(int nYear, int nMonth, int nDay)
{
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(nYear);
    st.wMonth = static_cast<WORD>(nMonth);
    st.wDay = static_cast<WORD>(nDay);
    st.wHour = 17;
    st.wMinute = 45;
    st.wSecond = 12;
    st.wMilliseconds = 345;
    return st;
}

// timegm reads the fields as UTC, whatever the time zone of the machine; mktime would shift the
// expected values.
double UtcMinute(int nYear, int nMonth, int nDay, int nHour, int nMinute)
{
    std::tm tm{};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    tm.tm_min = nMinute;
    return static_cast<double>(timegm(&tm));
}

// At 75 west, local time is about five hours behind UTC, so the June sunset falls at 00:32 on the
// 22nd. At 151.2 east it is about ten hours ahead, and the sunrise of the 21st falls at 20:59 on
// the 20th.
TEST(GetSunriseSunset, EventsOfTheLocalDayInUtc)
{
    struct Case
    {
        double lat, lon;
        int year, month, day;
        int event;
        int eventYear, eventMonth, eventDay, hour, minute; // UTC
    } cases[] = {
        {40, -75, 2021, 1, 15, SUN_EVENT_SUNRISE, 2021, 1, 15, 12, 20},
        {40, -75, 2021, 1, 15, SUN_EVENT_SUNSET, 2021, 1, 15, 21, 59},
        {40, -75, 2021, 6, 21, SUN_EVENT_SUNRISE, 2021, 6, 21, 9, 31},
        {40, -75, 2021, 6, 21, SUN_EVENT_SUNSET, 2021, 6, 22, 0, 32},
        {-33.9, 151.2, 2021, 6, 21, SUN_EVENT_SUNRISE, 2021, 6, 20, 20, 59},
        {51.5, 0, 2021, 3, 1, SUN_EVENT_SUNRISE, 2021, 3, 1, 6, 46},
        {51.5, 0, 2021, 3, 1, SUN_EVENT_SUNSET, 2021, 3, 1, 17, 39},
        {51.5, 0, 2021, 3, 22, SUN_EVENT_SUNRISE, 2021, 3, 22, 5, 59},
        {51.5, 0, 2021, 3, 22, SUN_EVENT_SUNSET, 2021, 3, 22, 18, 15},
    };
    for (const Case& c : cases) {
        SYSTEMTIME date = Date(c.year, c.month, c.day);
        double dTime = -1;
        ASSERT_TRUE(GetSunriseSunset(c.lat, c.lon, &date, c.event, dTime)) << c.lat << " " << c.month << "/" << c.day;
        const double dMinute = UtcMinute(c.eventYear, c.eventMonth, c.eventDay, c.hour, c.minute);
        // The table gives whole minutes, so any second within that minute passes.
        EXPECT_LE(dMinute, dTime) << c.lat << " " << c.month << "/" << c.day << " event " << c.event;
        EXPECT_LT(dTime, dMinute + 60) << c.lat << " " << c.month << "/" << c.day << " event " << c.event;
        EXPECT_EQ(dTime, static_cast<double>(static_cast<long long>(dTime))); // whole seconds
    }
}

// At 80 north the sun stays down around 21 December and up around 21 June. The 123 shows that the
// output is not written.
TEST(GetSunriseSunset, PolarNightAndMidnightSunHaveNoEvents)
{
    for (int nMonth : {12, 6}) {
        for (int nEvent : {SUN_EVENT_SUNRISE, SUN_EVENT_SUNSET}) {
            SYSTEMTIME date = Date(2021, nMonth, 21);
            double dTime = 123;
            EXPECT_FALSE(GetSunriseSunset(80, 10, &date, nEvent, dTime)) << nMonth << " " << nEvent;
            EXPECT_EQ(123, dTime);
        }
    }
}

TEST(GetSunriseSunset, ClearsTheTimeOfDayOfTheDate)
{
    SYSTEMTIME date = Date(2021, 3, 22);
    double dTime = 0;
    ASSERT_TRUE(GetSunriseSunset(51.5, 0, &date, SUN_EVENT_SUNSET, dTime));
    EXPECT_EQ(2021, date.wYear);
    EXPECT_EQ(3, date.wMonth);
    EXPECT_EQ(22, date.wDay);
    EXPECT_EQ(0, date.wHour);
    EXPECT_EQ(0, date.wMinute);
    EXPECT_EQ(0, date.wSecond);
    EXPECT_EQ(0, date.wMilliseconds);
}

TEST(GetSunriseSunset, WithoutADateTakesTodayInUtc)
{
    const double dNow = static_cast<double>(std::time(nullptr));
    double dTime = 0;
    ASSERT_TRUE(GetSunriseSunset(0, 0, nullptr, SUN_EVENT_SUNRISE, dTime));
    // At the equator and the prime meridian sunrise is near 06:00 UTC of today.
    const double dMidnight = dNow - std::fmod(dNow, 86400);
    // Half an hour on either side covers the yearly drift of solar against clock time, about 16
    // minutes, and the few minutes that refraction brings sunrise forward.
    EXPECT_GT(dTime, dMidnight + 5.5 * 3600);
    EXPECT_LT(dTime, dMidnight + 6.5 * 3600);
}

} // namespace
