// Archives: unpacked once into a folder named after them and read from it, GPX and LOC files
// in any sub-folder, the texts for archives without GPS data, and hostile archives that
// write nothing, read nothing and leave no folder.

#include "fileformats/DocumentReadSupport.h"

#include "afx/AfxFile.h"
#include "objects/FileInfo.h"
#include "platform/zip/ZipTestWriter.h"

#include <filesystem>
#include <set>

namespace {

namespace fs = std::filesystem;
using namespace readtest;

// Writes small ZIP archives to disk, imports them into a document and checks the waypoints, the
// error text and the files left behind. WriteArchive puts an archive into m_data, and Import reads
// it inside a command transaction and leaves its message for Error. An archive's folder outlives
// the import and decides what a later import of the same name reads, so tests prepare or reuse
// that folder on purpose. Tree lists all that lies below the test's folder, to show that nothing
// was written where it should not be. Two tests go through Serialize and ImportDroppedFile instead
// of Import.
const std::string kLoc = "<?xml version=\"1.0\"?><loc version=\"1.0\" src=\"Geocaching\"><waypoint>"
                         "<name id=\"GC1A2B3\">Walk by the river by Joe</name><coord lat=\"51.5\" lon=\"-0.125\"/>"
                         "</waypoint></loc>";
// Has its own id and position, so that a count of two geocaches shows that both LOC files were
// read.
const std::string kLoc2 = "<?xml version=\"1.0\"?><loc version=\"1.0\" src=\"Geocaching\"><waypoint>"
                          "<name id=\"GC12\">Under the bridge by Ann</name><coord lat=\"51.6\" lon=\"-0.2\"/>"
                          "</waypoint></loc>";

class ArchiveImportTest : public DocumentReadTest
{
protected:
    void SetUp() override
    {
        DocumentReadTest::SetUp();
        // The archive lies one level down, so anything written beside its folder would show.
        m_data = m_folder + "/data";
        fs::create_directory(m_data);
    }

    // Returns the full path, which the tests also need for the expected messages. Writing a name a
    // second time puts a changed archive in the place of the first.
    std::string WriteArchive(const std::string& name, const std::vector<ZipTestEntry>& entries)
    {
        const std::string path = m_data + "/" + name;
        AfxTestWriteFile(path, ZipTestArchive(entries));
        return path;
    }

    // The transaction lasts until the import has returned, since its token is handed over. The
    // error text is emptied first, so Error() speaks of the latest import only, even when a test
    // imports several times.
    bool Import(const std::string& path, bool bPrivateFileInfo = true)
    {
        CCommandTransaction transaction(&doc, 5064);
        m_strError.Empty();
        return doc.ImportArchive(W(path), true, bPrivateFileInfo, transaction.GetToken(), m_strError, m_strHelpPage);
    }

    std::string Error() const { return U8(m_strError); }

    // Everything below the test's folder, as paths relative to it.
    std::set<std::string> Tree() const
    {
        std::set<std::string> names;
        // The iterator lists a link to a folder but does not go into it, so files behind a link do
        // not appear under the link's name.
        for (const auto& entry : fs::recursive_directory_iterator(m_folder))
            names.insert(entry.path().lexically_relative(m_folder).generic_string());
        return names;
    }

    std::string m_data;
    CString m_strError;
    CString m_strHelpPage;
};

TEST_F(ArchiveImportTest, UnpacksBesideTheArchiveOnceAndReadsTheFolderAfterwards)
{
    const std::string archive = WriteArchive("trip.zip", {{"route.gpx", Gpx(Wpt("Summit", 46.5, 7.9))}});
    // The only import here with false for bPrivateFileInfo; the document has no name yet and takes
    // that of the GPX file.
    ASSERT_TRUE(Import(archive, false)) << Error();
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Summit"});
    EXPECT_EQ(AfxTestReadFile(m_data + "/trip/route.gpx"), Gpx(Wpt("Summit", 46.5, 7.9)));
    EXPECT_EQ(U8(doc.GetPathName()), m_data + "/trip/route.gpx") << "the first GPX file names an untitled document";

    // A changed archive is not unpacked again while its folder is there.
    WriteArchive("trip.zip", {{"other.gpx", Gpx(Wpt("Valley", 46.0, 7.5))}});
    // Empties the document, so the "Summit" found next must come from the second import. The
    // archive now holds only "Valley", so that name would show a fresh extraction.
    doc.DeleteContents();
    ASSERT_TRUE(Import(archive)) << Error();
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Summit"});
    EXPECT_FALSE(fs::exists(m_data + "/trip/other.gpx"));
    EXPECT_EQ(U8(doc.GetPathName()), m_data + "/trip/route.gpx") << "a named document keeps its name";
}

TEST_F(ArchiveImportTest, FileOpenReadsAZipIntoTheDocumentAsOneCommand)
{
    const std::string archive = WriteArchive(
        "trip.zip", {{"trip/route.gpx", Gpx("<metadata><name>Trip</name></metadata>" + Wpt("Summit", 46.5, 7.9))}});
    CFile file;
    ASSERT_TRUE(file.Open(W(archive), CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    doc.Serialize(ar);
    file.Close();
    // The message is evaluated only if the check fails, so commandErrors[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(app.commandErrors.empty()) << app.commandErrors[0];
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Summit"});
    EXPECT_EQ(doc.WaypointGetFilteredCount(), 1);
    EXPECT_EQ(U8(doc.GetFileInfo()->m_strName), "Trip") << "opened, the file's information is the document's";
    // The same command number that Import passes to its transaction, but here the document sets it
    // itself while it is being read.
    EXPECT_EQ(app.m_nCurrentCommandId, 5064u) << "Open Zipped Files";
    EXPECT_TRUE(doc.GetUndoList().IsEmpty()) << "the read of the file is no step to undo";
}

TEST_F(ArchiveImportTest, ReadsGpxAndLocFilesInEverySubFolder)
{
    // The entries cover a backslash as separator, a GPX file two folders down, a LOC file that is
    // not XML and a file of no interest. The last two must neither fail the import nor leave an
    // error.
    const std::string archive = WriteArchive("caches.zip", {{"caches/day1.loc", kLoc},
                                                            {"caches/day2\\more.loc", kLoc2},
                                                            {"tracks/2024/walk.gpx", Gpx(Wpt("Bench", 51.4, -0.1))},
                                                            {"caches/binary.loc", "not markup"},
                                                            {"readme.txt", "about the caches"}});
    ASSERT_TRUE(Import(archive)) << Error();
    EXPECT_EQ(doc.GeocacheGetCount(), 2) << "both LOC files go to the XML opener, the binary one is skipped";
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Bench"});
    EXPECT_TRUE(app.commandErrors.empty());
}

TEST_F(ArchiveImportTest, AFileThatFailsFailsTheImportButTheOthersAreRead)
{
    // The middle file is cut off after 70 characters and so is not complete XML. With good files
    // on both sides, the result shows that reading goes on after a failure.
    const std::string archive = WriteArchive("mixed.zip", {{"a.gpx", Gpx(Wpt("First", 1, 2))},
                                                           {"b.gpx", Gpx(Wpt("Broken", 1, 2)).substr(0, 70)},
                                                           {"c.gpx", Gpx(Wpt("Third", 3, 4))}});
    EXPECT_FALSE(Import(archive));
    EXPECT_EQ(WaypointNames(), (std::vector<std::string>{"First", "Third"}));
    // Searching backwards from position 0 can match only at the start, so this tests that the
    // message begins with the text. The file's path may follow anywhere after it.
    EXPECT_EQ(Error().rfind("An error occurred while importing " + archive + ".\r\n", 0), 0u) << Error();
    EXPECT_NE(Error().find(m_data + "/mixed/b.gpx"), std::string::npos) << Error();
}

// The extension is the file's own: a dot in a folder's name does not make one.
TEST_F(ArchiveImportTest, ArchivesWithoutGpsDataSayWhatTheyHold)
{
    // The messages name .jpg for these entries: the extension of "b.JPG" is given in lower case,
    // and neither .txt nor the ".v2" of the folder is mentioned.
    const std::vector<ZipTestEntry> otherData = {{"a.txt", "notes"}, {"b.JPG", "picture"}, {"maps.v2/readme", "x"}};
    const struct
    {
        const char* name;
        std::vector<ZipTestEntry> entries;
        std::string text; // %s for the archive's path
    } cases[] = {
        {"notes.zip", otherData,
         "No GPX or Geocaching LOC data was found in %s, but .jpg data was found. Try unzipping this archive first "
         "and then use Import on the File menu to import the data."},
        {"pocket.gpz", otherData,
         "No GPX data was found in %s, but .jpg data was found. Try renaming this file to .zip, unzip it, and then "
         "use Import on the File menu to import the data."},
        {"earth.kmz",
         {{"doc.kml", "<kml/>"}},
         "No Google Earth data was found in %s, but .kml data was found. Try renaming this file to .zip, unzip it, "
         "and then use Import on the File menu to import the data."},
        {"empty.zip", {}, "%s appears to be an empty or corrupt ZIP file."},
        {"blank.gpz", {}, "%s appears to be an empty or corrupt GPZ file."},
    };
    for (const auto& c : cases) {
        const std::string archive = WriteArchive(c.name, c.entries);
        std::string expected = c.text;
        // Replaces the two characters of "%s" with the path. Each text must contain it once, or
        // find returns npos and replace throws.
        expected.replace(expected.find("%s"), 2, archive);
        EXPECT_FALSE(Import(archive)) << c.name;
        EXPECT_EQ(Error(), expected) << c.name;
        EXPECT_EQ(doc.WaypointGetCount(), 0) << c.name;
    }

    // Read again from its folder, a GPZ file is worded as any archive.
    EXPECT_FALSE(Import(m_data + "/blank.gpz"));
    // The first import in the loop said "GPZ" for this same file; only the existing folder makes
    // the difference.
    EXPECT_EQ(Error(), m_data + "/blank.gpz appears to be an empty or corrupt ZIP file.");
}

// The extension is in capitals, so this also shows that its case does not matter, while the folder
// "Pocket" keeps the spelling of the archive.
TEST_F(ArchiveImportTest, ADroppedGpzFileIsReadAsAnArchive)
{
    const std::string archive = WriteArchive("Pocket.GPZ", {{"pocket.gpx", Gpx(Wpt("GC1", 10, 20))}});
    {
        // The inner block ends the transaction before the checks. Errors are looked for in
        // app.commandErrors, as this call is given no string for them.
        CCommandTransaction transaction(&doc, 4729);
        CTerraDoc::ImportDroppedFile(&doc, W(archive), transaction.GetToken());
    }
    EXPECT_TRUE(app.commandErrors.empty()) << app.commandErrors[0];
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"GC1"});
    EXPECT_TRUE(fs::is_regular_file(m_data + "/Pocket/pocket.gpx"));
}

// Each is refused before anything is written: no folder, nothing outside it, nothing read.
TEST_F(ArchiveImportTest, HostileArchivesWriteAndReadNothing)
{
    std::vector<ZipTestEntry> tooMany;
    // Counts from 0 to 10000, which makes 10001 entries, one more than the limit.
    for (int i = 0; i < 10001; ++i)
        tooMany.push_back({std::to_string(i) + ".txt"});
    // Comes first in four of the archives, so an extraction that checked entries one at a time
    // would already have written it when it met the bad one.
    const ZipTestEntry good{"good.gpx", Gpx(Wpt("Good", 1, 2))};
    // The octal numbers are Unix file modes: 0100644 is a regular file and 0120777 a symbolic
    // link, whose data is the path it points to. Backslashes count as separators in the check, but
    // the message shows the name as it was stored.
    const struct
    {
        std::vector<ZipTestEntry> entries;
        std::string detail; // after "The archive <path> was not extracted: "
    } cases[] = {
        {{good, {"../evil.gpx", Gpx(Wpt("Evil", 1, 2))}},
         "its entry \"../evil.gpx\" has an empty, \".\" or \"..\" part in its path."},
        {{good, {"..\\..\\evil.gpx", Gpx(Wpt("Evil", 1, 2)), 0100644, 0}},
         "its entry \"..\\..\\evil.gpx\" has an empty, \".\" or \"..\" part in its path."},
        {{good, {"/tmp/evil.gpx", Gpx(Wpt("Evil", 1, 2))}}, "its entry \"/tmp/evil.gpx\" has an absolute path."},
        {{good, {"evil.gpx", m_folder, 0120777}}, "its entry \"evil.gpx\" is a symbolic link."},
        {tooMany, "it holds 10001 entries, more than 10000."},
    };
    for (const auto& c : cases) {
        // Every round can use the same name only because a refused archive leaves no folder; a
        // leftover "hostile" folder would be read in the next round in place of the archive.
        const std::string archive = WriteArchive("hostile.zip", c.entries);
        EXPECT_FALSE(Import(archive));
        EXPECT_EQ(Error(), "An error occurred while importing " + archive + ".\r\nThe archive " + archive +
                               " was not extracted: " + c.detail);
        EXPECT_EQ(Tree(), (std::set<std::string>{"data", "data/hostile.zip"}));
        EXPECT_EQ(doc.WaypointGetCount(), 0);
    }
}

TEST_F(ArchiveImportTest, ALinkWhereTheFolderWouldBeIsNeitherReadNorWrittenThrough)
{
    const std::string elsewhere = m_folder + "/elsewhere";
    fs::create_directory(elsewhere);
    // Would turn up as a waypoint if the import read through the link.
    AfxTestWriteFile(elsewhere + "/planted.gpx", Gpx(Wpt("Planted", 1, 2)));
    const std::string archive = WriteArchive("trip.zip", {{"route.gpx", Gpx(Wpt("Summit", 46.5, 7.9))}});
    fs::create_directory_symlink(elsewhere, m_data + "/trip");

    EXPECT_FALSE(Import(archive));
    EXPECT_EQ(Error(), "An error occurred while importing " + archive + ".\r\n" + m_data +
                           "/trip is not a folder but a link or a file, so the archive is not read.");
    EXPECT_EQ(doc.WaypointGetCount(), 0);
    // "elsewhere" still holds only its planted file, so route.gpx was not unpacked through the
    // link either.
    EXPECT_EQ(Tree(),
              (std::set<std::string>{"data", "data/trip.zip", "data/trip", "elsewhere", "elsewhere/planted.gpx"}));

    // A link that leads nowhere is in the way of the extraction all the same.
    fs::remove(m_data + "/trip");
    // The target need not exist to make the link. Because fs::exists follows links, it would
    // report this one as absent, although the name is taken; hence a different message from the
    // one above.
    fs::create_directory_symlink(m_folder + "/nowhere", m_data + "/trip");
    EXPECT_FALSE(Import(archive));
    EXPECT_EQ(Error(), "An error occurred while importing " + archive + ".\r\nThe folder " + m_data +
                           "/trip could not be created: a file, folder or link of that name is in the way.");
    // Creating the folder through the link would have made its target.
    EXPECT_FALSE(fs::exists(m_folder + "/nowhere"));
}

TEST_F(ArchiveImportTest, AnArchiveWithoutTitleDoesNotTakeItsOwnFolderForItsContents)
{
    AfxTestWriteFile(m_data + "/beside.gpx", Gpx(Wpt("Beside", 1, 2)));
    // With nothing before the extension, the folder's path would come out as the data folder
    // itself, and beside.gpx would be read as if it had been unpacked. The count of 0 rules out
    // both files.
    const std::string archive = WriteArchive(".zip", {{"inside.gpx", Gpx(Wpt("Inside", 3, 4))}});
    EXPECT_FALSE(Import(archive));
    EXPECT_EQ(Error(), archive + " has no name before its extension to name its folder by.");
    EXPECT_EQ(doc.WaypointGetCount(), 0);
}

TEST_F(ArchiveImportTest, LinksInAnEarlierExtractionAreNotFollowed)
{
    const std::string outside = m_folder + "/outside";
    fs::create_directories(outside);
    AfxTestWriteFile(outside + "/planted.gpx", Gpx(Wpt("Planted", 1, 2)));
    // The folder is made by hand, as if an earlier import had left it, with one link to a folder
    // and one to a file beside a real GPX file.
    fs::create_directories(m_data + "/trip");
    AfxTestWriteFile(m_data + "/trip/route.gpx", Gpx(Wpt("Summit", 46.5, 7.9)));
    fs::create_directory_symlink(outside, m_data + "/trip/linked");
    fs::create_symlink(outside + "/planted.gpx", m_data + "/trip/alias.gpx");

    // The archive may be empty because the existing folder is read instead. The import succeeds,
    // so links inside the folder are passed over, unlike a link in place of the folder, which
    // fails it.
    ASSERT_TRUE(Import(WriteArchive("trip.zip", {}))) << Error();
    EXPECT_EQ(WaypointNames(), std::vector<std::string>{"Summit"});
}

} // namespace
