// DIB sections over the drawing stand-in: pixel memory kept in step with the bitmap's
// image, colour tables, and DrawDib drawing.
#include "afx/AfxDib.h"

#include "afx/AfxGdiPrivate.h"

#include <algorithm>
#include <cstring>
#include <set>

using Kind = AfxGdiObjectData::Kind;

// Keeps the pixel memory of a device-independent bitmap and the QImage that GDI draws on as two
// copies of one picture. CreateDIBSection makes both, and Describe fills the layout fields from
// the header. Decode carries memory to image and Encode carries image to memory. Snapshots of both
// sides, taken whenever they agreed, are what AfxDibSyncIn and Flush compare against to learn
// which side has changed. Each instance enters itself in LiveSections for GdiFlush to walk, and
// StretchPixels uses an unowned one as a mere decoder.
struct AfxDibData
{
    AfxDibData();
    ~AfxDibData();
    // The live set holds instances by address and only the default constructor registers, so a
    // copy would go unseen by GdiFlush.
    AfxDibData(const AfxDibData&) = delete;
    AfxDibData& operator=(const AfxDibData&) = delete;

    // Points back without owning: the GDI object holds this struct through its dib member. It
    // stays null for the temporary view in StretchPixels and until CreateDIBSection has an image,
    // and GdiFlush skips such entries.
    AfxGdiObjectData* owner = nullptr;
    // Describe resets biSize to the plain header and computes biSizeImage itself, so neither
    // echoes the caller's value.
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> colors; // up to 8 bits per pixel
    DWORD masks[3] = {0, 0, 0};  // 16 and 32 bits per pixel
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    // Bytes from one row to the next, a multiple of 4.
    size_t stride = 0;
    std::vector<BYTE> bits;   // never resized after creation: its address is handed out
    std::vector<BYTE> synced; // the memory as it was when image and memory last agreed
    QImage syncedImage;       // the image as it was then
};

namespace {

// Both limits are needed: a 32768 by 32768 bitmap at 32 bits passes the side check but would take
// 4 GB, far over the 256 MB allowed for the pixels.
constexpr int kMaxSide = 32768;
constexpr size_t kMaxBytes = size_t{256} * 1024 * 1024;

// Every AfxDibData now in existence, the ownerless ones included. A function-local static is built
// at first use, so it is there for whichever constructor runs first.
std::set<AfxDibData*>& LiveSections()
{
    static std::set<AfxDibData*> live;
    return live;
}

// Counts the zero bits below the lowest set bit: 0x03E0 gives 5. A zero mask gives 0 instead of
// looping for ever.
int MaskShift(DWORD mask)
{
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales one channel to 0..255, rounding down. With mask 0x7C00 the shift is 10 and the maximum
// 31, so a field of 16 becomes 16 * 255 / 31 = 131. A missing mask reads as 0, which also avoids
// dividing by zero.
BYTE FromMask(DWORD value, DWORD mask)
{
    if (!mask)
        return 0;
    const int shift = MaskShift(mask);
    const DWORD max = mask >> shift;
    return static_cast<BYTE>(((value & mask) >> shift) * 255u / max);
}

// The way back from FromMask, rounded to the nearest step: 131 under mask 0x7C00 gives (131 * 31 +
// 127) / 255 = 16, the field it came from. Plain truncation would give 15 and darken the pixel on
// a round trip.
DWORD ToMask(BYTE c, DWORD mask)
{
    if (!mask)
        return 0;
    const int shift = MaskShift(mask);
    const DWORD max = mask >> shift;
    return ((c * max + 127) / 255) << shift;
}

// An index beyond the table shows as black instead of reading past the vector.
QRgb TableColor(const AfxDibData& dib, unsigned index)
{
    if (index >= dib.colors.size())
        return qRgb(0, 0, 0);
    const RGBQUAD& q = dib.colors[index];
    return qRgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Smallest squared distance over red, green and blue. The comparison is strict, so of equal
// entries the lowest index wins, and an exact match ends the search. An empty table gives 0.
unsigned NearestEntry(const AfxDibData& dib, QRgb rgb)
{
    unsigned best = 0;
    int bestDistance = INT32_MAX;
    for (unsigned i = 0; i < dib.colors.size(); ++i) {
        const RGBQUAD& q = dib.colors[i];
        const int dr = q.rgbRed - qRed(rgb), dg = q.rgbGreen - qGreen(rgb), db = q.rgbBlue - qBlue(rgb);
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            if (distance == 0)
                break;
        }
    }
    return best;
}

// Image row y counts from the top, while a bottom-up bitmap stores its last row first: with height
// 10, y = 0 lies in memory row 9. Decode and Encode both go through here, so they agree on the
// orientation.
const BYTE* RowOf(const AfxDibData& dib, int y)
{
    const int row = dib.bottomUp ? dib.height - 1 - y : y;
    return dib.bits.data() + static_cast<size_t>(row) * dib.stride;
}

// Needs an image of the DIB's own size with 32 bits per pixel, since each scan line is written as
// QRgb values. Both callers' images are created as Format_RGB32.
void Decode(const AfxDibData& dib, QImage& image)
{
    const int bitCount = dib.header.biBitCount;
    for (int y = 0; y < dib.height; ++y) {
        const BYTE* src = RowOf(dib, y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < dib.width; ++x) {
            switch (bitCount) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
                dst[x] = TableColor(dib, (src[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                // An even x is the high half of the byte, an odd x the low half.
                dst[x] = TableColor(dib, (src[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F);
                break;
            case 8:
                dst[x] = TableColor(dib, src[x]);
                break;
            case 16: {
                // Multi-byte pixels are put together low byte first, whatever the byte order of
                // the host.
                const DWORD v = src[x * 2] | (src[x * 2 + 1] << 8);
                dst[x] = qRgb(FromMask(v, dib.masks[0]), FromMask(v, dib.masks[1]), FromMask(v, dib.masks[2]));
                break;
            }
            case 24: {
                const BYTE* p = src + x * 3;
                // 24-bit pixels lie in memory as blue, green, red.
                dst[x] = qRgb(p[2], p[1], p[0]);
                break;
            }
            case 32: {
                const BYTE* p = src + x * 4;
                const DWORD v = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
                dst[x] = qRgb(FromMask(v, dib.masks[0]), FromMask(v, dib.masks[1]), FromMask(v, dib.masks[2]));
                break;
            }
            }
        }
    }
}

// Writes into the existing buffer, never reallocating it, because the program holds its address.
// Padding bytes at the end of a row are left as they were. With a colour table the result is the
// nearest entry, so colours outside the table are not kept exactly in memory.
void Encode(const QImage& image, AfxDibData& dib)
{
    const int bitCount = dib.header.biBitCount;
    for (int y = 0; y < dib.height; ++y) {
        BYTE* dst = const_cast<BYTE*>(RowOf(dib, y));
        const auto* src = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < dib.width; ++x) {
            const QRgb px = src[x];
            switch (bitCount) {
            case 1: {
                const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
                // The table has two entries here, so any nonzero index means the bit is set. The
                // other seven bits of the byte belong to neighbouring pixels and must survive.
                dst[x / 8] = NearestEntry(dib, px) ? (dst[x / 8] | bit) : (dst[x / 8] & ~bit);
                break;
            }
            case 4: {
                const int shift = x % 2 ? 0 : 4;
                // Clears only this pixel's half of the byte before putting the index in: x = 3
                // replaces the low half of byte 1 and keeps x = 2 in the high half.
                dst[x / 2] = static_cast<BYTE>((dst[x / 2] & ~(0x0F << shift)) | (NearestEntry(dib, px) << shift));
                break;
            }
            case 8:
                dst[x] = static_cast<BYTE>(NearestEntry(dib, px));
                break;
            case 16: {
                const DWORD v = ToMask(static_cast<BYTE>(qRed(px)), dib.masks[0]) |
                                ToMask(static_cast<BYTE>(qGreen(px)), dib.masks[1]) |
                                ToMask(static_cast<BYTE>(qBlue(px)), dib.masks[2]);
                dst[x * 2] = static_cast<BYTE>(v);
                dst[x * 2 + 1] = static_cast<BYTE>(v >> 8);
                break;
            }
            case 24:
                dst[x * 3] = static_cast<BYTE>(qBlue(px));
                dst[x * 3 + 1] = static_cast<BYTE>(qGreen(px));
                dst[x * 3 + 2] = static_cast<BYTE>(qRed(px));
                break;
            case 32: {
                const DWORD v = ToMask(static_cast<BYTE>(qRed(px)), dib.masks[0]) |
                                ToMask(static_cast<BYTE>(qGreen(px)), dib.masks[1]) |
                                ToMask(static_cast<BYTE>(qBlue(px)), dib.masks[2]);
                // Bits that no mask covers are written as 0, so with the default masks the fourth
                // byte of a pixel is cleared.
                std::memcpy(dst + x * 4, &v, 4);
                break;
            }
            }
        }
    }
}

// Runs before the image is compared, read or replaced, on behalf of any painter tied to it. It
// dereferences owner, so Reload and Flush also need a DIB that has one.
void Settle(AfxDibData& dib)
{
    AfxPainterSettle(&dib.owner->image);
}

// The memory's content becomes the image.
void Reload(AfxDibData& dib)
{
    Settle(dib);
    Decode(dib, dib.owner->image);
    // Both snapshots are taken together, straight after decoding. If only one were renewed, the
    // next comparison would report a change that nobody made.
    dib.synced = dib.bits;
    dib.syncedImage = dib.owner->image.copy();
}

// What GDI drew goes to the memory; what the program wrote to the memory since comes first.
void Flush(AfxDibData& dib)
{
    Settle(dib);
    if (dib.bits != dib.synced) {
        Reload(dib);
        return;
    }
    // Neither side has changed, so the pixel-by-pixel encoding is spared.
    if (dib.owner->image == dib.syncedImage)
        return;
    Encode(dib.owner->image, dib);
    dib.synced = dib.bits;
    dib.syncedImage = dib.owner->image.copy();
}

// The DIB behind the bitmap selected into a memory DC. Null for another kind of surface, an
// unknown handle or a bitmap that is not a DIB section, which makes the colour table calls return
// 0.
AfxDibData* SectionOfDC(HDC hdc)
{
    AfxDCData* dc = AfxDCLookup(hdc);
    if (!dc || dc->surface != AfxDCData::Surface::Memory)
        return nullptr;
    AfxGdiObjectData* bitmap = AfxGdiLookup(dc->state.bitmap, Kind::Bitmap);
    return bitmap ? bitmap->dib.get() : nullptr;
}

// Rounds a row up to whole 32-bit units: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32 = 8
// units, so 32 bytes. Working in size_t keeps the product from overflowing an int.
size_t DibStride(int width, int bitCount)
{
    return ((static_cast<size_t>(width) * static_cast<size_t>(bitCount) + 31) / 32) * 4;
}

// The layout of a header; false for one this stand-in does not draw.
bool Describe(const BITMAPINFOHEADER& h, const RGBQUAD* table, AfxDibData& dib)
{
    const int bitCount = h.biBitCount;
    const bool depthKnown =
        bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
    // The height is bounded on both sides before it is negated below, so the negation cannot
    // overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || !depthKnown || h.biPlanes != 1 || h.biWidth <= 0 ||
        h.biWidth > kMaxSide || h.biHeight == 0 || h.biHeight > kMaxSide || h.biHeight < -kMaxSide)
        return false;
    const bool bitfields = h.biCompression == BI_BITFIELDS;
    if (h.biCompression != BI_RGB && !(bitfields && (bitCount == 16 || bitCount == 32)))
        return false;
    dib.header = h;
    dib.header.biSize = sizeof(BITMAPINFOHEADER);
    dib.width = h.biWidth;
    dib.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    dib.bottomUp = h.biHeight > 0;
    dib.stride = DibStride(dib.width, bitCount);
    if (dib.stride * static_cast<size_t>(dib.height) > kMaxBytes)
        return false;
    if (bitCount <= 8) {
        // The table gets its full size whatever the header says, so each index a pixel can hold
        // has an entry. With 8 bits and biClrUsed 16, 16 entries are copied and the other 240 stay
        // black; 0 or a count above the full size means a full table.
        const DWORD full = 1u << bitCount;
        const DWORD count = h.biClrUsed && h.biClrUsed < full ? h.biClrUsed : full;
        dib.colors.assign(full, RGBQUAD{0, 0, 0, 0});
        if (table)
            std::copy(table, table + count, dib.colors.begin());
    } else if (bitfields) {
        // With BI_BITFIELDS three DWORD masks for red, green and blue stand where the colour table
        // would be.
        std::memcpy(dib.masks, table, sizeof(dib.masks));
    } else if (bitCount == 16) {
        // The BI_RGB layout for 16 bits: five bits per channel, the top bit unused.
        dib.masks[0] = 0x7C00;
        dib.masks[1] = 0x03E0;
        dib.masks[2] = 0x001F;
    } else {
        dib.masks[0] = 0x00FF0000;
        dib.masks[1] = 0x0000FF00;
        dib.masks[2] = 0x000000FF;
    }
    // Computed from the layout, since a BI_RGB header may carry 0 here. CreateDIBSection and
    // StretchPixels both size their buffers by it.
    dib.header.biSizeImage = static_cast<DWORD>(dib.stride * static_cast<size_t>(dib.height));
    return true;
}

struct DrawDibData
{
    HPALETTE palette = nullptr;
};

std::set<DrawDibData*>& LiveDrawDibs()
{
    static std::set<DrawDibData*> live;
    return live;
}

// Only compares the pointer with the live ones and does not follow it, so a null or already closed
// handle is refused without touching freed memory.
DrawDibData* LookupDrawDib(HDRAWDIB hdd)
{
    auto* p = static_cast<DrawDibData*>(hdd);
    return LiveDrawDibs().count(p) ? p : nullptr;
}

} // namespace

AfxDibData::AfxDibData()
{
    LiveSections().insert(this);
}

AfxDibData::~AfxDibData()
{
    LiveSections().erase(this);
}

// Brings the program's direct writes into the image. Writing through the pointer leaves no notice,
// so the whole memory is compared with its snapshot on each call. The bitmap must have a dib.
void AfxDibSyncIn(AfxGdiObjectData& bitmap)
{
    AfxDibData& dib = *bitmap.dib;
    if (dib.bits != dib.synced)
        Reload(dib);
}

// Hands out the same address that CreateDIBSection gave, without bringing the memory up to date;
// drawing done since the last GdiFlush is not in it yet.
void AfxDibDescribe(const AfxGdiObjectData& bitmap, BITMAP& bm)
{
    const AfxDibData& dib = *bitmap.dib;
    bm.bmBitsPixel = dib.header.biBitCount;
    bm.bmWidthBytes = static_cast<LONG>(dib.stride);
    bm.bmBits = const_cast<BYTE*>(dib.bits.data());
}

// Checks the header, then makes zeroed memory and an image decoded from it, so both sides agree
// from the start. *ppvBits is cleared first and stays null on every failure up to the image's
// creation. The returned bitmap owns the memory, so the pointer is good only as long as the bitmap
// lives.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits, HANDLE hSection, DWORD)
{
    if (ppvBits)
        *ppvBits = nullptr;
    if (!pbmi || usage != DIB_RGB_COLORS || hSection)
        return nullptr;
    auto dib = std::make_shared<AfxDibData>();
    if (!Describe(pbmi->bmiHeader, pbmi->bmiColors, *dib))
        return nullptr;
    dib->bits.assign(dib->header.biSizeImage, 0);
    auto data = std::make_unique<AfxGdiObjectData>(Kind::Bitmap);
    data->image = QImage(dib->width, dib->height, QImage::Format_RGB32);
    if (data->image.isNull())
        return nullptr;
    dib->owner = data.get();
    data->dib = dib;
    // Zero bits need not mean black: with a colour table they show entry 0, so the first image is
    // decoded too.
    Decode(*dib, data->image);
    dib->synced = dib->bits;
    dib->syncedImage = data->image.copy();
    if (ppvBits)
        *ppvBits = dib->bits.data();
    return static_cast<HBITMAP>(AfxGdiNewObject(std::move(data)));
}

UINT GetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, RGBQUAD* prgbq)
{
    const AfxDibData* dib = SectionOfDC(hdc);
    if (!dib || !prgbq || iStart >= dib->colors.size())
        return 0;
    // Clipped to the table's end: asking for 20 entries from 250 of a 256-entry table gives 6.
    const UINT n = std::min<UINT>(cEntries, static_cast<UINT>(dib->colors.size()) - iStart);
    std::copy_n(dib->colors.begin() + iStart, n, prgbq);
    return n;
}

UINT SetDIBColorTable(HDC hdc, UINT iStart, UINT cEntries, const RGBQUAD* prgbq)
{
    AfxDibData* dib = SectionOfDC(hdc);
    if (!dib || !prgbq || iStart >= dib->colors.size())
        return 0;
    // The pixels keep their indices; only what the indices show changes.
    Flush(*dib);
    // The flush above has to come before the colours change, as it turns pending drawing into
    // indices by the old table. The reload then shows those indices in the new colours.
    const UINT n = std::min<UINT>(cEntries, static_cast<UINT>(dib->colors.size()) - iStart);
    std::copy_n(prgbq, n, dib->colors.begin() + iStart);
    Reload(*dib);
    return n;
}

BOOL GdiFlush()
{
    for (AfxDibData* dib : LiveSections())
        if (dib->owner)
            Flush(*dib);
    return TRUE;
}

HDRAWDIB DrawDibOpen()
{
    auto* p = new DrawDibData;
    LiveDrawDibs().insert(p);
    return p;
}

// The palette stays with the caller; closing does not delete it.
BOOL DrawDibClose(HDRAWDIB hdd)
{
    DrawDibData* p = LookupDrawDib(hdd);
    if (!p)
        return FALSE;
    LiveDrawDibs().erase(p);
    delete p;
    return TRUE;
}

BOOL DrawDibSetPalette(HDRAWDIB hdd, HPALETTE hpal)
{
    DrawDibData* p = LookupDrawDib(hdd);
    if (!p)
        return FALSE;
    p->palette = hpal;
    return TRUE;
}

// Selects the palette only while it is realised, then puts the DC's former one back. The result is
// RealizePalette's count, or 0 when no palette was set.
UINT DrawDibRealize(HDRAWDIB hdd, HDC hdc, BOOL fBackground)
{
    DrawDibData* p = LookupDrawDib(hdd);
    if (!p || !hdc || !p->palette)
        return 0;
    HPALETTE old = SelectPalette(hdc, p->palette, fBackground);
    const UINT n = RealizePalette(hdc);
    SelectPalette(hdc, old, TRUE);
    return n;
}

namespace {
// The DIB's pixels stretched onto the DC with the DC's stretch mode; ySrc counts from the
// bitmap's first row in memory, as Windows counts it.
BOOL StretchPixels(HDC hdc, int xDst, int yDst, int cxDst, int cyDst, const BITMAPINFOHEADER& header,
                   const RGBQUAD* colors, const void* pBits, int xSrc, int ySrc, int cxSrc, int cySrc)
{
    AfxDibData dib; // without owner: a view of the caller's pixels that GdiFlush leaves alone
    if (!Describe(header, colors, dib))
        return FALSE;
    // Copies as many bytes as the header's layout calls for, so the caller's buffer must hold
    // every row of the bitmap even when only a part is drawn.
    dib.bits.assign(static_cast<const BYTE*>(pBits), static_cast<const BYTE*>(pBits) + dib.header.biSizeImage);
    QImage image(dib.width, dib.height, QImage::Format_RGB32);
    Decode(dib, image);
    // The source size is settled first because the flip below and the target's default size both
    // use it.
    if (cxSrc < 0)
        cxSrc = dib.width;
    if (cySrc < 0)
        cySrc = dib.height;
    // StretchBlt counts rows from the top of the image. For a bottom-up bitmap 100 rows high, ySrc
    // = 0 with 30 rows means the lowest 30, so yTop = 100 - 0 - 30 = 70.
    const int yTop = dib.bottomUp ? dib.height - ySrc - cySrc : ySrc;
    HBITMAP hBitmap = AfxBitmapFromImage(image);
    HDC hMem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(hMem, hBitmap);
    const BOOL ok = StretchBlt(hdc, xDst, yDst, cxDst <= 0 ? cxSrc : cxDst, cyDst <= 0 ? cySrc : cyDst, hMem, xSrc,
                               yTop, cxSrc, cySrc, SRCCOPY);
    // The old bitmap goes back first, since a bitmap still selected into a DC must not be deleted.
    SelectObject(hMem, old);
    DeleteDC(hMem);
    DeleteObject(hBitmap);
    return ok;
}
} // namespace

// The handle is only checked for being open; its palette plays no part in the drawing. The colour
// table or masks are read from directly behind the header, so lpbi must point into a complete
// BITMAPINFO.
BOOL DrawDibDraw(HDRAWDIB hdd, HDC hdc, int xDst, int yDst, int dxDst, int dyDst, const BITMAPINFOHEADER* lpbi,
                 const void* lpBits, int xSrc, int ySrc, int dxSrc, int dySrc, UINT)
{
    if (!LookupDrawDib(hdd) || !hdc || !lpbi || !lpBits)
        return FALSE;
    return StretchPixels(hdc, xDst, yDst, dxDst, dyDst, *lpbi, reinterpret_cast<const BITMAPINFO*>(lpbi)->bmiColors,
                         lpBits, xSrc, ySrc, dxSrc, dySrc);
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int DestWidth, int DestHeight, int xSrc, int ySrc, int SrcWidth,
                  int SrcHeight, const void* lpBits, const BITMAPINFO* lpbmi, UINT iUsage, DWORD rop)
{
    // Sizes of zero or less are refused here, so the defaults that StretchPixels puts in for them
    // apply only to DrawDibDraw.
    if (!hdc || !lpBits || !lpbmi || iUsage != DIB_RGB_COLORS || rop != SRCCOPY || DestWidth <= 0 || DestHeight <= 0 ||
        SrcWidth <= 0 || SrcHeight <= 0)
        return 0;
    return StretchPixels(hdc, xDest, yDest, DestWidth, DestHeight, lpbmi->bmiHeader, lpbmi->bmiColors, lpBits, xSrc,
                         ySrc, SrcWidth, SrcHeight)
               ? SrcHeight
               : 0;
}
