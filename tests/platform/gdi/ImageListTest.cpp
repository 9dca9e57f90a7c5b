/*
 * Checks image lists and shared cursors by drawing small known pictures and reading single pixels
 * back. Most list tests start from the same strip of three squares, which is cut into images and
 * masked by its ground colour, so a masked corner tells transparent from opaque drawing. The lists
 * are then drawn, blended, edited, turned into icons and filled on first use. The last test covers
 * the standard cursors and icons, which belong to the system.
 */
#include "afx/AfxCursor.h"
#include "afx/AfxDC.h"
#include "afx/AfxImageList.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);

// A memory DC over a colour bitmap.
struct Surface
{
    Surface(int cx, int cy, COLORREF fill)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateBitmap(cx, cy, 1, 32, nullptr));
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, cx, cy, fill);
    }
    // Takes the bitmap out of the context before it is destroyed, as it goes before dc.
    ~Surface() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

// A strip of three 4x4 images: red, green and blue squares on a magenta ground, each
// with its top-left pixel magenta.
void MakeStrip(CBitmap& strip)
{
    Surface s(12, 4, kMagenta);
    s.dc.FillSolidRect(0, 0, 4, 4, RGB(200, 0, 0));
    s.dc.FillSolidRect(4, 0, 4, 4, RGB(0, 200, 0));
    s.dc.FillSolidRect(8, 0, 4, 4, RGB(0, 0, 200));
    for (int x : {0, 4, 8})
        s.dc.SetPixel(x, 0, kMagenta);
    // The bitmap has to leave the context before its handle is given away. Clearing old then tells
    // the destructor that there is nothing to put back.
    s.dc.SelectObject(s.old);
    s.old = nullptr;
    // The handle moves to strip, which now owns it; s.bitmap is left empty and deletes nothing.
    strip.Attach(s.bitmap.Detach());
}

// The strip's three images in a masked list.
void MakeList(CImageList& list)
{
    // The strip may go at the end of this function because the list keeps its own copy of the
    // pixels.
    CBitmap strip;
    MakeStrip(strip);
    ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 4));
    // Add cuts the 12 pixel wide strip into three images of the list's width 4 and returns the
    // index of the first.
    EXPECT_EQ(0, list.Add(&strip, kMagenta));
    EXPECT_EQ(3, list.GetImageCount());
}

TEST(ImageList, MaskColourMakesPixelsTransparent)
{
    CImageList list;
    MakeList(list);

    Surface target(8, 4, RGB(255, 255, 255));
    // Image 1 drawn at x = 2 covers columns 2 to 5, so column 6 shows the untouched ground.
    ASSERT_TRUE(list.Draw(&target.dc, 1, CPoint(2, 0), ILD_TRANSPARENT));
    EXPECT_EQ(RGB(255, 255, 255), target.dc.GetPixel(2, 0)); // the masked corner
    EXPECT_EQ(RGB(0, 200, 0), target.dc.GetPixel(3, 0));
    EXPECT_EQ(RGB(0, 200, 0), target.dc.GetPixel(5, 3));
    EXPECT_EQ(RGB(255, 255, 255), target.dc.GetPixel(6, 0));

    // With a background colour a normal draw is opaque.
    list.SetBkColor(RGB(1, 2, 3));
    ASSERT_TRUE(list.Draw(&target.dc, 2, CPoint(0, 0), ILD_NORMAL));
    EXPECT_EQ(RGB(1, 2, 3), target.dc.GetPixel(0, 0));
    EXPECT_EQ(RGB(0, 0, 200), target.dc.GetPixel(1, 1));
    // SetBkColor returns the colour it replaces.
    EXPECT_EQ(RGB(1, 2, 3), list.SetBkColor(CLR_NONE));
}

TEST(ImageList, BlendingMixesTheImageWithTheForegroundColour)
{
    CImageList list;
    MakeList(list);
    Surface target(4, 4, RGB(255, 255, 255));
    ASSERT_TRUE(list.DrawIndirect(&target.dc, 0, CPoint(0, 0), CSize(4, 4), CPoint(0, 0), ILD_BLEND50, SRCCOPY,
                                  CLR_NONE, RGB(0, 0, 100)));
    // Half of (200, 0, 0) and half of (0, 0, 100) add up to (100, 0, 50).
    EXPECT_EQ(RGB(100, 0, 50), target.dc.GetPixel(2, 2));
    EXPECT_EQ(RGB(255, 255, 255), target.dc.GetPixel(0, 0)); // transparent stays untouched

    // Part of an image: origin and size cut it.
    Surface part(4, 4, RGB(255, 255, 255));
    // Takes the 2 x 2 pixels at (2, 2) of the green image and puts them at the target's corner, so
    // (1, 1) is green and (2, 2) stays white.
    ASSERT_TRUE(list.DrawIndirect(&part.dc, 1, CPoint(0, 0), CSize(2, 2), CPoint(2, 2)));
    EXPECT_EQ(RGB(0, 200, 0), part.dc.GetPixel(1, 1));
    EXPECT_EQ(RGB(255, 255, 255), part.dc.GetPixel(2, 2));
}

TEST(ImageList, ReplaceRemoveAndIcons)
{
    CImageList list;
    MakeList(list);
    // The images behind a removed one move up: green becomes 0 and blue becomes 1.
    ASSERT_TRUE(list.Remove(0));
    EXPECT_EQ(2, list.GetImageCount());
    HICON icon = list.ExtractIcon(1); // the blue one
    ASSERT_NE(nullptr, icon);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    EXPECT_EQ(2u, info.xHotspot); // half the width: callers size icons by the hot spot
    // GetIconInfo hands out bitmaps that the caller has to delete; the icon does not need them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    // Overwrites green with the blue icon and returns the index. The white corner below shows that
    // the icon carried its mask along.
    EXPECT_EQ(0, list.Replace(0, icon));
    Surface target(4, 4, RGB(255, 255, 255));
    list.Draw(&target.dc, 0, CPoint(0, 0), ILD_TRANSPARENT);
    EXPECT_EQ(RGB(0, 0, 200), target.dc.GetPixel(2, 2));
    EXPECT_EQ(RGB(255, 255, 255), target.dc.GetPixel(0, 0));
    EXPECT_EQ(2, list.Add(icon));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(list.Remove(7));
    // An index of -1 removes all images, while 7, past the end, is refused.
    EXPECT_TRUE(list.Remove(-1));
    EXPECT_EQ(0, list.GetImageCount());
    EXPECT_FALSE(list.Draw(&target.dc, 0, CPoint(0, 0), ILD_NORMAL));
}

TEST(ImageList, AFillLeftForFirstUseRunsOnceWhenTheImagesAreFirstNeeded)
{
    // Each first use, after which the list must hold the strip's three images.
    const struct
    {
        const char* what;
        // Returns true if the list behaved as if the three images had been there from the start.
        bool (*use)(CImageList&);
    } firstUses[] = {
        {"counted", [](CImageList& list) { return list.GetImageCount() == 3; }},
        {"drawn",
         [](CImageList& list) {
             Surface target(4, 4, RGB(255, 255, 255));
             return list.Draw(&target.dc, 2, CPoint(0, 0), ILD_TRANSPARENT) &&
                    target.dc.GetPixel(2, 2) == RGB(0, 0, 200);
         }},
        {"changed", [](CImageList& list) { return list.Remove(0) && list.GetImageCount() == 2; }},
    };
    for (const auto& firstUse : firstUses) {
        SCOPED_TRACE(firstUse.what);
        CImageList list;
        ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 4));
        int nFills = 0;
        // The fill adds to the very list whose first use set it off, so the Add inside must not
        // start it again. It captures list by reference and has to run while that list exists.
        AfxImageListFillOnFirstUse(list.GetSafeHandle(), [&list, &nFills] {
            ++nFills;
            CBitmap strip;
            MakeStrip(strip);
            list.Add(&strip, kMagenta);
        });
        int cx = 0, cy = 0;
        ASSERT_TRUE(ImageList_GetIconSize(list.GetSafeHandle(), &cx, &cy));
        EXPECT_EQ(4, cx);
        EXPECT_EQ(0, nFills) << "the size is known without the images";
        EXPECT_TRUE(firstUse.use(list));
        EXPECT_EQ(1, nFills);
        list.GetImageCount();
        EXPECT_EQ(1, nFills);
    }

    // Declared outside the block so that it can still be read after the list is gone.
    int nFills = 0;
    {
        CImageList list;
        ASSERT_TRUE(list.Create(4, 4, ILC_COLOR24, 0, 4));
        AfxImageListFillOnFirstUse(list.GetSafeHandle(), [&nFills] { ++nFills; });
    }
    EXPECT_EQ(0, nFills) << "a list destroyed unused drops its fill";
}

TEST(Cursors, StandardCursorsAndIconsLoadAndAreShared)
{
    HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    ASSERT_NE(nullptr, arrow);
    EXPECT_EQ(arrow, LoadCursor(nullptr, IDC_ARROW));
    EXPECT_NE(arrow, LoadCursor(nullptr, IDC_HAND));
    // No standard cursor has this id, so the result is null and not the arrow.
    EXPECT_EQ(nullptr, LoadCursor(nullptr, MAKEINTRESOURCE(1)));
    HICON info = LoadIcon(nullptr, IDI_INFORMATION);
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(DestroyIcon(info)); // shared: it stays loaded
    // Asks for the icon again after DestroyIcon, to show that it can still be loaded and
    // described.
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(LoadIcon(nullptr, IDI_INFORMATION), &ii));
    EXPECT_EQ(static_cast<DWORD>(GetSystemMetrics(SM_CXICON) / 2), ii.xHotspot);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);

    // SetCursor returns the cursor it replaces, which lets the second call both put the old one
    // back and confirm the arrow.
    HCURSOR previous = SetCursor(arrow);
    EXPECT_EQ(arrow, SetCursor(previous));
    {
        // Runs the constructor and destructor as a pair; there is no result to check.
        CWaitCursor wait;
    }
}

} // namespace
