/*
 * Checks the edits that rebuild a track's points: reversing, closing, splitting and simplifying,
 * along with a rebuild that fails. The tests fill a track with points of known position, run one
 * edit and compare the longitudes, values or segments that remain. Most edits run with a null
 * document and token 0; only the closing test uses a real document, because it also checks the
 * change flag and the posted message.
 */
#include "TrackTestSupport.h"

namespace {
// Degrees of longitude between neighbouring points, about 111 m on the equator. It has to match
// the spacing Equator uses, because expected longitudes are built from it and several are compared
// exactly.
constexpr double kLeg = 0.001;
}

TEST_F(TrackTest, ReverseTurnsSegmentsAndPointsAround)
{
    Fill(track, {Equator(3), Equator(2, 1.0)});
    CString strError;
    ASSERT_TRUE(track.Reverse(nullptr, 0, strError));
    track.UpdateStatsEntireTrack(0, true);
    ASSERT_EQ(track.GetSegmentCount(), 2);
    EXPECT_EQ(track.GetSegment(0)->GetCount(), 2);
    // The segments change places as well as their points: 0, 1, 2 legs | 1.0, 1.0 + one leg
    // becomes 1.0 + one leg, 1.0 | 2, 1, 0 legs.
    EXPECT_EQ(Longitudes(track), (std::vector<double>{1.0 + kLeg, 1.0, 2 * kLeg, kLeg, 0.0}));
}

TEST_F(TrackTest, CloseAppendsTheFirstPointOnlyWhenTheEndsDiffer)
{
    CTerraDoc doc;
    int token = doc.UndoPointBegin(kTestCommand, false);
    CRecordingShell shell;
    Fill(track, {Equator(3)});
    // The track is recorded in the open command before Close changes it under the same token.
    doc.UndoPointModifyTrack(__LINE__, &track, token);
    CString strError;
    ASSERT_TRUE(track.Close(&doc, token, strError));
    EXPECT_EQ(Longitudes(track), (std::vector<double>{0.0, kLeg, 2 * kLeg, 0.0}));
    // Two legs out and the closing stretch of two legs back make four. GetLength gives an angle,
    // which the sphere radius turns into metres.
    EXPECT_NEAR(track.GetLength() * kSphereRadius, 4 * GeoMeters(0, 0, 0, kLeg), 1e-6);
    ASSERT_EQ(shell.posts.size(), 1u);
    EXPECT_EQ(shell.posts[0].wParam, static_cast<WPARAM>(122));
    EXPECT_TRUE(doc.m_bTracksChanged);

    // Equal ends but an open second segment: no point, yet recomputed and marked.
    CTrack open(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    Fill(open, {{{0, 0}, {0, kLeg}, {0, 2 * kLeg}}, {{0, 3 * kLeg}, {0, 0}}});
    // A fresh command brings the change flag down again; left up from the first Close, it would
    // prove nothing about the second.
    doc.UndoPointEnd(token);
    token = doc.UndoPointBegin(kTestCommand, false);
    EXPECT_FALSE(doc.m_bTracksChanged);
    doc.UndoPointModifyTrack(__LINE__, &open, token);
    ASSERT_TRUE(open.Close(&doc, token, strError));
    EXPECT_EQ(open.GetPointCount(), 5);
    EXPECT_TRUE(doc.m_bTracksChanged);
}

TEST_F(TrackTest, SplitAtAPointEndsThisTrackAndStartsTheOther)
{
    Fill(track, {{{0, 0, 10, 100}, {0, kLeg, 20, 110}, {0, 2 * kLeg, 30, 120}, {0, 3 * kLeg, 40, 130}}});
    const double dLength = track.GetLength();
    struct Case
    {
        double dDistance;
        std::vector<double> own;
        std::vector<double> other;
    };
    // The split point ends one track and begins the other, so it appears in both. At half of three
    // legs a new point is made at 1.5 legs, while a distance on an existing point adds none. At
    // the full length or beyond, the track keeps its four points and the other gets just the last
    // one.
    const Case cases[] = {
        {Point(track, 1)->GetCumulativeDistance(), {0, kLeg}, {kLeg, 2 * kLeg, 3 * kLeg}},
        {dLength / 2, {0, kLeg, 1.5 * kLeg}, {1.5 * kLeg, 2 * kLeg, 3 * kLeg}},
        {dLength, {0, kLeg, 2 * kLeg, 3 * kLeg}, {3 * kLeg}},
        {dLength * 2, {0, kLeg, 2 * kLeg, 3 * kLeg}, {3 * kLeg}},
    };
    for (const Case& c : cases) {
        // SplitAt shortens the track it is called on, so each case works on its own copy and the
        // distances taken from the original stay valid.
        CTrack t(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
        CString strError;
        ASSERT_TRUE(t.CopyPoints(&track, strError));
        CTrack other(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
        SCOPED_TRACE(c.dDistance);
        ASSERT_TRUE(t.SplitAt(nullptr, 0, &other, c.dDistance, false, strError)) << U8(strError);
        std::vector<double> own = Longitudes(t), rest = Longitudes(other);
        ASSERT_EQ(own.size(), c.own.size());
        ASSERT_EQ(rest.size(), c.other.size());
        for (size_t i = 0; i < own.size(); ++i)
            EXPECT_NEAR(own[i], c.own[i], 1e-12);
        for (size_t i = 0; i < rest.size(); ++i)
            EXPECT_NEAR(rest[i], c.other[i], 1e-12);
        // The points handed over must name their new track as owner.
        EXPECT_EQ(Point(other, 0)->GetTrack(), &other);
    }
}

TEST_F(TrackTest, SplitHalfwayMakesAPointWithInterpolatedValuesAndNoSensorValues)
{
    Fill(track, {{{0, 0, 10, 100}, {0, kLeg, 20, 110}}});
    Point(track, 1)->SetTemperature(20);
    Point(track, 1)->m_nHeartRate = 90;
    CTrack other(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    CString strError;
    ASSERT_TRUE(track.SplitAt(nullptr, 0, &other, track.GetLength() / 2, false, strError));
    ASSERT_EQ(track.GetPointCount(), 2);
    ASSERT_EQ(other.GetPointCount(), 2);
    const CTrackpoint* pSplit = Point(track, 1);
    // Halfway, elevation is (10 + 20) / 2 = 15 and time (100 + 110) / 2 = 105. Temperature and
    // heart rate are left unset although the second point has both, and that point keeps its heart
    // rate in the other track.
    EXPECT_NEAR(pSplit->m_dLongitude, kLeg / 2, 1e-9);
    EXPECT_NEAR(pSplit->m_fElevation, 15.0, 1e-5);
    EXPECT_NEAR(pSplit->GetTime(), 105.0, 1e-9);
    EXPECT_EQ(pSplit->GetTemperature(), kNoValue);
    EXPECT_EQ(pSplit->GetHeartRate(), 0);
    EXPECT_NEAR(Point(other, 0)->GetTime(), 105.0, 1e-9);
    EXPECT_EQ(Point(other, 1)->GetHeartRate(), 90);
}

TEST_F(TrackTest, SplitWithRotationRestartsALoopAtThePoint)
{
    Fill(track, {{{0, 0}, {0, kLeg}, {kLeg, kLeg}, {0, 0}}});
    CTrack other(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    CString strError;
    ASSERT_TRUE(track.SplitAt(nullptr, 0, &other, Point(track, 1)->GetCumulativeDistance(), true, strError));
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < track.GetPointCount(); ++i)
        points.push_back({Point(track, i)->m_dLatitude, Point(track, i)->m_dLongitude});
    // The loop now starts and ends at the chosen point. The old start and end, both at 0, 0,
    // become one point, so the count stays at four and nothing is left for the other track.
    EXPECT_EQ(points, (std::vector<std::pair<double, double>>{{0, kLeg}, {kLeg, kLeg}, {0, 0}, {0, kLeg}}));
    EXPECT_EQ(other.GetPointCount(), 0);
}

TEST_F(TrackTest, SimplifyKeepsPointsFartherThanTheToleranceFromTheLastKeptOne)
{
    Fill(track, {Equator(100)});
    const double dLeg = Point(track, 1)->GetCumulativeDistance();
    CString strError;
    ASSERT_TRUE(track.Simplify(nullptr, 0, 3.5 * dLeg, false, 0, 99, strError)) << U8(strError);
    std::vector<double> expected;
    // With a tolerance of 3.5 legs the fourth point after a kept one is the first far enough away:
    // 0, 4, 8 up to 96.
    for (int i = 0; i <= 96; i += 4)
        expected.push_back(i * kLeg);
    // The last point stays although it is only three legs from 96.
    expected.push_back(99 * kLeg);
    const std::vector<double> kept = Longitudes(track);
    ASSERT_EQ(kept.size(), expected.size());
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_NEAR(kept[i], expected[i], 1e-12);
}

TEST_F(TrackTest, SimplifyKeepsEveryPointOutsideTheRange)
{
    // A one-point segment inside the range is dropped; points outside 2..11 survive, the
    // bounds themselves are thinned out like the points between them.
    Fill(track, {Equator(10), {{0, 1.0}}, Equator(5, 2.0)});
    const double dLeg = Point(track, 1)->GetCumulativeDistance();
    CString strError;
    ASSERT_TRUE(track.Simplify(nullptr, 0, 100 * dLeg, false, 2, 11, strError)) << U8(strError);
    // Indexes 0 to 9 are the first segment, 10 the single point and 11 to 15 the last segment. Of
    // 2 to 9 only 9, the end of its segment, remains. The point at 1.0 goes despite being far
    // beyond the tolerance from its neighbours, and 2.0 stays as the start of its segment.
    EXPECT_EQ(Longitudes(track), (std::vector<double>{0.0, kLeg, 9 * kLeg, 2.0, 2.0 + kLeg, 2.0 + 2 * kLeg,
                                                      2.0 + 3 * kLeg, 2.0 + 4 * kLeg}));
    EXPECT_EQ(track.GetSegmentCount(), 2);
}

TEST_F(TrackTest, SimplifyThatFindsNothingSaysSoAndKeepsTheTrack)
{
    Fill(track, {Equator(6)});
    const double dLeg = Point(track, 1)->GetCumulativeDistance();
    CString strError;
    // Half a leg is less than any gap between neighbours, so no point can be dropped.
    EXPECT_FALSE(track.Simplify(nullptr, 0, dLeg / 2, false, 0, 5, strError));
    EXPECT_EQ(U8(strError), "Found nothing to simplify. 6 points.");
    EXPECT_EQ(track.GetPointCount(), 6);
    // With the retry the automatic tolerance (the lower quartile of the legs) is tried.
    strError.Empty();
    EXPECT_TRUE(track.Simplify(nullptr, 0, dLeg / 2, true, 0, 5, strError)) << U8(strError);
    EXPECT_LT(track.GetPointCount(), 6);
}

TEST_F(TrackTest, AFailedRebuildLeavesTheTrackAsItWas)
{
    Fill(track, {Equator(4)});
    CTrack foreign(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    // A point the storage refuses stops the rebuild before anything is replaced.
    Point(track, 3)->m_dLatitude = 95.0;
    CString strError;
    EXPECT_FALSE(track.Reverse(nullptr, 0, strError));
    EXPECT_FALSE(strError.IsEmpty());
    EXPECT_EQ(track.GetPointCount(), 4);
    // A reversed track would begin at three legs; 0 shows that the old order is still there.
    EXPECT_EQ(Point(track, 0)->m_dLongitude, 0.0);
}
