#pragma once
// Days of the proleptic Gregorian calendar counted from 1970-01-01, for the UTC times of
// files, which reach from the year 1 to 9999 and so past what a FILETIME holds.

#include <cstdint>

namespace UtcCalendar {

constexpr bool IsLeapYear(int64_t nYear)
{
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

constexpr int DaysInMonth(int64_t nYear, int nMonth)
{
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth - 1];
}

// The month and day must be valid for the year.
constexpr int64_t DaysFromCivil(int64_t nYear, int nMonth, int nDay)
{
    const int64_t y = nMonth <= 2 ? nYear - 1 : nYear;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct Date
{
    int64_t nYear;
    int nMonth;
    int nDay;
};

constexpr Date CivilFromDays(int64_t nDays)
{
    const int64_t z = nDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int nDay = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int nMonth = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return Date{yoe + era * 400 + (nMonth <= 2 ? 1 : 0), nMonth, nDay};
}

// 0001-01-01T00:00:00Z and the second after 9999-12-31T23:59:59Z, in seconds since 1970.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kEndSecond = 253402300800.0;

} // namespace UtcCalendar
