// The application's tile queue: requests of a drawing, the download queue, dispatching to
// the download threads, the loaded-tile list and its eviction, retries and deletion.
#include "TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "common/TestSupport.h"
#include "gdiplus/Gdiplus.h"
#include "shell/SolvantricApp.h"
#include "tiles/ImageTileLists.h"

#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the real queue code of the application with a replaced dispatcher: no thread starts and no
// network is used. A test chooses through m_bPoolFull whether a tile can be sent and through
// m_nDownloadedState how its download ended.
class TileQueueTest : public TileSettingsTest
{
protected:
    void SetUp() override
    {
        TileSettingsTest::SetUp();
        m_mapFolder = AfxTestFreshFolder("queue");
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_mapFolder));
        // RunDownloadThread sends nothing while this preference is 0, as the offline test below
        // shows.
        m_app.GetPreferences().m_InternetConnect.SetValue(1);
        // The result decides where the tile goes: false leaves it at the head of the download
        // queue, true lets it move to the loaded list.
        Lists().m_dispatcher = [this](const CImageTilePtr& pTile) {
            if (m_bPoolFull)
                return false;
            // What a finished download leaves behind, without a network.
            pTile->SetState(m_nDownloadedState);
            // Holding the pointer keeps the tile alive after the lists drop it, as a running
            // download thread would.
            m_dispatched.push_back(pTile);
            return true;
        };
    }
    CImageTileLists& Lists() { return m_app.GetImageTileLists(); }

    // Returns the tile's state, or 0 when it cannot be given at once, and drops the tile pointer.
    // Tests that need the tile call GetImageTile themselves.
    int Ask(int nX, int nY = 0, bool bQueue = true)
    {
        std::shared_ptr<CImageTile> pTile;
        bool bJustLoaded = false;
        return m_app.GetImageTile('3', 8, nX, nY, 0, bQueue, pTile, bJustLoaded);
    }
    // One drawing that asks for the tiles of these columns, with no thread free meanwhile.
    void Draw(std::initializer_list<int> columns)
    {
        // The order matters: requests left from the previous drawing are dropped first, the new
        // ones then gather in the current queue, and the flush moves them to the download queue. A
        // full pool keeps them there for the test to look at.
        m_bPoolFull = true;
        m_app.DeleteImageDownloadQueue();
        for (int nX : columns)
            Ask(nX);
        m_app.FlushCurrentQueue();
        m_bPoolFull = false;
    }
    // Lists the queue from its head, so the first column is the next one to be sent.
    std::vector<int> QueuedColumns()
    {
        std::vector<int> columns;
        for (const CImageTilePtr& pTile : Lists().m_listDownloadQueue)
            columns.push_back(pTile->GetX());
        return columns;
    }
    std::vector<int> LoadedColumns()
    {
        std::vector<int> columns;
        for (const CImageTilePtr& pTile : Lists().m_listLoadedTiles)
            columns.push_back(pTile->GetX());
        return columns;
    }
    std::string CachePath(int nX, int nY = 0)
    {
        // The tile exists just long enough to work out its path from the current settings, so the
        // map folder has to be set before this call.
        ScopedTile tile('3', 8, nX, nY);
        return AfxStringToUtf8(tile->GetCachePath());
    }
    void Cache(int nX, int nY = 0)
    {
        const std::string path = CachePath(nX, nY) + ".png";
        fs::create_directories(fs::path(path).parent_path());
        // The copied picture is 8 pixels wide, which DeletingTiles relies on.
        AfxTestWriteFile(path, AfxTestReadFile(AfxTestFixturePath("drawsymbol/red8.png")));
    }

    CSolvantricApp m_app;
    std::string m_mapFolder;
    bool m_bPoolFull = false;
    int m_nDownloadedState = CImageTile::StateFailed;
    std::vector<CImageTilePtr> m_dispatched;
};

// The second drawing asks for column 2 twice but it is queued once, at its first position.
TEST_F(TileQueueTest, RequestsOfADrawingGoAheadOfOlderOnesInTheirOrder)
{
    Draw({7});
    Draw({7, 1, 2, 3, 2});
    EXPECT_EQ(QueuedColumns(), (std::vector<int>{7, 1, 2, 3}));
    Draw({9});
    // The requests of the older drawings that never got a thread are dropped.
    EXPECT_EQ(QueuedColumns(), std::vector<int>{9});
    EXPECT_EQ(Lists().m_listCurrentQueue.GetCount(), 0u);
}

TEST_F(TileQueueTest, ATileFoundInTheQueueIsAnsweredWithoutBeingHandedOut)
{
    Draw({4});
    // Draw has set this back to false, so it is set again to keep the tile in the queue during the
    // flush.
    m_bPoolFull = true;
    std::shared_ptr<CImageTile> pTile;
    // Starts as true so that the check below shows the call really writes false.
    bool bJustLoaded = true;
    EXPECT_EQ(m_app.GetImageTile('3', 8, 4, 0, 0, true, pTile, bJustLoaded), 0);
    EXPECT_FALSE(bJustLoaded);
    EXPECT_EQ(pTile, nullptr);
    // The request is noted for this drawing although no tile was handed out. The flush must then
    // not leave column 4 in the queue twice.
    EXPECT_EQ(Lists().m_listCurrentQueue.GetCount(), 1u);
    m_app.FlushCurrentQueue();
    EXPECT_EQ(QueuedColumns(), std::vector<int>{4});
}

TEST_F(TileQueueTest, CachedTilesOpenAtOnceAndUncachedOnesAreOnlyQueuedWhenAsked)
{
    Cache(5);
    std::shared_ptr<CImageTile> pTile;
    bool bJustLoaded = false;
    EXPECT_EQ(m_app.GetImageTile('3', 8, 5, 0, 0, true, pTile, bJustLoaded), CImageTile::StateLoaded);
    EXPECT_TRUE(bJustLoaded);
    ASSERT_NE(pTile, nullptr);
    EXPECT_TRUE(pTile->GetImage().HasBitmap());
    EXPECT_TRUE(m_app.IsImageTileLoaded('3', 8, 5, 0, 0));

    // Without bQueue a tile that is missing on disk is answered with 0 and leaves no request
    // behind.
    EXPECT_EQ(Ask(6, 0, false), 0);
    EXPECT_EQ(Lists().m_listCurrentQueue.GetCount(), 0u);
    EXPECT_FALSE(m_app.IsImageTileLoaded('3', 8, 6, 0, 0));
}

TEST_F(TileQueueTest, NoMapFolderMeansNoTileIsOpenedOrQueued)
{
    // The file is written while the map folder is still set. The 0 below therefore comes from the
    // missing folder and not from a missing file.
    Cache(5);
    Set(_T("Storage"), _T("Map Folder"), _T(""));
    EXPECT_EQ(Ask(5), 0);
    EXPECT_TRUE(Lists().m_listCurrentQueue.IsEmpty());
    EXPECT_TRUE(Lists().m_listLoadedTiles.IsEmpty());
}

TEST_F(TileQueueTest, DispatchMovesTheHeadToTheLoadedListOnePerCallWhileAThreadIsFree)
{
    Draw({1, 2});
    m_bPoolFull = true;
    // The dispatcher refuses, and the tile must stay at the head of the queue instead of being
    // lost.
    m_app.RunDownloadThread();
    EXPECT_EQ(QueuedColumns(), (std::vector<int>{1, 2}));
    m_bPoolFull = false;
    // One tile goes per call: column 2 stays queued although the dispatcher would accept it too.
    m_app.RunDownloadThread();
    EXPECT_EQ(QueuedColumns(), std::vector<int>{2});
    EXPECT_EQ(LoadedColumns(), std::vector<int>{1});
    ASSERT_EQ(m_dispatched.size(), 1u);
    EXPECT_EQ(m_dispatched[0]->GetX(), 1);
    EXPECT_EQ(m_app.GetImageTileLockOwner(), 0u);
}

TEST_F(TileQueueTest, ADownloadedTileIsOpenedFromDiskWhenAskedForAgain)
{
    m_nDownloadedState = CImageTile::StateOnDisk;
    Draw({3});
    m_app.RunDownloadThread();
    // The file may appear only after Draw. Had it been there before, the request would have opened
    // it at once and nothing would have been dispatched.
    Cache(3);
    std::shared_ptr<CImageTile> pTile;
    bool bJustLoaded = false;
    EXPECT_EQ(m_app.GetImageTile('3', 8, 3, 0, 0, true, pTile, bJustLoaded), CImageTile::StateLoaded);
    EXPECT_TRUE(bJustLoaded);
    // The loaded tile is the very object that was sent to download, not a second one for the same
    // place.
    EXPECT_EQ(pTile, m_dispatched.at(0));
}

TEST_F(TileQueueTest, DroppingTheQueueKeepsTilesSentBackForARetry)
{
    // Columns 1 and 2 get the states of failed downloads and survive the purge; column 3, which
    // was never tried, is dropped.
    Draw({1, 2, 3});
    auto it = Lists().m_listDownloadQueue.begin();
    (*it++)->SetState(CImageTile::StateNoData);
    (*it)->SetState(CImageTile::StateTimedOut);
    m_app.DeleteImageDownloadQueue();
    EXPECT_EQ(QueuedColumns(), (std::vector<int>{1, 2}));
}

TEST_F(TileQueueTest, FailedTilesAreRetriedByPolicyAtMostAHundredTimesARun)
{
    Set(_T("Map Server\\OpenStreetMap\\0"), _T("Corrupt"), _T("retry"));
    m_nDownloadedState = CImageTile::StateNoData;
    std::vector<int> columns;
    // One tile per round, because RunDownloadThread sends one per call. 101 tiles are one more
    // than the limit of 100 retries.
    for (int nX = 0; nX < 101; ++nX) {
        Draw({nX});
        m_app.RunDownloadThread();
    }
    ASSERT_EQ(Lists().m_listLoadedTiles.GetCount(), 101u);
    // Keeps the retried tiles in the download queue, where they can be counted.
    m_bPoolFull = true;
    for (int nX = 0; nX < 101; ++nX)
        EXPECT_EQ(Ask(nX), CImageTile::StateNoData);
    // Columns 0 to 99 used up the retries and moved back to the queue. Column 100 came too late
    // and stays in the loaded list with its failed state.
    EXPECT_EQ(Lists().m_nTileRetries, 100);
    EXPECT_EQ(Lists().m_listDownloadQueue.GetCount(), 100u);
    EXPECT_EQ(LoadedColumns(), std::vector<int>{100});
    EXPECT_EQ(GetSettingInt(_T("Toolbar"), _T("Map Retrieval"), 0), 1);
    // Retried tiles queue behind the requests, in the order they were found.
    EXPECT_EQ(QueuedColumns().front(), 0);
    EXPECT_EQ(QueuedColumns().back(), 99);
}

// The difference from the test above is that no "Corrupt" setting is made: the state is reported,
// and the tile is neither queued again nor removed.
TEST_F(TileQueueTest, WithoutARetryPolicyAFailedTileStaysLoaded)
{
    m_nDownloadedState = CImageTile::StateTimedOut;
    Draw({2});
    m_app.RunDownloadThread();
    EXPECT_EQ(Ask(2), CImageTile::StateTimedOut);
    EXPECT_TRUE(Lists().m_listDownloadQueue.IsEmpty());
    EXPECT_EQ(LoadedColumns(), std::vector<int>{2});
}

TEST_F(TileQueueTest, EvictionTakesTheLeastRecentlyUsedFinishedTile)
{
    // Columns 0 to 2000 are sent in order, so m_dispatched[n] is the tile of column n and low
    // numbers are the oldest. All 2001 fit without an eviction.
    for (int nX = 0; nX < 2001; ++nX) {
        Draw({nX});
        m_app.RunDownloadThread();
    }
    ASSERT_EQ(Lists().m_listLoadedTiles.GetCount(), 2001u);
    // The oldest is still downloading, the next one has no file yet: neither may go.
    m_dispatched[0]->SetState(CImageTile::StateDownloading);
    m_dispatched[1]->SetState(CImageTile::StateOnDisk);
    Draw({5000});
    m_app.RunDownloadThread();
    // One tile came and one went. Columns 0 and 1 are older but protected by their states, so
    // column 2 had to go.
    EXPECT_EQ(Lists().m_listLoadedTiles.GetCount(), 2001u);
    EXPECT_TRUE(m_app.IsImageTileLoaded('3', 8, 0, 0, 0));
    EXPECT_TRUE(m_app.IsImageTileLoaded('3', 8, 1, 0, 0));
    EXPECT_FALSE(m_app.IsImageTileLoaded('3', 8, 2, 0, 0));
    EXPECT_TRUE(m_app.IsImageTileLoaded('3', 8, 5000, 0, 0));

    // With every loaded tile unfinished nothing can go, and the list grows.
    for (const CImageTilePtr& pTile : Lists().m_listLoadedTiles)
        pTile->SetState(CImageTile::StateDownloading);
    // The list has no hard limit: keeping unfinished tiles comes before keeping the count, so it
    // grows to 2002.
    Draw({5001});
    m_app.RunDownloadThread();
    EXPECT_EQ(Lists().m_listLoadedTiles.GetCount(), 2002u);
}

TEST_F(TileQueueTest, WorkingOfflineDispatchesNothingAndSavesTheStatisticsOnce)
{
    int nSaves = 0;
    Lists().m_saveStatistics = [&nSaves] { ++nSaves; };
    Draw({1, 2});
    m_app.RunDownloadThread();
    EXPECT_TRUE(Lists().m_bDownloadsStarted);
    // From here on the queue is frozen: the first call saves the statistics, the second must not
    // save them again, and column 2 keeps waiting for a connection.
    m_app.GetPreferences().m_InternetConnect.SetValue(0);
    m_app.RunDownloadThread();
    m_app.RunDownloadThread();
    EXPECT_EQ(nSaves, 1);
    EXPECT_EQ(QueuedColumns(), std::vector<int>{2});
    EXPECT_EQ(m_dispatched.size(), 1u);
}

TEST_F(TileQueueTest, DeletingTiles)
{
    Cache(1);
    Cache(2);
    Cache(3);
    // Opens columns 1 and 2 from disk into the loaded list. Column 3 is left out on purpose and
    // exists just as a file.
    Ask(1);
    Ask(2);
    // Kept when loaded and asked to keep.
    EXPECT_FALSE(m_app.DeleteImageTile('3', 8, 1, 0, 0, true));
    EXPECT_TRUE(fs::exists(CachePath(1) + ".png"));
    EXPECT_TRUE(m_app.IsImageTileLoaded('3', 8, 1, 0, 0));

    // A paint that still holds the tile keeps drawing its picture.
    std::shared_ptr<CImageTile> pPainted;
    bool bJustLoaded = false;
    m_app.GetImageTile('3', 8, 2, 0, 0, true, pPainted, bJustLoaded);
    // A second owner of the bitmap, as a paint in progress would have. It must outlive the
    // deletion of the tile that supplied it.
    std::shared_ptr<Gdiplus::Bitmap> pBitmap = pPainted->GetImage().GetBitmap();
    EXPECT_TRUE(m_app.DeleteImageTile('3', 8, 2, 0, 0, false));
    EXPECT_FALSE(fs::exists(CachePath(2) + ".png"));
    EXPECT_FALSE(m_app.IsImageTileLoaded('3', 8, 2, 0, 0));
    // The tile is unlinked but still held here, so its guard word must not say released yet.
    EXPECT_EQ(pPainted->GetGuard1(), CImageTile::GuardIdle);
    EXPECT_EQ(pBitmap->GetWidth(), 8u);

    // Not in memory: its files go all the same.
    EXPECT_TRUE(m_app.DeleteImageTile('3', 8, 3, 0, 0, true));
    EXPECT_FALSE(fs::exists(CachePath(3) + ".png"));
    EXPECT_EQ(m_app.GetImageTileLockOwner(), 0u);
}

TEST_F(TileQueueTest, ATileStillDownloadingIsUnlinkedAndLivesOnWithItsThread)
{
    m_nDownloadedState = CImageTile::StateDownloading;
    Draw({4});
    m_app.RunDownloadThread();
    // A weak pointer observes the tile without keeping it alive, so m_dispatched stands in for the
    // download thread as its last owner.
    std::weak_ptr<CImageTile> pWatch = m_dispatched.at(0);
    EXPECT_TRUE(m_app.DeleteImageTile('3', 8, 4, 0, 0, false));
    EXPECT_FALSE(m_app.IsImageTileLoaded('3', 8, 4, 0, 0));
    // Deleting took the tile out of the list but did not destroy it, so the thread could still
    // finish its work on it.
    EXPECT_FALSE(pWatch.expired());
    m_dispatched.clear();
    // Once the thread's reference is gone the tile is destroyed, which shows that no list of the
    // application still holds it.
    EXPECT_TRUE(pWatch.expired());
}

} // namespace
