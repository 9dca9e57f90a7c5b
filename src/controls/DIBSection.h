#pragma once
// A bitmap of a given size and depth whose pixels are reachable in memory, held in a
// memory device context, with whole-bitmap copies, nearest-neighbour rescaling, raster
// fills and drawing onto another device context.

#include "afx/afxwin.h"

class DIBSection
{
public:
    DIBSection() = default;
    DIBSection(const DIBSection& other);
    DIBSection& operator=(const DIBSection& other);
    virtual ~DIBSection();

    void Create(int nWidth, int nHeight, int nBitsPerPixel);
    void Destroy();
    void Copy(const DIBSection& other);
    void ScaleInto(DIBSection& target, int nWidth, int nHeight) const;
    BOOL Fill(DWORD dwRop);
    BOOL Draw(CDC* pDC, int xSrc, int ySrc);
    BOOL Draw(CDC* pDC, int x, int y, int xSrc, int ySrc, int nWidth, int nHeight);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetPaddedWidth() const { return m_nPaddedWidth; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    // Flushes GDI first, so that the memory holds what was drawn on the bitmap.
    BYTE* GetBits() const;
    BOOL IsValid() const { return m_pBits != nullptr; }
    CDC* GetDC() const { return m_pMemDC; }

private:
    size_t PixelBytes() const;

    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    BYTE* m_pBits = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CDC* m_pMemDC = nullptr;
    int m_nPaddedWidth = 0;
    BITMAPINFOHEADER m_header{};
    int m_nBitsPerPixel = 0;
};
