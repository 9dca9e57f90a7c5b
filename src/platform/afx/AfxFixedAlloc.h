#pragma once
// Slots of one size in blocks, as MFC's fixed allocator gives its strings and list nodes, for
// what a large file makes by the hundred thousand (track points, waypoints, legs, texts, list
// nodes): no allocator header or rounding per object, and a large file's objects fault in a
// few huge pages instead of thousands of small ones.
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

class CFixedAlloc
{
public:
    // The first block holds 16 KB worth of slots unless told, on the small pages of any
    // allocation, so a small file costs no more than its objects; each further block twice the
    // slots of the one before, up to a huge page's worth, which the blocks from then on take
    // whole where the system grants them.
    // Blocks fail as operator new fails; blocks of large memory are the ones a test may have
    // fail at will (AfxFailLargeAllocationsAfter), as the point storage's are.
    enum class Blocks
    {
        General,
        LargeMemory,
    };
    CFixedAlloc(size_t nObjectBytes, size_t nAlignment, size_t nSlotsInFirstBlock = 0, Blocks blocks = Blocks::General);
    CFixedAlloc(const CFixedAlloc&) = delete;
    CFixedAlloc& operator=(const CFixedAlloc&) = delete;

    // Fails as operator new fails; any thread may allocate and free.
    void* Alloc();
    // Once the last slot is back, the blocks are given back too (a closed document's objects
    // do not stay reserved), all but a first block smaller than a huge page, so that one object
    // made and freed in turn does not take and give back a block each time.
    void Free(void* p) noexcept;

    size_t GetLiveCount() const;
    size_t GetBlockCount() const;

private:
    struct FreeSlot
    {
        FreeSlot* pNext;
    };
    struct Block
    {
        unsigned char* p;
        bool bHuge;
    };

    size_t SlotsInBlock(size_t nBlock) const;
    bool IsHugeBlock(size_t nBlock) const;
    unsigned char* NewBlock(size_t nBlock) const;
    void FreeBlocksFrom(size_t nFirst) noexcept;

    const size_t m_nSlotBytes;
    const size_t m_nSlotsInHugeBlock;
    const size_t m_nSlotsInFirstBlock;
    const Blocks m_blockKind;
    mutable std::mutex m_mutex;
    std::vector<Block> m_blocks;
    size_t m_nUsedInLast = 0;
    size_t m_nLive = 0;
    FreeSlot* m_pFree = nullptr;
};

// True in a build with AddressSanitizer: there the allocators of general blocks give each slot
// its own allocation, so that the sanitizer sees a slot used after it was freed. The blocks of
// large memory stay, since tests fail them at will.
bool AfxFixedAllocTakesEachSlotAlone();

// The general allocator for what a fixed allocator does not take: operator new, with the
// alignment asked beyond its own.
void* AfxGeneralNew(size_t nSize, size_t nAlignment);
void AfxGeneralDelete(void* p, size_t nAlignment) noexcept;

// The class-specific operator new and delete of a class TPooled whose objects come from a fixed
// allocator: a class derived from TPooled has its own size, and a class aligned beyond the general
// allocator's blocks its own alignment, and they take the general allocator.
template <class TPooled>
void* AfxFixedNew(CFixedAlloc& alloc, size_t nSize)
{
    if (nSize == sizeof(TPooled) && alignof(TPooled) <= alignof(std::max_align_t))
        return alloc.Alloc();
    return AfxGeneralNew(nSize, alignof(TPooled));
}

template <class TPooled>
void AfxFixedDelete(CFixedAlloc& alloc, void* p, size_t nSize) noexcept
{
    if (!p)
        return;
    if (nSize == sizeof(TPooled) && alignof(TPooled) <= alignof(std::max_align_t))
        alloc.Free(p);
    else
        AfxGeneralDelete(p, alignof(TPooled));
}
