// Fetching one tile from its map server, on a download thread.
#include "foundation/Errors.h"
#include "tiles/ImageTile.h"
#include "tiles/ImageTileLists.h"
#include "tiles/InternetUtils.h"
#include "win/WinFile.h"

#include <iterator>

namespace {

// Downloads a tile into the disk cache and turns the outcome into the tile's state. Success means
// StateOnDisk, not StateLoaded: decoding is left to OpenFromDisk. Where a map type groups tiles
// into blocks, a tile that is not the block's anchor may be left to the anchor's download. The
// tile stays in use throughout, and a caught exception ends as StateFailed.
CString ExceptionText(const CException* e)
{
    TCHAR szMessage[1001] = {};
    e->GetErrorMessage(szMessage, static_cast<UINT>(std::size(szMessage)), nullptr);
    CString strMessage = szMessage;
    strMessage.Replace(_T('_'), _T(' '));
    return strMessage;
}

// ResultNotFound has no case here and would come out as StateFailed; OpenFromInternet handles it
// before calling.
int StateOfResult(int nResult)
{
    switch (nResult) {
    case 0:
        return CImageTile::StateOnDisk;
    case CInternetUtils::ResultNoData:
        return CImageTile::StateNoData;
    case CInternetUtils::ResultTimedOutRetry:
        return CImageTile::StateTimedOut;
    case CInternetUtils::ResultCacheNotWritable:
        return CImageTile::StateCacheNotWritable;
    default:
        return CImageTile::StateFailed;
    }
}

bool FileExists(const CString& strPath)
{
    const DWORD dwAttributes = GetFileAttributesW(strPath);
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

int CImageTile::OpenFromInternet()
{
    AssertValid(this);
    BeginUse();
    ClearProxyDeclined();
    m_nState = StateDownloading;
    try {
        const int nTiling = GetTiling(m_nMapType, m_nZoom);
        // Must come before the remainders below, which would divide by zero. The exception is
        // caught further down in this method, so the tile ends as StateFailed.
        if (nTiling < 1) {
            CException* e = new CInternalErrorException(CString(__FILE__), __LINE__, nTiling, 0);
            throw e;
        }
        bool bDownload = true;
        // With a tiling of 4, column 10 and row 7 leave remainders 2 and 3, so the anchor is
        // column 8, row 4. With a tiling of 1 every tile is its own anchor.
        if (m_nX % nTiling != 0 || m_nY % nTiling != 0) {
            // Not its block's anchor: the anchor's download stores this tile, unless the block
            // was fetched before and this tile's file went missing.
            CImageTilePtr pAnchor =
                MakeImageTile(m_nMapType, m_nZoom, m_nX - m_nX % nTiling, m_nY - m_nY % nTiling, m_nZone);
            pAnchor->SetOverrideSubkey(m_strOverrideSubkey);
            const CString strAnchor = pAnchor->GetCachePath();
            pAnchor.reset();
            if (!strAnchor.IsEmpty() && !FileExists(strAnchor + _T(".jpg")) && !FileExists(strAnchor + _T(".png"))) {
                m_nState = StateOnDisk;
                bDownload = false;
            }
        }
        if (bDownload) {
            const int nResult = GetInternetUtils().DownloadToFile(this);
            if (nResult == CInternetUtils::ResultNotFound) {
                const CString strFallback = Get404Fallback(m_nMapType, m_nZoom);
                if (strFallback.IsEmpty()) {
                    // Zoom 17 and up gives the high state, 13 and down the low one, and 14 to 16
                    // plain not available.
                    m_nState = m_nZoom > 16   ? StateNotFoundHighZoom
                               : m_nZoom < 14 ? StateNotFoundLowZoom
                                              : StateNotAvailable;
                } else {
                    m_strOverrideSubkey = strFallback;
                    const int nSecond = GetInternetUtils().DownloadToFile(this);
                    m_strOverrideSubkey.Empty();
                    // Any failure of the second try counts as not available; its result code does
                    // not pass through StateOfResult.
                    m_nState = nSecond == 0 ? StateOnDisk : StateNotAvailable;
                }
            } else {
                m_nState = StateOfResult(nResult);
            }
        }
    } catch (CException* e) {
        CString strLog;
        strLog.Format(_T("Thread error in CImageTile::OpenFromInternet %s"), static_cast<LPCTSTR>(ExceptionText(e)));
        LogMessage(strLog);
        e->Delete();
        m_nState = StateFailed;
    }
    AssertValid(this);
    EndUse();
    return m_nState;
}
