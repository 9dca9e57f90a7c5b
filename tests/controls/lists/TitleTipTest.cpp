/*
 * Shows a title tip over a real popup window and checks when it appears, how it wraps, where it is
 * placed and what it does with mouse moves. Each test passes Show a cell rectangle in the parent's
 * client coordinates and compares the outcome with GetDisplayRect, which is in screen coordinates.
 * The tip is created on its parent, so replacing the parent means creating the tip again.
 */
#include "controls/TitleTip.h"
#include "afx/AfxDCWindow.h"
#include "common/TestSupport.h"
#include "win/WinMonitor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The tip's parent: it records the mouse moves the tip hands on.
class CTipParent : public CWnd
{
public:
    std::vector<CPoint> m_moves;

protected:
    // Keeps the point in this window's own client coordinates, which the forwarding test compares
    // against.
    afx_msg void OnMouseMove(UINT, CPoint point) { m_moves.push_back(point); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTipParent, CWnd)
    ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class TitleTipTest : public ::testing::Test
{
protected:
    void SetUp() override { MakeParent(CRect(100, 100, 500, 400)); }
    void TearDown() override
    {
        m_tip.DestroyWindow();
        m_parent.DestroyWindow();
    }

    // Also serves to swap the parent within a test: both windows are destroyed, the tip first,
    // before new ones are made. On the first call there is no window yet, and DestroyWindow then
    // does nothing.
    void MakeParent(const CRect& rect)
    {
        m_tip.DestroyWindow();
        m_parent.DestroyWindow();
        // A popup without border or caption, so its client area covers the whole window.
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, _T("tip parent"), WS_POPUP | WS_VISIBLE, rect.left, rect.top,
                                      rect.Width(), rect.Height(), nullptr, nullptr));
        m_parent.SetActiveWindow();
        m_parent.SetFocus();
        AfxTestProcessEvents();
        ASSERT_TRUE(m_tip.Create(&m_parent));
    }
    CRect ParentOnScreen()
    {
        CRect rect;
        m_parent.GetClientRect(&rect);
        m_parent.ClientToScreen(&rect);
        return rect;
    }
    int LineHeight()
    {
        CClientDC dc(&m_tip);
        // A new device context starts with the system font, so the GUI font has to be selected
        // before measuring.
        dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
        return dc.GetTextExtent(CString(_T("Xg"))).cy;
    }

    CTipParent m_parent;
    CTitleTip m_tip;
};

TEST_F(TitleTipTest, ShowsOnlyATextThatDoesNotFit)
{
    // The rectangle is 290 pixels wide, more than the text needs.
    m_tip.Show(CRect(10, 10, 300, 30), _T("Short"));
    EXPECT_FALSE(m_tip.IsWindowVisible());

    m_tip.Show(CRect(10, 10, 20, 20), _T("Short"));
    EXPECT_TRUE(m_tip.IsWindowVisible());
    const CRect parent = ParentOnScreen();
    // The tip starts one pixel left of and two below the cell's corner: with the parent at (100,
    // 100), a cell at (10, 10) gives (109, 112).
    EXPECT_EQ(m_tip.GetDisplayRect().left, parent.left + 10 - 1);
    EXPECT_EQ(m_tip.GetDisplayRect().top, parent.top + 10 + 2);
    // The stored title has a space added at its end.
    EXPECT_EQ(m_tip.GetTitle(), _T("Short "));

    m_tip.Hide();
    EXPECT_FALSE(m_tip.IsWindowVisible());
    // An empty rectangle shows nothing, although no text would fit in it.
    m_tip.Show(CRect(), _T("Short"));
    EXPECT_FALSE(m_tip.IsWindowVisible());
}

TEST_F(TitleTipTest, WrapsAtTheMaximumWidthAndKeepsLineBreaks)
{
    const int nLine = LineHeight();
    m_tip.Show(CRect(10, 10, 20, 20), _T("one two three four five six seven eight nine ten eleven"), 0, 12);
    ASSERT_TRUE(m_tip.IsWindowVisible());
    CClientDC dc(&m_tip);
    dc.SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    // The last argument of Show limits the width to 12 average characters, with 3 pixels allowed
    // on top.
    EXPECT_LE(m_tip.GetDisplayRect().Width(), 12 * tm.tmAveCharWidth + 3);
    EXPECT_GE(m_tip.GetDisplayRect().Height(), 2 * nLine);

    m_tip.Show(CRect(10, 10, 20, 20), _T("first line\nsecond line"));
    EXPECT_GE(m_tip.GetDisplayRect().Height(), 2 * nLine);
}

TEST_F(TitleTipTest, StaysInsideTheParentsClientArea)
{
    const CRect parent = ParentOnScreen();
    const CString longText(_T("a rather long hover text that needs room"));

    // At the right edge: moved left, as far as the left edge allows.
    m_tip.Show(CRect(380, 10, 390, 20), longText);
    CRect shown = m_tip.GetDisplayRect();
    EXPECT_LE(shown.right, parent.right);
    // 380 - 1 is where the tip would start without being moved.
    EXPECT_LT(shown.left, parent.left + 380 - 1);
    EXPECT_GE(shown.left, parent.left);

    // At the left edge.
    m_tip.Show(CRect(-60, 10, -50, 20), longText + _T("!"));
    // The added character matters: a repeated text would leave the tip where it was, and this
    // position would not be tested.
    shown = m_tip.GetDisplayRect();
    EXPECT_GE(shown.left, parent.left);
    EXPECT_LE(shown.right, parent.right);

    // Too tall for the room below: cut at the bottom.
    CString tall;
    for (int i = 0; i < 40; ++i)
        tall += _T("line\n");
    m_tip.Show(CRect(10, 280, 20, 290), tall);
    // The parent is 300 pixels high and the cell starts at 280, so forty lines cannot fit and the
    // tip ends exactly at the parent's bottom edge.
    EXPECT_EQ(m_tip.GetDisplayRect().bottom, parent.bottom);
}

TEST_F(TitleTipTest, StaysOnTheScreensWorkArea)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfo(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
    const CRect work(info.rcWork);
    // A parent that reaches 200 pixels past the work area's right edge.
    MakeParent(CRect(work.right - 300, work.top + 50, work.right + 200, work.top + 250));
    // The cell starts 20 pixels before the work area's edge, while the parent goes on for another
    // 200. Keeping inside the parent is therefore not enough here.
    m_tip.Show(CRect(280, 10, 290, 20), _T("a hover text near the screen's edge"));
    ASSERT_TRUE(m_tip.IsWindowVisible());
    EXPECT_LE(m_tip.GetDisplayRect().right, work.right);
    CRect window;
    m_tip.GetWindowRect(&window);
    EXPECT_LE(window.right, work.right);
}

TEST_F(TitleTipTest, TheSameTextLeavesTheTipWhereItIs)
{
    m_tip.Show(CRect(10, 10, 20, 20), _T("Hover"));
    const CRect first = m_tip.GetDisplayRect();
    m_tip.Show(CRect(100, 100, 110, 110), _T("Hover"));
    // The second rectangle is ignored because the text is the same; only a new text moves the tip.
    EXPECT_EQ(m_tip.GetDisplayRect(), first);
    m_tip.Show(CRect(100, 100, 110, 110), _T("Other"));
    EXPECT_NE(m_tip.GetDisplayRect(), first);
}

TEST_F(TitleTipTest, MouseMovesGoOnToTheWindowBeneath)
{
    m_tip.Show(CRect(10, 10, 20, 20), _T("Hover text"));
    ASSERT_TRUE(m_tip.IsWindowVisible());
    CRect window;
    m_tip.GetWindowRect(&window);
    // A point of the tip that lies over the parent.
    const CPoint screen(window.left + 2, window.top + 2);
    CPoint client = screen;
    m_tip.ScreenToClient(&client);
    m_tip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    AfxTestProcessEvents();
    ASSERT_EQ(m_parent.m_moves.size(), 1u);
    CPoint expected = screen;
    m_parent.ScreenToClient(&expected);
    EXPECT_EQ(m_parent.m_moves[0], expected);
    EXPECT_TRUE(m_tip.IsWindowVisible());

    // Outside the parent's client area the tip goes away.
    const CRect parent = ParentOnScreen();
    // Five pixels past the parent's right edge.
    CPoint outside(parent.right + 5, parent.top + 5);
    m_tip.ScreenToClient(&outside);
    m_tip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(outside.x, outside.y));
    EXPECT_FALSE(m_tip.IsWindowVisible());
}

} // namespace
