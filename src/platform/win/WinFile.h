#pragma once
// Win32 file and folder calls over POSIX. Paths are native; each call sets GetLastError()
// to a Windows error code when it fails.

#include "win/WinHandle.h" // SECURITY_ATTRIBUTES, accepted for the calling form only
#include "win/WinTime.h"   // FILETIME
#include "win/WinTypes.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_HIDDEN 0x00000002u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL RemoveDirectoryW(LPCWSTR lpPathName);
// A read-only file is not deleted (ERROR_ACCESS_DENIED), as on Windows.
BOOL DeleteFileW(LPCWSTR lpFileName);
// The copy is written under a temporary name beside the target and renamed at the end, so
// a failed copy never leaves a partial file under the target's name.
BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
// Files move across file systems by copy; folders only within one.
BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);

// READONLY when the user may not write the entry, HIDDEN for a name that begins with ".",
// DIRECTORY, ARCHIVE for a regular file, NORMAL when nothing else applies.
DWORD GetFileAttributesW(LPCWSTR lpFileName);
// Only FILE_ATTRIBUTE_READONLY has an effect: it takes away or gives back write permission.
BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);

// Resolves against the current folder without changing it; "." and ".." are removed
// without following links. Returns the length, or the size needed when the buffer is short.
DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
// The user's private temporary folder: "quorvel-<uid>" (mode 0700) under $TMPDIR or /tmp,
// created on first use and refused when it is not the user's own folder. Ends with "/".
DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// Creates a new empty file "<prefix><hex>.tmp" in the folder (O_EXCL, never an existing
// name) and returns its number; a non-zero uUnique is tried as that one number only.
UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);

// What the C runtime's _wstat tells, in a form of our own.
#define AFX_S_IFMT 0xF000u
#define AFX_S_IFDIR 0x4000u
#define AFX_S_IFREG 0x8000u

struct AfxStatBuf
{
    DWORD mode;     // AFX_S_IFDIR or AFX_S_IFREG and the permission bits
    LONGLONG size;  // bytes
    LONGLONG atime; // Unix seconds
    LONGLONG mtime;
    LONGLONG ctime;
};

// 0 on success; -1 with errno and the last error set.
int AfxStat(LPCTSTR path, AfxStatBuf* buffer);

inline BOOL CreateDirectory(LPCTSTR p, LPSECURITY_ATTRIBUTES sa)
{
    return CreateDirectoryW(p, sa);
}
inline BOOL RemoveDirectory(LPCTSTR p)
{
    return RemoveDirectoryW(p);
}
inline BOOL DeleteFile(LPCTSTR p)
{
    return DeleteFileW(p);
}
inline BOOL CopyFile(LPCTSTR from, LPCTSTR to, BOOL failIfExists)
{
    return CopyFileW(from, to, failIfExists);
}
inline BOOL MoveFile(LPCTSTR from, LPCTSTR to)
{
    return MoveFileW(from, to);
}
inline BOOL MoveFileEx(LPCTSTR from, LPCTSTR to, DWORD flags)
{
    return MoveFileExW(from, to, flags);
}
inline DWORD GetFileAttributes(LPCTSTR p)
{
    return GetFileAttributesW(p);
}
inline BOOL SetFileAttributes(LPCTSTR p, DWORD a)
{
    return SetFileAttributesW(p, a);
}
inline DWORD GetFullPathName(LPCTSTR p, DWORD n, LPTSTR b, LPTSTR* part)
{
    return GetFullPathNameW(p, n, b, part);
}
inline DWORD GetCurrentDirectory(DWORD n, LPTSTR b)
{
    return GetCurrentDirectoryW(n, b);
}
inline DWORD GetTempPath(DWORD n, LPTSTR b)
{
    return GetTempPathW(n, b);
}
inline UINT GetTempFileName(LPCTSTR p, LPCTSTR pre, UINT u, LPTSTR out)
{
    return GetTempFileNameW(p, pre, u, out);
}
