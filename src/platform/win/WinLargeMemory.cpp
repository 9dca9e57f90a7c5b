// Large arrays on huge pages where the system grants them.
#include "win/WinLargeMemory.h"

#include "win/WinCountedFailure.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>

namespace {
std::atomic<long long> g_nLargeAllocationsAllowed{-1};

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

void AfxFailLargeAllocationsAfter(long long nAllowed)
{
    g_nLargeAllocationsAllowed.store(nAllowed < 0 ? -1 : nAllowed);
}
