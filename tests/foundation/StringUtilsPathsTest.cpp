/*
 * Runs tables of paths, links and names through the static helpers of CStringUtils and compares
 * the results as UTF-8 text, with U8 converting what comes back. Most tests work on text alone.
 * Those that need folders on disk use a fixture that makes a fresh root with one subfolder before
 * each test. Where a failure message matters, a RecordedReports object has to exist before the
 * helper is called, because the test then counts and reads the messages it collected. Encoding and
 * decoding are also checked as round trips, so a change to one half can break tests of the other.
 */
#include "RecordedReports.h"
#include "common/TestSupport.h"
#include "common/Utf8Text.h"
#include "foundation/StringUtils.h"
#include "win/WinFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

using ::testing::HasSubstr;

namespace {

// The opposite of U8: the fixture keeps its paths as UTF-8 std::string for mkdir and for joining,
// and this turns them into the CString that the helpers take.
CString W(const std::string& utf8)
{
    return AfxUtf8ToString(utf8);
}

// A document folder with a subfolder, below the run's temporary folder.
class DocumentFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = AfxTestFreshFolder();
        doc = root + "/doc";
        // mkdir makes a single level, so root must exist already. A fatal failure in SetUp keeps
        // the test body from running, so no test works against a missing doc.
        ASSERT_EQ(mkdir(doc.c_str(), 0700), 0);
    }

    // Parent of doc, so that a link such as "..\\photo.jpg" resolved from doc has a known result:
    // root + "/photo.jpg".
    std::string root;
    std::string doc;
};

// A helper of two texts: the path or link, then the folder or base URL.
struct TwoTextCase
{
    const char16_t* text;
    const char16_t* other;
    const char* expected;
};

// The helper is a plain function pointer, so only a static function with exactly this signature
// fits. The row's char16_t texts become temporary CString objects at the call. EXPECT_EQ lets the
// later rows run after a mismatch, and the trace names the row that failed.
void ExpectEach(const std::vector<TwoTextCase>& rows, CString (*helper)(const CString&, const CString&))
{
    for (const TwoTextCase& row : rows) {
        SCOPED_TRACE(U8(row.text) + " | " + U8(row.other));
        EXPECT_EQ(U8(helper(row.text, row.other)), row.expected);
    }
}

} // namespace

// The three answers are not exclusive and need not cover a text: "photos\\a.jpg" is both relative
// and local, "./photo.jpg" is only relative, and "C:file.gpx" is none of them.
TEST(PathKinds, RelativeLocalAndPlainNames)
{
    struct Row
    {
        const char16_t* text;
        bool relative;
        bool local; // IsWindowsPath
        // True does not mean free of slashes: "photos/a.jpg", a web link and the empty text all
        // count. The ResolveRelativeLink test shows the same split, with "img/photo.jpg" going to
        // the base URL but "./photo.jpg" to the folder.
        bool nameOnly;
    };
    const Row rows[] = {
        {u"photos\\a.jpg", true, true, false},      {u"C:\\a.jpg", false, true, false},
        {u"..\\photo.jpg", true, true, false},      {u"/home/u/a.jpg", false, true, false},
        {u"/home/u/12:30.jpg", false, true, false}, {u"a.jpg", true, false, true},
        {u"photos/a.jpg", true, false, true},       {u"./photo.jpg", true, false, false},
        {u"a\\b/c.jpg", true, false, false},        {u"http://example.org/a.jpg", false, false, true},
        {u"C:file.gpx", false, false, false},       {u"", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.text));
        EXPECT_EQ(CStringUtils::IsRelativePath(row.text), row.relative);
        EXPECT_EQ(CStringUtils::IsWindowsPath(row.text), row.local);
        EXPECT_EQ(CStringUtils::IsFileNameOnly(row.text), row.nameOnly);
    }
}

TEST(PathParts, ExtensionNameTitleAndFolder)
{
    struct Row
    {
        const char16_t* path;
        // Includes the dot and starts at the last one, so "trip.v2.gpx" gives ".gpx" and leaves
        // "trip.v2" as the title. A name without a dot, such as "readme", has an empty extension
        // and also an empty title.
        const char* extension;
        const char* name;
        const char* title;
        // The separator at the end is dropped except at a root: "/home/u/" gives "/home/u", while
        // "/file.gpx" gives "/" and "C:\\file.gpx" gives "C:\\". A drive without a separator, as
        // in "C:file.gpx", gives no folder, and the separators inside are kept as written.
        const char* folder;
    };
    const Row rows[] = {
        {u"C:\\file.gpx", ".gpx", "file.gpx", "file", "C:\\"},
        {u"C:\\a\\file.gpx", ".gpx", "file.gpx", "file", "C:\\a"},
        {u"C:file.gpx", ".gpx", "file.gpx", "file", ""},
        {u"C:\\a.b\\file", ".b\\file", "file", "", "C:\\a.b"},
        {u"C:\\a\\readme", "", "readme", "", "C:\\a"},
        {u"C:\\a\\tracks.gpx", ".gpx", "tracks.gpx", "tracks", "C:\\a"},
        {u"file.gpx", ".gpx", "file.gpx", "file", ""},
        {u"/file.gpx", ".gpx", "file.gpx", "file", "/"},
        {u"/home/u/trip.v2.gpx", ".gpx", "trip.v2.gpx", "trip.v2", "/home/u"},
        {u"/home/u/Track 12:30.gpx", ".gpx", "Track 12:30.gpx", "Track 12:30", "/home/u"},
        {u"/home/u/", "", "", "", "/home/u"},
        {u"photos/a.jpg", ".jpg", "a.jpg", "a", "photos"},
        {u"photos\\sub/a.jpg", ".jpg", "a.jpg", "a", "photos\\sub"},
        {u"http://example.org/p/a.jpg", ".jpg", "a.jpg", "a", "http://example.org/p"},
        {u"", "", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path));
        EXPECT_EQ(U8(CStringUtils::GetFileExtension(row.path)), row.extension);
        EXPECT_EQ(U8(CStringUtils::GetFileName(row.path)), row.name);
        EXPECT_EQ(U8(CStringUtils::GetFileTitle(row.path)), row.title);
        EXPECT_EQ(U8(CStringUtils::GetFolder(row.path)), row.folder);
    }
}

TEST(MakeValidFileName, RemovesReservedAndControlCharactersAndCutsAt130)
{
    // One UTF-16 unit short of the limit. U+1F600 needs two units, so after 129 letters it would
    // end at 131 and is dropped whole. After 128 letters it ends at exactly 130 and stays.
    const std::u16string x129(129, u'x');
    struct Row
    {
        std::u16string text;
        std::u16string expected;
    };
    // Removal comes before the cut: two colons and 140 letters give 130 letters, not 128. Letters
    // outside ASCII are kept, and a name of nothing but reserved characters becomes empty.
    const Row rows[] = {
        {u"a<b>c:d\"e/f\\g|h?i*j", u"abcdefghij"},
        {std::u16string(u"tab\there\x01\x1f!", 11), u"tabhere!"},
        {u"<>:\"/\\|?*", u""},
        {u"Stra\u00dfe \u03a9 \u6771\u4eac.gpx", u"Stra\u00dfe \u03a9 \u6771\u4eac.gpx"},
        {std::u16string(200, u'n'), std::u16string(130, u'n')},
        {u"::" + std::u16string(140, u'k'), std::u16string(130, u'k')},
        // The cut never keeps half of a character beyond the BMP.
        {x129 + u"\U0001F600tail", x129},
        {x129.substr(1) + u"\U0001F600tail", x129.substr(1) + u"\U0001F600"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(CString(row.text)));
        EXPECT_EQ(U8(CStringUtils::MakeValidFileName(CString(row.text))), U8(CString(row.expected)));
    }
}

TEST_F(DocumentFolder, MakeAbsolutePathResolvesAgainstTheBaseWithoutChangingTheCurrentFolder)
{
    TCHAR before[MAX_PATH];
    // The current folder belongs to the whole process, so a helper that changed it would disturb
    // other tests. GetCurrentDirectoryW returns 0 on failure, and without a valid first reading
    // the comparison at the end would mean nothing.
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, before), 0u);

    const CString base = W(doc);
    // Only root and doc exist on disk; neither the photos nor the x folder is ever made. The "."
    // and ".." parts must therefore be resolved without the target being there:
    // "photos/./x/../a.jpg" becomes "photos/a.jpg" below doc. A path that is already absolute
    // ignores the base but is still tidied.
    const std::vector<std::pair<std::u16string, std::string>> rows = {
        {u"..\\photo.jpg", root + "/photo.jpg"},
        {u"./photo.jpg", doc + "/photo.jpg"},
        {u"photos\\a b.jpg", doc + "/photos/a b.jpg"},
        {u"photos/./x/../a.jpg", doc + "/photos/a.jpg"},
        {u"/abs/x/../y.jpg", "/abs/y.jpg"},
        {u"C:\\photos\\a.jpg", "C:\\photos\\a.jpg"}, // a drive cannot be resolved here
        {u"", ""},
    };
    for (const auto& [path, expected] : rows) {
        SCOPED_TRACE(U8(CString(path)));
        EXPECT_EQ(U8(CStringUtils::MakeAbsolutePath(CString(path), base)), expected);
    }
    // A base given with Windows separators is a folder as well.
    CString windowsBase = base;
    windowsBase.Replace(u'/', u'\\');
    // Replace has turned the leading slash as well. Putting it back keeps the base absolute, so
    // that "/tmp/r/doc" is passed as "/tmp\\r\\doc".
    windowsBase.SetAt(0, u'/');
    EXPECT_EQ(U8(CStringUtils::MakeAbsolutePath(u"a.jpg", windowsBase)), doc + "/a.jpg");

    TCHAR after[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, after), 0u);
    EXPECT_EQ(U8(CString(after)), U8(CString(before)));
}

TEST_F(DocumentFolder, MakeAbsolutePathKeepsThePathWhenItCannotResolveIt)
{
    // A single name of 300 characters, longer than MAX_PATH and than the 255 bytes that common
    // Linux file systems allow for one name.
    const std::u16string longName(300, u'n');
    // A base that is missing or empty gives the path back unchanged, even when the path is
    // absolute and would not need the base.
    const std::vector<std::pair<std::u16string, CString>> rows = {
        {u"a.jpg", W(doc + "/missing")},
        {u"a.jpg", CString()},
        {u"/x/a.jpg", W(doc + "/missing")},
        {longName, W(doc)},
    };
    for (const auto& [path, base] : rows) {
        SCOPED_TRACE(U8(base));
        EXPECT_EQ(U8(CStringUtils::MakeAbsolutePath(CString(path), base)), U8(CString(path)));
    }
}

TEST(MakeRelativePath, FromAFolderToAFile)
{
    // The file comes first and the folder second. From "/d/e" to "/x/a.jpg" nothing is shared, so
    // two levels go up: "../../x/a.jpg". A file below the folder gets a leading "./", which makes
    // ResolveRelativeLink later look in the folder and not at the base URL. A drive path or an
    // empty folder leaves the file as it is.
    ExpectEach({{u"/d/photos/a.jpg", u"/d", "./photos/a.jpg"},
                {u"/d/photos/a.jpg", u"/d/", "./photos/a.jpg"},
                {u"/x/a.jpg", u"/d/e", "../../x/a.jpg"},
                {u"/d/a.jpg", u"/d/e", "../a.jpg"},
                {u"C:\\photos\\a.jpg", u"/d", "C:\\photos\\a.jpg"},
                {u"/d/a.jpg", u"", "/d/a.jpg"}},
               CStringUtils::MakeRelativePath);
}

TEST_F(DocumentFolder, ResolveRelativeLinkUsesTheFolderForFilesAndTheBaseForTheRest)
{
    const CString base(u"http://example.org/gpx/");
    // Three outcomes are covered. Web links and absolute paths come back unchanged, links with a
    // backslash or a leading "./" are resolved below doc, and plain names or forward-slash paths
    // are joined to the base URL. In "a\\b/c.jpg" the backslash decides, so it goes to the folder.
    const std::vector<std::pair<const char16_t*, std::string>> rows = {
        {u"http://example.org/a.jpg", "http://example.org/a.jpg"},
        {u"C:\\a.jpg", "C:\\a.jpg"},
        {u"/home/u/a.jpg", "/home/u/a.jpg"},
        {u"..\\photo.jpg", root + "/photo.jpg"},
        {u"./photo.jpg", doc + "/photo.jpg"},
        {u"photos\\a.jpg", doc + "/photos/a.jpg"},
        {u"a\\b/c.jpg", doc + "/a/b/c.jpg"},
        {u"photo.jpg", "http://example.org/gpx/photo.jpg"},
        {u"img/photo.jpg", "http://example.org/gpx/img/photo.jpg"},
        {u"", ""},
    };
    for (const auto& [link, expected] : rows) {
        SCOPED_TRACE(U8(link));
        EXPECT_EQ(U8(CStringUtils::ResolveRelativeLink(link, W(doc), base)), expected);
    }
    // Without a base URL a plain name stays as it is.
    EXPECT_EQ(U8(CStringUtils::ResolveRelativeLink(u"photo.jpg", W(doc), CString())), "photo.jpg");
}

TEST(CombineUrl, JoinsAndUndoesEscapes)
{
    // What follows the last slash of the base is replaced, so "f.gpx" gives way to "a.jpg", while
    // a base ending in a slash is kept whole. The result is readable text and not an encoded link:
    // "%20" becomes a blank and the two bytes "%C3%A9" become one letter.
    ExpectEach({{u"a.jpg", u"http://h.org/g/f.gpx", "http://h.org/g/a.jpg"},
                {u"../x.jpg", u"http://h.org/g/f.gpx", "http://h.org/x.jpg"},
                {u"My%20Photo%C3%A9.jpg", u"http://h.org/g/", "http://h.org/g/My Photo\u00e9.jpg"},
                {u"p/a b.jpg", u"https://h.org/g/", "https://h.org/g/p/a b.jpg"},
                {u"/root.jpg", u"http://h.org/g/", "http://h.org/root.jpg"},
                {u"http://other.org/a.jpg", u"http://h.org/g/", "http://other.org/a.jpg"},
                // No base URL to join with: the link comes back.
                {u"a.jpg", u"", "a.jpg"},
                {u"a.jpg", u"g/f.gpx", "a.jpg"}},
               CStringUtils::CombineUrl);
    // 2101 characters in all. A link of this length is not joined but returned exactly as given.
    const CString tooLong = CString(u"x") + CString(u'a', 2100);
    EXPECT_EQ(CStringUtils::CombineUrl(tooLong, u"http://h.org/"), tooLong);
}

TEST(MakeRelativeUrl, GoesUpFromTheBaseThroughTheCommonPart)
{
    // Whole folder names are compared, with case: "/ab/" and "/ac/" share a letter but no folder,
    // and "/A/" differs from "/a/". Each folder left in the base costs one "..", so "/a/b/" needs
    // two to reach the host's root. The file name of the base is no folder, and slashes in its
    // query do not count.
    ExpectEach({{u"http://h.org/g/a.jpg", u"http://h.org/g/f.gpx", "a.jpg"},
                {u"http://h.org/g/p/a.jpg", u"http://h.org/g/", "p/a.jpg"},
                {u"http://h.org/a/c/x.jpg", u"http://h.org/a/b/f.gpx", "../c/x.jpg"},
                {u"http://h.org/x.jpg", u"http://h.org/a/b/", "../../x.jpg"},
                {u"http://h.org/ab/x.jpg", u"http://h.org/ac/", "../ab/x.jpg"},
                {u"http://h.org/g/a.jpg", u"http://h.org/g/f.gpx?v=1/2", "a.jpg"},
                {u"http://h.org/A/x.jpg", u"http://h.org/a/", "../A/x.jpg"},
                // Another host or scheme, or no base: the link stays absolute.
                {u"http://other.org/x.jpg", u"http://h.org/a/", "http://other.org/x.jpg"},
                {u"https://h.org/a/x.jpg", u"http://h.org/a/", "https://h.org/a/x.jpg"},
                {u"http://h.org/a/x.jpg", u"", "http://h.org/a/x.jpg"},
                {u"C:\\photos\\a.jpg", u"http://h.org/a/", "C:\\photos\\a.jpg"}},
               CStringUtils::MakeRelativeUrl);
}

TEST(MakeRelativeUrl, CombinesBackToTheLink)
{
    // Links whose shortest relative form would mean something else by URL rules. "b:c.jpg" alone
    // reads as a scheme "b", an empty text means the base document itself, and "?q=1" alone would
    // keep the base's "f.gpx". Another port counts as another host.
    const std::vector<std::pair<const char16_t*, const char16_t*>> pairs = {
        {u"http://h.org/a/b/x.jpg", u"http://h.org/a/c/d/f.gpx"},
        {u"http://h.org/a/", u"http://h.org/a/b/f.gpx"},
        {u"http://h.org/a/", u"http://h.org/a/f.gpx"},
        {u"http://h.org/a//x.jpg", u"http://h.org/a/f.gpx"},
        {u"http://h.org/a/?q=1", u"http://h.org/a/f.gpx"},
        {u"http://h.org/a/#top", u"http://h.org/a/f.gpx"},
        {u"http://h.org/a/b:c.jpg", u"http://h.org/a/f.gpx"},
        {u"http://h.org/a/../x.jpg", u"http://h.org/a/f.gpx"},
        {u"http://h.org/a/./x.jpg", u"http://h.org/a/b/f.gpx"},
        {u"http://h.org/a/x%20y.jpg", u"http://h.org/a/f.gpx"},
        {u"http://h.org/a/x.jpg?z=../y", u"http://h.org/a/b/c/"},
        {u"http://h.org:8080/a/x.jpg", u"http://h.org/a/"},
    };
    for (const auto& [link, base] : pairs) {
        SCOPED_TRACE(U8(link));
        CString relative = CStringUtils::MakeRelativeUrl(link, base);
        // Both sides go through CombineUrl because it also undoes escapes and resolves dots.
        // Comparing with the raw link would fail for "x%20y.jpg" even though the relative form is
        // right.
        EXPECT_EQ(U8(CStringUtils::CombineUrl(relative, base)), U8(CStringUtils::CombineUrl(link, base)))
            << "relative form " << U8(relative);
    }
}

TEST(UrlEncode, EscapesBlanksQuotesAnglesPercentAndNonAscii)
{
    struct Row
    {
        std::u16string text;
        const char* expected;
    };
    // Works on a whole link, so separators such as "/", "?", "#" and "&" stay, and so does the
    // backslash. Tabs and line breaks turn into "%20" like a blank and cannot be recovered by
    // decoding. U+1F600 must be encoded as one character: four UTF-8 bytes give four escapes, not
    // two separate halves.
    const Row rows[] = {
        {u"\u00e9", "%C3%A9"},
        {std::u16string(u"\x05", 1), "%05"},
        {u" ", "%20"},
        {u"\n", "%20"},
        {u"a\tb\rc", "a%20b%20c"},
        {u"100%", "100%25"},
        {u"\"<>", "%22%3C%3E"},
        {u"a+b#c?d&e=f/g\\h~!", "a+b#c?d&e=f/g\\h~!"},
        {u"\U0001F600", "%F0%9F%98%80"},
        {std::u16string(u"\x7f", 1), "%7F"},
        {u"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(U8(CStringUtils::UrlEncode(CString(row.text))), row.expected);
    }
}

TEST(UrlEncode, KeepsALongLink)
{
    // 1500 letters of two UTF-8 bytes each: far beyond any fixed buffer of 4000 bytes.
    const CString text(u'\u00e9', 1500);
    const CString encoded = CStringUtils::UrlEncode(text);
    // Each letter becomes "%C3%A9", six characters, so the result holds 9000 and must not be cut.
    EXPECT_EQ(encoded.GetLength(), 1500 * 6);
    EXPECT_EQ(CStringUtils::UrlDecode(encoded), text);
}

TEST(UrlDecode, DecodesEveryEscapeOnceAsUtf8)
{
    struct Row
    {
        const char16_t* text;
        const char* expected;
    };
    // One pass only: "%2520" gives "%20" and not a blank. A plus sign stays a plus sign.
    // Incomplete or non-hexadecimal escapes are kept as text, while a valid escape whose byte is
    // not UTF-8, such as "%FF", gives U+FFFD. Neighbouring escapes are decoded together, since one
    // letter may span up to four of them.
    const Row rows[] = {
        {u"a+b.jpg", "a+b.jpg"},
        {u"%2520", "%20"},
        {u"%C3%A9.jpg", "\u00e9.jpg"},
        {u"%c3%a9", "\u00e9"},
        {u"%F0%9F%98%80", "\U0001F600"},
        {u"%41%42c%23", "ABc#"},
        {u"My%20Photos", "My Photos"},
        {u"100%", "100%"},
        {u"%4", "%4"},
        {u"%zz%", "%zz%"},
        {u"%FF", "\uFFFD"},
        {u"\u00e9 raw", "\u00e9 raw"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.text));
        EXPECT_EQ(U8(CStringUtils::UrlDecode(row.text)), row.expected);
    }
}

TEST(UrlDecode, UndoesUrlEncode)
{
    // None of these names holds a tab or line break, which UrlEncode would flatten to a blank.
    // "%20.jpg" shows why the percent sign is escaped: it travels as "%2520.jpg" and comes back
    // intact.
    const char16_t* names[] = {u"a+b.jpg",        u"\u00e9t\u00e9.jpg", u"50% off.jpg", u"Point #3 - <x> & \"y\".jpg",
                               u"\U0001F600.jpg", u"%20.jpg",           u"C:\\a\\b.jpg"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(U8(name));
        EXPECT_EQ(U8(CStringUtils::UrlDecode(CStringUtils::UrlEncode(name))), U8(name));
        CString path = CString(u"/photos/") + name;
        CString native = path;
        // PathToUrl writes forward slashes and UrlToPath keeps them for a path that begins with a
        // slash, so the expected text needs the same change: "C:\\a\\b.jpg" ends up as
        // "/photos/C:/a/b.jpg".
        native.Replace(u'\\', u'/');
        EXPECT_EQ(U8(CStringUtils::UrlToPath(CStringUtils::PathToUrl(path))), U8(native));
    }
}

TEST(PathToUrl, AndBackToAPath)
{
    EXPECT_EQ(U8(CStringUtils::PathToUrl(u".\\photos\\My a.jpg")), "./photos/My%20a.jpg");
    EXPECT_EQ(U8(CStringUtils::PathToUrl(u"/home/u/\u00e9.jpg")), "/home/u/%C3%A9.jpg");

    struct Row
    {
        const char16_t* link;
        const char* path;
    };
    // Only the row that starts with a drive gets backslashes. The other rows keep their forward
    // slashes and just lose the escapes.
    const Row rows[] = {
        {u"C:/My%20Photos/a.jpg", "C:\\My Photos\\a.jpg"},
        {u"http://example.org/a%20b/c.jpg", "http://example.org/a b/c.jpg"},
        {u"/home/u/My%20Photos/a.jpg", "/home/u/My Photos/a.jpg"},
        {u"./photos/a%20b.jpg", "./photos/a b.jpg"},
        {u"photos/a+b.jpg", "photos/a+b.jpg"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.link));
        EXPECT_EQ(U8(CStringUtils::UrlToPath(row.link)), row.path);
    }
}

TEST_F(DocumentFolder, ValidateFolderReportsWhatIsMissing)
{
    // One recorder serves the whole test, so its messages add up: none after the good folder, one
    // after the first failure, two after the second.
    RecordedReports reports;
    EXPECT_TRUE(CStringUtils::ValidateFolder(W(doc)));
    EXPECT_TRUE(reports.messages.empty());

    const std::string missing = doc + "/missing";
    EXPECT_FALSE(CStringUtils::ValidateFolder(W(missing)));
    ASSERT_EQ(reports.messages.size(), 1u);
    EXPECT_THAT(reports.messages[0], HasSubstr(missing + " is not a valid Windows file path."));

    // Two missing levels: the message names the missing parent first and then the folder that was
    // asked for.
    const std::string deeper = missing + "/deeper";
    EXPECT_FALSE(CStringUtils::ValidateFolder(W(deeper)));
    ASSERT_EQ(reports.messages.size(), 2u);
    EXPECT_THAT(reports.messages[1], HasSubstr(missing + " is not a valid Windows directory.  " + deeper +
                                               " is not a valid Windows directory."));
}

TEST_F(DocumentFolder, BuildFilePathJoinsCheckedParts)
{
    RecordedReports reports;
    const CString folder = W(doc);
    CString path;
    CString error;

    ASSERT_TRUE(CStringUtils::BuildFilePath(folder, u"trip.gpx", path, error));
    EXPECT_EQ(U8(path), doc + "/trip.gpx");
    // A folder that already ends in a slash must not give a doubled one.
    ASSERT_TRUE(CStringUtils::BuildFilePath(folder + u"/", u"trip.gpx", path, error));
    EXPECT_EQ(U8(path), doc + "/trip.gpx");
    // A Linux name may hold what a Windows name may not.
    for (const char* name : {"a*b.gpx", "a:b.zip", "a\\b.gpx", "a?b<c>d|e\"f.gpx"}) {
        // Linux forbids only the slash and NUL in a name, so the backslash in "a\\b.gpx" is part
        // of the name here and no separator.
        ASSERT_TRUE(CStringUtils::BuildFilePath(folder, W(name), path, error)) << name;
        EXPECT_EQ(U8(path), doc + "/" + name);
    }
    // The same error text went through every call above, so this shows that no successful call
    // wrote to it.
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_TRUE(reports.messages.empty());
}

TEST_F(DocumentFolder, BuildFilePathTellsWhyItCannot)
{
    struct Row
    {
        std::string folder;
        const char16_t* name;
        std::string error;
        // Whether the failure is also sent as a report. The error text is filled in either way,
        // but when the parent folder is missing too, nothing is recorded.
        bool reported;
    };
    const std::string missing = doc + "/missing";
    const std::vector<Row> rows = {
        {doc, u"a/b.gpx", doc + " a/b.gpx is not a valid Windows file path.  Illegal character in file name.", true},
        {missing, u"a.gpx", missing + " a.gpx is not a valid Windows file path.", true},
        {missing + "/deeper", u"a.gpx",
         missing + " is not a valid Windows directory.  " + missing + "/deeper a.gpx is not a valid Windows file path.",
         false},
    };
    {
        // The block ends this recorder's life before the loop makes its own for each row.
        RecordedReports reports;
        CString path(u"untouched");
        CString error;
        // The length 7 is needed: without it the text would end at the NUL and the name would be
        // just "a".
        EXPECT_FALSE(CStringUtils::BuildFilePath(W(doc), CString(u"a\0b.gpx", 7), path, error)) << "a NUL";
        EXPECT_EQ(U8(path), "untouched");
        EXPECT_EQ(reports.messages.size(), 1u);
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        RecordedReports reports;
        CString path(u"untouched");
        CString error;
        EXPECT_FALSE(CStringUtils::BuildFilePath(W(row.folder), row.name, path, error));
        // A failed call must leave the caller's path as it was.
        EXPECT_EQ(U8(path), "untouched");
        EXPECT_EQ(U8(error), row.error);
        // Fatal on purpose, since the next step reads messages[0], which must exist.
        ASSERT_EQ(reports.messages.size(), row.reported ? 1u : 0u);
        if (row.reported) {
            EXPECT_THAT(reports.messages[0], HasSubstr(row.error));
        }
    }
}
