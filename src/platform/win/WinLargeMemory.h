#pragma once
// Arrays of megabytes that are filled at once, such as a long track's coordinate caches and
// screen points: where the system grants them they take huge pages, so that filling one traps
// into the kernel a few times instead of once for every 4 KB page.
#include <cstddef>
#include <memory>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// The size of a huge page: memory of this size or more is taken in whole huge pages.
inline constexpr size_t kAfxHugePageBytes = size_t(2) << 20;

// Fails as operator new fails: through the new handler, which throws the program's memory
// exception. Memory of any size may be given back with AfxFreeLarge.
void* AfxAllocateLarge(size_t nBytes);
// The same for memory that is filled a little at a time: the small pages of any allocation,
// whatever its size.
void* AfxAllocateOnSmallPages(size_t nBytes);
// Memory of AfxAllocateOnSmallPages (or malloc) grown or shrunk as realloc does, failing as
// the others fail; a failure leaves the old memory as it was.
void* AfxReallocateOnSmallPages(void* p, size_t nBytes);
// nCount zeroed elements of nSize bytes on small pages, as calloc gives them.
void* AfxAllocateZeroedOnSmallPages(size_t nCount, size_t nSize);
void AfxFreeLarge(void* p) noexcept;

// Whether nBytes of address space are still free under the process's address-space limit
// (always, without a limit). A window is not begun without such room: Qt, which makes the
// window's parts and paints them, is not made to survive a failed allocation.
bool AfxAddressSpaceLeft(size_t nBytes);

// What the process's threads take of the address space, set once at the start, before any
// thread but the first runs:
// - glibc gives a thread that meets a busy heap an arena of its own, each holding 64 MB of
//   address space: a few threads of a window and a read took half a gigabyte, which a process
//   under an address-space limit then lacks for its documents. Two arenas cost no measurable
//   time.
// - Qt's raster engine paints a large picture in bands on the threads of Qt's global pool. Such
//   a thread is otherwise started when a paint first needs it, and again after it idled out,
//   and one that cannot be started leaves the paint waiting for it for ever. They are all
//   started here and kept, with small stacks.
inline constexpr size_t kAfxPaintThreadStackBytes = size_t(1) << 20;
void AfxLimitThreadsAddressSpace();

// Starts a thread for a share of work that its caller can also do itself. Where none can be
// had (under an address-space limit a thread's stack may not fit) it throws std::system_error
// as std::thread does; the caller catches it, and any memory exception of the start, before a
// thread it started already may outlive the frame, and does the rest of the work itself.
bool AfxWorkerThreadFailureDue();
template <class... Args>
std::thread AfxStartWorkerThread(Args&&... args)
{
    if (AfxWorkerThreadFailureDue())
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    return std::thread(std::forward<Args>(args)...);
}

// The address space that making one document window and painting it takes at most, for a
// window of cx x cy pixels (the frame's inside, which a child shown full size fills): the
// window's parts and its document's first structures, and the map's picture and the tile
// layer painted into it, each of the window's size.
inline constexpr size_t kAfxWindowPartsBytes = size_t(6) << 20;
inline constexpr size_t kAfxWindowPictures = 2;
size_t AfxWindowRoomBytes(int cx, int cy);

// For tests: the next nAllowed allocations succeed and every one after them fails, until it
// is called again; a negative count lets all through.
void AfxFailLargeAllocationsAfter(long long nAllowed);

// For tests: the next nAllowed worker threads start and every one after them cannot be had,
// until it is called again; a negative count lets all through.
void AfxFailWorkerThreadsAfter(long long nAllowed);

// For tests: the next nAllowed bitmaps get their pixels and every one after them finds no
// memory for them, until it is called again; a negative count lets all through.
void AfxFailBitmapsAfter(long long nAllowed);

struct AfxLargeFree
{
    void operator()(void* p) const noexcept { AfxFreeLarge(p); }
};

template <class T>
using AfxLargeArray = std::unique_ptr<T[], AfxLargeFree>;

// Its elements are left as they come: the caller fills them.
template <class T>
AfxLargeArray<T> AfxNewLargeArray(size_t nCount)
{
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    return AfxLargeArray<T>(static_cast<T*>(AfxAllocateLarge(nCount * sizeof(T))));
}
