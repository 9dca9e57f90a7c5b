// Global memory blocks and the memory files over them.
#include "afx/AfxOleMemory.h"

#include "afx/AfxException.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Keeps global memory blocks in one process-wide table keyed by handle and builds growable memory
// files on top. The Global functions take the table's mutex, look the handle up and work on the
// block's byte vector, so an unknown handle is refused rather than dereferenced. CMemFile does the
// position, size and growth arithmetic and gets its storage through the virtual Alloc, Realloc and
// Free. CSharedFile overrides these to keep the bytes in a movable block that stays locked while
// the file uses it, until Detach unlocks it and hands it over.
struct Block
{
    std::vector<BYTE> bytes;
    bool fixed = false;
    int locks = 0;
};

// The registries live as long as the process: objects destroyed at exit still let go
// of their handles through them.
std::mutex& BlockMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}

std::unordered_map<HGLOBAL, std::unique_ptr<Block>>& Blocks()
{
    static auto* blocks = new std::unordered_map<HGLOBAL, std::unique_ptr<Block>>();
    return *blocks;
}

// A fixed block's handle is its address, which moves when the block grows.
HGLOBAL HandleOf(Block* block)
{
    if (block->fixed)
        return reinterpret_cast<HGLOBAL>(block->bytes.data());
    return reinterpret_cast<HGLOBAL>(block);
}

// The caller must hold BlockMutex, and must keep holding it while using the pointer, since another
// thread could free the block. The mutex is not recursive, so this function cannot take it itself.
Block* Find(HGLOBAL hMem)
{
    auto it = Blocks().find(hMem);
    return it == Blocks().end() ? nullptr : it->second.get();
}

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    auto block = std::make_unique<Block>();
    block->fixed = !(uFlags & GMEM_MOVEABLE);
    block->bytes.resize(dwBytes, 0);
    // A fixed block needs an address of its own even when empty.
    if (block->fixed)
        block->bytes.reserve(std::max<SIZE_T>(dwBytes, 1));
    // Moving the unique_ptr into the table moves neither the Block nor its bytes, so the handle
    // taken here stays right.
    HGLOBAL h = HandleOf(block.get());
    std::lock_guard lock(BlockMutex());
    Blocks().emplace(h, std::move(block));
    return h;
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    std::lock_guard lock(BlockMutex());
    auto it = Blocks().find(hMem);
    if (it == Blocks().end())
        return nullptr;
    // GMEM_MODIFY leaves size and flags as they are and ignores dwBytes.
    if (uFlags & GMEM_MODIFY)
        return hMem;
    Block* block = it->second.get();
    // Resizing may move the bytes, and with them a fixed block's handle, so a locked one is
    // refused.
    if (block->fixed && block->locks > 0)
        return nullptr;
    block->bytes.resize(dwBytes, 0);
    if (block->fixed)
        block->bytes.reserve(std::max<SIZE_T>(dwBytes, 1));
    HGLOBAL h = HandleOf(block);
    if (h != hMem) {
        // Ownership has to leave the entry before the erase, which would otherwise destroy the
        // block being filed under its new handle.
        std::unique_ptr<Block> owned = std::move(it->second);
        Blocks().erase(it);
        Blocks().emplace(h, std::move(owned));
    }
    return h;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    std::lock_guard lock(BlockMutex());
    Block* block = Find(hMem);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    std::lock_guard lock(BlockMutex());
    Block* block = Find(hMem);
    if (!block || block->locks == 0)
        return FALSE;
    // TRUE means still locked: after two locks the first unlock gives TRUE and the second FALSE.
    // FALSE therefore does not by itself mean failure.
    return --block->locks > 0;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    std::lock_guard lock(BlockMutex());
    const Block* block = Find(hMem);
    return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    // Declared before the lock guard so that it is destroyed after it: the bytes are released once
    // the mutex is free again. The lock count is not consulted.
    std::unique_ptr<Block> owned;
    std::lock_guard lock(BlockMutex());
    auto it = Blocks().find(hMem);
    if (it == Blocks().end())
        return hMem;
    owned = std::move(it->second);
    Blocks().erase(it);
    return nullptr;
}

LPVOID CoTaskMemAlloc(SIZE_T cb)
{
    // malloc(0) may return null, so at least one byte is requested and null only means that memory
    // ran out.
    return std::malloc(cb ? cb : 1);
}

void CoTaskMemFree(LPVOID pv)
{
    std::free(pv);
}

// --- CMemFile ----------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

CMemFile::CMemFile(UINT nGrowBytes) : m_nGrowBytes(nGrowBytes) {}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes) : m_nGrowBytes(nGrowBytes)
{
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

// Virtual calls in a destructor stop at this class, so this reaches CMemFile::Free only. A derived
// class with its own Free must close the file in its own destructor.
CMemFile::~CMemFile()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    Close();
    m_lpBuffer = lpBuffer;
    m_nBufferSize = nBufferSize;
    m_nGrowBytes = nGrowBytes;
    // Without growth the buffer counts as existing content; with a growth step it is empty room to
    // write into.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_nPosition = 0;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    return lpBuffer;
}

BYTE* CMemFile::Alloc(SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::malloc(std::max<SIZE_T>(nBytes, 1)));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, SIZE_T nBytes)
{
    return static_cast<BYTE*>(std::realloc(lpMem, std::max<SIZE_T>(nBytes, 1)));
}

void CMemFile::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

void CMemFile::GrowFile(SIZE_T dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    // An attached buffer belongs to the caller and is never reallocated, whatever the growth step.
    if (m_nGrowBytes == 0 || !m_bAutoDelete)
        AfxThrowMemoryException();
    // Rounds up to whole steps: with a step of 1024, a length of 1500 gives 2523 / 1024 = 2 steps,
    // or 2048 bytes.
    const SIZE_T newSize = ((dwNewLen + m_nGrowBytes - 1) / m_nGrowBytes) * m_nGrowBytes;
    BYTE* lpNew = m_lpBuffer ? Realloc(m_lpBuffer, newSize) : Alloc(newSize);
    if (!lpNew)
        AfxThrowMemoryException();
    m_lpBuffer = lpNew;
    m_nBufferSize = newSize;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    if (m_nPosition >= m_nFileSize || nCount == 0)
        return 0;
    const UINT n = static_cast<UINT>(std::min<SIZE_T>(nCount, m_nFileSize - m_nPosition));
    std::memcpy(lpBuf, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (m_nPosition + nCount > m_nBufferSize)
        GrowFile(m_nPosition + nCount);
    // Seek may have left the position past the end. With 10 bytes in the file and the position at
    // 20, bytes 10 to 19 are zeroed before the data goes in.
    if (m_nPosition > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memcpy(m_lpBuffer + m_nPosition, lpBuf, nCount);
    m_nPosition += nCount;
    m_nFileSize = std::max(m_nFileSize, m_nPosition);
}

ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG base = 0;
    if (nFrom == current)
        base = static_cast<LONGLONG>(m_nPosition);
    else if (nFrom == end)
        base = static_cast<LONGLONG>(m_nFileSize);
    const LONGLONG target = base + lOff;
    if (target < 0)
        AfxThrowFileException(CFileException::badSeek);
    // A target past the end is accepted and allocates nothing; the file grows only on a later
    // Write.
    m_nPosition = static_cast<SIZE_T>(target);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    if (dwNewLen > m_nBufferSize)
        GrowFile(static_cast<SIZE_T>(dwNewLen));
    // Also clears what an earlier shortening left in the buffer, as shrinking keeps the old bytes
    // there.
    if (dwNewLen > m_nFileSize)
        std::memset(m_lpBuffer + m_nFileSize, 0, static_cast<size_t>(dwNewLen) - m_nFileSize);
    m_nFileSize = static_cast<SIZE_T>(dwNewLen);
    m_nPosition = std::min(m_nPosition, m_nFileSize);
}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    // After an attached buffer is let go, the file may allocate and free storage of its own again.
    m_bAutoDelete = TRUE;
}

// --- CSharedFile -------------------------------------------------------------------------

CSharedFile::CSharedFile(UINT nAllocFlags, UINT nGrowBytes) : CMemFile(nGrowBytes), m_nAllocFlags(nAllocFlags) {}

CSharedFile::~CSharedFile()
{
    // Must happen here, while Free still resolves to this class; the base destructor then finds a
    // null buffer.
    Close();
}

BYTE* CSharedFile::Alloc(SIZE_T nBytes)
{
    // Forcing a movable block keeps the handle the same when the file grows.
    m_hGlobalMemory = GlobalAlloc(m_nAllocFlags | GMEM_MOVEABLE, nBytes);
    return m_hGlobalMemory ? static_cast<BYTE*>(GlobalLock(m_hGlobalMemory)) : nullptr;
}

BYTE* CSharedFile::Realloc(BYTE*, SIZE_T nBytes)
{
    // The resize may move the bytes, so the lock is given up first and the address fetched anew
    // afterwards.
    GlobalUnlock(m_hGlobalMemory);
    HGLOBAL h = GlobalReAlloc(m_hGlobalMemory, nBytes, GMEM_MOVEABLE);
    if (!h)
        return nullptr;
    m_hGlobalMemory = h;
    return static_cast<BYTE*>(GlobalLock(m_hGlobalMemory));
}

void CSharedFile::Free(BYTE*)
{
    if (!m_hGlobalMemory)
        return;
    GlobalUnlock(m_hGlobalMemory);
    GlobalFree(m_hGlobalMemory);
    m_hGlobalMemory = nullptr;
}

HGLOBAL CSharedFile::Detach()
{
    HGLOBAL h = m_hGlobalMemory;
    const SIZE_T length = m_nFileSize;
    if (h) {
        GlobalUnlock(h);
        // Cuts off the unused room: 5000 bytes written in steps of 4096 occupy 8192, and the
        // receiver gets a block of 5000. A file that never had a block returns null.
        h = GlobalReAlloc(h, length, GMEM_MOVEABLE);
    }
    m_hGlobalMemory = nullptr;
    m_lpBuffer = nullptr;
    m_nFileSize = m_nBufferSize = m_nPosition = 0;
    return h;
}

void CSharedFile::SetHandle(HGLOBAL hGlobalMemory, BOOL bAllowGrow)
{
    Close();
    m_hGlobalMemory = hGlobalMemory;
    m_lpBuffer = static_cast<BYTE*>(GlobalLock(hGlobalMemory));
    m_nBufferSize = m_nFileSize = GlobalSize(hGlobalMemory);
    m_nPosition = 0;
    m_bAutoDelete = TRUE;
    // A zero step makes GrowFile throw, yet writes within the block's present size still work.
    if (!bAllowGrow)
        m_nGrowBytes = 0;
}
