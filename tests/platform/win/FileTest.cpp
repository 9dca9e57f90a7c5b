/*
 * Runs the Win32-style file, folder, path and shell-folder calls on real files in a POSIX file
 * system and compares their results, and for many failures the error code, with what Windows
 * callers expect. Test paths are built as UTF-8 strings in the fixture's folder, widened for the
 * call, then checked mostly through std::filesystem or stat, so the calls are not judged by their
 * own answers. The error is per-thread state and has to be read right after the call that failed.
 * TMPDIR, HOME, XDG_DATA_HOME and XDG_CONFIG_HOME must be set, because their values go straight
 * into strings.
 */
#include "afx/afx.h"
#include "common/TestSupport.h"
#include "win/WinFile.h"
#include "win/WinShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Lists one level only, subfolders included. Directory order is unspecified, so a set makes the
// comparison independent of it. A folder that can't be opened throws and fails the test.
std::set<std::string> Names(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The returned temporary lives until the end of the full expression, which is long enough for a
// call's argument, but a pointer into it must not be kept beyond that.
CString Wide(const std::string& path)
{
    return AfxUtf8ToString(path);
}

DWORD LastError()
{
    return GetLastError();
}

// A fresh folder per test under the run's temporary home.
class WinFileTest : public ::testing::Test
{
protected:
    void SetUp() override { m_folder = AfxTestFreshFolder(); }
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

    std::string m_folder;
};

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        // The old value has to be copied before setenv runs, since setenv may invalidate the
        // pointer getenv returned.
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        // A variable that was unset is removed again rather than set to an empty string, because
        // getenv tells the two apart.
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Borrowed, not copied: the name must outlive this object, as a string literal does.
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

TEST_F(WinFileTest, CopyFileHonoursFailIfExistsAndLeavesNoTemporaryFile)
{
    AfxTestWriteFile(Path("src.gpx"), "new contents");
    AfxTestWriteFile(Path("dst.gpx"), "old");
    // The source is aged by two days so that equal times after the copy show the time was carried
    // over, not that both files were written at about the same moment.
    fs::last_write_time(Path("src.gpx"), fs::file_time_type::clock::now() - std::chrono::hours(48));

    EXPECT_FALSE(CopyFileW(Wide(Path("src.gpx")), Wide(Path("dst.gpx")), TRUE));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(AfxTestReadFile(Path("dst.gpx")), "old");

    ASSERT_TRUE(CopyFileW(Wide(Path("src.gpx")), Wide(Path("dst.gpx")), FALSE));
    EXPECT_EQ(AfxTestReadFile(Path("dst.gpx")), "new contents");
    EXPECT_EQ(fs::last_write_time(Path("dst.gpx")), fs::last_write_time(Path("src.gpx")));

    // With no target in the way, the fail-if-exists flag must not stop the copy.
    ASSERT_TRUE(CopyFileW(Wide(Path("src.gpx")), Wide(Path("fresh.gpx")), TRUE));
    EXPECT_EQ(AfxTestReadFile(Path("fresh.gpx")), "new contents");
    // Comparing the whole folder catches a leftover temporary file whatever its name.
    EXPECT_EQ(Names(m_folder), (std::set<std::string>{"src.gpx", "dst.gpx", "fresh.gpx"}));
}

TEST_F(WinFileTest, FailedCopiesCreateNothing)
{
    fs::create_directories(Path("folder"));
    AfxTestWriteFile(Path("src.gpx"), "x");
    const struct Case
    {
        const char* what;
        std::string from;
        std::string to;
        DWORD error;
    } cases[] = {
        {"missing source", Path("missing.gpx"), Path("out1.gpx"), ERROR_FILE_NOT_FOUND},
        {"source is a folder", Path("folder"), Path("out2.gpx"), ERROR_ACCESS_DENIED},
        {"target folder missing", Path("src.gpx"), Path("nowhere/out3.gpx"), ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CopyFileW(Wide(c.from), Wide(c.to), FALSE));
        EXPECT_EQ(LastError(), c.error);
    }
    // Neither an output file nor the missing folder "nowhere" may have appeared.
    EXPECT_EQ(Names(m_folder), (std::set<std::string>{"folder", "src.gpx"}));
}

TEST_F(WinFileTest, ReadOnlyFilesAreNeitherReplacedNorDeleted)
{
    // Root bypasses permission bits, so the refusals below could not be relied on.
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write any file";
    AfxTestWriteFile(Path("src.gpx"), "new");
    AfxTestWriteFile(Path("locked.gpx"), "keep");
    ASSERT_TRUE(SetFileAttributesW(Wide(Path("locked.gpx")), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesW(Wide(Path("locked.gpx"))) & FILE_ATTRIBUTE_READONLY);

    // POSIX rename and unlink look at the folder's permissions, not the file's, so a plain rename
    // or unlink would succeed here. The read-only refusal has to come from the calls themselves.
    EXPECT_FALSE(CopyFileW(Wide(Path("src.gpx")), Wide(Path("locked.gpx")), FALSE));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(MoveFileExW(Wide(Path("src.gpx")), Wide(Path("locked.gpx")), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(DeleteFileW(Wide(Path("locked.gpx"))));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(AfxTestReadFile(Path("locked.gpx")), "keep");

    // Once the attribute is cleared the same delete works, which shows that the attribute alone
    // caused the refusal.
    ASSERT_TRUE(SetFileAttributesW(Wide(Path("locked.gpx")), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributesW(Wide(Path("locked.gpx"))) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFileW(Wide(Path("locked.gpx"))));
    EXPECT_FALSE(fs::exists(Path("locked.gpx")));
}

TEST_F(WinFileTest, MoveFileReplacesOnlyWhenAsked)
{
    AfxTestWriteFile(Path("a.gpx"), "a");
    AfxTestWriteFile(Path("b.gpx"), "b");

    // A bare POSIX rename would silently overwrite b.gpx; without the replace flag both files must
    // keep their contents.
    EXPECT_FALSE(MoveFileW(Wide(Path("a.gpx")), Wide(Path("b.gpx"))));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(AfxTestReadFile(Path("a.gpx")), "a");
    EXPECT_EQ(AfxTestReadFile(Path("b.gpx")), "b");

    ASSERT_TRUE(MoveFileExW(Wide(Path("a.gpx")), Wide(Path("b.gpx")), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(fs::exists(Path("a.gpx")));
    EXPECT_EQ(AfxTestReadFile(Path("b.gpx")), "a");

    fs::create_directories(Path("dir"));
    // The replace flag covers files only: a folder as target is refused, even an empty one.
    EXPECT_FALSE(MoveFileExW(Wide(Path("b.gpx")), Wide(Path("dir")), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(fs::is_directory(Path("dir")));
}

TEST_F(WinFileTest, MoveFileCrossesFileSystemsByCopy)
{
    struct stat here;
    struct stat shm;
    // Differing device numbers prove the two folders lie on separate file systems, where rename
    // can't work and the copying path is needed.
    if (stat(m_folder.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system";
    // The process id keeps runs side by side apart. The file lies outside the fixture's folder, so
    // the test removes it itself.
    std::string far = "/dev/shm/quorvel-move-" + std::to_string(getpid());
    AfxTestWriteFile(Path("a.gpx"), "across");

    // Flags of 0 don't allow a copy, so the move fails and leaves a.gpx in place for MoveFileW,
    // which does fall back to copying.
    EXPECT_FALSE(MoveFileExW(Wide(Path("a.gpx")), Wide(far), 0));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    ASSERT_TRUE(MoveFileW(Wide(Path("a.gpx")), Wide(far)));
    EXPECT_FALSE(fs::exists(Path("a.gpx")));
    EXPECT_EQ(AfxTestReadFile(far), "across");
    fs::remove(far);
}

TEST_F(WinFileTest, AttributesOfEntries)
{
    fs::create_directories(Path("dir"));
    AfxTestWriteFile(Path("plain.gpx"), "x");
    AfxTestWriteFile(Path(".hidden"), "x");
    struct Case
    {
        std::string path;
        DWORD attributes;
        DWORD error;
    } cases[] = {
        {Path("dir"), FILE_ATTRIBUTE_DIRECTORY, 0},
        {Path("plain.gpx"), FILE_ATTRIBUTE_ARCHIVE, 0},
        {Path(".hidden"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN, 0},
        {Path("missing.gpx"), INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {Path("missing/a.gpx"), INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A successful call need not reset the error, so it is cleared first; otherwise a row
        // expecting 0 could see an earlier failure's code.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(Wide(c.path)), c.attributes);
        EXPECT_EQ(LastError(), c.error);
    }
}

TEST_F(WinFileTest, FoldersAreMadeAndRemovedWithWindowsErrors)
{
    EXPECT_TRUE(CreateDirectoryW(Wide(Path("maps")), nullptr));
    EXPECT_FALSE(CreateDirectoryW(Wide(Path("maps")), nullptr));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // Only the last part of a path is created, so the missing parent "a" is an error.
    EXPECT_FALSE(CreateDirectoryW(Wide(Path("a/b")), nullptr));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // The file makes the folder non-empty, so the folder can be removed only after the file is
    // deleted.
    AfxTestWriteFile(Path("maps/tile.png"), "x");
    EXPECT_FALSE(RemoveDirectoryW(Wide(Path("maps"))));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
    EXPECT_FALSE(DeleteFileW(Wide(Path("maps"))));
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(DeleteFileW(Wide(Path("maps/tile.png"))));
    EXPECT_TRUE(RemoveDirectoryW(Wide(Path("maps"))));
    EXPECT_FALSE(fs::exists(Path("maps")));
}

TEST_F(WinFileTest, FullPathResolvesWithoutChangingTheCurrentFolder)
{
    const std::string cwd = fs::current_path().string();
    TCHAR buffer[MAX_PATH];
    LPTSTR filePart = nullptr;
    // The test creates no "sub" folder: "sub/.." is folded away as text. The returned length
    // leaves out the terminator.
    DWORD length = GetFullPathNameW(u"sub/../track.gpx", MAX_PATH, buffer, &filePart);

    // At the root, joining would give "//track.gpx", hence the separate case.
    CString expected = Wide(cwd == "/" ? "/track.gpx" : cwd + "/track.gpx");
    EXPECT_EQ(length, static_cast<DWORD>(expected.GetLength()));
    EXPECT_EQ(CString(buffer), expected);
    ASSERT_NE(filePart, nullptr);
    EXPECT_EQ(CString(filePart), CString(u"track.gpx"));
    EXPECT_EQ(fs::current_path().string(), cwd);

    EXPECT_EQ(GetFullPathNameW(u"/a/./b/../c", MAX_PATH, buffer, nullptr), 4u);
    EXPECT_EQ(CString(buffer), CString(u"/a/c"));

    TCHAR tiny[3] = {u'#', u'#', u'#'};
    // "/a/c" needs 4 characters plus a terminator, so a buffer of 3 gets back the required size,
    // 5, and stays untouched.
    EXPECT_EQ(GetFullPathNameW(u"/a/c", 3, tiny, nullptr), 5u);
    EXPECT_EQ(tiny[0], u'#');

    EXPECT_EQ(GetCurrentDirectoryW(MAX_PATH, buffer), static_cast<DWORD>(Wide(cwd).GetLength()));
    EXPECT_EQ(CString(buffer), Wide(cwd));
}

TEST_F(WinFileTest, StatReportsKindAndSize)
{
    AfxTestWriteFile(Path("ten.gpx"), "0123456789");
    AfxStatBuf st{};
    ASSERT_EQ(AfxStat(Wide(Path("ten.gpx")), &st), 0);
    EXPECT_EQ(st.size, 10);
    EXPECT_EQ(st.mode & AFX_S_IFMT, AFX_S_IFREG);
    ASSERT_EQ(AfxStat(Wide(m_folder), &st), 0);
    EXPECT_EQ(st.mode & AFX_S_IFMT, AFX_S_IFDIR);
    EXPECT_EQ(AfxStat(Wide(Path("none")), &st), -1);
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(WinFileTest, TemporaryFolderIsPrivate)
{
    TCHAR buffer[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, buffer);
    ASSERT_GT(length, 0u);
    CString folder(buffer);
    EXPECT_EQ(folder, Wide(std::string(std::getenv("TMPDIR")) + "/quorvel-" + std::to_string(getuid()) + "/"));
    struct stat st;
    ASSERT_EQ(lstat(AfxStringToUtf8(folder).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    TCHAR tiny[4];
    // A buffer that is too small returns the size needed with the terminator, one more than the
    // length returned on success.
    EXPECT_EQ(GetTempPathW(4, tiny), length + 1);
}

TEST_F(WinFileTest, TemporaryFolderRefusesAPlantedLinkAndTightensItsMode)
{
    const std::string base = Path("tmp");
    const std::string elsewhere = Path("elsewhere");
    const std::string shared = base + "/quorvel-" + std::to_string(getuid());
    fs::create_directories(base);
    fs::create_directories(elsewhere);
    // Holds until the test ends, and is undone even when an ASSERT returns early.
    ScopedEnv tmpdir("TMPDIR", base);
    TCHAR buffer[MAX_PATH];

    fs::create_directory_symlink(elsewhere, shared);
    EXPECT_EQ(GetTempPathW(MAX_PATH, buffer), 0u);
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

    fs::remove(shared);
    fs::create_directory(shared);
    // chmod is not subject to the umask, so the folder really starts out open to everyone. The
    // call must accept it but narrow it to its owner.
    chmod(shared.c_str(), 0777);
    EXPECT_GT(GetTempPathW(MAX_PATH, buffer), 0u);
    struct stat st;
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WinFileTest, TemporaryFileNamesAreNewFilesEveryTime)
{
    TCHAR first[MAX_PATH];
    TCHAR second[MAX_PATH];
    CString folder = Wide(m_folder);
    // A number of 0 asks the call to pick one, create the file and return the number used.
    UINT a = GetTempFileNameW(folder, u"quorvel", 0, first);
    UINT b = GetTempFileNameW(folder, u"quorvel", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(CString(first), CString(second));
    for (LPCTSTR name : {static_cast<LPCTSTR>(first), static_cast<LPCTSTR>(second)}) {
        CString path(name);
        SCOPED_TRACE(AfxStringToUtf8(path));
        // Only three characters of the prefix are kept: "quorvel" gives "/quo", the 4 characters
        // after the folder.
        EXPECT_EQ(path.Left(folder.GetLength() + 4), folder + u"/quo");
        EXPECT_EQ(path.Right(4), CString(u".tmp"));
        struct stat st;
        ASSERT_EQ(stat(AfxStringToUtf8(path).c_str(), &st), 0);
        EXPECT_EQ(st.st_size, 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }

    // A number that names an existing file is refused, not reused.
    TCHAR again[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(folder, u"quorvel", a, again), 0u);
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(GetTempFileNameW(Wide(Path("missing")), u"q", 0, again), 0u);
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(WinFileTest, SpecialFoldersFollowTheXdgFolders)
{
    TCHAR buffer[MAX_PATH];
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    EXPECT_EQ(CString(buffer), Wide(std::getenv("XDG_DATA_HOME")));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    EXPECT_EQ(CString(buffer), Wide(std::getenv("XDG_CONFIG_HOME")));

    std::string exe = AfxTestExecutablePath();
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    // Program files maps to the executable's own folder: "/opt/x/app" would give "/opt/x".
    EXPECT_EQ(CString(buffer), Wide(exe.substr(0, exe.find_last_of('/'))));
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x7F, nullptr, SHGFP_TYPE_CURRENT, buffer), E_INVALIDARG);
}

TEST_F(WinFileTest, DocumentsFolderComesFromUserDirs)
{
    const std::string home = std::getenv("HOME");
    const std::string dirs = std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
    TCHAR buffer[MAX_PATH];

    // With neither a user-dirs file nor the folder present, the default path is still filled in,
    // and S_FALSE reports that it doesn't exist.
    fs::remove(dirs);
    fs::remove_all(home + "/Documents");
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, buffer), S_FALSE);
    EXPECT_EQ(CString(buffer), Wide(home + "/Documents"));

    // On disk the value reads "$HOME/My \"Papers\"". The parser has to skip the comment and the
    // desktop entry, expand $HOME and unescape the inner quotes.
    AfxTestWriteFile(dirs, "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\"\"\n");
    // The create flag makes the missing folder, so the result is S_OK rather than S_FALSE.
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer), S_OK);
    EXPECT_EQ(CString(buffer), Wide(home + "/My \"Papers\""));
    EXPECT_TRUE(fs::is_directory(home + "/My \"Papers\""));
    // The configuration folder is not the fixture's own, so the file would otherwise affect later
    // lookups.
    fs::remove(dirs);
}

TEST_F(WinFileTest, ModuleFileNameIsTheExecutable)
{
    CString exe = Wide(AfxTestExecutablePath());
    TCHAR buffer[MAX_PATH];
    ASSERT_EQ(GetModuleFileNameW(nullptr, buffer, MAX_PATH), static_cast<DWORD>(exe.GetLength()));
    EXPECT_EQ(CString(buffer), exe);

    TCHAR shortBuffer[5];
    // Truncation is signalled by returning the full buffer size, 5: four characters of the path
    // plus the terminator.
    EXPECT_EQ(GetModuleFileNameW(nullptr, shortBuffer, 5), 5u);
    EXPECT_EQ(LastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(CString(shortBuffer), exe.Left(4));
}

} // namespace
