// Win32 file and folder calls over POSIX.
#include "win/WinFile.h"

#include "afx/AfxConv.h"
#include "win/WinError.h"
#include "win/WinFileInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Carries out Win32 file and folder calls with POSIX system calls. Paths arrive as UTF-16 and are
// turned into UTF-8; a failing system call leaves its reason in errno, which the Fail helpers and
// AfxSetLastErrorForPath turn into the thread's last error. That errno has to be read before
// another system call can replace it. Copies and cross-device moves share CopyNative, which builds
// a temporary file and renames it into place. FileDescriptor closes what was opened on every
// return path, after the error has been recorded.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return m_fd; }
    // Closes now, so that a failing close can still be reported.
    int Close()
    {
        // The member is cleared before the close, so the destructor cannot close the same number
        // again, even when this close fails.
        int fd = m_fd;
        m_fd = -1;
        return ::close(fd);
    }

private:
    // Owned by this object alone, which is why copying is disabled; a negative value, as a failed
    // open returns, means there is nothing to close.
    int m_fd;
};

// A lone "/" is kept, so "/a/b//" becomes "/a/b" and "///" becomes "/".
std::string WithoutTrailingSlashes(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

// Works on the text alone: "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the
// result can be put before "/name" or passed to stat.
std::string FolderOf(const std::string& path)
{
    std::string trimmed = WithoutTrailingSlashes(path);
    size_t slash = trimmed.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : trimmed.substr(0, slash);
}

// Empty for the root folder, since nothing follows its only slash.
std::string NameOf(const std::string& path)
{
    std::string trimmed = WithoutTrailingSlashes(path);
    size_t slash = trimmed.find_last_of('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

BOOL Fail(DWORD code)
{
    SetLastError(code);
    return FALSE;
}

// Reads errno itself, so no other system call may come between the failure and this call.
BOOL FailForPath(const std::string& path)
{
    AfxSetLastErrorForPath(errno, path);
    return FALSE;
}

// AfxReadFully returns 0 only at the end of the file, so a short block is still written and the
// next read ends the loop. A file of 102400 bytes goes through as 65536, then 36864, then 0.
bool CopyContents(int from, int to)
{
    char buffer[64 * 1024];
    for (;;) {
        ssize_t n = AfxReadFully(from, buffer, sizeof(buffer));
        if (n <= 0)
            return n == 0;
        if (!AfxWriteFully(to, buffer, static_cast<size_t>(n)))
            return false;
    }
}

// rename() that refuses to replace; falls back to a check where the file system cannot do it.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only these two values mean that the no-replace flag or the call itself is unavailable.
    // Others, such as EEXIST or EXDEV, go back with errno untouched, because MoveFileExW and
    // CopyNative choose their next step from it.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    struct stat st;
    // lstat does not follow links, so a link whose target is gone still counts as an existing
    // name.
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
}

// Windows refuses to overwrite a folder or a read-only file.
bool MayReplace(const std::string& target, const struct stat& st)
{
    return !S_ISDIR(st.st_mode) && AfxUserMayWrite(target);
}

// The source is checked first, then the target, and only then is anything created, so a refusal
// leaves the target's folder as it was. An existing target stays in place until the final rename.
BOOL CopyNative(const std::string& from, const std::string& to, bool failIfExists)
{
    FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0)
        return FailForPath(from);
    struct stat source;
    if (::fstat(in.Get(), &source) != 0)
        return FailForPath(from);
    if (S_ISDIR(source.st_mode))
        return Fail(ERROR_ACCESS_DENIED);

    struct stat existing;
    if (::lstat(to.c_str(), &existing) == 0) {
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        if (!MayReplace(to, existing))
            return Fail(ERROR_ACCESS_DENIED);
    }

    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    std::string temp = FolderOf(to) + "/.quorvel-copy-XXXXXX";
    FileDescriptor out(::mkostemp(temp.data(), O_CLOEXEC));
    if (out.Get() < 0)
        return FailForPath(to);

    bool copied = CopyContents(in.Get(), out.Get());
    if (copied) {
        ::fchmod(out.Get(), source.st_mode & 0777);
        // mkostemp creates the file with mode 0600, so the source's permission bits are applied
        // here. The times come after the last write, which would otherwise set a new modification
        // time.
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        ::futimens(out.Get(), times);
    }
    // Close stands first in the condition so that it runs after a failed copy too; a write error
    // reported only at closing also stops the rename.
    copied = out.Close() == 0 && copied;
    if (copied) {
        int renamed = failIfExists ? RenameNoReplace(temp, to) : ::rename(temp.c_str(), to.c_str());
        copied = renamed == 0;
    }
    if (!copied) {
        // Saved first because unlink may change errno. EEXIST comes from the no-replace rename
        // when the target appeared after the earlier check.
        int error = errno;
        ::unlink(temp.c_str());
        return error == EEXIST ? Fail(ERROR_FILE_EXISTS) : Fail(AfxErrnoToWinError(error));
    }
    return TRUE;
}

bool IsDotEntry(const std::string& name)
{
    return name == "." || name == "..";
}

// Doubles the buffer from 256 bytes for as long as getcwd reports ERANGE. On other errors ok is
// false and the last error is already set, so callers just return 0.
std::u16string GetCwd(bool& ok)
{
    std::string buffer(256, '\0');
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size())) {
            ok = true;
            return std::u16string(AfxUtf8ToString(buffer.c_str()).View());
        }
        if (errno != ERANGE) {
            AfxSetLastErrorFromErrno(errno);
            ok = false;
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::u16string HexNumber(UINT number)
{
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%X", number);
    return std::u16string(digits, digits + std::strlen(digits));
}

} // namespace

std::string AfxNativePath(LPCTSTR path)
{
    return path ? AfxStringToUtf8(CString(path).View()) : std::string();
}

// ENOENT does not tell whether the file or its folder is missing, while Windows has a code for
// each, so the parent folder is looked up. For "/a/b" with no "/a" the code is
// ERROR_PATH_NOT_FOUND. That lookup can change errno, so the original value is put back for
// callers that report it, such as AfxStat.
DWORD AfxSetLastErrorForPath(int nErrno, const std::string& nativePath)
{
    DWORD code = AfxErrnoToWinError(nErrno);
    if (nErrno == ENOENT) {
        struct stat st;
        std::string folder = FolderOf(nativePath);
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            code = ERROR_PATH_NOT_FOUND;
    }
    SetLastError(code);
    errno = nErrno;
    return code;
}

// The two results differ by the terminator: "/tmp" with a size of 5 is copied and gives 4, but
// with a size of 4 nothing is written and the result is 5.
DWORD AfxCopyToBuffer(std::u16string_view text, LPTSTR buffer, DWORD size)
{
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

// The capacity counts the terminator, so the text must be shorter than it. memmove allows the text
// to lie inside the buffer being filled.
bool AfxCopyToPathBuffer(std::u16string_view text, LPTSTR buffer, size_t capacity)
{
    if (!buffer || text.size() >= capacity)
        return false;
    std::memmove(buffer, text.data(), text.size() * sizeof(char16_t));
    buffer[text.size()] = 0;
    return true;
}

// Asks with the effective user's rights, and follows links. A path that cannot be reached also
// gives false.
bool AfxUserMayWrite(const std::string& nativePath)
{
    return ::faccessat(AT_FDCWD, nativePath.c_str(), W_OK, AT_EACCESS) == 0;
}

// Follows links, so st describes the target. A null or empty path is treated as a missing file,
// and both errno and the last error are set on failure.
bool AfxStatPath(LPCTSTR path, std::string& nativePath, struct stat& st)
{
    if (!path || !*path) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        errno = ENOENT;
        return false;
    }
    nativePath = AfxNativePath(path);
    if (::stat(nativePath.c_str(), &st) != 0) {
        AfxSetLastErrorForPath(errno, nativePath);
        return false;
    }
    return true;
}

// Repeats after signals and short reads, so fewer bytes than count means the end of the file. An
// error gives -1 even when some bytes were already read.
ssize_t AfxReadFully(int fd, void* buffer, size_t count)
{
    char* out = static_cast<char*>(buffer);
    size_t total = 0;
    while (total < count) {
        ssize_t n = ::read(fd, out + total, count - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        total += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(total);
}

bool AfxWriteFully(int fd, const void* data, size_t count)
{
    const char* in = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = ::write(fd, in, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        in += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// The type and write permission are those of a link's target, but the hidden flag comes from the
// name in the path itself.
DWORD AfxAttributesOf(const std::string& nativePath, const struct stat& st)
{
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(st.st_mode))
        attributes |= FILE_ATTRIBUTE_ARCHIVE;
    if (!AfxUserMayWrite(nativePath))
        attributes |= FILE_ATTRIBUTE_READONLY;
    std::string name = NameOf(nativePath);
    if (!name.empty() && name[0] == '.' && !IsDotEntry(name))
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES)
{
    if (!lpPathName || !*lpPathName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = AfxNativePath(lpPathName);
    return ::mkdir(path.c_str(), 0777) == 0 ? TRUE : FailForPath(path);
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName)
{
    if (!lpPathName || !*lpPathName)
        return Fail(ERROR_PATH_NOT_FOUND);
    std::string path = AfxNativePath(lpPathName);
    if (::rmdir(path.c_str()) == 0)
        return TRUE;
    struct stat st;
    // rmdir reports ENOTDIR both when the path is a file and when one of its parents is. A
    // successful stat shows that the path itself exists and is not a folder.
    if (errno == ENOTDIR && ::stat(path.c_str(), &st) == 0)
        return Fail(ERROR_DIRECTORY);
    // POSIX lets rmdir report a non-empty folder as either EEXIST or ENOTEMPTY; without this test
    // the first would become ERROR_ALREADY_EXISTS.
    if (errno == EEXIST)
        return Fail(ERROR_DIR_NOT_EMPTY);
    return FailForPath(path);
}

BOOL DeleteFileW(LPCWSTR lpFileName)
{
    if (!lpFileName || !*lpFileName)
        return Fail(ERROR_FILE_NOT_FOUND);
    std::string path = AfxNativePath(lpFileName);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return FailForPath(path);
    // unlink needs write permission on the folder, not on the file, so the file's own permission
    // is tested here. Links skip that test because it would look at their target.
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && !AfxUserMayWrite(path)))
        return Fail(ERROR_ACCESS_DENIED);
    return ::unlink(path.c_str()) == 0 ? TRUE : FailForPath(path);
}

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    if (!lpExistingFileName || !lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    return CopyNative(AfxNativePath(lpExistingFileName), AfxNativePath(lpNewFileName), bFailIfExists != FALSE);
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    if (!lpExistingFileName || !lpNewFileName)
        return Fail(ERROR_INVALID_PARAMETER);
    std::string from = AfxNativePath(lpExistingFileName);
    std::string to = AfxNativePath(lpNewFileName);
    const bool replace = (dwFlags & MOVEFILE_REPLACE_EXISTING) != 0;

    struct stat source;
    if (::lstat(from.c_str(), &source) != 0)
        return FailForPath(from);
    struct stat existing;
    if (::lstat(to.c_str(), &existing) == 0) {
        if (!replace)
            return Fail(ERROR_ALREADY_EXISTS);
        // A folder never replaces an existing entry, even with MOVEFILE_REPLACE_EXISTING.
        if (S_ISDIR(source.st_mode) || !MayReplace(to, existing))
            return Fail(ERROR_ACCESS_DENIED);
    }

    int renamed = replace ? ::rename(from.c_str(), to.c_str()) : RenameNoReplace(from, to);
    if (renamed == 0)
        return TRUE;
    // The copy handles regular files only. The source is removed after the copy has succeeded, so
    // a failed copy leaves it in place; if the removal fails, both files remain and the call
    // returns FALSE.
    if (errno == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(source.st_mode)) {
        if (!CopyNative(from, to, !replace))
            return FALSE;
        return ::unlink(from.c_str()) == 0 ? TRUE : FailForPath(from);
    }
    if (errno == EEXIST)
        return Fail(ERROR_ALREADY_EXISTS);
    // The source was found above, so a missing name here points to the target's folder, and the
    // error is judged by the target path.
    return FailForPath(to);
}

DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    std::string path;
    struct stat st;
    return AfxStatPath(lpFileName, path, st) ? AfxAttributesOf(path, st) : INVALID_FILE_ATTRIBUTES;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
    std::string path;
    struct stat st;
    if (!AfxStatPath(lpFileName, path, st))
        return FALSE;
    // As on Windows, a folder's read-only bit does not stop files being made in it.
    if (S_ISDIR(st.st_mode))
        return TRUE;
    mode_t mode = st.st_mode & 07777;
    // Setting read-only takes write permission from everyone, 0664 becoming 0444; clearing it
    // gives write permission to the owner only, 0444 becoming 0644.
    mode_t wanted = (dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? (mode & ~0222) : (mode | S_IWUSR);
    if (wanted != mode && ::chmod(path.c_str(), wanted) != 0)
        return FailForPath(path);
    return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart)
{
    if (!lpFileName || !*lpFileName) {
        SetLastError(ERROR_INVALID_NAME);
        return 0;
    }
    std::u16string full;
    if (lpFileName[0] != u'/') {
        bool ok = false;
        full = GetCwd(ok);
        if (!ok)
            return 0;
        full += u'/';
    }
    full += lpFileName;
    CString canonical = AfxCanonicalPath(full, false);
    DWORD result = AfxCopyToBuffer(canonical.View(), lpBuffer, nBufferLength);
    // A buffer that is too short leaves *lpFilePart untouched. For "/home/a.txt" the last slash is
    // at 5 and the pointer goes to index 6; a path ending in "/" has no file part and gives null.
    if (lpFilePart && result < nBufferLength) {
        int slash = canonical.ReverseFind(u'/');
        *lpFilePart = slash + 1 < canonical.GetLength() ? lpBuffer + slash + 1 : nullptr;
    }
    return result;
}

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    bool ok = false;
    std::u16string cwd = GetCwd(ok);
    return ok ? AfxCopyToBuffer(cwd, lpBuffer, nBufferLength) : 0;
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    const char* tmpdir = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, and a root folder becomes an empty base so that the joined
    // path does not start with two slashes.
    std::string base = tmpdir && tmpdir[0] == '/' ? WithoutTrailingSlashes(tmpdir) : std::string("/tmp");
    if (base == "/")
        base.clear();
    std::string folder = base + "/quorvel-" + std::to_string(::getuid());

    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        AfxSetLastErrorForPath(errno, folder);
        return 0;
    }
    // Someone else's folder or a link planted under the shared name is never used.
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    // The owner is read from the open descriptor, not from the path again, so the check and the
    // mode change below apply to the same folder.
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || st.st_uid != ::getuid()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // Any group or other bit counts: 0755 & 077 is 055, so the mode is reset to 0700.
    if ((st.st_mode & 077) != 0 && ::fchmod(fd.Get(), 0700) != 0) {
        AfxSetLastErrorFromErrno(errno);
        return 0;
    }
    return AfxCopyToBuffer(AfxUtf8ToString(folder + "/").View(), lpBuffer, nBufferLength);
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string stem(lpPathName);
    if (!stem.empty() && stem.back() != u'/')
        stem += u'/';
    if (lpPrefixString)
        stem += std::u16string_view(lpPrefixString).substr(0, 3);

    std::random_device entropy;
    // A number given by the caller gets one attempt; otherwise up to 100 random numbers are tried,
    // moving on only when the name is taken.
    const int attempts = uUnique ? 1 : 100;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        UINT number = uUnique;
        // Zero is drawn again because a return value of 0 means failure.
        while (number == 0)
            number = entropy();
        std::u16string name = stem + HexNumber(number) + u".tmp";
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_BUFFER_OVERFLOW);
            return 0;
        }
        std::string path = AfxStringToUtf8(std::u16string_view(name));
        // O_EXCL makes the existence check and the creation one step, so two callers cannot get
        // the same name. The descriptor closes at the end of the pass and the empty file stays.
        FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.Get() >= 0) {
            AfxCopyToPathBuffer(name, lpTempFileName);
            return number;
        }
        if (errno != EEXIST) {
            AfxSetLastErrorForPath(errno, path);
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

int AfxStat(LPCTSTR path, AfxStatBuf* buffer)
{
    std::string native;
    struct stat st;
    // A null buffer is passed on as a null path, so it fails with ENOENT before anything is
    // written through it.
    if (!AfxStatPath(buffer ? path : nullptr, native, st))
        return -1;
    buffer->mode = static_cast<DWORD>(st.st_mode & 0xFFFF);
    buffer->size = static_cast<LONGLONG>(st.st_size);
    buffer->atime = static_cast<LONGLONG>(st.st_atim.tv_sec);
    buffer->mtime = static_cast<LONGLONG>(st.st_mtim.tv_sec);
    buffer->ctime = static_cast<LONGLONG>(st.st_ctim.tv_sec);
    return 0;
}
