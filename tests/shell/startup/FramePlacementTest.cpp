// Where the main frame opens from the placement its last close stored.
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "win/WinMonitor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Makes PreCreateWindow callable from the test, which can then read the chosen placement from the
// CREATESTRUCT without creating a window.
class CPlacedFrame : public CSolvantricMDIFrameWnd
{
public:
    using CSolvantricMDIFrameWnd::PreCreateWindow;
};

// The primary monitor contains the origin, so a one-pixel rectangle there finds it. Returns the
// whole monitor and passes the work area back through rcWork.
RECT PrimaryMonitor(RECT& rcWork)
{
    const RECT rcOrigin{0, 0, 1, 1};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(GetMonitorInfo(MonitorFromRect(&rcOrigin, MONITOR_DEFAULTTOPRIMARY), &info));
    rcWork = info.rcWork;
    return info.rcMonitor;
}

void StorePlacement(int nShow, const RECT& rect)
{
    SetSettingInt(_T("Frame"), _T("show"), nShow);
    SetSettingInt(_T("Frame"), _T("left"), rect.left);
    SetSettingInt(_T("Frame"), _T("top"), rect.top);
    SetSettingInt(_T("Frame"), _T("right"), rect.right);
    SetSettingInt(_T("Frame"), _T("bottom"), rect.bottom);
}

TEST(FramePlacementTest, TheStoredPlacementOpensOnAScreenThatExists)
{
    CSolvantricApp app;
    RECT rcWork{};
    const RECT rcMonitor = PrimaryMonitor(rcWork);
    const int nMonitorWidth = rcMonitor.right - rcMonitor.left;
    // Stored positions count from the work area's corner, screen positions from the monitor's.
    // With a 30 pixel bar along the top, a stored top of 30 is expected at 60.
    const POINT ptWorkspace{rcWork.left - rcMonitor.left, rcWork.top - rcMonitor.top};
    // A marker that shows whether PreCreateWindow left the fields alone.
    constexpr int kUnchanged = 7;

    struct Case
    {
        const char* pszWhat;
        int nShow;
        RECT rcStored; // in workspace coordinates
        bool bPlaced;
        POINT ptExpected; // in screen coordinates
        bool bMaximised;
    };
    // A corner off the screen moves to the work area's corner but keeps its size, here 500 by 400.
    // A rectangle 200 wide or 190 high is refused, yet a stored show value of 3 still maximises
    // the frame.
    const Case cases[] = {
        {"on the screen", 1, {40, 30, 440, 330}, true, {40 + ptWorkspace.x, 30 + ptWorkspace.y}, false},
        {"partly beyond the right edge",
         1,
         {nMonitorWidth - 100, 20, nMonitorWidth + 300, 320},
         true,
         {nMonitorWidth - 100 + ptWorkspace.x, 20 + ptWorkspace.y},
         false},
        {"corner left of the screen", 1, {-150, 40, 350, 440}, true, {rcWork.left, rcWork.top}, false},
        {"on a screen that was removed",
         3,
         {rcMonitor.right + 2000, 100, rcMonitor.right + 2900, 700},
         true,
         {rcWork.left, rcWork.top},
         true},
        {"too narrow to restore", 3, {10, 10, 210, 500}, false, {}, true},
        {"too low to restore", 1, {10, 10, 500, 200}, false, {}, false},
        {"never saved", -1, {10, 10, 500, 500}, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        StorePlacement(c.nShow, c.rcStored);
        // The cases share one application, so a maximised case would otherwise carry over into the
        // next.
        app.m_nCmdShow = SW_SHOWNORMAL;
        CREATESTRUCT cs{};
        cs.x = cs.y = cs.cx = cs.cy = kUnchanged;
        auto pFrame = std::make_unique<CPlacedFrame>();
        ASSERT_TRUE(pFrame->PreCreateWindow(cs));
        if (c.bPlaced) {
            EXPECT_EQ(cs.x, c.ptExpected.x);
            EXPECT_EQ(cs.y, c.ptExpected.y);
            EXPECT_EQ(cs.cx, c.rcStored.right - c.rcStored.left);
            EXPECT_EQ(cs.cy, c.rcStored.bottom - c.rcStored.top);
        } else {
            EXPECT_EQ(cs.x, kUnchanged);
            EXPECT_EQ(cs.y, kUnchanged);
            EXPECT_EQ(cs.cx, kUnchanged);
            EXPECT_EQ(cs.cy, kUnchanged);
        }
        EXPECT_EQ(app.m_nCmdShow == SW_SHOWMAXIMIZED, c.bMaximised);
    }
}

} // namespace
