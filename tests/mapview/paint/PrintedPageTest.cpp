// A printed page: the areas the layers get inside the printer margins, the white bands and the
// frame around the map, and the map centre given back after the page.
#include "common/TestSupport.h"
#include "mapview/paint/PaintTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

class PrintedPageTest : public PaintTest
{
protected:
    void SetUp() override
    {
        PaintTest::SetUp();
        int nWidth = 0, nHeight = 0, nDpiX = 0, nDpiY = 0;
        app.GetPrinterPixels(nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY);
        map->m_dDpiScale = 2.0;
        map->SetScreenCenter(kPageWidth / 2, kPageHeight / 2);
    }
    static constexpr int kPageWidth = 1000, kPageHeight = 1400;
    int nMarginX = 0, nMarginY = 0;
};

bool Near(const Gdiplus::RectF& a, const Gdiplus::RectF& b)
{
    return std::fabs(a.X - b.X) < 1e-3 && std::fabs(a.Y - b.Y) < 1e-3 && std::fabs(a.Width - b.Width) < 1e-3 &&
           std::fabs(a.Height - b.Height) < 1e-3;
}

std::string Text(const Gdiplus::RectF& r)
{
    return std::to_string(r.X) + " " + std::to_string(r.Y) + " " + std::to_string(r.Width) + " " +
           std::to_string(r.Height);
}

} // namespace

TEST_F(PrintedPageTest, TheLayersGetTheFramedMapAboveTheFooterInsideThePrinterMargins)
{
    MemoryCanvas canvas(kPageWidth, kPageHeight);
    canvas.dc.m_bPrinting = TRUE;
    Paint(canvas, true);

    // The page less the margins, then 11s around the map and a footer of 92s at s = 2.
    const float x = static_cast<float>(nMarginX), y = static_cast<float>(nMarginY);
    const float w = kPageWidth - 2.0f * nMarginX, h = kPageHeight - 2.0f * nMarginY;
    EXPECT_TRUE(Near(map->rcMapArea, Gdiplus::RectF(x + 22, y + 22, w - 44, h - 228))) << Text(map->rcMapArea);
    EXPECT_TRUE(Near(map->rcPage, Gdiplus::RectF(x, y, w, h - 184))) << Text(map->rcPage);
    EXPECT_TRUE(Near(map->rcOverlay, Gdiplus::RectF(x, y, w, h))) << Text(map->rcOverlay);
    // The scale bar's footer starts right of the logo, 70s high at its own proportions.
    const float fLogo = map->m_pLogoImage ? map->m_pLogoImage->GetWidth() * 140.0f / map->m_pLogoImage->GetHeight() : 0;
    EXPECT_TRUE(Near(map->rcFooter, Gdiplus::RectF(x + fLogo, y + h - 184, w - fLogo, 184))) << Text(map->rcFooter);

    // Paper gets the north arrow and the printed basemap notice, no screen overlays.
    EXPECT_TRUE(map->Called("north arrow"));
    EXPECT_TRUE(map->Called("basemap notice printed"));
    EXPECT_FALSE(map->Called("measure tool"));
    EXPECT_FALSE(map->Called("print area"));
}

TEST_F(PrintedPageTest, WhatLayersDrewBeyondTheMapIsWipedAndTheMapIsFramed)
{
    // A layer that draws over the whole page, clip or not.
    map->onBackground = [](Gdiplus::Graphics* g) {
        g->ResetClip();
        Gdiplus::SolidBrush red(Gdiplus::Color(0xFFFF0000));
        g->FillRectangle(&red, -100.0f, -100.0f, 3000.0f, 3000.0f);
    };
    MemoryCanvas canvas(kPageWidth, kPageHeight);
    canvas.dc.m_bPrinting = TRUE;
    Paint(canvas, true);
    const Gdiplus::RectF map_ = map->rcMapArea;
    const int left = static_cast<int>(map_.X), top = static_cast<int>(map_.Y);
    const int right = static_cast<int>(map_.X + map_.Width), bottom = static_cast<int>(map_.Y + map_.Height);
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    EXPECT_EQ(canvas.dc.GetPixel(midX, midY), red);
    // Outside the map, inside the page: white all round, the footer included.
    for (auto [px, py] : {std::pair{left - 5, midY}, {right + 5, midY}, {midX, top - 5}, {midX, bottom + 40}})
        EXPECT_EQ(canvas.dc.GetPixel(px, py), white) << px << "," << py;
    // The frame lies on the map's edge, 2 pixels wide at s = 2.
    int nBlack = 0;
    for (int px = left - 2; px <= left + 2; ++px)
        nBlack += canvas.dc.GetPixel(px, midY) == black;
    EXPECT_GE(nBlack, 1);
    EXPECT_LE(nBlack, 3);
}

TEST_F(PrintedPageTest, TheMapCentreMovesForThePageAndComesBack)
{
    double dLat0 = 0, dLon0 = 0;
    map->GetCenter(dLat0, dLon0);
    double dLatPage = 0, dLonPage = 0;
    map->onBackground = [&](Gdiplus::Graphics*) { map->GetCenter(dLatPage, dLonPage); };
    MemoryCanvas canvas(kPageWidth, kPageHeight);
    canvas.dc.m_bPrinting = TRUE;
    Paint(canvas, true);
    // 30s = 60 pixels below the middle while the page is drawn, at 1e-3 degrees a pixel.
    EXPECT_NEAR(dLatPage, dLat0 - 60 * 1e-3 / map->m_dAspect, 1e-6);
    EXPECT_NEAR(dLonPage, dLon0, 1e-9);
    // Back within a twentieth of a pixel: the plain map's aspect follows the centre's latitude.
    double dLat = 0, dLon = 0;
    map->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, dLat0, 0.05 * 1e-3);
    EXPECT_NEAR(dLon, dLon0, 1e-9);
    // No refresh timer for paper.
    EXPECT_FALSE(map->m_bRefreshTimerRunning);
    EXPECT_TRUE(map->Called("clear tags"));

    // A page that fails on the way gives the centre back all the same.
    map->onBackground = [](Gdiplus::Graphics*) { ReportAssertion(0, 1, __FILE__, __LINE__); };
    EXPECT_TRUE(FailsInternalCheck([&] { Paint(canvas, true); }));
    map->GetCenter(dLat, dLon);
    EXPECT_NEAR(dLat, dLat0, 0.1 * 1e-3);
    EXPECT_NEAR(dLon, dLon0, 1e-9);
    EXPECT_FALSE(map->m_bInDraw);
}

TEST_F(PrintedPageTest, ANarrowPageHalvesTheLogoAtMostTwiceAndThenLeavesItOut)
{
    MemoryCanvas probe(kPageWidth, kPageHeight);
    probe.dc.m_bPrinting = TRUE;
    Paint(probe, true);
    if (!map->m_pLogoImage)
        GTEST_SKIP() << "no logo picture in this build";
    const double dFull = map->m_pLogoImage->GetWidth() * 140.0 / map->m_pLogoImage->GetHeight();
    struct Case
    {
        double dPageWidth;
        double dLogo;
    };
    const Case cases[] = {{dFull + 1, dFull}, {dFull - 1, dFull / 2}, {dFull / 4 + 1, dFull / 4}, {dFull / 4 - 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dPageWidth);
        const int nWidth = static_cast<int>(c.dPageWidth) + 2 * nMarginX;
        map->SetScreenCenter(nWidth / 2, kPageHeight / 2);
        MemoryCanvas canvas(nWidth, kPageHeight);
        canvas.dc.m_bPrinting = TRUE;
        Paint(canvas, true);
        EXPECT_NEAR(map->rcFooter.X - nMarginX, c.dLogo, 1e-3);
    }
}

TEST_F(PrintedPageTest, TheTitleIsDrawnInTheFooterAndShrinksToFitIt)
{
    // At s = 2 the first size is 48 pixels; a title four times the footer's width comes out
    // at well under half of it.
    struct Case
    {
        std::string strTitle;
        int nMinHeight, nMaxHeight;
    };
    const Case cases[] = {{"", 0, 0}, {"Trail Map", 25, 60}, {std::string(30, 'W'), 2, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strTitle.size());
        doc.SetMapTitle(AfxUtf8ToString(c.strTitle));
        MemoryCanvas canvas(kPageWidth, kPageHeight);
        canvas.dc.m_bPrinting = TRUE;
        Paint(canvas, true);
        // The dark rows of the footer right of the logo.
        const Gdiplus::RectF box = map->rcFooter;
        int nTop = kPageHeight, nBottom = -1;
        for (int py = static_cast<int>(box.Y) + 1; py < static_cast<int>(box.Y + box.Height); ++py)
            for (int px = static_cast<int>(box.X) + 1; px < static_cast<int>(box.X + box.Width); px += 2) {
                const COLORREF cr = canvas.dc.GetPixel(px, py);
                if (GetRValue(cr) < 100 && GetGValue(cr) < 100 && GetBValue(cr) < 100) {
                    nTop = std::min(nTop, py);
                    nBottom = std::max(nBottom, py);
                }
            }
        const int nHeight = nBottom < 0 ? 0 : nBottom - nTop + 1;
        EXPECT_GE(nHeight, c.nMinHeight);
        EXPECT_LE(nHeight, c.nMaxHeight);
        // Below the footer's top margin of 10s.
        if (nHeight)
            EXPECT_GE(nTop, box.Y + 20);
    }
}
