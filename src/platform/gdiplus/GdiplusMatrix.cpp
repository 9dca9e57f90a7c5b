// An affine transform and its operations.
#include "gdiplus/GdiplusPrivate.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace Gdiplus {

// Rectangle set operations, the six-number affine matrix, its conversion to Qt types, and library
// startup. A matrix is two rows of a linear part followed by an offset, and points are row vectors
// multiplied from the left. Translate, Scale, Rotate and Multiply each build a plain array of six
// elements and hand it to Combine, which alone does the product and honours the order.
// GdipQTransform and GdipQColor carry the results over to Qt.
BOOL RectF::Intersect(RectF& c, const RectF& a, const RectF& b)
{
    const REAL left = std::max(a.X, b.X);
    const REAL top = std::max(a.Y, b.Y);
    const REAL right = std::min(a.GetRight(), b.GetRight());
    const REAL bottom = std::min(a.GetBottom(), b.GetBottom());
    c = RectF(left, top, right - left, bottom - top);
    // An empty overlap is replaced by a default rectangle, so the caller does not see the negative
    // sizes that disjoint inputs give: 0..10 and 15..20 make left 15, right 10, width -5.
    if (c.IsEmptyArea()) {
        c = RectF();
        return FALSE;
    }
    return TRUE;
}

// Neither input is tested for emptiness, so the corner of an empty rectangle still stretches the
// result.
BOOL RectF::Union(RectF& c, const RectF& a, const RectF& b)
{
    const REAL left = std::min(a.X, b.X);
    const REAL top = std::min(a.Y, b.Y);
    const REAL right = std::max(a.GetRight(), b.GetRight());
    const REAL bottom = std::max(a.GetBottom(), b.GetBottom());
    c = RectF(left, top, right - left, bottom - top);
    return !c.IsEmptyArea();
}

Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_e{m11, m12, m21, m22, dx, dy} {}

Matrix* Matrix::Clone() const
{
    return new Matrix(m_e[0], m_e[1], m_e[2], m_e[3], m_e[4], m_e[5]);
}

Status Matrix::GetElements(REAL* m) const
{
    if (!m)
        return InvalidParameter;
    std::copy(m_e, m_e + 6, m);
    return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    const REAL e[6] = {m11, m12, m21, m22, dx, dy};
    std::copy(e, e + 6, m_e);
    return Ok;
}

Status Matrix::Reset()
{
    return SetElements(1, 0, 0, 1, 0, 0);
}

BOOL Matrix::IsIdentity() const
{
    return m_e[0] == 1 && m_e[1] == 0 && m_e[2] == 0 && m_e[3] == 1 && m_e[4] == 0 && m_e[5] == 0;
}

BOOL Matrix::IsInvertible() const
{
    return m_e[0] * m_e[3] - m_e[1] * m_e[2] != 0;
}

Status Matrix::Invert()
{
    // The linear part is inverted by its determinant; a singular matrix is refused and left
    // unchanged. The new offset is the old one sent through the inverse and negated: scale 2 with
    // dx 10 gives scale 0.5 with dx -5.
    const REAL det = m_e[0] * m_e[3] - m_e[1] * m_e[2];
    if (det == 0)
        return InvalidParameter;
    const REAL a = m_e[3] / det, b = -m_e[1] / det, c = -m_e[2] / det, d = m_e[0] / det;
    const REAL dx = -(m_e[4] * a + m_e[5] * c);
    const REAL dy = -(m_e[4] * b + m_e[5] * d);
    return SetElements(a, b, c, d, dx, dy);
}

// Row vectors: prepending applies the other matrix first.
void Matrix::Combine(const REAL* o, MatrixOrder order)
{
    const REAL* first = order == MatrixOrderPrepend ? o : m_e;
    const REAL* second = order == MatrixOrderPrepend ? m_e : o;
    // The product goes to a local array first because one operand is m_e itself. With this matrix
    // a translation by 10 and the other a scale by 2, prepending maps x to 2x + 10, while
    // appending gives an offset of 10 * 2 and maps x to 2x + 20.
    const REAL r[6] = {
        first[0] * second[0] + first[1] * second[2],
        first[0] * second[1] + first[1] * second[3],
        first[2] * second[0] + first[3] * second[2],
        first[2] * second[1] + first[3] * second[3],
        first[4] * second[0] + first[5] * second[2] + second[4],
        first[4] * second[1] + first[5] * second[3] + second[5],
    };
    std::copy(r, r + 6, m_e);
}

Status Matrix::Multiply(const Matrix* pMatrix, MatrixOrder order)
{
    if (!pMatrix)
        return InvalidParameter;
    // Working from a copy of the elements lets a matrix be multiplied by itself.
    REAL o[6];
    pMatrix->GetElements(o);
    Combine(o, order);
    return Ok;
}

Status Matrix::Translate(REAL dx, REAL dy, MatrixOrder order)
{
    const REAL o[6] = {1, 0, 0, 1, dx, dy};
    Combine(o, order);
    return Ok;
}

Status Matrix::Scale(REAL sx, REAL sy, MatrixOrder order)
{
    const REAL o[6] = {sx, 0, 0, sy, 0, 0};
    Combine(o, order);
    return Ok;
}

Status Matrix::Rotate(REAL angle, MatrixOrder order)
{
    const double r = angle * M_PI / 180.0;
    const REAL c = static_cast<REAL>(std::cos(r)), s = static_cast<REAL>(std::sin(r));
    // At 90 degrees the point (1, 0) goes to (0, 1), which is downwards when y grows down.
    const REAL o[6] = {c, s, -s, c, 0, 0};
    Combine(o, order);
    return Ok;
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order)
{
    // The centre must move to the origin before the turn and back after it. Prepended steps take
    // effect in reverse order of the calls, so the two translations swap places between the
    // branches.
    if (order == MatrixOrderPrepend) {
        Translate(center.X, center.Y, order);
        Rotate(angle, order);
        Translate(-center.X, -center.Y, order);
    } else {
        Translate(-center.X, -center.Y, order);
        Rotate(angle, order);
        Translate(center.X, center.Y, order);
    }
    return Ok;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const
{
    if (!pts || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        // Both coordinates are saved because the new Y still needs the old X.
        const REAL x = pts[i].X, y = pts[i].Y;
        pts[i].X = x * m_e[0] + y * m_e[2] + m_e[4];
        pts[i].Y = x * m_e[1] + y * m_e[3] + m_e[5];
    }
    return Ok;
}

// Vectors are directions or distances, so the offset is left out.
Status Matrix::TransformVectors(PointF* pts, INT count) const
{
    if (!pts || count < 0)
        return InvalidParameter;
    for (INT i = 0; i < count; ++i) {
        const REAL x = pts[i].X, y = pts[i].Y;
        pts[i].X = x * m_e[0] + y * m_e[2];
        pts[i].Y = x * m_e[1] + y * m_e[3];
    }
    return Ok;
}

QTransform GdipQTransform(const Matrix& matrix)
{
    REAL e[6];
    matrix.GetElements(e);
    // Qt uses row vectors too, so the elements pass in the same order.
    return QTransform(e[0], e[1], e[2], e[3], e[4], e[5]);
}

QColor GdipQColor(ARGB argb)
{
    // fromRgba keeps the alpha byte; the QColor constructor from a QRgb would make the colour
    // opaque.
    return QColor::fromRgba(argb);
}

QColor GdipQColor(const Color& color)
{
    return GdipQColor(color.GetValue());
}

namespace {
// Counts up for tokens, atomically, so that threads starting up together get different ones; the
// first is 1.
std::atomic<ULONG_PTR> g_startups{0};
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    if (output)
        *output = GdiplusStartupOutput();
    *token = ++g_startups;
    return Ok;
}

// Startup holds no resources, only a count, so there is nothing to release.
void GdiplusShutdown(ULONG_PTR) {}

} // namespace Gdiplus
