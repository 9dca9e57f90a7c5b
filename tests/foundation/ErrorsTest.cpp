/*
 * Checks what an error report shows, sends as a query, logs and leaves behind in the application.
 * ReportTest puts in a presenter that records each report in shown, so no dialog opens; onShow
 * lets a test run code in the middle of a report, and answer is what the user is taken to have
 * pressed. The reports read names and command ids from g_pApp and run counters from the settings,
 * which SetUp fills first. The last error text and the count of commands since it pass from one
 * report to the next, so tests with several reports set them again.
 */
#include "foundation/Errors.h"
#include "common/TestSupport.h"

#include "MessageLogFiles.h"
#include "afx/AfxClipboard.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/SystemInformation.h"
#include "shell/SolvantricApp.h"
#include "win/WinError.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <vector>

namespace {

std::u16string U16(const CString& text)
{
    return std::u16string(text.View());
}

// An exception with a text chosen by the test, read through GetErrorMessage as the reports do.
class CTestException : public CException
{
public:
    explicit CTestException(LPCTSTR lpszMessage) : m_strMessage(lpszMessage) {}
    BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override
    {
        // The help context is optional for the caller, so it is set only when a place for it was
        // given.
        if (pnHelpContext)
            *pnHelpContext = 0;
        return CopyMessage(m_strMessage, lpszError, nMaxError);
    }

private:
    CString m_strMessage;
};

struct ShownReport
{
    CString strMessage;
    CString strQuery;
};

// An application object, a fresh log and a presenter that records instead of showing.
class ReportTest : public ::testing::Test
{
protected:
    // The log carries the name of the running test, and several tests rely on their own entry
    // being at its very start.
    ReportTest() : log(::testing::UnitTest::GetInstance()->current_test_info()->name()) {}

    void SetUp() override
    {
        // These values come back in the expected texts: the version in the message, 32771 as the
        // command in the query and the counters as runs=7, sr=5 and ur=2.
        app.m_strProgramName = _T("Quorvel");
        app.m_strVersionText = _T("Quorvel 1.2.3");
        app.m_nCurrentCommandId = 32771;
        g_pApp = &app;
        SetSettingInt(_T("Stats"), _T("Run"), 7);
        SetSettingInt(_T("Stats"), _T("Successful"), 5);
        SetSettingInt(_T("Stats"), _T("Unsuccessful"), 2);
        // The report is stored before onShow runs, so one made from inside onShow would come after
        // it in the list. The function holds a pointer to the fixture and must be taken out again
        // in TearDown.
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString& strQuery) {
            shown.push_back({strMessage, strQuery});
            if (onShow)
                onShow();
            return answer;
        });
        SetLastError(0);
    }
    void TearDown() override
    {
        SetErrorReportPresenter(m_previous);
        // The application object dies with the fixture, so the global pointer is cleared first.
        g_pApp = nullptr;
    }

    // The query's machine part as the system block gives it.
    static CString MachineQuery()
    {
        const ReportSystemValues values = GetReportSystemValues();
        return AfxFormatString(_T("bits=%d&logon=%s&win=%s"), values.nBits, values.strLogon, values.strWin);
    }

    // The block ShowErrorReport ends the log with.
    static std::u16string ErrorBlock(const ShownReport& report)
    {
        return u"\r\n*** Error Message ***\r\n\r\n\r\n\r\n" + U16(report.strMessage) + u"\r\n\r\n\r\n" +
               U16(report.strQuery) + u"\r\n\r\n*** End of Error Message ***\r\n\r\n";
    }

    // The sizes are compared first, because the subtraction would wrap around for a text shorter
    // than the ending.
    static bool EndsWith(const std::u16string& text, const std::u16string& end)
    {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    CSolvantricApp app;
    ScopedMessageLog log;
    std::vector<ShownReport> shown;
    // Runs inside the presenter, that is, while the outer report is still being made.
    std::function<void()> onShow;
    bool answer = false;

private:
    ErrorReportPresenter m_previous;
};

TEST_F(ReportTest, AssertionReportsEverythingThenAbandonsTheOperation)
{
    // Declared outside the try block because the exception is still needed after it, for the
    // second report. It is thrown as a pointer, so the test has to delete it at the end.
    CInternalErrorException* pCaught = nullptr;
    try {
        ReportAssertion(0, 1, "C:\\work\\src\\core\\Route.cpp", 835);
    } catch (CInternalErrorException* e) {
        pCaught = e;
    }
    ASSERT_NE(pCaught, nullptr) << "the check abandons the operation by an exception";
    // Only the file name is kept from the path that the check passes in.
    EXPECT_EQ(pCaught->m_strSourceFile, _T("Route.cpp"));
    EXPECT_EQ(pCaught->m_nLine, 835u);
    EXPECT_TRUE(pCaught->IsKindOf(RUNTIME_CLASS(CException)));
    TCHAR szMessage[200];
    EXPECT_TRUE(pCaught->GetErrorMessage(szMessage, 200));
    EXPECT_EQ(CString(szMessage), _T("An internal check failed in Route.cpp, line 835 (0/1)."));

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].strMessage, _T("An error occurred in Quorvel 1.2.3.  Click Check for Solution to report this ")
                                   _T("error and download a fix.\r\n\r\nError details: Route.cpp, line 835 (0/1)"));
    // The two values of the check go in as f and g. The query ends with the run counters; those of
    // fatal errors and exceptions end with the message instead.
    EXPECT_EQ(shown[0].strQuery,
              _T("err-unexpected-error.asp?type=err&command=32771&file=Route.cpp&line=835&f=0&g=1&") + MachineQuery() +
                  _T("&runs=7&sr=5&ur=2"));
    EXPECT_EQ(shown[0].strQuery.Find(_T("bits=64&")) > 0, true) << "a 64-bit system";

    const std::u16string text = log.Text();
    // The log line holds the second value only, in decimal and then in hexadecimal.
    EXPECT_EQ(text.find(u"Msg: \r\nAssertion Failed!\tRoute.cpp\t835\t 1 (#1)\r\n"), 0u);
    EXPECT_TRUE(EndsWith(text, ErrorBlock(shown[0])));
    EXPECT_NE(text.find(u"Number of Runs: 7\r\n"), std::u16string::npos) << "the system block is logged";

    // The catch block of the entry point then sees an exception that was reported already.
    EXPECT_TRUE(ReportExceptionA(4, "MapView.cpp", 12, "CMapView::OnCommand", pCaught));
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_TRUE(EndsWith(log.Text(), u"Msg: \r\nOperation abandoned after a failed check\tMapView.cpp\t12\tCMapView::"
                                     u"OnCommand\t 4 (#4)\r\n"));
    pCaught->Delete();
}

TEST_F(ReportTest, AReportLeavesItsTracesInTheApplication)
{
    EXPECT_AFX_THROW(ReportAssertion(3, 4, "Leg.cpp", 10), CInternalErrorException*);
    ASSERT_EQ(shown.size(), 1u);

    EXPECT_EQ(app.m_strLastErrorText, _T("Error: ") + shown[0].strMessage);
    // A zero here starts the short span in which a following error carries this one along.
    EXPECT_EQ(app.m_nCommandsSinceLastError, 0);
    // The comparison is exact, so the report's own block must be in the log before the copy is
    // made.
    EXPECT_EQ(AfxGetClipboardText(), ReadMessageLog()) << "the whole log goes to the clipboard";
    EXPECT_GE(AfxGetClipboardText().Find(_T("*** Error Message ***")), 0);

    CString strEntry;
    // The report also adds an entry to the help menu for recent commands.
    EXPECT_TRUE(app.GetMessageLog().GetLastCommandHelpMenu(1, strEntry));
    EXPECT_EQ(strEntry, _T("Get help with the recent error message"));
}

TEST_F(ReportTest, PointerAssertionReportsWhetherEachPointerIsSet)
{
    int nTarget = 0;
    struct Row
    {
        const void* pFirst;
        const void* pSecond;
        const TCHAR* pszValues;
    };
    // A set pointer is reported as a fixed number, 12345 for the first and 54321 for the second,
    // and null as 0. No address gets into the query, so the same failure gives the same query in
    // each run.
    const Row rows[] = {
        {nullptr, &nTarget, _T("&f=0&g=54321&")},
        {&nTarget, nullptr, _T("&f=12345&g=0&")},
        {&nTarget, &nTarget, _T("&f=12345&g=54321&")},
        {nullptr, nullptr, _T("&f=0&g=0&")},
    };
    for (const Row& row : rows) {
        shown.clear();
        EXPECT_AFX_THROW(ReportPointerAssertion(row.pFirst, row.pSecond, "Segment.cpp", 5), CInternalErrorException*);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_GE(shown[0].strQuery.Find(row.pszValues), 0) << AfxStringToUtf8(shown[0].strQuery);
    }
}

TEST_F(ReportTest, FatalErrorsAndExceptionsBuildTheirTextsQueriesAndLogLines)
{
    // The underscores turn into spaces in the message, the query and the log.
    CTestException exception(_T("The_file_is_locked"));
    struct Row
    {
        const char* pszKind;
        std::function<bool()> report;
        const TCHAR* pszDetails;
        const TCHAR* pszQueryStart;
        const TCHAR* pszQueryMessage;
        const char16_t* pszFirstLogLine;
    };
    // The query needs some characters replaced: "Point #3 - done" becomes "Point [num]3 ~ done"
    // there, while the message and the log keep the text as it was. For an exception the method
    // name follows on a line of its own.
    const Row rows[] = {
        {"fatal error", [] { return ReportFatalError(7, "src/foundation/Errors.cpp", 42, _T("Point #3 - done")); },
         _T("Errors.cpp, line 42 Point #3 - done"),
         _T("err-unexpected-error.asp?type=err&command=32771&file=Errors.cpp&line=42&f=7&"),
         _T("&message=Point [num]3 ~ done"),
         u"Msg: \r\nFatal Error!\tErrors.cpp\t42\r\n  value:7  message:Point #3 - done\r\n 7 (#7)\r\n"},
        {"exception",
         [&] {
             return ReportExceptionA(12, "C:\\src\\core\\TerraDoc.cpp", 300, "CTerraDoc::OnFileSave", TRUE, &exception);
         },
         _T("TerraDoc.cpp, line 300 The file is locked\r\nCTerraDoc::OnFileSave"),
         _T("err-unexpected-error.asp?type=err&command=32771&file=TerraDoc.cpp&line=300&f=12&"),
         _T("&message=The file is locked\r\nCTerraDoc::OnFileSave"),
         u"Msg: \r\nUnhandled Exception!\tTerraDoc.cpp\t300\r\n  value:12  message:The file is locked\r\n"
         u"CTerraDoc::OnFileSave\r\n 12 (#C)\r\n"},
    };
    for (const Row& row : rows) {
        // Each row gets a new log, since its line is expected at position 0.
        ScopedMessageLog rowLog(row.pszKind);
        shown.clear();
        // The first row's report sets the count to 0. Without this the second row would carry the
        // first error in its text.
        app.m_nCommandsSinceLastError = 100;
        EXPECT_TRUE(row.report()) << row.pszKind;
        ASSERT_EQ(shown.size(), 1u) << row.pszKind;
        EXPECT_EQ(shown[0].strMessage, _T("A program error occurred in Quorvel 1.2.3.  Click Check for Solution to ")
                                       _T("report this error and download a fix.\r\n\r\nError details: ") +
                                           CString(row.pszDetails))
            << row.pszKind;
        EXPECT_EQ(shown[0].strQuery, row.pszQueryStart + MachineQuery() + row.pszQueryMessage) << row.pszKind;

        const std::u16string text = rowLog.Text();
        EXPECT_EQ(text.find(row.pszFirstLogLine), 0u) << row.pszKind;
        EXPECT_TRUE(EndsWith(text, ErrorBlock(shown[0]))) << row.pszKind;
    }
}

TEST_F(ReportTest, AnErrorSoonAfterAnotherCarriesThePreviousOne)
{
    struct Row
    {
        int nCommandsSince;
        bool bCarried;
    };
    // The limit lies between two and three commands: after 2 the previous error is still added,
    // after 3 it is not.
    for (const Row& row : {Row{0, true}, Row{2, true}, Row{3, false}, Row{100, false}}) {
        shown.clear();
        // Text and count are set again for each row, because the report below replaces both.
        app.SetLastErrorText(_T("Error: the previous one"));
        app.m_nCommandsSinceLastError = row.nCommandsSince;
        ReportFatalError(1, "Track.cpp", 9, _T("Now"));
        ASSERT_EQ(shown.size(), 1u);
        const bool bInText = shown[0].strMessage.Find(_T("line 9 Now\r\nError: the previous one")) >= 0;
        const bool bInQuery = shown[0].strQuery.Find(_T("&message=Now\r\nError: the previous one")) >= 0;
        EXPECT_EQ(bInText, row.bCarried) << row.nCommandsSince;
        EXPECT_EQ(bInQuery, row.bCarried) << row.nCommandsSince;
    }
}

TEST_F(ReportTest, EveryLaterExceptionOfTheRunIsStillReported)
{
    CTestException first(_T("first"));
    CTestException second(_T("second"));
    ReportException(1, "A.cpp", 1, _T("CA::Run"), &first);

    bool bOk = true;
    CString strText = _T("Reversing failed.");
    // strText goes in with the caller's sentence and comes back with the exception's text in front
    // of it; bOk is set to false.
    FormatExceptionText(&second, bOk, strText, "B.cpp", 2);
    EXPECT_FALSE(bOk) << "a failure after an earlier report is still a failure";
    // Only the start is compared, since the source position and the previous error follow.
    EXPECT_EQ(strText.Find(_T("An exception occurred. second Reversing failed.")), 0);

    ReportException(2, "C.cpp", 3, _T("CC::Run"), &second);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_GE(shown[1].strMessage.Find(_T("second\r\nCC::Run")), 0);
}

TEST_F(ReportTest, AnExceptionRaisedWhileAReportIsMadeIsNotReportedAgain)
{
    CTestException inner(_T("inner"));
    const _com_error comError(E_FAIL, _T("inner COM"));
    bool bInnerResult = false;
    bool bOk = true;
    bool bComOk = true;
    CString strText = _T("unchanged");
    CString strComText = _T("unchanged");
    bool bNested = false;
    // Plays a failure that happens while the report itself is being shown. The flag stops the
    // recursion that would follow if one of these calls did show a report.
    onShow = [&] {
        if (bNested)
            return;
        bNested = true;
        bInnerResult = ReportException(9, "Inner.cpp", 1, _T("CInner::Run"), &inner);
        FormatExceptionText(&inner, bOk, strText, "Inner.cpp", 2);
        FormatComExceptionText(comError, bComOk, strComText, "Inner.cpp", 3);
    };
    ReportFatalError(1, "Outer.cpp", 1, _T("outer"));
    onShow = nullptr;

    // The nested call claims the exception as handled although nothing was shown, so the code that
    // caught it needs no second attempt.
    EXPECT_TRUE(bInnerResult);
    EXPECT_EQ(shown.size(), 1u);
    // No text was made for the caller's box, and the caller's operation still failed.
    EXPECT_FALSE(bOk);
    EXPECT_FALSE(bComOk);
    EXPECT_EQ(strText, _T("unchanged"));
    EXPECT_EQ(strComText, _T("unchanged"));
    // The inner exception is not logged either.
    EXPECT_EQ(log.Text().find(u"Unhandled Exception!"), std::u16string::npos);

    // Once the outer report is over, reports are made again.
    ReportException(9, "Inner.cpp", 1, _T("CInner::Run"), &inner);
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(ReportTest, FormattedExceptionTextsForTheCallersOwnBox)
{
    CTestException exception(_T("Disk_full"));
    const _com_error comError(E_FAIL, _T("The parser gave up"));
    struct Row
    {
        int nCommandsSince;
        bool bCom;
        CString strExpected;
    };
    // After one command the previous error is added behind a comma, after five it is left out. The
    // source path is given in full here, unlike in the shown reports. The COM text is taken from
    // the exception itself because the system may supply it.
    const Row rows[] = {
        {5, false, _T("An exception occurred. Disk full Saving.\r\nsrc\\utils\\Gpx.cpp, 17")},
        {1, false, _T("An exception occurred. Disk full Saving.\r\nsrc\\utils\\Gpx.cpp, 17, Error: before")},
        {5, true,
         CString(_T("A COM exception occurred. ")) + comError.ErrorMessage() +
             _T(" Saving.\r\nsrc\\utils\\Gpx.cpp, 17")},
        {1, true,
         CString(_T("A COM exception occurred. ")) + comError.ErrorMessage() +
             _T(" Saving.\r\nsrc\\utils\\Gpx.cpp, 17, Error: before")},
    };
    for (const Row& row : rows) {
        app.m_strLastErrorText = _T("Error: before");
        app.m_nCommandsSinceLastError = row.nCommandsSince;
        bool bOk = true;
        CString strText = _T("Saving.");
        if (row.bCom)
            FormatComExceptionText(comError, bOk, strText, "src\\utils\\Gpx.cpp", 17);
        else
            FormatExceptionText(&exception, bOk, strText, "src\\utils\\Gpx.cpp", 17);
        EXPECT_FALSE(bOk);
        EXPECT_EQ(strText, row.strExpected);
    }
    EXPECT_TRUE(shown.empty()) << "nothing is shown";
}

TEST_F(ReportTest, OutOfMemoryReleasesTheReserveOnce)
{
    CMemoryException exception;
    // The reserve has to be in hand when the test starts, or its release could not be seen.
    EXPECT_TRUE(IsMemoryReserveHeld());
    ReportExceptionA(1, "Segment.cpp", 3, "CSegment::Grow", &exception);
    EXPECT_FALSE(IsMemoryReserveHeld());
    // A second release must do no harm, as the report has already given the memory back.
    FreeMemoryReserve();
    EXPECT_FALSE(IsMemoryReserveHeld());
    EXPECT_EQ(shown.size(), 1u);
}

// Running out of memory is told as what it is, with the help page about memory: no program
// error, nothing to report as a fault.
TEST_F(ReportTest, OutOfMemoryIsToldAsNotEnoughMemoryNotAsAProgramError)
{
    CMemoryException exception;
    ReportExceptionA(1, "MapViewTrackLine.cpp", 234, "CMapView::DrawTrackInternal", &exception);
    ASSERT_EQ(shown.size(), 1u);
    const std::string message = AfxStringToUtf8(shown[0].strMessage);
    EXPECT_EQ(message.find("There is not enough memory"), 0u) << message;
    // These words belong to the message for program errors and would invite the user to report a
    // fault.
    for (const char* pszFault : {"program error", "Check for Solution", "Error details"})
        EXPECT_EQ(message.find(pszFault), std::string::npos) << pszFault << ": " << message;
    EXPECT_EQ(shown[0].strQuery, CString(kOutOfMemoryHelpPage));
    EXPECT_NE(ReadMessageLog().Find(_T("CMapView::DrawTrackInternal")), -1) << "the log keeps where it happened";
}

TEST_F(ReportTest, UndoErrorsReportTheFirstErrorOfTheCommand)
{
    SetCurrentCommand(5029, _T("Delete"));
    LogUndoError(1, 2, "C:\\src\\core\\Leg.cpp", 10);
    // The form with two more values logs the same kind of line and again shows the second value,
    // here 4.
    LogUndoError(3, 4, 0, 0, "C:\\src\\core\\Route.cpp", 20);
    const std::u16string logged = log.Text();
    EXPECT_EQ(
        logged,
        u"Msg: \r\nAn error with the Undo/Redo mechanism was detected during the Delete command!\tLeg.cpp\t10\t 2 "
        u"(#2)\r\n"
        u"Msg: \r\nAn error with the Undo/Redo mechanism was detected during the Delete command!\tRoute.cpp\t20\t "
        u"4 (#4)\r\n");
    EXPECT_TRUE(shown.empty());

    ReportUndoError();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].strMessage,
              _T("A problem was detected in the Undo/Redo mechanism!\r\nThe program will continue, but you probably ")
              _T("won't be able to undo the last action.\r\nA report of this error has been written to ") +
                  GetMessageLogPath() +
                  _T(".\r\n\r\nUndo Errror Details:\r\nCommand:\tDelete\r\nLine:\t\t10\r\nFile:\t\tLeg.cpp"));
    // The command part joins the name, both values and a number. That number is the application's
    // current command id, 32771, not the 5029 given with the name.
    EXPECT_EQ(shown[0].strQuery, _T("err-unexpected-error.asp?type=err&command=undo-Delete (1,2)-32771&file=Leg.cpp&")
                                 _T("line=10&") +
                                     MachineQuery());

    ReportUndoError();
    EXPECT_EQ(shown.size(), 1u) << "a report clears the record";

    SetCurrentCommand(_T("Move"));
    // This error is never reported: setting the next command drops the record, so an old error is
    // not blamed on a new command.
    LogUndoError(5, 6, "Track.cpp", 30);
    SetCurrentCommand(_T("Paste"));
    ReportUndoError();
    EXPECT_EQ(shown.size(), 1u) << "a new command starts clean";
}

TEST_F(ReportTest, FailedResultsBecomeFatalErrors)
{
    // A result is a failure only when its top bit is set. S_FALSE and even 0x7FFFFFFF count as
    // success and leave neither report nor log line.
    ReportFailedHResult(S_OK, "Xml.cpp", 1);
    ReportFailedHResult(S_FALSE, "Xml.cpp", 2);
    ReportFailedHResult(0x7FFFFFFF, "Xml.cpp", 3);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(log.Text().empty());

    ReportFailedHResult(E_ACCESSDENIED, "Xml.cpp", 4);
    ASSERT_EQ(shown.size(), 1u);
    // The result 80070005 is split into its code, the low 16 bits, which is 5, and its facility,
    // 7, giving "5.7". The code selects the Windows text and is also the f value of the query.
    const CString strExpected = GetWindowsErrorText(5) + _T(" Error 5.7 (80070005)");
    EXPECT_GE(shown[0].strMessage.Find(_T("Xml.cpp, line 4 ") + strExpected), 0)
        << AfxStringToUtf8(shown[0].strMessage);
    EXPECT_GE(shown[0].strQuery.Find(_T("&f=5&")), 0);
}

TEST_F(ReportTest, LoggedErrorValueShowsNothing)
{
    // The fraction is cut off, not rounded, so 3.9 is logged as 3.
    LogErrorValue(_T("bad value"), 3.9, "C:\\src\\core\\Track.cpp", 77);
    EXPECT_TRUE(shown.empty());
    const std::u16string text = log.Text();
    EXPECT_EQ(text.find(u"Msg: \r\nAn Error Occurred: \tTrack.cpp\t77\tbad value\t 3 (#3)\r\n"), 0u);
    EXPECT_NE(text.find(u"Number of Runs: 7"), std::u16string::npos);

    // A value too large for an int is held at 2147483647, where a plain conversion would be
    // undefined.
    LogErrorValue(_T("huge"), 1e300, "Track.cpp", 78);
    EXPECT_NE(log.Text().find(u"huge\t 2147483647 (#7FFFFFFF)"), std::u16string::npos);
}

TEST_F(ReportTest, TheReportTellsWhetherTheUserPressedOk)
{
    // The presenter's answer is passed through unchanged as the result.
    answer = true;
    EXPECT_TRUE(ShowErrorReport(_T("Out of memory"), _T("err_memory.asp")));
    answer = false;
    EXPECT_FALSE(ShowErrorReport(_T("Out of memory"), _T("err_memory.asp")));
    EXPECT_EQ(shown.size(), 2u);
}

TEST(WindowsErrorText, FallsBackToTheCodeWhenTheSystemHasNoText)
{
    EXPECT_FALSE(GetWindowsErrorText(ERROR_FILE_NOT_FOUND).IsEmpty());
    // A code unknown to the system is given in decimal and in hexadecimal: 0x12345678 is
    // 305419896.
    EXPECT_EQ(GetWindowsErrorText(0x12345678u), _T("Windows Error 305419896 12345678"));

    // The text for the next code names the program, so an application object is needed although
    // this test has no fixture.
    CSolvantricApp app;
    app.m_strProgramName = _T("Quorvel");
    g_pApp = &app;
    EXPECT_EQ(GetWindowsErrorText(0x800C0005u),
              _T("Your firewall is blocking Quorvel from downloading maps. Windows Error 800C0005"));
    g_pApp = nullptr;
}

TEST(ExitCurrentThread, AbandonsTheOperationInsteadOfEndingTheThread)
{
    bool bCaught = false;
    try {
        // Throwing instead of ending the thread lets destructors run on the way out and gives the
        // caller something to catch.
        ExitCurrentThread(-1);
    } catch (CException* e) {
        bCaught = e->IsKindOf(RUNTIME_CLASS(CInternalErrorException));
        e->Delete();
    }
    EXPECT_TRUE(bCaught);
}

} // namespace

namespace {

// One way for a thread function to fail, with the part of the report that tells it apart.
struct WorkerThrowCase
{
    const char* name;
    UINT (*function)(LPVOID);
    const char16_t* expectedText; // in the shown report
};

UINT ThrowsStandardException(LPVOID)
{
    throw std::runtime_error("the receiver went away");
}

UINT ThrowsSomethingElse(LPVOID)
{
    // An int has no message to read, so the report can only speak of an unknown exception.
    throw 42;
}

UINT ThrowsCException(LPVOID)
{
    // Thrown as a pointer in the MFC way; the code that catches it has to delete it.
    throw new CTestException(_T("worker trouble"));
}

UINT RunsOutOfMemory(LPVOID)
{
    throw std::bad_alloc();
}

} // namespace

// Whatever leaves a worker thread's function is reported like the failures that the
// workers catch themselves, and the thread ends with exit code 0xFFFFFFFF.
TEST_F(ReportTest, AnExceptionLeavingAWorkerThreadIsReported)
{
    // Must be in place before the first thread starts, since nothing in the thread functions
    // catches what they throw.
    InstallWorkerExceptionReporter();
    const WorkerThrowCase cases[] = {
        {"standard exception", ThrowsStandardException, u"the receiver went away\r\nWorker thread error"},
        {"anything else", ThrowsSomethingElse, u"An unknown exception\r\nWorker thread error"},
        {"CException", ThrowsCException, u"worker trouble\r\nWorker thread error"},
        {"out of memory", RunsOutOfMemory,
         u"There is not enough memory to complete the operation.\r\nWorker thread error"},
    };
    for (const WorkerThrowCase& c : cases) {
        shown.clear();
        // Keeps the report of the previous case out of this one's text, as the count would
        // otherwise be 0.
        app.m_nCommandsSinceLastError = 5;
        // Started suspended so that automatic deletion can be switched off before the function
        // runs. Otherwise the thread object could delete itself at the end, and the handle and
        // exit code would be gone.
        CWinThread* pThread = AfxBeginThread(c.function, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        ASSERT_NE(pThread, nullptr);
        pThread->m_bAutoDelete = FALSE;
        pThread->ResumeThread();
        ASSERT_EQ(WaitForSingleObject(pThread->m_hThread, INFINITE), WAIT_OBJECT_0);
        DWORD dwExitCode = 0;
        ASSERT_TRUE(GetExitCodeThread(pThread->m_hThread, &dwExitCode));
        // Deleted only after the exit code was read, because the handle goes with the object.
        delete pThread;
        EXPECT_EQ(dwExitCode, 0xFFFFFFFFu) << c.name;
        // The wait above has ended the thread, so its report is complete and can be read here
        // without a lock.
        ASSERT_EQ(shown.size(), 1u) << c.name;
        EXPECT_GE(shown[0].strMessage.Find(CString(c.expectedText)), 0)
            << c.name << ": " << AfxStringToUtf8(shown[0].strMessage);
    }
}
