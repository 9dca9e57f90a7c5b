// Replacing a file's content through a new file of the target's folder.
#include "foundation/FileReplace.h"

#include "win/ReplacementFile.h"
#include "win/WinError.h"

#include <cerrno>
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
    // The new name is the folder's only: a missing entry is the folder.
    dwError = nErrno == ENOENT ? ERROR_PATH_NOT_FOUND : AfxErrnoToWinError(nErrno);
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
    CReplacementFile file;
    if ((nErrno = file.Create(target, 0666)) != 0) {
        Fail(nErrno, dwError);
        return EFileReplaceResult::NotCreated;
    }
    if (!write(AfxUtf8ToString(file.WritePath())))
        return EFileReplaceResult::NotWritten;
    if ((nErrno = file.Commit(bExists ? &replaced : nullptr)) != 0) {
        Fail(nErrno, dwError);
        return EFileReplaceResult::NotReplaced;
    }
    return EFileReplaceResult::Replaced;
}
