// The per-run message log file and its writers.

#include "foundation/Errors.h"

#include "foundation/FileUtils.h"
#include "foundation/SeException.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "shell/SolvantricApp.h"
#include "win/WinFile.h"
#include "win/WinSeh.h"
#include "win/WinShell.h"
#include "win/WinSystem.h"
#include "win/WinTime.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

namespace {

// Guards the path and every append, so that lines of two threads never mix; an append is
// one short open, write and close.
std::mutex g_logMutex;
// Never destroyed: the application object is itself static and logs its last line from its
// destructor, which may run after this file's globals are gone.
CString& LogPath()
{
    static CString* pPath = new CString;
    return *pPath;
}

// What the fatal-signal report needs, prepared while the log starts: it may not allocate.
char g_szFaultLogPath[4096];
char g_szFaultProgramName[128];

std::string NativePath(const CString& strPath)
{
    return AfxStringToUtf8(strPath);
}

// UTF-16 little-endian bytes, whatever the byte order of the machine.
std::string LittleEndianBytes(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

bool AppendToLog(std::u16string_view text)
{
    const std::string bytes = LittleEndianBytes(text);
    std::lock_guard<std::mutex> lock(g_logMutex);
    if (LogPath().IsEmpty())
        return false;
    std::FILE* pFile = std::fopen(NativePath(LogPath()).c_str(), "ab");
    if (!pFile)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);
    return true;
}

void CopyAscii(const std::string& text, char* pszOut, size_t nSize)
{
    size_t n = text.size() < nSize ? text.size() : nSize - 1;
    std::memcpy(pszOut, text.data(), n);
    pszOut[n] = 0;
}

// Runs on the faulting thread inside the signal handler: only fixed buffers and
// async-signal-safe calls. The process ends right after it.
void WriteFatalFaultReport(const EXCEPTION_RECORD& record)
{
    char16_t szFault[128];
    FormatStructuredExceptionText(record.ExceptionCode, record.ExceptionAddress, szFault, std::size(szFault));

    static const char kBefore[] = "\r\nFatal Exception!\t";
    static const char kAfter[] = "\r\nThe program was ended.\r\n";
    char16_t szLine[512];
    size_t n = 0;
    auto put = [&](char16_t ch) {
        if (n < std::size(szLine))
            szLine[n++] = ch;
    };
    for (const char* p = kBefore; *p; ++p)
        put(static_cast<char16_t>(*p));
    for (const char16_t* p = szFault; *p; ++p)
        put(*p);
    // What the handler that raised the fault knew of it (ASCII, like the fault text).
    const char* pszNote = AfxGetFatalFaultNote();
    if (*pszNote) {
        put(u'\r');
        put(u'\n');
        for (const char* p = pszNote; *p; ++p)
            put(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    for (const char* p = kAfter; *p; ++p)
        put(static_cast<char16_t>(*p));

    unsigned char bytes[sizeof(szLine)];
    for (size_t i = 0; i < n; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(szLine[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(szLine[i] >> 8);
    }
    AfxSignalSafeAppend(g_szFaultLogPath, bytes, 2 * n);

    // The fault text is plain ASCII.
    char szStderr[256];
    size_t m = 0;
    for (const char* p = g_szFaultProgramName; *p && m < 100; ++p)
        szStderr[m++] = *p;
    szStderr[m++] = ':';
    szStderr[m++] = ' ';
    for (const char16_t* p = szFault; *p && m < sizeof(szStderr) - 32; ++p)
        szStderr[m++] = static_cast<char>(*p);
    for (const char* p = pszNote; *p && m < sizeof(szStderr) - 32; ++p) {
        if (p == pszNote)
            szStderr[m++] = ' ';
        szStderr[m++] = *p;
    }
    static const char kEnd[] = " The program was ended.\n";
    for (const char* p = kEnd; *p; ++p)
        szStderr[m++] = *p;
    szStderr[m] = 0;
    AfxSignalSafeWriteStderr(szStderr);
}

void PrepareFatalFaultReport(const CString& strProgramName, const CString& strLogPath)
{
    CopyAscii(NativePath(strLogPath), g_szFaultLogPath, sizeof(g_szFaultLogPath));
    CopyAscii(NativePath(strProgramName), g_szFaultProgramName, sizeof(g_szFaultProgramName));
    AfxSetFatalFaultReporter(WriteFatalFaultReport);
}

// The locale's short date, a blank and its time with seconds, from one reading of the clock.
CString LocalStartTimeText()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    TCHAR szDate[128] = {};
    TCHAR szTime[128] = {};
    GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, szDate, static_cast<int>(std::size(szDate)));
    GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &now, nullptr, szTime, static_cast<int>(std::size(szTime)));
    return CString(szDate) + _T(" ") + szTime;
}

// Creates the folder when it is missing; false (with the last error set) when that fails.
bool EnsureFolder(const CString& strFolder)
{
    if (!CFileUtils::PathIsMissing(strFolder))
        return true;
    return CreateDirectoryW(strFolder, nullptr) != FALSE;
}

// Creates the log file with its byte-order mark under the first free name: two runs started
// in the same second must not share (or replace) one log. Gives the path used; when no file
// can be created at all, the plain name, which the writers then fail to open quietly.
CString CreateLogFile(const CString& strFolder, const CString& strBaseName)
{
    static const unsigned char kByteOrderMark[] = {0xFF, 0xFE};
    for (int nAttempt = 1; nAttempt <= 100; ++nAttempt) {
        CString strPath = strFolder + _T("/") + strBaseName;
        if (nAttempt > 1)
            strPath.AppendFormat(_T(" (%d)"), nAttempt);
        strPath += _T(".txt");
        std::FILE* pFile = std::fopen(NativePath(strPath).c_str(), "wbx");
        if (pFile) {
            std::fwrite(kByteOrderMark, 1, sizeof(kByteOrderMark), pFile);
            std::fclose(pFile);
            return strPath;
        }
        if (errno != EEXIST)
            break;
    }
    return strFolder + _T("/") + strBaseName + _T(".txt");
}

} // namespace

void SetMessageLogPath(const CString& strPath)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    LogPath() = strPath;
}

CString GetMessageLogPath()
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    return LogPath();
}

void OpenMessageLog(const CString& strProgramName)
{
    const CString strTimeText = LocalStartTimeText();
    CString strFileTime = strTimeText;
    strFileTime.Replace(_T('/'), _T('_'));
    strFileTime.Replace(_T(':'), _T('_'));
    strFileTime.Replace(_T(' '), _T('_'));

    TCHAR szFolder[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, szFolder);
    CString strFolder = szFolder;
    for (LPCTSTR pszPart : {_T(""), _T("/Solvantric"), _T("/Error Logs")}) {
        strFolder += pszPart;
        if (!EnsureFolder(strFolder)) {
            const DWORD dwError = GetLastError();
            CString strMessage;
            CStringUtils::Format(strMessage, _T("Failed to create directory %s. Error %d"), strFolder, dwError);
            ReportFatalError(dwError, "src\\utils\\Errors", 99, strMessage);
            return;
        }
    }

    SetLastError(0);
    const CString strPath = CreateLogFile(strFolder, strProgramName + _T("_Message_Log_") + strFileTime);
    if (g_pApp)
        g_pApp->m_strMessageLogPath = strPath;
    SetMessageLogPath(strPath);
    PrepareFatalFaultReport(strProgramName, strPath);
    InstallWorkerExceptionReporter();

    const CString strSupportPage = g_pApp ? g_pApp->m_strSupportPage : CString();
    LogMessage(strTimeText);
    LogMessage(AfxFormatString(_T("%s Message Log"), strProgramName));
    LogMessage(AfxFormatString(_T("This file is automatically created when %s runs.\r\nIf you experience errors with "
                                  "this program,\r\nplease visit our website at %s to report the problem.\r\n\r\n"),
                               strProgramName, strSupportPage));
}

bool LogMessage(const CString& strText)
{
    std::u16string line(strText.View());
    line += u"\r\n";
    return AppendToLog(line);
}

bool LogText(const CString& strText)
{
    return AppendToLog(strText.View());
}

bool LogValue(const CString& strText, DWORD dwValue)
{
    return AppendToLog(AfxFormatString(_T("Msg: %s %d (#%X)\r\n"), strText, dwValue, dwValue).View());
}

bool LogValueA(LPCSTR pszText, DWORD dwValue)
{
    return LogValue(AfxAnsiToString(pszText ? pszText : ""), dwValue);
}

bool LogValueDouble(LPCSTR pszText, double dValue)
{
    return AppendToLog(AfxFormatString(_T("Msg: %s %f\r\n"), AfxAnsiToString(pszText ? pszText : ""), dValue).View());
}

CString ReadMessageLog()
{
    const CString strPath = GetMessageLogPath();
    if (strPath.IsEmpty())
        return CString();
    CString strText;
    CTextFileRead reader(strPath, CTextFileBase::ENCODING_UTF16_LE);
    if (!reader.ReadAll(strText, _T("\r\n")))
        strText.Empty();
    reader.Close();
    return strText;
}
