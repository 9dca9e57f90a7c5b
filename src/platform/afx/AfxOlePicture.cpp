// OLE pictures over QImage, drawn into device contexts through a memory DC.
#include "afx/AfxOlePicture.h"

#include "afx/AfxCtrlPrivate.h"
#include "afx/AfxDC.h"
#include "afx/AfxGdiPrivate.h"
#include "win/WinSystem.h"

#include <QFile>
#include <QImage>
#include <algorithm>
#include <cstring>

namespace {

// An inch is 25.4 mm and a HIMETRIC unit is 0.01 mm, which gives 2540.
constexpr LONG kHimetricPerInch = 2540;

class MemStream : public AfxComObject<IStream>
{
public:
    // Copies the bytes, so the caller may free its buffer at once. A null pointer is fine only
    // with a count of 0.
    MemStream(const BYTE* p, UINT n) : m_bytes(p, p + n) {}
    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override
    {
        // m_nPos never passes the size, so the subtraction cannot wrap; at the end n is 0 and the
        // position stays.
        const size_t n = std::min<size_t>(cb, m_bytes.size() - m_nPos);
        if (n)
            std::memcpy(pv, m_bytes.data() + m_nPos, n);
        m_nPos += n;
        if (pcbRead)
            *pcbRead = static_cast<ULONG>(n);
        // Ten bytes read four at a time give 4 and 4 with S_OK, then 2 with S_FALSE.
        return n == cb ? S_OK : S_FALSE;
    }

protected:
    void* InterfaceFor(REFIID riid) override { return riid == IID_IStream ? static_cast<IStream*>(this) : nullptr; }

private:
    std::vector<BYTE> m_bytes;
    size_t m_nPos = 0;
};

class Picture : public AfxComObject<IPicture>
{
public:
    explicit Picture(QImage image) : m_image(std::move(image))
    {
        // Pictures without a resolution count at 96 dpi, as the screen does.
        const double dDpiX = m_image.dotsPerMeterX() > 0 ? m_image.dotsPerMeterX() * 0.0254 : 96.0;
        const double dDpiY = m_image.dotsPerMeterY() > 0 ? m_image.dotsPerMeterY() * 0.0254 : 96.0;
        // Adding 0.5 before the cast rounds to the nearest unit: 96 pixels at 96 dpi give 96 *
        // 2540 / 96 = 2540.
        m_nWidth = static_cast<LONG>(m_image.width() * kHimetricPerInch / dDpiX + 0.5);
        m_nHeight = static_cast<LONG>(m_image.height() * kHimetricPerInch / dDpiY + 0.5);
    }
    HRESULT get_Width(OLE_XSIZE_HIMETRIC* pWidth) override
    {
        if (!pWidth)
            return E_POINTER;
        *pWidth = m_nWidth;
        return S_OK;
    }
    HRESULT get_Height(OLE_YSIZE_HIMETRIC* pHeight) override
    {
        if (!pHeight)
            return E_POINTER;
        *pHeight = m_nHeight;
        return S_OK;
    }
    // Turns the HIMETRIC source rectangle into image pixels and stretches those onto the target
    // rectangle, which is in hdc's own units.
    HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                   OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override
    {
        if (!hdc || m_nWidth <= 0 || m_nHeight <= 0)
            return E_INVALIDARG;
        // Pixels per HIMETRIC unit. The check above keeps the divisors from being zero.
        const double dScaleX = static_cast<double>(m_image.width()) / m_nWidth;
        const double dScaleY = static_cast<double>(m_image.height()) / m_nHeight;
        const int nLeft = static_cast<int>(xSrc * dScaleX + 0.5);
        // The cast cuts towards zero, so a negative extent needs -0.5 to round to the nearest
        // pixel.
        const int nWidth = static_cast<int>(cxSrc * dScaleX + (cxSrc >= 0 ? 0.5 : -0.5));
        // HIMETRIC rows count up from the bottom; pixel rows count down from the top.
        const int nTop = static_cast<int>((m_nHeight - ySrc) * dScaleY + 0.5);
        // The sign turns with the axis. For an image 48 pixels high at 96 dpi, m_nHeight is 1270;
        // ySrc 1270 and cySrc -1270 give nTop 0 and nHeight 48, upright. A positive cySrc gives a
        // negative nHeight, which StretchBlt mirrors.
        const int nHeight = static_cast<int>(-cySrc * dScaleY + (cySrc <= 0 ? 0.5 : -0.5));
        HDC hMemory = CreateCompatibleDC(hdc);
        HBITMAP hBitmap = AfxBitmapFromImage(m_image.convertToFormat(QImage::Format_RGB32));
        // Either object may exist without the other, so each is released by itself.
        if (!hMemory || !hBitmap) {
            if (hMemory)
                DeleteDC(hMemory);
            if (hBitmap)
                DeleteObject(hBitmap);
            return E_FAIL;
        }
        HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
        const BOOL bDrawn = StretchBlt(hdc, x, y, cx, cy, hMemory, nLeft, nTop, nWidth, nHeight, SRCCOPY);
        // A bitmap must not be deleted while selected, so the old one goes back first.
        SelectObject(hMemory, hOld);
        DeleteDC(hMemory);
        DeleteObject(hBitmap);
        return bDrawn ? S_OK : E_FAIL;
    }

protected:
    void* InterfaceFor(REFIID riid) override { return riid == IID_IPicture ? static_cast<IPicture*>(this) : nullptr; }

private:
    QImage m_image;
    LONG m_nWidth = 0;
    LONG m_nHeight = 0;
};

HRESULT MakePicture(const QByteArray& bytes, REFIID riid, LPVOID* ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    QImage image;
    if (!image.loadFromData(bytes) || image.isNull())
        return E_FAIL;
    auto* pPicture = new Picture(std::move(image));
    // The extra reference keeps the picture alive through QueryInterface. Release then leaves the
    // caller's reference alone or, when riid is not supported, destroys the picture.
    pPicture->AddRef();
    const HRESULT hr = pPicture->QueryInterface(riid, ppv);
    pPicture->Release();
    return hr;
}

} // namespace

IStream* SHCreateMemStream(const BYTE* pInit, UINT cbInit)
{
    // A null pInit gives an empty stream, whatever cbInit says.
    auto* pStream = new MemStream(pInit, pInit ? cbInit : 0);
    pStream->AddRef();
    return pStream;
}

HRESULT OleLoadPicture(IStream* pStream, LONG lSize, BOOL, REFIID riid, LPVOID* ppvObj)
{
    if (!pStream)
        return E_POINTER;
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        ULONG nWanted = sizeof(buffer);
        // For lSize 100000 the requests are 65536, then 34464, then 0, which ends the loop.
        // Without a positive lSize, only a read of nothing or a failed one ends it.
        if (lSize > 0)
            nWanted = std::min<ULONG>(nWanted, static_cast<ULONG>(lSize - bytes.size()));
        ULONG nRead = 0;
        if (nWanted == 0 || FAILED(pStream->Read(buffer, nWanted, &nRead)) || nRead == 0)
            break;
        bytes.append(buffer, static_cast<qsizetype>(nRead));
    }
    return MakePicture(bytes, riid, ppvObj);
}

HRESULT OleLoadPicturePath(LPCOLESTR szURLorPath, IUnknown*, DWORD, OLE_COLOR, REFIID riid, LPVOID* ppvRet)
{
    if (!szURLorPath || !ppvRet)
        return E_POINTER;
    *ppvRet = nullptr;
    QFile file(AfxToQString(CString(szURLorPath)));
    if (!file.open(QIODevice::ReadOnly))
        return E_FAIL;
    return MakePicture(file.readAll(), riid, ppvRet);
}

void AfxHimetricToDevice(HDC hdc, SIZE& size)
{
    const int nDpiX = hdc ? GetDeviceCaps(hdc, LOGPIXELSX) : AfxScreenDpiX();
    const int nDpiY = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : AfxScreenDpiY();
    // MulDiv rounds and keeps the product in 64 bits: 2540 units at 96 dpi give 96 pixels.
    size.cx = MulDiv(size.cx, nDpiX, kHimetricPerInch);
    size.cy = MulDiv(size.cy, nDpiY, kHimetricPerInch);
}
