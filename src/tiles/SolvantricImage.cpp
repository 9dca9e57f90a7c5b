// The decoded picture of one map tile, opened through GDI+ and drawn onto a GDI+ surface.
#include "tiles/SolvantricImage.h"

#include "foundation/Errors.h"
#include "gdiplus/Gdiplus.h"

CSolvantricImage::~CSolvantricImage() = default;

BOOL CSolvantricImage::Open(const CString& strPath)
{
    try {
        Gdiplus::Bitmap loaded(static_cast<LPCTSTR>(strPath), FALSE);
        if (loaded.GetLastStatus() == Gdiplus::FileNotFound)
            return FALSE;
        std::shared_ptr<Gdiplus::Bitmap> pCopy;
        if (loaded.GetLastStatus() == Gdiplus::Ok) {
            pCopy.reset(loaded.Clone(0, 0, static_cast<INT>(loaded.GetWidth()), static_cast<INT>(loaded.GetHeight()),
                                     Gdiplus::PixelFormat32bppPARGB));
            if (pCopy && pCopy->GetLastStatus() != Gdiplus::Ok)
                pCopy.reset();
        }
        std::lock_guard<std::mutex> guard(m_mutex);
        m_pBitmap = std::move(pCopy);
        return TRUE;
    } catch (CException* e) {
        ReportExceptionA(1, __FILE__, __LINE__, "CSolvantricImage::Open", TRUE, e);
        e->Delete();
        return FALSE;
    }
}

BOOL CSolvantricImage::DrawImage(Gdiplus::Graphics* pGraphics, int nLeft, int nTop, int nWidth, int nHeight,
                                 const Gdiplus::ImageAttributes* pAttributes) const
{
    if (!pGraphics)
        return FALSE;
    std::shared_ptr<Gdiplus::Bitmap> pBitmap = GetBitmap();
    if (!pBitmap)
        return FALSE;
    Gdiplus::Rect rcDest(nLeft, nTop, nWidth, nHeight);
    if (pAttributes)
        pGraphics->DrawImage(pBitmap.get(), rcDest, 0, 0, 256, 256, Gdiplus::UnitPixel, pAttributes);
    else
        pGraphics->DrawImage(pBitmap.get(), rcDest);
    return TRUE;
}

std::shared_ptr<Gdiplus::Bitmap> CSolvantricImage::GetBitmap() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_pBitmap;
}

void CSolvantricImage::DeleteBitmap()
{
    std::shared_ptr<Gdiplus::Bitmap> pOld;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        pOld.swap(m_pBitmap);
    }
}
