// The performance-counter stopwatch: its calibration and what it reports.
#include "tiles/HighResTimer.h"

#include <gtest/gtest.h>

namespace {

TEST(HighResTimerTest, ReportsElapsedTimeLessItsOwnCostAndNeverBelowZero)
{
    CHighResTimer timer;
    EXPECT_GT(timer.GetFrequency(), 0);
    EXPECT_GE(timer.GetOverheadTicks(), 0);
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0) << "nothing timed yet";

    // A stop before the start, as a reading out of order would give, is no negative time.
    timer.Stop();
    timer.Start();
    EXPECT_EQ(timer.GetElapsedSeconds(), 0.0);

    // A later stop reports no less than an earlier one.
    timer.Start();
    timer.Stop();
    const double dFirst = timer.GetElapsedSeconds();
    timer.Stop();
    EXPECT_GE(timer.GetElapsedSeconds(), dFirst);
    EXPECT_GE(dFirst, 0.0);

    EXPECT_GT(g_StartupTimer.GetFrequency(), 0) << "the start-up stopwatch is calibrated before main";
}

} // namespace
