/*
 * Draws styled lines, selections and filled paths into small bitmaps and reads pixels back to
 * check shape and colour. A casing is a separate, wider pass that must come before the line, since
 * the later pass paints over the earlier one. Widths are in millimetres and come out at 24 / 6.35
 * = 3.78 pixels per millimetre, with a casing 1.5 times as wide; the rows probed follow from that.
 * Row 30 is the middle of the line.
 */
#include "styles/FillPattern.h"
#include "styles/LinePattern.h"

#include <gtest/gtest.h>

#include <string>

using namespace Gdiplus;

namespace {

constexpr ARGB kWhite = 0xFFFFFFFF;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kYellow = 0xFFFFFF00;
constexpr ARGB kDarkBlue = 0xFF0000FF;

// A white picture with a horizontal line from (10, 30) to (190, 30).
struct Canvas
{
    Canvas() : bitmap(200, 60, PixelFormat32bppARGB), graphics(&bitmap) { graphics.Clear(Color(kWhite)); }

    // Passes on the result of DrawStyledPolyline, which does not simply tell whether anything was
    // painted: the thin power line below returns false and still leaves its dashes.
    bool Draw(int pattern, float width, ARGB color, bool casing, uint16_t shadows = 0, bool highlight = false,
              uint8_t opacity = 255)
    {
        const PointF line[] = {{10, 30}, {190, 30}};
        return DrawStyledPolyline(&graphics, line, 2, highlight, width, color, pattern, opacity, false, casing,
                                  shadows);
    }
    ARGB At(int x, int y) const
    {
        Color c;
        bitmap.GetPixel(x, y, &c);
        return c.GetValue();
    }
    bool AllWhite() const
    {
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (At(x, y) != kWhite)
                    return false;
        return true;
    }

    // The bitmap must be declared before the graphics: members are built in this order, and the
    // graphics is constructed on the bitmap.
    Bitmap bitmap;
    Graphics graphics;
};

TEST(StyledLine, ZeroWidthAndThinCasingsDrawNothing)
{
    for (bool casing : {false, true}) {
        Canvas c;
        EXPECT_FALSE(c.Draw(0, 0, kDarkBlue, casing));
        EXPECT_TRUE(c.AllWhite());
    }
    // 0.5 mm: a casing of 12 x 1.5 / 6.35 = 2.83 pixels is left out ...
    Canvas thin;
    EXPECT_FALSE(thin.Draw(0, 0.5f, kDarkBlue, true));
    EXPECT_TRUE(thin.AllWhite());
    // ... unless it is a shadow layer, drawn in black at 255 / 2.
    Canvas shadow;
    // On a transparent background the shadow's own alpha can be read: 255 / 2 gives 127, which is
    // 7F.
    shadow.graphics.Clear(Color(0));
    EXPECT_TRUE(shadow.Draw(0, 0.5f, kDarkBlue, true, 1));
    EXPECT_EQ(0x7F000000u, shadow.At(100, 30));
}

TEST(StyledLine, CasingContrastsWithTheLine)
{
    struct Case
    {
        ARGB line;
        int pattern;
        bool highlight;
        ARGB casing;
        ARGB drawn;
    } cases[] = {
        {kYellow, 0, false, kBlack, kYellow},
        {kDarkBlue, 0, false, kWhite, kDarkBlue},
        {kDarkBlue, 0, true, kBlack, kYellow},
        {kDarkBlue, 35, false, kBlack, kDarkBlue}, // Dash 1-3 casings are always black
    };
    for (const Case& k : cases) {
        Canvas c;
        // Grey background, so that a white casing and a black one both show.
        c.graphics.Clear(Color(0xFF808080));
        ASSERT_TRUE(c.Draw(k.pattern, 1.0f, k.line, true, 0, k.highlight));
        EXPECT_EQ(k.casing, c.At(100, 30)) << std::hex << k.line;
        c.Draw(k.pattern, 1.0f, k.line, false, 0, k.highlight);
        // The line (3.8 pixels) lies on the casing (5.7 pixels).
        EXPECT_EQ(k.casing, c.At(12, 32)) << std::hex << k.line;
        if (k.pattern == 0) {
            EXPECT_EQ(k.drawn, c.At(100, 30)) << std::hex << k.line;
        }
    }
}

TEST(StyledLine, CasedDashedLineKeepsItsDashesOnLongerCasingDashes)
{
    Canvas c;
    // At 2 mm the line is 7.6 pixels wide and a mark of three widths is 22.7, room for the 20
    // yellow pixels searched for. The casing reaches about 1.9 pixels past each end, which leaves
    // about 18.9 pixels of the gap white.
    ASSERT_TRUE(c.Draw(2, 2.0f, kYellow, true));
    ASSERT_TRUE(c.Draw(2, 2.0f, kYellow, false));
    // Along the middle: yellow dashes, each with a black margin, and white gaps.
    std::string row;
    for (int x = 10; x < 190; ++x) {
        const ARGB px = c.At(x, 30);
        row += px == kYellow ? 'y' : px == kBlack ? 'b' : px == kWhite ? 'w' : '?';
    }
    EXPECT_NE(std::string::npos, row.find("b" + std::string(20, 'y'))) << row;
    EXPECT_NE(std::string::npos, row.find(std::string(20, 'y') + "b")) << row;
    EXPECT_NE(std::string::npos, row.find("wwwwwwwwwwwwwwww")) << row;
    EXPECT_EQ(std::string::npos, row.find("yw")) << row;
    EXPECT_EQ(std::string::npos, row.find("wy")) << row;
    // Across a dash: line, casing, background.
    const int x = 10 + static_cast<int>(row.find('y')) + 10;
    EXPECT_EQ(kYellow, c.At(x, 28));
    EXPECT_EQ(kBlack, c.At(x, 25));
    EXPECT_EQ(kWhite, c.At(x, 22));
}

TEST(StyledLine, ArrowWidensTowardsTheEnd)
{
    Canvas c;
    // Row 33 is 3 pixels off the middle, outside the line's half width of 1.9 but inside the
    // arrow's 5.5, so blue there comes from an arrowhead.
    ASSERT_TRUE(c.Draw(30, 1.0f, kDarkBlue, false));
    EXPECT_EQ(kDarkBlue, c.At(100, 30));
    EXPECT_EQ(kWhite, c.At(100, 33));
    EXPECT_EQ(kDarkBlue, c.At(182, 33)); // the 11-pixel arrow near its base
    EXPECT_EQ(kWhite, c.At(193, 30));
    EXPECT_EQ(kWhite, c.At(18, 33)); // a single arrow
    Canvas both;
    both.Draw(31, 1.0f, kDarkBlue, false);
    EXPECT_EQ(kDarkBlue, both.At(18, 33));
}

TEST(StyledLine, RoadFourWheelDriveIsTwoRails)
{
    Canvas c;
    ASSERT_TRUE(c.Draw(20, 2.0f, kDarkBlue, false));
    // 7.6 pixels wide with a gap of 0.6 of it in the middle, along the dashes.
    int rails = 0;
    for (int x = 12; x < 190; ++x)
        if (c.At(x, 27) == kDarkBlue && c.At(x, 33) == kDarkBlue) {
            ++rails;
            EXPECT_EQ(kWhite, c.At(x, 30)) << x;
        }
    // Without this count the test would pass when no column had both rails.
    EXPECT_GT(rails, 50);
}

TEST(StyledLine, PowerLineTooThinForPolesStillDrawsItsDashes)
{
    Canvas thin;
    EXPECT_FALSE(thin.Draw(25, 0.125f, kBlack, false));
    EXPECT_FALSE(thin.AllWhite());
    Canvas wide;
    EXPECT_TRUE(wide.Draw(25, 1.0f, kBlack, false));
    // A pole is 3.4 times the line's width.
    int poles = 0;
    // Row 24 is 6 pixels off the middle. The dashes reach 1.9 pixels and the poles 3.4 x 3.78 / 2
    // = 6.4, so black here comes from a pole.
    for (int x = 10; x < 190; ++x)
        poles += wide.At(x, 24) == kBlack ? 1 : 0;
    EXPECT_GT(poles, 0);
}

TEST(LineSelection, DotOfOnePointIsClampedBetween12And30Pixels)
{
    struct Case
    {
        PointF points[2];
        int count;
        float width;
        int radius; // pixels from the centre that are inside
    } cases[] = {
        {{{100, 30}, {0, 0}}, 1, 0.01f, 6},
        {{{100, 30}, {100, 30}}, 2, 0.01f, 6},
        {{{100, 30}, {0, 0}}, 1, 5.0f, 15},
    };
    for (const Case& k : cases) {
        Canvas c;
        c.graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
        EXPECT_TRUE(DrawLineSelection(&c.graphics, k.points, k.count, k.width, 255));
        EXPECT_EQ(0xFFFF00FFu, c.At(100, 30));
        // The probes leave out the edge pixel itself: for a radius of 6, column 105 is inside and
        // 107 outside.
        EXPECT_EQ(0xFFFF00FFu, c.At(100 + k.radius - 1, 30));
        EXPECT_EQ(kWhite, c.At(100 + k.radius + 1, 30));
    }
    Canvas line;
    const PointF two[] = {{20, 30}, {180, 30}};
    DrawLineSelection(&line.graphics, two, 2, 0.01f, 255);
    EXPECT_EQ(0xFFFF00FFu, line.At(100, 35));
    EXPECT_EQ(kWhite, line.At(100, 38));
}

TEST(FillWithPattern, PaintsOnlyThePatternsThatExist)
{
    GraphicsPath square;
    square.AddRectangle(RectF(0, 0, 16, 16));
    for (int pattern : {0, 11, -1}) {
        Bitmap b(16, 16);
        Graphics g(&b);
        EXPECT_FALSE(FillPathWithPattern(&g, &square, false, kDarkBlue, 255, pattern));
        Color px;
        b.GetPixel(5, 5, &px);
        EXPECT_EQ(0u, px.GetValue());
    }
    struct Case
    {
        bool highlight;
        uint8_t alpha;
        // Highlighting turns the fill yellow and raises a low alpha: 20 becomes 3F, or 63, while
        // 200 stays C8.
        ARGB solid;
    } cases[] = {{true, 20, 0x3FFFFF00}, {true, 200, 0xC8FFFF00}, {false, 20, 0x14FF0000}};
    for (const Case& k : cases) {
        Bitmap b(16, 16);
        Graphics g(&b);
        EXPECT_TRUE(FillPathWithPattern(&g, &square, k.highlight, 0xFFFF0000, k.alpha, 1));
        Color px;
        b.GetPixel(5, 5, &px);
        EXPECT_EQ(k.solid, px.GetValue());
    }
    // Dots: small confetti in the colour, the gaps left transparent.
    Bitmap b(16, 16);
    Graphics g(&b);
    EXPECT_TRUE(FillPathWithPattern(&g, &square, false, 0xFFFF0000, 127, 9));
    int dots = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            Color px;
            b.GetPixel(x, y, &px);
            EXPECT_TRUE(px.GetValue() == 0 || px.GetValue() == 0x7FFF0000u) << x << "," << y;
            dots += px.GetValue() != 0 ? 1 : 0;
        }
    // GDI+ hatches repeat every 8 x 8 pixels, so the square holds four tiles with 8 dots each.
    EXPECT_EQ(32, dots);
}

} // namespace
