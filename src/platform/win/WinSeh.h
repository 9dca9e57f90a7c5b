#pragma once
// Structured exceptions over POSIX signals. A thread that calls _set_se_translator has its
// segmentation faults, bus errors, illegal instructions and arithmetic faults reported
// through the fatal-fault reporter, after which the process ends with exit status
// 128 + the signal number: nothing can resume after such a fault, so the translator itself
// is kept only for its calling form and is never called. A fault on a thread that installed
// no translator goes to the handler the signal had before the first translator was set (a
// sanitizer's, a host's), or, when it had none, ends the process as the system would.

#include "win/WinTypes.h"

#define EXCEPTION_MAXIMUM_PARAMETERS 15

struct EXCEPTION_RECORD
{
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    LPVOID ExceptionAddress;
    DWORD NumberParameters;
    ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
typedef EXCEPTION_RECORD* PEXCEPTION_RECORD;

struct EXCEPTION_POINTERS
{
    PEXCEPTION_RECORD ExceptionRecord;
    LPVOID ContextRecord; // no processor context is kept
};
typedef EXCEPTION_POINTERS* PEXCEPTION_POINTERS;

#define EXCEPTION_GUARD_PAGE 0x80000001u
#define EXCEPTION_DATATYPE_MISALIGNMENT 0x80000002u
#define EXCEPTION_BREAKPOINT 0x80000003u
#define EXCEPTION_SINGLE_STEP 0x80000004u
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_INVALID_HANDLE 0xC0000008u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_NONCONTINUABLE_EXCEPTION 0xC0000025u
#define EXCEPTION_INVALID_DISPOSITION 0xC0000026u
#define EXCEPTION_ARRAY_BOUNDS_EXCEEDED 0xC000008Cu
#define EXCEPTION_FLT_DENORMAL_OPERAND 0xC000008Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INEXACT_RESULT 0xC000008Fu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_FLT_OVERFLOW 0xC0000091u
#define EXCEPTION_FLT_STACK_CHECK 0xC0000092u
#define EXCEPTION_FLT_UNDERFLOW 0xC0000093u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_PRIV_INSTRUCTION 0xC0000096u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu

typedef void (*_se_translator_function)(unsigned int, EXCEPTION_POINTERS*);

// Per thread, as on Windows; returns the thread's previous translator. Installing one also
// gives the thread an alternate signal stack, so a stack overflow can still be reported.
_se_translator_function _set_se_translator(_se_translator_function pTranslator);

// Called on the faulting thread inside the signal handler: it may only use
// async-signal-safe calls (no allocation, no locks, no stdio). Process-wide; null restores
// the plain line on the standard error stream. Returns the previous reporter.
typedef void (*AFX_FATAL_FAULT_REPORTER)(const EXCEPTION_RECORD& record);
AFX_FATAL_FAULT_REPORTER AfxSetFatalFaultReporter(AFX_FATAL_FAULT_REPORTER pReporter);

// Async-signal-safe helpers for such a reporter: append bytes to the file at a narrow
// (UTF-8) path by open/write/close, and write bytes to the standard error stream.
bool AfxSignalSafeAppend(const char* pszPath, const void* pData, size_t nBytes);
void AfxSignalSafeWriteStderr(const char* pszText);

// What led to the next fatal fault (a handler's text), named by the report: copied into a
// fixed buffer and cut to fit, so both are async-signal-safe. Empty until set.
void AfxSetFatalFaultNote(const char* pszText);
const char* AfxGetFatalFaultNote();

// Raises the structured exception on the calling thread at once. As for a fault signal, the
// fatal-fault reporter gets it and the process then ends with the exit status of a
// segmentation fault: nothing resumes after it. Async-signal-safe.
[[noreturn]] void RaiseException(DWORD dwExceptionCode, DWORD dwExceptionFlags, DWORD nNumberOfArguments,
                                 const ULONG_PTR* lpArguments);
