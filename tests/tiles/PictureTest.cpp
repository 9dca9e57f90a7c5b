// Pictures: tile images through OLE, pictures from files and streams drawn into memory
// contexts, bitmaps packed as DIBs, and the kit's decoding of PNG and JPEG.
#include "TileSettingsFixture.h"

#include "afx/AfxConv.h"
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "afx/AfxOleMemory.h"
#include "common/TestSupport.h"
#include "imaging/ImgSource.h"
#include "tiles/Picture.h"
#include "tiles/SolvantricImage.h"

#include <cstring>

namespace {

// Left half red, right half blue, 40 x 20 pixels, written by the kit (with alpha when asked:
// the right half then fully transparent).
std::string WritePicture(const std::string& name, bool bAlpha = false)
{
    const int nWidth = 40, nHeight = 20, nBytes = bAlpha ? 4 : 3;
    std::vector<BYTE> pixels(static_cast<size_t>(nWidth) * nHeight * nBytes);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            // Pixel index first, then bytes: with three bytes per pixel, x = 5 in row 10 starts at
            // (10 * 40 + 5) * 3 = 1215.
            BYTE* p = &pixels[(static_cast<size_t>(y) * nWidth + x) * nBytes];
            const bool bLeft = x < nWidth / 2;
            p[0] = bLeft ? 255 : 0;
            p[1] = 0;
            p[2] = bLeft ? 0 : 255;
            if (bAlpha)
                p[3] = bLeft ? 255 : 0;
        }
    const std::string path = AfxTestFreshFolder("picture") + "/" + name;
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    // The extension picks the format. The length test comes first because size() - 4 would wrap
    // round for a shorter name and substr would throw.
    const bool bJpeg = name.size() > 4 && name.substr(name.size() - 4) == ".jpg";
    // The JPEG branch passes rows of three bytes per pixel, so bAlpha may be combined with a .png
    // name only.
    const BOOL bWritten = bJpeg ? is6_WriteJPG(hDest, pixels.data(), nWidth, nHeight, nWidth * 3, 95, 0)
                                : is6_WritePNG(hDest, pixels.data(), nWidth, nHeight, nWidth * nBytes, 8,
                                               bAlpha ? 6 : 2, 0, 0, nullptr, 0);
    EXPECT_TRUE(is6_CloseDest(hDest) && bWritten);
    return path;
}

// A 100 x 60 memory context over a white bitmap.
struct MemoryCanvas
{
    MemoryCanvas()
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(100, 60, 1, 32, nullptr);
        // SelectObject hands back the bitmap that was in the context before; it is kept so that
        // the destructor can put it back.
        pOld = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 100, 60, RGB(255, 255, 255));
    }
    // Runs before the members are destroyed. They go in reverse order, bitmap before dc, so
    // without this step the bitmap would be deleted while still selected.
    ~MemoryCanvas() { dc.SelectObject(pOld); }
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld = nullptr;
};

// Compares channel by channel with a tolerance of 24, since JPEG coding and scaling shift colours
// slightly: a red of 231 still counts as 255, a red of 230 does not. The lambda takes int, so a
// negative difference does not wrap round.
bool Near(COLORREF a, COLORREF b)
{
    auto close = [](int x, int y) { return std::abs(x - y) <= 24; };
    return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

// Opening with FALSE gives the image a picture but no bitmap, and both measuring and drawing then
// have to work from the picture alone.
TEST(SolvantricImageOle, PictureOpensDrawsAndMeasuresInDevicePixels)
{
    CSolvantricImage image;
    ASSERT_TRUE(image.Open(AfxUtf8ToString(WritePicture("tile.png")), FALSE));
    EXPECT_TRUE(image.HasPicture());
    EXPECT_FALSE(image.HasBitmap());

    MemoryCanvas canvas;
    int nWidth = 0, nHeight = 0;
    image.GetImageSize(canvas.dc.GetSafeHdc(), nWidth, nHeight);
    // The resolution is read from the same context that GetImageSize gets, so the expectation
    // holds on a screen of another setting: at 144 dpi the 40 x 20 file measures 60 x 30.
    const int nDpi = canvas.dc.GetDeviceCaps(LOGPIXELSX);
    EXPECT_NEAR(nWidth, MulDiv(40, nDpi, 96), 1);
    EXPECT_NEAR(nHeight, MulDiv(20, nDpi, 96), 1);

    ASSERT_TRUE(image.DrawPicture(canvas.dc.GetSafeHdc(), 10, 10, 80, 40));
    // The target covers x 10 to 89 and y 10 to 49. The first two samples lie five pixels inside
    // its left and right edges; the last two lie above and below it and must keep the white
    // background.
    EXPECT_TRUE(Near(canvas.dc.GetPixel(15, 30), RGB(255, 0, 0)));
    EXPECT_TRUE(Near(canvas.dc.GetPixel(85, 30), RGB(0, 0, 255)));
    EXPECT_TRUE(Near(canvas.dc.GetPixel(5, 5), RGB(255, 255, 255)));
    EXPECT_TRUE(Near(canvas.dc.GetPixel(50, 55), RGB(255, 255, 255)));
}

// The same HTML bytes give two results. With FALSE, Open itself fails; with TRUE, it succeeds but
// leaves no bitmap, so a caller on that route has to ask HasBitmap before relying on the image.
TEST(SolvantricImageOle, FileThatIsNoPictureFailsThroughOleButOpensEmptyThroughGdiPlus)
{
    const std::string path = AfxTestFreshFolder("html") + "/page.png";
    AfxTestWriteFile(path, "<!DOCTYPE html><html><body>Too many requests</body></html>");
    CSolvantricImage ole;
    EXPECT_FALSE(ole.Open(AfxUtf8ToString(path), FALSE));
    EXPECT_FALSE(ole.HasPicture());

    CSolvantricImage gdiplus;
    EXPECT_TRUE(gdiplus.Open(AfxUtf8ToString(path), TRUE));
    EXPECT_FALSE(gdiplus.HasBitmap());
    MemoryCanvas canvas;
    EXPECT_FALSE(gdiplus.DrawPicture(canvas.dc.GetSafeHdc(), 0, 0, 10, 10));
}

TEST(Picture, LoadsFromFileAndStreamAndRendersAtItsOwnSize)
{
    const std::string path = WritePicture("picture.jpg");
    CPicture picture;
    ASSERT_TRUE(picture.Load(AfxUtf8ToString(path)));
    ASSERT_FALSE(picture.IsEmpty());
    MemoryCanvas canvas;
    // The measured size also places the sample points below, so they follow the picture at other
    // resolutions. It must stay inside the 100 x 60 canvas.
    const CSize size = picture.GetImageSize(&canvas.dc);
    const int nDpi = canvas.dc.GetDeviceCaps(LOGPIXELSX);
    EXPECT_NEAR(size.cx, MulDiv(40, nDpi, 96), 1);
    EXPECT_NEAR(size.cy, MulDiv(20, nDpi, 96), 1);

    // An empty rectangle draws at the picture's device size from the top left.
    EXPECT_TRUE(picture.Render(&canvas.dc, CRect(0, 0, 0, 0)));
    EXPECT_TRUE(Near(canvas.dc.GetPixel(2, 2), RGB(255, 0, 0)));
    // At 96 dpi the picture takes 40 x 20 pixels, so this reads (37, 17), just inside the blue
    // corner, and the next line reads (43, 2), just to the right of the picture.
    EXPECT_TRUE(Near(canvas.dc.GetPixel(size.cx - 3, size.cy - 3), RGB(0, 0, 255)));
    EXPECT_TRUE(Near(canvas.dc.GetPixel(size.cx + 3, 2), RGB(255, 255, 255)));

    const std::string bytes = AfxTestReadFile(path);
    // SHCreateMemStream copies the bytes and returns a stream with one reference, which the test
    // has to release.
    IStream* pStream = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CPicture fromStream;
    EXPECT_TRUE(fromStream.Load(pStream));
    pStream->Release();
    // The size is asked for after the stream was released, so the picture must not need the
    // caller's reference any more.
    EXPECT_EQ(fromStream.GetImageSize(&canvas.dc), size);
}

// A readable stream without a picture is a success that leaves the object empty, while a missing
// file is a failure. Callers therefore need IsEmpty as well as the result of Load.
TEST(Picture, StreamWithoutAPictureLeavesItEmptyAndMissingFileFails)
{
    const char kText[] = "no picture here";
    IStream* pStream = SHCreateMemStream(reinterpret_cast<const BYTE*>(kText), sizeof(kText));
    CPicture picture;
    EXPECT_TRUE(picture.Load(pStream));
    pStream->Release();
    EXPECT_TRUE(picture.IsEmpty());
    EXPECT_EQ(picture.GetImageSize(), CSize(0, 0));
    EXPECT_FALSE(picture.Load(AfxUtf8ToString(AfxTestTempDir() + "/no-such-picture.png")));
}

TEST(DDBToDIB, PacksHeaderAndBottomUpRows)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(3, 2, 1, 32, nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 3, 2, RGB(255, 255, 255));
    dc.SetPixel(0, 0, RGB(10, 20, 30));   // top left
    dc.SetPixel(2, 1, RGB(200, 100, 50)); // bottom right
    // Taken out of the context before the conversion: a bitmap can be selected into one context at
    // a time, and this one is destroyed before dc.
    dc.SelectObject(pOld);

    // BI_BITFIELDS is refused with a null handle, so there is nothing to free on this path.
    EXPECT_EQ(DDBToDIB(static_cast<HBITMAP>(bitmap.GetSafeHandle()), BI_BITFIELDS, nullptr), nullptr);
    HANDLE hDib = DDBToDIB(static_cast<HBITMAP>(bitmap.GetSafeHandle()), BI_RGB, nullptr);
    ASSERT_NE(hDib, nullptr);
    const auto* pBlock = static_cast<const BYTE*>(GlobalLock(static_cast<HGLOBAL>(hDib)));
    BITMAPINFOHEADER header;
    std::memcpy(&header, pBlock, sizeof(header));
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biPlanes, 1);
    EXPECT_EQ(header.biBitCount, 32);
    // Three pixels of four bytes make a row of 12 bytes, already a multiple of four, and two rows
    // make 24.
    EXPECT_EQ(header.biSizeImage, 24u);
    // GlobalSize may report more than was requested, so the block is checked for a minimum of
    // header plus pixels.
    EXPECT_GE(GlobalSize(static_cast<HGLOBAL>(hDib)), 40u + 24u);
    // Pixel x of stored row r starts at r * 12 + x * 4. The bottom right pixel is row 0, x = 2, at
    // byte 8; the top left one is row 1, x = 0, at byte 12.
    const BYTE* pBits = pBlock + 40;
    // Row 0 of a bottom-up DIB is the bitmap's bottom row; pixels are blue, green, red.
    EXPECT_EQ((std::vector<int>{pBits[8], pBits[9], pBits[10]}), (std::vector<int>{50, 100, 200}));
    EXPECT_EQ((std::vector<int>{pBits[12], pBits[13], pBits[14]}), (std::vector<int>{30, 20, 10}));
    // The pointer into the block is no longer valid once it is unlocked and freed, so this comes
    // after the last read of pBits.
    GlobalUnlock(static_cast<HGLOBAL>(hDib));
    GlobalFree(static_cast<HGLOBAL>(hDib));
}

// Decodes a file through the kit; the image's width, height and RGB bytes.
struct Decoded
{
    // Owned by this struct and freed in its destructor. A copy would free the same block twice, so
    // Decode fills the object through a reference.
    BYTE* p = nullptr;
    UINT32 uWidth = 0, uHeight = 0;
    ~Decoded()
    {
        // A refused image leaves p null, and then there is nothing to free.
        if (p)
            GlobalFree(reinterpret_cast<HGLOBAL>(p));
    }
};

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves this function but not the
// calling test, which then finds out.p still null.
void Decode(const std::string& path, Decoded& out)
{
    CFile file;
    ASSERT_TRUE(file.Open(AfxUtf8ToString(path), CFile::modeRead));
    // The source reads through the file's own handle, so it is closed before the CFile goes out of
    // scope and closes that handle.
    HISSRC hSource = is6_OpenHandleSource(file.m_hFile);
    out.p = is6_ReadImage(hSource, &out.uWidth, &out.uHeight, 0, 0);
    is6_CloseSource(hSource);
}

TEST(ImagingDecode, PngAndJpegBecomeRgbRowsAndOtherBytesNothing)
{
    for (const char* name : {"round.png", "round.jpg"}) {
        SCOPED_TRACE(name);
        Decoded image;
        Decode(WritePicture(name), image);
        ASSERT_NE(image.p, nullptr);
        EXPECT_EQ(image.uWidth, 40u);
        EXPECT_EQ(image.uHeight, 20u);
        // Row 10 with columns 5 and 35, three bytes per pixel and no padding: offsets 1215 and
        // 1305, well inside the red and the blue half.
        const BYTE* pLeft = image.p + (10 * 40 + 5) * 3;
        const BYTE* pRight = image.p + (10 * 40 + 35) * 3;
        EXPECT_TRUE(Near(RGB(pLeft[0], pLeft[1], pLeft[2]), RGB(255, 0, 0)));
        EXPECT_TRUE(Near(RGB(pRight[0], pRight[1], pRight[2]), RGB(0, 0, 255)));
    }
    // Transparent pixels come out white, as a tile shows over the white map.
    Decoded transparent;
    Decode(WritePicture("alpha.png", true), transparent);
    ASSERT_NE(transparent.p, nullptr);
    // This pixel was written as blue with alpha 0. White here shows that the decoder blends alpha
    // away instead of merely dropping it, which would leave blue.
    const BYTE* pClear = transparent.p + (10 * 40 + 35) * 3;
    EXPECT_EQ((std::vector<int>{pClear[0], pClear[1], pClear[2]}), (std::vector<int>{255, 255, 255}));

    const std::string png = AfxTestReadFile(WritePicture("cut.png"));
    const std::string folder = AfxTestFreshFolder("undecodable");
    // The last entry gives its length of 11 explicitly because it contains null bytes; built from
    // the bare literal, the string would end at the first of them.
    const struct
    {
        const char* name;
        std::string bytes;
    } bad[] = {{"html.png", "<html><body>no</body></html>"},
               {"cut.png", png.substr(0, png.size() / 2)},
               {"empty.png", ""},
               {"header-only.jpg", std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11)}};
    for (const auto& b : bad) {
        AfxTestWriteFile(folder + "/" + b.name, b.bytes);
        Decoded image;
        Decode(folder + "/" + b.name, image);
        EXPECT_EQ(image.p, nullptr) << b.name;
    }
}

TEST(ImagingDecode, ImagesLargerThanAnyTileBlockAreRefused)
{
    // Zeros compress to almost nothing: a small body that would decode to 50 MiB.
    const UINT32 uWidth = 8192, uHeight = 2049;
    const std::vector<BYTE> rgb(static_cast<size_t>(uWidth) * uHeight * 3, 0);
    const std::string path = AfxTestFreshFolder("huge") + "/huge.png";
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    // Writing and closing must succeed before the test goes on: a broken file would also decode to
    // null and hide whether the size was the reason.
    ASSERT_TRUE(is6_WritePNG(hDest, rgb.data(), uWidth, uHeight, uWidth * 3, 8, 2, 0, 0, nullptr, 0));
    ASSERT_TRUE(is6_CloseDest(hDest));
    // Shows that the file itself is small, so the refusal below cannot come from the number of
    // bytes read.
    EXPECT_LT(AfxTestReadFile(path).size(), 1000000u);
    Decoded image;
    Decode(path, image);
    EXPECT_EQ(image.p, nullptr);
}

} // namespace
