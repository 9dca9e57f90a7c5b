// FIT activities: one track whose segments follow the laps with the boundary point in both,
// positions, elevations, times and sensor values of the records, the summary as type and
// description, lap waypoints, and files that end badly or are not FIT.

#include "fileformats/FITImport.h"
#include "FitWriter.h"
#include "afx/AfxConv.h"
#include "afx/AfxFile.h"
#include "common/DatumFixtures.h"
#include "document/DocumentTestSupport.h"
#include "foundation/MathConstants.h"
#include "geodesy/TimeUtils.h"
#include "geodesy/ValueTexts.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace fit_test;

constexpr uint32_t kCreated = 1000000000; // FIT time of the file
// Added to a FIT time this gives seconds since 1970: a FIT time of 1000000000 is 1631065600. The
// tests expect track times in that form.
constexpr double kFitEpoch = 631065600.0; // 1989-12-31 00:00:00 UTC

int32_t Semicircles(double dDegrees)
{
    // FIT stores angles as semicircles, where 180 degrees are 2^31, so 90 degrees become
    // 1073741824. One step is about 0.00000008 degrees, well within the tolerance of 1e-6 the
    // tests use. Values must stay below 180, because 2^31 itself does not fit in an int32_t.
    return static_cast<int32_t>(std::lround(dDegrees * 2147483648.0 / 180.0));
}

struct Record
{
    uint32_t time;
    double lat;
    double lon;
    // The defaults from here on are the values FIT reserves for "no value" in each type, such as
    // 0xFFFF for 16 bits unsigned and 127 for 8 bits signed. A test that leaves them out writes a
    // record without that reading.
    uint16_t altitude = 0xFFFF;
    uint32_t enhancedAltitude = 0xFFFFFFFF;
    uint8_t heartRate = 0xFF;
    uint8_t cadence = 0xFF;
    int8_t temperature = 127;
};

// Each entry is field number, size in bytes and base type. The order and sizes must match what Add
// writes, 21 bytes in all; otherwise a reader would take the bytes of one field for another.
const std::vector<Field> kRecordFields = {{253, 4, FIT_BASE_UINT32}, {0, 4, FIT_BASE_SINT32},  {1, 4, FIT_BASE_SINT32},
                                          {2, 2, FIT_BASE_UINT16},   {78, 4, FIT_BASE_UINT32}, {3, 1, FIT_BASE_UINT8},
                                          {4, 1, FIT_BASE_UINT8},    {13, 1, FIT_BASE_SINT8}};

class Activity
{
public:
    Activity()
    {
        // A definition ties a local number to a message type and must come before the data that
        // uses it. Here 0 is the file's identity with its creation time, 1 a record and 2 a lap.
        // Sport and Summary define 3 and 4 when they are called.
        m_writer.Definition(0, 0, {{4, 4, FIT_BASE_UINT32}, {0, 1, FIT_BASE_ENUM}});
        m_writer.Data(0, Join({Le(kCreated, 4), {4}}));
        m_writer.Definition(1, 20, kRecordFields);
        m_writer.Definition(2, 19, {{253, 4, FIT_BASE_UINT32}});
    }
    Activity& Add(const Record& r)
    {
        // The signed angles are cast to unsigned for writing, which keeps their bit pattern, so -3
        // degrees arrives as the same negative number. The temperature is treated alike.
        m_writer.Data(1, Join({Le(r.time, 4),
                               Le(static_cast<uint32_t>(Semicircles(r.lat)), 4),
                               Le(static_cast<uint32_t>(Semicircles(r.lon)), 4),
                               Le(r.altitude, 2),
                               Le(r.enhancedAltitude, 4),
                               {r.heartRate},
                               {r.cadence},
                               {static_cast<uint8_t>(r.temperature)}}));
        return *this;
    }
    Activity& Lap()
    {
        // The laps all carry the creation time, so the durations the tests expect have to come
        // from the times of the points.
        m_writer.Data(2, Le(kCreated, 4));
        return *this;
    }
    Activity& Sport(const std::string& name)
    {
        m_writer.Definition(3, 12, {{3, 16, FIT_BASE_STRING}});
        Bytes text(name.begin(), name.end());
        // The field is a fixed 16 bytes: shorter names are filled with zeros and longer ones are
        // cut. An empty name still writes the message, which differs from not calling Sport at
        // all.
        text.resize(16, 0);
        m_writer.Data(3, text);
        return *this;
    }
    Activity& Summary(uint8_t sport, uint32_t distanceCm, uint16_t calories)
    {
        // The distance is in centimetres, so 500000 stands for 5 km. A distance of 0 is still
        // written as a value.
        m_writer.Definition(4, 18, {{5, 1, FIT_BASE_ENUM}, {9, 4, FIT_BASE_UINT32}, {11, 2, FIT_BASE_UINT16}});
        m_writer.Data(4, Join({{sport}, Le(distanceCm, 4), Le(calories, 2)}));
        return *this;
    }
    Bytes File() const { return m_writer.File(); }

private:
    FitWriter m_writer;
};

class FITImportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { AfxTestEnsureDatumTable(); }
    void TearDown() override
    {
        // RemoveHead takes the pointer out before it is deleted, so the lists end up empty and
        // usable. That is why tests also call TearDown in the middle to start over.
        while (!waypoints.IsEmpty())
            delete waypoints.RemoveHead();
        while (!tracks.IsEmpty())
            delete tracks.RemoveHead();
    }

    CString Write(const Bytes& bytes, const char* name = "activity.fit")
    {
        // TMPDIR must be set, because a std::string cannot be built from a null pointer.
        const CString strPath = AfxUtf8ToString(std::string(std::getenv("TMPDIR")) + "/" + name);
        // modeCreate truncates a file that is there, so a short file written under the same name
        // has no rest of the longer one before it.
        CFile file(strPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
        return strPath;
    }
    bool Read(const Bytes& bytes, bool bLapWaypoints = false)
    {
        // The path is kept because the error texts end with it. Tracks and waypoints are not
        // emptied here, so a second read adds to what the lists hold.
        path = Write(bytes);
        error.Empty();
        return ReadFITActivity(path, bLapWaypoints, waypoints, tracks, error);
    }
    const CTrackpoint* Point(int nIndex) const
    {
        // The index runs across the segments, so a point shared by two laps is counted twice. The
        // list must hold a track.
        return static_cast<const CTrackpoint*>(tracks.GetHead()->GetPoint(__LINE__, nIndex));
    }
    std::vector<int> SegmentSizes() const
    {
        std::vector<int> sizes;
        for (int i = 0; i < tracks.GetHead()->GetSegmentCount(); ++i)
            sizes.push_back(tracks.GetHead()->GetSegment(i)->GetCount());
        return sizes;
    }

    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    CTypedPtrList<CPtrList, CTrack*> tracks;
    CString path;
    CString error;
};

TEST_F(FITImportTest, RecordsBecomePointsAndLapsBecomeSegments)
{
    Activity a;
    // FIT altitude is scaled by 5 with an offset of 500, so 2600 is 2600 / 5 - 500 = 20 metres.
    a.Add({kCreated + 10, 56.0, -3.0, 2600, 0xFFFFFFFF, 120, 80, 15});
    // The time 3600 is far too small for a date and counts from the file's creation, which gives
    // kCreated + 3600. The plain altitude is absent, so the enhanced one has to supply the 20
    // metres.
    a.Add({3600, 56.001, -3.001, 0xFFFF, 2600, 255, 255, 127}); // relative time, enhanced altitude
    a.Add({kCreated + 20, 0.05, 0.05});                         // next to null island: skipped
    a.Lap();
    // The latitude is as close to zero as in the skipped record, but the longitude is not. The
    // point must be kept, so both have to be near zero for a skip.
    a.Add({kCreated + 30, 0.05, 10.0});
    a.Add({kCreated + 40, 56.003, -3.003});
    ASSERT_TRUE(Read(a.File())) << AfxStringToUtf8(error);
    ASSERT_EQ(tracks.GetCount(), 1);
    // Of five records one is skipped. The first point after the lap closes segment 1 and also
    // opens segment 2, which gives 3 and 2 points from four positions.
    EXPECT_EQ(SegmentSizes(), (std::vector<int>{3, 2})) << "the boundary point stands in both laps";

    const CTrackpoint* first = Point(0);
    EXPECT_NEAR(first->GetLatitude(), 56.0, 1e-6);
    EXPECT_NEAR(first->GetLongitude(), -3.0, 1e-6);
    EXPECT_FLOAT_EQ(first->GetElevation(), 20.0f);
    EXPECT_DOUBLE_EQ(first->GetTime(), kFitEpoch + kCreated + 10);
    EXPECT_EQ(first->GetHeartRate(), 120);
    EXPECT_EQ(first->GetCadence(), 80);
    EXPECT_DOUBLE_EQ(first->GetTemperature(), 15.0);

    const CTrackpoint* second = Point(1);
    EXPECT_DOUBLE_EQ(second->GetTime(), kFitEpoch + kCreated + 3600);
    EXPECT_FLOAT_EQ(second->GetElevation(), 20.0f);
    // A missing heart rate or cadence reads as 0, whereas a missing temperature has its own
    // marker, since 0 degrees is a real reading.
    EXPECT_EQ(second->GetHeartRate(), 0);
    EXPECT_EQ(second->GetCadence(), 0);
    EXPECT_TRUE(IsNoValue(second->GetTemperature()));

    // Points 2 and 3 are the same position, once as the end of segment 1 and once as the start of
    // segment 2.
    EXPECT_NEAR(Point(2)->GetLongitude(), 10.0, 1e-6);
    EXPECT_NEAR(Point(3)->GetLongitude(), 10.0, 1e-6);
    EXPECT_TRUE(IsNoValue(Point(2)->GetElevation()));
    EXPECT_EQ(U8(tracks.GetHead()->GetType()), "GPS Tracklog");
    // Without a name in the file the track is named after the time of its first point, formatted
    // by the same function.
    CString strName;
    FormatDateTime(strName, kFitEpoch + kCreated + 10, true);
    EXPECT_EQ(U8(tracks.GetHead()->m_strName), U8(strName));
    EXPECT_TRUE(waypoints.IsEmpty()) << "lap waypoints only on request";
}

TEST_F(FITImportTest, SummaryGivesTypeAndDescription)
{
    struct Case
    {
        const char* sport;
        uint8_t summarySport;
        uint32_t distance;
        const char* type;
        bool distanceLine;
    };
    // Without a sport message the number in the summary decides, and 9 falls back to Track. A
    // sport message wins over the number, even when its name is empty. The distance line is left
    // out when the distance is 0.
    const Case cases[] = {
        {nullptr, 1, 500000, "Run", true},
        {nullptr, 2, 0, "Bike Ride", false},
        {nullptr, 9, 100, "Track", true},
        {"Hill Walk", 1, 100, "Hill Walk", true},
        {"", 1, 100, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Drops the track of the previous case, so that the count of one and GetHead refer to this
        // file.
        TearDown();
        Activity a;
        if (c.sport)
            a.Sport(c.sport);
        a.Add({kCreated, 50.0, 7.0});
        a.Summary(c.summarySport, c.distance, 345);
        ASSERT_TRUE(Read(a.File())) << AfxStringToUtf8(error);
        ASSERT_EQ(tracks.GetCount(), 1);
        EXPECT_EQ(U8(tracks.GetHead()->GetType()), c.type);
        const std::string description = U8(tracks.GetHead()->m_strDescription);
        EXPECT_EQ(description.find("Distance: ") != std::string::npos, c.distanceLine) << description;
        EXPECT_NE(description.find("Calories: 345\r\n"), std::string::npos) << description;
    }
}

TEST_F(FITImportTest, LapWaypointsAtTheStartEachLapEndAndTheEnd)
{
    Activity a;
    a.Sport("Run");
    // The points are one minute apart. With the shared boundary points the segments cover 0 to
    // 120, 120 to 180 and 180 to 240 seconds, which explains the sizes 3, 2 and 2.
    a.Add({kCreated, 50.0, 7.0}).Add({kCreated + 60, 50.001, 7.0}).Lap();
    a.Add({kCreated + 120, 50.002, 7.0}).Lap();
    a.Add({kCreated + 180, 50.003, 7.0}).Add({kCreated + 240, 50.004, 7.0});
    ASSERT_TRUE(Read(a.File(), true)) << AfxStringToUtf8(error);
    ASSERT_EQ(SegmentSizes(), (std::vector<int>{3, 2, 2}));
    // One waypoint for the start, one for each of the two laps and one for the end; the points
    // after the last lap form a segment but give no further lap waypoint.
    ASSERT_EQ(waypoints.GetCount(), 4);
    std::vector<std::string> types;
    std::vector<std::string> names;
    for (POSITION pos = waypoints.GetHeadPosition(); pos;) {
        const CWaypoint* w = waypoints.GetNext(pos);
        types.push_back(U8(w->GetType()));
        names.push_back(U8(w->GetLabel()));
    }
    EXPECT_EQ(types, (std::vector<std::string>{"Start of Run", "Run Lap", "Run Lap", "End of Run"}));
    CString strDate;
    FormatDate(strDate, kFitEpoch + kCreated);
    EXPECT_EQ(names[0], "Start of Run on " + U8(strDate));
    EXPECT_EQ(names[1].rfind("Lap 1: ", 0), 0u) << names[1];
    // Lap 1 ends where segment 2 starts: two minutes; lap 2 is the one minute after it.
    CString strTwoMinutes;
    CString strOneMinute;
    FormatDurationWords(strTwoMinutes, 120.0);
    FormatDurationWords(strOneMinute, 60.0);
    EXPECT_NE(names[1].find(" in " + U8(strTwoMinutes)), std::string::npos) << names[1];
    EXPECT_EQ(names[2].rfind("Lap 2: ", 0), 0u) << names[2];
    EXPECT_NE(names[2].find(" in " + U8(strOneMinute)), std::string::npos) << names[2];
    EXPECT_EQ(names[3].rfind("End of Run on ", 0), 0u) << names[3];
    EXPECT_NEAR(waypoints.GetTail()->GetLatitude(), 50.004, 1e-6);
}

TEST_F(FITImportTest, FilesThatEndBadlyKeepWhatWasReadAndSaySo)
{
    Activity a;
    a.Add({kCreated, 50.0, 7.0}).Add({kCreated + 1, 50.001, 7.0});
    Bytes crcError = a.File();
    // The file ends with its checksum, so flipping one bit there leaves the records intact. The
    // read must fail and still deliver both points.
    crcError.back() ^= 0x01;
    EXPECT_FALSE(Read(crcError));
    EXPECT_EQ(U8(error), "Error decoding file.\n" + U8(path));
    ASSERT_EQ(tracks.GetCount(), 1);
    EXPECT_EQ(tracks.GetHead()->GetPointCount(), 2);

    TearDown();
    Bytes cut = a.File();
    // The checksum takes two bytes, so cutting three also removes the last byte of the final
    // record.
    cut.resize(cut.size() - 3);
    EXPECT_FALSE(Read(cut));
    EXPECT_EQ(U8(error), "Unexpected end of file.\n" + U8(path));

    TearDown();
    Bytes notFit = a.File();
    // Bytes 8 to 11 of the header hold the FIT signature. With its first character changed the
    // file is refused before any record is read.
    notFit[8] = 'X';
    EXPECT_FALSE(Read(notFit));
    EXPECT_EQ(U8(error), "This is not a FIT file.\n" + U8(path));
    EXPECT_TRUE(tracks.IsEmpty());

    TearDown();
    Activity empty;
    // A position at 0, 0 is skipped like the one next to null island, so nothing is left to make a
    // track of, and the read still succeeds.
    empty.Add({kCreated, 0.0, 0.0});
    EXPECT_TRUE(Read(empty.File())) << "no usable position is no failure";
    EXPECT_TRUE(tracks.IsEmpty());

    const CString strMissing = AfxUtf8ToString(std::string(std::getenv("TMPDIR")) + "/missing.fit");
    EXPECT_FALSE(ReadFITActivity(strMissing, false, waypoints, tracks, error));
    EXPECT_EQ(U8(error), "Error opening file " + U8(strMissing) + ".\n");
}

} // namespace

namespace {

// The import merges what it read into a real document inside the caller's command.
class FITDocumentTest : public DocumentTest
{};

TEST_F(FITDocumentTest, AnImportIsOneUndoableCommandOfTheDocument)
{
    Activity a;
    a.Add({kCreated, 50.0, 7.0}).Add({kCreated + 60, 50.001, 7.0}).Lap();
    a.Add({kCreated + 120, 50.002, 7.0});
    const Bytes bytes = a.File();
    const CString strPath = AfxUtf8ToString(std::string(std::getenv("TMPDIR")) + "/merge.fit");
    {
        // The inner block destroys the CFile, which closes the file before the import opens it.
        CFile file(strPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    CString strError;
    {
        // The transaction ends with this block, so the command is complete when OnUndo is called
        // below.
        CCommandTransaction command(&doc, kTestCommand);
        EXPECT_TRUE(CTerraDoc::ImportFITFile(&doc, false, true, false, true, strPath, command.GetToken(), strError))
            << U8(strError);
    }
    EXPECT_EQ(doc.m_pTrackList->GetCount(), 1);
    EXPECT_EQ(doc.m_pWaypointList->GetCount(), 3) << "start, one lap end, end";
    // A single undo must take away the track and the lap waypoints together, which shows that the
    // import added them under one command.
    doc.OnUndo();
    EXPECT_EQ(doc.m_pTrackList->GetCount(), 0);
    EXPECT_EQ(doc.m_pWaypointList->GetCount(), 0);
    doc.OnRedo();
    EXPECT_EQ(doc.m_pTrackList->GetCount(), 1);

    CString strMissing;
    {
        CCommandTransaction command(&doc, kTestCommand);
        EXPECT_FALSE(CTerraDoc::ImportFITFile(&doc, false, true, false, true, strPath + _T(".gone"), command.GetToken(),
                                              strMissing));
    }
    EXPECT_EQ(doc.m_pTrackList->GetCount(), 1) << "a file that cannot be opened merges nothing";
}

} // namespace

namespace {

// Positions the track refuses leave no empty track or segment behind: what could be read
// is merged with its lap waypoints, and the refusal is the import's message.
TEST_F(FITDocumentTest, RefusedPositionsKeepWhatCouldBeRead)
{
    struct Case
    {
        const char* name;
        std::vector<Record> before; // then a lap, then the records after it
        std::vector<Record> after;
        std::vector<int> segments; // sizes; none for no track
        int nWaypoints;
    };
    // The refused record has a latitude of 100, beyond the limit of 90, with a valid time. It is
    // not near null island, so it is reported and not silently skipped.
    const Record good1{kCreated, 50.0, 7.0};
    const Record good2{kCreated + 60, 50.001, 7.0};
    const Record good3{kCreated + 120, 50.002, 7.0};
    const Record bad{kCreated + 90, 100.0, 7.0};
    // In the third case no point follows the lap, so there are waypoints for the start and the end
    // but none for the lap. In the fourth the first good point after the lap is good3; it closes
    // the first segment as its third point and stands alone in the second, and start, lap and end
    // make 3 waypoints.
    const Case cases[] = {
        {"one refused point", {bad}, {}, {}, 0},
        {"all points refused", {bad, bad}, {bad}, {}, 0},
        {"a refused point between good ones", {good1, bad, good2}, {}, {2}, 2},
        {"a lap of refused points only", {good1, good2}, {bad, bad, good3}, {3, 1}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one document, so the tracks and waypoints merged by the case before must
        // go first.
        doc.DeleteContents();
        Activity a;
        for (const Record& r : c.before)
            a.Add(r);
        a.Lap();
        for (const Record& r : c.after)
            a.Add(r);
        const Bytes bytes = a.File();
        const CString strPath = AfxUtf8ToString(std::string(std::getenv("TMPDIR")) + "/refused.fit");
        {
            CFile file(strPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
            file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        }
        CString strError;
        {
            CCommandTransaction command(&doc, kTestCommand);
            // The import returns FALSE although it may have merged something, so a caller cannot
            // take a failure to mean an unchanged document.
            EXPECT_FALSE(
                CTerraDoc::ImportFITFile(&doc, false, true, false, true, strPath, command.GetToken(), strError));
        }
        EXPECT_NE(U8(strError).find("100.00000,\t007.00000 are not valid lat/lon coordinates."), std::string::npos)
            << U8(strError);
        ASSERT_EQ(doc.m_pTrackList->GetCount(), c.segments.empty() ? 0 : 1);
        EXPECT_EQ(doc.m_pWaypointList->GetCount(), c.nWaypoints);
        // Without a track there is no head to look at, so the checks of its segments are left out.
        if (c.segments.empty())
            continue;
        CTrack* pTrack = doc.m_pTrackList->GetHead();
        std::vector<int> sizes;
        for (int i = 0; i < pTrack->GetSegmentCount(); ++i)
            sizes.push_back(pTrack->GetSegment(i)->GetCount());
        EXPECT_EQ(sizes, c.segments);
        EXPECT_GT(pTrack->GetLength(), 0.0) << "the statistics were made";
    }
}

// The end of a damaged file is told after the reason the points were refused.
TEST_F(FITImportTest, AFileCutShortAfterARefusedPointTellsBoth)
{
    // The lap comes last on purpose. Cutting three bytes takes the checksum and one byte of the
    // lap message, so the records before it stay whole and the two good points can be expected.
    Activity a;
    a.Add({kCreated, 50.0, 7.0}).Add({kCreated + 60, 100.0, 7.0}).Add({kCreated + 120, 50.001, 7.0}).Lap();
    Bytes bytes = a.File();
    bytes.resize(bytes.size() - 3);
    EXPECT_FALSE(Read(bytes));
    const std::string text = U8(error);
    const size_t nRefusal = text.find("are not valid lat/lon coordinates");
    const size_t nEnd = text.find("Unexpected end of file.");
    ASSERT_NE(nRefusal, std::string::npos) << text;
    ASSERT_NE(nEnd, std::string::npos) << text;
    // Both positions were found above, so comparing them shows the order in which the user reads
    // the two reasons.
    EXPECT_LT(nRefusal, nEnd);
    ASSERT_EQ(tracks.GetCount(), 1);
    EXPECT_EQ(tracks.GetHead()->GetPointCount(), 2);
}

} // namespace
