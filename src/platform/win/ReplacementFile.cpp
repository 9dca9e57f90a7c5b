// The new file that takes a target's place: unnamed while written where the file system allows.
#include "win/ReplacementFile.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a new file beside a target and moves it into the target's place with one rename, so the
// target's name leads to either the old content or the complete new one. Create first clears
// temporary files of dead writers, then tries an unnamed O_TMPFILE file and can fall back to a
// named one. The caller writes the content, and Commit syncs it, links an unnamed file to a
// temporary name and renames that over the target. The destructor closes the descriptor and
// unlinks a name that was not committed. The two atomics are process-wide and apply to all
// objects.
std::atomic<bool> g_bForceNamed{false};
std::atomic<CReplacementFile::StepHook> g_stepHook{nullptr};

void Step(const char* pszStep)
{
    if (CReplacementFile::StepHook hook = g_stepHook.load())
        hook(pszStep);
}

std::string FolderOf(const std::string& path)
{
    const size_t nSlash = path.rfind('/');
    if (nSlash == std::string::npos)
        return ".";
    // A slash at index 0 is itself the folder: "/a" gives "/", "/a/b" gives "/a", and a bare "a"
    // gives ".".
    return nSlash == 0 ? "/" : path.substr(0, nSlash);
}

std::string NameOf(const std::string& path)
{
    const size_t nSlash = path.rfind('/');
    return nSlash == std::string::npos ? path : path.substr(nSlash + 1);
}

// The part of a temporary name that comes before ".<pid>.<hex>.tmp": the target's own name,
// or ".save" in the folder when a longer name would not fit.
std::string Prefix(const std::string& target, bool bShort)
{
    return bShort ? FolderOf(target) + "/.save" : target;
}

std::string CandidateName(const std::string& prefix, unsigned nRandom)
{
    char szTail[48];
    // Pid 1234 and random 0xab give ".1234.000000ab.tmp"; WriterOf relies on the padding to eight
    // digits.
    std::snprintf(szTail, sizeof szTail, ".%ld.%08x.tmp", static_cast<long>(::getpid()), nRandom);
    return prefix + szTail;
}

// The writer's process id when name is prefix + ".<pid>.<8 hex>.tmp", else 0.
long WriterOf(const std::string& name, const std::string& prefix)
{
    // The size test comes first, so the index of the dot after the prefix is in range.
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 || name[prefix.size()] != '.')
        return 0;
    const char* p = name.c_str() + prefix.size() + 1;
    char* pEnd = nullptr;
    const long nPid = std::strtol(p, &pEnd, 10);
    if (pEnd == p || nPid <= 0 || *pEnd != '.')
        return 0;
    p = pEnd + 1;
    // The terminating NUL is no hex digit, so a short name ends the check before the pointer can
    // pass its end.
    for (int i = 0; i < 8; ++i, ++p)
        if (!std::isxdigit(static_cast<unsigned char>(*p)))
            return 0;
    // The rest must match whole: a name ending in ".tmp.bak" gives 0 and is left alone.
    return std::string(p) == ".tmp" ? nPid : 0;
}

// Removes what writers of this target that no longer run left behind.
void RemoveLeftovers(const std::string& target)
{
    const std::string folder = FolderOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefixes[] = {NameOf(target), ".save"};
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        for (const std::string& prefix : prefixes) {
            const long nPid = WriterOf(name, prefix);
            // Files with this process's own id stay, as another replacement may still be writing
            // one.
            if (nPid == 0 || nPid == static_cast<long>(::getpid()))
                continue;
            // Signal 0 only tests whether the process exists. EPERM means it runs under another
            // user, so ESRCH alone allows the removal.
            if (::kill(static_cast<pid_t>(nPid), 0) != 0 && errno == ESRCH)
                ::unlinkat(::dirfd(dir), name.c_str(), 0);
        }
    }
    ::closedir(dir);
}

// Opens a new file of a name of its own beside the target; an existing name is never taken.
int OpenNamed(const std::string& target, mode_t nMode, std::string& named, int& fd)
{
    std::random_device entropy;
    constexpr int kMaxTries = 100;
    bool bShort = false;
    for (int nTry = 0; nTry < kMaxTries; ++nTry) {
        const std::string candidate = CandidateName(Prefix(target, bShort), static_cast<unsigned>(entropy()));
        // O_EXCL turns a name already taken into EEXIST, which leads to another random name.
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, nMode);
        if (fd >= 0) {
            named = candidate;
            return 0;
        }
        // The first name that is too long switches to the short prefix and uses up one try; a
        // second one is returned as the error.
        if (errno == ENAMETOOLONG && !bShort) {
            bShort = true;
            continue;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

// Gives the unnamed file fd a temporary name beside the target.
int LinkNamed(int fd, const std::string& target, std::string& named)
{
    const std::string source = "/proc/self/fd/" + std::to_string(fd);
    std::random_device entropy;
    bool bShort = false;
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::string candidate = CandidateName(Prefix(target, bShort), static_cast<unsigned>(entropy()));
        // AT_SYMLINK_FOLLOW makes linkat link the open file behind the /proc entry rather than the
        // entry itself. An existing name is not replaced but answers EEXIST.
        if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            named = candidate;
            return 0;
        }
        if (errno == ENAMETOOLONG && !bShort) {
            bShort = true;
            continue;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void SyncFolder(const std::string& folder)
{
    // Syncing the folder makes the rename itself durable. Errors are ignored because the target
    // has already been replaced by then.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

CReplacementFile::~CReplacementFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // This also covers a file that Commit linked but could not rename.
    if (!m_bCommitted && !m_named.empty())
        ::unlink(m_named.c_str());
}

int CReplacementFile::Create(const std::string& target, mode_t nMode)
{
    m_target = target;
    RemoveLeftovers(target);
    if (!g_bForceNamed.load()) {
        m_fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, nMode);
        // Only a writer that can reach the file again by a path can use it.
        if (m_fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(m_fd)).c_str(), F_OK) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (m_fd >= 0) {
            m_bUnnamed = true;
            m_writePath = "/proc/self/fd/" + std::to_string(m_fd);
            Step("created");
            return 0;
        }
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == EROFS)
            return errno;
    }
    if (const int nError = OpenNamed(target, nMode, m_named, m_fd))
        return nError;
    m_writePath = m_named;
    Step("created");
    return 0;
}

int CReplacementFile::Commit(const struct stat* pReplaced)
{
    // A writer may have made the named file anew: sync what the name now holds.
    int fd = m_bUnnamed ? m_fd : ::open(m_named.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int nError = 0;
    // The permission bits are set before the sync, so the sync covers them too. With a null
    // pReplaced the file keeps the mode it was created with.
    if ((pReplaced && ::fchmod(fd, pReplaced->st_mode & 07777) != 0) || ::fsync(fd) != 0)
        nError = errno;
    // Closes just the descriptor opened above; m_fd stays open, and Save still uses it after
    // Commit.
    if (!m_bUnnamed)
        ::close(fd);
    if (nError)
        return nError;
    if (m_bUnnamed) {
        if ((nError = LinkNamed(m_fd, m_target, m_named)) != 0)
            return nError;
        Step("linked");
    }
    if (::rename(m_named.c_str(), m_target.c_str()) != 0)
        return errno;
    m_bCommitted = true;
    SyncFolder(FolderOf(m_target));
    return 0;
}

// The file stays after the call and belongs to the caller, since no object here unlinks it.
int CReplacementFile::CreateNamed(const std::string& target, std::string& named)
{
    RemoveLeftovers(target);
    int fd = -1;
    if (const int nError = OpenNamed(target, 0666, named, fd))
        return nError;
    ::close(fd);
    return 0;
}

int CReplacementFile::ResolveLinks(const std::string& path, std::string& resolved)
{
    constexpr int kMaxLinks = 40;
    std::string current = path;
    for (int nLink = 0; nLink < kMaxLinks; ++nLink) {
        struct stat st;
        if (::lstat(current.c_str(), &st) != 0) {
            resolved = current;
            return errno == ENOENT ? 0 : errno;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = current;
            return 0;
        }
        // One byte more than the link's reported length, so a result that fills the buffer shows
        // the link grew after lstat. A reported size of 0 gets room for 255 characters.
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0)
            return errno;
        if (static_cast<size_t>(n) >= target.size())
            return ENAMETOOLONG;
        target.resize(static_cast<size_t>(n));
        // A relative link counts from the folder of the link itself: "/a/b" pointing to "c" leads
        // to "/a/c".
        current = target.front() == '/' ? target : FolderOf(current) + "/" + target;
    }
    return ELOOP;
}

void CReplacementFile::ForceNamedFiles(bool bForce)
{
    g_bForceNamed = bForce;
}

void CReplacementFile::SetStepHook(StepHook hook)
{
    g_stepHook = hook;
}
