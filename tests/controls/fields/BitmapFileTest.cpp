/*
 * Checks how CMBitmap loads, saves, draws and recolours pictures, using .bmp files built byte by
 * byte in a fresh folder. The fixture writes the bytes and hands back the path, LoadFile reads it,
 * and PixelOf looks at the outcome through a memory DC, so that pixels are compared with numbers
 * worked out by hand. Saved files are also read back as raw bytes, which tests the writer apart
 * from the reader. A file with a bad header must leave the object without a handle and with a zero
 * width.
 */
#include "afx/AfxDocument.h"
#include "afx/AfxFile.h"
#include "common/TestSupport.h"
#include "controls/MBitmap.h"
#include "controls/fields/BmpFixture.h"
#include "controls/fields/FieldsTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The bitmap must not be selected into another DC during the call, because GDI lets a bitmap be in
// one DC at a time.
COLORREF PixelOf(CBitmap& bitmap, int x, int y)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    const COLORREF cr = dc.GetPixel(x, y);
    // Without this the bitmap would still be selected when the DC goes, and the caller could not
    // select or delete it properly.
    dc.SelectObject(pOld);
    return cr;
}

class BitmapFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FieldsRecorded();
        folder = AfxTestFreshFolder();
    }
    // Returning the path lets a test nest the call inside LoadFile or Open.
    CString Save(const std::string& name, const std::string& bytes)
    {
        AfxTestWriteFile(folder + "/" + name, bytes);
        return CString((folder + "/" + name).c_str());
    }
    std::string folder;
};

TEST_F(BitmapFile, ReadsAnEightBitFileWithAShortColourTable)
{
    CMBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFile(Save("eight.bmp", EightBit().Bytes())));
    EXPECT_EQ(bitmap.GetDescription().bmWidth, 2);
    EXPECT_EQ(bitmap.GetDescription().bmHeight, 1);
    // The count comes from the header's colour field, 20, and not from the 256 entries that 8 bits
    // could address.
    EXPECT_EQ(bitmap.GetPalette().GetEntryCount(), 20);
    // Pixel byte 3 picks the entry stored as blue 3, green 10 * 3 = 30, red 200 - 3 = 197. Byte 19
    // gives 19, 190 and 181 in the same way.
    EXPECT_EQ(PixelOf(bitmap, 0, 0), RGB(197, 30, 3));
    EXPECT_EQ(PixelOf(bitmap, 1, 0), RGB(181, 190, 19));
}

TEST_F(BitmapFile, ATwentyFourBitFileHasNoPaletteAndRoundTrips)
{
    BmpFile f;
    f.bits = 24;
    f.colours = 0;
    f.width = 3;
    f.height = 2;
    // Rows bottom-up, blue, green, red, padded to 12 bytes.
    f.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0, 0};
    CMBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFile(Save("true.bmp", f.Bytes())));
    EXPECT_EQ(bitmap.GetPalette().GetSafeHandle(), nullptr);
    // y = 1 is the bottom row, which comes first in the file: its bytes 255, 0, 0 are pure blue.
    // The top row's third pixel is stored as 70, 80, 90, hence red 90 below.
    EXPECT_EQ(PixelOf(bitmap, 0, 1), RGB(0, 0, 255));
    EXPECT_EQ(PixelOf(bitmap, 2, 0), RGB(90, 80, 70));

    const CString strCopy = CString((folder + "/copy.bmp").c_str());
    ASSERT_TRUE(bitmap.SaveFile(strCopy));
    const std::string written = AfxTestReadFile(folder + "/copy.bmp");
    // Guards the copy of bytes 10 to 13 below, the pixel offset field of the file header.
    ASSERT_GE(written.size(), 54u);
    // unsigned long may be 8 bytes wide while the field has 4, so the variable starts at zero and
    // the comparison masks the low 32 bits. With no colour table the pixels follow the 14 + 40
    // header bytes.
    unsigned long nOffset = 0;
    std::memcpy(&nOffset, written.data() + 10, 4);
    EXPECT_EQ(nOffset & 0xFFFFFFFFul, 54u);
    // A second object makes sure the pixels come from the written file and not from the bitmap
    // already in memory.
    CMBitmap again;
    ASSERT_TRUE(again.LoadFile(strCopy));
    EXPECT_EQ(PixelOf(again, 2, 0), RGB(90, 80, 70));
    EXPECT_EQ(PixelOf(again, 1, 1), RGB(0, 255, 0));
}

// The expected size is the pixel offset plus the padded rows. Ten 1-bit pixels need 2 bytes,
// padded to 4, so three rows take 12 and the file 62 + 12 = 74 bytes; at 32 bits a row is 40 bytes
// and the file 54 + 120 = 174.
TEST_F(BitmapFile, WritesTheTableAndRowsItsDepthNeeds)
{
    struct Case
    {
        int width;
        UINT bits;
        unsigned long offset;
        unsigned long imageSize; // for a height of 3
    };
    // Device bitmaps here are monochrome or of the display's 32 bits.
    const Case cases[] = {
        {10, 1, 14 + 40 + 2 * 4, 4 * 3},
        {10, 32, 54, 40 * 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        CMBitmap bitmap;
        // No initial pixels are given, so the contents are undefined; the test compares sizes and
        // offsets alone.
        ASSERT_TRUE(bitmap.CreateBitmap(c.width, 3, 1, c.bits, nullptr));
        ASSERT_EQ(bitmap.GetDescription().bmBitsPixel, c.bits);
        const std::string name = folder + "/depth" + std::to_string(c.bits) + ".bmp";
        ASSERT_TRUE(bitmap.SaveFile(CString(name.c_str())));
        const std::string written = AfxTestReadFile(name);
        ASSERT_EQ(written.size(), c.offset + c.imageSize);
        unsigned long nOffset = 0;
        std::memcpy(&nOffset, written.data() + 10, 4);
        EXPECT_EQ(nOffset & 0xFFFFFFFFul, c.offset);
    }
}

TEST_F(BitmapFile, BadHeadersAreRefusedWithoutReadingPastTheFile)
{
    struct Case
    {
        const char* what;
        BmpFile file;
    };
    std::vector<Case> cases;
    // Each case starts from the good 138-byte picture and changes one thing, so a refusal can be
    // put down to that change.
    const auto add = [&](const char* what, auto change) {
        BmpFile f = EightBit();
        change(f);
        cases.push_back({what, f});
    };
    add("not BM", [](BmpFile& f) { f.type = "MB"; });
    add("a size beyond the file", [](BmpFile& f) { f.sizeAdjust = 4000; });
    // Takes 4 + 80 + 40 = 124 from the true 138 bytes, so the size field says 14, which covers the
    // file header and nothing after it.
    add("a size below the headers", [](BmpFile& f) { f.sizeAdjust = -static_cast<long>(f.pixels.size() + 80 + 40); });
    // Just the size field changes; the fixture still writes 40 bytes of info header.
    add("a 108-byte header", [](BmpFile& f) { f.headerSize = 108; });
    add("a 124-byte header", [](BmpFile& f) { f.headerSize = 124; });
    add("no width", [](BmpFile& f) { f.width = 0; });
    add("a negative width", [](BmpFile& f) { f.width = -2; });
    add("no height", [](BmpFile& f) { f.height = 0; });
    add("a huge height", [](BmpFile& f) { f.height = 1L << 20; });
    // Forty rows of 4 bytes need 160 bytes, but the file has 4 bytes of pixels.
    add("more rows than pixels", [](BmpFile& f) { f.height = 40; });
    add("an odd depth", [](BmpFile& f) { f.bits = 7; });
    add("more colours than the depth holds", [](BmpFile& f) { f.colours = 300; });
    // 200 entries need 800 bytes, while 84 bytes follow the headers.
    add("a table beyond the file", [](BmpFile& f) { f.colours = 200; });
    add("a compression it cannot read", [](BmpFile& f) { f.compression = 1; });
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        CMBitmap bitmap;
        EXPECT_FALSE(bitmap.LoadFile(Save("bad" + std::to_string(i) + ".bmp", cases[i].file.Bytes())));
        EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
        EXPECT_EQ(bitmap.GetDescription().bmWidth, 0);
    }
    CMBitmap bitmap;
    // Three bytes in all: the type is right, but the 14-byte file header is incomplete.
    EXPECT_FALSE(bitmap.LoadFile(Save("short.bmp", "BM\x10")));
    EXPECT_FALSE(bitmap.LoadFile(CString((folder + "/missing.bmp").c_str())));
}

TEST_F(BitmapFile, AnArchiveThatFailsToLoadSaysSo)
{
    BmpFile f = EightBit();
    f.type = "XX";
    CFile file;
    ASSERT_TRUE(file.Open(Save("archive.bmp", f.Bytes()), CFile::modeRead));
    FieldsRecord& record = FieldsRecorded();
    // Serialize returns nothing, so the failure has to be seen in the message box text that the
    // record holds.
    CMBitmap bitmap;
    {
        // The inner scope destroys the archive while the file it works on is still open.
        CArchive ar(&file, CArchive::load);
        bitmap.Serialize(ar);
    }
    EXPECT_EQ(record.boxes, std::vector<CString>{CString(_T("Error loading bitmap"))});
}

TEST_F(BitmapFile, DrawingWithoutSizesCopiesTheWholeBitmap)
{
    CMBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFile(Save("eight.bmp", EightBit().Bytes())));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap canvas;
    canvas.CreateBitmap(6, 4, 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&canvas);
    // This grey occurs in neither pixel of the picture, so any point that still has it was not
    // drawn on.
    dc.FillSolidRect(0, 0, 6, 4, RGB(1, 1, 1));
    // The picture is 2 x 1, so drawing at (2, 1) covers (2, 1) and (3, 1). The points right of it
    // and below it must keep the fill.
    bitmap.StretchDraw(&dc, 2, 1);
    EXPECT_EQ(dc.GetPixel(2, 1), RGB(197, 30, 3));
    EXPECT_EQ(dc.GetPixel(3, 1), RGB(181, 190, 19));
    EXPECT_EQ(dc.GetPixel(4, 1), RGB(1, 1, 1));
    EXPECT_EQ(dc.GetPixel(2, 2), RGB(1, 1, 1));
    // canvas is declared after dc and so destroyed before it; it has to be out of the DC by then.
    dc.SelectObject(pOld);
}

// A resource picture of the four button greys and a red, registered under an id of the test's.
constexpr UINT kMappedPicture = 64001;

void RegisterGreysPicture()
{
    BmpFile f;
    f.bits = 24;
    f.colours = 0;
    f.width = 5;
    f.height = 1;
    // Blue, green, red: black, dark grey, light grey, white, red; padded to 16 bytes.
    f.pixels = {0, 0, 0, 128, 128, 128, 192, 192, 192, 255, 255, 255, 0, 0, 255, 0};
    const std::string bytes = f.Bytes();
    ASSERT_TRUE(AfxRegisterBitmapResource(kMappedPicture, reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()));
}

// With no map, black, dark grey, light grey and white become the button text, shadow, face and
// highlight colours, and red stays. With a map, its pairs replace that default: the greys stay and
// red turns blue.
TEST_F(BitmapFile, MappedPicturesTakeTheButtonColoursOrTheGivenPairs)
{
    RegisterGreysPicture();
    const COLORREF red = RGB(255, 0, 0);
    COLORMAP toBlue[] = {{red, RGB(0, 0, 255)}};
    struct Case
    {
        const char* what;
        LPCOLORMAP pMap;
        int nMapSize;
        std::vector<COLORREF> expected;
    };
    const Case cases[] = {
        {"the user's button colours",
         nullptr,
         0,
         {GetSysColor(COLOR_BTNTEXT), GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),
          GetSysColor(COLOR_BTNHIGHLIGHT), red}},
        {"the pairs given",
         toBlue,
         1,
         {RGB(0, 0, 0), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 255, 255), RGB(0, 0, 255)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMBitmap bitmap;
        ASSERT_TRUE(bitmap.LoadMappedBitmap(kMappedPicture, 0, c.pMap, c.nMapSize));
        EXPECT_EQ(bitmap.GetDescription().bmWidth, 5);
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(PixelOf(bitmap, x, 0), c.expected[static_cast<size_t>(x)]) << x;
    }
    CMBitmap missing;
    // No picture is registered under this id here, so the load has to fail.
    EXPECT_FALSE(missing.LoadMappedBitmap(64002));
    EXPECT_EQ(missing.GetDescription().bmWidth, 0);
}

TEST_F(BitmapFile, SystemPicturesAndDiscardableBitmapsDescribeThemselves)
{
    // An arrow is drawn on the button face: some pixel differs from it.
    for (UINT nId : {OBM_UPARROW, OBM_DNARROW, OBM_LFARROW, OBM_RGARROW, OBM_COMBO}) {
        CMBitmap arrow;
        ASSERT_TRUE(arrow.LoadOEMBitmap(nId)) << nId;
        EXPECT_EQ(arrow.GetDescription().bmWidth, 16);
        EXPECT_EQ(arrow.GetDescription().bmHeight, 16);
        // Counts the pixels that differ from the button face. The test asks for more than 4, not
        // an exact number, so the shape of the arrow may change.
        int nDrawn = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                nDrawn += PixelOf(arrow, x, y) != GetSysColor(COLOR_BTNFACE);
        EXPECT_GT(nDrawn, 4) << nId;
    }
    // A picture the system here does not have leaves the object empty, also after a good one.
    CMBitmap bitmap;
    // The good load comes first so that the failing one has a handle and a description to clear.
    ASSERT_TRUE(bitmap.LoadOEMBitmap(OBM_UPARROW));
    EXPECT_FALSE(bitmap.LoadOEMBitmap(32767));
    EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
    EXPECT_EQ(bitmap.GetDescription().bmWidth, 0);

    CDC screen;
    screen.CreateCompatibleDC(nullptr);
    // Reuses the object that the failed load emptied; the description must now follow the new
    // bitmap.
    ASSERT_TRUE(bitmap.CreateDiscardableBitmap(&screen, 7, 3));
    EXPECT_EQ(bitmap.GetDescription().bmWidth, 7);
    EXPECT_EQ(bitmap.GetDescription().bmHeight, 3);
}

} // namespace
