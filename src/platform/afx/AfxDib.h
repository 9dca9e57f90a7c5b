#pragma once
// Device-independent bitmaps whose pixels the program reaches in memory (DIB sections),
// their colour tables, and the Video for Windows calls that draw such pixels.

#include "win/WinGdi.h"

// Depths 1, 4, 8, 16, 24 and 32 (BI_RGB, and BI_BITFIELDS at 16 and 32 bits), colour
// usage DIB_RGB_COLORS, no file mapping. The pixels start out zero. GDI drawing on the
// bitmap reaches the memory at GdiFlush; writes to the memory show at the next GDI call.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD offset);
UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq);
UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq);
BOOL GdiFlush();

// The source rectangle of the bitmap's pixels stretched onto the target with the DC's
// stretch mode (HALFTONE smooths); only DIB_RGB_COLORS and SRCCOPY. The source's y counts
// from the first row in memory (the bottom row of a bottom-up bitmap). The result is the
// number of rows drawn, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop);

typedef HANDLE HDRAWDIB;
#define DDF_BACKGROUND 0x0040

HDRAWDIB DrawDibOpen();
BOOL DrawDibClose(HDRAWDIB hdd);
BOOL DrawDibSetPalette(HDRAWDIB hdd, HPALETTE hpal);
UINT DrawDibRealize(HDRAWDIB hdd, HDC hdc, BOOL fBackground);
// A width or height of -1 for the source, or 0 for the target, means the bitmap's own.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* lpbi,
                 const void* lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT wFlags);
