// The pool the track points come from: slots of exactly one point in large blocks.
#include "objects/ObjectPool.h"
#include "objects/Trackpoint.h"

namespace {

// Never destroyed: points may still be freed while the process ends.
CObjectPool& Pool()
{
    static auto* pPool = new CObjectPool(sizeof(CTrackpoint), alignof(CTrackpoint), 65536);
    return *pPool;
}

} // namespace

void* CTrackpoint::operator new(size_t nSize)
{
    return AfxPoolNew<CTrackpoint>(Pool(), nSize);
}

void CTrackpoint::operator delete(void* p, size_t nSize) noexcept
{
    AfxPoolDelete<CTrackpoint>(Pool(), p, nSize);
}
