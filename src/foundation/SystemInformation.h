#pragma once
// The block of lines every error report writes to the message log before it shows anything:
// the machine's maker and model, the operating system, the user's rights, the run counters
// and two settings. Also the machine values that the reports' help queries carry.

#include "afx/afx.h"

#include <cstdio>
#include <vector>

// Appends the block to the message log; FALSE (and nothing written) when the log cannot be
// opened for appending. An exception inside the block ends it early; the result is TRUE.
bool LogSystemInformation();

// A writer of further lines (UTF-8) that the block logs after the user's rights; null for
// none. Returns the previous one.
typedef void (*LogExtraWriter)(FILE* pFile);
LogExtraWriter SetLogExtraWriter(LogExtraWriter pWriter);

// The preferences' part of a report file.
void DumpPreferences(FILE* pFile);

// The machine maker and model lines (from the firmware's DMI table) and the text of
// CWindowsVersion::GetOSDescription, which carries its own line ends.
void LogSystemDescription();

// TRUE when the program runs with administrator rights (the effective user is root).
bool IsUserAdmin();

// TRUE when a udev rule of the system names Garmin's USB vendor id (091e), so that the
// user's programs may open Garmin USB devices: the counterpart of Windows' driver package.
bool IsGarminUsbDriverInstalled();
// The same test over the given rule folders.
bool IsGarminUsbDriverInstalled(const std::vector<CString>& ruleFolders);

// What the help queries of error reports say about the machine and the program's history.
struct ReportSystemValues
{
    CString strWin;   // "win": "%d.%d.%d" of the underlying version; empty when unknown
    int nBits;        // "bits": 64, or 0 when the version could not be read
    CString strLogon; // "logon": "admin" or "user"
    int nRuns;        // "runs", "sr", "ur": Stats "Run", "Successful", "Unsuccessful"
    int nSuccessfulRuns;
    int nUnsuccessfulRuns;
};
ReportSystemValues GetReportSystemValues();
