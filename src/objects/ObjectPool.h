#pragma once
// Slots of one size in large blocks, for objects made by the hundred thousand (track points,
// waypoints, legs): no allocator header or rounding per object, and a large file's objects
// fault in a few huge pages instead of thousands of small ones.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

class CObjectPool
{
public:
    // The first block takes the small pages of any allocation, so a small file costs no more
    // than its objects; the further blocks are whole huge pages where the system grants them.
    // The first block holds a huge page's worth of slots unless told.
    CObjectPool(size_t nObjectBytes, size_t nAlignment, size_t nSlotsInFirstBlock = 0);
    CObjectPool(const CObjectPool&) = delete;
    CObjectPool& operator=(const CObjectPool&) = delete;

    // Fails as operator new fails; any thread may take and give.
    void* Take();
    // Once the last slot is back, every block is given back too (a closed document's objects
    // do not stay reserved).
    void Give(void* p) noexcept;

    size_t GetLiveCount() const;
    size_t GetBlockCount() const;

private:
    struct FreeSlot
    {
        FreeSlot* pNext;
    };
    struct FreeBlock
    {
        void operator()(unsigned char* p) const noexcept;
    };

    size_t SlotsInBlock(size_t nBlock) const;
    unsigned char* NewBlock(size_t nBlock) const;

    const size_t m_nSlotBytes;
    const size_t m_nSlotsInHugeBlock;
    const size_t m_nSlotsInFirstBlock;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<unsigned char, FreeBlock>> m_blocks;
    size_t m_nUsedInLast = 0;
    size_t m_nLive = 0;
    FreeSlot* m_pFree = nullptr;
};

// The class-specific operator new and delete of a pooled class T: a class derived from T has
// its own size and takes the general allocator.
template <class T>
void* AfxPoolNew(CObjectPool& pool, size_t nSize)
{
    return nSize == sizeof(T) ? pool.Take() : ::operator new(nSize);
}

template <class T>
void AfxPoolDelete(CObjectPool& pool, void* p, size_t nSize) noexcept
{
    if (!p)
        return;
    if (nSize == sizeof(T))
        pool.Give(p);
    else
        ::operator delete(p);
}
