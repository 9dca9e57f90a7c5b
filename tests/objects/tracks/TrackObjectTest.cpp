#include "TrackTestSupport.h"

#include "receivers/GPS.h"
#include "win/WinLargeMemory.h"

#include <cstring>
#include <limits>
#include <memory>

namespace {
constexpr double kObjectLeg = 0.001;

class CNamingGPS : public CGPS
{
public:
    CNamingGPS() : CGPS(nullptr) {}
    void ConvertWaypointName(CString& strOut, const CString& strName) override { strOut = strName; }
    void ConvertComment(CString& strOut, const CString& strComment) override { strOut = strComment; }
    void ConvertTrackName(CString& strOut, const CString& strName) override { strOut = strName.Left(3); }
};
} // namespace

TEST_F(TrackTest, LegValuesOfPoints)
{
    double dLat = 0, dLon = 0;
    GeoOffset(0, 0, 90, 100, dLat, dLon);
    Fill(track, {{{0, 0, kNoValue, 0}, {dLat, dLon, kNoValue, 20}}, {{1, 0, kNoValue, 40}}});
    EXPECT_NEAR(Point(track, 0)->GetSpeed(), 100 / kSphereRadius / 20, 1e-12);
    // The last point of a segment repeats the last leg, but has no delta time.
    EXPECT_DOUBLE_EQ(Point(track, 1)->GetSpeed(), Point(track, 0)->GetSpeed());
    EXPECT_DOUBLE_EQ(Point(track, 1)->GetTimeToNext(), 0.0);
    EXPECT_DOUBLE_EQ(Point(track, 1)->GetTrueBearingToNext(), Point(track, 0)->GetTrueBearingToNext());
    // A lone point after another segment: no speed, but the bearing of the point before.
    EXPECT_DOUBLE_EQ(Point(track, 2)->GetSpeed(), 0.0);
    EXPECT_DOUBLE_EQ(Point(track, 2)->GetTrueBearingToNext(), Point(track, 0)->GetTrueBearingToNext());
    EXPECT_EQ(Point(track, 0)->GetInt(COLUMN_TRACKPOINT_ORDER), 1);
    CString strText;
    Point(track, 2)->GetStr(nullptr, COLUMN_PARENT, strText, 0, 0, true);
    EXPECT_EQ(U8(strText), "Label");
}

TEST_F(TrackTest, SpeedOfPointsAtTheSameTimeOrWithoutTimes)
{
    double dLat = 0, dLon = 0;
    GeoOffset(0, 0, 90, 10, dLat, dLon);
    struct Case
    {
        double dFirstTime;
        double dSpeed; // metres per second; 0 for no value
    };
    for (const Case& c : {Case{5.0, 20.0}, Case{kNoValue, 0.0}}) {
        CTrack t(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
        Fill(t, {{{0, 0, kNoValue, c.dFirstTime}, {dLat, dLon, kNoValue, 5.0}}});
        if (c.dSpeed == 0.0)
            EXPECT_EQ(Point(t, 0)->GetSpeed(), kNoValue);
        else
            EXPECT_NEAR(Point(t, 0)->GetSpeed() * kSphereRadius, c.dSpeed, 1e-6);
    }
    CTrack still(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    Fill(still, {{{0, 0, kNoValue, 5}, {0, 0, kNoValue, 9}}});
    EXPECT_DOUBLE_EQ(Point(still, 0)->GetDouble(COLUMN_TRACKPOINT_PACE), kStoppedPace);
}

TEST_F(TrackTest, GradeOfSteepAndFlatLegs)
{
    double dLat = 0, dLon = 0;
    GeoOffset(0, 0, 0, 0.005, dLat, dLon);
    struct Case
    {
        double dRise;
        double dGrade;
    };
    for (const Case& c : {Case{5, 9999}, Case{0, 0}}) {
        CTrack t(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
        Fill(t, {{{0, 0, 100, kNoValue}, {dLat, dLon, 100 + c.dRise, kNoValue}}});
        EXPECT_DOUBLE_EQ(Point(t, 0)->GetGrade(), c.dGrade);
    }
    CTrack t(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    GeoOffset(0, 0, 0, 100, dLat, dLon);
    Fill(t, {{{0, 0, 100, kNoValue}, {dLat, dLon, 110, kNoValue}}});
    EXPECT_NEAR(Point(t, 0)->GetGrade(), 10.0, 1e-6);
    EXPECT_NEAR(Point(t, 1)->GetGrade(), 10.0, 1e-6);
}

TEST_F(TrackTest, TimeColumnsOfPointsShowTheFilesMilliseconds)
{
    struct Case
    {
        double dStart;
        double dEnd;
        const char* expected;
    } cases[] = {
        {1600000012.345, 1600000017.409, "00:00:05.064"},
        {1600000000.999, 1600000001.000, "00:00:00.001"},
        {1600000000.000, 1600000059.9996, "00:01:00"},
    };
    for (const Case& c : cases) {
        CTrack t(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
        Fill(t, {{{0, 0, kNoValue, c.dStart}, {0, kObjectLeg, kNoValue, c.dEnd}}});
        CString strText;
        Point(t, 0)->GetStr(nullptr, COLUMN_TRACKPOINT_DELTA_TIME, strText, 0, 0, true);
        EXPECT_EQ(U8(strText), c.expected) << c.dStart << " to " << c.dEnd;
        Point(t, 1)->GetStr(nullptr, COLUMN_TRACKPOINT_CUMULATIVE_TIME, strText, 0, 0, true);
        EXPECT_EQ(U8(strText), c.expected) << c.dStart << " to " << c.dEnd;
    }
}

TEST_F(TrackTest, ColumnsOfTheTrack)
{
    CTrack t(_T(""), _T(""), _T(""), _T("A\r\nB"), kNoOwnColor);
    CString strError;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(t.AddPoint(nullptr, 0,
                               new CTrackpoint(&t, 0, i * kObjectLeg, kNoValue, kNoValue, kNoValue, kNoValue, 0, 0),
                               false, 4, true, strError));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(t.AddPoint(nullptr, 0,
                               new CTrackpoint(&t, 1, i * kObjectLeg, kNoValue, kNoValue, kNoValue, kNoValue, 0, 0),
                               i == 0, 8, true, strError));
    t.UpdateStatsEntireTrack(0, true);
    CString strText;
    t.GetStr(nullptr, COLUMN_POINTS_PER_SEGMENT, strText, true);
    EXPECT_EQ(U8(strText), "3/4,5/8");
    t.GetStr(nullptr, COLUMN_TRACK_NUM_TRACKPOINTS, strText, false);
    EXPECT_EQ(U8(strText), "       8");
    EXPECT_EQ(t.GetInt(nullptr, COLUMN_POINTS_PER_SEGMENT), 3);

    // An empty name is shown as the current receiver would name the label; raw it is empty.
    t.GetStr(nullptr, COLUMN_NAME, strText, true);
    EXPECT_EQ(U8(strText), "");
    t.GetRawStr(nullptr, COLUMN_NAME, strText, true);
    EXPECT_EQ(U8(strText), "");
    CNamingGPS gps;
    app.m_pGPS = &gps;
    t.SetStr(nullptr, 0, COLUMN_LABEL, _T("Morning ride"));
    t.GetStr(nullptr, COLUMN_NAME, strText, true);
    app.m_pGPS = nullptr;
    EXPECT_EQ(U8(strText), "Mor");
    t.GetRawStr(nullptr, COLUMN_NAME, strText, true);
    EXPECT_EQ(U8(strText), "");
    t.SetStr(nullptr, 0, COLUMN_LABEL, _T("A\r\nB"));
    t.GetIdentifierText(strText, 2);
    EXPECT_EQ(U8(strText), "A  B");

    CTrack empty(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    EXPECT_EQ(empty.GetDouble(COLUMN_CREATED), kNoValue);
    EXPECT_DOUBLE_EQ(empty.GetDouble(COLUMN_TRACK_MINIMUM_PACE), -kNoMinSpeed);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TrackTest, UnsupportedColumnsAreReportedAndChangeNothing)
{
    CTerraDoc doc;
    int token = doc.UndoPointBegin(kTestCommand, false);
    doc.UndoPointModifyTrack(__LINE__, &track, token);
    track.SetStr(&doc, token, COLUMN_ROUTE_DISTANCE, _T("x"));
    EXPECT_FALSE(doc.m_bTracksChanged);
    EXPECT_EQ(track.GetDouble(COLUMN_LABEL), -1.0);
    EXPECT_EQ(track.GetInt(&doc, COLUMN_LABEL), 0);
    // Every failure is reported, not only the first of the run.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[0].find("CTrack::SetStr"), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("CTrack::GetDouble"), std::string::npos) << reports[1];
    EXPECT_NE(reports[2].find("CTrack::GetInt"), std::string::npos) << reports[2];
    track.SetStr(&doc, token, COLUMN_NAME, _T("New"));
    EXPECT_EQ(U8(track.m_strName), "New");
    EXPECT_TRUE(doc.m_bTracksChanged);
    EXPECT_TRUE(CTrack::CanSetStr(COLUMN_NAME));
    EXPECT_FALSE(CTrack::CanSetStr(COLUMN_ROUTE_DISTANCE));
}

TEST_F(TrackTest, AppendingWithStatisticsExtendsLengthAndTime)
{
    CString strError;
    ASSERT_TRUE(track.AddPoint(nullptr, 0, new CTrackpoint(&track, 0, 0, kNoValue, 10, kNoValue, kNoValue, 0, 0), false,
                               0, false, strError));
    EXPECT_EQ(track.GetCachedLength(), kNoValue);
    EXPECT_DOUBLE_EQ(track.GetLength(), 0.0);
    ASSERT_TRUE(track.AddPoint(nullptr, 0,
                               new CTrackpoint(&track, 0, kObjectLeg, kNoValue, 25, kNoValue, kNoValue, 0, 0), false, 0,
                               false, strError));
    EXPECT_NEAR(track.GetCachedLength() * kSphereRadius, GeoMeters(0, 0, 0, kObjectLeg), 1e-6);
    EXPECT_DOUBLE_EQ(track.m_dTotalTime, 15.0);
    EXPECT_DOUBLE_EQ(Point(track, 1)->GetCumulativeTime(), 15.0);
    // A new segment without a point starts with a copy of the last one.
    ASSERT_TRUE(track.AddPoint(nullptr, 0, nullptr, true, 0, false, strError));
    EXPECT_EQ(track.GetSegmentCount(), 2);
    EXPECT_EQ(Point(track, 2)->m_dLongitude, kObjectLeg);
    // An invalid position is refused and not linked.
    auto* pBad = new CTrackpoint(&track, 91, 0, kNoValue, kNoValue, kNoValue, kNoValue, 0, 0);
    EXPECT_FALSE(track.AddPoint(nullptr, 0, pBad, false, 0, false, strError));
    EXPECT_FALSE(strError.IsEmpty());
    delete pBad;
    EXPECT_EQ(track.GetPointCount(), 3);
}

TEST_F(TrackTest, CopiesAndUpdatesFromNewerCopies)
{
    Fill(track, {Equator(3)});
    track.AddWebLink(nullptr, 0, new CWebLink(_T("http://a.example/"), _T("a")));
    CTrack copy(track, false, false);
    EXPECT_NE(copy.GetId(), track.GetId());
    EXPECT_EQ(copy.GetPointCount(), 0);
    EXPECT_EQ(copy.GetLinks().GetCount(), 1);
    CString strError;
    ASSERT_TRUE(copy.CopyPoints(&track, strError));
    EXPECT_EQ(copy.GetId(), track.GetId());
    EXPECT_DOUBLE_EQ(copy.GetLength(), track.GetLength());

    CTerraDoc doc;
    int token = doc.UndoPointBegin(kTestCommand, false);
    copy.SetModifiedTime(200);
    track.SetModifiedTime(100);
    copy.m_strName = _T("Newer");
    EXPECT_FALSE(copy.UpdateFromNewer(&track, &doc, token));
    EXPECT_TRUE(track.UpdateFromNewer(&copy, &doc, token));
    EXPECT_EQ(U8(track.m_strName), "Newer");
    ASSERT_EQ(1, doc.GetUndoState()->m_listModifiedTrackCopies.GetCount());
    EXPECT_EQ(3, doc.GetUndoState()->m_listModifiedTrackCopies.GetHead()->GetPointCount());
    EXPECT_EQ(track.GetLinks().GetCount(), 1);
    CTrack unset(_T(""), _T(""), _T(""), _T(""), kNoOwnColor);
    EXPECT_TRUE(unset.UpdateFromNewer(&track, nullptr, 0));
}

// Points come from a pool of their own: many of them, freed in any order and made again
// into the freed places, each keep their own values, and a pool emptied and filled again
// still serves.
TEST(TrackpointPool, PointsMadeAndFreedInAnyOrderKeepTheirOwnValues)
{
    constexpr int kPoints = 150000; // more than two of the pool's blocks
    for (int nRound = 0; nRound < 2; ++nRound) {
        std::vector<std::unique_ptr<CTrackpoint>> points(kPoints);
        auto make = [](int i) {
            return std::make_unique<CTrackpoint>(nullptr, i * 1e-4, -i * 1e-4, i, 1e9 + i, kNoValue, kNoValue,
                                                 static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8));
        };
        for (int i = 0; i < kPoints; ++i)
            points[i] = make(i);
        // Every third point freed, then made again: they take the freed places.
        for (int i = 0; i < kPoints; i += 3)
            points[i].reset();
        for (int i = 0; i < kPoints; i += 3)
            points[i] = make(i);
        for (int i = 0; i < kPoints; ++i) {
            const CTrackpoint& p = *points[i];
            ASSERT_EQ(p.m_dLatitude, i * 1e-4) << i;
            ASSERT_EQ(p.GetTime(), 1e9 + i) << i;
            ASSERT_EQ(p.GetHeartRate(), static_cast<uint8_t>(i)) << i;
            ASSERT_EQ(p.GetCadence(), static_cast<uint8_t>(i >> 8)) << i;
        }
        // Freed from the back, so the last point out empties the pool.
        while (!points.empty())
            points.pop_back();
    }
}

// Past the first block, the points' blocks are whole huge pages, so that a long track faults in
// a few hundred times: each later block starts on a huge page's boundary.
TEST(TrackpointPool, TheBlocksAfterTheFirstStartOnHugePages)
{
    constexpr int kPoints = 150000; // more than two of the pool's blocks
    std::vector<std::unique_ptr<CTrackpoint>> points(kPoints);
    for (int i = 0; i < kPoints; ++i)
        points[i] = std::make_unique<CTrackpoint>(nullptr, 0.0, 0.0, 0.0f, 0.0, kNoValue, kNoValue, 0, 0);
    int nBlockStarts = 0;
    for (int i = 1; i < kPoints; ++i) {
        const auto nPrevious = reinterpret_cast<uintptr_t>(points[i - 1].get());
        const auto nThis = reinterpret_cast<uintptr_t>(points[i].get());
        if (nThis == nPrevious + sizeof(CTrackpoint))
            continue;
        ++nBlockStarts;
        EXPECT_EQ(nThis % kAfxHugePageBytes, 0u) << "the block of point " << i;
    }
    EXPECT_GE(nBlockStarts, 2);
}

// A point keeps its temperature and depth in one word with a block for values the word cannot
// hold: whichever form a value takes, it comes back bit for bit, through copies and changes.
TEST(TrackpointSensors, ValuesComeBackBitForBitInEveryForm)
{
    const auto bits = [](double d) {
        uint64_t n = 0;
        std::memcpy(&n, &d, sizeof n);
        return n;
    };
    const double values[] = {kNoValue,
                             0.0,
                             -0.0,
                             23.45,
                             -12.5,
                             7.125,
                             1234.5678,       // more than three decimals
                             288.15 - 273.15, // a water temperature read in kelvin
                             300.0 - 273.15,
                             -273.15,
                             536870.911, // either side of the word's temperature limit
                             536870.912,
                             2147483.646, // either side of the word's depth limit
                             2147483.647,
                             1e-300,
                             1e300,
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             2e25};
    for (double dTemperature : values) {
        for (double dDepth : values) {
            CTrackpoint point(nullptr, 1, 2, 3, 4, dTemperature, dDepth, 0, 0);
            ASSERT_EQ(bits(point.GetTemperature()), bits(dTemperature)) << dTemperature << " " << dDepth;
            ASSERT_EQ(bits(point.GetDepth()), bits(dDepth)) << dTemperature << " " << dDepth;
            const CTrackpoint copy(point);
            ASSERT_EQ(bits(copy.GetTemperature()), bits(dTemperature));
            ASSERT_EQ(bits(copy.GetDepth()), bits(dDepth));
            // Changing one value keeps the other, whichever form either moves to.
            for (double dOther : {23.45, 1234.5678}) {
                CTrackpoint changed(point);
                changed.SetTemperature(dOther);
                ASSERT_EQ(bits(changed.GetTemperature()), bits(dOther));
                ASSERT_EQ(bits(changed.GetDepth()), bits(dDepth));
                changed.SetDepth(dOther);
                ASSERT_EQ(bits(changed.GetTemperature()), bits(dOther));
                ASSERT_EQ(bits(changed.GetDepth()), bits(dOther));
                changed.CopyFrom(point);
                ASSERT_EQ(bits(changed.GetTemperature()), bits(dTemperature));
                ASSERT_EQ(bits(changed.GetDepth()), bits(dDepth));
            }
        }
    }
}
