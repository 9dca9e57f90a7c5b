#pragma once
// Proleptic Gregorian calendar arithmetic on day counts from 1970-01-01, shared by the time
// calls and the date classes. Private to the stand-in.

#include <cstdint>

struct AfxCivilDate
{
    int64_t nYear;
    int nMonth;
    int nDay;
};

constexpr bool AfxIsLeapYear(int64_t nYear)
{
    return nYear % 4 == 0 && (nYear % 100 != 0 || nYear % 400 == 0);
}

constexpr int AfxDaysInMonth(int64_t nYear, int nMonth)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return nMonth == 2 && AfxIsLeapYear(nYear) ? 29 : days[nMonth - 1];
}

// Counts years from March, so that the leap day ends the counted year; 400 years are
// 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
constexpr int64_t AfxDaysFromCivil(int64_t nYear, int nMonth, int nDay)
{
    const int64_t y = nYear - (nMonth <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

constexpr AfxCivilDate AfxCivilFromDays(int64_t nDays)
{
    const int64_t z = nDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// 0 = Sunday; 1970-01-01 was a Thursday.
constexpr int AfxDayOfWeekFromDays(int64_t nDays)
{
    const int64_t r = (nDays + 4) % 7;
    return static_cast<int>(r < 0 ? r + 7 : r);
}

constexpr int64_t AfxFloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
