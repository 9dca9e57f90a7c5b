/*
 * Plain Windows structs, free functions that work on them through pointers, and C++ classes that
 * wrap both. The classes add no fields to the structs they derive from, so a CRect can be passed
 * wherever a RECT pointer is wanted. The free functions hold the rules: they check their pointers,
 * report a null one as FALSE (IsRectEmpty instead counts it as empty), and most write their result
 * through SetRect. CRect's methods largely forward to them with a leading ::, needed because its
 * members have the same names. Nothing normalizes a rectangle on its own, so one with swapped
 * sides counts as empty until NormalizeRect is called.
 */
#pragma once
// Points, sizes and rectangles with the Windows layout and rules: a rectangle holds the
// points with left <= x < right and top <= y < bottom, and is empty when it has no width
// or no height.

#include "win/WinTypes.h"

#include <algorithm>

struct POINT
{
    LONG x;
    LONG y;
};

struct SIZE
{
    LONG cx;
    LONG cy;
};

// The field order matters: the code below fills rectangles by position, as left, top, right,
// bottom.
struct RECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

typedef POINT* LPPOINT;
typedef SIZE* LPSIZE;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

inline BOOL SetRect(LPRECT lprc, int xLeft, int yTop, int xRight, int yBottom)
{
    // A null target is reported and nothing is written. The functions below that end in SetRect
    // lean on its arguments being values: they are computed from the old rectangle before it is
    // overwritten.
    if (!lprc)
        return FALSE;
    *lprc = RECT{xLeft, yTop, xRight, yBottom};
    return TRUE;
}

inline BOOL SetRectEmpty(LPRECT lprc)
{
    return SetRect(lprc, 0, 0, 0, 0);
}

inline BOOL CopyRect(LPRECT lprcDst, LPCRECT lprcSrc)
{
    if (!lprcDst || !lprcSrc)
        return FALSE;
    *lprcDst = *lprcSrc;
    return TRUE;
}

inline BOOL IsRectEmpty(LPCRECT lprc)
{
    // A null pointer counts as empty, and so does an inverted rectangle: left 10 with right 5 is
    // empty, not 5 wide.
    return !lprc || lprc->right <= lprc->left || lprc->bottom <= lprc->top;
}

inline BOOL EqualRect(LPCRECT lprc1, LPCRECT lprc2)
{
    // Compares coordinates only, so two empty rectangles at different places are unequal. A null
    // pointer equals nothing, not even another null.
    return lprc1 && lprc2 && lprc1->left == lprc2->left && lprc1->top == lprc2->top && lprc1->right == lprc2->right &&
           lprc1->bottom == lprc2->bottom;
}

inline BOOL PtInRect(LPCRECT lprc, POINT pt)
{
    // The right and bottom edges are outside: (0, 0, 10, 10) holds (9, 9) but not (10, 9). An
    // empty or inverted rectangle holds no point.
    return lprc && pt.x >= lprc->left && pt.x < lprc->right && pt.y >= lprc->top && pt.y < lprc->bottom;
}

inline BOOL OffsetRect(LPRECT lprc, int dx, int dy)
{
    return lprc && SetRect(lprc, lprc->left + dx, lprc->top + dy, lprc->right + dx, lprc->bottom + dy);
}

// Each side moves by the full amount, so the width changes by 2 * dx. Negative values shrink and
// may invert: a left of 0 and right of 4 with dx -3 become 3 and 1, which then counts as empty.
inline BOOL InflateRect(LPRECT lprc, int dx, int dy)
{
    return lprc && SetRect(lprc, lprc->left - dx, lprc->top - dy, lprc->right + dx, lprc->bottom + dy);
}

// No overlap gives (0, 0, 0, 0) and FALSE; rectangles that only touch do not overlap.
inline BOOL IntersectRect(LPRECT lprcDst, LPCRECT lprcSrc1, LPCRECT lprcSrc2)
{
    if (!lprcDst || !lprcSrc1 || !lprcSrc2)
        return FALSE;
    // Built apart from the destination, which may be one of the sources, as in CRect's &=. For (0,
    // 0, 10, 10) and (10, 0, 20, 10) both left and right come out as 10: the two only touch, so
    // the result is empty.
    const RECT r{std::max(lprcSrc1->left, lprcSrc2->left), std::max(lprcSrc1->top, lprcSrc2->top),
                 std::min(lprcSrc1->right, lprcSrc2->right), std::min(lprcSrc1->bottom, lprcSrc2->bottom)};
    if (IsRectEmpty(lprcSrc1) || IsRectEmpty(lprcSrc2) || IsRectEmpty(&r)) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    *lprcDst = r;
    return TRUE;
}

// An empty rectangle adds nothing to the union; two empty ones give (0, 0, 0, 0) and FALSE.
inline BOOL UnionRect(LPRECT lprcDst, LPCRECT lprcSrc1, LPCRECT lprcSrc2)
{
    // As in IntersectRect, a null pointer leaves the destination as it was, whereas two empty
    // sources clear it.
    if (!lprcDst || !lprcSrc1 || !lprcSrc2)
        return FALSE;
    const bool bEmpty1 = IsRectEmpty(lprcSrc1);
    const bool bEmpty2 = IsRectEmpty(lprcSrc2);
    if (bEmpty1 && bEmpty2) {
        SetRectEmpty(lprcDst);
        return FALSE;
    }
    // The empty one must not take part in the minimum and maximum below, or its position would
    // stretch the result: (0, 0, 0, 0) joined with (5, 5, 8, 8) has to stay (5, 5, 8, 8).
    if (bEmpty1 || bEmpty2)
        return CopyRect(lprcDst, bEmpty1 ? lprcSrc2 : lprcSrc1);
    // The smallest rectangle around both, gaps included: (0, 0, 2, 2) and (5, 5, 6, 6) give (0, 0,
    // 6, 6).
    return SetRect(lprcDst, std::min(lprcSrc1->left, lprcSrc2->left), std::min(lprcSrc1->top, lprcSrc2->top),
                   std::max(lprcSrc1->right, lprcSrc2->right), std::max(lprcSrc1->bottom, lprcSrc2->bottom));
}

class CPoint;

// A SIZE with arithmetic. The one-argument constructors are implicit, so a SIZE or a POINT can be
// given where a CSize is expected.
class CSize : public SIZE
{
public:
    CSize() noexcept : SIZE{0, 0} {}
    CSize(int initCX, int initCY) noexcept : SIZE{initCX, initCY} {}
    CSize(SIZE initSize) noexcept : SIZE(initSize) {}
    CSize(POINT initPt) noexcept : SIZE{initPt.x, initPt.y} {}

    void SetSize(int CX, int CY) noexcept
    {
        cx = CX;
        cy = CY;
    }

    // Takes the base struct so that a CSize compares with a plain SIZE too. As a friend defined
    // inside the class it is found only when at least one operand is a CSize.
    friend bool operator==(const SIZE& a, const SIZE& b) noexcept { return a.cx == b.cx && a.cy == b.cy; }
    void operator+=(SIZE size) noexcept { SetSize(cx + size.cx, cy + size.cy); }
    void operator-=(SIZE size) noexcept { SetSize(cx - size.cx, cy - size.cy); }
    CSize operator+(SIZE size) const noexcept { return CSize(cx + size.cx, cy + size.cy); }
    CSize operator-(SIZE size) const noexcept { return CSize(cx - size.cx, cy - size.cy); }
    CSize operator-() const noexcept { return CSize(-cx, -cy); }
};

// A POINT with arithmetic. It converts implicitly from POINT and SIZE; only the unpacking of a
// message parameter has to be asked for by name.
class CPoint : public POINT
{
public:
    CPoint() noexcept : POINT{0, 0} {}
    CPoint(int initX, int initY) noexcept : POINT{initX, initY} {}
    CPoint(POINT initPt) noexcept : POINT(initPt) {}
    CPoint(SIZE initSize) noexcept : POINT{initSize.cx, initSize.cy} {}
    // A point packed into a message parameter: signed 16-bit x in the low word, y above it.
    explicit CPoint(LPARAM dwPoint) noexcept
        : POINT{static_cast<SHORT>(LOWORD(dwPoint)), static_cast<SHORT>(HIWORD(dwPoint))}
    {}

    void SetPoint(int X, int Y) noexcept
    {
        x = X;
        y = Y;
    }
    void Offset(int xOffset, int yOffset) noexcept { SetPoint(x + xOffset, y + yOffset); }
    void Offset(POINT point) noexcept { Offset(point.x, point.y); }
    void Offset(SIZE size) noexcept { Offset(size.cx, size.cy); }

    friend bool operator==(const POINT& a, const POINT& b) noexcept { return a.x == b.x && a.y == b.y; }
    void operator+=(SIZE size) noexcept { Offset(size); }
    void operator-=(SIZE size) noexcept { Offset(-size.cx, -size.cy); }
    void operator+=(POINT point) noexcept { Offset(point); }
    void operator-=(POINT point) noexcept { Offset(-point.x, -point.y); }
    CPoint operator+(SIZE size) const noexcept { return CPoint(x + size.cx, y + size.cy); }
    CPoint operator-(SIZE size) const noexcept { return CPoint(x - size.cx, y - size.cy); }
    CPoint operator+(POINT point) const noexcept { return CPoint(x + point.x, y + point.y); }
    // The difference of two points is a distance, hence a CSize: (7, 5) - (2, 1) is 5 by 4.
    // Subtracting a SIZE gives a moved point instead.
    CSize operator-(POINT point) const noexcept { return CSize(x - point.x, y - point.y); }
    CPoint operator-() const noexcept { return CPoint(-x, -y); }
};

// The corner and size accessors return values, not references into the rectangle:
// write corners with SetRect or the Move and Offset members.
class CRect : public RECT
{
public:
    CRect() noexcept : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) noexcept : RECT{l, t, r, b} {}
    CRect(const RECT& srcRect) noexcept : RECT(srcRect) {}
    // Reads through the pointer at once, so it must not be null.
    CRect(LPCRECT lpSrcRect) noexcept : RECT(*lpSrcRect) {}
    CRect(POINT point, SIZE size) noexcept : RECT{point.x, point.y, point.x + size.cx, point.y + size.cy} {}
    CRect(POINT topLeft, POINT bottomRight) noexcept : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

    // These conversions let a CRect be passed by name, without &, to functions that take a
    // rectangle pointer.
    operator LPRECT() noexcept { return this; }
    operator LPCRECT() const noexcept { return this; }

    // Negative when the sides are swapped: left 30 and right 10 give -20. Call NormalizeRect first
    // where a true width is needed.
    int Width() const noexcept { return right - left; }
    int Height() const noexcept { return bottom - top; }
    CSize Size() const noexcept { return CSize(Width(), Height()); }
    CPoint TopLeft() const noexcept { return CPoint(left, top); }
    CPoint BottomRight() const noexcept { return CPoint(right, bottom); }
    // Integer division drops the fraction toward zero: left 0 and right 5 give 2, left -5 and
    // right 0 give -2.
    CPoint CenterPoint() const noexcept { return CPoint((left + right) / 2, (top + bottom) / 2); }

    BOOL IsRectEmpty() const noexcept { return ::IsRectEmpty(this); }
    // Stricter than empty: (5, 5, 5, 5) is empty but not null.
    BOOL IsRectNull() const noexcept { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    BOOL PtInRect(POINT point) const noexcept { return ::PtInRect(this, point); }
    BOOL EqualRect(LPCRECT lpRect) const noexcept { return ::EqualRect(this, lpRect); }

    void SetRect(int x1, int y1, int x2, int y2) noexcept { ::SetRect(this, x1, y1, x2, y2); }
    void SetRect(POINT topLeft, POINT bottomRight) noexcept
    {
        ::SetRect(this, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    }
    void SetRectEmpty() noexcept { ::SetRectEmpty(this); }
    // A null source leaves this rectangle unchanged, and the result of the copy is not reported.
    void CopyRect(LPCRECT lpSrcRect) noexcept { ::CopyRect(this, lpSrcRect); }

    void InflateRect(int x, int y) noexcept { ::InflateRect(this, x, y); }
    void InflateRect(SIZE size) noexcept { InflateRect(size.cx, size.cy); }
    // One amount for each side, positive meaning outward; left and top are therefore subtracted,
    // right and bottom added.
    void InflateRect(int l, int t, int r, int b) noexcept { SetRect(left - l, top - t, right + r, bottom + b); }
    // The argument's four fields serve as margins, not as a position. It must not be null.
    void InflateRect(LPCRECT lpRect) noexcept { InflateRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }
    void DeflateRect(int x, int y) noexcept { InflateRect(-x, -y); }
    void DeflateRect(SIZE size) noexcept { InflateRect(-size.cx, -size.cy); }
    // (0, 0, 10, 10) deflated by 1, 2, 3, 4 becomes (1, 2, 7, 6).
    void DeflateRect(int l, int t, int r, int b) noexcept { InflateRect(-l, -t, -r, -b); }
    void DeflateRect(LPCRECT lpRect) noexcept { DeflateRect(lpRect->left, lpRect->top, lpRect->right, lpRect->bottom); }

    void OffsetRect(int x, int y) noexcept { ::OffsetRect(this, x, y); }
    void OffsetRect(POINT point) noexcept { OffsetRect(point.x, point.y); }
    void OffsetRect(SIZE size) noexcept { OffsetRect(size.cx, size.cy); }
    // Shifts by the distance still missing, so the width is kept: left 10 and right 30 moved to 5
    // become 5 and 25.
    void MoveToX(int x) noexcept { OffsetRect(x - left, 0); }
    void MoveToY(int y) noexcept { OffsetRect(0, y - top); }
    void MoveToXY(int x, int y) noexcept { OffsetRect(x - left, y - top); }
    void MoveToXY(POINT point) noexcept { MoveToXY(point.x, point.y); }

    // Swaps sides that are the wrong way round: (30, 5, 10, 20) becomes (10, 5, 30, 20). Do this
    // before hit tests, intersections or unions, which take an inverted rectangle as empty.
    void NormalizeRect() noexcept
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }

    // Replaces this rectangle, which may itself be one of the two sources. Without overlap it
    // becomes (0, 0, 0, 0).
    BOOL IntersectRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept { return ::IntersectRect(this, lpRect1, lpRect2); }
    BOOL UnionRect(LPCRECT lpRect1, LPCRECT lpRect2) noexcept { return ::UnionRect(this, lpRect1, lpRect2); }

    friend bool operator==(const RECT& a, const RECT& b) noexcept { return ::EqualRect(&a, &b); }
    void operator+=(POINT point) noexcept { OffsetRect(point); }
    void operator+=(SIZE size) noexcept { OffsetRect(size); }
    // The operand's type decides the meaning: a point or size moves the rectangle, while a
    // rectangle pointer grows it by four margins. The same split holds for -=.
    void operator+=(LPCRECT lpRect) noexcept { InflateRect(lpRect); }
    void operator-=(POINT point) noexcept { OffsetRect(-point.x, -point.y); }
    void operator-=(SIZE size) noexcept { OffsetRect(-size.cx, -size.cy); }
    void operator-=(LPCRECT lpRect) noexcept { DeflateRect(lpRect); }
    // This rectangle is both source and destination, which the free function allows because it
    // finishes reading before it writes.
    void operator&=(const RECT& rect) noexcept { ::IntersectRect(this, this, &rect); }
    void operator|=(const RECT& rect) noexcept { ::UnionRect(this, this, &rect); }

    CRect operator+(POINT point) const noexcept { return Moved(point.x, point.y); }
    CRect operator-(POINT point) const noexcept { return Moved(-point.x, -point.y); }
    CRect operator+(SIZE size) const noexcept { return Moved(size.cx, size.cy); }
    CRect operator-(SIZE size) const noexcept { return Moved(-size.cx, -size.cy); }
    CRect operator&(const RECT& rect) const noexcept
    {
        // Starts as (0, 0, 0, 0) and collects the overlap, leaving both operands untouched; with
        // no overlap it stays that way.
        CRect result;
        ::IntersectRect(&result, this, &rect);
        return result;
    }
    CRect operator|(const RECT& rect) const noexcept
    {
        CRect result;
        ::UnionRect(&result, this, &rect);
        return result;
    }

private:
    // The shifted copy behind the four + and - operators; size is kept and this rectangle does not
    // change.
    CRect Moved(int dx, int dy) const noexcept { return CRect(left + dx, top + dy, right + dx, bottom + dy); }
};
