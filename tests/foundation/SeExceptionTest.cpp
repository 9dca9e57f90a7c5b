/*
 * Checks how structured exceptions and fatal signals turn into text, C++ exceptions and log
 * entries. The first tests fill in exception records by hand and call CSeException and the
 * translator directly. The later ones fork a child that opens a log of its own and faults, while
 * the parent judges it by its exit status, its standard error and its log. An exit code of 128
 * plus the signal number marks a fault the program reported; another ending shows that the fault
 * went to an earlier handler or to the system.
 */
#include "foundation/SeException.h"

#include "MessageLogFiles.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

CString MessageOf(DWORD dwCode, uintptr_t nAddress)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = dwCode;
    record.ExceptionAddress = reinterpret_cast<LPVOID>(nAddress);
    // No context record is supplied; the message needs just the code and the address.
    EXCEPTION_POINTERS pointers{&record, nullptr};
    CSeException exception(dwCode, &pointers);
    CString strMessage;
    exception.FormatMessageText(strMessage);
    return strMessage;
}

TEST(SeException, DescribesTheFaultByNameCodeAndAddress)
{
    struct Row
    {
        DWORD dwCode;
        uintptr_t nAddress;
        const TCHAR* pszExpected;
    };
    // The address is printed as eight hex digits taken from its low 32 bits: 0x10 becomes
    // 0x00000010, and 0x7FFF00001234ABCD becomes 0x1234abcd. A code without a name gives the
    // general text, with neither code nor address.
    const Row rows[] = {
        {EXCEPTION_ACCESS_VIOLATION, 0x1234ABCD, _T("Exception ACCESS_VIOLATION (0xc0000005) at address 0x1234abcd.")},
        {EXCEPTION_ACCESS_VIOLATION, static_cast<uintptr_t>(0x7FFF00001234ABCDull),
         _T("Exception ACCESS_VIOLATION (0xc0000005) at address 0x1234abcd.")},
        {EXCEPTION_INT_DIVIDE_BY_ZERO, 0x10, _T("Exception INT_DIVIDE_BY_ZERO (0xc0000094) at address 0x00000010.")},
        {EXCEPTION_GUARD_PAGE, 0, _T("Exception GUARD_PAGE (0x80000001) at address 0x00000000.")},
        {EXCEPTION_STACK_OVERFLOW, 0xFFFFFFFF, _T("Exception STACK_OVERFLOW (0xc00000fd) at address 0xffffffff.")},
        {0xE06D7363, 0x1000, _T("Unknown exception.")},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MessageOf(row.dwCode, row.nAddress), row.pszExpected);
}

TEST(SeException, NamesEveryCodeOfTheTable)
{
    // The codes are written as plain numbers, so the check does not depend on the constants the
    // program itself uses.
    const std::pair<DWORD, const char*> rows[] = {
        {0x80000002, "DATATYPE_MISALIGNMENT"},
        {0x80000003, "BREAKPOINT"},
        {0x80000004, "SINGLE_STEP"},
        {0xC0000006, "IN_PAGE_ERROR"},
        {0xC0000008, "INVALID_HANDLE"},
        {0xC000001D, "ILLEGAL_INSTRUCTION"},
        {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
        {0xC0000026, "INVALID_DISPOSITION"},
        {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
        {0xC000008D, "FLT_DENORMAL_OPERAND"},
        {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
        {0xC000008F, "FLT_INEXACT_RESULT"},
        {0xC0000090, "FLT_INVALID_OPERATION"},
        {0xC0000091, "FLT_OVERFLOW"},
        {0xC0000092, "FLT_STACK_CHECK"},
        {0xC0000093, "FLT_UNDERFLOW"},
        {0xC0000095, "INT_OVERFLOW"},
        {0xC0000096, "PRIV_INSTRUCTION"},
    };
    for (const auto& [dwCode, pszName] : rows) {
        ASSERT_NE(GetStructuredExceptionName(dwCode), nullptr) << std::hex << dwCode;
        EXPECT_STREQ(GetStructuredExceptionName(dwCode), pszName);
    }
    // This code lies between two that are listed, 0xC0000006 and 0xC0000008, so the lookup has to
    // match exactly and give null for the gap.
    EXPECT_EQ(GetStructuredExceptionName(0xC0000007), nullptr);
}

TEST(SeException, GetErrorMessageNeedsRoomForTheWholeText)
{
    EXCEPTION_RECORD record{};
    record.ExceptionAddress = reinterpret_cast<LPVOID>(0x1234ABCD);
    EXCEPTION_POINTERS pointers{&record, nullptr};
    // The record's own code is left at 0; the message follows the code passed to the constructor.
    CSeException exception(EXCEPTION_ACCESS_VIOLATION, &pointers);
    const int nLength = AfxStrLen(_T("Exception ACCESS_VIOLATION (0xc0000005) at address 0x1234abcd."));

    TCHAR szBuffer[100];
    UINT nHelp = 99;
    // The x and the 99 show that a refused call still empties the buffer and sets the help value
    // to 0.
    szBuffer[0] = _T('x');
    // A size equal to the text length leaves no room for the closing zero, so the call fails; one
    // more is enough.
    EXPECT_FALSE(exception.GetErrorMessage(szBuffer, static_cast<UINT>(nLength), &nHelp));
    EXPECT_EQ(szBuffer[0], 0);
    EXPECT_EQ(nHelp, 0u);
    EXPECT_TRUE(exception.GetErrorMessage(szBuffer, static_cast<UINT>(nLength + 1)));
    EXPECT_EQ(AfxStrLen(szBuffer), nLength);
}

TEST(SeException, TheTranslatorThrowsWhatCatchBlocksReport)
{
    EXCEPTION_RECORD record{};
    record.ExceptionAddress = reinterpret_cast<LPVOID>(0x401000);
    EXCEPTION_POINTERS pointers{&record, nullptr};

    CSolvantricApp app;
    app.m_strVersionText = _T("Quorvel 1.2.3");
    // The global pointer refers to a local object, so it is set back to null before the test ends.
    g_pApp = &app;
    ScopedMessageLog log("translated");
    std::vector<CString> shown;
    ErrorReportPresenter previous = SetErrorReportPresenter([&](const CString& strMessage, const CString&) {
        shown.push_back(strMessage);
        return false;
    });

    // If the translator returned without throwing, nothing would be reported and the size check
    // below would fail.
    try {
        TranslateStructuredException(EXCEPTION_INT_DIVIDE_BY_ZERO, &pointers);
    } catch (CException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CSeException)));
        EXPECT_STREQ(e->GetRuntimeClass()->m_lpszClassName, "CSeException");
        ReportExceptionA(1, "MapView.cpp", 5, "CMapView::OnZoom", e);
        // The exception is thrown as a pointer, so the catcher has to release it, and only after
        // its last use.
        e->Delete();
    }
    SetErrorReportPresenter(previous);
    g_pApp = nullptr;

    ASSERT_EQ(shown.size(), 1u);
    // The report shows the name with spaces, INT DIVIDE BY ZERO, where the exception's own message
    // has underscores.
    EXPECT_GE(shown[0].Find(_T("Exception INT DIVIDE BY ZERO (0xc0000094) at address 0x00401000.\r\nCMapView::OnZoom")),
              0)
        << AfxStringToUtf8(shown[0]);
}

// A fault in a child process with a log of its own; the parent looks at how the child ended
// and at what its log holds.
struct ChildEnd
{
    bool bExited = false;
    // Stays at -1 unless the child exited by itself, so a child killed by a signal is not taken
    // for one that exited with 0.
    int nExitCode = -1;
    bool bSignalled = false;
    int nSignal = 0;
    std::u16string log;
    std::string stderrText;
};

ChildEnd RunFaultingChild(const std::string& name, bool bTranslate, void (*fault)(), void (*before)() = nullptr)
{
    const std::string dataHome = AfxTestFreshFolder("fault-" + name + "-");
    const std::string stderrPath = dataHome + "/stderr.txt";
    // Text still buffered at the fork would exist in both processes and could be written twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // The crashes are deliberate, so they should leave no core files.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const int fd = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        // Has to come before the log is opened, because the parent looks for the log below this
        // folder.
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        static CSolvantricApp app;
        app.m_strProgramName = _T("Quorvel");
        g_pApp = &app;
        OpenMessageLog(_T("Quorvel"));
        // Runs ahead of the translator, so handlers installed here count as those that were there
        // first.
        if (before)
            before();
        if (bTranslate)
            _set_se_translator(TranslateStructuredException);
        fault();
        // Reached only if the fault did not end the child. The exit code 0 then matches none of
        // the expected endings, and _exit keeps the child from running on into the parent's tests.
        _exit(0);
    }
    ChildEnd end;
    int status = 0;
    // The child has ended once this returns, so its log and its error output are complete when
    // read.
    waitpid(pid, &status, 0);
    end.bExited = WIFEXITED(status);
    end.nExitCode = end.bExited ? WEXITSTATUS(status) : -1;
    end.bSignalled = WIFSIGNALED(status);
    end.nSignal = end.bSignalled ? WTERMSIG(status) : 0;
    end.stderrText = AfxTestReadFile(stderrPath);
    const std::string folder = dataHome + "/Solvantric/Error Logs";
    // A child that wrote no log may leave no folder, and the text then stays empty. Each entry
    // overwrites the one before, so this counts on a single log in the fresh folder.
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            end.log = ReadUtf16LogFile(entry.path().string());
    }
    return end;
}

void WriteToAnInvalidAddress()
{
    // Being volatile, the address is unknown to the compiler, which therefore cannot reason about
    // the bad store and drop it.
    volatile uintptr_t nAddress = 16;
    *reinterpret_cast<volatile int*>(nAddress) = 1;
}

// The fault is the point of the test: the undefined-behaviour checker must let it reach the
// signal handler.
#if defined(__clang__) || defined(__GNUC__)
__attribute__((no_sanitize("integer-divide-by-zero")))
#endif
void DivideByZero()
{
    volatile int nDividend = 100;
    // A volatile zero keeps the division from being worked out at compile time.
    volatile int nZero = 0;
    volatile int nResult = nDividend / nZero;
    (void)nResult;
}

void IllegalInstruction()
{
    // On x86-64 this becomes an invalid instruction and raises SIGILL. Other processors may raise
    // another signal, so the table row is kept to that platform.
    __builtin_trap();
}

void BusError()
{
    // The signal is sent directly, without a bad memory access behind it.
    std::raise(SIGBUS);
}

TEST(FatalSignals, AreLoggedAndEndTheProcess)
{
    struct Row
    {
        const char* pszName;
        void (*fault)();
        int nSignal;
        const char16_t* pszLogged;
    };
    // The expected texts stop after 0x because the address differs from build to build and run to
    // run.
    const Row rows[] = {
        {"segv", WriteToAnInvalidAddress, SIGSEGV,
         u"Fatal Exception!\tException ACCESS_VIOLATION (0xc0000005) at address 0x"},
        {"fpe", DivideByZero, SIGFPE, u"Fatal Exception!\tException INT_DIVIDE_BY_ZERO (0xc0000094) at address 0x"},
#if defined(__x86_64__)
        {"ill", IllegalInstruction, SIGILL,
         u"Fatal Exception!\tException ILLEGAL_INSTRUCTION (0xc000001d) at address 0x"},
#endif
        {"bus", BusError, SIGBUS, u"Fatal Exception!\tException IN_PAGE_ERROR (0xc0000006) at address 0x"},
    };
    for (const Row& row : rows) {
        const ChildEnd end = RunFaultingChild(row.pszName, true, row.fault);
        EXPECT_TRUE(end.bExited) << row.pszName;
        // SIGSEGV is 11 on Linux, for example, so that child exits with 139.
        EXPECT_EQ(end.nExitCode, 128 + row.nSignal) << row.pszName;
        EXPECT_NE(end.log.find(u"Quorvel Message Log\r\n"), std::u16string::npos) << row.pszName;
        EXPECT_NE(end.log.find(row.pszLogged), std::u16string::npos) << row.pszName;
        EXPECT_NE(end.log.find(u".\r\nThe program was ended.\r\n"), std::u16string::npos) << row.pszName;
        // Skips the log's prefix, so the rest can be looked for on standard error after the
        // program name; rfind with position 0 tests for a match at the very start.
        const std::string logged = AfxStringToUtf8(CString(row.pszLogged + AfxStrLen(u"Fatal Exception!\t")));
        EXPECT_EQ(end.stderrText.rfind("Quorvel: " + logged, 0), 0u) << end.stderrText;
    }
}

void FaultOnAThreadWithoutTranslator()
{
    // The translator was set on the child's main thread and does not carry over to a new one.
    std::thread worker(WriteToAnInvalidAddress);
    worker.join();
}

TEST(FatalSignals, AThreadWithoutTranslatorCrashesAsUsual)
{
    const ChildEnd end = RunFaultingChild("untranslated-thread", true, FaultOnAThreadWithoutTranslator);
    if (kAfxTestAddressSanitizer) {
        // The sanitizer's handler was there first: it reports the fault and aborts, and the
        // abort then ends the process as aborts do.
        EXPECT_NE(end.stderrText.find("AddressSanitizer"), std::string::npos) << end.stderrText;
        EXPECT_TRUE(end.bSignalled || (end.bExited && end.nExitCode != 0));
        return;
    }
    // The fault keeps its usual effect: the process dies by the signal itself instead of exiting
    // with 139, and the log has no entry for it.
    EXPECT_TRUE(end.bSignalled);
    EXPECT_EQ(end.nSignal, SIGSEGV);
    EXPECT_EQ(end.log.find(u"Fatal Exception!"), std::u16string::npos);
}

// Handlers a host or a sanitizer had in place before the program's own.
void EarlierHandlerWithInfo(int, siginfo_t*, void*)
{
    // A signal handler may only call functions that are safe there, hence this writer and _exit.
    // The codes 42 and 43 tell which handler ran, and neither can be confused with 128 plus a
    // signal.
    AfxSignalSafeWriteStderr("earlier handler with info\n");
    _exit(42);
}

void EarlierPlainHandler(int)
{
    AfxSignalSafeWriteStderr("earlier plain handler\n");
    _exit(43);
}

void InstallEarlierHandlerWithInfo()
{
    struct sigaction action
    {};
    action.sa_sigaction = EarlierHandlerWithInfo;
    // This flag selects the handler form with three arguments. The plain handler is installed
    // without it, so both forms of passing a signal on are covered.
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

void InstallEarlierPlainHandler()
{
    struct sigaction action
    {};
    action.sa_handler = EarlierPlainHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

// After a translated step on this thread, a fault on another thread.
void FaultElsewhereAfterATranslatedStep()
{
    // The thread that set this translator has ended before the worker faults, so its translator
    // must not be applied to the worker.
    std::thread step([] { _set_se_translator(TranslateStructuredException); });
    step.join();
    FaultOnAThreadWithoutTranslator();
}

TEST(FatalSignals, AThreadWithoutTranslatorGetsTheHandlerThatWasThereBefore)
{
    struct Row
    {
        const char* pszName;
        void (*before)();
        void (*fault)();
        int nExitCode;
        const char* pszStderr;
    };
    const Row rows[] = {
        {"earlier-info", InstallEarlierHandlerWithInfo, FaultOnAThreadWithoutTranslator, 42,
         "earlier handler with info\n"},
        {"earlier-plain", InstallEarlierPlainHandler, FaultOnAThreadWithoutTranslator, 43, "earlier plain handler\n"},
        {"earlier-after-step", InstallEarlierHandlerWithInfo, FaultElsewhereAfterATranslatedStep, 42,
         "earlier handler with info\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pszName);
        // The case with a step of its own sets the translator on another thread, so the child's
        // main thread is left without one.
        const ChildEnd end =
            RunFaultingChild(row.pszName, row.fault != FaultElsewhereAfterATranslatedStep, row.fault, row.before);
        EXPECT_TRUE(end.bExited);
        EXPECT_EQ(end.nExitCode, row.nExitCode);
        EXPECT_NE(end.stderrText.find(row.pszStderr), std::string::npos) << end.stderrText;
        EXPECT_EQ(end.log.find(u"Fatal Exception!"), std::u16string::npos);
    }
    // The thread that asked still has its faults reported.
    const ChildEnd end =
        RunFaultingChild("earlier-asked", true, WriteToAnInvalidAddress, InstallEarlierHandlerWithInfo);
    EXPECT_TRUE(end.bExited);
    // The earlier handler would have ended the child with 42, so this code shows that the
    // translator's thread comes first.
    EXPECT_EQ(end.nExitCode, 128 + SIGSEGV);
    EXPECT_NE(end.log.find(u"Fatal Exception!\tException ACCESS_VIOLATION"), std::u16string::npos);
}

void Recurse(int nDepth)
{
    // Each call takes more than 4096 bytes of stack, so the depth limit of a billion would need
    // about 4 TB and the stack runs out long before.
    volatile char buffer[4096];
    buffer[0] = static_cast<char>(nDepth);
    if (nDepth < 1000000000)
        Recurse(nDepth + 1);
    // Work after the call keeps the compiler from turning the recursion into a loop, which would
    // use no more stack.
    buffer[1] = buffer[0];
}

void OverflowTheStack()
{
    Recurse(0);
}

TEST(FatalSignals, AStackOverflowIsStillReported)
{
    // The overflow arrives as SIGSEGV and is logged as ACCESS_VIOLATION, not STACK_OVERFLOW. A
    // handler cannot run on a full stack, so the report depends on an alternate signal stack.
    const ChildEnd end = RunFaultingChild("stack", true, OverflowTheStack);
    EXPECT_TRUE(end.bExited);
    EXPECT_EQ(end.nExitCode, 128 + SIGSEGV);
    EXPECT_NE(end.log.find(u"Fatal Exception!\tException ACCESS_VIOLATION"), std::u16string::npos);
}

} // namespace
