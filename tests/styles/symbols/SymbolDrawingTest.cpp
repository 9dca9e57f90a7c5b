// The symbol pictures: the strips cut into cells in their three looks, the image lists, and
// drawing at each scale, with shadows and at fractional positions.

#include "SymbolTestSupport.h"

#include "styles/SymbolStrips.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The background colour of the strips. Pixels of exactly this value become transparent when the
// strips are cut.
constexpr ARGB kMagenta = 0xFFFF00FF;

// The status check is made here, so reading outside a bitmap fails the test instead of passing on
// a colour that means nothing.
ARGB PixelOf(const Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color color;
    EXPECT_EQ(Gdiplus::Ok, bitmap.GetPixel(x, y, &color));
    return color.GetValue();
}

// A null module means the resources of the running program. The caller owns the bitmap and must
// check it for null before use.
std::unique_ptr<Bitmap> LoadStrip(UINT nID)
{
    return std::unique_ptr<Bitmap>(Bitmap::FromResource(nullptr, MAKEINTRESOURCE(nID)));
}

class SymbolDrawingTest : public SymbolRegistryFixture
{
protected:
    // A transparent canvas and a surface on it.
    struct Canvas
    {
        // A new bitmap is fully transparent, so a pixel that nothing was drawn on reads as 0. The
        // graphics object needs the bitmap built first.
        explicit Canvas(int nSide) : bitmap(nSide, nSide, Gdiplus::PixelFormat32bppARGB), graphics(&bitmap) {}
        Bitmap bitmap;
        Gdiplus::Graphics graphics;
    };

    // nCell is a position in the strip, not a row of the symbol table; GetImageIndex turns a row
    // into a cell. Neither index is checked here.
    const Bitmap& Cell(int nLook, int32_t nCell) const { return *registry.GetSymbolCells().cells[nLook][nCell]; }
};

TEST_F(SymbolDrawingTest, EveryStripIsCutIntoCellsOfItsWidth)
{
    const struct
    {
        UINT id;
        const SymbolStripCells* cells;
        size_t count;
    } cases[] = {{IDB_GPS_SYMBOLS, &registry.GetSymbolCells(), 600}};
    for (const auto& c : cases) {
        for (int nLook = 0; nLook < SymbolStripCells::LookCount; ++nLook) {
            // The sizes are asserted before cell 0 is read, so an empty list stops the test
            // instead of being indexed.
            ASSERT_EQ(c.count, c.cells->cells[nLook].size());
            ASSERT_EQ(c.count, c.cells->cachedCells[nLook].size());
            EXPECT_EQ(16u, c.cells->cells[nLook][0]->GetWidth());
            EXPECT_EQ(16u, c.cells->cells[nLook][0]->GetHeight());
        }
    }
    ASSERT_NE(nullptr, registry.GetSymbolStripImage());
    // 600 cells of 16 pixels make 9600.
    EXPECT_EQ(9600u, registry.GetSymbolStripImage()->GetWidth());
    EXPECT_EQ(600, registry.GetImageList()->GetImageCount());
    for (UINT nID : {IDB_PHOTO_ICONS, IDB_GEOCACHE_ICONS}) {
        auto pStrip = LoadStrip(nID);
        ASSERT_NE(nullptr, pStrip) << nID;
        // 152 pixels hold nine whole cells, 0 to 8, and half of a tenth.
        EXPECT_EQ(152u, pStrip->GetWidth());
        EXPECT_EQ(16u, pStrip->GetHeight());
    }
}

TEST_F(SymbolDrawingTest, TheLooksFollowTheRecolouringRulesOnEveryPixel)
{
    // The strip is loaded afresh as the source, so the cut cells are compared with the original
    // pixels and not with each other.
    auto pStrip = LoadStrip(IDB_GPS_SYMBOLS);
    ASSERT_NE(nullptr, pStrip);
    int nWhite = 0;
    int nArt = 0;
    for (int32_t nCell = 0; nCell < 600; ++nCell) {
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const ARGB source = PixelOf(*pStrip, nCell * 16 + x, y);
                const bool bBackground = source == kMagenta;
                const bool bWhite = source == 0xFFFFFFFF;
                // A bool adds 0 or 1, so these count the white pixels and those that aren't
                // background.
                nWhite += bWhite;
                nArt += !bBackground;
                const ARGB normal = PixelOf(Cell(SymbolStripCells::Normal, nCell), x, y);
                const ARGB highlighted = PixelOf(Cell(SymbolStripCells::Highlighted, nCell), x, y);
                const ARGB shadow = PixelOf(Cell(SymbolStripCells::Shadow, nCell), x, y);
                // Background is transparent in all three looks. Otherwise the normal look keeps
                // the source, the highlighted one turns pure white to yellow and keeps other
                // colours, and the shadow is black at alpha 0x55, one third.
                if (normal != (bBackground ? 0 : source) ||
                    highlighted != (bBackground ? 0
                                    : bWhite    ? 0xFFFFFF00
                                                : source) ||
                    shadow != (bBackground ? 0 : 0x55000000)) {
                    ADD_FAILURE() << "cell " << nCell << " at " << x << "," << y << std::hex << ": source " << source
                                  << " normal " << normal << " highlighted " << highlighted << " shadow " << shadow;
                    // Stops at the first mismatch: a wrong rule could otherwise report up to 600 x
                    // 256 failures.
                    return;
                }
            }
        }
    }
    // The strip has art, and white parts for the highlight to show.
    EXPECT_GT(nArt, 403 * 40);
    // More than 806 white pixels. Without any, the highlight rule would hold without ever having
    // been tried.
    EXPECT_GT(nWhite, 403 * 2);
}

TEST_F(SymbolDrawingTest, TheBoxGrowsInStepsOfTheDisplayScale)
{
    // The factor rises just past each half, so 1.5 still gives 16 and 1.6 gives 32. It is never
    // below 1, even at 0.5, and stops at 4, so scale 8 gives 64.
    const struct
    {
        double scale;
        float side;
    } cases[] = {{0.5, 16}, {1.0, 16}, {1.5, 16}, {1.6, 32}, {2.5, 32}, {2.6, 48}, {3.5, 48}, {3.6, 64}, {8.0, 64}};
    Canvas canvas(8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        Gdiplus::RectF rc;
        // The last argument asks for measuring alone, and this inner form then returns false. The
        // box is still filled in, centred on the point: at scale 1.6 the side is 32, so X is 100 -
        // 16 = 84 and Y is 50 - 16 = 34.
        EXPECT_FALSE(registry.DrawBitmapInternal(&canvas.graphics, Gdiplus::PointF(100, 50), false, rc, false, 0, true,
                                                 c.scale, 1, 0, registry.GetSymbolCells(), true));
        EXPECT_FLOAT_EQ(100 - c.side / 2, rc.X);
        EXPECT_FLOAT_EQ(50 - c.side / 2, rc.Y);
        EXPECT_FLOAT_EQ(c.side, rc.Width);
        EXPECT_FLOAT_EQ(c.side, rc.Height);
        // The public forms say drawn even when they only measure.
        EXPECT_TRUE(registry.DrawSymbolBitmap(&canvas.graphics, Gdiplus::PointF(100, 50), 0, false, rc, false, 0, true,
                                              c.scale, 0, true));
        EXPECT_FLOAT_EQ(c.side, rc.Width);
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(0u, PixelOf(canvas.bitmap, x, y));
}

TEST_F(SymbolDrawingTest, AtScaleOneTheCellLandsOnTheTruncatedCorner)
{
    const int32_t nIndex = 0; // Airport
    // Table rows and strip cells are numbered separately, so the row has to be translated before
    // the cell can be compared.
    const int32_t nCell = registry.GetImageIndex(nIndex);
    for (bool bHighlighted : {false, true}) {
        Canvas canvas(40);
        Gdiplus::RectF rc;
        // Half a cell off the point gives the corner (12.7, 12.9). The box keeps the fraction, but
        // the pixels start at 12, not at the rounded 13.
        EXPECT_TRUE(registry.DrawSymbolBitmap(&canvas.graphics, Gdiplus::PointF(20.7f, 20.9f), nIndex, bHighlighted, rc,
                                              false, 0, true, 1.0, 0, false));
        EXPECT_FLOAT_EQ(12.7f, rc.X);
        const Bitmap& cell = Cell(bHighlighted ? SymbolStripCells::Highlighted : SymbolStripCells::Normal, nCell);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(PixelOf(cell, x, y), PixelOf(canvas.bitmap, 12 + x, 12 + y)) << x << "," << y;
        // The cell covers columns 12 to 27. The columns on either side must stay empty, which
        // shows that the fraction didn't smear the picture.
        EXPECT_EQ(0u, PixelOf(canvas.bitmap, 11, 20));
        EXPECT_EQ(0u, PixelOf(canvas.bitmap, 28, 20));
    }
}

TEST_F(SymbolDrawingTest, ARotatedSymbolTurnsAboutItsCentre)
{
    const Bitmap& cell = Cell(SymbolStripCells::Normal, registry.GetImageIndex(0));
    Canvas canvas(40);
    Gdiplus::RectF rc;
    registry.DrawSymbolBitmap(&canvas.graphics, Gdiplus::PointF(20, 20), 0, false, rc, false, 0, true, 1.0, 180, false);
    // Half a turn takes pixel (x, y) to (15 - x, 15 - y). The colours must match exactly, so the
    // turn may not blend or shift anything.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(PixelOf(cell, 15 - x, 15 - y), PixelOf(canvas.bitmap, 12 + x, 12 + y)) << x << "," << y;
}

TEST_F(SymbolDrawingTest, ShadowsAreAtMostTwoCopiesDownAndRight)
{
    const int32_t nCell = registry.GetImageIndex(0);
    // The normal look serves as the mask because it is transparent in the same places as the
    // shadow look.
    const Bitmap& mask = Cell(SymbolStripCells::Normal, nCell);
    // The symbol's own corner is 18 - 8 = 10, so copy n starts at 10 + n in both directions. The
    // bounds are tested before the pixel is read, since most of the canvas lies outside the cell.
    auto covered = [&](int x, int y, int n) {
        const int cx = x - 10 - n;
        const int cy = y - 10 - n;
        return cx >= 0 && cy >= 0 && cx < 16 && cy < 16 && PixelOf(mask, cx, cy) != 0;
    };
    // A request for five copies is cut to two, with and without forced scaling.
    const struct
    {
        uint16_t asked;
        int drawn;
        bool forceScaled;
    } cases[] = {{0, 0, false}, {1, 1, false}, {2, 2, false}, {5, 2, false}, {5, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Canvas canvas(40);
        Gdiplus::RectF rc;
        // The false after the shadow count leaves out the symbol itself, so whatever is on the
        // canvas is shadow.
        registry.DrawSymbolBitmap(&canvas.graphics, Gdiplus::PointF(18, 18), 0, false, rc, c.forceScaled, c.asked,
                                  false, 1.0, 0, false);
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 40; ++x) {
                int nCopies = 0;
                for (int n = 1; n <= c.drawn; ++n)
                    nCopies += covered(x, y, n);
                const int nAlpha = PixelOf(canvas.bitmap, x, y) >> 24;
                // One copy has alpha 0x55 = 85. A second over it gives 85 + 85 x (255 - 85) / 255,
                // about 142. The tolerance of 2 allows for rounding in the blending.
                const int nExpected = nCopies == 0 ? 0 : nCopies == 1 ? 85 : 142;
                ASSERT_NEAR(nExpected, nAlpha, 2) << x << "," << y;
                if (nAlpha) {
                    ASSERT_EQ(0u, PixelOf(canvas.bitmap, x, y) & 0xFFFFFF) << "shadows are black";
                }
            }
        }
    }
}

TEST_F(SymbolDrawingTest, AboveScaleOnePointFiveTheSymbolIsDrawnTwiceAsLarge)
{
    Canvas canvas(64);
    Gdiplus::RectF rc;
    // Scale 1.6 gives factor 2, so the box is 32 wide and covers pixels 16 to 47 of the 64.
    registry.DrawSymbolBitmap(&canvas.graphics, Gdiplus::PointF(32, 32), 0, false, rc, false, 0, true, 1.6, 0, false);
    const Bitmap& cell = Cell(SymbolStripCells::Normal, registry.GetImageIndex(0));
    // Each cell pixel becomes a 2 x 2 block, opaque where the picture is opaque all round
    // (the scaling blends the edges).
    auto opaque = [&](int x, int y) { return x < 0 || y < 0 || x > 15 || y > 15 || PixelOf(cell, x, y) >> 24 == 0xFF; };
    int nSolid = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            if (!opaque(x, y))
                continue;
            // Whatever its neighbours are, an opaque cell pixel must leave some trace in the first
            // pixel of its block.
            ASSERT_NE(0u, PixelOf(canvas.bitmap, 16 + 2 * x, 16 + 2 * y) >> 24) << x << "," << y;
            // Full opacity is demanded only where all eight neighbours are opaque too. Positions
            // outside the cell count as opaque.
            if (opaque(x - 1, y - 1) && opaque(x, y - 1) && opaque(x + 1, y - 1) && opaque(x - 1, y) &&
                opaque(x + 1, y) && opaque(x - 1, y + 1) && opaque(x, y + 1) && opaque(x + 1, y + 1)) {
                ++nSolid;
                // d runs over the block's four pixels: (0, 0), (1, 0), (0, 1) and (1, 1).
                for (int d = 0; d < 4; ++d)
                    ASSERT_EQ(0xFFu, PixelOf(canvas.bitmap, 16 + 2 * x + d % 2, 16 + 2 * y + d / 2) >> 24)
                        << x << "," << y;
            }
        }
    }
    // Makes sure that the strict check above was reached, as a thin picture could have skipped it
    // throughout.
    EXPECT_GT(nSolid, 10);
    for (int i = 0; i < 64; ++i) {
        // 15 and 48 are the lines just outside the box, 0 and 63 the edges of the canvas. Each is
        // checked both as a row and as a column.
        for (int j : {0, 15, 48, 63}) {
            ASSERT_EQ(0u, PixelOf(canvas.bitmap, i, j) >> 24);
            ASSERT_EQ(0u, PixelOf(canvas.bitmap, j, i) >> 24);
        }
    }
}

TEST_F(SymbolDrawingTest, PhotoAndGeocacheIconsComeFromTheirOwnStrips)
{
    auto pPhotos = LoadStrip(IDB_PHOTO_ICONS);
    auto pGeocaches = LoadStrip(IDB_GEOCACHE_ICONS);
    ASSERT_TRUE(pPhotos && pGeocaches);
    const struct
    {
        bool photo;
        int32_t cell;
    } cases[] = {{true, 0}, {true, 2}, {false, 0}, {false, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cell);
        // The canvas is exactly one cell, and the point (8, 8) puts the cell's corner at (0, 0),
        // so canvas and cell coordinates agree.
        Canvas canvas(16);
        Gdiplus::RectF rc;
        if (c.photo)
            EXPECT_TRUE(registry.DrawPhoto(&canvas.graphics, Gdiplus::PointF(8, 8), c.cell, false, rc, false, 0, true,
                                           1.0, 0, false));
        else
            EXPECT_TRUE(registry.DrawGeocache(&canvas.graphics, Gdiplus::PointF(8, 8), c.cell, false, rc, false, 0,
                                              true, 1.0, 0, false));
        const Bitmap& strip = c.photo ? *pPhotos : *pGeocaches;
        int nArt = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const ARGB source = PixelOf(strip, c.cell * 16 + x, y);
                nArt += source != kMagenta;
                ASSERT_EQ(source == kMagenta ? 0 : source, PixelOf(canvas.bitmap, x, y)) << x << "," << y;
            }
        }
        // An empty cell would match an empty canvas, so the cell must have a fair amount of art in
        // it.
        EXPECT_GT(nArt, 40);
    }
    // A cell past the strip draws nothing and still counts as drawn.
    Canvas canvas(16);
    Gdiplus::RectF rc;
    // Cell 9 would start at pixel 144 of 152, which leaves half a cell, so it wasn't cut. The
    // index -1 is treated in the same way.
    EXPECT_TRUE(
        registry.DrawGeocache(&canvas.graphics, Gdiplus::PointF(8, 8), 9, false, rc, false, 0, true, 1.0, 0, false));
    EXPECT_TRUE(
        registry.DrawPhoto(&canvas.graphics, Gdiplus::PointF(8, 8), -1, false, rc, false, 0, true, 1.0, 0, false));
    EXPECT_EQ(0u, PixelOf(canvas.bitmap, 8, 8));
}

} // namespace
