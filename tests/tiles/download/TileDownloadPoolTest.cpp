// The eight download threads with real downloads from a loopback server: dispatching from
// the tile queue, a full pool, failures inside a download, and the end of the run.
#include "common/LoopbackHttpServer.h"
#include "tiles/TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "foundation/MessageLogFiles.h"
#include "foundation/Preferences.h"
#include "imaging/ImgSource.h"
#include "shell/QuorvelApp.h"
#include "shell/SolvantricApp.h"
#include "tiles/HTTPThreadManager.h"
#include "tiles/ImageTileLists.h"
#include "tiles/InternetUtils.h"
#include "wininet/WinInet.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

namespace fs = std::filesystem;

namespace {

const CString kPoolStreet = _T("Map Server\\OpenStreetMap\\0");
// Only a guard against a hang: every wait below ends as soon as the threads are done.
constexpr DWORD kJoinBoundMs = 60000;

// Writes an 8 by 8 image of 24 bits per pixel, with rows of 8 * 3 = 24 bytes, to a temporary file
// and returns the bytes of that file. The server can then answer with a PNG that really decodes.
std::string SmallPng()
{
    const std::vector<BYTE> rgb(8 * 8 * 3, 200);
    const std::string path = AfxTestTempDir() + "/pool-tile.png";
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    is6_WritePNG(hDest, rgb.data(), 8, 8, 24, 8, 2, 0, 0, nullptr, 0);
    is6_CloseDest(hDest);
    return AfxTestReadFile(path);
}

// Sends the tiles of one street map to the loopback server and stores them in a fresh map folder.
// Tests go either through m_app, which queues tiles and uses the global manager, or through a
// local pool that is handed its tiles directly.
class TileDownloadPoolTest : public TileSettingsTest
{
protected:
    void SetUp() override
    {
        TileSettingsTest::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        m_mapFolder = AfxTestFreshFolder("pool");
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_mapFolder));
        // Tile x 0, y 7 at zoom 12 is therefore requested as /t/12/0/7.png.
        Set(kPoolStreet, _T("Template"), AfxUtf8ToString(server.Url("/t/{z}/{x}/{y}.png")));
        m_app.GetPreferences().m_InternetConnect.SetValue(1);
        server.AnswerOthers(Reply(200, SmallPng(), "Content-Type: image/png\r\n"));
    }
    void TearDown() override
    {
        // Comes before the join: a test that stopped at a failed assertion may have left requests
        // stalled, and their threads should end by themselves rather than use up the bound.
        server.ReleaseStalled();
        ShutdownTileDownloads(kJoinBoundMs);
        TileSettingsTest::TearDown();
    }
    CImageTileLists& Lists() { return m_app.GetImageTileLists(); }

    CSolvantricApp m_app;
    LoopbackHttpServer server;
    std::string m_mapFolder;
};

TEST_F(TileDownloadPoolTest, QueuedTilesDownloadAndThenOpenFromTheCache)
{
    std::shared_ptr<CImageTile> pTile;
    bool bJustLoaded = false;
    for (int nX = 0; nX < 3; ++nX)
        EXPECT_EQ(m_app.GetImageTile('3', 12, nX, 7, 0, true, pTile, bJustLoaded), 0);
    // The tiles asked for above must be flushed before RunDownloadThread can take them. Each call
    // then dispatches one tile, hence three calls for three tiles.
    m_app.FlushCurrentQueue();
    for (int i = 0; i < 3; ++i)
        m_app.RunDownloadThread();
    ASSERT_NE(g_pHTTPThreadManager, nullptr);
    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kJoinBoundMs));

    std::vector<std::string> targets = server.Targets();
    // Three threads run at once, so the requests can reach the server in any order.
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/t/12/0/7.png", "/t/12/1/7.png", "/t/12/2/7.png"}));
    for (int nX = 0; nX < 3; ++nX) {
        // The downloads only put the tiles on disk; this second request opens them, which is why
        // bJustLoaded is set.
        EXPECT_EQ(m_app.GetImageTile('3', 12, nX, 7, 0, true, pTile, bJustLoaded), CImageTile::StateLoaded) << nX;
        EXPECT_TRUE(bJustLoaded);
    }
}

TEST_F(TileDownloadPoolTest, NinthDispatchIsRefusedWhileEightRun)
{
    // Stalled answers keep every thread busy, so the number of running downloads can't change
    // while it is checked.
    server.AnswerOthers(Stall());
    CHTTPThreadManager pool;
    pool.Initialize(nullptr);
    std::vector<CImageTilePtr> tiles;
    for (int nX = 0; nX < 9; ++nX)
        tiles.push_back(MakeImageTile('3', 12, nX, 1, 0));
    for (int i = 0; i < 8; ++i) {
        // The lowest idle slot is offered first: with slots 0 to i - 1 still stalled, the answer
        // is i.
        EXPECT_EQ(pool.FindIdleThread(), i);
        EXPECT_TRUE(pool.DownloadTile(tiles[i]));
        EXPECT_EQ(tiles[i]->GetState(), CImageTile::StateDownloading);
    }
    ASSERT_TRUE(server.WaitForRequests(8));
    EXPECT_EQ(pool.GetBusyThreadCount(), 8);
    // The refusal leaves the tile in StateNew, so the same tile can be dispatched again further
    // down.
    EXPECT_FALSE(pool.DownloadTile(tiles[8]));
    EXPECT_EQ(tiles[8]->GetState(), CImageTile::StateNew);

    // A stalled request that is released brings no image, so all eight tiles end as failed.
    server.ReleaseStalled();
    ASSERT_TRUE(pool.WaitUntilIdle(kJoinBoundMs));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tiles[i]->GetState(), CImageTile::StateFailed) << i;
    server.AnswerOthers(Reply(200, SmallPng(), "Content-Type: image/png\r\n"));
    EXPECT_EQ(pool.FindIdleThread(), 0);
    EXPECT_TRUE(pool.DownloadTile(tiles[8]));
    ASSERT_TRUE(pool.WaitUntilIdle(kJoinBoundMs));
    EXPECT_EQ(tiles[8]->GetState(), CImageTile::StateOnDisk);
}

TEST_F(TileDownloadPoolTest, FailureInsideADownloadIsLoggedAndTheSlotServesAgain)
{
    ScopedMessageLog log("pool-log");
    CHTTPThreadManager pool;
    pool.Initialize(nullptr);
    // Takes the place of the real download and throws by pointer, in the MFC manner, on the pool's
    // thread. The thread has to catch it there, log it and mark the tile as failed.
    pool.SetDownload(
        [](CImageTile&) -> int { throw new CInternalErrorException(CString("tile_cache_writer.cpp"), 12, 1, 2); });
    CImageTilePtr pFirst = MakeImageTile('3', 12, 0, 0, 0);
    ASSERT_TRUE(pool.DownloadTile(pFirst));
    ASSERT_TRUE(pool.WaitUntilIdle(kJoinBoundMs));
    // A tile left downloading would never be asked for again.
    EXPECT_EQ(pFirst->GetState(), CImageTile::StateFailed);
    const std::string text = AfxStringToUtf8(CString(log.Text().c_str()));
    EXPECT_NE(text.find("CHTTPThread::DownloadImageTile"), std::string::npos) << text;
    // The file name was given with underscores; the log shows blanks in their place.
    EXPECT_NE(text.find("tile cache writer.cpp"), std::string::npos) << text;

    // Puts a real download back into the same pool, to show that the thread survived the
    // exception. The pool is idle here, so no thread is using the function being replaced.
    pool.SetDownload([](CImageTile& tile) { return tile.OpenFromInternet(); });
    CImageTilePtr pSecond = MakeImageTile('3', 12, 1, 0, 0);
    ASSERT_TRUE(pool.DownloadTile(pSecond));
    ASSERT_TRUE(pool.WaitUntilIdle(kJoinBoundMs));
    EXPECT_EQ(pSecond->GetState(), CImageTile::StateOnDisk);
}

TEST_F(TileDownloadPoolTest, TileDroppedByTheListsWhileDownloadingLivesUntilItsDownloadEnds)
{
    server.AnswerOthers(Stall());
    CHTTPThreadManager pool;
    pool.Initialize(nullptr);
    CImageTilePtr pTile = MakeImageTile('3', 12, 4, 4, 0);
    // Watches the tile without keeping it alive.
    std::weak_ptr<CImageTile> pWatch = pTile;
    ASSERT_TRUE(pool.DownloadTile(pTile));
    // Drops the test's own reference, as the lists would; from here on only the pool keeps the
    // tile alive.
    pTile.reset();
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_FALSE(pWatch.expired());
    server.ReleaseStalled();
    ASSERT_TRUE(pool.WaitUntilIdle(kJoinBoundMs));
    // Once the pool reports idle it must have let go of its reference as well.
    EXPECT_TRUE(pWatch.expired());
}

TEST_F(TileDownloadPoolTest, StalledDownloadsAreCancelledAtExitAndEveryThreadJoined)
{
    server.AnswerOthers(Stall());
    std::shared_ptr<CImageTile> pTile;
    bool bJustLoaded = false;
    for (int nX = 0; nX < 5; ++nX)
        m_app.GetImageTile('3', 12, nX, 9, 0, true, pTile, bJustLoaded);
    m_app.FlushCurrentQueue();
    for (int i = 0; i < 5; ++i)
        m_app.RunDownloadThread();
    // Waits until all five requests are at the server, so the stop below meets running downloads
    // and not threads that are still starting.
    ASSERT_TRUE(server.WaitForRequests(5));
    ASSERT_NE(g_pHTTPThreadManager, nullptr);
    EXPECT_EQ(g_pHTTPThreadManager->GetBusyThreadCount(), 5);

    // Read before the stop, because the check below is for exactly one more save.
    const int nSaves = GetSettingInt(_T("Stats"), _T("Tile Stats"), 0);

    // The server never answers: only the cancel can end these downloads.
    m_app.StopTileDownloads();
    EXPECT_EQ(g_pHTTPThreadManager, nullptr);
    EXPECT_EQ(GetSettingInt(_T("Stats"), _T("Tile Stats"), 0), nSaves + 1);
    EXPECT_EQ(server.Stalled(), 0);
    std::error_code error;
    // No regular file may remain, not even a partly written one. With the error argument, a folder
    // that can't be opened gives an empty loop instead of an exception.
    for (const auto& entry : fs::recursive_directory_iterator(m_mapFolder, error))
        EXPECT_FALSE(entry.is_regular_file()) << entry.path();
}

TEST_F(TileDownloadPoolTest, ADownloadTheCloseCouldNotWaitForEndsBeforeTheExitGoesOn)
{
    // A download that comes to its cancel only when it is let go, as a thread of idle
    // priority beside busy processes does.
    std::promise<void> letGo;
    // A shared future can be copied, which a callable stored in a std::function must allow.
    std::shared_future<void> go = letGo.get_future().share();
    std::atomic<bool> bEnded{false};
    // Set up by hand in the global pointer, since the shutdown and ExitInstance both work on that
    // one; a successful shutdown resets it to null.
    g_pHTTPThreadManager = new CHTTPThreadManager;
    g_pHTTPThreadManager->Initialize(&m_app);
    g_pHTTPThreadManager->SetDownload([go, &bEnded](CImageTile&) {
        go.wait();
        bEnded = true;
        return 0;
    });
    ASSERT_TRUE(g_pHTTPThreadManager->DownloadTile(MakeImageTile('3', 12, 7, 7, 0)));
    // The close gave up on it.
    ASSERT_FALSE(ShutdownTileDownloads(0));
    // After a wait of 0 ms the download is still running, so the manager has to stay for its
    // thread.
    ASSERT_NE(g_pHTTPThreadManager, nullptr);

    // Let go from another thread, because ExitInstance may hold this one until the download has
    // ended.
    std::thread release([&letGo] { letGo.set_value(); });
    m_app.ExitInstance();
    release.join();
    // bEnded is a local that the download writes through a reference, so the exit must not return
    // before that write.
    EXPECT_TRUE(bEnded);
    EXPECT_EQ(g_pHTTPThreadManager, nullptr);
}

TEST_F(TileDownloadPoolTest, GoingOfflineDispatchesNothingAndSavesTheStatisticsOnce)
{
    int nSaves = 0;
    // Replaces the saving of the statistics with a counter.
    Lists().m_saveStatistics = [&nSaves] { ++nSaves; };
    std::shared_ptr<CImageTile> pTile;
    bool bJustLoaded = false;
    m_app.GetImageTile('3', 12, 1, 1, 0, true, pTile, bJustLoaded);
    m_app.FlushCurrentQueue();
    m_app.RunDownloadThread();
    ASSERT_NE(g_pHTTPThreadManager, nullptr);
    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kJoinBoundMs));
    // Queued while still online but not dispatched, so there is work waiting when the connection
    // is switched off.
    m_app.GetImageTile('3', 12, 2, 1, 0, true, pTile, bJustLoaded);
    m_app.FlushCurrentQueue();

    m_app.GetPreferences().m_InternetConnect.SetValue(0);
    // Both calls find the program offline: the first saves the statistics, the second must not
    // save them again.
    m_app.RunDownloadThread();
    m_app.RunDownloadThread();
    EXPECT_EQ(nSaves, 1);
    // The one request is that of the first tile; the second stays queued for when the connection
    // returns.
    EXPECT_EQ(server.Targets().size(), 1u);
    EXPECT_TRUE(m_app.IsImageTileQueued('3', 12, 2, 1, 0));
}

TEST_F(TileDownloadPoolTest, ExitFreesTheLoadedAndQueuedTiles)
{
    std::shared_ptr<CImageTile> pTile;
    bool bJustLoaded = false;
    m_app.GetImageTile('3', 12, 1, 1, 0, true, pTile, bJustLoaded);
    m_app.FlushCurrentQueue();
    m_app.RunDownloadThread();
    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kJoinBoundMs));
    ASSERT_EQ(m_app.GetImageTile('3', 12, 1, 1, 0, true, pTile, bJustLoaded), CImageTile::StateLoaded);
    std::weak_ptr<CImageTile> pLoaded = pTile;
    // This call also reuses pTile for its result, so the test needs the reset below before only
    // the lists can own the loaded tile.
    m_app.GetImageTile('3', 12, 2, 2, 0, true, pTile, bJustLoaded);
    m_app.FlushCurrentQueue();
    pTile.reset();
    // Proves that the lists hold the tile themselves; otherwise its expiry after the freeing would
    // show nothing.
    ASSERT_FALSE(pLoaded.expired());
    ASSERT_TRUE(m_app.IsImageTileQueued('3', 12, 2, 2, 0));

    m_app.FreeImageTileLists();
    EXPECT_TRUE(pLoaded.expired());
    EXPECT_FALSE(m_app.IsImageTileQueued('3', 12, 2, 2, 0));
    EXPECT_FALSE(m_app.IsImageTileLoaded('3', 12, 1, 1, 0));
}

TEST_F(TileDownloadPoolTest, FirstIdlePassMakesTheMapFolderAndEachPassDispatchesOneTile)
{
    // Removes the settings SetUp made, the map folder among them, so the template has to be set
    // again.
    Clear();
    Set(kPoolStreet, _T("Template"), AfxUtf8ToString(server.Url("/t/{z}/{x}/{y}.png")));
    CQuorvelApp app;
    app.GetPreferences().m_InternetConnect.SetValue(1);
    std::shared_ptr<CImageTile> pTile;
    bool bJustLoaded = false;
    // Without a usable map folder nothing is opened or queued.
    EXPECT_EQ(app.GetImageTile('3', 12, 1, 1, 0, true, pTile, bJustLoaded), 0);
    EXPECT_FALSE(app.IsImageTileQueued('3', 12, 1, 1, 0));

    // The first pass chooses and creates the map folder, which lets the requests below be queued.
    app.OnIdle(0);
    const CString strFolder = GetTileMapFolder();
    ASSERT_FALSE(strFolder.IsEmpty());
    EXPECT_TRUE(fs::is_directory(AfxStringToUtf8(strFolder) + "/Solvantric Image Files"));

    for (int nX : {1, 2})
        app.GetImageTile('3', 12, nX, 1, 0, true, pTile, bJustLoaded);
    app.FlushCurrentQueue();
    app.OnIdle(1);
    ASSERT_NE(g_pHTTPThreadManager, nullptr);
    // Exactly one of the two tiles has left the queue; the test leaves open which goes first.
    EXPECT_TRUE(app.IsImageTileQueued('3', 12, 1, 1, 0) != app.IsImageTileQueued('3', 12, 2, 1, 0));
    app.OnIdle(2);
    EXPECT_FALSE(app.IsImageTileQueued('3', 12, 1, 1, 0) || app.IsImageTileQueued('3', 12, 2, 1, 0));

    ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kJoinBoundMs));
    EXPECT_EQ(server.Targets().size(), 2u);

    // Ends the global manager while the local app still exists.
    app.OnMainFrameClosing();
    EXPECT_EQ(g_pHTTPThreadManager, nullptr);
}

} // namespace
