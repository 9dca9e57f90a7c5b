// Large arrays on huge pages where the system grants them.
#include "win/WinLargeMemory.h"

#include "win/WinCountedFailure.h"

#include <QSemaphore>
#include <QThreadPool>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

namespace {
std::atomic<long long> g_nLargeAllocationsAllowed{-1};
std::atomic<long long> g_nWorkerThreadsAllowed{-1};

bool TestFailureDue()
{
    return AfxCountedFailureDue(g_nLargeAllocationsAllowed);
}

// As operator new does: the program's handler may free a reserve and ask for another try,
// or end the attempt with the memory exception every catch block of the program knows.
template <class Allocate>
void* AllocateOrFail(Allocate allocate)
{
    for (;;) {
        if (!TestFailureDue())
            if (void* p = allocate())
                return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}
} // namespace

void* AfxAllocateLarge(size_t nBytes)
{
    if (nBytes < kAfxHugePageBytes)
        return AfxAllocateOnSmallPages(nBytes);
    if (nBytes > std::numeric_limits<size_t>::max() - kAfxHugePageBytes)
        return AllocateOrFail([] { return static_cast<void*>(nullptr); });
    // Whole huge pages: the last one is only partly used, at most 2 MB more than was asked.
    const size_t nRounded = (nBytes + kAfxHugePageBytes - 1) / kAfxHugePageBytes * kAfxHugePageBytes;
    void* p = AllocateOrFail([nRounded] { return std::aligned_alloc(kAfxHugePageBytes, nRounded); });
    madvise(p, nRounded, MADV_HUGEPAGE);
    return p;
}

void* AfxAllocateOnSmallPages(size_t nBytes)
{
    return AllocateOrFail([nBytes] { return std::malloc(nBytes ? nBytes : 1); });
}

void* AfxReallocateOnSmallPages(void* p, size_t nBytes)
{
    return AllocateOrFail([p, nBytes] { return std::realloc(p, nBytes ? nBytes : 1); });
}

void* AfxAllocateZeroedOnSmallPages(size_t nCount, size_t nSize)
{
    return AllocateOrFail([nCount, nSize] { return std::calloc(nCount ? nCount : 1, nSize ? nSize : 1); });
}

void AfxFreeLarge(void* p) noexcept
{
    std::free(p);
}

bool AfxAddressSpaceLeft(size_t nBytes)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return true;
    // A mapping that is never touched counts against the limit as any other, and costs no memory.
    void* p = mmap(nullptr, nBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    munmap(p, nBytes);
    return true;
}

void AfxLimitThreadsAddressSpace()
{
    mallopt(M_ARENA_MAX, 2);
    QThreadPool* pPool = QThreadPool::globalInstance();
    pPool->setStackSize(static_cast<uint>(kAfxPaintThreadStackBytes));
    pPool->setExpiryTimeout(-1);
    // Each task holds its thread until every one has started, so that each gets its own.
    struct Latch
    {
        QSemaphore started, go, done;
    };
    const auto latch = std::make_shared<Latch>();
    const int nThreads = std::max(pPool->maxThreadCount(), 0);
    for (int i = 0; i < nThreads; ++i)
        pPool->start([latch] {
            latch->started.release();
            latch->go.acquire();
            latch->done.release();
        });
    latch->started.acquire(nThreads);
    latch->go.release(nThreads);
    latch->done.acquire(nThreads);
}

size_t AfxWindowRoomBytes(int cx, int cy)
{
    const size_t nPixels = size_t(std::max(cx, 1)) * size_t(std::max(cy, 1));
    return kAfxWindowPartsBytes + kAfxWindowPictures * 4 * nPixels;
}

void AfxFailLargeAllocationsAfter(long long nAllowed)
{
    g_nLargeAllocationsAllowed.store(nAllowed < 0 ? -1 : nAllowed);
}

bool AfxWorkerThreadFailureDue()
{
    return AfxCountedFailureDue(g_nWorkerThreadsAllowed);
}

void AfxFailWorkerThreadsAfter(long long nAllowed)
{
    g_nWorkerThreadsAllowed.store(nAllowed < 0 ? -1 : nAllowed);
}
