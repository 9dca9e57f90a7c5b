/*
 * Checks that CMemoryDC holds drawing back from its target DC until it is destroyed, then copies
 * it within the given area or, without one, within the clip box. Each test therefore draws in an
 * inner scope, whose closing brace makes the copy happen, and afterwards reads the target's
 * pixels.
 */
#include "controls/MemoryDC.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kRed = RGB(220, 0, 0);
constexpr COLORREF kPaper = RGB(250, 250, 240);

// The target: a 20 x 20 memory DC painted green, whose background colour is kPaper.
class Target : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(bitmap.CreateBitmap(20, 20, 1, 32, nullptr));
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 20, 20, kGreen);
        dc.SetBkColor(kPaper);
    }
    // The bitmap member is destroyed before dc, and GDI does not delete a bitmap that is still
    // selected into a DC.
    void TearDown() override { dc.SelectObject(old); }

    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST_F(Target, DrawingReachesTheTargetOnlyAtTheEndAndOnlyInsideTheArea)
{
    const CRect area(5, 5, 15, 15);
    {
        CMemoryDC mem(&dc, &area);
        // Fills beyond the area on purpose: pixel 14 is the last one inside, 4 and 15 are the
        // first ones outside.
        mem.FillSolidRect(0, 0, 20, 20, kRed);
        EXPECT_EQ(kRed, mem.GetPixel(5, 5));    // logical coordinates of the target
        EXPECT_EQ(kGreen, dc.GetPixel(10, 10)); // nothing half-drawn on the target yet
    }
    EXPECT_EQ(kRed, dc.GetPixel(5, 5));
    EXPECT_EQ(kRed, dc.GetPixel(14, 14));
    EXPECT_EQ(kGreen, dc.GetPixel(4, 10));
    EXPECT_EQ(kGreen, dc.GetPixel(15, 10));
}

TEST_F(Target, WithoutAnAreaTheClipBoxIsRepaintedInTheBackgroundColour)
{
    dc.IntersectClipRect(2, 3, 6, 8);
    {
        CMemoryDC mem(&dc);
        mem.SetPixel(2, 3, kRed);
    }
    // GetPixel fails outside the clip region, so the clip is lifted before the pixels around it
    // are read.
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(kRed, dc.GetPixel(2, 3));
    EXPECT_EQ(kPaper, dc.GetPixel(5, 7)); // drawn by nothing, so the background colour
    EXPECT_EQ(kGreen, dc.GetPixel(6, 7));
    EXPECT_EQ(kGreen, dc.GetPixel(5, 8));
}

TEST_F(Target, LogicalDrawingLandsWhereItWouldOnAScaledTarget)
{
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(100, 100);
    dc.SetViewportExt(10, 10);
    const CRect area(0, 0, 100, 100); // ten by ten pixels
    {
        CMemoryDC mem(&dc, &area);
        // At ten units a pixel, logical 50 to 100 is pixel 5 to 10.
        mem.FillSolidRect(50, 50, 50, 50, kRed);
    }
    dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(kRed, dc.GetPixel(5, 5));
    EXPECT_EQ(kRed, dc.GetPixel(9, 9));
    EXPECT_EQ(kPaper, dc.GetPixel(4, 4));
    EXPECT_EQ(kGreen, dc.GetPixel(10, 10));
}

} // namespace
