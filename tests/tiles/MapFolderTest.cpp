// The map folder that holds the tile cache: made when missing, the default one in a fresh
// profile, and another one asked for when the set one cannot be made.
#include "TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "shell/SolvantricApp.h"

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The chooser answers as the test tells it, setting the folder it is given.
class ScriptedApp : public CSolvantricApp
{
public:
    // Stands in for the user's choice. A folder is handed out once and then cleared, so a further
    // call without a new one is refused, as if cancelled.
    bool ChooseMapFolder() override
    {
        // Counted before the check for an empty folder, so that refusals are included.
        ++m_nChoices;
        if (m_nextFolder.empty())
            return false;
        GetPreferences().SetSettingString(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_nextFolder));
        m_nextFolder.clear();
        return true;
    }
    // Answers OK without showing the dialog, so a test can count the boxes and does not wait for
    // input.
    INT_PTR DoServiceDialog(CDialog&) override
    {
        ++m_nBoxes;
        return IDOK;
    }

    // UTF-8 path for the next choice; empty means the choice is refused.
    std::string m_nextFolder;
    int m_nChoices = 0;
    int m_nBoxes = 0;
};

class MapFolderTest : public TileSettingsTest
{
protected:
    // Reads back the folder in force through the same getter the tile code offers, not the raw
    // setting.
    static std::string Setting() { return AfxStringToUtf8(GetTileMapFolder()); }

    ScriptedApp m_app;
};

TEST_F(MapFolderTest, AFreshProfileGetsTheDefaultFolder)
{
    ASSERT_TRUE(m_app.EnsureMapFolder());
    const std::string folder = AfxStringToUtf8(GetDefaultMapFolder());
    EXPECT_EQ(folder, AfxTestTempDir() + "/data/Solvantric/Map Folder");
    EXPECT_EQ(Setting(), folder);
    EXPECT_TRUE(fs::is_directory(folder + "/Solvantric Image Files"));
    EXPECT_EQ(m_app.m_nChoices, 0);
}

TEST_F(MapFolderTest, MissingLevelsAreMadeAndOneTrailingSeparatorIsIgnored)
{
    const std::string base = AfxTestFreshFolder("made");
    Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(base + "/deep/Maps/"));
    ASSERT_TRUE(m_app.EnsureMapFolder());
    EXPECT_TRUE(fs::is_directory(base + "/deep/Maps/Solvantric Image Files"));
    EXPECT_EQ(m_app.m_nChoices, 0);
}

TEST_F(MapFolderTest, AFolderThatCannotBeMadeAsksForAnother)
{
    const std::string base = AfxTestFreshFolder("blocked");
    AfxTestWriteFile(base + "/file", "not a folder");
    // A path below a regular file cannot be created, whatever the user's rights, so this also
    // holds for root.
    Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(base + "/file/Maps"));
    m_app.m_nextFolder = base + "/other";
    EXPECT_TRUE(m_app.EnsureMapFolder());
    EXPECT_EQ(m_app.m_nChoices, 1);
    EXPECT_TRUE(fs::is_directory(base + "/other/Solvantric Image Files"));

    // The first choice used up m_nextFolder, so this time the chooser refuses and the whole call
    // fails. The counters run on from the first part: two choices, and still no message box.
    Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(base + "/file/Maps"));
    EXPECT_FALSE(m_app.EnsureMapFolder());
    EXPECT_EQ(m_app.m_nChoices, 2);
    EXPECT_EQ(m_app.m_nBoxes, 0);
}

TEST_F(MapFolderTest, AFolderWithoutPermissionShowsTheAccessErrorFirst)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root";
    const std::string base = AfxTestFreshFolder("locked");
    fs::create_directories(base + "/locked");
    fs::permissions(base + "/locked", fs::perms::none);
    // The missing folder would have to be made inside one without any permissions. That failure
    // brings one message box before the chooser, which refuses because no next folder was set.
    Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(base + "/locked/Maps"));
    EXPECT_FALSE(m_app.EnsureMapFolder());
    EXPECT_EQ(m_app.m_nBoxes, 1);
    EXPECT_EQ(m_app.m_nChoices, 1);
    // The rights are given back so that the folder can be entered and removed again. The checks
    // above are EXPECTs, which by default let the test run on to this line after a failure.
    fs::permissions(base + "/locked", fs::perms::owner_all);
}

TEST_F(MapFolderTest, WithoutTheMapFolderPageTheChoiceCountsAsCancelled)
{
    // A plain application object, not m_app, so that the program's own ChooseMapFolder runs and
    // not the scripted one.
    CSolvantricApp app;
    EXPECT_FALSE(app.ChooseMapFolder());
    EXPECT_FALSE(app.EnsureMapFolderSetting());
}

} // namespace
