#pragma once
// The program's downloader. Files that are not map tiles come through the Internet cache.

#include "afx/AfxString.h"

class CFile;
struct IBindStatusCallback;

class CInternetUtils
{
public:
    // Downloads the address into the Internet cache and opens the cached copy for reading,
    // with its path in lpszFileName (nBufferLength characters). The caller owns the file.
    // Null with strError set and logged on failure; never throws. nCallerCode names the
    // calling place in the error text. Any thread.
    CFile* DownloadToCacheFile(int nCallerCode, LPCTSTR lpszUrl, LPTSTR lpszFileName, int nBufferLength,
                               IBindStatusCallback* pCallback, CString& strError);

    // The address as the log may show it: cut before its first "/prog", and without an
    // access token or anything after it.
    static CString GetLogUrl(const CString& strUrl);
};

// The application's one downloader.
CInternetUtils& GetInternetUtils();

// Lets waypoint styles fetch their marker pictures from the web; removed at exit.
void InstallSymbolPictureFetcher();
void RemoveSymbolPictureFetcher();
