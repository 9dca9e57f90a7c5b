/*
 * Packs small archives with ZipTestArchive, runs ZipExtractToFolder on them and checks the
 * resulting folder tree and the error text. The fixture puts the archive and the target side by
 * side in an inner folder, and ExpectNothingLeft compares the whole outer tree, so a stray file
 * next to the target fails a test as well. Extraction needs a target name that is still free, so a
 * test that extracts again after a success has to remove the target first. The last test stands
 * outside the fixture and checks how ZipListFolderFiles and ZipIsPlainFolder treat symbolic links.
 */
#include "zip/ZipExtract.h"

#include "afx/afx.h"
#include "common/TestSupport.h"
#include "platform/zip/ZipTestWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

CString Wide(const std::string& text)
{
    return AfxUtf8ToString(text);
}

std::string Narrow(const CString& text)
{
    return AfxStringToUtf8(text);
}

// Everything below the folder, links included, as paths relative to it.
std::set<std::string> Tree(const std::string& folder)
{
    std::set<std::string> names;
    // The iterator does not descend into linked folders by default, so a link counts as one name
    // and its contents stay out. generic_string gives forward slashes, which the expected sets
    // use.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().lexically_relative(folder).generic_string());
    return names;
}

class ZipExtractTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The archive lies one level down, so a name that climbs out would land in m_outer.
        m_outer = AfxTestFreshFolder("zip");
        m_folder = m_outer + "/data";
        fs::create_directory(m_folder);
        m_archive = m_folder + "/trip.zip";
        // Only the path is set here. The folder must not exist yet, because extraction refuses a
        // target name that is taken, even by an empty folder.
        m_target = m_folder + "/trip";
    }

    bool Extract(const std::vector<ZipTestEntry>& entries, const ZipExtractLimits& limits = ZipExtractLimits())
    {
        AfxTestWriteFile(m_archive, ZipTestArchive(entries));
        // Cleared so that a message left by an earlier call in the same test cannot satisfy a
        // later check.
        m_strError.Empty();
        return ZipExtractToFolder(Wide(m_archive), Wide(m_target), m_strError, limits);
    }

    // A refused or failed extraction leaves the archive alone in its folder.
    void ExpectNothingLeft() { EXPECT_EQ(Tree(m_outer), (std::set<std::string>{"data", "data/trip.zip"})); }

    std::string Error() const { return Narrow(m_strError); }

    std::string m_outer;
    std::string m_folder;
    std::string m_archive;
    std::string m_target;
    CString m_strError;
};

TEST_F(ZipExtractTest, WritesEveryEntryWithItsFoldersAndContents)
{
    // "deep/er/notes.txt" has no folder entries of its own, so its parents must be created on the
    // way. The entry with opsys 0 (MS-DOS) has its backslashes taken as separators. big.gpx is
    // deflated, and its 200000 bytes exceed the 65535 a stored block can hold, so it spans four
    // blocks: three full ones and one of 3395 bytes.
    ASSERT_TRUE(Extract({
        {"route.gpx", "<gpx/>"},
        {"maps/", "", 040755},
        {"deep/er/notes.txt", "hello"},
        {"win\\caches\\a.loc", "<loc/>", 0100644, 0},
        {"empty.gpx", ""},
        {"big.gpx", std::string(200000, 'x'), 0100644, 3, 8},
    })) << Error();
    EXPECT_EQ(Tree(m_target), (std::set<std::string>{"route.gpx", "maps", "deep", "deep/er", "deep/er/notes.txt", "win",
                                                     "win/caches", "win/caches/a.loc", "empty.gpx", "big.gpx"}));
    EXPECT_EQ(AfxTestReadFile(m_target + "/deep/er/notes.txt"), "hello");
    EXPECT_EQ(AfxTestReadFile(m_target + "/win/caches/a.loc"), "<loc/>");
    EXPECT_EQ(AfxTestReadFile(m_target + "/big.gpx"), std::string(200000, 'x'));
    // The work folder took the final name: nothing else is left beside the archive.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder), fs::directory_iterator()), 2);
}

TEST_F(ZipExtractTest, AnEmptyArchiveGivesAnEmptyFolder)
{
    ASSERT_TRUE(Extract({})) << Error();
    EXPECT_TRUE(fs::is_directory(m_target));
    EXPECT_TRUE(Tree(m_target).empty());
}

// Each archive holds a harmless entry first, so a check that came after writing would show.
TEST_F(ZipExtractTest, RefusesEntriesThatCouldLeaveTheFolderOrAreNoPlainFiles)
{
    struct Case
    {
        ZipTestEntry entry;
        std::string reason;
    };
    // Paths are tried with both separators, the backslash ones marked as MS-DOS entries.
    // "a/../../evil.gpx" starts inside the target but resolves to data/evil.gpx, one level above
    // it. Mode 0120777 marks a symbolic link whose data is the link's destination, and 010644 a
    // named pipe. The last case clashes with the harmless first.gpx that the loop puts in front of
    // every entry.
    const std::vector<Case> cases = {
        {{"../evil.gpx", "x"}, "has an empty, \".\" or \"..\" part in its path"},
        {{"a/../../evil.gpx", "x"}, "has an empty, \".\" or \"..\" part in its path"},
        {{"..\\evil.gpx", "x", 0100644, 0}, "has an empty, \".\" or \"..\" part in its path"},
        {{"a\\..\\..\\evil.gpx", "x", 0100644, 0}, "has an empty, \".\" or \"..\" part in its path"},
        {{"./a.gpx", "x"}, "has an empty, \".\" or \"..\" part in its path"},
        {{"a//b.gpx", "x"}, "has an empty, \".\" or \"..\" part in its path"},
        {{"/tmp/evil.gpx", "x"}, "has an absolute path"},
        {{"\\tmp\\evil.gpx", "x", 0100644, 0}, "has an absolute path"},
        {{"C:/evil.gpx", "x", 0100644, 0}, "names a drive"},
        {{"c:evil.gpx", "x", 0100644, 0}, "names a drive"},
        {{"link.gpx", "/etc/passwd", 0120777}, "is a symbolic link"},
        {{"pipe.gpx", "", 010644}, "is neither a file nor a folder"},
        {{"secret.gpx", "xxxxxxxxxxxxx", 0100644, 3, 0, true}, "is encrypted"},
        {{"first.gpx", "again"}, "is in the archive twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.name);
        EXPECT_FALSE(Extract({{"first.gpx", "<gpx/>"}, c.entry}));
        // The whole message is compared, so the name has to appear as the archive spells it,
        // backslashes included.
        EXPECT_EQ(Error(), "The archive " + m_archive + " was not extracted: its entry \"" + c.entry.name + "\" " +
                               c.reason + ".");
        ExpectNothingLeft();
    }
}

TEST_F(ZipExtractTest, RefusesAFileWhereAnotherEntryNeedsAFolder)
{
    // Both orders are tried, since the clash must be found whether the file or the path needing
    // the folder comes first. The message blames "a" either way.
    for (const auto& entries : std::vector<std::vector<ZipTestEntry>>{
             {{"a", "file"}, {"a/b.gpx", "x"}},
             {{"a/b.gpx", "x"}, {"a", "file"}},
         }) {
        EXPECT_FALSE(Extract(entries));
        EXPECT_EQ(Error(), "The archive " + m_archive +
                               " was not extracted: its entry \"a\" is a file where another entry needs a folder.");
        ExpectNothingLeft();
    }
}

TEST_F(ZipExtractTest, RefusesNamesNestedTooDeep)
{
    std::string name;
    // This gives 65 nested folders of one letter each, 135 characters with the file name, so it is
    // the depth and not the length of a part that is refused.
    for (int i = 0; i < 65; ++i)
        name += "d/";
    name += "x.gpx";
    EXPECT_FALSE(Extract({{name, "x"}}));
    EXPECT_NE(Error().find("lies too many folders deep"), std::string::npos) << Error();
    ExpectNothingLeft();
}

TEST_F(ZipExtractTest, CountsEntriesBeforeWritingAny)
{
    ZipExtractLimits limits;
    limits.nMaxEntries = 3;
    // Exactly as many entries as the limit are still accepted; only the fourth goes past it.
    EXPECT_TRUE(Extract({{"a", "1"}, {"b", "2"}, {"c", "3"}}, limits)) << Error();
    // The successful run left the target in place, which would make the next call fail for that
    // reason instead of the entry count.
    fs::remove_all(m_target);
    EXPECT_FALSE(Extract({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, limits));
    EXPECT_EQ(Error(), "The archive " + m_archive + " was not extracted: it holds 4 entries, more than 3.");
    ExpectNothingLeft();
}

// The sizes an archive declares are not believed: the count is of the bytes inflated.
TEST_F(ZipExtractTest, StopsAtTheSizeLimitCountedFromInflatedBytes)
{
    ZipExtractLimits limits;
    limits.nMaxTotalBytes = 100000;
    ZipTestEntry bomb{"bomb.gpx", std::string(300000, '0'), 0100644, 3, 8};
    // By declared sizes the archive would come to 60000 + 10 = 60010 bytes and pass the limit of
    // 100000. The real total is 360000, so only counting the output catches it.
    bomb.declaredSize = 10;
    EXPECT_FALSE(Extract({{"first.gpx", std::string(60000, 'a')}, bomb}, limits));
    EXPECT_EQ(Error(), "The archive " + m_archive +
                           " was not extracted: its entry \"bomb.gpx\" takes the unpacked contents past 100000 bytes.");
    ExpectNothingLeft();

    // The limit is on the whole archive, not on each entry.
    EXPECT_FALSE(Extract({{"a.gpx", std::string(60000, 'a')}, {"b.gpx", std::string(60000, 'b')}}, limits));
    EXPECT_NE(Error().find("\"b.gpx\" takes the unpacked contents past"), std::string::npos) << Error();
    ExpectNothingLeft();
}

TEST_F(ZipExtractTest, AFailedWriteRemovesWhatWasWritten)
{
    // A name longer than any file system takes fails after the first entries were written.
    const std::string tooLong = "sub/" + std::string(300, 'n') + ".gpx";
    EXPECT_FALSE(Extract({{"first.gpx", "<gpx/>"}, {"sub/second.gpx", "<gpx/>"}, {tooLong, "x"}}));
    // rfind with position 0 can match only at the very start, which makes this a prefix test. The
    // reason after the colon is left unchecked.
    EXPECT_EQ(Error().rfind("The entry \"" + tooLong + "\" of the archive " + m_archive + " could not be written: ", 0),
              0u)
        << Error();
    ExpectNothingLeft();
}

TEST_F(ZipExtractTest, ReportsArchivesThatCannotBeRead)
{
    AfxTestWriteFile(m_archive, "this is no archive at all, only some text");
    EXPECT_FALSE(ZipExtractToFolder(Wide(m_archive), Wide(m_target), m_strError));
    EXPECT_EQ(Error().rfind("The archive " + m_archive + " could not be opened: ", 0), 0u) << Error();
    ExpectNothingLeft();

    // A damaged entry: its check sum no longer fits its bytes.
    std::string archive = ZipTestArchive({{"first.gpx", "<gpx/>"}, {"route.gpx", "<gpx>route</gpx>"}});
    // The search includes "</gpx>" because a plain "route" would hit the entry name in the header
    // first. The entry is stored uncompressed, so its text can be found in the archive, and
    // swapping one byte keeps every size and offset valid. first.gpx is intact and comes earlier,
    // yet it must not remain either.
    archive[archive.find("route</gpx>")] = 'R';
    AfxTestWriteFile(m_archive, archive);
    EXPECT_FALSE(ZipExtractToFolder(Wide(m_archive), Wide(m_target), m_strError));
    EXPECT_EQ(Error().rfind("The entry \"route.gpx\" of the archive " + m_archive + " could not be read: ", 0), 0u)
        << Error();
    ExpectNothingLeft();
}

TEST_F(ZipExtractTest, NeverWritesThroughWhatStandsAtTheFolderName)
{
    const std::string elsewhere = m_outer + "/elsewhere";
    fs::create_directory(elsewhere);
    AfxTestWriteFile(m_archive, ZipTestArchive({{"route.gpx", "<gpx/>"}}));
    const std::string expected =
        "The folder " + m_target + " could not be created: a file, folder or link of that name is in the way.";

    // The name is taken in turn by a link to a folder, a file and an empty folder. All three give
    // the same message, and what stood there must stay untouched.
    fs::create_directory_symlink(elsewhere, m_target);
    EXPECT_FALSE(ZipExtractToFolder(Wide(m_archive), Wide(m_target), m_strError));
    EXPECT_EQ(Error(), expected);
    EXPECT_TRUE(fs::is_empty(elsewhere));
    // Removes the link itself, not the folder it points to.
    fs::remove(m_target);

    AfxTestWriteFile(m_target, "a file");
    EXPECT_FALSE(ZipExtractToFolder(Wide(m_archive), Wide(m_target), m_strError));
    EXPECT_EQ(Error(), expected);
    EXPECT_EQ(AfxTestReadFile(m_target), "a file");
    fs::remove(m_target);

    fs::create_directory(m_target);
    EXPECT_FALSE(ZipExtractToFolder(Wide(m_archive), Wide(m_target), m_strError));
    EXPECT_EQ(Error(), expected);
    EXPECT_TRUE(fs::is_empty(m_target));
}

TEST_F(ZipExtractTest, SaysWhichFolderCannotBeCreatedAndWhy)
{
    AfxTestWriteFile(m_archive, ZipTestArchive({{"route.gpx", "<gpx/>"}}));
    // The parent "gone" does not exist, and extraction creates only the last folder of the target
    // path, so the system's own error text ends the message.
    const std::string missing = m_folder + "/gone/trip";
    EXPECT_FALSE(ZipExtractToFolder(Wide(m_archive), Wide(missing), m_strError));
    EXPECT_EQ(Error(), "The folder " + missing + " could not be created: No such file or directory");
}

TEST(ZipFolderFilesTest, ListsRegularFilesInNameOrderWithoutFollowingLinks)
{
    const std::string folder = AfxTestFreshFolder("list");
    const std::string outside = AfxTestFreshFolder("outside");
    AfxTestWriteFile(outside + "/stolen.gpx", "x");
    fs::create_directories(folder + "/b.dir/inner");
    fs::create_directories(folder + "/a.dir");
    AfxTestWriteFile(folder + "/c.gpx", "");
    AfxTestWriteFile(folder + "/B.gpx", "");
    AfxTestWriteFile(folder + "/b.dir/inner/z.loc", "");
    AfxTestWriteFile(folder + "/b.dir/y.txt", "");
    AfxTestWriteFile(folder + "/a.dir/x.gpx", "");
    fs::create_directory_symlink(outside, folder + "/linked");
    fs::create_symlink(outside + "/stolen.gpx", folder + "/alias.gpx");

    std::vector<std::string> files;
    for (const CString& strFile : ZipListFolderFiles(Wide(folder)))
        files.push_back(Narrow(strFile));
    // Names compare by character code, so "B.gpx" comes before "a.dir". A folder's files appear at
    // the folder's place in the order, which puts b.dir's contents between a.dir's and c.gpx.
    // Neither alias.gpx nor anything below linked is listed.
    EXPECT_EQ(files,
              (std::vector<std::string>{folder + "/B.gpx", folder + "/a.dir/x.gpx", folder + "/b.dir/inner/z.loc",
                                        folder + "/b.dir/y.txt", folder + "/c.gpx"}));

    // A link is not followed even when it is the starting folder: outside does hold a file, yet
    // the list is empty.
    EXPECT_TRUE(ZipListFolderFiles(Wide(folder + "/linked")).empty());
    EXPECT_TRUE(ZipIsPlainFolder(Wide(folder)));
    EXPECT_FALSE(ZipIsPlainFolder(Wide(folder + "/linked")));
    EXPECT_FALSE(ZipIsPlainFolder(Wide(folder + "/c.gpx")));
    EXPECT_FALSE(ZipIsPlainFolder(Wide(folder + "/missing")));
}

} // namespace
