#pragma once
// What stands behind the drawing library's objects. Included only by its .cpp files.

#include "afx/AfxGdiPrivate.h"
#include "gdiplus/Gdiplus.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

namespace Gdiplus {

struct ImageData
{
    ImageData() = default;
    ImageData(const ImageData&) = default;
    ImageData& operator=(const ImageData&) = default;
    // A graphics still drawing into the pixels finishes first.
    ~ImageData();

    // Kept in one of three formats: ARGB32, ARGB32_Premultiplied or RGB32; format is the
    // pixel format the picture reports.
    QImage image;
    PixelFormat format = PixelFormatUndefined;
    Status status = Ok;
    REAL dpiX = 96;
    REAL dpiY = 96;

    bool locked = false;
    QImage lockBuffer;
    Rect lockRect;
    UINT lockFlags = 0;
    PixelFormat lockFormat = PixelFormatUndefined;
};

QImage::Format GdipStorageFormat(PixelFormat format);
// The picture with every graphics drawing into it finished, for reading or changing it.
ImageData& GdipSettled(ImageData& data);
const ImageData& GdipSettled(const ImageData& data);
// The picture's pixels as premultiplied ARGB for drawing.
QImage GdipDrawableImage(const ImageData& data);
std::unique_ptr<ImageData> GdipImageFromQImage(const QImage& image, PixelFormat format);

struct GraphicsState_
{
    QTransform world;
    Unit pageUnit = UnitDisplay;
    REAL pageScale = 1;
    bool clipped = false;
    QPainterPath clip; // page coordinates (after the world and page transforms)
    SmoothingMode smoothing = SmoothingModeNone;
    InterpolationMode interpolation = InterpolationModeBilinear;
    PixelOffsetMode pixelOffset = PixelOffsetModeNone;
    CompositingMode compositing = CompositingModeSourceOver;
    CompositingQuality compositingQuality = CompositingQualityDefault;
    TextRenderingHint textHint = TextRenderingHintSystemDefault;
};

struct GraphicsData : AfxOpenPainter
{
    ~GraphicsData();
    void EndOpenPainter() override;

    HDC hdc = nullptr;
    Image* image = nullptr;
    GraphicsState_ state;
    std::vector<std::pair<GraphicsState, GraphicsState_>> saved;
    GraphicsState nextState = 1;
    mutable Status lastStatus = Ok;
    REAL dpiX = 96;
    REAL dpiY = 96;
    QSize deviceSize;
    // On a picture: the painter kept open on its pixels between calls.
    std::unique_ptr<QPainter> painter;
    QImage* paintImage = nullptr;
    // GetHDC: the context handed out and, on a picture, the bitmap selected into it.
    HDC heldDC = nullptr;
    HBITMAP heldBitmap = nullptr;
    HGDIOBJ heldOldBitmap = nullptr;

    Status SetStatus(Status status) const
    {
        lastStatus = status;
        return status;
    }
    // World to page: the world transform then the page unit and scale.
    QTransform PageTransform() const;
};

// One drawing operation on the graphics' target, through the painter kept open on it (the
// context's own on a device context): clipped, the transform of world units to the
// target's pixels (with the half-pixel shift of the pixel offset mode when vector is set),
// the quality hints set; the painter is as it was before when the operation ends.
class GdipPainter
{
public:
    GdipPainter(GraphicsData* graphics, bool vector);
    ~GdipPainter();
    GdipPainter(const GdipPainter&) = delete;
    GdipPainter& operator=(const GdipPainter&) = delete;
    bool IsActive() const { return m_painter != nullptr; }
    QPainter& operator*() { return *m_painter; }
    QPainter* operator->() { return m_painter; }
    // Page coordinates to the target's pixels.
    const QTransform& Base() const { return m_base; }

private:
    std::optional<AfxDCPainter> m_dc;
    QPainter* m_painter = nullptr;
    QTransform m_base;
};

QColor GdipQColor(const Color& color);
QColor GdipQColor(ARGB argb);
QPainterPath GdipQPath(const GraphicsPath& path);
void GdipAppendQPath(GraphicsPath& path, const QPainterPath& qpath);
QTransform GdipQTransform(const Matrix& matrix);
// The brush as Qt paints it on a painter with the given transform (hatch patterns stay on
// the device's pixel grid).
QBrush GdipQBrush(const Brush* brush, const QTransform& painterTransform);
// The pen's colour for a painter, null brush giving none.
QColor GdipBrushColor(const Brush* brush);

// Strokes the figures of the path with every feature of the pen.
void GdipStrokePath(QPainter& painter, const QPainterPath& path, const Pen& pen);
// The outline the pen paints around the path, caps and compound bands included.
QPainterPath GdipPenOutline(const QPainterPath& path, const Pen& pen);

// A font at the reference size and the factor from its units to world units.
struct GdipFontScale
{
    QFont font;
    qreal scale = 1;
};
GdipFontScale GdipQFont(const CString& family, REAL emSize, INT style, Unit unit, REAL dpi);
GdipFontScale GdipQFont(const Font& font, REAL dpi);
int GdipTextFlags(const StringFormat* format, bool bounded);

} // namespace Gdiplus
