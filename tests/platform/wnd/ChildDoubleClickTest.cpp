// A double click on a child window whose presses go on to its parent, as a status bar's do.
#include "WndTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<UINT> ButtonMessages(const std::vector<SeenMessage>& seen)
{
    std::vector<UINT> messages;
    for (const SeenMessage& message : seen)
        if (message.nMsg >= WM_LBUTTONDOWN && message.nMsg <= WM_LBUTTONDBLCLK)
            messages.push_back(message.nMsg);
    return messages;
}

TEST(ChildDoubleClickTest, TheChildGetsTheDoubleClickThoughItsPressesGoOnToTheParent)
{
    CRecordingWnd parent;
    ASSERT_TRUE(parent.CreateTopLevel());
    CRecordingWnd child;
    ASSERT_TRUE(child.CreateChild(&parent, 77, CRect(10, 10, 110, 40)));
    PumpFor(20);
    Click(&child, CPoint(20, 15));
    Click(&child, CPoint(21, 15));
    EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}),
              ButtonMessages(child.m_seen));
}

// The window system may pair two presses that the window's own rule keeps apart: the
// second is then one press, never a press and a double click.
TEST(ChildDoubleClickTest, EachSecondPressIsEitherAPressOrADoubleClickNeverBoth)
{
    const struct
    {
        CPoint second;
        UINT nSecondDown;
    } kCases[] = {{CPoint(41, 30), WM_LBUTTONDBLCLK}, {CPoint(44, 34), WM_LBUTTONDOWN}};
    for (const auto& test : kCases) {
        CRecordingWnd wnd;
        ASSERT_TRUE(wnd.CreateTopLevel());
        Click(&wnd, CPoint(40, 30));
        Click(&wnd, test.second);
        EXPECT_EQ((std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, test.nSecondDown, WM_LBUTTONUP}),
                  ButtonMessages(wnd.m_seen));
        wnd.DestroyWindow();
    }
}

} // namespace
