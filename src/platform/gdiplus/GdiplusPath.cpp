// A path of figures: points with their kinds.
#include "gdiplus/GdiplusPrivate.h"

#include <QFontMetricsF>
#include <QPainterPathStroker>

#include <cmath>

namespace Gdiplus {

// Builds a path as two parallel arrays, one of points and one of type bytes, where a byte holds
// the point's kind and possibly a close flag. Shapes are reduced to lines and cubic curves, and
// m_newFigure tells whether the next point starts a figure or continues the open one. Hit tests,
// bounds, widening and text work on a QPainterPath: GdipQPath converts to it and GdipAppendQPath
// brings outlines back. Methods returning a Status also record it through SetStatus, even const
// ones.
Status GraphicsPath::SetStatus(Status status) const
{
    m_lastStatus = status;
    return status;
}

// The caller owns the copy. m_newFigure goes along so that further additions continue an open
// figure just as they would here; the last status is not copied.
GraphicsPath* GraphicsPath::Clone() const
{
    auto* copy = new GraphicsPath(m_fillMode);
    copy->m_points = m_points;
    copy->m_types = m_types;
    copy->m_newFigure = m_newFigure;
    return copy;
}

Status GraphicsPath::Reset()
{
    m_points.clear();
    m_types.clear();
    m_newFigure = true;
    m_fillMode = FillModeAlternate;
    return SetStatus(Ok);
}

Status GraphicsPath::SetFillMode(FillMode fillMode)
{
    m_fillMode = fillMode;
    return SetStatus(Ok);
}

Status GraphicsPath::StartFigure()
{
    m_newFigure = true;
    return SetStatus(Ok);
}

Status GraphicsPath::CloseFigure()
{
    // Closing is a flag on the last point, not an extra point. With no points there is nothing to
    // mark and the result is still Ok.
    if (!m_types.empty())
        m_types.back() |= PathPointTypeCloseSubpath;
    m_newFigure = true;
    return SetStatus(Ok);
}

Status GraphicsPath::CloseAllFigures()
{
    for (size_t i = 0; i < m_types.size(); ++i) {
        // A figure ends where the next type is a start or the array ends: for start, line, line,
        // start, line the flag goes on the third and fifth points.
        const bool last = i + 1 == m_types.size() || m_types[i + 1] == PathPointTypeStart;
        if (last)
            m_types[i] |= PathPointTypeCloseSubpath;
    }
    m_newFigure = true;
    return SetStatus(Ok);
}

void GraphicsPath::AddPoint(const PointF& p, BYTE type)
{
    m_points.push_back(p);
    m_types.push_back(type);
}

// Stores a point with the kind the caller chose, without the joining done by BeginFigureIfNeeded.
// The close flag decides whether the next shape starts a new figure.
void GraphicsPath::AppendRaw(const PointF& point, BYTE type)
{
    AddPoint(point, type);
    m_newFigure = (type & PathPointTypeCloseSubpath) != 0;
}

// An open figure continues from its last point: a first point equal to it is not repeated.
void GraphicsPath::BeginFigureIfNeeded(const PointF& first)
{
    // After a line (0,0)-(10,0), a line from (10,0) to (10,5) adds one point, three in all. Had it
    // begun at (20,0), that point would be added too, as a joining line.
    if (m_newFigure || m_points.empty())
        AddPoint(first, PathPointTypeStart);
    else if (!m_points.back().Equals(first))
        AddPoint(first, PathPointTypeLine);
    m_newFigure = false;
}

Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2)
{
    BeginFigureIfNeeded(PointF(x1, y1));
    AddPoint(PointF(x2, y2), PathPointTypeLine);
    return SetStatus(Ok);
}

Status GraphicsPath::AddLines(const PointF* points, INT count)
{
    if (!points || count < 1)
        return SetStatus(InvalidParameter);
    BeginFigureIfNeeded(points[0]);
    for (INT i = 1; i < count; ++i)
        AddPoint(points[i], PathPointTypeLine);
    return SetStatus(Ok);
}

Status GraphicsPath::AddLines(const Point* points, INT count)
{
    if (!points || count < 1)
        return SetStatus(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return AddLines(f.data(), count);
}

Status GraphicsPath::AddBezier(const PointF& p1, const PointF& p2, const PointF& p3, const PointF& p4)
{
    BeginFigureIfNeeded(p1);
    // A curve is stored as three consecutive Bezier points after its start point; GdipQPath reads
    // them back in threes, so the group must stay together.
    AddPoint(p2, PathPointTypeBezier);
    AddPoint(p3, PathPointTypeBezier);
    AddPoint(p4, PathPointTypeBezier);
    return SetStatus(Ok);
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle)
{
    if (width <= 0 || height <= 0)
        return SetStatus(InvalidParameter);
    const double rx = width / 2.0, ry = height / 2.0, cx = x + rx, cy = y + ry;
    // More than a full turn would only retrace the ellipse.
    sweepAngle = std::max(-360.0f, std::min(360.0f, sweepAngle));
    // Each piece spans at most 90 degrees, where one cubic follows the ellipse closely. A sweep of
    // 100 gives two pieces of 50; the tiny subtraction keeps rounding just above a whole number
    // from adding a piece. A zero sweep still gives one piece, so step never divides by zero.
    const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweepAngle) / 90.0 - 1e-9)));
    const double step = sweepAngle / pieces * M_PI / 180.0;
    // Angles are of the ellipse as drawn, so a circle's parameter equals its angle.
    double a = startAngle * M_PI / 180.0;
    auto at = [&](double t) {
        return PointF(static_cast<REAL>(cx + rx * std::cos(t)), static_cast<REAL>(cy + ry * std::sin(t)));
    };
    // Length of the control arms relative to the radius, about 0.5523 for a quarter turn. It takes
    // the sign of the sweep, so backward arcs bend the right way.
    const double k = 4.0 / 3.0 * std::tan(step / 4.0);
    BeginFigureIfNeeded(at(a));
    for (int i = 0; i < pieces; ++i) {
        const double b = a + step;
        // The control points lie on the tangents at both ends. For a quarter from angle 0 they are
        // (cx + rx, cy + 0.5523 ry) and (cx + 0.5523 rx, cy + ry).
        const PointF p1(static_cast<REAL>(cx + rx * (std::cos(a) - k * std::sin(a))),
                        static_cast<REAL>(cy + ry * (std::sin(a) + k * std::cos(a))));
        const PointF p2(static_cast<REAL>(cx + rx * (std::cos(b) + k * std::sin(b))),
                        static_cast<REAL>(cy + ry * (std::sin(b) - k * std::cos(b))));
        AddPoint(p1, PathPointTypeBezier);
        AddPoint(p2, PathPointTypeBezier);
        AddPoint(at(b), PathPointTypeBezier);
        a = b;
    }
    return SetStatus(Ok);
}

Status GraphicsPath::AddRectangle(const RectF& rect)
{
    m_newFigure = true;
    // Four corners are enough; the close flag set by AddPolygon supplies the last side.
    const PointF pts[4] = {
        {rect.X, rect.Y}, {rect.GetRight(), rect.Y}, {rect.GetRight(), rect.GetBottom()}, {rect.X, rect.GetBottom()}};
    return AddPolygon(pts, 4);
}

Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL width, REAL height)
{
    m_newFigure = true;
    const Status status = AddArc(x, y, width, height, 0, 360);
    // Closing after a failed arc would mark the last point of an earlier figure. On success the
    // ellipse is 13 points: a start and four curves of three.
    if (status == Ok)
        CloseFigure();
    return status;
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count)
{
    if (!points || count < 3)
        return SetStatus(InvalidParameter);
    // Forces a start point, so the polygon is not joined to a figure left open before it.
    m_newFigure = true;
    AddLines(points, count);
    return CloseFigure();
}

Status GraphicsPath::AddPolygon(const Point* points, INT count)
{
    if (!points || count < 3)
        return SetStatus(InvalidParameter);
    std::vector<PointF> f;
    for (INT i = 0; i < count; ++i)
        f.emplace_back(static_cast<REAL>(points[i].X), static_cast<REAL>(points[i].Y));
    return AddPolygon(f.data(), count);
}

Status GraphicsPath::AddPath(const GraphicsPath* path, BOOL connect)
{
    if (!path)
        return SetStatus(InvalidParameter);
    for (size_t i = 0; i < path->m_points.size(); ++i) {
        BYTE type = path->m_types[i];
        // To connect, the first point turns from a start into a line while its flag bits are kept.
        // This happens only if a figure is open here.
        if (i == 0 && connect && !m_newFigure && !m_points.empty())
            type = (type & ~PathPointTypePathTypeMask) | PathPointTypeLine;
        AddPoint(path->m_points[i], type);
    }
    // The open or closed state of the added path carries over, so its last figure can be
    // continued.
    m_newFigure = path->m_newFigure;
    return SetStatus(Ok);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const PointF& origin, const StringFormat* format)
{
    // A rectangle of zero size means no layout bounds, only an origin.
    return AddString(string, length, family, style, emSize, RectF(origin.X, origin.Y, 0, 0), format);
}

Status GraphicsPath::AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                               const RectF& layoutRect, const StringFormat* format)
{
    if (!string || !family || emSize <= 0)
        return SetStatus(InvalidParameter);
    if (!family->IsAvailable())
        return SetStatus(FontFamilyNotFound);
    // A negative length means the string ends at its terminating zero.
    const QString text = length < 0 ? QString::fromUtf16(string) : QString::fromUtf16(string, length);
    const GdipFontScale fs = GdipQFont(family->Name(), emSize, style, UnitWorld, 96);
    const bool bounded = layoutRect.Width > 0 && layoutRect.Height > 0;
    const int flags = GdipTextFlags(format, bounded);
    const QFontMetricsF metrics(fs.font);
    // Layout is done in the units of the Qt font, so the sizes are divided by the scale here and
    // multiplied back by the transform below.
    const QRectF layout(0, 0, bounded ? layoutRect.Width / fs.scale : 0, bounded ? layoutRect.Height / fs.scale : 0);
    const QRectF box = metrics.boundingRect(layout, flags, text);
    QPainterPath qpath;
    // Lines laid out one by one from the measured box, each at its own alignment.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // addText places text by its baseline, which lies one ascent below the top of the box.
    qreal y = box.top() + metrics.ascent();
    for (const QString& line : lines) {
        const qreal w = metrics.horizontalAdvance(line);
        qreal x = box.left();
        if (flags & Qt::AlignHCenter)
            x = box.left() + (box.width() - w) / 2;
        else if (flags & Qt::AlignRight)
            x = box.right() - w;
        qpath.addText(QPointF(x, y), fs.font, line);
        y += metrics.lineSpacing();
    }
    QTransform t;
    t.translate(layoutRect.X, layoutRect.Y);
    // Qt applies the later call first, so glyphs are scaled and then moved: with scale 0.5 and X
    // 20, a glyph at 100 lands at 70.
    t.scale(fs.scale, fs.scale);
    m_newFigure = true;
    GdipAppendQPath(*this, t.map(qpath));
    // Afterwards m_newFigure is set again so that the next shape does not join the last glyph
    // outline.
    m_newFigure = true;
    return SetStatus(Ok);
}

Status GraphicsPath::Transform(const Matrix* matrix)
{
    if (!matrix)
        return SetStatus(Ok);
    // An empty path may pass a null pointer, which TransformPoints refuses; its status is dropped
    // and the result stays Ok. Types need no change, since an affine map keeps lines and cubics
    // what they are.
    matrix->TransformPoints(m_points.data(), static_cast<INT>(m_points.size()));
    return SetStatus(Ok);
}

Status GraphicsPath::Widen(const Pen* pen, const Matrix* matrix, REAL)
{
    if (!pen)
        return SetStatus(InvalidParameter);
    QPainterPath source = GdipQPath(*this);
    // The matrix acts before the outline is made, so it does not scale the pen width.
    if (matrix)
        source = GdipQTransform(*matrix).map(source);
    const QPainterPath outline = GdipPenOutline(source, *pen);
    m_points.clear();
    m_types.clear();
    m_newFigure = true;
    GdipAppendQPath(*this, outline);
    // Parts of an outline can overlap, and the winding rule keeps overlaps of the same direction
    // filled where the alternate rule would cut holes.
    m_fillMode = FillModeWinding;
    return SetStatus(Ok);
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const
{
    if (!bounds)
        return SetStatus(InvalidParameter);
    QPainterPath qpath = GdipQPath(*this);
    if (matrix)
        qpath = GdipQTransform(*matrix).map(qpath);
    // Qt measures the curves themselves here, not their control points, which may lie further out.
    QRectF r = qpath.boundingRect();
    if (pen && !m_points.empty()) {
        // A pen is centred on the line, so half its width sticks out on each side: width 4 grows
        // the box by 2 each way. This is added after the matrix and is not scaled by it.
        const qreal half = pen->GetWidth() / 2;
        r.adjust(-half, -half, half, half);
    }
    *bounds = RectF(static_cast<REAL>(r.x()), static_cast<REAL>(r.y()), static_cast<REAL>(r.width()),
                    static_cast<REAL>(r.height()));
    return SetStatus(Ok);
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y) const
{
    // The fill rule set by GdipQPath decides whether a point in an overlap or hole counts as
    // inside. The Qt path is rebuilt on each call.
    return GdipQPath(*this).contains(QPointF(x, y));
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const
{
    // A null buffer is reported like one that is too small. A larger one is accepted, and only
    // GetPointCount entries are written.
    if (!points || count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_points.begin(), m_points.end(), points);
    return SetStatus(Ok);
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const
{
    if (!types || count < GetPointCount())
        return SetStatus(InsufficientBuffer);
    std::copy(m_types.begin(), m_types.end(), types);
    return SetStatus(Ok);
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const
{
    if (!lastPoint || m_points.empty())
        return SetStatus(InvalidParameter);
    *lastPoint = m_points.back();
    return SetStatus(Ok);
}

QPainterPath GdipQPath(const GraphicsPath& path)
{
    QPainterPath q;
    q.setFillRule(path.GetFillMode() == FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    const auto& pts = path.Points();
    const auto& types = path.Types();
    for (size_t i = 0; i < pts.size(); ++i) {
        const BYTE kind = types[i] & PathPointTypePathTypeMask;
        BYTE flags = types[i];
        if (kind == PathPointTypeStart) {
            q.moveTo(pts[i].X, pts[i].Y);
        } else if (kind == PathPointTypeBezier && i + 2 < pts.size()) {
            q.cubicTo(pts[i].X, pts[i].Y, pts[i + 1].X, pts[i + 1].Y, pts[i + 2].X, pts[i + 2].Y);
            i += 2;
            // The close flag of a curve sits on its third point, so the flags are taken again
            // after the jump.
            flags = types[i];
        } else {
            q.lineTo(pts[i].X, pts[i].Y);
        }
        if (flags & PathPointTypeCloseSubpath)
            q.closeSubpath();
    }
    return q;
}

// A QPainterPath has no close flag; closing one adds a line back to the start. Closure is
// therefore inferred when the last point of a figure equals its first: a closed square arrives as
// a move and four lines, and its fifth point gets the flag.
void GdipAppendQPath(GraphicsPath& path, const QPainterPath& qpath)
{
    const int n = qpath.elementCount();
    PointF start;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = qpath.elementAt(i);
        const PointF p(static_cast<REAL>(e.x), static_cast<REAL>(e.y));
        switch (e.type) {
        case QPainterPath::MoveToElement:
            // The first element is skipped, so a figure that was in the path before this call is
            // not closed by mistake.
            if (i > 0 && path.GetPointCount() > 0) {
                const PointF last = path.Points().back();
                if (last.Equals(start))
                    path.CloseFigure();
            }
            path.AppendRaw(p, PathPointTypeStart);
            start = p;
            break;
        case QPainterPath::LineToElement:
            path.AppendRaw(p, PathPointTypeLine);
            break;
        case QPainterPath::CurveToElement:
        // Qt stores a cubic as one curve element and two data elements, which match the three
        // Bezier points kept here.
        case QPainterPath::CurveToDataElement:
            path.AppendRaw(p, PathPointTypeBezier);
            break;
        }
    }
    // No move follows the last figure, so it is checked after the loop.
    if (path.GetPointCount() > 0 && n > 0 && path.Points().back().Equals(start))
        path.CloseFigure();
}

} // namespace Gdiplus
