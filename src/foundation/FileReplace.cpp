// Replacing a file's content through a new file of the target's folder.
#include "foundation/FileReplace.h"

#include "win/ReplacementFile.h"
#include "win/WinError.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The hook sits in a function-local static, made on first use, and is returned by reference so
// that SetNewFileFault can replace it. Until one is set it is empty.
NewFileFault& FaultHook()
{
    static NewFileFault fault;
    return fault;
}

// The hook's result is taken as an errno: a nonzero value makes the step fail as if a system call
// had failed, 0 lets it go on.
int Fault(const char* pszStep)
{
    return FaultHook() ? FaultHook()(pszStep) : 0;
}

// Any failure gives an empty string, which IsWithin refuses, so a path that cannot be resolved
// never counts as inside a root.
std::string RealPath(const std::string& path)
{
    char szReal[PATH_MAX];
    return ::realpath(path.c_str(), szReal) ? std::string(szReal) : std::string();
}

// Compares text only, so both paths must already be resolved. With the root "/a/b", "/a/b/c" is
// inside, but "/a/bc" is not, because the character after the prefix must be a slash.
bool IsWithin(const std::string& real, const std::string& root)
{
    if (root.empty() || real.empty())
        return false;
    // This root already ends in its slash; the test below would look for another one and refuse
    // "/etc" because of its "e".
    if (root == "/")
        return true;
    return real == root ||
           (real.size() > root.size() && real.compare(0, root.size(), root) == 0 && real[root.size()] == '/');
}

// Writes everything, or gives the errno.
int WriteAll(int fd, const std::string& bytes)
{
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        // A write may take only part: if 4 of 10 bytes went out, the next round offers the 6 from
        // offset 4.
        const ssize_t n = ::write(fd, bytes.data() + nDone, bytes.size() - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        nDone += static_cast<size_t>(n);
    }
    return 0;
}

// The new file of WriteNewFileInFolder, removed unless it was given its name.
class CNewFile
{
public:
    explicit CNewFile(int dirfd) : m_dirfd(dirfd) {}
    // m_named is empty for an unnamed file, which vanishes with its last descriptor, and after
    // Name has succeeded. Otherwise it holds the temporary name still to be removed.
    ~CNewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_named.empty())
            ::unlinkat(m_dirfd, m_named.c_str(), 0);
    }
    CNewFile(const CNewFile&) = delete;
    CNewFile& operator=(const CNewFile&) = delete;

    int Create()
    {
        m_fd = ::openat(m_dirfd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
        // Name can link an unnamed file only through its /proc entry, so without a reachable entry
        // the file is given up for one with a temporary name.
        if (m_fd >= 0 && ::access(ProcPath().c_str(), F_OK) == 0)
            return 0;
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        // A name of its own that is never taken from anybody and never matched as data.
        std::random_device entropy;
        for (int nTry = 0; nTry < 100; ++nTry) {
            char szName[64];
            std::snprintf(szName, sizeof szName, ".new.%ld.%08x.partial", static_cast<long>(::getpid()),
                          static_cast<unsigned>(entropy()));
            // O_EXCL refuses a name that exists instead of opening that file; only this case draws
            // another random name.
            m_fd = ::openat(m_dirfd, szName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (m_fd >= 0) {
                m_named = szName;
                return 0;
            }
            if (errno != EEXIST)
                return errno;
        }
        return EEXIST;
    }
    int Fill(const std::string& bytes)
    {
        if (const int nError = WriteAll(m_fd, bytes))
            return nError;
        if (const int nError = Fault("written"))
            return nError;
        // The bytes are flushed before Name runs, so the final name does not appear ahead of its
        // content.
        return ::fsync(m_fd) == 0 ? 0 : errno;
    }
    // Gives the file the name, which must not exist: 0, EEXIST or another errno.
    int Name(const std::string& name)
    {
        if (const int nError = Fault("named"))
            return nError;
        // AT_SYMLINK_FOLLOW links the file behind the /proc entry, not the entry itself. An
        // existing name gives EEXIST and is left alone.
        if (m_named.empty())
            return ::linkat(AT_FDCWD, ProcPath().c_str(), m_dirfd, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        if (::renameat2(m_dirfd, m_named.c_str(), m_dirfd, name.c_str(), RENAME_NOREPLACE) == 0) {
            // The temporary name is gone; clearing it keeps the destructor from unlinking whatever
            // may carry it later.
            m_named.clear();
            return 0;
        }
        // These codes mean that renaming without replacing is not offered here, so a hard link is
        // tried. Others, EEXIST included, go to the caller.
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
            return errno;
        if (::linkat(m_dirfd, m_named.c_str(), m_dirfd, name.c_str(), 0) == 0) {
            ::unlinkat(m_dirfd, m_named.c_str(), 0);
            m_named.clear();
            return 0;
        }
        if (errno != EPERM && errno != EOPNOTSUPP)
            return errno;
        // A file system without links of either kind: nothing can have been planted, only a
        // file of that name may exist.
        struct stat st;
        if (::fstatat(m_dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return EEXIST;
        if (errno != ENOENT)
            return errno;
        if (::renameat(m_dirfd, m_named.c_str(), m_dirfd, name.c_str()) != 0)
            return errno;
        m_named.clear();
        return 0;
    }

private:
    std::string ProcPath() const { return "/proc/self/fd/" + std::to_string(m_fd); }

    int m_dirfd;
    int m_fd = -1;
    std::string m_named;
};

// Always false, so that bool functions can return its result directly.
bool Fail(int nErrno, DWORD& dwError)
{
    // The new name is the folder's only: a missing entry is the folder. A read-only file
    // system is told as the medium it is, not as a permission the user could be given.
    if (nErrno == ENOENT)
        dwError = ERROR_PATH_NOT_FOUND;
    else if (nErrno == EROFS)
        dwError = ERROR_WRITE_PROTECT;
    else
        dwError = AfxErrnoToWinError(nErrno);
    return false;
}

} // namespace

bool CreateFileBeside(const CString& strPath, CString& strTemporary, DWORD& dwError)
{
    std::string temporary;
    if (const int nErrno = CReplacementFile::CreateNamed(AfxStringToUtf8(strPath), temporary))
        return Fail(nErrno, dwError);
    strTemporary = AfxUtf8ToString(temporary);
    return true;
}

// The result tells which stage failed. The old file's status is taken before writing and handed to
// Commit, or null when there was no file.
EFileReplaceResult ReplaceFileContents(const CString& strTarget, const std::function<bool(const CString&)>& write,
                                       DWORD& dwError)
{
    int nErrno = 0;
    std::string target;
    if ((nErrno = CReplacementFile::ResolveLinks(AfxStringToUtf8(strTarget), target)) != 0) {
        Fail(nErrno, dwError);
        return EFileReplaceResult::NotCreated;
    }
    struct stat replaced;
    const bool bExists = ::stat(target.c_str(), &replaced) == 0;
    if (bExists && !S_ISREG(replaced.st_mode)) {
        dwError = ERROR_ACCESS_DENIED;
        return EFileReplaceResult::NotCreated;
    }
    // Making a new file beside the target does not ask for write access to the old one, so a
    // read-only target is refused here.
    if (bExists && ::access(target.c_str(), W_OK) != 0) {
        Fail(errno, dwError);
        return EFileReplaceResult::NotCreated;
    }
    CReplacementFile file;
    if ((nErrno = file.Create(target, 0666)) != 0) {
        Fail(nErrno, dwError);
        return EFileReplaceResult::NotCreated;
    }
    // dwError is not set on this path; the callback has to report its own reason.
    if (!write(AfxUtf8ToString(file.WritePath())))
        return EFileReplaceResult::NotWritten;
    if ((nErrno = file.Commit(bExists ? &replaced : nullptr)) != 0) {
        Fail(nErrno, dwError);
        return EFileReplaceResult::NotReplaced;
    }
    return EFileReplaceResult::Replaced;
}

// Works for paths that do not exist yet by cutting missing names until something exists. With only
// "/data/a" present, "/data/a/b/c.txt" is cut to "/data/a/b", then "/data/a", which is resolved
// and compared.
bool PathStaysUnder(const CString& strRoot, const CString& strPath)
{
    const std::string root = RealPath(AfxStringToUtf8(strRoot));
    std::string existing = AfxStringToUtf8(strPath);
    while (existing.size() > 1 && existing.back() == '/')
        existing.pop_back();
    for (;;) {
        struct stat st;
        // lstat also finds a link whose target is missing; RealPath then fails on it and the
        // answer is false.
        if (::lstat(existing.c_str(), &st) == 0)
            break;
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        const size_t nSlash = existing.rfind('/');
        if (nSlash == std::string::npos || nSlash == 0)
            return false;
        // Cutting ".." like an ordinary name would drop a step upwards and judge the wrong folder.
        if (existing.compare(nSlash + 1, std::string::npos, "..") == 0)
            return false;
        existing.resize(nSlash);
    }
    return IsWithin(RealPath(existing), root);
}

bool WriteNewFileInFolder(const CString& strRoot, const CString& strFolder,
                          const std::function<CString(int nAttempt)>& name, const std::string& bytes,
                          CString& strWritten, DWORD& dwError)
{
    // Creating, naming and removing the file all go through this descriptor, so changing the path
    // later cannot redirect them.
    const int dirfd = ::open(AfxStringToUtf8(strFolder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return Fail(errno, dwError);
    struct CloseFolder
    {
        int fd;
        ~CloseFolder() { ::close(fd); }
    } closeFolder{dirfd};
    // The folder as opened, whatever its path's links lead to now.
    std::string opened(PATH_MAX + 1, '\0');
    const ssize_t nLength =
        ::readlink(("/proc/self/fd/" + std::to_string(dirfd)).c_str(), opened.data(), opened.size() - 1);
    if (nLength <= 0 || !IsWithin(opened.substr(0, static_cast<size_t>(nLength)), RealPath(AfxStringToUtf8(strRoot)))) {
        dwError = ERROR_ACCESS_DENIED;
        return false;
    }
    // Declared after closeFolder and so destroyed before it, while the folder is still open for
    // the unlink.
    CNewFile file(dirfd);
    int nError = file.Create();
    if (nError == 0)
        nError = file.Fill(bytes);
    constexpr int kMaxNames = 10000;
    // The content is written once and only the naming is repeated. EEXIST is reset to 0 to go on,
    // except at attempt 10000, where it remains as the reported error.
    for (int nAttempt = 1; nError == 0 && nAttempt <= kMaxNames; ++nAttempt) {
        const CString strName = name(nAttempt);
        // A slash or ".." could lead out of the checked folder, so such a name ends the attempts
        // with EINVAL.
        if (strName.IsEmpty() || strName.Find(_T('/')) >= 0 || strName == _T(".") || strName == _T("..")) {
            nError = EINVAL;
            break;
        }
        nError = file.Name(AfxStringToUtf8(strName));
        if (nError == 0) {
            ::fsync(dirfd);
            // Trimming avoids a double slash, and the folder "/" still gives "/name".
            strWritten = CString(strFolder).TrimRight(_T('/')) + _T("/") + strName;
            return true;
        }
        if (nError == EEXIST && nAttempt < kMaxNames)
            nError = 0;
    }
    return Fail(nError, dwError);
}

// Setting an empty function turns the faults off again.
void SetNewFileFault(NewFileFault fault)
{
    FaultHook() = std::move(fault);
}
