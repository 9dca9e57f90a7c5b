// A tile finished on a download thread asks the main frame to update the map views, except
// while a map is being printed.
#include "afx/afxwin.h"
#include "common/TestSupport.h"
#include "shell/SolvantricApp.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr UINT kUpdateAllViews = 0x8001;

class CArrivalFrame : public CWnd
{
public:
    std::vector<WPARAM> m_hints;

protected:
    afx_msg LRESULT OnUpdateAllViews(WPARAM wParam, LPARAM)
    {
        m_hints.push_back(wParam);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CArrivalFrame, CWnd)
    ON_MESSAGE(kUpdateAllViews, OnUpdateAllViews)
END_MESSAGE_MAP()

TEST(TileArrivalTest, ArrivalsPostTheTileHintUnlessPrinting)
{
    CSolvantricApp app;
    CArrivalFrame frame;
    frame.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
    app.m_pMainWnd = &frame;

    app.SetPrinting(true);
    std::thread([&app] { app.OnImageTileDownloaded(nullptr); }).join();
    AfxTestProcessEvents();
    EXPECT_TRUE(frame.m_hints.empty());

    app.SetPrinting(false);
    std::thread([&app] { app.OnImageTileDownloaded(nullptr); }).join();
    AfxTestProcessEvents();
    EXPECT_EQ(frame.m_hints, std::vector<WPARAM>{81});

    app.m_pMainWnd = nullptr;
    frame.DestroyWindow();
}

} // namespace
