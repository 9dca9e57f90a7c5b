// The imaging kit's sources and destinations over files and memory.
#include "imaging/ImgSourcePrivate.h"

#include "win/WinFileInternal.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Byte input and output for the imaging kit over file descriptors, which a HANDLE carries as its
// pointer value. A source keeps its own position and reads with pread, so once it is open its
// reads do not depend on the descriptor's shared offset. A destination remembers its first failed
// write until it is closed. Objects opened from a handle borrow the descriptor; the one opened
// from a path owns it and closes it.
int DescriptorOf(HANDLE hFile)
{
    intptr_t value = reinterpret_cast<intptr_t>(hFile);
    // The range is tested before the cast, since on a 64-bit system 0x100000003 would otherwise
    // shrink to descriptor 3.
    if (hFile == INVALID_HANDLE_VALUE || value < 0 || value > INT32_MAX)
        return -1;
    int fd = static_cast<int>(value);
    // F_GETFD fails for a number that is not an open descriptor, so a closed handle is refused at
    // opening.
    return ::fcntl(fd, F_GETFD) == -1 ? -1 : fd;
}

} // namespace

HISSRC is6_OpenHandleSource(HANDLE hFile)
{
    int fd = DescriptorOf(hFile);
    if (fd < 0)
        return nullptr;
    // Reading starts where the handle stands now. A pipe has no offset, so it fails here.
    off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0)
        return nullptr;
    auto* pSource = new IsSource;
    pSource->fd = fd;
    pSource->position = position;
    return pSource;
}

HISDEST is6_OpenHandleDest(HANDLE hFile, UINT32)
{
    int fd = DescriptorOf(hFile);
    if (fd < 0)
        return nullptr;
    auto* pDest = new IsDest;
    pDest->fd = fd;
    return pDest;
}

HISDEST is6_OpenFileDestW(LPCTSTR pszPath, UINT32 uFlags)
{
    if (!pszPath)
        return nullptr;
    const std::string path = AfxNativePath(pszPath);
    // A new file must not exist yet, not even as a link; otherwise an existing file is emptied on
    // opening.
    const int mode = (uFlags & IS_DEST_NEW_FILE) ? O_EXCL | O_NOFOLLOW : O_TRUNC;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | mode, 0666);
    if (fd < 0) {
        AfxSetLastErrorForPath(errno, path);
        return nullptr;
    }
    auto* pDest = new IsDest;
    pDest->fd = fd;
    pDest->ownsFd = true;
    return pDest;
}

BOOL is6_CloseSource(HISSRC hSource)
{
    if (!hSource)
        return FALSE;
    delete hSource;
    return TRUE;
}

BOOL is6_CloseDest(HISDEST hDest)
{
    if (!hDest)
        return FALSE;
    // An earlier write failure is reported again here. The object is deleted even when the result
    // is FALSE.
    bool ok = !hDest->failed;
    if (hDest->ownsFd && ::close(hDest->fd) != 0)
        ok = false;
    delete hDest;
    return ok ? TRUE : FALSE;
}

BOOL is6_Seek(HISSRC hSource, INT64 nOffset, UINT32 uOrigin)
{
    if (!hSource)
        return FALSE;
    int64_t base = 0;
    if (uOrigin == 1) {
        base = hSource->position;
    } else if (uOrigin == 2) {
        off_t end = ::lseek(hSource->fd, 0, SEEK_END);
        if (end < 0)
            return FALSE;
        base = end;
    } else if (uOrigin != 0) {
        return FALSE;
    }
    // With position 100, an offset of -101 is refused and the position stays. A position past the
    // end is accepted, and reading there gives 0 bytes.
    if (base + nOffset < 0)
        return FALSE;
    hSource->position = base + nOffset;
    return TRUE;
}

long IsReadSome(HISSRC hSource, void* buffer, size_t count)
{
    for (;;) {
        ssize_t n = ::pread(hSource->fd, buffer, count, static_cast<off_t>(hSource->position));
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            hSource->position += n;
        return static_cast<long>(n);
    }
}

bool IsReadRest(HISSRC hSource, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (!hSource)
        return false;
    uint8_t chunk[65536];
    for (;;) {
        long n = IsReadSome(hSource, chunk, sizeof chunk);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

bool IsWrite(HISDEST hDest, const void* data, size_t count)
{
    // After one failure nothing more is written, so later data cannot follow a gap.
    if (!hDest || hDest->failed)
        return false;
    if (!AfxWriteFully(hDest->fd, data, count)) {
        hDest->failed = true;
        return false;
    }
    return true;
}

BYTE* IsNewBlock(const void* data, size_t count, bool bTerminate)
{
    // An empty block still asks for memory: 1 byte, or 2 with the terminator.
    HGLOBAL hBlock = GlobalAlloc(GMEM_FIXED, count + (bTerminate ? 1 : 0) + (count == 0 ? 1 : 0));
    if (!hBlock)
        return nullptr;
    auto* p = reinterpret_cast<BYTE*>(hBlock);
    if (count)
        std::memcpy(p, data, count);
    if (bTerminate)
        p[count] = 0;
    return p;
}
