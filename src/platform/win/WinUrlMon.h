#pragma once
// Download of a web address into the Internet cache: a folder of the user's cache
// ($XDG_CACHE_HOME/Quorvel/Internet Cache) in which each address has one file.

#include "win/WinTypes.h"

#include <cstdint>
#include <string>

struct IUnknown;
struct IBindStatusCallback;

// Results beside the common HRESULTs.
#define INET_E_INVALID_URL static_cast<HRESULT>(0x800C0002u)
#define INET_E_CANNOT_CONNECT static_cast<HRESULT>(0x800C0004u)
#define INET_E_RESOURCE_NOT_FOUND static_cast<HRESULT>(0x800C0005u)
#define INET_E_OBJECT_NOT_FOUND static_cast<HRESULT>(0x800C0006u)
#define INET_E_DOWNLOAD_FAILURE static_cast<HRESULT>(0x800C0008u)
#define INET_E_CONNECTION_TIMEOUT static_cast<HRESULT>(0x800C000Bu)
#define INET_E_UNKNOWN_PROTOCOL static_cast<HRESULT>(0x800C000Du)
#define INET_E_SECURITY_PROBLEM static_cast<HRESULT>(0x800C000Eu)
#define INET_E_INVALID_CERTIFICATE static_cast<HRESULT>(0x800C0019u)

// Fetches szURL (http or https only; certificates are verified) into the cache and puts the
// cached file's path into szFileName (cchFileName characters, terminator included). Every
// call fetches the address anew; the cached file is replaced only by a complete answer with
// a 2xx status, so a failed or partial download leaves no file behind. The cached file's
// name is made from the address (a hash and the address's extension when it is a plain
// one), never a path taken from it. pCaller and pCallback are not used: no progress is
// reported. Blocks until the transfer ends; call it off the user-interface thread.
HRESULT URLDownloadToCacheFileW(IUnknown* pCaller, LPCWSTR szURL, LPWSTR szFileName, DWORD cchFileName,
                                DWORD dwReserved, IBindStatusCallback* pCallback);

inline HRESULT URLDownloadToCacheFile(IUnknown* pCaller, LPCTSTR szURL, LPTSTR szFileName, DWORD cchFileName,
                                      DWORD dwReserved, IBindStatusCallback* pCallback)
{
    return URLDownloadToCacheFileW(pCaller, szURL, szFileName, cchFileName, dwReserved, pCallback);
}

// The cache folder (not created by this call), without a trailing separator.
std::u16string AfxGetInternetCacheFolder();

// Limits of one download: connecting, a transfer that moves no byte, the whole transfer,
// and the size of one file.
struct AfxUrlDownloadLimits
{
    long nConnectTimeoutMs = 20000;
    long nStallTimeoutMs = 20000;
    long nTotalTimeoutMs = 300000;
    uint64_t nMaxBytes = 64ull * 1024 * 1024;
};
AfxUrlDownloadLimits AfxGetUrlDownloadLimits();
// Gives the previous limits.
AfxUrlDownloadLimits AfxSetUrlDownloadLimits(const AfxUrlDownloadLimits& limits);
