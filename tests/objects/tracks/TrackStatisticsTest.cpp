#include "TrackTestSupport.h"

#include "foundation/Preferences.h"
#include "win/WinLargeMemory.h"

#include <cmath>
#include <string>

namespace {
constexpr double kStatisticsLeg = 0.001; // degrees of longitude per leg on the equator

double LegMeters()
{
    return GeoMeters(0, 0, 0, kStatisticsLeg);
}

// Times for legs of equal length that give the speeds in metres per second.
std::vector<PointRow> WithSpeeds(const std::vector<double>& speeds)
{
    std::vector<PointRow> rows{{0.0, 0.0, kNoValue, 1000.0}};
    double t = 1000.0;
    for (size_t i = 0; i < speeds.size(); ++i) {
        t += LegMeters() / speeds[i];
        rows.push_back({0.0, kStatisticsLeg * (i + 1), kNoValue, t});
    }
    return rows;
}
} // namespace

TEST_F(TrackTest, MaximumSpeedIsTheSpeedHeldOverThreeLegs)
{
    struct Case
    {
        std::vector<double> speeds;
        double dMax;
        double dMin;
    };
    const Case cases[] = {
        {{1, 5, 5, 5, 2}, 5, 1},
        {{1, 9, 1, 9, 1}, 1, 1},
        {{3, 4}, 0, 3}, // fewer than three legs: the first legs of a segment see 0
    };
    for (const Case& c : cases) {
        CTrack t(_T(""), _T(""), _T(""), _T("T"), kNoOwnColor);
        Fill(t, {WithSpeeds(c.speeds)});
        EXPECT_NEAR(t.m_dMaxSpeed * kSphereRadius, c.dMax, 1e-6) << c.speeds.size();
        EXPECT_NEAR(t.m_dMinSpeed * kSphereRadius, c.dMin, 1e-6);
        EXPECT_NEAR(t.m_dAverageSpeed, t.m_dLength / t.m_dTotalTime, 1e-18);
    }
}

TEST_F(TrackTest, StatisticsOfOneSegmentWithTimesAndElevations)
{
    Fill(track, {{{0, 0, 10, 100}, {0, kStatisticsLeg, 30, 110}, {0, 2 * kStatisticsLeg, 5, 130}}});
    EXPECT_NEAR(track.m_dLength * kSphereRadius, 2 * LegMeters(), 1e-6);
    EXPECT_DOUBLE_EQ(track.m_dTotalTime, 30.0);
    EXPECT_DOUBLE_EQ(track.m_dMinElevation, 5.0);
    EXPECT_DOUBLE_EQ(track.m_dMaxElevation, 30.0);
    EXPECT_DOUBLE_EQ(track.m_dMaxLongitude, 2 * kStatisticsLeg);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Point(track, i)->GetIndex(), i);
        EXPECT_NEAR(Point(track, i)->GetCumulativeDistance() * kSphereRadius, i * LegMeters(), 1e-6);
    }
    EXPECT_DOUBLE_EQ(Point(track, 1)->GetCumulativeTime(), 10.0);
    EXPECT_DOUBLE_EQ(Point(track, 2)->GetCumulativeTime(), 30.0);
    EXPECT_EQ(Point(track, 2)->GetNextPoint(), nullptr);
}

TEST_F(TrackTest, WithoutTimesThereIsNoDurationAndThreeMovingLegsMakeTheMaximumUnbounded)
{
    Fill(track, {Equator(4)});
    EXPECT_DOUBLE_EQ(track.m_dTotalTime, 0.0);
    EXPECT_EQ(track.m_dAverageSpeed, kNoValue);
    // Every leg's speed is unbounded, which is never below the initial minimum.
    EXPECT_EQ(track.m_dMinSpeed, kNoMinSpeed);
    EXPECT_EQ(track.m_dMaxSpeed, kNoValue);

    CTrack still(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    Fill(still, {{{0, 0}, {0, 0}}});
    EXPECT_DOUBLE_EQ(still.m_dMinSpeed, 0.0);
}

TEST_F(TrackTest, SameTimeLegUsesHalfASecondAndASegmentBreakCountsATenthOfAMillimetre)
{
    Fill(track, {{{0, 0, kNoValue, 50}, {0, kStatisticsLeg, kNoValue, 50}},
                 {{0, 1, kNoValue, 60}, {0, 1 + kStatisticsLeg, kNoValue, 70}}});
    // The slowest leg is the step across the segments: 0.0001 m in the half second.
    EXPECT_NEAR(track.m_dMinSpeed * kSphereRadius, 0.0001 / 0.5, 1e-9);
    EXPECT_NEAR(Point(track, 0)->GetSpeed() * kSphereRadius, LegMeters() / 0.5, 1e-6);
    EXPECT_NEAR(track.m_dLength * kSphereRadius, 2 * LegMeters() + 0.0001, 1e-6);
    EXPECT_DOUBLE_EQ(track.m_dTotalTime, 10.0);
    EXPECT_EQ(Point(track, 1)->GetNextPoint(), Point(track, 2));
    EXPECT_EQ(Point(track, 2)->GetSegmentIndex(), 1);
}

TEST_F(TrackTest, TimesRunningBackwardsGiveANegativeDurationAndNoAverage)
{
    Fill(track, {{{0, 0, kNoValue, 100}, {0, kStatisticsLeg, kNoValue, 90}, {0, 2 * kStatisticsLeg, kNoValue, 70}}});
    EXPECT_DOUBLE_EQ(track.m_dTotalTime, -30.0);
    EXPECT_EQ(track.m_dAverageSpeed, kNoValue);
}

TEST_F(TrackTest, WithoutDistancesTheLengthStaysStaleUntilAskedFor)
{
    Fill(track, {Equator(3)});
    track.UpdateStatsEntireTrack(0, false);
    EXPECT_EQ(track.GetCachedLength(), kNoValue);
    EXPECT_EQ(Point(track, 2)->GetCumulativeDistance(), kNoValue);
    EXPECT_DOUBLE_EQ(Point(track, 2)->GetCumulativeTime(), 0.0);
    EXPECT_NEAR(track.GetLength() * kSphereRadius, 2 * LegMeters(), 1e-6);
}

TEST_F(TrackTest, ALineStateBeyondTheLengthIsCleared)
{
    Fill(track, {Equator(3)});
    const double dLength = track.GetLength();
    track.m_dMarkerDistance = dLength * 2;
    track.m_dSelectionStart = dLength / 2;
    track.m_dSelectionEnd = dLength * 3;
    track.m_nSelectionEndIndex = 2;
    track.UpdateStatsEntireTrack(0, true);
    EXPECT_EQ(track.m_dMarkerDistance, -1.0);
    EXPECT_DOUBLE_EQ(track.m_dSelectionStart, dLength / 2);
    EXPECT_EQ(track.m_dSelectionEnd, -1.0);
    EXPECT_EQ(track.m_nSelectionEndIndex, -1);
}

TEST_F(TrackTest, InterpolationByBinaryAndLinearSearchAgree)
{
    Fill(track, {{{0, 0, 100, 1000}, {0, kStatisticsLeg, kNoValue, 1010}, {0, 2 * kStatisticsLeg, 300, 1030}},
                 {{0, 3 * kStatisticsLeg, kNoValue, 2000}, {0, 4 * kStatisticsLeg, 500, kNoValue}}});
    const double dLeg = Point(track, 1)->GetCumulativeDistance();
    const double dEnd = track.GetLength();
    struct Case
    {
        double dDistance;
        int nIndex;
        bool bExact;
        double dLon;
        double dElevation;
        double dTime;
    };
    const Case cases[] = {
        {-1.0, -1, false, 0.0, kNoValue, kNoValue},
        {0.0, 0, true, 0.0, 100, 1000},
        {dLeg * 0.5, 0, false, kStatisticsLeg * 0.5, 100, 1005}, // the later point has no elevation
        {dLeg, 1, true, kStatisticsLeg, 300, 1010},              // on a point without elevation: the later one's
        {dLeg * 1.5, 1, false, kStatisticsLeg * 1.5, 300, 1020}, // only the earlier has none
        {Point(track, 3)->GetCumulativeDistance() + (dEnd - Point(track, 3)->GetCumulativeDistance()) / 2, 3, false,
         kStatisticsLeg * 3.5, 500, 2000},
        {dEnd, 4, true, 4 * kStatisticsLeg, 500, kNoValue},
        {dEnd * 2, 4, true, 4 * kStatisticsLeg, 500, kNoValue},
    };
    for (const Case& c : cases) {
        double lat[2], lon[2], ele[2], time[2], speed[2], cumTime[2], bearing[2], depth[2];
        bool exact[2];
        const int nBinary = track.GetInterpolatedPoint(c.dDistance, &lat[0], &lon[0], &ele[0], &time[0], &exact[0],
                                                       &speed[0], &cumTime[0], &bearing[0], &depth[0]);
        const int nLinear =
            track.GetInterpolatedPointLinearSearch(c.dDistance, &lat[1], &lon[1], &ele[1], &time[1], &exact[1],
                                                   &speed[1], &cumTime[1], &bearing[1], &depth[1]);
        SCOPED_TRACE(c.dDistance);
        EXPECT_EQ(nBinary, c.nIndex);
        EXPECT_EQ(nLinear, c.nIndex);
        EXPECT_EQ(exact[0], c.bExact);
        EXPECT_NEAR(lon[0], c.dLon, 1e-9);
        EXPECT_NEAR(ele[0], c.dElevation, std::fabs(c.dElevation) * 1e-9);
        EXPECT_NEAR(time[0], c.dTime, std::fabs(c.dTime) * 1e-9);
        EXPECT_EQ(lat[0], lat[1]);
        EXPECT_EQ(lon[0], lon[1]);
        EXPECT_EQ(ele[0], ele[1]);
        EXPECT_EQ(time[0], time[1]);
        EXPECT_EQ(exact[0], exact[1]);
        EXPECT_EQ(speed[0], speed[1]);
        EXPECT_EQ(cumTime[0], cumTime[1]);
        EXPECT_EQ(bearing[0], bearing[1]);
        EXPECT_EQ(depth[0], depth[1]);
    }
}

TEST_F(TrackTest, InterpolationByTime)
{
    Fill(track, {{{0, 0, 100, 1000}, {0, kStatisticsLeg, 200, 1000}, {0, 2 * kStatisticsLeg, kNoValue, 1020}},
                 {{1, 0, kNoValue, 5000}, {1, kStatisticsLeg, kNoValue, 4000}}});
    struct Case
    {
        double dTime;
        bool bFound;
        double dLon;
        double dElevation;
    };
    const Case cases[] = {
        {999, false, 0, 0},
        {1000, true, 0, 100},                    // two points at the same time: the earlier one
        {1010, true, kStatisticsLeg * 1.5, 200}, // the later point has no elevation
        {1020, true, 2 * kStatisticsLeg, 200},
        {4500, false, 0, 0}, // a segment whose times run backwards is skipped
    };
    for (const Case& c : cases) {
        double dLat = -1, dLon = -1, dEle = -1, dSpeed = -1, dDistance = -1;
        SCOPED_TRACE(c.dTime);
        EXPECT_EQ(track.GetTimestampInterpolatedPoint(c.dTime, &dLat, &dLon, &dEle, &dSpeed, &dDistance), c.bFound);
        if (c.bFound) {
            EXPECT_NEAR(dLon, c.dLon, 1e-12);
            EXPECT_DOUBLE_EQ(dEle, c.dElevation);
        }
    }
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrackTest, IntersectFindsTheDistanceAlongTheLine)
{
    Fill(track, {Equator(3), Equator(2, 1.0)});
    const double dLength = track.GetLength();
    const double dOffLine = dLength * 0.02 * 180 / 3.14159265358979;
    EXPECT_NEAR(track.Intersect(0.0, kStatisticsLeg, -1, -1), Point(track, 1)->GetCumulativeDistance(), 1e-12);
    EXPECT_NEAR(track.Intersect(0.0, kStatisticsLeg * 1.5, -1, -1) * kSphereRadius,
                GeoMeters(0, 0, 0, kStatisticsLeg * 1.5), 1e-3);
    EXPECT_EQ(track.Intersect(dOffLine, kStatisticsLeg * 1.5, -1, -1), -1.0);
    // Between the segments there is no line.
    EXPECT_EQ(track.Intersect(0.0, 0.5, -1, -1), -1.0);
    EXPECT_TRUE(reports.empty());
}

// A long track's statistics in one pass (which measures its legs on several threads) equal
// those kept point by point as the points come, at every point and for each distance mode,
// also where some or all of the threads cannot be had (a stack that does not fit under an
// address-space limit): this thread measures their legs.
TEST_F(TrackTest, OnePassOverALongTrackGivesWhatAppendingPointByPointGives)
{
    // Segments long enough to be shared out (the first among three threads where there are
    // processors for them), a short one, an empty one and one of one point.
    const int kSegmentSizes[] = {100001, 7, 0, 66001, 1};
    for (int n3D : {0, 1}) {
        SCOPED_TRACE(n3D);
        SetSettingInt(_T("Units"), _T("3D Distance"), n3D);
        CTrack onePass(_T("A"), _T(""), _T(""), _T("A"), kNoOwnColor);
        CTrack stepwise(_T("B"), _T(""), _T(""), _T("B"), kNoOwnColor);
        // An empty track's statistics are known (nothing), so the appends keep them.
        ASSERT_TRUE(stepwise.UpdateStatsEntireTrack(0, true));
        CString strError;
        int i = 0;
        for (size_t s = 0; s < std::size(kSegmentSizes); ++s) {
            if (kSegmentSizes[s] == 0) {
                for (CTrack* t : {&onePass, &stepwise})
                    ASSERT_NE(nullptr, t->GetSegmentManager()->NewSegment(4, strError));
            }
            for (int j = 0; j < kSegmentSizes[s]; ++j, ++i) {
                // A wandering line with climbs, a pause (equal times) now and then.
                const double dLat = 46.0 + 1e-5 * i + 1e-4 * std::sin(i * 0.01);
                const double dLon = 7.0 + 2e-5 * i;
                const double dEle = i % 50 == 0 ? kNoValue : 400.0 + 30.0 * std::cos(i * 0.003);
                const double dTime = 1.7e9 + i - (i % 97 == 0 ? 1 : 0);
                for (CTrack* t : {&onePass, &stepwise}) {
                    auto* p = new CTrackpoint(t, dLat, dLon, dEle, dTime, kNoValue, kNoValue, 0, 0);
                    ASSERT_TRUE(t->AddPoint(nullptr, 0, p, j == 0 && s > 0, 4, t == &onePass, strError))
                        << U8(strError);
                }
            }
        }
        ASSERT_EQ(onePass.GetPointCount(), stepwise.GetPointCount());
        // Worker threads that start: all, none, the first only.
        for (long long nThreadsToBeHad : {-1, 0, 1}) {
            SCOPED_TRACE("worker threads to be had: " + std::to_string(nThreadsToBeHad));
            AfxFailWorkerThreadsAfter(nThreadsToBeHad);
            const bool bUpdated = onePass.UpdateStatsEntireTrack(0, true);
            AfxFailWorkerThreadsAfter(-1);
            ASSERT_TRUE(bUpdated);
            for (int k = 0; k < onePass.GetPointCount(); ++k) {
                const CTrackpoint* a = Point(onePass, k);
                const CTrackpoint* b = Point(stepwise, k);
                ASSERT_DOUBLE_EQ(a->GetCumulativeDistance(), b->GetCumulativeDistance()) << k;
                ASSERT_EQ(a->GetDistanceToNext(), b->GetDistanceToNext()) << k;
            }
            EXPECT_DOUBLE_EQ(onePass.m_dLength, stepwise.m_dLength);
            EXPECT_DOUBLE_EQ(onePass.m_dTotalTime, stepwise.m_dTotalTime);
            EXPECT_TRUE(reports.empty()) << (reports.empty() ? "" : reports[0]);
        }
    }
    SetSettingInt(_T("Units"), _T("3D Distance"), 0);
}
