#pragma once
// The pool of tile download threads: 8 slots, each idle or running one worker for one tile.

#include "tiles/ImageTileLists.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class CHTTPThreadManager;
class CSolvantricApp;
class CWinThread;

class CHTTPThread
{
public:
    CHTTPThread() = default;
    CHTTPThread(const CHTTPThread&) = delete;
    CHTTPThread& operator=(const CHTTPThread&) = delete;
    ~CHTTPThread();

    void Attach(CHTTPThreadManager* pManager, int nIndex);
    void SetIndex(int nIndex) { m_nIndex = nIndex; }
    bool IsIdle() const { return m_pThread.load() == nullptr; }
    // False when no worker could be created; the slot then stays idle.
    bool Start(const CImageTilePtr& pTile);
    void Reset();
    int GetIndex() const { return m_nIndex; }
    // Waits for the last worker of an idle slot to end and frees it; false when it did not
    // end within the wait (it is then left to run out).
    bool ReapFinishedThread(DWORD dwTimeoutMs);

    static UINT GetImageTileThread(LPVOID pParam);
    int DownloadImageTile();

private:
    CHTTPThreadManager* m_pManager = nullptr;
    int m_nIndex = -1;
    CImageTilePtr m_pTile;
    std::atomic<CWinThread*> m_pThread{nullptr};
    // The slot's last worker, kept until it has really ended: it still runs for a moment
    // after it marks the slot idle.
    CWinThread* m_pLastThread = nullptr;
};

class CHTTPThreadManager
{
public:
    static constexpr int kThreadCount = 8;
    // The download a worker makes; OpenFromInternet unless a test replaces it.
    using Download = std::function<int(CImageTile&)>;

    CHTTPThreadManager();
    CHTTPThreadManager(const CHTTPThreadManager&) = delete;
    CHTTPThreadManager& operator=(const CHTTPThreadManager&) = delete;
    // The caller first waits until no slot is busy (WaitUntilIdle).
    ~CHTTPThreadManager();

    void Initialize(CSolvantricApp* pOwner);
    CSolvantricApp* GetOwner() const { return m_pOwner; }
    // False when every slot is busy or no worker could be started: the tile keeps its state.
    bool DownloadTile(const CImageTilePtr& pTile);
    int FindIdleThread();
    bool StartThread(int nIndex, const CImageTilePtr& pTile);
    int GetBusyThreadCount() const;
    void OnTileDownloaded(int nIndex, CImageTile* pTile, int nResult);
    // True once no slot is busy; false when some download still runs after the wait. On the
    // user-interface thread; while a download asks the user for a proxy password the question
    // is shown and answered meanwhile, and the bound starts again once it is answered.
    bool WaitUntilIdle(DWORD dwTimeoutMs);

    void SetDownload(Download download) { m_download = std::move(download); }
    int RunDownload(CImageTile& tile) const { return m_download(tile); }
    // Called by a worker as its last touch of the pool.
    void MarkIdle(std::atomic<CWinThread*>& pThread);

private:
    CHTTPThread* m_slots[kThreadCount] = {};
    CSolvantricApp* m_pOwner = nullptr;
    Download m_download;
    std::mutex m_mutex;
    std::condition_variable m_idle;
};

// The application's one pool; null until the first dispatch and after the close.
extern CHTTPThreadManager* g_pHTTPThreadManager;

// The dispatcher and the statistics hook of the application's tile queue.
void InstallTileDownloadHooks(CSolvantricApp& app, CImageTileLists& lists);
// At exit: ends the transfers in flight, waits a bounded time for every worker, deletes the
// pool when all are done and, when there was a pool (a tile was dispatched), saves the
// download statistics. False when a worker did not end.
bool ShutdownTileDownloads(DWORD dwTimeoutMs);
// At exit, before anything a download thread uses goes: waits for the downloads of pOwner's
// pool that the close cancelled but could not wait for (on a busy machine a thread of idle
// priority may take long to get its turn), then deletes the pool as ShutdownTileDownloads does.
bool FinishTileDownloads(const CSolvantricApp* pOwner);
