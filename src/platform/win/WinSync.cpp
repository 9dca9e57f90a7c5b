// Critical sections, events, interlocked arithmetic and the thread calls.
#include "win/WinSync.h"

#include "win/WinError.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The mutex is built inside CRITICAL_SECTION itself, so a library whose recursive_mutex needs more
// than 64 bytes or stricter alignment must stop the build here instead of overrunning m_storage.
static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::m_storage));
static_assert(alignof(std::recursive_mutex) <= alignof(CRITICAL_SECTION));

// Valid only between InitializeCriticalSection and DeleteCriticalSection. The launder is needed
// because the storage is declared as bytes but holds an object made by placement new.
std::recursive_mutex& MutexOf(LPCRITICAL_SECTION lpCriticalSection)
{
    return *std::launder(reinterpret_cast<std::recursive_mutex*>(lpCriticalSection->m_storage));
}

class CEventObject : public CWinHandleObject
{
public:
    CEventObject(bool bManualReset, bool bInitialState) : m_bManualReset(bManualReset), m_bSignalled(bInitialState) {}

    void Set()
    {
        {
            // Changing the flag under the mutex keeps a waiter from missing it between its test
            // and its sleep. The lock ends before the notify, so a woken thread need not block on
            // it.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bSignalled = true;
        }
        // An auto-reset event lets exactly one waiter through, so one is enough to wake.
        if (m_bManualReset)
            m_signal.notify_all();
        else
            m_signal.notify_one();
    }

    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = false;
    }

    DWORD Wait(DWORD dwMilliseconds) override
    {
        // The predicate is tested before sleeping and after each wake-up, so an event already set
        // returns at once, 0 milliseconds is a plain poll, and spurious wake-ups are absorbed.
        std::unique_lock<std::mutex> lock(m_mutex);
        auto signalled = [this] { return m_bSignalled; };
        if (dwMilliseconds == INFINITE)
            m_signal.wait(lock, signalled);
        else if (!m_signal.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), signalled))
            return WAIT_TIMEOUT;
        // Consumed under the same lock that saw it set, so two waiters cannot both take one
        // signal.
        if (!m_bManualReset)
            m_bSignalled = false;
        return WAIT_OBJECT_0;
    }

private:
    const bool m_bManualReset;
    bool m_bSignalled;
    std::mutex m_mutex;
    std::condition_variable m_signal;
};

template <typename Action>
BOOL WithEvent(HANDLE hEvent, Action action)
{
    // The shared pointer keeps the event alive until the action ends, whatever happens to the
    // handle meanwhile.
    std::shared_ptr<CEventObject> pEvent = AfxLookupHandleAs<CEventObject>(hEvent);
    if (!pEvent)
        return FALSE;
    action(*pEvent);
    return TRUE;
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    new (lpCriticalSection->m_storage) std::recursive_mutex;
}

// The spin count is ignored.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD)
{
    InitializeCriticalSection(lpCriticalSection);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    MutexOf(lpCriticalSection).lock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    // Succeeds for the thread that already owns the section too; each success needs its own
    // LeaveCriticalSection.
    return MutexOf(lpCriticalSection).try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    MutexOf(lpCriticalSection).unlock();
}

void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection)
{
    MutexOf(lpCriticalSection).~recursive_mutex();
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCTSTR)
{
    return AfxRegisterHandle(std::make_unique<CEventObject>(bManualReset != FALSE, bInitialState != FALSE));
}

BOOL SetEvent(HANDLE hEvent)
{
    return WithEvent(hEvent, [](CEventObject& event) { event.Set(); });
}

BOOL ResetEvent(HANDLE hEvent)
{
    return WithEvent(hEvent, [](CEventObject& event) { event.Reset(); });
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(dwMilliseconds));
}

DWORD GetCurrentThreadId()
{
    // Cached per thread, so the system call runs once in each.
    static thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(getpid());
}
