// The block of machine and program lines that every error report writes to the message log.
#include "foundation/SystemInformation.h"

#include "foundation/Errors.h"
#include "foundation/OSVersion.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystemInfo.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

std::atomic<LogExtraWriter> g_pLogExtraWriter{nullptr};

CString GetPreferenceString(LPCTSTR lpszSection, LPCTSTR lpszKey)
{
    CString value;
    if (g_pApp) {
        g_pApp->GetPreferences().GetSettingString(lpszSection, lpszKey, value);
    } else {
        CPreferences preferences;
        preferences.GetSettingString(lpszSection, lpszKey, value);
    }
    return value;
}

void LogMachineIdentity(LPCTSTR pszField)
{
    const CString value = AfxGetMachineIdentity(pszField);
    if (!value.IsEmpty())
        LogMessage(value);
}

void LogSettingInt(LPCTSTR pszFormat, LPCTSTR lpszKey)
{
    CString line;
    CStringUtils::Format(line, pszFormat, GetSettingInt(u"Stats", lpszKey, 0));
    LogMessage(line);
}

void LogSettingString(LPCTSTR pszFormat, LPCTSTR lpszSection, LPCTSTR lpszKey)
{
    CString line;
    CStringUtils::Format(line, pszFormat, GetPreferenceString(lpszSection, lpszKey));
    LogMessage(line);
}

// The writer writes UTF-8 bytes; the log holds UTF-16, so its text goes through the log's writer.
void LogExtraLines(LogExtraWriter pWriter)
{
    char* pBuffer = nullptr;
    size_t nLength = 0;
    FILE* pMemory = open_memstream(&pBuffer, &nLength);
    if (!pMemory)
        return;
    pWriter(pMemory);
    std::fclose(pMemory);
    const std::string text(pBuffer, nLength);
    std::free(pBuffer);
    if (!text.empty())
        LogText(AfxUtf8ToString(text));
}

void LogBlockLines()
{
    LogSystemDescription();
    LogMessage(IsUserAdmin() ? u"Administrator" : u"User");
    if (LogExtraWriter pWriter = g_pLogExtraWriter.load())
        LogExtraLines(pWriter);
    LogSettingInt(u"Number of Runs: %d", u"Run");
    LogSettingInt(u"Successful Runs: %d", u"Successful");
    LogSettingInt(u"Unsuccessful Runs: %d", u"Unsuccessful");
    LogSettingString(u"First Run: %s", u"Stats", u"First Run");
    LogSettingString(u"Map Folder: %s", u"Storage", u"Map Folder");
}

// A rule line that matches on Garmin's USB vendor id (ATTRS{idVendor}=="091e" or
// ENV{ID_VENDOR_ID}=="091e"); comments do not count.
bool NamesGarminVendor(std::string line)
{
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#')
        return false;
    for (char& ch : line)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const std::string key : {"idvendor", "id_vendor_id"}) {
        for (size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
            const size_t value = line.find_first_not_of("}=\" \t", at + key.size());
            if (value != std::string::npos && line.compare(value, 4, "091e") == 0)
                return true;
        }
    }
    return false;
}

bool RuleFileNamesGarmin(const std::filesystem::path& path)
{
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (NamesGarminVendor(line))
            return true;
    }
    return false;
}

} // namespace

bool LogSystemInformation()
{
    const CString path = GetMessageLogPath();
    if (path.IsEmpty())
        return false;
    // Held open for the whole block, as a guard; the lines go through the log writers.
    std::ofstream guard(AfxStringToUtf8(path), std::ios::binary | std::ios::app);
    if (!guard.is_open())
        return false;
    try {
        LogBlockLines();
    } catch (CException* e) {
        e->Delete();
    } catch (...) {}
    return true;
}

LogExtraWriter SetLogExtraWriter(LogExtraWriter pWriter)
{
    return g_pLogExtraWriter.exchange(pWriter);
}

void DumpPreferences(FILE* pFile)
{
    if (!pFile)
        return;
    std::fputs("\r\nPreferences:", pFile);
    std::fputs("\r\nEnd Preferences\n", pFile);
}

void LogSystemDescription()
{
    LogMachineIdentity(u"sys_vendor");
    LogMachineIdentity(u"product_name");
    LogText(CWindowsVersion().GetOSDescription());
}

bool IsUserAdmin()
{
    return IsUserAnAdmin() != FALSE;
}

bool IsGarminUsbDriverInstalled()
{
    return IsGarminUsbDriverInstalled(
        {u"/etc/udev/rules.d", u"/run/udev/rules.d", u"/usr/lib/udev/rules.d", u"/lib/udev/rules.d"});
}

bool IsGarminUsbDriverInstalled(const std::vector<CString>& ruleFolders)
{
    for (const CString& folder : ruleFolders) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(AfxStringToUtf8(folder), error), end; !error && it != end;
             it.increment(error)) {
            if (it->path().extension() == ".rules" && RuleFileNamesGarmin(it->path()))
                return true;
        }
    }
    return false;
}

ReportSystemValues GetReportSystemValues()
{
    ReportSystemValues values;
    CWindowsVersion version;
    WindowsVersionRecord record;
    if (version.GetOSVersion(&record)) {
        CStringUtils::Format(values.strWin, u"%d.%d.%d", record.dwUnderlyingMajorVersion,
                             record.dwUnderlyingMinorVersion, record.dwUnderlyingBuildNumber);
        values.nBits = version.Is64BitWindows(&record, TRUE) ? 64 : 32;
    } else {
        values.nBits = 0;
    }
    values.strLogon = IsUserAdmin() ? u"admin" : u"user";
    values.nRuns = GetSettingInt(u"Stats", u"Run", 0);
    values.nSuccessfulRuns = GetSettingInt(u"Stats", u"Successful", 0);
    values.nUnsuccessfulRuns = GetSettingInt(u"Stats", u"Unsuccessful", 0);
    return values;
}
