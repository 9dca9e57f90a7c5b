// Loading GPX into a document: the kinds a caller asks for, merging or adding lines again,
// short and missing files, photos whose folder moved, and text read into the caller's lists.

#include "fileformats/DocumentReadSupport.h"

#include "objects/FileInfo.h"
#include "platform/imaging/JpegFixtures.h"

#include <sys/stat.h>

namespace {

using namespace readtest;

// One waypoint, one route of two points and one track of two points. The document keeps route
// points as waypoints, so loading all of it gives 1 + 2 = 3 waypoints, the number the tests below
// expect.
const std::string kTrip =
    Wpt("Home", 10, 20) +
    "<rte><name>Way</name><rtept lat=\"11\" lon=\"21\"><name>R1</name></rtept><rtept lat=\"12\" lon=\"22\">"
    "<name>R2</name></rtept></rte>"
    "<trk><name>Walk</name><trkseg><trkpt lat=\"13\" lon=\"23\"/><trkpt lat=\"14\" lon=\"24\"/></trkseg></trk>";

// The switches LoadGPXFile takes, under names, so that a test sets only those it is about. The
// defaults ask for all four kinds in a file the user opens, with lines added rather than merged.
struct Options
{
    bool bGeocaches = true, bWaypoints = true, bRoutes = true, bTracks = true;
    bool bFromReceiver = false, bPrivateFileInfo = true, bMergeLines = false;
};

class GPXLoadTest : public DocumentReadTest
{
protected:
    // For tests that expect a failure or look at the error text: it hands back the result and
    // leaves judging it to the caller. The transaction is a local, so its token stays valid for
    // the whole load and the transaction ends as this returns.
    bool Load(const std::string& path, Options o, CString& strError)
    {
        CCommandTransaction transaction(&doc, 4729);
        CString strHelp;
        return doc.LoadGPXFile(o.bGeocaches, o.bWaypoints, o.bRoutes, o.bTracks, o.bFromReceiver, W(path), true,
                               o.bPrivateFileInfo, o.bMergeLines, transaction.GetToken(), strError, strHelp);
    }
    // For tests where the load has to work. A failure is recorded with the program's error text,
    // but the test goes on, so the counts checked afterwards are reported as well.
    bool Load(const std::string& path, Options o = Options())
    {
        CString strError;
        const bool bResult = Load(path, o, strError);
        EXPECT_TRUE(bResult) << U8(strError);
        return bResult;
    }
};

// The file holds a waypoint besides the track, so a waypoint count of 0 shows that the kinds not
// asked for are left out and not merely absent.
TEST_F(GPXLoadTest, AReceiverAskingForTracksGetsOnlyTracks)
{
    Options o;
    o.bGeocaches = o.bWaypoints = o.bRoutes = false;
    o.bFromReceiver = true;
    o.bMergeLines = true;
    Load(Write("device.gpx", Gpx(Wpt("Home", 10, 20) + "<trk><trkseg><trkpt lat=\"13\" lon=\"23\"/><trkpt lat=\"14\" "
                                                       "lon=\"24\"/></trkseg></trk>")),
         o);
    EXPECT_EQ(1, doc.TrackGetCount());
    EXPECT_EQ(0, doc.WaypointGetCount());
    EXPECT_EQ(0, doc.RouteGetCount());
}

// The same file is read twice into one document. With merging, the second route and track fall
// together with the first; without it they are added, which makes two of each.
TEST_F(GPXLoadTest, ReadingTwiceMergesLinesOnlyWithTheMergeFlag)
{
    const std::string path = Write("trip.gpx", Gpx(kTrip));
    const struct
    {
        bool bMergeLines;
        int nRoutes, nTracks;
    } cases[] = {{true, 1, 1}, {false, 2, 2}};
    for (const auto& c : cases) {
        // Both cases use the fixture's one document, so it has to be emptied first or the second
        // case would count the lines of the first.
        doc.DeleteContents();
        Options o;
        o.bMergeLines = c.bMergeLines;
        Load(path, o);
        Load(path, o);
        EXPECT_EQ(c.nRoutes, doc.RouteGetCount()) << c.bMergeLines;
        EXPECT_EQ(c.nTracks, doc.TrackGetCount()) << c.bMergeLines;
        // Home, R1 and R2, whichever way the flag stands: the second read finds each of them
        // already there.
        EXPECT_EQ(3, doc.WaypointGetCount()) << c.bMergeLines << ": waypoints and route points always merge";
    }
}

TEST_F(GPXLoadTest, MissingAndShortFiles)
{
    const std::string tiny = Write("tiny.gpx", "<gpx>");
    // This file would match the pattern a*.gpx used below. If the name were expanded, the load
    // would find it and bring in its waypoints instead of reporting a missing file.
    Write("ab.gpx", Gpx(kTrip));
    // The five characters of the short file give two outcomes: from a receiver they count as an
    // empty success without a message, from the user they are an error that names the path.
    const struct
    {
        const char* name;
        std::string path;
        bool bFromReceiver;
        bool bResult;
        std::string error;
    } cases[] = {
        {"a short file from a receiver", tiny, true, true, ""},
        {"a short file the user opens", tiny, false, false, "The file is empty!  " + tiny},
        {"a name read as it is, not as a pattern", m_folder + "/a*.gpx", false, false,
         "Could not locate " + m_folder + "/a*.gpx. XML file not found."},
    };
    for (const auto& c : cases) {
        Options o;
        o.bFromReceiver = c.bFromReceiver;
        o.bPrivateFileInfo = false;
        // Declared inside the loop, so each case starts with an empty text and the receiver's case
        // can prove that nothing was written to it.
        CString strError;
        EXPECT_EQ(c.bResult, Load(c.path, o, strError)) << c.name;
        EXPECT_EQ(c.error, U8(strError)) << c.name;
        EXPECT_EQ(0, doc.WaypointGetCount()) << c.name;
    }
}

// The first waypoint is valid and the second has latitude 95, beyond the limit of 90, so the parse
// stops with one good point already read.
TEST_F(GPXLoadTest, AParseThatStopsMergesNothingAndSaysWhoMadeTheFile)
{
    const std::string path = Write("stops.gpx", Gpx(Wpt("Read", 1, 2) + Wpt("Far", 95, 2), "Maker 7"));
    CString strError;
    EXPECT_FALSE(Load(path, Options(), strError));
    // What is wrong comes first, the point and its line in the file; then how the reading ended.
    EXPECT_EQ(U8(strError).find("Line 1 of the file: 95.00000,\t002.00000 are not valid lat/lon coordinates."), 0u)
        << U8(strError);
    EXPECT_NE(U8(strError).find("\r\nAn exception occurred when trying to open the GPX file.\r\n" + path +
                                ", Created By: Maker 7, Line "),
              std::string::npos)
        << U8(strError);
    // Not even the good first waypoint arrives. Reading from text behaves differently: there the
    // caller's list keeps what came before the error.
    EXPECT_EQ(0, doc.WaypointGetCount());
}

// Sets up three real JPEG files in one folder and a GPX file whose links name the same files in a
// folder that does not exist. Each test scripts the answers to the questions and file dialogs,
// then checks how many were used and which photos remain.
class GPXLoadPhotoTest : public GPXLoadTest
{
protected:
    void SetUp() override
    {
        GPXLoadTest::SetUp();
        m_moved = AfxTestFreshFolder("moved");
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            jpegfixtures::MakeJpeg(m_moved + "/" + name);
        std::string body;
        // Gives the waypoints longitudes 1, 2 and 3. They have no names, so the different places
        // are what tells them apart when they are counted.
        int n = 0;
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            body += "<wpt lat=\"1\" lon=\"" + std::to_string(++n) + "\"><link href=\"/gone/away/" + name +
                    "\"><type>image/jpeg</type></link></wpt>";
        m_path = Write("photos.gpx", Gpx(body));
    }
    // The paths in the order of the document's photo list; GetNext moves the position on and
    // leaves it null after the last photo.
    std::vector<std::string> PhotoPaths()
    {
        std::vector<std::string> paths;
        for (POSITION pos = doc.m_pPhotoList->GetHeadPosition(); pos != nullptr;)
            paths.push_back(U8(doc.m_pPhotoList->GetNext(pos)->m_strPath));
        return paths;
    }
    std::string m_moved;
    std::string m_path;
};

TEST_F(GPXLoadPhotoTest, OneFolderChosenFindsTheOtherPhotosWithoutAsking)
{
    app.questionAnswers = {IDOK};
    FileDialogAnswers().push_back({{m_moved + "/a.jpg"}});
    Load(m_path);
    // Has to stop the test when it fails, because the next line reads the first element. The same
    // goes for the dialog requests below.
    ASSERT_EQ(1u, app.questions.size());
    EXPECT_EQ(app.questions[0], "/gone/away/a.jpg could not be found.  Do you want to locate it?");
    ASSERT_EQ(1u, FileDialogRequests().size());
    EXPECT_EQ(U8(FileDialogRequests()[0].strTitle), "Browse for a.jpg");
    EXPECT_EQ(PhotoPaths(), (std::vector<std::string>{m_moved + "/a.jpg", m_moved + "/b.jpg", m_moved + "/c.jpg"}));
}

// One Cancel answers for all three photos: there is no second question and no file dialog. The
// waypoints that carried the links are still loaded.
TEST_F(GPXLoadPhotoTest, CancelInTheQuestionDropsEveryMissingPhoto)
{
    app.questionAnswers = {IDCANCEL};
    CString strError;
    EXPECT_TRUE(Load(m_path, Options(), strError)) << "a missing photo is not an error";
    EXPECT_EQ(1u, app.questions.size());
    EXPECT_TRUE(FileDialogRequests().empty());
    EXPECT_TRUE(PhotoPaths().empty());
    EXPECT_EQ(3, doc.WaypointGetCount());
}

TEST_F(GPXLoadPhotoTest, CancelInTheFileDialogDropsOnlyThatPhoto)
{
    app.questionAnswers = {IDOK, IDOK};
    // The first dialog ends without a file, so a.jpg is dropped and no folder is learned. The
    // question therefore comes again for b.jpg; its folder then serves c.jpg, which makes two
    // questions and two dialogs in all.
    FileDialogAnswers().push_back({{}, 1, true});
    FileDialogAnswers().push_back({{m_moved + "/b.jpg"}});
    Load(m_path);
    EXPECT_EQ(2u, app.questions.size());
    EXPECT_EQ(2u, FileDialogRequests().size());
    EXPECT_EQ(PhotoPaths(), (std::vector<std::string>{m_moved + "/b.jpg", m_moved + "/c.jpg"}));
}

TEST_F(GPXLoadPhotoTest, APhotoNamedLikeAPipeIsNotOpened)
{
    const std::string pipe = m_folder + "/pipe.jpg";
    // Opening a named pipe for reading waits until something opens it for writing, so a load that
    // tried it would hang here. The pipe must really exist, or the photo would be missing anyway
    // and the test would show nothing.
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
    app.questionAnswers = {IDCANCEL};
    Load(Write("pipe.gpx",
               Gpx("<wpt lat=\"1\" lon=\"2\"><link href=\"" + pipe + "\"><type>image/jpeg</type></link></wpt>")));
    EXPECT_EQ(1u, app.questions.size()) << "it counts as missing";
    EXPECT_TRUE(PhotoPaths().empty());
}

// Reads text into lists that belong to the test, next to a document that is passed along. The
// tests tell apart what lands in the lists from what still reaches the document.
class GPXFromTextTest : public DocumentReadTest
{
protected:
    CWaypointList waypoints;
    CRouteList routes;
    CTrackList tracks;
    CGeocacheList geocaches;
    CString strError;
    CString strHelp;

    // A null pointer tells the reader to skip that kind. With bAllLists false, routes and
    // geocaches are null too, while waypoints and tracks are always asked for.
    bool Read(const std::string& text, bool bAllLists = true)
    {
        CCommandTransaction transaction(&doc, 5971);
        return doc.LoadGPXFromText(W(text), &waypoints, bAllLists ? &routes : nullptr, &tracks, nullptr, nullptr,
                                   nullptr, bAllLists ? &geocaches : nullptr, nullptr, transaction.GetToken(), strError,
                                   strHelp);
    }
    // The lists hold pointers and the test owns the objects, so they are freed here, before the
    // base class tears down. Geocaches are removed and deleted one at a time.
    void TearDown() override
    {
        doc.DeleteRouteList(&routes);
        doc.DeleteWaypointList(&waypoints);
        doc.DeleteTrackList(&tracks);
        while (!geocaches.IsEmpty())
            delete geocaches.RemoveHead();
        DocumentReadTest::TearDown();
    }
};

TEST_F(GPXFromTextTest, GPXTextFillsTheListsAndLeavesTheDocumentsFileInformation)
{
    doc.GetFileInfo()->m_strName = _T("Mine");
    ASSERT_TRUE(Read(Gpx("<metadata><name>Theirs</name></metadata>" + kTrip))) << U8(strError);
    EXPECT_EQ(1, waypoints.GetCount());
    EXPECT_EQ(1, routes.GetCount());
    EXPECT_EQ(1, tracks.GetCount());
    EXPECT_EQ(U8(doc.GetFileInfo()->m_strName), "Mine");
    // R1 and R2 are in the document although the route itself is in the caller's list. Home is in
    // the caller's waypoint list only.
    EXPECT_EQ(2, doc.WaypointGetCount()) << "only the route points reach the document";
}

TEST_F(GPXFromTextTest, NullListsSkipTheirKinds)
{
    ASSERT_TRUE(Read(Gpx(kTrip), false)) << U8(strError);
    EXPECT_EQ(1, waypoints.GetCount());
    EXPECT_EQ(1, tracks.GetCount());
    EXPECT_TRUE(routes.IsEmpty());
    EXPECT_EQ(0, doc.WaypointGetCount()) << "nor do the points of the routes it skips";
}

// Each error is compared by its beginning only. The last case has one good waypoint before
// latitude 95, and that waypoint stays in the list.
TEST_F(GPXFromTextTest, FailuresKeepWhatWasReadBeforeThem)
{
    const struct
    {
        const char* name;
        std::string text;
        const char* error; // the start of the text
        int nWaypoints;
    } cases[] = {
        {"another root", "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"/>",
         "This is not a valid file.  Found <kml> at the beginning of the file", 0},
        {"not well formed", Gpx(Wpt("A", 1, 2)).substr(0, 90), "This XML file contains one or more errors.", 0},
        {"a latitude out of range after one waypoint", Gpx(Wpt("A", 1, 2) + Wpt("B", 95, 2)),
         "Line 1 of the file: 95.00000,\t002.00000 are not valid lat/lon coordinates.", 1},
    };
    for (const auto& c : cases) {
        // The lists and the error text are members that outlive a case, so both are emptied, or a
        // waypoint from one case would be counted in the next.
        doc.DeleteWaypointList(&waypoints);
        strError.Empty();
        EXPECT_FALSE(Read(c.text)) << c.name;
        EXPECT_EQ(U8(strError).find(c.error), 0u) << c.name << ": " << U8(strError);
        EXPECT_EQ(c.nWaypoints, waypoints.GetCount()) << c.name;
    }
}

// The course has a track of two points and one course point. They become one track and one
// waypoint in the caller's lists, and nothing reaches the document.
TEST_F(GPXFromTextTest, TrainingCenterTextFillsOnlyWaypointsAndTracks)
{
    const std::string tcx =
        "<?xml version=\"1.0\"?><TrainingCenterDatabase "
        "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\"><Courses><Course><Name>Loop</Name>"
        "<Track><Trackpoint><Time>2012-01-04T00:00:00Z</Time><Position><LatitudeDegrees>1</LatitudeDegrees>"
        "<LongitudeDegrees>2</LongitudeDegrees></Position></Trackpoint><Trackpoint><Time>2012-01-04T00:01:00Z</Time>"
        "<Position><LatitudeDegrees>1.1</LatitudeDegrees><LongitudeDegrees>2.1</LongitudeDegrees></Position>"
        "</Trackpoint></Track><CoursePoint><Name>Turn</Name><Time>2012-01-04T00:00:00Z</Time><Position>"
        "<LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position>"
        "<PointType>Generic</PointType></CoursePoint></Course></Courses></TrainingCenterDatabase>";
    ASSERT_TRUE(Read(tcx)) << U8(strError);
    EXPECT_EQ(1, tracks.GetCount());
    EXPECT_EQ(1, waypoints.GetCount());
    EXPECT_TRUE(routes.IsEmpty());
    EXPECT_EQ(0, doc.WaypointGetCount());
}

} // namespace
