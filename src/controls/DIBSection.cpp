// The small DIB section: creation, copies, rescaling, fills and drawing.
#include "controls/DIBSection.h"

#include "afx/AfxDib.h"

#include <algorithm>
#include <cstring>

// Keeps a GDI bitmap selected into its own memory device context, so that the same pixels can be
// drawn by GDI and reached as bytes. Create builds both after clearing the old state, and Destroy
// takes them down; copying and rescaling go through Create and then move bytes. A failed Create
// leaves the object empty, which callers detect with IsValid.
DIBSection::DIBSection(const DIBSection& other)
{
    Copy(other);
}

DIBSection& DIBSection::operator=(const DIBSection& other)
{
    // Copy destroys this bitmap before it reads the other, so assigning an object to itself would
    // lose the pixels.
    if (this != &other)
        Copy(other);
    return *this;
}

DIBSection::~DIBSection()
{
    Destroy();
}

void DIBSection::Create(int nWidth, int nHeight, int nBitsPerPixel)
{
    Destroy();
    if (nWidth <= 0 || nHeight <= 0)
        return;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_nBitsPerPixel = nBitsPerPixel;
    // The width is rounded up to a multiple of 4 pixels: 5 gives (40 + 31) & ~31 = 64, and 64 / 8
    // = 8. Rows of whole-byte pixels then end on a 4-byte boundary without further padding, which
    // PixelBytes and ScaleInto rely on.
    m_nPaddedWidth = ((nWidth * 8 + 31) & ~31) / 8;
    m_header = BITMAPINFOHEADER{};
    m_header.biSize = sizeof(BITMAPINFOHEADER);
    m_header.biWidth = m_nPaddedWidth;
    m_header.biHeight = nHeight;
    m_header.biPlanes = 1;
    m_header.biBitCount = static_cast<WORD>(nBitsPerPixel);
    m_header.biCompression = BI_RGB;
    m_header.biSizeImage = static_cast<DWORD>(nWidth * nHeight * 3);

    m_pMemDC = new CDC;
    if (!m_pMemDC->CreateCompatibleDC(nullptr)) {
        Destroy();
        return;
    }
    // Depths up to 8 bits read a colour table behind the header: a black one, as the pixels
    // are only ever moved as bytes.
    struct
    {
        BITMAPINFOHEADER header;
        RGBQUAD colors[256];
    } info{};
    info.header = m_header;
    void* pBits = nullptr;
    m_hBitmap = ::CreateDIBSection(m_pMemDC->GetSafeHdc(), reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   &pBits, nullptr, 0);
    if (!m_hBitmap) {
        Destroy();
        return;
    }
    m_pBits = static_cast<BYTE*>(pBits);
    m_hOldBitmap = ::SelectObject(m_pMemDC->GetSafeHdc(), m_hBitmap);
}

void DIBSection::Destroy()
{
    if (m_pMemDC) {
        // The original bitmap goes back first, because GDI does not delete a bitmap that is still
        // selected into a device context.
        if (m_hOldBitmap)
            ::SelectObject(m_pMemDC->GetSafeHdc(), m_hOldBitmap);
        delete m_pMemDC;
    }
    if (m_hBitmap)
        ::DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
    m_hOldBitmap = nullptr;
    m_pBits = nullptr;
    m_pMemDC = nullptr;
    m_nWidth = m_nHeight = m_nPaddedWidth = m_nBitsPerPixel = 0;
    m_header = BITMAPINFOHEADER{};
}

size_t DIBSection::PixelBytes() const
{
    return static_cast<size_t>(m_nHeight) * static_cast<size_t>(m_nPaddedWidth) *
           static_cast<size_t>(m_nBitsPerPixel / 8);
}

BYTE* DIBSection::GetBits() const
{
    if (m_pBits)
        ::GdiFlush();
    return m_pBits;
}

void DIBSection::Copy(const DIBSection& other)
{
    Destroy();
    if (!other.IsValid())
        return;
    Create(other.m_nWidth, other.m_nHeight, other.m_nBitsPerPixel);
    if (IsValid())
        std::memcpy(GetBits(), other.GetBits(), PixelBytes());
}

void DIBSection::ScaleInto(DIBSection& target, int nWidth, int nHeight) const
{
    if (nWidth <= 0 || nHeight <= 0 || !IsValid())
        return;
    // Create discards what the target held, so the target must be a different object from this
    // one.
    target.Create(nWidth, nHeight, m_nBitsPerPixel);
    if (!target.IsValid())
        return;
    const BYTE* pSource = GetBits();
    BYTE* pTarget = target.GetBits();
    const int nBytes = m_nBitsPerPixel / 8;
    const double dRows = static_cast<double>(m_nHeight) / nHeight;
    const double dColumns = static_cast<double>(m_nWidth) / nWidth;
    for (int i = 0; i < nHeight; ++i) {
        // Rounding can land one past the end, hence the limit: from 4 rows to 8, row 7 gives 0.5 *
        // 7 + 0.5 = 4, which becomes 3.
        const int nRow = std::min(static_cast<int>(dRows * i + 0.5), m_nHeight - 1);
        for (int j = 0; j < nWidth; ++j) {
            const int nColumn = std::min(static_cast<int>(dColumns * j + 0.5), m_nWidth - 1);
            std::memcpy(pTarget + static_cast<size_t>(nBytes) * (j + static_cast<size_t>(target.m_nPaddedWidth) * i),
                        pSource + static_cast<size_t>(nBytes) * (nColumn + static_cast<size_t>(m_nPaddedWidth) * nRow),
                        static_cast<size_t>(nBytes));
        }
    }
}

BOOL DIBSection::Fill(DWORD dwRop)
{
    if (!m_pBits || m_nWidth == 0 || m_nHeight == 0)
        return FALSE;
    return m_pMemDC->PatBlt(0, 0, m_nWidth, m_nHeight, dwRop);
}

BOOL DIBSection::Draw(CDC* pDC, int xSrc, int ySrc)
{
    return Draw(pDC, 0, 0, xSrc, ySrc, m_nWidth, m_nHeight);
}

BOOL DIBSection::Draw(CDC* pDC, int x, int y, int xSrc, int ySrc, int nWidth, int nHeight)
{
    if (!pDC || !m_pMemDC)
        return FALSE;
    return pDC->BitBlt(x, y, nWidth, nHeight, m_pMemDC, xSrc, ySrc, SRCCOPY);
}
