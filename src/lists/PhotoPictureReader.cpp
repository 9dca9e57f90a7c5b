// The photo picture reader: one worker thread per request, results kept for the newest.
#include "lists/PhotoPictureReader.h"

#include "foundation/StringUtils.h"
#include "imaging/ImgSource.h"
#include "tiles/InternetUtils.h"

#include <utility>

// Reads photos on worker threads and passes each result back through one slot guarded by a mutex.
// Read numbers the request, empties the slot and starts a thread; the thread stores its picture
// only while its number is still the newest, then posts the window message, on which the window
// calls Take with that number. A newer Read or a Cancel raises the number, which turns running
// workers into outdated ones without stopping them. Picture and workers share the slot's
// ownership, while the bitmap memory belongs to exactly one CPhotoPicture at a time.
CPhotoPicture::CPhotoPicture(BYTE* pDIB, UINT32 uFileWidth, UINT32 uFileHeight)
    : m_pDIB(pDIB), m_pPixels(is6_DIBPixelStart(pDIB)), m_uFileWidth(uFileWidth), m_uFileHeight(uFileHeight)
{}

CPhotoPicture::~CPhotoPicture()
{
    Free();
}

// The members hold their in-class null values before the body runs, so the Free inside the
// assignment finds nothing to release.
CPhotoPicture::CPhotoPicture(CPhotoPicture&& other) noexcept
{
    *this = std::move(other);
}

CPhotoPicture& CPhotoPicture::operator=(CPhotoPicture&& other) noexcept
{
    if (this != &other) {
        Free();
        m_pDIB = std::exchange(other.m_pDIB, nullptr);
        m_pPixels = std::exchange(other.m_pPixels, nullptr);
        m_uFileWidth = std::exchange(other.m_uFileWidth, 0);
        m_uFileHeight = std::exchange(other.m_uFileHeight, 0);
    }
    return *this;
}

void CPhotoPicture::Free()
{
    if (m_pDIB)
        GlobalFree(reinterpret_cast<HGLOBAL>(m_pDIB));
    m_pDIB = nullptr;
    // The pixel pointer was derived from the bitmap block, so it is cleared and not freed on its
    // own.
    m_pPixels = nullptr;
    m_uFileWidth = 0;
    m_uFileHeight = 0;
}

struct CPhotoPictureReader::Shared
{
    std::mutex mutex;
    UINT nNewest = 0;
    UINT nFinished = 0; // the request whose picture is kept
    CPhotoPicture picture;
};

namespace {

std::mutex g_hookMutex;
PhotoReadHook g_readHook;

constexpr UINT kCachePathLength = 260;

// The file of the download cache that holds a web picture; the address itself when it is
// no web picture or the download fails.
CString FetchWebPicture(const CString& strPath)
{
    if (CStringUtils::IsWindowsPath(strPath) || strPath.Find(_T(".jpg")) < 0)
        return strPath;
    TCHAR szFile[kCachePathLength] = {};
    CString strError;
    std::unique_ptr<CFile> pCached(
        GetInternetUtils().DownloadToCacheFile(0, strPath, szFile, kCachePathLength, nullptr, strError));
    if (!pCached)
        return strPath;
    pCached->Close();
    return szFile;
}

CPhotoPicture ReadPicture(CString strPath, UINT32 uMaxWidth, UINT32 uMaxHeight, bool bFetchWebPicture)
{
    if (bFetchWebPicture)
        strPath = FetchWebPicture(strPath);
    PhotoReadHook hook;
    {
        // The hook is copied under the lock and called outside it, so a hook that blocks does not
        // hold up SetPhotoReadHook or other workers.
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_readHook;
    }
    if (hook)
        hook(strPath);
    is6_SetDIBSizeLimit(uMaxWidth, uMaxHeight);
    CFile file;
    if (strPath.IsEmpty() || !file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
        return {};
    BYTE* pDIB = nullptr;
    UINT32 uWidth = 0;
    UINT32 uHeight = 0;
    if (HISSRC hSource = is6_OpenHandleSource(file.m_hFile)) {
        pDIB = is6_ReadImage(hSource, &uWidth, &uHeight, IS_READ_DIB, 0);
        is6_CloseSource(hSource);
    }
    file.Close();
    return pDIB ? CPhotoPicture(pDIB, uWidth, uHeight) : CPhotoPicture();
}

} // namespace

PhotoReadHook SetPhotoReadHook(PhotoReadHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    std::swap(hook, g_readHook);
    return hook;
}

CPhotoPictureReader::CPhotoPictureReader() : m_pShared(std::make_shared<Shared>()) {}

CPhotoPictureReader::~CPhotoPictureReader()
{
    // Cancel makes running workers drop their pictures, but the joins still wait until each read
    // has ended.
    Cancel();
    for (Worker& worker : m_workers)
        worker.thread.join();
}

void CPhotoPictureReader::ReapWorkers()
{
    for (auto it = m_workers.begin(); it != m_workers.end();) {
        if (*it->pDone) {
            // A finished thread must still be joined, since destroying a joinable std::thread ends
            // the program.
            it->thread.join();
            it = m_workers.erase(it);
        } else {
            ++it;
        }
    }
}

UINT CPhotoPictureReader::Read(const CString& strPath, HWND hWnd, UINT nMessage, UINT32 uMaxWidth, UINT32 uMaxHeight,
                               bool bFetchWebPicture)
{
    UINT nRequest = 0;
    {
        std::lock_guard<std::mutex> lock(m_pShared->mutex);
        nRequest = ++m_pShared->nNewest;
        // After 4294967295 the counter wraps to 0, which Take treats as no request, so that number
        // is skipped.
        if (nRequest == 0)
            nRequest = ++m_pShared->nNewest;
        m_pShared->picture.Free();
        m_pShared->nFinished = 0;
    }
    ReapWorkers();
    std::shared_ptr<Shared> pShared = m_pShared;
    auto pDone = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([pShared, pDone, strPath, hWnd, nMessage, nRequest, uMaxWidth, uMaxHeight, bFetchWebPicture] {
        // Declared first and so destroyed last, the mark is set on every way out, including the
        // early return of an outdated request.
        struct DoneMark
        {
            std::atomic<bool>& done;
            ~DoneMark() { done = true; }
        } mark{*pDone};
        CPhotoPicture picture;
        try {
            picture = ReadPicture(strPath, uMaxWidth, uMaxHeight, bFetchWebPicture);
        } catch (...) {
            // A file that fails to read leaves the request without a picture.
        }
        {
            std::lock_guard<std::mutex> lock(pShared->mutex);
            // Check and store share one lock, so no newer request can slip in between; an outdated
            // worker posts no message.
            if (pShared->nNewest != nRequest)
                return;
            pShared->picture = std::move(picture);
            pShared->nFinished = nRequest;
        }
        ::PostMessage(hWnd, nMessage, nRequest, 0);
    });
    m_workers.push_back(Worker{std::move(thread), std::move(pDone)});
    return nRequest;
}

void CPhotoPictureReader::Cancel()
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    // With request 5 running, this makes the newest 6: worker 5 drops its picture, and the next
    // Read gets 7.
    ++m_pShared->nNewest;
    m_pShared->picture.Free();
    m_pShared->nFinished = 0;
}

BOOL CPhotoPictureReader::Take(UINT nRequest, CPhotoPicture& picture)
{
    std::lock_guard<std::mutex> lock(m_pShared->mutex);
    if (nRequest == 0 || m_pShared->nFinished != nRequest || m_pShared->nNewest != nRequest)
        return FALSE;
    picture = std::move(m_pShared->picture);
    // A second Take of the same request now returns FALSE.
    m_pShared->nFinished = 0;
    return TRUE;
}
