// Worker threads: a thread that runs one function, started held or at once, with a handle
// that is signalled when it ends.

#include "afx/AfxWinApp.h"

#include "afx/AfxException.h"
#include "afx/AfxWndStatePrivate.h"
#include "win/WinHandle.h"
#include "win/WinSync.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

struct AfxThreadStart
{
    std::mutex mutex;
    std::condition_variable resumed;
    DWORD nSuspendCount = 0;
    bool bRunning = false;
};

namespace {

thread_local CWinThread* t_pWorker = nullptr;

std::atomic<AFX_WORKER_EXCEPTION_REPORTER> g_pWorkerExceptionReporter{nullptr};

void ReportWorkerException(CException* pException, const char* pszWhat)
{
    if (AFX_WORKER_EXCEPTION_REPORTER pReporter = g_pWorkerExceptionReporter.load())
        pReporter(pException, pszWhat);
    else
        std::fputs("An exception left a worker thread's function; the thread ends.\n", stderr);
    if (pException)
        pException->Delete();
}

// What left the worker's function, reported; the reporter may throw in turn, which is dropped
// so that the thread still ends normally.
void ReportEscapedException(std::exception_ptr pEscaped)
{
    try {
        try {
            std::rethrow_exception(pEscaped);
        } catch (CException* e) {
            ReportWorkerException(e, nullptr);
        } catch (const std::bad_alloc&) {
            ReportWorkerException(new CMemoryException(TRUE), nullptr);
        } catch (const std::exception& e) {
            ReportWorkerException(nullptr, e.what());
        } catch (...) {
            ReportWorkerException(nullptr, nullptr);
        }
    } catch (...) {
        std::fputs("Reporting an exception of a worker thread failed.\n", stderr);
    }
}

// Thrown by AfxEndThread and caught where the worker's function was called.
struct ThreadEnd
{
    UINT nExitCode;
    BOOL bDelete;
};

// The thread's handle: waitable, signalled with the exit code when the thread ends.
class ThreadObject : public CWinHandleObject
{
public:
    DWORD Wait(DWORD dwMilliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const auto done = [this] { return m_bDone; };
        if (dwMilliseconds == INFINITE)
            m_ended.wait(lock, done);
        else if (!m_ended.wait_for(lock, std::chrono::milliseconds(dwMilliseconds), done))
            return WAIT_TIMEOUT;
        return WAIT_OBJECT_0;
    }

    void Finish(DWORD dwExitCode)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dwExitCode = dwExitCode;
        m_bDone = true;
        m_ended.notify_all();
    }

    DWORD ExitCode()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_dwExitCode;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_bDone = false;
    DWORD m_dwExitCode = STILL_ACTIVE;
};

// Every worker stays joinable: its handle is signalled before its last steps (the captures and
// the thread's own objects going), and a process that ended meanwhile would destroy what those
// steps still use. Ended workers are joined when the next one starts and when the application
// object goes.
struct StartedWorker
{
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> pEnded;
};

struct StartedWorkers;
void CollectWorkers(StartedWorkers& workers, bool bAll);

struct StartedWorkers
{
    ~StartedWorkers() { CollectWorkers(*this, true); }
    std::mutex mutex;
    std::vector<StartedWorker> list;
};

StartedWorkers& Workers()
{
    static StartedWorkers workers;
    return workers;
}

// Joins the workers whose function has ended; with bAll the others are let go as well.
void CollectWorkers(StartedWorkers& workers, bool bAll)
{
    std::vector<StartedWorker> ended;
    {
        std::lock_guard<std::mutex> lock(workers.mutex);
        for (auto it = workers.list.begin(); it != workers.list.end();) {
            if (it->pEnded->load() || bAll) {
                ended.push_back(std::move(*it));
                it = workers.list.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (StartedWorker& worker : ended) {
        if (worker.thread.get_id() == std::this_thread::get_id())
            worker.thread.detach();
        else if (worker.pEnded->load())
            worker.thread.join();
        else
            worker.thread.detach(); // still working at the end: the process ends it, as Windows does
    }
}

} // namespace

void AfxJoinEndedWorkerThreads()
{
    CollectWorkers(Workers(), true);
}

CWinThread* AfxCurrentWorkerThread()
{
    return t_pWorker;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT, void*)
{
    if (m_hThread)
        return FALSE;
    auto pStart = std::make_shared<AfxThreadStart>();
    pStart->nSuspendCount = (dwCreateFlags & CREATE_SUSPENDED) ? 1 : 0;
    const HANDLE hThread = AfxRegisterHandle(std::make_unique<ThreadObject>());
    std::shared_ptr<ThreadObject> pHandle = AfxLookupHandleAs<ThreadObject>(hThread);
    if (!pHandle)
        return FALSE;
    m_hThread = hThread;
    m_pStart = pStart;
    CollectWorkers(Workers(), false);
    auto pEnded = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread worker([this, pStart, pHandle, pEnded] {
            {
                std::unique_lock<std::mutex> lock(pStart->mutex);
                pStart->resumed.wait(lock, [&] { return pStart->nSuspendCount == 0; });
                pStart->bRunning = true;
            }
            // Idle workers (the tile downloads) must never compete with the user interface.
            if (m_nPriority <= THREAD_PRIORITY_IDLE) {
                sched_param param{};
                pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
            }
            t_pWorker = this;
            m_nThreadID = GetCurrentThreadId();
            DWORD dwExitCode = 0;
            BOOL bDelete = m_bAutoDelete;
            try {
                dwExitCode = m_pfnThreadProc ? m_pfnThreadProc(m_pThreadParams)
                                             : static_cast<DWORD>(InitInstance() ? Run() : ExitInstance());
            } catch (const ThreadEnd& end) {
                dwExitCode = end.nExitCode;
                bDelete = end.bDelete && m_bAutoDelete;
            } catch (...) {
                ReportEscapedException(std::current_exception());
                dwExitCode = 0xFFFFFFFFu;
            }
            t_pWorker = nullptr;
            if (bDelete)
                delete this;
            // Set before the handle is signalled: whoever waited for it and then joins finds
            // only the last steps, which wait for nobody.
            *pEnded = true;
            pHandle->Finish(dwExitCode);
        });
        std::lock_guard<std::mutex> lock(Workers().mutex);
        Workers().list.push_back({std::move(worker), pEnded});
    } catch (const std::system_error&) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
        return FALSE;
    }
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    if (!m_pStart)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lock(m_pStart->mutex);
    const DWORD nPrevious = m_pStart->nSuspendCount;
    if (nPrevious > 0 && --m_pStart->nSuspendCount == 0)
        m_pStart->resumed.notify_all();
    return nPrevious;
}

DWORD CWinThread::SuspendThread()
{
    if (!m_pStart)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> lock(m_pStart->mutex);
    if (m_pStart->bRunning)
        return static_cast<DWORD>(-1);
    return m_pStart->nSuspendCount++;
}

int CWinThread::GetThreadPriority()
{
    return m_nPriority;
}

BOOL CWinThread::SetThreadPriority(int nPriority)
{
    m_nPriority = nPriority;
    return TRUE;
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, void* lpSecurityAttrs)
{
    auto* pThread = new CWinThread(pfnThreadProc, pParam);
    pThread->SetThreadPriority(nPriority);
    if (!pThread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize, lpSecurityAttrs)) {
        delete pThread;
        return nullptr;
    }
    if (!(dwCreateFlags & CREATE_SUSPENDED))
        pThread->ResumeThread();
    return pThread;
}

void AfxEndThread(UINT nExitCode, BOOL bDelete)
{
    if (t_pWorker)
        throw ThreadEnd{nExitCode, bDelete};
}

AFX_WORKER_EXCEPTION_REPORTER AfxSetWorkerExceptionReporter(AFX_WORKER_EXCEPTION_REPORTER pReporter)
{
    return g_pWorkerExceptionReporter.exchange(pReporter);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode)
{
    std::shared_ptr<ThreadObject> pThread = AfxLookupHandleAs<ThreadObject>(hThread);
    if (!pThread || !lpExitCode)
        return FALSE;
    *lpExitCode = pThread->ExitCode();
    return TRUE;
}
