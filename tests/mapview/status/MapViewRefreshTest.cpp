// Refresh Map Tiles: the tiles that the map shows are deleted from the tile cache (and from
// memory when every one of them is loaded) behind the progress dialog, and fetched anew; a
// proxy's password question cancelled for the tiles of a map, and asked again by the next request.
#include "PaneCmdUI.h"

#include "afx/AfxConv.h"
#include "afx/AfxDialog.h"
#include "common/DatumFixtures.h"
#include "common/LoopbackHttpServer.h"
#include "common/ObjectDoubles.h"
#include "common/TestSupport.h"
#include "controls/DlgProgress.h"
#include "foundation/Errors.h"
#include "foundation/MessageLogFiles.h"
#include "imaging/ImgSource.h"
#include "mapview/MapView.h"
#include "shell/SolvantricApp.h"
#include "tiles/HTTPThreadManager.h"
#include "tiles/TileSettingsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <tuple>
#include <type_traits>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Tile = std::tuple<int, int, int>; // zoom, column, row
constexpr DWORD kJoinBoundMs = 60000;

std::string SmallPng()
{
    const std::vector<BYTE> rgb(8 * 8 * 3, 120);
    const std::string path = AfxTestTempDir() + "/refresh-tile.png";
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    is6_WritePNG(hDest, rgb.data(), 8, 8, 24, 8, 2, 0, 0, nullptr, 0);
    is6_CloseDest(hDest);
    return AfxTestReadFile(path);
}

class MapRefreshTest : public TileSettingsTest
{
protected:
    void SetUp() override
    {
        TileSettingsTest::SetUp();
        AfxTestEnsureDatumTable();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        g_pApp = &m_app;
        m_previous = SetErrorReportPresenter([this](const CString& strMessage, const CString&) {
            m_reports.push_back(U8(strMessage));
            return true;
        });
        m_mapFolder = AfxTestFreshFolder("refresh");
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_mapFolder));
        m_app.GetPreferences().m_InternetConnect.SetValue(1);
        // The levels that the shipped settings offer.
        for (LPCTSTR lpszServer :
             {_T("OpenStreetMap"), _T("US Aerial"), _T("US Topo"), _T("World Aerial"), _T("World Topo")}) {
            for (int z = 1; z <= 19; ++z) {
                CString strZoom;
                strZoom.Format(_T("%d"), z);
                Set(CString(_T("Map Server\\")) + lpszServer + _T("\\Zoom"), strZoom, _T("1"));
            }
        }
        m_png = SmallPng();
    }
    void TearDown() override
    {
        ShutdownTileDownloads(kJoinBoundMs);
        map.reset();
        SetErrorReportPresenter(m_previous);
        g_pApp = nullptr;
        TileSettingsTest::TearDown();
    }

    // The map at a centre, with the scale snapped so that tiles of the level show at 256
    // pixels, in a window of 2 cx by 2 cy pixels.
    void Show(int nMapType, double dLat, double dLon, double dScale, int cx = 250, int cy = 120)
    {
        map = std::make_unique<CMapView>();
        ASSERT_TRUE(map->SwitchMapType(nMapType, 0));
        map->SetScreenCenter(cx, cy);
        CString strError;
        ASSERT_TRUE(map->SetCenter(dLat, dLon, strError, __FILE__, __LINE__)) << U8(strError);
        map->SetScale(dScale);
        map->SnapScaleToTilesOSM();
    }
    int Level() const { return CMapView::ScaleToTileZoom(map->GetScale(), 0); }

    // The tiles of a level whose square meets the window, by the map's forward transform.
    std::set<Tile> TilesInWindow(int nZoom, int nFirstX, int nLastX, int nFirstY, int nLastY)
    {
        std::set<Tile> tiles;
        const double dWidth = 2.0 * map->m_nScreenCenterX, dHeight = 2.0 * map->m_nScreenCenterY;
        for (int x = nFirstX; x <= nLastX; ++x) {
            for (int y = nFirstY; y <= nLastY; ++y) {
                double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
                CString strError;
                EXPECT_TRUE(map->LatLonToScreen(CMapView::TileYToLat(y, nZoom), CMapView::TileXToLon(x, nZoom), x1, y1,
                                                strError));
                EXPECT_TRUE(map->LatLonToScreen(CMapView::TileYToLat(y + 1, nZoom), CMapView::TileXToLon(x + 1, nZoom),
                                                x2, y2, strError));
                if (x2 > 0 && x1 < dWidth && y2 > 0 && y1 < dHeight)
                    tiles.insert({nZoom, x, y});
            }
        }
        return tiles;
    }
    std::string CacheFile(int nCode, const Tile& tile)
    {
        ScopedTile scoped(nCode, std::get<0>(tile), std::get<1>(tile), std::get<2>(tile), map->m_nWorldCenterZone);
        return AfxStringToUtf8(scoped->GetCachePath()) + ".png";
    }
    void Cache(int nCode, const std::set<Tile>& tiles)
    {
        for (const Tile& tile : tiles) {
            const std::string path = CacheFile(nCode, tile);
            fs::create_directories(fs::path(path).parent_path());
            AfxTestWriteFile(path, m_png);
        }
    }
    std::set<Tile> Cached(int nCode, const std::set<Tile>& tiles)
    {
        std::set<Tile> cached;
        for (const Tile& tile : tiles)
            if (fs::exists(CacheFile(nCode, tile)))
                cached.insert(tile);
        return cached;
    }
    void Load(int nCode, const std::set<Tile>& tiles)
    {
        for (const auto& [z, x, y] : tiles) {
            std::shared_ptr<CImageTile> pTile;
            bool bJustLoaded = false;
            ASSERT_EQ(m_app.GetImageTile(nCode, z, x, y, map->m_nWorldCenterZone, true, pTile, bJustLoaded),
                      CImageTile::StateLoaded);
        }
    }
    std::set<Tile> Loaded(int nCode, const std::set<Tile>& tiles)
    {
        std::set<Tile> loaded;
        for (const auto& [z, x, y] : tiles)
            if (m_app.IsImageTileLoaded(nCode, z, x, y, map->m_nWorldCenterZone))
                loaded.insert({z, x, y});
        return loaded;
    }
    static std::set<Tile> Without(std::set<Tile> all, const std::set<Tile>& removed)
    {
        for (const Tile& tile : removed)
            all.erase(tile);
        return all;
    }

    CSolvantricApp m_app;
    std::unique_ptr<CMapView> map;
    std::string m_mapFolder;
    std::string m_png;
    std::vector<std::string> m_reports;
    ErrorReportPresenter m_previous;
};

TEST_F(MapRefreshTest, TheShownTilesAreDeletedAndLoadedOnesOnlyWhenEveryShownTileIsLoaded)
{
    struct Case
    {
        const char* pszName;
        bool bLoadAll;
        bool bLeaveOneUnloaded;
    };
    for (const Case& c : {Case{"nothing loaded", false, false}, Case{"all loaded", true, false},
                          Case{"all but one loaded", true, true}}) {
        Show(MAP_TYPE_STREET, 39.7392, -104.9903, 30.0, 400, 300);
        const int z = Level();
        const int nCode = map->m_nTileMapType;
        const int cx = CMapView::LonToTileX(-104.9903, z), cy = CMapView::LatToTileY(39.7392, z);
        const std::set<Tile> shown = TilesInWindow(z, cx - 4, cx + 4, cy - 4, cy + 4);
        std::set<Tile> all;
        for (int x = cx - 4; x <= cx + 4; ++x)
            for (int y = cy - 4; y <= cy + 4; ++y)
                all.insert({z, x, y});
        ASSERT_GE(shown.size(), 4u);
        Cache(nCode, all);
        std::set<Tile> loaded;
        if (c.bLoadAll) {
            loaded = shown;
            if (c.bLeaveOneUnloaded)
                loaded.erase(loaded.begin());
            Load(nCode, loaded);
        }

        ScopedMessageLog log("refresh-log");
        map->RefreshMap();

        // With a shown tile that is not loaded, the loaded ones stay as they are.
        const bool bSecondPass = c.bLoadAll && !c.bLeaveOneUnloaded;
        EXPECT_EQ(Cached(nCode, all), Without(all, bSecondPass ? shown : Without(shown, loaded))) << c.pszName;
        EXPECT_EQ(Loaded(nCode, all), bSecondPass ? std::set<Tile>() : loaded) << c.pszName;
        const std::string text = AfxStringToUtf8(CString(log.Text().c_str()));
        const size_t nTried = bSecondPass ? 2 * shown.size() : shown.size();
        const size_t nDeleted = bSecondPass ? shown.size() : shown.size() - loaded.size();
        EXPECT_NE(text.find("DeleteSelectedMaps: attemptedCount " + std::to_string(nTried) + " "), std::string::npos)
            << c.pszName << "\n"
            << text;
        EXPECT_NE(text.find("DeleteSelectedMaps: deletedCount " + std::to_string(nDeleted) + " "), std::string::npos)
            << c.pszName << "\n"
            << text;
        m_app.FreeImageTileLists();
    }
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(MapRefreshTest, OutsideTheUnitedStatesTheWorldVariantThatTheMapShowsIsDeleted)
{
    struct Case
    {
        int nMapType;
        double dLat, dLon;
        int nShownCode, nOtherCode;
    };
    for (const Case& c :
         {Case{MAP_TYPE_AERIAL, 48.8566, 2.3522, '8', '>'}, Case{MAP_TYPE_AERIAL, 39.7392, -104.9903, '>', '8'},
          Case{MAP_TYPE_TOPO, 48.8566, 2.3522, '9', '?'}}) {
        Show(c.nMapType, c.dLat, c.dLon, 30.0);
        const int z = Level();
        const int cx = CMapView::LonToTileX(c.dLon, z), cy = CMapView::LatToTileY(c.dLat, z);
        const std::set<Tile> shown = TilesInWindow(z, cx - 3, cx + 3, cy - 3, cy + 3);
        ASSERT_FALSE(shown.empty());
        Cache(c.nShownCode, shown);
        Cache(c.nOtherCode, shown);
        map->RefreshMap();
        EXPECT_TRUE(Cached(c.nShownCode, shown).empty()) << char(c.nShownCode);
        EXPECT_EQ(Cached(c.nOtherCode, shown), shown) << char(c.nShownCode);
    }
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(MapRefreshTest, AWindowAcrossTheDateLineDeletesBothSidesAndNothingBetween)
{
    // Level 4 at 256 pixels a tile, centred where the 180° meridian meets the equator: the
    // 500 x 240 window shows the last and the first column, rows 7 and 8.
    Show(MAP_TYPE_STREET, 0.0, 170.0, 8000.0);
    ASSERT_EQ(Level(), 4);
    CString strError;
    ASSERT_TRUE(map->SetCenter(0.0, -180.0, strError, __FILE__, __LINE__)) << U8(strError);
    const int nCode = map->m_nTileMapType;
    std::set<Tile> all;
    for (int x : {13, 14, 15, 0, 1, 2, 8})
        for (int y : {6, 7, 8, 9})
            all.insert({4, x, y});
    Cache(nCode, all);
    map->RefreshMap();
    const std::set<Tile> shown = {{4, 15, 7}, {4, 15, 8}, {4, 0, 7}, {4, 0, 8}};
    EXPECT_EQ(Cached(nCode, all), Without(all, shown));
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(MapRefreshTest, RowsAndColumnsBeyondTheTileGridAreLeftOut)
{
    // Level 2 (a world of 1024 pixels) in a window 1400 pixels high: its top and bottom lie
    // beyond the first and the last row.
    Show(MAP_TYPE_STREET, 0.0, 90.0, 130000.0, 250, 700);
    ASSERT_EQ(Level(), 2);
    const int nCode = map->m_nTileMapType;
    std::set<Tile> all;
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            all.insert({2, x, y});
    Cache(nCode, all);
    ScopedMessageLog log("clamp-log");
    map->RefreshMap();
    std::set<Tile> shown;
    for (int y = 0; y < 4; ++y)
        shown.insert({{2, 2, y}, {2, 3, y}});
    EXPECT_EQ(Cached(nCode, all), Without(all, shown));
    const std::string text = AfxStringToUtf8(CString(log.Text().c_str()));
    EXPECT_NE(text.find("DeleteSelectedMaps: attemptedCount 8 "), std::string::npos) << text;

    // A window wider than the world shows every column, whatever longitudes its corners have.
    Show(MAP_TYPE_STREET, 0.0, 90.0, 39135.758, 600, 120);
    ASSERT_EQ(Level(), 2);
    Cache(nCode, all);
    map->RefreshMap();
    shown.clear();
    for (int x = 0; x < 4; ++x)
        shown.insert({{2, x, 1}, {2, x, 2}});
    EXPECT_EQ(Cached(nCode, all), Without(all, shown));
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(MapRefreshTest, CancelBeforeTheFirstTileDeletesNothing)
{
    Show(MAP_TYPE_STREET, 39.7392, -104.9903, 30.0);
    const int z = Level();
    const int cx = CMapView::LonToTileX(-104.9903, z), cy = CMapView::LatToTileY(39.7392, z);
    const std::set<Tile> tiles = {{z, cx, cy}, {z, cx + 1, cy}};
    Cache(map->m_nTileMapType, tiles);
    CDlgProgress dialog(TRUE, FALSE, nullptr);
    dialog.m_bCancelled = true;
    const double dNorth = CMapView::TileYToLat(cy, z) - 1e-6, dSouth = CMapView::TileYToLat(cy + 1, z) + 1e-6;
    const double dWest = CMapView::TileXToLon(cx, z) + 1e-6, dEast = CMapView::TileXToLon(cx + 2, z) - 1e-6;
    EXPECT_EQ(map->DeleteSelectedMaps(map->m_nTileMapType, z, dSouth, dWest, dNorth, dEast, &dialog), 0);
    EXPECT_EQ(Cached(map->m_nTileMapType, tiles), tiles);

    dialog.m_bCancelled = false;
    EXPECT_EQ(map->DeleteSelectedMaps(map->m_nTileMapType, z, dSouth, dWest, dNorth, dEast, &dialog), 1);
    EXPECT_TRUE(Cached(map->m_nTileMapType, tiles).empty());
}

TEST_F(MapRefreshTest, RefreshedTilesAreFetchedAgainFromTheServer)
{
    LoopbackHttpServer server;
    server.AnswerOthers(Reply(200, m_png, "Content-Type: image/png\r\n"));
    // The zoom table names subkey "1" for every level.
    Set(_T("Map Server\\OpenStreetMap\\1"), _T("Template"), AfxUtf8ToString(server.Url("/t/{z}/{x}/{y}.png")));
    Show(MAP_TYPE_STREET, 39.7392, -104.9903, 30.0);
    map->m_nTileMapType = '3';
    const int z = Level();
    const int cx = CMapView::LonToTileX(-104.9903, z), cy = CMapView::LatToTileY(39.7392, z);
    const std::set<Tile> shown = TilesInWindow(z, cx - 4, cx + 4, cy - 4, cy + 4);

    // What a paint does: ask for the tiles, and let the idle passes hand them to the threads.
    const auto fetch = [&] {
        for (const auto& [tz, x, y] : shown) {
            std::shared_ptr<CImageTile> pTile;
            bool bJustLoaded = false;
            m_app.GetImageTile('3', tz, x, y, map->m_nWorldCenterZone, true, pTile, bJustLoaded);
        }
        m_app.FlushCurrentQueue();
        // Each idle pass hands one tile to a free thread; eight at most run at once.
        for (int nRound = 0; nRound < 100; ++nRound) {
            for (int i = 0; i < 8; ++i)
                m_app.RunDownloadThread();
            ASSERT_NE(g_pHTTPThreadManager, nullptr);
            ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kJoinBoundMs));
            bool bQueued = false;
            for (const auto& [tz, x, y] : shown)
                bQueued = bQueued || m_app.IsImageTileQueued('3', tz, x, y, map->m_nWorldCenterZone);
            if (!bQueued)
                break;
        }
    };
    fetch();
    ASSERT_EQ(server.Targets().size(), shown.size());
    Load('3', shown);

    map->RefreshMap();
    EXPECT_TRUE(Cached('3', shown).empty());
    fetch();
    std::multiset<std::string> targets;
    for (const std::string& target : server.Targets())
        targets.insert(target);
    for (const auto& [tz, x, y] : shown) {
        const std::string path =
            "/t/" + std::to_string(tz) + "/" + std::to_string(x) + "/" + std::to_string(y) + ".png";
        EXPECT_EQ(targets.count(path), 2u) << path;
    }
    EXPECT_EQ(Cached('3', shown), shown);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(MapRefreshTest, TheCommandIsOfferedOnOnlineMapsOnly)
{
    struct Case
    {
        int nMapType;
        int nEnabled;
    };
    for (const Case& c : {Case{MAP_TYPE_WHITE, 0}, Case{MAP_TYPE_STREET, 1}, Case{MAP_TYPE_AERIAL, 1},
                          Case{MAP_TYPE_CHART, 1}, Case{MAP_TYPE_CUSTOM_FIRST, 1}}) {
        map = std::make_unique<CMapView>();
        if (c.nMapType != MAP_TYPE_WHITE)
            ASSERT_TRUE(map->SwitchMapType(c.nMapType, 0));
        PaneCmdUI ui(5883);
        map->OnUpdateRefreshMapTiles(&ui);
        EXPECT_EQ(ui.nEnabled, c.nEnabled) << c.nMapType;
    }
    // The white map has no tiles: the command reaching it is a broken invariant.
    EXPECT_AFX_THROW(map = std::make_unique<CMapView>(); map->RefreshMap(), CInternalErrorException*);
}

// A proxy that asks for a password, and a user who cancels its question or gives the right
// name and password: the tests answer the questions through the dialog hook.
constexpr UINT kProxyDialog = 3300;
const char kRightAuthorization[] = "Proxy-Authorization: Basic YW5uOnNlY3JldA=="; // ann:secret
struct ProxyQuestions
{
    int nAsked = 0;
    std::function<void()> beforeAnswer;
    // The next answers, true for the right name and password; Cancel once none is left.
    std::deque<bool> answers;
};
ProxyQuestions g_proxyQuestions;

void AnswerProxyQuestion(CDialog& dlg)
{
    // The progress of Refresh Map Tiles runs on by itself.
    if (dlg.m_nIDTemplate != kProxyDialog)
        return;
    ++g_proxyQuestions.nAsked;
    if (g_proxyQuestions.beforeAnswer)
        g_proxyQuestions.beforeAnswer();
    const bool bRight = !g_proxyQuestions.answers.empty() && g_proxyQuestions.answers.front();
    if (!g_proxyQuestions.answers.empty())
        g_proxyQuestions.answers.pop_front();
    if (bRight) {
        dlg.SetDlgItemText(1002, _T("ann"));
        dlg.SetDlgItemText(1003, _T("secret"));
    }
    dlg.SendMessage(WM_COMMAND, bRight ? IDOK : IDCANCEL, 0);
}

class MapProxyCancelTest : public MapRefreshTest
{
protected:
    void SetUp() override
    {
        MapRefreshTest::SetUp();
        proxy.AnswerByRequest([](const std::string&, const std::string&) {
            return Reply(407, "password, please", "Proxy-Authenticate: Basic realm=\"Tiles\"\r\n");
        });
        ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
        g_proxyQuestions = ProxyQuestions();
        // The user cancels once every download that a free thread took has met the proxy, so
        // that the tiles still queued are sent after the answer. A sanitized build on a loaded
        // machine starts the threads many times slower, hence the wide bound.
        g_proxyQuestions.beforeAnswer = [this] {
            EXPECT_TRUE(m_pProxy->WaitForRequests(m_nMetBeforeAnswer, std::chrono::seconds(180)));
        };
        m_previousHook = AfxSetModalDialogHook(AnswerProxyQuestion);
    }
    void TearDown() override
    {
        ShutdownTileDownloads(kJoinBoundMs);
        AfxSetModalDialogHook(m_previousHook);
        g_proxyQuestions = ProxyQuestions();
        ::unsetenv("http_proxy");
        MapRefreshTest::TearDown();
    }

    // The tiles the map shows, of the map type and level it draws.
    std::set<Tile> ShownTiles(int& nCode)
    {
        int nZoom = 0;
        map->GetShownTileLevel(nCode, nZoom);
        double dLat = 0, dLon = 0;
        map->GetCenter(dLat, dLon);
        const int cx = CMapView::LonToTileX(dLon, nZoom), cy = CMapView::LatToTileY(dLat, nZoom);
        return TilesInWindow(nZoom, cx - 4, cx + 4, cy - 4, cy + 4);
    }
    // What the paints do: ask for the tiles, and let the idle passes hand them to the threads,
    // eight at most at a time. Gives how often the proxy's question came.
    int Fetch(int nCode, const std::set<Tile>& tiles)
    {
        g_proxyQuestions.nAsked = 0;
        m_nMetBeforeAnswer =
            m_pProxy->Targets().size() + std::min<size_t>(tiles.size(), CHTTPThreadManager::kThreadCount);
        for (const auto& [z, x, y] : tiles) {
            std::shared_ptr<CImageTile> pTile;
            bool bJustLoaded = false;
            m_app.GetImageTile(nCode, z, x, y, map->m_nWorldCenterZone, true, pTile, bJustLoaded);
        }
        m_app.FlushCurrentQueue();
        for (int nRound = 0; nRound < 100; ++nRound) {
            for (int i = 0; i < CHTTPThreadManager::kThreadCount; ++i)
                m_app.RunDownloadThread();
            if (!g_pHTTPThreadManager || !g_pHTTPThreadManager->WaitUntilIdle(kJoinBoundMs)) {
                ADD_FAILURE() << "the downloads did not end";
                break;
            }
            bool bQueued = false;
            for (const auto& [z, x, y] : tiles)
                bQueued = bQueued || m_app.IsImageTileQueued(nCode, z, x, y, map->m_nWorldCenterZone);
            if (!bQueued)
                break;
        }
        return g_proxyQuestions.nAsked;
    }
    std::set<Tile> NotCancelled(int nCode, const std::set<Tile>& tiles)
    {
        std::set<Tile> others;
        for (const auto& [z, x, y] : tiles) {
            std::shared_ptr<CImageTile> pTile;
            bool bJustLoaded = false;
            if (m_app.GetImageTile(nCode, z, x, y, map->m_nWorldCenterZone, false, pTile, bJustLoaded) !=
                CImageTile::StateFailed)
                others.insert({z, x, y});
        }
        return others;
    }

    // The tiles of the map type and level given that are loaded and open.
    std::set<Tile> Shown(int nCode, const std::set<Tile>& tiles)
    {
        std::set<Tile> shown;
        for (const auto& [z, x, y] : tiles) {
            std::shared_ptr<CImageTile> pTile;
            bool bJustLoaded = false;
            if (m_app.GetImageTile(nCode, z, x, y, map->m_nWorldCenterZone, false, pTile, bJustLoaded) ==
                CImageTile::StateLoaded)
                shown.insert({z, x, y});
        }
        return shown;
    }

    LoopbackHttpServer proxy;
    // The proxy that the downloads go through now.
    LoopbackHttpServer* m_pProxy = &proxy;
    size_t m_nMetBeforeAnswer = 0;
    AfxModalDialogHook m_previousHook = nullptr;
};

TEST_F(MapProxyCancelTest, OneCancelDeclinesTheProxyForTheWholeMapUntilTheUserAsksForTilesAgain)
{
    enum class Then
    {
        Pan,
        RefreshMapTiles,
        AerialMap,
        NewMapWindow
    };
    struct Case
    {
        const char* pszWhat;
        Then then;
        int nAsked;
    };
    const Case cases[] = {
        {"panning", Then::Pan, 0},
        {"Refresh Map Tiles", Then::RefreshMapTiles, 1},
        {"another map type", Then::AerialMap, 1},
        {"a new map window", Then::NewMapWindow, 1},
    };
    double dLat = 39.7392;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_app.FreeImageTileLists();
        dLat += 0.5;
        Show(MAP_TYPE_STREET, dLat, -104.9903, 30.0, 500, 400);
        int nCode = 0;
        const std::set<Tile> shown = ShownTiles(nCode);
        // More tiles than threads: some are sent only after the answer.
        ASSERT_GT(shown.size(), static_cast<size_t>(CHTTPThreadManager::kThreadCount));
        EXPECT_EQ(Fetch(nCode, shown), 1);
        EXPECT_EQ(NotCancelled(nCode, shown), std::set<Tile>());

        CString strError;
        switch (c.then) {
        case Then::Pan:
            ASSERT_TRUE(map->SetCenter(dLat, -104.5, strError, __FILE__, __LINE__));
            break;
        case Then::RefreshMapTiles:
            map->RefreshMap();
            break;
        case Then::AerialMap:
            ASSERT_TRUE(map->SwitchMapType(MAP_TYPE_AERIAL, 0));
            break;
        case Then::NewMapWindow:
            Show(MAP_TYPE_STREET, dLat + 0.25, -104.9903, 30.0, 500, 400);
            break;
        }
        const std::set<Tile> next = ShownTiles(nCode);
        EXPECT_EQ(Fetch(nCode, next), c.nAsked);
        EXPECT_EQ(NotCancelled(nCode, next), std::set<Tile>());
        ShutdownTileDownloads(kJoinBoundMs);
    }
    EXPECT_TRUE(m_reports.empty());
}

// After a Cancel the user asks for the map anew, over the same place: the question comes once,
// and the right answer fetches every tile the map shows, those the Cancel left out included.
TEST_F(MapProxyCancelTest, AskingForTheMapAnewAsksOnceAndTheRightAnswerFetchesTheTilesLeftOut)
{
    enum class Then
    {
        OtherTypeAndBack,
        NewMapWindow,
        RefreshMapTiles
    };
    struct Case
    {
        const char* pszWhat;
        Then then;
    };
    const Case cases[] = {
        {"another map type and back", Then::OtherTypeAndBack},
        {"a new map window over the same place", Then::NewMapWindow},
        {"Refresh Map Tiles", Then::RefreshMapTiles},
    };
    double dLat = 35.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // A proxy of the row's own: the right answer is kept for the rest of the run.
        LoopbackHttpServer rowProxy;
        rowProxy.AnswerByRequest([this](const std::string&, const std::string& head) {
            if (head.find(kRightAuthorization) == std::string::npos)
                return Reply(407, "password, please", "Proxy-Authenticate: Basic realm=\"Tiles\"\r\n");
            return Reply(200, m_png, "Content-Type: image/png\r\n");
        });
        ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(rowProxy.Port())).c_str(), 1);
        m_pProxy = &rowProxy;
        using Self = std::remove_pointer_t<decltype(this)>;
        struct BackToTheFixturesProxy
        {
            Self* pTest;
            ~BackToTheFixturesProxy() { pTest->m_pProxy = &pTest->proxy; }
        } backToTheFixturesProxy{this};
        g_proxyQuestions.answers = {false, true};
        m_app.FreeImageTileLists();
        dLat += 0.5;
        Show(MAP_TYPE_STREET, dLat, -104.9903, 30.0, 500, 400);
        int nCode = 0;
        const std::set<Tile> shown = ShownTiles(nCode);
        ASSERT_GT(shown.size(), static_cast<size_t>(CHTTPThreadManager::kThreadCount));
        EXPECT_EQ(Fetch(nCode, shown), 1);
        EXPECT_EQ(NotCancelled(nCode, shown), std::set<Tile>());

        switch (c.then) {
        case Then::OtherTypeAndBack:
            ASSERT_TRUE(map->SwitchMapType(MAP_TYPE_WHITE, 0));
            ASSERT_TRUE(map->SwitchMapType(MAP_TYPE_STREET, 0));
            break;
        case Then::NewMapWindow:
            Show(MAP_TYPE_STREET, dLat, -104.9903, 30.0, 500, 400);
            break;
        case Then::RefreshMapTiles:
            map->RefreshMap();
            break;
        }
        int nNextCode = 0;
        const std::set<Tile> next = ShownTiles(nNextCode);
        ASSERT_EQ(nNextCode, nCode);
        ASSERT_EQ(next, shown);
        EXPECT_EQ(Fetch(nCode, next), 1);
        EXPECT_EQ(Shown(nCode, next), next);
        EXPECT_EQ(Cached(nCode, next), next);
        ShutdownTileDownloads(kJoinBoundMs);
    }
    ::setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy.Port())).c_str(), 1);
    EXPECT_TRUE(m_reports.empty());
}

} // namespace
