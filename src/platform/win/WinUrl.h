#pragma once
// The shell's URL combination: a relative link resolved against a base URL.

#include "win/WinTypes.h"

// The longest URL the shell's calls handle, terminator included.
#define INTERNET_MAX_URL_LENGTH 2084

// Undo every %XX escape in the result; the escaped bytes are read as UTF-8.
#define URL_UNESCAPE 0x10000000u

// Resolves pszRelative against pszBase, which must be an absolute URL with a scheme.
// *pcchCombined holds the buffer's size in characters; on success it receives the length
// written without the terminator. A buffer too small gives E_POINTER with the size needed
// (terminator included) in *pcchCombined; a base or link that is no URL gives E_INVALIDARG.
HRESULT UrlCombineW(LPCWSTR pszBase, LPCWSTR pszRelative, LPWSTR pszCombined, DWORD* pcchCombined, DWORD dwFlags);

inline HRESULT UrlCombine(LPCTSTR base, LPCTSTR relative, LPTSTR combined, DWORD* pcch, DWORD flags)
{
    return UrlCombineW(base, relative, combined, pcch, flags);
}
