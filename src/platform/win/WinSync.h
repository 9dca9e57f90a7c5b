#pragma once
// Critical sections, events, interlocked arithmetic and the thread calls.

#include "win/WinHandle.h"

#include <type_traits>

// Re-entrant, as on Windows. The mutex lives in the storage, built by
// InitializeCriticalSection and destroyed by DeleteCriticalSection.
struct CRITICAL_SECTION
{
    alignas(16) unsigned char m_storage[64];
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// The name is not shared between processes: the program creates no named events.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState, LPCTSTR lpName);
inline HANDLE CreateEvent(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                          LPCTSTR lpName)
{
    return CreateEventW(lpEventAttributes, bManualReset, bInitialState, lpName);
}
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);

// Each returns what Windows' call returns: the new value for Increment and Decrement, the
// value before the operation for the others. One template serves LONG and LONGLONG.
template <typename T>
concept AfxInterlockedValue = std::is_same_v<T, LONG> || std::is_same_v<T, LONGLONG>;

template <AfxInterlockedValue T>
T InterlockedIncrement(T volatile* pAddend)
{
    return __atomic_add_fetch(pAddend, 1, __ATOMIC_SEQ_CST);
}
template <AfxInterlockedValue T>
T InterlockedDecrement(T volatile* pAddend)
{
    return __atomic_sub_fetch(pAddend, 1, __ATOMIC_SEQ_CST);
}
template <AfxInterlockedValue T>
T InterlockedExchange(T volatile* pTarget, T value)
{
    return __atomic_exchange_n(pTarget, value, __ATOMIC_SEQ_CST);
}
template <AfxInterlockedValue T>
T InterlockedExchangeAdd(T volatile* pAddend, T value)
{
    return __atomic_fetch_add(pAddend, value, __ATOMIC_SEQ_CST);
}
template <AfxInterlockedValue T>
T InterlockedCompareExchange(T volatile* pDestination, T exchange, T comparand)
{
    __atomic_compare_exchange_n(pDestination, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

#define InterlockedIncrement64 InterlockedIncrement<LONGLONG>
#define InterlockedDecrement64 InterlockedDecrement<LONGLONG>
#define InterlockedExchange64 InterlockedExchange<LONGLONG>
#define InterlockedExchangeAdd64 InterlockedExchangeAdd<LONGLONG>
#define InterlockedCompareExchange64 InterlockedCompareExchange<LONGLONG>

// Sleep(0) gives up the rest of the time slice.
void Sleep(DWORD dwMilliseconds);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
