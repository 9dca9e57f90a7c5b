// The lists of tiles in memory, each with an index by the five-field key.
#include "tiles/ImageTileLists.h"

#include "foundation/Errors.h"

// Keeps tiles as shared pointers in a linked list, with a multimap from the key to list positions
// beside it, so a look-up needs a walk only when a key occurs twice. Both adders put the tile in
// the list first and then index its new position, while removal drops the index entry before the
// list node, as the entry holds an iterator to that node. The deleter set here runs when a tile's
// last holder lets go: it calls ReleaseForDeletion, discards a CException thrown by it and deletes
// the tile either way.
CImageTilePtr MakeImageTile(int nMapType, int nZoom, int nX, int nY, int nZone)
{
    return CImageTilePtr(new CImageTile(nMapType, nZoom, nX, nY, nZone), [](CImageTile* pTile) {
        try {
            pTile->ReleaseForDeletion(__LINE__);
        } catch (CException* e) {
            e->Delete();
        }
        delete pTile;
    });
}

namespace {
CImageTileKey KeyOf(const CImageTile& tile)
{
    return {tile.GetMapType(), tile.GetZoom(), tile.GetX(), tile.GetY(), tile.GetZone()};
}
} // namespace

void CImageTileList::Index(Iterator it)
{
    // The key is taken once, at this moment. If a tile's key fields changed while it is listed,
    // RemoveAt would miss this entry and leave it pointing at an erased node.
    m_index.emplace(KeyOf(**it), it);
}

void CImageTileList::AddHead(const CImageTilePtr& pTile)
{
    if (!pTile && ReportAssertion(0, 1, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    m_tiles.push_front(pTile);
    Index(m_tiles.begin());
}

void CImageTileList::AddTail(const CImageTilePtr& pTile)
{
    if (!pTile && ReportAssertion(0, 1, __FILE__, __LINE__))
        ExitCurrentThread(-1);
    m_tiles.push_back(pTile);
    Index(std::prev(m_tiles.end()));
}

CImageTileList::Iterator CImageTileList::Find(const CImageTileKey& key)
{
    auto [first, last] = m_index.equal_range(key);
    if (first == last)
        return m_tiles.end();
    if (std::next(first) == last)
        return first->second;
    // The same key twice in one list only lasts until the next flush: take the one nearer
    // the head, as a walk from the head would.
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        for (auto candidate = first; candidate != last; ++candidate) {
            if (candidate->second == it)
                return it;
        }
    }
    return m_tiles.end();
}

CImageTilePtr CImageTileList::RemoveAt(Iterator it)
{
    auto [first, last] = m_index.equal_range(KeyOf(**it));
    for (auto candidate = first; candidate != last; ++candidate) {
        // Several tiles may share the key, so the position decides which entry belongs to this
        // node.
        if (candidate->second == it) {
            m_index.erase(candidate);
            break;
        }
    }
    CImageTilePtr pTile = std::move(*it);
    m_tiles.erase(it);
    return pTile;
}

void CImageTileList::RemoveAll()
{
    m_index.clear();
    m_tiles.clear();
}

void CImageTileListsDeleter::operator()(CImageTileLists* pLists) const
{
    delete pLists;
}
