// Replacing a file's content through a temporary file beside it.
#include "foundation/FileReplace.h"

#include "win/WinError.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxLinks = 40;

std::string FolderOf(const std::string& path)
{
    const size_t nSlash = path.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    return nSlash == 0 ? "/" : path.substr(0, nSlash);
}

// The file a chain of symbolic links ends at (which need not exist yet).
bool ResolveLinks(std::string path, std::string& resolved, int& nErrno)
{
    for (int nLink = 0; nLink < kMaxLinks; ++nLink) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            nErrno = errno;
            resolved = path;
            return errno == ENOENT;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = path;
            return true;
        }
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<size_t>(n) >= target.size()) {
            nErrno = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target.resize(static_cast<size_t>(n));
        path = target.front() == '/' ? target : FolderOf(path) + "/" + target;
    }
    nErrno = ELOOP;
    return false;
}

bool Fail(int nErrno, DWORD& dwError)
{
    dwError = AfxErrnoToWinError(nErrno);
    return false;
}

// Syncs the file and gives it the replaced file's permission bits when there was one.
bool SyncFile(const std::string& path, const struct stat* pReplaced, int& nErrno)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        nErrno = errno;
        return false;
    }
    const bool bOk = (!pReplaced || ::fchmod(fd, pReplaced->st_mode & 07777) == 0) && ::fsync(fd) == 0;
    if (!bOk)
        nErrno = errno;
    ::close(fd);
    return bOk;
}

// The rename itself is only durable once the folder's entry is on disk too; a folder that
// cannot be synced still holds the complete file, so this is not a failure.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool CreateNative(const std::string& path, std::string& temporary, DWORD& dwError)
{
    std::random_device entropy;
    constexpr int kMaxTries = 100;
    // A name too long for the folder to add to is replaced by a short one of its own.
    bool bShortName = false;
    for (int nTry = 0; nTry < kMaxTries; ++nTry) {
        char szNumber[16];
        std::snprintf(szNumber, sizeof szNumber, ".%08x.tmp", static_cast<unsigned>(entropy()));
        const std::string candidate = (bShortName ? FolderOf(path) + "/.save" : path) + szNumber;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            temporary = candidate;
            return true;
        }
        // The name is a new one: a missing entry is the folder.
        if (errno == ENOENT) {
            dwError = ERROR_PATH_NOT_FOUND;
            return false;
        }
        if (errno == ENAMETOOLONG && !bShortName) {
            bShortName = true;
            continue;
        }
        if (errno != EEXIST)
            return Fail(errno, dwError);
    }
    return Fail(EEXIST, dwError);
}

} // namespace

bool CreateFileBeside(const CString& strPath, CString& strTemporary, DWORD& dwError)
{
    std::string temporary;
    if (!CreateNative(AfxStringToUtf8(strPath), temporary, dwError))
        return false;
    strTemporary = AfxUtf8ToString(temporary);
    return true;
}

EFileReplaceResult ReplaceFileContents(const CString& strTarget, const std::function<bool(const CString&)>& write,
                                       DWORD& dwError)
{
    int nErrno = 0;
    std::string target;
    if (!ResolveLinks(AfxStringToUtf8(strTarget), target, nErrno)) {
        Fail(nErrno, dwError);
        return EFileReplaceResult::NotCreated;
    }
    struct stat replaced;
    const bool bExists = ::stat(target.c_str(), &replaced) == 0;
    if (bExists && (!S_ISREG(replaced.st_mode) || ::access(target.c_str(), W_OK) != 0)) {
        dwError = ERROR_ACCESS_DENIED;
        return EFileReplaceResult::NotCreated;
    }
    std::string temporary;
    if (!CreateNative(target, temporary, dwError))
        return EFileReplaceResult::NotCreated;

    struct RemoveUnlessKept
    {
        const std::string& path;
        bool bKeep = false;
        ~RemoveUnlessKept()
        {
            if (!bKeep)
                ::unlink(path.c_str());
        }
    } guard{temporary};

    if (!write(AfxUtf8ToString(temporary)))
        return EFileReplaceResult::NotWritten;
    if (!SyncFile(temporary, bExists ? &replaced : nullptr, nErrno)) {
        Fail(nErrno, dwError);
        return EFileReplaceResult::NotReplaced;
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        Fail(errno, dwError);
        return EFileReplaceResult::NotReplaced;
    }
    guard.bKeep = true;
    SyncFolder(FolderOf(target));
    return EFileReplaceResult::Replaced;
}
