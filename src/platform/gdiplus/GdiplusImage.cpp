// Pictures: images from files, bitmaps in memory, cached bitmaps and image attributes.
#include "afx/AfxGdi.h"
#include "afx/AfxGdiPrivate.h"
#include "gdiplus/GdiplusPrivate.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Gdiplus {

// Each result takes four bytes per pixel, and UnlockBits relies on that when it copies rows back.
// A 24-bit picture is held as RGB32 and an indexed one as ARGB32; ImageData's format field keeps
// the format that callers are told about.
QImage::Format GdipStorageFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat32bppPARGB:
        return QImage::Format_ARGB32_Premultiplied;
    case PixelFormat32bppRGB:
    case PixelFormat24bppRGB:
        return QImage::Format_RGB32;
    default:
        return QImage::Format_ARGB32;
    }
}

namespace {

// The in-memory layout a caller sees through LockBits or supplies as scan0, as opposed to the
// stored one. The two differ for 24 bits: three bytes per pixel here, four in storage. Indexed
// pixels have no layout here, so they come out as Format_Invalid.
QImage::Format LockFormat(PixelFormat format)
{
    switch (format) {
    case PixelFormat32bppARGB:
        return QImage::Format_ARGB32;
    case PixelFormat32bppPARGB:
        return QImage::Format_ARGB32_Premultiplied;
    case PixelFormat32bppRGB:
        return QImage::Format_RGB32;
    case PixelFormat24bppRGB:
        return QImage::Format_BGR888; // blue, green, red in memory
    default:
        return QImage::Format_Invalid;
    }
}

// Says which formats a bitmap may be created in or cloned to. It accepts 8bppIndexed, which
// LockFormat turns down, so such a bitmap can exist but must be locked in one of the other
// formats.
bool IsKnownFormat(PixelFormat format)
{
    return format == PixelFormat8bppIndexed || format == PixelFormat24bppRGB || format == PixelFormat32bppRGB ||
           format == PixelFormat32bppARGB || format == PixelFormat32bppPARGB;
}

// Always returns an object, even on failure: the reason goes in its status and the image stays
// null. A null or empty name gives InvalidParameter, a missing file or a directory FileNotFound,
// and undecodable content UnknownImageFormat.
std::unique_ptr<ImageData> LoadFile(const WCHAR* filename)
{
    auto data = std::make_unique<ImageData>();
    const QString path = filename ? QString::fromUtf16(filename) : QString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        data->status = path.isEmpty() ? InvalidParameter : FileNotFound;
        return data;
    }
    QImageReader reader(path);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        data->status = UnknownImageFormat;
        return data;
    }
    // The reported format follows the decoded pixels: palette and one-bit images count as indexed,
    // alpha gives ARGB, and opaque ones are 32-bit RGB if decoded at that depth, otherwise 24-bit.
    // JPEG is singled out because it can be decoded at 32 bits per pixel yet must be reported as
    // 24.
    PixelFormat format = PixelFormat32bppARGB;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
        image.format() == QImage::Format_MonoLSB)
        format = PixelFormat8bppIndexed;
    else if (!image.hasAlphaChannel())
        format = image.depth() == 32 && reader.format() != "jpeg" && reader.format() != "jpg" ? PixelFormat32bppRGB
                                                                                              : PixelFormat24bppRGB;
    data->format = format;
    data->image = image.convertToFormat(GdipStorageFormat(format));
    // Converts dots per metre to dots per inch: 3780 * 0.0254 is about 96. A file without a
    // resolution leaves the ImageData default alone.
    if (image.dotsPerMeterX() > 0)
        data->dpiX = static_cast<REAL>(image.dotsPerMeterX() * 0.0254);
    if (image.dotsPerMeterY() > 0)
        data->dpiY = static_cast<REAL>(image.dotsPerMeterY() * 0.0254);
    return data;
}

// The pixels are converted to RGB32, so any alpha in the GDI bitmap is dropped and the result
// reports 32bppRGB. An unknown handle or an empty bitmap yields an object with status
// InvalidParameter.
std::unique_ptr<ImageData> FromGdiBitmap(HBITMAP hbm)
{
    auto data = std::make_unique<ImageData>();
    const AfxGdiObjectData* bitmap = AfxGdiLookup(hbm, AfxGdiObjectData::Kind::Bitmap);
    if (!bitmap || bitmap->image.isNull()) {
        data->status = InvalidParameter;
        return data;
    }
    data->format = PixelFormat32bppRGB;
    data->image = bitmap->image.convertToFormat(QImage::Format_RGB32);
    return data;
}

} // namespace

// The result has the default resolution and is unlocked; a caller that wants to keep the source's
// dpi must copy it over, as Bitmap::Clone does.
std::unique_ptr<ImageData> GdipImageFromQImage(const QImage& image, PixelFormat format)
{
    auto data = std::make_unique<ImageData>();
    data->format = format;
    data->image = image.convertToFormat(GdipStorageFormat(format));
    if (data->image.isNull())
        data->status = OutOfMemory;
    return data;
}

// Runs in the destructor body because image is still alive there; members are destroyed after it.
ImageData::~ImageData()
{
    AfxPainterSettle(&image);
}

// Returns its argument so that settling and access fit in one expression. Call it before touching
// the pixels directly, as GetPixel, LockBits and the Clone methods do.
ImageData& GdipSettled(ImageData& data)
{
    AfxPainterSettle(&data.image);
    return data;
}

const ImageData& GdipSettled(const ImageData& data)
{
    AfxPainterSettle(&data.image);
    return data;
}

// Premultiplied ARGB whatever the storage format, so drawing code has one layout to deal with. The
// picture itself keeps its own format.
QImage GdipDrawableImage(const ImageData& data)
{
    return GdipSettled(data).image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// --- Image ------------------------------------------------------------------------------

Image::Image() : m_data(std::make_unique<ImageData>()) {}

Image::Image(std::unique_ptr<ImageData> data) : m_data(std::move(data)) {}

Image::Image(const WCHAR* filename, BOOL) : m_data(LoadFile(filename)) {}

Image::~Image() = default;

Image* Image::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement)
{
    return new Image(filename, useEmbeddedColorManagement);
}

// The copied ImageData brings along the lock state, and lockBuffer may point into memory owned by
// whoever locked the source. Both are cleared so the clone starts unlocked, and detach gives it
// its own pixels. The caller owns the result.
Image* Image::Clone() const
{
    auto data = std::make_unique<ImageData>(GdipSettled(*m_data));
    data->locked = false;
    data->lockBuffer = QImage();
    data->image.detach();
    return new Image(std::move(data));
}

// Records failures and passes the status through, so a method can fail in one return statement. Ok
// is not recorded: a later success leaves an earlier failure visible in GetLastStatus. It can be
// const because it writes through the m_data pointer.
Status Image::SetStatus(Status status) const
{
    if (status != Ok)
        m_data->status = status;
    return status;
}

ImageType Image::GetType() const
{
    return m_data->image.isNull() ? ImageTypeUnknown : ImageTypeBitmap;
}

UINT Image::GetWidth() const
{
    return static_cast<UINT>(std::max(0, m_data->image.width()));
}

UINT Image::GetHeight() const
{
    return static_cast<UINT>(std::max(0, m_data->image.height()));
}

PixelFormat Image::GetPixelFormat() const
{
    return m_data->format;
}

REAL Image::GetHorizontalResolution() const
{
    return m_data->dpiX;
}

REAL Image::GetVerticalResolution() const
{
    return m_data->dpiY;
}

Status Image::GetLastStatus() const
{
    return m_data->status;
}

// --- Bitmap -----------------------------------------------------------------------------

Bitmap::Bitmap(std::unique_ptr<ImageData> data) : Image(std::move(data)) {}

Bitmap::Bitmap(const WCHAR* filename, BOOL) : Image(LoadFile(filename)) {}

// A failure leaves the image null with the reason in the status. Width and height must be
// positive.
Bitmap::Bitmap(INT width, INT height, PixelFormat format)
{
    if (width <= 0 || height <= 0 || !IsKnownFormat(format)) {
        m_data->status = InvalidParameter;
        return;
    }
    m_data->format = format;
    m_data->image = QImage(width, height, GdipStorageFormat(format));
    if (m_data->image.isNull()) {
        m_data->status = OutOfMemory;
        return;
    }
    // New pixels start fully transparent where the storage has alpha, which includes indexed
    // bitmaps, and opaque black otherwise.
    m_data->image.fill(m_data->image.hasAlphaChannel() ? 0x00000000u : 0xFF000000u);
}

// Builds a blank bitmap first, so a null scan0 simply leaves that one in place. Pixels supplied in
// a format LockFormat does not know, such as indexed, set InvalidParameter.
Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) : Bitmap(width, height, format)
{
    const QImage::Format source = LockFormat(format);
    if (m_data->status != Ok || !scan0 || source == QImage::Format_Invalid) {
        if (m_data->status == Ok && scan0)
            m_data->status = InvalidParameter;
        return;
    }
    // The view does not copy scan0. For the 32-bit formats the source and storage layouts match,
    // so convertToFormat returns the same view and the caller's buffer must outlive the bitmap.
    // 24-bit pixels are converted into memory of their own.
    const QImage view(scan0, width, height, stride, source);
    m_data->image = view.convertToFormat(GdipStorageFormat(format));
}

Bitmap::Bitmap(HBITMAP hbm, HPALETTE) : Image(FromGdiBitmap(hbm)) {}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement)
{
    return new Bitmap(filename, useEmbeddedColorManagement);
}

Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal)
{
    return new Bitmap(hbm, hpal);
}

Bitmap* Bitmap::FromResource(HINSTANCE, const WCHAR* bitmapName)
{
    // Resource ids arrive as small integers cast to a pointer. Zero or a value above 0xFFFF,
    // meaning a real string pointer, gives null, so resources are found by number and not by name.
    const auto id = reinterpret_cast<ULONG_PTR>(bitmapName);
    if (id == 0 || id > 0xFFFF)
        return nullptr;
    const QImage image = AfxBitmapResourceImage(static_cast<UINT>(id));
    if (image.isNull())
        return nullptr;
    return new Bitmap(GdipImageFromQImage(image, image.hasAlphaChannel() ? PixelFormat32bppARGB : PixelFormat32bppRGB));
}

Image* Bitmap::Clone() const
{
    return Clone(0, 0, static_cast<INT>(GetWidth()), static_cast<INT>(GetHeight()), PixelFormatDontCare);
}

Bitmap* Bitmap::Clone(const Rect& rect, PixelFormat format) const
{
    return Clone(rect.X, rect.Y, rect.Width, rect.Height, format);
}

// Each value is rounded on its own, halves away from zero: X 10.5 and Width 20.4 become 11 and 20.
Bitmap* Bitmap::Clone(const RectF& rect, PixelFormat format) const
{
    return Clone(static_cast<INT>(std::lround(rect.X)), static_cast<INT>(std::lround(rect.Y)),
                 static_cast<INT>(std::lround(rect.Width)), static_cast<INT>(std::lround(rect.Height)), format);
}

Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) const
{
    const QImage& image = GdipSettled(*m_data).image;
    // A rectangle that reaches outside is refused, not trimmed: x 60 with width 50 on a picture
    // 100 wide gives null. Without this test QImage::copy would pad the missing part.
    if (image.isNull() || width <= 0 || height <= 0 || x < 0 || y < 0 || x + width > image.width() ||
        y + height > image.height())
        return nullptr;
    if (format == PixelFormatDontCare)
        format = m_data->format;
    if (!IsKnownFormat(format))
        return nullptr;
    auto data = GdipImageFromQImage(image.copy(x, y, width, height), format);
    data->dpiX = m_data->dpiX;
    data->dpiY = m_data->dpiY;
    return new Bitmap(std::move(data));
}

// The colour comes back with straight alpha even when the storage is premultiplied, since
// pixelColor undoes the multiplication.
Status Bitmap::GetPixel(INT x, INT y, Color* color) const
{
    GdipSettled(*m_data);
    if (!color || !m_data->image.valid(x, y))
        return SetStatus(InvalidParameter);
    *color = Color(m_data->image.pixelColor(x, y).rgba());
    return Ok;
}

Status Bitmap::SetPixel(INT x, INT y, const Color& color)
{
    GdipSettled(*m_data);
    if (!m_data->image.valid(x, y))
        return SetStatus(InvalidParameter);
    m_data->image.setPixelColor(x, y, GdipQColor(color));
    return Ok;
}

// Hands out a converted copy of the rectangle, not the stored pixels, so edits reach the bitmap
// when UnlockBits copies them back. One lock may be held at a time; a second gives WrongState. The
// rectangle must lie wholly inside the picture, and null means all of it.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* locked)
{
    ImageData& d = GdipSettled(*m_data);
    if (!locked || d.image.isNull())
        return SetStatus(InvalidParameter);
    if (d.locked)
        return SetStatus(WrongState);
    const Rect r = rect ? *rect : Rect(0, 0, d.image.width(), d.image.height());
    if (r.Width <= 0 || r.Height <= 0 || r.X < 0 || r.Y < 0 || r.GetRight() > d.image.width() ||
        r.GetBottom() > d.image.height())
        return SetStatus(InvalidParameter);
    const QImage::Format qformat = LockFormat(format);
    if (qformat == QImage::Format_Invalid)
        return SetStatus(NotImplemented);
    QImage part = d.image.copy(r.X, r.Y, r.Width, r.Height).convertToFormat(qformat);
    if (flags & ImageLockModeUserInputBuf) {
        // The caller's rows must hold at least a QImage row, which is padded to four bytes: three
        // 24-bit pixels need 12 bytes, not 9. This also refuses negative strides.
        if (!locked->Scan0 || locked->Stride < part.bytesPerLine())
            return SetStatus(InvalidParameter);
        // Without the read flag the caller's buffer is left as it was.
        if (flags & ImageLockModeRead)
            for (int y = 0; y < part.height(); ++y)
                std::memcpy(static_cast<BYTE*>(locked->Scan0) + static_cast<ptrdiff_t>(y) * locked->Stride,
                            part.constScanLine(y), static_cast<size_t>(part.bytesPerLine()));
        // Wraps the caller's buffer without copying, so it must stay valid until UnlockBits has
        // read it.
        d.lockBuffer = QImage(static_cast<uchar*>(locked->Scan0), part.width(), part.height(), locked->Stride, qformat);
    } else {
        d.lockBuffer = part;
        // Scan0 points into lockBuffer, so it is good until UnlockBits drops that image.
        locked->Stride = static_cast<INT>(d.lockBuffer.bytesPerLine());
        locked->Scan0 = d.lockBuffer.bits();
    }
    locked->Width = static_cast<UINT>(r.Width);
    locked->Height = static_cast<UINT>(r.Height);
    locked->PixelFormat = format;
    d.locked = true;
    d.lockRect = r;
    d.lockFlags = flags;
    d.lockFormat = format;
    return Ok;
}

// Uses the rectangle and flags remembered by LockBits; the argument is merely checked for null. A
// lock without the write flag discards any edits.
Status Bitmap::UnlockBits(BitmapData* locked)
{
    ImageData& d = *m_data;
    if (!locked || !d.locked)
        return SetStatus(WrongState);
    if (d.lockFlags & ImageLockModeWrite) {
        const QImage back = d.lockBuffer.convertToFormat(d.image.format());
        const size_t bytes = static_cast<size_t>(back.width()) * 4;
        for (int y = 0; y < back.height(); ++y)
            std::memcpy(d.image.scanLine(d.lockRect.Y + y) + static_cast<ptrdiff_t>(d.lockRect.X) * 4,
                        back.constScanLine(y), bytes);
    }
    d.lockBuffer = QImage();
    d.locked = false;
    return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi)
{
    if (xdpi <= 0 || ydpi <= 0)
        return SetStatus(InvalidParameter);
    m_data->dpiX = xdpi;
    m_data->dpiY = ydpi;
    return Ok;
}

// A GDI bitmap made here has no transparency, so the picture is painted over the background
// colour, whose own alpha is forced to opaque. Half-transparent black over white comes out
// mid-grey.
Status Bitmap::GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const
{
    GdipSettled(*m_data);
    if (!hbmReturn || m_data->image.isNull())
        return SetStatus(InvalidParameter);
    QImage flat(m_data->image.size(), QImage::Format_RGB32);
    flat.fill(GdipQColor(colorBackground.GetValue() | 0xFF000000u));
    {
        // The block ends the painter before flat is read; an image should not be used while a
        // painter is still active on it.
        QPainter p(&flat);
        p.drawImage(0, 0, m_data->image);
    }
    *hbmReturn = AfxBitmapFromImage(flat);
    return *hbmReturn ? Ok : SetStatus(OutOfMemory);
}

// --- cached bitmaps and attributes ------------------------------------------------------

CachedBitmap::CachedBitmap(Bitmap* bitmap, Graphics* graphics)
{
    if (!bitmap || !graphics || !bitmap->Data() || bitmap->Data()->image.isNull()) {
        m_status = InvalidParameter;
        return;
    }
    m_data = std::make_unique<ImageData>();
    m_data->format = PixelFormat32bppPARGB;
    m_data->image = GdipDrawableImage(*bitmap->Data());
}

CachedBitmap::~CachedBitmap() = default;

// Keeps a copy, so the caller's matrix may go away. There is one matrix for every adjust type: a
// second call replaces the first whatever type it names. Null leaves the earlier matrix in force.
Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags mode, ColorAdjustType)
{
    if (!colorMatrix)
        return InvalidParameter;
    m_matrix = *colorMatrix;
    m_matrixFlags = mode;
    m_hasMatrix = true;
    return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType)
{
    m_hasMatrix = false;
    return Ok;
}

// Both ends of the range are inclusive and compared channel by channel in Apply; the alpha of the
// two colours is ignored.
Status ImageAttributes::SetColorKey(const Color& colorLow, const Color& colorHigh, ColorAdjustType)
{
    m_keyLow = colorLow.GetValue();
    m_keyHigh = colorHigh.GetValue();
    m_hasKey = true;
    return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType)
{
    m_hasKey = false;
    return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode, const Color&, BOOL)
{
    return Ok;
}

// Maps one straight-alpha pixel. The colour key is tested first, on the original colour, so a
// keyed pixel turns transparent whatever the matrix says. With a key from (250,250,250) to
// (255,255,255), near-white disappears.
ARGB ImageAttributes::Apply(ARGB argb) const
{
    const Color c(argb);
    if (m_hasKey) {
        const Color lo(m_keyLow), hi(m_keyHigh);
        if (c.GetR() >= lo.GetR() && c.GetR() <= hi.GetR() && c.GetG() >= lo.GetG() && c.GetG() <= hi.GetG() &&
            c.GetB() >= lo.GetB() && c.GetB() <= hi.GetB())
            return 0;
    }
    if (!m_hasMatrix)
        return argb;
    // In this mode pixels with equal red, green and blue bypass the matrix, their alpha included.
    if (m_matrixFlags == ColorMatrixFlagsSkipGrays && c.GetR() == c.GetG() && c.GetG() == c.GetB())
        return argb;
    // The pixel is a row vector R, G, B, A, 1, so row 4 of the matrix holds the offsets. With an
    // identity matrix and m[4][0] set to 0.4, red 51 is 0.2, becomes 0.6 and is stored as 153.
    const REAL in[5] = {c.GetR() / 255.0f, c.GetG() / 255.0f, c.GetB() / 255.0f, c.GetA() / 255.0f, 1.0f};
    BYTE out[4];
    for (int j = 0; j < 4; ++j) {
        REAL v = 0;
        for (int i = 0; i < 5; ++i)
            v += in[i] * m_matrix.m[i][j];
        // The clamp keeps the byte from wrapping: 1.2 would give 306, which is 50 in a BYTE.
        out[j] = static_cast<BYTE>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
    }
    return Color::MakeARGB(out[3], out[0], out[1], out[2]);
}

} // namespace Gdiplus
