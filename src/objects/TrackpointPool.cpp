// The pool the track points come from: slots of exactly one point in large blocks.
#include "afx/AfxFixedAlloc.h"
#include "objects/Trackpoint.h"

namespace {

// Never destroyed: points may still be freed while the process ends.
CFixedAlloc& Pool()
{
    static auto* pPool =
        new CFixedAlloc(sizeof(CTrackpoint), alignof(CTrackpoint), 65536, CFixedAlloc::Blocks::LargeMemory);
    return *pPool;
}

} // namespace

void* CTrackpoint::operator new(size_t nSize)
{
    return AfxFixedNew<CTrackpoint>(Pool(), nSize);
}

void CTrackpoint::operator delete(void* p, size_t nSize) noexcept
{
    AfxFixedDelete<CTrackpoint>(Pool(), p, nSize);
}
