// A finished photo fetch tells the main frame to update every document's photos.

#include "common/LoopbackHttpServer.h"

#include "afx/AfxConv.h"
#include "afx/afxwin.h"
#include "photos/Photo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {
// The message number and wParam expected when a fetch finishes; the frame's message map and the
// assertions below both rely on them.
constexpr UINT kUpdateAllDocuments = 0x800B;
constexpr WPARAM kHintPhotos = 20;

class CNoticeApp : public CWinApp
{
public:
    CNoticeApp() : CWinApp(_T("PhotoFetchNoticeTest")) {}
};

// Records the update messages; its timer keeps the loop waking.
class CNoticeFrame : public CWnd
{
public:
    std::vector<WPARAM> m_hints;

protected:
    afx_msg LRESULT OnUpdateAllDocuments(WPARAM wParam, LPARAM)
    {
        m_hints.push_back(wParam);
        return 0;
    }
    // Does nothing on purpose: the timer message only has to arrive and wake the loop.
    afx_msg void OnTimer(UINT_PTR) {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNoticeFrame, CWnd)
    ON_MESSAGE(kUpdateAllDocuments, OnUpdateAllDocuments)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class PhotoFetchNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A proxy named in the environment could draw the loopback requests away from the test's
        // server.
        for (const char* name : {"http_proxy", "HTTP_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        frame.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        // AfxPumpMessage blocks until a message comes, so without these 5 ms ticks PumpFor could
        // sleep past its deadline.
        frame.SetTimer(1, 5, nullptr);
        app.m_pMainWnd = &frame;
    }
    void TearDown() override
    {
        // Cleared before the window is destroyed, so the app never points at a dead frame.
        app.m_pMainWnd = nullptr;
        frame.KillTimer(1);
        frame.DestroyWindow();
    }

    // Returns when done() holds or the time is up and doesn't say which, so callers check the
    // condition again.
    void PumpFor(std::chrono::milliseconds duration, const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!done() && std::chrono::steady_clock::now() < end)
            AfxPumpMessage();
    }

    LoopbackHttpServer server;
    CNoticeApp app;
    CNoticeFrame frame;
};

TEST_F(PhotoFetchNoticeTest, FinishedFetchPostsThePhotoUpdate)
{
    server.Answer("/p.jpg", Reply(200, "jpeg"));
    CPhoto photo(AfxUtf8ToString(server.Url("/p.jpg")));
    // The first call has no file yet: it returns an empty path and starts the fetch.
    ASSERT_TRUE(photo.GetLocalPath(nullptr, CString(), CString()).IsEmpty());

    PumpFor(std::chrono::seconds(10), [&] { return !frame.m_hints.empty(); });

    // Compares the whole list, so a second message already received or another hint fails too.
    EXPECT_EQ(frame.m_hints, std::vector<WPARAM>{kHintPhotos});
    EXPECT_FALSE(photo.GetLocalPath(nullptr, CString(), CString()).IsEmpty());
}

TEST_F(PhotoFetchNoticeTest, FailedFetchPostsNothing)
{
    server.Answer("/gone.jpg", Reply(404, ""));
    CPhoto photo(AfxUtf8ToString(server.Url("/gone.jpg")));
    ASSERT_TRUE(photo.GetLocalPath(nullptr, CString(), CString()).IsEmpty());

    PumpFor(std::chrono::seconds(10), [&] { return !server.Targets().empty(); });
    // The request has reached the server; these 300 ms give a wrong message time to arrive, and
    // end early if one does.
    PumpFor(std::chrono::milliseconds(300), [&] { return !frame.m_hints.empty(); });

    EXPECT_TRUE(frame.m_hints.empty());
    EXPECT_TRUE(photo.GetLocalPath(nullptr, CString(), CString()).IsEmpty());
}
} // namespace
