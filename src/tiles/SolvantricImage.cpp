// The decoded picture of one map tile, opened through GDI+ and drawn onto a GDI+ surface.
#include "tiles/SolvantricImage.h"

#include "afx/AfxConv.h"
#include "afx/AfxOleMemory.h"
#include "afx/AfxOlePicture.h"
#include "foundation/Errors.h"
#include "gdiplus/Gdiplus.h"
#include "win/WinSystem.h"

#include <cstring>

CSolvantricImage::~CSolvantricImage()
{
    if (m_pPicture)
        m_pPicture->Release();
    m_pPicture = nullptr;
    // The owner frees the bitmap first; one still here is reported, never thrown from here.
    if (m_pBitmap) {
        try {
            ReportPointerAssertion(m_pBitmap.get(), nullptr, __FILE__, __LINE__);
        } catch (CException* e) {
            e->Delete();
        }
    }
}

BOOL CSolvantricImage::Open(const CString& strPath, BOOL bUseGdiPlus)
{
    if (!bUseGdiPlus) {
        try {
            void* pPicture = nullptr;
            const HRESULT hr = OleLoadPicturePath(strPath, nullptr, 0, 0, IID_IPicture, &pPicture);
            // Only S_OK replaces the picture. The old one is released after the new one has
            // loaded, so a failed load leaves the earlier picture in place.
            if (hr == S_OK) {
                if (m_pPicture)
                    m_pPicture->Release();
                m_pPicture = static_cast<IPicture*>(pPicture);
                return TRUE;
            }
            LogValue(strPath, static_cast<DWORD>(hr));
            // These codes point to a fault in the program or a lack of memory and are reported as
            // assertions; other failures, such as an unreadable file, are just logged.
            if (hr == E_UNEXPECTED || hr == E_OUTOFMEMORY || hr == E_ABORT || hr == E_NOINTERFACE || hr == E_POINTER)
                ReportAssertion(static_cast<int>(hr), 0, __FILE__, __LINE__);
            return FALSE;
        } catch (CException* e) {
            ReportExceptionA(2, __FILE__, __LINE__, "CSolvantricImage::Open", TRUE, e);
            e->Delete();
            return FALSE;
        }
    }
    try {
        Gdiplus::Bitmap loaded(static_cast<LPCTSTR>(strPath), FALSE);
        // Returning here keeps the earlier bitmap. A file that is found but does not decode goes
        // on with an empty pCopy and so clears it.
        if (loaded.GetLastStatus() == Gdiplus::FileNotFound)
            return FALSE;
        std::shared_ptr<Gdiplus::Bitmap> pCopy;
        if (loaded.GetLastStatus() == Gdiplus::Ok) {
            pCopy.reset(loaded.Clone(0, 0, static_cast<INT>(loaded.GetWidth()), static_cast<INT>(loaded.GetHeight()),
                                     Gdiplus::PixelFormat32bppPARGB));
            if (pCopy && pCopy->GetLastStatus() != Gdiplus::Ok)
                pCopy.reset();
        }
        // Decoding and conversion are finished before the mutex is taken, so a paint calling
        // GetBitmap waits only while the pointer is exchanged.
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
    // The local reference keeps the bitmap alive through the drawing even if DeleteBitmap runs on
    // another thread meanwhile.
    std::shared_ptr<Gdiplus::Bitmap> pBitmap = GetBitmap();
    if (!pBitmap) {
        if (!m_pPicture)
            return FALSE;
        // GDI+ allows no other call on the surface until ReleaseHDC. DrawPicture catches its
        // CExceptions itself, so the release below is still reached when drawing fails that way.
        HDC hDC = pGraphics->GetHDC();
        if (!hDC)
            return FALSE;
        const BOOL bDrawn = DrawPicture(hDC, nLeft, nTop, nWidth, nHeight);
        pGraphics->ReleaseHDC(hDC);
        return bDrawn;
    }
    Gdiplus::Rect rcDest(nLeft, nTop, nWidth, nHeight);
    if (pAttributes)
        pGraphics->DrawImage(pBitmap.get(), rcDest, 0, 0, 256, 256, Gdiplus::UnitPixel, pAttributes);
    else
        pGraphics->DrawImage(pBitmap.get(), rcDest);
    return TRUE;
}

BOOL CSolvantricImage::DrawPicture(HDC hDC, int nLeft, int nTop, int nWidth, int nHeight) const
{
    if (!m_pPicture || !hDC)
        return FALSE;
    try {
        OLE_XSIZE_HIMETRIC cx = 0;
        OLE_YSIZE_HIMETRIC cy = 0;
        m_pPicture->get_Width(&cx);
        m_pPicture->get_Height(&cy);
        const RECT rcBounds{nLeft, nTop, nWidth, nHeight};
        // Picture coordinates run upwards in HIMETRIC units, so the source starts at cy and has
        // the height -cy; with 0 and cy the image would come out upside down.
        return SUCCEEDED(m_pPicture->Render(hDC, nLeft, nTop, nWidth, nHeight, 0, cy, cx, -cy, &rcBounds));
    } catch (CException* e) {
        ReportExceptionA(3, __FILE__, __LINE__, "CSolvantricImage::DrawImage", TRUE, e);
        e->Delete();
        return FALSE;
    }
}

void CSolvantricImage::GetImageSize(HDC hDC, int& nWidth, int& nHeight) const
{
    nWidth = nHeight = 0;
    if (!m_pPicture || !hDC)
        return;
    OLE_XSIZE_HIMETRIC cx = 0;
    OLE_YSIZE_HIMETRIC cy = 0;
    m_pPicture->get_Width(&cx);
    m_pPicture->get_Height(&cy);
    // HIMETRIC units are hundredths of a millimetre, 2540 to the inch. At 96 dots per inch a width
    // of 6773 gives 6773 * 96 / 2540 = 255.99, which MulDiv rounds to 256.
    nWidth = MulDiv(cx, GetDeviceCaps(hDC, LOGPIXELSX), 2540);
    nHeight = MulDiv(cy, GetDeviceCaps(hDC, LOGPIXELSY), 2540);
}

// The pointer is copied under the mutex; after that the caller's own reference keeps the bitmap,
// without a lock.
std::shared_ptr<Gdiplus::Bitmap> CSolvantricImage::GetBitmap() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_pBitmap;
}

void CSolvantricImage::DeleteBitmap()
{
    // Declared outside the inner block so that the bitmap is freed after the mutex is released,
    // and only if this was the last reference.
    std::shared_ptr<Gdiplus::Bitmap> pOld;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        pOld.swap(m_pBitmap);
    }
}

HRESULT CSolvantricImage::AnsiToUnicode(const char* pszA, char16_t** ppszW)
{
    if (!ppszW)
        return E_POINTER;
    *ppszW = nullptr;
    if (!pszA)
        return S_OK;
    const CString strWide = AfxAnsiToString(pszA);
    // Counted on the converted text, whose length can differ from the ANSI byte count, plus one
    // for the terminator: "abc" needs (3 + 1) * 2 = 8 bytes.
    const size_t nBytes = (static_cast<size_t>(strWide.GetLength()) + 1) * sizeof(OLECHAR);
    auto* pszW = static_cast<char16_t*>(CoTaskMemAlloc(nBytes));
    if (!pszW)
        return E_OUTOFMEMORY;
    std::memcpy(pszW, strWide.GetString(), nBytes);
    *ppszW = pszW;
    return S_OK;
}
