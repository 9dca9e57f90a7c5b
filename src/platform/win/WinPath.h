#pragma once
// The shell's path helpers. Paths are native ("/" joins them), but "\" also separates when
// a path is taken apart, since paths written on Windows arrive in files. Buffers that a call
// writes hold MAX_PATH characters; a result that does not fit fails and writes nothing.

#include "win/WinTypes.h"

#include <cstddef>

BOOL PathRemoveFileSpecW(LPWSTR pszPath);
LPWSTR PathFindExtensionW(LPCWSTR pszPath);
LPWSTR PathFindFileNameW(LPCWSTR pszPath);
void PathRemoveExtensionW(LPWSTR pszPath);
BOOL PathRenameExtensionW(LPWSTR pszPath, LPCWSTR pszExt);
BOOL PathAppendW(LPWSTR pszPath, LPCWSTR pszMore);
LPWSTR PathCombineW(LPWSTR pszDest, LPCWSTR pszDir, LPCWSTR pszFile);
LPWSTR PathAddBackslashW(LPWSTR pszPath);
LPWSTR PathRemoveBackslashW(LPWSTR pszPath);
void PathStripPathW(LPWSTR pszPath);
BOOL PathCanonicalizeW(LPWSTR pszDest, LPCWSTR pszSrc);
BOOL PathFileExistsW(LPCWSTR pszPath);
BOOL PathIsDirectoryW(LPCWSTR pszPath);
BOOL PathIsRelativeW(LPCWSTR pszPath);
// From a folder (dwAttrFrom holds FILE_ATTRIBUTE_DIRECTORY) or a file's folder; "./" or a
// run of "../" starts the result. Fails when the two share no root.
BOOL PathRelativePathToW(LPWSTR pszPath, LPCWSTR pszFrom, DWORD dwAttrFrom, LPCWSTR pszTo, DWORD dwAttrTo);

// The newer forms with the buffer's size given.
HRESULT PathCchCanonicalize(LPWSTR pszPathOut, size_t cchPathOut, LPCWSTR pszPathIn);
HRESULT PathCchRemoveFileSpec(LPWSTR pszPath, size_t cchPath);

inline BOOL PathRemoveFileSpec(LPTSTR p)
{
    return PathRemoveFileSpecW(p);
}
inline LPTSTR PathFindExtension(LPCTSTR p)
{
    return PathFindExtensionW(p);
}
inline LPTSTR PathFindFileName(LPCTSTR p)
{
    return PathFindFileNameW(p);
}
inline void PathRemoveExtension(LPTSTR p)
{
    PathRemoveExtensionW(p);
}
inline BOOL PathRenameExtension(LPTSTR p, LPCTSTR ext)
{
    return PathRenameExtensionW(p, ext);
}
inline BOOL PathAppend(LPTSTR p, LPCTSTR more)
{
    return PathAppendW(p, more);
}
inline LPTSTR PathCombine(LPTSTR dest, LPCTSTR dir, LPCTSTR file)
{
    return PathCombineW(dest, dir, file);
}
inline LPTSTR PathAddBackslash(LPTSTR p)
{
    return PathAddBackslashW(p);
}
inline LPTSTR PathRemoveBackslash(LPTSTR p)
{
    return PathRemoveBackslashW(p);
}
inline void PathStripPath(LPTSTR p)
{
    PathStripPathW(p);
}
inline BOOL PathCanonicalize(LPTSTR dest, LPCTSTR src)
{
    return PathCanonicalizeW(dest, src);
}
inline BOOL PathFileExists(LPCTSTR p)
{
    return PathFileExistsW(p);
}
inline BOOL PathIsDirectory(LPCTSTR p)
{
    return PathIsDirectoryW(p);
}
inline BOOL PathIsRelative(LPCTSTR p)
{
    return PathIsRelativeW(p);
}
inline BOOL PathRelativePathTo(LPTSTR out, LPCTSTR from, DWORD attrFrom, LPCTSTR to, DWORD attrTo)
{
    return PathRelativePathToW(out, from, attrFrom, to, attrTo);
}
