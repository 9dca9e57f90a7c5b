#pragma once
// Times of the program: a double of seconds since 1970-01-01 00:00:00 UTC with fractions,
// 1e25 for no time. These convert them to and from the system's file and calendar times,
// the texts of XML, EXIF, NMEA and the user's locale, and the counts of Garmin, FIT and
// Lowrance data. The local zone is the system's (the tz database) at every call.

#include "afx/afx.h"

#include <cstdint>
#include <functional>

// ---- System forms ----------------------------------------------------------------------
double GetCurrentUnixTime();
// 1e25 for a file time before 1970.
double FileTimeToUnixTime(const FILETIME& ft);
// The time must have a value.
void UnixTimeToFileTime(double dTime, FILETIME& ft);
// A local calendar time gives local seconds; no test for times before 1970.
double SystemTimeToUnixTime(const SYSTEMTIME& st);
// The UTC time of a local calendar time in the zone pTZI describes (a null zone is an
// internal error). The repeated autumn hour is read as daylight time; false when the time
// cannot be placed.
bool LocalSystemTimeToUTC(const TIME_ZONE_INFORMATION* pTZI, const SYSTEMTIME& stLocal, SYSTEMTIME& stUTC);

// ---- Texts for people ------------------------------------------------------------------
// The local date and time: the locale's short date, a blank and the locale's time; only
// the time when bTimeOnly. With seconds and nDecimals > 0 (-1: the "Precision"\"Timestamp"
// preference) the fraction follows the seconds, rounded with the carry into the seconds.
// Empty for no time. nUnused is not read.
void FormatDateTime(CString& strOut, double dTime, int nUnused, bool bTimeOnly, bool bWithSeconds, int nDecimals);
inline void FormatDateTime(CString& strOut, double dTime, bool bWithSeconds, int nDecimals = -1)
{
    FormatDateTime(strOut, dTime, 0, false, bWithSeconds, nDecimals);
}
// The short date and the time with seconds in UTC; empty for no time.
void FormatUTCDateTime(CString& strOut, double dTime);
// The short date of the local day; empty for no time.
void FormatDate(CString& strOut, double dTime);
// The fraction text of FormatDateTime placed in a time text: before its first blank (an
// AM/PM designator), or at its end.
CString InsertSecondFraction(const CString& strTime, const CString& strFraction);

// ---- Texts of files and receivers ------------------------------------------------------
// UTC "ddmmyy" and "hhmmss.hh" (hundredths, rounded with the carry); both empty for no time.
void FormatNMEADateTime(double dTime, CString& strDate, CString& strTime);
// The local date "ddmmyy" of the time cut to whole seconds; empty for no time.
CString FormatNMEADate(double dTime);
// UTC "YYYY:MM:DD hh:mm:ss" into a buffer of at least 20 bytes; the time must have a value.
void FormatEXIFDateTime(double dTime, char* pszOut);
// An EXIF date read as UTC; zero bytes are written into the text. 1e25 when it is shorter
// than 19 characters, no valid date or before 1970.
double ParseEXIFDateTime(char* pszText);
// YYYY-MM-DDThh:mm:ss[.fraction][Z|+hh:mm|-hh:mm] of the years 1 to 9999, negative before
// 1970; without a zone the text is UTC. 1e25 when it cannot be read. A time that only its
// zone puts outside those years is reported (at most once per CTimeReportScope) and gives 1e25.
double ParseXMLDateTime(CString strText);
// A date and time typed by the user or read from a text: the locale's order, ISO forms,
// AM/PM, fractions of the second, "Z" or a signed offset after the time, or a number of
// seconds since 1970 above 1.3e9. Without a zone the text is local time. 1e25 when it
// cannot be read.
double ParseDateTimeText(CString strText);
// hhmmss.ss and ddmmyy (0: today's UTC date), UTC; years 60 to 99 are 19xx. 1e25 for a time
// of exactly 1e25, an invalid date or a time before 1970.
double ParseNMEADateTime(double dTimeOfDay, int nDate);

// Garmin and FIT: seconds since 1989-12-31 00:00:00 UTC; 0, 0x7FFFFFFF and 0xFFFFFFFF are
// no time.
double GarminTimeToUnixTime(uint32_t nGarminTime);
uint32_t UnixTimeToGarminTime(double dTime); // 0xFFFFFFFF for no time
// Lowrance: seconds since 2000-01-01 00:00:00 UTC, and a local Julian day with the
// milliseconds of that day.
double Seconds2000ToUnixTime(uint32_t nSeconds);
int32_t UnixTimeToSeconds2000(double dTime);
void UnixTimeToJulianDay(double dTime, int& nDay, int& nMilliseconds); // 0 and 0 for 1e25
double JulianDayToUnixTime(int nDay, uint32_t nMilliseconds);

// While one is alive on a thread, a bad time read on that thread is reported only the
// first time, also within the scopes it holds; readers of files and receiver data hold one
// per operation.
class CTimeReportScope
{
public:
    // Tells the user of a bad time that a reader names with its own place in the input, in
    // place of the program error report.
    using Teller = std::function<void(const CString& strTime)>;

    CTimeReportScope();
    // With bHold, nothing is reported on the thread while it lives, whatever scope is inside
    // it; HeldReport tells whether a report was held back (a file read ahead of its document
    // is read again at its turn).
    explicit CTimeReportScope(bool bHold);
    explicit CTimeReportScope(Teller teller);
    ~CTimeReportScope();
    CTimeReportScope(const CTimeReportScope&) = delete;
    CTimeReportScope& operator=(const CTimeReportScope&) = delete;

    // True the first time it is asked within the outermost scope (always without one).
    static bool ShouldReport();
    // Reports the bad time: to the innermost scope's teller, else as a program error.
    static void Report(const CString& strTime, LPCSTR pszSourceFile, UINT nLine);
    bool HeldReport() const { return m_bHeldReport; }

private:
    CTimeReportScope* m_pOuter;
    Teller m_teller;
    bool m_bReported = false;
    bool m_bHold = false;
    bool m_bHeldReport = false;
};
