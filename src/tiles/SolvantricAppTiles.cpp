// The application's tile queue: tiles asked for by the map drawing, opened from the tile
// cache or queued for download, handed one per idle pass to the download threads, kept in
// memory up to the eviction threshold, and deleted on request.
#include "afx/AfxWnd.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "shell/SolvantricApp.h"
#include "tiles/HTTPThreadManager.h"
#include "tiles/ImageTileLists.h"
#include "win/WinSync.h"
#include "win/WinWindow.h"
#include "wininet/WinInet.h"

namespace {

// Bounds m_nTileRetries, which counts over all tiles together and not per tile. Once it reaches
// 100, a corrupt or timed-out tile stays in the loaded list instead of being queued again.
constexpr int kMaxTileRetries = 100;
constexpr UINT kMsgUpdateAllViews = 0x8001;
constexpr WPARAM kHintTileArrived = 81;

// Reports a broken invariant where the caller goes on after the report.
void ReportAndGoOn(int nFirst, int nSecond, UINT nLine)
{
    // The report itself may throw. The exception is deleted here so that GetImageTile carries on
    // even with a map type outside 0 to 70.
    try {
        ReportAssertion(nFirst, nSecond, __FILE__, nLine);
    } catch (CException* e) {
        e->Delete();
    }
}

// The lock and the owner record of the four lock-owning operations, released on every way out.
class COwnedTileLock
{
public:
    // The mutex is taken in the initialiser list, before the owner is recorded, so the record
    // changes only under the lock. The mutex is recursive but the record is not: a second
    // COwnedTileLock on the same thread finds a nonzero owner and is reported, so these objects
    // must not be nested.
    explicit COwnedTileLock(CSolvantricApp& app)
        : m_app(app), m_lock(app.GetImageTileLists().m_csImageTiles), m_nThread(GetCurrentThreadId())
    {
        m_app.SetImageTileLockOwner(m_nThread);
    }
    ~COwnedTileLock()
    {
        // An exception leaving a destructor would end the program. The owner is cleared in the
        // body, while m_lock is still held; the mutex is released afterwards, when the members are
        // destroyed.
        try {
            m_app.ClearImageTileLockOwner(m_nThread);
        } catch (CException* e) {
            e->Delete();
        }
    }
    COwnedTileLock(const COwnedTileLock&) = delete;
    COwnedTileLock& operator=(const COwnedTileLock&) = delete;

private:
    CSolvantricApp& m_app;
    std::lock_guard<std::recursive_mutex> m_lock;
    DWORD m_nThread;
};

// Asks for an absolute path and does not test that the folder exists. The empty check comes first
// because it guards the access to character 0.
bool HasUsableMapFolder()
{
    const CString strFolder = GetTileMapFolder();
    return !strFolder.IsEmpty() && strFolder[0] == _T('/');
}

} // namespace

CImageTileLists& CSolvantricApp::GetImageTileLists()
{
    // The hooks are installed inside the once-call, so InstallTileDownloadHooks must work on the
    // lists it is handed and not call GetImageTileLists, which would wait on itself. If it throws,
    // the next call builds the lists again.
    std::call_once(m_imageTileListsOnce, [this] {
        m_pImageTileLists.reset(new CImageTileLists);
        InstallTileDownloadHooks(*this, *m_pImageTileLists);
    });
    return *m_pImageTileLists;
}

void CSolvantricApp::StopTileDownloads()
{
    // The thread manager is global, so its owner is compared first and an application object stops
    // only the downloads it owns itself.
    constexpr DWORD kJoinBoundMs = 10000;
    if (g_pHTTPThreadManager && g_pHTTPThreadManager->GetOwner() == this)
        ShutdownTileDownloads(kJoinBoundMs);
}

void CSolvantricApp::FreeImageTileLists()
{
    // Tests the pointer directly, because GetImageTileLists would create the lists merely to empty
    // them.
    if (!m_pImageTileLists)
        return;
    CImageTileLists& lists = *m_pImageTileLists;
    std::lock_guard<std::recursive_mutex> lock(lists.m_csImageTiles);
    // The bitmaps are dropped explicitly, since a tile object can outlive its place in the list.
    for (const CImageTilePtr& pTile : lists.m_listLoadedTiles) {
        CImageTile::AssertValid(pTile.get());
        pTile->GetImage().DeleteBitmap();
    }
    // A tile that a download thread still holds is freed by that thread's last reference.
    lists.m_listLoadedTiles.RemoveAll();
    lists.m_listDownloadQueue.RemoveAll();
    lists.m_listCurrentQueue.RemoveAll();
}

// Zero means that no owner is recorded, and it is the only value expected here. The caller must
// already hold the tile mutex, as COwnedTileLock does.
void CSolvantricApp::SetImageTileLockOwner(DWORD nThreadId)
{
    CImageTileLists& lists = GetImageTileLists();
    const DWORD nOwner = lists.m_nImageTileLockOwner.load();
    if (nOwner != 0 && ReportAssertion(static_cast<int>(nOwner), 0, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    lists.m_nImageTileLockOwner = nThreadId;
}

void CSolvantricApp::ClearImageTileLockOwner(DWORD nThreadId)
{
    CImageTileLists& lists = GetImageTileLists();
    const DWORD nOwner = lists.m_nImageTileLockOwner.load();
    // Reset before the comparison, so that a mismatch report that throws does not leave a stale
    // owner behind for the next lock.
    lists.m_nImageTileLockOwner = 0;
    if (nOwner != nThreadId &&
        ReportAssertion(static_cast<int>(nThreadId), static_cast<int>(nOwner), __FILE__, __LINE__))
        ExitCurrentThread(-1);
}

// Zero does not prove that the mutex is free: GetImageTile, LoadOrQueueImageTile and the two
// IsImageTile queries lock it without recording an owner.
DWORD CSolvantricApp::GetImageTileLockOwner() const
{
    return m_pImageTileLists ? m_pImageTileLists->m_nImageTileLockOwner.load() : 0;
}

// Looks for the tile in the loaded list, then in the download queue, then on disk, and otherwise
// puts a new one in the current queue. pTile is set only on a loaded-list hit or a successful open
// from disk; on the other ways out it is left as the caller passed it. A return of 0 covers an
// unusable folder, a tile not asked to be queued, one newly queued and a caught exception.
int CSolvantricApp::GetImageTile(int nMapType, int nZoom, int nX, int nY, int nZone, bool bQueueIfMissing,
                                 std::shared_ptr<CImageTile>& pTile, bool& bJustLoaded)
{
    bJustLoaded = false;
    if (nMapType > 70)
        ReportAndGoOn(nMapType, 70, __LINE__);
    else if (nMapType < 0)
        ReportAndGoOn(nMapType, 0, __LINE__);
    // Until a map folder is usable no tile is opened or downloaded.
    if (!HasUsableMapFolder())
        return 0;

    // Gives the head of the download queue a chance to start with each request. It takes its own
    // owned lock, which is released again before the plain lock below.
    RunDownloadThread();
    CImageTileLists& lists = GetImageTileLists();
    std::lock_guard<std::recursive_mutex> lock(lists.m_csImageTiles);
    // Tells the exception report how far the work got: 4 for the loaded list, 6 for the download
    // queue, 7 for a new tile.
    int nStep = 4;
    try {
        const CImageTileKey key{nMapType, nZoom, nX, nY, nZone};
        auto itLoaded = lists.m_listLoadedTiles.Find(key);
        if (itLoaded != lists.m_listLoadedTiles.end()) {
            // Taking the tile out and putting it back at the head keeps the list in order of last
            // use, which eviction from the tail depends on. When bKeep turns false the tile has
            // moved to a queue instead, so it does not stand in both.
            CImageTilePtr pFound = lists.m_listLoadedTiles.RemoveAt(itLoaded);
            bool bKeep = true;
            pTile = pFound;
            const int nState = pFound->GetState();
            if (nState == CImageTile::StateOnDisk) {
                // Set whatever the open yields; the state returned at the end tells whether a
                // picture was decoded.
                bJustLoaded = true;
                pFound->OpenFromDisk();
            } else if ((nState == CImageTile::StateNoData && pFound->RetryOnCorrupt(nMapType)) ||
                       (nState == CImageTile::StateTimedOut && pFound->RetryOnTimeout(nMapType))) {
                if (lists.m_nTileRetries < kMaxTileRetries) {
                    // Retries join at the tail while RunDownloadThread takes from the head, so a
                    // failing tile waits behind the others.
                    lists.m_listDownloadQueue.AddTail(pFound);
                    ++lists.m_nTileRetries;
                    bKeep = false;
                }
            } else if (nState == CImageTile::StateFailed && bQueueIfMissing &&
                       pFound->WasProxyDeclinedBefore(AfxGetProxyRound())) {
                // A Cancel of the proxy's question declined it for the request it answered; the
                // user has asked for tiles anew since, so the tile is requested like a new one.
                pFound->ClearProxyDeclined();
                pFound->SetState(CImageTile::StateNew);
                lists.m_listCurrentQueue.AddHead(pFound);
                bKeep = false;
            }
            // No part of the program announces map retrieval, so the setting is only recorded.
            if (lists.m_nTileRetries == 1 && GetSettingInt(_T("Toolbar"), _T("Map Retrieval"), 0) == 0)
                SetSettingInt(_T("Toolbar"), _T("Map Retrieval"), 1);
            if (bKeep)
                lists.m_listLoadedTiles.AddHead(pFound);
            return CImageTile::AssertValid(pFound.get())->GetState();
        }
        if (!bQueueIfMissing)
            return 0;

        nStep = 6;
        auto itQueued = lists.m_listDownloadQueue.Find(key);
        if (itQueued != lists.m_listDownloadQueue.end()) {
            CImageTilePtr pQueued = lists.m_listDownloadQueue.RemoveAt(itQueued);
            // Moving the tile to the current queue lets the next FlushCurrentQueue bring it to the
            // front of the downloads, since the map has asked for it again.
            lists.m_listCurrentQueue.AddHead(pQueued);
            return CImageTile::AssertValid(pQueued.get())->GetState();
        }

        nStep = 7;
        CImageTilePtr pNew = MakeImageTile(nMapType, nZoom, nX, nY, nZone);
        if (pNew->OpenFromDisk() == CImageTile::StateLoaded) {
            // The test comes before the insertion and uses "greater than", so with a limit of 100
            // the eviction starts when 101 tiles are held and the list settles at 101. It grows
            // further when no tile can be evicted.
            if (static_cast<int>(lists.m_listLoadedTiles.GetCount()) > lists.m_nMaxLoadedTiles)
                RemoveImageTileFromLoadedList();
            lists.m_listLoadedTiles.AddHead(pNew);
            bJustLoaded = true;
            pTile = pNew;
            return CImageTile::StateLoaded;
        }
        lists.m_listCurrentQueue.AddHead(pNew);
        return 0;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), __FILE__, __LINE__, "GetImageTile", e);
        e->Delete();
        return 0;
    }
}

// Moves the tiles asked for since the last flush ahead of older requests. Requests A, B, C stand
// in the current queue as C, B, A; adding each at the head in that order turns a download queue X
// into A, B, C, X, so the first one asked for is fetched first.
void CSolvantricApp::FlushCurrentQueue()
{
    CImageTileLists& lists = GetImageTileLists();
    try {
        COwnedTileLock lock(*this);
        for (const CImageTilePtr& pTile : lists.m_listCurrentQueue) {
            const CImageTileKey key{pTile->GetMapType(), pTile->GetZoom(), pTile->GetX(), pTile->GetY(),
                                    pTile->GetZone()};
            // Keeps one entry per key. Two requests for the same tile between flushes also meet
            // here, and the one asked for first remains.
            auto itOlder = lists.m_listDownloadQueue.Find(key);
            if (itOlder != lists.m_listDownloadQueue.end())
                lists.m_listDownloadQueue.RemoveAt(itOlder);
            lists.m_listDownloadQueue.AddHead(pTile);
        }
        lists.m_listCurrentQueue.RemoveAll();
    } catch (CException* e) {
        e->Delete();
    }
}

void CSolvantricApp::DeleteImageDownloadQueue()
{
    CImageTileLists& lists = GetImageTileLists();
    try {
        COwnedTileLock lock(*this);
        CImageTileList& queue = lists.m_listDownloadQueue;
        for (auto it = queue.begin(); it != queue.end();) {
            // Fetched before the removal, which would invalidate the iterator. Tiles in a state
            // other than StateNew stay queued, and the current queue is not touched.
            auto itNext = std::next(it);
            if ((*it)->GetState() == CImageTile::StateNew)
                queue.RemoveAt(it);
            it = itNext;
        }
    } catch (CException* e) {
        e->Delete();
    }
}

void CSolvantricApp::RunDownloadThread()
{
    CImageTileLists& lists = GetImageTileLists();
    try {
        if (GetPreferences().m_InternetConnect.GetValue() == 0) {
            // m_bDownloadsStarted makes this a one-time step: the statistics are saved on the
            // first call after connecting is switched off, and not again until a download has been
            // tried.
            if (lists.m_bDownloadsStarted && lists.m_saveStatistics)
                lists.m_saveStatistics();
            lists.m_bDownloadsStarted = false;
            return;
        }
        COwnedTileLock lock(*this);
        try {
            CImageTileList& queue = lists.m_listDownloadQueue;
            if (!queue.IsEmpty()) {
                lists.m_bDownloadsStarted = true;
                // This copy keeps the tile alive after it leaves the queue, until the loaded list
                // holds it.
                CImageTilePtr pHead = queue.GetHead();
                // A tile that no free thread takes stays at the head.
                if (lists.m_dispatcher && lists.m_dispatcher(pHead)) {
                    queue.RemoveAt(queue.begin());
                    if (static_cast<int>(lists.m_listLoadedTiles.GetCount()) > lists.m_nMaxLoadedTiles)
                        RemoveImageTileFromLoadedList();
                    // The tile enters the loaded list when a thread accepts it, not when its data
                    // arrives, so later requests for the same key find it there and do not queue a
                    // second download.
                    lists.m_listLoadedTiles.AddHead(pHead);
                }
            }
        } catch (...) {
            // Catches everything thrown while dispatching, so the outer handler is left with
            // failures of the preference, the statistics, the lock or this report.
            ReportFatalError(5, __FILE__, __LINE__, _T("RunDownloadThread - EXCEPTION"));
        }
    } catch (CException* e) {
        ReportExceptionA(6, __FILE__, __LINE__, "RunDownloadThread 2", e);
        e->Delete();
    }
}

void CSolvantricApp::OnImageTileDownloaded(CImageTile* pTile)
{
    if (m_bPrinting)
        return;
    CWnd* pMainWnd = m_pMainWnd;
    HWND hMainWnd = pMainWnd ? pMainWnd->GetSafeHwnd() : nullptr;
    // Posted rather than sent, so a download thread does not wait for the window to repaint.
    if (hMainWnd)
        ::PostMessage(hMainWnd, kMsgUpdateAllViews, kHintTileArrived, reinterpret_cast<LPARAM>(pTile));
}

// Evicts at most one tile, the least recently used one that may go. It takes no lock, so the
// caller must hold the tile mutex. Tiles that are new, downloading or on disk but not yet opened
// are passed over, and false means that no other tile was found.
bool CSolvantricApp::RemoveImageTileFromLoadedList()
{
    CImageTileLists& lists = GetImageTileLists();
    try {
        CImageTileList& loaded = lists.m_listLoadedTiles;
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
            const int nState = (*it)->GetState();
            if (nState == CImageTile::StateNew || nState == CImageTile::StateDownloading ||
                nState == CImageTile::StateOnDisk)
                continue;
            // base() of a reverse iterator points one element past it, so prev gives the forward
            // iterator of the same tile. The loop must not go on after this removal.
            CImageTilePtr pOld = loaded.RemoveAt(std::prev(it.base()));
            if ((pOld->GetGuard1() != CImageTile::GuardIdle || pOld->GetGuard2() != CImageTile::GuardIdle) &&
                ReportAssertion(pOld->GetGuard1(), pOld->GetGuard2(), __FILE__, __LINE__))
                ExitCurrentThread(-1);
            // A paint that still draws the tile keeps it, and its bitmap, until it ends.
            pOld->GetImage().DeleteBitmap();
            return true;
        }
        return false;
    } catch (CException* e) {
        ReportExceptionA(1, __FILE__, __LINE__, "RemoveImageTileFromLoadedList", e);
        e->Delete();
        return false;
    }
}

// Returns whether a listed tile was removed, or else the result of the disk deletion.
// bKeepIfLoaded protects a listed tile only in StateLoaded; one in another state is removed
// without touching the disk. Unlike the queue operations it catches nothing, so exceptions reach
// the caller.
bool CSolvantricApp::DeleteImageTile(int nMapType, int nZoom, int nX, int nY, int nZone, bool bKeepIfLoaded)
{
    CImageTileLists& lists = GetImageTileLists();
    COwnedTileLock lock(*this);
    const CImageTileKey key{nMapType, nZoom, nX, nY, nZone};
    auto it = lists.m_listLoadedTiles.Find(key);
    if (it != lists.m_listLoadedTiles.end()) {
        const bool bLoaded = (*it)->GetState() == CImageTile::StateLoaded;
        const bool bRemove = !(bKeepIfLoaded && bLoaded);
        if (bRemove) {
            // A tile still downloading is freed by its thread's last reference.
            CImageTilePtr pTile = lists.m_listLoadedTiles.RemoveAt(it);
            if (bLoaded)
                pTile->DeleteFromDisk();
        }
        return bRemove;
    }
    CImageTilePtr pTile = MakeImageTile(nMapType, nZoom, nX, nY, nZone);
    // The temporary tile gets the state in which a listed tile has its file deleted.
    pTile->SetState(CImageTile::StateLoaded);
    return pTile->DeleteFromDisk();
}

// True for a tile in the loaded list in whatever state, so also for one that is still downloading
// or has failed.
bool CSolvantricApp::IsImageTileLoaded(int nMapType, int nZoom, int nX, int nY, int nZone)
{
    CImageTileLists& lists = GetImageTileLists();
    std::lock_guard<std::recursive_mutex> lock(lists.m_csImageTiles);
    return lists.m_listLoadedTiles.Find({nMapType, nZoom, nX, nY, nZone}) != lists.m_listLoadedTiles.end();
}

// Looks at the download queue alone; a tile still waiting in the current queue gives false until
// the flush.
bool CSolvantricApp::IsImageTileQueued(int nMapType, int nZoom, int nX, int nY, int nZone)
{
    CImageTileLists& lists = GetImageTileLists();
    std::lock_guard<std::recursive_mutex> lock(lists.m_csImageTiles);
    return lists.m_listDownloadQueue.Find({nMapType, nZoom, nX, nY, nZone}) != lists.m_listDownloadQueue.end();
}

// Returns true when the tile was queued and false when it came from disk. The key is not looked up
// in the lists first, so a caller that wants no second entry has to ask IsImageTileLoaded and
// IsImageTileQueued beforehand.
bool CSolvantricApp::LoadOrQueueImageTile(int nMapType, int nZoom, int nX, int nY, int nZone)
{
    CImageTileLists& lists = GetImageTileLists();
    std::lock_guard<std::recursive_mutex> lock(lists.m_csImageTiles);
    CImageTilePtr pTile = MakeImageTile(nMapType, nZoom, nX, nY, nZone);
    if (pTile->OpenFromDisk() == CImageTile::StateLoaded) {
        if (static_cast<int>(lists.m_listLoadedTiles.GetCount()) > lists.m_nMaxLoadedTiles)
            RemoveImageTileFromLoadedList();
        lists.m_listLoadedTiles.AddHead(pTile);
        return false;
    }
    // Goes straight to the head of the download queue, so no FlushCurrentQueue is needed.
    lists.m_listDownloadQueue.AddHead(pTile);
    return true;
}
