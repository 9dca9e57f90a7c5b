#pragma once
// The message log of the run and the error reporter: free functions that every part of the
// program calls when something goes wrong.

#include "afx/afx.h"

#include <functional>
#include <type_traits>

// ---- The message log -------------------------------------------------------------------
// One UTF-16LE file per run (BOM FF FE, CR LF lines) under the local application data
// folder, "Solvantric/Error Logs". Every line is appended by opening, writing and closing
// the file, so nothing is lost when the program dies. Writers return false (and write
// nothing) before OpenMessageLog has run or when the file cannot be opened.

// Starts the log of this run; when a file of the run's name is already there (a second run
// in the same second), the name gets " (2)", " (3)" ... so no earlier log is replaced.
void OpenMessageLog(const CString& strProgramName);
void SetMessageLogPath(const CString& strPath);
CString GetMessageLogPath();

bool LogMessage(const CString& strText);              // the text and CR LF
bool LogText(const CString& strText);                 // the text alone
bool LogValue(const CString& strText, DWORD dwValue); // "Msg: %s %d (#%X)\r\n"
bool LogValueA(LPCSTR pszText, DWORD dwValue);        // the same, the text in the ANSI code page
bool LogValueDouble(LPCSTR pszText, double dValue);   // "Msg: %s %f\r\n"
// LogValue with the system's text for the code; nothing for 0.
void LogWindowsError(DWORD dwErrorCode);

// The whole log as text, lines joined with CR LF; empty when it cannot be read.
CString ReadMessageLog();

// ---- Reports ---------------------------------------------------------------------------
// Source files are the callers' __FILE__ (or the names the program gives them); a report
// names only the part after the last "\" or "/".

// Thrown by ReportAssertion (and ExitCurrentThread) after the failed check has been fully
// reported, so the current command, message or worker job is abandoned through the normal
// catch blocks of its entry point instead of ending the thread. ReportException knows it
// was already reported: it logs one line and shows nothing.
class CInternalErrorException : public CException
{
    DECLARE_DYNAMIC(CInternalErrorException)
public:
    CInternalErrorException(const CString& strSourceFile, UINT nLine, int nFirstValue, int nSecondValue);

    // "An internal check failed in <file>, line <n> (<first>/<second>)."
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;

    CString m_strSourceFile; // the name only
    UINT m_nLine;
    int m_nFirstValue;
    int m_nSecondValue;
};

// Reports a failed internal check with the two telling values, then throws
// CInternalErrorException*. The bool form stays for call sites written
// "if (... && ReportAssertion(...)) ExitCurrentThread(-1);".
bool ReportAssertion(int nFirstValue, int nSecondValue, LPCSTR pszSourceFile, UINT nLine);
// ReportAssertion with 12345 for a non-null first and 54321 for a non-null second pointer.
bool ReportPointerAssertion(const void* pFirst, const void* pSecond, LPCSTR pszSourceFile, UINT nLine);
// Always true; the caller usually goes on.
bool ReportFatalError(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, const CString& strMessage);
// Nothing for a success value; a failure becomes a fatal error "%s Error %d.%d (%X)".
void ReportFailedHResult(HRESULT hr, LPCSTR pszSourceFile, UINT nLine);

// The report of a caught exception; the exception is neither changed nor deleted. A report
// that starts while another report is being made on the same thread does nothing and
// returns true; later reports of the run are made as usual. The BOOL of the longer forms
// is passed by some catch blocks and not read.
bool ReportException(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, const CString& strFunction, CException* e);
bool ReportException(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, const CString& strFunction, BOOL bUnused,
                     CException* e);
bool ReportExceptionA(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, LPCSTR pszFunction, CException* e);
bool ReportExceptionA(DWORD dwCode, LPCSTR pszSourceFile, UINT nLine, LPCSTR pszFunction, BOOL bUnused, CException* e);
// Makes an exception that leaves a worker thread's function a report of its own, as the
// workers report what they catch themselves ("Worker thread error").
void InstallWorkerExceptionReporter();

// Logs an error with the system block; shows nothing.
void LogErrorValue(const CString& strMessage, double dValue, LPCSTR pszSourceFile, UINT nLine);

// The undo error record of the current command (user-interface thread only).
void SetCurrentCommand(const CString& strCommandName);
void SetCurrentCommand(UINT nCommandId, const CString& strCommandName); // the id is not read
void LogUndoError(int nFirstValue, int nSecondValue, LPCSTR pszSourceFile, UINT nLine);
void LogUndoError(int nFirstValue, int nSecondValue, int nUnused1, int nUnused2, LPCSTR pszSourceFile, UINT nLine);
void ReportUndoError();

// The help page of the reports that memory ran out, which are no fault of the program.
extern const TCHAR kOutOfMemoryHelpPage[];

// The display step of every report: logs the message and the help query, copies the whole
// log to the clipboard, stores the last error text and hands message and query to the
// presenter. True when the user closed the report with OK.
bool ShowErrorReport(const CString& strMessage, const CString& strHelpQuery);

// While one lives, the reports of its thread are not shown (ShowErrorReport returns false at
// once): a file read ahead of its document on a worker thread, whose report would wait for the
// user-interface thread while that thread waits for the read, is read again at the document's
// turn, which reports. HeldReport tells whether a report was held back.
class CErrorReportHold
{
public:
    CErrorReportHold();
    ~CErrorReportHold();
    CErrorReportHold(const CErrorReportHold&) = delete;
    CErrorReportHold& operator=(const CErrorReportHold&) = delete;
    bool HeldReport() const { return m_bHeldReport; }

private:
    friend bool ShowErrorReport(const CString& strMessage, const CString& strHelpQuery);
    CErrorReportHold* m_pOuter;
    bool m_bHeldReport = false;
};

// Shows a report to the user; true for OK. The error report window installs its own; until
// then (and when null is set) the message goes to the standard error stream and the result
// is false. Returns the previous presenter.
typedef std::function<bool(const CString& strMessage, const CString& strHelpQuery)> ErrorReportPresenter;
ErrorReportPresenter SetErrorReportPresenter(ErrorReportPresenter presenter);

// For catch blocks that show their own box: sets bOk to false and replaces strText with a
// description of the exception that includes the old text. While a report is being made on
// this thread the text is left as it was (bOk still becomes false).
void FormatExceptionText(CException* e, bool& bOk, CString& strText, LPCSTR pszSourceFile, UINT nLine);
void FormatComExceptionText(const _com_error& e, bool& bOk, CString& strText, LPCSTR pszSourceFile, UINT nLine);

// What RunFormattingExceptions does with a failed internal check thrown by its body.
enum class InternalErrors
{
    Format,  // formatted and deleted like any other CException
    Rethrow, // passed on, so the failed check still abandons the operation
};

// The guarded tail of the writers that report failure through an error text: runs the body
// and turns a _com_error or CException* thrown by it (the latter deleted) into the text,
// as FormatComExceptionText / FormatExceptionText make it, with the given source line.
// False when the body threw, or when a body that returns bool returned false.
template <typename Body>
bool RunFormattingExceptions(bool& bOk, CString& strText, LPCSTR pszSourceFile, UINT nLine, Body&& body,
                             InternalErrors internalErrors = InternalErrors::Format)
{
    try {
        if constexpr (std::is_same_v<decltype(body()), bool>)
            return body();
        else {
            body();
            return true;
        }
    } catch (const _com_error& e) {
        FormatComExceptionText(e, bOk, strText, pszSourceFile, nLine);
    } catch (CInternalErrorException* e) {
        if (internalErrors == InternalErrors::Rethrow)
            throw;
        FormatExceptionText(e, bOk, strText, pszSourceFile, nLine);
        e->Delete();
    } catch (CException* e) {
        FormatExceptionText(e, bOk, strText, pszSourceFile, nLine);
        e->Delete();
    }
    return false;
}

// Releases the 10,000,000-byte reserve kept for out-of-memory reports; later calls do nothing.
void FreeMemoryReserve();
bool IsMemoryReserveHeld();

// Abandons the current operation: throws CInternalErrorException* (never ends the thread).
[[noreturn]] void ExitCurrentThread(int nExitCode = -1);

DWORD GetLastErrorCode();
// The system's text for the code; "Windows Error %d %X" when it has none (for 0x800C0005 the
// text that a firewall blocks the map downloads).
CString GetWindowsErrorText(DWORD dwCode);
