#include "controls/HistogramCtrl.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

const COLORREF kBar = RGB(0, 255, 0);

// The height of the bright bar in each column of what the chart shows.
std::vector<int> BarHeights(CWnd& wnd)
{
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect rc;
    wnd.GetClientRect(&rc);
    CClientDC screen(&wnd);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateBitmap(rc.Width(), rc.Height(), 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &screen, 0, 0, SRCCOPY);
    std::vector<int> heights(static_cast<size_t>(rc.Width()));
    for (int x = 0; x < rc.Width(); ++x)
        for (int y = 0; y < rc.Height(); ++y)
            heights[static_cast<size_t>(x)] += dc.GetPixel(x, y) == kBar;
    dc.SelectObject(pOld);
    return heights;
}

class Histogram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(chart.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 60), &parent, 1700));
        chart.GetClientRect(&client);
    }

    CFieldsParent parent;
    CHistogramCtrl chart;
    CRect client;
};

TEST_F(Histogram, ValuesAreLimitedToTheRangeAndScrollLeft)
{
    const int w = client.Width();
    const int h = client.Height();
    EXPECT_EQ(chart.SetPos(40), 0) << "before the chart is prepared: stored, not drawn";
    chart.SetRange(0, 100);
    std::vector<int> heights = BarHeights(chart);
    EXPECT_EQ(std::count(heights.begin(), heights.end(), 0), w);

    EXPECT_EQ(chart.SetPos(150), 40);
    heights = BarHeights(chart);
    EXPECT_EQ(heights[static_cast<size_t>(w - 4)], h);
    EXPECT_EQ(heights[static_cast<size_t>(w - 3)], h);
    EXPECT_EQ(heights[static_cast<size_t>(w - 2)], 0);

    EXPECT_EQ(chart.SetPos(-5), 100);
    EXPECT_EQ(chart.SetPos(50), 0);
    heights = BarHeights(chart);
    EXPECT_EQ(heights[static_cast<size_t>(w - 4)], h / 2);
    EXPECT_EQ(heights[static_cast<size_t>(w - 8)], 0) << "the value 0 left no bar";
    EXPECT_EQ(heights[static_cast<size_t>(w - 12)], h) << "the full bar moved 4 pixels a step";
}

} // namespace
