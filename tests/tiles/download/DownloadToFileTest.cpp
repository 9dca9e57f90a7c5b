// Tiles fetched from a loopback server into the tile cache: what each answer leaves in the
// cache and in the tile, blocks cut into their tiles, and the download statistics.
#include "common/LoopbackHttpServer.h"
#include "tiles/TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "foundation/MessageLogFiles.h"
#include "foundation/Preferences.h"
#include "gdiplus/Gdiplus.h"
#include "imaging/ImgSource.h"
#include "tiles/ImageTileLists.h"
#include "tiles/InternetUtils.h"
#include "wininet/WinInet.h"

#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

const CString kStreet = _T("Map Server\\OpenStreetMap\\0");

// A picture of the given size whose four quadrants have their own colours, encoded by the kit.
std::string MakePicture(int nSide, bool bJpeg)
{
    std::vector<BYTE> rgb(static_cast<size_t>(nSide) * nSide * 3);
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide; ++x) {
            BYTE* p = &rgb[(static_cast<size_t>(y) * nSide + x) * 3];
            // Numbers the quadrants 0 and 1 along the top, 2 and 3 along the bottom. In a picture
            // of side 16, the point x 9, y 3 is in quadrant 1 and turns green.
            const int nQuadrant = (y >= nSide / 2 ? 2 : 0) + (x >= nSide / 2 ? 1 : 0);
            static const BYTE kColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
            std::copy(kColours[nQuadrant], kColours[nQuadrant] + 3, p);
        }
    const std::string path = AfxTestTempDir() + "/picture" + (bJpeg ? ".jpg" : ".png");
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    // Three bytes per pixel with no padding at the end of a row, matching the buffer above.
    const UINT32 uStride = static_cast<UINT32>(nSide) * 3;
    const BOOL bWritten = bJpeg ? is6_WriteJPG(hDest, rgb.data(), nSide, nSide, uStride, 95, 0)
                                : is6_WritePNG(hDest, rgb.data(), nSide, nSide, uStride, 8, 2, 0, 0, nullptr, 0);
    // The file is closed first and the write result looked at second, so a failed write does not
    // leave it open, and the bytes are complete before they are read back.
    EXPECT_TRUE(is6_CloseDest(hDest) && bWritten);
    return AfxTestReadFile(path);
}

class DownloadToFileTest : public TileSettingsTest
{
protected:
    void SetUp() override
    {
        // Has to run first, because it deletes the settings trees that the following lines write
        // to.
        TileSettingsTest::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        m_mapFolder = AfxTestFreshFolder("maps");
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_mapFolder));
        Set(kStreet, _T("Template"), AfxUtf8ToString(server.Url("/t/{z}/{x}/{y}?key=secret")));
        // The counters belong to the shared InternetUtils object and would otherwise carry over
        // from the previous test.
        GetInternetUtils().ResetStats();
        AfxInternetLimits limits;
        // Caps the time-outs at 300 ms so that the stalled answers do not hold up the run. The
        // previous limits are kept for TearDown.
        limits.nTimeoutCapMs = 300;
        m_oldLimits = AfxSetInternetLimits(limits);
    }
    void TearDown() override
    {
        AfxSetInternetLimits(m_oldLimits);
        // Lets go of answers still being held back before the server member is destroyed.
        server.ReleaseStalled();
        TileSettingsTest::TearDown();
    }
    // Every file under the cache, relative to it.
    std::set<std::string> CacheFiles() const
    {
        std::set<std::string> files;
        // The recursive iterator throws on a missing folder, and before the first stored tile
        // there may be none; that case gives an empty set.
        const fs::path root = fs::path(m_mapFolder) / "Solvantric Image Files";
        if (fs::exists(root))
            for (const auto& entry : fs::recursive_directory_iterator(root))
                if (entry.is_regular_file())
                    files.insert(fs::relative(entry.path(), root).string());
        return files;
    }
    // Builds the path as zoom, column, row, with the dot included in ext. Tiles of type '3' are
    // stored under this folder name although their settings section is called OpenStreetMap.
    std::string TilePath(int nZoom, int nX, int nY, const char* ext) const
    {
        return m_mapFolder + "/Solvantric Image Files/MapQuest OSM/" + std::to_string(nZoom) + "/" +
               std::to_string(nX) + "/" + std::to_string(nY) + ext;
    }

    LoopbackHttpServer server;
    std::string m_mapFolder;
    AfxInternetLimits m_oldLimits;
};

TEST_F(DownloadToFileTest, EachAnswerEndsInItsResultStateAndCacheFiles)
{
    const std::string png = MakePicture(16, false);
    const std::string jpeg = MakePicture(16, true);
    const std::string html = "<!DOCTYPE html><html><body>Too many requests</body></html>";
    HttpAnswer empty = Reply(200, "", "Content-Type: image/png\r\n");
    // One byte over the limit, the smallest body that has to be refused.
    HttpAnswer oversized = Reply(200, std::string(CInternetUtils::kMaxBody + 1, 'x'), "Content-Type: image/png\r\n");
    struct Case
    {
        const char* name;
        // The rows show what decides the outcome. An error status wins over a valid picture in the
        // body. With status 200 a missing or general type is accepted because the body is a
        // picture, HTML is refused even under a picture type, and a vector tile type is refused
        // even though the body is a PNG.
        HttpAnswer answer;
        // Written to the Timeout setting. A stalled answer under "retry" gives '<' and the
        // timed-out state; under "error" it gives '5' and counts as failed.
        const char* timeoutPolicy;
        // What DownloadToFile returns: 0 for success, otherwise a character that names the kind of
        // failure.
        int nResult;
        int nState;
        const char* file; // the one file left in the cache, or none
    };
    const std::vector<Case> cases = {
        {"png", Reply(200, png, "Content-Type: image/png\r\n"), "error", 0, CImageTile::StateOnDisk, "15/8/4.png"},
        {"jpeg", Reply(200, jpeg, "Content-Type: image/jpeg\r\n"), "error", 0, CImageTile::StateOnDisk, "15/8/4.jpg"},
        {"no type", Reply(200, png), "error", 0, CImageTile::StateOnDisk, "15/8/4.png"},
        {"octet-stream", Reply(200, png, "Content-Type: application/octet-stream\r\n"), "error", 0,
         CImageTile::StateOnDisk, "15/8/4.png"},
        {"not found", Reply(404, png, "Content-Type: image/png\r\n"), "error", '9', CImageTile::StateNotAvailable,
         nullptr},
        {"server error with a picture", Reply(500, png, "Content-Type: image/png\r\n"), "error", '4',
         CImageTile::StateFailed, nullptr},
        {"forbidden", Reply(403, html, "Content-Type: text/html\r\n"), "error", '4', CImageTile::StateFailed, nullptr},
        {"proxy password", Reply(407, html), "error", '4', CImageTile::StateFailed, nullptr},
        {"rate limited", Reply(429, png, "Content-Type: image/png\r\n"), "error", '4', CImageTile::StateFailed,
         nullptr},
        {"html page", Reply(200, html, "Content-Type: text/html\r\n"), "error", '#', CImageTile::StateFailed, nullptr},
        {"html under a png type", Reply(200, html, "Content-Type: image/png\r\n"), "error", '#',
         CImageTile::StateFailed, nullptr},
        {"vector tile", Reply(200, png, "Content-Type: application/x-protobuf\r\n"), "error", '#',
         CImageTile::StateFailed, nullptr},
        {"empty body", empty, "error", '8', CImageTile::StateNoData, nullptr},
        {"body over the limit", oversized, "error", '5', CImageTile::StateFailed, nullptr},
        {"time-out to retry", Stall(), "retry", '<', CImageTile::StateTimedOut, nullptr},
        {"time-out as error", Stall(), "error", '5', CImageTile::StateFailed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts the row with an empty cache, so the files found below are its own.
        fs::remove_all(fs::path(m_mapFolder) / "Solvantric Image Files");
        // All rows use the same tile, so each answer takes the place of the previous one at this
        // address.
        server.Answer("/t/15/8/4?key=secret", c.answer);
        Set(kStreet, _T("Timeout"), AfxUtf8ToString(c.timeoutPolicy));

        {
            // The first tile checks the raw result code in a scope of its own. A second, fresh
            // tile then repeats the download through OpenFromInternet, which turns the code into a
            // state.
            ScopedTile tile('3', 15, 8, 4);
            EXPECT_EQ(GetInternetUtils().DownloadToFile(tile.tile), c.nResult);
        }
        ScopedTile tile('3', 15, 8, 4);
        EXPECT_EQ(tile->OpenFromInternet(), c.nState);
        EXPECT_EQ(tile->GetState(), c.nState);
        const std::set<std::string> expected =
            c.file ? std::set<std::string>{std::string("MapQuest OSM/") + c.file} : std::set<std::string>{};
        EXPECT_EQ(CacheFiles(), expected);
        if (c.file) {
            // Loading the stored file proves that it can be decoded, not just that it exists. The
            // bitmap is freed before the tile itself is released.
            EXPECT_EQ(tile->OpenFromDisk(), CImageTile::StateLoaded);
            tile->GetImage().DeleteBitmap();
        }
    }
}

TEST_F(DownloadToFileTest, NotFoundStateDependsOnTheZoom)
{
    server.AnswerOthers(Reply(404, "missing"));
    // The four zooms sit on both sides of the two borders: 13 is still low, 14 to 16 are the
    // middle range and 17 is already high.
    const struct
    {
        int nZoom;
        int nState;
    } cases[] = {{13, CImageTile::StateNotFoundLowZoom},
                 {14, CImageTile::StateNotAvailable},
                 {16, CImageTile::StateNotAvailable},
                 {17, CImageTile::StateNotFoundHighZoom}};
    for (const auto& c : cases) {
        ScopedTile tile('3', c.nZoom, 1, 1);
        EXPECT_EQ(tile->OpenFromInternet(), c.nState) << c.nZoom;
    }
    // All four count as not available, whichever of the three states the tile took.
    EXPECT_EQ(GetInternetUtils().GetNotAvailable(), 4);
}

TEST_F(DownloadToFileTest, BlockImageBecomesItsFourTilesReplacingOlderOnes)
{
    Set(kStreet, _T("Tiling"), _T("2"));
    const std::string older = MakePicture(256, false);
    fs::create_directories(fs::path(TilePath(15, 9, 5, ".png")).parent_path());
    // An older tile of 8 pixels waits where the block's last quadrant belongs. The check for a
    // width of 256 below fails if it is not replaced.
    AfxTestWriteFile(TilePath(15, 9, 5, ".png"), std::string(MakePicture(8, false)));
    // With a tiling of 2 the block is 2 * 256 = 512 pixels wide, and its anchor 8/4 stands for
    // columns 8 and 9 and rows 4 and 5.
    server.Answer("/t/15/8/4?key=secret", Reply(200, MakePicture(512, false), "Content-Type: image/png\r\n"));

    ScopedTile anchor('3', 15, 8, 4);
    EXPECT_EQ(anchor->OpenFromInternet(), CImageTile::StateOnDisk);

    EXPECT_EQ(CacheFiles(), (std::set<std::string>{"MapQuest OSM/15/8/4.png", "MapQuest OSM/15/9/4.png",
                                                   "MapQuest OSM/15/8/5.png", "MapQuest OSM/15/9/5.png"}));
    // Each tile holds its own quadrant of the block, 256 pixels square.
    const struct
    {
        int nX, nY;
        // The opaque form of the colour MakePicture gives this quadrant, for example 0xFFFF0000
        // for the red one at the top left.
        Gdiplus::ARGB colour;
    } quadrants[] = {{8, 4, 0xFFFF0000}, {9, 4, 0xFF00FF00}, {8, 5, 0xFF0000FF}, {9, 5, 0xFFFFFF00}};
    for (const auto& q : quadrants) {
        Gdiplus::Bitmap bitmap(AfxUtf8ToString(TilePath(15, q.nX, q.nY, ".png")), FALSE);
        ASSERT_EQ(bitmap.GetLastStatus(), Gdiplus::Ok);
        EXPECT_EQ(bitmap.GetWidth(), 256u);
        EXPECT_EQ(bitmap.GetHeight(), 256u);
        // Two opposite corners and one inner point. A cut that is off by a pixel would bring a
        // neighbour's colour into one of the corners.
        for (const auto& point : {std::pair{0, 0}, std::pair{255, 255}, std::pair{128, 17}}) {
            Gdiplus::Color colour;
            bitmap.GetPixel(point.first, point.second, &colour);
            EXPECT_EQ(colour.GetValue(), q.colour) << q.nX << "," << q.nY;
        }
    }
    // The block counts as one download, not as four tiles.
    EXPECT_EQ(GetInternetUtils().GetSucceeded(), 1);
}

TEST_F(DownloadToFileTest, TileInsideABlockWaitsForItsAnchorUnlessTheBlockWasFetched)
{
    Set(kStreet, _T("Tiling"), _T("2"));
    server.AnswerOthers(Reply(200, MakePicture(512, true), "Content-Type: image/jpeg\r\n"));

    // Column 9 and row 5 are odd, so this tile belongs to the block anchored at 8/4. While the
    // anchor is not cached, the call reports StateOnDisk without sending a request or writing a
    // file.
    ScopedTile inner('3', 15, 9, 5);
    EXPECT_EQ(inner->OpenFromInternet(), CImageTile::StateOnDisk);
    EXPECT_TRUE(server.Targets().empty());
    EXPECT_TRUE(CacheFiles().empty());

    // The anchor is cached but this tile's file is gone: the block is fetched from here.
    fs::create_directories(fs::path(TilePath(15, 8, 4, ".jpg")).parent_path());
    AfxTestWriteFile(TilePath(15, 8, 4, ".jpg"), MakePicture(16, true));
    EXPECT_EQ(inner->OpenFromInternet(), CImageTile::StateOnDisk);
    // The request names this tile and not the anchor, so the picture covers columns 9 and 10 and
    // rows 5 and 6.
    EXPECT_EQ(server.Targets(), (std::vector<std::string>{"/t/15/9/5?key=secret"}));
    EXPECT_TRUE(fs::exists(TilePath(15, 9, 5, ".jpg")));
    EXPECT_TRUE(fs::exists(TilePath(15, 10, 6, ".jpg")));
    // Four tiles cut from the fetched block plus the anchor file written by the test.
    EXPECT_EQ(CacheFiles().size(), 5u);
}

TEST_F(DownloadToFileTest, BlockImageTooSmallIsRefusedAndLeavesNothing)
{
    Set(kStreet, _T("Tiling"), _T("2"));
    // A side of 256 pixels is half of what a two by two block needs, so not even the first
    // quadrant may be stored.
    server.AnswerOthers(Reply(200, MakePicture(256, false), "Content-Type: image/png\r\n"));
    ScopedTile anchor('3', 15, 8, 4);
    EXPECT_EQ(anchor->OpenFromInternet(), CImageTile::StateFailed);
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(DownloadToFileTest, LogShowsTileAddressesWithoutQueryOrCredentials)
{
    const struct
    {
        const char* url;
        // The address without query, fragment or user name and password. An @ counts as the end of
        // credentials only in the host part, so the one in a@b stays.
        const char* logged;
    } cases[] = {
        {"https://tiles.example.test/1/2/3.png?access_token=abc", "https://tiles.example.test/1/2/3.png"},
        {"https://user:pw@tiles.example.test/1/2/3.png?key=k", "https://tiles.example.test/1/2/3.png"},
        {"http://tiles.example.test/a@b/3.png", "http://tiles.example.test/a@b/3.png"},
        {"http://tiles.example.test/3.png#frag", "http://tiles.example.test/3.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AfxStringToUtf8(CInternetUtils::GetTileLogUrl(AfxUtf8ToString(c.url))), c.logged) << c.url;

    ScopedMessageLog messageLog("tile-log");
    // A failing answer makes the download write the address to the log. The template's query holds
    // the word that must not appear there.
    server.AnswerOthers(Reply(500, "down"));
    ScopedTile tile('3', 15, 8, 4);
    tile->OpenFromInternet();
    const std::string log = AfxStringToUtf8(CString(messageLog.Text().c_str()));
    EXPECT_NE(log.find(server.Url("/t/15/8/4")), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos);
}

TEST_F(DownloadToFileTest, SaveStatsCreatesTheTotalsAndLogsInOrder)
{
    const SettingsStore::KeyRef app{SettingsStore::Root::CurrentUser, {u"Software", u"Solvantric", u"Quorvel"}};
    // The fixture's Clear does not cover this tree, so totals from earlier runs are removed here.
    SettingsStore::Instance().DeleteTree(app, {u"Stats"});
    server.AnswerOthers(Reply(200, MakePicture(16, false), "Content-Type: image/png\r\n"));
    for (int nX : {1, 2}) {
        ScopedTile tile('3', 15, nX, 4);
        ASSERT_EQ(tile->OpenFromInternet(), CImageTile::StateOnDisk);
    }
    ScopedMessageLog messageLog("stats-log");
    GetInternetUtils().SaveStats();

    // The default of -1 tells a missing value from a stored zero. That matters for the loop below,
    // which expects zeros to be written as well.
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Tile Stats"), -1), 1);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Succeeded Tiles"), -1), 2);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("OSMStreet"), -1), 2);
    for (LPCTSTR lpszValue :
         {_T("Aerial"), _T("Topo"), _T("Color"), _T("OSMAerialTNM"), _T("OSMAerialTiles"), _T("OSMAerialMapbox"),
          _T("OSMAerialMapboxWorld"), _T("OSMTopoTNM"), _T("OSMCalTopo"), _T("Other")})
        EXPECT_EQ(GetSettingInt(_T("Stats"), lpszValue, -1), 0) << AfxStringToUtf8(lpszValue);
    // Saving moves the running counters into the stored totals and sets them back to zero.
    EXPECT_EQ(GetInternetUtils().GetSucceeded(), 0);

    const std::string log = AfxStringToUtf8(CString(messageLog.Text().c_str()));
    size_t nAt = 0;
    for (const char* label : {"Internet Download Stats:", " Succeeded", " Failed (OSM)", " Not Available",
                              " AccessDenied", " HttpSendRequest", " HttpSendRequestTimeout", " HttpSendRequestError",
                              " Successful Downloads:", "  OSMStreet", "  OSMAerialMapboxWorld", "  Other",
                              " Failed Downloads:", "  OSMStreet", " Tile Stats:", "  Aerial", "  Color", "  Other"}) {
        // The search goes on just behind the start of the previous match, so the labels have to
        // appear in this order. That is how the second OSMStreet is found under the failed
        // downloads and not again under the successful ones.
        const size_t nFound = log.find(label, nAt);
        ASSERT_NE(nFound, std::string::npos) << label;
        nAt = nFound + 1;
    }

    // No download took place since the last save, so the number of saves rises to 2 while the
    // total of tiles stays at 2.
    GetInternetUtils().SaveStats();
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Tile Stats"), -1), 2);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Succeeded Tiles"), -1), 2);
}

} // namespace
