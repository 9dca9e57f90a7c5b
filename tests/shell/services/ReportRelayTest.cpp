#include "shell/services/ServicesTestApp.h"

#include "foundation/Errors.h"
#include "shell/ErrorReportRelay.h"
#include "win/WinSync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Keeps the user-interface thread's loop turning while it waits for a worker.
class CTicker : public CWnd
{
public:
    CTicker()
    {
        CreateEx(0, nullptr, _T("ticker"), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr);
        SetTimer(1, 10, nullptr);
    }
    ~CTicker() override { DestroyWindow(); }
};

TEST(ReportRelayTest, AWorkersReportIsShownOnTheUserInterfaceThreadWhileTheWorkerWaits)
{
    ServicesApp();
    const DWORD dwUiThread = GetCurrentThreadId();
    DWORD dwPresentedOn = 0;
    CString strPresented;
    std::atomic<bool> bWorkerWaited{false};
    std::atomic<bool> bPresenting{false};
    InstallErrorReportRelay([&](const CString& strMessage, const CString&) {
        dwPresentedOn = GetCurrentThreadId();
        strPresented = strMessage;
        bPresenting = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        bPresenting = false;
        return true;
    });

    std::atomic<bool> bDone{false};
    bool bAnswer = false;
    std::thread worker([&] {
        bAnswer = ShowErrorReport(_T("The receiver stopped answering."), _T("err-gps.asp"));
        bWorkerWaited = !bPresenting;
        bDone = true;
    });
    {
        CTicker ticker;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!bDone && std::chrono::steady_clock::now() < deadline)
            AfxPumpMessage();
    }
    ASSERT_TRUE(bDone) << "the worker's report never came back";
    worker.join();

    EXPECT_EQ(dwPresentedOn, dwUiThread);
    EXPECT_EQ(strPresented, _T("The receiver stopped answering."));
    EXPECT_TRUE(bAnswer) << "the worker gets the user's answer";
    EXPECT_TRUE(bWorkerWaited);

    dwPresentedOn = 0;
    EXPECT_TRUE(ShowErrorReport(_T("On this thread."), _T("err-here.asp")));
    EXPECT_EQ(dwPresentedOn, dwUiThread);
    RemoveErrorReportRelay();
}

} // namespace
