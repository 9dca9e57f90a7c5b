/*
 * Checks the arithmetic of CRect, CPoint and CSize on whole coordinates, mostly by running tables
 * of cases or a chain of edits and comparing exact results. A rectangle here holds its left and
 * top edges but not its right and bottom ones, and that rule decides the results for touching,
 * empty and flipped rectangles. Combinations are computed in three ways that must agree, with
 * Corners turning each result into a comparable array. In the test of moving and resizing, each
 * step starts from the rectangle the previous one left, so the order of its lines matters.
 */
#include "afx/AfxGeometry.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// An array compares and prints side by side, so a mismatch shows the four numbers without relying
// on the rectangle's own equality operator.
std::array<LONG, 4> Corners(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

enum class Combine
{
    Intersect,
    Union
};

// The member, the operator and the in-place operator of each combination must agree.
TEST(RectTest, IntersectAndUnion)
{
    // Since right and bottom are outside, {0,0,10,10} and {9,9,12,12} share the pixel at 9,9 and
    // give {9,9,10,10}, while a left edge of 10 shares nothing. An empty intersection is written
    // as four zeros, and a union ignores an empty operand instead of stretching to its position.
    const struct
    {
        const char* name;
        Combine combine;
        CRect a;
        CRect b;
        CRect expected;
        BOOL nonEmpty;
    } cases[] = {
        {"overlap", Combine::Intersect, {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, TRUE},
        {"inside", Combine::Intersect, {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, TRUE},
        {"one pixel corner", Combine::Intersect, {0, 0, 10, 10}, {9, 9, 12, 12}, {9, 9, 10, 10}, TRUE},
        {"touching right edge", Combine::Intersect, {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, FALSE},
        {"touching bottom edge", Combine::Intersect, {0, 0, 10, 10}, {0, 10, 10, 20}, {0, 0, 0, 0}, FALSE},
        {"apart", Combine::Intersect, {0, 0, 10, 10}, {-30, -30, -20, -20}, {0, 0, 0, 0}, FALSE},
        {"empty inside", Combine::Intersect, {0, 0, 10, 10}, {3, 3, 3, 8}, {0, 0, 0, 0}, FALSE},
        {"not normalized", Combine::Intersect, {10, 10, 0, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}, FALSE},
        {"union apart", Combine::Union, {0, 0, 10, 10}, {20, -5, 30, 5}, {0, -5, 30, 10}, TRUE},
        {"union inside", Combine::Union, {0, 0, 10, 10}, {2, 3, 4, 5}, {0, 0, 10, 10}, TRUE},
        {"union first empty", Combine::Union, {50, 50, 50, 90}, {1, 2, 3, 4}, {1, 2, 3, 4}, TRUE},
        {"union second empty", Combine::Union, {1, 2, 3, 4}, {-50, -50, -60, 90}, {1, 2, 3, 4}, TRUE},
        {"union both empty", Combine::Union, {5, 5, 5, 9}, {7, 7, 9, 7}, {0, 0, 0, 0}, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from -1 shows that an empty combination really writes its zeros and doesn't
        // just leave the target alone.
        CRect result(-1, -1, -1, -1);
        CRect byOperator;
        CRect inPlace = c.a;
        BOOL nonEmpty = FALSE;
        if (c.combine == Combine::Intersect) {
            nonEmpty = result.IntersectRect(&c.a, &c.b);
            // The operands are swapped against the member call, so the case also requires that
            // their order makes no difference.
            byOperator = c.b & c.a;
            inPlace &= c.b;
        } else {
            nonEmpty = result.UnionRect(&c.a, &c.b);
            byOperator = c.b | c.a;
            inPlace |= c.b;
        }
        EXPECT_EQ(nonEmpty, c.nonEmpty);
        EXPECT_EQ(Corners(result), Corners(c.expected));
        EXPECT_EQ(Corners(byOperator), Corners(c.expected));
        EXPECT_EQ(Corners(inPlace), Corners(c.expected));
    }
}

TEST(RectTest, PointInsideExcludesRightAndBottomEdges)
{
    // The points inside run from -2 to 4 across and from 3 to 7 down.
    const CRect rect(-2, 3, 5, 8);
    const struct
    {
        POINT pt;
        BOOL inside;
    } cases[] = {
        {{-2, 3}, TRUE}, {{4, 7}, TRUE},   {{0, 5}, TRUE},  {{5, 5}, FALSE},
        {{0, 8}, FALSE}, {{-3, 5}, FALSE}, {{0, 2}, FALSE}, {{5, 8}, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
        EXPECT_EQ(rect.PtInRect(c.pt), c.inside);
    }
    // With left equal to right, no x is at least 0 and below 0, so even the corner itself is
    // outside.
    EXPECT_FALSE(CRect(0, 0, 0, 10).PtInRect(CPoint(0, 0)));
}

TEST(RectTest, NormalizeMakesAFlippedRectangleUsable)
{
    // Right is less than left and bottom less than top, which counts as empty and gives a width of
    // 0 - 10 = -10. Normalizing swaps each pair.
    CRect rect(10, 20, 0, 5);
    EXPECT_TRUE(rect.IsRectEmpty());
    EXPECT_EQ(rect.Width(), -10);
    rect.NormalizeRect();
    EXPECT_EQ(Corners(rect), (std::array<LONG, 4>{0, 5, 10, 20}));
    EXPECT_FALSE(rect.IsRectEmpty());
    EXPECT_TRUE(rect.PtInRect(CPoint(9, 19)));
}

TEST(RectTest, MovingAndResizing)
{
    // The second argument is a size, not a corner: the rectangle ends at 10 + 30 = 40 and 20 + 40
    // = 60, so its centre is at 25, 40.
    CRect rect(CPoint(10, 20), CSize(30, 40));
    EXPECT_EQ(rect.Size(), CSize(30, 40));
    EXPECT_EQ(rect.CenterPoint(), CPoint(25, 40));
    // The middle of -5 and 0 is -2.5, which integer division cuts toward zero to -2.
    EXPECT_EQ(CRect(-5, -5, 0, 0).CenterPoint(), CPoint(-2, -2));

    // A move keeps the size of 30 by 40, so the far corner follows to 29, 42.
    rect.MoveToXY(-1, 2);
    EXPECT_EQ(rect, CRect(-1, 2, 29, 42));
    rect.MoveToX(0);
    rect.MoveToY(0);
    EXPECT_EQ(rect.TopLeft(), CPoint(0, 0));
    EXPECT_EQ(rect.BottomRight(), CPoint(30, 40));

    rect.InflateRect(1, 2);
    EXPECT_EQ(rect, CRect(-1, -2, 31, 42));
    // The four amounts go to left, top, right and bottom, each moving inward: -1 + 1, -2 + 2, 31 -
    // 3 and 42 - 4.
    rect.DeflateRect(1, 2, 3, 4);
    EXPECT_EQ(rect, CRect(0, 0, 28, 38));
    // Taking 14 and 19 from both sides of 28 by 38 makes the edges meet at 14, 19. That is empty
    // but not null, because null needs four zeros.
    rect.DeflateRect(CSize(14, 19));
    EXPECT_TRUE(rect.IsRectEmpty());
    EXPECT_FALSE(rect.IsRectNull());
    rect.SetRectEmpty();
    EXPECT_TRUE(rect.IsRectNull());

    const CRect base(0, 0, 4, 4);
    EXPECT_EQ(base + CPoint(1, 2), CRect(1, 2, 5, 6));
    EXPECT_EQ(base - CSize(1, 2), CRect(-1, -2, 3, 2));
    CRect moved = base;
    moved += CPoint(3, 3);
    moved -= CSize(1, 1);
    EXPECT_EQ(moved, CRect(2, 2, 6, 6));
    EXPECT_NE(moved, base);
}

TEST(PointTest, ArithmeticAndMessagePacking)
{
    CPoint pt(3, 4);
    pt.Offset(CSize(1, 1));
    EXPECT_EQ(pt, CPoint(4, 5));
    // The difference of two points is a size, while a point plus a size is again a point.
    EXPECT_EQ(pt - CPoint(10, 10), CSize(-6, -5));
    EXPECT_EQ(pt + CSize(1, 2), CPoint(5, 7));
    EXPECT_EQ(-pt, CPoint(-4, -5));

    // Coordinates left of or above a window arrive as negative 16-bit words.
    EXPECT_EQ(CPoint(MAKELPARAM(-5, 300)), CPoint(-5, 300));
    // Each half is sign-extended on its own: 0x7FFF stays 32767 and 0x8000 becomes -32768.
    EXPECT_EQ(CPoint(MAKELPARAM(0x7FFF, 0x8000)), CPoint(32767, -32768));
}

} // namespace
