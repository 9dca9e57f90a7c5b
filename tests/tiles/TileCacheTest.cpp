// The tile cache on disk: where a tile's file lies whatever the settings hold, opening
// cached files, deleting them, and the guard words of a tile.
#include "TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "gdiplus/Gdiplus.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// 2 x 2 pixels, red and blue.
const char kRedPng[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
                       "\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
                       "\xc0\x00\x44\x0c\x10\x0a\x00\x1f\xee\x03\xfd\x8b\x5f\x14\xd4\x00\x00\x00\x00\x49\x45\x4e\x44"
                       "\xae\x42\x60\x82";
const char kBluePng[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00\x00\x00"
                        "\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x0f\x49\x44\x41\x54\x78\x9c\x63\x60\x60"
                        "\xf8\x0f\x46\x60\x0a\x00\x17\xf6\x03\xfd\x7e\xeb\x37\xf3\x00\x00\x00\x00\x49\x45\x4e\x44\xae"
                        "\x42\x60\x82";
// The length is given explicitly because the data contains null bytes; the subtracted 1 is the
// terminator that the literal adds.
const std::string kRed(kRedPng, sizeof(kRedPng) - 1);
const std::string kBlue(kBluePng, sizeof(kBluePng) - 1);
// At 77 bytes this page is longer than the 49 bytes that are rejected by size below, so it has to
// be recognised by its content.
const std::string kHtml = "<!DOCTYPE html><html><body>Rate limit exceeded, try again later</body></html>";

class TileCacheTest : public TileSettingsTest
{
protected:
    void SetUp() override
    {
        TileSettingsTest::SetUp();
        m_mapFolder = AfxTestFreshFolder("maps");
        // The folder is set with a trailing slash here and without one in
        // FolderSettingsNeverLeaveTheCache. Both must lead to the same m_cache, with no doubled
        // separator.
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_mapFolder + "/"));
        m_cache = m_mapFolder + "/Solvantric Image Files";
    }
    // The path has no extension; the tests append .png, .jpg or .mvt to it.
    static std::string PathOf(CImageTile* pTile) { return AfxStringToUtf8(pTile->GetCachePath()); }
    static void Write(const std::string& path, const std::string& bytes)
    {
        // A tile lies several folders deep, by type, zoom and column, and none of them need exist
        // yet.
        fs::create_directories(fs::path(path).parent_path());
        AfxTestWriteFile(path, bytes);
    }

    std::string m_mapFolder;
    std::string m_cache;
};

TEST_F(TileCacheTest, PathIsMapFolderTypeFolderZoomColumnAndRow)
{
    ScopedTile tile('3', 15, 9372, 12535);
    EXPECT_EQ(PathOf(tile.tile), m_cache + "/MapQuest OSM/15/9372/12535");
}

// Path separators, control characters and reserved characters are removed from the configured
// name, and what remains is a single folder. "../../../etc" loses its slashes and becomes
// "......etc", which climbs nowhere. A name that ends up empty, blank, "." or ".." gives way to
// the default name.
TEST_F(TileCacheTest, FolderSettingsNeverLeaveTheCache)
{
    const CString strSection = _T("Map Server\\OpenStreetMap\\0");
    const CString strCustom = _T("Custom Map Server\\Custom Street Map");
    struct Case
    {
        int nCode;
        LPCTSTR pszFolder;  // "Folder" of the street server, or null
        LPCTSTR pszMapName; // "Map Name" of the custom street server, or null
        const char* pszExpected;
    } cases[] = {
        {'3', _T("../../../etc"), nullptr, "......etc"},
        {'3', _T(".."), nullptr, "MapQuest OSM"},
        {'3', _T("."), nullptr, "MapQuest OSM"},
        {'3', _T(""), nullptr, "MapQuest OSM"},
        {'3', _T("  "), nullptr, "MapQuest OSM"},
        {'3', _T("/"), nullptr, "MapQuest OSM"},
        {'3', _T("a/b\\c"), nullptr, "abc"},
        {'3', _T("/etc/passwd"), nullptr, "etcpasswd"},
        {'3', _T("x\x01y:z*?"), nullptr, "xyz"},
        {'=', nullptr, _T("../up"), "..up"},
        {'=', nullptr, _T(".."), "Custom Street Map"},
        {'=', nullptr, _T(""), "Custom Street Map"},
        {'=', nullptr, _T("My <Tiles>"), "My Tiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszExpected);
        // Removes the values of the previous case, and the map folder with them, so that one has
        // to be set again.
        Clear();
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_mapFolder));
        if (c.pszFolder)
            Set(strSection, _T("Folder"), c.pszFolder);
        if (c.pszMapName) {
            Set(strCustom, _T("Template"), _T("https://tiles.example.test/{z}/{x}/{y}.png"));
            Set(strCustom, _T("Map Name"), c.pszMapName);
        }
        ScopedTile tile(c.nCode, 4, 3, 2);
        const fs::path path(PathOf(tile.tile));
        EXPECT_EQ(path, fs::path(m_cache) / c.pszExpected / "4" / "3" / "2");
        // Normalising resolves any "..", and four steps up pass row, column, zoom and type folder.
        // Had ".." survived as the type folder, these steps would end above the map folder instead
        // of at the cache.
        EXPECT_EQ(path.lexically_normal().parent_path().parent_path().parent_path().parent_path(), fs::path(m_cache));
    }
}

// A relative map folder counts as none at all. The tile then has an empty path, and opening it
// leaves it new instead of marking it as failed.
TEST_F(TileCacheTest, NoUsableMapFolderGivesNoPath)
{
    for (LPCTSTR pszFolder : {_T(""), _T("relative/maps")}) {
        SCOPED_TRACE(AfxStringToUtf8(pszFolder));
        Set(_T("Storage"), _T("Map Folder"), pszFolder);
        ScopedTile tile('3', 2, 1, 1);
        EXPECT_TRUE(tile->GetCachePath().IsEmpty());
        EXPECT_EQ(tile->OpenFromDisk(), CImageTile::StateNew);
    }
}

// Below 50 bytes a file is taken as "not available" without being decoded as a picture; from 50
// bytes on it is judged by its content, and a bad one leaves the tile new. In both cases the file
// is deleted.
TEST_F(TileCacheTest, OpeningCachedFiles)
{
    struct Case
    {
        const char* pszName;
        std::string png; // "" for no file
        std::string jpg;
        int nState;
        bool bPngLeft, bJpgLeft;
        BYTE nRed; // of the opened picture's first pixel
    } cases[] = {
        {"nothing cached", "", "", CImageTile::StateNew, false, false, 0},
        {"a picture", kRed, "", CImageTile::StateLoaded, true, false, 255},
        {"png before jpg", kRed, kBlue, CImageTile::StateLoaded, true, true, 255},
        {"49 bytes", std::string(49, 'x'), "", CImageTile::StateNotAvailable, false, false, 0},
        {"50 bytes of no picture", std::string(50, 'x'), "", CImageTile::StateNew, false, false, 0},
        {"an error page", kHtml, kBlue, CImageTile::StateNew, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Every case uses the same tile, so files left by the previous one would change the
        // outcome.
        fs::remove_all(m_cache);
        ScopedTile tile('3', 6, 10, 20);
        const std::string base = PathOf(tile.tile);
        if (!c.png.empty())
            Write(base + ".png", c.png);
        if (!c.jpg.empty())
            Write(base + ".jpg", c.jpg);
        EXPECT_EQ(tile->OpenFromDisk(), c.nState);
        EXPECT_EQ(tile->GetState(), c.nState);
        // A bad PNG is removed but the JPEG beside it is not tried in the same call: the error
        // page case ends as new although kBlue is a good picture and stays on disk.
        EXPECT_EQ(fs::exists(base + ".png"), c.bPngLeft);
        EXPECT_EQ(fs::exists(base + ".jpg"), c.bJpgLeft);
        // Opening must leave the tile out of use again, also when the file was rejected.
        EXPECT_EQ(tile->GetGuard1(), CImageTile::GuardIdle);
        std::shared_ptr<Gdiplus::Bitmap> pBitmap = tile->GetImage().GetBitmap();
        ASSERT_EQ(pBitmap != nullptr, c.nState == CImageTile::StateLoaded);
        if (pBitmap) {
            Gdiplus::Color color;
            pBitmap->GetPixel(0, 0, &color);
            EXPECT_EQ(color.GetR(), c.nRed);
            // A loaded tile holds its picture as 32-bit premultiplied ARGB, although the test PNG
            // has no alpha channel.
            EXPECT_EQ(pBitmap->GetPixelFormat(), Gdiplus::PixelFormat32bppPARGB);
        }
    }
}

// Deleting takes the .png and the .jpg but leaves the .mvt with the same base name alone.
TEST_F(TileCacheTest, DeletingALoadedTileRemovesItsPictures)
{
    ScopedTile tile('3', 6, 10, 20);
    const std::string base = PathOf(tile.tile);
    Write(base + ".png", kRed);
    Write(base + ".jpg", kBlue);
    Write(base + ".mvt", kHtml);
    ASSERT_EQ(tile->OpenFromDisk(), CImageTile::StateLoaded);
    EXPECT_TRUE(tile->DeleteFromDisk());
    EXPECT_FALSE(fs::exists(base + ".png"));
    EXPECT_FALSE(fs::exists(base + ".jpg"));
    EXPECT_TRUE(fs::exists(base + ".mvt"));
    EXPECT_FALSE(tile->GetImage().HasBitmap());
    // The state stays loaded although the bitmap is gone, so HasBitmap has to be asked for the
    // picture. It is also what lets the second DeleteFromDisk below pass instead of throwing.
    EXPECT_EQ(tile->GetState(), CImageTile::StateLoaded);
    // Files already gone are no failure.
    EXPECT_TRUE(tile->DeleteFromDisk());
}

// DeleteFromDisk requires a loaded tile; this one is still new. The exception must not leave the
// guard word marked as in use.
TEST_F(TileCacheTest, DeletingATileThatIsNotLoadedIsAnInternalError)
{
    ScopedTile tile('3', 6, 10, 20);
    EXPECT_AFX_THROW(tile->DeleteFromDisk(), CInternalErrorException*);
    EXPECT_EQ(tile->GetGuard1(), CImageTile::GuardIdle);
}

TEST_F(TileCacheTest, GuardWordsFollowUseAndRelease)
{
    // Created and deleted by hand, not through ScopedTile, because the test takes the tile through
    // release itself.
    auto* pTile = new CImageTile('4', 12, 1, 2, 18);
    EXPECT_TRUE(pTile->Matches('4', 12, 1, 2, 18));
    // All values given to the constructor belong to the tile's identity; a different last value
    // alone makes it another tile.
    EXPECT_FALSE(pTile->Matches('4', 12, 1, 2, 17));
    pTile->BeginUse();
    EXPECT_EQ(pTile->GetGuard1(), CImageTile::GuardInUse);
    EXPECT_EQ(pTile->GetGuard2(), CImageTile::GuardInUse);
    pTile->EndUse();
    // This marks the guard words but does not free the object, so they can still be read until the
    // delete below.
    pTile->ReleaseForDeletion(1);
    EXPECT_EQ(pTile->GetGuard1(), CImageTile::GuardReleased);
    EXPECT_EQ(pTile->GetGuard2(), CImageTile::GuardReleased);
    delete pTile;
}

} // namespace
