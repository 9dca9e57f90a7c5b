/*
 * Exercises critical sections, events, interlocked operations, thread ids and the CSingleLock
 * wrapper by letting real threads contend for them. Ownership is probed from a second thread,
 * because the thread that holds a critical section may always enter it again. The event tests rest
 * on timed waits: a zero time-out reads the state at once, while a long one bounds how long a
 * failing test can hang.
 */
#include "afx/AfxSync.h"
#include "win/WinError.h"
#include "win/WinSync.h"
#include "win/WinTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Answers whether another thread could enter the section right now.
bool OtherThreadCanEnter(LPCRITICAL_SECTION pSection)
{
    // The try has to come from a new thread: a critical section is recursive, so the caller's own
    // attempt would succeed even while it holds the section.
    bool entered = false;
    std::thread other([&] {
        entered = TryEnterCriticalSection(pSection) != FALSE;
        if (entered)
            LeaveCriticalSection(pSection);
    });
    // Joining orders the write to the flag before the read below, so a plain bool is enough.
    other.join();
    return entered;
}

TEST(CriticalSectionTest, OwnerReentersWhileOthersWait)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    EXPECT_FALSE(OtherThreadCanEnter(&section));
    LeaveCriticalSection(&section);
    EXPECT_FALSE(OtherThreadCanEnter(&section)) << "one of two entries is still held";
    LeaveCriticalSection(&section);
    EXPECT_TRUE(OtherThreadCanEnter(&section));
    DeleteCriticalSection(&section);
}

TEST(CriticalSectionTest, ExcludesOtherThreadsFromTheGuardedData)
{
    CRITICAL_SECTION section;
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    // A plain long on purpose: only the section keeps two threads from adding to the same old
    // value.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                EnterCriticalSection(&section);
                long seen = counter;
                // Yielding between the read and the write invites another thread in at the worst
                // moment. Without exclusion both would store the same sum and the total would fall
                // below 4 * 20000 = 80000.
                std::this_thread::yield();
                counter = seen + 1;
                LeaveCriticalSection(&section);
                if (i % 2000 == 0)
                    Sleep(0);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    DeleteCriticalSection(&section);
}

TEST(EventTest, AutoResetEventReleasesExactlyOneWaiter)
{
    // The second argument FALSE makes the event auto-reset, the third leaves it unsignalled, so
    // the waiters block at first.
    HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_NE(hEvent, nullptr);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            // The time limit lets a waiter that is never signalled return, so the joins below
            // still finish.
            if (WaitForSingleObject(hEvent, 5000) == WAIT_OBJECT_0)
                ++released;
        });
    // Gives the waiters time to block. One that comes late still finds the signal, which stays set
    // until a wait consumes it.
    Sleep(50);
    // Signals do not add up, so each one waits for its waiter to be released.
    for (int expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(SetEvent(hEvent));
        // Polls for up to 400 * 5 ms = 2 s until this signal has released its waiter.
        for (int i = 0; i < 400 && released < expected; ++i)
            Sleep(5);
        // The extra pause lets a second, wrongly released waiter show up in the count before it is
        // compared.
        Sleep(50);
        EXPECT_EQ(released, expected);
    }
    for (std::thread& t : waiters)
        t.join();
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "each release reset the event";
    EXPECT_TRUE(CloseHandle(hEvent));
}

TEST(EventTest, ManualResetEventStaysSignalledUntilReset)
{
    HANDLE hEvent = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    // Two waits in a row succeed because waiting does not consume a manual-reset signal.
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WaitForSingleObject(hEvent, 0), static_cast<DWORD>(WAIT_OBJECT_0));
    ASSERT_TRUE(ResetEvent(hEvent));
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(WaitForSingleObject(hEvent, 60), static_cast<DWORD>(WAIT_TIMEOUT));
    // One millisecond less than the wait, to allow for the rounding of the tick count.
    EXPECT_GE(GetTickCount64() - start, 59u);
    CloseHandle(hEvent);
}

TEST(EventTest, ClosedAndForeignHandlesAreRefused)
{
    HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(CloseHandle(hEvent));
    const HANDLE refused[] = {hEvent, nullptr, INVALID_HANDLE_VALUE};
    for (HANDLE h : refused) {
        // Clearing the error first proves that the code read below was set by this CloseHandle
        // call.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(CloseHandle(h));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(SetEvent(h));
        EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    }
    // A new event never takes over the value of a closed one.
    HANDLE hNext = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(hNext, hEvent);
    CloseHandle(hNext);
}

TEST(InterlockedTest, ReturnValuesAndAtomicity)
{
    // Increment and decrement return the new value, the exchange calls the old one. The value runs
    // 5, 6, 5, 9, 12, stays 12 on the failed compare and ends at 1.
    volatile LONG value = 5;
    EXPECT_EQ(InterlockedIncrement(&value), 6);
    EXPECT_EQ(InterlockedDecrement(&value), 5);
    EXPECT_EQ(InterlockedExchange(&value, 9), 5);
    EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12) << "no exchange when the comparand differs";
    EXPECT_EQ(value, 12);
    EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
    EXPECT_EQ(value, 1);

    // Starts at the largest 32-bit count, so the first increment must carry into the upper half.
    // Adding 0x100000000 then gives 0x200000000, which the compare-exchange matches.
    volatile LONGLONG big = 0xFFFFFFFFll;
    EXPECT_EQ(InterlockedIncrement64(&big), 0x100000000ll);
    EXPECT_EQ(InterlockedExchangeAdd64(&big, 0x100000000ll), 0x100000000ll);
    EXPECT_EQ(InterlockedCompareExchange64(&big, 7, 0x200000000ll), 0x200000000ll);
    EXPECT_EQ(InterlockedExchange64(&big, 1), 7);
    EXPECT_EQ(InterlockedDecrement64(&big), 0);

    volatile LONG shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i)
                InterlockedIncrement(&shared);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(shared, 200000);
}

TEST(ThreadIdTest, EachThreadHasItsOwnStableId)
{
    const DWORD mine = GetCurrentThreadId();
    EXPECT_EQ(GetCurrentThreadId(), mine);
    // Starts out equal to this thread's id, so the comparison fails if the new thread stores
    // nothing.
    DWORD other = mine;
    std::thread([&] { other = GetCurrentThreadId(); }).join();
    EXPECT_NE(other, mine);
    EXPECT_NE(GetCurrentProcessId(), 0u);
}

TEST(SingleLockTest, ReleasesTheCriticalSectionWhenItGoesOutOfScope)
{
    CCriticalSection section;
    {
        CSingleLock lock(&section, TRUE);
        EXPECT_TRUE(lock.IsLocked());
        EXPECT_FALSE(OtherThreadCanEnter(section));
        lock.Unlock();
        EXPECT_FALSE(lock.IsLocked());
        EXPECT_TRUE(OtherThreadCanEnter(section));
        // Locked again so that the destructor has something to release; the check after the block
        // depends on it.
        EXPECT_TRUE(lock.Lock());
    }
    EXPECT_TRUE(OtherThreadCanEnter(section));
}

TEST(SingleLockTest, WaitsForAnEventWithinItsTimeOut)
{
    CEvent event;
    CSingleLock lock(&event);
    // Nobody has set the event yet, so the lock gives up after 20 ms and must not count itself as
    // held.
    EXPECT_FALSE(lock.Lock(20));
    EXPECT_FALSE(lock.IsLocked());
    std::thread setter([&] {
        Sleep(20);
        event.SetEvent();
    });
    EXPECT_TRUE(lock.Lock(5000));
    EXPECT_TRUE(lock.IsLocked());
    setter.join();
    EXPECT_FALSE(event.Lock(0)) << "an auto-reset event was consumed by the lock";
}

} // namespace
