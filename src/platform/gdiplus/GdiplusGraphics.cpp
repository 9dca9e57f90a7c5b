// The GDI+ drawing surface over a device context or a picture.
#include "afx/AfxDC.h"
#include "afx/AfxGdiPrivate.h"
#include "gdiplus/GdiplusPrivate.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace Gdiplus {

namespace {

// Stands for "no clip" wherever a clip has to be combined with a shape.
QPainterPath Unbounded()
{
    QPainterPath p;
    // A finite square reaching 1e7 in each direction, because the path operations need a real
    // shape. GetClipBounds also reports it when no clip is set.
    p.addRect(QRectF(-1e7, -1e7, 2e7, 2e7));
    return p;
}

// Device pixels per unit. At 96 dpi a point is 96 / 72 = 1.33 pixels, a millimetre 96 / 25.4 =
// 3.78 and a document unit 96 / 300 = 0.32; units not listed count as one pixel.
qreal UnitFactor(Unit unit, qreal dpi)
{
    switch (unit) {
    case UnitPoint:
        return dpi / 72.0;
    case UnitInch:
        return dpi;
    case UnitDocument:
        return dpi / 300.0;
    case UnitMillimeter:
        return dpi / 25.4;
    default:
        return 1.0;
    }
}

QRectF QRect_(const RectF& r)
{
    return QRectF(r.X, r.Y, r.Width, r.Height);
}

RectF RectF_(const QRectF& r)
{
    return RectF(static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                 static_cast<REAL>(r.height()));
}

QPolygonF Polygon(const PointF* points, INT count)
{
    QPolygonF poly;
    poly.reserve(count);
    for (INT i = 0; i < count; ++i)
        poly << QPointF(points[i].X, points[i].Y);
    return poly;
}

QPolygonF Polygon(const Point* points, INT count)
{
    QPolygonF poly;
    poly.reserve(count);
    for (INT i = 0; i < count; ++i)
        poly << QPointF(points[i].X, points[i].Y);
    return poly;
}

QString Text(const WCHAR* string, INT length)
{
    // A negative length means the string ends at its terminating zero; otherwise exactly length
    // UTF-16 units are taken.
    return length < 0 ? QString::fromUtf16(string) : QString::fromUtf16(string, length);
}

} // namespace

// Maps world coordinates to device pixels. Qt multiplies left to right, so the world transform
// acts first and the page scale second: with inches at 96 dpi, a page scale of 1 and a world shift
// of (1, 0), the origin lands at x = 96.
QTransform GraphicsData::PageTransform() const
{
    const qreal sx = state.pageScale * UnitFactor(state.pageUnit, dpiX);
    const qreal sy = state.pageScale * UnitFactor(state.pageUnit, dpiY);
    return state.world * QTransform::fromScale(sx, sy);
}

GraphicsData::~GraphicsData()
{
    // A painter may still be open on a picture that this object does not own, so the picture has
    // to outlive it.
    EndOpenPainter();
}

void GraphicsData::EndOpenPainter()
{
    if (!painter)
        return;
    // Moving the painter into a local leaves the member null before the calls below, so a nested
    // call to this function returns at once.
    std::unique_ptr<QPainter> open = std::move(painter);
    AfxPainterClosed(paintImage, this);
    paintImage = nullptr;
    open->end();
}

namespace {

// The painter on the picture, opened when there is none.
QPainter* PicturePainter(GraphicsData* g)
{
    ImageData* d = g->image->Data();
    // A picture whose bits are locked is refused, as the holder of the lock is working on the same
    // pixels.
    if (!d || d->image.isNull() || d->locked)
        return nullptr;
    // The painter stays open between drawing calls and is reused as long as it was opened on this
    // same image.
    if (g->painter && g->paintImage == &d->image)
        return g->painter.get();
    // Qt allows one active painter at a time on an image, so this object's own painter is ended
    // and the image settled before begin.
    g->EndOpenPainter();
    AfxPainterSettle(&d->image);
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(&d->image))
        return nullptr;
    // Stored after begin has succeeded, so a failed begin leaves no painter behind. The
    // AfxPainterOpened call is matched by AfxPainterClosed in EndOpenPainter.
    g->painter = std::move(painter);
    g->paintImage = &d->image;
    AfxPainterOpened(g->paintImage, g);
    return g->painter.get();
}

} // namespace

// Sets up a painter for one drawing call with the state held in g: clip first, then hints, then
// the transform. A picture uses the painter kept in g, a device context borrows its own. An early
// return leaves m_painter unset, so callers test IsActive before drawing.
GdipPainter::GdipPainter(GraphicsData* g, bool vector)
{
    if (g->image) {
        m_painter = PicturePainter(g);
        if (!m_painter)
            return;
    } else {
        AfxDCData* dc = AfxDCLookup(g->hdc);
        if (!dc)
            return;
        m_dc.emplace(dc, true);
        if (!m_dc->IsActive())
            return;
        m_painter = &**m_dc;
        // The mapping the device context already had. It is applied after the page transform, so
        // drawing lands where the context's own output would.
        m_base = m_painter->transform();
    }
    QPainter& p = *m_painter;
    // Paired with the restore in the destructor. The painter is shared with later calls, so the
    // clip, hints and transform set below must not stay on it.
    p.save();
    const GraphicsState_& s = g->state;
    if (s.clipped) {
        // The stored clip has already been through PageTransform, so it is set under the base
        // transform alone. Intersecting keeps a clip that the device context brought along.
        p.setTransform(m_base);
        p.setClipPath(s.clip, Qt::IntersectClip);
    }
    const bool antialias = s.smoothing == SmoothingModeAntiAlias || s.smoothing == SmoothingModeHighQuality ||
                           s.smoothing == SmoothingModeAntiAlias8x8;
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::SmoothPixmapTransform, s.interpolation != InterpolationModeNearestNeighbor &&
                                                         s.interpolation != InterpolationModeLowQuality);
    p.setRenderHint(QPainter::TextAntialiasing, s.textHint != TextRenderingHintSingleBitPerPixel &&
                                                    s.textHint != TextRenderingHintSingleBitPerPixelGridFit);
    // Source copy replaces the target pixels including their alpha; source over blends onto them.
    p.setCompositionMode(s.compositing == CompositingModeSourceCopy ? QPainter::CompositionMode_Source
                                                                    : QPainter::CompositionMode_SourceOver);
    // Strokes, fills and text pass vector as true and may get the shift below. Pictures and Clear
    // pass false, because a fraction of a pixel would blur or displace a bitmap.
    QTransform t = g->PageTransform();
    // Without a pixel offset, whole coordinates are pixel centres. Just under half a pixel,
    // so that an edge through a pixel centre takes the pixel on its top and left sides.
    if (vector && s.pixelOffset != PixelOffsetModeHalf && s.pixelOffset != PixelOffsetModeHighQuality)
        t *= QTransform::fromTranslate(0.49, 0.49);
    p.setTransform(t * m_base);
}

GdipPainter::~GdipPainter()
{
    if (m_painter)
        m_painter->restore();
}

// --- construction and state ----------------------------------------------------------------

Graphics::Graphics(HDC hdc) : m_data(std::make_unique<GraphicsData>())
{
    m_data->hdc = hdc;
    AfxDCData* dc = AfxDCLookup(hdc);
    if (!dc) {
        // A constructor cannot return a status, so the failure waits in lastStatus until
        // GetLastStatus is called.
        m_data->lastStatus = InvalidParameter;
        return;
    }
    m_data->dpiX = static_cast<REAL>(dc->dpiX);
    m_data->dpiY = static_cast<REAL>(dc->dpiY);
    // Taken once here and used by the visibility queries; a later change of the device's size is
    // not picked up.
    m_data->deviceSize = AfxDCDeviceSize(dc);
}

Graphics::Graphics(CDC* pDC) : Graphics(pDC ? pDC->GetSafeHdc() : HDC(nullptr)) {}

// The picture is borrowed, not owned. Drawing goes straight into its pixels, so it has to stay
// alive while this object is in use.
Graphics::Graphics(Image* image) : m_data(std::make_unique<GraphicsData>())
{
    m_data->image = image;
    if (!image || !image->Data() || image->Data()->image.isNull()) {
        m_data->lastStatus = InvalidParameter;
        m_data->image = nullptr;
        return;
    }
    m_data->dpiX = image->GetHorizontalResolution();
    m_data->dpiY = image->GetVerticalResolution();
    m_data->deviceSize = image->Data()->image.size();
}

Graphics::~Graphics()
{
    // For a picture, this copies back what was drawn through a DC that was not released and frees
    // the DC and bitmap.
    if (m_data->heldDC)
        ReleaseHDC(m_data->heldDC);
}

// Over a device context the caller gets that same handle. Over a picture it gets a memory DC
// holding a copy of the pixels, and ReleaseHDC writes the copy back over the whole picture. One
// handle can be out at a time; a second request gives ObjectBusy and null.
HDC Graphics::GetHDC()
{
    if (m_data->heldDC) {
        m_data->SetStatus(ObjectBusy);
        return nullptr;
    }
    if (!m_data->image) {
        m_data->heldDC = m_data->hdc;
        return m_data->hdc;
    }
    // Ended before the pixels are copied, so that earlier drawing is complete in them.
    m_data->EndOpenPainter();
    ImageData& pixels = GdipSettled(*m_data->image->Data());
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP hbm = AfxBitmapFromImage(pixels.image);
    AfxDCData* dc = AfxDCLookup(hdc);
    if (!dc || !hbm) {
        // Either step may have failed alone, so whichever object was made is freed here.
        if (hbm)
            DeleteObject(hbm);
        if (hdc)
            DeleteDC(hdc);
        m_data->SetStatus(OutOfMemory);
        return nullptr;
    }
    // The memory DC takes the picture's resolution, rounded to whole dots per inch, so a
    // resolution of 95.99 becomes 96.
    dc->dpiX = static_cast<int>(std::lround(m_data->dpiX));
    dc->dpiY = static_cast<int>(std::lround(m_data->dpiY));
    m_data->heldDC = hdc;
    m_data->heldBitmap = hbm;
    // The bitmap selected before is kept so that ReleaseHDC can put it back before deleting ours.
    m_data->heldOldBitmap = SelectObject(hdc, hbm);
    return hdc;
}

void Graphics::ReleaseHDC(HDC hdc)
{
    // Accepts nothing but the handle that GetHDC gave out and that is still held.
    if (!hdc || hdc != m_data->heldDC) {
        m_data->SetStatus(InvalidParameter);
        return;
    }
    m_data->heldDC = nullptr;
    // No held bitmap means the handle was the caller's own device context: there is nothing to
    // copy back and nothing to delete.
    if (!m_data->heldBitmap)
        return;
    // The painter on the memory DC is ended before its bitmap is read, so that its drawing is
    // complete.
    if (AfxDCData* dc = AfxDCLookup(hdc))
        AfxDCEndPainter(dc);
    if (const AfxGdiObjectData* bitmap = AfxGdiLookup(m_data->heldBitmap, AfxGdiObjectData::Kind::Bitmap)) {
        // What GDI drew is opaque.
        ImageData& pixels = GdipSettled(*m_data->image->Data());
        // Going through RGB32 drops the alpha and makes the pixels opaque; the second conversion
        // restores the picture's own format.
        pixels.image = bitmap->image.convertToFormat(QImage::Format_RGB32).convertToFormat(pixels.image.format());
    }
    // GDI does not delete a bitmap that is still selected, so the old one goes back in first, then
    // the DC goes, then the bitmap.
    SelectObject(hdc, m_data->heldOldBitmap);
    DeleteDC(hdc);
    DeleteObject(m_data->heldBitmap);
    m_data->heldBitmap = nullptr;
    m_data->heldOldBitmap = nullptr;
}

Graphics* Graphics::FromHDC(HDC hdc)
{
    return new Graphics(hdc);
}

Graphics* Graphics::FromImage(Image* image)
{
    return new Graphics(image);
}

// Reading clears the status: after one failure the first call returns it and the next returns Ok.
Status Graphics::GetLastStatus() const
{
    const Status status = m_data->lastStatus;
    m_data->lastStatus = Ok;
    return status;
}

// The setters validate and store; the value takes effect when the next GdipPainter is built.
// Success returns Ok without clearing an earlier failure from lastStatus.
Status Graphics::SetSmoothingMode(SmoothingMode smoothingMode)
{
    if (smoothingMode == SmoothingModeInvalid)
        return m_data->SetStatus(InvalidParameter);
    m_data->state.smoothing = smoothingMode;
    return Ok;
}

SmoothingMode Graphics::GetSmoothingMode() const
{
    return m_data->state.smoothing;
}

Status Graphics::SetInterpolationMode(InterpolationMode interpolationMode)
{
    if (interpolationMode == InterpolationModeInvalid)
        return m_data->SetStatus(InvalidParameter);
    m_data->state.interpolation = interpolationMode;
    return Ok;
}

InterpolationMode Graphics::GetInterpolationMode() const
{
    return m_data->state.interpolation;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode pixelOffsetMode)
{
    if (pixelOffsetMode == PixelOffsetModeInvalid)
        return m_data->SetStatus(InvalidParameter);
    m_data->state.pixelOffset = pixelOffsetMode;
    return Ok;
}

PixelOffsetMode Graphics::GetPixelOffsetMode() const
{
    return m_data->state.pixelOffset;
}

Status Graphics::SetCompositingMode(CompositingMode compositingMode)
{
    m_data->state.compositing = compositingMode;
    return Ok;
}

CompositingMode Graphics::GetCompositingMode() const
{
    return m_data->state.compositing;
}

Status Graphics::SetCompositingQuality(CompositingQuality compositingQuality)
{
    if (compositingQuality == CompositingQualityInvalid)
        return m_data->SetStatus(InvalidParameter);
    m_data->state.compositingQuality = compositingQuality;
    return Ok;
}

CompositingQuality Graphics::GetCompositingQuality() const
{
    return m_data->state.compositingQuality;
}

Status Graphics::SetTextRenderingHint(TextRenderingHint newMode)
{
    m_data->state.textHint = newMode;
    return Ok;
}

TextRenderingHint Graphics::GetTextRenderingHint() const
{
    return m_data->state.textHint;
}

Status Graphics::SetPageUnit(Unit unit)
{
    // The page unit says what world units are turned into, so the world unit itself is refused.
    if (unit == UnitWorld)
        return m_data->SetStatus(InvalidParameter);
    m_data->state.pageUnit = unit;
    return Ok;
}

Unit Graphics::GetPageUnit() const
{
    return m_data->state.pageUnit;
}

Status Graphics::SetPageScale(REAL scale)
{
    // Written as a negation so that NaN is refused along with zero and negative values. A zero
    // scale would leave PageTransform without the inverse that the clip queries need.
    if (!(scale > 0))
        return m_data->SetStatus(InvalidParameter);
    m_data->state.pageScale = scale;
    return Ok;
}

REAL Graphics::GetPageScale() const
{
    return m_data->state.pageScale;
}

REAL Graphics::GetDpiX() const
{
    return m_data->dpiX;
}

REAL Graphics::GetDpiY() const
{
    return m_data->dpiY;
}

// Copies the whole state, transform, clip and modes together, under a token taken from a rising
// counter.
GraphicsState Graphics::Save()
{
    const GraphicsState token = m_data->nextState++;
    m_data->saved.emplace_back(token, m_data->state);
    return token;
}

Status Graphics::Restore(GraphicsState state)
{
    auto& saved = m_data->saved;
    auto it = std::find_if(saved.begin(), saved.end(), [state](const auto& entry) { return entry.first == state; });
    if (it == saved.end())
        return m_data->SetStatus(InvalidParameter);
    m_data->state = it->second;
    // Drops the restored entry and those saved after it. With tokens 1, 2 and 3 saved, restoring 2
    // leaves just 1, and a later restore of 3 gives InvalidParameter.
    saved.erase(it, saved.end());
    return Ok;
}

Status Graphics::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return m_data->SetStatus(InvalidParameter);
    m_data->state.world = GdipQTransform(*matrix);
    return Ok;
}

Status Graphics::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return m_data->SetStatus(InvalidParameter);
    const QTransform& t = m_data->state.world;
    // The elements go out in the order m11, m12, m21, m22, dx, dy, the same order in which the
    // translate and scale calls build theirs.
    return matrix->SetElements(static_cast<REAL>(t.m11()), static_cast<REAL>(t.m12()), static_cast<REAL>(t.m21()),
                               static_cast<REAL>(t.m22()), static_cast<REAL>(t.dx()), static_cast<REAL>(t.dy()));
}

Status Graphics::ResetTransform()
{
    m_data->state.world = QTransform();
    return Ok;
}

Status Graphics::MultiplyTransform(const Matrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return m_data->SetStatus(InvalidParameter);
    const QTransform m = GdipQTransform(*matrix);
    QTransform& w = m_data->state.world;
    // The left factor acts first. With a world scale of 2, prepending a shift of 10 moves the
    // origin to 20, while appending it moves the origin to 10.
    w = order == MatrixOrderPrepend ? m * w : w * m;
    return Ok;
}

Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    Matrix m(1, 0, 0, 1, dx, dy);
    return MultiplyTransform(&m, order);
}

Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order)
{
    Matrix m(sx, 0, 0, sy, 0, 0);
    return MultiplyTransform(&m, order);
}

Status Graphics::RotateTransform(REAL angle, MatrixOrder order)
{
    Matrix m;
    m.Rotate(angle);
    return MultiplyTransform(&m, order);
}

// --- clipping --------------------------------------------------------------------------------

namespace {

// Combines a shape with the current clip. The shape arrives already mapped to device pixels, so a
// later change of the world or page transform does not move a clip that has been set.
Status CombineClip(GraphicsData& g, const QPainterPath& shape, CombineMode mode)
{
    GraphicsState_& s = g.state;
    const QPainterPath current = s.clipped ? s.clip : Unbounded();
    QPainterPath result;
    switch (mode) {
    case CombineModeReplace:
        result = shape;
        break;
    case CombineModeIntersect:
        // Without a clip the intersection is the shape itself, which spares a path operation
        // against the huge square.
        result = s.clipped ? current.intersected(shape) : shape;
        break;
    case CombineModeUnion:
        // Joining something to an unlimited area leaves it unlimited, so the state stays
        // unclipped.
        if (!s.clipped)
            return Ok;
        result = current.united(shape);
        break;
    case CombineModeXor:
        // Exclusive or, built as the union less the common part.
        result = current.united(shape).subtracted(current.intersected(shape));
        break;
    case CombineModeExclude:
        result = current.subtracted(shape);
        break;
    case CombineModeComplement:
        // The part of the shape outside the current clip. Without a clip the current area is the
        // huge square, so an ordinary shape leaves an empty result.
        result = shape.subtracted(current);
        break;
    default:
        return g.SetStatus(InvalidParameter);
    }
    s.clip = result;
    // Kept apart from the path because an empty path is a real clip that admits nothing, unlike
    // having no clip.
    s.clipped = true;
    return Ok;
}

} // namespace

Status Graphics::SetClip(const RectF& rect, CombineMode combineMode)
{
    QPainterPath shape;
    shape.addRect(QRect_(rect));
    // The rectangle is mapped as a path, not as a rectangle, so a rotated world gives a rotated
    // clip instead of its bounding box.
    return CombineClip(*m_data, m_data->PageTransform().map(shape), combineMode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode combineMode)
{
    return SetClip(RectF(static_cast<REAL>(rect.X), static_cast<REAL>(rect.Y), static_cast<REAL>(rect.Width),
                         static_cast<REAL>(rect.Height)),
                   combineMode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode combineMode)
{
    if (!path)
        return m_data->SetStatus(InvalidParameter);
    return CombineClip(*m_data, m_data->PageTransform().map(GdipQPath(*path)), combineMode);
}

Status Graphics::ResetClip()
{
    m_data->state.clipped = false;
    m_data->state.clip = QPainterPath();
    return Ok;
}

Status Graphics::GetClipBounds(RectF* rect) const
{
    if (!rect)
        return m_data->SetStatus(InvalidParameter);
    // Bounds are taken in device pixels and then mapped back to world units. Under a rotation the
    // result is therefore a box around a box and may be larger than the clip.
    const QRectF page = (m_data->state.clipped ? m_data->state.clip : Unbounded()).boundingRect();
    *rect = RectF_(m_data->PageTransform().inverted().mapRect(page));
    return Ok;
}

Status Graphics::GetVisibleClipBounds(RectF* rect) const
{
    if (!rect)
        return m_data->SetStatus(InvalidParameter);
    // Starts from the device area, so the answer stays finite without a clip. A 200 x 100 device
    // at a scale of 2 gives 100 x 50 in world units.
    QRectF page(QPointF(0, 0), QSizeF(m_data->deviceSize));
    if (m_data->state.clipped)
        page &= m_data->state.clip.boundingRect();
    *rect = RectF_(m_data->PageTransform().inverted().mapRect(page));
    return Ok;
}

BOOL Graphics::IsClipEmpty() const
{
    // With no clip set the answer is false, since the stored path is then empty for another
    // reason.
    return m_data->state.clipped && m_data->state.clip.boundingRect().isEmpty();
}

BOOL Graphics::IsVisible(const PointF& point) const
{
    // The point is tested in device pixels, where both the device area and the stored clip are
    // expressed.
    const QPointF p = m_data->PageTransform().map(QPointF(point.X, point.Y));
    if (!QRectF(QPointF(0, 0), QSizeF(m_data->deviceSize)).contains(p))
        return FALSE;
    return !m_data->state.clipped || m_data->state.clip.contains(p);
}

BOOL Graphics::IsVisible(const RectF& rect) const
{
    QPainterPath shape;
    shape.addRect(QRect_(rect));
    const QPainterPath page = m_data->PageTransform().map(shape);
    if (!page.boundingRect().intersects(QRectF(QPointF(0, 0), QSizeF(m_data->deviceSize))))
        return FALSE;
    // Overlapping is enough: a rectangle that is partly inside the clip counts as visible.
    return !m_data->state.clipped || m_data->state.clip.intersects(page);
}

// --- drawing --------------------------------------------------------------------------------

namespace {

// The line, outline and curve calls end here with a finished path in world units; the painter's
// transform takes it to the device.
Status Stroke(GraphicsData& g, const Pen* pen, const QPainterPath& path)
{
    if (!pen)
        return g.SetStatus(InvalidParameter);
    GdipPainter p(&g, true);
    // With neither a picture nor a device context the object itself was made wrongly, hence
    // InvalidParameter. WrongState means there is a target but no painter could be had on it now.
    if (!p.IsActive())
        return g.SetStatus(g.image || g.hdc ? WrongState : InvalidParameter);
    GdipStrokePath(*p, path, *pen);
    return Ok;
}

Status Fill(GraphicsData& g, const Brush* brush, const QPainterPath& path)
{
    if (!brush)
        return g.SetStatus(InvalidParameter);
    // Refuses a brush in a failed state, such as a hatch without a pattern, before a painter is
    // set up.
    if (brush->GetLastStatus() != Ok)
        return g.SetStatus(InvalidParameter);
    GdipPainter p(&g, true);
    if (!p.IsActive())
        return g.SetStatus(WrongState);
    // The transform is read after GdipPainter has set it, because GdipQBrush inverts exactly this
    // one to keep hatch patterns at device size.
    p->fillPath(path, GdipQBrush(brush, p->transform()));
    return Ok;
}

QPainterPath OpenPath(const QPolygonF& poly)
{
    QPainterPath path;
    path.addPolygon(poly);
    return path;
}

QPainterPath ClosedPath(const QPolygonF& poly, FillMode fillMode)
{
    QPainterPath path;
    path.addPolygon(poly);
    // Adds the edge from the last point back to the first, so callers need not repeat the first
    // point.
    path.closeSubpath();
    path.setFillRule(fillMode == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    return path;
}

} // namespace

Status Graphics::Clear(const Color& color)
{
    GdipPainter p(m_data.get(), false);
    if (!p.IsActive())
        return m_data->SetStatus(WrongState);
    // The fill below is measured in device pixels, so world, page and base transforms are dropped.
    // The clip set by GdipPainter stays in force and limits what is cleared.
    p->resetTransform();
    // Writes the colour with its alpha as it is: clearing to transparent really empties the
    // pixels, where blending would change nothing.
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->fillRect(QRect(QPoint(0, 0), p->device() ? QSize(p->device()->width(), p->device()->height()) : QSize()),
                GdipQColor(color));
    return Ok;
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2)
{
    return Stroke(*m_data, pen, OpenPath(QPolygonF({QPointF(x1, y1), QPointF(x2, y2)})));
}

Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2)
{
    return DrawLine(pen, static_cast<REAL>(x1), static_cast<REAL>(y1), static_cast<REAL>(x2), static_cast<REAL>(y2));
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count)
{
    // A line needs two points. An invalid argument is refused before a painter is opened.
    if (!points || count < 2)
        return m_data->SetStatus(InvalidParameter);
    return Stroke(*m_data, pen, OpenPath(Polygon(points, count)));
}

Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return m_data->SetStatus(InvalidParameter);
    return Stroke(*m_data, pen, OpenPath(Polygon(points, count)));
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count)
{
    if (!points || count < 2)
        return m_data->SetStatus(InvalidParameter);
    // The fill rule has no effect on an outline, so either mode would do here.
    return Stroke(*m_data, pen, ClosedPath(Polygon(points, count), FillModeAlternate));
}

Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count)
{
    if (!points || count < 2)
        return m_data->SetStatus(InvalidParameter);
    return Stroke(*m_data, pen, ClosedPath(Polygon(points, count), FillModeAlternate));
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    QPainterPath path;
    path.addRect(QRectF(x, y, width, height));
    return Stroke(*m_data, pen, path);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL width, REAL height)
{
    QPainterPath path;
    path.addEllipse(QRectF(x, y, width, height));
    return Stroke(*m_data, pen, path);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    // Built through GraphicsPath so that arcs drawn here and arcs added to a path share one
    // reading of the angles; its refusal is passed on as this call's status.
    GraphicsPath path;
    const Status status = path.AddArc(x, y, width, height, startAngle, sweepAngle);
    if (status != Ok)
        return m_data->SetStatus(status);
    return Stroke(*m_data, pen, GdipQPath(path));
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
{
    QPainterPath path(QPointF(p1.X, p1.Y));
    path.cubicTo(p2.X, p2.Y, p3.X, p3.Y, p4.X, p4.Y);
    return Stroke(*m_data, pen, path);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path)
{
    if (!path)
        return m_data->SetStatus(InvalidParameter);
    return Stroke(*m_data, pen, GdipQPath(*path));
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    QPainterPath path;
    path.addRect(QRectF(x, y, width, height));
    return Fill(*m_data, brush, path);
}

Status Graphics::FillRectangle(const Brush* brush, INT x, INT y, INT width, INT height)
{
    return FillRectangle(brush, static_cast<REAL>(x), static_cast<REAL>(y), static_cast<REAL>(width),
                         static_cast<REAL>(height));
}

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL width, REAL height)
{
    QPainterPath path;
    path.addEllipse(QRectF(x, y, width, height));
    return Fill(*m_data, brush, path);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode fillMode)
{
    // An area needs three points, while DrawPolygon accepts two.
    if (!points || count < 3)
        return m_data->SetStatus(InvalidParameter);
    return Fill(*m_data, brush, ClosedPath(Polygon(points, count), fillMode));
}

Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode fillMode)
{
    if (!points || count < 3)
        return m_data->SetStatus(InvalidParameter);
    return Fill(*m_data, brush, ClosedPath(Polygon(points, count), fillMode));
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path)
{
    if (!path)
        return m_data->SetStatus(InvalidParameter);
    return Fill(*m_data, brush, GdipQPath(*path));
}

// --- pictures --------------------------------------------------------------------------------

Status Graphics::DrawImage(Image* image, REAL x, REAL y)
{
    if (!image)
        return m_data->SetStatus(InvalidParameter);
    // The picture's pixel counts serve as world units, so one source pixel covers one world unit
    // whatever resolution the picture carries.
    const REAL w = static_cast<REAL>(image->GetWidth()), h = static_cast<REAL>(image->GetHeight());
    return DrawImage(image, RectF(x, y, w, h), 0, 0, w, h, UnitPixel, nullptr);
}

Status Graphics::DrawImage(Image* image, const RectF& destRect)
{
    if (!image)
        return m_data->SetStatus(InvalidParameter);
    return DrawImage(image, destRect, 0, 0, static_cast<REAL>(image->GetWidth()), static_cast<REAL>(image->GetHeight()),
                     UnitPixel, nullptr);
}

Status Graphics::DrawImage(Image* image, const Rect& destRect)
{
    return DrawImage(image, RectF(static_cast<REAL>(destRect.X), static_cast<REAL>(destRect.Y),
                                  static_cast<REAL>(destRect.Width), static_cast<REAL>(destRect.Height)));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL width, REAL height)
{
    return DrawImage(image, RectF(x, y, width, height));
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit)
{
    // The source size doubles as the destination size, so the section is drawn without scaling of
    // its own.
    return DrawImage(image, RectF(x, y, srcwidth, srcheight), srcx, srcy, srcwidth, srcheight, srcUnit, nullptr);
}

Status Graphics::DrawImage(Image* image, const Rect& destRect, INT srcx, INT srcy, INT srcwidth, INT srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes)
{
    return DrawImage(image,
                     RectF(static_cast<REAL>(destRect.X), static_cast<REAL>(destRect.Y),
                           static_cast<REAL>(destRect.Width), static_cast<REAL>(destRect.Height)),
                     static_cast<REAL>(srcx), static_cast<REAL>(srcy), static_cast<REAL>(srcwidth),
                     static_cast<REAL>(srcheight), srcUnit, imageAttributes);
}

// The other DrawImage forms end here. The wanted section is cut to the picture, copied, recoloured
// if asked and then drawn scaled into destRect.
Status Graphics::DrawImage(Image* image, const RectF& destRect, REAL srcx, REAL srcy, REAL srcwidth, REAL srcheight,
                           Unit srcUnit, const ImageAttributes* imageAttributes)
{
    if (!image || !image->Data() || image->Data()->image.isNull() || srcwidth <= 0 || srcheight <= 0)
        return m_data->SetStatus(InvalidParameter);
    // Source rectangles are understood in pixels alone; other units are refused before anything is
    // drawn.
    if (srcUnit != UnitPixel)
        return m_data->SetStatus(NotImplemented);
    const QImage& source = GdipSettled(*image->Data()).image;
    // Only the part of the source inside the picture is drawn, into the matching part of
    // the destination.
    const QRectF src(srcx, srcy, srcwidth, srcheight);
    // For a picture 100 wide, srcx -10 and srcwidth 40 leave the columns 0 to 30.
    const QRectF inside = src & QRectF(0, 0, source.width(), source.height());
    if (inside.isEmpty())
        return Ok;
    // The scale comes from the full rectangles, not the cut ones, so the visible part keeps its
    // place. Continuing the example with a destination 80 wide at 0: sx is 2, and the part lands
    // at (0 + 10) * 2 = 20 with a width of 60.
    const qreal sx = destRect.Width / srcwidth, sy = destRect.Height / srcheight;
    const QRectF dest(destRect.X + (inside.x() - srcx) * sx, destRect.Y + (inside.y() - srcy) * sy, inside.width() * sx,
                      inside.height() * sy);
    // Rounds outward to whole pixels: 2.5 to 7.5 becomes 2 to 8, six pixels wide. The drawing call
    // then selects the exact section, starting 0.5 into the copy.
    const QRect pixels = inside.toAlignedRect();
    // copy makes separate pixels, so recolouring leaves the source alone and a picture can be
    // drawn onto itself. ARGB32 holds each pixel as a QRgb without premultiplied alpha, the form
    // the loop below passes to Apply.
    QImage part = source.copy(pixels).convertToFormat(QImage::Format_ARGB32);
    if (imageAttributes && (imageAttributes->HasColorKey() || imageAttributes->HasColorMatrix())) {
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                line[x] = imageAttributes->Apply(line[x]);
        }
    }
    GdipPainter p(m_data.get(), false);
    if (!p.IsActive())
        return m_data->SetStatus(WrongState);
    p->drawImage(dest, part, QRectF(inside.x() - pixels.x(), inside.y() - pixels.y(), inside.width(), inside.height()));
    return Ok;
}

// Just the position goes through the transform; the bitmap keeps its own size. At a page scale of
// 2, (5, 5) becomes (10, 10) and the bitmap is not enlarged.
Status Graphics::DrawCachedBitmap(CachedBitmap* cachedBitmap, INT x, INT y)
{
    if (!cachedBitmap || !cachedBitmap->Data())
        return m_data->SetStatus(InvalidParameter);
    GdipPainter p(m_data.get(), false);
    if (!p.IsActive())
        return m_data->SetStatus(WrongState);
    const QPointF at = m_data->PageTransform().map(QPointF(x, y));
    // Back to the base alone, since the point is already mapped. Rounding puts the bitmap on whole
    // pixels and avoids resampling under an unscaled base.
    p->setTransform(p.Base());
    p->drawImage(QPointF(std::round(at.x()), std::round(at.y())), cachedBitmap->Data()->image);
    return Ok;
}

// --- text ------------------------------------------------------------------------------------

namespace {

// What drawing and measuring share. Reference units are world units divided by fs.scale, the size
// at which the Qt font is made; DrawString scales the painter by the same factor to get back.
struct TextLayout
{
    GdipFontScale fs;
    QRectF layout; // reference units
    int flags = 0;
    qreal padding = 0; // reference units each side, for formats that are not typographic
};

TextLayout Layout(const Font* font, const RectF& rect, const StringFormat* format, REAL dpi)
{
    TextLayout t;
    t.fs = GdipQFont(*font, dpi);
    // A box counts as a limit when both sides are positive. Otherwise the rectangle is just an
    // origin, and the text is laid out with zero size from there.
    const bool bounded = rect.Width > 0 && rect.Height > 0;
    t.flags = GdipTextFlags(format, bounded);
    const StringFormat* f = format ? format : StringFormat::GenericDefault();
    // One sixth of the font's pixel size on each side, so a 24 pixel font gets 4 units. A null
    // format stands for the generic default.
    t.padding = f->IsTypographic() ? 0 : t.fs.font.pixelSize() / 6.0;
    const qreal s = t.fs.scale;
    // With a scale of 0.5, X = 10 is stored as 20, and the painter's scale of 0.5 brings it back
    // to 10.
    t.layout = QRectF(rect.X / s, rect.Y / s, bounded ? rect.Width / s : 0, bounded ? rect.Height / s : 0);
    return t;
}

} // namespace

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                            const StringFormat* stringFormat, const Brush* brush)
{
    if (!string || !font || !brush || font->GetLastStatus() != Ok)
        return m_data->SetStatus(InvalidParameter);
    const TextLayout t = Layout(font, layoutRect, stringFormat, m_data->dpiY);
    GdipPainter p(m_data.get(), true);
    if (!p.IsActive())
        return m_data->SetStatus(WrongState);
    // Comes before the brush is converted, so that p->transform() below includes this scale and a
    // hatch is compensated for it.
    p->scale(t.fs.scale, t.fs.scale);
    p->setFont(t.fs.font);
    // Qt draws text with the pen, so the brush is wrapped in one to colour the glyphs.
    p->setPen(QPen(GdipQBrush(brush, p->transform()), 0));
    QRectF box = t.layout;
    // Left-aligned text moves in from the left edge and right-aligned text from the right; centred
    // text needs no shift.
    if (t.flags & Qt::AlignLeft)
        box.translate(t.padding, 0);
    else if (t.flags & Qt::AlignRight)
        box.translate(-t.padding, 0);
    p->drawText(box, t.flags, Text(string, length));
    return Ok;
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin, const Brush* brush)
{
    // An empty rectangle at the origin makes Layout treat the text as unbounded.
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                            const StringFormat* stringFormat, const Brush* brush)
{
    return DrawString(string, length, font, RectF(origin.X, origin.Y, 0, 0), stringFormat, brush);
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const RectF& layoutRect,
                               const StringFormat* stringFormat, RectF* boundingBox, INT* codepointsFitted,
                               INT* linesFilled) const
{
    if (!string || !font || !boundingBox || font->GetLastStatus() != Ok)
        return m_data->SetStatus(InvalidParameter);
    // The same layout as DrawString, so measured and drawn text agree on font, flags and padding.
    const TextLayout t = Layout(font, layoutRect, stringFormat, m_data->dpiY);
    const QString text = Text(string, length);
    const QFontMetricsF metrics(t.fs.font);
    QRectF box = metrics.boundingRect(t.layout, t.flags, text);
    // An empty string has no width, not even padding; other text gets the padding added on both
    // sides.
    if (text.isEmpty())
        box.setWidth(0);
    else
        box.adjust(-t.padding, 0, t.padding, 0);
    // The box is still in reference units and is multiplied back to world units.
    const qreal s = t.fs.scale;
    *boundingBox = RectF_(QRectF(box.x() * s, box.y() * s, box.width() * s, box.height() * s));
    if (codepointsFitted)
        *codepointsFitted = static_cast<INT>(text.size());
    // Estimated from the height: a box 48 high with a line spacing of 16 gives 3. Text that is not
    // empty counts as at least one line. Both values are in reference units, so no scaling is
    // needed.
    if (linesFilled)
        *linesFilled =
            text.isEmpty() ? 0 : std::max(1, static_cast<INT>(std::lround(box.height() / metrics.lineSpacing())));
    return Ok;
}

Status Graphics::MeasureString(const WCHAR* string, INT length, const Font* font, const PointF& origin,
                               const StringFormat* stringFormat, RectF* boundingBox) const
{
    return MeasureString(string, length, font, RectF(origin.X, origin.Y, 0, 0), stringFormat, boundingBox);
}

} // namespace Gdiplus
