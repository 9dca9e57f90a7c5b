// Pens with dash patterns, caps, joins and compound lines.
#include "gdiplus/GdiplusPrivate.h"

#include <algorithm>
#include <cmath>

namespace Gdiplus {

// --- caps --------------------------------------------------------------------------------

std::vector<CustomLineCap::Figure> CustomLineCap::FiguresOf(const GraphicsPath* path)
{
    // Flattens curves into polylines and takes the closed flags from the path's type bytes,
    // matching the two by figure index. A null path gives an empty list, so a cap can have only a
    // fill or only a stroke.
    std::vector<Figure> figures;
    if (!path)
        return figures;
    const QList<QPolygonF> polygons = GdipQPath(*path).toSubpathPolygons();
    const auto& types = path->Types();
    // Which figures the path closed, in order.
    std::vector<bool> closed;
    for (size_t i = 0; i < types.size(); ++i) {
        // A figure ends where the next point is a start or the list stops. Types 0, 1, 0x81, 0, 1
        // give closed = {true, false}. The mask is needed because the close flag shares the byte
        // with the kind.
        const bool last = i + 1 == types.size() || (types[i + 1] & PathPointTypePathTypeMask) == PathPointTypeStart;
        if (last)
            closed.push_back((types[i] & PathPointTypeCloseSubpath) != 0);
    }
    for (qsizetype f = 0; f < polygons.size(); ++f) {
        Figure figure;
        for (const QPointF& p : polygons[f])
            figure.points.emplace_back(static_cast<REAL>(p.x()), static_cast<REAL>(p.y()));
        // A polygon without a matching flag counts as open.
        figure.closed = static_cast<size_t>(f) < closed.size() && closed[f];
        if (!figure.points.empty())
            figures.push_back(std::move(figure));
    }
    return figures;
}

CustomLineCap::CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, LineCap baseCap,
                             REAL baseInset)
    : m_fill(FiguresOf(fillPath)), m_stroke(FiguresOf(strokePath)), m_baseCap(baseCap), m_baseInset(baseInset)
{
    // A constructor can't return a status: the object exists with no figures and reports the
    // failure through GetLastStatus.
    if (!fillPath && !strokePath)
        m_lastStatus = InvalidParameter;
}

// Copies what the base class holds except m_lastStatus, so a clone starts at Ok. A new base field
// has to be added here, or both Clone methods lose it.
void CustomLineCap::CopyTo(CustomLineCap& other) const
{
    other.m_type = m_type;
    other.m_fill = m_fill;
    other.m_stroke = m_stroke;
    other.m_baseCap = m_baseCap;
    other.m_baseInset = m_baseInset;
    other.m_strokeJoin = m_strokeJoin;
    other.m_widthScale = m_widthScale;
}

CustomLineCap* CustomLineCap::Clone() const
{
    // The type constructor takes no paths and so leaves the status at Ok. The caller owns the
    // copy.
    auto* copy = new CustomLineCap(CustomLineCapTypeDefault);
    CopyTo(*copy);
    return copy;
}

Status CustomLineCap::SetBaseCap(LineCap baseCap)
{
    // Anchor and custom caps are refused, and the old base cap stays.
    if (baseCap != LineCapFlat && baseCap != LineCapSquare && baseCap != LineCapRound && baseCap != LineCapTriangle)
        return m_lastStatus = InvalidParameter;
    m_baseCap = baseCap;
    return m_lastStatus = Ok;
}

Status CustomLineCap::SetBaseInset(REAL inset)
{
    m_baseInset = inset;
    return m_lastStatus = Ok;
}

Status CustomLineCap::SetStrokeCaps(LineCap, LineCap)
{
    return m_lastStatus = Ok;
}

Status CustomLineCap::SetStrokeJoin(LineJoin lineJoin)
{
    m_strokeJoin = lineJoin;
    return m_lastStatus = Ok;
}

Status CustomLineCap::SetWidthScale(REAL widthScale)
{
    m_widthScale = widthScale;
    return m_lastStatus = Ok;
}

// The base constructor sets only the type; the figures stay empty until Rebuild, which reads the
// height, width, inset and fill state.
AdjustableArrowCap::AdjustableArrowCap(REAL height, REAL width, BOOL isFilled)
    : CustomLineCap(CustomLineCapTypeAdjustableArrow), m_height(height), m_width(width), m_filled(isFilled)
{
    Rebuild();
}

CustomLineCap* AdjustableArrowCap::Clone() const
{
    auto* copy = new AdjustableArrowCap(m_height, m_width, m_filled);
    // The constructor built its figures without this inset. CopyTo then brings the finished ones
    // over, but the field itself is needed for the next Rebuild on the copy.
    copy->m_middleInset = m_middleInset;
    CopyTo(*copy);
    return copy;
}

// The tip lies on the line's end; the line stops at the base so that it does not show
// through the point of the triangle.
void AdjustableArrowCap::Rebuild()
{
    Figure arrow;
    // y points out of the line, so the base lies at negative y. Height 4 and width 3 give (-1.5,
    // -4), (0, 0), (1.5, -4); a middle inset of 1 adds (0, -3), which moves the middle of the base
    // toward the tip.
    arrow.points = {PointF(-m_width / 2, -m_height), PointF(0, 0), PointF(m_width / 2, -m_height)};
    if (m_middleInset != 0)
        arrow.points.emplace_back(0, -m_height + m_middleInset);
    arrow.closed = m_filled != FALSE;
    // Both lists are emptied because a change of fill state moves the arrow from one to the other.
    m_fill.clear();
    m_stroke.clear();
    // A filled arrow is not outlined: the outline's miter would push the tip past the end.
    if (m_filled)
        m_fill.push_back(arrow);
    else
        m_stroke.push_back(arrow);
    // This replaces a value given to SetBaseInset, so a custom inset has to be set after the last
    // call that rebuilds.
    m_baseInset = m_filled ? m_height : 0;
}

Status AdjustableArrowCap::SetHeight(REAL height)
{
    m_height = height;
    // The figures are derived from the fields; without this the old shape would still be drawn.
    Rebuild();
    return m_lastStatus = Ok;
}

Status AdjustableArrowCap::SetWidth(REAL width)
{
    m_width = width;
    Rebuild();
    return m_lastStatus = Ok;
}

Status AdjustableArrowCap::SetMiddleInset(REAL middleInset)
{
    m_middleInset = middleInset;
    Rebuild();
    return m_lastStatus = Ok;
}

Status AdjustableArrowCap::SetFillState(BOOL isFilled)
{
    m_filled = isFilled;
    Rebuild();
    return m_lastStatus = Ok;
}

// --- pens --------------------------------------------------------------------------------

Pen::Pen(const Color& color, REAL width, Unit unit) : m_color(color), m_width(width), m_unit(unit)
{
    if (width < 0)
        m_lastStatus = InvalidParameter;
}

// Takes only the brush's colour and keeps no pointer, so later changes to the brush don't reach
// the pen.
Pen::Pen(const Brush* brush, REAL width, Unit unit)
    : m_color(GdipBrushColor(brush).rgba()), m_width(width), m_unit(unit)
{
    if (!brush || width < 0)
        m_lastStatus = InvalidParameter;
}

Pen::~Pen() = default;

Status Pen::SetStatus(Status status)
{
    m_lastStatus = status;
    return status;
}

// The caps are cloned because each pen owns its own; the virtual Clone keeps an arrow cap an arrow
// cap. Fields are copied one by one, so a new one must be added here.
Pen* Pen::Clone() const
{
    auto* copy = new Pen(m_color, m_width, m_unit);
    copy->m_startCap = m_startCap;
    copy->m_endCap = m_endCap;
    copy->m_dashCap = m_dashCap;
    if (m_customStart)
        copy->m_customStart.reset(m_customStart->Clone());
    if (m_customEnd)
        copy->m_customEnd.reset(m_customEnd->Clone());
    copy->m_lineJoin = m_lineJoin;
    copy->m_miterLimit = m_miterLimit;
    copy->m_alignment = m_alignment;
    copy->m_dashStyle = m_dashStyle;
    copy->m_dashes = m_dashes;
    copy->m_dashOffset = m_dashOffset;
    copy->m_compound = m_compound;
    return copy;
}

Status Pen::SetWidth(REAL width)
{
    if (width < 0)
        return SetStatus(InvalidParameter);
    m_width = width;
    return SetStatus(Ok);
}

Status Pen::SetColor(const Color& color)
{
    m_color = color;
    return SetStatus(Ok);
}

Status Pen::GetColor(Color* color) const
{
    // A const getter doesn't record its failure: only the return value shows it, and GetLastStatus
    // keeps the earlier result.
    if (!color)
        return InvalidParameter;
    *color = m_color;
    return Ok;
}

Status Pen::SetBrush(const Brush* brush)
{
    if (!brush)
        return SetStatus(InvalidParameter);
    m_color = Color(GdipBrushColor(brush).rgba());
    return SetStatus(Ok);
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap)
{
    // The two line caps are already changed when SetDashCap refuses its value; the returned status
    // is that of the dash cap alone.
    SetStartCap(startCap);
    SetEndCap(endCap);
    return SetDashCap(dashCap);
}

Status Pen::SetStartCap(LineCap startCap)
{
    m_startCap = startCap;
    // A plain or anchor cap drops the owned custom cap. LineCapCustom keeps the one there is; with
    // none, nothing is drawn at that end.
    if (startCap != LineCapCustom)
        m_customStart.reset();
    return SetStatus(Ok);
}

Status Pen::SetEndCap(LineCap endCap)
{
    m_endCap = endCap;
    if (endCap != LineCapCustom)
        m_customEnd.reset();
    return SetStatus(Ok);
}

Status Pen::SetDashCap(DashCap dashCap)
{
    if (dashCap != DashCapFlat && dashCap != DashCapRound && dashCap != DashCapTriangle)
        return SetStatus(InvalidParameter);
    m_dashCap = dashCap;
    return SetStatus(Ok);
}

Status Pen::SetCustomStartCap(const CustomLineCap* customCap)
{
    if (!customCap)
        return SetStatus(InvalidParameter);
    // The clone is made before reset deletes the old cap, so passing the pen's own current cap
    // works.
    m_customStart.reset(customCap->Clone());
    m_startCap = LineCapCustom;
    return SetStatus(Ok);
}

Status Pen::SetCustomEndCap(const CustomLineCap* customCap)
{
    if (!customCap)
        return SetStatus(InvalidParameter);
    m_customEnd.reset(customCap->Clone());
    m_endCap = LineCapCustom;
    return SetStatus(Ok);
}

Status Pen::SetLineJoin(LineJoin lineJoin)
{
    m_lineJoin = lineJoin;
    return SetStatus(Ok);
}

Status Pen::SetMiterLimit(REAL miterLimit)
{
    // Smaller values are raised without an error: 0.2 becomes 1.
    m_miterLimit = std::max(1.0f, miterLimit);
    return SetStatus(Ok);
}

Status Pen::SetAlignment(PenAlignment penAlignment)
{
    m_alignment = penAlignment;
    return SetStatus(Ok);
}

Status Pen::SetDashStyle(DashStyle dashStyle)
{
    if (dashStyle < DashStyleSolid || dashStyle > DashStyleCustom)
        return SetStatus(InvalidParameter);
    m_dashStyle = dashStyle;
    // An empty pattern would make DashValues report a solid line. A pattern set earlier survives a
    // change to another style and is used again here.
    if (dashStyle == DashStyleCustom && m_dashes.empty())
        m_dashes = {1, 1};
    return SetStatus(Ok);
}

Status Pen::SetDashPattern(const REAL* dashArray, INT count)
{
    if (!dashArray || count <= 0)
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i)
        if (!(dashArray[i] > 0))
            return SetStatus(InvalidParameter);
    // An odd count is stored as given; stroking repeats it, so 2, 1, 3 runs as 2, 1, 3, 2, 1, 3.
    m_dashes.assign(dashArray, dashArray + count);
    m_dashStyle = DashStyleCustom;
    return SetStatus(Ok);
}

Status Pen::GetDashPattern(REAL* dashArray, INT count) const
{
    // Reads the stored custom pattern, not the preset of the current style; DashValues gives the
    // one in force.
    if (!dashArray || count < static_cast<INT>(m_dashes.size()))
        return InvalidParameter;
    std::copy(m_dashes.begin(), m_dashes.end(), dashArray);
    return Ok;
}

Status Pen::SetDashOffset(REAL dashOffset)
{
    m_dashOffset = dashOffset;
    return SetStatus(Ok);
}

Status Pen::SetCompoundArray(const REAL* compoundArray, INT count)
{
    if (!compoundArray || count < 2 || count % 2 != 0)
        return SetStatus(InvalidParameter);
    for (INT i = 0; i < count; ++i) {
        // Equal neighbours are allowed; a falling value is not.
        if (compoundArray[i] < 0 || compoundArray[i] > 1 || (i > 0 && compoundArray[i] < compoundArray[i - 1]))
            return SetStatus(InvalidParameter);
    }
    for (INT i = 0; i < count; ++i) {
        // Stroking draws centred strokes from the edges above 0.5 and so needs mirrored bands. {0,
        // 0.25, 0.75, 1} passes; {0, 0.2, 0.6, 1} fails, as 0.2 is not 1 - 0.6. The tolerance
        // absorbs float rounding.
        if (std::abs(compoundArray[i] - (1 - compoundArray[count - 1 - i])) > 1e-5f)
            return SetStatus(NotImplemented);
    }
    // An empty array is refused above, but {0, 1} is one full band and strokes without gaps.
    m_compound.assign(compoundArray, compoundArray + count);
    return SetStatus(Ok);
}

Status Pen::GetCompoundArray(REAL* compoundArray, INT count) const
{
    if (!compoundArray || count < static_cast<INT>(m_compound.size()))
        return InvalidParameter;
    std::copy(m_compound.begin(), m_compound.end(), compoundArray);
    return Ok;
}

std::vector<REAL> Pen::DashValues() const
{
    // Marks and spaces alternate, starting with a mark: dash-dot at width 2 gives 6 on, 2 off, 2
    // on, 2 off. The stroking code takes an empty result as the sign of a solid line.
    switch (m_dashStyle) {
    case DashStyleSolid:
        return {};
    case DashStyleDash:
        return {3, 1};
    case DashStyleDot:
        return {1, 1};
    case DashStyleDashDot:
        return {3, 1, 1, 1};
    case DashStyleDashDotDot:
        return {3, 1, 1, 1, 1, 1};
    case DashStyleCustom:
        return m_dashes;
    }
    return {};
}

} // namespace Gdiplus
