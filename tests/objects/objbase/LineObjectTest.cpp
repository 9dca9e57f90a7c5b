/*
 * Checks the state a line object keeps along its length: a marker, a selection, a label position,
 * and what a copy takes over. The tests work on a straight five-point line and a recording shell,
 * which live for one test, so posts add up until cleared. The last argument of the setters asks
 * for a message to the views; the marker posts it only when it has moved, the selection even when
 * its ends are unchanged.
 */
#include "ObjectDoubles.h"

#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"

namespace {
constexpr double kStep = 0.001;

class LineObjectTest : public ObjectTest
{
protected:
    CRecordingShell shell;
    CStraightLine line{5, kStep}; // length 4 steps
};
} // namespace

TEST_F(LineObjectTest, TheMarkerLandsOnTheLineOrIsCleared)
{
    struct Case
    {
        double distance;
        double storedDistance;
        // Index of the last point at or before the marker, so 2.5 steps give 2; it is -1 when
        // there is no marker.
        int storedIndex;
    } cases[] = {
        {2.5 * kStep, 2.5 * kStep, 2},
        {0.0, 0.0, 0},
        {9 * kStep, 4 * kStep, 4}, // past the end: the end
        {-1.0, -1.0, -1},
    };
    for (const Case& c : cases) {
        // The line keeps its marker from case to case, so each case must differ from the one
        // before: an unchanged marker posts nothing.
        shell.posts.clear();
        line.SetMarkerDistance(c.distance, true);
        // -2 is neither a point index nor the cleared value -1, so an output left unwritten shows
        // up.
        int32_t nIndex = -2;
        EXPECT_DOUBLE_EQ(c.storedDistance, line.GetMarkerDistance(&nIndex)) << c.distance;
        EXPECT_EQ(c.storedIndex, nIndex) << c.distance;
        ASSERT_EQ(1u, shell.posts.size()) << c.distance;
        EXPECT_EQ(WM_ZOLX_UPDATEALLVIEWS, shell.posts[0].nMessage);
        EXPECT_EQ(static_cast<WPARAM>(kLineMarkerMoved | kKindTrack), shell.posts[0].wParam);
        EXPECT_EQ(line.GetId(), static_cast<int64_t>(shell.posts[0].lParam));
    }
}

TEST_F(LineObjectTest, TheMarkerBecomesTheLastWaypointWithoutBeingSaved)
{
    line.SetMarkerDistance(3 * kStep, false);
    double dLat = 0, dLon = 0, dEle = 0;
    app.GetPreferences().GetLastWaypoint(dLat, dLon, dEle);
    EXPECT_DOUBLE_EQ(3 * kStep * 57.29577951308232, dLon);
    EXPECT_EQ(103.0, dEle);
    EXPECT_TRUE(shell.posts.empty());
}

TEST_F(LineObjectTest, AnUnchangedMarkerPostsNothing)
{
    line.SetMarkerDistance(kStep, false);
    line.SetMarkerDistance(kStep, true);
    EXPECT_TRUE(shell.posts.empty());
}

TEST_F(LineObjectTest, ANegativeMarkerDistanceIsRefusedAndTheMarkerStays)
{
    line.SetMarkerDistance(2 * kStep, false);
    // Unlike -1, which clears the marker, -0.5 is reported as an error and dropped.
    line.SetMarkerDistance(-0.5, true);
    EXPECT_EQ(1u, reports.size());
    int32_t nIndex = -2;
    EXPECT_DOUBLE_EQ(2 * kStep, line.GetMarkerDistance(&nIndex));
    EXPECT_EQ(2, nIndex);
    EXPECT_TRUE(shell.posts.empty());
}

TEST_F(LineObjectTest, MovingTheMarkerRecordsItsHelpEntry)
{
    line.SetMarkerDistance(kStep, false);
    CString strText;
    ASSERT_TRUE(app.GetMessageLog().GetLastCommandHelpMenu(1, strText));
    EXPECT_NE(std::string::npos, U8(strText).find("Track Marker"));
}

TEST_F(LineObjectTest, TheSelectionIsOrderedAndRecomputedOnlyWhenAsked)
{
    // The ends come in reversed and are stored as 1 and 3 steps.
    line.SetSelectionStartAndEnd(__LINE__, 3 * kStep, 1 * kStep, false);
    int32_t nStart = -2, nEnd = -2;
    EXPECT_DOUBLE_EQ(1 * kStep, line.GetSelectionStart(&nStart));
    EXPECT_DOUBLE_EQ(3 * kStep, line.GetSelectionEnd(&nEnd));
    EXPECT_EQ(1, nStart);
    EXPECT_EQ(3, nEnd);
    EXPECT_TRUE(shell.posts.empty());

    const int nBefore = line.interpolations;
    // Same ends as stored and nothing forced, so not even the indices are worked out again.
    line.SetSelectionStartAndEnd(__LINE__, 1 * kStep, 3 * kStep, false);
    EXPECT_EQ(nBefore, line.interpolations);
    EXPECT_TRUE(shell.posts.empty());

    // Forcing costs one interpolation for each end, hence the plus two, and posts although the
    // ends are equal.
    line.SetSelectionStartAndEnd(__LINE__, 1 * kStep, 3 * kStep, true);
    EXPECT_EQ(nBefore + 2, line.interpolations);
    ASSERT_EQ(1u, shell.posts.size());
    EXPECT_EQ(static_cast<WPARAM>(kLineSelectionChanged | kKindTrack), shell.posts[0].wParam);

    line.SetSelectionStartAndEnd(__LINE__, -1, -1, false);
    EXPECT_EQ(-1.0, line.GetSelectionStart(&nStart));
    EXPECT_EQ(-1, nStart);
    EXPECT_EQ(-1, line.m_nSelectionEndIndex);
}

TEST_F(LineObjectTest, TheFilledLabelLocationFallsBackToTheBoxCentre)
{
    line.m_dMinLatitude = 10;
    line.m_dMaxLatitude = 20;
    line.m_dMinLongitude = -4;
    line.m_dMaxLongitude = 2;
    double dLat = 0, dLon = 0;
    // (10 + 20) / 2 = 15 and (-4 + 2) / 2 = -1; false tells the caller that this is no stored
    // location.
    EXPECT_FALSE(line.GetFilledLabelLocation(dLat, dLon));
    EXPECT_EQ(15.0, dLat);
    EXPECT_EQ(-1.0, dLon);

    line.m_dFilledLabelLatitude = 12.5; // only the latitude set: still the stored pair
    EXPECT_TRUE(line.GetFilledLabelLocation(dLat, dLon));
    EXPECT_EQ(12.5, dLat);
    EXPECT_EQ(1e25, dLon);
}

TEST_F(LineObjectTest, CopiesTakeTheLineStateOnlyWhenAsked)
{
    line.SetMarkerDistance(2 * kStep, false);
    line.SetSelectionStartAndEnd(__LINE__, kStep, 3 * kStep, false);
    line.m_dLabelDistance = kStep;
    line.m_dFilledLabelLatitude = 1;
    line.m_dFilledLabelLongitude = 2;
    line.m_dMinLatitude = -5;
    line.m_dArea = 77;

    // A copy without the state gets its own id, and -1 for index, marker, selection and label
    // distance.
    CStraightLine bare(line, false);
    EXPECT_NE(line.GetId(), bare.GetId());
    EXPECT_EQ(-1, bare.GetIndex());
    EXPECT_EQ(-1.0, bare.GetMarkerDistance());
    EXPECT_EQ(-1.0, bare.GetSelectionStart());
    EXPECT_EQ(-1.0, bare.GetSelectionEnd());
    EXPECT_EQ(-1.0, bare.m_dLabelDistance);
    double dLat = 0, dLon = 0;
    EXPECT_FALSE(bare.GetFilledLabelLocation(dLat, dLon));

    CStraightLine full(line, true);
    int32_t nMarker = -2, nStart = -2, nEnd = -2;
    EXPECT_DOUBLE_EQ(2 * kStep, full.GetMarkerDistance(&nMarker));
    EXPECT_EQ(2, nMarker);
    EXPECT_DOUBLE_EQ(kStep, full.GetSelectionStart(&nStart));
    EXPECT_DOUBLE_EQ(3 * kStep, full.GetSelectionEnd(&nEnd));
    EXPECT_EQ(1, nStart);
    EXPECT_EQ(3, nEnd);
    EXPECT_EQ(kStep, full.m_dLabelDistance);
    EXPECT_TRUE(full.GetFilledLabelLocation(dLat, dLon));
    EXPECT_EQ(1.0, dLat);
    // The box and the area are the kind's to recompute.
    EXPECT_EQ(90.0, full.m_dMinLatitude);
    EXPECT_EQ(1e25, full.m_dArea);
}
