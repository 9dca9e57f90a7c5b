#pragma once
// The program's downloader. Files that are not map tiles come through the Internet cache.

#include "afx/AfxString.h"

#include <atomic>
#include <string>

class CFile;
class CImageTile;
struct IBindStatusCallback;

class CInternetUtils
{
public:
    // Result codes of DownloadToFile beside 0 (stored).
    enum Result
    {
        ResultNotAccepted = '#', // a content type or a body that is no PNG or JPEG picture
        ResultOpenFailed = '1',
        ResultConnectFailed = '2',
        ResultRequestFailed = '3',
        ResultErrorStatus = '4', // an answer outside 2xx other than 404
        ResultSendFailed = '5',
        ResultNoData = '8',
        ResultNotFound = '9',
        ResultTimedOutRetry = '<',
        ResultCacheNotWritable = '>'
    };
    // Bodies longer than this fail the download.
    static constexpr DWORD kMaxBody = 20000000;

    CInternetUtils() { ResetStats(); }

    // One GET of the tile's address into the tile cache; a block image is cut into its
    // tiles. Every file appears complete under its final name or not at all. Download thread.
    int DownloadToFile(CImageTile* pTile);

    // Adds this run's counters to "Stats", logs them and resets them. User-interface thread.
    void SaveStats();
    void ResetStats();
    bool OnFirstRun() { return true; }
    bool OnRunCount(const CString&) { return true; }
    bool IsReady() const { return true; }

    int GetSucceeded() const { return m_nSucceeded; }
    int GetFailed() const { return m_nFailed; }
    int GetNotAvailable() const { return m_nNotAvailable; }
    int GetSendTimedOut() const { return m_nSendTimedOut; }

    // Downloads the address into the Internet cache and opens the cached copy for reading,
    // with its path in lpszFileName (nBufferLength characters). The caller owns the file.
    // Null with strError set and logged on failure; never throws. nCallerCode names the
    // calling place in the error text. Any thread.
    CFile* DownloadToCacheFile(int nCallerCode, LPCTSTR lpszUrl, LPTSTR lpszFileName, int nBufferLength,
                               IBindStatusCallback* pCallback, CString& strError);

    // The address as the log may show it: cut before its first "/prog", and without an
    // access token or anything after it.
    static CString GetLogUrl(const CString& strUrl);
    // A tile address as the log shows it: no query (templates keep their keys there) and
    // no user name or password.
    static CString GetTileLogUrl(const CString& strUrl);

private:
    enum Source
    {
        SourceStreet,
        SourceAerialTNM,
        SourceAerialTiles,
        SourceAerialMapbox,
        SourceAerialMapboxWorld,
        SourceTopoTNM,
        SourceCalTopo,
        SourceOther,
        SourceCount,
        SourceNone = -1
    };
    static int GetStatisticsType(CImageTile* pTile);
    static int GetSuccessSource(int nType, const CString& strUrl);
    static int GetFailureSource(int nType, const CString& strUrl);
    int CreateCacheFolders(const CString& strPath);
    int StoreTile(CImageTile* pTile, const CString& strPath, const CString& strExtension, int nTiling, int nTileSize,
                  const std::string& body, const CString& strLogUrl);

    std::atomic<int> m_nSucceeded;
    std::atomic<int> m_nFailed;
    std::atomic<int> m_nNotAvailable;
    std::atomic<int> m_nAccessDenied;
    std::atomic<int> m_nSendFailed;
    std::atomic<int> m_nSendTimedOut;
    std::atomic<int> m_nLastSendError;
    std::atomic<int> m_nSuccesses[SourceCount];
    std::atomic<int> m_nFailures[SourceCount];
};

// The application's one downloader.
CInternetUtils& GetInternetUtils();

// Lets waypoint styles fetch their marker pictures from the web; removed at exit.
void InstallSymbolPictureFetcher();
void RemoveSymbolPictureFetcher();
