#pragma once
// Pens with dash patterns, line and dash caps, custom and arrow caps, joins and compound
// lines. Widths, dash lengths and cap sizes are in world units; dash lengths, dash offsets
// and cap coordinates count in pen widths.

#include "gdiplus/GdiplusPath.h"
#include "gdiplus/GdiplusTypes.h"

#include <memory>
#include <vector>

namespace Gdiplus {

class Brush;

enum LineCap
{
    LineCapFlat = 0,
    LineCapSquare = 1,
    LineCapRound = 2,
    LineCapTriangle = 3,
    LineCapNoAnchor = 0x10,
    LineCapSquareAnchor = 0x11,
    LineCapRoundAnchor = 0x12,
    LineCapDiamondAnchor = 0x13,
    LineCapArrowAnchor = 0x14,
    LineCapCustom = 0xFF,
};

enum DashCap
{
    DashCapFlat = 0,
    DashCapRound = 2,
    DashCapTriangle = 3,
};

enum DashStyle
{
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};

enum LineJoin
{
    LineJoinMiter = 0,
    LineJoinBevel = 1,
    LineJoinRound = 2,
    LineJoinMiterClipped = 3,
};

enum PenAlignment
{
    PenAlignmentCenter = 0,
    PenAlignmentInset = 1,
};

enum CustomLineCapType
{
    CustomLineCapTypeDefault = 0,
    CustomLineCapTypeAdjustableArrow = 1,
};

// A cap drawn at a line's end. Its coordinates: the end point at the origin, y pointing
// along the line out of its end, x across it, in pen widths. The stroke path is stroked
// with the line's pen; the fill path is filled in its colour.
class CustomLineCap
{
public:
    CustomLineCap(const GraphicsPath* fillPath, const GraphicsPath* strokePath, LineCap baseCap = LineCapFlat,
                  REAL baseInset = 0);
    virtual ~CustomLineCap() = default;
    CustomLineCap(const CustomLineCap&) = delete;
    CustomLineCap& operator=(const CustomLineCap&) = delete;

    virtual CustomLineCap* Clone() const;
    Status SetBaseCap(LineCap baseCap);
    LineCap GetBaseCap() const { return m_baseCap; }
    Status SetBaseInset(REAL inset);
    REAL GetBaseInset() const { return m_baseInset; }
    Status SetStrokeCaps(LineCap startCap, LineCap endCap);
    Status SetStrokeJoin(LineJoin lineJoin);
    LineJoin GetStrokeJoin() const { return m_strokeJoin; }
    Status SetWidthScale(REAL widthScale);
    REAL GetWidthScale() const { return m_widthScale; }
    CustomLineCapType GetType() const { return m_type; }
    Status GetLastStatus() const { return m_lastStatus; }

    // The figures in cap coordinates (polylines; a closed one repeats nothing).
    struct Figure
    {
        std::vector<PointF> points;
        bool closed = false;
    };
    const std::vector<Figure>& FillFigures() const { return m_fill; }
    const std::vector<Figure>& StrokeFigures() const { return m_stroke; }

protected:
    explicit CustomLineCap(CustomLineCapType type) : m_type(type) {}
    static std::vector<Figure> FiguresOf(const GraphicsPath* path);
    void CopyTo(CustomLineCap& other) const;

    CustomLineCapType m_type = CustomLineCapTypeDefault;
    std::vector<Figure> m_fill;
    std::vector<Figure> m_stroke;
    LineCap m_baseCap = LineCapFlat;
    REAL m_baseInset = 0;
    LineJoin m_strokeJoin = LineJoinMiter;
    REAL m_widthScale = 1;
    Status m_lastStatus = Ok;
};

// A triangle whose tip is the line's end: height along the line, width across it, in pen
// widths; the line stops at the triangle's base.
class AdjustableArrowCap : public CustomLineCap
{
public:
    AdjustableArrowCap(REAL height, REAL width, BOOL isFilled = TRUE);
    CustomLineCap* Clone() const override;
    Status SetHeight(REAL height);
    REAL GetHeight() const { return m_height; }
    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetMiddleInset(REAL middleInset);
    REAL GetMiddleInset() const { return m_middleInset; }
    Status SetFillState(BOOL isFilled);
    BOOL IsFilled() const { return m_filled; }

private:
    void Rebuild();
    REAL m_height;
    REAL m_width;
    REAL m_middleInset = 0;
    BOOL m_filled;
};

class Pen
{
public:
    Pen(const Color& color, REAL width = 1.0f, Unit unit = UnitWorld);
    Pen(const Brush* brush, REAL width = 1.0f, Unit unit = UnitWorld);
    ~Pen();
    Pen(const Pen&) = delete;
    Pen& operator=(const Pen&) = delete;

    Pen* Clone() const;
    Status SetWidth(REAL width);
    REAL GetWidth() const { return m_width; }
    Status SetColor(const Color& color);
    Status GetColor(Color* color) const;
    // The brush's colour; hatch and texture brushes give their foreground colour.
    Status SetBrush(const Brush* brush);

    Status SetLineCap(LineCap startCap, LineCap endCap, DashCap dashCap);
    Status SetStartCap(LineCap startCap);
    Status SetEndCap(LineCap endCap);
    Status SetDashCap(DashCap dashCap);
    LineCap GetStartCap() const { return m_startCap; }
    LineCap GetEndCap() const { return m_endCap; }
    DashCap GetDashCap() const { return m_dashCap; }
    // Copies the cap and sets the matching line cap to LineCapCustom.
    Status SetCustomStartCap(const CustomLineCap* customCap);
    Status SetCustomEndCap(const CustomLineCap* customCap);
    const CustomLineCap* GetCustomStartCap() const { return m_customStart.get(); }
    const CustomLineCap* GetCustomEndCap() const { return m_customEnd.get(); }

    Status SetLineJoin(LineJoin lineJoin);
    LineJoin GetLineJoin() const { return m_lineJoin; }
    Status SetMiterLimit(REAL miterLimit);
    REAL GetMiterLimit() const { return m_miterLimit; }
    Status SetAlignment(PenAlignment penAlignment);
    PenAlignment GetAlignment() const { return m_alignment; }

    Status SetDashStyle(DashStyle dashStyle);
    DashStyle GetDashStyle() const { return m_dashStyle; }
    // Marks and spaces in pen widths, every value above 0; makes the style custom.
    Status SetDashPattern(const REAL* dashArray, INT count);
    INT GetDashPatternCount() const { return static_cast<INT>(m_dashes.size()); }
    Status GetDashPattern(REAL* dashArray, INT count) const;
    // How far into the pattern the line starts, in pen widths.
    Status SetDashOffset(REAL dashOffset);
    REAL GetDashOffset() const { return m_dashOffset; }
    // Band edges across the pen as fractions 0 to 1, ascending, in pairs. Bands are drawn
    // for arrays symmetric about the middle; any other array gives NotImplemented.
    Status SetCompoundArray(const REAL* compoundArray, INT count);
    INT GetCompoundArrayCount() const { return static_cast<INT>(m_compound.size()); }
    Status GetCompoundArray(REAL* compoundArray, INT count) const;
    Status GetLastStatus() const { return m_lastStatus; }

    Unit GetUnit() const { return m_unit; }
    // The marks and spaces in force for the dash style (empty for a solid pen).
    std::vector<REAL> DashValues() const;
    const std::vector<REAL>& CompoundValues() const { return m_compound; }

private:
    Status SetStatus(Status status);

    Color m_color;
    REAL m_width;
    Unit m_unit;
    LineCap m_startCap = LineCapFlat;
    LineCap m_endCap = LineCapFlat;
    DashCap m_dashCap = DashCapFlat;
    std::unique_ptr<CustomLineCap> m_customStart;
    std::unique_ptr<CustomLineCap> m_customEnd;
    LineJoin m_lineJoin = LineJoinMiter;
    REAL m_miterLimit = 10.0f;
    PenAlignment m_alignment = PenAlignmentCenter;
    DashStyle m_dashStyle = DashStyleSolid;
    std::vector<REAL> m_dashes;
    REAL m_dashOffset = 0;
    std::vector<REAL> m_compound;
    Status m_lastStatus = Ok;
};

} // namespace Gdiplus
