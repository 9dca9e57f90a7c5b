/*
 * Tests two classes that keep pixels in directly readable memory, DIBSection and CDIBSectionLite.
 * Tests write or load known bytes, then either look at the memory itself or draw onto a white
 * bitmap through DrawnPixel and read one point back. Memory is bottom-up and drawing is top-down,
 * so the same pixel has a different row number on each side. The file tests share the hand-made
 * .bmp fixture and check that refused files leave neither a handle nor pixels.
 */
#include "controls/DIBSection.h"
#include "afx/AfxDib.h"
#include "common/TestSupport.h"
#include "controls/DIBSectionLite.h"
#include "controls/fields/BmpFixture.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Draws through the given call onto a white 8 x 8 bitmap and reads one pixel back.
template <typename DrawCall>
COLORREF DrawnPixel(DrawCall draw, int x, int y)
{
    // A new DC and target are made for each call, so one drawing cannot leave pixels behind for
    // the next.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap target;
    target.CreateBitmap(8, 8, 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&target);
    dc.FillSolidRect(0, 0, 8, 8, RGB(255, 255, 255));
    draw(&dc);
    const COLORREF cr = dc.GetPixel(x, y);
    // target is destroyed before dc and must not be selected in it at that point.
    dc.SelectObject(pOld);
    return cr;
}

TEST(DibSection, RowsArePaddedToFourPixelsAndBottomUp)
{
    DIBSection dib;
    dib.Create(5, 2, 24);
    ASSERT_TRUE(dib.IsValid());
    // Five pixels round up to the next multiple of four, 8.
    EXPECT_EQ(dib.GetPaddedWidth(), 8);
    // The second row in memory starts after 8 pixels of 3 bytes; it is the top row shown.
    BYTE* pBits = dib.GetBits();
    // Two rows of 8 * 3 = 24 bytes, padding included.
    std::memset(pBits, 0, 2 * 24);
    pBits[24] = 255;        // blue of pixel 0, row 1
    pBits[4 * 3 + 2] = 200; // red of pixel 4, row 0
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { dib.Draw(pDC, 0, 0); }, 0, 0), RGB(0, 0, 255));
    // Byte 14 was set in memory row 0, which is shown at the bottom of the two rows, so y is 1.
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { dib.Draw(pDC, 0, 0); }, 4, 1), RGB(200, 0, 0));
}

TEST(DibSection, FillsReachThePixelMemory)
{
    DIBSection dib;
    dib.Create(3, 3, 32);
    ASSERT_TRUE(dib.Fill(WHITENESS));
    const BYTE* pBits = dib.GetBits();
    EXPECT_EQ(pBits[0], 255);
    // Rows are 4 * 4 = 16 bytes, so this is byte (8 + 2) * 4 + 2 = 42, the red of the last pixel
    // in the last row.
    EXPECT_EQ(pBits[(2 * 4 + 2) * 4 + 2], 255); // last pixel, padded rows of 4
    EXPECT_EQ(pBits[(2 * 4 + 3) * 4 + 2], 0);   // the padding is not part of the bitmap's width
    ASSERT_TRUE(dib.Fill(BLACKNESS));
    EXPECT_EQ(dib.GetBits()[0], 0);

    // A section without a Create has no pixels to fill, and Fill reports that.
    DIBSection none;
    EXPECT_FALSE(none.Fill(WHITENESS));
}

TEST(DibSection, ScalingPicksTheNearestSourcePixelAndCopiesKeepThePixels)
{
    DIBSection source;
    source.Create(4, 4, 8);
    BYTE* pBits = source.GetBits();
    // Each value holds its own place in hexadecimal: 0x21 is row 2, column 1. A scaled pixel thus
    // tells which source pixel it came from.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            pBits[row * 4 + column] = static_cast<BYTE>(row * 16 + column);

    DIBSection half;
    // Halving takes every second pixel: target column 1 comes from source column 2. Target row 1
    // starts at byte 4, because two pixels are padded to four.
    source.ScaleInto(half, 2, 2);
    ASSERT_TRUE(half.IsValid());
    const BYTE* pHalf = half.GetBits();
    // Padded to 4 pixels a row; source rows and columns 0 and 2.
    EXPECT_EQ(pHalf[0], 0x00);
    EXPECT_EQ(pHalf[1], 0x02);
    EXPECT_EQ(pHalf[4], 0x20);
    EXPECT_EQ(pHalf[5], 0x22);

    DIBSection untouched;
    // A zero width is refused and the target stays without a bitmap.
    source.ScaleInto(untouched, 0, 3);
    EXPECT_FALSE(untouched.IsValid());

    const DIBSection copy(source);
    ASSERT_TRUE(copy.IsValid());
    EXPECT_EQ(std::memcmp(copy.GetBits(), source.GetBits(), 16), 0);
    // The copy must own separate memory, or changing one section would change the other.
    EXPECT_NE(copy.GetBits(), source.GetBits());
}

class DibSectionLite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        folder = AfxTestFreshFolder();
    }
    CString Save(const std::string& name, const std::string& bytes)
    {
        AfxTestWriteFile(folder + "/" + name, bytes);
        return Path(name);
    }
    // Names a file without writing it, for saving to and for the missing file.
    CString Path(const std::string& name) const { return CString((folder + "/" + name).c_str()); }
    std::string folder;
};

TEST_F(DibSectionLite, ReadsAnEightBitFileWithItsOwnColours)
{
    CDIBSectionLite dib;
    ASSERT_TRUE(dib.LoadFile(Save("eight.bmp", EightBit().Bytes())));
    EXPECT_EQ(dib.GetSize(), CSize(2, 1));
    EXPECT_EQ(dib.GetColorTableSize(), 20);
    EXPECT_EQ(dib.GetPalette()->GetEntryCount(), 20);
    const auto* pBits = static_cast<const BYTE*>(dib.GetBits());
    // Loading keeps the indices as they are in the file; the colours come in when the section is
    // drawn.
    EXPECT_EQ(pBits[0], 3);
    EXPECT_EQ(pBits[1], 19);
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { dib.Draw(pDC, CPoint(0, 0)); }, 1, 0), RGB(181, 190, 19));
}

TEST_F(DibSectionLite, ATwentyFourBitFileGetsTheStandardPaletteAndRoundTrips)
{
    BmpFile f;
    f.bits = 24;
    f.colours = 0;
    f.width = 3;
    f.height = 2;
    f.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};
    CDIBSectionLite dib;
    ASSERT_TRUE(dib.LoadFile(Save("true.bmp", f.Bytes())));
    EXPECT_EQ(dib.GetColorTableSize(), 0);
    // A 24-bit picture has no table of its own, yet a palette of 256 entries is still there.
    EXPECT_EQ(dib.GetPalette()->GetEntryCount(), 256);

    ASSERT_TRUE(dib.SaveFile(Path("copy.bmp")));
    const std::string written = AfxTestReadFile(folder + "/copy.bmp");
    ASSERT_EQ(written.size(), 54u + 24u);
    // Everything after the 54 header bytes must match, including the three padding bytes of both
    // rows.
    EXPECT_EQ(written.substr(54), std::string(f.pixels.begin(), f.pixels.end()));
    CDIBSectionLite again;
    ASSERT_TRUE(again.LoadFile(Path("copy.bmp")));
    // Drawn at (1, 1), the picture's pixel (2, 0) lands on (3, 1).
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { again.Draw(pDC, CPoint(1, 1)); }, 3, 1), RGB(90, 80, 70));
    // Doubled to 6 x 4, the point (5, 3) falls in source pixel (2, 1), the last of the bottom row,
    // stored as 0, 0, 255 and therefore red.
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { again.Stretch(pDC, CPoint(0, 0), CSize(6, 4)); }, 5, 3), RGB(255, 0, 0));
}

TEST_F(DibSectionLite, AFileSizeBeyondThePixelsReadsOnlyTheRows)
{
    BmpFile f = EightBit();
    // The file now has 68 bytes of pixels, and its size field counts them all, but one row of two
    // 8-bit pixels is 4 bytes long.
    f.pixels.resize(4 + 64, 0xAB); // more bytes behind the one row than it holds
    CDIBSectionLite dib;
    ASSERT_TRUE(dib.LoadFile(Save("long.bmp", f.Bytes())));
    EXPECT_EQ(dib.GetInfoHeader().biSizeImage, 4u);
}

TEST_F(DibSectionLite, BadFilesAreRefusedAndLeaveNoBitmap)
{
    struct Case
    {
        const char* what;
        BmpFile file;
    };
    std::vector<Case> cases;
    // As every case changes a fresh copy of a good file, changes cannot add up between cases.
    const auto add = [&](const char* what, auto change) {
        BmpFile f = EightBit();
        change(f);
        cases.push_back({what, f});
    };
    add("not BM", [](BmpFile& f) { f.type = "MB"; });
    add("a 108-byte header", [](BmpFile& f) { f.headerSize = 108; });
    add("a 124-byte header", [](BmpFile& f) { f.headerSize = 124; });
    add("a negative width", [](BmpFile& f) { f.width = -2; });
    add("a huge height", [](BmpFile& f) { f.height = 1L << 20; });
    add("more rows than pixels", [](BmpFile& f) { f.height = 40; });
    add("an odd depth", [](BmpFile& f) { f.bits = 7; });
    add("more colours than the depth holds", [](BmpFile& f) { f.colours = 300; });
    add("a table beyond the file", [](BmpFile& f) {
        f.colours = 200;
        // Without pixels the file ends after the 80 bytes of table, while 200 entries would need
        // 800.
        f.pixels.clear();
    });
    // The offset becomes 134 + 64 = 198, beyond the 138 bytes of the file.
    add("pixels past the end", [](BmpFile& f) { f.offsetAdjust = 64; });
    // The offset becomes 134 - 60 = 74, ahead of byte 134, where the colour table ends.
    add("pixels inside the headers", [](BmpFile& f) { f.offsetAdjust = -60; });
    // The size field says 136 and the pixels start at 134, which leaves 2 bytes for a row of 4.
    add("a file size below the pixels", [](BmpFile& f) { f.sizeAdjust = -2; });
    add("a compression it cannot read", [](BmpFile& f) { f.compression = 1; });
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        CDIBSectionLite dib;
        EXPECT_FALSE(dib.LoadFile(Save("bad" + std::to_string(i) + ".bmp", cases[i].file.Bytes())));
        EXPECT_EQ(dib.GetSafeHandle(), nullptr);
        EXPECT_EQ(dib.GetBits(), nullptr);
    }
    CDIBSectionLite dib;
    EXPECT_FALSE(dib.LoadFile(Path("missing.bmp")));
}

TEST_F(DibSectionLite, AnImageSizeLargerThanTheBitmapIsNotCopied)
{
    // A 1-bit picture has two colours, so two table entries must follow the header in the same
    // block.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 2 * sizeof(RGBQUAD));
    auto* pHeader = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    *pHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, 2, 1, 1, BI_RGB, 1u << 30, 0, 0, 0, 0};
    const std::vector<BYTE> pixels = {0x80, 0, 0, 0, 0x01, 0, 0, 0};
    CDIBSectionLite dib;
    ASSERT_TRUE(dib.SetBitmap(reinterpret_cast<BITMAPINFO*>(info.data()), pixels.data()));
    // The header claims 1 << 30 bytes. Eight 1-bit pixels fill one byte, padded to 4, so two rows
    // are 8 bytes, and that is the size kept.
    EXPECT_EQ(dib.GetInfoHeader().biSizeImage, 8u);
    EXPECT_EQ(std::memcmp(dib.GetBits(), pixels.data(), 8), 0);
}

TEST_F(DibSectionLite, ColourTablesChangeWhatThePixelsShow)
{
    CDIBSectionLite dib;
    ASSERT_TRUE(dib.LoadFile(Save("eight.bmp", EightBit().Bytes())));
    std::vector<RGBQUAD> colours(257, RGBQUAD{0, 0, 0, 0});
    // 257 is one more than 8-bit pixels can address. The call fails and the old colours still
    // draw.
    EXPECT_FALSE(dib.SetColorTable(257, colours.data()));
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { dib.Draw(pDC, CPoint(0, 0)); }, 0, 0), RGB(197, 30, 3));

    // RGBQUAD lists blue, green, red, so 7, 8, 9 shows as RGB(9, 8, 7).
    colours[3] = RGBQUAD{7, 8, 9, 0};
    ASSERT_TRUE(dib.SetColorTable(20, colours.data()));
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { dib.Draw(pDC, CPoint(0, 0)); }, 0, 0), RGB(9, 8, 7));
    // Builds the palette from the table just set, so entry 3 has to carry the new colour.
    ASSERT_TRUE(dib.CreatePaletteFromColors());
    PALETTEENTRY entry{};
    dib.GetPalette()->GetPaletteEntries(3, 1, &entry);
    EXPECT_EQ(RGB(entry.peRed, entry.peGreen, entry.peBlue), RGB(9, 8, 7));

    CDIBSectionLite empty;
    EXPECT_FALSE(empty.SetColorTable(2, colours.data()));
}

TEST_F(DibSectionLite, DrawDibIsUsedOnlyAboveEightBits)
{
    CDIBSectionLite eight;
    ASSERT_TRUE(eight.LoadFile(Save("eight.bmp", EightBit().Bytes())));
    // At 8 bits the request is not taken up, and the getter goes on answering false.
    eight.SetUseDrawDib(TRUE);
    EXPECT_FALSE(eight.GetUseDrawDib());

    BmpFile f;
    f.bits = 24;
    f.colours = 0;
    f.width = 1;
    f.pixels = {30, 20, 10, 0};
    CDIBSectionLite deep;
    ASSERT_TRUE(deep.LoadFile(Save("deep.bmp", f.Bytes())));
    deep.SetUseDrawDib(TRUE);
    EXPECT_TRUE(deep.GetUseDrawDib());
    // The single pixel stretches over (2, 2) to (4, 4); the last corner shows that the whole area
    // is filled.
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { deep.Stretch(pDC, CPoint(2, 2), CSize(3, 3)); }, 4, 4), RGB(10, 20, 30));
}

TEST_F(DibSectionLite, ABitmapHandleBecomesASectionWithTheSamePixels)
{
    CBitmap source;
    ASSERT_TRUE(source.CreateBitmap(4, 3, 1, 32, nullptr));
    {
        // The scope ends the DC's use of the bitmap before SetBitmapHandle reads it, since GDI
        // wants a bitmap out of any DC when its bits are fetched.
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* pOld = dc.SelectObject(&source);
        dc.FillSolidRect(0, 0, 4, 3, RGB(0, 0, 255));
        // One odd pixel in the top right corner reveals whether rows or columns were swapped.
        dc.SetPixel(3, 0, RGB(12, 34, 56));
        dc.SelectObject(pOld);
    }
    CDIBSectionLite dib;
    ASSERT_TRUE(dib.SetBitmapHandle(source));
    EXPECT_EQ(dib.GetSize(), CSize(4, 3));
    EXPECT_EQ(dib.GetPalette()->GetEntryCount(), 256);
    // 32 bits, bottom-up: the top row is the last in memory.
    const auto* pBits = static_cast<const BYTE*>(dib.GetBits());
    // Byte (8 + 3) * 4 + 2 = 46 is the red of the marked pixel. Byte 0, below, is the blue of the
    // bottom left pixel, 255 from the fill.
    EXPECT_EQ(pBits[(2 * 4 + 3) * 4 + 2], 12);
    EXPECT_EQ(pBits[0], 255);

    CDIBSectionLite copy;
    ASSERT_TRUE(copy.CopyFrom(dib));
    EXPECT_EQ(DrawnPixel([&](CDC* pDC) { copy.Draw(pDC, CPoint(0, 0)); }, 3, 0), RGB(12, 34, 56));
}

} // namespace
