/*
 * Checks a progress bar that lives inside a status bar pane of the main window. The fixture
 * creates a frame with a two-pane status bar and registers it as the application's main window,
 * which is where the bar looks for its status bar. The tests compare the bar's rectangle with one
 * computed from the pane and the text width, and follow the pane text, the position and the
 * visibility as the bar is made, cleared, moved and destroyed. One test runs without a main
 * window, where each call has to be harmless.
 */
#include "controls/ProgressBar.h"
#include "controls/choosers/ChoosersTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kNamePane = 57344; // its text is "Quorvel"

class CStatusFrame : public CFrameWnd
{
public:
    CStatusBar m_bar;

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        static const UINT panes[] = {ID_SEPARATOR, kNamePane};
        // Returning -1 from OnCreate makes the frame's Create fail, which the assertion in SetUp
        // then reports.
        if (!m_bar.Create(this) || !m_bar.SetIndicators(panes, int(std::size(panes))))
            return -1;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CStatusFrame, CFrameWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

int TextWidth(const CString& text)
{
    // Measures in a memory DC with the stock GUI font, so the expected rectangles hold only while
    // the bar measures its text with the same widths.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectStockObject(DEFAULT_GUI_FONT);
    return dc.GetTextExtent(text).cx;
}

class ProgressBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This call resets m_pMainWnd to null, so it has to come before the frame is registered
        // below.
        CSolvantricApp& app = ChoosersApp();
        m_pFrame = new CStatusFrame;
        ASSERT_TRUE(m_pFrame->Create(nullptr, _T("host"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 700, 300)));
        m_pFrame->ShowWindow(SW_SHOW);
        m_pFrame->RecalcLayout();
        app.m_pMainWnd = m_pFrame;
    }
    void TearDown() override
    {
        // Called for its side effect: it clears m_pMainWnd before the frame it points to is
        // destroyed. The frame is not deleted here because CFrameWnd deletes itself once its
        // window is gone.
        ChoosersApp();
        m_pFrame->DestroyWindow();
    }

    CRect Pane(int nPane)
    {
        CRect rect;
        m_pFrame->m_bar.GetItemRect(nPane, &rect);
        return rect;
    }
    CRect Placed(CProgressBar& bar)
    {
        CRect rect;
        bar.GetWindowRect(&rect);
        // Converts from screen to status bar coordinates, the ones GetItemRect uses, so that the
        // result compares directly with Pane().
        m_pFrame->m_bar.ScreenToClient(&rect);
        return rect;
    }

    CStatusFrame* m_pFrame = nullptr;
};

TEST(ProgressBarAlone, WithoutAMainWindowNothingIsMadeAndEveryCallDoesNothing)
{
    ChoosersApp();
    CProgressBar bar(_T("Saving"));
    EXPECT_EQ(bar.GetSafeHwnd(), nullptr);
    EXPECT_EQ(CProgressBar::GetStatusBar(), nullptr);
    EXPECT_FALSE(bar.SetRange(0, 10, 1));
    EXPECT_EQ(bar.SetPos(5), 0);
    EXPECT_EQ(bar.OffsetPos(5), 0);
    EXPECT_EQ(bar.SetStep(2), 0);
    EXPECT_EQ(bar.StepIt(), 0);
    EXPECT_EQ(bar.SetBarColor(RGB(1, 2, 3)), CLR_DEFAULT);
    EXPECT_EQ(bar.SetBkColor(RGB(1, 2, 3)), CLR_DEFAULT);
    EXPECT_FALSE(bar.Resize());
    bar.Clear();
}

TEST_F(ProgressBarTest, TheBarFollowsTheTextAndFillsItsShareOfWhatIsLeft)
{
    // The bar starts four space widths after the text; without text it starts at the pane's left
    // edge.
    const int cxGap = 4 * TextWidth(_T(" "));
    const struct
    {
        const char16_t* message;
        int size;
        int pane;
    } cases[] = {
        {u"", 100, 0}, {u"Saving file", 100, 0}, {u"Saving file", 50, 0}, {u"Saving", 0, 0}, {u"", 50, 1},
    };
    for (const auto& c : cases) {
        const CRect pane = Pane(c.pane);
        CProgressBar bar(c.message, c.size, 100, FALSE, c.pane);
        ASSERT_NE(bar.GetSafeHwnd(), nullptr);
        CRect expected = pane;
        if (*c.message)
            expected.left += TextWidth(c.message) + cxGap;
        // The size is a percentage of what the text leaves free. With left 100, right 500 and size
        // 50, 400 * 50 / 100 = 200 is cut off and the bar ends at 300; size 0 leaves a width of
        // zero.
        expected.right -= (expected.right - expected.left) * (100 - c.size) / 100;
        // A tenth of the height stays free above and below, rounded down: 2 pixels each for a pane
        // 25 high.
        expected.top += pane.Height() / 10;
        expected.bottom -= pane.Height() / 10;
        EXPECT_EQ(bar.GetLastRect(), expected) << AfxStringToUtf8(CString(c.message)) << " " << c.size;
        EXPECT_EQ(Placed(bar), expected) << AfxStringToUtf8(CString(c.message)) << " " << c.size;
        EXPECT_EQ(m_pFrame->m_bar.GetPaneText(c.pane), CString(c.message));
    }
}

TEST_F(ProgressBarTest, ThePaneGetsItsTextBackWhenTheBarGoes)
{
    m_pFrame->m_bar.SetPaneText(0, _T("Busy"));
    {
        CProgressBar bar(_T("Saving"));
        CProgressBar name(_T("Name"), 100, 100, FALSE, 1);
        EXPECT_EQ(m_pFrame->m_bar.GetPaneText(0), CString(u"Saving"));
        EXPECT_EQ(m_pFrame->m_bar.GetPaneText(1), CString(u"Name"));
    }
    // Pane 0 gets the idle text "Ready", not the "Busy" it showed before the bar came.
    EXPECT_EQ(m_pFrame->m_bar.GetPaneText(0), CString(u"Ready"));
    EXPECT_EQ(m_pFrame->m_bar.GetPaneText(1), CString(u"Quorvel"));
}

TEST_F(ProgressBarTest, MovingTheBarShowsItAgainAfterItWasCleared)
{
    CProgressBar bar(_T("Saving"), 100, 40);
    EXPECT_TRUE(bar.SetRange(0, 40, 4));
    EXPECT_EQ(bar.SetPos(10), 0);
    // The moving calls return the position before the move: 10 steps by 4 to 14, the offset of 6
    // makes 20, and SetPos(30) returns that 20 although Clear came between.
    EXPECT_EQ(bar.StepIt(), 10);
    EXPECT_EQ(bar.GetPos(), 14);
    EXPECT_EQ(bar.OffsetPos(6), 14);
    bar.Clear();
    EXPECT_FALSE(bar.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(m_pFrame->m_bar.GetPaneText(0), CString(u"Ready"));
    EXPECT_EQ(bar.SetPos(30), 20);
    EXPECT_TRUE(bar.GetStyle() & WS_VISIBLE);
    EXPECT_EQ(bar.SetBarColor(RGB(0, 128, 0)), CLR_DEFAULT);
    EXPECT_EQ(bar.SetBarColor(RGB(0, 0, 255)), RGB(0, 128, 0));
}

TEST_F(ProgressBarTest, TheBarFollowsItsPaneWhenTheFrameChangesSize)
{
    CProgressBar bar(_T("Saving"), 50);
    const CRect before = bar.GetLastRect();
    m_pFrame->MoveWindow(0, 0, 900, 300);
    m_pFrame->RecalcLayout();
    // The bar may be moved only once queued messages are handled, so the test pumps until its
    // rectangle changes.
    ASSERT_TRUE(PumpUntil([&] { return bar.GetLastRect() != before; }));
    EXPECT_GT(bar.GetLastRect().right, before.right);
    EXPECT_EQ(Placed(bar), bar.GetLastRect());
    // The left edge depends on the text alone, so only the right edge moves with the wider pane.
    EXPECT_EQ(bar.GetLastRect().left, before.left);
}

} // namespace
