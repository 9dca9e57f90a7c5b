/*
 * Checks how an image window sizes, places, crops and tiles a bitmap. The fixture shows a blue
 * bitmap of 200 by 100 with one red corner pixel in a window of 400 by 400. Most tests change a
 * setting and read the destination rectangle; the others read pixels back, where the red corner
 * tells where a copy of the picture begins. The last test covers taking over a static control and
 * who owns the bitmap afterwards.
 */
#include "controls/WndImage.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr UINT kImageId = 1600;

// A bitmap of cx x cy pixels of one colour, its top-left pixel another.
HBITMAP MakeBitmap(int cx, int cy, COLORREF cr, COLORREF crCorner)
{
    CBitmap bitmap;
    bitmap.CreateBitmap(cx, cy, 1, 32, nullptr);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, cx, cy, cr);
    dc.SetPixel(0, 0, crCorner);
    dc.SelectObject(pOld);
    // Detached so that the destructor of the local object does not delete it; the caller now has
    // to.
    return static_cast<HBITMAP>(bitmap.Detach());
}

// Forces a repaint, then copies the client area into a 32-bit bitmap and reads the pixels from
// there. The points are client coordinates and must lie inside the window, since GetPixel has no
// colour for those outside.
std::vector<COLORREF> Shown(CWnd& wnd, const std::vector<CPoint>& points)
{
    wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    CRect rc;
    wnd.GetClientRect(&rc);
    CClientDC screen(&wnd);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateBitmap(rc.Width(), rc.Height(), 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &screen, 0, 0, SRCCOPY);
    std::vector<COLORREF> colours;
    for (const CPoint& pt : points)
        colours.push_back(dc.GetPixel(pt.x, pt.y));
    dc.SelectObject(pOld);
    return colours;
}

class ImageWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        ASSERT_TRUE(parent.Make(20, 20, 440, 440));
        ASSERT_TRUE(image.Create(CRect(0, 0, 400, 400), &parent, kImageId));
        hBitmap = MakeBitmap(200, 100, RGB(0, 0, 255), RGB(255, 0, 0));
        image.SetImage(hBitmap);
    }
    void TearDown() override
    {
        // The window goes before the bitmap it shows is deleted.
        image.DestroyWindow();
        ::DeleteObject(hBitmap);
    }

    CFieldsParent parent;
    CWndImage image;
    HBITMAP hBitmap = nullptr;
};

TEST_F(ImageWindow, EachModeSizesThePicture)
{
    struct Case
    {
        int mode;
        CRect dest;
        // Only the fitting modes change the factor; the others leave the last one standing. The
        // order of the rows therefore matters: the tile row and the two out-of-range rows expect
        // the 4.0 set by bltFitSm.
        double factor;
    };
    // The window is 400 / 200 = 2 times as wide and 400 / 100 = 4 times as high as the bitmap.
    // bltFitXY takes the smaller factor, so all of the picture fits; bltFitSm takes the larger, so
    // the window is filled and 800 pixels of width run past it.
    const Case cases[] = {
        {CWndImage::bltNormal, CRect(0, 0, 200, 100), 1.0},
        {CWndImage::bltStretch, CRect(0, 0, 400, 400), 1.0},
        {CWndImage::bltFitX, CRect(0, 0, 400, 200), 2.0},
        {CWndImage::bltFitY, CRect(0, 0, 800, 400), 4.0},
        {CWndImage::bltFitXY, CRect(0, 0, 400, 200), 2.0},
        {CWndImage::bltFitSm, CRect(0, 0, 800, 400), 4.0},
        {CWndImage::bltTile, CRect(0, 0, 400, 400), 4.0},
        {0, CRect(0, 0, 200, 100), 4.0}, // out of range: own size
        {9, CRect(0, 0, 200, 100), 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        image.SetMode(c.mode);
        EXPECT_EQ(image.GetDestRect(), c.dest);
        EXPECT_DOUBLE_EQ(image.GetScaleX(), c.factor);
    }
    // Setting a scale also switches the mode: 200 * 0.5 = 100 wide and 100 * 1.5 = 150 high.
    image.SetScale(0.5, 1.5);
    EXPECT_EQ(image.GetMode(), CWndImage::bltScale);
    EXPECT_EQ(image.GetDestRect(), CRect(0, 0, 100, 150));
}

TEST_F(ImageWindow, AlignmentPlacesThePictureAndIsKeptAsAnOffset)
{
    image.SetMode(CWndImage::bltFitXY);
    image.SetAlignment(0, CWndImage::bltCenter);
    // Fitted, the picture is 400 by 200, which leaves 200 pixels of height and puts 100 of them
    // above it.
    EXPECT_EQ(image.GetDestRect(), CRect(0, 100, 400, 300));
    image.SetAlignment(5, 9); // neither is an alignment: nothing changes
    EXPECT_EQ(image.GetDestRect(), CRect(0, 100, 400, 300));
    image.SetAlignment(CWndImage::bltCustom, CWndImage::bltCustom);
    EXPECT_EQ(image.GetDestRect(), CRect(0, 100, 400, 300)) << "the offsets stay where the picture was";
    image.SetMode(CWndImage::bltNormal);
    image.SetAlignment(CWndImage::bltRight, CWndImage::bltBottom);
    EXPECT_EQ(image.GetDestRect(), CRect(200, 300, 400, 400));
    // An explicit offset replaces the right and bottom alignment set just before.
    image.SetOffset(7, 8);
    EXPECT_EQ(image.GetDestRect(), CRect(7, 8, 207, 108));
}

TEST_F(ImageWindow, OnlyThePartOfTheSourceInsideTheBitmapIsShown)
{
    image.SetSourceRect(CRect(150, 50, 300, 300));
    // The rectangle is cut to the bitmap's 200 by 100, leaving 50 by 50, and that also becomes the
    // size shown.
    EXPECT_EQ(image.GetSourceRect(), CRect(150, 50, 200, 100));
    EXPECT_EQ(image.GetDestRect(), CRect(0, 0, 50, 50));

    image.SetBackgroundBrush(static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    // Wholly outside the bitmap, so nothing of the picture remains and only the background brush
    // is seen.
    image.SetSourceRect(CRect(300, 300, 400, 400));
    EXPECT_TRUE(image.GetDestRect().IsRectEmpty());
    EXPECT_EQ(Shown(image, {CPoint(0, 0), CPoint(100, 50), CPoint(399, 399)}),
              (std::vector<COLORREF>{RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)}));
    image.ResetSourceRect();
    EXPECT_EQ(Shown(image, {CPoint(0, 0), CPoint(100, 50), CPoint(300, 300)}),
              (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 0, 0)}));
}

TEST_F(ImageWindow, TilesStartAtTheOffsets)
{
    image.SetMode(CWndImage::bltTile);
    image.SetOffset(-10, -10);
    // Tiles begin at -10 + 200 = 190 and 390 across and at 90, 190 and 290 down, so a red corner
    // falls on three of the points. The window's own corner shows pixel (10, 10) of a tile, which
    // is blue.
    EXPECT_EQ(Shown(image, {CPoint(190, 90), CPoint(0, 0), CPoint(390, 90), CPoint(190, 290)}),
              (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 0, 0), RGB(255, 0, 0)}));
}

TEST_F(ImageWindow, AWindowWithoutHeightShowsNothing)
{
    image.MoveWindow(0, 0, 400, 0);
    EXPECT_TRUE(image.GetDestRect().IsRectEmpty());
}

TEST_F(ImageWindow, TakesAStaticsPlaceAndKeepsWhatItHandsBack)
{
    CStatic picture;
    ASSERT_TRUE(picture.Create(_T(""), WS_CHILD | WS_VISIBLE | SS_BITMAP, CRect(10, 20, 110, 70), &parent, 1601));
    picture.SetBitmap(MakeBitmap(50, 50, RGB(0, 255, 0), RGB(0, 255, 0)));
    CWndImage replaced;
    ASSERT_TRUE(replaced.CreateFromStatic(&picture));
    EXPECT_EQ(parent.GetDlgItem(1601), &replaced);
    EXPECT_EQ(replaced.GetMode(), CWndImage::bltFitXY);
    // The static is 100 by 50 and the bitmap 50 by 50, so the smaller factor is 50 / 50 = 1 and
    // the picture keeps its size.
    EXPECT_EQ(replaced.GetDestRect(), CRect(0, 0, 50, 50));

    // Asking with TRUE passes the bitmap to the caller, who deletes it at the end.
    const HBITMAP hTaken = replaced.GetImage(TRUE);
    ASSERT_NE(hTaken, nullptr);
    replaced.DestroyWindow();
    BITMAP bm{};
    // GetObject returns 0 for a handle that has been deleted.
    EXPECT_NE(::GetObject(hTaken, sizeof(bm), &bm), 0) << "a bitmap handed back is not deleted";
    ::DeleteObject(hTaken);

    CWndImage none;
    EXPECT_FALSE(none.CreateFromStatic(nullptr));
}

} // namespace
