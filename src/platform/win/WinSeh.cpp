// Structured exceptions over POSIX signals.
#include "win/WinSeh.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

// Read inside the signal handler: a plain pointer with constant initialisation, so reading
// it needs no lazy set-up of the thread's storage.
thread_local _se_translator_function t_pTranslator = nullptr;

std::atomic<AFX_FATAL_FAULT_REPORTER> g_pReporter{nullptr};
char g_szFaultNote[256];
std::once_flag g_handlersInstalled;
// What each fault signal did before the handler was installed: threads without a translator
// still get it. Written once before the handler can run.
struct sigaction g_previousActions[std::size(kFaultSignals)];

// The alternate stack on which the handler runs, so that it still runs after the thread's
// own stack overflowed. Freed when the thread ends.
struct AlternateStack
{
    void* pMemory = nullptr;

    void Install()
    {
        if (pMemory)
            return;
        size_t nSize = 64 * 1024;
        if (nSize < static_cast<size_t>(SIGSTKSZ))
            nSize = static_cast<size_t>(SIGSTKSZ);
        pMemory = std::malloc(nSize);
        if (!pMemory)
            return;
        stack_t stack{};
        stack.ss_sp = pMemory;
        stack.ss_size = nSize;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(pMemory);
            pMemory = nullptr;
        }
    }

    ~AlternateStack()
    {
        if (!pMemory)
            return;
        stack_t stack{};
        stack.ss_flags = SS_DISABLE;
        sigaltstack(&stack, nullptr);
        std::free(pMemory);
    }
};
thread_local AlternateStack t_alternateStack;

DWORD ExceptionCodeOf(int nSignal, int nCode)
{
    switch (nSignal) {
    case SIGSEGV:
        return EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
        return nCode == BUS_ADRALN ? EXCEPTION_DATATYPE_MISALIGNMENT : EXCEPTION_IN_PAGE_ERROR;
    case SIGILL:
        return nCode == ILL_PRVOPC || nCode == ILL_PRVREG ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (nCode) {
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        case FPE_FLTINV:
            return EXCEPTION_FLT_INVALID_OPERATION;
        case FPE_FLTSUB:
            return EXCEPTION_ARRAY_BOUNDS_EXCEEDED;
        default:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        }
    default:
        return EXCEPTION_NONCONTINUABLE_EXCEPTION;
    }
}

// Windows gives the address of the faulting instruction; the data address of an access
// goes into the record's parameters.
LPVOID InstructionAddress(const siginfo_t* pInfo, const void* pContext)
{
    const auto* pUc = static_cast<const ucontext_t*>(pContext);
#if defined(__x86_64__)
    if (pUc)
        return reinterpret_cast<LPVOID>(pUc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (pUc)
        return reinterpret_cast<LPVOID>(pUc->uc_mcontext.pc);
#else
    (void)pUc;
#endif
    return pInfo->si_addr;
}

void WriteDecimal(char* pszOut, int nValue)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + nValue % 10);
        nValue /= 10;
    } while (nValue > 0 && n < 11);
    while (n > 0)
        *pszOut++ = digits[--n];
    *pszOut = 0;
}

void ReportOnStderr(int nSignal)
{
    char szLine[80] = "Fatal fault, signal ";
    WriteDecimal(szLine + std::strlen(szLine), nSignal);
    std::strcat(szLine, "; the program ends.\n");
    AfxSignalSafeWriteStderr(szLine);
}

void OnFaultSignal(int nSignal, siginfo_t* pInfo, void* pContext)
{
    if (!t_pTranslator) {
        // The thread asked for no translation: the fault goes where it went before the
        // handler was installed (a sanitizer's or a host's handler).
        const struct sigaction* pPrevious = nullptr;
        for (size_t i = 0; i < std::size(kFaultSignals); ++i)
            if (kFaultSignals[i] == nSignal)
                pPrevious = &g_previousActions[i];
        bool bChained = false;
        if (pPrevious && (pPrevious->sa_flags & SA_SIGINFO))
            bChained = pPrevious->sa_sigaction != nullptr;
        else if (pPrevious)
            bChained = pPrevious->sa_handler != SIG_DFL && pPrevious->sa_handler != SIG_IGN;
        if (bChained) {
            sigset_t blocked;
            pthread_sigmask(SIG_BLOCK, &pPrevious->sa_mask, &blocked);
            if (pPrevious->sa_flags & SA_SIGINFO)
                pPrevious->sa_sigaction(nSignal, pInfo, pContext);
            else
                pPrevious->sa_handler(nSignal);
            pthread_sigmask(SIG_SETMASK, &blocked, nullptr);
            return;
        }
        // None: the fault ends the process as the system would. The signal is blocked in
        // here, so it arrives once this returns.
        struct sigaction action
        {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(nSignal, &action, nullptr);
        raise(nSignal);
        return;
    }

    EXCEPTION_RECORD record{};
    record.ExceptionCode = ExceptionCodeOf(nSignal, pInfo->si_code);
    record.ExceptionAddress = InstructionAddress(pInfo, pContext);
    if (nSignal == SIGSEGV || nSignal == SIGBUS) {
        record.NumberParameters = 2;
        record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(pInfo->si_addr);
    }

    AFX_FATAL_FAULT_REPORTER pReporter = g_pReporter.load();
    if (pReporter)
        pReporter(record);
    else
        ReportOnStderr(nSignal);
    // The frames of the fault on stderr, for the developer who reads a failed run's output.
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, static_cast<int>(std::size(frames))), STDERR_FILENO);
    _exit(128 + nSignal);
}

void InstallHandlers()
{
    // The first backtrace loads the unwinder, which a fault handler must not have to do.
    void* frame = nullptr;
    backtrace(&frame, 1);
    struct sigaction action
    {};
    action.sa_sigaction = OnFaultSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFaultSignals); ++i)
        sigaction(kFaultSignals[i], &action, &g_previousActions[i]);
}

} // namespace

_se_translator_function _set_se_translator(_se_translator_function pTranslator)
{
    _se_translator_function pPrevious = t_pTranslator;
    t_pTranslator = pTranslator;
    if (pTranslator) {
        t_alternateStack.Install();
        std::call_once(g_handlersInstalled, InstallHandlers);
    }
    return pPrevious;
}

void AfxSetFatalFaultNote(const char* pszText)
{
    size_t n = 0;
    for (; pszText && pszText[n] && n + 1 < sizeof(g_szFaultNote); ++n)
        g_szFaultNote[n] = pszText[n];
    g_szFaultNote[n] = 0;
}

const char* AfxGetFatalFaultNote()
{
    return g_szFaultNote;
}

void RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                    const ULONG_PTR* lpArguments)
{
    EXCEPTION_RECORD record{};
    record.ExceptionCode = dwExceptionCode;
    record.ExceptionFlags = dwExceptionFlags;
    record.ExceptionAddress = __builtin_return_address(0);
    for (DWORD i = 0; lpArguments && i < nNumberOfArguments && i < EXCEPTION_MAXIMUM_PARAMETERS; ++i)
        record.ExceptionInformation[record.NumberParameters++] = lpArguments[i];
    AFX_FATAL_FAULT_REPORTER pReporter = g_pReporter.load();
    if (pReporter)
        pReporter(record);
    else
        ReportOnStderr(SIGSEGV);
    _exit(128 + SIGSEGV);
}

AFX_FATAL_FAULT_REPORTER AfxSetFatalFaultReporter(AFX_FATAL_FAULT_REPORTER pReporter)
{
    return g_pReporter.exchange(pReporter);
}

bool AfxSignalSafeAppend(const char* pszPath, const void* pData, size_t nBytes)
{
    if (!pszPath || !*pszPath)
        return false;
    int fd = open(pszPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const char* p = static_cast<const char*>(pData);
    bool bOk = true;
    while (nBytes > 0) {
        ssize_t n = write(fd, p, nBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bOk = false;
            break;
        }
        p += n;
        nBytes -= static_cast<size_t>(n);
    }
    close(fd);
    return bOk;
}

void AfxSignalSafeWriteStderr(const char* pszText)
{
    size_t nLeft = std::strlen(pszText);
    while (nLeft > 0) {
        ssize_t n = write(STDERR_FILENO, pszText, nLeft);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        pszText += n;
        nLeft -= static_cast<size_t>(n);
    }
}
