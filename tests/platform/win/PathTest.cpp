/*
 * Checks the shell-style path functions on texts with slashes and backslashes, mostly through one
 * table of named cases. Functions that write get a MAX_PATH buffer from InPlace or Into, which
 * turn the outcome and the text left behind into one string, so a single comparison covers both.
 * Guard characters behind the buffer catch writes past its end. Two further tests cover relative
 * paths, and existing and missing files on disk.
 */
#include "afx/afx.h"
#include "common/TestSupport.h"
#include "win/WinFile.h"
#include "win/WinPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include <sys/stat.h>

namespace {

// A MAX_PATH buffer followed by a guard that no call may touch.
struct PathBuffer
{
    static constexpr TCHAR kGuard = u'#';
    TCHAR data[MAX_PATH + 16];

    // The text and its terminator must fit the array. The longest inputs here have MAX_PATH - 1
    // characters, so their terminator takes the last element before the guard.
    explicit PathBuffer(std::u16string_view text)
    {
        std::fill(std::begin(data), std::end(data), kGuard);
        std::copy(text.begin(), text.end(), data);
        data[text.size()] = 0;
    }
    // Looks at the 16 elements from index MAX_PATH on. Elements before that may hold anything, as
    // the callee owns all of them.
    bool GuardIntact() const
    {
        return std::all_of(data + MAX_PATH, std::end(data), [](TCHAR c) { return c == kGuard; });
    }
};

// The buffer's text after the call, marked with "!" in front when the call failed.
CString InPlace(std::u16string_view input, const std::function<bool(LPTSTR)>& call)
{
    PathBuffer buffer(input);
    bool ok = call(buffer.data);
    EXPECT_TRUE(buffer.GuardIntact());
    // The text is kept on failure too, so a case can demand that a failed call left its input
    // alone: "!/" means it failed with "/" still in the buffer.
    return ok ? CString(buffer.data) : CString(u"!") + buffer.data;
}

// For functions that write their result to a separate output. The buffer starts empty, so a
// failure that writes nothing gives just "!".
CString Into(const std::function<bool(LPTSTR)>& call)
{
    return InPlace(u"", call);
}

// The length counts the leading slash, so Long(250) is a slash and 249 letters. It must be at
// least 1, since length - 1 would wrap around at 0.
std::u16string Long(size_t length)
{
    return u"/" + std::u16string(length - 1, u'x');
}

struct PathCase
{
    const char* call;
    // Holding the call as a function delays it until the test's loop, where SCOPED_TRACE can name
    // the case if the guard check inside InPlace fails.
    std::function<CString()> run;
    std::u16string expected;
};

// The overflow cases sit just past the limit of 259 characters plus terminator: 250 characters, a
// separator and 10 more make 261, and swapping ".a" for ".gpx" turns 259 into 261. "Combine
// overflow" skips the slash of its second part, because an absolute file would replace the folder
// and then fit.
const PathCase kPathCases[] = {
    {"RemoveFileSpec file", [] { return InPlace(u"/home/u/a.gpx", PathRemoveFileSpecW); }, u"/home/u"},
    {"RemoveFileSpec keeps the root", [] { return InPlace(u"/a.gpx", PathRemoveFileSpecW); }, u"/"},
    {"RemoveFileSpec of the root fails", [] { return InPlace(u"/", PathRemoveFileSpecW); }, u"!/"},
    {"RemoveFileSpec backslash", [] { return InPlace(u"photos\\a.jpg", PathRemoveFileSpecW); }, u"photos"},
    {"RemoveFileSpec bare name", [] { return InPlace(u"a.gpx", PathRemoveFileSpecW); }, u""},
    {"RemoveFileSpec trailing slash", [] { return InPlace(u"/home/u/", PathRemoveFileSpecW); }, u"/home/u"},

    {"FindExtension", [] { return CString(PathFindExtensionW(u"/a/track.GPX")); }, u".GPX"},
    {"FindExtension last dot", [] { return CString(PathFindExtensionW(u"/a/b.tar.gz")); }, u".gz"},
    {"FindExtension ignores a dotted folder", [] { return CString(PathFindExtensionW(u"/a/b.c/file")); }, u""},
    {"FindExtension ignores a dotted Windows folder", [] { return CString(PathFindExtensionW(u"x\\a.b\\file")); }, u""},
    {"FindExtension stops at a blank", [] { return CString(PathFindExtensionW(u"/a/b.c d")); }, u""},
    {"FindExtension of a dot name", [] { return CString(PathFindExtensionW(u"/a/.profile")); }, u".profile"},

    {"FindFileName", [] { return CString(PathFindFileNameW(u"/a/b/c.txt")); }, u"c.txt"},
    {"FindFileName backslash", [] { return CString(PathFindFileNameW(u"photos\\a.jpg")); }, u"a.jpg"},
    {"FindFileName trailing slash", [] { return CString(PathFindFileNameW(u"/a/b/")); }, u"b/"},
    {"FindFileName bare name", [] { return CString(PathFindFileNameW(u"name")); }, u"name"},

    {"RemoveExtension",
     [] {
         // The wrapper answers true whatever happens, so the text appears without a mark and the
         // case judges the text alone.
         return InPlace(u"/a/b.tar.gz", [](LPTSTR p) {
             PathRemoveExtensionW(p);
             return true;
         });
     },
     u"/a/b.tar"},
    {"RemoveExtension none",
     [] {
         // The dot belongs to the folder "a.b", so the name "c" has no extension to remove.
         return InPlace(u"/a.b/c", [](LPTSTR p) {
             PathRemoveExtensionW(p);
             return true;
         });
     },
     u"/a.b/c"},
    {"RenameExtension", [] { return InPlace(u"/a/b.txt", [](LPTSTR p) { return PathRenameExtensionW(p, u".gpx"); }); },
     u"/a/b.gpx"},
    {"RenameExtension adds one",
     [] { return InPlace(u"/a/b", [](LPTSTR p) { return PathRenameExtensionW(p, u".gpx"); }); }, u"/a/b.gpx"},

    {"Append", [] { return InPlace(u"/a", [](LPTSTR p) { return PathAppendW(p, u"b"); }); }, u"/a/b"},
    {"Append one separator", [] { return InPlace(u"/a/", [](LPTSTR p) { return PathAppendW(p, u"/b"); }); }, u"/a/b"},
    {"Append resolves dots", [] { return InPlace(u"/a/b", [](LPTSTR p) { return PathAppendW(p, u"../c/./d"); }); },
     u"/a/c/d"},
    {"Append to nothing", [] { return InPlace(u"", [](LPTSTR p) { return PathAppendW(p, u"b"); }); }, u"b"},
    {"Combine absolute file wins",
     [] { return Into([](LPTSTR p) { return PathCombineW(p, u"/a", u"/etc/x") != nullptr; }); }, u"/etc/x"},
    {"Combine", [] { return Into([](LPTSTR p) { return PathCombineW(p, u"/a/./b", u"c") != nullptr; }); }, u"/a/b/c"},
    {"Combine in place",
     [] { return InPlace(u"/a", [](LPTSTR p) { return PathCombineW(p, p, u"b.gpx") != nullptr; }); }, u"/a/b.gpx"},

    {"AddBackslash", [] { return InPlace(u"/a", [](LPTSTR p) { return PathAddBackslashW(p) != nullptr; }); }, u"/a/"},
    {"AddBackslash once", [] { return InPlace(u"/a\\", [](LPTSTR p) { return PathAddBackslashW(p) != nullptr; }); },
     u"/a\\"},
    {"AddBackslash empty", [] { return InPlace(u"", [](LPTSTR p) { return PathAddBackslashW(p) != nullptr; }); }, u""},
    {"RemoveBackslash", [] { return InPlace(u"/a/", [](LPTSTR p) { return PathRemoveBackslashW(p) != nullptr; }); },
     u"/a"},
    {"RemoveBackslash keeps the root",
     [] { return InPlace(u"/", [](LPTSTR p) { return PathRemoveBackslashW(p) != nullptr; }); }, u"/"},
    {"StripPath",
     [] {
         return InPlace(u"/a/b/c.txt", [](LPTSTR p) {
             PathStripPathW(p);
             return true;
         });
     },
     u"c.txt"},
    {"StripPath backslash",
     [] {
         return InPlace(u"dir\\x.jpg", [](LPTSTR p) {
             PathStripPathW(p);
             return true;
         });
     },
     u"x.jpg"},

    {"Canonicalize", [] { return Into([](LPTSTR p) { return PathCanonicalizeW(p, u"/a/b/../c/./d"); }); }, u"/a/c/d"},
    {"Canonicalize above the root", [] { return Into([](LPTSTR p) { return PathCanonicalizeW(p, u"/../a"); }); },
     u"/a"},
    {"Canonicalize keeps backslashes",
     [] { return Into([](LPTSTR p) { return PathCanonicalizeW(p, u"a\\b\\..\\c"); }); }, u"a\\c"},
    {"Canonicalize keeps leading ..", [] { return Into([](LPTSTR p) { return PathCanonicalizeW(p, u"../x/../y"); }); },
     u"../y"},
    {"Canonicalize runs and trailing slash",
     [] { return Into([](LPTSTR p) { return PathCanonicalizeW(p, u"/a//b/"); }); }, u"/a/b/"},
    {"CchCanonicalize",
     [] { return Into([](LPTSTR p) { return PathCchCanonicalize(p, MAX_PATH, u"/a/./b/..") == S_OK; }); }, u"/a"},
    {"CchRemoveFileSpec",
     [] { return InPlace(u"/a/b", [](LPTSTR p) { return PathCchRemoveFileSpec(p, MAX_PATH) == S_OK; }); }, u"/a"},

    {"RelativePathTo below a folder",
     [] {
         return Into([](LPTSTR p) {
             // The attribute says that the start is a folder, so the path begins inside docs and
             // needs no "..".
             return PathRelativePathToW(p, u"/home/u/docs", FILE_ATTRIBUTE_DIRECTORY, u"/home/u/docs/trip/p.jpg", 0);
         });
     },
     u"./trip/p.jpg"},
    {"RelativePathTo from a file",
     [] {
         return Into(
             [](LPTSTR p) { return PathRelativePathToW(p, u"/home/u/docs/trip.gpx", 0, u"/home/u/photos/a.jpg", 0); });
     },
     u"../photos/a.jpg"},
    {"RelativePathTo up to the root",
     [] { return Into([](LPTSTR p) { return PathRelativePathToW(p, u"/a/b", FILE_ATTRIBUTE_DIRECTORY, u"/c", 0); }); },
     u"../../c"},
    {"RelativePathTo Windows separators",
     [] {
         return Into(
             [](LPTSTR p) { return PathRelativePathToW(p, u"x\\y", FILE_ATTRIBUTE_DIRECTORY, u"x\\z\\a.jpg", 0); });
     },
     u"../z/a.jpg"},
    {"RelativePathTo needs a shared root",
     [] {
         // One path starts at the root and the other does not, so no number of ".." steps links
         // them. The output stays empty.
         return Into([](LPTSTR p) { return PathRelativePathToW(p, u"a/b", FILE_ATTRIBUTE_DIRECTORY, u"/a/b/c", 0); });
     },
     u"!"},

    // Results that do not fit MAX_PATH fail and leave the buffer as it was.
    {"Append overflow", [] { return InPlace(Long(250), [](LPTSTR p) { return PathAppendW(p, u"0123456789"); }); },
     u"!" + Long(250)},
    {"AddBackslash overflow",
     [] { return InPlace(Long(MAX_PATH - 1), [](LPTSTR p) { return PathAddBackslashW(p) != nullptr; }); },
     u"!" + Long(MAX_PATH - 1)},
    {"RenameExtension overflow",
     [] { return InPlace(Long(MAX_PATH - 3) + u".a", [](LPTSTR p) { return PathRenameExtensionW(p, u".gpx"); }); },
     u"!" + Long(MAX_PATH - 3) + u".a"},
    {"Canonicalize overflow",
     [] { return Into([](LPTSTR p) { return PathCanonicalizeW(p, (Long(300) + u"/a/..").c_str()); }); }, u"!"},
    {"Combine overflow",
     [] { return Into([](LPTSTR p) { return PathCombineW(p, Long(200).c_str(), Long(100).c_str() + 1) != nullptr; }); },
     u"!"},
    {"CchCanonicalize short buffer",
     [] { return Into([](LPTSTR p) { return PathCchCanonicalize(p, 4, u"/abcd") == S_OK; }); }, u"!"},
};

TEST(PathHelpers, GiveTheShellsMeaning)
{
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(c.call);
        // Both sides become UTF-8 so that a mismatch prints as readable text.
        EXPECT_EQ(AfxStringToUtf8(c.run()), AfxStringToUtf8(std::u16string_view(c.expected)));
    }
}

TEST(PathHelpers, RelativeMeansNotFromTheRoot)
{
    EXPECT_FALSE(PathIsRelativeW(u"/home/u"));
    EXPECT_TRUE(PathIsRelativeW(u"photos/a.jpg"));
    // A drive letter does not make a path absolute here; the text does not begin at the root, and
    // neither does an empty one.
    EXPECT_TRUE(PathIsRelativeW(u"C:\\a.jpg"));
    EXPECT_TRUE(PathIsRelativeW(u""));
}

TEST(PathHelpers, ExistenceAndFolders)
{
    const std::string folder = AfxTestTempDir() + "/path-exists";
    // mkdir fails if the folder is there already, so this needs a temporary folder without one
    // from an earlier run.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The unnamed stream closes at the end of the statement, so the file is on disk before the
    // checks below.
    std::ofstream(folder + "/a.gpx") << "x";
    CString dir = AfxUtf8ToString(folder);
    CString file = dir + u"/a.gpx";

    EXPECT_TRUE(PathFileExistsW(dir));
    EXPECT_TRUE(PathFileExistsW(file));
    // The answer is the attribute bit itself, not 1, so comparing it with TRUE would fail.
    EXPECT_EQ(PathIsDirectoryW(dir), static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(PathIsDirectoryW(file));

    EXPECT_FALSE(PathFileExistsW(dir + u"/missing.gpx"));
    // Read the error straight after the call it belongs to, as another call may overwrite it. The
    // two codes tell a missing file in an existing folder from a missing folder.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(PathFileExistsW(dir + u"/missing/a.gpx"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

} // namespace
