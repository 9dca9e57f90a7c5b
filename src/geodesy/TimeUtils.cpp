// The program's times: seconds since 1970 UTC, their texts, parsing and time zones.
#include "geodesy/TimeUtils.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/UtcCalendar.h"
#include "geodesy/Units.h"
#include "win/OleDate.h"
#include "win/WinCrt.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A FILETIME counts steps of 100 ns from 1601; this many of them lie before 1970.
constexpr int64_t kTicksAt1970 = 116444736000000000;
constexpr double kTicksPerSecond = 10000000.0;
constexpr double kGarminEpoch = 631065600.0;
constexpr uint32_t kSeconds2000Epoch = 946684800u;
constexpr int kJulianDayAt1970 = 2440588;

bool IsDigit(TCHAR c)
{
    return c >= _T('0') && c <= _T('9');
}

int64_t Ticks(const FILETIME& ft)
{
    return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

FILETIME FileTimeOf(int64_t ticks)
{
    const uint64_t u = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(u & 0xFFFFFFFFu), static_cast<DWORD>(u >> 32)};
}

// The calendar fields of a time, in UTC.
bool UtcSystemTime(double dTime, SYSTEMTIME& st)
{
    FILETIME ft;
    UnixTimeToFileTime(dTime, ft);
    return FileTimeToSystemTime(&ft, &st) != FALSE;
}

// The calendar fields of a time in the local zone, daylight saving of that date included.
bool LocalSystemTime(double dTime, SYSTEMTIME& st)
{
    SYSTEMTIME utc;
    return UtcSystemTime(dTime, utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, &st) != FALSE;
}

// The time of UTC calendar fields; 1e25 for fields out of range or a time before 1970.
double UnixTimeOfUtc(const SYSTEMTIME& st)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return kNoValue;
    return FileTimeToUnixTime(ft);
}

SYSTEMTIME MakeSystemTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, int nMilliseconds)
{
    // A value that does not fit a WORD becomes 0xFFFF, which SystemTimeToFileTime refuses for
    // every field that it reads. A plain cast would wrap instead, and a month of 65537 would pass
    // as January.
    auto field = [](int n) { return n < 0 || n > 0xFFFF ? static_cast<WORD>(0xFFFF) : static_cast<WORD>(n); };
    SYSTEMTIME st{};
    st.wYear = field(nYear);
    st.wMonth = field(nMonth);
    st.wDay = field(nDay);
    st.wHour = field(nHour);
    st.wMinute = field(nMinute);
    st.wSecond = field(nSecond);
    st.wMilliseconds = field(nMilliseconds);
    return st;
}

CString LocaleDate(const SYSTEMTIME& st)
{
    TCHAR buffer[254] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 254);
    return buffer;
}

CString LocaleTime(const SYSTEMTIME& st, bool bWithSeconds)
{
    TCHAR buffer[254] = {};
    GetTimeFormatW(LOCALE_USER_DEFAULT, bWithSeconds ? 0 : TIME_NOSECONDS, &st, nullptr, buffer, 254);
    return buffer;
}

// The decimal number at the start of an 8-bit text, read with "." whatever the locale.
double LeadingDouble(const char* pszBegin, const char* pszEnd)
{
    // from_chars leaves d alone when no number is there, so such a text gives 0.
    double d = 0;
    std::from_chars(pszBegin, pszEnd, d);
    return d;
}

// Where the fraction of the second begins: a "." right after the seconds of a time
// (":ss.") and before a digit; -1 when there is none. A "." of a date ("14.12.2026") is not
// one.
int FindSecondFraction(const CString& strText)
{
    // The index stops at 3 because the test looks three characters back. In "10:20:30.5" the point
    // is at 8 and the colon at 5, so 8 is returned.
    for (int i = strText.GetLength() - 1; i >= 3; --i) {
        if (strText[i] == _T('.') && strText[i - 3] == _T(':') && IsDigit(strText[i - 2]) && IsDigit(strText[i - 1]) &&
            i + 1 < strText.GetLength() && IsDigit(strText[i + 1]))
            return i;
    }
    return -1;
}

// Where the fraction starting at nStart ends: at a zone sign, "Z" or a designator after it.
int FindFractionEnd(const CString& strText, int nStart)
{
    // The order of this list decides, not the place in the text. In "10:20:30.5 PM" the fraction
    // runs up to "PM", so the blank belongs to it and is cut out with it.
    for (LPCTSTR pszEnd : {_T("+"), _T("-"), _T("\u2212"), _T("Z"), _T("AM"), _T("PM")}) {
        const int n = strText.Find(pszEnd, nStart + 1);
        if (n >= 0)
            return n;
    }
    return strText.GetLength();
}

// The zone offset at the end of a text that the date parser did not take, cut from the
// text: "Z", or a sign followed by 0 or 1 that stands after the time (after its first ":").
bool CutZoneOffset(CString& strText, CString& strZone)
{
    // "Z" is turned into a numeric offset of zero, so the caller needs only one way to apply a
    // zone.
    if (!strText.IsEmpty() && strText[strText.GetLength() - 1] == _T('Z')) {
        strZone = _T("+0000");
        strText.Truncate(strText.GetLength() - 1);
        return true;
    }
    const int nTime = strText.Find(_T(':'));
    if (nTime < 0)
        return false;
    // The typographic minus becomes a plain hyphen, since the search below and the number
    // conversion know only that one.
    strText.Replace(_T('\u2212'), _T('-'));
    const int nLast = strText.GetLength() - 1;
    int nSign = strText.ReverseFind(_T('+'));
    if (nSign < 0 || nSign == nLast)
        nSign = strText.ReverseFind(_T('-'));
    // The sign must stand after the first colon, or the hyphens of a date would pass for a zone:
    // in "2024-05-01 10:20" the last hyphen is at 7 and the colon at 13. A sign that was not found
    // is -1 and fails the same test.
    if (nSign <= nTime || nSign == nLast || (strText[nSign + 1] != _T('0') && strText[nSign + 1] != _T('1')))
        return false;
    strZone = strText.Mid(nSign);
    strText.Truncate(nSign);
    return true;
}

// Seconds east of UTC of a zone text "+hh:mm", "-hhmm" or "+hh".
double ZoneOffsetSeconds(CString strZone)
{
    strZone.Remove(_T(':'));
    // Without its colon "+02" has three characters and becomes "+0200", so hours and minutes can
    // be split in one way below.
    if (strZone.GetLength() < 4)
        strZone += _T("00");
    const int v = _wtoi(strZone);
    // Quotient and remainder both take the sign of v, so minutes count in the same direction as
    // hours: "-0530" gives -5 and -30, together -19800 seconds.
    return (v / 100) * 3600.0 + (v % 100) * 60.0;
}

bool ParseLocalDate(const CString& strText, SYSTEMTIME& st)
{
    DATE date = 0;
    if (FAILED(VarDateFromStr(strText, LOCALE_USER_DEFAULT, 0, &date)))
        return false;
    return COleDateTime(date).GetAsSystemTime(st);
}

// The innermost scope of this thread, the head of a list linked through m_pOuter. Each thread has
// its own, so a reader on one thread does not silence another.
thread_local CTimeReportScope* t_pTimeReportScope = nullptr;

} // namespace

// ---- System forms ----------------------------------------------------------------------

double GetCurrentUnixTime()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return FileTimeToUnixTime(ft);
}

double FileTimeToUnixTime(const FILETIME& ft)
{
    const int64_t ticks = Ticks(ft) - kTicksAt1970;
    if (ticks < 0)
        return kNoValue;
    return static_cast<double>(ticks) / kTicksPerSecond;
}

void UnixTimeToFileTime(double dTime, FILETIME& ft)
{
    ft = FileTimeOf(static_cast<int64_t>(dTime * kTicksPerSecond) + kTicksAt1970);
}

double SystemTimeToUnixTime(const SYSTEMTIME& st)
{
    FILETIME ft;
    if (!SystemTimeToFileTime(&st, &ft))
        return kNoValue;
    return (static_cast<double>(Ticks(ft)) - 1.16444736e17) / kTicksPerSecond;
}

bool LocalSystemTimeToUTC(const TIME_ZONE_INFORMATION* pTZI, const SYSTEMTIME& stLocal, SYSTEMTIME& stUTC)
{
    if (!pTZI) {
        ReportAssertion(0, 1, __FILE__, __LINE__);
        return false;
    }
    FILETIME ftLocal;
    if (!SystemTimeToFileTime(&stLocal, &ftLocal))
        return false;
    const int64_t local = Ticks(ftLocal);
    constexpr int64_t kTicksPerMinute = 600000000;
    // UTC is the local time plus the bias in minutes. With Bias -60, DaylightBias -60 and
    // StandardBias 0, local 12:00 gives the candidates 10:00 (daylight) and 11:00 (standard). Each
    // is then converted back, to see which one the zone's rules confirm for that date.
    const int64_t daylight = local + (pTZI->Bias + pTZI->DaylightBias) * kTicksPerMinute;
    const int64_t standard = local + (pTZI->Bias + pTZI->StandardBias) * kTicksPerMinute;

    // The local time that each candidate gives back, or nothing when it gives none.
    auto backToLocal = [pTZI](int64_t utcTicks, int64_t& localTicks) {
        const FILETIME ft = FileTimeOf(utcTicks);
        SYSTEMTIME utc, back;
        FILETIME ftBack;
        if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(pTZI, &utc, &back) ||
            !SystemTimeToFileTime(&back, &ftBack))
            return false;
        localTicks = Ticks(ftBack);
        return true;
    };
    int64_t a = 0, b = 0;
    if (!backToLocal(daylight, a) || !backToLocal(standard, b))
        return false;

    // Zone offsets differ by whole minutes, so times closer than half a second are the same local
    // time.
    constexpr int64_t kHalfSecond = 5000000;
    auto same = [](int64_t x, int64_t y) { return (x > y ? x - y : y - x) < kHalfSecond; };
    int64_t result;
    // Daylight is tried first, which settles the repeated autumn hour, where both candidates
    // match. In the skipped spring hour neither does: with the zone above and a change at 01:00
    // UTC, local 02:30 gives 00:30 and 01:30 UTC, which come back as 01:30 and 03:30. The local
    // time lies between them, so the daylight candidate 00:30 UTC is taken.
    if (same(a, local))
        result = daylight;
    else if (same(b, local))
        result = standard;
    else if (a < local && local < b)
        result = daylight;
    else if (a > local && local > b)
        result = standard;
    else
        return false;
    const FILETIME ft = FileTimeOf(result);
    return FileTimeToSystemTime(&ft, &stUTC) != FALSE;
}

// ---- Texts for people ------------------------------------------------------------------

void FormatDateTime(CString& strOut, double dTime, int, bool bTimeOnly, bool bWithSeconds, int nDecimals)
{
    strOut.Empty();
    if (nDecimals == -1)
        nDecimals = GetPrecisionPreference(_T("Timestamp"));
    if (IsNoValue(dTime))
        return;
    const bool bFraction = bWithSeconds && nDecimals > 0;
    // Rounded before the calendar fields are taken, so 0.96 s at one decimal carries into
    // the seconds.
    if (bFraction)
        dTime = RoundToDecimals(dTime, nDecimals);
    SYSTEMTIME local;
    if (!LocalSystemTime(dTime, local))
        return;
    CString strTime = LocaleTime(local, bWithSeconds);
    if (bFraction) {
        CString strFraction;
        // dTime is already rounded, so its fraction cannot round up to a whole second here. Mid(1)
        // drops the digit before the decimal symbol, and the symbol and decimals remain to go
        // behind the seconds.
        FormatDecimal(dTime - std::floor(dTime), nDecimals, strFraction);
        strTime = InsertSecondFraction(strTime, strFraction.Mid(1));
    }
    strOut = bTimeOnly ? strTime : LocaleDate(local) + _T(" ") + strTime;
}

void FormatUTCDateTime(CString& strOut, double dTime)
{
    strOut.Empty();
    SYSTEMTIME st;
    if (!IsNoValue(dTime) && UtcSystemTime(dTime, st))
        strOut = LocaleDate(st) + _T(" ") + LocaleTime(st, true);
}

void FormatDate(CString& strOut, double dTime)
{
    strOut.Empty();
    SYSTEMTIME st;
    if (!IsNoValue(dTime) && LocalSystemTime(dTime, st))
        strOut = LocaleDate(st);
}

// "3:05:07 PM" with ".25" becomes "3:05:07.25 PM"; "15:05:07" has no blank and becomes
// "15:05:07.25".
CString InsertSecondFraction(const CString& strTime, const CString& strFraction)
{
    CString strOut = strTime;
    const int nBlank = strOut.Find(_T(' '));
    if (nBlank < 0)
        strOut += strFraction;
    else
        strOut.Insert(nBlank, strFraction);
    return strOut;
}

// ---- Texts of files and receivers ------------------------------------------------------

void FormatNMEADateTime(double dTime, CString& strDate, CString& strTime)
{
    strDate.Empty();
    strTime.Empty();
    SYSTEMTIME st;
    if (IsNoValue(dTime))
        return;
    // Hundredths, rounded on the whole time so that 59.996 s carries into the next minute.
    const long long hundredths = std::llround(dTime * 100.0);
    // Calendar fields and hundredths come from the same rounded count, so they cannot disagree:
    // 59.996 gives 6000, hence 60 whole seconds and "000100.00".
    if (!UtcSystemTime(static_cast<double>(hundredths / 100), st))
        return;
    strDate.Format(_T("%02d%02d%02d"), st.wDay, st.wMonth, st.wYear % 100);
    strTime.Format(_T("%02d%02d%02d.%02d"), st.wHour, st.wMinute, st.wSecond, static_cast<int>(hundredths % 100));
}

CString FormatNMEADate(double dTime)
{
    CString strDate;
    SYSTEMTIME st;
    if (!IsNoValue(dTime) && LocalSystemTime(std::trunc(dTime), st))
        strDate.Format(_T("%02d%02d%02d"), st.wDay, st.wMonth, st.wYear % 100);
    return strDate;
}

void FormatEXIFDateTime(double dTime, char* pszOut)
{
    SYSTEMTIME st{};
    UtcSystemTime(dTime, st);
    char szText[64];
    std::snprintf(szText, sizeof szText, "%04d:%02d:%02d %02d:%02d:%02d", st.wYear, st.wMonth, st.wDay, st.wHour,
                  st.wMinute, st.wSecond);
    // Exactly 19 characters are copied and the zero is set by hand, so a year of five digits
    // cannot run past the caller's 20 bytes.
    std::memcpy(pszOut, szText, 19);
    pszOut[19] = '\0';
}

double ParseEXIFDateTime(char* pszText)
{
    if (!pszText || std::strlen(pszText) < 19)
        return kNoValue;
    // Zeros over the separators end each field for atoi. Index 19 exists even in the shortest text
    // accepted, where it is the terminator; in a longer one it cuts off the rest.
    for (int i : {4, 7, 10, 13, 16, 19})
        pszText[i] = '\0';
    // A field without digits reads as 0; as a month or day that is refused, and the result is
    // 1e25.
    return UnixTimeOfUtc(MakeSystemTime(std::atoi(pszText), std::atoi(pszText + 5), std::atoi(pszText + 8),
                                        std::atoi(pszText + 11), std::atoi(pszText + 14), std::atoi(pszText + 17), 0));
}

namespace {
// std::atoi, with the short digit runs of a time's fields read without the C library.
int FieldValue(const char* p)
{
    // Nine digits at most fit an int without overflow. Anything else, such as a sign, a leading
    // blank or a longer run, goes to atoi.
    int nValue = 0;
    int i = 0;
    for (; i < 9 && p[i] >= '0' && p[i] <= '9'; ++i)
        nValue = nValue * 10 + (p[i] - '0');
    if (i == 0 || (p[i] >= '0' && p[i] <= '9'))
        return std::atoi(p);
    return nValue;
}

// The fields of an XML time, read from a writable text of n characters.
double ParseXMLDateTimeText(char* text, int n, const CString& strText)
{
    // 19 characters are the length of "YYYY-MM-DDThh:mm:ss". This also keeps the fixed indices
    // below, and those counted back from the end, inside the text.
    if (n < 19)
        return kNoValue;
    // Index 19 is left out, because a fraction or zone may begin there and is still to be read. In
    // a text of exactly 19 characters, the zone test below looks at index 13, which is now zero,
    // so such a text has no zone.
    for (int i : {4, 7, 10, 13, 16})
        text[i] = '\0';

    double dOffset = 0;
    if (text[n - 1] == 'Z') {
        --n;
    } else if (text[n - 6] == '-' || text[n - 6] == '+') {
        // The hours end at the colon of the zone and the minutes at the end of the text, so both
        // are read before the zone is cut off.
        const double dZone = 3600.0 * std::atoi(&text[n - 5]) + 60.0 * std::atoi(&text[n - 3]);
        // The sign is turned round because UTC is the local time minus its offset: "+02:00" gives
        // -7200, and 12:00 becomes 10:00 UTC.
        dOffset = text[n - 6] == '-' ? dZone : -dZone;
        n -= 6;
    }
    text[n] = '\0';

    // The fields first: the fraction is read in place of the seconds' last digit.
    const char* p = text;
    const int nYear = FieldValue(p);
    const int nMonth = FieldValue(p + 5);
    const int nDay = FieldValue(p + 8);
    const int nHour = FieldValue(p + 11);
    const int nMinute = FieldValue(p + 14);
    const int nSecond = FieldValue(p + 17);
    double dFraction = 0;
    // Above 20 there is at least one character after the separator at index 19. The seconds' last
    // digit becomes "0" and the separator ".", so "30.25" is read as "0.25"; as index 19 is
    // overwritten whatever it held, a comma works as well.
    if (n > 20) {
        text[18] = '0';
        text[19] = '.';
        dFraction = LeadingDouble(text + 18, text + n);
    }
    // Every year of the schema's four digits, with a calendar of its own: a FILETIME
    // would stop at 1601, the system's calendar time at 1970.
    if (nYear < 1 || nYear > 9999 || nMonth < 1 || nMonth > 12 || nDay < 1 ||
        nDay > UtcCalendar::DaysInMonth(nYear, nMonth) || nHour < 0 || nHour > 23 || nMinute < 0 || nMinute > 59 ||
        nSecond < 0 || nSecond > 59)
        return kNoValue;
    const double dTime = static_cast<double>(UtcCalendar::DaysFromCivil(nYear, nMonth, nDay)) * 86400.0 +
                         nHour * 3600.0 + nMinute * 60.0 + nSecond;
    const double dResult = dTime + dOffset + dFraction;
    // The range is tested after the zone is applied, since valid fields can still leave it:
    // 0001-01-01T00:00:00+02:00 lies two hours before the year 1.
    if (dResult < UtcCalendar::kFirstSecond || dResult >= UtcCalendar::kEndSecond) {
        // ShouldReport also marks the scopes as having reported, so it is asked only when a report
        // would follow.
        if (CTimeReportScope::ShouldReport())
            CTimeReportScope::Report(strText, __FILE__, __LINE__);
        return kNoValue;
    }
    return dResult;
}
} // namespace

double ParseXMLDateTime(CString strText)
{
    // Every track point has a time: the usual short ASCII text is read from the stack.
    const int nLength = strText.GetLength();
    const TCHAR* pText = strText.GetString();
    char buffer[64];
    // The length must be below the buffer size, not equal to it, to leave room for the terminator.
    bool bAscii = nLength < static_cast<int>(sizeof buffer);
    for (int i = 0; bAscii && i < nLength; ++i) {
        // A zero or a character beyond ASCII ends the loop and drops the buffer; the text then
        // takes the converted path below.
        bAscii = pText[i] != 0 && pText[i] < 128;
        buffer[i] = static_cast<char>(pText[i]);
    }
    if (bAscii) {
        buffer[nLength] = '\0';
        return ParseXMLDateTimeText(buffer, nLength, strText);
    }
    std::string text = AfxStringToAnsi(strText);
    // The parser writes zeros into its text, so it gets the string's own writable buffer. Its zero
    // at index n may fall on the terminator, which may be overwritten with zero.
    return ParseXMLDateTimeText(text.data(), static_cast<int>(text.size()), strText);
}

double ParseDateTimeText(CString strText)
{
    if (strText.IsEmpty())
        return kNoValue;

    double dFraction = 0;
    // The fraction is taken out before the system's date parser sees the text, because that parser
    // works in whole seconds, and is added to the result at the end.
    const int nFraction = FindSecondFraction(strText);
    if (nFraction >= 0) {
        const int nEnd = FindFractionEnd(strText, nFraction);
        // The leading "0" makes a full number of the cut piece, ".25" becoming "0.25".
        CString strNumber = _T("0") + strText.Mid(nFraction, nEnd - nFraction);
        dFraction = ParseLocaleDouble(strNumber);
        strText.Delete(nFraction, nEnd - nFraction);
    }

    double dResult = kNoValue;
    SYSTEMTIME st;
    // A text that the parser takes as it stands has no zone and is local time. When that time
    // cannot be placed in the zone, dResult keeps 1e25 and the number test below still gets its
    // turn.
    if (ParseLocalDate(strText, st)) {
        TIME_ZONE_INFORMATION tzi;
        GetTimeZoneInformation(&tzi);
        SYSTEMTIME utc;
        if (LocalSystemTimeToUTC(&tzi, st, utc))
            dResult = UnixTimeOfUtc(utc);
    } else {
        CString strZone;
        if (CutZoneOffset(strText, strZone)) {
            // The "T" between an ISO date and time becomes a blank for the second attempt at
            // parsing.
            strText.Replace(_T('T'), _T(' '));
            if (ParseLocalDate(strText, st)) {
                // The fields are first counted as if they were UTC and then shifted by their own
                // zone, so the zone of this computer plays no part: 12:00 with "+02:00" gives
                // 10:00 UTC.
                const double dZoneTime = SystemTimeToUnixTime(st);
                if (!IsNoValue(dZoneTime))
                    dResult = dZoneTime - ZoneOffsetSeconds(strZone);
            }
        }
    }

    if (IsNoValue(dResult)) {
        const double dNumber = _wtof(strText);
        // The limit keeps short numbers, such as a lone year 2024, from being read as seconds.
        if (dNumber > 1.3e9)
            dResult = dNumber;
    }
    // A time before 1970 is refused here, unlike in ParseXMLDateTime, which returns it as a
    // negative number.
    if (dResult < 0 || IsNoValue(dResult))
        return kNoValue;
    return dResult + dFraction;
}

double ParseNMEADateTime(double dTimeOfDay, int nDate)
{
    if (dTimeOfDay == kNoValue)
        return kNoValue;
    if (nDate == 0) {
        CString strDate, strTime;
        FormatNMEADateTime(GetCurrentUnixTime(), strDate, strTime);
        // The date text becomes a number, as a receiver's date is; a leading zero is lost without
        // harm, because the split below counts from the right.
        nDate = _wtoi(strDate);
    }
    // A time of day from a receiver beyond 23:59:59.999 (or no number at all) is no calendar
    // time; it is refused before any of it becomes an integer.
    if (!(dTimeOfDay >= 0 && dTimeOfDay < 240000))
        return kNoValue;
    // 50124, from "050124", splits into year 24, month 1 and day 5.
    const int yy = nDate % 100, mm = (nDate / 100) % 100, dd = nDate / 10000;
    const int nYear = yy < 60 ? 2000 + yy : 1900 + yy;

    // 123519.5 gives hour 12, minute 35 and 19.5 seconds, of which 500 ms are the fraction. The
    // milliseconds are cut, not rounded, so they stay below 1000.
    const double hh = std::trunc(dTimeOfDay / 10000);
    const double mi = std::trunc((dTimeOfDay - hh * 10000) / 100);
    const double s = dTimeOfDay - hh * 10000 - mi * 100;
    const double ms = std::trunc((s - std::trunc(s)) * 1000);
    // Minutes or seconds above 59 pass the range test above but are refused here: 126199 has
    // minute 61 and gives 1e25.
    return UnixTimeOfUtc(MakeSystemTime(nYear, mm, dd, static_cast<int>(hh), static_cast<int>(mi),
                                        static_cast<int>(std::trunc(s)), static_cast<int>(ms)));
}

double GarminTimeToUnixTime(uint32_t nGarminTime)
{
    if (nGarminTime == 0 || nGarminTime == 0x7FFFFFFFu || nGarminTime == 0xFFFFFFFFu)
        return kNoValue;
    return nGarminTime + kGarminEpoch;
}

uint32_t UnixTimeToGarminTime(double dTime)
{
    if (IsNoValue(dTime))
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(static_cast<int64_t>(dTime - kGarminEpoch));
}

double Seconds2000ToUnixTime(uint32_t nSeconds)
{
    // The sum is kept to 32 bits, so a negative count from UnixTimeToSeconds2000 comes back right:
    // -1 arrives as 0xFFFFFFFF and wraps to 946684799, the last second of 1999.
    return static_cast<uint32_t>(nSeconds + kSeconds2000Epoch);
}

int32_t UnixTimeToSeconds2000(double dTime)
{
    return static_cast<int32_t>(static_cast<int64_t>(dTime) - kSeconds2000Epoch);
}

void UnixTimeToJulianDay(double dTime, int& nDay, int& nMilliseconds)
{
    nDay = 0;
    nMilliseconds = 0;
    SYSTEMTIME local;
    if (dTime == kNoValue || !LocalSystemTime(dTime, local))
        return;
    // The local fields are counted as if they were UTC, so the day number changes at local
    // midnight. Local 1970-01-02 06:00 gives 108000 seconds, hence day 2440589 and 21600000
    // milliseconds.
    const double L = SystemTimeToUnixTime(local);
    const int64_t D = static_cast<int64_t>(std::trunc(L / 86400));
    // The upper limit leaves room for the offset, so the addition below cannot overflow an int.
    if (D < INT32_MIN || D > INT32_MAX - kJulianDayAt1970) {
        ReportAssertion(static_cast<int>(D), 0, __FILE__, __LINE__);
        return;
    }
    nDay = static_cast<int>(D) + kJulianDayAt1970;
    nMilliseconds = static_cast<int>(std::trunc((L - static_cast<double>(D) * 86400) * 1000));
}

double JulianDayToUnixTime(int nDay, uint32_t nMilliseconds)
{
    // Turns the day number into a Gregorian date with integer divisions, so their order matters: b
    // counts centuries, d the years within one and e the days of a year that begins in March. Day
    // 2440588 gives b 67, d 69, e 306 and m 10.
    const int a = nDay + 32044;
    const int b = (4 * a + 3) / 146097;
    const int c = a - (146097 * b) / 4;
    const int d = (4 * c + 3) / 1461;
    const int e = c - (1461 * d) / 4;
    const int m = (5 * e + 2) / 153;
    const int nDayOfMonth = e - (153 * m + 2) / 5 + 1;
    // Months count from March as 0, which puts the leap day at the end of the year. From m = 10 on
    // they are January and February of the next calendar year, so m / 10 takes 12 off the month
    // and adds 1 to the year: m = 10 gives January 1970 in the example above.
    const int nMonth = m + 3 - 12 * (m / 10);
    const int nYear = 100 * b + d - 4800 + m / 10;

    double L = SystemTimeToUnixTime(MakeSystemTime(nYear, nMonth, nDayOfMonth, 0, 0, 0, 0));
    // A day before 1970 or without a valid date counts as the first day of 1970, and its
    // milliseconds are still added.
    if (L < 0 || IsNoValue(L))
        L = 0;
    L += nMilliseconds / 1000.0;

    SYSTEMTIME local, utc;
    TIME_ZONE_INFORMATION tzi;
    GetTimeZoneInformation(&tzi);
    // L counts local seconds, so its UTC fields are really the local calendar time, which is then
    // placed in the zone. When that fails, L is returned without a zone shift.
    if (UtcSystemTime(L, local) && LocalSystemTimeToUTC(&tzi, local, utc)) {
        const double dTime = UnixTimeOfUtc(utc);
        if (!IsNoValue(dTime))
            return dTime;
    }
    return L;
}

// ---- Reports of bad times --------------------------------------------------------------

CTimeReportScope::CTimeReportScope() : m_pOuter(t_pTimeReportScope)
{
    // The new scope becomes the head of the thread's list, after m_pOuter has kept the former
    // head. Scopes must therefore end in the reverse order of their creation and on the same
    // thread.
    t_pTimeReportScope = this;
}

CTimeReportScope::CTimeReportScope(bool bHold) : CTimeReportScope()
{
    m_bHold = bHold;
}

CTimeReportScope::~CTimeReportScope()
{
    t_pTimeReportScope = m_pOuter;
}

CTimeReportScope::CTimeReportScope(Teller teller) : CTimeReportScope()
{
    m_teller = std::move(teller);
}

// Not a plain query: a true answer marks the scopes and a held one sets a flag, so it is to be
// asked once for each bad time.
bool CTimeReportScope::ShouldReport()
{
    CTimeReportScope* pScope = t_pTimeReportScope;
    if (!pScope)
        return true;
    // Holders are looked for before any mark is set. The nearest one notes the report, and the
    // scopes stay unmarked, so a later reading without a hold can still report.
    for (CTimeReportScope* pHolder = pScope; pHolder; pHolder = pHolder->m_pOuter) {
        if (pHolder->m_bHold) {
            pHolder->m_bHeldReport = true;
            return false;
        }
    }
    // An operation's scope holds those of its steps: a time is told once for the whole.
    for (CTimeReportScope* pOuter = pScope; pOuter; pOuter = pOuter->m_pOuter) {
        if (pOuter->m_bReported)
            return false;
    }
    // Marking the outer scopes too makes the answer outlast a step: when the first step's scope
    // ends, the mark on the operation's scope silences the scope of the second.
    for (CTimeReportScope* pOuter = pScope; pOuter; pOuter = pOuter->m_pOuter)
        pOuter->m_bReported = true;
    return true;
}

void CTimeReportScope::Report(const CString& strTime, LPCSTR pszSourceFile, UINT nLine)
{
    // Only the innermost scope's teller is looked at; one set on an outer scope is not used from
    // inside another. Report does not ask ShouldReport itself, so its callers must.
    if (t_pTimeReportScope && t_pTimeReportScope->m_teller) {
        t_pTimeReportScope->m_teller(strTime);
        return;
    }
    CString strMessage;
    strMessage.Format(_T("The time \"%s\" lies outside the years 1 to 9999."), static_cast<LPCTSTR>(strTime));
    ReportFatalError(0, pszSourceFile, nLine, strMessage);
}
