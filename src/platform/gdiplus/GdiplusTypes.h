/*
 * Supplies the plain values passed between callers and the drawing code: enumerations with fixed
 * numbers, small geometry structs, a packed colour and a colour matrix. Nearly everything is
 * inline, and apart from the pointers that some getters fill, nothing here refers to outside
 * storage. Rectangles hold a corner and a size, from which the right and bottom edges are computed
 * on demand. Colours keep their four channels in one 32-bit value and are converted where GDI's
 * reversed byte order is needed.
 */
#pragma once
// The value types of the drawing library: statuses, units, points, rectangles, colours and
// the colour matrix.

#include "win/WinGdi.h"
#include "win/WinTypes.h"

#include <cstdint>

namespace Gdiplus {

// Single precision holds whole numbers exactly only up to 16777216, so large coordinates lose
// their fractions first.
typedef float REAL;
typedef uint32_t ARGB;
typedef UINT GraphicsState;

enum Status
{
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

// Font::GetSizeInPixels converts the units from point onwards by resolution; the first three it
// takes as pixels.
enum Unit
{
    UnitWorld = 0,
    UnitDisplay = 1,
    UnitPixel = 2,
    UnitPoint = 3,
    UnitInch = 4,
    UnitDocument = 5,
    UnitMillimeter = 6,
};

enum FillMode
{
    FillModeAlternate = 0,
    FillModeWinding = 1,
};

// The order of the operands matters for the last two: exclude keeps the existing area minus the
// new one, complement the new area minus the existing one.
enum CombineMode
{
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};

enum MatrixOrder
{
    MatrixOrderPrepend = 0,
    MatrixOrderAppend = 1,
};

// The smoothing, interpolation, pixel offset and compositing quality enumerations below repeat
// these four numbers for their first values, so the numbers must stay in step.
enum QualityMode
{
    QualityModeInvalid = -1,
    QualityModeDefault = 0,
    QualityModeLow = 1,
    QualityModeHigh = 2,
};

enum SmoothingMode
{
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
    // Shares its number with SmoothingModeAntiAlias, so a switch cannot have a case for both.
    SmoothingModeAntiAlias8x4 = 4,
    SmoothingModeAntiAlias8x8 = 5,
};

enum InterpolationMode
{
    InterpolationModeInvalid = -1,
    InterpolationModeDefault = 0,
    InterpolationModeLowQuality = 1,
    InterpolationModeHighQuality = 2,
    InterpolationModeBilinear = 3,
    InterpolationModeBicubic = 4,
    InterpolationModeNearestNeighbor = 5,
    InterpolationModeHighQualityBilinear = 6,
    InterpolationModeHighQualityBicubic = 7,
};

// With None, Default and HighSpeed a pixel's centre lies on whole coordinates; with Half
// and HighQuality its top left corner does.
enum PixelOffsetMode
{
    PixelOffsetModeInvalid = -1,
    PixelOffsetModeDefault = 0,
    PixelOffsetModeHighSpeed = 1,
    PixelOffsetModeHighQuality = 2,
    PixelOffsetModeNone = 3,
    PixelOffsetModeHalf = 4,
};

enum CompositingMode
{
    CompositingModeSourceOver = 0,
    CompositingModeSourceCopy = 1,
};

enum CompositingQuality
{
    CompositingQualityInvalid = -1,
    CompositingQualityDefault = 0,
    CompositingQualityHighSpeed = 1,
    CompositingQualityHighQuality = 2,
    CompositingQualityGammaCorrected = 3,
    CompositingQualityAssumeLinear = 4,
};

enum TextRenderingHint
{
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};

enum WrapMode
{
    WrapModeTile = 0,
    WrapModeTileFlipX = 1,
    WrapModeTileFlipY = 2,
    // The two flips combine as bits, 1 | 2 = 3; clamp is a separate value.
    WrapModeTileFlipXY = 3,
    WrapModeClamp = 4,
};

struct SizeF
{
    SizeF() = default;
    SizeF(REAL w, REAL h) : Width(w), Height(h) {}
    REAL Width = 0;
    REAL Height = 0;
};

struct PointF
{
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
    // Exact comparison without a tolerance: results that differ by rounding are not equal.
    bool Equals(const PointF& p) const { return X == p.X && Y == p.Y; }
    PointF operator+(const PointF& p) const { return PointF(X + p.X, Y + p.Y); }
    PointF operator-(const PointF& p) const { return PointF(X - p.X, Y - p.Y); }
    REAL X = 0;
    REAL Y = 0;
};

struct Point
{
    Point() = default;
    Point(INT x, INT y) : X(x), Y(y) {}
    bool Equals(const Point& p) const { return X == p.X && Y == p.Y; }
    INT X = 0;
    INT Y = 0;
};

struct RectF
{
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
    RectF(const PointF& location, const SizeF& size)
        : X(location.X), Y(location.Y), Width(size.Width), Height(size.Height)
    {}
    RectF* Clone() const { return new RectF(*this); }
    REAL GetLeft() const { return X; }
    REAL GetTop() const { return Y; }
    REAL GetRight() const { return X + Width; }
    REAL GetBottom() const { return Y + Height; }
    void GetLocation(PointF* p) const { *p = PointF(X, Y); }
    void GetSize(SizeF* s) const { *s = SizeF(Width, Height); }
    void GetBounds(RectF* r) const { *r = *this; }
    // Negative sizes count as empty too, which matters after Inflate with negative amounts.
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    BOOL Equals(const RectF& r) const { return X == r.X && Y == r.Y && Width == r.Width && Height == r.Height; }
    // The left and top edges belong to the rectangle, the right and bottom ones do not: (0, 0, 10,
    // 10) contains (0, 0) but not (10, 5). Adjoining rectangles therefore do not both claim a
    // point on their common edge.
    BOOL Contains(REAL x, REAL y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    BOOL Contains(const PointF& p) const { return Contains(p.X, p.Y); }
    // Edges may coincide here, so a rectangle contains itself.
    BOOL Contains(const RectF& r) const
    {
        return X <= r.X && r.GetRight() <= GetRight() && Y <= r.Y && r.GetBottom() <= GetBottom();
    }
    // Moves every edge outwards, hence twice the amount on the size: (10, 10, 20, 20) by (2, 3)
    // becomes (8, 7, 24, 26). Negative amounts shrink it and are not stopped at zero: a width of 4
    // with dx = -3 ends at -2.
    void Inflate(REAL dx, REAL dy)
    {
        X -= dx;
        Y -= dy;
        Width += 2 * dx;
        Height += 2 * dy;
    }
    void Offset(REAL dx, REAL dy)
    {
        X += dx;
        Y += dy;
    }
    // False, leaving an empty rectangle, when the two do not overlap.
    BOOL Intersect(const RectF& r) { return Intersect(*this, *this, r); }
    // The member overload passes *this as both c and a, so the inputs must be read before c is
    // written.
    static BOOL Intersect(RectF& c, const RectF& a, const RectF& b);
    // Strict comparisons: rectangles that only touch do not intersect. For (0, 0, 10, 10) and (10,
    // 0, 5, 5) the test 10 > 10 fails.
    BOOL IntersectsWith(const RectF& r) const
    {
        return GetLeft() < r.GetRight() && GetTop() < r.GetBottom() && GetRight() > r.GetLeft() &&
               GetBottom() > r.GetTop();
    }
    static BOOL Union(RectF& c, const RectF& a, const RectF& b);
    REAL X = 0;
    REAL Y = 0;
    REAL Width = 0;
    REAL Height = 0;
};

struct Rect
{
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
    INT GetLeft() const { return X; }
    INT GetTop() const { return Y; }
    // The sum must fit in an INT, as signed overflow is undefined.
    INT GetRight() const { return X + Width; }
    INT GetBottom() const { return Y + Height; }
    BOOL IsEmptyArea() const { return Width <= 0 || Height <= 0; }
    BOOL Contains(INT x, INT y) const { return x >= X && x < X + Width && y >= Y && y < Y + Height; }
    INT X = 0;
    INT Y = 0;
    INT Width = 0;
    INT Height = 0;
};

// Packed as 0xAARRGGBB, with alpha in the top byte. The channels are stored as given, not
// multiplied by alpha.
class Color
{
public:
    enum : ARGB
    {
        Black = 0xFF000000u,
        White = 0xFFFFFFFFu,
        Red = 0xFFFF0000u,
        Green = 0xFF008000u,
        Lime = 0xFF00FF00u,
        Blue = 0xFF0000FFu,
        Yellow = 0xFFFFFF00u,
        Magenta = 0xFFFF00FFu,
        Gray = 0xFF808080u,
        // White with zero alpha, so code that drops the alpha, such as ToCOLORREF, gets white from
        // it.
        Transparent = 0x00FFFFFFu,
    };
    enum
    {
        AlphaShift = 24,
        RedShift = 16,
        GreenShift = 8,
        BlueShift = 0,
    };

    Color() : m_argb(Black) {}
    // Deliberately usable as an implicit conversion: the constants above can be passed where a
    // Color is expected. A plain 0x00RRGGBB number has zero alpha.
    Color(ARGB argb) : m_argb(argb) {}
    Color(BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : m_argb(MakeARGB(a, r, g, b)) {}

    // The cast keeps the low eight bits after the shift: for 0x80FF4020 the alpha is 0x80, and red
    // is 0x80FF cut to 0xFF.
    BYTE GetA() const { return static_cast<BYTE>(m_argb >> AlphaShift); }
    BYTE GetAlpha() const { return GetA(); }
    BYTE GetR() const { return static_cast<BYTE>(m_argb >> RedShift); }
    BYTE GetRed() const { return GetR(); }
    BYTE GetG() const { return static_cast<BYTE>(m_argb >> GreenShift); }
    BYTE GetGreen() const { return GetG(); }
    BYTE GetB() const { return static_cast<BYTE>(m_argb >> BlueShift); }
    BYTE GetBlue() const { return GetB(); }
    ARGB GetValue() const { return m_argb; }
    void SetValue(ARGB argb) { m_argb = argb; }
    // Opaque; a COLORREF is 0x00BBGGRR.
    void SetFromCOLORREF(COLORREF cr) { m_argb = MakeARGB(255, GetRValue(cr), GetGValue(cr), GetBValue(cr)); }
    // Alpha is lost, so a round trip through SetFromCOLORREF comes back opaque. 0xFF102030 becomes
    // 0x00302010.
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }

    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        // Widening comes before the shift because a BYTE would be promoted to a signed int, which
        // cannot hold 255 << 24.
        return (static_cast<ARGB>(a) << AlphaShift) | (static_cast<ARGB>(r) << RedShift) |
               (static_cast<ARGB>(g) << GreenShift) | static_cast<ARGB>(b);
    }

private:
    ARGB m_argb;
};

// Row vectors (r, g, b, a, 1) times the matrix, m[4] the translation row.
struct ColorMatrix
{
    // Indexed by input row, then output column: the new red is r * m[0][0] + g * m[1][0] + b *
    // m[2][0] + a * m[3][0] + m[4][0], so 0.2 in m[4][0] adds 0.2 to red. There is no initialiser,
    // so a local matrix must be filled before use.
    REAL m[5][5];
};

enum ColorMatrixFlags
{
    ColorMatrixFlagsDefault = 0,
    ColorMatrixFlagsSkipGrays = 1,
    ColorMatrixFlagsAltGray = 2,
};

// The values run from 0 to 4 without a gap, so they can index a table with one slot per category.
enum ColorAdjustType
{
    ColorAdjustTypeDefault = 0,
    ColorAdjustTypeBitmap = 1,
    ColorAdjustTypeBrush = 2,
    ColorAdjustTypePen = 3,
    ColorAdjustTypeText = 4,
};

} // namespace Gdiplus
