/*
 * Draws into memory DCs backed by bitmaps and reads the result back pixel by pixel, which pins
 * GDI's edge, clipping, mapping and raster-operation rules as exact strings and colours. Most
 * tests build a Canvas, draw through its public dc and check it with Row, Column, Count or
 * GetPixel. Those readers use the same DC as the drawing, so its clip region and origins affect
 * them too. Pens, brushes and bitmaps are selected out again before they are destroyed, because a
 * GDI object must not be deleted while a DC still holds it.
 */
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC with a colour bitmap of the given size, filled white.
class Canvas
{
public:
    Canvas(int cx, int cy)
    {
        // The screen DC is only the model for the colour format and goes away with the
        // constructor. A bitmap made compatible with the fresh memory DC instead would be
        // monochrome.
        CDC screen;
        EXPECT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
        EXPECT_TRUE(dc.CreateCompatibleDC(&screen));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, cx, cy));
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, cx, cy, kWhite);
    }
    // Members are destroyed in reverse order, bitmap before dc, so the bitmap has to leave the DC
    // here, before either destructor runs.
    ~Canvas() { dc.SelectObject(old); }

    // The pixels of one row between x0 and x1 (exclusive) as 'x' for the colour, '.' otherwise.
    std::string Row(int y, int x0, int x1, COLORREF color) const
    {
        std::string row;
        // A pixel outside the clip region reads as CLR_INVALID, which equals none of the test
        // colours and therefore shows as '.'.
        for (int x = x0; x < x1; ++x)
            row += dc.GetPixel(x, y) == color ? 'x' : '.';
        return row;
    }
    std::string Column(int x, int y0, int y1, COLORREF color) const
    {
        std::string column;
        for (int y = y0; y < y1; ++y)
            column += dc.GetPixel(x, y) == color ? 'x' : '.';
        return column;
    }
    // The canvas does not remember its size, so the caller passes it again; smaller values count
    // only the top left part.
    int Count(COLORREF color, int cx, int cy) const
    {
        int n = 0;
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x)
                n += dc.GetPixel(x, y) == color ? 1 : 0;
        return n;
    }

    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST(MemoryDC, NewContextHoldsOneMonochromePixelUntilABitmapIsSelected)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    BITMAP bm{};
    // GetBitmap returns the number of bytes it stored, so zero means failure and bm would hold
    // nothing to check.
    ASSERT_GT(dc.GetCurrentBitmap()->GetBitmap(&bm), 0);
    EXPECT_EQ(1, bm.bmWidth);
    EXPECT_EQ(1, bm.bmHeight);
    EXPECT_EQ(1, bm.bmBitsPixel);
    // A bitmap compatible with that context is monochrome too, as on Windows.
    CBitmap mono;
    ASSERT_TRUE(mono.CreateCompatibleBitmap(&dc, 8, 8));
    ASSERT_GT(mono.GetBitmap(&bm), 0);
    EXPECT_EQ(1, bm.bmBitsPixel);
}

TEST(MemoryDC, FillsAndLinesKeepTheWindowsPixelRules)
{
    Canvas c(20, 20);
    // A rectangle covers left..right-1; a line leaves out its last point.
    c.dc.FillSolidRect(CRect(2, 2, 6, 4), kRed);
    EXPECT_EQ("..xxxx..", c.Row(2, 0, 8, kRed));
    EXPECT_EQ("..xxxx..", c.Row(3, 0, 8, kRed));
    EXPECT_EQ("........", c.Row(4, 0, 8, kRed));

    CPen pen(PS_SOLID, 1, kBlue);
    CPen* oldPen = c.dc.SelectObject(&pen);
    c.dc.MoveTo(1, 10);
    c.dc.LineTo(7, 10);
    c.dc.SelectObject(oldPen);
    EXPECT_EQ(".xxxxxx..", c.Row(10, 0, 9, kBlue));
    // The current position still moves to the end point although that pixel was not drawn; a
    // following LineTo would start there and paint it.
    EXPECT_EQ(CPoint(7, 10), c.dc.GetCurrentPosition());

    // The first segment draws (10, 0) to (10, 3). The second starts at the corner (10, 4) and
    // draws x 10 to 13, leaving out (14, 4).
    const POINT points[] = {{10, 0}, {10, 4}, {14, 4}};
    oldPen = c.dc.SelectObject(&pen);
    c.dc.Polyline(points, 3);
    c.dc.SelectObject(oldPen);
    // Only the very last point is left out; the corner belongs to the next segment.
    EXPECT_EQ("xxxxx", c.Column(10, 0, 5, kBlue));
    EXPECT_EQ("xxxx.", c.Row(4, 10, 15, kBlue));
}

TEST(MemoryDC, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    Canvas c(12, 12);
    CPen pen(PS_SOLID, 1, kBlack);
    CBrush brush(kRed);
    CPen* oldPen = c.dc.SelectObject(&pen);
    CBrush* oldBrush = c.dc.SelectObject(&brush);
    // The outline takes x 1 to 6 and y 1 to 4, inside the right and bottom values given. The brush
    // gets what is left, x 2 to 5 on rows 2 and 3.
    ASSERT_TRUE(c.dc.Rectangle(1, 1, 7, 5));
    c.dc.SelectObject(oldPen);
    c.dc.SelectObject(oldBrush);
    EXPECT_EQ(".xxxxxx.", c.Row(1, 0, 8, kBlack));
    EXPECT_EQ(".x....x.", c.Row(2, 0, 8, kBlack));
    EXPECT_EQ("..xxxx..", c.Row(2, 0, 8, kRed));
    EXPECT_EQ(".xxxxxx.", c.Row(4, 0, 8, kBlack));
    EXPECT_EQ("........", c.Row(5, 0, 8, kBlack));

    // With the null pen the filled area is one pixel smaller on the right and bottom.
    Canvas n(12, 12);
    CGdiObject* oldObject = n.dc.SelectStockObject(NULL_PEN);
    oldBrush = n.dc.SelectObject(&brush);
    n.dc.Rectangle(1, 1, 7, 5);
    n.dc.SelectObject(oldObject);
    n.dc.SelectObject(oldBrush);
    // Without an outline the brush covers x 1 to 5 and y 1 to 3, so column 6 and row 4, which the
    // black pen painted above, stay white.
    EXPECT_EQ(".xxxxx..", n.Row(1, 0, 8, kRed));
    EXPECT_EQ("xxx.", n.Column(1, 1, 5, kRed));
}

TEST(MemoryDC, ClippingLimitsEveryDrawingAndSaveDCRestoresIt)
{
    Canvas c(16, 4);
    const int saved = c.dc.SaveDC();
    // The return value tells the shape of the resulting region. One rectangle is simple; cutting
    // out x 5 and 6 leaves two pieces, x 2 to 4 and x 7 to 11, which is complex. The clip box
    // still spans both pieces and the hole.
    EXPECT_EQ(SIMPLEREGION, c.dc.IntersectClipRect(2, 0, 12, 4));
    EXPECT_EQ(COMPLEXREGION, c.dc.ExcludeClipRect(5, 0, 7, 4));
    CRect box;
    c.dc.GetClipBox(&box);
    EXPECT_EQ(CRect(2, 0, 12, 4), box);
    EXPECT_FALSE(c.dc.PtVisible(5, 1));
    EXPECT_TRUE(c.dc.PtVisible(7, 1));
    c.dc.FillSolidRect(0, 0, 16, 4, kRed);
    EXPECT_EQ("..xxx..xxxxx....", c.Row(1, 0, 16, kRed));
    // Outside the clipping region GetPixel has no answer.
    EXPECT_EQ(CLR_INVALID, c.dc.GetPixel(0, 1));

    // The saved state includes the clip region. If it stayed clipped, the blue fill would miss
    // pixels and Count would read CLR_INVALID for them.
    ASSERT_TRUE(c.dc.RestoreDC(saved));
    c.dc.FillSolidRect(0, 0, 16, 4, kBlue);
    EXPECT_EQ(16 * 4, c.Count(kBlue, 16, 4));
}

// Each SaveDC pushes the colour set just before it, so the stack holds 1, 2 and 3 while the DC
// shows 4. RestoreDC(-1) pops only the newest entry and gives 3. Restoring first also drops the
// entry above it, after which that level no longer exists and a second attempt fails; 0 names no
// level.
TEST(MemoryDC, RestoreDCGoesBackToTheNamedOrTheLastState)
{
    Canvas c(4, 4);
    c.dc.SetTextColor(RGB(1, 1, 1));
    const int first = c.dc.SaveDC();
    c.dc.SetTextColor(RGB(2, 2, 2));
    c.dc.SaveDC();
    c.dc.SetTextColor(RGB(3, 3, 3));
    c.dc.SaveDC();
    c.dc.SetTextColor(RGB(4, 4, 4));
    EXPECT_TRUE(c.dc.RestoreDC(-1));
    EXPECT_EQ(RGB(3, 3, 3), c.dc.GetTextColor());
    EXPECT_TRUE(c.dc.RestoreDC(first));
    EXPECT_EQ(RGB(1, 1, 1), c.dc.GetTextColor());
    EXPECT_FALSE(c.dc.RestoreDC(first));
    EXPECT_FALSE(c.dc.RestoreDC(0));
}

TEST(MemoryDC, OriginsMoveLogicalCoordinates)
{
    Canvas c(20, 20);
    c.dc.SetViewportOrg(10, 5);
    c.dc.FillSolidRect(0, 0, 2, 2, kRed);
    // GetPixel takes logical coordinates as well, so the origin goes back to zero before device
    // positions are read. The square drawn at logical (0, 0) landed on x 10 and 11, y 5 and 6.
    c.dc.SetViewportOrg(0, 0);
    EXPECT_EQ(kRed, c.dc.GetPixel(10, 5));
    EXPECT_EQ(kRed, c.dc.GetPixel(11, 6));
    EXPECT_EQ(kWhite, c.dc.GetPixel(9, 5));

    // The window origin is subtracted on the way to the device: (3, 4) minus (3, 3) is (0, 1), and
    // DPtoLP adds it back.
    c.dc.SetWindowOrg(3, 3);
    POINT p{3, 4};
    c.dc.LPtoDP(&p);
    EXPECT_EQ(0, p.x);
    EXPECT_EQ(1, p.y);
    c.dc.DPtoLP(&p);
    EXPECT_EQ(3, p.x);
    EXPECT_EQ(4, p.y);

    c.dc.SetWindowOrg(0, 0);
    // Extents have no effect in the default MM_TEXT mode, so the mode has to change first. Then
    // 100 logical units span 10 pixels across and 20 down, and 50 becomes 5 and 10.
    c.dc.SetMapMode(MM_ANISOTROPIC);
    c.dc.SetWindowExt(100, 100);
    c.dc.SetViewportExt(10, 20);
    CRect r(0, 0, 50, 50);
    c.dc.LPtoDP(&r);
    EXPECT_EQ(CRect(0, 0, 5, 10), r);
}

// One row of the table below, initialised by position: dest comes before source, and expected is
// the destination pixel after the blit.
struct RopCase
{
    DWORD rop;
    COLORREF dest;
    COLORREF source;
    COLORREF expected;
};

class BitBltRop : public ::testing::TestWithParam<RopCase>
{};

TEST_P(BitBltRop, CombinesSourceAndDestination)
{
    const RopCase& rc = GetParam();
    Canvas source(2, 2);
    Canvas target(2, 2);
    source.dc.FillSolidRect(0, 0, 2, 2, rc.source);
    target.dc.FillSolidRect(0, 0, 2, 2, rc.dest);
    ASSERT_TRUE(target.dc.BitBlt(0, 0, 2, 2, &source.dc, 0, 0, rc.rop));
    EXPECT_EQ(rc.expected, target.dc.GetPixel(1, 1));
}

// The operations work on each channel's bits: for SRCAND, F0 and 3C give 30, and 0F and 3C give
// 0C. NOTSRCCOPY ignores the destination, DSTINVERT the source, and BLACKNESS and WHITENESS both,
// so the colours in those places only have to differ from the result.
INSTANTIATE_TEST_SUITE_P(
    Rops, BitBltRop,
    ::testing::Values(RopCase{SRCCOPY, RGB(10, 20, 30), RGB(200, 100, 50), RGB(200, 100, 50)},
                      RopCase{SRCAND, RGB(0xF0, 0x0F, 0xFF), RGB(0x3C, 0x3C, 0x00), RGB(0x30, 0x0C, 0x00)},
                      RopCase{SRCPAINT, RGB(0xF0, 0x0F, 0x00), RGB(0x0C, 0x30, 0x01), RGB(0xFC, 0x3F, 0x01)},
                      RopCase{SRCINVERT, RGB(0xFF, 0x00, 0x0F), RGB(0x0F, 0x0F, 0x0F), RGB(0xF0, 0x0F, 0x00)},
                      RopCase{NOTSRCCOPY, RGB(1, 2, 3), RGB(0x00, 0xFF, 0x0F), RGB(0xFF, 0x00, 0xF0)},
                      RopCase{DSTINVERT, RGB(0x00, 0xFF, 0x0F), RGB(1, 2, 3), RGB(0xFF, 0x00, 0xF0)},
                      RopCase{BLACKNESS, RGB(9, 9, 9), RGB(1, 2, 3), kBlack},
                      RopCase{WHITENESS, RGB(9, 9, 9), RGB(1, 2, 3), kWhite}));

TEST(MemoryDC, MonochromeMaskFollowsTheSourceBackgroundAndColoursFollowTheTarget)
{
    // Colour to monochrome: the source's background colour becomes white, all else black.
    Canvas picture(4, 1);
    picture.dc.FillSolidRect(0, 0, 4, 1, RGB(255, 0, 255));
    picture.dc.SetPixel(1, 0, kRed);
    // The conversion to one bit per pixel reads the background colour of the source DC, so it must
    // be set on picture before the blit, not on maskDC.
    picture.dc.SetBkColor(RGB(255, 0, 255));
    CDC maskDC;
    ASSERT_TRUE(maskDC.CreateCompatibleDC(&picture.dc));
    CBitmap mask;
    ASSERT_TRUE(mask.CreateBitmap(4, 1, 1, 1, nullptr));
    CBitmap* oldMask = maskDC.SelectObject(&mask);
    ASSERT_TRUE(maskDC.BitBlt(0, 0, 4, 1, &picture.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(kWhite, maskDC.GetPixel(0, 0));
    EXPECT_EQ(kBlack, maskDC.GetPixel(1, 0));

    // Monochrome to colour: black takes the target's text colour, white its background colour.
    Canvas target(4, 1);
    // In this direction the colours come from the destination DC. The mask holds white, black,
    // white, white, which turns into green, blue, green, green.
    target.dc.SetTextColor(kBlue);
    target.dc.SetBkColor(RGB(0, 255, 0));
    ASSERT_TRUE(target.dc.BitBlt(0, 0, 4, 1, &maskDC, 0, 0, SRCCOPY));
    EXPECT_EQ(RGB(0, 255, 0), target.dc.GetPixel(0, 0));
    EXPECT_EQ(kBlue, target.dc.GetPixel(1, 0));
    maskDC.SelectObject(oldMask);

    // Drawing on a monochrome bitmap leaves only black and white.
    oldMask = maskDC.SelectObject(&mask);
    // SetPixel returns the colour that was really stored, so the result shows which of the two
    // colours the request was mapped to.
    EXPECT_EQ(kWhite, maskDC.SetPixel(2, 0, RGB(250, 240, 230)));
    EXPECT_EQ(kBlack, maskDC.SetPixel(3, 0, RGB(90, 10, 10)));
    maskDC.SelectObject(oldMask);
}

TEST(MemoryDC, StretchBltScalesAndMirrors)
{
    Canvas source(2, 1);
    source.dc.SetPixel(0, 0, kRed);
    source.dc.SetPixel(1, 0, kBlue);
    Canvas target(4, 2);
    ASSERT_TRUE(target.dc.StretchBlt(0, 0, 4, 2, &source.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ("xx..", target.Row(1, 0, 4, kRed));
    EXPECT_EQ("..xx", target.Row(1, 0, 4, kBlue));
    // A negative width runs leftwards from x 4 and still covers x 0 to 3, so the red source pixel
    // ends up on the right. The height of 1 leaves row 1 as it was.
    ASSERT_TRUE(target.dc.StretchBlt(4, 0, -4, 1, &source.dc, 0, 0, 2, 1, SRCCOPY));
    EXPECT_EQ("xx..", target.Row(0, 0, 4, kBlue));
}

TEST(MemoryDC, FocusRectangleIsRemovedByDrawingItAgain)
{
    Canvas c(10, 10);
    c.dc.FillSolidRect(0, 0, 10, 10, RGB(10, 200, 90));
    const CRect r(1, 1, 9, 7);
    c.dc.DrawFocusRect(&r);
    const int changed = 100 - c.Count(RGB(10, 200, 90), 10, 10);
    EXPECT_GT(changed, 8);
    EXPECT_LT(changed, 26); // dotted: about every other pixel of the 24 on the border
    EXPECT_EQ(RGB(10, 200, 90), c.dc.GetPixel(4, 4));
    // The focus rectangle is combined by XOR, so an identical second call restores the pixels
    // exactly.
    c.dc.DrawFocusRect(&r);
    EXPECT_EQ(100, c.Count(RGB(10, 200, 90), 10, 10));
}

TEST(MemoryDC, DrawEdgeUsesTheThreeDimensionalColoursAndAdjusts)
{
    Canvas c(10, 10);
    CRect r(0, 0, 10, 10);
    // A sunken edge is two rings of one pixel, at 0 and 9 and at 1 and 8. BF_ADJUST shrinks r by
    // those 2 pixels on each side, and without BF_MIDDLE the inside keeps its white.
    ASSERT_TRUE(c.dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(CRect(2, 2, 8, 8), r);
    EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), c.dc.GetPixel(0, 5));
    EXPECT_EQ(GetSysColor(COLOR_BTNHIGHLIGHT), c.dc.GetPixel(9, 5));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), c.dc.GetPixel(1, 5));
    EXPECT_EQ(GetSysColor(COLOR_3DLIGHT), c.dc.GetPixel(8, 5));
    EXPECT_EQ(kWhite, c.dc.GetPixel(5, 5));
}

TEST(MemoryDC, RasterModeTwoInvertsWhatIsBelow)
{
    Canvas c(8, 2);
    c.dc.FillSolidRect(0, 0, 8, 2, RGB(0x10, 0x20, 0x30));
    // R2_NOT ignores the pen colour and flips the destination bits: 0x10 becomes 0xEF, and the
    // second pass over the same pixels flips it back.
    c.dc.SetROP2(R2_NOT);
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(8, 0);
    EXPECT_EQ(RGB(0xEF, 0xDF, 0xCF), c.dc.GetPixel(3, 0));
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(8, 0);
    EXPECT_EQ(RGB(0x10, 0x20, 0x30), c.dc.GetPixel(3, 0));
}

TEST(MemoryDC, PatBltFillsWithTheSelectedBrush)
{
    Canvas c(6, 6);
    CBrush brush(kBlue);
    CBrush* old = c.dc.SelectObject(&brush);
    ASSERT_TRUE(c.dc.PatBlt(1, 1, 3, 2, PATCOPY));
    c.dc.SelectObject(old);
    EXPECT_EQ(".xxx..", c.Row(1, 0, 6, kBlue));
    EXPECT_EQ(6, c.Count(kBlue, 6, 6));
}

} // namespace
