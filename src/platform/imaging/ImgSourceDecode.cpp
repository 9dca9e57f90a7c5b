// Decoding JPEG and PNG into 24-bit RGB rows or device-independent bitmaps, and writing
// PNG, over libjpeg and libpng.
#include "imaging/ImgSourcePrivate.h"
#include "win/WinGdi.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// The program's INT32 is already defined; libjpeg's own would clash.
#define XMD_H
#include <jpeglib.h>
#include <png.h>

namespace {

// Turns JPEG or PNG bytes into either tightly packed RGB rows or a bottom-up 24-bit bitmap, and
// writes RGB or RGBA rows as PNG. Reading picks the decoder from the leading bytes and gets an
// RgbImage; bitmap mode then shrinks it to the calling thread's limit and frees the intermediate
// block. Errors in libjpeg and in PNG writing leave the library by a long jump back into the
// function that called it, which does the cleanup. Pixel blocks come from GlobalAlloc, and the one
// returned belongs to the caller.
constexpr UINT32 kMaxSide = 16384;
// A few header bytes could otherwise ask for gigabytes: 16 million pixels, 48 MiB decoded.
constexpr uint64_t kMaxPixels = 4096ull * 4096ull;
constexpr UINT32 kDefaultDIBLimit = 4096;

// Each thread starts with the default and keeps its own limit, so setting it on one thread does
// not change bitmaps read on another.
thread_local UINT32 t_uDIBMaxWidth = kDefaultDIBLimit;
thread_local UINT32 t_uDIBMaxHeight = kDefaultDIBLimit;

bool IsSideRefused(UINT32 uWidth, UINT32 uHeight)
{
    return uWidth == 0 || uHeight == 0 || uWidth > kMaxSide || uHeight > kMaxSide;
}

// The side test comes first, and the product is taken in 64 bits. A picture of 16384 x 1024 is
// exactly at the pixel cap and passes; 16384 x 1025 is refused.
bool IsTooLarge(UINT32 uWidth, UINT32 uHeight)
{
    return IsSideRefused(uWidth, uHeight) || static_cast<uint64_t>(uWidth) * uHeight > kMaxPixels;
}

// A picture decoded into RGB rows: the output of type 0, and the step before a bitmap.
struct RgbImage
{
    BYTE* pixels = nullptr; // a global block
    // The size of the decoded rows, which for a scaled JPEG is smaller than the file's own. Null
    // pixels mean that decoding failed.
    UINT32 width = 0;
    UINT32 height = 0;
};

void FreeBlock(BYTE* p)
{
    if (p)
        GlobalFree(reinterpret_cast<HGLOBAL>(p));
}

// The size that fits inside the limit with the picture's proportions (never 0).
void FitInside(UINT32 uWidth, UINT32 uHeight, UINT32 uMaxWidth, UINT32 uMaxHeight, UINT32& uFitWidth,
               UINT32& uFitHeight)
{
    if (uWidth <= uMaxWidth && uHeight <= uMaxHeight) {
        uFitWidth = uWidth;
        uFitHeight = uHeight;
        return;
    }
    // The smaller ratio governs both sides. For 8192 x 2048 in a limit of 4096 x 4096 the ratios
    // are 0.5 and 2, giving 4096 x 1024. Truncation could turn a very thin side into 0, hence the
    // minimum of 1.
    const double dScale = std::min(static_cast<double>(uMaxWidth) / uWidth, static_cast<double>(uMaxHeight) / uHeight);
    uFitWidth = std::max<UINT32>(1, static_cast<UINT32>(uWidth * dScale));
    uFitHeight = std::max<UINT32>(1, static_cast<UINT32>(uHeight * dScale));
}

struct DecodeErrors
{
    // Must stay the first member: the error handler gets only a pointer to this base and casts it
    // back to DecodeErrors to reach the jump buffer.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// libjpeg requires that error_exit does not return, since its default ends the process. The jump
// lands in the setjmp branch of DecodeJpeg, which must therefore still be running.
void OnDecodeError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->jump, 1);
}

// Replaces libjpeg's default, which prints to stderr. Data that only causes warnings is still
// decoded.
void OnDecodeMessage(j_common_ptr) {}

// uMaxWidth and uMaxHeight 0: the whole picture, within the pixel cap. Otherwise the
// decoder's own scaling (eighths) brings it as close to the limit as it can without
// passing it; the file's size comes back in the last two arguments.
RgbImage DecodeJpeg(const std::vector<uint8_t>& bytes, UINT32 uMaxWidth, UINT32 uMaxHeight, UINT32& uFileWidth,
                    UINT32& uFileHeight)
{
    jpeg_decompress_struct cinfo;
    DecodeErrors errors;
    // jpeg_std_error fills in the whole handler table, so the two replacements have to be stored
    // after it.
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnDecodeError;
    errors.base.output_message = OnDecodeMessage;
    // Volatile: the block must be freed after a long jump out of the decoder.
    BYTE* volatile pImage = nullptr;
    // Returns 0 when first called; a decoder error from any later libjpeg call comes back here
    // with 1. Only then are the decoder and whatever block was allocated by that time released.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        FreeBlock(pImage);
        return {};
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    const bool bScaled = uMaxWidth != 0 && uMaxHeight != 0;
    // The size is judged from the header alone, before any pixel memory is requested. A scaled
    // decode is held only to the side limit because its output will be smaller than the file's
    // picture.
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK ||
        (bScaled ? IsSideRefused(cinfo.image_width, cinfo.image_height)
                 : IsTooLarge(cinfo.image_width, cinfo.image_height))) {
        jpeg_destroy_decompress(&cinfo);
        return {};
    }
    uFileWidth = cinfo.image_width;
    uFileHeight = cinfo.image_height;
    // Has to follow jpeg_read_header, which sets the default output colour space. A file whose
    // colours libjpeg cannot convert to RGB ends in the error jump.
    cinfo.out_color_space = JCS_RGB;
    if (bScaled) {
        cinfo.scale_denom = 8;
        // Tries 8/8, 7/8 and so on, stopping at the first size that fits: 16000 x 12000 with a
        // limit of 4096 x 4096 stops at 2/8, giving 4000 x 3000. The loop ends at 1/8 without
        // testing it, so the result may still exceed a small limit; FitInside and MakeDIB then do
        // the rest.
        for (cinfo.scale_num = 8; cinfo.scale_num > 1; --cinfo.scale_num) {
            jpeg_calc_output_dimensions(&cinfo);
            if (cinfo.output_width <= uMaxWidth && cinfo.output_height <= uMaxHeight)
                break;
        }
    }
    jpeg_start_decompress(&cinfo);
    const size_t nStride = static_cast<size_t>(cinfo.output_width) * 3;
    // Allocated after jpeg_start_decompress, when the output size is final.
    pImage = reinterpret_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, nStride * cinfo.output_height));
    if (!pImage || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        FreeBlock(pImage);
        return {};
    }
    // jpeg_read_scanlines advances output_scanline itself, so the row address is worked out afresh
    // on each pass.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pImage + nStride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    RgbImage image{pImage, cinfo.output_width, cinfo.output_height};
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return image;
}

RgbImage DecodePng(const std::vector<uint8_t>& bytes)
{
    png_image image;
    // libpng's simplified reader expects a zeroed structure with the version set before the first
    // call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    if (IsTooLarge(image.width, image.height)) {
        png_image_free(&image);
        return {};
    }
    // Overrides the format found in the file, so that libpng converts grey, palette, 16-bit and
    // alpha pictures to 3 bytes per pixel.
    image.format = PNG_FORMAT_RGB;
    const size_t nStride = static_cast<size_t>(image.width) * 3;
    auto* pImage = reinterpret_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, nStride * image.height));
    if (!pImage) {
        png_image_free(&image);
        return {};
    }
    // Transparent pixels are composed over white, as a tile shows over the white map.
    const png_color white = {255, 255, 255};
    if (!png_image_finish_read(&image, &white, pImage, static_cast<png_int_32>(nStride), nullptr)) {
        png_image_free(&image);
        FreeBlock(pImage);
        return {};
    }
    // png_image_finish_read has already released the reader's own state, so only the pixel block
    // is left, and it passes to the caller.
    return {pImage, image.width, image.height};
}

// The bitmap of the RGB picture at the given size; each pixel is the mean of the source
// pixels it covers.
BYTE* MakeDIB(const RgbImage& rgb, UINT32 uWidth, UINT32 uHeight)
{
    // Rounds the row up to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) with the
    // low two bits cleared is 16. The zeroed allocation leaves the padding at 0.
    const size_t nRow = (static_cast<size_t>(uWidth) * 3 + 3) & ~size_t{3};
    const size_t nHeader = sizeof(BITMAPINFOHEADER);
    auto* pDIB = reinterpret_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, nHeader + nRow * uHeight));
    if (!pDIB)
        return nullptr;
    BITMAPINFOHEADER header{};
    header.biSize = static_cast<DWORD>(nHeader);
    header.biWidth = static_cast<LONG>(uWidth);
    header.biHeight = static_cast<LONG>(uHeight);
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(nRow * uHeight);
    std::memcpy(pDIB, &header, nHeader);
    BYTE* pPixels = pDIB + nHeader;
    const size_t nSourceStride = static_cast<size_t>(rgb.width) * 3;
    for (UINT32 y = 0; y < uHeight; ++y) {
        // Output row y covers source rows y0 up to but not including y1. Shrinking 10 rows to 4
        // gives 0-2, 2-5, 5-7 and 7-10, with no gap or overlap. The minimum of one row keeps the
        // divisor n above 0 even if the target were larger than the source. Columns work the same
        // way.
        const UINT32 y0 = static_cast<UINT32>(static_cast<uint64_t>(y) * rgb.height / uHeight);
        const UINT32 y1 = std::max(y0 + 1, static_cast<UINT32>(static_cast<uint64_t>(y + 1) * rgb.height / uHeight));
        // The top row of the picture goes last, because a positive biHeight means a bottom-up
        // bitmap.
        BYTE* pOut = pPixels + nRow * (uHeight - 1 - y);
        for (UINT32 x = 0; x < uWidth; ++x) {
            const UINT32 x0 = static_cast<UINT32>(static_cast<uint64_t>(x) * rgb.width / uWidth);
            const UINT32 x1 = std::max(x0 + 1, static_cast<UINT32>(static_cast<uint64_t>(x + 1) * rgb.width / uWidth));
            uint64_t sum[3] = {0, 0, 0};
            for (UINT32 sy = y0; sy < y1; ++sy) {
                const BYTE* pIn = rgb.pixels + nSourceStride * sy + static_cast<size_t>(x0) * 3;
                for (UINT32 sx = x0; sx < x1; ++sx, pIn += 3)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += pIn[c];
            }
            const uint64_t n = static_cast<uint64_t>(y1 - y0) * (x1 - x0);
            // Swaps the channels as well: the sums are in R, G, B order and the bitmap stores B,
            // G, R.
            pOut[x * 3 + 0] = static_cast<BYTE>(sum[2] / n);
            pOut[x * 3 + 1] = static_cast<BYTE>(sum[1] / n);
            pOut[x * 3 + 2] = static_cast<BYTE>(sum[0] / n);
        }
    }
    return pDIB;
}

// Needs at least 8 bytes, which is6_ReadImage checks, as the signatures are read without a length
// test. A JPEG reports its file size separately from the reduced one; a PNG is always decoded
// whole, so the pixel cap applies to it here too.
BYTE* ReadDIB(const std::vector<uint8_t>& bytes, UINT32& uFileWidth, UINT32& uFileHeight)
{
    RgbImage rgb;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
        rgb = DecodeJpeg(bytes, t_uDIBMaxWidth, t_uDIBMaxHeight, uFileWidth, uFileHeight);
    } else if (png_sig_cmp(bytes.data(), 0, 8) == 0) {
        rgb = DecodePng(bytes);
        uFileWidth = rgb.width;
        uFileHeight = rgb.height;
    }
    if (!rgb.pixels)
        return nullptr;
    UINT32 uWidth = 0;
    UINT32 uHeight = 0;
    FitInside(rgb.width, rgb.height, t_uDIBMaxWidth, t_uDIBMaxHeight, uWidth, uHeight);
    BYTE* pDIB = MakeDIB(rgb, uWidth, uHeight);
    FreeBlock(rgb.pixels);
    return pDIB;
}

struct PngWriteState
{
    HISDEST hDest;
    std::jmp_buf jump;
};

// A failed write must not return to libpng as if it had succeeded; png_error calls OnPngError,
// which jumps back into is6_WritePNG.
void OnPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* pState = static_cast<PngWriteState*>(png_get_io_ptr(png));
    if (!IsWrite(pState->hDest, data, length))
        png_error(png, "write failed");
}

// There is nothing to flush, but a null callback would make libpng use its default, which treats
// the I/O pointer as a FILE.
void OnPngFlush(png_structp) {}

void OnPngError(png_structp png, png_const_charp)
{
    auto* pState = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::longjmp(pState->jump, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

} // namespace

BYTE* is6_ReadImage(HISSRC hSource, UINT32* puWidth, UINT32* puHeight, UINT32 uMode, UINT32)
{
    std::vector<uint8_t> bytes;
    // Eight bytes is the length of the PNG signature compared below, and it covers the two bytes
    // of the JPEG test as well.
    if (!hSource || (uMode != IS_READ_RGB && uMode != IS_READ_DIB) || !IsReadRest(hSource, bytes) || bytes.size() < 8)
        return nullptr;
    UINT32 uWidth = 0;
    UINT32 uHeight = 0;
    BYTE* pImage = nullptr;
    if (uMode == IS_READ_DIB) {
        pImage = ReadDIB(bytes, uWidth, uHeight);
    } else {
        RgbImage rgb;
        if (bytes[0] == 0xFF && bytes[1] == 0xD8)
            rgb = DecodeJpeg(bytes, 0, 0, uWidth, uHeight);
        else if (png_sig_cmp(bytes.data(), 0, 8) == 0)
            rgb = DecodePng(bytes);
        pImage = rgb.pixels;
        uWidth = rgb.width;
        uHeight = rgb.height;
    }
    // The caller's sizes are written only on success and keep their old values otherwise.
    if (pImage) {
        if (puWidth)
            *puWidth = uWidth;
        if (puHeight)
            *puHeight = uHeight;
    }
    return pImage;
}

void is6_SetDIBSizeLimit(UINT32 uMaxWidth, UINT32 uMaxHeight)
{
    // A zero in either argument resets both sides, so 0 x 500 gives 4096 x 4096, not a mixed
    // limit.
    const bool bDefault = uMaxWidth == 0 || uMaxHeight == 0;
    t_uDIBMaxWidth = bDefault ? kDefaultDIBLimit : std::min(uMaxWidth, kMaxSide);
    t_uDIBMaxHeight = bDefault ? kDefaultDIBLimit : std::min(uMaxHeight, kMaxSide);
}

BYTE* is6_DIBPixelStart(const BYTE* pDIB)
{
    if (!pDIB)
        return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, pDIB, sizeof header);
    // A colour count of 0 means a full table for depths up to 8 bits. With a 40-byte header, an
    // 8-bit bitmap has 256 entries of 4 bytes and its pixels start at 1064; the 24-bit bitmaps
    // made here start at 40.
    const DWORD uColors = header.biClrUsed != 0    ? header.biClrUsed
                          : header.biBitCount <= 8 ? 1u << header.biBitCount
                                                   : 0;
    return const_cast<BYTE*>(pDIB) + header.biSize + uColors * sizeof(RGBQUAD);
}

BOOL is6_WritePNG(HISDEST hDest, const BYTE* pImage, UINT32 uWidth, UINT32 uHeight, UINT32 uRowStride, UINT32 uBitDepth,
                  UINT32 uColorType, double fGamma, UINT32 uPaletteColors, const BYTE*, UINT32)
{
    // Any other colour type gives 0 and is refused by the next test.
    const UINT32 uBytesPerPixel = uColorType == PNG_COLOR_TYPE_RGB ? 3 : uColorType == PNG_COLOR_TYPE_RGBA ? 4 : 0;
    if (!hDest || !pImage || uWidth == 0 || uHeight == 0 || uBitDepth != 8 || uBytesPerPixel == 0 ||
        uPaletteColors != 0 || uRowStride < uWidth * uBytesPerPixel)
        return FALSE;
    PngWriteState state{hDest, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    if (!png)
        return FALSE;
    png_infop info = png_create_info_struct(png);
    // Errors raised by the calls below come back here. The destination is marked as failed because
    // part of the PNG may already have been written to it.
    if (!info || setjmp(state.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        hDest->failed = true;
        return FALSE;
    }
    png_set_write_fn(png, &state, OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, uWidth, uHeight, 8, static_cast<int>(uColorType), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The gamma must be set before png_write_info, which writes the chunks that precede the
    // pixels.
    if (fGamma > 0)
        png_set_gAMA(png, info, fGamma);
    png_write_info(png, info);
    for (UINT32 y = 0; y < uHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(pImage + static_cast<size_t>(y) * uRowStride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return TRUE;
}
