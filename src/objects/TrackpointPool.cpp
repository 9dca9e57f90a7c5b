// The pool the track points come from: slots of exactly one point in large blocks, a free
// list of returned slots, and all blocks given back once the last point is gone (a closed
// document's million points do not stay reserved).
#include "objects/Trackpoint.h"
#include "win/WinLargeMemory.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

class CTrackpointPool
{
public:
    void* Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pFree) {
            Slot* p = m_pFree;
            m_pFree = p->pNext;
            ++m_nLive;
            return p;
        }
        if (m_blocks.empty() || m_nUsedInLast == SlotsInBlock(m_blocks.size() - 1)) {
            // Room in the list first, so a failure of either leaves the pool as it was.
            m_blocks.reserve(m_blocks.size() + 1);
            m_blocks.emplace_back(NewBlock(m_blocks.size()));
            m_nUsedInLast = 0;
        }
        ++m_nLive;
        return m_blocks.back().get() + m_nUsedInLast++;
    }

    void Give(void* p) noexcept
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto* pSlot = static_cast<Slot*>(p);
        pSlot->pNext = m_pFree;
        m_pFree = pSlot;
        if (--m_nLive == 0) {
            m_blocks.clear();
            m_pFree = nullptr;
            m_nUsedInLast = 0;
        }
    }

private:
    union Slot
    {
        Slot* pNext;
        alignas(CTrackpoint) unsigned char bytes[sizeof(CTrackpoint)];
    };
    struct FreeBlock
    {
        void operator()(Slot* p) const noexcept { AfxFreeLarge(p); }
    };
    // The first block takes the small pages of any allocation, so a small file costs no more
    // than its points. A track longer than that takes its further blocks as whole huge pages
    // where the system grants them: its million points then fault in a few hundred times
    // instead of some twenty thousand, and each fault is a trap into the kernel.
    static constexpr size_t kSlotsInFirstBlock = 65536;
    static constexpr size_t kSlotsInHugeBlock = kAfxHugePageBytes / sizeof(Slot);

    static size_t SlotsInBlock(size_t nBlock) { return nBlock == 0 ? kSlotsInFirstBlock : kSlotsInHugeBlock; }

    static Slot* NewBlock(size_t nBlock)
    {
        if (nBlock != 0)
            return static_cast<Slot*>(AfxAllocateLarge(kAfxHugePageBytes));
        return static_cast<Slot*>(AfxAllocateOnSmallPages(kSlotsInFirstBlock * sizeof(Slot)));
    }

    std::mutex m_mutex;
    std::vector<std::unique_ptr<Slot, FreeBlock>> m_blocks;
    size_t m_nUsedInLast = 0;
    size_t m_nLive = 0;
    Slot* m_pFree = nullptr;
};

// Never destroyed: points may still be freed while the process ends.
CTrackpointPool& Pool()
{
    static auto* pPool = new CTrackpointPool;
    return *pPool;
}

} // namespace

void* CTrackpoint::operator new(size_t nSize)
{
    // A class derived from the point has its own size; it takes the general allocator.
    if (nSize != sizeof(CTrackpoint))
        return ::operator new(nSize);
    return Pool().Take();
}

void CTrackpoint::operator delete(void* p, size_t nSize) noexcept
{
    if (!p)
        return;
    if (nSize != sizeof(CTrackpoint)) {
        ::operator delete(p);
        return;
    }
    Pool().Give(p);
}
