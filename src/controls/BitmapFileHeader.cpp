// Header checks shared by the .bmp readers.
#include "controls/BitmapFileHeader.h"

namespace {

// Works out the padded size of bitmap rows and pixel data, and decides whether an info header
// describes a picture the readers accept. The size test comes last in that check, because the
// limits on sides and depth keep its arithmetic in range.
constexpr LONG kMaxSide = 32768;

} // namespace

DWORD BitmapRowBytes(LONG nWidth, int nBits)
{
    // Rows fill whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so
    // 12 bytes.
    return static_cast<DWORD>(((static_cast<ULONGLONG>(nWidth) * static_cast<unsigned>(nBits) + 31) / 32) * 4);
}

BOOL IsReadableBitmapHeader(const BITMAPINFOHEADER& header)
{
    const int nBits = header.biBitCount;
    const bool bKnownDepth = nBits == 1 || nBits == 4 || nBits == 8 || nBits == 16 || nBits == 24 || nBits == 32;
    if (header.biSize != kBitmapInfoHeaderSize || header.biPlanes != 1 || !bKnownDepth || header.biWidth <= 0 ||
        header.biWidth > kMaxSide || header.biHeight == 0 || header.biHeight > kMaxSide || header.biHeight < -kMaxSide)
        return FALSE;
    if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && (nBits == 16 || nBits == 32)))
        return FALSE;
    if (header.biClrUsed > 256 || (nBits <= 8 && header.biClrUsed > (1u << nBits)))
        return FALSE;
    // Sides within the limit can still be too much: 32768 x 32768 at 32 bits is 4 GiB.
    return BitmapPixelBytes(header) <= kMaxBitmapFileSize;
}

ULONGLONG BitmapPixelBytes(const BITMAPINFOHEADER& header)
{
    // A negative height marks a top-down bitmap; its size counts the rows alone.
    const ULONGLONG nRows = static_cast<ULONGLONG>(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    return static_cast<ULONGLONG>(BitmapRowBytes(header.biWidth, header.biBitCount)) * nRows;
}
