#pragma once
// Writing a file anew without ever leaving it damaged: the new content goes into a fresh
// file of the target's own folder, which takes the target's place only once it is complete
// and on disk. Every file the program rewrites (saved documents, exports, photos whose
// geotag is written back) goes through here.

#include "afx/afx.h"

#include <functional>

enum class EFileReplaceResult
{
    Replaced,
    NotCreated,  // no temporary file could be made beside the target, or the target may not be replaced
    NotWritten,  // the writer reported a failure
    NotReplaced, // the complete file could not be synced or put in the target's place
};

// Makes a new, empty file beside strPath, named after it and this process's id
// ("<path>.<pid>.<hex>.tmp", or ".save.<pid>.<hex>.tmp" when that name would be too long), that
// cannot be anybody else's: an existing name is never taken and no link is followed. Such files
// of strPath left by a process that no longer runs are removed first. It gets the permissions
// any new file of the user gets. False with the system's error code.
bool CreateFileBeside(const CString& strPath, CString& strTemporary, DWORD& dwError);

// write gets the path of a new empty file (unnamed until complete where the file system allows
// it, else as CreateFileBeside makes one) and returns true when it wrote
// the whole new content there. Only then is that file synced to disk, given the permission
// bits of the file it replaces and renamed over it; when strTarget is a symbolic link, the
// file it leads to is the one replaced and the link stays. On every other path the temporary
// file is removed and the target is left as it was. An existing target that is no regular
// file or that the user may not write is refused before anything is written, as opening it
// for writing would be. dwError is the system's error code of a failed step of its own.
EFileReplaceResult ReplaceFileContents(const CString& strTarget, const std::function<bool(const CString&)>& write,
                                       DWORD& dwError);

// Whether strPath, with the links of the part of it that exists resolved, lies within the
// folder strRoot (the root itself included). A part that does not exist yet may not climb
// out with "..".
bool PathStaysUnder(const CString& strRoot, const CString& strPath);

// Puts a new file into a folder that the program does not own (a unit's storage), where any
// name may be a planted link: the bytes go into a new file that no other name leads to and
// that only takes a name once it is complete and on disk. It takes the first name that
// name(1), name(2), ... gives that nothing (no file, no link) holds yet; nothing that exists
// is written, replaced or followed. The folder must lie within strRoot, links resolved.
// strWritten gets the full path; false with the system's error code (ERROR_ACCESS_DENIED for
// a folder outside the root), and then no new file is left.
bool WriteNewFileInFolder(const CString& strRoot, const CString& strFolder,
                          const std::function<CString(int nAttempt)>& name, const std::string& bytes,
                          CString& strWritten, DWORD& dwError);

// For tests: called before each step of WriteNewFileInFolder ("written", "named"); an errno
// it returns fails that step. Null removes it.
using NewFileFault = std::function<int(const char* pszStep)>;
void SetNewFileFault(NewFileFault fault);
