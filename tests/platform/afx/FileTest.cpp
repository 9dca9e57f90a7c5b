/*
 * Exercises file access through CFile, CStdioFile and CFileFind on a real POSIX file system. Tests
 * prepare and inspect files with helpers that go around the classes under test, so a fault in
 * reading cannot hide one in writing. Failures arrive in two ways: Open, GetStatus and the finder
 * return false, with details in a passed CFileException or in GetLastError, while the opening
 * constructor, Write and Remove throw a CFileException pointer that the catcher has to Delete.
 * Text checks expect Windows-1252 bytes in text mode and UTF-16 in binary mode.
 */
#include "afx/AfxFile.h"
#include "afx/afx.h"
#include "common/TestSupport.h"
#include "common/Utf8Text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A fresh folder per test under the run's temporary home.
class FileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_folder = AfxTestFreshFolder("afx-"); }
    // The UTF-8 form for POSIX and std::filesystem calls; Path converts the same string for the
    // CFile side, so both name one file. Both need m_folder, which is empty until SetUp has run.
    std::string Native(const std::string& name) const { return m_folder + "/" + name; }
    CString Path(const std::string& name) const { return AfxUtf8ToString(Native(name)); }

    std::string m_folder;
};

TEST_F(FileTest, WriteReadSeekAndLengthRoundTrip)
{
    CFile file;
    ASSERT_TRUE(file.Open(Path("data.bin"), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary));
    EXPECT_NE(file.m_hFile, CFile::hFileNull);
    // Six and five bytes move both length and position to 11, which the offsets below build on.
    file.Write("hello ", 6);
    file.Write("world", 5);
    EXPECT_EQ(file.GetLength(), 11u);
    EXPECT_EQ(file.GetPosition(), 11u);

    file.SeekToBegin();
    char buffer[32] = {};
    // Asking for 32 bytes with 11 left is a short read, not an error; the next read reports the
    // end with 0.
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 11u);
    EXPECT_EQ(std::string(buffer, 11), "hello world");
    EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 0u);

    // Seek returns the new absolute position: 11 - 5 = 6. Reading "wor" moves on to 9, and two
    // back from there is 7.
    EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
    EXPECT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), "wor");
    EXPECT_EQ(file.Seek(-2, CFile::current), 7u);

    // The position is 7 here, beyond the new end, and has to come back to 5. Only then does the
    // "!" land directly after "hello" instead of leaving a gap.
    file.SetLength(5);
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(file.GetPosition(), 5u);
    file.Write("!", 1);
    file.Close();
    // Close puts the handle back to hFileNull, and the same object is opened twice more below.
    EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    EXPECT_EQ(AfxTestReadFile(Native("data.bin")), "hello!");

    // modeNoTruncate makes modeCreate keep an existing file, so the six bytes of "hello!" are
    // still there to append to.
    ASSERT_TRUE(file.Open(Path("data.bin"), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(file.SeekToEnd(), 6u);
    file.Write("?", 1);
    file.Close();
    EXPECT_EQ(AfxTestReadFile(Native("data.bin")), "hello!?");

    // Without modeNoTruncate the same modeCreate empties the existing file on opening.
    ASSERT_TRUE(file.Open(Path("data.bin"), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(file.GetLength(), 0u);
}

TEST_F(FileTest, NamesOfAnOpenFile)
{
    // Two dots in the name show that the title loses only the last extension.
    AfxTestWriteFile(Native("track.v1.gpx"), "x");
    fs::create_directories(Native("sub"));
    // The path goes through "sub/..", yet GetFilePath is expected to give it with that detour
    // resolved.
    CFile file(Path("sub/../track.v1.gpx"), CFile::modeRead | CFile::shareDenyWrite);
    EXPECT_EQ(U8(file.GetFilePath()), Native("track.v1.gpx"));
    EXPECT_EQ(U8(file.GetFileName()), "track.v1.gpx");
    EXPECT_EQ(U8(file.GetFileTitle()), "track.v1");
}

TEST_F(FileTest, OpenFailuresFillTheException)
{
    fs::create_directories(Native("folder"));
    // Each row fails for one reason and names both the portable cause and the Windows error code
    // expected for it. The missing folder row uses modeCreate, so the absent file itself is no
    // obstacle and only its parent can fail the call.
    const struct Case
    {
        const char* what;
        std::string name;
        UINT flags;
        int cause;
        LONG osError;
    } cases[] = {
        {"missing file", "missing.gpx", CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND},
        {"missing folder", "nowhere/a.gpx", CFile::modeCreate | CFile::modeWrite, CFileException::badPath,
         ERROR_PATH_NOT_FOUND},
        {"a folder", "folder", CFile::modeRead, CFileException::accessDenied, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(Path(c.name), c.flags, &error));
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_lOsError, c.osError);
        EXPECT_EQ(error.m_strFileName, Path(c.name));
        // The code is also left as the last error, and it is read here only after the exception
        // has been compared.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.osError));
        EXPECT_EQ(file.m_hFile, CFile::hFileNull);
    }
}

// A device or a pipe read as a file would never end or never start; the refusal says why.
TEST_F(FileTest, ADeviceOrAPipeIsNotARegularFile)
{
    // The name is a link, so the refusal has to judge what the link leads to, while the message
    // still gives the name that was asked for.
    fs::create_symlink("/dev/zero", Native("zero.gpx"));
    ASSERT_EQ(::mkfifo(Native("pipe.gpx").c_str(), 0600), 0);
    for (const char* name : {"zero.gpx", "pipe.gpx"}) {
        SCOPED_TRACE(name);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(Path(name), CFile::modeRead | CFile::shareDenyWrite | CFile::typeBinary, &error));
        TCHAR szMessage[512] = {};
        ASSERT_TRUE(error.GetErrorMessage(szMessage, 512));
        EXPECT_EQ(U8(szMessage), Native(name) + " is not a regular file.");
    }
}

TEST_F(FileTest, FolderWithoutPermissionIsAccessDenied)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root passes every permission check";
    fs::create_directories(Native("closed"));
    AfxTestWriteFile(Native("closed/a.gpx"), "x");
    // Mode 0 on the folder takes away the right to look up names in it, so the file cannot be
    // reached although its own mode is unchanged.
    chmod(Native("closed").c_str(), 0);

    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(Path("closed/a.gpx"), CFile::modeRead | CFile::shareDenyNone, &error));
    // Without these rights the folder could be neither listed nor emptied, so they return right
    // after the attempt, before any check.
    chmod(Native("closed").c_str(), 0700);
    EXPECT_EQ(error.m_cause, CFileException::accessDenied);
    EXPECT_EQ(error.m_lOsError, ERROR_ACCESS_DENIED);
}

TEST_F(FileTest, ThrowingConstructorAndWriteErrorsThrowFileExceptions)
{
    // ADD_FAILURE is reached only if the constructor returns; without it a missing exception would
    // go unnoticed.
    try {
        CFile file(Path("missing.gpx"), CFile::modeRead);
        ADD_FAILURE() << "opened a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_strFileName, Path("missing.gpx"));
        e->Delete();
    }

    AfxTestWriteFile(Native("read.gpx"), "abc");
    CFile file(Path("read.gpx"), CFile::modeRead);
    try {
        // Opening succeeded, so the error comes from the write itself; the exception still carries
        // the path the file was opened with.
        file.Write("x", 1);
        ADD_FAILURE() << "wrote into a file opened for reading";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::accessDenied);
        EXPECT_EQ(e->m_strFileName, Path("read.gpx"));
        e->Delete();
    }
    EXPECT_EQ(AfxTestReadFile(Native("read.gpx")), "abc");
}

TEST_F(FileTest, SharingModesLockAgainstEachOther)
{
    AfxTestWriteFile(Native("shared.gpx"), "contents");
    CFile holder;
    // This lock stays until holder.Close() below, and the refusals in between depend on it.
    ASSERT_TRUE(holder.Open(Path("shared.gpx"), CFile::modeRead | CFile::shareExclusive));

    CFile other;
    CFileException error;
    EXPECT_FALSE(other.Open(Path("shared.gpx"), CFile::modeRead | CFile::shareDenyWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(error.m_lOsError, ERROR_SHARING_VIOLATION);
    // A refused opener must not have emptied the file on its way in.
    EXPECT_FALSE(other.Open(Path("shared.gpx"), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &error));
    EXPECT_EQ(AfxTestReadFile(Native("shared.gpx")), "contents");
    // Sharing is advisory: an opener that denies nothing asks for no lock.
    EXPECT_TRUE(other.Open(Path("shared.gpx"), CFile::modeRead | CFile::shareDenyNone));
    other.Close();

    holder.Close();
    // With the exclusive holder gone, two readers that each deny only writing can have the file
    // open together; other is still open when reader joins it.
    EXPECT_TRUE(other.Open(Path("shared.gpx"), CFile::modeRead | CFile::shareDenyWrite));
    CFile reader;
    EXPECT_TRUE(reader.Open(Path("shared.gpx"), CFile::modeRead | CFile::shareDenyWrite));
}

TEST_F(FileTest, StatusOfFilesAndFolders)
{
    AfxTestWriteFile(Native("ten.gpx"), "0123456789");
    // The first entry is the access time, the second the modification time. Whole seconds keep the
    // later comparison exact.
    struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Native("ten.gpx").c_str(), times, 0), 0);

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Path("ten.gpx"), status));
    EXPECT_EQ(status.m_size, 10u);
    EXPECT_EQ(status.m_mtime.GetTime(), 1577836800);
    // A plain file must have exactly this attribute, whereas the folder below is tested for the
    // directory bit alone and may carry others.
    EXPECT_EQ(status.m_attribute, CFile::archive);
    EXPECT_EQ(CString(status.m_szFullName), Path("ten.gpx"));

    ASSERT_TRUE(CFile::GetStatus(AfxUtf8ToString(m_folder), status));
    EXPECT_TRUE(status.m_attribute & CFile::directory);
    EXPECT_FALSE(CFile::GetStatus(Path("missing.gpx"), status));

    CFile file(Path("ten.gpx"), CFile::modeRead);
    CFileStatus open;
    // The member GetStatus asks about the open file and has to agree with the static one that
    // takes a path.
    ASSERT_TRUE(file.GetStatus(open));
    EXPECT_EQ(open.m_size, 10u);
    EXPECT_EQ(open.m_mtime.GetTime(), 1577836800);
}

TEST_F(FileTest, RemoveAndRenameThrowOnFailure)
{
    AfxTestWriteFile(Native("old.gpx"), "x");
    CFile::Rename(Path("old.gpx"), Path("new.gpx"));
    EXPECT_FALSE(fs::exists(Native("old.gpx")));
    EXPECT_EQ(AfxTestReadFile(Native("new.gpx")), "x");
    CFile::Remove(Path("new.gpx"));
    EXPECT_FALSE(fs::exists(Native("new.gpx")));

    try {
        // The name was removed just above, so this second removal has nothing to find and must
        // throw.
        CFile::Remove(Path("new.gpx"));
        ADD_FAILURE() << "removed a missing file";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
        EXPECT_EQ(e->m_lOsError, ERROR_FILE_NOT_FOUND);
        e->Delete();
    }
}

TEST_F(FileTest, ReadStringSplitsLinesAndDecodesWindows1252)
{
    // In Windows-1252 the byte E9 is é and 80 is the euro sign. The data mixes both line endings,
    // has a blank line and ends without a terminator. The escape \x80 stops at "u" because that is
    // no hex digit; a following "e" would be swallowed by it.
    AfxTestWriteFile(Native("lines.txt"), "caf\xE9\r\n\x80uro\n\r\nlast");
    CStdioFile file;
    ASSERT_TRUE(file.Open(Path("lines.txt"), CFile::modeRead | CFile::typeText));

    std::vector<std::string> lines;
    CString line;
    // The end is told by the return value, not by an empty string, so the blank third line does
    // not stop the loop.
    while (file.ReadString(line))
        lines.push_back(U8(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"caf\xC3\xA9", "\xE2\x82\xACuro", "", "last"}));
    EXPECT_FALSE(file.ReadString(line));
    EXPECT_TRUE(line.IsEmpty());
}

TEST_F(FileTest, ReadStringKeepsThePositionOfTheFile)
{
    AfxTestWriteFile(Native("mixed.txt"), "head\r\nRAW\nrest\n");
    CStdioFile file(Path("mixed.txt"), CFile::modeReadWrite);
    CString line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(U8(line), "head");
    // Four letters and "\r\n" make 6: the position counts the bytes consumed, with the line ending
    // that ReadString leaves out of the text.
    EXPECT_EQ(file.GetPosition(), 6u);

    char raw[4] = {};
    // Read goes on at offset 6 and takes "RAW\n", so the Write after it starts at 10 and replaces
    // "rest", leaving the final newline in place.
    EXPECT_EQ(file.Read(raw, 4), 4u);
    EXPECT_EQ(std::string(raw, 4), "RAW\n");
    file.Write("REST", 4);
    file.SeekToBegin();
    std::vector<std::string> lines;
    while (file.ReadString(line))
        lines.push_back(U8(line));
    EXPECT_EQ(lines, (std::vector<std::string>{"head", "RAW", "REST"}));
}

TEST_F(FileTest, WriteStringInTextAndBinaryMode)
{
    {
        CStdioFile text(Path("text.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeText);
        // The inner block ends the object's life, so the file is closed before its bytes are
        // compared. In text mode each character becomes one byte here, and "\n" gets no "\r"
        // added.
        text.WriteString(u"caf\u00e9 \u20ac\n");
    }
    EXPECT_EQ(AfxTestReadFile(Native("text.txt")), "caf\xE9 \x80\n");

    {
        CStdioFile binary(Path("wide.txt"), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        binary.WriteString(u"a\r\n\u20ac");
    }
    // Four UTF-16 units, low byte first, make 8 bytes. The length has to be given, since the
    // string would otherwise end at the first zero byte.
    EXPECT_EQ(AfxTestReadFile(Native("wide.txt")), std::string("a\0\r\0\n\0\xAC\x20", 8));
    CStdioFile binary(Path("wide.txt"), CFile::modeRead | CFile::typeBinary);
    CString line;
    ASSERT_TRUE(binary.ReadString(line));
    // Binary mode drops only the "\n" and keeps the "\r" as part of the line, unlike text mode.
    EXPECT_EQ(line, CString(u"a\r"));
    ASSERT_TRUE(binary.ReadString(line));
    EXPECT_EQ(line, CString(u"\u20ac"));
    EXPECT_FALSE(binary.ReadString(line));
}

// One match of a search. Comparing whole vectors of these checks order and flags together with the
// names.
struct Found
{
    std::string name;
    bool directory;
    bool dots;
    bool hidden;

    friend bool operator==(const Found& a, const Found& b)
    {
        return a.name == b.name && a.directory == b.directory && a.dots == b.dots && a.hidden == b.hidden;
    }
};

// GoogleTest finds this overload through the argument's namespace and uses it to print entries
// when a comparison fails.
void PrintTo(const Found& f, std::ostream* os)
{
    *os << f.name << (f.directory ? " dir" : "") << (f.dots ? " dots" : "") << (f.hidden ? " hidden" : "");
}

std::vector<Found> FindAll(const CString& pattern)
{
    std::vector<Found> found;
    CFileFind finder;
    BOOL more = finder.FindFile(pattern);
    while (more) {
        // FindFile only tells whether there is a match; FindNextFile makes an entry current and
        // returns whether another follows. The entry is therefore stored even when the call
        // returns FALSE: a single match gives TRUE, then FALSE, and one element.
        more = finder.FindNextFile();
        found.push_back({U8(finder.GetFileName()), finder.IsDirectory() != FALSE, finder.IsDots() != FALSE,
                         finder.IsHidden() != FALSE});
    }
    return found;
}

TEST_F(FileTest, FindFileMatchesPatternsLikeWindows)
{
    for (const char* name : {"a.gpx", "B.GPX", "c.txt", ".hidden.gpx", "readme"})
        AfxTestWriteFile(Native(name), "1234");
    fs::create_directories(Native("sub"));

    // Matching ignores case, but the order follows character codes: "." before "B" before "a". A
    // leading dot makes a name hidden.
    EXPECT_EQ(FindAll(Path("*.gpx")), (std::vector<Found>{
                                          {".hidden.gpx", false, false, true},
                                          {"B.GPX", false, false, false},
                                          {"a.gpx", false, false, false},
                                      }));
    EXPECT_EQ(FindAll(Path("?.txt")), (std::vector<Found>{{"c.txt", false, false, false}}));
    // As on Windows, ".*" also matches a name with no dot at all, and so "*.*" below finds
    // everything, "." and ".." included.
    EXPECT_EQ(FindAll(Path("readme.*")), (std::vector<Found>{{"readme", false, false, false}}));
    EXPECT_EQ(FindAll(Path("*.*")), (std::vector<Found>{
                                        {".", true, true, false},
                                        {"..", true, true, false},
                                        {".hidden.gpx", false, false, true},
                                        {"B.GPX", false, false, false},
                                        {"a.gpx", false, false, false},
                                        {"c.txt", false, false, false},
                                        {"readme", false, false, false},
                                        {"sub", true, false, false},
                                    }));
    // A name without wildcards finds the folder itself, not what is in it.
    EXPECT_EQ(FindAll(Path("sub")), (std::vector<Found>{{"sub", true, false, false}}));
}

TEST_F(FileTest, FindFileGivesPathsSizesAndTimes)
{
    AfxTestWriteFile(Native("track.gpx"), "0123456789");
    struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Native("track.gpx").c_str(), times, 0), 0);

    CFileFind finder;
    ASSERT_TRUE(finder.FindFile(Path("*.gpx")));
    // FALSE means that no further match follows; the entry is current all the same, and the
    // getters below read it.
    EXPECT_FALSE(finder.FindNextFile());
    EXPECT_EQ(finder.GetFilePath(), Path("track.gpx"));
    EXPECT_EQ(U8(finder.GetFileTitle()), "track");
    EXPECT_EQ(U8(finder.GetRoot()), m_folder);
    EXPECT_EQ(finder.GetLength(), 10u);
    // Between 1601 and 1970 lie 11644473600 seconds: 1577836800 + 11644473600 = 13222310400, times
    // 10000000 gives the expected value.
    FILETIME written{};
    ASSERT_TRUE(finder.GetLastWriteTime(&written));
    // 2020-01-01 00:00 UTC in 100 ns since 1601.
    EXPECT_EQ((static_cast<ULONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime, 132223104000000000ull);

    // The same finder is used again. An existing folder without a match and a missing folder both
    // return false and differ only in the last error.
    EXPECT_FALSE(finder.FindFile(Path("*.loc")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(finder.FindFile(Path("missing/*.*")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

} // namespace
