// Solid, hatch and texture brushes.
#include "gdiplus/GdiplusPrivate.h"

namespace Gdiplus {

// The outcome is both returned and recorded; m_lastStatus is mutable so that const getters can
// record it too.
Status SolidBrush::GetColor(Color* color) const
{
    if (!color)
        return m_lastStatus = InvalidParameter;
    *color = m_color;
    return m_lastStatus = Ok;
}

Status SolidBrush::SetColor(const Color& color)
{
    m_color = color;
    return m_lastStatus = Ok;
}

// Searches the table for the style and leaves rows untouched when it returns false. In the forward
// diagonal, row 0 is 0x80, the leftmost pixel, and row 1 is 0x40, the next one to the right, so
// the line runs down to the right.
bool HatchBrush::GetPatternRows(HatchStyle hatchStyle, BYTE rows[8])
{
    // Rows top-down, bit 7 the leftmost pixel.
    static const struct
    {
        HatchStyle style;
        BYTE rows[8];
    } patterns[] = {
        {HatchStyleHorizontal, {0xFF, 0, 0, 0, 0, 0, 0, 0}},
        {HatchStyleVertical, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {HatchStyleForwardDiagonal, {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
        {HatchStyleBackwardDiagonal, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}},
        {HatchStyleCross, {0xFF, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {HatchStyleDiagonalCross, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}},
        {HatchStyleDashedHorizontal, {0xF0, 0, 0, 0, 0x0F, 0, 0, 0}},
        {HatchStyleSmallConfetti, {0x80, 0x04, 0x20, 0x01, 0x10, 0x02, 0x40, 0x08}},
        {HatchStyleHorizontalBrick, {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08}},
    };
    for (const auto& p : patterns) {
        if (p.style == hatchStyle) {
            std::copy(p.rows, p.rows + 8, rows);
            return true;
        }
    }
    return false;
}

HatchBrush::HatchBrush(HatchStyle hatchStyle, const Color& foreColor, const Color& backColor)
    : Brush(BrushTypeHatchFill), m_style(hatchStyle), m_fore(foreColor), m_back(backColor)
{
    BYTE rows[8];
    // The rows are discarded; the lookup just tests that the style has a pattern. GdipQBrush turns
    // a brush with a failed status into no brush.
    if (!GetPatternRows(hatchStyle, rows))
        m_lastStatus = InvalidParameter;
}

Status HatchBrush::GetForegroundColor(Color* color) const
{
    if (!color)
        return m_lastStatus = InvalidParameter;
    *color = m_fore;
    return m_lastStatus = Ok;
}

Status HatchBrush::GetBackgroundColor(Color* color) const
{
    if (!color)
        return m_lastStatus = InvalidParameter;
    *color = m_back;
    return m_lastStatus = Ok;
}

// The brush owns a clone of the picture, so the caller may change or delete the original
// afterwards. A null picture leaves m_image null.
TextureBrush::TextureBrush(const Image* image, WrapMode wrapMode)
    : Brush(BrushTypeTextureFill), m_image(image ? image->Clone() : nullptr), m_wrapMode(wrapMode)
{
    if (!image || image->GetLastStatus() != Ok)
        m_lastStatus = InvalidParameter;
}

// Defined here because the header just forward-declares Image, and unique_ptr needs the complete
// type to delete it.
TextureBrush::~TextureBrush() = default;

Brush* TextureBrush::Clone() const
{
    // The constructor clones the picture again and starts with the identity transform, so the six
    // transform elements have to be copied separately.
    auto* copy = new TextureBrush(m_image.get(), m_wrapMode);
    std::copy(m_transform, m_transform + 6, copy->m_transform);
    return copy;
}

Status TextureBrush::SetWrapMode(WrapMode wrapMode)
{
    m_wrapMode = wrapMode;
    return m_lastStatus = Ok;
}

Status TextureBrush::SetTransform(const Matrix* matrix)
{
    if (!matrix)
        return m_lastStatus = InvalidParameter;
    matrix->GetElements(m_transform);
    return m_lastStatus = Ok;
}

Status TextureBrush::GetTransform(Matrix* matrix) const
{
    if (!matrix)
        return m_lastStatus = InvalidParameter;
    matrix->SetElements(m_transform[0], m_transform[1], m_transform[2], m_transform[3], m_transform[4], m_transform[5]);
    return m_lastStatus = Ok;
}

Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order)
{
    // The transform is stored as six plain numbers, so a Matrix is built from them, moved in the
    // given order and read back.
    Matrix m(m_transform[0], m_transform[1], m_transform[2], m_transform[3], m_transform[4], m_transform[5]);
    m.Translate(dx, dy, order);
    m.GetElements(m_transform);
    return m_lastStatus = Ok;
}

Status TextureBrush::ResetTransform()
{
    const REAL identity[6] = {1, 0, 0, 1, 0, 0};
    std::copy(identity, identity + 6, m_transform);
    return m_lastStatus = Ok;
}

// Reduces a brush to one colour: a hatch gives its foreground, a texture gives black, and a null
// brush gives fully transparent.
QColor GdipBrushColor(const Brush* brush)
{
    Color color(0);
    if (!brush)
        return GdipQColor(color);
    switch (brush->GetType()) {
    case BrushTypeSolidColor:
        static_cast<const SolidBrush*>(brush)->GetColor(&color);
        break;
    case BrushTypeHatchFill:
        static_cast<const HatchBrush*>(brush)->GetForegroundColor(&color);
        break;
    case BrushTypeTextureFill:
        color = Color(Color::Black);
        break;
    }
    return GdipQColor(color);
}

// painterTransform is the transform in force when the brush will paint; the hatch case needs it,
// the others ignore it.
QBrush GdipQBrush(const Brush* brush, const QTransform& painterTransform)
{
    if (!brush || brush->GetLastStatus() != Ok)
        return QBrush(Qt::NoBrush);
    switch (brush->GetType()) {
    case BrushTypeSolidColor:
        return QBrush(GdipBrushColor(brush));
    case BrushTypeHatchFill: {
        const auto* hatch = static_cast<const HatchBrush*>(brush);
        BYTE rows[8];
        HatchBrush::GetPatternRows(hatch->GetHatchStyle(), rows);
        Color fore, back;
        hatch->GetForegroundColor(&fore);
        hatch->GetBackgroundColor(&back);
        QImage tile(8, 8, QImage::Format_ARGB32);
        // The mask 0x80 >> x picks bit 7 for x = 0 and bit 0 for x = 7, matching the
        // leftmost-first rows.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                tile.setPixel(x, y, (rows[y] & (0x80 >> x)) ? fore.GetValue() : back.GetValue());
        QBrush q(tile);
        // Qt applies the painter's transform to brushes too. The inverse cancels it and keeps the
        // pattern at device size: under a scale of 2 the tile is scaled by 0.5, so a pattern pixel
        // still covers one device pixel.
        q.setTransform(painterTransform.inverted());
        return q;
    }
    case BrushTypeTextureFill: {
        const auto* texture = static_cast<const TextureBrush*>(brush);
        if (!texture->GetImage() || !texture->GetImage()->Data())
            return QBrush(Qt::NoBrush);
        QBrush q(GdipDrawableImage(*texture->GetImage()->Data()));
        Matrix m;
        texture->GetTransform(&m);
        // The painter's transform is not cancelled here, so the picture moves and scales with the
        // world.
        q.setTransform(GdipQTransform(m));
        return q;
    }
    }
    return QBrush(Qt::NoBrush);
}

} // namespace Gdiplus
