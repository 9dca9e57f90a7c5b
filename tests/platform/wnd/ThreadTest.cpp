// Worker threads: held until resumed, their handle signalled with the exit code, and an
// early end or an exception still ending them.

#include "WndTestSupport.h"
#include "win/WinHandle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sched.h>
#include <stdexcept>

namespace {

// Starts real worker threads and checks what the creating thread can see of them: the wait state
// of the handle, the exit code, the suspend count and the life of the thread object. Workers start
// suspended, which leaves time to clear m_bAutoDelete before they can finish; such a test waits on
// the handle and then deletes the object itself. The parameters handed to Worker and RecordPolicy
// are locals of the test, so the thread must be done with them before they go out of scope.
struct WorkerRecord
{
    std::atomic<int> nRuns{0};
    std::atomic<bool> bReachedEnd{false};
    // A plain pointer is enough, because the test reads it only after waiting for the thread to
    // end.
    CWinThread* pSeenThread = nullptr;
    int nMode = 0; // 0 returns 7, 1 ends early with 9, 2 throws
};

UINT Worker(LPVOID pParam)
{
    auto* pRecord = static_cast<WorkerRecord*>(pParam);
    pRecord->pSeenThread = AfxGetThread();
    ++pRecord->nRuns;
    // AfxEndThread does not return inside a worker, so bReachedEnd stays false and 9 becomes the
    // exit code.
    if (pRecord->nMode == 1)
        AfxEndThread(9);
    // The exception leaves the thread function, and the test expects it to end this thread with
    // 0xFFFFFFFF and not the whole program.
    if (pRecord->nMode == 2)
        throw std::runtime_error("worker failed");
    pRecord->bReachedEnd = true;
    return 7;
}

TEST(ThreadTest, ASuspendedWorkerRunsOnlyOnceResumed)
{
    WorkerRecord record;
    CWinThread* pThread = AfxBeginThread(Worker, &record, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, pThread);
    // With auto-deletion on, the object and its handle could vanish as the worker ends, before the
    // checks below have used them.
    pThread->m_bAutoDelete = FALSE;
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pThread->m_hThread, 50));
    EXPECT_EQ(0, record.nRuns.load());
    DWORD dwExitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(pThread->m_hThread, &dwExitCode));
    EXPECT_EQ(STILL_ACTIVE, dwExitCode);
    // Both calls return the count before the change. Suspending returns 1 and makes it 2, the
    // first resume returns 2 and leaves 1, so the worker is still held; the second returns 1 and
    // lets it run.
    EXPECT_EQ(1u, pThread->SuspendThread()); // still held: the count grows
    EXPECT_EQ(2u, pThread->ResumeThread());
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pThread->m_hThread, 30));
    EXPECT_EQ(1u, pThread->ResumeThread());
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pThread->m_hThread, 5000));
    EXPECT_EQ(1, record.nRuns.load());
    EXPECT_EQ(pThread, record.pSeenThread);
    ASSERT_TRUE(GetExitCodeThread(pThread->m_hThread, &dwExitCode));
    EXPECT_EQ(7u, dwExitCode);
    EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, pThread->GetThreadPriority());
    EXPECT_EQ(static_cast<DWORD>(-1), pThread->SuspendThread()); // it has run
    delete pThread;
}

TEST(ThreadTest, AWorkerThatEndsEarlyOrThrowsStillSignalsItsEnd)
{
    struct Case
    {
        int nMode;
        DWORD dwExitCode;
    };
    for (const Case& c : {Case{1, 9}, Case{2, 0xFFFFFFFFu}}) {
        WorkerRecord record;
        record.nMode = c.nMode;
        CWinThread* pThread = AfxBeginThread(Worker, &record, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
        ASSERT_NE(nullptr, pThread);
        pThread->m_bAutoDelete = FALSE;
        pThread->ResumeThread();
        ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pThread->m_hThread, 5000)) << c.nMode;
        DWORD dwExitCode = 0;
        ASSERT_TRUE(GetExitCodeThread(pThread->m_hThread, &dwExitCode));
        EXPECT_EQ(c.dwExitCode, dwExitCode) << c.nMode;
        EXPECT_FALSE(record.bReachedEnd.load());
        delete pThread;
    }
}

TEST(ThreadTest, AnAutoDeletingWorkerGoesWithItsHandleWhenDone)
{
    WorkerRecord record;
    CWinThread* pThread = AfxBeginThread(Worker, &record, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, pThread);
    // Copied while the worker is still held. Once resumed, the object may delete itself at any
    // moment, so pThread must not be used again.
    const HANDLE hThread = pThread->m_hThread;
    pThread->ResumeThread();
    DWORD dwExitCode = 0;
    const DWORD dwEnd = GetTickCount() + 5000;
    // The query succeeds for as long as the handle is open, so its failure is the sign that the
    // object has gone. The deadline of 5 seconds keeps a handle that stays open from hanging the
    // test.
    while (GetExitCodeThread(hThread, &dwExitCode) && GetTickCount() < dwEnd)
        Sleep(2);
    EXPECT_FALSE(GetExitCodeThread(hThread, &dwExitCode)); // the object closed its handle
    EXPECT_TRUE(record.bReachedEnd.load());
}

UINT RecordPolicy(LPVOID pParam)
{
    // An argument of 0 asks about the calling thread, so this has to run in the worker itself.
    static_cast<std::atomic<int>*>(pParam)->store(sched_getscheduler(0));
    return 0;
}

TEST(ThreadTest, IdlePriorityWorkersRunInTheIdleSchedulingClass)
{
    const struct
    {
        int nPriority;
        int nPolicy;
    } cases[] = {{THREAD_PRIORITY_IDLE, SCHED_IDLE}, {THREAD_PRIORITY_NORMAL, SCHED_OTHER}};
    for (const auto& c : cases) {
        std::atomic<int> nPolicy{-1};
        CWinThread* pThread = AfxBeginThread(RecordPolicy, &nPolicy, c.nPriority, 0, CREATE_SUSPENDED);
        ASSERT_NE(nullptr, pThread);
        pThread->m_bAutoDelete = FALSE;
        pThread->ResumeThread();
        ASSERT_EQ(WaitForSingleObject(pThread->m_hThread, 20000), WAIT_OBJECT_0);
        EXPECT_EQ(nPolicy.load(), c.nPolicy) << c.nPriority;
        delete pThread;
    }
}

// An object of the worker's own that is still going after its handle was signalled.
std::atomic<bool> g_bLastStepDone{false};
struct CSlowThreadObject
{
    ~CSlowThreadObject()
    {
        // Thread-local objects are destroyed as their thread exits, so this delay keeps the worker
        // busy after its function has returned.
        Sleep(100);
        g_bLastStepDone = true;
    }
};
thread_local CSlowThreadObject t_slow;

UINT TouchSlowObject(LPVOID)
{
    // Each thread gets its own t_slow, and mentioning it here makes sure this worker has one to
    // destroy.
    static_cast<void>(&t_slow);
    return 0;
}

TEST(ThreadTest, AnEndedWorkerIsJoinedBeforeTheProgramGoesOn)
{
    g_bLastStepDone = false;
    CWinThread* pThread = AfxBeginThread(TouchSlowObject, nullptr, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(nullptr, pThread);
    pThread->m_bAutoDelete = FALSE;
    pThread->ResumeThread();
    ASSERT_EQ(WaitForSingleObject(pThread->m_hThread, 20000), WAIT_OBJECT_0);
    delete pThread;
    // What the application object does as it goes: afterwards nothing of the worker runs.
    AfxJoinEndedWorkerThreads();
    // The signalled handle alone does not promise this. The join is what waits out the
    // destructor's 100 ms.
    EXPECT_TRUE(g_bLastStepDone.load());
}

TEST(ThreadTest, AnEndThreadOutsideAWorkerDoesNothing)
{
    // The calling thread is the one running the tests, so if this call ended it the next line
    // would never be reached.
    AfxEndThread(3);
    EXPECT_EQ(nullptr, AfxGetThread()); // no application object in this test
}

} // namespace
