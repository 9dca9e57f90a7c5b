// Map tiles over HTTP into the tile cache, and the download statistics.
#include "afx/AfxFile.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "imaging/ImgSource.h"
#include "tiles/ImageTile.h"
#include "tiles/ImageTileLists.h"
#include "tiles/InternetUtils.h"
#include "win/WinFile.h"
#include "win/WinSync.h"
#include "wininet/WinInet.h"

#include <iterator>

namespace {

// Fetches one map tile over WinINet, stores it in the tile cache and keeps counts of the outcomes
// by tile source. DownloadToFile makes the cache folders, sends the request, checks status and
// content type, reads the body into memory and hands it to StoreTile. StoreTile writes either one
// file or, for a block image, a grid of nTiling by nTiling files. Both return 0 for a stored tile
// and a Result code otherwise. Finished tiles reach their final name only by a rename from a
// temporary one. SaveStats adds the shared counters to the stored totals and then clears them.
constexpr DWORD kTimeoutMs = 20000;
constexpr DWORD kConnectRetries = 4;
// Upper bound for one read, so the body buffer grows by at most this much at a time.
constexpr DWORD kReadChunk = 65536;
constexpr UINT32 kJpegQuality = 75;
// Host texts the statistics look for in tile addresses.
const LPCTSTR kMapQuestHostLabel = _T("mqcdn");
const LPCTSTR kNationalMapDomain = _T("nationalmap.gov");

// Shared by all threads; together with the thread id it keeps two temporary names from being
// equal.
std::atomic<unsigned> g_nTempCounter{0};

// Closes the handles that were opened, on every way out.
struct CInternetHandles
{
    HINTERNET hInternet = nullptr;
    HINTERNET hConnect = nullptr;
    HINTERNET hRequest = nullptr;
    ~CInternetHandles() { Close(); }
    // Each handle is set to null after closing, so the destructor can run after an explicit call
    // without closing anything twice.
    void Close()
    {
        // Children go before their parents: request, then connection, then session.
        for (HINTERNET* pHandle : {&hRequest, &hConnect, &hInternet}) {
            if (*pHandle)
                InternetCloseHandle(*pHandle);
            *pHandle = nullptr;
        }
    }
};

// A name beside the final one that no other download uses and OpenFromDisk never opens.
CString TempNameFor(const CString& strBase, const CString& strExtension)
{
    CString strName;
    // fetch_add returns the old value, hence the + 1: thread 12 making the first name for base "t"
    // with ".png" gets "t_12_1_temp.png".
    strName.Format(_T("%s_%u_%u_temp%s"), static_cast<LPCTSTR>(strBase), static_cast<unsigned>(GetCurrentThreadId()),
                   g_nTempCounter.fetch_add(1) + 1, static_cast<LPCTSTR>(strExtension));
    return strName;
}

bool IsJpegExtension(const CString& strExtension)
{
    return strExtension.CompareNoCase(_T(".jpg")) == 0 || strExtension.CompareNoCase(_T(".jpeg")) == 0;
}

// Frees the kit's image block on every way out.
struct CImageBlock
{
    BYTE* p = nullptr;
    ~CImageBlock()
    {
        if (p)
            GlobalFree(reinterpret_cast<HGLOBAL>(p));
    }
};

} // namespace

// Returns the address for log lines without its query, fragment and the user information before
// the host, since these can carry keys or passwords.
CString CInternetUtils::GetTileLogUrl(const CString& strUrl)
{
    CString strLog = strUrl;
    // Cut first, so that a slash or @ inside the query cannot be mistaken for part of the host
    // below.
    const int nQuery = strLog.FindOneOf(_T("?#"));
    if (nQuery >= 0)
        strLog = strLog.Left(nQuery);
    const int nScheme = strLog.Find(_T("://"));
    const int nHostStart = nScheme >= 0 ? nScheme + 3 : 0;
    int nHostEnd = strLog.Find(_T('/'), nHostStart);
    if (nHostEnd < 0)
        nHostEnd = strLog.GetLength();
    // Only the text before the end of the host is searched, so an @ in the path stays. The last @
    // is taken, which also removes user information that contains an @ itself.
    const int nAt = strLog.Left(nHostEnd).ReverseFind(_T('@'));
    if (nAt >= nHostStart)
        strLog = strLog.Left(nHostStart) + strLog.Mid(nAt + 1);
    return strLog;
}

void CInternetUtils::ResetStats()
{
    for (std::atomic<int>* pCounter : {&m_nSucceeded, &m_nFailed, &m_nNotAvailable, &m_nAccessDenied, &m_nSendFailed,
                                       &m_nSendTimedOut, &m_nLastSendError})
        *pCounter = 0;
    for (int i = 0; i < SourceCount; ++i) {
        m_nSuccesses[i] = 0;
        m_nFailures[i] = 0;
    }
}

// Gives the map type under which a tile is counted. A custom type that is not usable at this zoom
// counts as nBase, which starts as the type itself and so changes nothing unless the call sets it.
int CInternetUtils::GetStatisticsType(CImageTile* pTile)
{
    int nType = pTile->GetMapType();
    int nBase = nType;
    if (CImageTile::IsCustomMapType(nType) && !CImageTile::IsCustomMapUsable(nType, pTile->GetZoom(), nBase))
        nType = nBase;
    return nType;
}

// Picks the counter for a stored tile from its type and from texts in the address. The first match
// wins, so the order of the tests matters, and the search is case-sensitive. SourceNone means the
// tile counts in the overall total only.
int CInternetUtils::GetSuccessSource(int nType, const CString& strUrl)
{
    auto has = [&strUrl](LPCTSTR lpszText) { return strUrl.Find(lpszText) >= 0; };
    switch (nType) {
    case '3':
        return SourceStreet;
    case '4':
    case '8':
        if (has(_T("USGSImageryOnly")))
            return SourceAerialTiles;
        // The second text counts for type '4' alone; a type '8' address with it goes on to the
        // later tests.
        if (has(_T("TNM_Large_Scale_Imagery")) || (nType == '4' && has(_T("USGS_EROS"))))
            return SourceAerialTNM;
        if (has(_T("mapbox")))
            return nType == '4' ? SourceAerialMapbox : SourceAerialMapboxWorld;
        if (has(kMapQuestHostLabel))
            return SourceStreet;
        return SourceOther;
    case '5':
    case '9':
        if (has(_T("caltopo")))
            return SourceCalTopo;
        if (has(kNationalMapDomain))
            return SourceTopoTNM;
        if (has(kMapQuestHostLabel))
            return SourceStreet;
        return SourceOther;
    case '6':
        return SourceNone;
    default:
        if (CImageTile::IsCustomMapType(nType))
            return SourceNone;
        ReportAssertion(nType, 0, __FILE__, __LINE__);
        return SourceNone;
    }
}

// Coarser than GetSuccessSource: aerial addresses with "mapbox" or the MapQuest label, for
// example, count as SourceOther here. SaveStats relies on this when it chooses which failure lines
// to log.
int CInternetUtils::GetFailureSource(int nType, const CString& strUrl)
{
    auto has = [&strUrl](LPCTSTR lpszText) { return strUrl.Find(lpszText) >= 0; };
    switch (nType) {
    case '3':
        return SourceStreet;
    case '4':
    case '8':
        if (has(_T("USGSImageryOnly")))
            return SourceAerialTiles;
        if (has(_T("TNM_Large_Scale_Imagery")))
            return SourceAerialTNM;
        return SourceOther;
    case '5':
    case '9':
        if (has(_T("caltopo")))
            return SourceCalTopo;
        if (has(kNationalMapDomain))
            return SourceTopoTNM;
        return SourceOther;
    case '6':
        return SourceNone;
    default:
        if (CImageTile::IsCustomMapType(nType))
            return SourceNone;
        ReportAssertion(nType, 0, __FILE__, __LINE__);
        return SourceNone;
    }
}

// Makes the folders above strPath and returns 0 or ResultCacheNotWritable. Only forward slashes
// separate folders here, and the text after the last one is taken as the file name.
int CInternetUtils::CreateCacheFolders(const CString& strPath)
{
    const int nLast = strPath.ReverseFind(_T('/'));
    if (nLast <= 0)
        return 0;
    // Tries the deepest folder first, so one call is enough once its parents exist.
    if (CreateDirectoryW(strPath.Left(nLast), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return 0;
    // Otherwise walks down from the top. For "C:/a/b/5" the last slash is at 6: "C:" is skipped as
    // too short, then "C:/a" and "C:/a/b" are created.
    for (int i = 1; i <= nLast; ++i) {
        if (strPath[i] != _T('/') && i != nLast)
            continue;
        const CString strFolder = strPath.Left(i);
        if (strFolder.GetLength() <= 3)
            continue;
        // Only a denied access ends the walk. Other errors, such as a folder that already exists,
        // are passed over, and a folder that is still missing shows up when the file in it is
        // opened.
        if (!CreateDirectoryW(strFolder, nullptr) && GetLastError() == ERROR_ACCESS_DENIED) {
            ++m_nAccessDenied;
            LogValue(_T("Access denied when creating: ") + strFolder, ERROR_ACCESS_DENIED);
            return ResultCacheNotWritable;
        }
    }
    return 0;
}

int CInternetUtils::DownloadToFile(CImageTile* pTile)
{
    const CString strUrl = pTile->GetURL();
    const CString strLogUrl = GetTileLogUrl(strUrl);
    const CString strPath = pTile->GetCachePath();
    // Two types are kept apart: nType only chooses the statistics counter, while nCode is the
    // tile's own type and decides size, tiling, name and retry.
    const int nType = GetStatisticsType(pTile);
    const int nCode = pTile->GetMapType();
    const int nZoom = pTile->GetZoom();
    const int nTileSize = CImageTile::GetTileSize(nCode, nZoom);
    const int nTiling = CImageTile::GetTiling(nCode, nZoom);
    const CString strMapName = CImageTile::GetMapTypeName(nCode);
    // A tiling below 1 must stop here: StoreTile's loops would run zero times and report success
    // without writing a file.
    if (strPath.IsEmpty() || nTiling < 1 || nTileSize < 1) {
        LogValue(_T("CInternetUtils::DownloadToFile no cache path or tiling for ") + strLogUrl, 0);
        return ResultCacheNotWritable;
    }

    // Done before any network work, so a cache that refuses new folders costs no request.
    if (const int nFolderResult = CreateCacheFolders(strPath))
        return nFolderResult;

    // Only http and https are fetched: no other scheme reaches the transfer.
    CString strRest;
    INTERNET_PORT nPort = INTERNET_DEFAULT_HTTP_PORT;
    bool bSecure = false;
    if (strUrl.Left(7) == _T("http://")) {
        strRest = strUrl.Mid(7);
    } else if (strUrl.Left(8) == _T("https://")) {
        strRest = strUrl.Mid(8);
        nPort = INTERNET_DEFAULT_HTTPS_PORT;
        bSecure = true;
    } else {
        LogValue(_T("CInternetUtils::DownloadToFile not an http or https address: ") + strLogUrl, 0);
        return ResultConnectFailed;
    }
    const int nSlash = strRest.Find(_T('/'));
    CString strHost = nSlash >= 0 ? strRest.Left(nSlash) : strRest;
    // Taken from the full address, so the query is sent to the server although the log leaves it
    // out. An address without a path asks for "/".
    const CString strObject = nSlash >= 0 ? strRest.Mid(nSlash) : CString(_T("/"));
    const int nColon = strHost.Find(_T(':'));
    if (nColon >= 0) {
        const CString strPort = strHost.Mid(nColon + 1);
        // nParsed is first a flag and then the value. At most five characters are accepted, so the
        // number stays at or below 99999 and cannot overflow.
        int nParsed = strPort.IsEmpty() || strPort.GetLength() > 5 ? 0 : 1;
        if (nParsed) {
            nParsed = 0;
            // A character that is no digit gives -1, and the nParsed >= 0 test keeps it there:
            // "80a" runs 8, 80, -1 and is refused, while "8080" runs 8, 80, 808, 8080.
            for (int i = 0; i < strPort.GetLength(); ++i)
                nParsed = strPort[i] >= _T('0') && strPort[i] <= _T('9') && nParsed >= 0
                              ? nParsed * 10 + (strPort[i] - _T('0'))
                              : -1;
        }
        strHost = strHost.Left(nColon);
        if (nParsed <= 0 || nParsed > 65535) {
            LogValue(_T("CInternetUtils::DownloadToFile bad port in ") + strLogUrl, 0);
            return ResultConnectFailed;
        }
        nPort = static_cast<INTERNET_PORT>(nParsed);
    }

    CInternetHandles handles;
    handles.hInternet = InternetOpenW(pTile->GetUserAgent(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (!handles.hInternet) {
        // Read before any logging call, which could replace the thread's last error.
        const DWORD dwError = GetLastError();
        LogWindowsError(dwError);
        LogValueA("CInternetUtils::DownloadToFile InternetOpen FAILED!", dwError);
        LogValue(strLogUrl, 0);
        return ResultOpenFailed;
    }
    // Set on the session handle before the connection is made, because handles opened from it take
    // over its options.
    DWORD dwTimeout = kTimeoutMs;
    DWORD dwRetries = kConnectRetries;
    InternetSetOptionW(handles.hInternet, INTERNET_OPTION_CONNECT_TIMEOUT, &dwTimeout, sizeof(dwTimeout));
    InternetSetOptionW(handles.hInternet, INTERNET_OPTION_CONNECT_RETRIES, &dwRetries, sizeof(dwRetries));
    for (DWORD dwOption : {INTERNET_OPTION_DATA_SEND_TIMEOUT, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT,
                           INTERNET_OPTION_CONTROL_RECEIVE_TIMEOUT})
        InternetSetOptionW(handles.hInternet, dwOption, &dwTimeout, sizeof(dwTimeout));

    handles.hConnect =
        InternetConnectW(handles.hInternet, strHost, nPort, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (!handles.hConnect) {
        const DWORD dwError = GetLastError();
        LogWindowsError(dwError);
        LogValueA("CInternetUtils::DownloadToFile InternetConnect FAILED!", dwError);
        LogValue(strLogUrl, nPort);
        return ResultConnectFailed;
    }
    // INTERNET_FLAG_RELOAD fetches from the server instead of WinINet's own cache; the tile cache
    // is the only store meant to answer repeats.
    DWORD dwFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                    INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;
    if (bSecure)
        dwFlags |= INTERNET_FLAG_SECURE;
    // Read before sending, so NoteProxyDeclined gets the round in which this request began, not
    // one reached while the password dialog was open.
    const uint64_t nProxyRound = AfxGetProxyRound();
    // A null verb means GET.
    handles.hRequest = HttpOpenRequestW(handles.hConnect, nullptr, strObject, nullptr, nullptr, nullptr, dwFlags, 0);
    if (!handles.hRequest) {
        const DWORD dwError = GetLastError();
        LogWindowsError(dwError);
        LogValueA("CInternetUtils::DownloadToFile HttpOpenRequest FAILED!", dwError);
        LogValue(strLogUrl, dwFlags);
        return ResultRequestFailed;
    }

    DWORD dwStatus = HTTP_STATUS_NOT_FOUND;
    // Runs again only when the proxy asks for a login and the dialog answers with a forced retry;
    // the same request handle is then sent once more.
    for (;;) {
        if (!HttpSendRequestW(handles.hRequest, nullptr, 0, nullptr, 0)) {
            const DWORD dwError = GetLastError();
            LogWindowsError(dwError);
            if (dwError == ERROR_INTERNET_TIMEOUT) {
                LogValueA("HttpSendRequest Timeout!", 0);
                LogValue(strLogUrl, 0);
                // Counts each timeout, also those that will be retried; m_nFailed below rises only
                // when the tile allows no further retry.
                ++m_nSendTimedOut;
                if (pTile->RetryOnTimeout(nCode))
                    return ResultTimedOutRetry;
                ++m_nFailed;
                const int nSource = GetFailureSource(nType, strUrl);
                if (nSource != SourceNone)
                    ++m_nFailures[nSource];
                return ResultSendFailed;
            }
            LogValueA("HttpSendRequest FAILED!", 0);
            LogValue(strLogUrl, 0);
            ++m_nSendFailed;
            // Only the latest error code is kept; m_nSendFailed tells how many there were.
            m_nLastSendError = static_cast<int>(dwError);
            return ResultSendFailed;
        }
        // Set again on each round, so a failed status query reads as 404 and not as the 407 of the
        // round before.
        dwStatus = HTTP_STATUS_NOT_FOUND;
        DWORD dwLength = sizeof(dwStatus);
        HttpQueryInfoW(handles.hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &dwStatus, &dwLength,
                       nullptr);
        if (dwStatus != HTTP_STATUS_PROXY_AUTH_REQ)
            break;
        LogValueA("HttpQueryInfo HTTP_STATUS_PROXY_AUTH_REQ FAILED!", HTTP_STATUS_PROXY_AUTH_REQ);
        if (InternetErrorDlg(nullptr, handles.hRequest, ERROR_INTERNET_INCORRECT_PASSWORD,
                             FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA |
                                 FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS,
                             nullptr) != ERROR_INTERNET_FORCE_RETRY) {
            // Worth sending again when the user next asks for tiles anew (another map type, a
            // new map window, Refresh Map Tiles).
            pTile->NoteProxyDeclined(nProxyRound);
            // dwStatus is still 407 here, so the range check below ends the download with
            // ResultErrorStatus.
            break;
        }
    }
    if (dwStatus == HTTP_STATUS_NOT_FOUND) {
        ++m_nNotAvailable;
        CString strLog;
        strLog.Format(_T("%s 404 at %s\r\n"), static_cast<LPCTSTR>(strMapName), static_cast<LPCTSTR>(strLogUrl));
        LogText(strLog);
        return ResultNotFound;
    }
    // An error answer is never stored as a tile, whatever its content type.
    if (dwStatus < 200 || dwStatus > 299) {
        CString strLog;
        strLog.Format(_T("%s: HTTP status %d at %s\r\n"), static_cast<LPCTSTR>(strMapName), static_cast<int>(dwStatus),
                      static_cast<LPCTSTR>(strLogUrl));
        LogText(strLog);
        return ResultErrorStatus;
    }

    // Used for the log line only; the read loop does not depend on it. A missing length header is
    // shown as kMaxBody.
    DWORD dwContentLength = 0;
    DWORD dwLengthSize = sizeof(dwContentLength);
    if (!HttpQueryInfoW(handles.hRequest, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &dwContentLength,
                        &dwLengthSize, nullptr) &&
        GetLastError() == ERROR_HTTP_HEADER_NOT_FOUND)
        dwContentLength = kMaxBody;

    TCHAR szContentType[400] = {};
    // WinINet takes this size in bytes, not in characters.
    DWORD dwTypeSize = sizeof(szContentType);
    if (!HttpQueryInfoW(handles.hRequest, HTTP_QUERY_CONTENT_TYPE, szContentType, &dwTypeSize, nullptr))
        szContentType[0] = 0;
    const CString strContentType = szContentType;
    CString strExtension;
    // Searched as a substring, so a type followed by parameters still matches. A missing type or a
    // plain byte stream is let through as ".png", and StoreTile's decoding then decides whether it
    // is a picture.
    if (strContentType.Find(_T("image/jpeg")) >= 0 || strContentType.Find(_T("image/jpg")) >= 0)
        strExtension = _T(".jpg");
    else if (strContentType.Find(_T("image/png")) >= 0 || strContentType.Find(_T("application/octet-stream")) >= 0 ||
             strContentType.IsEmpty())
        strExtension = _T(".png");
    // Vector tiles are not stored: nothing draws them, and a stored one showed blank for ever.
    if (strExtension.IsEmpty()) {
        CString strLog;
        strLog.Format(_T("%s: Incorrect contentType %s for %s\r\n"), static_cast<LPCTSTR>(strMapName),
                      static_cast<LPCTSTR>(strContentType), static_cast<LPCTSTR>(strLogUrl));
        LogText(strLog);
        return ResultNotAccepted;
    }

    // Prepared here but logged only when the body turns out empty.
    CString strLine;
    strLine.Format(_T("%s: %d, %s, %d, %s\r\n"), static_cast<LPCTSTR>(strMapName), static_cast<int>(dwStatus),
                   static_cast<LPCTSTR>(strContentType), static_cast<int>(dwContentLength),
                   static_cast<LPCTSTR>(strLogUrl));

    // The buffer grows with what arrives, never to the server's announced length.
    std::string body;
    for (;;) {
        DWORD dwAvailable = 0;
        if (!InternetQueryDataAvailable(handles.hRequest, &dwAvailable, 0, 0) || dwAvailable == 0)
            break;
        // Asks for up to one byte more than the limit allows, so an oversized answer can be
        // noticed. With 10 bytes left, at most 11 are read. The body never exceeds kMaxBody at
        // this point, so the difference is at least 1 and cannot wrap.
        const DWORD dwWanted = std::min<DWORD>(std::min(dwAvailable, kReadChunk), kMaxBody + 1 - body.size());
        const size_t nOld = body.size();
        body.resize(nOld + dwWanted);
        DWORD dwRead = 0;
        if (!InternetReadFile(handles.hRequest, body.data() + nOld, dwWanted, &dwRead) || dwRead == 0) {
            body.resize(nOld);
            break;
        }
        // The buffer was enlarged for the full request; cutting it to what arrived keeps filler
        // zeros out of the picture.
        body.resize(nOld + dwRead);
        if (body.size() > kMaxBody) {
            LogValueA("InternetReadFile answer over the limit!", kMaxBody);
            LogValue(strLogUrl, 0);
            return ResultSendFailed;
        }
    }
    if (body.empty()) {
        LogValueA("InternetReadFile no data!", 0);
        LogValue(strLogUrl, 0);
        LogText(strLine);
        return ResultNoData;
    }
    // Lets go of the connection before decoding and writing files.
    handles.Close();

    const int nResult = StoreTile(pTile, strPath, strExtension, nTiling, nTileSize, body, strLogUrl);
    if (nResult == 0) {
        ++m_nSucceeded;
        // Uses the full address, because a text that names the source may stand in the part the
        // log address drops.
        const int nSource = GetSuccessSource(nType, strUrl);
        if (nSource != SourceNone)
            ++m_nSuccesses[nSource];
    } else if (nResult == ResultNotAccepted) {
        CString strLog;
        strLog.Format(_T("%s: not a picture (%s) at %s\r\n"), static_cast<LPCTSTR>(strMapName),
                      static_cast<LPCTSTR>(strContentType), static_cast<LPCTSTR>(strLogUrl));
        LogText(strLog);
    }
    return nResult;
}

// Decodes the body from a temporary file to prove it is a picture. With nTiling 1 that file itself
// becomes the tile, byte for byte; otherwise the decoded pixels are cut up and encoded again.
// strPath carries no extension.
int CInternetUtils::StoreTile(CImageTile* pTile, const CString& strPath, const CString& strExtension, int nTiling,
                              int nTileSize, const std::string& body, const CString& strLogUrl)
{
    const CString strTemp = TempNameFor(strPath, nTiling > 1 ? CString(_T("_super")) + strExtension : strExtension);
    CImageBlock image;
    UINT32 uWidth = 0;
    UINT32 uHeight = 0;
    {
        CFile file;
        CFileException error;
        if (!file.Open(strTemp, CFile::modeCreate | CFile::modeReadWrite | CFile::shareDenyNone, &error)) {
            LPCTSTR lpszWhat = error.m_lOsError == ERROR_ACCESS_DENIED    ? _T("Access denied")
                               : error.m_lOsError == ERROR_PATH_NOT_FOUND ? _T("Path not found")
                                                                          : _T("An error occurred");
            LogValue(CString(lpszWhat) + _T(" when creating: ") + strTemp, static_cast<DWORD>(error.m_lOsError));
            return ResultCacheNotWritable;
        }
        try {
            file.Write(body.data(), static_cast<UINT>(body.size()));
            // The decoder reads through this same handle, so the position must be back at the
            // start.
            file.SeekToBegin();
        } catch (CFileException* e) {
            LogValue(_T("An error occurred when writing: ") + strTemp, static_cast<DWORD>(e->m_lOsError));
            e->Delete();
            // Abort closes the file without throwing; it has to be closed before it can be
            // deleted.
            file.Abort();
            DeleteFileW(strTemp);
            return ResultCacheNotWritable;
        }
        // Only a body that decodes as a picture becomes a tile.
        HISSRC hSource = is6_OpenHandleSource(file.m_hFile);
        if (hSource) {
            image.p = is6_ReadImage(hSource, &uWidth, &uHeight, 0, 0);
            // The source works on the file's handle, so it is closed before the file is.
            is6_CloseSource(hSource);
        }
        file.Close();
    }
    if (!image.p) {
        DeleteFileW(strTemp);
        return ResultNotAccepted;
    }
    if (nTiling == 1) {
        // The rename puts the complete file in place of an older tile, so a file that is still
        // being written never bears the final name.
        if (!MoveFileExW(strTemp, strPath + strExtension, MOVEFILE_REPLACE_EXISTING)) {
            LogValue(_T("An error occurred when creating: ") + strPath + strExtension, GetLastError());
            DeleteFileW(strTemp);
            return ResultCacheNotWritable;
        }
        return 0;
    }

    // The pixels are in memory now, so the block's own file is no longer needed.
    DeleteFileW(strTemp);
    // Side of the needed square in pixels: tiling 4 with tile size 256 gives 1024. A larger image
    // is accepted and its surplus on the right and at the bottom is ignored.
    const UINT32 uBlock = static_cast<UINT32>(nTiling) * static_cast<UINT32>(nTileSize);
    if (uWidth < uBlock || uHeight < uBlock) {
        CString strLog;
        strLog.Format(_T("Block image %ux%u smaller than %u at %s"), uWidth, uHeight, uBlock,
                      static_cast<LPCTSTR>(strLogUrl));
        LogValue(strLog, 0);
        return ResultNotAccepted;
    }
    // Three bytes per pixel over the whole image width. The writers get this stride too, so that
    // each row of a tile skips the neighbouring tiles.
    const UINT32 uStride = uWidth * 3;
    // Goes from the last part back to the first, so the part at pTile's own X and Y is written
    // last. If an earlier part fails, that one has not been replaced.
    for (int r = nTiling - 1; r >= 0; --r) {
        for (int c = nTiling - 1; c >= 0; --c) {
            CImageTilePtr pPart = MakeImageTile(pTile->GetMapType(), pTile->GetZoom(), pTile->GetX() + c,
                                                pTile->GetY() + r, pTile->GetZone());
            pPart->SetOverrideSubkey(pTile->GetOverrideSubkey());
            const CString strPartBase = pPart->GetCachePath();
            // The part served only to give its cache path, so it is released before the file work.
            pPart.reset();
            const CString strFinal = strPartBase + strExtension;
            if (const int nFolderResult = CreateCacheFolders(strFinal))
                return nFolderResult;
            const CString strPartTemp = TempNameFor(strPartBase, strExtension);
            // First byte of the part. With tile size 256 and stride 3072, r = 1 and c = 2 give
            // 786432 + 1536 = 787968. The casts come first so that the products are formed in
            // size_t.
            const BYTE* pStart =
                image.p + static_cast<size_t>(r) * nTileSize * uStride + static_cast<size_t>(c) * nTileSize * 3;
            BOOL bWritten = FALSE;
            if (HISDEST hDest = is6_OpenFileDestW(strPartTemp, IS_DEST_NEW_FILE)) {
                bWritten = IsJpegExtension(strExtension)
                               ? is6_WriteJPG(hDest, pStart, nTileSize, nTileSize, uStride, kJpegQuality, 0)
                               : is6_WritePNG(hDest, pStart, nTileSize, nTileSize, uStride, 8, 2, 0, 0, nullptr, 0);
                // Closing stands on the left of && so that it runs even after a failed write; the
                // tile counts as written only if both succeed.
                bWritten = is6_CloseDest(hDest) && bWritten;
            }
            // A block's tiles replace their older files.
            if (!bWritten || !MoveFileExW(strPartTemp, strFinal, MOVEFILE_REPLACE_EXISTING)) {
                LogValue(_T("An error occurred when creating: ") + strFinal, GetLastError());
                DeleteFileW(strPartTemp);
                // Parts that were already moved into place stay there.
                return ResultCacheNotWritable;
            }
        }
    }
    return 0;
}

// Adds the counts since the last reset to the stored totals, logs both and clears the counters.
void CInternetUtils::SaveStats()
{
    // The position is the meaning: 0 counts saves, 1 counts stored tiles, 2 to 4 are carried along
    // unchanged, and from 5 on the entries follow the order of the Source constants. A new source
    // needs its entry at the matching place here and in kSuccessLabels.
    static const LPCTSTR kValues[] = {_T("Tile Stats"),
                                      _T("Succeeded Tiles"),
                                      _T("Aerial"),
                                      _T("Topo"),
                                      _T("Color"),
                                      _T("OSMStreet"),
                                      _T("OSMAerialTNM"),
                                      _T("OSMAerialTiles"),
                                      _T("OSMAerialMapbox"),
                                      _T("OSMAerialMapboxWorld"),
                                      _T("OSMTopoTNM"),
                                      _T("OSMCalTopo"),
                                      _T("Other")};
    int nTotals[std::size(kValues)];
    for (size_t i = 0; i < std::size(kValues); ++i)
        nTotals[i] = GetSettingInt(_T("Stats"), kValues[i], 0);
    // Copied once, so the stored totals and the logged lines agree even if a download finishes
    // meanwhile.
    int nSuccesses[SourceCount];
    int nFailures[SourceCount];
    for (int i = 0; i < SourceCount; ++i) {
        nSuccesses[i] = m_nSuccesses[i];
        nFailures[i] = m_nFailures[i];
    }
    nTotals[0] += 1;
    nTotals[1] += m_nSucceeded;
    for (int i = 0; i < SourceCount; ++i)
        nTotals[5 + i] += nSuccesses[i];
    for (size_t i = 0; i < std::size(kValues); ++i)
        SetSettingInt(_T("Stats"), kValues[i], nTotals[i]);

    // The number of saves, this one included, shown beside the three headings.
    const DWORD dwSaves = static_cast<DWORD>(nTotals[0]);
    LogValueA("Internet Download Stats:", 0);
    LogValueA(" Succeeded", m_nSucceeded);
    LogValueA(" Failed (OSM)", m_nFailed);
    LogValueA(" Not Available", m_nNotAvailable);
    LogValueA(" AccessDenied", m_nAccessDenied);
    LogValueA(" HttpSendRequest", m_nSendFailed);
    LogValueA(" HttpSendRequestTimeout", m_nSendTimedOut);
    LogValueA(" HttpSendRequestError", m_nLastSendError);
    LogValueA(" Successful Downloads:", dwSaves);
    static const char* const kSuccessLabels[SourceCount] = {
        "  OSMStreet",  "  OSMAerialTNM", "  OSMAerialTiles", "  OSMAerialMapbox", "  OSMAerialMapboxWorld",
        "  OSMTopoTNM", "  OSMCalTopo",   "  Other"};
    for (int i = 0; i < SourceCount; ++i)
        LogValueA(kSuccessLabels[i], nSuccesses[i]);
    LogValueA(" Failed Downloads:", dwSaves);
    // The two Mapbox sources are left out because GetFailureSource never returns them.
    for (int i : {SourceStreet, SourceAerialTNM, SourceAerialTiles, SourceTopoTNM, SourceCalTopo, SourceOther})
        LogValueA(kSuccessLabels[i], nFailures[i]);
    LogValueA(" Tile Stats:", dwSaves);
    static const char* const kTotalLabels[] = {"  Aerial",     "  Topo",         "  Color",
                                               "  OSMStreet",  "  OSMAerialTNM", "  OSMAerialTiles",
                                               "  OSMTopoTNM", "  OSMCalTopo",   "  Other"};
    // Pairs with kTotalLabels by position. Indexes 8 and 9, the Mapbox totals, are stored but not
    // logged.
    static const int kTotalIndexes[] = {2, 3, 4, 5, 6, 7, 10, 11, 12};
    for (size_t i = 0; i < std::size(kTotalLabels); ++i)
        LogValueA(kTotalLabels[i], static_cast<DWORD>(nTotals[kTotalIndexes[i]]));
    // Without this the next save would add the same counts again.
    ResetStats();
}
