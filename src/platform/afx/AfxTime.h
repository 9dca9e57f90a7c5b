#pragma once
// MFC's time classes. CTime is a 64-bit time_t shown in local time; COleDateTime is an OLE
// DATE: days since 1899-12-30 00:00 as a double, whose fraction is the time of day counted
// forward from midnight also for negative values (-1.25 is 1899-12-29 06:00).
// Format takes strftime's codes with Microsoft's meanings in the "C" locale ("%#d" drops
// the leading zero, "%#c" and "%#x" give the long forms); an unknown code throws
// CInvalidArgException.

#include "afx/AfxString.h"
#include "win/WinTime.h"

#include <compare>
#include <ctime>

class CTimeSpan
{
public:
    CTimeSpan() noexcept : m_timeSpan(0) {}
    CTimeSpan(time_t seconds) noexcept : m_timeSpan(seconds) {}
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept;

    LONGLONG GetDays() const noexcept { return m_timeSpan / 86400; }
    LONGLONG GetTotalHours() const noexcept { return m_timeSpan / 3600; }
    LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() % 24); }
    LONGLONG GetTotalMinutes() const noexcept { return m_timeSpan / 60; }
    LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() % 60); }
    LONGLONG GetTotalSeconds() const noexcept { return m_timeSpan; }
    LONG GetSeconds() const noexcept { return static_cast<LONG>(m_timeSpan % 60); }
    time_t GetTimeSpan() const noexcept { return m_timeSpan; }

    CTimeSpan operator+(CTimeSpan span) const noexcept { return CTimeSpan(m_timeSpan + span.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan span) const noexcept { return CTimeSpan(m_timeSpan - span.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan span) noexcept;
    CTimeSpan& operator-=(CTimeSpan span) noexcept;
    bool operator==(const CTimeSpan&) const = default;
    auto operator<=>(const CTimeSpan&) const = default;

    // %D days, %H hours, %M minutes, %S seconds (the last three two digits), %% a percent sign.
    CString Format(LPCTSTR pszFormat) const;

private:
    time_t m_timeSpan;
};

class CTime
{
public:
    static CTime GetCurrentTime() noexcept;

    CTime() noexcept : m_time(0) {}
    CTime(time_t time) noexcept : m_time(time) {}
    // Local time; nDST -1 lets the zone's rules decide, 0 reads standard, 1 daylight time.
    // A field out of range throws CInvalidArgException.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    CTime(const SYSTEMTIME& st, int nDST = -1);
    // A file time is UTC and names one instant, so nDST has nothing to decide.
    CTime(const FILETIME& ft, int nDST = -1);

    time_t GetTime() const noexcept { return m_time; }
    struct tm* GetGmtTm(struct tm* ptm) const;
    struct tm* GetLocalTm(struct tm* ptm) const;
    bool GetAsSystemTime(SYSTEMTIME& st) const;

    // Local calendar fields; 0 when the time cannot be shown.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const; // 1 = Sunday

    CString Format(LPCTSTR pszFormat) const;
    CString FormatGmt(LPCTSTR pszFormat) const;

    CTimeSpan operator-(CTime time) const noexcept { return CTimeSpan(m_time - time.m_time); }
    CTime operator-(CTimeSpan span) const noexcept { return CTime(m_time - span.GetTimeSpan()); }
    CTime operator+(CTimeSpan span) const noexcept { return CTime(m_time + span.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan span) noexcept;
    CTime& operator-=(CTimeSpan span) noexcept;
    bool operator==(const CTime&) const = default;
    auto operator<=>(const CTime&) const = default;

private:
    int LocalField(int tm::*pField, int nAdd) const;

    time_t m_time;
};

class COleDateTimeSpan
{
public:
    enum DateTimeSpanStatus
    {
        valid = 0,
        invalid = 1,
        null = 2
    };

    COleDateTimeSpan() noexcept : m_span(0), m_status(valid) {}
    COleDateTimeSpan(double dblSpan) noexcept : m_span(dblSpan), m_status(valid) {}
    COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept;

    DateTimeSpanStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeSpanStatus status) noexcept { m_status = status; }
    void SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept;

    // Totals are rounded to the nearest millisecond, the parts to the nearest second.
    double GetTotalDays() const noexcept;
    double GetTotalHours() const noexcept;
    double GetTotalMinutes() const noexcept;
    double GetTotalSeconds() const noexcept;
    LONG GetDays() const noexcept;
    LONG GetHours() const noexcept;
    LONG GetMinutes() const noexcept;
    LONG GetSeconds() const noexcept;

    COleDateTimeSpan operator+(const COleDateTimeSpan& span) const noexcept;
    COleDateTimeSpan operator-(const COleDateTimeSpan& span) const noexcept;
    COleDateTimeSpan operator-() const noexcept;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& span) noexcept { return *this = *this + span; }
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& span) noexcept { return *this = *this - span; }
    bool operator==(const COleDateTimeSpan& span) const noexcept { return m_span == span.m_span; }
    auto operator<=>(const COleDateTimeSpan& span) const noexcept { return m_span <=> span.m_span; }

    double m_span;
    DateTimeSpanStatus m_status;
};

class COleDateTime
{
public:
    enum DateTimeStatus
    {
        error = -1,
        valid = 0,
        invalid = 1,
        null = 2
    };

    // The local time now, to the second.
    static COleDateTime GetCurrentTime();

    COleDateTime() noexcept : m_dt(0), m_status(valid) {}
    COleDateTime(DATE dtSrc) noexcept;
    COleDateTime(time_t timeSrc);
    // Years 100 to 9999; a field out of range leaves the object invalid.
    COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept;
    COleDateTime(const SYSTEMTIME& st) noexcept;
    // A file time is UTC; the object holds the local time of that instant.
    COleDateTime(const FILETIME& ft);

    DateTimeStatus GetStatus() const noexcept { return m_status; }
    void SetStatus(DateTimeStatus status) noexcept { m_status = status; }

    // 0 on success, 1 (and an invalid object) for a field out of range.
    int SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept;
    int SetDate(int nYear, int nMonth, int nDay) noexcept;
    int SetTime(int nHour, int nMin, int nSec) noexcept;

    // The fields rounded to the nearest second; -1 for an object that is not valid.
    int GetYear() const noexcept;
    int GetMonth() const noexcept;
    int GetDay() const noexcept;
    int GetHour() const noexcept;
    int GetMinute() const noexcept;
    int GetSecond() const noexcept;
    int GetDayOfWeek() const noexcept; // 1 = Sunday
    int GetDayOfYear() const noexcept; // 1 = 1 January
    bool GetAsSystemTime(SYSTEMTIME& st) const noexcept;

    // "Invalid DateTime" for an invalid object, empty for a null one.
    CString Format(LPCTSTR pszFormat) const;

    COleDateTime operator+(const COleDateTimeSpan& span) const noexcept;
    COleDateTime operator-(const COleDateTimeSpan& span) const noexcept;
    COleDateTimeSpan operator-(const COleDateTime& date) const noexcept;
    COleDateTime& operator+=(const COleDateTimeSpan& span) noexcept { return *this = *this + span; }
    COleDateTime& operator-=(const COleDateTimeSpan& span) noexcept { return *this = *this - span; }
    bool operator==(const COleDateTime& date) const noexcept;
    std::partial_ordering operator<=>(const COleDateTime& date) const noexcept;

    DATE m_dt;
    DateTimeStatus m_status;

private:
    int Field(WORD SYSTEMTIME::*pField, int nAdd) const noexcept;
};
