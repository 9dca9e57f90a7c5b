// The fixed allocator: a free list of returned slots in front of blocks filled in turn.
#include "afx/AfxFixedAlloc.h"
#include "win/WinLargeMemory.h"

#include <algorithm>

namespace {

constexpr size_t kFirstBlockBytes = 16 * 1024;

size_t SlotBytes(size_t nObjectBytes, size_t nAlignment)
{
    const size_t nBytes = std::max(nObjectBytes, sizeof(void*));
    return (nBytes + nAlignment - 1) / nAlignment * nAlignment;
}

} // namespace

CFixedAlloc::CFixedAlloc(size_t nObjectBytes, size_t nAlignment, size_t nSlotsInFirstBlock)
    : m_nSlotBytes(SlotBytes(nObjectBytes, std::max(nAlignment, alignof(FreeSlot)))),
      m_nSlotsInHugeBlock(std::max<size_t>(kAfxHugePageBytes / m_nSlotBytes, 1)),
      m_nSlotsInFirstBlock(nSlotsInFirstBlock ? nSlotsInFirstBlock
                                              : std::max<size_t>(kFirstBlockBytes / m_nSlotBytes, 1))
{}

void CFixedAlloc::FreeBlock::operator()(unsigned char* p) const noexcept
{
    AfxFreeLarge(p);
}

size_t CFixedAlloc::SlotsInBlock(size_t nBlock) const
{
    if (nBlock == 0)
        return m_nSlotsInFirstBlock;
    size_t nSlots = m_nSlotsInFirstBlock;
    for (size_t n = 0; n < nBlock && nSlots < m_nSlotsInHugeBlock; ++n)
        nSlots *= 2;
    return std::min(nSlots, m_nSlotsInHugeBlock);
}

bool CFixedAlloc::IsHugeBlock(size_t nBlock) const
{
    return nBlock != 0 && SlotsInBlock(nBlock) == m_nSlotsInHugeBlock;
}

void* CFixedAlloc::Alloc()
{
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
        const size_t nBytes = SlotsInBlock(nBlock) * m_nSlotBytes;
        // A huge block is asked for whole, though its slots may leave the rest of the page
        // unused: a smaller request would take small pages.
        m_blocks.emplace_back(static_cast<unsigned char*>(IsHugeBlock(nBlock)
                                                              ? AfxAllocateLarge(std::max(kAfxHugePageBytes, nBytes))
                                                              : AfxAllocateOnSmallPages(nBytes)));
        m_nUsedInLast = 0;
    }
    ++m_nLive;
    return m_blocks.back().get() + m_nSlotBytes * m_nUsedInLast++;
}

void CFixedAlloc::Free(void* p) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* pSlot = static_cast<FreeSlot*>(p);
    pSlot->pNext = m_pFree;
    m_pFree = pSlot;
    if (--m_nLive == 0) {
        m_pFree = nullptr;
        m_nUsedInLast = 0;
        const bool bKeepFirst = m_nSlotsInFirstBlock * m_nSlotBytes < kAfxHugePageBytes;
        m_blocks.resize(bKeepFirst ? 1 : 0);
    }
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
