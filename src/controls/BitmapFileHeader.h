#pragma once
// What the .bmp readers accept of a file's headers, checked before anything is allocated
// or copied, so that a crafted header is refused rather than trusted.

#include "afx/afxwin.h"

constexpr WORD kBitmapFileType = 0x4D42; // "BM"
constexpr DWORD kBitmapFileHeaderSize = 14;
constexpr DWORD kBitmapInfoHeaderSize = 40;
// Larger pictures are refused rather than allocated.
constexpr ULONGLONG kMaxBitmapFileSize = 256ull * 1024 * 1024;

DWORD BitmapRowBytes(LONG nWidth, int nBits);
// Only the 40-byte header, one plane, 1 to 32 bits, BI_RGB or (16 and 32 bits) BI_BITFIELDS,
// sides of 1 to 32768 pixels, and a colours-used count the depth allows.
BOOL IsReadableBitmapHeader(const BITMAPINFOHEADER& header);
// Bytes per row times the rows; only for a header IsReadableBitmapHeader accepts.
ULONGLONG BitmapPixelBytes(const BITMAPINFOHEADER& header);
