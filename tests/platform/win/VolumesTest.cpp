/*
 * Exercises path lookup without regard to case, file search and the listing of removable volumes
 * against a small folder tree made on disk. The fixture builds the tree afresh for each test, and
 * SetRoots points the removable roots setting at it through the registry. TearDown deletes that
 * setting, so one test's roots do not reach the next.
 */
#include "afx/afx.h"
#include "common/TestSupport.h"
#include "win/Registry.h"
#include "win/WinVolumes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string U8(const CString& text)
{
    return AfxStringToUtf8(text);
}

void SetRoots(const CString& strText)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common\\Removable Media", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The copy guarantees a terminator behind the text, which the size below counts.
    const std::u16string text(strText.View());
    // The registry takes the size in bytes with the terminator: a text of 2 units gives (2 + 1) *
    // 2 = 6.
    ASSERT_EQ(RegSetValueExW(hKey, u"Roots", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             static_cast<DWORD>((text.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
}

class VolumesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(AfxTestTempDir()) / "volumes";
        fs::remove_all(root);
        fs::create_directories(root / "GARMIN" / "Gpx");
        std::ofstream(root / "GARMIN" / "Gpx" / "Track.GPX") << "x";
        std::ofstream(root / "GARMIN" / "Gpx" / "notes.txt") << "x";
        // A folder named like a match, so that a search by name alone would find one entry too
        // many.
        fs::create_directories(root / "GARMIN" / "Gpx" / "sub.gpx");
    }
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Solvantric\\Common\\Removable Media"); }

    fs::path root;
};

} // namespace

TEST_F(VolumesTest, PathsResolveWithoutRegardToCaseAndNeverLeaveTheRoot)
{
    const std::string r = root.string();
    struct Case
    {
        const char16_t* relative;
        std::string expected;
    } const cases[] = {
        {u"Garmin/GPX/track.gpx", r + "/GARMIN/Gpx/Track.GPX"},
        {u"garmin\\gpx", r + "/GARMIN/Gpx"},
        {u"Garmin/NewFiles/x.gpx", r + "/GARMIN/NewFiles/x.gpx"}, // missing parts stay as given
        {u"./Garmin//GPX/", r + "/GARMIN/Gpx"},
        {u"", r},
        {u"Garmin/../../etc", ""},
        {u"/etc/passwd", ""},
    };
    // The root goes in with a closing slash and comes back without one, even for an empty relative
    // path. An empty result means refusal, as for "Garmin/../../etc", which climbs above the root.
    for (const Case& c : cases)
        EXPECT_EQ(U8(AfxResolvePathNoCase(CString(AfxUtf8ToString(r + "/")), c.relative)), c.expected)
            << U8(CString(c.relative));

    // Only files match, in any case of the pattern's tail.
    const std::vector<CString> files = AfxFindFilesNoCase(AfxUtf8ToString(r + "/GARMIN/Gpx"), u"*.gpx");
    // Track.GPX matches in another case, notes.txt has another ending and sub.gpx is a folder.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(U8(files[0]), r + "/GARMIN/Gpx/Track.GPX");
}

TEST_F(VolumesTest, TheSettingsNameTheRemovableRootsAndTheFoldersUnderThemAreVolumes)
{
    // These defaults hold while the Roots value is absent, so this check must come before
    // SetRoots.
    EXPECT_EQ(AfxGetRemovableRoots(), (std::vector<CString>{u"/media/", u"/run/media/"}));
    // Entries are split at semicolons. The one that is not absolute is dropped, the blanks around
    // the root are trimmed and it gains a closing slash.
    SetRoots(AfxUtf8ToString(" relative; " + root.string() + " ;/nowhere/"));
    EXPECT_EQ(AfxGetRemovableRoots(),
              (std::vector<CString>{AfxUtf8ToString(root.string() + "/"), CString(u"/nowhere/")}));
    EXPECT_TRUE(AfxIsUnderRemovableRoot(AfxUtf8ToString(root.string() + "/GARMIN/x")));
    EXPECT_FALSE(AfxIsUnderRemovableRoot(u"/home/user/x"));

    const std::vector<AfxVolume> volumes = AfxListVolumes();
    auto it = std::find_if(volumes.begin(), volumes.end(),
                           [&](const AfxVolume& v) { return U8(v.strRoot) == root.string() + "/GARMIN/"; });
    ASSERT_NE(it, volumes.end());
    EXPECT_TRUE(it->bRemovable);
    EXPECT_EQ(U8(it->strLabel), "GARMIN");
    // Mounts are named without the closing slash that strRoot carries.
    const std::vector<CString> mounts = AfxRemovableMediaMounts();
    EXPECT_NE(std::find(mounts.begin(), mounts.end(), AfxUtf8ToString(root.string() + "/GARMIN")), mounts.end());
    // The mount table comes first: the root of the system is listed and is no removable medium.
    auto system = std::find_if(volumes.begin(), volumes.end(), [](const AfxVolume& v) { return v.strRoot == u"/"; });
    ASSERT_NE(system, volumes.end());
    EXPECT_LT(system - volumes.begin(), it - volumes.begin());
}
