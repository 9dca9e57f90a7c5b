#pragma once
// The application's tiles in memory: the loaded-tile list (most recently used first), the
// download queue and the requests of the drawing in progress, each indexed by the tile key.

#include "shell/SolvantricApp.h"
#include "tiles/ImageTile.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

using CImageTilePtr = std::shared_ptr<CImageTile>;

// A new tile whose last holder releases and deletes it: a paint, a download thread or a list.
CImageTilePtr MakeImageTile(int nMapType, int nZoom, int nX, int nY, int nZone);

// One ordered list of tiles with an index by key, so a look-up never walks the list.
class CImageTileList
{
public:
    using Iterator = std::list<CImageTilePtr>::iterator;

    bool IsEmpty() const { return m_tiles.empty(); }
    size_t GetCount() const { return m_tiles.size(); }
    void AddHead(const CImageTilePtr& pTile);
    void AddTail(const CImageTilePtr& pTile);
    // The tile of the key nearest the head, or end().
    Iterator Find(const CImageTileKey& key);
    CImageTilePtr RemoveAt(Iterator it);
    void RemoveAll();
    Iterator begin() { return m_tiles.begin(); }
    Iterator end() { return m_tiles.end(); }
    std::list<CImageTilePtr>::reverse_iterator rbegin() { return m_tiles.rbegin(); }
    std::list<CImageTilePtr>::reverse_iterator rend() { return m_tiles.rend(); }
    CImageTilePtr GetHead() const { return m_tiles.front(); }

private:
    void Index(Iterator it);

    std::list<CImageTilePtr> m_tiles;
    std::unordered_multimap<CImageTileKey, Iterator, CImageTileKeyHash> m_index;
};

// The state of the tile queue that CSolvantricApp's tile operations work on.
struct CImageTileLists
{
    // Takes a tile for one of the download threads; false when every thread is busy.
    using Dispatcher = std::function<bool(const CImageTilePtr&)>;

    std::recursive_mutex m_csImageTiles;
    std::atomic<DWORD> m_nImageTileLockOwner{0};
    CImageTileList m_listLoadedTiles;
    CImageTileList m_listDownloadQueue;
    CImageTileList m_listCurrentQueue;
    const int m_nMaxLoadedTiles = 2000;
    int m_nTileRetries = 0;
    bool m_bDownloadsStarted = false;
    Dispatcher m_dispatcher;
    // Saves the download statistics when downloading stops.
    std::function<void()> m_saveStatistics;
};
