// Decoding JPEG and PNG into 24-bit RGB, and writing PNG, over libjpeg and libpng.
#include "imaging/ImgSourcePrivate.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
// The program's INT32 is already defined; libjpeg's own would clash.
#define XMD_H
#include <jpeglib.h>
#include <png.h>

namespace {

constexpr UINT32 kMaxSide = 16384;
// A few header bytes could otherwise ask for gigabytes: 16 million pixels, 48 MiB decoded.
constexpr uint64_t kMaxPixels = 4096ull * 4096ull;

bool IsTooLarge(UINT32 uWidth, UINT32 uHeight)
{
    return uWidth == 0 || uHeight == 0 || uWidth > kMaxSide || uHeight > kMaxSide ||
           static_cast<uint64_t>(uWidth) * uHeight > kMaxPixels;
}

struct DecodeErrors
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnDecodeError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<DecodeErrors*>(cinfo->err)->jump, 1);
}

void OnDecodeMessage(j_common_ptr) {}

BYTE* DecodeJpeg(const std::vector<uint8_t>& bytes, UINT32& uWidth, UINT32& uHeight)
{
    jpeg_decompress_struct cinfo;
    DecodeErrors errors;
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnDecodeError;
    errors.base.output_message = OnDecodeMessage;
    // Volatile: the block must be freed after a long jump out of the decoder.
    BYTE* volatile pImage = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (pImage)
            GlobalFree(reinterpret_cast<HGLOBAL>(pImage));
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || IsTooLarge(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const size_t nStride = static_cast<size_t>(cinfo.output_width) * 3;
    pImage = reinterpret_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, nStride * cinfo.output_height));
    if (!pImage || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        if (pImage)
            GlobalFree(reinterpret_cast<HGLOBAL>(pImage));
        return nullptr;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pImage + nStride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    uWidth = cinfo.output_width;
    uHeight = cinfo.output_height;
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pImage;
}

BYTE* DecodePng(const std::vector<uint8_t>& bytes, UINT32& uWidth, UINT32& uHeight)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return nullptr;
    if (IsTooLarge(image.width, image.height)) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_RGB;
    const size_t nStride = static_cast<size_t>(image.width) * 3;
    auto* pImage = reinterpret_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, nStride * image.height));
    if (!pImage) {
        png_image_free(&image);
        return nullptr;
    }
    // Transparent pixels are composed over white, as a tile shows over the white map.
    const png_color white = {255, 255, 255};
    if (!png_image_finish_read(&image, &white, pImage, static_cast<png_int_32>(nStride), nullptr)) {
        png_image_free(&image);
        GlobalFree(reinterpret_cast<HGLOBAL>(pImage));
        return nullptr;
    }
    uWidth = image.width;
    uHeight = image.height;
    return pImage;
}

struct PngWriteState
{
    HISDEST hDest;
    std::jmp_buf jump;
};

void OnPngWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* pState = static_cast<PngWriteState*>(png_get_io_ptr(png));
    if (!IsWrite(pState->hDest, data, length))
        png_error(png, "write failed");
}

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
    if (!hSource || uMode != 0 || !IsReadRest(hSource, bytes) || bytes.size() < 8)
        return nullptr;
    UINT32 uWidth = 0;
    UINT32 uHeight = 0;
    BYTE* pImage = nullptr;
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        pImage = DecodeJpeg(bytes, uWidth, uHeight);
    else if (png_sig_cmp(bytes.data(), 0, 8) == 0)
        pImage = DecodePng(bytes, uWidth, uHeight);
    if (pImage) {
        if (puWidth)
            *puWidth = uWidth;
        if (puHeight)
            *puHeight = uHeight;
    }
    return pImage;
}

BOOL is6_WritePNG(HISDEST hDest, const BYTE* pImage, UINT32 uWidth, UINT32 uHeight, UINT32 uRowStride, UINT32 uBitDepth,
                  UINT32 uColorType, double fGamma, UINT32 uPaletteColors, const BYTE*, UINT32)
{
    const UINT32 uBytesPerPixel = uColorType == PNG_COLOR_TYPE_RGB ? 3 : uColorType == PNG_COLOR_TYPE_RGBA ? 4 : 0;
    if (!hDest || !pImage || uWidth == 0 || uHeight == 0 || uBitDepth != 8 || uBytesPerPixel == 0 ||
        uPaletteColors != 0 || uRowStride < uWidth * uBytesPerPixel)
        return FALSE;
    PngWriteState state{hDest, {}};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    if (!png)
        return FALSE;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(state.jump)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        hDest->failed = true;
        return FALSE;
    }
    png_set_write_fn(png, &state, OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, uWidth, uHeight, 8, static_cast<int>(uColorType), PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (fGamma > 0)
        png_set_gAMA(png, info, fGamma);
    png_write_info(png, info);
    for (UINT32 y = 0; y < uHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(pImage + static_cast<size_t>(y) * uRowStride));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return TRUE;
}
