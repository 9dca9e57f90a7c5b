#pragma once
// A device-dependent bitmap that reads itself from and writes itself to .bmp files (by
// name, an open file or an archive), with a palette from the file's colour table, its
// dimensions at hand, and drawing unscaled or stretched.

#include "afx/afxwin.h"

class CArchive;

// One colour of a picture and the colour that replaces it.
struct COLORMAP
{
    COLORREF from;
    COLORREF to;
};
typedef COLORMAP* LPCOLORMAP;

// The system pictures that LoadOEMBitmap draws.
constexpr UINT OBM_COMBO = 32738;
constexpr UINT OBM_LFARROW = 32750;
constexpr UINT OBM_RGARROW = 32751;
constexpr UINT OBM_DNARROW = 32752;
constexpr UINT OBM_UPARROW = 32753;

class CMBitmap : public CBitmap
{
public:
    CMBitmap();
    ~CMBitmap() override;

    void Serialize(CArchive& ar) override;
    virtual BOOL LoadFile(LPCTSTR lpszPath);
    BOOL SaveFile(LPCTSTR lpszPath);
    // Reads a .bmp file from the file's position. Every size in its headers is checked
    // against the file before anything is allocated or copied: a bad file is FALSE.
    BOOL Read(CFile* pFile);
    BOOL Write(CFile* pFile);
    void Clear();

    void Draw(CDC* pDC, int x, int y, int cx = 0, int cy = 0, int xSrc = 0, int ySrc = 0, DWORD dwRop = SRCCOPY);
    void StretchDraw(CDC* pDC, int x, int y, int cx = 0, int cy = 0, int xSrc = 0, int ySrc = 0, int cxSrc = 0,
                     int cySrc = 0, DWORD dwRop = SRCCOPY);

    BOOL LoadBitmap(UINT nIDResource);
    BOOL LoadBitmap(LPCTSTR lpszResourceName);
    BOOL CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits);
    BOOL CreateBitmapIndirect(LPBITMAP lpBitmap);
    BOOL CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight);
    // A picture of the system's (the arrows and the drop-down button), drawn by the desktop's
    // style; FALSE for a picture the system here does not have.
    BOOL LoadOEMBitmap(UINT nIDBitmap);
    // A resource picture whose colours are replaced by the pairs given, or, without pairs, its
    // black, dark grey, light grey and white by the user's button colours. Monochrome pictures
    // keep their colours.
    BOOL LoadMappedBitmap(UINT nIDBitmap, UINT nFlags = 0, LPCOLORMAP lpColorMap = nullptr, int nMapSize = 0);
    // A discardable bitmap is a compatible one: no system discards bitmaps any more.
    BOOL CreateDiscardableBitmap(CDC* pDC, int nWidth, int nHeight);

    const BITMAP& GetDescription() const { return m_bm; }
    CPalette& GetPalette() { return m_palette; }

protected:
    BOOL Created(BOOL bResult);

    CPalette m_palette;
    BITMAP m_bm{};
};
