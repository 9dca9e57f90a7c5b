// Files that need more memory than there is: each reader fails with a message that says so,
// gives back what it had read and leaves the document as it was, which then saves as before.

#include "fileformats/DocumentReadSupport.h"
#include "fileformats/FITImport.h"
#include "fileformats/FileWaypoints.h"
#include "fileformats/FitWriter.h"
#include "msxml/XmlParserInternal.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "platform/zip/ZipTestWriter.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "receivers/LowranceFile.h"
#include "win/WinLargeMemory.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace readtest;

// The track-point pool's first block holds 65,536 points: a document that fills it but for
// a few makes a file's few thousand points need the next block in the middle of the read.
constexpr int kPointsInFirstBlock = 65536;
// Fewer points than the room a block offers, yet twice what the open document leaves free in the
// first one.
constexpr int kFilePoints = 3000;
// 65,536 - 1,500 = 64,036 points, which leaves room for 1,500. A file of 3,000 points therefore
// fills the first block halfway through and asks for the next one.
constexpr int kDocumentPoints = kPointsInFirstBlock - kFilePoints / 2;

// to_string prints six decimals, so a step of 0.00001 degrees survives and neighbouring points
// differ: 0 gives 47.000000, 1 gives 47.000010. Even the last point of the long document, 64,035,
// stays at 47.640350, well within range.
std::string Coordinate(int i)
{
    return std::to_string(47.0 + i * 1e-5);
}

// Gives the track element alone; callers wrap it with Gpx and may put waypoints or routes before
// it.
std::string GpxTrack(int nPoints)
{
    std::string body = "<trk><name>T</name><trkseg>";
    for (int i = 0; i < nPoints; ++i)
        body += "<trkpt lat=\"" + Coordinate(i) + "\" lon=\"8\"/>";
    return body + "</trkseg></trk>";
}

std::string Tcx(int nPoints)
{
    std::string text = "<?xml version=\"1.0\"?><TrainingCenterDatabase "
                       "xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\"><Activities>"
                       "<Activity Sport=\"Running\"><Id>2011-06-30T06:00:00Z</Id><Lap><Track>";
    for (int i = 0; i < nPoints; ++i)
        text += "<Trackpoint><Position><LatitudeDegrees>" + Coordinate(i) +
                "</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees></Position></Trackpoint>";
    return text + "</Track></Lap></Activity></Activities></TrainingCenterDatabase>";
}

// Finds the first Lowrance entry in the model table. If there is none, the test is marked as
// failed and 0 is returned, because this function has a value to return and cannot use ASSERT.
int LowranceModel()
{
    for (int i = 0; i < GPSModelTable::GetModelCount(); ++i)
        if (GPSModelTable::GetFamily(i) == GPS_FAMILY_LOWRANCE)
            return i;
    ADD_FAILURE() << "no Lowrance model";
    return 0;
}

// Builds a FIT activity in memory. A definition has to come before the data that refers to its
// number, and the data must give the fields in the declared order and sizes, which is three values
// of four bytes for each point.
std::string Fit(int nPoints)
{
    using namespace fit_test;
    constexpr uint32_t kCreated = 1000000000;
    FitWriter writer;
    writer.Definition(0, 0, {{4, 4, FIT_BASE_UINT32}, {0, 1, FIT_BASE_ENUM}});
    writer.Data(0, Join({Le(kCreated, 4), {4}}));
    writer.Definition(1, 20, {{253, 4, FIT_BASE_UINT32}, {0, 4, FIT_BASE_SINT32}, {1, 4, FIT_BASE_SINT32}});
    for (int i = 0; i < nPoints; ++i) {
        // FIT stores angles in units where 180 degrees are 2^31, so 47 degrees become 560,731,841.
        // A step of 0.00001 degrees is about 119 units, so the points stay distinct after
        // rounding.
        const auto nLat = static_cast<uint32_t>(std::lround((47.0 + i * 1e-5) * 2147483648.0 / 180.0));
        const auto nLon = static_cast<uint32_t>(std::lround(8.0 * 2147483648.0 / 180.0));
        // The time moves on by one second with each point, so no two points share a time.
        writer.Data(1, Join({Le(kCreated + static_cast<uint32_t>(i), 4), Le(nLat, 4), Le(nLon, 4)}));
    }
    const Bytes file = writer.File();
    return std::string(file.begin(), file.end());
}

class ReadOutOfMemoryTest : public DocumentReadTest
{
protected:
    // Switches the simulated shortages off, -1 being no limit. A failed ASSERT can leave a test
    // while one is still on, and the base class and later tests must not run short because of it.
    void TearDown() override
    {
        AfxFailLargeAllocationsAfter(-1);
        CTerraDoc::FailAddsAfterForTesting(-1);
        CFileWaypoints::FailAddsAfterForTesting(-1);
        DocumentReadTest::TearDown();
    }

    // The document the user has open: a waypoint and a long track.
    void OpenDocument()
    {
        doc.DeleteContents();
        // The file is written on the first call and reused, since the tests open it again for each
        // round and its 64,036 points are costly to build.
        if (m_openPath.empty())
            m_openPath = Write("open.gpx", Gpx(Wpt("Kept", 1, 2) + GpxTrack(kDocumentPoints)));
        ASSERT_TRUE(doc.OnOpenDocument(W(m_openPath)));
        // The exact count matters: with fewer points in the document the file's points would fit
        // in the first block and the next block would not be asked for.
        ASSERT_EQ(TrackPoints(), std::vector<int>{kDocumentPoints});
    }
    // Point count of each track in list order, so one comparison checks both the number of tracks
    // and their lengths.
    std::vector<int> TrackPoints()
    {
        std::vector<int> counts;
        for (POSITION pos = doc.m_pTrackList->GetHeadPosition(); pos != nullptr;)
            counts.push_back(doc.m_pTrackList->GetNext(pos)->GetPointCount());
        return counts;
    }
    std::string m_openPath;
    // Saves the document as GPX and returns the bytes, which lets a test compare two states of it
    // as strings. The file is overwritten on the next call with the same name, so callers keep the
    // returned text, not the path.
    std::string Saved(const std::string& name)
    {
        CString strError;
        EXPECT_TRUE(doc.WriteGPXFile(W(m_folder + "/" + name), strError)) << U8(strError);
        return AfxTestReadFile(m_folder + "/" + name);
    }
};

// A Lowrance unit's file of one track, as the program writes it.
std::string Usr(const std::string& folder, int nPoints)
{
    // A document of its own turns the GPX text into objects for the driver to store, so the test's
    // document is not involved. It is destroyed on return and just the bytes remain.
    CTerraDoc source;
    const std::string gpx = folder + "/usr-source.gpx";
    AfxTestWriteFile(gpx, Gpx(GpxTrack(nPoints)));
    EXPECT_TRUE(source.OnOpenDocument(AfxUtf8ToString(gpx)));
    CGPSReceiver receiver(LowranceModel());
    CLowranceFileUSR driver(&receiver);
    const std::string usr = folder + "/usr-source.usr";
    CString strError;
    // Only the track list is handed over; the null lists keep other kinds of objects out of the
    // file.
    EXPECT_TRUE(
        driver.StoreUSR(&source, AfxUtf8ToString(usr), nullptr, nullptr, source.m_pTrackList, nullptr, strError))
        << U8(strError);
    return AfxTestReadFile(usr);
}

// A unit's file whose waypoints and route come before its track: the track that does not fit
// fails the read after they were read.
std::string UsrWithRoute(const std::string& folder, int nPoints)
{
    CTerraDoc source;
    const std::string gpx = folder + "/usr-route-source.gpx";
    const std::string route = "<rte><name>Loop</name><rtept lat=\"46.1\" lon=\"7.1\"><name>Start</name></rtept>"
                              "<rtept lat=\"46.2\" lon=\"7.2\"><name>Turn</name></rtept></rte>";
    AfxTestWriteFile(gpx, Gpx(Wpt("Hut", 46.5, 7.5) + Wpt("Lake", 46.6, 7.6) + route + GpxTrack(nPoints)));
    EXPECT_TRUE(source.OnOpenDocument(AfxUtf8ToString(gpx)));
    USRWriteLimits limits;
    // The limit is raised to the track's length so that the writer has no reason to shorten it.
    // The two empty lists checked below confirm that nothing was cut or dropped, on which the
    // later point counts rely.
    limits.nTrackPoints = nPoints;
    std::vector<UINT> exceeded;
    std::vector<CString> dropped;
    const std::string bytes = BuildUSRFile(&source, 2, limits, source.m_pWaypointList, source.m_pRouteList,
                                           source.m_pTrackList, nullptr, exceeded, dropped);
    EXPECT_TRUE(exceeded.empty());
    EXPECT_TRUE(dropped.empty());
    return bytes;
}

// Has the same parameters as ReaderCase::read, so it can stand in the tables without a wrapper.
// The receiver and driver live for this one call.
bool ReadUsr(CTerraDoc& d, const CString& strPath, int nCommand, CString& strError)
{
    CGPSReceiver receiver(LowranceModel());
    CLowranceFileUSR driver(&receiver);
    GPSReadOptions options;
    options.bWaypoints = true;
    options.bRoutes = true;
    options.bTracks = true;
    options.bSavedTracks = true;
    // Ties what is read to the caller's transaction, so that a failed read can be taken back with
    // that command.
    options.nToken = nCommand;
    return driver.GPSReadFromFileInternal(&d, strPath, options, strError);
}

// One file and the way to read it. The function gets the document, the path, the transaction's
// token and the error text, in that order, and returns whether the read succeeded. reason is the
// part of the message expected on failure; cases that give none expect the general wording.
struct ReaderCase
{
    const char* name;
    std::string file;
    std::function<bool(CTerraDoc&, const CString&, int, CString&)> read;
    const char* reason = "needs more memory than there is to read it.";
};

// The folder is needed because the USR files are made from a GPX file on disk. The whole table is
// built before a shortage is switched on, so making the files cannot fail for that reason.
std::vector<ReaderCase> Readers(const std::string& folder)
{
    return {
        {"track.gpx", Gpx(GpxTrack(kFilePoints)),
         [](CTerraDoc& d, const CString& strPath, int nCommand, CString& strError) {
             CString strHelpPage;
             return d.LoadGPXFile(true, true, true, true, false, strPath, true, false, false, nCommand, strError,
                                  strHelpPage);
         }},
        {"track.xml", Gpx(GpxTrack(kFilePoints)),
         [](CTerraDoc& d, const CString& strPath, int nCommand, CString& strError) {
             CString strHelpPage;
             // Here the same GPX bytes go through the XML entry point, and the next case sends TCX
             // through that same call, so the content has to decide how they are read.
             return d.OpenXMLFile(true, true, true, true, false, strPath, true, false, false, nCommand, strError,
                                  strHelpPage);
         }},
        {"activity.xml", Tcx(kFilePoints),
         [](CTerraDoc& d, const CString& strPath, int nCommand, CString& strError) {
             CString strHelpPage;
             return d.OpenXMLFile(true, true, true, true, false, strPath, true, false, false, nCommand, strError,
                                  strHelpPage);
         }},
        {"activity.fit", Fit(kFilePoints),
         [](CTerraDoc& d, const CString& strPath, int nCommand, CString& strError) {
             return CTerraDoc::ImportFITFile(&d, true, true, true, true, strPath, nCommand, strError);
         }},
        {"unit.usr", Usr(folder, kFilePoints), ReadUsr, "There is not enough memory to read the Lowrance USR file "},
        {"unit-with-route.usr", UsrWithRoute(folder, kFilePoints), ReadUsr,
         "There is not enough memory to read the Lowrance USR file "},
    };
}

TEST_F(ReadOutOfMemoryTest, AReadThatRunsOutOfMemoryFailsAndLeavesTheDocumentAsItWas)
{
    for (const ReaderCase& c : Readers(m_folder)) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(c.name, c.file);
        // Memory runs out at each large allocation of the read in turn (the track's growing
        // point array, the point pool's next block ...), until the read needs no more.
        bool bRead = false;
        // Number of large allocations that still succeed in a round. With 0 the first one fails,
        // with 1 the second, and so on, so that each point of failure is met once.
        long long nAllowed = 0;
        OpenDocument();
        // Taken from the freshly opened document, before a shortage is switched on, as the state
        // that failed reads must leave behind.
        const std::string before = Saved("before.gpx");
        // The limit of 64 ends the loop if the read keeps failing, and the check after the loop
        // then reports it.
        for (; !bRead && nAllowed < 64; ++nAllowed) {
            SCOPED_TRACE(nAllowed);
            // Opened anew for each round, so that leftovers of one failed read cannot add up, and
            // the first block is again filled to the same point.
            OpenDocument();
            reports.clear();
            CString strError;
            {
                // The inner block closes the transaction before the checks, so they see the
                // document after the command has ended.
                CCommandTransaction transaction(&doc, kCommandOpenGPXFile, true);
                AfxFailLargeAllocationsAfter(nAllowed);
                bRead = c.read(doc, W(path), transaction.GetToken(), strError);
                // Switched off while the transaction is still open, so that closing it and the
                // checks after it have their memory. A shortage there would be reported as a fault
                // of the reader.
                AfxFailLargeAllocationsAfter(-1);
            }
            // The break skips the increment, so nAllowed stays at the number of allocations the
            // read needed.
            if (bRead)
                break;
            // The message must name the file by its full path, and the next check wants the reason
            // as well.
            EXPECT_NE(U8(strError).find(path), std::string::npos) << U8(strError);
            EXPECT_NE(U8(strError).find(c.reason), std::string::npos) << U8(strError);
            EXPECT_TRUE(reports.empty()) << "no other report: " << (reports.empty() ? "" : reports[0]);
            EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Kept"});
            EXPECT_EQ(doc.m_pRouteList->GetCount(), 0);
            EXPECT_EQ(TrackPoints(), std::vector<int>{kDocumentPoints});
            EXPECT_EQ(Saved("after.gpx"), before) << "the document saves as it was";
            // Undo takes back nothing of the document, as nothing of the file came in.
            doc.OnUndo();
            EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Kept"});
            EXPECT_EQ(Saved("after-undo.gpx"), before);
        }
        EXPECT_TRUE(bRead) << "the read needs no more than a few large allocations";
        // Above 0 means that at least one round failed before the read came through. A reader that
        // makes no large allocation would succeed in the first round and prove nothing about
        // shortages.
        EXPECT_GT(nAllowed, 0) << "memory ran out in the read at least once";

        // With the memory there, the same file reads whole.
        CTerraDoc other;
        CString strSecondError;
        {
            CCommandTransaction transaction(&other, kCommandOpenGPXFile, true);
            // The read goes into an empty document, so the single track and its 3,000 points can
            // have come only from this file.
            bRead = c.read(other, W(path), transaction.GetToken(), strSecondError);
        }
        EXPECT_TRUE(bRead) << U8(strSecondError);
        ASSERT_EQ(other.m_pTrackList->GetCount(), 1);
        EXPECT_EQ(other.m_pTrackList->GetHead()->GetPointCount(), kFilePoints);
    }
}

// File Open says why and opens no window, whether the reader's storage or the parser had not
// the memory; the program goes on and opens the file once the memory is there.
TEST_F(ReadOutOfMemoryTest, FileOpenSaysTheFileNeedsMoreMemoryAndOpensItLater)
{
    // The open document is a bystander here: the files are opened in other documents, and the last
    // check looks at whether this one kept its track.
    OpenDocument();
    const std::string path = Write("large.gpx", Gpx(GpxTrack(kFilePoints)));
    // Both switches are wrapped in a function taking on or off, because one counts allocations,
    // with 0 failing the first, and the other is a plain flag.
    const struct
    {
        const char* name;
        std::function<void(bool)> fail;
    } cases[] = {
        {"the track's storage", [](bool bFail) { AfxFailLargeAllocationsAfter(bFail ? 0 : -1); }},
        {"the parser's state", [](bool bFail) { XmlFailThreadStatesForTesting(bFail); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTerraDoc opened;
        app.commandErrors.clear();
        c.fail(true);
        const BOOL bOpened = opened.OnOpenDocument(W(path));
        // Switched off before the checks: a failed ASSERT below would otherwise leave the test
        // with the shortage on, and TearDown does not reset the parser's switch.
        c.fail(false);
        EXPECT_FALSE(bOpened);
        ASSERT_EQ(app.commandErrors.size(), 1u);
        // The message is made of two sentences: the first has the bare file name, the second, from
        // the reader, the full path.
        EXPECT_NE(app.commandErrors[0].find("The .gpx file large.gpx could not be opened.  The file " + path),
                  std::string::npos)
            << app.commandErrors[0];
        EXPECT_NE(app.commandErrors[0].find("needs more memory than there is"), std::string::npos);
    }
    // A new document for the last try, after both switches are off, shows that the failed opens
    // left nothing behind that would block a later one.
    CTerraDoc opened;
    EXPECT_TRUE(opened.OnOpenDocument(W(path)));
    ASSERT_EQ(opened.m_pTrackList->GetCount(), 1);
    EXPECT_EQ(opened.m_pTrackList->GetHead()->GetPointCount(), kFilePoints);
    EXPECT_EQ(TrackPoints(), std::vector<int>{kDocumentPoints}) << "the open document is untouched";
}

// A file whose hand-over to the document runs short at any of its objects, or whose index of
// its own route points does, read after another file in one command: nothing of it is left in
// the document or in memory, also not the route point it placed on a waypoint of the document
// nor its change of the earlier file's waypoint. The earlier file stays, Undo takes it back and
// Redo gives it again.
TEST_F(ReadOutOfMemoryTest, AFileWhoseHandOverRunsShortAfterAnotherFileLeavesNothingOfIt)
{
    const CString strEarlier = W(Write("earlier.gpx", Gpx(Wpt("Earlier", 3, 4))));
    // The first route point repeats the name and position of the open document's waypoint "Kept"
    // and brings a description with it. If a failed read left its mark on that waypoint, "moved
    // on" would show there.
    const std::string route = "<rte><name>Loop</name><rtept lat=\"1\" lon=\"2\"><name>Kept</name><desc>moved on"
                              "</desc></rtept><rtept lat=\"46.2\" lon=\"7.2\"><name>Turn</name></rtept></rte>";
    // Repeats name and position of the waypoint from earlier.gpx with a new description, so
    // reading it changes an object that came in earlier in the same command.
    const std::string earlierAgain = "<wpt lat=\"3\" lon=\"4\"><name>Earlier</name><desc>told again</desc></wpt>";
    const auto readGpx = [](CTerraDoc& d, const CString& strPath, int nCommand, CString& strError) {
        CString strHelpPage;
        return d.LoadGPXFile(true, true, true, true, false, strPath, true, true, false, nCommand, strError,
                             strHelpPage);
    };
    const struct
    {
        const char* name;
        std::string file;
        std::function<bool(CTerraDoc&, const CString&, int, CString&)> read;
        // Default wording for the readers of XML files; the USR case gives its own.
        const char* reason = "needs more memory than there is";
        // The file's route points go through the index of its points.
        bool bIndexed = false;
    } cases[] = {
        {"trip.gpx", Gpx(route + earlierAgain + Wpt("New", 5, 6) + GpxTrack(3)), readGpx,
         "needs more memory than there is", true},
        // A route point that repeats a waypoint listed before the route stands for it.
        {"waypoint-then-route.gpx",
         Gpx(Wpt("Before", 5, 6) + route +
             "<rte><name>Back</name><rtept lat=\"5\" lon=\"6\"><name>Before</name></rtept><rtept lat=\"46.3\" "
             "lon=\"7.3\"><name>Far</name></rtept></rte>"),
         readGpx, "needs more memory than there is", true},
        {"unit-with-route.usr", UsrWithRoute(m_folder, 3), ReadUsr,
         "There is not enough memory to read the Lowrance USR file "},
        {"caches.loc",
         "<?xml version=\"1.0\"?><loc version=\"1.0\" src=\"Geocaching\"><waypoint><name id=\"GC1A2B3\">By the "
         "river</name><coord lat=\"51.5\" lon=\"-0.125\"/></waypoint><waypoint><name id=\"GC12\">Under the "
         "bridge</name><coord lat=\"51.6\" lon=\"-0.2\"/></waypoint></loc>",
         [](CTerraDoc& d, const CString& strPath, int nCommand, CString& strError) {
             CString strHelpPage;
             return d.OpenXMLFile(true, true, true, true, false, strPath, true, true, false, nCommand, strError,
                                  strHelpPage);
         }},
        {"trip.zip",
         ZipTestArchive({{"a.gpx", Gpx(Wpt("ZipA", 7, 8))}, {"b.gpx", Gpx(earlierAgain + Wpt("ZipB", 9, 10))}}),
         [](CTerraDoc& d, const CString& strPath, int nCommand, CString& strError) {
             // The shortage can strike in b.gpx after a.gpx has been read. The archive still
             // counts as one file, so ZipA has to go as well, which the comparison with "Kept" and
             // "Earlier" checks.
             CString strHelpPage;
             return d.ImportArchive(strPath, true, true, nCommand, strError, strHelpPage);
         }},
    };
    // The places where memory is made to run short. Each function takes the number of adds that
    // still succeed, or -1 for no limit, as with the large allocations above.
    const struct
    {
        const char* name;
        void (*failAfter)(long long);
        bool bIndexOnly;
    } seams[] = {
        {"the document's adds", CTerraDoc::FailAddsAfterForTesting, false},
        {"the file's index of its points", CFileWaypoints::FailAddsAfterForTesting, true},
    };
    for (const auto& seam : seams) {
        for (const auto& c : cases) {
            // A file that does not use the index would read at once with 0 adds allowed, and the
            // check that memory ran out at least once would then fail.
            if (seam.bIndexOnly && !c.bIndexed)
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + seam.name);
            const std::string path = Write(c.name, c.file);
            bool bRead = false;
            long long nAllowed = 0;
            for (; !bRead && nAllowed < 64; ++nAllowed) {
                SCOPED_TRACE(nAllowed);
                doc.DeleteContents();
                // A failed round changes the undo history and goes through Undo and Redo, so the
                // next one starts from a newly opened document. A single waypoint is enough here,
                // as no block of points has to be filled.
                ASSERT_TRUE(doc.OnOpenDocument(W(Write("open.gpx", Gpx(Wpt("Kept", 1, 2))))));
                const std::string before = Saved("before.gpx");
                reports.clear();
                CString strError;
                size_t nWaypointsBefore = 0;
                {
                    CCommandTransaction transaction(&doc, kCommandOpenGPXFile, true);
                    // Read with the same token as the file under test, so both belong to one
                    // command, and before the shortage is switched on, so that this read succeeds
                    // in each round.
                    ASSERT_TRUE(readGpx(doc, strEarlier, transaction.GetToken(), strError)) << U8(strError);
                    // Counted after the earlier file is in and before the other is read. Waypoints
                    // above this number later on can come only from the failed read, including
                    // ones that are no longer in a list but were not freed.
                    nWaypointsBefore = CWaypoint::GetLiveCount();
                    seam.failAfter(nAllowed);
                    bRead = c.read(doc, W(path), transaction.GetToken(), strError);
                    // The transaction is still open at this point, so the limit must be gone
                    // before it closes and needs adds of its own.
                    seam.failAfter(-1);
                }
                if (bRead)
                    break;
                EXPECT_NE(U8(strError).find(path), std::string::npos) << U8(strError);
                EXPECT_NE(U8(strError).find(c.reason), std::string::npos) << U8(strError);
                EXPECT_TRUE(reports.empty()) << "no other report: " << (reports.empty() ? "" : reports[0]);
                // Compared before Undo, Redo or saving, so the number is that of the failed read
                // alone.
                EXPECT_EQ(CWaypoint::GetLiveCount(), nWaypointsBefore) << "nothing read is left over";
                // Used after the failure and again after Redo, because both must give the same
                // document. The empty descriptions show that neither "moved on" at the head of the
                // list nor "told again" at its tail has stayed.
                const auto expectEarlierFileOnly = [&] {
                    EXPECT_EQ(WaypointNames(), (std::vector<std::string>{"Kept", "Earlier"}));
                    EXPECT_EQ(U8(doc.m_pWaypointList->GetHead()->m_strDescription), "");
                    EXPECT_EQ(U8(doc.m_pWaypointList->GetTail()->m_strDescription), "");
                    EXPECT_EQ(doc.m_pRouteList->GetCount(), 0);
                    EXPECT_EQ(doc.m_pTrackList->GetCount(), 0);
                    EXPECT_EQ(doc.m_pGeocacheList->GetCount(), 0);
                };
                expectEarlierFileOnly();
                // Saved before Undo, as the state Redo has to restore byte for byte.
                const std::string after = Saved("after.gpx");
                // One Undo removes "Earlier" too, since its file belongs to the same command; what
                // remains must equal the document saved before the command.
                doc.OnUndo();
                EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Kept"});
                EXPECT_EQ(Saved("after-undo.gpx"), before);
                // Redo must bring back the earlier file's waypoint and nothing of the file that
                // failed.
                doc.OnRedo();
                expectEarlierFileOnly();
                EXPECT_EQ(Saved("after-redo.gpx"), after);
            }
            // Fails when the loop has used up its 64 rounds without a successful read.
            EXPECT_TRUE(bRead) << "the file has no more than a few objects";
            EXPECT_GT(nAllowed, 0) << "memory ran out at least once";
        }
    }
}

} // namespace
