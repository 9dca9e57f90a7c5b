#pragma once
// A device-independent bitmap with its pixels in memory, taken from a resource, a .bmp
// file, a GDI bitmap or a header and pixel block; written to .bmp files; with a colour
// table and a matching palette up to 8 bits per pixel; drawn unscaled or stretched.

#include "afx/AfxDib.h"
#include "afx/afxwin.h"

class CDIBSectionLite : public CObject
{
public:
    CDIBSectionLite();
    ~CDIBSectionLite() override;
    CDIBSectionLite(const CDIBSectionLite&) = delete;
    CDIBSectionLite& operator=(const CDIBSectionLite&) = delete;

    void Clear();
    BOOL LoadResource(LPCTSTR lpszResourceName);
    BOOL LoadResource(UINT nIDResource);
    // Every size in the file's headers is checked against the file before anything is
    // allocated or copied; a bad file is FALSE.
    BOOL LoadFile(LPCTSTR lpszPath);
    BOOL SaveFile(LPCTSTR lpszPath);
    // The pixels, when given, hold bytes per row times height bytes.
    BOOL SetBitmap(const BITMAPINFO* lpBitmapInfo, const void* lpBits);
    BOOL SetBitmapHandle(HBITMAP hBitmap, CPalette* pPalette = nullptr);
    BOOL CopyFrom(const CDIBSectionLite& other);

    BOOL Draw(CDC* pDC, CPoint ptDest, BOOL bForceBackground = FALSE);
    BOOL Stretch(CDC* pDC, CPoint ptDest, CSize size, BOOL bForceBackground = FALSE);

    BOOL SetColorTable(UINT nNumColors, const RGBQUAD* pColors);
    BOOL CreatePaletteFromColors();
    BOOL SetPalette(CPalette* pPalette);
    BOOL SetLogPalette(LOGPALETTE* pLogPalette);
    CPalette* GetPalette() { return &m_Palette; }

    CDC* GetMemoryDC(CDC* pDC = nullptr, BOOL bSelectPalette = TRUE);
    BOOL ReleaseMemoryDC(BOOL bForceRelease = FALSE);

    BOOL SetUseDrawDib(BOOL bUseDrawDib);
    BOOL GetUseDrawDib() const;

    CSize GetSize() const;
    int GetWidth() const { return m_DIBinfo.bmiHeader.biWidth; }
    int GetHeight() const { return m_DIBinfo.bmiHeader.biHeight; }
    int GetBitCount() const { return m_DIBinfo.bmiHeader.biBitCount; }
    // Flushes GDI first, so that the memory holds what was drawn on the bitmap.
    LPVOID GetBits() const;
    int GetColorTableSize() const { return m_iColorTableSize; }
    HBITMAP GetSafeHandle() const { return m_hBitmap; }
    const BITMAPINFOHEADER& GetInfoHeader() const { return m_DIBinfo.bmiHeader; }
    const RGBQUAD* GetColorTable() const { return m_DIBinfo.bmiColors; }

    static int NumColorEntries(int nBitsPerPixel, DWORD dwCompression, DWORD dwClrUsed = 0);
    static int BytesPerLine(int nWidth, int nBitsPerPixel);
    // The palette of 2, 16 or 256 standard colours for a colour count.
    static BOOL CreateStandardPalette(CPalette& palette, int nColors);

private:
    struct DibInfo
    {
        BITMAPINFOHEADER bmiHeader;
        RGBQUAD bmiColors[256];
    };

    BOOL LoadFrom(CFile& file);

    HBITMAP m_hBitmap = nullptr;
    DibInfo m_DIBinfo{};
    BYTE* m_ppvBits = nullptr;
    UINT m_iColorDataType = DIB_RGB_COLORS;
    int m_iColorTableSize = 0;
    CDC m_MemDC;
    BOOL m_bUseDrawDib = FALSE;
    HDRAWDIB m_hDrawDib = nullptr;
    CPalette m_Palette;
    HPALETTE m_hOldPalette = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    BOOL m_bMemDC = FALSE;
};
