// The fixed allocator: a free list of returned slots in front of blocks filled in turn.
#include "afx/AfxFixedAlloc.h"
#include "win/WinLargeMemory.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
// Slots of one size are handed out under a mutex, from the free list first, then from the unused
// end of the last block, then from a new and larger block. Freed slots are chained through their
// own memory, and when the last live one returns, the chain is dropped and the blocks are
// released. With AddressSanitizer, allocators of general blocks skip all this and give each slot
// its own allocation, keeping only the live count.
#define QUORVEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVEL_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr size_t kFirstBlockBytes = 16 * 1024;

#ifdef QUORVEL_ADDRESS_SANITIZER
constexpr bool kEachSlotOnItsOwn = true;
#else
constexpr bool kEachSlotOnItsOwn = false;
#endif

size_t SlotBytes(size_t nObjectBytes, size_t nAlignment)
{
    // A free slot holds the list's link, so it is never smaller than a pointer. The size is then
    // rounded up to the alignment to keep neighbouring slots aligned: 20 bytes at alignment 8
    // become 24.
    const size_t nBytes = std::max(nObjectBytes, sizeof(void*));
    return (nBytes + nAlignment - 1) / nAlignment * nAlignment;
}

} // namespace

// The slot counts divide by m_nSlotBytes, so that member must stay declared before them. With
// 24-byte slots the default first block holds 16384 / 24 = 682; a slot larger than the block still
// gets one.
CFixedAlloc::CFixedAlloc(size_t nObjectBytes, size_t nAlignment, size_t nSlotsInFirstBlock, Blocks blocks)
    : m_nSlotBytes(SlotBytes(nObjectBytes, std::max(nAlignment, alignof(FreeSlot)))),
      m_nSlotsInHugeBlock(std::max<size_t>(kAfxHugePageBytes / m_nSlotBytes, 1)),
      m_nSlotsInFirstBlock(nSlotsInFirstBlock ? nSlotsInFirstBlock
                                              : std::max<size_t>(kFirstBlockBytes / m_nSlotBytes, 1)),
      m_blockKind(blocks)
{}

size_t CFixedAlloc::SlotsInBlock(size_t nBlock) const
{
    if (nBlock == 0)
        return m_nSlotsInFirstBlock;
    size_t nSlots = m_nSlotsInFirstBlock;
    // Doubling stops at the cap, so a high block number cannot overflow the count. A first block
    // of 100 and a cap of 1000 give 100, 200, 400, 800, 1000.
    for (size_t n = 0; n < nBlock && nSlots < m_nSlotsInHugeBlock; ++n)
        nSlots *= 2;
    return std::min(nSlots, m_nSlotsInHugeBlock);
}

bool CFixedAlloc::IsHugeBlock(size_t nBlock) const
{
    // The first block stays an ordinary allocation whatever its size.
    return nBlock != 0 && SlotsInBlock(nBlock) == m_nSlotsInHugeBlock;
}

unsigned char* CFixedAlloc::NewBlock(size_t nBlock) const
{
    const size_t nBytes = SlotsInBlock(nBlock) * m_nSlotBytes;
    const bool bHuge = IsHugeBlock(nBlock);
    // A huge block is asked for whole, though its slots may leave the rest of the page
    // unused: a smaller request would take small pages.
    const size_t nAsked = bHuge ? std::max(kAfxHugePageBytes, nBytes) : nBytes;
    if (m_blockKind == Blocks::LargeMemory)
        return static_cast<unsigned char*>(bHuge ? AfxAllocateLarge(nAsked) : AfxAllocateOnSmallPages(nAsked));
    if (!bHuge)
        return static_cast<unsigned char*>(::operator new(nAsked));
    void* p = ::operator new(nAsked, std::align_val_t(kAfxHugePageBytes));
    // This is only a hint: if it is refused, the block works on small pages, so the result is not
    // checked.
    madvise(p, nAsked, MADV_HUGEPAGE);
    return static_cast<unsigned char*>(p);
}

void CFixedAlloc::FreeBlocksFrom(size_t nFirst) noexcept
{
    // Each block must go back through the counterpart of the call in NewBlock that made it, which
    // is why bHuge is stored with it.
    for (size_t n = nFirst; n < m_blocks.size(); ++n) {
        const Block& block = m_blocks[n];
        if (m_blockKind == Blocks::LargeMemory)
            AfxFreeLarge(block.p);
        else if (block.bHuge)
            ::operator delete(block.p, std::align_val_t(kAfxHugePageBytes));
        else
            ::operator delete(block.p);
    }
    m_blocks.resize(std::min(nFirst, m_blocks.size()));
}

void* CFixedAlloc::Alloc()
{
    if (kEachSlotOnItsOwn && m_blockKind == Blocks::General) {
        // The count is raised only after the allocation, so a throw leaves it unchanged.
        void* p = ::operator new(m_nSlotBytes);
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_nLive;
        return p;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pFree) {
        FreeSlot* p = m_pFree;
        m_pFree = p->pNext;
        ++m_nLive;
        return p;
    }
    if (m_blocks.empty() || m_nUsedInLast == SlotsInBlock(m_blocks.size() - 1)) {
        // Room in the list first, so a failure of either leaves the allocator as it was.
        m_blocks.reserve(m_blocks.size() + 1);
        const size_t nBlock = m_blocks.size();
        m_blocks.push_back({NewBlock(nBlock), IsHugeBlock(nBlock)});
        m_nUsedInLast = 0;
    }
    ++m_nLive;
    return m_blocks.back().p + m_nSlotBytes * m_nUsedInLast++;
}

void CFixedAlloc::Free(void* p) noexcept
{
    if (kEachSlotOnItsOwn && m_blockKind == Blocks::General) {
        ::operator delete(p);
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_nLive;
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* pSlot = static_cast<FreeSlot*>(p);
    // The link overwrites the slot's first bytes, so the object in it must already be destroyed.
    pSlot->pNext = m_pFree;
    m_pFree = pSlot;
    if (--m_nLive == 0) {
        // The free list runs through the blocks about to be released, so it has to be dropped with
        // them. A first block that is kept is then filled again from its start.
        m_pFree = nullptr;
        m_nUsedInLast = 0;
        const bool bKeepFirst = m_nSlotsInFirstBlock * m_nSlotBytes < kAfxHugePageBytes;
        FreeBlocksFrom(bKeepFirst ? 1 : 0);
    }
}

bool AfxFixedAllocTakesEachSlotAlone()
{
    return kEachSlotOnItsOwn;
}

size_t CFixedAlloc::GetLiveCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLive;
}

size_t CFixedAlloc::GetBlockCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}

void* AfxGeneralNew(size_t nSize, size_t nAlignment)
{
    // AfxGeneralDelete makes the same test, so both calls must be given the same alignment for new
    // and delete to match.
    if (nAlignment > alignof(std::max_align_t))
        return ::operator new(nSize, std::align_val_t(nAlignment));
    return ::operator new(nSize);
}

void AfxGeneralDelete(void* p, size_t nAlignment) noexcept
{
    if (nAlignment > alignof(std::max_align_t))
        ::operator delete(p, std::align_val_t(nAlignment));
    else
        ::operator delete(p);
}
