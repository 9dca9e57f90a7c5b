// Windows' time records and calls over the system's tz database.
#include "win/WinTime.h"

#include "win/WinCalendarInternal.h"
#include "win/WinError.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int64_t kTicksPerMillisecond = 10000;
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kTicksPerDay = kTicksPerSecond * 86400;
// 1601-01-01 counted in days from 1970-01-01.
constexpr int64_t kDaysBefore1970 = -134774;
// 134774 days of 864000000000 ticks make 116444736000000000. Adding this turns ticks since 1970
// into ticks since 1601, and subtracting it goes back.
constexpr int64_t kUnixEpochTicks = -kDaysBefore1970 * kTicksPerDay;
static_assert(kUnixEpochTicks == 116444736000000000);

// The last year that fits whole into a signed 64-bit tick count, so no date accepted by
// TicksOfSystemTime can overflow.
constexpr int kLastYear = 30827;

// The high half is widened before the shift, which would otherwise lose it. A file time with its
// top bit set comes out negative, and callers use that sign to refuse it.
int64_t TicksOf(const FILETIME& ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

// The reverse of TicksOf: 0x100000001 ticks become a low half of 1 and a high half of 1.
FILETIME FileTimeOf(int64_t ticks)
{
    const uint64_t u = static_cast<uint64_t>(ticks);
    return {static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

std::optional<int64_t> TicksOfSystemTime(const SYSTEMTIME& st)
{
    // The order matters: the month is known to be 1 to 12 before AfxDaysInMonth is asked about it.
    // 29 February passes only in a leap year, and a leap second (60) is refused.
    if (st.wYear < 1601 || st.wYear > kLastYear || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > AfxDaysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999)
        return std::nullopt;
    // kDaysBefore1970 is negative, so subtracting it moves the day count's zero back to 1601:
    // 1970-01-01 is day 0 before and day 134774 after.
    const int64_t days = AfxDaysFromCivil(st.wYear, st.wMonth, st.wDay) - kDaysBefore1970;
    const int64_t seconds = ((days * 24 + st.wHour) * 60 + st.wMinute) * 60 + st.wSecond;
    return seconds * kTicksPerSecond + st.wMilliseconds * kTicksPerMillisecond;
}

// Ticks must lie in 0..INT64_MAX, which ends in the year 30828.
SYSTEMTIME SystemTimeOfTicks(int64_t ticks)
{
    // Division rounds toward zero, which gives the right day and time of day only because ticks
    // are not negative. Callers check that first.
    const int64_t days = ticks / kTicksPerDay;
    const int64_t rest = ticks % kTicksPerDay;
    const AfxCivilDate date = AfxCivilFromDays(days + kDaysBefore1970);
    SYSTEMTIME st;
    st.wYear = static_cast<WORD>(date.nYear);
    st.wMonth = static_cast<WORD>(date.nMonth);
    st.wDayOfWeek = static_cast<WORD>(AfxDayOfWeekFromDays(days + kDaysBefore1970));
    st.wDay = static_cast<WORD>(date.nDay);
    st.wHour = static_cast<WORD>(rest / (3600 * kTicksPerSecond));
    // Whole minutes since midnight, less the full hours: a rest of 5400 seconds is 90 minutes,
    // which gives hour 1 and minute 30.
    st.wMinute = static_cast<WORD>(rest / (60 * kTicksPerSecond) % 60);
    st.wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    st.wMilliseconds = static_cast<WORD>(rest / kTicksPerMillisecond % 1000);
    return st;
}

// Sets the error and hands back FALSE, so a caller can fail in one return statement.
BOOL InvalidParameter()
{
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

int64_t NowTicks()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    // A tick is 100 nanoseconds, hence the division. This is the wall clock, which can jump when
    // it is set; GetTickCount64 uses a steady one.
    return kUnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * kTicksPerSecond + ts.tv_nsec / 100;
}

// A zone answers one question: its offset from UTC at a UTC instant.
class Zone
{
public:
    virtual ~Zone() = default;
    // The result is added to UTC to get local time, so it is positive east of Greenwich. It
    // includes daylight saving.
    virtual int64_t OffsetTicksAt(int64_t utcTicks) const = 0;
};

struct LocalZoneState
{
    int64_t offsetSeconds;
    // Borrowed, not owned: it points into the C library's zone data or at a literal. Copy it, as
    // CopyZoneName does, before the zone can be reloaded.
    const char* pszAbbreviation;
};

// The process's zone (TZ or /etc/localtime) through the C library.
LocalZoneState LocalZoneAt(int64_t unixSeconds)
{
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local;
    // An instant whose year does not fit struct tm makes the call fail; it is then treated as UTC.
    if (!localtime_r(&t, &local))
        return {0, "UTC"};
    return {local.tm_gmtoff, local.tm_zone ? local.tm_zone : ""};
}

int64_t UnixSecondsOf(int64_t ticks)
{
    // Rounds down also before 1970: one tick before the epoch belongs to second -1, where plain
    // division would say 0.
    return AfxFloorDiv(ticks - kUnixEpochTicks, kTicksPerSecond);
}

// Construct one before calling LocalZoneAt: localtime_r is not required to look at TZ itself.
class SystemZone : public Zone
{
public:
    // Picks up a TZ changed since the last call, as mktime does.
    SystemZone() { tzset(); }

    int64_t OffsetTicksAt(int64_t utcTicks) const override
    {
        return LocalZoneAt(UnixSecondsOf(utcTicks)).offsetSeconds * kTicksPerSecond;
    }
};

class RuleZone : public Zone
{
public:
    explicit RuleZone(const TIME_ZONE_INFORMATION& tzi) : m_tzi(tzi) {}

    int64_t OffsetTicksAt(int64_t utcTicks) const override
    {
        // Bias counts from local time to UTC, the opposite direction, hence the minus. A Bias of
        // -60 with a DaylightBias of -60 gives +2 hours in daylight time.
        return -(m_tzi.Bias + (IsDaylight(utcTicks) ? m_tzi.DaylightBias : m_tzi.StandardBias)) * 60 * kTicksPerSecond;
    }

private:
    bool IsDaylight(int64_t utcTicks) const
    {
        // These two are what must be added to a standard or a daylight reading to reach UTC.
        const int64_t standardTicks = (m_tzi.Bias + m_tzi.StandardBias) * 60 * kTicksPerSecond;
        const int64_t daylightTicks = (m_tzi.Bias + m_tzi.DaylightBias) * 60 * kTicksPerSecond;
        // The rules name local dates, so the year must be the local one. With a Bias of 300, 02:00
        // UTC on 1 January is still 21:00 on 31 December.
        const int64_t year =
            AfxCivilFromDays(AfxFloorDiv(utcTicks - standardTicks, kTicksPerDay) + kDaysBefore1970).nYear;
        // DaylightDate is given in standard time, StandardDate in daylight time.
        const std::optional<int64_t> start = TransitionIn(m_tzi.DaylightDate, year);
        const std::optional<int64_t> end = TransitionIn(m_tzi.StandardDate, year);
        // Without both transitions there is no daylight period, and standard time holds all year.
        if (!start || !end)
            return false;
        // Each change is converted with the offset in force just before it. With a Bias of -60 and
        // a DaylightBias of -60, a start at 02:00 and an end at 03:00 both fall at 01:00 UTC.
        const int64_t startUtc = *start + standardTicks;
        const int64_t endUtc = *end + daylightTicks;
        if (startUtc < endUtc)
            return startUtc <= utcTicks && utcTicks < endUtc;
        // Daylight time that runs over the new year, as in the southern hemisphere: starting in
        // October and ending in April, it is the part of the year outside April to October.
        return !(endUtc <= utcTicks && utcTicks < startUtc);
    }

    // The local tick count of a transition in the given year, if there is one.
    static std::optional<int64_t> TransitionIn(const SYSTEMTIME& rule, int64_t year)
    {
        // Month 0 means no transition. A rule with a year of its own counts in that year alone.
        if (rule.wMonth < 1 || rule.wMonth > 12 || (rule.wYear != 0 && rule.wYear != year))
            return std::nullopt;
        int64_t day;
        if (rule.wYear != 0) {
            day = AfxDaysFromCivil(year, rule.wMonth, std::clamp<int>(rule.wDay, 1, AfxDaysInMonth(year, rule.wMonth)));
        } else {
            const int64_t first = AfxDaysFromCivil(year, rule.wMonth, 1);
            // First the wanted weekday's first date, then whole weeks. If the 1st is a Friday (5)
            // and Sunday (0) is wanted, (0 - 5 + 7) % 7 = 2 leads to the 3rd; wDay 2 makes it the
            // 10th. The added 7 keeps the remainder from going negative.
            day = first + (rule.wDayOfWeek % 7 - AfxDayOfWeekFromDays(first) + 7) % 7 +
                  (std::clamp<int>(rule.wDay, 1, 5) - 1) * 7;
            // Week 5 means the last such weekday, which may be the fourth: from the 3rd, four
            // weeks on is the 31st, and in a month of 30 days this steps back to the 24th.
            while (day >= first + AfxDaysInMonth(year, rule.wMonth))
                day -= 7;
        }
        const int64_t seconds = ((day - kDaysBefore1970) * 24 + rule.wHour) * 3600 + rule.wMinute * 60 + rule.wSecond;
        return seconds * kTicksPerSecond + rule.wMilliseconds * kTicksPerMillisecond;
    }

    TIME_ZONE_INFORMATION m_tzi;
};

struct Transition
{
    int64_t unixSeconds; // the first second of the new offset
    int64_t offsetBefore;
    int64_t offsetAfter;
};

// Steps through the year a week at a time and narrows each change down to its second; no
// zone changes its offset twice within a week.
std::vector<Transition> TransitionsInYear(int64_t year)
{
    std::vector<Transition> transitions;
    // The year is bounded in UTC, not in the zone's own time.
    const int64_t end = AfxDaysFromCivil(year + 1, 1, 1) * 86400;
    int64_t t = AfxDaysFromCivil(year, 1, 1) * 86400;
    int64_t offset = LocalZoneAt(t).offsetSeconds;
    while (t < end) {
        // The last step is cut short so that the search does not run into the next year.
        const int64_t next = std::min(t + 7 * 86400, end);
        const int64_t nextOffset = LocalZoneAt(next).offsetSeconds;
        if (nextOffset != offset) {
            int64_t lo = t, hi = next; // offset at lo, nextOffset at hi
            // Halves the gap until lo and hi are neighbours, which takes about 20 rounds for a
            // week of 604800 seconds. hi is then the first second of the new offset.
            while (hi - lo > 1) {
                const int64_t mid = lo + (hi - lo) / 2;
                (LocalZoneAt(mid).offsetSeconds == offset ? lo : hi) = mid;
            }
            transitions.push_back({hi, offset, nextOffset});
        }
        t = next;
        offset = nextOffset;
    }
    return transitions;
}

// The wDay of a yearly rule: the week of the month, 5 for the last such weekday.
SYSTEMTIME RuleOfLocalTime(int64_t localSeconds)
{
    SYSTEMTIME st = SystemTimeOfTicks(kUnixEpochTicks + localSeconds * kTicksPerSecond);
    // A day with no same weekday after it in the month is the last one. The 31st of March gives 5;
    // the 10th gives (10 - 1) / 7 + 1 = 2. A fourth weekday that is also the last is written as 5.
    const int week = st.wDay + 7 > AfxDaysInMonth(st.wYear, st.wMonth) ? 5 : (st.wDay - 1) / 7 + 1;
    // Year 0 marks a yearly rule. It is cleared only now because the month's length above depends
    // on the year.
    st.wYear = 0;
    st.wDay = static_cast<WORD>(week);
    return st;
}

void CopyZoneName(WCHAR (&name)[32], const char* psz)
{
    // At most 31 characters fit before the terminator; a longer name is cut. The unsigned cast
    // keeps bytes above 0x7F from turning into negative values.
    size_t i = 0;
    for (; psz[i] && i < 31; ++i)
        name[i] = static_cast<unsigned char>(psz[i]);
    name[i] = 0;
}

int64_t LocalFromUtc(const Zone& zone, int64_t utcTicks)
{
    return utcTicks + zone.OffsetTicksAt(utcTicks);
}

// No zone is more than 18 hours from UTC, so the offsets in force 18 hours either side of
// the local reading bracket any transition that could make it repeated or skipped.
int64_t UtcFromLocal(const Zone& zone, int64_t localTicks)
{
    constexpr int64_t kReach = 18 * 3600 * kTicksPerSecond;
    const int64_t before = zone.OffsetTicksAt(localTicks - kReach);
    const int64_t after = zone.OffsetTicksAt(localTicks + kReach);
    // An offset fits when the instant it leads to really has that offset.
    const bool beforeFits = zone.OffsetTicksAt(localTicks - before) == before;
    const bool afterFits = zone.OffsetTicksAt(localTicks - after) == after;
    // Either no change is near and both are equal, or the hour is repeated. The larger offset
    // gives the earlier instant, daylight time: 02:30 between +2 and +1 hours becomes 00:30 UTC,
    // not 01:30.
    if (beforeFits && afterFits)
        return localTicks - std::max(before, after);
    if (afterFits && !beforeFits)
        return localTicks - after;
    // Also taken when neither fits, in the skipped hour: 02:30 on a change from +1 to +2 hours
    // becomes 01:30 UTC, which the new offset shows as 03:30.
    return localTicks - before;
}

// The input is turned into ticks before the output is written, so both pointers may name the same
// record. On failure the output is untouched.
template <typename Convert>
BOOL ConvertSystemTime(const TIME_ZONE_INFORMATION* lpTimeZone, const SYSTEMTIME* lpIn, LPSYSTEMTIME lpOut,
                       Convert convert)
{
    const std::optional<int64_t> ticks = lpIn ? TicksOfSystemTime(*lpIn) : std::nullopt;
    if (!ticks || !lpOut)
        return InvalidParameter();
    int64_t result;
    if (lpTimeZone)
        result = convert(RuleZone(*lpTimeZone), *ticks);
    else
        result = convert(SystemZone(), *ticks);
    // Near the start of 1601 a shift can lead before the first tick, which SystemTimeOfTicks
    // cannot express.
    if (result < 0)
        return InvalidParameter();
    *lpOut = SystemTimeOfTicks(result);
    return TRUE;
}

BOOL ShiftFileTime(const FILETIME* lpIn, LPFILETIME lpOut, int sign)
{
    if (!lpIn || !lpOut)
        return InvalidParameter();
    const SystemZone zone;
    // The offset is asked for the present moment, not for the file time. sign is 1 from UTC to
    // local time and -1 for the way back.
    const int64_t shifted = TicksOf(*lpIn) + sign * zone.OffsetTicksAt(NowTicks());
    if (shifted < 0)
        return InvalidParameter();
    *lpOut = FileTimeOf(shifted);
    return TRUE;
}

} // namespace

void GetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    *lpSystemTime = SystemTimeOfTicks(NowTicks());
}

void GetLocalTime(LPSYSTEMTIME lpSystemTime)
{
    *lpSystemTime = SystemTimeOfTicks(LocalFromUtc(SystemZone(), NowTicks()));
}

void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime)
{
    *lpSystemTimeAsFileTime = FileTimeOf(NowTicks());
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime)
{
    const std::optional<int64_t> ticks = lpSystemTime ? TicksOfSystemTime(*lpSystemTime) : std::nullopt;
    if (!ticks || !lpFileTime)
        return InvalidParameter();
    *lpFileTime = FileTimeOf(*ticks);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime)
{
    if (!lpFileTime || !lpSystemTime || TicksOf(*lpFileTime) < 0)
        return InvalidParameter();
    *lpSystemTime = SystemTimeOfTicks(TicksOf(*lpFileTime));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime)
{
    return ShiftFileTime(lpFileTime, lpLocalFileTime, 1);
}

BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime)
{
    return ShiftFileTime(lpLocalFileTime, lpFileTime, -1);
}

BOOL SystemTimeToTzSpecificLocalTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation,
                                     const SYSTEMTIME* lpUniversalTime, LPSYSTEMTIME lpLocalTime)
{
    return ConvertSystemTime(lpTimeZoneInformation, lpUniversalTime, lpLocalTime, LocalFromUtc);
}

BOOL TzSpecificLocalTimeToSystemTime(const TIME_ZONE_INFORMATION* lpTimeZoneInformation, const SYSTEMTIME* lpLocalTime,
                                     LPSYSTEMTIME lpUniversalTime)
{
    return ConvertSystemTime(lpTimeZoneInformation, lpLocalTime, lpUniversalTime, UtcFromLocal);
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION lpTimeZoneInformation)
{
    // Comes first because its constructor reads TZ, on which the LocalZoneAt calls below depend.
    const SystemZone zone;
    const int64_t now = UnixSecondsOf(NowTicks());
    const LocalZoneState current = LocalZoneAt(now);
    TIME_ZONE_INFORMATION tzi = {};
    // The local year, since around New Year UTC may already be in another one.
    const int64_t year = SystemTimeOfTicks(LocalFromUtc(zone, NowTicks())).wYear;
    const std::vector<Transition> transitions = TransitionsInYear(year);

    // Daylight time is the larger of the year's offsets, whatever the tz database calls it.
    const Transition* pIntoDaylight = nullptr;
    const Transition* pIntoStandard = nullptr;
    for (const Transition& t : transitions) {
        // Picks the pointer by the direction of the change and keeps the first of each. They point
        // into transitions, which must not change while they are used.
        const Transition*& pFirst = t.offsetAfter > t.offsetBefore ? pIntoDaylight : pIntoStandard;
        if (!pFirst)
            pFirst = &t;
    }
    // With no change, or changes in one direction only, there is no yearly pair to report. The
    // zeroed dates have month 0, which says no daylight saving, and the offset in force now
    // becomes the Bias.
    if (!pIntoDaylight || !pIntoStandard) {
        tzi.Bias = static_cast<LONG>(-current.offsetSeconds / 60);
        CopyZoneName(tzi.StandardName, current.pszAbbreviation);
        CopyZoneName(tzi.DaylightName, current.pszAbbreviation);
        *lpTimeZoneInformation = tzi;
        return TIME_ZONE_ID_UNKNOWN;
    }
    const int64_t standard = pIntoStandard->offsetAfter;
    const int64_t daylight = pIntoDaylight->offsetAfter;
    // Offsets of 3600 and 7200 seconds give a Bias of -60 and a DaylightBias of -60. StandardBias
    // stays 0 because Bias already holds standard time.
    tzi.Bias = static_cast<LONG>(-standard / 60);
    tzi.DaylightBias = static_cast<LONG>(-(daylight - standard) / 60);
    // The clock reading just before the change, which is how RuleZone reads these dates. A change
    // at 01:00 UTC from +1 hour is written as 02:00; the new offset would make it 03:00.
    tzi.DaylightDate = RuleOfLocalTime(pIntoDaylight->unixSeconds + pIntoDaylight->offsetBefore);
    tzi.StandardDate = RuleOfLocalTime(pIntoStandard->unixSeconds + pIntoStandard->offsetBefore);
    CopyZoneName(tzi.StandardName, LocalZoneAt(pIntoStandard->unixSeconds).pszAbbreviation);
    CopyZoneName(tzi.DaylightName, LocalZoneAt(pIntoDaylight->unixSeconds).pszAbbreviation);
    *lpTimeZoneInformation = tzi;
    return current.offsetSeconds == daylight ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2)
{
    // Compared unsigned, so a file time with its top bit set sorts last instead of first.
    const uint64_t a = static_cast<uint64_t>(TicksOf(*lpFileTime1));
    const uint64_t b = static_cast<uint64_t>(TicksOf(*lpFileTime2));
    return a < b ? -1 : (a > b ? 1 : 0);
}

ULONGLONG GetTickCount64()
{
    using namespace std::chrono;
    return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits. An unsigned difference stays right across the wrap: from 0xFFFFFFFB
    // to 5 is 10 milliseconds.
    return static_cast<DWORD>(GetTickCount64());
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount)
{
    using namespace std::chrono;
    lpPerformanceCount->QuadPart = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency)
{
    // One count per nanosecond, the unit QueryPerformanceCounter returns. The two must be changed
    // together.
    lpFrequency->QuadPart = 1000000000;
    return TRUE;
}
