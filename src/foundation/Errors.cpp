// The error reporter: assertions, fatal errors, exceptions and undo errors, each logged with
// the system block, shown to the user with a help query for the maker's site, and copied
// with the whole log to the clipboard.

#include "foundation/Errors.h"

#include "foundation/MessageLog.h"
#include "foundation/SystemInformation.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <mutex>

// Supplies the runtime class that ReportException tests with IsKindOf to recognise the exception
// of a failed check.
IMPLEMENT_DYNAMIC(CInternalErrorException, CException)

const TCHAR kOutOfMemoryHelpPage[] = _T("err_memory.asp");

namespace {

const TCHAR kRecentErrorHelpTitle[] = _T("Get help with the recent error message");
const TCHAR kDetailsFormat[] = _T("A program error occurred in %s.  Click Check for Solution to report this error and ")
                               _T("download a fix.\r\n\r\nError details: %s, line %d %s");
// The values are matched by position, so a change here needs the same change in the argument list
// of ReportWithDetails.
const TCHAR kErrorQueryFormat[] =
    _T("err-unexpected-error.asp?type=err&command=%d&file=%s&line=%d&f=%ld&bits=%d&logon=%s&win=%s&message=%s");
// Here f and g carry the two values of the failed check, whereas f in the format above carries the
// error code.
const TCHAR kAssertionQueryFormat[] = _T("err-unexpected-error.asp?type=err&command=%d&file=%s&line=%d&f=%d&g=%d&")
                                      _T("bits=%d&logon=%s&win=%s&runs=%d&sr=%d&ur=%d");
// The %s after "undo-" takes the command's name with the recorded values joined on. With the name
// "Delete", the values 3 and 4 and the current command 4120, the part reads "undo-Delete
// (3,4)-4120".
const TCHAR kUndoQueryFormat[] =
    _T("err-unexpected-error.asp?type=err&command=undo-%s-%d&file=%s&line=%d&bits=%d&logon=%s&win=%s");

constexpr size_t kMemoryReserveBytes = 10000000;
// Allocated at start-up and given back when memory runs out, so that the report has room to build
// its texts. Nothing here allocates it again after that. It is atomic because any thread may run
// out of memory.
std::atomic<char*> g_pMemoryReserve{new char[kMemoryReserveBytes]};

// Set while this thread is making a report, so that an exception thrown inside the report
// is not reported again (which could go on without end).
thread_local int t_nReportDepth = 0;

// Counts in and out by its lifetime, so the depth is restored even when a report ends by throwing,
// as ReportAssertion does. A count is needed because scopes nest: a report opens one and
// ShowErrorReport another, so the depth goes 1, 2, 1, 0. A plain flag would be cleared when the
// inner scope ended.
class CReportScope
{
public:
    CReportScope() { ++t_nReportDepth; }
    ~CReportScope() { --t_nReportDepth; }
    // A copy would count down once more than was counted up.
    CReportScope(const CReportScope&) = delete;
    CReportScope& operator=(const CReportScope&) = delete;
};

// ReportException and the two functions that format exception text ask this and back out.
// Assertions and fatal errors do not ask.
bool IsReportInProgress()
{
    return t_nReportDepth > 0;
}

// The innermost hold of this thread, or null. Being per thread, it leaves the reports of other
// threads alone.
thread_local CErrorReportHold* t_pReportHold = nullptr;

// Guards g_presenter, which one thread may replace while another is about to show a report.
std::mutex g_presenterMutex;
ErrorReportPresenter g_presenter;

// The undo error record of the current command; used by the document on the user-interface
// thread only.
struct UndoErrorRecord
{
    CString strCommandName;
    // Tells whether the file, line and values are valid. The first undo error of a command sets
    // it; a new command or a shown report clears it.
    bool bRecorded = false;
    CString strFileName;
    int nLine = 0;
    CString strValues;
};
UndoErrorRecord g_undo;

// What reports read of the application object, with a fresh object's values when there is
// none yet.
CString AppVersionText()
{
    return g_pApp ? g_pApp->m_strVersionText : CString();
}

UINT AppCurrentCommand()
{
    return g_pApp ? g_pApp->m_nCurrentCommandId : 0;
}

int AppCommandsSinceLastError()
{
    // Without an application object the 100 makes the last error look long past, so the tests
    // against 3 and 2 below leave its text out.
    return g_pApp ? g_pApp->m_nCommandsSinceLastError : 100;
}

CString AppLastErrorText()
{
    return g_pApp ? g_pApp->GetLastErrorText() : CString();
}

void AddRecentErrorHelp(const CString& strHelpQuery)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(kRecentErrorHelpTitle, strHelpQuery);
}

CString SourceFileName(LPCSTR pszSourceFile)
{
    CString strPath(pszSourceFile ? pszSourceFile : "");
    // ReverseFind gives -1 when there is no such slash, so the larger result is the last separator
    // of either kind. In "src/foundation\Errors.cpp" the finds give 14 and 3, and Mid(15) leaves
    // "Errors.cpp". When both are -1 the whole text is kept.
    int nSlash = std::max(strPath.ReverseFind(_T('\\')), strPath.ReverseFind(_T('/')));
    return nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath;
}

// A message enters a help query with "#" and "-" replaced, since the help site reads them
// as its own marks.
CString QueryMessage(const CString& strMessage)
{
    // "Error -5 at #3" becomes "Error ~5 at [num]3". Only the query is changed; the text shown to
    // the user keeps its marks.
    CString strQuery = strMessage;
    strQuery.Replace(_T("#"), _T("[num]"));
    strQuery.Replace(_T("-"), _T("~"));
    return strQuery;
}

// The system's text for a code, empty when it has none.
CString SystemErrorText(DWORD dwCode)
{
    TCHAR szText[1024] = {};
    // Some system texts contain inserts such as %1. None are supplied here, so they must be
    // ignored or the call could fail for those codes.
    DWORD nLength = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, dwCode,
                                   LANG_USER_DEFAULT, szText, static_cast<DWORD>(std::size(szText)), nullptr);
    return nLength > 0 ? CString(szText, static_cast<int>(nLength)) : CString();
}

CString ExceptionMessage(const CException* e)
{
    // Starts zeroed, so a null exception gives an empty message.
    TCHAR szMessage[1000] = {};
    if (e)
        e->GetErrorMessage(szMessage, static_cast<UINT>(std::size(szMessage)), nullptr);
    CString strMessage = szMessage;
    strMessage.Replace(_T('_'), _T(' '));
    return strMessage;
}

void ReleaseReserveForMemoryException(const CException* e)
{
    if (e && e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        FreeMemoryReserve();
}

// The log lines every report writes after its own first line.
void LogErrorContext(DWORD dwLastError)
{
    // The code is passed in because the caller has to take it before its first log call; asking
    // for it here could give an error set by the logging itself.
    LogWindowsError(dwLastError);
    LogSystemInformation();
}

int SaturatedInt(double dValue)
{
    // NaN must be tested first, since it compares false with both limits and would reach the cast.
    // Casting NaN or a value out of range to int is undefined, hence the clamping: 3e9 gives
    // 2147483647, while -2.7 is in range and gives -2.
    if (std::isnan(dValue))
        return 0;
    if (dValue >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (dValue <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(dValue);
}

// Running out of memory is no fault of the program: the report says that there is not
// enough memory and points to the help page about memory, not to a fault report.
bool ReportOutOfMemory(DWORD dwCode, const CString& strFileName, UINT nLine, const CString& strFunction, CException* e,
                       DWORD dwLastError)
{
    // Comes before any text is built, since the formatting and logging that follow need memory
    // themselves.
    FreeMemoryReserve();
    const CString strMessage = AfxFormatString(_T("%s\r\n%s"), ExceptionMessage(e), strFunction);
    LogValue(AfxFormatString(_T("\r\nOut of Memory!\t%s\t%ld\r\n  value:%ld  message:%s\r\n"), strFileName, nLine,
                             dwCode, strMessage),
             dwCode);
    LogErrorContext(dwLastError);
    ShowErrorReport(strMessage, kOutOfMemoryHelpPage);
    AddRecentErrorHelp(kOutOfMemoryHelpPage);
    return true;
}

// The fatal error and the exception report share their display text and query.
bool ReportWithDetails(DWORD dwCode, const CString& strFileName, UINT nLine, const CString& strMessage)
{
    const ReportSystemValues values = GetReportSystemValues();
    const CString strDisplay = AfxFormatString(kDetailsFormat, AppVersionText(), strFileName, nLine, strMessage);
    const CString strQuery = AfxFormatString(kErrorQueryFormat, AppCurrentCommand(), strFileName, nLine, dwCode,
                                             values.nBits, values.strLogon, values.strWin, QueryMessage(strMessage));
    // The answer of ShowErrorReport is not passed on: the result is true even when the report was
    // held back or had no window to show it.
    ShowErrorReport(strDisplay, strQuery);
    AddRecentErrorHelp(strQuery);
    return true;
}

} // namespace

CInternalErrorException::CInternalErrorException(const CString& strSourceFile, UINT nLine, int nFirstValue,
                                                 int nSecondValue)
    : m_strSourceFile(strSourceFile), m_nLine(nLine), m_nFirstValue(nFirstValue), m_nSecondValue(nSecondValue)
{}

BOOL CInternalErrorException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext)
        *pnHelpContext = 0;
    return CopyMessage(AfxFormatString(_T("An internal check failed in %s, line %d (%d/%d)."), m_strSourceFile, m_nLine,
                                       m_nFirstValue, m_nSecondValue),
                       lpszError, nMaxError);
}

void LogWindowsError(DWORD dwErrorCode)
{
    if (dwErrorCode != 0)
        LogValue(SystemErrorText(dwErrorCode), dwErrorCode);
}

// Never returns to its caller, despite the bool: it logs, shows the report and then throws. Code
// after a failed check therefore does not run.
bool ReportAssertion(int nFirstValue, int nSecondValue, LPCSTR pszSourceFile, UINT nLine)
{
    // Taken before anything else, since the formatting and logging below can change the thread's
    // last error code.
    const DWORD dwLastError = GetLastErrorCode();
    CReportScope scope;
    const CString strFileName = SourceFileName(pszSourceFile);
    LogValue(AfxFormatString(_T("\r\nAssertion Failed!\t%s\t%ld\t"), strFileName, nLine),
             static_cast<DWORD>(nSecondValue));
    LogErrorContext(dwLastError);

    const CString strMessage = AfxFormatString(
        _T("An error occurred in %s.  Click Check for Solution to report this error and download a fix.\r\n\r\n")
        _T("Error details: %s, line %d (%d/%d)"),
        AppVersionText(), strFileName, nLine, nFirstValue, nSecondValue);
    const ReportSystemValues values = GetReportSystemValues();
    const CString strQuery = AfxFormatString(kAssertionQueryFormat, AppCurrentCommand(), strFileName, nLine,
                                             nFirstValue, nSecondValue, values.nBits, values.strLogon, values.strWin,
                                             values.nRuns, values.nSuccessfulRuns, values.nUnsuccessfulRuns);
    ShowErrorReport(strMessage, strQuery);
    AddRecentErrorHelp(strQuery);
    // Thrown by pointer, as is usual for CException, so whoever catches it must delete it. The
    // scope has ended by the time a handler runs, so ReportException is not turned away by the
    // depth count; it knows this type and adds just one log line.
    throw new CInternalErrorException(strFileName, nLine, nFirstValue, nSecondValue);
}

bool ReportPointerAssertion(const void* pFirst, const void* pSecond, LPCSTR pszSourceFile, UINT nLine)
{
    // The fixed numbers show which pointer was null without giving addresses. A valid first and a
    // null second pointer are reported as (12345/0).
    return ReportAssertion(pFirst ? 12345 : 0, pSecond ? 54321 : 0, pszSourceFile, nLine);
}

bool ReportFatalError(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, const CString& strMessage)
{
    const DWORD dwLastError = GetLastErrorCode();
    CReportScope scope;
    const CString strFileName = SourceFileName(pszSourceFile);
    CString strFullMessage = strMessage;
    // The previous error's text is added while fewer than three commands have run since it, as the
    // two may be connected.
    if (AppCommandsSinceLastError() < 3)
        strFullMessage += _T("\r\n") + AppLastErrorText();

    LogValue(AfxFormatString(_T("\r\nFatal Error!\t%s\t%ld\r\n  value:%ld  message:%s\r\n"), strFileName, nLine, dwCode,
                             strFullMessage),
             dwCode);
    LogErrorContext(dwLastError);
    return ReportWithDetails(dwCode, strFileName, nLine, strFullMessage);
}

void ReportFailedHResult(HRESULT hr, LPCSTR pszSourceFile, UINT nLine)
{
    // Success codes are not negative, so S_OK and also S_FALSE end here.
    if (hr >= 0)
        return;
    // Unsigned from here on, so the shift brings in zeros instead of the sign. For 0x80070005 the
    // code is 5, and 0x8007 masked with 0x1FFF leaves facility 7, so the text ends in "Error 5.7
    // (80070005)". The mask drops the severity bit and the two bits after it.
    const DWORD dwResult = static_cast<DWORD>(hr);
    const DWORD dwCode = dwResult & 0xFFFF;
    const DWORD dwFacility = (dwResult >> 16) & 0x1FFF;
    ReportFatalError(dwCode, pszSourceFile, nLine,
                     AfxFormatString(_T("%s Error %d.%d (%X)"), SystemErrorText(dwCode), dwCode, dwFacility, dwResult));
}

bool ReportException(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, const CString& strFunction, CException* e)
{
    // Must stand before the scope below, which would make the test true for this very report. The
    // exception counts as dealt with, so the result is true as on the other paths.
    if (IsReportInProgress())
        return true;
    const DWORD dwLastError = GetLastErrorCode();
    CReportScope scope;
    const CString strFileName = SourceFileName(pszSourceFile);

    // The failed check that threw this has been reported in full already.
    if (e && e->IsKindOf(RUNTIME_CLASS(CInternalErrorException))) {
        LogValue(AfxFormatString(_T("\r\nOperation abandoned after a failed check\t%s\t%ld\t%s\t"), strFileName, nLine,
                                 strFunction),
                 dwCode);
        return true;
    }

    // Branches off before the general message is built, because the memory reserve has to be
    // released first.
    if (e && e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        return ReportOutOfMemory(dwCode, strFileName, nLine, strFunction, e, dwLastError);

    CString strMessage;
    // The other side of the test in ReportFatalError: with more than two commands since the last
    // error its text is left out, otherwise it follows as a third line.
    if (AppCommandsSinceLastError() > 2)
        strMessage = AfxFormatString(_T("%s\r\n%s"), ExceptionMessage(e), strFunction);
    else
        strMessage = AfxFormatString(_T("%s\r\n%s\r\n%s"), ExceptionMessage(e), strFunction, AppLastErrorText());

    LogValue(AfxFormatString(_T("\r\nUnhandled Exception!\t%s\t%ld\r\n  value:%ld  message:%s\r\n"), strFileName, nLine,
                             dwCode, strMessage),
             dwCode);
    LogErrorContext(dwLastError);
    return ReportWithDetails(dwCode, strFileName, nLine, strMessage);
}

bool ReportException(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, const CString& strFunction, BOOL, CException* e)
{
    return ReportException(dwCode, pszSourceFile, nLine, strFunction, e);
}

bool ReportExceptionA(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, LPCSTR pszFunction, CException* e)
{
    // Null becomes an empty name, and the converted text then takes the same path as the wide
    // form.
    return ReportException(dwCode, pszSourceFile, nLine, AfxAnsiToString(pszFunction ? pszFunction : ""), e);
}

bool ReportExceptionA(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, LPCSTR pszFunction, BOOL, CException* e)
{
    return ReportExceptionA(dwCode, pszSourceFile, nLine, pszFunction, e);
}

namespace {

constexpr char kErrorsSourceFile[] = "Errors.cpp";

// A worker's escaped exception that is no CException, with the text the report shows.
class CWorkerException : public CException
{
public:
    explicit CWorkerException(const CString& strMessage) : m_strMessage(strMessage) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override
    {
        if (pnHelpContext)
            *pnHelpContext = 0;
        return CopyMessage(m_strMessage, lpszError, nMaxError);
    }

private:
    CString m_strMessage;
};

void ReportWorkerThreadException(CException* pException, const char* pszWhat)
{
    // The text in pszWhat is used only when there is no CException. The exception is reported here
    // but not deleted.
    if (pException) {
        ReportExceptionA(0, kErrorsSourceFile, __LINE__, "Worker thread error", pException);
        return;
    }
    // A local object is enough, since it is not thrown and has to last only for the call below.
    CWorkerException exception(pszWhat ? AfxUtf8ToString(pszWhat) : CString(_T("An unknown exception")));
    ReportExceptionA(0, kErrorsSourceFile, __LINE__, "Worker thread error", &exception);
}

} // namespace

void InstallWorkerExceptionReporter()
{
    AfxSetWorkerExceptionReporter(ReportWorkerThreadException);
}

// Only writes to the log: there is no window, no help query and no exception, and the caller
// carries on. The value is cut to a whole number within the range of int.
void LogErrorValue(const CString& strMessage, double dValue, LPCSTR pszSourceFile, UINT nLine)
{
    const DWORD dwLastError = GetLastErrorCode();
    LogValue(
        AfxFormatString(_T("\r\nAn Error Occurred: \t%s\t%ld\t%s\t"), SourceFileName(pszSourceFile), nLine, strMessage),
        static_cast<DWORD>(SaturatedInt(dValue)));
    LogErrorContext(dwLastError);
}

void SetCurrentCommand(const CString& strCommandName)
{
    // The file name and line of the last record may stay as they are, since they are read only
    // after bRecorded is set again, and that step overwrites them.
    g_undo.bRecorded = false;
    g_undo.strCommandName = strCommandName;
    g_undo.strValues.Empty();
}

void SetCurrentCommand(UINT, const CString& strCommandName)
{
    SetCurrentCommand(strCommandName);
}

void LogUndoError(int nFirstValue, int nSecondValue, LPCSTR pszSourceFile, UINT nLine)
{
    const CString strFileName = SourceFileName(pszSourceFile);
    // Only the first error of a command is kept for the later report. Every one is written to the
    // log below.
    if (!g_undo.bRecorded) {
        g_undo.nLine = static_cast<int>(nLine);
        g_undo.strFileName = strFileName;
        g_undo.strValues = AfxFormatString(_T(" (%d,%d)"), nFirstValue, nSecondValue);
        g_undo.bRecorded = true;
    }
    LogValue(
        AfxFormatString(_T("\r\nAn error with the Undo/Redo mechanism was detected during the %s command!\t%s\t%ld\t"),
                        g_undo.strCommandName, strFileName, nLine),
        static_cast<DWORD>(nSecondValue));
}

void LogUndoError(int nFirstValue, int nSecondValue, int, int, LPCSTR pszSourceFile, UINT nLine)
{
    LogUndoError(nFirstValue, nSecondValue, pszSourceFile, nLine);
}

// Shows what LogUndoError recorded, and does nothing when the command had no undo error. Logging
// and reporting are separate steps, so several errors in one command lead to one report.
void ReportUndoError()
{
    if (!g_undo.bRecorded)
        return;
    const DWORD dwLastError = GetLastErrorCode();
    CReportScope scope;
    const CString strDisplay = AfxFormatString(
        _T("A problem was detected in the Undo/Redo mechanism!\r\nThe program will continue, but you probably won't be ")
        _T("able to undo the last action.\r\nA report of this error has been written to %s.\r\n\r\nUndo Errror ")
        _T("Details:\r\nCommand:\t%s\r\nLine:\t\t%d\r\nFile:\t\t%s"),
        GetMessageLogPath(), g_undo.strCommandName, g_undo.nLine, g_undo.strFileName);
    LogErrorContext(dwLastError);
    const ReportSystemValues values = GetReportSystemValues();
    const CString strQuery =
        AfxFormatString(kUndoQueryFormat, g_undo.strCommandName + g_undo.strValues, AppCurrentCommand(),
                        g_undo.strFileName, g_undo.nLine, values.nBits, values.strLogon, values.strWin);
    ShowErrorReport(strDisplay, strQuery);
    AddRecentErrorHelp(strQuery);
    // Cleared once the report has been made, so a second call stays silent until another undo
    // error is logged.
    g_undo.bRecorded = false;
}

// Holds form a chain on each thread: the new one becomes current and remembers the one outside it.
// They must end in the reverse order and on the same thread, as local objects do.
CErrorReportHold::CErrorReportHold() : m_pOuter(t_pReportHold)
{
    t_pReportHold = this;
}

CErrorReportHold::~CErrorReportHold()
{
    // Brings back the outer hold, or null, after which reports are shown again.
    t_pReportHold = m_pOuter;
}

// Returns the presenter's answer, and false when the report is held or no presenter is installed.
// The presenter decides whether a window appears.
bool ShowErrorReport(const CString& strMessage, const CString& strHelpQuery)
{
    // Tested before anything is written, so a held report does not reach the message block, the
    // clipboard or the last error text. Only the innermost hold is marked.
    if (t_pReportHold) {
        t_pReportHold->m_bHeldReport = true;
        return false;
    }
    CReportScope scope;
    LogMessage(_T("\r\n*** Error Message ***\r\n\r\n\r\n"));
    LogMessage(strMessage);
    LogMessage(_T("\r\n"));
    LogMessage(strHelpQuery);
    LogMessage(_T("\r\n*** End of Error Message ***\r\n"));

    // Read after the block above has been logged, so that the clipboard copy contains this report
    // too.
    const CString strLog = ReadMessageLog();
    if (g_pApp) {
        g_pApp->CopyTextToClipboard(strLog);
        // Set only now, after the caller has built its message, so a report can quote the error
        // before it but not itself.
        g_pApp->SetLastErrorText(_T("Error: ") + strMessage);
    }

    ErrorReportPresenter presenter;
    {
        // The presenter is copied under the lock and called after it is released. It may keep a
        // window open for long, and a report made from within it would otherwise lock the same
        // mutex again on this thread, which std::mutex does not allow.
        std::lock_guard<std::mutex> lock(g_presenterMutex);
        presenter = g_presenter;
    }
    if (presenter)
        return presenter(strMessage, strHelpQuery);
    std::fprintf(stderr, "%s\n", AfxStringToUtf8(strMessage).c_str());
    return false;
}

// Returns the earlier presenter so that a caller can put it back. An empty one sends the reports
// to stderr.
ErrorReportPresenter SetErrorReportPresenter(ErrorReportPresenter presenter)
{
    std::lock_guard<std::mutex> lock(g_presenterMutex);
    ErrorReportPresenter previous = std::move(g_presenter);
    g_presenter = std::move(presenter);
    return previous;
}

// strText is read as well as written: what the caller put there follows the exception's own
// message. Nothing is shown or logged, so passing the text on is up to the caller.
void FormatExceptionText(CException* e, bool& bOk, CString& strText, LPCSTR pszSourceFile, UINT nLine)
{
    // Inside a report no text is made; the caller's operation has failed all the same.
    bOk = false;
    if (IsReportInProgress())
        return;
    // Has to come before the formatting, which needs memory of its own.
    ReleaseReserveForMemoryException(e);
    const CString strPath(pszSourceFile ? pszSourceFile : "");
    if (AppCommandsSinceLastError() > 2)
        strText =
            AfxFormatString(_T("An exception occurred. %s %s\r\n%s, %d"), ExceptionMessage(e), strText, strPath, nLine);
    else
        strText = AfxFormatString(_T("An exception occurred. %s %s\r\n%s, %d, %s"), ExceptionMessage(e), strText,
                                  strPath, nLine, AppLastErrorText());
    bOk = false;
}

void FormatComExceptionText(const _com_error& e, bool& bOk, CString& strText, LPCSTR pszSourceFile, UINT nLine)
{
    // Set before the early return, so that the caller sees a failure even when no text is made
    // inside a report.
    bOk = false;
    if (IsReportInProgress())
        return;
    const CString strMessage = e.ErrorMessage();
    const CString strPath(pszSourceFile ? pszSourceFile : "");
    if (AppCommandsSinceLastError() > 2)
        strText = AfxFormatString(_T("A COM exception occurred. %s %s\r\n%s, %d"), strMessage, strText, strPath, nLine);
    else
        strText = AfxFormatString(_T("A COM exception occurred. %s %s\r\n%s, %d, %s"), strMessage, strText, strPath,
                                  nLine, AppLastErrorText());
    bOk = false;
}

void FreeMemoryReserve()
{
    // The exchange hands the pointer to one caller only, so two threads cannot both free it. Later
    // calls get null, and deleting null does nothing.
    delete[] g_pMemoryReserve.exchange(nullptr);
}

bool IsMemoryReserveHeld()
{
    return g_pMemoryReserve.load() != nullptr;
}

void ExitCurrentThread(int)
{
    // Leaves by an exception instead of ending the thread at once, so the destructors on the way
    // out still run. If it reaches ReportException, its type keeps it to one log line.
    throw new CInternalErrorException(CString(), 0, 0, 0);
}

DWORD GetLastErrorCode()
{
    return GetLastError();
}

CString GetWindowsErrorText(DWORD dwCode)
{
    // The system's own text wins; the texts below are used only when it has none. The last one
    // gives the code in decimal and in hex, for example "Windows Error 536875008 20001000" for an
    // application's own code 0x20001000.
    CString strText = SystemErrorText(dwCode);
    if (!strText.IsEmpty())
        return strText;
    if (dwCode == 0x800C0005u) {
        const CString strProgram = g_pApp ? g_pApp->m_strProgramName : CString();
        return AfxFormatString(_T("Your firewall is blocking %s from downloading maps. Windows Error %X"), strProgram,
                               dwCode);
    }
    return AfxFormatString(_T("Windows Error %d %X"), dwCode, dwCode);
}
