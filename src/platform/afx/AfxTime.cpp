// MFC's time classes: CTime, CTimeSpan and COleDateTime.
#include "afx/AfxTime.h"

#include "afx/AfxException.h"
#include "win/WinCalendarInternal.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// Converts between Unix seconds, Windows file times, calendar fields and OLE day numbers, and
// formats the result as text. CTime and COleDateTime break their value down into a ShownTime,
// which TimeFormatter then expands code by code; CTimeSpan handles its own few codes. A DATE is
// read through BreakDownOleDate and built through OleDateOfFields, while arithmetic first turns it
// into a linear day count. The OLE classes carry a status beside the value: sums and differences
// with an operand that is not valid come out invalid, whereas a bad format code throws.
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// A broken-down time with what %z and %Z need beside it.
struct ShownTime
{
    struct tm fields;
    // Seconds east of UTC, negative to the west.
    long gmtOffset;
    // Borrowed, not copied: the text must live until formatting is done.
    const char* pszZone;
};

// Expands one format string into m_out. It keeps references to the ShownTime, so that must outlive
// the formatter, and Run moves the result out, so each object serves for one run.
class TimeFormatter
{
public:
    explicit TimeFormatter(const ShownTime& time) : m_t(time), m_tm(time.fields) {}

    std::u16string Run(std::u16string_view format)
    {
        for (size_t i = 0; i < format.size(); ++i) {
            if (format[i] != u'%') {
                m_out += format[i];
                continue;
            }
            bool alternate = i + 1 < format.size() && format[i + 1] == u'#';
            if (alternate)
                ++i;
            // A format that ends in "%" or "%#" has no code to expand and throws here, before
            // format[i] could read past the end.
            if (++i >= format.size())
                AfxThrowInvalidArgException();
            Code(format[i], alternate);
        }
        return std::move(m_out);
    }

private:
    void Code(char16_t code, bool alternate)
    {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour12 = m_tm.tm_hour % 12 == 0 ? 12 : m_tm.tm_hour % 12;
        switch (code) {
        case u'a':
            // The count of 3 cuts the full name to its abbreviation, "Sunday" to "Sun"; tm_wday
            // must be 0 to 6, as it indexes the table unchecked.
            Text(std::string(kDayNames[m_tm.tm_wday], 3));
            break;
        case u'A':
            Text(kDayNames[m_tm.tm_wday]);
            break;
        case u'b':
        case u'h':
            Text(std::string(kMonthNames[m_tm.tm_mon], 3));
            break;
        case u'B':
            Text(kMonthNames[m_tm.tm_mon]);
            break;
        case u'c':
            Nested(alternate ? u"%A, %B %d, %Y %H:%M:%S" : u"%m/%d/%y %H:%M:%S");
            break;
        case u'C':
            // tm_year counts from 1900, so 2024 is 124 and gives 124 / 100 + 19 = 20.
            Number(m_tm.tm_year / 100 + 19, 2, alternate);
            break;
        case u'd':
            Number(m_tm.tm_mday, 2, alternate);
            break;
        case u'D':
            Nested(u"%m/%d/%y");
            break;
        case u'e':
            Number(m_tm.tm_mday, 2, alternate, u' ');
            break;
        case u'F':
            Nested(u"%Y-%m-%d");
            break;
        case u'H':
            Number(m_tm.tm_hour, 2, alternate);
            break;
        case u'I':
            Number(hour12, 2, alternate);
            break;
        case u'j':
            Number(m_tm.tm_yday + 1, 3, alternate);
            break;
        case u'm':
            Number(m_tm.tm_mon + 1, 2, alternate);
            break;
        case u'M':
            Number(m_tm.tm_min, 2, alternate);
            break;
        case u'n':
            m_out += u'\n';
            break;
        case u'p':
            Text(m_tm.tm_hour < 12 ? "AM" : "PM");
            break;
        case u'r':
            Nested(u"%I:%M:%S %p");
            break;
        case u'R':
            Nested(u"%H:%M");
            break;
        case u'S':
            Number(m_tm.tm_sec, 2, alternate);
            break;
        case u't':
            m_out += u'\t';
            break;
        case u'T':
            Nested(u"%H:%M:%S");
            break;
        case u'u':
            Number(m_tm.tm_wday == 0 ? 7 : m_tm.tm_wday, 1, alternate);
            break;
        case u'U':
            // Weeks start on Sunday, and the days before the year's first Sunday are week 0.
            // Monday 1 January 2024 gives (0 + 7 - 1) / 7 = 0, Sunday 7 January (6 + 7 - 0) / 7 =
            // 1.
            Number((m_tm.tm_yday + 7 - m_tm.tm_wday) / 7, 2, alternate);
            break;
        case u'w':
            Number(m_tm.tm_wday, 1, alternate);
            break;
        case u'W':
            // The same count with weeks from Monday: (tm_wday + 6) % 7 renumbers Monday as 0 and
            // Sunday as 6, so Monday 1 January 2024 is already in week 1.
            Number((m_tm.tm_yday + 7 - (m_tm.tm_wday + 6) % 7) / 7, 2, alternate);
            break;
        case u'x':
            Nested(alternate ? u"%A, %B %d, %Y" : u"%m/%d/%y");
            break;
        case u'X':
            Nested(u"%H:%M:%S");
            break;
        case u'y':
            Number(m_tm.tm_year % 100, 2, alternate);
            break;
        case u'Y':
            Number(m_tm.tm_year + 1900, 1, alternate);
            break;
        case u'z':
            Offset();
            break;
        case u'Z':
            Text(m_t.pszZone);
            break;
        case u'%':
            m_out += u'%';
            break;
        default:
            AfxThrowInvalidArgException();
        }
    }

    // Expands a composite code with a fresh formatter, since Run would move this one's partial
    // m_out away. The strings passed in hold only simple codes, so the nesting stops after one
    // level.
    void Nested(std::u16string_view format) { m_out += TimeFormatter(m_t).Run(format); }

    // Widens char by char without decoding, which fits ASCII text such as the name tables and
    // digits.
    void Text(const std::string& text) { m_out.append(text.begin(), text.end()); }

    // The width counts digits only and the sign goes in front of the padding: -5 with width 2
    // becomes "-05". A value wider than the width is written in full.
    void Number(long value, size_t width, bool unpadded, char16_t fill = u'0')
    {
        std::string digits = std::to_string(value < 0 ? -value : value);
        if (value < 0)
            m_out += u'-';
        if (!unpadded && digits.size() < width)
            m_out.append(width - digits.size(), fill);
        Text(digits);
    }

    void Offset()
    {
        const long minutes = (m_t.gmtOffset < 0 ? -m_t.gmtOffset : m_t.gmtOffset) / 60;
        m_out += m_t.gmtOffset < 0 ? u'-' : u'+';
        // Packs hours and minutes into one decimal number: 19800 seconds are 330 minutes, 5 * 100
        // + 30 = 530, written "+0530".
        Number(minutes / 60 * 100 + minutes % 60, 4, false);
    }

    const ShownTime& m_t;
    const struct tm& m_tm;
    std::u16string m_out;
};

CString FormatShownTime(const ShownTime& time, LPCTSTR pszFormat)
{
    // The temporary CString lives until the end of the full expression, so the view into it stays
    // valid while Run reads it.
    return CString(TimeFormatter(time).Run(CString(pszFormat).View()));
}

constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kUnixEpochSeconds = 11644473600; // 1601-01-01 to 1970-01-01

// The caller must keep t within the range that GetAsSystemTime checks: the sum may not be
// negative, nor its product with the tick rate exceed int64_t.
FILETIME FileTimeOfUnixTime(time_t t)
{
    const uint64_t ticks = static_cast<uint64_t>((t + kUnixEpochSeconds) * kTicksPerSecond);
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// OLE dates: day numbers from 1899-12-30, which is day -25569 from 1970-01-01.
constexpr int64_t kOleEpochDays = -25569;
constexpr double kMinOleDate = -657434.0; // 0100-01-01
constexpr double kMaxOleDate = 2958466.0; // 10000-01-01, excluded
constexpr LPCTSTR kInvalidDateText = u"Invalid DateTime";

// Holds the day number beside the calendar date so that weekday and day of year can be taken from
// it directly.
struct OleFields
{
    int64_t nDays; // from 1970-01-01
    int nYear, nMonth, nDay, nHour, nMinute, nSecond;
};

// The time of day is the magnitude of the fraction, rounded to the second; a day that
// rounds up to 24:00 carries into the following calendar day.
bool BreakDownOleDate(DATE dt, OleFields& fields)
{
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(dt >= kMinOleDate && dt < kMaxOleDate))
        return false;
    // Truncation toward zero keeps the whole part as the day for negative dates too: -1.25 splits
    // into day -1 and 0.25, which is 21600 seconds or 06:00 on 1899-12-29.
    const double whole = std::trunc(dt);
    int64_t seconds = std::llround(std::fabs(dt - whole) * 86400.0);
    // The division yields 1 only when rounding reached 86400 seconds. The carry is added to the
    // day number, so it moves forward in the calendar for negative dates as well: -1.999999
    // becomes 1899-12-30 00:00.
    fields.nDays = static_cast<int64_t>(whole) + kOleEpochDays + seconds / 86400;
    seconds %= 86400;
    const AfxCivilDate date = AfxCivilFromDays(fields.nDays);
    // A value just under kMaxOleDate passes the first test but can round up to 10000-01-01, which
    // is refused here.
    if (date.nYear > 9999)
        return false;
    fields.nYear = static_cast<int>(date.nYear);
    fields.nMonth = date.nMonth;
    fields.nDay = date.nDay;
    fields.nHour = static_cast<int>(seconds / 3600);
    fields.nMinute = static_cast<int>(seconds / 60 % 60);
    fields.nSecond = static_cast<int>(seconds % 60);
    return true;
}

bool OleDateOfFields(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, DATE& dt)
{
    // The month is tested before AfxDaysInMonth is called with it. On failure dt is left
    // untouched, and the caller has to set it.
    if (nYear < 100 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > AfxDaysInMonth(nYear, nMonth) ||
        nHour < 0 || nHour > 23 || nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59)
        return false;
    const double days = static_cast<double>(AfxDaysFromCivil(nYear, nMonth, nDay) - kOleEpochDays);
    const double time = (nHour * 3600 + nMin * 60 + nSec) / 86400.0;
    // Before the epoch the time is subtracted, to make the fraction's magnitude the time of day:
    // 1899-12-29 06:00 is day -1 and 0.25, stored as -1.25.
    dt = days < 0 ? days - time : days + time;
    return true;
}

// Negative dates do not count linearly (the fraction runs forward from the day before
// the whole part), so arithmetic and comparison go through a plain day count.
double LinearOfOleDate(DATE dt)
{
    // For -1.25 this gives 2 * -1 + 1.25 = -0.75, six hours after the start of day -1. The
    // fractions -0.25 and 0.25 both give 0.25, as both mean 06:00 on day 0.
    return dt >= 0 ? dt : 2 * std::ceil(dt) - dt;
}

// Inverse of LinearOfOleDate: -0.75 has floor -1 and 0.25 of a day beyond it, which gives -1.25.
DATE OleDateOfLinear(double value)
{
    if (value >= 0)
        return value;
    const double day = std::floor(value);
    return day - (value - day);
}

int64_t RoundedMilliseconds(double days)
{
    return std::llround(days * 86400000.0);
}

int64_t RoundedSeconds(double days)
{
    return std::llround(days * 86400.0);
}

} // namespace

// ---- CTimeSpan

CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
    : m_timeSpan(nSecs + 60 * (nMins + 60 * (nHours + static_cast<time_t>(24) * lDays)))
{}

CTimeSpan& CTimeSpan::operator+=(CTimeSpan span) noexcept
{
    m_timeSpan += span.m_timeSpan;
    return *this;
}

CTimeSpan& CTimeSpan::operator-=(CTimeSpan span) noexcept
{
    m_timeSpan -= span.m_timeSpan;
    return *this;
}

CString CTimeSpan::Format(LPCTSTR pszFormat) const
{
    CString result;
    for (LPCTSTR p = pszFormat; *p; ++p) {
        if (*p != u'%') {
            result += *p;
            continue;
        }
        // A "%" at the end of the format reads the terminating null here and throws by way of
        // default, so the loop never steps past it. With "%D %H:%M:%S", 100000 seconds print as "1
        // 03:46:40".
        switch (*++p) {
        case u'D':
            result.AppendFormat(u"%I64d", GetDays());
            break;
        case u'H':
            result.AppendFormat(u"%02ld", GetHours());
            break;
        case u'M':
            result.AppendFormat(u"%02ld", GetMinutes());
            break;
        case u'S':
            result.AppendFormat(u"%02ld", GetSeconds());
            break;
        case u'%':
            result += u'%';
            break;
        default:
            AfxThrowInvalidArgException();
        }
    }
    return result;
}

// ---- CTime

CTime CTime::GetCurrentTime() noexcept
{
    return CTime(::time(nullptr));
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    // The day is checked only against 31; mktime then normalises a day past the month's end, so 31
    // April reads as 1 May.
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 || nHour > 23 || nMin < 0 ||
        nMin > 59 || nSec < 0 || nSec > 59)
        AfxThrowInvalidArgException();
    struct tm fields = {};
    fields.tm_year = nYear - 1900;
    fields.tm_mon = nMonth - 1;
    fields.tm_mday = nDay;
    fields.tm_hour = nHour;
    fields.tm_min = nMin;
    fields.tm_sec = nSec;
    fields.tm_isdst = nDST;
    m_time = mktime(&fields);
    if (m_time == -1)
        AfxThrowInvalidArgException();
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST)
{}

CTime::CTime(const FILETIME& ft, int)
{
    const int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // Rounds down to the whole second before the epoch is shifted, so an instant half a second
    // before 1970 becomes -1 and not 0.
    m_time = static_cast<time_t>(AfxFloorDiv(ticks, kTicksPerSecond) - kUnixEpochSeconds);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    return ptm ? gmtime_r(&m_time, ptm) : nullptr;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    return ptm ? localtime_r(&m_time, ptm) : nullptr;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    // Keeps to times from 1601 on whose tick count fits int64_t, as FileTimeOfUnixTime multiplies
    // without a check.
    if (m_time < -kUnixEpochSeconds || m_time > INT64_MAX / kTicksPerSecond - kUnixEpochSeconds)
        return false;
    SYSTEMTIME utc;
    const FILETIME ft = FileTimeOfUnixTime(m_time);
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &st))
        return false;
    st.wMilliseconds = 0;
    return true;
}

int CTime::LocalField(int tm::*pField, int nAdd) const
{
    struct tm fields;
    // nAdd is applied only on success, so a failed conversion yields a plain 0 and not 1900 or 1.
    return GetLocalTm(&fields) ? fields.*pField + nAdd : 0;
}

int CTime::GetYear() const
{
    return LocalField(&tm::tm_year, 1900);
}
int CTime::GetMonth() const
{
    return LocalField(&tm::tm_mon, 1);
}
int CTime::GetDay() const
{
    return LocalField(&tm::tm_mday, 0);
}
int CTime::GetHour() const
{
    return LocalField(&tm::tm_hour, 0);
}
int CTime::GetMinute() const
{
    return LocalField(&tm::tm_min, 0);
}
int CTime::GetSecond() const
{
    return LocalField(&tm::tm_sec, 0);
}
int CTime::GetDayOfWeek() const
{
    return LocalField(&tm::tm_wday, 1);
}

CString CTime::Format(LPCTSTR pszFormat) const
{
    ShownTime shown;
    if (!GetLocalTm(&shown.fields))
        AfxThrowInvalidArgException();
    shown.gmtOffset = shown.fields.tm_gmtoff;
    // tm_zone may be null, and the formatter builds a std::string from this pointer, so an empty
    // text stands in.
    shown.pszZone = shown.fields.tm_zone ? shown.fields.tm_zone : "";
    return FormatShownTime(shown, pszFormat);
}

CString CTime::FormatGmt(LPCTSTR pszFormat) const
{
    ShownTime shown;
    if (!GetGmtTm(&shown.fields))
        AfxThrowInvalidArgException();
    shown.gmtOffset = 0;
    shown.pszZone = "UTC";
    return FormatShownTime(shown, pszFormat);
}

CTime& CTime::operator+=(CTimeSpan span) noexcept
{
    m_time += span.GetTimeSpan();
    return *this;
}

CTime& CTime::operator-=(CTimeSpan span) noexcept
{
    m_time -= span.GetTimeSpan();
    return *this;
}

// ---- COleDateTimeSpan

COleDateTimeSpan::COleDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
{
    SetDateTimeSpan(lDays, nHours, nMins, nSecs);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
{
    // The parts are summed without range checks, so 36 hours count as 1.5 days, and negative parts
    // subtract.
    m_span = lDays + nHours / 24.0 + nMins / 1440.0 + nSecs / 86400.0;
    m_status = valid;
}

double COleDateTimeSpan::GetTotalDays() const noexcept
{
    return RoundedMilliseconds(m_span) / 86400000.0;
}
double COleDateTimeSpan::GetTotalHours() const noexcept
{
    return RoundedMilliseconds(m_span) / 3600000.0;
}
double COleDateTimeSpan::GetTotalMinutes() const noexcept
{
    return RoundedMilliseconds(m_span) / 60000.0;
}
double COleDateTimeSpan::GetTotalSeconds() const noexcept
{
    return RoundedMilliseconds(m_span) / 1000.0;
}
LONG COleDateTimeSpan::GetDays() const noexcept
{
    // The parts are split from one count of rounded seconds, so they carry together: 0.99999999
    // days is 86400 seconds, shown as 1 day and 0 hours. Negative spans give negative parts: -1.25
    // is -1 day and -6 hours.
    return static_cast<LONG>(RoundedSeconds(m_span) / 86400);
}
LONG COleDateTimeSpan::GetHours() const noexcept
{
    return static_cast<LONG>(RoundedSeconds(m_span) / 3600 % 24);
}
LONG COleDateTimeSpan::GetMinutes() const noexcept
{
    return static_cast<LONG>(RoundedSeconds(m_span) / 60 % 60);
}
LONG COleDateTimeSpan::GetSeconds() const noexcept
{
    return static_cast<LONG>(RoundedSeconds(m_span) % 60);
}

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& span) const noexcept
{
    COleDateTimeSpan result(m_span + span.m_span);
    result.m_status = m_status == valid && span.m_status == valid ? valid : invalid;
    return result;
}

COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& span) const noexcept
{
    return *this + -span;
}

COleDateTimeSpan COleDateTimeSpan::operator-() const noexcept
{
    COleDateTimeSpan result(-m_span);
    // Keeps the status, which the constructor set to valid; the binary minus relies on this to
    // notice an operand that is not valid.
    result.m_status = m_status;
    return result;
}

// ---- COleDateTime

COleDateTime COleDateTime::GetCurrentTime()
{
    return COleDateTime(::time(nullptr));
}

COleDateTime::COleDateTime(DATE dtSrc) noexcept : m_dt(dtSrc), m_status(valid)
{
    OleFields fields;
    // Only the verdict is wanted here: an out-of-range DATE stays in m_dt but is marked invalid.
    if (!BreakDownOleDate(dtSrc, fields))
        m_status = invalid;
}

COleDateTime::COleDateTime(time_t timeSrc)
{
    struct tm fields;
    if (!localtime_r(&timeSrc, &fields)) {
        m_dt = 0;
        m_status = invalid;
        return;
    }
    SetDateTime(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
}

COleDateTime::COleDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept
{
    SetDateTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& st) noexcept
{
    SetDateTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

COleDateTime::COleDateTime(const FILETIME& ft)
{
    SYSTEMTIME utc, local;
    if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        m_dt = 0;
        m_status = invalid;
        return;
    }
    *this = COleDateTime(local);
}

int COleDateTime::SetDateTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) noexcept
{
    if (OleDateOfFields(nYear, nMonth, nDay, nHour, nMin, nSec, m_dt)) {
        m_status = valid;
        return 0;
    }
    m_dt = 0;
    m_status = invalid;
    return 1;
}

int COleDateTime::SetDate(int nYear, int nMonth, int nDay) noexcept
{
    return SetDateTime(nYear, nMonth, nDay, 0, 0, 0);
}

int COleDateTime::SetTime(int nHour, int nMin, int nSec) noexcept
{
    // 1899-12-30 is day 0, so the DATE is the bare time of day: 12:00 gives 0.5. Any date held
    // before is lost.
    return SetDateTime(1899, 12, 30, nHour, nMin, nSec);
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const noexcept
{
    OleFields fields;
    // Returns before st is written, so the caller's structure is unchanged on failure.
    if (m_status != valid || !BreakDownOleDate(m_dt, fields))
        return false;
    st.wYear = static_cast<WORD>(fields.nYear);
    st.wMonth = static_cast<WORD>(fields.nMonth);
    // Taken from the day number after rounding, so a time carried past midnight shows the next
    // day's weekday.
    st.wDayOfWeek = static_cast<WORD>(AfxDayOfWeekFromDays(fields.nDays));
    st.wDay = static_cast<WORD>(fields.nDay);
    st.wHour = static_cast<WORD>(fields.nHour);
    st.wMinute = static_cast<WORD>(fields.nMinute);
    st.wSecond = static_cast<WORD>(fields.nSecond);
    st.wMilliseconds = 0;
    return true;
}

int COleDateTime::Field(WORD SYSTEMTIME::*pField, int nAdd) const noexcept
{
    SYSTEMTIME st;
    return GetAsSystemTime(st) ? st.*pField + nAdd : -1;
}

int COleDateTime::GetYear() const noexcept
{
    return Field(&SYSTEMTIME::wYear, 0);
}
int COleDateTime::GetMonth() const noexcept
{
    return Field(&SYSTEMTIME::wMonth, 0);
}
int COleDateTime::GetDay() const noexcept
{
    return Field(&SYSTEMTIME::wDay, 0);
}
int COleDateTime::GetHour() const noexcept
{
    return Field(&SYSTEMTIME::wHour, 0);
}
int COleDateTime::GetMinute() const noexcept
{
    return Field(&SYSTEMTIME::wMinute, 0);
}
int COleDateTime::GetSecond() const noexcept
{
    return Field(&SYSTEMTIME::wSecond, 0);
}
int COleDateTime::GetDayOfWeek() const noexcept
{
    return Field(&SYSTEMTIME::wDayOfWeek, 1);
}

int COleDateTime::GetDayOfYear() const noexcept
{
    OleFields fields;
    if (m_status != valid || !BreakDownOleDate(m_dt, fields))
        return -1;
    return static_cast<int>(fields.nDays - AfxDaysFromCivil(fields.nYear, 1, 1)) + 1;
}

CString COleDateTime::Format(LPCTSTR pszFormat) const
{
    if (m_status == null)
        return CString();
    OleFields fields;
    if (m_status != valid || !BreakDownOleDate(m_dt, fields))
        return CString(kInvalidDateText);
    ShownTime shown;
    shown.fields = {};
    shown.fields.tm_year = fields.nYear - 1900;
    shown.fields.tm_mon = fields.nMonth - 1;
    shown.fields.tm_mday = fields.nDay;
    shown.fields.tm_hour = fields.nHour;
    shown.fields.tm_min = fields.nMinute;
    shown.fields.tm_sec = fields.nSecond;
    shown.fields.tm_isdst = -1;
    // mktime finds the zone in force at that local time and fills the weekday and day of year.
    struct tm zone = shown.fields;
    // Works on a copy because mktime may normalise the fields, for instance a local time skipped
    // when the clocks go forward; the text must show the stored time.
    mktime(&zone);
    shown.fields.tm_wday = AfxDayOfWeekFromDays(fields.nDays);
    shown.fields.tm_yday = GetDayOfYear() - 1;
    shown.gmtOffset = zone.tm_gmtoff;
    shown.pszZone = zone.tm_zone ? zone.tm_zone : "";
    return FormatShownTime(shown, pszFormat);
}

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const noexcept
{
    // Adding half a day to -1.25 directly would give -0.75, which is 18:00 on the wrong day. The
    // linear way gives -0.75 + 0.5 = -0.25 and back -1.75, 1899-12-29 18:00. The constructor marks
    // a result outside the DATE range invalid.
    COleDateTime result(OleDateOfLinear(LinearOfOleDate(m_dt) + span.m_span));
    if (m_status != valid || span.m_status != COleDateTimeSpan::valid)
        result.m_status = invalid;
    return result;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const noexcept
{
    return *this + -span;
}

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& date) const noexcept
{
    // Linear counts make the difference true elapsed days: 0.25 less -1.25 is 0.25 + 0.75 = 1.
    COleDateTimeSpan result(LinearOfOleDate(m_dt) - LinearOfOleDate(date.m_dt));
    if (m_status != valid || date.m_status != valid)
        result.m_status = COleDateTimeSpan::invalid;
    return result;
}

bool COleDateTime::operator==(const COleDateTime& date) const noexcept
{
    // Compares exactly, without rounding to the second, so sums that show the same time may still
    // differ.
    return m_status == date.m_status && LinearOfOleDate(m_dt) == LinearOfOleDate(date.m_dt);
}

std::partial_ordering COleDateTime::operator<=>(const COleDateTime& date) const noexcept
{
    // The ordering is partial because a NaN date is unordered against any other.
    return LinearOfOleDate(m_dt) <=> LinearOfOleDate(date.m_dt);
}
