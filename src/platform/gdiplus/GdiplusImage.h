#pragma once
// Pictures: images from files, bitmaps in memory, cached bitmaps and image attributes.

#include "gdiplus/GdiplusTypes.h"

#include <memory>

namespace Gdiplus {

typedef INT PixelFormat;
constexpr PixelFormat PixelFormatUndefined = 0;
constexpr PixelFormat PixelFormatDontCare = 0;
constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

enum ImageType
{
    ImageTypeUnknown = 0,
    ImageTypeBitmap = 1,
};

enum ImageLockMode
{
    ImageLockModeRead = 1,
    ImageLockModeWrite = 2,
    ImageLockModeUserInputBuf = 4,
};

// Rows top-down; Stride bytes from one row to the next.
struct BitmapData
{
    UINT Width = 0;
    UINT Height = 0;
    INT Stride = 0;
    INT PixelFormat = PixelFormatUndefined;
    void* Scan0 = nullptr;
    ULONG_PTR Reserved = 0;
};

struct ImageData;

class Image
{
public:
    // A picture file (PNG, JPEG, BMP, GIF ...); Status FileNotFound or UnknownImageFormat
    // when it cannot be read. Colour management is never applied.
    explicit Image(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    virtual Image* Clone() const;
    ImageType GetType() const;
    UINT GetWidth() const;
    UINT GetHeight() const;
    PixelFormat GetPixelFormat() const;
    REAL GetHorizontalResolution() const;
    REAL GetVerticalResolution() const;
    Status GetLastStatus() const;

    ImageData* Data() const { return m_data.get(); }

protected:
    Image();
    explicit Image(std::unique_ptr<ImageData> data);
    Status SetStatus(Status status) const;
    std::unique_ptr<ImageData> m_data;
};

class Bitmap : public Image
{
public:
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    // Cleared to transparent black (to black for formats without alpha).
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    // Over the caller's pixels, copied in; stride bytes a row.
    Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0);
    // A 32-bit RGB copy of a GDI bitmap.
    Bitmap(HBITMAP hbm, HPALETTE hpal);

    static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromHBITMAP(HBITMAP hbm, HPALETTE hpal);
    // A bitmap of the program's resources (afx/AfxGdi.h AfxRegisterBitmapResource), named
    // by MAKEINTRESOURCE of its id; null when there is none.
    static Bitmap* FromResource(HINSTANCE hInstance, const WCHAR* bitmapName);

    Image* Clone() const override;
    // A copy of the part in the pixel format (PixelFormatDontCare: this bitmap's format);
    // null when the part does not lie inside the bitmap.
    Bitmap* Clone(const Rect& rect, PixelFormat format) const;
    Bitmap* Clone(const RectF& rect, PixelFormat format) const;
    Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format) const;

    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    // Pixels of the rectangle in the asked format; written pixels go back on UnlockBits.
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* lockedBitmapData);
    Status UnlockBits(BitmapData* lockedBitmapData);
    Status SetResolution(REAL xdpi, REAL ydpi);
    // A GDI bitmap of the pixels over the background colour.
    Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const;

protected:
    explicit Bitmap(std::unique_ptr<ImageData> data);
};

class Graphics;

// A bitmap prepared for fast drawing on a device: drawn only at its own size, unrotated.
class CachedBitmap
{
public:
    CachedBitmap(Bitmap* bitmap, Graphics* graphics);
    ~CachedBitmap();
    CachedBitmap(const CachedBitmap&) = delete;
    CachedBitmap& operator=(const CachedBitmap&) = delete;
    Status GetLastStatus() const { return m_status; }
    ImageData* Data() const { return m_data.get(); }

private:
    std::unique_ptr<ImageData> m_data;
    Status m_status = Ok;
};

// Colour adjustments applied to pictures when they are drawn.
class ImageAttributes
{
public:
    ImageAttributes() = default;
    ImageAttributes* Clone() const { return new ImageAttributes(*this); }
    Status SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode = ColorMatrixFlagsDefault,
                          ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorMatrix(ColorAdjustType type = ColorAdjustTypeDefault);
    // Pixels whose every channel lies between low and high become transparent.
    Status SetColorKey(const Color& colorLow, const Color& colorHigh, ColorAdjustType type = ColorAdjustTypeDefault);
    Status ClearColorKey(ColorAdjustType type = ColorAdjustTypeDefault);
    Status SetWrapMode(WrapMode wrap, const Color& color = Color(), BOOL clamp = FALSE);
    Status GetLastStatus() const { return Ok; }

    bool HasColorMatrix() const { return m_hasMatrix; }
    const ColorMatrix& GetMatrix() const { return m_matrix; }
    ColorMatrixFlags GetMatrixFlags() const { return m_matrixFlags; }
    bool HasColorKey() const { return m_hasKey; }
    ARGB GetKeyLow() const { return m_keyLow; }
    ARGB GetKeyHigh() const { return m_keyHigh; }
    // The colour after the key and the matrix.
    ARGB Apply(ARGB argb) const;

private:
    ImageAttributes(const ImageAttributes&) = default;
    bool m_hasMatrix = false;
    ColorMatrix m_matrix{};
    ColorMatrixFlags m_matrixFlags = ColorMatrixFlagsDefault;
    bool m_hasKey = false;
    ARGB m_keyLow = 0;
    ARGB m_keyHigh = 0;
};

} // namespace Gdiplus
