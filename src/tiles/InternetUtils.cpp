// The program's downloader through the Internet cache.
#include "tiles/InternetUtils.h"

#include "afx/AfxFile.h"
#include "foundation/Errors.h"
#include "styles/WaypointStyle.h"
#include "win/WinSync.h"
#include "win/WinUrlMon.h"

#include <iterator>
#include <memory>

namespace {
// Fetches a file into the Internet cache and opens the cached copy, trying again for a moment
// while another program holds it. Failures end in a null file, a text in strError and log entries
// with a shortened address. Waypoint styles use the same path through FetchSymbolPicture, which is
// handed to them on installation and replaced by an empty function on removal.
constexpr int kOpenAttempts = 4;
constexpr DWORD kOpenRetryMs = 10;
constexpr int kCachePathLength = 260;
constexpr int kSymbolPictureCallerCode = 2797;

CString ExceptionText(const CException* e)
{
    TCHAR szMessage[1000] = {};
    e->GetErrorMessage(szMessage, static_cast<UINT>(std::size(szMessage)), nullptr);
    CString strMessage = szMessage;
    strMessage.Replace(_T('_'), _T(' '));
    return strMessage;
}

bool FetchSymbolPicture(const CString& strUrl, CString& strLocalFile)
{
    TCHAR szFile[kCachePathLength] = {};
    CString strError;
    std::unique_ptr<CFile> pFile(GetInternetUtils().DownloadToCacheFile(kSymbolPictureCallerCode, strUrl, szFile,
                                                                        kCachePathLength, nullptr, strError));
    if (!pFile)
        return false;
    // Only the path is passed on, so the file need not stay open.
    pFile->Close();
    strLocalFile = szFile;
    return true;
}
} // namespace

CInternetUtils& GetInternetUtils()
{
    // Created on the first call; the language makes this initialization happen once even if
    // threads arrive together.
    static CInternetUtils s_utils;
    return s_utils;
}

void InstallSymbolPictureFetcher()
{
    SetSymbolPictureFetcher(FetchSymbolPicture);
}

void RemoveSymbolPictureFetcher()
{
    SetSymbolPictureFetcher(SymbolPictureFetcher());
}

CString CInternetUtils::GetLogUrl(const CString& strUrl)
{
    CString strLog = strUrl;
    const int nProg = strLog.Find(_T("/prog"));
    if (nProg >= 0)
        strLog = strLog.Left(nProg);
    CString strLower = strLog;
    strLower.MakeLower();
    // Searched in a lower-case copy so that any spelling is found; the position is then used on
    // the original text.
    const int nToken = strLower.Find(_T("access_token"));
    if (nToken >= 0) {
        const int nQuery = strLog.Find(_T('?'));
        // A query that starts before the token goes as a whole: "a?x=1&access_token=k" becomes
        // "a". Without an earlier '?' the cut is at the token.
        strLog = strLog.Left(nQuery >= 0 && nQuery < nToken ? nQuery : nToken);
    }
    return strLog;
}

CFile* CInternetUtils::DownloadToCacheFile(int nCallerCode, LPCTSTR lpszUrl, LPTSTR lpszFileName, int nBufferLength,
                                           IBindStatusCallback* pCallback, CString& strError)
{
    const CString strLogUrl = GetLogUrl(lpszUrl ? CString(lpszUrl) : CString());
    // Kept when there is no usable buffer, so that case takes the same error path as a failed
    // download.
    HRESULT hr = E_INVALIDARG;
    if (lpszFileName && nBufferLength > 0) {
        lpszFileName[0] = 0;
        hr = URLDownloadToCacheFileW(nullptr, lpszUrl, lpszFileName, static_cast<DWORD>(nBufferLength), 0, pCallback);
    }
    if (FAILED(hr)) {
        strError.Format(_T("An error occurred while downloading a file from the Internet. (Internal Error %d-%x: %s)"),
                        nCallerCode, static_cast<DWORD>(hr), GetWindowsErrorText(static_cast<DWORD>(hr)).GetString());
        LogValue(strError, static_cast<DWORD>(hr));
        LogValue(strLogUrl, 0);
        return nullptr;
    }

    CFile* pFile = nullptr;
    try {
        pFile = new CFile;
        CFileException error;
        for (int nAttempt = 0; nAttempt < kOpenAttempts; ++nAttempt) {
            if (pFile->Open(lpszFileName, CFile::modeRead | CFile::shareDenyNone, &error))
                return pFile;
            // Only a sharing violation is worth another try, as it can pass by itself; four
            // attempts with 10 ms after each cost about 40 ms of waiting.
            if (error.m_lOsError != ERROR_SHARING_VIOLATION)
                break;
            Sleep(kOpenRetryMs);
        }
        const DWORD dwError = static_cast<DWORD>(error.m_lOsError);
        strError = CString(_T("CInternetUtils::DownloadToCacheFile Open failed: ")) + GetWindowsErrorText(dwError);
        LogWindowsError(dwError);
        LogValueA("CInternetUtils::DownloadToCacheFile Open FAILED!", dwError);
        LogValue(strLogUrl, 0);
        LogValue(lpszFileName, 0);
    } catch (CException* e) {
        strError.Format(_T("CInternetUtils::DownloadToCacheFile Open exception: %s %s "), ExceptionText(e).GetString(),
                        GetWindowsErrorText(static_cast<DWORD>(hr)).GetString());
        e->Delete();
        LogValue(strError, static_cast<DWORD>(hr));
        LogWindowsError(static_cast<DWORD>(hr));
        LogValue(strLogUrl, 0);
        LogValue(lpszFileName, 0);
    }
    // Reached after a failed open or an exception. pFile is still null if its creation threw,
    // which delete permits.
    delete pFile;
    return nullptr;
}
