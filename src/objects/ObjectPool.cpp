// The pool of slots of one size: a free list of returned slots in front of blocks filled in
// turn.
#include "objects/ObjectPool.h"
#include "win/WinLargeMemory.h"

#include <algorithm>

namespace {

size_t SlotBytes(size_t nObjectBytes, size_t nAlignment)
{
    const size_t nBytes = std::max(nObjectBytes, sizeof(void*));
    return (nBytes + nAlignment - 1) / nAlignment * nAlignment;
}

} // namespace

CObjectPool::CObjectPool(size_t nObjectBytes, size_t nAlignment, size_t nSlotsInFirstBlock)
    : m_nSlotBytes(SlotBytes(nObjectBytes, std::max(nAlignment, alignof(FreeSlot)))),
      m_nSlotsInHugeBlock(std::max<size_t>(kAfxHugePageBytes / m_nSlotBytes, 1)),
      m_nSlotsInFirstBlock(nSlotsInFirstBlock ? nSlotsInFirstBlock : m_nSlotsInHugeBlock)
{}

void CObjectPool::FreeBlock::operator()(unsigned char* p) const noexcept
{
    AfxFreeLarge(p);
}

size_t CObjectPool::SlotsInBlock(size_t nBlock) const
{
    return nBlock == 0 ? m_nSlotsInFirstBlock : m_nSlotsInHugeBlock;
}

unsigned char* CObjectPool::NewBlock(size_t nBlock) const
{
    // A huge block is asked for whole, though its slots leave the rest of a page unused.
    if (nBlock != 0)
        return static_cast<unsigned char*>(
            AfxAllocateLarge(std::max(kAfxHugePageBytes, m_nSlotsInHugeBlock * m_nSlotBytes)));
    return static_cast<unsigned char*>(AfxAllocateOnSmallPages(m_nSlotsInFirstBlock * m_nSlotBytes));
}

void* CObjectPool::Take()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_pFree) {
        FreeSlot* p = m_pFree;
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
    return m_blocks.back().get() + m_nSlotBytes * m_nUsedInLast++;
}

void CObjectPool::Give(void* p) noexcept
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* pSlot = static_cast<FreeSlot*>(p);
    pSlot->pNext = m_pFree;
    m_pFree = pSlot;
    if (--m_nLive == 0) {
        m_blocks.clear();
        m_pFree = nullptr;
        m_nUsedInLast = 0;
    }
}

size_t CObjectPool::GetLiveCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nLive;
}

size_t CObjectPool::GetBlockCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blocks.size();
}
