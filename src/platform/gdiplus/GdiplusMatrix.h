#pragma once
// An affine transform: x' = m11 x + m21 y + dx, y' = m12 x + m22 y + dy.

#include "gdiplus/GdiplusTypes.h"

namespace Gdiplus {

class Matrix
{
public:
    Matrix() = default;
    Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    Matrix(const Matrix&) = delete;
    Matrix& operator=(const Matrix&) = delete;

    Matrix* Clone() const;
    // m11, m12, m21, m22, dx, dy.
    Status GetElements(REAL* m) const;
    Status SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);
    REAL OffsetX() const { return m_e[4]; }
    REAL OffsetY() const { return m_e[5]; }
    Status Reset();
    BOOL IsIdentity() const;
    BOOL IsInvertible() const;
    Status Invert();
    Status Multiply(const Matrix* pMatrix, MatrixOrder order = MatrixOrderPrepend);
    Status Translate(REAL dx, REAL dy, MatrixOrder order = MatrixOrderPrepend);
    Status Scale(REAL sx, REAL sy, MatrixOrder order = MatrixOrderPrepend);
    // Degrees, clockwise on a screen (y down).
    Status Rotate(REAL angle, MatrixOrder order = MatrixOrderPrepend);
    Status RotateAt(REAL angle, const PointF& center, MatrixOrder order = MatrixOrderPrepend);
    Status TransformPoints(PointF* pts, INT count = 1) const;
    Status TransformVectors(PointF* pts, INT count = 1) const;
    Status GetLastStatus() const { return Ok; }

private:
    void Combine(const REAL* other, MatrixOrder order);
    REAL m_e[6] = {1, 0, 0, 1, 0, 0};
};

} // namespace Gdiplus
