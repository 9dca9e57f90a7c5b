/*
 * Checks the GDI objects themselves: what GetObject reports of them, who owns a handle and when it
 * dies, how regions combine, and how pixels travel through device-independent bits and registered
 * pictures. The tests are independent of each other and go through both the wrapper classes and
 * the plain API, since a handle made by one must be usable by the other. Two helpers at file level
 * load the same resource id through CBitmap and through GDI+, so one test can compare both with
 * the picture bytes built by a third. Switches and registrations that outlive a call, such as the
 * forced bitmap failure, belong to the process and not to one object.
 */
#include "afx/AfxDC.h"
#include "afx/AfxGdi.h"
#include "gdiplus/Gdiplus.h"
#include "win/WinLargeMemory.h"
#include "win/WinSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace {

TEST(GdiObjects, GetObjectDescribesEachKind)
{
    CPen pen(PS_DASH, 3, RGB(1, 2, 3));
    LOGPEN lp{};
    ASSERT_EQ(static_cast<int>(sizeof(LOGPEN)), pen.GetLogPen(&lp));
    EXPECT_EQ(static_cast<UINT>(PS_DASH), lp.lopnStyle);
    EXPECT_EQ(3, lp.lopnWidth.x);
    EXPECT_EQ(RGB(1, 2, 3), lp.lopnColor);

    CBrush hatch(HS_CROSS, RGB(9, 8, 7));
    LOGBRUSH lb{};
    ASSERT_GT(hatch.GetLogBrush(&lb), 0);
    EXPECT_EQ(static_cast<UINT>(BS_HATCHED), lb.lbStyle);
    EXPECT_EQ(static_cast<ULONG_PTR>(HS_CROSS), lb.lbHatch);

    CBitmap mono;
    // The width is one more than 16, so a row needs a second 16-bit word: 17 bits take 3 bytes,
    // and the padding makes them 4.
    ASSERT_TRUE(mono.CreateBitmap(17, 3, 1, 1, nullptr));
    BITMAP bm{};
    ASSERT_GT(mono.GetBitmap(&bm), 0);
    EXPECT_EQ(17, bm.bmWidth);
    EXPECT_EQ(3, bm.bmHeight);
    EXPECT_EQ(1, bm.bmBitsPixel);
    EXPECT_EQ(4, bm.bmWidthBytes); // rows of monochrome bitmaps are padded to 16 bits

    EXPECT_EQ(0, ::GetObject(nullptr, sizeof(bm), &bm));
    // With a null buffer GetObject copies nothing and returns the size the description would need.
    EXPECT_EQ(static_cast<int>(sizeof(LOGPEN)), ::GetObject(pen.m_hObject, 0, nullptr));
}

// A bitmap whose pixels cannot be had gives no handle, whichever way it is asked for; the
// next one, with memory, is whole.
TEST(GdiObjects, ABitmapWithoutMemoryForItsPixelsGivesNoHandle)
{
    CDC screen;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&screen));
    // Four bytes for each pixel of a 2 x 2 picture; two of the ways below read their pixels from
    // here.
    const BYTE bits[4 * 2 * 2] = {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 2;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    struct Way
    {
        const char* pszWhat;
        // Returns a handle that the caller has to delete, or null when the bitmap could not be
        // made.
        std::function<HBITMAP()> make;
    };
    const Way ways[] = {
        {"compatible with the screen", [&] { return ::CreateCompatibleBitmap(screen.m_hDC, 300, 200); }},
        {"compatible with a memory context", [&] { return ::CreateCompatibleBitmap(memory.m_hDC, 300, 200); }},
        {"of its bits", [&] { return ::CreateBitmap(2, 2, 1, 32, bits); }},
        {"monochrome", [&] { return ::CreateBitmap(16, 16, 1, 1, nullptr); }},
        {"of device-independent bits",
         [&] { return ::CreateDIBitmap(screen.m_hDC, &info.bmiHeader, CBM_INIT, bits, &info, DIB_RGB_COLORS); }},
        {"through the class",
         [&] {
             CBitmap bitmap;
             // A failed creation must also leave the wrapper empty, or its destructor would hold
             // on to a handle that does not exist.
             if (!bitmap.CreateCompatibleBitmap(&screen, 300, 200)) {
                 EXPECT_EQ(bitmap.GetSafeHandle(), nullptr);
                 return HBITMAP(nullptr);
             }
             // Detach hands the bitmap to the caller; otherwise the wrapper would delete it on
             // leaving the lambda and the test would get a dead handle.
             return static_cast<HBITMAP>(bitmap.Detach());
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.pszWhat);
        // From here the next bitmap must fail to get its pixels; -1 switches the failure off
        // again. It is switched off straight after the call, before the checks, so that no later
        // bitmap is hit by it.
        AfxFailBitmapsAfter(0);
        const HBITMAP hNone = way.make();
        AfxFailBitmapsAfter(-1);
        EXPECT_EQ(hNone, nullptr);
        if (hNone)
            ::DeleteObject(hNone);

        // The same way is tried again at once, to show that the failure left nothing behind that
        // stops the next bitmap.
        const HBITMAP hBitmap = way.make();
        ASSERT_NE(hBitmap, nullptr);
        BITMAP bm{};
        ASSERT_GT(::GetObject(hBitmap, sizeof(bm), &bm), 0);
        EXPECT_GT(bm.bmWidth, 0);
        // A painter takes it: a pixel set can be read back.
        HGDIOBJ hOld = ::SelectObject(memory.m_hDC, hBitmap);
        // Pixel (1, 1) exists even in the smallest bitmap, which is 2 x 2, and white can be held
        // by a monochrome bitmap as well as by a colour one.
        memory.SetPixel(1, 1, RGB(255, 255, 255));
        EXPECT_EQ(memory.GetPixel(1, 1), RGB(255, 255, 255));
        ::SelectObject(memory.m_hDC, hOld);
        ::DeleteObject(hBitmap);
    }
}

TEST(GdiObjects, LogFontSurvivesAFontAndPointSizesFollowTheResolution)
{
    LOGFONT lf{};
    lf.lfHeight = -20;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = TRUE;
    // The size of the literal counts its terminating zero, so the face name is copied complete.
    // The u prefix gives 16-bit characters.
    std::memcpy(lf.lfFaceName, u"Segoe UI", sizeof(u"Segoe UI"));
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    LOGFONT back{};
    ASSERT_GT(font.GetLogFont(&back), 0);
    EXPECT_EQ(-20, back.lfHeight);
    EXPECT_EQ(FW_BOLD, back.lfWeight);
    EXPECT_EQ(CString(_T("Segoe UI")), CString(back.lfFaceName));

    CDC screen;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    CFont points;
    ASSERT_TRUE(points.CreatePointFont(120, _T("Arial"), &screen));
    ASSERT_GT(points.GetLogFont(&back), 0);
    // CreatePointFont counts tenths of a point, so 120 means 12 points. At 96 pixels per inch that
    // is 12 * 96 / 72 = 16, negative because it is the height of the characters without internal
    // leading.
    EXPECT_EQ(-MulDiv(12, screen.GetDeviceCaps(LOGPIXELSY), 72), back.lfHeight);

    // The selected font decides the metrics: twice the height, taller text.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CFont* old = dc.SelectObject(&font);
    TEXTMETRIC tm20{};
    dc.GetTextMetrics(&tm20);
    // Weight, slant and face stay the same, so the height is the sole difference between the two
    // fonts.
    lf.lfHeight = -40;
    CFont big;
    ASSERT_TRUE(big.CreateFontIndirect(&lf));
    dc.SelectObject(&big);
    TEXTMETRIC tm40{};
    dc.GetTextMetrics(&tm40);
    dc.SelectObject(old);
    // Font metrics are rounded to whole pixels, so the ratio may miss 2 by a little.
    EXPECT_NEAR(2.0, double(tm40.tmHeight) / tm20.tmHeight, 0.2);
    EXPECT_EQ(FW_BOLD, tm20.tmWeight);
    EXPECT_TRUE(tm20.tmItalic);
}

TEST(GdiObjects, StockObjectsAreSharedAndNeverDeleted)
{
    EXPECT_EQ(GetStockObject(NULL_BRUSH), GetStockObject(HOLLOW_BRUSH));
    // Stock objects belong to the system, so deleting one is refused here and the handle goes on
    // working.
    EXPECT_FALSE(::DeleteObject(GetStockObject(WHITE_BRUSH)));
    LOGBRUSH lb{};
    ASSERT_GT(::GetObject(GetStockObject(NULL_BRUSH), sizeof(lb), &lb), 0);
    EXPECT_EQ(static_cast<UINT>(BS_NULL), lb.lbStyle);
    for (int font : {DEFAULT_GUI_FONT, ANSI_VAR_FONT, SYSTEM_FONT}) {
        LOGFONT lf{};
        ASSERT_GT(::GetObject(GetStockObject(font), sizeof(lf), &lf), 0) << font;
        EXPECT_LT(lf.lfHeight, 0) << font;
        EXPECT_NE(0, lf.lfFaceName[0]) << font;
    }
    // No stock object has this index, and the answer is null and not some default object.
    EXPECT_EQ(nullptr, GetStockObject(42));
}

TEST(GdiObjects, ObjectDeletedWhileSelectedStaysUntilTheContextLetsItGo)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 4, 1, 32, nullptr));
    // Kept apart because DeleteObject clears the handle in the wrapper, and the checks below still
    // have to ask about it.
    HGDIOBJ handle = bitmap.m_hObject;
    CBitmap* old = dc.SelectObject(&bitmap);
    // Deleting succeeds and the wrapper lets go at once, although the bitmap itself lives on while
    // it is selected.
    EXPECT_TRUE(bitmap.DeleteObject());
    EXPECT_EQ(nullptr, bitmap.m_hObject);
    // Still drawable: the context holds it.
    dc.FillSolidRect(0, 0, 4, 4, RGB(0, 0, 255));
    EXPECT_EQ(RGB(0, 0, 255), dc.GetPixel(1, 1));
    BITMAP bm{};
    EXPECT_GT(::GetObject(handle, sizeof(bm), &bm), 0);
    // Selecting the old bitmap ends the last hold on the deleted one, and from then on GetObject
    // no longer knows its handle.
    dc.SelectObject(old);
    EXPECT_EQ(0, ::GetObject(handle, sizeof(bm), &bm));
}

TEST(GdiObjects, FromHandleGivesTheOwnerOrOneTemporaryWrapper)
{
    CBrush brush(RGB(5, 5, 5));
    // A handle owned by a wrapper leads back to that very object, not to a second wrapper around
    // it.
    EXPECT_EQ(&brush, CBrush::FromHandle(brush));
    HBRUSH loose = CreateSolidBrush(RGB(6, 6, 6));
    CBrush* temp = CBrush::FromHandle(loose);
    ASSERT_NE(nullptr, temp);
    // A handle without an owner gets one temporary wrapper, and asking again returns the same
    // pointer.
    EXPECT_EQ(temp, CBrush::FromHandle(loose));
    EXPECT_EQ(static_cast<UINT>(OBJ_BRUSH), temp->GetObjectType());
    EXPECT_TRUE(::DeleteObject(loose));
    // Deleting the handle ends its temporary wrapper too, so temp must not be used from here on.
    EXPECT_EQ(nullptr, CGdiObject::FromHandle(loose));
}

struct CombineCase
{
    int mode;
    // The region type that CombineRgn returns: one rectangle is SIMPLEREGION, anything made of
    // several is COMPLEXREGION.
    int kind;
    // The bounds of the result, which for a complex region also take in points outside it.
    CRect box;
};

class RegionCombine : public ::testing::TestWithParam<CombineCase>
{};

TEST_P(RegionCombine, GivesTheKindAndBounds)
{
    CRgn a, b, result;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
    ASSERT_TRUE(b.CreateRectRgn(5, 5, 15, 15));
    // CombineRgn writes into a region that exists already, so the target is created empty first.
    ASSERT_TRUE(result.CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(GetParam().kind, result.CombineRgn(&a, &b, GetParam().mode));
    CRect box;
    result.GetRgnBox(&box);
    EXPECT_EQ(GetParam().box, box);
}

// The squares share (5, 5) to (10, 10). Taking that out of the first leaves an L shape whose
// bounds are still the whole first square. The exclusive or loses the shared part but reaches as
// far as the union, and RGN_COPY ignores the second region.
INSTANTIATE_TEST_SUITE_P(Modes, RegionCombine,
                         ::testing::Values(CombineCase{RGN_AND, SIMPLEREGION, CRect(5, 5, 10, 10)},
                                           CombineCase{RGN_OR, COMPLEXREGION, CRect(0, 0, 15, 15)},
                                           CombineCase{RGN_DIFF, COMPLEXREGION, CRect(0, 0, 10, 10)},
                                           CombineCase{RGN_XOR, COMPLEXREGION, CRect(0, 0, 15, 15)},
                                           CombineCase{RGN_COPY, SIMPLEREGION, CRect(0, 0, 10, 10)}));

TEST(GdiObjects, RegionHitTestsUseTheHalfOpenRectangle)
{
    CRgn r;
    ASSERT_TRUE(r.CreateRectRgn(2, 2, 6, 6));
    EXPECT_TRUE(r.PtInRegion(2, 2));
    EXPECT_TRUE(r.PtInRegion(5, 5));
    EXPECT_FALSE(r.PtInRegion(6, 5));
    // The square now covers x from 12 to 15, while y stays at 2 to 5.
    EXPECT_EQ(SIMPLEREGION, r.OffsetRgn(10, 0));
    EXPECT_TRUE(r.PtInRegion(12, 2));
    // The rectangle ends before x = 12, where the region starts. They share an edge but no pixel,
    // so this is no hit.
    CRect hit(0, 0, 12, 3);
    EXPECT_FALSE(r.RectInRegion(&hit));
}

TEST(GdiObjects, DeviceIndependentBitsRoundTripBottomUp)
{
    CDC screen;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, 3, 2));
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, 3, 2, RGB(255, 255, 255));
    dc.SetPixel(0, 0, RGB(10, 20, 30)); // top-left
    dc.SetPixel(2, 1, RGB(40, 50, 60)); // bottom-right
    // GetDIBits requires that the bitmap is not selected into a context, so it is taken out before
    // the bits are read.
    dc.SelectObject(old);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // With no buffer and a bit count of 0, this call fills in the header from the bitmap and
    // copies no pixels.
    ASSERT_GT(GetDIBits(screen, bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(3, info.bmiHeader.biWidth);
    EXPECT_EQ(32, info.bmiHeader.biBitCount);

    // Asks for a conversion from 32 to 24 bits. The positive height means that the bottom row
    // comes first.
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biHeight = 2;
    // Now that the format is set, a call without a buffer works out biSizeImage, which then gives
    // the size of the vector.
    ASSERT_EQ(2, GetDIBits(screen, bitmap, 0, 2, nullptr, &info, DIB_RGB_COLORS));
    EXPECT_EQ(24u, info.bmiHeader.biSizeImage); // two rows of 9 bytes, each padded to 12
    std::vector<BYTE> bits(info.bmiHeader.biSizeImage);
    ASSERT_EQ(2, GetDIBits(screen, bitmap, 0, 2, bits.data(), &info, DIB_RGB_COLORS));
    // First row in the buffer is the bottom row: its last pixel is (40, 50, 60) stored B, G, R.
    EXPECT_EQ(60, bits[6]);
    EXPECT_EQ(50, bits[7]);
    EXPECT_EQ(40, bits[8]);
    // The top row starts at byte 12, after the padded bottom row. Its first pixel (10, 20, 30) is
    // stored as 30, 20, 10.
    EXPECT_EQ(30, bits[12]);
    EXPECT_EQ(10, bits[14]);

    // The same header and bits go back into a new bitmap; if rows or colour bytes were swapped in
    // just one direction, the two corner pixels would show it.
    HBITMAP copy = CreateDIBitmap(screen, &info.bmiHeader, CBM_INIT, bits.data(), &info, DIB_RGB_COLORS);
    ASSERT_NE(nullptr, copy);
    CDC check;
    ASSERT_TRUE(check.CreateCompatibleDC(&screen));
    HGDIOBJ previous = SelectObject(check, copy);
    EXPECT_EQ(RGB(10, 20, 30), check.GetPixel(0, 0));
    EXPECT_EQ(RGB(40, 50, 60), check.GetPixel(2, 1));
    SelectObject(check, previous);
    EXPECT_TRUE(::DeleteObject(copy));
}

// A 24-bit picture file of one row of the colours, left to right.
std::vector<BYTE> OneRowPicture(const std::vector<COLORREF>& colours)
{
    const auto nWidth = static_cast<uint32_t>(colours.size());
    // Rows are padded to a multiple of 4 bytes: two pixels take 6 bytes, and (6 + 3) / 4 * 4 makes
    // 8.
    const uint32_t nRow = (nWidth * 3 + 3) / 4 * 4;
    // The pixels follow 14 bytes of file header and 40 bytes of bitmap header. Fields not set
    // below stay zero.
    std::vector<BYTE> bytes(54 + nRow, 0);
    // Writes the lowest n bytes of a value, least significant first, whatever the byte order of
    // the machine.
    auto put = [&bytes](size_t at, uint32_t value, int n) {
        for (int i = 0; i < n; ++i)
            bytes[at + i] = static_cast<BYTE>(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<uint32_t>(bytes.size()), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, nWidth, 4);
    put(22, 1, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, nRow, 4);
    for (size_t x = 0; x < colours.size(); ++x) {
        // The file stores blue, green, red, the reverse of the byte order in a COLORREF.
        bytes[54 + 3 * x] = GetBValue(colours[x]);
        bytes[55 + 3 * x] = GetGValue(colours[x]);
        bytes[56 + 3 * x] = GetRValue(colours[x]);
    }
    return bytes;
}

// Reads the first nWidth pixels of row 0 through CBitmap. An empty result means that nothing could
// be loaded under the id, which the test tells apart from a row of wrong colours.
std::vector<COLORREF> LoadedRow(UINT nId, int nWidth)
{
    CBitmap bitmap;
    if (!bitmap.LoadBitmap(nId))
        return {};
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* pOld = dc.SelectObject(&bitmap);
    std::vector<COLORREF> row;
    for (int x = 0; x < nWidth; ++x)
        row.push_back(dc.GetPixel(x, 0));
    dc.SelectObject(pOld);
    return row;
}

// The counterpart of LoadedRow for GDI+, with the same meaning of an empty result, so both can be
// compared with one expected row.
std::vector<COLORREF> LoadedGdiplusRow(UINT nId, int nWidth)
{
    std::unique_ptr<Gdiplus::Bitmap> pBitmap(Gdiplus::Bitmap::FromResource(nullptr, MAKEINTRESOURCEW(nId)));
    if (!pBitmap)
        return {};
    std::vector<COLORREF> row;
    for (int x = 0; x < nWidth; ++x) {
        Gdiplus::Color c;
        pBitmap->GetPixel(x, 0, &c);
        row.push_back(RGB(c.GetR(), c.GetG(), c.GetB()));
    }
    return row;
}

TEST(GdiObjects, ResourcePicturesShowTheBytesLastRegisteredUnderTheirId)
{
    constexpr UINT kId = 64101;
    const std::vector<COLORREF> first = {RGB(10, 20, 30), RGB(200, 100, 0)};
    const std::vector<COLORREF> second = {RGB(0, 0, 255), RGB(255, 255, 0)};
    // With its terminator this is 65 bytes, more than the 54 of the headers, so its length alone
    // does not tell it from a picture.
    const char kText[] = "not a picture at all, not a picture at all, not a picture at all";
    // The steps depend on their order: each registers under the same id, and the last one expects
    // the picture of the step before it.
    const struct
    {
        const char* what;
        std::vector<BYTE> bytes;
        BOOL bRegistered;
        std::vector<COLORREF> shown;
    } steps[] = {
        {"a picture", OneRowPicture(first), TRUE, first},
        {"another one under the same id, after the first was shown", OneRowPicture(second), TRUE, second},
        {"bytes that are no picture leave the last one", std::vector<BYTE>(std::begin(kText), std::end(kText)), FALSE,
         second},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The caller's bytes may go as soon as they are registered.
        std::vector<BYTE> bytes = step.bytes;
        EXPECT_EQ(step.bRegistered, AfxRegisterBitmapResource(kId, bytes.data(), bytes.size()));
        // Overwriting the bytes before freeing them makes a pointer kept by the registration show
        // up as wrong pixels, where freed memory might still hold the right ones.
        std::fill(bytes.begin(), bytes.end(), BYTE{0});
        bytes = std::vector<BYTE>();
        EXPECT_EQ(step.shown, LoadedRow(kId, 2));
        EXPECT_EQ(step.shown, LoadedGdiplusRow(kId, 2));
        // Loading must not use up the registration, nor may destroying the first loaded bitmap
        // harm it.
        EXPECT_EQ(step.shown, LoadedRow(kId, 2)) << "loaded a second time";
        EXPECT_EQ(step.shown, LoadedGdiplusRow(kId, 2)) << "loaded a second time";
    }
    // The neighbouring id was not registered, so both loaders must come back with nothing.
    EXPECT_TRUE(LoadedRow(kId + 1, 2).empty());
    EXPECT_TRUE(LoadedGdiplusRow(kId + 1, 2).empty());
}

TEST(GdiObjects, SystemColoursAndMetricsAreThoseOfTheDesktop)
{
    EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT));
    LOGBRUSH lb{};
    ASSERT_GT(::GetObject(GetSysColorBrush(COLOR_BTNFACE), sizeof(lb), &lb), 0);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), lb.lbColor);
    // System colour brushes are shared like stock objects, so a caller cannot delete them.
    EXPECT_FALSE(::DeleteObject(GetSysColorBrush(COLOR_BTNFACE)));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    EXPECT_GE(GetSystemMetrics(SM_CXICON), 16);
    EXPECT_GT(GetSystemMetrics(SM_CYMENU), 10);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 5);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(0, GetSystemMetrics(SM_REMOTESESSION));

    CDC screen;
    ASSERT_TRUE(screen.CreateDC(_T("DISPLAY"), nullptr, nullptr, nullptr));
    // Fixes the resolution of the desktop at 96 pixels per inch; sizes worked out from points
    // depend on it.
    EXPECT_EQ(96, screen.GetDeviceCaps(LOGPIXELSY));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), screen.GetDeviceCaps(HORZRES));
    EXPECT_EQ(0, screen.GetDeviceCaps(RASTERCAPS) & RC_PALETTE);
    CDC printer;
    // A context for a printer is refused, so code that prints has to cope with a failed CreateDC.
    EXPECT_FALSE(printer.CreateDC(_T("WINSPOOL"), _T("Some Printer"), nullptr, nullptr));
}

} // namespace
