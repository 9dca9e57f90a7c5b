// Large arrays on huge pages where the system grants them.
#include "win/WinLargeMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <new>

void* AfxAllocateLarge(size_t nBytes)
{
    if (nBytes < kAfxHugePageBytes) {
        if (void* p = std::malloc(nBytes ? nBytes : 1))
            return p;
        throw std::bad_alloc();
    }
    if (nBytes > std::numeric_limits<size_t>::max() - kAfxHugePageBytes)
        throw std::bad_alloc();
    // Whole huge pages: the last one is only partly used, at most 2 MB more than was asked.
    const size_t nRounded = (nBytes + kAfxHugePageBytes - 1) / kAfxHugePageBytes * kAfxHugePageBytes;
    void* p = std::aligned_alloc(kAfxHugePageBytes, nRounded);
    if (!p)
        throw std::bad_alloc();
    madvise(p, nRounded, MADV_HUGEPAGE);
    return p;
}

void AfxFreeLarge(void* p) noexcept
{
    std::free(p);
}
