#pragma once
// Shared by the file, path and shell stand-ins only; the program includes WinFile.h,
// WinPath.h, WinShell.h and AfxFile.h instead.

#include "afx/AfxString.h"
#include "win/WinTypes.h"

#include <string>
#include <string_view>

#include <sys/stat.h>

// The UTF-8 form the operating system takes.
std::string AfxNativePath(LPCTSTR path);

// Windows' error for a failed call on a path: a missing file is ERROR_FILE_NOT_FOUND only
// when its folder exists, ERROR_PATH_NOT_FOUND otherwise. Sets the last error too.
DWORD AfxSetLastErrorForPath(int nErrno, const std::string& nativePath);

// The answer of the calls that fill a caller's buffer (GetTempPath, GetCurrentDirectory ...):
// the length without the terminator, or the size needed with it when the buffer is too small.
DWORD AfxCopyToBuffer(std::u16string_view text, LPTSTR buffer, DWORD size);

// Copies text into a buffer of MAX_PATH characters; false (buffer untouched) when too long.
bool AfxCopyToPathBuffer(std::u16string_view text, LPTSTR buffer, size_t capacity = MAX_PATH);

// "." and ".." resolved without touching the disk; runs of separators become one.
// The shell's helpers also split at "\", the file calls only at "/".
CString AfxCanonicalPath(std::u16string_view path, bool backslashSeparates);

// The attribute bits of GetFileAttributes for an entry that stat described.
DWORD AfxAttributesOf(const std::string& nativePath, const struct stat& st);

// Access as the user: false when the user may not write the path.
bool AfxUserMayWrite(const std::string& nativePath);

// stat() of a program path (links followed); false with the last error and errno set.
bool AfxStatPath(LPCTSTR path, std::string& nativePath, struct stat& st);

// Until count bytes or the end of the file, retrying interrupted reads; -1 with errno.
ssize_t AfxReadFully(int fd, void* buffer, size_t count);
// Every byte, retrying short and interrupted writes; false with errno.
bool AfxWriteFully(int fd, const void* data, size_t count);
