#pragma once
// Solid, hatch and texture brushes.

#include "gdiplus/GdiplusMatrix.h"
#include "gdiplus/GdiplusTypes.h"

#include <memory>

namespace Gdiplus {

class Image;

enum BrushType
{
    BrushTypeSolidColor = 0,
    BrushTypeHatchFill = 1,
    BrushTypeTextureFill = 2,
};

// Each style is an 8 x 8 pattern of foreground and background pixels, repeated from the
// device origin. Any number may reach a brush (a style read from a file), so every int is a
// value of the type and an unknown one is refused when the brush is made.
enum HatchStyle : int
{
    HatchStyleHorizontal = 0,
    HatchStyleVertical = 1,
    HatchStyleForwardDiagonal = 2,
    HatchStyleBackwardDiagonal = 3,
    HatchStyleCross = 4,
    HatchStyleDiagonalCross = 5,
    HatchStyleDashedHorizontal = 32,
    HatchStyleSmallConfetti = 34,
    HatchStyleHorizontalBrick = 39,
};

class Brush
{
public:
    virtual ~Brush() = default;
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;
    virtual Brush* Clone() const = 0;
    BrushType GetType() const { return m_type; }
    Status GetLastStatus() const { return m_lastStatus; }

protected:
    explicit Brush(BrushType type) : m_type(type) {}
    BrushType m_type;
    mutable Status m_lastStatus = Ok;
};

class SolidBrush : public Brush
{
public:
    explicit SolidBrush(const Color& color) : Brush(BrushTypeSolidColor), m_color(color) {}
    Brush* Clone() const override { return new SolidBrush(m_color); }
    Status GetColor(Color* color) const;
    Status SetColor(const Color& color);

private:
    Color m_color;
};

class HatchBrush : public Brush
{
public:
    // Styles without a pattern here give InvalidParameter and paint nothing.
    HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor = Color());
    Brush* Clone() const override { return new HatchBrush(m_style, m_fore, m_back); }
    HatchStyle GetHatchStyle() const { return m_style; }
    Status GetForegroundColor(Color* color) const;
    Status GetBackgroundColor(Color* color) const;
    // Row y of the pattern, bit 7 the leftmost pixel; false for a style without one.
    static bool GetPatternRows(HatchStyle hatchStyle, BYTE rows[8]);

private:
    HatchStyle m_style;
    Color m_fore;
    Color m_back;
};

// The picture repeated from the world origin.
class TextureBrush : public Brush
{
public:
    explicit TextureBrush(const Image* image, WrapMode wrapMode = WrapModeTile);
    ~TextureBrush() override;
    Brush* Clone() const override;
    Image* GetImage() const { return m_image.get(); }
    WrapMode GetWrapMode() const { return m_wrapMode; }
    Status SetWrapMode(WrapMode wrapMode);
    Status SetTransform(const Matrix* matrix);
    Status GetTransform(Matrix* matrix) const;
    Status TranslateTransform(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status ResetTransform();

private:
    std::unique_ptr<Image> m_image;
    WrapMode m_wrapMode;
    REAL m_transform[6] = {1, 0, 0, 1, 0, 0};
};

} // namespace Gdiplus
