// Lines drawn with every feature of a pen. QPainter strokes dashes, joins and the three
// plain caps itself; different start, end and dash caps, custom and arrow caps and compound
// bands are drawn here, on a layer when they overlap so that a translucent pen still
// blends once.

#include "gdiplus/GdiplusPrivate.h"
#include "win/WinLargeMemory.h"
#include "win/WinSystemInfo.h"

#include <QImage>
#include <QPainterPathStroker>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace Gdiplus {

namespace {

Qt::PenJoinStyle QJoin(LineJoin join)
{
    switch (join) {
    case LineJoinBevel:
        return Qt::BevelJoin;
    case LineJoinRound:
        return Qt::RoundJoin;
    case LineJoinMiterClipped:
        return Qt::SvgMiterJoin;
    case LineJoinMiter:
        break;
    }
    return Qt::MiterJoin;
}

Qt::PenCapStyle QDashCap(DashCap cap)
{
    // No triangular dash ends in Qt: the round ones come closest.
    return cap == DashCapFlat ? Qt::FlatCap : Qt::RoundCap;
}

// The cap QPainter draws itself for a line cap, if it has one.
std::optional<Qt::PenCapStyle> QLineCap(LineCap cap)
{
    switch (cap) {
    case LineCapFlat:
    case LineCapNoAnchor:
        return Qt::FlatCap;
    case LineCapSquare:
        return Qt::SquareCap;
    case LineCapRound:
        return Qt::RoundCap;
    default:
        return std::nullopt;
    }
}

QPen MakeQPen(const Pen& pen, const QColor& color, qreal width, Qt::PenCapStyle cap, qreal dashScale)
{
    QPen q(color);
    q.setWidthF(width);
    q.setCosmetic(false);
    q.setCapStyle(cap);
    q.setJoinStyle(QJoin(pen.GetLineJoin()));
    // Qt measures the miter from the joint, GDI+ across the whole miter.
    q.setMiterLimit(std::max(0.5, pen.GetMiterLimit() / 2.0));
    std::vector<REAL> dashes = pen.DashValues();
    if (!dashes.empty()) {
        if (dashes.size() % 2 != 0)
            dashes.insert(dashes.end(), dashes.begin(), dashes.end());
        QList<qreal> pattern;
        for (REAL v : dashes)
            pattern << std::max<qreal>(v * dashScale, 1e-3);
        q.setDashPattern(pattern);
        q.setDashOffset(pen.GetDashOffset() * dashScale);
    }
    return q;
}

struct CapSite
{
    QPointF point;
    QPointF out; // unit vector pointing out of the line's end
};

QPointF Normal(const QPointF& d)
{
    return QPointF(-d.y(), d.x());
}

std::optional<CapSite> EndSite(const QPolygonF& pts, bool atStart)
{
    const qsizetype n = pts.size();
    if (n < 2)
        return std::nullopt;
    const QPointF end = atStart ? pts.first() : pts.last();
    for (qsizetype i = 1; i < n; ++i) {
        const QPointF other = atStart ? pts[i] : pts[n - 1 - i];
        const QPointF d = end - other;
        const qreal len = std::hypot(d.x(), d.y());
        if (len > 1e-9)
            return CapSite{end, d / len};
    }
    return std::nullopt;
}

// Takes length off the polyline's end (its start with atStart).
void Shorten(QPolygonF& pts, qreal length, bool atStart)
{
    if (length <= 0 || pts.size() < 2)
        return;
    if (atStart)
        std::reverse(pts.begin(), pts.end());
    while (pts.size() >= 2 && length > 0) {
        const QPointF a = pts[pts.size() - 2], b = pts.last();
        const qreal seg = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (seg > length) {
            pts.last() = b + (a - b) * (length / seg);
            length = 0;
        } else {
            pts.removeLast();
            length -= seg;
        }
    }
    if (pts.size() < 2)
        pts.clear();
    if (atStart)
        std::reverse(pts.begin(), pts.end());
}

QPolygonF CapPolygon(const CapSite& site, const std::vector<PointF>& figure, qreal scale)
{
    const QPointF n = Normal(site.out);
    QPolygonF poly;
    for (const PointF& p : figure)
        poly << site.point + n * (p.X * scale) + site.out * (p.Y * scale);
    return poly;
}

// Plain and anchor caps as a filled outline at the line's end.
QPainterPath PlainCapShape(LineCap cap, const CapSite& site, qreal w)
{
    QPainterPath shape;
    const QPointF n = Normal(site.out);
    const QPointF p = site.point, d = site.out;
    auto polygon = [&](std::initializer_list<QPointF> points) {
        shape.addPolygon(QPolygonF(points));
        shape.closeSubpath();
    };
    switch (cap) {
    case LineCapSquare:
        polygon({p + n * (w / 2), p + n * (w / 2) + d * (w / 2), p - n * (w / 2) + d * (w / 2), p - n * (w / 2)});
        break;
    case LineCapRound:
        shape.addEllipse(p, w / 2, w / 2);
        break;
    case LineCapTriangle:
        polygon({p + n * (w / 2), p + d * (w / 2), p - n * (w / 2)});
        break;
    case LineCapSquareAnchor: {
        const qreal h = w * 0.75;
        polygon({p + n * h + d * h, p - n * h + d * h, p - n * h - d * h, p + n * h - d * h});
        break;
    }
    case LineCapRoundAnchor:
        shape.addEllipse(p, w, w);
        break;
    case LineCapDiamondAnchor:
        polygon({p + d * w, p + n * w, p - d * w, p - n * w});
        break;
    case LineCapArrowAnchor:
        polygon({p + d * w, p + n * w - d * w, p - n * w - d * w});
        break;
    default:
        break;
    }
    return shape;
}

qreal CapExtent(const CustomLineCap* cap)
{
    qreal extent = 2;
    if (!cap)
        return extent;
    for (const auto* figures : {&cap->FillFigures(), &cap->StrokeFigures()})
        for (const auto& f : *figures)
            for (const PointF& p : f.points)
                extent = std::max<qreal>(extent, (std::abs(p.X) + std::abs(p.Y) + 1) * cap->GetWidthScale());
    return extent;
}

struct StrokePlan
{
    Qt::PenCapStyle qcap = Qt::FlatCap;
    bool extraStart = false;
    bool extraEnd = false;
    bool compoundGaps = false;
    bool NeedsLayer() const { return extraStart || extraEnd || compoundGaps; }
};

StrokePlan Plan(const Pen& pen)
{
    StrokePlan plan;
    const bool dashed = !pen.DashValues().empty();
    const std::optional<Qt::PenCapStyle> startCap = QLineCap(pen.GetStartCap());
    const std::optional<Qt::PenCapStyle> endCap = QLineCap(pen.GetEndCap());
    if (dashed) {
        plan.qcap = QDashCap(pen.GetDashCap());
        plan.extraStart = startCap != plan.qcap;
        plan.extraEnd = endCap != plan.qcap;
    } else if (startCap && startCap == endCap) {
        plan.qcap = *startCap;
    } else {
        plan.qcap = Qt::FlatCap;
        plan.extraStart = startCap != Qt::FlatCap;
        plan.extraEnd = endCap != Qt::FlatCap;
    }
    const std::vector<REAL>& compound = pen.CompoundValues();
    for (size_t i = 1; i + 1 < compound.size(); i += 2)
        if (compound[i + 1] > compound[i])
            plan.compoundGaps = true;
    if (!compound.empty() && (compound.front() > 0 || compound.back() < 1))
        plan.compoundGaps = true;
    return plan;
}

// The bands of a compound pen, painted from the outside in: painting a centred stroke as
// wide as an outer band edge, clearing one as wide as an inner edge.
void DrawCompound(QPainter& p, const QPainterPath& path, const Pen& pen, const QColor& color, qreal w,
                  Qt::PenCapStyle cap)
{
    const std::vector<REAL>& c = pen.CompoundValues();
    const QPainter::CompositionMode mode = p.compositionMode();
    for (size_t k = c.size(); k-- > 0;) {
        const qreal d = c[k] - 0.5;
        if (d <= 0)
            break;
        const qreal width = 2 * d * w;
        const bool paint = k % 2 == 1;
        p.setCompositionMode(paint ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Clear);
        p.strokePath(path, MakeQPen(pen, color, width, paint ? cap : Qt::FlatCap, w / width));
    }
    p.setCompositionMode(mode);
}

struct Figure
{
    QPolygonF points;
    bool closed = false;
};

std::vector<Figure> Figures(const QPainterPath& path)
{
    std::vector<Figure> figures;
    for (const QPolygonF& poly : path.toSubpathPolygons()) {
        Figure f;
        f.points = poly;
        f.closed = poly.size() > 2 && poly.first() == poly.last();
        figures.push_back(std::move(f));
    }
    return figures;
}

// Draws in an opaque colour on a painter: the caller blends the result once.
void DrawFull(QPainter& p, const QPainterPath& path, const Pen& pen, const QColor& color, qreal w,
              const StrokePlan& plan)
{
    const bool customStart = pen.GetStartCap() == LineCapCustom && pen.GetCustomStartCap();
    const bool customEnd = pen.GetEndCap() == LineCapCustom && pen.GetCustomEndCap();
    QPainterPath line;
    QPainterPath fills;
    fills.setFillRule(Qt::WindingFill);
    struct StrokedCap
    {
        QPolygonF points;
        bool closed;
        Qt::PenJoinStyle join;
    };
    std::vector<StrokedCap> capStrokes;

    auto addCap = [&](const CapSite& site, LineCap cap, const CustomLineCap* custom) {
        if (cap == LineCapCustom && custom) {
            const qreal scale = w * custom->GetWidthScale();
            const qreal inset = custom->GetBaseInset() * w;
            const CapSite base{site.point - site.out * inset, site.out};
            if (custom->GetBaseCap() != LineCapFlat)
                fills.addPath(PlainCapShape(custom->GetBaseCap(), base, w));
            for (const auto& f : custom->FillFigures()) {
                QPolygonF poly = CapPolygon(site, f.points, scale);
                if (poly.size() >= 3) {
                    fills.addPolygon(poly);
                    fills.closeSubpath();
                }
            }
            for (const auto& f : custom->StrokeFigures())
                capStrokes.push_back({CapPolygon(site, f.points, scale), f.closed, QJoin(custom->GetStrokeJoin())});
        } else {
            fills.addPath(PlainCapShape(cap, site, w));
        }
    };

    for (Figure& f : Figures(path)) {
        if (f.closed) {
            line.addPolygon(f.points);
            line.closeSubpath();
            continue;
        }
        const std::optional<CapSite> start = EndSite(f.points, true);
        const std::optional<CapSite> end = EndSite(f.points, false);
        if (start && customStart)
            Shorten(f.points, pen.GetCustomStartCap()->GetBaseInset() * w, true);
        if (end && customEnd)
            Shorten(f.points, pen.GetCustomEndCap()->GetBaseInset() * w, false);
        if (f.points.size() >= 2)
            line.addPolygon(f.points);
        if (start && plan.extraStart)
            addCap(*start, pen.GetStartCap(), pen.GetCustomStartCap());
        if (end && plan.extraEnd)
            addCap(*end, pen.GetEndCap(), pen.GetCustomEndCap());
    }

    if (plan.compoundGaps)
        DrawCompound(p, line, pen, color, w, plan.qcap);
    else
        p.strokePath(line, MakeQPen(pen, color, w, plan.qcap, 1));
    if (!fills.isEmpty())
        p.fillPath(fills, color);
    for (const StrokedCap& s : capStrokes) {
        QPen q(color);
        q.setWidthF(w);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(s.join);
        QPainterPath capPath;
        capPath.addPolygon(s.points);
        if (s.closed)
            capPath.closeSubpath();
        p.strokePath(capPath, q);
    }
}

// An antialiased stroke costs far more than linearly in the segments of one call, so a long
// polyline (a track of a million points) is stroked in pieces. They overlap by one
// segment, so that every join is drawn, and each continues the dash pattern where the one
// before left it.
constexpr int kPieceSegments = 64;

// One figure of straight segments only; closed when it ends where it starts, which is
// where the stroke joins it instead of drawing two caps.
bool IsLongPolyline(const QPainterPath& path, bool& bClosed)
{
    const int n = path.elementCount();
    if (n <= kPieceSegments + 1 || !path.elementAt(0).isMoveTo())
        return false;
    for (int i = 1; i < n; ++i)
        if (!path.elementAt(i).isLineTo())
            return false;
    bClosed = QPointF(path.elementAt(0)) == QPointF(path.elementAt(n - 1));
    return true;
}

struct StrokePiece
{
    QPainterPath path;
    QPen pen;
    QRectF deviceBox; // what the piece can paint, on the target's pixels
};

std::vector<StrokePiece> CutIntoPieces(const QPainterPath& path, bool bClosed, QPen q, const QTransform& t)
{
    const int n = path.elementCount();
    const bool dashed = q.style() != Qt::SolidLine;
    const qreal dashUnit = q.widthF() > 0 ? q.widthF() : 1;
    const qreal firstOffset = q.dashOffset();
    // Square caps and miters reach out further than half the width.
    const qreal reach =
        std::max<qreal>(q.widthF(), 1) * std::sqrt(std::abs(t.determinant())) * std::max<qreal>(2, q.miterLimit()) + 2;
    std::vector<StrokePiece> pieces;
    pieces.reserve(static_cast<size_t>(n / (kPieceSegments - 1) + 1));
    qreal along = 0;
    QPolygonF piece;
    piece.reserve(kPieceSegments + 1);
    for (int first = 0;;) {
        const int last = std::min(n - 1, first + kPieceSegments);
        piece.clear();
        for (int i = first; i <= last; ++i)
            piece << QPointF(path.elementAt(i));
        if (dashed)
            q.setDashOffset(firstOffset + along / dashUnit);
        StrokePiece& p = pieces.emplace_back();
        p.path.addPolygon(piece);
        p.pen = q;
        p.deviceBox = t.mapRect(piece.boundingRect()).adjusted(-reach, -reach, reach, reach);
        if (last == n - 1)
            break;
        for (int i = first; i < last - 1; ++i)
            along += QLineF(piece[i - first], piece[i - first + 1]).length();
        first = last - 1;
    }
    if (bClosed) {
        // The join where the figure closes, on short ends of its two segments: they are
        // drawn twice, and their antialiased edges with them.
        const QPointF corner(path.elementAt(0));
        const qreal shortEnd = 3 * dashUnit + 2;
        auto toward = [&](const QPointF& to) {
            const qreal length = QLineF(corner, to).length();
            return length > shortEnd ? corner + (to - corner) * (shortEnd / length) : to;
        };
        piece.clear();
        piece << toward(QPointF(path.elementAt(n - 2))) << corner << toward(QPointF(path.elementAt(1)));
        StrokePiece& p = pieces.emplace_back();
        p.path.addPolygon(piece);
        p.pen = q;
        p.deviceBox = t.mapRect(piece.boundingRect()).adjusted(-reach, -reach, reach, reach);
    }
    return pieces;
}

// On a picture the pieces are painted band by band on several threads: each band gets the
// pieces that reach it, in their order, so every pixel ends as one painter would leave it.
// There are a few bands for each thread, taken in turn by whichever thread is free: a thread
// that shares its processor with other work paints fewer of them instead of holding up the rest.
void StrokeInPieces(QPainter& painter, const QPainterPath& path, bool bClosed, const QPen& q)
{
    const std::vector<StrokePiece> pieces = CutIntoPieces(path, bClosed, q, painter.transform());
    QPaintDevice* device = painter.device();
    const int nThreads = static_cast<int>(std::min(8u, AfxUsableProcessorCount()));
    if (nThreads < 2 || pieces.size() < 16 || !device || device->devType() != QInternal::Image) {
        for (const StrokePiece& p : pieces)
            painter.strokePath(p.path, p.pen);
        return;
    }
    auto* image = static_cast<QImage*>(device);
    constexpr int kBandsPerThread = 4, kLeastBandHeight = 32;
    const int nBands = std::clamp(image->height() / kLeastBandHeight, nThreads, nThreads * kBandsPerThread);
    const int nBandHeight = (image->height() + nBands - 1) / nBands;
    // The painter writes straight into the pixels: the bands share them without a copy.
    auto* bits = const_cast<uchar*>(image->constBits());
    const qsizetype bytesPerLine = image->bytesPerLine();
    const QTransform transform = painter.transform();
    const bool clipped = painter.hasClipping();
    const QPainterPath clip = clipped ? painter.clipPath() : QPainterPath();
    // A path fills caches of its own when first stroked, unguarded: each thread strokes paths
    // that no other thread touches, copied when it first needs them.
    std::vector<std::vector<QPainterPath>> threadPaths(nThreads, std::vector<QPainterPath>(pieces.size()));
    auto ownPath = [&](std::vector<QPainterPath>& paths, size_t i) -> const QPainterPath& {
        QPainterPath& own = paths[i];
        if (own.isEmpty()) {
            own = pieces[i].path;
            const Qt::FillRule rule = own.fillRule();
            own.setFillRule(rule == Qt::OddEvenFill ? Qt::WindingFill : Qt::OddEvenFill);
            own.setFillRule(rule);
        }
        return own;
    };
    auto paintBand = [&](std::vector<QPainterPath>& paths, int y0) {
        const int h = std::min(nBandHeight, image->height() - y0);
        if (h <= 0)
            return;
        QImage band(bits + y0 * bytesPerLine, image->width(), h, bytesPerLine, image->format());
        QPainter bp(&band);
        bp.setRenderHints(painter.renderHints());
        bp.setOpacity(painter.opacity());
        bp.setTransform(transform * QTransform::fromTranslate(0, -y0));
        if (clipped)
            bp.setClipPath(clip);
        for (size_t i = 0; i < pieces.size(); ++i)
            if (pieces[i].deviceBox.bottom() >= y0 && pieces[i].deviceBox.top() <= y0 + h)
                bp.strokePath(ownPath(paths, i), pieces[i].pen);
    };
    std::atomic<int> nextBand{0};
    auto paintBands = [&](int nThread) {
        for (int b = nextBand++; b < nBands; b = nextBand++)
            paintBand(threadPaths[static_cast<size_t>(nThread)], b * nBandHeight);
    };
    std::vector<std::thread> threads;
    try {
        threads.reserve(static_cast<size_t>(nThreads - 1));
        for (int t = 1; t < nThreads; ++t)
            threads.push_back(AfxStartWorkerThread(paintBands, t));
    } catch (...) {
        // No more threads to be had: the bands go to those that started and to this one.
    }
    paintBands(0);
    for (std::thread& t : threads)
        t.join();
}

} // namespace

void GdipStrokePath(QPainter& painter, const QPainterPath& path, const Pen& pen)
{
    if (path.isEmpty())
        return;
    Color color;
    pen.GetColor(&color);
    if (color.GetA() == 0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver)
        return;
    const qreal w = pen.GetWidth();
    const StrokePlan plan = Plan(pen);
    // A dashed closed figure stays whole: its pattern must not restart at the closing join.
    bool closed = false;
    const bool pieces = IsLongPolyline(path, closed) && !(closed && !pen.DashValues().empty());
    if (!plan.NeedsLayer() &&
        (!pieces || (color.GetA() == 255 && painter.compositionMode() == QPainter::CompositionMode_SourceOver))) {
        if (pieces)
            StrokeInPieces(painter, path, closed, MakeQPen(pen, GdipQColor(color), w, plan.qcap, 1));
        else
            painter.strokePath(path, MakeQPen(pen, GdipQColor(color), w, plan.qcap, 1));
        return;
    }

    QPaintDevice* device = painter.device();
    const QTransform t = painter.transform();
    const qreal scale = std::sqrt(std::abs(t.determinant()));
    const qreal extent = std::max({CapExtent(pen.GetCustomStartCap()), CapExtent(pen.GetCustomEndCap()),
                                   static_cast<qreal>(pen.GetMiterLimit()) / 2 + 1});
    const qreal margin = std::max<qreal>(w, 1) * scale * extent + 2;
    QRect rect = t.mapRect(path.boundingRect()).adjusted(-margin, -margin, margin, margin).toAlignedRect();
    rect &= QRect(0, 0, device->width(), device->height());
    if (rect.isEmpty())
        return;

    QImage layer(rect.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter lp(&layer);
        lp.setRenderHints(painter.renderHints());
        lp.setTransform(t * QTransform::fromTranslate(-rect.x(), -rect.y()));
        QColor opaque = GdipQColor(color);
        opaque.setAlpha(255);
        // Translucent pieces would blend twice where they overlap: they go on the layer.
        if (pieces && !plan.NeedsLayer())
            StrokeInPieces(lp, path, closed, MakeQPen(pen, opaque, w, plan.qcap, 1));
        else
            DrawFull(lp, path, pen, opaque, w, plan);
    }
    painter.save();
    painter.resetTransform();
    painter.setOpacity(painter.opacity() * color.GetA() / 255.0);
    painter.drawImage(rect.topLeft(), layer);
    painter.restore();
}

QPainterPath GdipPenOutline(const QPainterPath& path, const Pen& pen)
{
    const qreal w = std::max<qreal>(pen.GetWidth(), 1e-3);
    const StrokePlan plan = Plan(pen);
    QPainterPathStroker stroker(MakeQPen(pen, Qt::black, w, plan.qcap, 1));
    QPainterPath outline = stroker.createStroke(path);
    if (plan.compoundGaps) {
        const std::vector<REAL>& c = pen.CompoundValues();
        QPainterPath bands;
        for (size_t k = c.size(); k-- > 0;) {
            const qreal d = c[k] - 0.5;
            if (d <= 0)
                break;
            const qreal width = 2 * d * w;
            QPainterPathStroker s(MakeQPen(pen, Qt::black, width, Qt::FlatCap, w / width));
            bands = k % 2 == 1 ? bands.united(s.createStroke(path)) : bands.subtracted(s.createStroke(path));
        }
        outline = bands;
    }
    if (plan.extraStart || plan.extraEnd) {
        for (const Figure& f : Figures(path)) {
            if (f.closed)
                continue;
            const std::optional<CapSite> start = EndSite(f.points, true);
            const std::optional<CapSite> end = EndSite(f.points, false);
            if (start && plan.extraStart && pen.GetStartCap() != LineCapCustom)
                outline = outline.united(PlainCapShape(pen.GetStartCap(), *start, w));
            if (end && plan.extraEnd && pen.GetEndCap() != LineCapCustom)
                outline = outline.united(PlainCapShape(pen.GetEndCap(), *end, w));
        }
    }
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

} // namespace Gdiplus
