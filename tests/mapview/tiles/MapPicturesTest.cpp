// The pictures of the map view: nine tile placeholders and the logo of printed pages.
#include "mapview/MapPictures.h"
#include "gdiplus/Gdiplus.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

Gdiplus::Color PixelOf(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return c;
}

// Alpha is ignored and the level must match exactly, so a grey one step off does not count.
bool Grey(const Gdiplus::Color& c, int nLevel)
{
    return c.GetR() == nLevel && c.GetG() == nLevel && c.GetB() == nLevel;
}

TEST(MapPictures, AViewHoldsNinePlaceholdersThatShowWhatTheyStandFor)
{
    const CMapView view;
    // In the view's order; the corner shows the background, the middle the sign.
    const struct
    {
        UINT nResource;
        int nBackground;
        bool bMark;
    } pictures[] = {{IDB_TILE_WAITING, 236, false}, {IDB_TILE_DOWNLOADING, 232, true}, {IDB_TILE_ON_DISK, 232, true},
                    {IDB_TILE_FAILED, 200, true},   {IDB_TILE_NOT_HERE, 200, true},    {IDB_TILE_ZOOM_IN, 200, true},
                    {IDB_TILE_ZOOM_OUT, 200, true}, {IDB_TILE_NO_DATA, 200, true},     {IDB_TILE_TIMED_OUT, 200, true}};
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(pictures[i].nResource);
        Gdiplus::Bitmap* pImage = view.GetTileImage(i);
        // An assertion rather than an expectation, because the next lines dereference the pointer.
        ASSERT_NE(pImage, nullptr);
        EXPECT_EQ(pImage->GetWidth(), 256u);
        EXPECT_EQ(pImage->GetHeight(), 256u);
        EXPECT_TRUE(Grey(PixelOf(*pImage, 2, 2), pictures[i].nBackground));
        int nWhite = 0, nYellow = 0;
        // Every second row and column gives 128 x 128 = 16384 samples, so the threshold of 100
        // below is well under one percent of the picture.
        for (int y = 0; y < 256; y += 2)
            for (int x = 0; x < 256; x += 2) {
                const Gdiplus::Color c = PixelOf(*pImage, x, y);
                nWhite += Grey(c, 255);
                // White has blue 255 and fails the second condition, so no sample is counted both
                // as white and as yellow.
                nYellow += c.GetR() == 255 && c.GetB() < 200;
            }
        // Checked in both directions: the waiting picture, with bMark false, must stay at 100
        // samples or fewer.
        EXPECT_EQ(nWhite + nYellow > 100, pictures[i].bMark);
        EXPECT_EQ(nYellow > 100, pictures[i].nResource == IDB_TILE_ON_DISK);
    }
    // The texts differ, so "Zoom in" and "Zoom out" cannot be mixed up.
    int nDifferent = 0;
    // Indices 5 and 6 are the zoom-in and zoom-out rows of the table above. All 65536 pixels are
    // compared, alpha included.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            nDifferent +=
                PixelOf(*view.GetTileImage(5), x, y).GetValue() != PixelOf(*view.GetTileImage(6), x, y).GetValue();
    EXPECT_GT(nDifferent, 100);
}

TEST(MapPictures, TheLogoIsTransparentAroundItsDrawing)
{
    const CMapView view; // registers the pictures
    // FromResource returns a new bitmap that the caller owns.
    std::unique_ptr<Gdiplus::Bitmap> pLogo(Gdiplus::Bitmap::FromResource(nullptr, MAKEINTRESOURCEW(IDB_PRINT_LOGO)));
    ASSERT_NE(pLogo, nullptr);
    EXPECT_EQ(pLogo->GetWidth(), 451u);
    EXPECT_EQ(pLogo->GetHeight(), 180u);
    EXPECT_EQ(pLogo->GetPixelFormat(), Gdiplus::PixelFormat32bppARGB);
    EXPECT_EQ(PixelOf(*pLogo, 0, 0).GetA(), 0);
    // The last pixel of a 451 x 180 picture, the corner opposite to (0, 0).
    EXPECT_EQ(PixelOf(*pLogo, 450, 179).GetA(), 0);
    // The pin's head.
    EXPECT_EQ(PixelOf(*pLogo, 70, 30).GetA(), 255);

    // As a printed page copies it, premultiplied, and draws it over white paper.
    std::unique_ptr<Gdiplus::Bitmap> pCopy(pLogo->Clone(0, 0, 451, 180, Gdiplus::PixelFormat32bppPARGB));
    ASSERT_NE(pCopy, nullptr);
    Gdiplus::Bitmap paper(451, 180, Gdiplus::PixelFormat32bppARGB);
    {
        // The inner scope destroys the Graphics before the pixels of the paper are read, so the
        // drawing is finished by then.
        Gdiplus::Graphics graphics(&paper);
        graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
        graphics.DrawImage(pCopy.get(), Gdiplus::RectF(0, 0, 451, 180));
    }
    EXPECT_EQ(PixelOf(paper, 0, 0).GetValue(), 0xFFFFFFFFu);
    // At alpha 255 premultiplying changes no channel and the paper does not show through; at 451 x
    // 180 the copy is not scaled either, so the colour must come back exactly.
    EXPECT_EQ(PixelOf(paper, 70, 30).GetValue(), PixelOf(*pLogo, 70, 30).GetValue());
}

} // namespace
