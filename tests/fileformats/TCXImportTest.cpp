// Training Center files: activities and courses become tracks with a segment per track
// element (and per pause without a position), course points with a position waypoints,
// sensor values keep their low bytes, and a file of another root or version reads nothing.

#include "afx/AfxConv.h"
#include "common/DatumFixtures.h"
#include "document/TerraDoc.h"
#include "fileformats/GPXNamespaces.h"
#include "foundation/MathConstants.h"
#include "foundation/XMLUtils.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using WaypointList = CTypedPtrList<CPtrList, CWaypoint*>;
using TrackList = CTypedPtrList<CPtrList, CTrack*>;

std::string U8(const CString& s)
{
    return AfxStringToUtf8(s);
}

std::string Point(const char* lat, const char* lon, const std::string& extra = "")
{
    std::string position;
    if (lat || lon) {
        position = "<Position>";
        if (lat)
            position += std::string("<LatitudeDegrees>") + lat + "</LatitudeDegrees>";
        if (lon)
            position += std::string("<LongitudeDegrees>") + lon + "</LongitudeDegrees>";
        position += "</Position>";
    }
    return "<Trackpoint>" + position + extra + "</Trackpoint>";
}

std::string Tcx(const std::string& body, const std::string& ns = AfxStringToUtf8(kTrainingCenterNamespace))
{
    return "<?xml version=\"1.0\"?><TrainingCenterDatabase xmlns=\"" + ns + "\">" + body + "</TrainingCenterDatabase>";
}

struct Loaded
{
    bool bResult = false;
    CString strError;
    WaypointList waypoints;
    TrackList tracks;

    ~Loaded()
    {
        while (!waypoints.IsEmpty())
            delete waypoints.RemoveHead();
        while (!tracks.IsEmpty())
            delete tracks.RemoveHead();
    }
};

void Load(const std::string& xml, Loaded& out, bool bWaypoints = true, bool bTracks = true)
{
    MSXML2::IXMLDOMDocument2Ptr pXml;
    MSXML2::IXMLDOMElementPtr pRoot;
    CString strError;
    ASSERT_TRUE(CXMLUtils::LoadXMLDocument(AfxUtf8ToString(xml), CString(), pXml, pRoot, strError)) << U8(strError);
    out.bResult = CTerraDoc::LoadTCX(nullptr, pXml, bWaypoints ? &out.waypoints : nullptr,
                                     bTracks ? &out.tracks : nullptr, 0, out.strError);
}

std::vector<int> SegmentSizes(const CTrack& track)
{
    std::vector<int> sizes;
    for (int i = 0; i < track.GetSegmentCount(); ++i)
        sizes.push_back(track.GetSegment(i)->GetCount());
    return sizes;
}

const CTrackpoint* PointAt(const CTrack& track, int nIndex)
{
    return static_cast<const CTrackpoint*>(track.GetPoint(__LINE__, nIndex));
}

// Track points are placed through the datum table.
class TCXImport : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { AfxTestEnsureDatumTable(); }
};

TEST_F(TCXImport, ActivityLapsBecomeSegmentsOfOneTrack)
{
    const std::string lap1 = "<Lap><Track>" +
                             Point("56.1", "-3.2",
                                   "<Time>2020-05-01T10:00:00Z</Time><AltitudeMeters>12.5</AltitudeMeters>"
                                   "<HeartRateBpm><Value>300</Value></HeartRateBpm><Cadence>85</Cadence>") +
                             Point("56.2", "-3.3", "<Cadence>255</Cadence>") + "</Track></Lap>";
    const std::string lap2 = "<Lap><Track>" + Point("56.3", "-3.4") + Point(nullptr, nullptr) + Point("56.4", "-3.5") +
                             Point("56.5", nullptr) + Point("56.6", "-3.6") + "</Track></Lap>";
    Loaded out;
    Load(Tcx("<Activities><Activity Sport=\"Biking\"><Id>2020-05-01T10:00:00Z</Id><Notes>Loch loop</Notes>" + lap1 +
             lap2 + "</Activity><Activity><Id>no points</Id><Lap><Track>" + Point(nullptr, nullptr) +
             "</Track></Lap></Activity><Activity><Id>untyped</Id><Lap><Track>" + Point("1", "2") +
             "</Track></Lap></Activity></Activities>"),
         out);
    ASSERT_TRUE(out.bResult) << U8(out.strError);
    ASSERT_EQ(out.tracks.GetCount(), 2) << "the activity without a position makes no track";

    const CTrack& track = *out.tracks.GetHead();
    EXPECT_EQ(U8(track.m_strName), "2020-05-01T10:00:00Z");
    EXPECT_EQ(U8(track.GetLabel()), "2020-05-01T10:00:00Z");
    EXPECT_EQ(U8(track.GetType()), "Biking");
    EXPECT_EQ(U8(track.m_strDescription), "Loch loop");
    EXPECT_EQ(SegmentSizes(track), (std::vector<int>{2, 1, 1, 1})) << "laps and pauses start segments";

    const CTrackpoint* first = PointAt(track, 0);
    EXPECT_DOUBLE_EQ(first->GetLatitude(), 56.1);
    EXPECT_DOUBLE_EQ(first->GetLongitude(), -3.2);
    EXPECT_FLOAT_EQ(first->GetElevation(), 12.5f);
    EXPECT_DOUBLE_EQ(first->GetTime(), 1588327200.0);
    EXPECT_EQ(first->GetHeartRate(), 44) << "the low byte of 300";
    EXPECT_EQ(first->GetCadence(), 85);
    const CTrackpoint* second = PointAt(track, 1);
    EXPECT_EQ(second->GetCadence(), 0) << "255 is no cadence";
    EXPECT_TRUE(IsNoValue(second->GetTime()));
    EXPECT_TRUE(IsNoValue(second->GetElevation()));

    EXPECT_EQ(U8(out.tracks.GetTail()->GetType()), "GPS Tracklog");
}

TEST_F(TCXImport, CoursesGiveTracksAndTheirPositionedCoursePoints)
{
    const std::string course =
        "<Courses><Course><Name>Ridge</Name><Notes>windy</Notes><Track>" + Point("50.1", "7.1") + Point("50.2", "7.2") +
        "</Track><CoursePoint><Name>Summit</Name><Time>2021-07-01T08:30:00Z</Time><Position>"
        "<LatitudeDegrees>50.15</LatitudeDegrees><LongitudeDegrees>7.15</LongitudeDegrees></Position>"
        "<AltitudeMeters>880</AltitudeMeters><PointType>Summit</PointType><Notes>cairn</Notes></CoursePoint>"
        "<CoursePoint><Name>Lost</Name></CoursePoint>"
        "<CoursePoint><Name>Hut</Name><Position><LatitudeDegrees>50.19</LatitudeDegrees>"
        "<LongitudeDegrees>7.19</LongitudeDegrees></Position></CoursePoint></Course></Courses>";
    Loaded out;
    Load(Tcx(course), out);
    ASSERT_TRUE(out.bResult) << U8(out.strError);
    ASSERT_EQ(out.tracks.GetCount(), 1);
    EXPECT_EQ(U8(out.tracks.GetHead()->GetType()), "Course");
    EXPECT_EQ(U8(out.tracks.GetHead()->m_strName), "Ridge");
    EXPECT_EQ(U8(out.tracks.GetHead()->m_strDescription), "windy");
    ASSERT_EQ(out.waypoints.GetCount(), 2);
    const CWaypoint& summit = *out.waypoints.GetHead();
    EXPECT_EQ(U8(summit.GetLabel()), "Summit");
    EXPECT_EQ(U8(summit.GetType()), "Summit");
    EXPECT_EQ(U8(summit.m_strDescription), "cairn");
    EXPECT_DOUBLE_EQ(summit.GetLatitude(), 50.15);
    EXPECT_FLOAT_EQ(summit.GetElevation(), 880.0f);
    EXPECT_DOUBLE_EQ(summit.m_dCreatedTime, 1625128200.0);
    EXPECT_EQ(summit.m_nSymbolIndex, -1);
    EXPECT_EQ(U8(out.waypoints.GetTail()->GetLabel()), "Hut");

    Loaded noWaypoints;
    Load(Tcx(course), noWaypoints, false, true);
    EXPECT_EQ(noWaypoints.tracks.GetCount(), 1);

    Loaded noTracks;
    Load(Tcx(course), noTracks, true, false);
    EXPECT_TRUE(noTracks.bResult);
    EXPECT_EQ(noTracks.waypoints.GetCount(), 0) << "without a track list nothing is read";
}

TEST_F(TCXImport, AnotherRootOrVersionReadsNothing)
{
    const std::string activity =
        "<Activities><Activity><Id>a</Id><Lap><Track>" + Point("1", "2") + "</Track></Lap></Activity></Activities>";
    const std::string files[] = {
        Tcx(activity, "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v1"),
        "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\"/>",
    };
    for (const std::string& file : files) {
        Loaded out;
        Load(file, out);
        EXPECT_FALSE(out.bResult);
        EXPECT_EQ(U8(out.strError), "Top Element of XML file not TrainingCenterDatabase (TCX)");
        EXPECT_EQ(out.tracks.GetCount(), 0);
    }
}

// A track point the file places off the globe refuses the track with a message about the
// file's data, naming the track.
TEST_F(TCXImport, ATrackPointOffTheGlobeIsReportedAsTheFilesData)
{
    Loaded out;
    Load(Tcx("<Activities><Activity><Id>Morning</Id><Lap><Track>" + Point("100", "2") + Point("1", "2") +
             "</Track></Lap></Activity></Activities>"),
         out);
    EXPECT_FALSE(out.bResult);
    const std::string strError = U8(out.strError);
    EXPECT_EQ(strError.rfind("The data of track \"Morning\" in this TCX file contains an error.", 0), 0u) << strError;
    EXPECT_EQ(strError.find("GPX"), std::string::npos) << strError;
}

} // namespace
