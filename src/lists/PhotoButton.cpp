// The picture button of the Edit Photo dialog.
#include "lists/PhotoButton.h"

#include "controls/MemoryDC.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "gdiplus/Gdiplus.h"
#include "imaging/ImgSource.h"
#include "tiles/InternetUtils.h"

#include <mutex>
#include <thread>

namespace {
constexpr UINT WM_PHOTO_READ = WM_APP + 0x231;
constexpr int kPictureShift = 7;
constexpr int kCachePathLength = 260;

struct Picture
{
    std::vector<uint32_t> pixels;
    UINT32 nWidth = 0;
    UINT32 nHeight = 0;
};

Picture ReadPicture(CString strPath)
{
    Picture picture;
    if (!CStringUtils::IsWindowsPath(strPath) && strPath.Find(_T(".jpg")) >= 0) {
        TCHAR szFile[kCachePathLength] = {};
        CString strError;
        std::unique_ptr<CFile> pCached(
            GetInternetUtils().DownloadToCacheFile(0x232, strPath, szFile, kCachePathLength, nullptr, strError));
        if (pCached) {
            pCached->Close();
            strPath = szFile;
        }
    }
    CFile file;
    if (!file.Open(strPath, CFile::modeRead | CFile::shareDenyNone))
        return picture;
    HISSRC hSource = is6_OpenHandleSource(file.m_hFile);
    if (!hSource)
        return picture;
    UINT32 nWidth = 0, nHeight = 0;
    BYTE* pRgb = is6_ReadImage(hSource, &nWidth, &nHeight, 0, 0);
    is6_CloseSource(hSource);
    file.Close();
    if (!pRgb)
        return picture;
    picture.pixels.resize(static_cast<size_t>(nWidth) * nHeight);
    const BYTE* p = pRgb;
    for (uint32_t& pixel : picture.pixels) {
        pixel = 0xFF000000u | (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
        p += 3;
    }
    GlobalFree(reinterpret_cast<HGLOBAL>(pRgb));
    picture.nWidth = nWidth;
    picture.nHeight = nHeight;
    return picture;
}
} // namespace

// What the worker hands over: the newest request's picture, and the window to tell, which
// the button clears before it goes.
struct CPhotoButton::Shared
{
    std::mutex lock;
    HWND hWnd = nullptr;
    unsigned nRequest = 0;
    unsigned nArrived = 0;
    Picture picture;
};

BEGIN_MESSAGE_MAP(CPhotoButton, CButton)
    ON_WM_ERASEBKGND()
    ON_MESSAGE(WM_PHOTO_READ, OnPictureRead)
END_MESSAGE_MAP()

CPhotoButton::CPhotoButton() : m_pShared(std::make_shared<Shared>()) {}

CPhotoButton::~CPhotoButton()
{
    std::lock_guard<std::mutex> guard(m_pShared->lock);
    m_pShared->hWnd = nullptr;
}

void CPhotoButton::LoadPhoto(const CString& strPath)
{
    m_nWidth = 0;
    m_nHeight = 0;
    m_pixels.clear();
    unsigned nRequest = 0;
    {
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        m_pShared->hWnd = GetSafeHwnd();
        nRequest = ++m_pShared->nRequest;
    }
    std::shared_ptr<Shared> pShared = m_pShared;
    std::thread([pShared, nRequest, strPath] {
        Picture picture = ReadPicture(strPath);
        std::lock_guard<std::mutex> guard(pShared->lock);
        if (nRequest != pShared->nRequest)
            return;
        pShared->picture = std::move(picture);
        pShared->nArrived = nRequest;
        if (pShared->hWnd)
            ::PostMessage(pShared->hWnd, WM_PHOTO_READ, nRequest, 0);
    }).detach();
    if (GetSafeHwnd())
        Invalidate(TRUE);
}

bool CPhotoButton::IsLoading() const
{
    std::lock_guard<std::mutex> guard(m_pShared->lock);
    return m_pShared->nArrived != m_pShared->nRequest || m_pShared->picture.nWidth != 0;
}

LRESULT CPhotoButton::OnPictureRead(WPARAM wParam, LPARAM)
{
    {
        std::lock_guard<std::mutex> guard(m_pShared->lock);
        if (static_cast<unsigned>(wParam) != m_pShared->nRequest || m_pShared->nArrived != m_pShared->nRequest)
            return 0;
        m_pixels = std::move(m_pShared->picture.pixels);
        m_nWidth = m_pShared->picture.nWidth;
        m_nHeight = m_pShared->picture.nHeight;
        m_pShared->picture = Picture();
    }
    Invalidate(TRUE);
    return 0;
}

BOOL CPhotoButton::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

CRect CPhotoButton::PictureRect(const CRect& rect, UINT32 nWidth, UINT32 nHeight)
{
    if (nWidth == 0 || nHeight == 0)
        return CRect();
    const double dScale =
        std::min(static_cast<double>(rect.Width()) / nWidth, static_cast<double>(rect.Height()) / nHeight);
    const int w = static_cast<int>(nWidth * dScale);
    const int h = static_cast<int>(nHeight * dScale);
    const int x = rect.left + (rect.Width() - w) / 2 + kPictureShift;
    const int y = rect.top + (rect.Height() - h) / 2 + kPictureShift;
    return CRect(x, y, x + w, y + h);
}

void CPhotoButton::Draw(CDC* pDC, const CRect& rect)
{
    try {
        if (m_nWidth != 0 && !m_pixels.empty()) {
            const CRect target = PictureRect(rect, m_nWidth, m_nHeight);
            Gdiplus::Bitmap bitmap(static_cast<INT>(m_nWidth), static_cast<INT>(m_nHeight),
                                   static_cast<INT>(m_nWidth * 4), Gdiplus::PixelFormat32bppARGB,
                                   reinterpret_cast<BYTE*>(m_pixels.data()));
            Gdiplus::Graphics graphics(pDC->GetSafeHdc());
            graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
            graphics.DrawImage(&bitmap, Gdiplus::RectF(static_cast<Gdiplus::REAL>(target.left),
                                                       static_cast<Gdiplus::REAL>(target.top),
                                                       static_cast<Gdiplus::REAL>(target.Width()),
                                                       static_cast<Gdiplus::REAL>(target.Height())));
            return;
        }
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    } catch (CException* e) {
        ReportExceptionA(0, __FILE__, __LINE__, "CPhotoButton::Draw", e);
        e->Delete();
    }
}

void CPhotoButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (!pDC)
        return;
    const CRect rect(lpDrawItemStruct->rcItem);
    CMemoryDC memory(pDC, &rect);
    Draw(&memory, rect);
}
