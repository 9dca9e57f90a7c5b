// Graphics calls in a row, mixed with what else reads or draws on the same pixels: the
// picture read between calls, two graphics on one picture, and a graphics sharing a device
// context with GDI calls.
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Gdiplus;

namespace {

// Interleaves fills through a Graphics with other access to the same pixels, then compares single
// pixels to see whose change won. The other side is the Bitmap's own calls, a second Graphics or
// GDI calls on a shared device context. Fill colours and rectangles are chosen so that a lost,
// late or misplaced write shows up in one of the probed pixels.
constexpr ARGB kSequenceRed = 0xFFFF0000u;
constexpr ARGB kBlue = 0xFF0000FFu;

ARGB At(Bitmap& bitmap, int x, int y)
{
    Color c;
    EXPECT_EQ(Ok, bitmap.GetPixel(x, y, &c));
    return c.GetValue();
}

TEST(GdiplusSequence, ThePictureIsReadAndChangedBetweenDrawingCalls)
{
    Bitmap bitmap(10, 10, PixelFormat32bppARGB);
    Graphics graphics(&bitmap);
    SolidBrush red{Color(kSequenceRed)};
    SolidBrush blue{Color(kBlue)};
    ASSERT_EQ(Ok, graphics.FillRectangle(&red, 0, 0, 10, 10));
    EXPECT_EQ(kSequenceRed, At(bitmap, 5, 5));

    ASSERT_EQ(Ok, bitmap.SetPixel(1, 1, Color(kBlue)));
    ASSERT_EQ(Ok, graphics.FillRectangle(&blue, 5, 5, 5, 5));
    EXPECT_EQ(kBlue, At(bitmap, 1, 1));
    EXPECT_EQ(kBlue, At(bitmap, 7, 7));

    // At (5, 2) the picture is still red here, as the blue fill began at row 5. The next fill
    // turns the whole picture blue, so red in the clone shows that it has pixels of its own.
    std::unique_ptr<Bitmap> copy(bitmap.Clone(0, 0, 10, 10, PixelFormat32bppARGB));
    ASSERT_NE(nullptr, copy);
    ASSERT_EQ(Ok, graphics.FillRectangle(&blue, 0, 0, 10, 10));
    EXPECT_EQ(kSequenceRed, At(*copy, 5, 2));

    BitmapData locked{};
    const Rect all(0, 0, 10, 10);
    ASSERT_EQ(Ok, bitmap.LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &locked));
    // Index 55 is row 5, column 5, with ten ARGB values to a row.
    EXPECT_EQ(kBlue, static_cast<const ARGB*>(locked.Scan0)[55]);
    static_cast<ARGB*>(locked.Scan0)[0] = kSequenceRed;
    // A fill during the lock must fail and leave no trace: (5, 5) is still blue after the unlock.
    EXPECT_EQ(WrongState, graphics.FillRectangle(&red, 0, 0, 10, 10));
    ASSERT_EQ(Ok, bitmap.UnlockBits(&locked));
    EXPECT_EQ(kSequenceRed, At(bitmap, 0, 0));
    EXPECT_EQ(kBlue, At(bitmap, 5, 5));
}

TEST(GdiplusSequence, TwoGraphicsOnOnePictureTakeTurns)
{
    Bitmap bitmap(10, 4, PixelFormat32bppARGB);
    Graphics left(&bitmap);
    Graphics right(&bitmap);
    SolidBrush red{Color(kSequenceRed)};
    SolidBrush blue{Color(kBlue)};
    // The clip keeps the right graphics' full-width fill in columns 5 to 9. The second round makes
    // the left one draw after the other has drawn.
    ASSERT_EQ(Ok, right.SetClip(Rect(5, 0, 5, 4)));
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Ok, left.FillRectangle(&red, 0, 0, 5, 4));
        ASSERT_EQ(Ok, right.FillRectangle(&blue, 0, 0, 10, 4));
    }
    EXPECT_EQ(kSequenceRed, At(bitmap, 2, 2));
    EXPECT_EQ(kBlue, At(bitmap, 7, 2));
}

TEST(GdiplusSequence, APictureGoneBeforeItsGraphicsTakesThePainterWithIt)
{
    auto bitmap = std::make_unique<Bitmap>(8, 8, PixelFormat32bppARGB);
    Graphics graphics(bitmap.get());
    SolidBrush red{Color(kSequenceRed)};
    ASSERT_EQ(Ok, graphics.FillRectangle(&red, 0, 0, 8, 8));
    EXPECT_EQ(kSequenceRed, At(*bitmap, 3, 3));
    // This fill is not read back before the picture goes. The graphics is destroyed after it, at
    // the end of the test, and must cope with that.
    ASSERT_EQ(Ok, graphics.FillRectangle(&red, 0, 0, 4, 4));
    bitmap.reset();
}

TEST(GdiplusSequence, GraphicsAndGdiCallsShareAContextWithoutLendingEachOtherState)
{
    CDC screen, dc;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 20, 10));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 20, 10, RGB(255, 255, 255));
    dc.IntersectClipRect(0, 0, 15, 10);
    {
        Graphics g(&dc);
        SolidBrush blue{Color(kBlue)};
        // The context's clip holds for the graphics; the graphics' own clip and transform
        // stay with it.
        ASSERT_EQ(Ok, g.FillRectangle(&blue, 0, 0, 20, 10));
        ASSERT_EQ(Ok, g.SetClip(Rect(0, 0, 5, 10)));
        // The clip was set before the move, so it stays at columns 0 to 4 while the fill starts at
        // 1: column 0 keeps its blue.
        ASSERT_EQ(Ok, g.TranslateTransform(1, 0));
        SolidBrush red{Color(kSequenceRed)};
        ASSERT_EQ(Ok, g.FillRectangle(&red, 0, 0, 20, 5));
        // Columns 8 and 9 lie outside the graphics' clip, and green at 8 shows that its shift does
        // not apply here either.
        dc.FillSolidRect(8, 0, 2, 10, RGB(0, 160, 0));
        ASSERT_EQ(Ok, g.FillRectangle(&red, 0, 5, 20, 5));
    }
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(2, 2));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(0, 2)); // the graphics moved its fill one to the right
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(6, 2));
    EXPECT_EQ(RGB(0, 160, 0), dc.GetPixel(8, 2));
    EXPECT_EQ(RGB(0, 160, 0), dc.GetPixel(9, 8));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(12, 8));
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(3, 7));
    // Column 15 lies outside the context's clip, and GetPixel gives no colour there until the clip
    // is removed.
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(15, 2));
    dc.FillSolidRect(16, 0, 4, 10, RGB(0, 160, 0));
    EXPECT_EQ(RGB(0, 160, 0), dc.GetPixel(18, 5));
    dc.SelectObject(old);
}

} // namespace
