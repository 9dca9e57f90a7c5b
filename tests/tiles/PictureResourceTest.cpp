// Pictures from the program's resources, OLE pictures drawn on a GDI+ surface, image-list
// images packed as DIBs and ANSI texts in task memory.
#include "afx/AfxConv.h"
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "afx/AfxImageList.h"
#include "afx/AfxOleMemory.h"
#include "afx/AfxResource.h"
#include "common/TestSupport.h"
#include "gdiplus/Gdiplus.h"
#include "imaging/ImgSource.h"
#include "tiles/Picture.h"
#include "tiles/SolvantricImage.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A PNG of the given size, left half red and right half blue.
std::string HalvesPng(int nWidth, int nHeight)
{
    // Three bytes per pixel in red, green, blue order, starting at zero, so the loop never has to
    // write green. Rows follow each other without padding, which is why the writer below gets
    // nWidth * 3 as the row length.
    std::vector<BYTE> rgb(static_cast<size_t>(nWidth) * nHeight * 3);
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            BYTE* p = &rgb[(static_cast<size_t>(y) * nWidth + x) * 3];
            p[0] = x < nWidth / 2 ? 255 : 0;
            p[2] = x < nWidth / 2 ? 0 : 255;
        }
    const std::string path = AfxTestFreshFolder("halves") + "/halves.png";
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    const BOOL bWritten = is6_WritePNG(hDest, rgb.data(), nWidth, nHeight, nWidth * 3, 8, 2, 0, 0, nullptr, 0);
    // is6_CloseDest stands first so that the destination is closed even when writing failed.
    // EXPECT is used because ASSERT does not compile in a function that returns a value.
    EXPECT_TRUE(is6_CloseDest(hDest) && bWritten);
    return path;
}

// The result of Load and IsEmpty are checked apart because they answer different questions: the
// text under 61003 is found, so Load succeeds, yet no picture comes of it.
TEST(PictureResource, LoadsByIdAndTypeAndFailsForWhatIsNotThere)
{
    const std::string png = AfxTestReadFile(HalvesPng(30, 12));
    const auto* pBytes = reinterpret_cast<const BYTE*>(png.data());
    ASSERT_TRUE(AfxRegisterRawResource(u"PNG", 61001, pBytes, png.size()));
    ASSERT_TRUE(AfxRegisterBitmapResource(61002, pBytes, png.size()));
    const char kText[] = "not a picture";
    ASSERT_TRUE(AfxRegisterRawResource(RT_RCDATA, 61003, reinterpret_cast<const BYTE*>(kText), sizeof(kText)));

    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const int nDpi = dc.GetDeviceCaps(LOGPIXELSX);
    // A resource is found by id and type together: 61001 exists as PNG but not as RT_BITMAP. The
    // first row asks for "png" although "PNG" was registered, so the type name must match without
    // regard to case.
    const struct
    {
        UINT nId;
        LPCTSTR lpszType;
        BOOL bLoaded;
        bool bPicture;
    } cases[] = {{61001, u"png", TRUE, true},
                 {61002, RT_BITMAP, TRUE, true},
                 {61003, RT_RCDATA, TRUE, false},
                 {61001, RT_BITMAP, FALSE, false},
                 {61009, u"PNG", FALSE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nId);
        CPicture picture;
        EXPECT_EQ(picture.Load(c.nId, c.lpszType), c.bLoaded);
        EXPECT_EQ(!picture.IsEmpty(), c.bPicture);
        const CSize size = picture.GetImageSize(&dc);
        // Sizes come in device pixels, taking the file's pixels as 1/96 inch: 30 pixels stay 30 at
        // 96 dpi and become 38 at 120 dpi (37.5 rounded). The tolerance of 1 absorbs such
        // rounding.
        EXPECT_NEAR(size.cx, c.bPicture ? MulDiv(30, nDpi, 96) : 0, 1);
        EXPECT_NEAR(size.cy, c.bPicture ? MulDiv(12, nDpi, 96) : 0, 1);
    }
}

TEST(SolvantricImageOle, APictureWithoutBitmapDrawsThroughTheSurfacesContext)
{
    CSolvantricImage image;
    ASSERT_TRUE(image.Open(AfxUtf8ToString(HalvesPng(40, 20)), FALSE));
    Gdiplus::Bitmap canvas(100, 60, Gdiplus::PixelFormat32bppARGB);
    Gdiplus::Graphics graphics(&canvas);
    graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
    ASSERT_TRUE(image.DrawImage(&graphics, 10, 10, 80, 40));
    // GetValue returns alpha in the top byte; the mask removes it so that colours compare as plain
    // 0xRRGGBB.
    const auto at = [&](int x, int y) {
        Gdiplus::Color c;
        canvas.GetPixel(x, y, &c);
        return c.GetValue() & 0xFFFFFFu;
    };
    // The 40 x 20 picture is stretched over x 10 to 89 and y 10 to 49, so red meets blue at x =
    // 50. Both samples lie 30 pixels from that edge, where blending by the scaling cannot reach
    // them; the next two lie outside the rectangle.
    EXPECT_EQ(at(20, 30), 0xFF0000u);
    EXPECT_EQ(at(80, 30), 0x0000FFu);
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
    EXPECT_EQ(at(95, 55), 0xFFFFFFu);
    // Drawing still works on the surface afterwards.
    Gdiplus::SolidBrush green(Gdiplus::Color(255, 0, 255, 0));
    EXPECT_EQ(graphics.FillRectangle(&green, 0, 0, 5, 5), Gdiplus::Ok);
    EXPECT_EQ(at(2, 2), 0x00FF00u);

    // An image that was never opened has nothing to draw, and DrawImage reports that by its
    // result.
    CSolvantricImage empty;
    EXPECT_FALSE(empty.DrawImage(&graphics, 0, 0, 10, 10));
}

TEST(ImageListToDIB, PacksOneImageOfTheList)
{
    CImageList list;
    ASSERT_TRUE(list.Create(8, 6, ILC_COLOR32, 2, 0));
    for (COLORREF colour : {RGB(200, 10, 20), RGB(30, 40, 250)}) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateBitmap(8, 6, 1, 32, nullptr);
        CBitmap* pOld = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 8, 6, colour);
        // The bitmap has to leave the context here: it is declared after dc, so it is destroyed
        // first, and GDI does not delete a bitmap that is still selected.
        dc.SelectObject(pOld);
        ASSERT_GE(list.Add(&bitmap, static_cast<CBitmap*>(nullptr)), 0);
    }
    // Index 1 is the second colour, RGB(30, 40, 250). The returned handle belongs to the caller,
    // who frees it with GlobalFree.
    HANDLE hDib = ImageListToDIB(&list, 1, nullptr);
    ASSERT_NE(hDib, nullptr);
    const auto* pBlock = static_cast<const BYTE*>(GlobalLock(static_cast<HGLOBAL>(hDib)));
    BITMAPINFOHEADER header;
    std::memcpy(&header, pBlock, sizeof(header));
    EXPECT_EQ(header.biWidth, 8);
    EXPECT_EQ(header.biHeight, 6);
    EXPECT_EQ(header.biCompression, static_cast<DWORD>(BI_RGB));
    // With BI_RGB at this depth the pixels follow the header directly. They are stored blue,
    // green, red, hence 250, 40, 30. The image has one colour, so the row order does not matter
    // here.
    const BYTE* pBits = pBlock + header.biSize;
    EXPECT_EQ((std::vector<int>{pBits[0], pBits[1], pBits[2]}), (std::vector<int>{250, 40, 30}));
    GlobalUnlock(static_cast<HGLOBAL>(hDib));
    GlobalFree(static_cast<HGLOBAL>(hDib));

    EXPECT_EQ(ImageListToDIB(&list, 5, nullptr), nullptr);
    EXPECT_EQ(ImageListToDIB(nullptr, 0, nullptr), nullptr);
}

TEST(SolvantricImageText, AnsiTextBecomesAWideTextInTaskMemory)
{
    char16_t* pszWide = nullptr;
    // Byte 0x80 tells the code pages apart: a Windows ANSI page gives the euro sign, plain Latin-1
    // would give the control character U+0080.
    ASSERT_EQ(CSolvantricImage::AnsiToUnicode("Caf\xE9 \x80", &pszWide), S_OK);
    ASSERT_NE(pszWide, nullptr);
    EXPECT_EQ(std::u16string(pszWide), u"Caf\u00e9 \u20ac");
    CoTaskMemFree(pszWide);

    // A value other than null goes in, so the check below proves that a null text makes the
    // function clear the output itself. This pointer must never be read or freed.
    pszWide = reinterpret_cast<char16_t*>(1);
    EXPECT_EQ(CSolvantricImage::AnsiToUnicode(nullptr, &pszWide), S_OK);
    EXPECT_EQ(pszWide, nullptr);
    EXPECT_EQ(CSolvantricImage::AnsiToUnicode("x", nullptr), E_POINTER);
}

} // namespace
