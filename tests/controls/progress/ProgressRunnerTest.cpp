/*
 * Runs RunWithProgress with jobs that finish, get cancelled, throw or end their own thread, and
 * checks the result it returns. Each job function receives the test's Job through the void pointer
 * and leaves its findings there, which the test reads once the run has returned. The fixture
 * counts error reports through a presenter of its own and holds a watchdog that ends the process
 * if a run hangs. The last test needs no dialog and checks the remaining-time text alone.
 */
#include "controls/ProgressRunner.h"
#include "controls/DlgProgress.h"
#include "foundation/Errors.h"
#include "shell/ErrorReportRelay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

struct Job
{
    int nSteps = 0;
    // The results are atomic because the job writes them on the worker thread while the test that
    // reads them belongs to another.
    std::atomic<bool> bRan{false};
    std::atomic<bool> bSawCancel{false};
    std::atomic<int> nReports{0};
};

int FinishingJob(void* pData, CDlgProgress* pDialog)
{
    auto* pJob = static_cast<Job*>(pData);
    pJob->bRan = true;
    for (int i = 1; i <= pJob->nSteps; ++i) {
        // Integer division keeps the value within 0 to 100: with 250 steps the first gives 100 /
        // 250 = 0 and the last 25000 / 250 = 100. With 0 steps the loop body is skipped, so
        // nothing is divided by zero.
        pDialog->SetProgress(i * 100 / pJob->nSteps);
        pDialog->SetStatusText(_T("working"));
    }
    return 7;
}

// Presses Cancel itself once the dialog shows, then waits until the flag arrives.
int CancelledJob(void* pData, CDlgProgress* pDialog)
{
    auto* pJob = static_cast<Job*>(pData);
    pJob->bRan = true;
    // The click needs a window to go to, so the job holds back until the dialog says it is ready.
    while (!pDialog->m_bReady)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pDialog->PostMessage(WM_COMMAND, MAKEWPARAM(1990, BN_CLICKED), 0);
    // Ten seconds is well below the fixture's sixty, so a flag that never arrives shows up as a
    // failed expectation and not as a stopped process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pDialog->IsCancelled() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    pJob->bSawCancel = pDialog->IsCancelled() != 0;
    return 0;
}

int ThrowingJob(void* pData, CDlgProgress*)
{
    static_cast<Job*>(pData)->bRan = true;
    AfxThrowFileException(CFileException::fileNotFound, -1, _T("missing.gpx"));
}

int AbandoningJob(void* pData, CDlgProgress*)
{
    static_cast<Job*>(pData)->bRan = true;
    // The thread ends here without returning a value to its caller, so the run has to notice the
    // end by other means than a result.
    ExitCurrentThread(-1);
}

// A run that never ends would keep the test in the dialog's modal loop, which no other
// thread may end: past the deadline the process stops with a message instead of hanging.
class Deadline
{
public:
    explicit Deadline(std::chrono::seconds limit)
        : m_thread([this, limit] {
              std::unique_lock lock(m_mutex);
              // wait_for returns the predicate's value, so false means the time ran out with
              // m_bDone still unset. The predicate also covers a run that finished before this
              // thread began to wait.
              if (!m_done.wait_for(lock, limit, [this] { return m_bDone; })) {
                  std::fprintf(stderr, "The progress run did not end within its deadline.\n");
                  std::_Exit(1);
              }
          })
    {}
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    ~Deadline()
    {
        {
            // Setting the flag under the mutex keeps the notification from falling between the
            // waiting thread's check and its sleep, which would delay the join until the limit.
            std::lock_guard lock(m_mutex);
            m_bDone = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_bDone = false;
    // Must stay the last member: members are built in order of declaration, and the thread uses
    // the mutex, the condition and the flag as soon as it starts.
    std::thread m_thread;
};

// GoogleTest builds a new fixture for each test, so the sixty seconds start before SetUp and cover
// all the runs one test makes together.
class RunnerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The presenter captures this, so TearDown has to put the previous one back before the
        // fixture and its counter are gone.
        m_previous = SetErrorReportPresenter([this](const CString&, const CString&) {
            ++m_nReports;
            return true;
        });
    }
    void TearDown() override { SetErrorReportPresenter(m_previous); }

    ErrorReportPresenter m_previous;
    std::atomic<int> m_nReports{0};
    Deadline m_deadline{std::chrono::seconds(60)};
};

TEST_F(RunnerFixture, AFinishingOperationClosesTheDialogAndCountsAsDone)
{
    for (int nSteps : {0, 1, 250}) {
        Job job;
        job.nSteps = nSteps;
        EXPECT_EQ(RunWithProgress(FinishingJob, 1516, &job, 0, _T("OK to cancel this operation?"), 0, nullptr), 1)
            << nSteps;
        EXPECT_TRUE(job.bRan);
    }
}

TEST_F(RunnerFixture, CancelRaisesTheFlagButTheDialogWaitsForTheOperation)
{
    Job job;
    EXPECT_EQ(RunWithProgress(CancelledJob, 1218, &job, PROGRESS_ALLOW_CANCEL, _T("?"), 0, nullptr), 0);
    EXPECT_TRUE(job.bSawCancel);
}

TEST_F(RunnerFixture, WithoutCancelAllowedTheButtonDoesNothing)
{
    Job job;
    // The job gives up waiting for the flag after its deadline; the run counts as done.
    auto quick = [](void* pData, CDlgProgress* pDialog) -> int {
        auto* pJob = static_cast<Job*>(pData);
        while (!pDialog->m_bReady)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // SendMessage returns after the dialog has handled the message, so both the Cancel click
        // and IDOK are already dealt with when the flag is read.
        pDialog->SendMessage(WM_COMMAND, MAKEWPARAM(1990, BN_CLICKED), 0);
        pDialog->SendMessage(WM_COMMAND, IDOK, 0);
        pJob->bSawCancel = pDialog->IsCancelled() != 0;
        pJob->bRan = true;
        return 0;
    };
    EXPECT_EQ(RunWithProgress(quick, 1516, &job, 0, _T("?"), 0, nullptr), 1);
    EXPECT_TRUE(job.bRan);
    EXPECT_FALSE(job.bSawCancel);
}

TEST_F(RunnerFixture, AnOperationThatThrowsOrIsAbandonedStillEndsTheRun)
{
    // An abandoned operation was reported by the check that failed, so only the exception is.
    const struct
    {
        PROGRESS_FUNCTION pFunction;
        int nReports;
    } cases[] = {{ThrowingJob, 1}, {AbandoningJob, 0}};
    for (const auto& c : cases) {
        Job job;
        // Both cases share the fixture's counter, so it starts again from zero for each.
        m_nReports = 0;
        EXPECT_EQ(RunWithProgress(c.pFunction, 1516, &job, PROGRESS_ALLOW_CANCEL, _T("?"), 0, nullptr), 1);
        EXPECT_TRUE(job.bRan);
        EXPECT_EQ(m_nReports, c.nReports);
    }
}

// The report window may only be made on the user-interface thread, which is in the progress
// dialog's modal loop while the worker reports.
TEST_F(RunnerFixture, AThrowingOperationsReportIsShownOnTheUserInterfaceThread)
{
    const DWORD dwUiThread = GetCurrentThreadId();
    std::atomic<int> nOnUiThread{0};
    std::atomic<int> nElsewhere{0};
    // The lambda refers to locals of this test, so the relay is removed before they go out of
    // scope.
    InstallErrorReportRelay([&](const CString&, const CString&) {
        ++(GetCurrentThreadId() == dwUiThread ? nOnUiThread : nElsewhere);
        return true;
    });
    Job job;
    EXPECT_EQ(RunWithProgress(ThrowingJob, 1516, &job, 0, _T("?"), 0, nullptr), 1);
    RemoveErrorReportRelay();
    EXPECT_EQ(nOnUiThread, 1);
    EXPECT_EQ(nElsewhere, 0);
}

TEST(ProgressText, RemainingTimeIsEstimatedFromTheElapsedTime)
{
    // The estimate is elapsed * (100 - percent) / percent. 30 s at 10 % leaves 270 s, shown as 4
    // whole minutes; 40 s at 1 % leaves 3960 s, or 66 minutes. Minutes take over at exactly 60 s,
    // and there is no text at 100 % or before time has passed.
    const struct
    {
        long long elapsed;
        int percent;
        const char16_t* text;
    } cases[] = {
        {30, 50, u"30 second(s) remaining"},
        {30, 10, u"4 minute(s) remaining"},
        {40, 1, u"66 minute(s) remaining"},
        {30, 100, u""},
        {0, 40, u""},
        {59, 50, u"59 second(s) remaining"},
        {60, 50, u"1 minute(s) remaining"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CDlgProgress::RemainingText(c.elapsed, c.percent), CString(c.text))
            << c.elapsed << " s at " << c.percent << " %";
}

} // namespace
