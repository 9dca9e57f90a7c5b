// A device context taken from a drawing surface: GDI drawing through it lands on the surface.
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "gdiplus/Gdiplus.h"

#include <gtest/gtest.h>

using namespace Gdiplus;

namespace {

TEST(GraphicsHdc, GdiDrawingOnAPictureIsWrittenBackWhenTheContextIsReleased)
{
    Bitmap bitmap(40, 30, PixelFormat32bppARGB);
    Graphics graphics(&bitmap);
    graphics.Clear(Color(255, 0, 0, 255));
    // Drawn before the context is taken: it must be in the copy the context draws on.
    SolidBrush green(Color(255, 0, 200, 0));
    graphics.FillRectangle(&green, 0, 0, 10, 10);

    HDC hdc = graphics.GetHDC();
    ASSERT_NE(hdc, nullptr);
    // Only one context at a time.
    EXPECT_EQ(graphics.GetHDC(), nullptr);
    CDC* pDC = CDC::FromHandle(hdc);
    pDC->FillSolidRect(20, 10, 10, 10, RGB(255, 0, 0));
    graphics.ReleaseHDC(hdc);

    Color c;
    bitmap.GetPixel(25, 15, &c);
    EXPECT_EQ(c.GetValue(), 0xFFFF0000u);
    bitmap.GetPixel(5, 5, &c);
    EXPECT_EQ(c.GetValue(), 0xFF00C800u);
    bitmap.GetPixel(35, 25, &c);
    EXPECT_EQ(c.GetValue(), 0xFF0000FFu);

    // The surface draws again after the release, and can hand out a context again.
    graphics.FillRectangle(&green, 30, 0, 10, 10);
    bitmap.GetPixel(35, 5, &c);
    EXPECT_EQ(c.GetValue(), 0xFF00C800u);
    HDC again = graphics.GetHDC();
    EXPECT_NE(again, nullptr);
    graphics.ReleaseHDC(again);
}

TEST(GraphicsHdc, OnADeviceContextTheContextItselfIsHandedOut)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(20, 20, 1, 32, nullptr));
    CBitmap* pOld = dc.SelectObject(&bitmap);
    {
        Graphics graphics(&dc);
        HDC hdc = graphics.GetHDC();
        EXPECT_EQ(hdc, dc.GetSafeHdc());
        // A memory context made like it has its resolution.
        HDC hMemory = CreateCompatibleDC(hdc);
        EXPECT_EQ(GetDeviceCaps(hMemory, LOGPIXELSY), dc.GetDeviceCaps(LOGPIXELSY));
        DeleteDC(hMemory);
        graphics.ReleaseHDC(hdc);
    }
    dc.SelectObject(pOld);
}

} // namespace
