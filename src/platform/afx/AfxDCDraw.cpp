// Lines, shapes, fills, edges and bit-block transfers of the device context.
#include "afx/AfxGdiPrivate.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

using Kind = AfxGdiObjectData::Kind;

// Takes the corners in either order and leaves out the right and bottom edges. QRect built from
// two points counts both as inside, hence the minus one: (10, 5, 4, 9) gives columns 4 to 9 and
// rows 5 to 8, 6 x 4 pixels. Equal coordinates give an empty rectangle.
QRect NormalRect(int x1, int y1, int x2, int y2)
{
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1));
}

// Reads the pointer without a test; the callers check it for null first.
QRect NormalRect(LPCRECT r)
{
    return NormalRect(r->left, r->top, r->right, r->bottom);
}

// GDI fills a hatched brush's gaps with the background colour in OPAQUE mode.
void FillWithBrush(AfxDCPainter& p, const AfxDCData* dc, const QRect& rect, const QBrush& brush)
{
    p.Touch(rect);
    if (brush.style() == Qt::NoBrush)
        return;
    // The range test relies on Qt numbering its line patterns in one run from HorPattern to
    // DiagCrossPattern. Qt paints just the lines of such a brush, so the background has to go down
    // first.
    if (brush.style() >= Qt::HorPattern && brush.style() <= Qt::DiagCrossPattern && dc->state.bkMode == OPAQUE)
        p->fillRect(rect, AfxColorFromRef(dc->state.bkColor));
    p->fillRect(rect, brush);
}

// Maps the raster codes that combine source and target. For others, known becomes false and the
// returned mode means nothing: BitBlt then tries PatBlt, while StretchBlt fails.
QPainter::CompositionMode BltMode(DWORD dwRop, bool& known)
{
    known = true;
    switch (dwRop) {
    case SRCCOPY:
        return QPainter::CompositionMode_Source;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    // Source AND NOT target: source 0xF0 over target 0xCC gives 0xF0 & 0x33 = 0x30.
    case SRCERASE:
        return QPainter::RasterOp_SourceAndNotDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    // NOT (source OR target), which is the same as NOT source AND NOT target, the form Qt offers.
    case NOTSRCERASE:
        return QPainter::RasterOp_NotSourceAndNotDestination;
    case MERGEPAINT:
        return QPainter::RasterOp_NotSourceOrDestination;
    default:
        known = false;
        return QPainter::CompositionMode_Source;
    }
}

// The pixels of a context's surface, for reading; null when they cannot be read.
const QImage* SourceImage(AfxDCData* dc, QImage& holder)
{
    AfxDCEndPainter(dc);
    QPaintDevice* device = AfxDCDevice(dc);
    // The cast relies on the device of a memory context, or of one with a canvas, being a QImage.
    if (dc->surface == AfxDCData::Surface::Memory || dc->canvas)
        return static_cast<QImage*>(device);
    if (dc->surface == AfxDCData::Surface::Widget && dc->widget) {
        // The window's pixels live in the caller's holder, so the returned pointer is good only as
        // long as the holder is.
        holder = AfxDCWindowPixels(dc->widget);
        return &holder;
    }
    return nullptr;
}

// The source rectangle's pixels, converted across monochrome and colour as Windows does:
// monochrome to colour makes black the target's text colour and white its background
// colour; colour to monochrome makes the source's background colour white, all else black.
QImage SourcePixels(AfxDCData* src, AfxDCData* dst, int xSrc, int ySrc, int nWidth, int nHeight)
{
    // Declared outside the choice below because image may point into it until the copy is made.
    QImage holder;
    // A context copying within itself reads what its own painter has drawn so far.
    const QImage* image = src == dst && dst->surface == AfxDCData::Surface::Memory
                              ? static_cast<const QImage*>(AfxDCDevice(dst))
                              : SourceImage(src, holder);
    if (!image)
        return QImage();
    // The caller's rectangle is logical and the image is in device pixels, so the result has the
    // source's device size, which can differ from nWidth x nHeight when the source context scales.
    const QRect rect = AfxDCTransform(src->state).mapRect(QRect(xSrc, ySrc, nWidth, nHeight));
    // QImage::copy fills the parts of the rectangle that lie outside the image with zero pixels
    // instead of failing. The conversion gives one 32-bit layout for the loop below and detaches
    // the result from the surface.
    QImage part = image->copy(rect).convertToFormat(QImage::Format_RGB32);
    const bool srcMono = AfxDCIsMonochrome(src);
    const bool dstMono = AfxDCIsMonochrome(dst);
    // When both contexts are monochrome or both are colour, neither branch runs and the pixels
    // pass unchanged.
    if (srcMono && !dstMono) {
        const QRgb fore = AfxColorFromRef(dst->state.textColor).rgb();
        const QRgb back = AfxColorFromRef(dst->state.bkColor).rgb();
        // RGB32 keeps 0xFF in the top byte, so black is 0xFF000000 and must be masked before the
        // zero test; without the mask each pixel would count as white.
        for (int y = 0; y < part.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            for (int x = 0; x < part.width(); ++x)
                line[x] = (line[x] & 0x00FFFFFFu) ? back : fore;
        }
    } else if (!srcMono && dstMono) {
        AfxMakeMonochrome(part, src->state.bkColor);
    }
    return part;
}

// Null unless the application object is a QApplication, since widget styles need one.
// DrawFrameControl then fails.
QStyle* Style()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr;
}

// One ring of DrawEdge: the top and left sides in one colour, bottom and right in another.
void EdgeRing(AfxDCPainter& p, QRect& r, UINT sides, COLORREF topLeft, COLORREF bottomRight)
{
    // An earlier ring may have used up the whole rectangle.
    if (r.isEmpty())
        return;
    const QColor tl = AfxColorFromRef(topLeft);
    const QColor br = AfxColorFromRef(bottomRight);
    if (sides & BF_BOTTOM)
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
    if (sides & BF_RIGHT)
        p->fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
    // The top stops one pixel short when the right side is drawn, and the left does the same for
    // the bottom, so the shared corners keep the bottom-right colour. On a 10 x 10 ring the top
    // covers columns 0 to 8 and the right side has column 9 in full.
    if (sides & BF_TOP)
        p->fillRect(QRect(r.left(), r.top(), r.width() - ((sides & BF_RIGHT) ? 1 : 0), 1), tl);
    if (sides & BF_LEFT)
        p->fillRect(QRect(r.left(), r.top(), 1, r.height() - ((sides & BF_BOTTOM) ? 1 : 0)), tl);
    // Shrinks the caller's rectangle on the drawn sides only, so that the next ring or the middle
    // fill starts just inside this one.
    r.adjust((sides & BF_LEFT) ? 1 : 0, (sides & BF_TOP) ? 1 : 0, (sides & BF_RIGHT) ? -1 : 0,
             (sides & BF_BOTTOM) ? -1 : 0);
}

// The "disabled" look of a picture: its dark pixels embossed in highlight and shadow.
QImage DisabledImage(const QImage& source)
{
    QImage out(source.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    const QRgb hilite = AfxColorFromRef(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb();
    const QRgb shadow = AfxColorFromRef(GetSysColor(COLOR_BTNSHADOW)).rgb();
    // Gives each pixel an alpha value to test, whatever format the picture came in; a picture
    // without alpha counts as opaque.
    const QImage src = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = src.pixel(x, y);
            // Pixels that are mostly transparent or light grey and brighter leave no mark, so a
            // light background drops out of the result.
            if (qAlpha(px) < 128 || qGray(px) >= 192)
                continue;
            // The highlight lies one pixel down and to the right; at the last column or row it
            // would fall outside the image and is dropped.
            if (x + 1 < out.width() && y + 1 < out.height())
                out.setPixel(x + 1, y + 1, hilite);
        }
    // The shadow goes over the highlight, which therefore shows only where the pixel itself is not
    // dark. A lone dark pixel at (3, 3) gives shadow at (3, 3) and highlight at (4, 4).
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x) {
            const QRgb px = src.pixel(x, y);
            if (qAlpha(px) >= 128 && qGray(px) < 192)
                out.setPixel(x, y, shadow);
        }
    return out;
}

// Copies the points as they are, in logical units. The callers check the pointer and the count
// before they call.
QPolygon ToPolygon(const POINT* lpPoints, int nCount)
{
    QPolygon polygon;
    polygon.reserve(nCount);
    for (int i = 0; i < nCount; ++i)
        polygon << QPoint(lpPoints[i].x, lpPoints[i].y);
    return polygon;
}

// A filled shape inside bounds: outlined with the pen, filled with the brush, in the mixing
// mode.
template <typename Draw>
BOOL DrawShape(HDC hDC, const QRectF& bounds, Draw draw)
{
    // Only an unknown handle gives FALSE. With no active painter, or when ApplyRop2 refuses,
    // nothing is drawn and the result is still TRUE.
    AfxDCData* dc = AfxDCLookup(hDC);
    if (!dc)
        return FALSE;
    AfxDCPainter p(dc);
    const QPen pen = AfxDCPen(dc);
    // The pen width goes along because the outline reaches beyond the bounds of the shape.
    p.Touch(bounds, pen.widthF());
    if (p.IsActive() && p.ApplyRop2()) {
        p->setPen(pen);
        p->setBrush(AfxDCBrush(dc));
        draw(*p);
    }
    return TRUE;
}

} // namespace

// Draws nothing: it stores the logical point from which the next LineTo starts and hands back the
// one before.
CPoint CDC::MoveTo(int x, int y)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return CPoint();
    const QPoint old = dc->state.position;
    dc->state.position = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

CPoint CDC::GetCurrentPosition() const
{
    const AfxDCData* dc = AfxDCLookup(m_hDC);
    return dc ? CPoint(dc->state.position.x(), dc->state.position.y()) : CPoint();
}

BOOL CDC::LineTo(int x, int y)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return FALSE;
    const QPoint from = dc->state.position;
    // The position moves before the painter is asked for, so a chain of LineTo calls keeps its
    // points even when a segment cannot be drawn.
    dc->state.position = QPoint(x, y);
    AfxDCPainter p(dc);
    const QPen pen = AfxDCPen(dc);
    p.Touch(QRectF(from, QPoint(x, y)), pen.widthF());
    if (p.IsActive() && p.ApplyRop2()) {
        p->setPen(pen);
        p->drawLine(from, QPoint(x, y));
    }
    return TRUE;
}

BOOL CDC::Arc(LPCRECT lpRect, POINT ptStart, POINT ptEnd)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect)
        return FALSE;
    // NormalRect already leaves out the right and bottom edges; the further pixel comes off
    // because Qt's outline of a QRect ends one pixel past its last column and row. For (0, 0, 10,
    // 10) the QRect is 9 wide and the outline covers pixels 0 to 9.
    const QRect r = NormalRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom).adjusted(0, 0, -1, -1);
    const QPointF c = QRectF(r).center();
    // Screen y grows downwards: an angle up from the x axis takes the negative y step.
    const double dStart = std::atan2(c.y() - ptStart.y, ptStart.x - c.x()) * 180.0 / M_PI;
    // Only the direction from the centre counts, so the two points need not lie on the ellipse.
    const double dEnd = std::atan2(c.y() - ptEnd.y, ptEnd.x - c.x()) * 180.0 / M_PI;
    double dSpan = dEnd - dStart;
    // Brings the span into the range above 0 up to 360, as a positive span runs counter-clockwise
    // in Qt. From 90 to 0 degrees the difference is -90 and becomes 270; equal angles give 0 and
    // become 360, the whole ellipse.
    while (dSpan <= 0.0)
        dSpan += 360.0;
    AfxDCPainter p(dc);
    const QPen pen = AfxDCPen(dc);
    p.Touch(QRectF(r), pen.widthF());
    if (p.IsActive() && p.ApplyRop2()) {
        p->setPen(pen);
        // Keeps drawEllipse below to the outline, without a fill.
        p->setBrush(Qt::NoBrush);
        if (dSpan >= 360.0)
            p->drawEllipse(r);
        else
            p->drawArc(r, static_cast<int>(std::lround(dStart * 16.0)), static_cast<int>(std::lround(dSpan * 16.0)));
    }
    return TRUE;
}

// Neither reads nor moves the current position, and leaves the line open and unfilled.
BOOL CDC::Polyline(const POINT* lpPoints, int nCount)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpPoints || nCount < 2)
        return FALSE;
    const QPolygon polyline = ToPolygon(lpPoints, nCount);
    AfxDCPainter p(dc);
    const QPen pen = AfxDCPen(dc);
    p.Touch(polyline.boundingRect(), pen.widthF());
    if (p.IsActive() && p.ApplyRop2()) {
        p->setPen(pen);
        p->drawPolyline(polyline);
    }
    return TRUE;
}

BOOL CDC::Polygon(const POINT* lpPoints, int nCount)
{
    // Must come before ToPolygon, which reads the points; the handle is checked later, in
    // DrawShape.
    if (!lpPoints || nCount < 2)
        return FALSE;
    const QPolygon polygon = ToPolygon(lpPoints, nCount);
    // Qt joins the last point to the first. With the odd-even rule, areas that the outline
    // encloses twice stay unfilled.
    return DrawShape(m_hDC, polygon.boundingRect(), [&](QPainter& p) { p.drawPolygon(polygon, Qt::OddEvenFill); });
}

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect || !pBrush)
        return;
    const QBrush brush = AfxQBrush(AfxGdiLookup(pBrush->m_hObject, Kind::Brush));
    AfxDCPainter p(dc);
    if (p.IsActive())
        FillWithBrush(p, dc, NormalRect(lpRect), brush);
}

// Draws a frame one logical unit thick inside the rectangle, with the brush alone; the context's
// pen plays no part. In a rectangle one unit high the top and bottom strips fall on the same row.
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect || !pBrush)
        return;
    const QRect r = NormalRect(lpRect);
    if (r.isEmpty())
        return;
    const QBrush brush = AfxQBrush(AfxGdiLookup(pBrush->m_hObject, Kind::Brush));
    AfxDCPainter p(dc);
    if (!p.IsActive())
        return;
    p.Touch(r);
    p->fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
    p->fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
}

void CDC::InvertRect(LPCRECT lpRect)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect)
        return;
    AfxDCPainter p(dc);
    if (!p.IsActive())
        return;
    p.Touch(NormalRect(lpRect));
    // NotDestination ignores the source colour, so the black below is just a carrier. Inverting
    // the same area again restores it.
    p.SetCompositionMode(QPainter::RasterOp_NotDestination);
    p->fillRect(NormalRect(lpRect), Qt::black);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // A null rectangle is ignored. Sides given in reverse become negative extents, which the other
    // form puts in order.
    if (lpRect)
        FillSolidRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clr);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return;
    // As MFC's, the colour stays the context's background colour.
    dc->state.bkColor = clr & 0x00FFFFFFu;
    AfxDCPainter p(dc);
    if (!p.IsActive())
        return;
    // Negative extents reach to the left or upwards: x 10 with cx -4 fills columns 6 to 9. With cx
    // or cy 0 nothing is painted, yet the background colour has already changed.
    p.Touch(NormalRect(x, y, x + cx, y + cy));
    p->fillRect(NormalRect(x, y, x + cx, y + cy), AfxColorFromRef(clr));
}

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    if (lpRect)
        Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, clrTopLeft,
                   clrBottomRight);
}

// The right and bottom strips run full length, so the shared corners take clrBottomRight: with cx
// 10 and cy 6 at the origin, the top covers columns 0 to 8, the left rows 0 to 4, the right column
// 9 and the bottom row 5. Through FillSolidRect, clrBottomRight is left as the context's
// background colour.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, clrBottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, clrBottomRight);
}

void CDC::DrawFocusRect(LPCRECT lpRect)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect)
        return;
    const QRect r = NormalRect(lpRect);
    if (r.isEmpty())
        return;
    QPolygon dots;
    auto add = [&](int x, int y) {
        // Every other pixel is picked by its own coordinates, not by its distance from the corner,
        // so the same rectangle yields the same dots each time, which removal by a second call
        // depends on.
        if (((x + y) & 1) == 0)
            dots << QPoint(x, y);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        add(x, r.top());
        // In a rectangle one row high the top and bottom are the same pixels; adding them twice
        // would invert them twice and leave nothing to see.
        if (r.bottom() != r.top())
            add(x, r.bottom());
    }
    // The corners belong to the rows above and are skipped here for the same reason, that no dot
    // may be added twice.
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        add(r.left(), y);
        if (r.right() != r.left())
            add(r.right(), y);
    }
    AfxDCPainter p(dc);
    if (!p.IsActive())
        return;
    p.Touch(r);
    p.SetCompositionMode(QPainter::RasterOp_NotDestination);
    // Width 0 is Qt's cosmetic pen, one device pixel wide whatever the mapping mode scales to.
    p->setPen(QPen(Qt::black, 0));
    p->drawPoints(dots);
}

BOOL CDC::Rectangle(int x1, int y1, int x2, int y2)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return FALSE;
    const QRect r = NormalRect(x1, y1, x2, y2);
    AfxDCPainter p(dc);
    const QPen pen = AfxDCPen(dc);
    p.Touch(r, pen.widthF());
    // ApplyRop2 runs before the fill and the outline, so both are under the mixing mode. An empty
    // rectangle draws nothing and still counts as success.
    if (!p.IsActive() || !p.ApplyRop2() || r.isEmpty())
        return TRUE;
    const QBrush brush = AfxDCBrush(dc);
    if (pen.style() == Qt::NoPen) {
        // Without a pen the filled area is one pixel smaller on the right and bottom.
        FillWithBrush(p, dc, r.adjusted(0, 0, -1, -1), brush);
        return TRUE;
    }
    FillWithBrush(p, dc, r, brush);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    // Qt centres a wide stroke on its path, so the path moves in by half the pen to keep the
    // stroke inside the rectangle. With a pen of 4 on (0, 0, 20, 20) the path runs from 2 to 17
    // and the stroke from 0 to 19.
    const int inset = pen.width() > 1 ? pen.width() / 2 : 0;
    p->drawRect(r.adjusted(inset, inset, -1 - inset, -1 - inset));
    return TRUE;
}

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    const QRect r = NormalRect(x1, y1, x2, y2).adjusted(0, 0, -1, -1);
    // x3 and y3 are the full width and height of the corner ellipse, while Qt wants radii.
    // Dividing by 2.0 keeps the half of an odd size: 5 gives 2.5.
    return DrawShape(m_hDC, r, [&](QPainter& p) { p.drawRoundedRect(r, x3 / 2.0, y3 / 2.0); });
}

BOOL CDC::Ellipse(int x1, int y1, int x2, int y2)
{
    // One pixel less than NormalRect on the right and bottom, for the same reason as in Arc: Qt's
    // outline ends one pixel past the QRect.
    const QRect r = NormalRect(x1, y1, x2, y2).adjusted(0, 0, -1, -1);
    return DrawShape(m_hDC, r, [&](QPainter& p) { p.drawEllipse(r); });
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    const AfxGdiObjectData* rgn = pRgn ? AfxGdiLookup(pRgn->m_hObject, Kind::Region) : nullptr;
    if (!dc || !rgn || !pBrush)
        return FALSE;
    const QBrush brush = AfxQBrush(AfxGdiLookup(pBrush->m_hObject, Kind::Brush));
    AfxDCPainter p(dc);
    p.TouchDevice(QRect());
    // A QRegion iterates over rectangles that do not overlap, so each part of the region is
    // painted once.
    if (p.IsActive())
        for (const QRect& r : rgn->region)
            FillWithBrush(p, dc, r, brush);
    return TRUE;
}

BOOL CDC::FrameRgn(CRgn* pRgn, CBrush* pBrush, int nWidth, int nHeight)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    const AfxGdiObjectData* rgn = pRgn ? AfxGdiLookup(pRgn->m_hObject, Kind::Region) : nullptr;
    if (!dc || !rgn || !pBrush)
        return FALSE;
    // A pixel is inner when it stays in the region after each of the four shifts; the rest is the
    // frame. For columns 0 to 9 and nWidth 2 the shifts leave columns 2 to 7, so each side is 2
    // wide. If a plain rectangle is at most twice nWidth wide, nothing is inner and the whole of
    // it is painted.
    QRegion inner = rgn->region;
    inner &= rgn->region.translated(nWidth, 0);
    inner &= rgn->region.translated(-nWidth, 0);
    inner &= rgn->region.translated(0, nHeight);
    inner &= rgn->region.translated(0, -nHeight);
    const QRegion frame = rgn->region.subtracted(inner);
    const QBrush brush = AfxQBrush(AfxGdiLookup(pBrush->m_hObject, Kind::Brush));
    AfxDCPainter p(dc);
    p.Touch(frame.boundingRect());
    if (p.IsActive())
        for (const QRect& r : frame)
            p->fillRect(r, brush);
    return TRUE;
}

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc || !lpRect)
        return FALSE;
    QRect r = NormalRect(lpRect);
    const UINT sides = nFlags & BF_RECT;
    COLORREF outerTL, outerBR, innerTL, innerBR;
    // BF_MONO wins over BF_FLAT when both are set. Under either, one colour serves all sides of a
    // ring, so raised and sunken look alike.
    if (nFlags & BF_MONO) {
        outerTL = outerBR = GetSysColor(COLOR_WINDOWFRAME);
        innerTL = innerBR = GetSysColor(COLOR_WINDOW);
    } else if (nFlags & BF_FLAT) {
        outerTL = outerBR = GetSysColor(COLOR_BTNSHADOW);
        innerTL = innerBR = GetSysColor(COLOR_BTNFACE);
    } else {
        // Only the raised bits are tested, so an edge without them is coloured as sunken. The
        // colours of a ring that nEdge does not ask for are worked out but not drawn.
        outerTL = (nEdge & BDR_RAISEDOUTER) ? GetSysColor(COLOR_3DLIGHT) : GetSysColor(COLOR_BTNSHADOW);
        outerBR = (nEdge & BDR_RAISEDOUTER) ? GetSysColor(COLOR_3DDKSHADOW) : GetSysColor(COLOR_BTNHIGHLIGHT);
        innerTL = (nEdge & BDR_RAISEDINNER) ? GetSysColor(COLOR_BTNHIGHLIGHT) : GetSysColor(COLOR_3DDKSHADOW);
        innerBR = (nEdge & BDR_RAISEDINNER) ? GetSysColor(COLOR_BTNSHADOW) : GetSysColor(COLOR_3DLIGHT);
    }
    {
        AfxDCPainter p(dc);
        p.Touch(r);
        if (p.IsActive()) {
            // EdgeRing shrinks this copy with each ring, so the middle fill covers just what is
            // left: 20 x 20 with both rings on all sides leaves 16 x 16.
            QRect ring = r;
            if (nEdge & BDR_OUTER)
                EdgeRing(p, ring, sides, outerTL, outerBR);
            if (nEdge & BDR_INNER)
                EdgeRing(p, ring, sides, innerTL, innerBR);
            if ((nFlags & BF_MIDDLE) && !ring.isEmpty())
                p->fillRect(ring, AfxColorFromRef(GetSysColor((nFlags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE)));
        }
    }
    // Depends on the flags alone, so the caller's layout comes out the same even when nothing
    // could be painted. With both rings and all sides, (0, 0, 100, 20) becomes (2, 2, 98, 18); a
    // side that is not drawn stays where it is.
    if (nFlags & BF_ADJUST) {
        const int outer = (nEdge & BDR_OUTER) ? 1 : 0;
        const int inner = (nEdge & BDR_INNER) ? 1 : 0;
        const int d = outer + inner;
        if (sides & BF_LEFT)
            lpRect->left += d;
        if (sides & BF_TOP)
            lpRect->top += d;
        if (sides & BF_RIGHT)
            lpRect->right -= d;
        if (sides & BF_BOTTOM)
            lpRect->bottom -= d;
    }
    return TRUE;
}

BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    QStyle* style = Style();
    if (!dc || !lpRect || !style)
        return FALSE;
    QStyleOptionButton option;
    option.rect = NormalRect(lpRect);
    option.palette = QApplication::palette();
    option.state = (nState & DFCS_INACTIVE) ? QStyle::State_None : QStyle::State_Enabled;
    if (nState & DFCS_PUSHED)
        option.state |= QStyle::State_Sunken;
    else
        option.state |= QStyle::State_Raised;
    if (nState & DFCS_HOT)
        option.state |= QStyle::State_MouseOver;
    option.state |= (nState & DFCS_CHECKED) ? QStyle::State_On : QStyle::State_Off;
    QStyle::PrimitiveElement element;
    bool arrowOnButton = false;
    // Push is tested before radio, and a button with neither flag is a check box.
    if (nType == DFC_BUTTON) {
        if (nState & DFCS_BUTTONPUSH)
            element = QStyle::PE_PanelButtonCommand;
        else if (nState & DFCS_BUTTONRADIO)
            element = QStyle::PE_IndicatorRadioButton;
        else
            element = QStyle::PE_IndicatorCheckBox;
    } else if (nType == DFC_SCROLL) {
        arrowOnButton = true;
        // The mask keeps the low bits that tell the kind of arrow, so state flags such as
        // DFCS_PUSHED do not upset the comparison. Kinds not listed get the down arrow.
        switch (nState & 0x1F) {
        case DFCS_SCROLLUP:
            element = QStyle::PE_IndicatorArrowUp;
            break;
        case DFCS_SCROLLLEFT:
            element = QStyle::PE_IndicatorArrowLeft;
            break;
        case DFCS_SCROLLRIGHT:
            element = QStyle::PE_IndicatorArrowRight;
            break;
        default:
            element = QStyle::PE_IndicatorArrowDown;
            break;
        }
    } else {
        // Other control types fail before anything is drawn or the rectangle is changed.
        return FALSE;
    }
    {
        AfxDCPainter p(dc);
        p.Touch(option.rect);
        if (p.IsActive()) {
            // The style draws with a painter as it comes from its start.
            p->save();
            p->setPen(dc->freshPen);
            p->setBrush(dc->freshBrush);
            // The button panel goes first, as the arrow is drawn on top of it with the same option
            // and so the same pressed or disabled state.
            if (arrowOnButton)
                style->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &*p);
            style->drawPrimitive(element, &option, &*p);
            p->restore();
        }
    }
    // Push buttons alone shrink the caller's rectangle, by the system edge size on each side, to
    // leave the area for the label.
    if ((nState & DFCS_ADJUSTRECT) && (nState & DFCS_BUTTONPUSH))
        InflateRect(lpRect, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
    return TRUE;
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon)
{
    return DrawIconEx(m_hDC, x, y, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT, HBRUSH hbrFlickerFreeDraw,
                UINT)
{
    AfxDCData* dc = AfxDCLookup(hdc);
    const AfxIconData* icon = AfxIconLookup(hIcon);
    if (!dc || !icon)
        return FALSE;
    // Each extent falls back on its own: cxWidth 16 with cyWidth 0 on a 32 x 32 icon gives 16 x
    // 32.
    const QSize size(cxWidth > 0 ? cxWidth : icon->image.width(), cyWidth > 0 ? cyWidth : icon->image.height());
    // The stored image is used as it is when the size fits. Otherwise QIcon supplies one, which
    // may be smaller than asked for; drawing into the target rectangle below stretches it to the
    // full size.
    const QImage image = size == icon->image.size() ? icon->image : icon->icon.pixmap(size).toImage();
    AfxDCPainter p(dc);
    if (!p.IsActive())
        return TRUE;
    const QRect target(QPoint(xLeft, yTop), size);
    p.Touch(target);
    // Must come before the image, whose transparent pixels let this background show through.
    if (hbrFlickerFreeDraw)
        p->fillRect(target, AfxQBrush(AfxGdiLookup(hbrFlickerFreeDraw, Kind::Brush)));
    p->drawImage(target, image);
    return TRUE;
}

BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags, CBrush*)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    const AfxIconData* icon = AfxIconLookup(hIcon);
    if (!dc || !icon)
        return FALSE;
    // Both extents must be positive to count; otherwise the icon's own size is used for both.
    const QSize target = size.cx > 0 && size.cy > 0 ? QSize(size.cx, size.cy) : icon->image.size();
    QImage image = target == icon->image.size() ? icon->image : icon->icon.pixmap(target).toImage();
    if (nFlags & DSS_DISABLED)
        image = DisabledImage(image);
    AfxDCPainter p(dc);
    // Uses the size of the image at hand, not the target, because QIcon may return a smaller one
    // and the drawing below does not stretch it.
    p.Touch(QRect(QPoint(pt.x, pt.y), image.size()));
    if (p.IsActive())
        p->drawImage(QPoint(pt.x, pt.y), image);
    return TRUE;
}

BOOL CDC::DrawState(CPoint pt, CSize size, HBITMAP hBitmap, UINT nFlags, CBrush*)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    const AfxGdiObjectData* bitmap = AfxGdiLookup(hBitmap, Kind::Bitmap);
    if (!dc || !bitmap)
        return FALSE;
    QImage image = bitmap->image;
    // The size crops from the top left corner and does not scale. An extent larger than the bitmap
    // is padded with zero pixels.
    if (size.cx > 0 && size.cy > 0)
        image = image.copy(0, 0, size.cx, size.cy);
    // DisabledImage builds a new picture, so the bitmap object itself keeps its pixels.
    if (nFlags & DSS_DISABLED)
        image = DisabledImage(image);
    AfxDCPainter p(dc);
    p.Touch(QRect(QPoint(pt.x, pt.y), image.size()));
    if (p.IsActive())
        p->drawImage(QPoint(pt.x, pt.y), image);
    return TRUE;
}

BOOL CDC::DrawState(CPoint pt, CSize size, CBitmap* pBitmap, UINT nFlags, CBrush* pBrush)
{
    return pBitmap ? DrawState(pt, size, static_cast<HBITMAP>(pBitmap->m_hObject), nFlags, pBrush) : FALSE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF crColor)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return CLR_INVALID;
    // The clip test and the drawing both work in device units, so one device pixel is set even
    // where a logical unit covers several.
    const QPoint device = AfxDCTransform(dc->state).map(QPoint(x, y));
    if (!AfxDCClipRegion(dc).contains(device))
        return CLR_INVALID;
    {
        AfxDCPainter p(dc, false);
        if (!p.IsActive())
            return CLR_INVALID;
        p.TouchDevice(QRect(device, QSize(1, 1)));
        p->fillRect(QRect(device, QSize(1, 1)), AfxColorFromRef(crColor));
    }
    // A monochrome surface cannot hold any colour given, so the one actually stored is read back.
    // The block above has ended the painter by then.
    if (AfxDCIsMonochrome(dc))
        return GetPixel(x, y);
    // Dropping the top byte also keeps a success from looking like CLR_INVALID, which has all bits
    // set; SetPixelV relies on this.
    return crColor & 0x00FFFFFFu;
}

BOOL CDC::SetPixelV(int x, int y, COLORREF crColor)
{
    return SetPixel(x, y, crColor) != CLR_INVALID;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return CLR_INVALID;
    const QPoint device = AfxDCTransform(dc->state).map(QPoint(x, y));
    if (!AfxDCClipRegion(dc).contains(device))
        return CLR_INVALID;
    const QImage* image = nullptr;
    if (dc->surface == AfxDCData::Surface::Memory || dc->canvas || dc->openCanvas)
        image = static_cast<const QImage*>(AfxDCDevice(dc));
    // The clip region may reach beyond the image, and reading a pixel outside it is not valid in
    // Qt.
    if (!image || !image->rect().contains(device))
        return CLR_INVALID;
    return AfxColorToRef(QColor(image->pixel(device)));
}

BOOL CDC::BitBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, DWORD dwRop)
{
    AfxDCData* dst = AfxDCLookup(m_hDC);
    if (!dst)
        return FALSE;
    bool known = false;
    const QPainter::CompositionMode mode = BltMode(dwRop, known);
    // Codes without a source, such as PATCOPY, go to PatBlt. This stands before the source is
    // looked up because pSrcDC may be null for them.
    if (!known)
        return PatBlt(x, y, nWidth, nHeight, dwRop);
    AfxDCData* src = pSrcDC ? AfxDCLookup(pSrcDC->m_hDC) : nullptr;
    if (!src)
        return FALSE;
    // Fetched before the painter below is opened, since SourceImage ends the painter of the source
    // context, which may be this one. The pixels are a copy, so overlapping areas of one context
    // do not disturb each other.
    const QImage pixels = SourcePixels(src, dst, xSrc, ySrc, nWidth, nHeight);
    if (pixels.isNull())
        return FALSE;
    AfxDCPainter p(dst);
    if (!p.IsActive())
        return FALSE;
    p.Touch(NormalRect(x, y, x + nWidth, y + nHeight));
    p.SetCompositionMode(mode);
    // Drawn into a rectangle, not at a point: if the source context scales 10 units to 20 pixels,
    // the 20 are fitted into nWidth here.
    p->drawImage(NormalRect(x, y, x + nWidth, y + nHeight), pixels);
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int nWidth, int nHeight, CDC* pSrcDC, int xSrc, int ySrc, int nSrcWidth,
                     int nSrcHeight, DWORD dwRop)
{
    AfxDCData* dst = AfxDCLookup(m_hDC);
    AfxDCData* src = pSrcDC ? AfxDCLookup(pSrcDC->m_hDC) : nullptr;
    bool known = false;
    const QPainter::CompositionMode mode = BltMode(dwRop, known);
    // Unlike BitBlt, codes that need no source fail here.
    if (!dst || !src || !known || nSrcWidth == 0 || nSrcHeight == 0)
        return FALSE;
    // A negative source extent reaches back from its start: xSrc 10 with nSrcWidth -4 reads 4
    // columns from 6.
    QImage pixels = SourcePixels(src, dst, std::min(xSrc, xSrc + nSrcWidth), std::min(ySrc, ySrc + nSrcHeight),
                                 std::abs(nSrcWidth), std::abs(nSrcHeight));
    if (pixels.isNull())
        return FALSE;
    // A negative extent on one side only mirrors the picture.
    const bool mirrorX = (nWidth < 0) != (nSrcWidth < 0);
    const bool mirrorY = (nHeight < 0) != (nSrcHeight < 0);
    // Has to be done on the pixels, because NormalRect below loses the sign of the extents. Widths
    // of -20 and 10 mirror the picture, -20 and -10 cancel out.
    if (mirrorX || mirrorY)
        pixels = pixels.mirrored(mirrorX, mirrorY);
    AfxDCPainter p(dst);
    if (!p.IsActive())
        return FALSE;
    p.Touch(NormalRect(x, y, x + nWidth, y + nHeight), 1);
    p.SetCompositionMode(mode);
    // Only HALFTONE smooths; in the other stretch modes whole pixels are repeated or dropped.
    p->setRenderHint(QPainter::SmoothPixmapTransform, dst->state.stretchMode == HALFTONE);
    p->drawImage(NormalRect(x, y, x + nWidth, y + nHeight), pixels);
    return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int nWidth, int nHeight, DWORD dwRop)
{
    AfxDCData* dc = AfxDCLookup(m_hDC);
    if (!dc)
        return FALSE;
    const QRect r = NormalRect(x, y, x + nWidth, y + nHeight);
    AfxDCPainter p(dc);
    if (!p.IsActive())
        return FALSE;
    p.Touch(r);
    switch (dwRop) {
    case PATCOPY:
        FillWithBrush(p, dc, r, AfxDCBrush(dc));
        return TRUE;
    // Exclusive or with the brush, so the same call made twice restores the area.
    case PATINVERT:
        p.SetCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p->fillRect(r, AfxDCBrush(dc));
        return TRUE;
    case DSTINVERT:
        p.SetCompositionMode(QPainter::RasterOp_NotDestination);
        p->fillRect(r, Qt::black);
        return TRUE;
    // Like WHITENESS, ignores the selected brush and the context's colours.
    case BLACKNESS:
        p->fillRect(r, Qt::black);
        return TRUE;
    case WHITENESS:
        p->fillRect(r, Qt::white);
        return TRUE;
    // Codes that neither BltMode nor this switch knows end here and paint nothing; BitBlt passes
    // the FALSE on.
    default:
        return FALSE;
    }
}

// --- Win32 forms -------------------------------------------------------------------------

int FillRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    CDC* pDC = CDC::FromHandle(hdc);
    CBrush* pBrush = CBrush::FromHandle(hbr);
    if (!pDC || !pBrush || !lprc)
        return FALSE;
    pDC->FillRect(lprc, pBrush);
    // The method returns nothing, so TRUE means that the handles and the rectangle were there, not
    // that anything was painted.
    return TRUE;
}

int FrameRect(HDC hdc, const RECT* lprc, HBRUSH hbr)
{
    CDC* pDC = CDC::FromHandle(hdc);
    CBrush* pBrush = CBrush::FromHandle(hbr);
    if (!pDC || !pBrush || !lprc)
        return FALSE;
    // Needs the same three checks as FillRect, since the method would silently ignore a null
    // rectangle and the caller would be told it worked.
    pDC->FrameRect(lprc, pBrush);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags)
{
    CDC* pDC = CDC::FromHandle(hdc);
    // The method checks the rectangle for null and, with BF_ADJUST, changes the caller's own.
    return pDC ? pDC->DrawEdge(qrc, edge, grfFlags) : FALSE;
}

BOOL DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->DrawFrameControl(lprc, uType, uState) : FALSE;
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc)
{
    CDC* pDC = CDC::FromHandle(hDC);
    // The rectangle is tested here because the method has no result through which to report a null
    // one.
    if (!pDC || !lprc)
        return FALSE;
    pDC->DrawFocusRect(lprc);
    return TRUE;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon)
{
    // Goes by the handle directly, as DrawIconEx looks up the context itself and needs no CDC.
    return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL);
}

BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop)
{
    CDC* pDC = CDC::FromHandle(hdc);
    // The source is not tested here: the method accepts a null pSrcDC for codes that use only the
    // brush or the target.
    return pDC ? pDC->BitBlt(x, y, cx, cy, CDC::FromHandle(hdcSrc), x1, y1, rop) : FALSE;
}

BOOL StretchBlt(HDC hdcDest, int xDest, int yDest, int wDest, int hDest, HDC hdcSrc, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop)
{
    CDC* pDC = CDC::FromHandle(hdcDest);
    // Here a null source makes the method fail whatever the code.
    return pDC ? pDC->StretchBlt(xDest, yDest, wDest, hDest, CDC::FromHandle(hdcSrc), xSrc, ySrc, wSrc, hSrc, rop)
               : FALSE;
}

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    CDC* pDC = CDC::FromHandle(hdc);
    return pDC ? pDC->PatBlt(x, y, w, h, rop) : FALSE;
}
