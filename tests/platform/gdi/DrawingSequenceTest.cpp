// Drawing calls in a row on one context: what is read between them, what changes between
// them, and the pixels every kind of call leaves behind on monochrome bitmaps and after
// raster operations.
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// Returns one 32-bit word per pixel, 0xAARRGGBB, row after row from the top, so pixel (x, y) is at
// index y * width + x. The tests read monochrome bitmaps through it as well and expect whole words
// there too, not packed bits.
std::vector<std::uint32_t> Bits(CBitmap& bitmap)
{
    BITMAP bm{};
    bitmap.GetBitmap(&bm);
    std::vector<std::uint32_t> bits(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
    bitmap.GetBitmapBits(static_cast<DWORD>(bits.size() * 4), bits.data());
    return bits;
}

// A memory context over a bitmap; colour unless bitsPixel is 1.
class Surface
{
public:
    // The bitmap is made compatible with the screen and not with dc: a new memory context holds a
    // 1 x 1 monochrome bitmap, and a bitmap compatible with that would have no colour. The white
    // fill gives pixels that a test does not touch a known value.
    Surface(int cx, int cy, int bitsPixel = 32) : cx(cx), cy(cy)
    {
        CDC screen;
        EXPECT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
        EXPECT_TRUE(dc.CreateCompatibleDC(&screen));
        if (bitsPixel == 1)
            EXPECT_TRUE(bitmap.CreateBitmap(cx, cy, 1, 1, nullptr));
        else
            EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&screen, cx, cy));
        old = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, cx, cy, kWhite);
    }
    // Members are destroyed in reverse order, so bitmap goes before dc. Putting the old bitmap
    // back first means it is no longer selected when its destructor deletes it.
    ~Surface() { dc.SelectObject(old); }

    int cx;
    int cy;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

TEST(DrawingSequence, PixelsTakenFromTheBitmapStayAsTheyWereWhenTaken)
{
    Surface s(20, 10);
    s.dc.FillSolidRect(0, 0, 5, 5, kRed);
    const std::vector<std::uint32_t> first = Bits(s.bitmap);
    CBrush pattern;
    // The brush is made while the bitmap is still selected and holds the red corner; the blue fill
    // that follows must reach neither the brush nor the words in first.
    ASSERT_TRUE(pattern.CreatePatternBrush(&s.bitmap));
    s.dc.FillSolidRect(0, 0, 20, 10, kBlue);
    // The words hold red in the high colour byte, while a COLORREF holds it in the low one, so
    // kRed reads as 0xFFFF0000 here. Index 10 is pixel (10, 0), outside the 5 x 5 red square.
    EXPECT_EQ(0xFFFF0000u, first[0]);
    EXPECT_EQ(0xFFFFFFFFu, first[10]);
    EXPECT_EQ(0xFF0000FFu, Bits(s.bitmap)[0]);

    // The pattern was taken before the blue fill.
    Surface t(20, 10);
    // The 20 x 10 pattern covers this rectangle exactly once, so pixel (1, 1) comes from the red
    // corner and (10, 1) from the white rest.
    t.dc.FillRect(CRect(0, 0, 20, 10), &pattern);
    EXPECT_EQ(kRed, t.dc.GetPixel(1, 1));
    EXPECT_EQ(kWhite, t.dc.GetPixel(10, 1));
}

TEST(DrawingSequence, EachBitmapKeepsWhatWasDrawnWhileItWasSelected)
{
    Surface s(10, 10);
    CDC screen;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    CBitmap second;
    ASSERT_TRUE(second.CreateCompatibleBitmap(&screen, 10, 10));

    s.dc.FillSolidRect(0, 0, 10, 10, kRed);
    s.dc.SelectObject(&second);
    s.dc.FillSolidRect(0, 0, 10, 10, kBlue);
    s.dc.SelectObject(&s.bitmap);
    s.dc.FillSolidRect(0, 0, 2, 2, kGreen);

    EXPECT_EQ(kGreen, s.dc.GetPixel(1, 1));
    EXPECT_EQ(kRed, s.dc.GetPixel(5, 5));
    // Index 55 is pixel (5, 5) in a bitmap 10 wide. The green 2 x 2 fill went to the first bitmap,
    // so this one is still blue.
    EXPECT_EQ(0xFF0000FFu, Bits(second)[55]);

    // A context saved with one bitmap and restored to it after drawing into another.
    const int saved = s.dc.SaveDC();
    s.dc.SelectObject(&second);
    s.dc.FillSolidRect(0, 0, 10, 10, kGreen);
    // RestoreDC has to select the first bitmap again by itself; without that the blue square below
    // would land in second and pixel (5, 5) would read green.
    ASSERT_TRUE(s.dc.RestoreDC(saved));
    s.dc.FillSolidRect(8, 8, 2, 2, kBlue);
    EXPECT_EQ(kRed, s.dc.GetPixel(5, 5));
    EXPECT_EQ(kBlue, s.dc.GetPixel(9, 9));
    EXPECT_EQ(0xFF00A000u, Bits(second)[55]);
}

TEST(DrawingSequence, ABitmapDeletedWhileSelectedGoesWithItsContext)
{
    // Both objects are on the heap so that the bitmap can be destroyed first and the context last,
    // the reverse of the usual order.
    auto* pDC = new CDC;
    CDC screen;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    ASSERT_TRUE(pDC->CreateCompatibleDC(&screen));
    auto* pBitmap = new CBitmap;
    ASSERT_TRUE(pBitmap->CreateCompatibleBitmap(&screen, 8, 8));
    pDC->SelectObject(pBitmap);
    pDC->FillSolidRect(0, 0, 8, 8, kRed);
    delete pBitmap; // the handle waits for the context to let it go
    pDC->FillSolidRect(0, 0, 4, 4, kBlue);
    EXPECT_EQ(kBlue, pDC->GetPixel(1, 1));
    EXPECT_EQ(kRed, pDC->GetPixel(6, 6));
    delete pDC;
}

TEST(DrawingSequence, ChangesOfClipOriginAndModeCountFromTheNextCall)
{
    Surface s(20, 4);
    s.dc.FillSolidRect(0, 0, 20, 4, kRed);
    // The clip ends before x = 10, so the 20 wide blue fill changes columns 0 to 9 and leaves 10
    // to 19 red.
    s.dc.IntersectClipRect(0, 0, 10, 4);
    s.dc.FillSolidRect(0, 0, 20, 4, kBlue); // only the left half
    // A null region takes the clip away. With it still in place the green fill at 15 would be cut
    // off completely.
    s.dc.SelectClipRgn(nullptr);
    s.dc.SetViewportOrg(15, 0);
    s.dc.FillSolidRect(0, 0, 2, 4, kGreen); // at 15 and 16
    // Lines use logical coordinates too: with the origin still at 15, x = 18 would fall on device
    // column 33, outside the bitmap.
    s.dc.SetViewportOrg(0, 0);
    s.dc.SetROP2(R2_NOT);
    s.dc.MoveTo(18, 1);
    // LineTo leaves out its end point, so columns 18 and 19 change. Inverting red (255, 0, 0)
    // gives (0, 255, 255).
    s.dc.LineTo(20, 1); // red turns cyan
    s.dc.SetROP2(R2_COPYPEN);
    s.dc.MoveTo(18, 2);
    s.dc.LineTo(20, 2); // black

    // Row 1 from left to right: ten blue, five red, two green, one red that nothing touched again,
    // and two inverted pixels.
    const std::vector<COLORREF> expected = {kBlue,
                                            kBlue,
                                            kBlue,
                                            kBlue,
                                            kBlue,
                                            kBlue,
                                            kBlue,
                                            kBlue,
                                            kBlue,
                                            kBlue,
                                            kRed,
                                            kRed,
                                            kRed,
                                            kRed,
                                            kRed,
                                            kGreen,
                                            kGreen,
                                            kRed,
                                            RGB(0, 255, 255),
                                            RGB(0, 255, 255)};
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(expected[static_cast<size_t>(x)], s.dc.GetPixel(x, 1)) << "x = " << x;
    EXPECT_EQ(RGB(0, 0, 0), s.dc.GetPixel(19, 2));
    // Row 3 lies below both lines and keeps the first fill, which shows that the default pen is
    // one pixel wide.
    EXPECT_EQ(kRed, s.dc.GetPixel(19, 3));
}

// Calls that draw in many ways, each somewhere else on a 64 x 64 surface.
struct DrawingCase
{
    // Printed with a failure, since the cases run in a loop inside one test.
    const char* name;
    // May leave text colours and modes changed, because the tests give each case a new surface.
    // Pens, brushes and fonts are local to the case and have to be deselected before they go out
    // of scope.
    std::function<void(CDC&)> draw;
};

// The colours are greys between black and white, and edges, turned glyphs and halftones can bring
// in more tones. A monochrome target has to reduce them to its two values.
std::vector<DrawingCase> MixedDrawings()
{
    return {
        {"wide line",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 7, RGB(90, 90, 90));
             CPen* old = dc.SelectObject(&pen);
             dc.MoveTo(5, 5);
             dc.LineTo(30, 12);
             dc.SelectObject(old);
         }},
        {"wide polyline",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 5, RGB(40, 40, 40));
             CPen* old = dc.SelectObject(&pen);
             const POINT points[] = {{40, 4}, {60, 20}, {44, 30}};
             dc.Polyline(points, 3);
             dc.SelectObject(old);
         }},
        {"ellipse",
         [](CDC& dc) {
             CBrush brush(RGB(100, 100, 100));
             CBrush* old = dc.SelectObject(&brush);
             dc.Ellipse(2, 34, 26, 60);
             dc.SelectObject(old);
         }},
        {"hatched fill",
         [](CDC& dc) {
             CBrush brush(HS_DIAGCROSS, RGB(60, 60, 60));
             dc.FillRect(CRect(30, 34, 50, 50), &brush);
         }},
        {"turned text",
         [](CDC& dc) {
             LOGFONT lf{};
             lf.lfHeight = -14;
             // Escapement counts tenths of a degree, so 450 turns the line of text by 45 degrees
             // and it climbs to the right from its start near the bottom edge.
             lf.lfEscapement = 450;
             CFont font;
             font.CreateFontIndirect(&lf);
             CFont* old = dc.SelectObject(&font);
             dc.SetTextColor(RGB(70, 70, 70));
             dc.SetBkMode(TRANSPARENT);
             dc.TextOut(34, 62, _T("Wg"));
             dc.SelectObject(old);
         }},
        {"text in a box",
         [](CDC& dc) {
             CRect box(12, 14, 40, 30);
             dc.SetTextColor(RGB(80, 80, 80));
             dc.SetBkColor(RGB(160, 160, 160));
             // The background mode is still opaque, so the grey behind the glyphs is drawn as
             // well. DT_NOCLIP lets the text run past the 28 pixel wide box.
             dc.DrawText(_T("Ag Ag Ag"), -1, &box, DT_NOCLIP | DT_SINGLELINE);
         }},
        {"stretched picture",
         [](CDC& dc) {
             Surface picture(3, 3);
             picture.dc.FillSolidRect(0, 0, 3, 3, RGB(120, 120, 120));
             picture.dc.SetPixel(1, 1, RGB(10, 10, 10));
             dc.SetStretchBltMode(HALFTONE);
             dc.StretchBlt(50, 50, 12, 12, &picture.dc, 0, 0, 3, 3, SRCCOPY);
         }},
    };
}

// These operations combine whole pixel values, which puts the top byte at risk: an exclusive or of
// two opaque words gives 0xFF ^ 0xFF = 0x00 there. Cases that change the drawing mode set it back
// to R2_COPYPEN.
std::vector<DrawingCase> RasterOperations()
{
    return {
        {"inverting wide line",
         [](CDC& dc) {
             CPen pen(PS_SOLID, 6, RGB(0, 0, 0));
             CPen* old = dc.SelectObject(&pen);
             dc.SetROP2(R2_NOT);
             dc.MoveTo(4, 4);
             dc.LineTo(40, 20);
             dc.SetROP2(R2_COPYPEN);
             dc.SelectObject(old);
         }},
        {"xor ellipse",
         [](CDC& dc) {
             CBrush brush(RGB(255, 255, 0));
             CBrush* old = dc.SelectObject(&brush);
             dc.SetROP2(R2_XORPEN);
             // The ellipse crosses row 32, where the test's red ground turns white: red xor yellow
             // gives (0, 255, 0), white xor yellow gives (0, 0, 255).
             dc.Ellipse(10, 30, 40, 62);
             dc.SetROP2(R2_COPYPEN);
             dc.SelectObject(old);
         }},
        {"inverted rectangle", [](CDC& dc) { dc.InvertRect(CRect(44, 2, 62, 20)); }},
        {"focus rectangle", [](CDC& dc) { dc.DrawFocusRect(CRect(1, 1, 63, 63)); }},
        {"pattern xor",
         [](CDC& dc) {
             CBrush brush(RGB(0, 255, 0));
             CBrush* old = dc.SelectObject(&brush);
             // White xor (0, 255, 0) gives magenta. The DSTINVERT next to it uses no brush and
             // turns white to black.
             dc.PatBlt(30, 40, 20, 10, PATINVERT);
             dc.PatBlt(50, 40, 10, 20, DSTINVERT);
             dc.SelectObject(old);
         }},
        {"masked pair",
         [](CDC& dc) {
             Surface picture(8, 8);
             picture.dc.FillSolidRect(0, 0, 8, 8, RGB(0, 0, 0));
             picture.dc.FillSolidRect(2, 2, 4, 4, RGB(200, 0, 0));
             Surface mask(8, 8, 1);
             // The mask is white with a black 4 x 4 square exactly where the picture has its red
             // square.
             mask.dc.FillSolidRect(2, 2, 4, 4, RGB(0, 0, 0));
             // When a monochrome source is copied to a colour context, its black pixels take the
             // text colour and its white ones the background colour. Setting both makes the mask
             // arrive as pure black and white.
             dc.SetBkColor(kWhite);
             dc.SetTextColor(RGB(0, 0, 0));
             // The order matters: the and clears the square to black and keeps the surroundings,
             // then the or puts the picture into the cleared square. Over the red ground the
             // square goes from 255 to 200 in red.
             dc.BitBlt(20, 20, 8, 8, &mask.dc, 0, 0, SRCAND);
             dc.BitBlt(20, 20, 8, 8, &picture.dc, 0, 0, SRCPAINT);
             // The black border of the picture changes nothing under xor; the square gives 255 ^
             // 200 = 55 in red.
             dc.BitBlt(30, 20, 8, 8, &picture.dc, 0, 0, SRCINVERT);
             dc.BitBlt(40, 20, 8, 8, &picture.dc, 0, 0, NOTSRCCOPY);
         }},
    };
}

TEST(DrawingSequence, AMonochromeBitmapHoldsOnlyBlackAndWhiteAfterEveryKindOfCall)
{
    for (const DrawingCase& c : MixedDrawings()) {
        // A new surface for each case keeps colours, modes and pixels of one drawing out of the
        // next.
        Surface s(64, 64, 1);
        c.draw(s.dc);
        int black = 0;
        for (std::uint32_t px : Bits(s.bitmap)) {
            EXPECT_TRUE(px == 0xFFFFFFFFu || px == 0xFF000000u) << c.name << std::hex << ": " << px;
            black += px == 0xFF000000u ? 1 : 0;
            // One wrong pixel is enough to fail a case; without the break a bad drawing could
            // report up to 4096 of them.
            if (px != 0xFFFFFFFFu && px != 0xFF000000u)
                break;
        }
        // A blank white surface would pass the check above, so at least one black pixel is
        // required.
        EXPECT_GT(black, 0) << c.name << " drew nothing";
    }
}

TEST(DrawingSequence, RasterOperationsLeaveEveryPixelOpaque)
{
    for (const DrawingCase& c : RasterOperations()) {
        Surface s(64, 64);
        // The upper half is red and the lower half white, so that the operations meet both a
        // coloured and a white ground.
        s.dc.FillSolidRect(0, 0, 64, 32, kRed);
        const std::vector<std::uint32_t> before = Bits(s.bitmap);
        c.draw(s.dc);
        const std::vector<std::uint32_t> after = Bits(s.bitmap);
        // Untouched pixels are opaque already, so a call that did nothing would otherwise pass.
        EXPECT_NE(before, after) << c.name << " drew nothing";
        for (std::uint32_t px : after)
            if ((px >> 24) != 0xFFu) {
                ADD_FAILURE() << c.name << std::hex << ": " << px;
                break;
            }
    }
}

} // namespace
