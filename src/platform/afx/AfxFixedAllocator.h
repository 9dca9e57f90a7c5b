#pragma once
// A standard container's allocator whose single elements (the nodes of a hash table or list)
// come from one fixed allocator per element type, and whose arrays come from the general one.
#include "afx/AfxFixedAlloc.h"

#include <memory>

template <class T>
struct AfxFixedAllocator
{
    using value_type = T;

    AfxFixedAllocator() noexcept = default;
    template <class U>
    AfxFixedAllocator(const AfxFixedAllocator<U>&) noexcept
    {}

    T* allocate(size_t n)
    {
        if (n == 1 && alignof(T) <= alignof(std::max_align_t))
            return static_cast<T*>(Alloc().Alloc());
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n == 1 && alignof(T) <= alignof(std::max_align_t))
            Alloc().Free(p);
        else
            std::allocator<T>().deallocate(p, n);
    }

    // Never destroyed: a static container may still be emptied while the process ends.
    static CFixedAlloc& Alloc()
    {
        static auto* pAlloc = new CFixedAlloc(sizeof(T), alignof(T));
        return *pAlloc;
    }

    template <class U>
    bool operator==(const AfxFixedAllocator<U>&) const noexcept
    {
        return true;
    }
};
