/*
 * Pins the pixels and status codes that the GDI+ pens, brushes, graphics states, paths, bitmaps
 * and text produce. Most tests draw on a Canvas, whose bitmap starts transparent, and count a
 * pixel as painted once its alpha is above zero; exact colours are read with At. Shapes are placed
 * so that their edges are clear of the probed pixels, or the half pixel offset mode makes them
 * coincide with pixel borders. Failures come back as a returned Status or from GetLastStatus, so
 * tests of bad input compare those.
 */
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace Gdiplus;

namespace {

constexpr ARGB kRed = 0xFFFF0000u;

// A transparent picture to draw on, read back pixel by pixel.
struct Canvas
{
    Canvas(int w, int h) : bitmap(w, h, PixelFormat32bppARGB), graphics(&bitmap) {}

    ARGB At(int x, int y) const
    {
        Color c;
        // Coordinates outside the bitmap fail the test and are named in the message, so a wrong
        // probe does not pass as an unpainted pixel.
        EXPECT_EQ(Ok, bitmap.GetPixel(x, y, &c)) << x << "," << y;
        return c.GetValue();
    }
    // Looks only at alpha, so drawing with a fully transparent colour, such as the Color(0)
    // background of the hatches, counts as untouched.
    bool Painted(int x, int y) const { return Color(At(x, y)).GetA() != 0; }
    // 'x' for a painted pixel, '.' for an untouched one.
    std::string Row(int y, int x0, int x1) const
    {
        std::string s;
        for (int x = x0; x < x1; ++x)
            s += Painted(x, y) ? 'x' : '.';
        return s;
    }
    std::string Column(int x, int y0, int y1) const
    {
        std::string s;
        for (int y = y0; y < y1; ++y)
            s += Painted(x, y) ? 'x' : '.';
        return s;
    }

    // graphics is built on the address of bitmap, so bitmap must stay declared first: it is then
    // constructed before graphics and destroyed after it.
    Bitmap bitmap;
    Graphics graphics;
};

TEST(GdiplusPen, SolidLineCoversItsWidthAroundPixelCentres)
{
    Canvas c(40, 20);
    Pen pen(Color(kRed), 3);
    ASSERT_EQ(Ok, c.graphics.DrawLine(&pen, 5.0f, 10.0f, 35.0f, 10.0f));
    // By default pixel centres lie on whole coordinates, so a width of 3 around y 10 spans 8.5 to
    // 11.5 and covers rows 9, 10 and 11.
    EXPECT_EQ(".xxx.", c.Column(20, 8, 13));
    EXPECT_EQ(kRed, c.At(20, 10));
    // Flat caps: nothing before the start or after the end.
    EXPECT_FALSE(c.Painted(3, 10));
    EXPECT_FALSE(c.Painted(37, 10));
}

TEST(GdiplusPen, LineCapsExtendTheLineOnlyWhereAsked)
{
    struct Case
    {
        LineCap start, end;
        bool beforeStart, afterEnd;
    } cases[] = {
        {LineCapFlat, LineCapFlat, false, false}, {LineCapSquare, LineCapSquare, true, true},
        {LineCapRound, LineCapRound, true, true}, {LineCapSquare, LineCapFlat, true, false},
        {LineCapFlat, LineCapRound, false, true},
    };
    for (const Case& k : cases) {
        Canvas c(50, 20);
        // Square and round caps reach half the pen width past the end points, here 3 pixels: from
        // 10 back to 7 and from 40 on to 43. The probes at 8 and 42 are therefore painted only
        // when the cap is there.
        Pen pen(Color(kRed), 6);
        pen.SetStartCap(k.start);
        pen.SetEndCap(k.end);
        c.graphics.DrawLine(&pen, 10.0f, 10.0f, 40.0f, 10.0f);
        EXPECT_EQ(k.beforeStart, c.Painted(8, 10)) << k.start << "/" << k.end;
        EXPECT_EQ(k.afterEnd, c.Painted(42, 10)) << k.start << "/" << k.end;
        EXPECT_TRUE(c.Painted(25, 10));
    }
}

TEST(GdiplusPen, DashPatternAndOffsetCountInPenWidths)
{
    const REAL dashes[] = {2, 2}; // 4 pixels on, 4 off for a pen 2 wide
    struct Case
    {
        REAL offset;
        const char* row;
    } cases[] = {
        {0, "xxxx....xxxx....xxxx...."},
        {2, "....xxxx....xxxx....xxxx"},
        {1, "xx....xxxx....xxxx....xx"},
    };
    for (const Case& k : cases) {
        Canvas c(30, 10);
        Pen pen(Color(kRed), 2);
        ASSERT_EQ(Ok, pen.SetDashPattern(dashes, 2));
        // The offset skips into the pattern and scales with the pen: 1 means 2 pixels, so the row
        // starts with the remaining half of a dash, and 2 means 4 pixels, so it starts in the gap.
        pen.SetDashOffset(k.offset);
        // With this mode x 0 is the left border of the first pixel, so each dash fills four whole
        // pixels instead of ending in the middle of one.
        c.graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
        c.graphics.DrawLine(&pen, 0.0f, 5.0f, 30.0f, 5.0f);
        EXPECT_EQ(k.row, c.Row(5, 0, 24)) << "offset " << k.offset;
    }
}

TEST(GdiplusPen, DashPatternRejectsEmptyAndNonPositiveValues)
{
    Pen pen(Color(kRed), 2);
    const REAL zero[] = {1, 0};
    EXPECT_EQ(InvalidParameter, pen.SetDashPattern(zero, 2));
    EXPECT_EQ(InvalidParameter, pen.SetDashPattern(zero, 0));
    // A rejected pattern must leave the pen as it was, not half changed to a dashed style.
    EXPECT_EQ(DashStyleSolid, pen.GetDashStyle());
}

TEST(GdiplusPen, CompoundLineShowsItsGapAndTouchingBandsAreSolid)
{
    // The values are fractions of the pen width, in pairs of start and end. For 10 pixels from y
    // 15 to 25 the bands 0 to 0.2 and 0.8 to 1 give rows 15, 16 and 23, 24 with six empty rows
    // between.
    const REAL rails[] = {0, 0.2f, 0.8f, 1};
    // The two bands share the border at 0.5, where no seam may show.
    const REAL touching[] = {0, 0.5f, 0.5f, 1};
    struct Case
    {
        const REAL* array;
        const char* column; // rows 14 to 26 across a pen 10 wide at y 20
    } cases[] = {
        {rails, ".xx......xx.."},
        {touching, ".xxxxxxxxxx.."},
    };
    for (const Case& k : cases) {
        Canvas c(40, 40);
        Pen pen(Color(kRed), 10);
        ASSERT_EQ(Ok, pen.SetCompoundArray(k.array, 4));
        c.graphics.DrawLine(&pen, 5.0f, 20.0f, 35.0f, 20.0f);
        EXPECT_EQ(k.column, c.Column(20, 14, 27));
    }
}

TEST(GdiplusPen, CompoundArrayMustBeAscendingPairsInsideThePen)
{
    Pen pen(Color(kRed), 4);
    const REAL descending[] = {0, 0.8f, 0.2f, 1};
    const REAL odd[] = {0, 0.5f, 1};
    // Ascending and paired, but not symmetrical about the centre of the line; this is reported as
    // not implemented rather than as invalid.
    const REAL lopsided[] = {0, 0.1f, 0.5f, 1};
    EXPECT_EQ(InvalidParameter, pen.SetCompoundArray(descending, 4));
    EXPECT_EQ(InvalidParameter, pen.SetCompoundArray(odd, 3));
    EXPECT_EQ(NotImplemented, pen.SetCompoundArray(lopsided, 4));
    EXPECT_EQ(0, pen.GetCompoundArrayCount());
}

TEST(GdiplusPen, ArrowCapIsATriangleAtTheEndAndBlendsOnceWithTheLine)
{
    Canvas c(50, 30);
    // Half transparent on purpose, since an opaque pen would hide pixels that are painted twice.
    Pen pen(Color(0x80FF0000u), 2);
    AdjustableArrowCap arrow(3, 3, TRUE); // 6 pixels long, 6 across
    pen.SetStartCap(LineCapSquare);
    ASSERT_EQ(Ok, pen.SetCustomEndCap(&arrow));
    c.graphics.SetSmoothingMode(SmoothingModeNone);
    c.graphics.DrawLine(&pen, 5.0f, 15.0f, 40.0f, 15.0f);
    // Near the base the triangle is wider than the line.
    EXPECT_TRUE(c.Painted(35, 13));
    EXPECT_TRUE(c.Painted(35, 17));
    EXPECT_FALSE(c.Painted(20, 13));
    EXPECT_FALSE(c.Painted(42, 15)) << c.Row(15, 30, 50);
    // One blend everywhere: where the line meets the arrow it is not darker.
    for (int x : {20, 34, 35, 36})
        EXPECT_NEAR(0x80, Color(c.At(x, 15)).GetA(), 1) << x;
}

TEST(GdiplusPen, CustomStrokeCapDrawsCrossBarsAcrossBothEnds)
{
    Canvas with(50, 30), without(50, 30);
    GraphicsPath bar;
    // The bar lies across the line's direction and is measured in pen widths, so 3 units become 6
    // pixels to each side, from y 9 to 21. The probes at 11 and 19 are inside that, but far
    // outside the plain line.
    bar.AddLine(3.0f, 0.0f, -3.0f, 0.0f);
    CustomLineCap cap(nullptr, &bar, LineCapFlat, 0);
    Pen pen(Color(kRed), 2);
    pen.SetCustomStartCap(&cap);
    pen.SetCustomEndCap(&cap);
    Pen plain(Color(kRed), 2);
    with.graphics.DrawLine(&pen, 10.0f, 15.0f, 40.0f, 15.0f);
    without.graphics.DrawLine(&plain, 10.0f, 15.0f, 40.0f, 15.0f);
    for (int y : {11, 19}) {
        EXPECT_TRUE(with.Painted(10, y)) << y;
        EXPECT_TRUE(with.Painted(40, y)) << y;
        EXPECT_FALSE(without.Painted(10, y)) << y;
    }
    EXPECT_FALSE(with.Painted(25, 11));
}

TEST(GdiplusPen, PolygonIsClosedAndLinesAreNot)
{
    // The side left out by DrawLines runs from (25, 25) back to (5, 5), right through the probe at
    // (15, 15).
    const PointF pts[] = {{5, 5}, {25, 5}, {25, 25}};
    Canvas open(30, 30), closed(30, 30);
    Pen pen(Color(kRed), 1);
    open.graphics.DrawLines(&pen, pts, 3);
    closed.graphics.DrawPolygon(&pen, pts, 3);
    EXPECT_FALSE(open.Painted(15, 15));
    EXPECT_TRUE(closed.Painted(15, 15));
    EXPECT_EQ(InvalidParameter, open.graphics.DrawLines(&pen, pts, 1));
}

TEST(GdiplusBrush, HatchPatternsRepeatEveryEightDevicePixels)
{
    Canvas c(24, 24);
    HatchBrush horizontal(HatchStyleHorizontal, Color(kRed), Color(0));
    c.graphics.TranslateTransform(3.5f, 2.25f); // the pattern stays on the device grid
    // The negative origin cancels the translation, so the fill covers the 24 by 24 canvas exactly.
    // A pattern that moved with the transform would not have its lines on rows 0, 8 and 16.
    c.graphics.FillRectangle(&horizontal, -3.5f, -2.25f, 24.0f, 24.0f);
    EXPECT_EQ("x.......x.......x.......", c.Column(5, 0, 24));
    EXPECT_EQ(std::string(24, 'x'), c.Row(8, 0, 24));
    EXPECT_EQ(0u, c.At(5, 3));
}

TEST(GdiplusBrush, StylesWithoutAPlatformHatchAreDrawnFromTheirBitPattern)
{
    for (HatchStyle style : {HatchStyleSmallConfetti, HatchStyleDashedHorizontal, HatchStyleHorizontalBrick}) {
        Canvas c(16, 16);
        HatchBrush brush(style, Color(0x7FFF0000u), Color(0));
        ASSERT_EQ(Ok, brush.GetLastStatus());
        c.graphics.FillRectangle(&brush, 0, 0, 16, 16);
        int painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Compares every pixel with its counterpart in the top left 8 by 8 tile, which
                // proves the repeat without writing down the pattern.
                EXPECT_EQ(c.Painted(x, y), c.Painted(x % 8, y % 8)) << x << "," << y;
                if (c.Painted(x, y)) {
                    ++painted;
                    // The brush's alpha has to arrive unchanged on the transparent canvas; a dot
                    // drawn twice would come out denser.
                    EXPECT_EQ(0x7FFF0000u, c.At(x, y));
                }
            }
        EXPECT_GT(painted, 0);
        EXPECT_LT(painted, 16 * 16 / 2) << style;
    }
    // Small confetti: single dots, one in each row and each column of the tile.
    Canvas c(8, 8);
    HatchBrush confetti(HatchStyleSmallConfetti, Color(kRed), Color(0));
    c.graphics.FillRectangle(&confetti, 0, 0, 8, 8);
    for (int i = 0; i < 8; ++i) {
        const std::string row = c.Row(i, 0, 8), column = c.Column(i, 0, 8);
        EXPECT_EQ(1, std::count(row.begin(), row.end(), 'x')) << row;
        EXPECT_EQ(1, std::count(column.begin(), column.end(), 'x')) << column;
    }
}

TEST(GdiplusBrush, UnknownHatchStyleFailsAndPaintsNothing)
{
    Canvas c(8, 8);
    HatchBrush brush(static_cast<HatchStyle>(99), Color(kRed));
    EXPECT_EQ(InvalidParameter, brush.GetLastStatus());
    // The brush stays an object after its failed construction, so the fill has to notice its
    // status and pass it on.
    EXPECT_EQ(InvalidParameter, c.graphics.FillRectangle(&brush, 0, 0, 8, 8));
    EXPECT_FALSE(c.Painted(0, 0));
}

TEST(GdiplusBrush, TranslucentFillBlendsOverWhatIsThere)
{
    Canvas c(8, 8);
    c.graphics.Clear(Color(Color::White));
    SolidBrush brush(Color(0x80FF0000u));
    c.graphics.FillRectangle(&brush, 0, 0, 8, 8);
    // An alpha of 0x80 is 128 of 255, which leaves white with 127 parts of green and blue, while
    // red is 255 in both colours. The opaque background keeps the result opaque.
    const Color px(c.At(4, 4));
    EXPECT_EQ(255, px.GetA());
    EXPECT_EQ(255, px.GetR());
    EXPECT_NEAR(127, px.GetG(), 1);
    EXPECT_NEAR(127, px.GetB(), 1);
}

TEST(GdiplusGraphics, SavedStateComesBackWithItsTransformAndClip)
{
    Canvas c(30, 30);
    SolidBrush brush{Color(kRed)};
    const GraphicsState outer = c.graphics.Save();
    c.graphics.TranslateTransform(10, 10);
    // The clip is given in the coordinates current at this moment, so after the translation it
    // covers device pixels 10 to 14 both ways. Later transforms do not move it.
    c.graphics.SetClip(RectF(0, 0, 5, 5));
    const GraphicsState inner = c.graphics.Save();
    c.graphics.RotateTransform(90); // x now points down
    c.graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
    c.graphics.FillRectangle(&brush, 0.0f, 0.0f, 4.0f, 2.0f);
    EXPECT_FALSE(c.Painted(9, 12)); // rotated to x 8..9, outside the clip
    c.graphics.Restore(inner);
    // Going back to inner removes the rotation but keeps translation and clip, since both were set
    // before that Save. The fill would reach 30 and is cut off at 15.
    c.graphics.FillRectangle(&brush, 0.0f, 0.0f, 20.0f, 20.0f);
    EXPECT_TRUE(c.Painted(12, 12));
    EXPECT_FALSE(c.Painted(16, 16)); // clipped
    c.graphics.Restore(outer);
    EXPECT_EQ(InvalidParameter, c.graphics.Restore(inner)); // dropped with the outer one
    c.graphics.FillRectangle(&brush, 0.0f, 0.0f, 2.0f, 2.0f);
    // Pixel (0, 0) can be reached only if both the translation and the clip are gone.
    EXPECT_TRUE(c.Painted(0, 0));
}

TEST(GdiplusGraphics, RotationTurnsClockwiseOnTheScreen)
{
    Canvas c(30, 30);
    SolidBrush brush{Color(kRed)};
    c.graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
    c.graphics.TranslateTransform(10, 10);
    c.graphics.RotateTransform(90);
    // After the turn x runs down and y runs left, so the 4 by 2 rectangle covers device x 8 and 9
    // and y 10 to 13.
    c.graphics.FillRectangle(&brush, 0.0f, 0.0f, 4.0f, 2.0f);
    EXPECT_TRUE(c.Painted(9, 12));
    EXPECT_TRUE(c.Painted(8, 10));
    EXPECT_FALSE(c.Painted(11, 10));
    EXPECT_FALSE(c.Painted(9, 15));
}

TEST(GdiplusGraphics, DrawsThroughAMemoryDeviceContext)
{
    CDC screen, dc;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 20, 20));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 20, 20, RGB(255, 255, 255));
    {
        // The inner scope ends the graphics before the DC is read through GDI and before the
        // bitmap is selected out from under it.
        Graphics g(&dc);
        ASSERT_EQ(Ok, g.GetLastStatus());
        SolidBrush blue(Color(0xFF0000FFu));
        EXPECT_EQ(Ok, g.FillEllipse(&blue, 2.0f, 2.0f, 16.0f, 16.0f));
    }
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(10, 10));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(1, 1));
    dc.SelectObject(old);
    // The cast picks the HDC constructor, as a bare nullptr would fit several of them.
    Graphics none(static_cast<HDC>(nullptr));
    EXPECT_EQ(InvalidParameter, none.GetLastStatus());
}

TEST(GdiplusPath, FilledPathFollowsItsFillMode)
{
    // Two nested squares: alternate leaves the inner one empty, winding fills it.
    for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
        Canvas c(30, 30);
        GraphicsPath path(mode);
        path.AddRectangle(RectF(2, 2, 26, 26));
        // Both squares run in the same direction, so a point in the inner one has a winding number
        // of 2, which is filled, while the even number of crossings leaves it empty in alternate
        // mode.
        path.AddRectangle(RectF(10, 10, 10, 10));
        SolidBrush brush{Color(kRed)};
        c.graphics.FillPath(&brush, &path);
        EXPECT_TRUE(c.Painted(5, 5));
        EXPECT_EQ(mode == FillModeWinding, c.Painted(15, 15));
    }
}

TEST(GdiplusPath, ArcsAndEllipsesKeepTheirBounds)
{
    GraphicsPath path;
    path.AddEllipse(10, 20, 30, 40);
    RectF bounds;
    path.GetBounds(&bounds);
    EXPECT_NEAR(10, bounds.X, 1e-3);
    EXPECT_NEAR(20, bounds.Y, 1e-3);
    EXPECT_NEAR(30, bounds.Width, 1e-3);
    EXPECT_NEAR(40, bounds.Height, 1e-3);
    // (25, 40) is the centre of the ellipse. (11, 21) is within the bounding box but outside the
    // curve, so a test against the bounds alone would not be enough.
    EXPECT_TRUE(path.IsVisible(25, 40));
    EXPECT_FALSE(path.IsVisible(11, 21));

    GraphicsPath quarter;
    quarter.AddArc(0, 0, 20, 20, 0, 90); // from (20, 10) clockwise to (10, 20)
    PointF last;
    quarter.GetLastPoint(&last);
    EXPECT_NEAR(10, last.X, 1e-4);
    EXPECT_NEAR(20, last.Y, 1e-4);
}

TEST(GdiplusBitmap, PixelsKeepTheirAlphaThroughCloneAndLock)
{
    Bitmap bitmap(4, 3, PixelFormat32bppARGB);
    Color c;
    bitmap.GetPixel(0, 0, &c);
    EXPECT_EQ(0u, c.GetValue());
    ASSERT_EQ(Ok, bitmap.SetPixel(1, 2, Color(0x55000000u)));
    ASSERT_EQ(Ok, bitmap.SetPixel(3, 0, Color(0x80FF8000u)));

    // The clone starts at x 1, which moves source (1, 2) to (0, 2) and (3, 0) to (2, 0). The
    // caller owns the result, hence the unique_ptr.
    std::unique_ptr<Bitmap> clone(bitmap.Clone(1, 0, 3, 3, PixelFormat32bppARGB));
    ASSERT_TRUE(clone);
    clone->GetPixel(0, 2, &c);
    EXPECT_EQ(0x55000000u, c.GetValue());
    clone->GetPixel(2, 0, &c);
    EXPECT_EQ(0x80FF8000u, c.GetValue());
    // Columns 2 to 4 would be needed, but the bitmap ends at 3, so there is no clone rather than a
    // cropped one.
    EXPECT_EQ(nullptr, bitmap.Clone(2, 0, 3, 3, PixelFormat32bppARGB));
    EXPECT_EQ(InvalidParameter, bitmap.GetPixel(4, 0, &c));

    BitmapData data;
    Rect all(0, 0, 4, 3);
    ASSERT_EQ(Ok, bitmap.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data));
    // Stride counts bytes, so the step to the third row is made on a BYTE pointer before the cast
    // to whole pixels.
    auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(data.Scan0) + data.Stride * 2);
    EXPECT_EQ(0x55000000u, row[1]);
    row[0] = 0xFF00FF00u;
    // Only one lock can be held at a time. The refused call must leave the first lock intact,
    // because UnlockBits then has to succeed and keep the pixel written above.
    EXPECT_EQ(WrongState, bitmap.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data));
    ASSERT_EQ(Ok, bitmap.UnlockBits(&data));
    bitmap.GetPixel(0, 2, &c);
    EXPECT_EQ(0xFF00FF00u, c.GetValue());
}

TEST(GdiplusBitmap, ImageAttributesKeyOutAndRecolourWhenDrawn)
{
    Bitmap source(2, 1, PixelFormat32bppARGB);
    source.SetPixel(0, 0, Color(0xFFFF00FFu)); // magenta: keyed out
    source.SetPixel(1, 0, Color(0xFFFFFFFFu)); // white: loses its blue
    ImageAttributes attributes;
    attributes.SetColorKey(Color(0xFFFF00FFu), Color(0xFFFF00FFu));
    // Rows are the input channels and columns the output. The third row is all zero, so blue
    // contributes nothing and opaque white turns into 0xFFFFFF00.
    ColorMatrix m = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}, {0, 0, 0, 0, 1}}};
    attributes.SetColorMatrix(&m);

    Canvas c(4, 2);
    // Each source pixel becomes a 2 by 2 block with a hard border; a smoothing mode could mix the
    // keyed-out pixel with the white one.
    c.graphics.SetInterpolationMode(InterpolationModeNearestNeighbor);
    ASSERT_EQ(Ok, c.graphics.DrawImage(&source, RectF(0, 0, 4, 2), 0, 0, 2, 1, UnitPixel, &attributes));
    EXPECT_EQ(0u, c.At(0, 0));
    EXPECT_EQ(0u, c.At(1, 1));
    EXPECT_EQ(0xFFFFFF00u, c.At(2, 0));
    EXPECT_EQ(0xFFFFFF00u, c.At(3, 1));
}

TEST(GdiplusBitmap, CachedBitmapIsDrawnAtItsSizeWhereTheTransformPutsIt)
{
    Bitmap dot(2, 2, PixelFormat32bppARGB);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            dot.SetPixel(x, y, Color(kRed));
    Canvas c(10, 10);
    CachedBitmap cached(&dot, &c.graphics);
    ASSERT_EQ(Ok, cached.GetLastStatus());
    c.graphics.TranslateTransform(3, 4);
    c.graphics.ScaleTransform(3, 3);
    c.graphics.DrawCachedBitmap(&cached, 1, 0); // at (3 + 3, 4): never scaled
    EXPECT_EQ("..xx..", c.Row(4, 4, 10));
    EXPECT_EQ("..xx..", c.Row(5, 4, 10));
    EXPECT_FALSE(c.Painted(6, 6));
}

TEST(GdiplusBitmap, MissingFileReportsItsStatus)
{
    Bitmap missing(u"/no/such/picture.png");
    EXPECT_EQ(FileNotFound, missing.GetLastStatus());
    EXPECT_EQ(0u, missing.GetWidth());
    // The lookup gives a null pointer when the resource is not found, unlike the file constructor,
    // which leaves an object with a failed status.
    EXPECT_EQ(nullptr, Bitmap::FromResource(nullptr, MAKEINTRESOURCEW(64999)));
}

TEST(GdiplusText, MeasuredTextGrowsWithItAndIsDrawnInsideItsBox)
{
    const FontFamily* family = FontFamily::GenericSansSerif();
    // The remaining checks need real glyphs, so a machine without fonts skips them instead of
    // failing.
    if (!family->IsAvailable())
        GTEST_SKIP() << "no font installed";
    Font font(family, 20, FontStyleBold, UnitPixel);
    Canvas c(200, 60);
    RectF shortBox, longBox;
    // The typographic format adds no margin around the text, which is why the measured box starts
    // exactly at the given x of 10.
    const StringFormat* typographic = StringFormat::GenericTypographic();
    c.graphics.MeasureString(u"Il", -1, &font, PointF(10, 10), typographic, &shortBox);
    c.graphics.MeasureString(u"Illinois", -1, &font, PointF(10, 10), typographic, &longBox);
    EXPECT_GT(longBox.Width, shortBox.Width * 2);
    EXPECT_NEAR(10, longBox.X, 1e-3);
    EXPECT_GT(longBox.Height, 15);
    EXPECT_LT(longBox.Height, 40);

    SolidBrush brush{Color(kRed)};
    c.graphics.SetTextRenderingHint(TextRenderingHintAntiAlias);
    ASSERT_EQ(Ok, c.graphics.DrawString(u"Illinois", -1, &font, PointF(10, 10), typographic, &brush));
    // The conditional below selects one of these two variables and increments it. With
    // antialiasing even a faint edge pixel counts as painted, so the fringes of the glyphs must
    // stay within the measured box too.
    int inside = 0, outside = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x)
            if (c.Painted(x, y))
                (longBox.Contains(static_cast<REAL>(x), static_cast<REAL>(y)) ? inside : outside)++;
    EXPECT_GT(inside, 20);
    EXPECT_EQ(0, outside);
}

} // namespace
