#pragma once
// The new file that is to take a target's place once it is complete. Where the target's file
// system allows it, the file has no name while it is written (O_TMPFILE), so a writer killed
// meanwhile leaves nothing; it is linked under a temporary name and renamed over the target
// only when complete. Elsewhere it is a named file "<target>.<pid>.<hex>.tmp"; such files of
// the same target whose writer no longer runs are removed when the next one is made.

#include <string>
#include <sys/stat.h>

class CReplacementFile
{
public:
    CReplacementFile() = default;
    CReplacementFile(const CReplacementFile&) = delete;
    CReplacementFile& operator=(const CReplacementFile&) = delete;
    // The file is removed unless Commit succeeded.
    ~CReplacementFile();

    // 0 or the errno. The new file gets the permission bits nMode (less the umask).
    int Create(const std::string& target, mode_t nMode);
    // Where the content goes: an open descriptor, and a path that opens the same file.
    int Descriptor() const { return m_fd; }
    const std::string& WritePath() const { return m_writePath; }
    bool IsUnnamed() const { return m_bUnnamed; }
    // Syncs the file, gives it the permission bits of pReplaced when there is one, and puts it
    // in the target's place. 0 or the errno.
    int Commit(const struct stat* pReplaced);

    // A named file beside the target that carries this process's id, for a step of a writer
    // that needs a file of its own. 0 or the errno.
    static int CreateNamed(const std::string& target, std::string& named);
    // The file a chain of symbolic links ends at, which need not exist yet: a replacement made
    // for it keeps the links. 0 or the errno (ELOOP for a chain without end).
    static int ResolveLinks(const std::string& path, std::string& resolved);

    // For tests: never use unnamed files; a callback at each step ("created", "linked").
    static void ForceNamedFiles(bool bForce);
    using StepHook = void (*)(const char* pszStep);
    static void SetStepHook(StepHook hook);

private:
    std::string m_target;
    std::string m_writePath;
    std::string m_named; // the name given to the file, while it is not yet the target's
    int m_fd = -1;
    bool m_bUnnamed = false;
    bool m_bCommitted = false;
};
