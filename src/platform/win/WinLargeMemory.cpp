// Large arrays on huge pages where the system grants them.
#include "win/WinLargeMemory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <limits>
#include <new>

namespace {
constexpr size_t kHugePageBytes = size_t(2) << 20;
} // namespace

void* AfxAllocateLarge(size_t nBytes)
{
    if (nBytes < kHugePageBytes) {
        if (void* p = std::malloc(nBytes ? nBytes : 1))
            return p;
        throw std::bad_alloc();
    }
    if (nBytes > std::numeric_limits<size_t>::max() - kHugePageBytes)
        throw std::bad_alloc();
    // Whole huge pages: the last one is only partly used, at most 2 MB more than was asked.
    const size_t nRounded = (nBytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* p = std::aligned_alloc(kHugePageBytes, nRounded);
    if (!p)
        throw std::bad_alloc();
    madvise(p, nRounded, MADV_HUGEPAGE);
    return p;
}

void AfxFreeLarge(void* p) noexcept
{
    std::free(p);
}
