/*
 * Checks the size rules of the splitter and the conversion of font sizes on plain numbers, with no
 * window created. Both splitter tests run through a table: a case's sizes are copied, the function
 * under test changes the ideal sizes in place, and the first row or column is compared. The ideal
 * size is what is asked for, and the current sizes added together are the room to be shared.
 */
#include "controls/FontSize.h"
#include "controls/UsefulResizableSplitterWnd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Info = CSplitterWnd::CRowColInfo; // {minimum, ideal, current}

TEST(SplitterMinimumSizes, TheUpperRowGivesWayAndNoPaneStaysBelowItsMinimum)
{
    struct Case
    {
        const char* name;
        std::vector<Info> columns;
        std::vector<Info> rows;
        int nExpectedColumnIdeal;
        int nExpectedRowIdeal;
    };
    // In the first case the rows have 300 + 200 = 500 pixels. The lower one needs 100, so the
    // upper one is cut from 450 to 400; in the second, 350 already fits. A current size of -1
    // marks a pane not yet laid out.
    const Case cases[] = {
        {"the lower row keeps its minimum",
         {{140, 660, 660}, {40, 100, 300}},
         {{20, 450, 300}, {100, 0, 200}},
         660,
         400},
        {"room enough", {{140, 660, 660}, {40, 100, 300}}, {{20, 350, 300}, {100, 0, 200}}, 660, 350},
        {"a lower minimum of 0 asks nothing", {{140, 660, 660}, {40, 0, 300}}, {{20, 900, 300}, {0, 0, 0}}, 660, 900},
        {"the upper row is raised to its own minimum",
         {{140, 660, 660}, {40, 0, 300}},
         {{20, 0, 0}, {20, 0, 500}},
         660,
         20},
        {"a column below its minimum is raised",
         {{140, 90, 90}, {40, 0, 300}},
         {{20, 200, 200}, {20, 0, 300}},
         140,
         200},
        {"a shut column stays shut", {{140, 0, 0}, {40, 0, 800}}, {{20, 200, 200}, {20, 0, 300}}, 0, 200},
        {"nothing is touched before the first layout",
         {{140, 90, -1}, {40, 0, -1}},
         {{20, 5, -1}, {100, 0, -1}},
         90,
         5},
    };
    for (const Case& c : cases) {
        std::vector<Info> columns = c.columns;
        std::vector<Info> rows = c.rows;
        CUsefulResizableSplitterWnd::KeepMinimumSizes(columns.data(), int(columns.size()), rows.data(),
                                                      int(rows.size()));
        EXPECT_EQ(columns[0].nIdealSize, c.nExpectedColumnIdeal) << c.name;
        EXPECT_EQ(rows[0].nIdealSize, c.nExpectedRowIdeal) << c.name;
    }
}

TEST(SplitterColumnTracking, ADragBelowTheMinimumCollapsesOrStopsAtIt)
{
    using Result = CUsefulResizableSplitterWnd::TrackResult;
    struct Case
    {
        const char* name;
        int nIdealBefore;
        int x;
        bool bDynamic;
        int nExpectedIdeal;
        Result expected;
    };
    // Column 0: minimum 140, current 300; column 1: minimum 40, current 500.
    const Case cases[] = {
        {"within room", 300, 250, false, 250, Result::Keep},
        {"shrinking below the minimum collapses", 300, 100, false, 0, Result::Keep},
        {"growing to below the minimum stops past it", 50, 100, false, 141, Result::Keep},
        {"no room for the next column pins to both", 300, 790, false, 800, Result::Keep},
        {"just room for the next column", 300, 760, false, 760, Result::Keep},
        {"a dynamic splitter deletes the collapsed column", 300, 100, true, 0, Result::DeleteColumn},
        {"a dynamic splitter deletes the squeezed next column", 300, 790, true, 790, Result::DeleteNextColumn},
    };
    for (const Case& c : cases) {
        // The columns share 300 + 500 = 800. A drag to 790 leaves 10 for the next column, less
        // than its 40, so column 0 takes all 800; at 760 exactly 40 remain and the drag stands.
        std::vector<Info> columns = {{140, c.nIdealBefore, 300}, {40, 0, 500}};
        const Result result = CUsefulResizableSplitterWnd::TrackColumn(columns.data(), 2, 0, c.x, c.bDynamic);
        EXPECT_EQ(columns[0].nIdealSize, c.nExpectedIdeal) << c.name;
        EXPECT_EQ(result, c.expected) << c.name;
    }
}

TEST(FontSizes, PointsAndPixelsAtTheDisplaysResolution)
{
    // The virtual screens of the tests have 96 pixels per inch.
    EXPECT_EQ(FontPointsToHeight(10), -13);
    // Back again, 13 * 72 / 96 = 9.75 rounds to 10, whichever sign the height has.
    EXPECT_EQ(FontHeightToPoints(-13), 10);
    EXPECT_EQ(FontHeightToPoints(13), 10);
    EXPECT_EQ(FontPointsToHeight(FontHeightToPoints(-16)), -16);
}

} // namespace
