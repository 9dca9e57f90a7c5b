// Training Center files: activities and courses become tracks with a segment per track
// element (and per pause without a position), course points with a position waypoints,
// sensor values keep their low bytes, and a file of another root or version reads nothing.

#include "afx/AfxConv.h"
#include "common/DatumFixtures.h"
#include "document/TerraDoc.h"
#include "fileformats/DocumentReadSupport.h"
#include "fileformats/GPXNamespaces.h"
#include "fileformats/TCXSAXHandler.h"
#include "foundation/MathConstants.h"
#include "foundation/XMLUtils.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using WaypointList = CTypedPtrList<CPtrList, CWaypoint*>;
using TrackList = CTypedPtrList<CPtrList, CTrack*>;

// Null for one coordinate leaves out that element but keeps the Position; null for both leaves out
// the Position too. The tests use both forms of a point without a place. The extra text is put in
// as it stands, so it must already be valid XML.
std::string TcxPoint(const char* lat, const char* lon, const std::string& extra = "")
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

// The XML declaration at the start is 21 characters long. Tests below cut it off with substr(21)
// to put another one in its place, so a change to it must be carried over to them.
std::string Tcx(const std::string& body, const std::string& ns = AfxStringToUtf8(kTrainingCenterNamespace))
{
    return "<?xml version=\"1.0\"?><TrainingCenterDatabase xmlns=\"" + ns + "\">" + body + "</TrainingCenterDatabase>";
}

// The lists hold plain pointers and do not delete what they point to, so this struct owns the
// objects and frees them at its end. It must not be copied, since two owners would delete the same
// objects.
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

// A list that is not wanted is passed as null, not as an empty list. Only a text that is not
// well-formed fails here; whether the Training Center reader accepted the document is left in
// bResult for the test to judge.
void Load(const std::string& xml, Loaded& out, bool bWaypoints = true, bool bTracks = true)
{
    MSXML2::IXMLDOMDocument2Ptr pXml;
    MSXML2::IXMLDOMElementPtr pRoot;
    CString strError;
    // The first argument is the XML text itself and the second, empty here, is the path of a file.
    // The stream tests call the same function the other way round.
    ASSERT_TRUE(CXMLUtils::LoadXMLDocument(AfxUtf8ToString(xml), CString(), pXml, pRoot, strError)) << U8(strError);
    out.bResult = CTerraDoc::LoadTCX(nullptr, pXml, bWaypoints ? &out.waypoints : nullptr,
                                     bTracks ? &out.tracks : nullptr, 0, out.strError);
}

// One number per segment, in the order of the track: {2, 1} stands for two points, a break and one
// more point. This shows where the reader started a segment, which the number of points alone
// would hide.
std::vector<int> SegmentSizes(const CTrack& track)
{
    std::vector<int> sizes;
    for (int i = 0; i < track.GetSegmentCount(); ++i)
        sizes.push_back(track.GetSegment(i)->GetCount());
    return sizes;
}

// The index runs over the whole track and not over one segment: DescribeLoaded counts it up to
// GetPointCount.
const CTrackpoint* PointAt(const CTrack& track, int nIndex)
{
    return static_cast<const CTrackpoint*>(track.GetPoint(__LINE__, nIndex));
}

// Track points are placed through the datum table.
class TCXImport : public ::testing::Test
{
protected:
    // GoogleTest calls this once, before the first test of the suite, and not before each test.
    static void SetUpTestSuite() { AfxTestEnsureDatumTable(); }
};

TEST_F(TCXImport, ActivityLapsBecomeSegmentsOfOneTrack)
{
    // The sensor values are chosen at the edge of a byte. 300 is 256 + 44, so 44 is left of the
    // heart rate, and 255 is the largest byte, which stands for no cadence.
    const std::string lap1 = "<Lap><Track>" +
                             TcxPoint("56.1", "-3.2",
                                      "<Time>2020-05-01T10:00:00Z</Time><AltitudeMeters>12.5</AltitudeMeters>"
                                      "<HeartRateBpm><Value>300</Value></HeartRateBpm><Cadence>85</Cadence>") +
                             TcxPoint("56.2", "-3.3", "<Cadence>255</Cadence>") + "</Track></Lap>";
    // Point 56.5 has a latitude but no longitude and counts as a pause like the point without a
    // Position. The three remaining points are thus each cut off from the next and give segments
    // of 1, 1 and 1, after the 2 of the first lap.
    const std::string lap2 = "<Lap><Track>" + TcxPoint("56.3", "-3.4") + TcxPoint(nullptr, nullptr) +
                             TcxPoint("56.4", "-3.5") + TcxPoint("56.5", nullptr) + TcxPoint("56.6", "-3.6") +
                             "</Track></Lap>";
    Loaded out;
    // Three activities for two tracks: the second has just a point without a position and is
    // dropped, the third has no Sport attribute and shows the type a track gets then.
    Load(Tcx("<Activities><Activity Sport=\"Biking\"><Id>2020-05-01T10:00:00Z</Id><Notes>Loch loop</Notes>" + lap1 +
             lap2 + "</Activity><Activity><Id>no points</Id><Lap><Track>" + TcxPoint(nullptr, nullptr) +
             "</Track></Lap></Activity><Activity><Id>untyped</Id><Lap><Track>" + TcxPoint("1", "2") +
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
    // The second point has no Time and no AltitudeMeters, so both must be marked as missing and
    // not read as zero, which would be a valid time and height.
    EXPECT_TRUE(IsNoValue(second->GetTime()));
    EXPECT_TRUE(IsNoValue(second->GetElevation()));

    // The default for an activity without a Sport attribute. The track of a course gets the type
    // Course, as the next test shows.
    EXPECT_EQ(U8(out.tracks.GetTail()->GetType()), "GPS Tracklog");
}

TEST_F(TCXImport, CoursesGiveTracksAndTheirPositionedCoursePoints)
{
    // Of the three course points, Lost has no position and gives no waypoint, so two are left. Hut
    // has no time, height, type or notes and shows that a name and a position are enough.
    const std::string course =
        "<Courses><Course><Name>Ridge</Name><Notes>windy</Notes><Track>" + TcxPoint("50.1", "7.1") +
        TcxPoint("50.2", "7.2") +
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
    // 08:30 UTC on 1 July 2021, in seconds since 1970: the day begins at 1625097600, and 8.5 hours
    // add 30600.
    EXPECT_DOUBLE_EQ(summit.m_dCreatedTime, 1625128200.0);
    EXPECT_EQ(summit.m_nSymbolIndex, -1);
    EXPECT_EQ(U8(out.waypoints.GetTail()->GetLabel()), "Hut");

    // Without a waypoint list the course points are passed over and the track is still read.
    Loaded noWaypoints;
    Load(Tcx(course), noWaypoints, false, true);
    EXPECT_EQ(noWaypoints.tracks.GetCount(), 1);

    // The reverse does not hold: without a track list the waypoints are not read either, though
    // the call still reports success.
    Loaded noTracks;
    Load(Tcx(course), noTracks, true, false);
    EXPECT_TRUE(noTracks.bResult);
    EXPECT_EQ(noTracks.waypoints.GetCount(), 0) << "without a track list nothing is read";
}

TEST_F(TCXImport, AnotherRootOrVersionReadsNothing)
{
    const std::string activity =
        "<Activities><Activity><Id>a</Id><Lap><Track>" + TcxPoint("1", "2") + "</Track></Lap></Activity></Activities>";
    // The first file has the right root name and good content, and just its namespace is of
    // another version; the second has another root altogether. Both end in the same message, so
    // the name and the namespace of the root must both fit.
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
    // Latitude 100 lies outside -90 to 90. The good point after it does not save the read: the
    // result is false.
    Loaded out;
    Load(Tcx("<Activities><Activity><Id>Morning</Id><Lap><Track>" + TcxPoint("100", "2") + TcxPoint("1", "2") +
             "</Track></Lap></Activity></Activities>"),
         out);
    EXPECT_FALSE(out.bResult);
    const std::string strError = U8(out.strError);
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // message begins with the text.
    EXPECT_EQ(strError.rfind("The data of track \"Morning\" in this TCX file contains an error.", 0), 0u) << strError;
    EXPECT_EQ(strError.find("GPX"), std::string::npos) << strError;
}

// Everything a read gives, field by field, numbers to the last bit.
std::string DescribeLoaded(const Loaded& out)
{
    // The result and the error text come first, so two reads that fail must also fail with the
    // same words to be equal.
    std::string text = (out.bResult ? "true\n" : "false\n") + U8(out.strError) + "\n";
    char buffer[512];
    for (POSITION pos = out.tracks.GetHeadPosition(); pos != nullptr;) {
        CTrack& track = *out.tracks.GetNext(pos);
        // The brackets make empty texts and blanks at either end visible when two descriptions
        // differ.
        text += "track [" + U8(track.m_strName) + "] [" + U8(track.GetLabel()) + "] [" + U8(track.m_strDescription) +
                "] [" + U8(track.GetType()) + "] " + std::to_string(track.m_nColor) + " segments";
        for (int n : SegmentSizes(track))
            text += " " + std::to_string(n);
        text += "\n";
        for (int i = 0; i < track.GetPointCount(); ++i) {
            const CTrackpoint* p = PointAt(track, i);
            // 17 significant digits tell any two doubles apart and 9 any two floats, so equal
            // texts mean equal numbers. A number in these formats takes at most 24 characters, so
            // a line stays far below the 512 of the buffer.
            std::snprintf(buffer, sizeof buffer, "  %.17g %.17g %.9g %.17g %d %d\n", p->GetLatitude(),
                          p->GetLongitude(), static_cast<double>(p->GetElevation()), p->GetTime(), p->GetHeartRate(),
                          p->GetCadence());
            text += buffer;
        }
    }
    for (POSITION pos = out.waypoints.GetHeadPosition(); pos != nullptr;) {
        const CWaypoint& w = *out.waypoints.GetNext(pos);
        std::snprintf(buffer, sizeof buffer, " %.17g %.17g %.9g %.17g %d\n", w.GetLatitude(), w.GetLongitude(),
                      static_cast<double>(w.GetElevation()), w.m_dCreatedTime, w.m_nSymbolIndex);
        text += "waypoint [" + U8(w.GetLabel()) + "] [" + U8(w.GetType()) + "] [" + U8(w.m_strDescription) + "] [" +
                U8(w.m_strGPSName) + "]" + buffer;
    }
    return text;
}

// The tree reader is the yardstick and the stream reader is measured against it: both get the same
// XML, and the tests compare their results, objects and error texts.
class TCXStream : public readtest::DocumentReadTest
{
protected:
    // The file read by the reader of the loaded document and as a stream, each with the same
    // error text before it.
    void ReadBoth(const std::string& xml, Loaded& tree, Loaded& stream, bool bWaypoints = true, bool bTracks = true)
    {
        // With a text already in place, a reader that clears the error on success can be told from
        // one that leaves it alone. Both must treat it alike for the descriptions to match.
        tree.strError = stream.strError = _T("before");
        Load(xml, tree, bWaypoints, bTracks);
        // Starts as the opposite of what is expected, so the reader has to set it. Files that are
        // refused for their content or their root are still well-formed and must be reported so.
        bool bWellFormed = false;
        // The stream reads from a file on disk while Load takes the text, hence the Write here.
        stream.bResult = LoadTCXFile(nullptr, W(Write("stream.tcx", xml)), bWaypoints ? &stream.waypoints : nullptr,
                                     bTracks ? &stream.tracks : nullptr, stream.strError, bWellFormed);
        EXPECT_TRUE(bWellFormed);
    }
};

TEST_F(TCXStream, ReadsWhatTheLoadedDocumentGives)
{
    const std::string other = "urn:example:other";
    // A case may refuse the file and still expect a track: the two with points off the globe have
    // bResult false and one track. A course point is not held to that range: of the three in the
    // second case, the one at latitude 95 counts and the one without a position does not, which
    // makes two waypoints.
    const struct
    {
        const char* name;
        std::string xml;
        // The counts hold when both lists are asked for. In the case of repeated children the one
        // track comes from the first Activities element: the second one is not read, nor is the
        // Courses element that follows an empty one.
        int nTracks, nWaypoints;
        bool bResult;
    } cases[] = {
        {"activities with laps and tracks",
         Tcx("<Activities><Activity Sport=\"Running\"><Id>2020-05-01T10:00:00Z</Id><Notes>ring</Notes><Lap><Track>" +
             TcxPoint("56.1", "-3.2",
                      "<Time>2020-05-01T10:00:00.064Z</Time><AltitudeMeters>12.5</AltitudeMeters>"
                      "<HeartRateBpm><Value>300</Value></HeartRateBpm><Cadence>255</Cadence>") +
             TcxPoint("56.2", "-3.3", "<Cadence>87</Cadence>") + "</Track><Track>" + TcxPoint("56.3", "-3.4") +
             "</Track></Lap><Lap><Track>" + TcxPoint("56.4", "-3.5") +
             "</Track></Lap></Activity><Activity Sport=\"\"><Id>second</Id><Lap><Track>" + TcxPoint("1", "2") +
             "</Track></Lap></Activity></Activities>"),
         2, 0, true},
        {"courses with course points",
         Tcx("<Courses><Course><Name>Ridge</Name><Notes>windy</Notes><Track>" + TcxPoint("50.1", "7.1") +
             "</Track><CoursePoint><Name>Summit</Name><Time>2021-07-01T08:30:00Z</Time><Position>"
             "<LatitudeDegrees>50.15</LatitudeDegrees><LongitudeDegrees>7.15</LongitudeDegrees></Position>"
             "<AltitudeMeters>880</AltitudeMeters><PointType>Summit</PointType><Notes>cairn</Notes></CoursePoint>"
             "<CoursePoint><Name>No position</Name></CoursePoint><CoursePoint><Position><LatitudeDegrees>95"
             "</LatitudeDegrees><LongitudeDegrees>7</LongitudeDegrees></Position></CoursePoint><Track>" +
             TcxPoint("50.2", "7.2") + "</Track></Course><Course><Name>Empty</Name></Course></Courses>"),
         1, 2, true},
        {"points without positions",
         Tcx("<Activities><Activity><Id>pauses</Id><Lap><Track>" + TcxPoint(nullptr, nullptr) + TcxPoint("1", "2") +
             TcxPoint(nullptr, nullptr, "<Time>2020-01-01T00:00:00Z</Time>") + TcxPoint("1.1", nullptr) +
             TcxPoint(nullptr, "2.2") + TcxPoint("1.2", "2.2") + TcxPoint("nan", "2") + TcxPoint("1.3", "inf") +
             TcxPoint("1.4", "2") + "</Track></Lap></Activity><Activity><Id>none</Id><Lap><Track>" +
             TcxPoint(nullptr, nullptr) + "</Track></Lap></Activity></Activities>"),
         1, 0, true},
        {"out-of-range points, the name after the laps",
         Tcx("<Activities><Activity><Lap><Track>" + TcxPoint("1", "2") + TcxPoint("100", "2") + TcxPoint("3", "4") +
             "</Track></Lap><Lap><Track>" + TcxPoint("1", "200") + "</Track></Lap><Lap><Track>" + TcxPoint("5", "6") +
             "</Track></Lap><Id>Morning</Id><Notes>late notes</Notes></Activity><Activity><Id>Evening</Id><Lap>"
             "<Track>" +
             TcxPoint("-91", "2") + "</Track></Lap></Activity></Activities>"),
         1, 0, false},
        {"an out-of-range course after a failed activity",
         Tcx("<Courses><Course><Track>" + TcxPoint("1", "181") + TcxPoint("1", "2") +
             "</Track><Name>Loop</Name></Course></Courses><Activities><Activity><Id>First</Id><Lap><Track>" +
             TcxPoint("99", "2") + "</Track></Lap></Activity></Activities>"),
         1, 0, false},
        {"repeated children",
         Tcx("<Activities><Activity><Id>first id</Id><Id>second id</Id><Notes></Notes><Notes>late</Notes><Lap>"
             "<Track><Trackpoint><Time></Time><Time>2020-01-01T00:00:00Z</Time><Position><LongitudeDegrees>2"
             "</LongitudeDegrees></Position><Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2"
             "</LongitudeDegrees></Position></Trackpoint><Trackpoint><Position><LatitudeDegrees>1</LatitudeDegrees>"
             "<LatitudeDegrees>9</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position>"
             "<AltitudeMeters>1e39</AltitudeMeters><AltitudeMeters>5</AltitudeMeters><HeartRateBpm/>"
             "<HeartRateBpm><Value>140</Value><Value>150</Value></HeartRateBpm><Cadence>60</Cadence><Cadence>70"
             "</Cadence></Trackpoint></Track></Lap></Activity></Activities><Activities><Activity><Id>ignored</Id>"
             "<Lap><Track>" +
             TcxPoint("1", "2") + "</Track></Lap></Activity></Activities><Courses/><Courses><Course><Track>" +
             TcxPoint("1", "2") + "</Track></Course></Courses>"),
         1, 0, true},
        {"foreign-namespace elements",
         Tcx("<Activities><o:Activity xmlns:o=\"" + other + "\"><o:Id>x</o:Id><Lap><Track>" + TcxPoint("1", "2") +
             "</Track></Lap></o:Activity><Activity><Id xmlns=\"" + other +
             "\">foreign id</Id><Lap><o:Track xmlns:o=\"" + other + "\">" + TcxPoint("1", "2") +
             "</o:Track><Track><o:Trackpoint xmlns:o=\"" + other +
             "\"><Position><LatitudeDegrees>3</LatitudeDegrees><LongitudeDegrees>4</LongitudeDegrees></Position>"
             "</o:Trackpoint><Trackpoint><Extensions><Time>2020-01-01T00:00:00Z</Time></Extensions><Position>"
             "<LatitudeDegrees xmlns=\"" +
             other +
             "\">7</LatitudeDegrees><LatitudeDegrees>5</LatitudeDegrees><LongitudeDegrees>6</LongitudeDegrees>"
             "</Position></Trackpoint></Track></Lap></Activity></Activities>"),
         1, 0, true},
        {"texts with markup, entities and blanks",
         Tcx("<Activities><Activity Sport=\"A &amp; B\"><Id>  </Id><Notes> a &lt; b <Em>bold</Em>  <Em> </Em> c&#13;"
             "<?pi data?>d\r\n</Notes><Lap><Track><Trackpoint><Time> 2020-01-01T00:00:00Z </Time><Position>"
             "<LatitudeDegrees> 1.5 </LatitudeDegrees><LongitudeDegrees>2<Em/>7</LongitudeDegrees></Position>"
             "</Trackpoint><Trackpoint><Position><LatitudeDegrees>1.5</LatitudeDegrees><LongitudeDegrees>2"
             "</LongitudeDegrees></Position><AltitudeMeters> <Em/>5</AltitudeMeters><Cadence><?pi?>9</Cadence>"
             "<HeartRateBpm><Value>1&#50;0</Value></HeartRateBpm></Trackpoint></Track></Lap></Activity></Activities>"
             "<Courses><Course><Name>N<Em>a</Em>me</Name><Track>" +
             TcxPoint("3", "4") +
             "</Track><CoursePoint><Name/><PointType> Left </PointType><Notes><![CDATA[x]]></Notes><Position>"
             "<LatitudeDegrees>3</LatitudeDegrees><LongitudeDegrees>4</LongitudeDegrees></Position></CoursePoint>"
             "</Course></Courses>"),
         2, 1, true},
        {"another namespace version",
         Tcx("<Activities/>", "http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v1"), 0, 0, false},
        {"another root", readtest::Gpx(readtest::Wpt("A", 1, 2)), 0, 0, false},
    };
    for (const auto& c : cases) {
        // Leaving out either list must change both readers in the same way. Leaving out both is
        // not tried.
        const struct
        {
            bool bWaypoints, bTracks;
        } lists[] = {{true, true}, {false, true}, {true, false}};
        for (const auto& l : lists) {
            Loaded tree, stream;
            ReadBoth(c.xml, tree, stream, l.bWaypoints, l.bTracks);
            EXPECT_EQ(DescribeLoaded(tree), DescribeLoaded(stream)) << c.name << " " << l.bWaypoints << l.bTracks;
            // The fixed numbers guard against both readers being wrong in the same way, which the
            // comparison of the descriptions cannot show.
            if (l.bWaypoints && l.bTracks) {
                EXPECT_EQ(stream.bResult, c.bResult) << c.name << ": " << U8(stream.strError);
                EXPECT_EQ(stream.tracks.GetCount(), c.nTracks) << c.name;
                EXPECT_EQ(stream.waypoints.GetCount(), c.nWaypoints) << c.name;
            }
        }
    }
}

// A file that is no well-formed XML is refused by the stream with the reason and place a load
// of its tree gives, and nothing of it is kept.
TEST_F(TCXStream, RefusesAFileThatIsNotWellFormedAsItsTreeDoes)
{
    // An empty file, one whose root is closed while inner elements are still open, and one with a
    // vertical tab, a character XML 1.0 does not allow. The second holds two complete points
    // before the damage, so a stream that handed over points as it went would leave a track
    // behind.
    const std::string files[] = {
        "",
        Tcx("<Activities><Activity><Id>cut</Id><Lap><Track>" + TcxPoint("1", "2") + TcxPoint("3", "4")),
        Tcx("<Activities><Activity><Id>tab\v</Id><Lap><Track>" + TcxPoint("1", "2") +
            "</Track></Lap></Activity>"
            "</Activities>"),
    };
    for (const std::string& xml : files) {
        // Both readers get the same path, so the place and reason they report can be compared word
        // for word.
        const CString strPath = W(Write("broken.tcx", xml));
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        CString strTreeError;
        ASSERT_FALSE(CXMLUtils::LoadXMLDocument(CString(), strPath, pXml, pRoot, strTreeError));
        Loaded stream;
        stream.strError = _T("before");
        // Starts as true, so the reader must clear it. The flag tells a damaged file from one that
        // is well-formed but refused for its content.
        bool bWellFormed = true;
        EXPECT_FALSE(LoadTCXFile(nullptr, strPath, &stream.waypoints, &stream.tracks, stream.strError, bWellFormed));
        EXPECT_FALSE(bWellFormed) << xml;
        EXPECT_EQ(U8(stream.strError), U8(strTreeError));
        EXPECT_TRUE(stream.tracks.IsEmpty());
    }
}

// Comments and CDATA sections break a text where a stream does not see them, and other
// encodings hide them from a look at the bytes: such files keep the loaded document.
TEST_F(TCXStream, StreamsOnlyWhatItReadsAsTheLoadedDocumentDoes)
{
    const std::string body = "<Activities><Activity><Id>a</Id></Activity></Activities>";
    // False does not mean that the file is bad, just that it must go through the tree. A comment
    // is harmless before the root but not inside or after it. The bytes of the first UTF-16 case
    // are given with their length, 10 for the five characters, because a plain literal would end
    // at the first zero byte.
    const struct
    {
        const char* name;
        std::string bytes;
        bool bStream;
    } cases[] = {
        {"plain", Tcx(body), true},
        {"signature, blanks and a comment before the root",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made -->\n" + Tcx(body).substr(21), true},
        {"Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + Tcx(body).substr(21), true},
        {"a comment inside", Tcx("<Activities><Activity><Id>a<!-- b -->c</Id></Activity></Activities>"), false},
        {"a comment after the root", Tcx(body) + "<!-- end -->", false},
        {"a CDATA section", Tcx("<Activities><Activity><Id><![CDATA[a]]></Id></Activity></Activities>"), false},
        {"UTF-16", std::string("<\0?\0x\0m\0l\0", 10), false},
        {"UTF-16 with its mark", "\xFF\xFE<\0", false},
        {"a declared UTF-16", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + Tcx(body).substr(21), false},
        {"a document type", "<!DOCTYPE TrainingCenterDatabase>" + Tcx(body).substr(21), false},
        {"no markup", "TrainingCenterDatabase", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CanStreamTCX(W(Write("sniff.tcx", c.bytes))), c.bStream) << c.name;
}

TEST_F(TCXStream, TheRootIsReadFromItsTagAlone)
{
    CString strName, strNamespace;
    // The text breaks off after an unclosed element, so it is no well-formed document, yet the
    // root's name and namespace are found. The name comes without its prefix t, and the namespace
    // is the URI bound to that prefix.
    EXPECT_TRUE(
        ReadXMLRootName(W(Write("root.xml", "<?xml version=\"1.0\"?><t:TrainingCenterDatabase xmlns:t=\"urn:t\">"
                                            "<unclosed>")),
                        strName, strNamespace));
    EXPECT_EQ(U8(strName), "TrainingCenterDatabase");
    EXPECT_EQ(U8(strNamespace), "urn:t");
    // An XML declaration is allowed at the very start of a file only, so the two line breaks
    // before it make the read fail although a root follows.
    EXPECT_FALSE(ReadXMLRootName(W(Write("root.xml", "\n\n<?xml version=\"1.0\"?><gpx/>")), strName, strNamespace));
}

// An .xml Training Center file opened from File Open: read as a stream, or as before where a
// stream would read otherwise; a damaged one is still repaired, a cut one still refused.
TEST_F(TCXStream, OpeningAnXmlFileGivesTheSameDocumentEitherWay)
{
    const std::string lap = "<Lap><Track>" + TcxPoint("56.1", "-3.2", "<Time>2020-05-01T10:00:00Z</Time>") +
                            TcxPoint("56.2", "-3.3") + "</Track></Lap>";
    // Adds a second track and one waypoint to the activity, which gives the two tracks and one
    // waypoint checked for each file that opens.
    const std::string course = "<Courses><Course><Name>C</Name><Track>" + TcxPoint("1", "2") +
                               "</Track><CoursePoint><Name>P</Name><Position><LatitudeDegrees>1</LatitudeDegrees>"
                               "<LongitudeDegrees>2</LongitudeDegrees></Position></CoursePoint></Course></Courses>";
    // The comment inside Activities keeps the second file from being streamed, so it goes through
    // the tree. The third has a vertical tab in its name and opens after a repair, which is
    // announced by one message box. The last is cut to 300 characters, before its root is closed.
    const struct
    {
        const char* name;
        std::string text;
        bool bOpens;
        size_t nMessageBoxes;
        // Looked for anywhere in the reported error, so the application may put words of its own
        // around it. It is empty for the files that open, where it is not used.
        const char* errorStart;
    } cases[] = {
        {"streamed.xml", Tcx("<Activities><Activity><Id>ride</Id>" + lap + "</Activity></Activities>" + course), true,
         0, ""},
        {"commented.xml",
         Tcx("<Activities><!-- c --><Activity><Id>ride</Id>" + lap + "</Activity></Activities>" + course), true, 0, ""},
        {"repaired.xml", Tcx("<Activities><Activity><Id>ri\vde</Id>" + lap + "</Activity></Activities>" + course), true,
         1, ""},
        {"off-globe.xml",
         Tcx("<Activities><Activity><Id>ride</Id>" + lap + "<Lap><Track>" + TcxPoint("100", "2") +
             "</Track></Lap></Activity></Activities>" + course),
         false, 0, "The .xml file off-globe.xml could not be opened.  The data of track \"ride\""},
        {"cut.xml",
         Tcx("<Activities><Activity><Id>ride</Id>" + lap + "</Activity></Activities>" + course).substr(0, 300), false,
         0, "The .xml file cut.xml could not be opened.  "},
    };
    for (const auto& c : cases) {
        // The document and the application are shared by all cases, so contents, errors and
        // message boxes of the previous file must go first or they would be counted for this one.
        doc.DeleteContents();
        app.commandErrors.clear();
        app.messageBoxes.clear();
        const std::string path = Write(c.name, c.text);
        EXPECT_EQ(doc.OnOpenDocument(W(path)) != FALSE, c.bOpens) << c.name;
        EXPECT_EQ(app.messageBoxes.size(), c.nMessageBoxes) << c.name;
        // A refused file must leave exactly one error. The checks of the contents below apply to
        // opened files, hence the continue.
        if (!c.bOpens) {
            ASSERT_EQ(app.commandErrors.size(), 1u) << c.name;
            EXPECT_NE(app.commandErrors[0].find(c.errorStart), std::string::npos) << app.commandErrors[0];
            continue;
        }
        // GoogleTest evaluates the streamed message on failure alone, so the first error is taken
        // only when there is one.
        EXPECT_TRUE(app.commandErrors.empty()) << c.name << ": " << app.commandErrors[0];
        ASSERT_EQ(doc.m_pTrackList->GetCount(), 2) << c.name;
        // For the repaired file this also shows that the repair drops the vertical tab and keeps
        // the letters around it.
        EXPECT_EQ(U8(doc.m_pTrackList->GetHead()->m_strName), "ride") << c.name;
        EXPECT_EQ(doc.m_pTrackList->GetHead()->GetPointCount(), 2) << c.name;
        ASSERT_EQ(doc.WaypointGetCount(), 1) << c.name;
        EXPECT_EQ(U8(doc.m_pWaypointList->GetHead()->GetLabel()), "P") << c.name;
    }
}

// A damaged file is refused with the stream's reason and place, the text a load of its tree
// gives, without loading the tree: also where no tree could be loaded.
TEST_F(TCXStream, ADamagedFileIsRefusedWithTheStreamsReasonWithoutItsTree)
{
    const std::string good =
        "<?xml version=\"1.0\"?>\n<TrainingCenterDatabase xmlns=\"" + AfxStringToUtf8(kTrainingCenterNamespace) +
        "\">\n<Activities><Activity><Id>ride</Id><Lap><Track>\n" +
        TcxPoint("56.1", "-3.2", "<Time>2020-05-01T10:00:00Z</Time>") + "\n" + TcxPoint("56.2", "-3.3") +
        "\n</Track></Lap></Activity></Activities>\n</TrainingCenterDatabase>\n";
    // Changes the first occurrence only, in a copy, so each case starts from the good text. The
    // text to replace must occur in it, or replace throws for a position beyond the end.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        return text.replace(text.find(from), from.size(), to);
    };
    // In byte.xml the string is split into two literals because a hex escape takes in all hex
    // digits that follow it, and the d and e of the name are such digits.
    const struct
    {
        const char* name;
        std::string text;
        const char* place;
        // For a cut file the reason names the innermost element still open and the line where it
        // was opened, here the Position of the second point.
        const char* reason;
    } cases[] = {
        {"cut.xml", good.substr(0, good.find("<LongitudeDegrees>-3.3")), "on line 5, position 62",
         "Reason: The document ends before the element <Position> opened on line 5 is closed (it may be cut short)."},
        {"byte.xml",
         replaced("ride", "ri\xFF"
                          "de"),
         "on line 3, position 29", "Reason: Input is not proper UTF-8"},
        {"ampersand.xml", replaced("ride", "A & B"), "on line 3, position 30", "Reason: xmlParseEntityRef: no name"},
        {"end-tag.xml", replaced("</Lap>", "</Lop>"), "on line 6, position 15",
         "Reason: Opening and ending tag mismatch: Lap line 3 and Lop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.text);
        MSXML2::IXMLDOMDocument2Ptr pXml;
        MSXML2::IXMLDOMElementPtr pRoot;
        CString strTreeError;
        // This load gives the wording to expect. It must run while trees can be loaded, so before
        // the hook below is set and after that of the previous case is taken back.
        ASSERT_FALSE(CXMLUtils::LoadXMLDocument(CString(), W(path), pXml, pRoot, strTreeError));
        pXml = nullptr;
        const std::string expected =
            std::string("The .xml file ") + c.name + " could not be opened.  " + U8(strTreeError);
        // The expected text is itself checked against fixed words; otherwise a wrong place or
        // reason shared by the tree and the stream would go unnoticed.
        EXPECT_NE(expected.find(c.place), std::string::npos) << expected;
        EXPECT_NE(expected.find(c.reason), std::string::npos) << expected;
        std::string first;
        // In the second pass each load of a tree throws as if memory had run out. If opening the
        // file still needed the tree for its message, the text would change between the passes.
        for (const bool bTreeFails : {false, true}) {
            SCOPED_TRACE(bTreeFails ? "no tree fits" : "trees load");
            CXMLUtils::TreeLoadHook previous;
            if (bTreeFails)
                previous = CXMLUtils::SetTreeLoadHook([](const CString&) { AfxThrowMemoryException(); });
            doc.DeleteContents();
            app.commandErrors.clear();
            app.messageBoxes.clear();
            EXPECT_FALSE(doc.OnOpenDocument(W(path)));
            // The hook is taken back before the first ASSERT below, which can leave the test. A
            // hook left in place would make each later load of a tree fail, also in other tests.
            if (bTreeFails)
                CXMLUtils::SetTreeLoadHook(previous);
            ASSERT_EQ(app.commandErrors.size(), 1u);
            EXPECT_NE(app.commandErrors[0].find(expected), std::string::npos) << app.commandErrors[0];
            // Filled in the first pass, so the comparison after it has its weight in the second:
            // the message must be the same with and without a tree.
            if (first.empty())
                first = app.commandErrors[0];
            EXPECT_EQ(app.commandErrors[0], first);
            EXPECT_TRUE(app.messageBoxes.empty()) << "nothing was repaired";
            // The document was emptied before opening, and the good points ahead of the damage
            // must not have got into it.
            EXPECT_EQ(doc.m_pTrackList->GetCount(), 0);
        }
    }
}

} // namespace
