// A map printed through the real print loop into a PDF file, the page rendered again and
// read by its pixels: the margins, the frame and the footer where the page layout puts them,
// ground distances at the print scale, and the basemap's attribution over printed tiles.
#include "PrintSupport.h"
#include "afx/AfxConv.h"
#include "afx/AfxDC.h"
#include "common/TestSupport.h"
#include "document/DocumentTestSupport.h"
#include "foundation/Preferences.h"
#include "imaging/ImgSource.h"
#include "mapview/MapView.h"
#include "shell/SolvantricApp.h"
#include "styles/SymbolRegistry.h"
#include "tiles/ImageTile.h"
#include "tiles/ImageTileLists.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

AfxPrinterInfo PdfPrinter()
{
    AfxPrinterInfo pdf;
    pdf.strName = _T("PDF File");
    pdf.strDriver = _T("PDF");
    pdf.strPort = _T("FILE:");
    return pdf;
}

std::string PdfText(const std::string& strPdf)
{
    std::string strText;
    if (FILE* pPipe = popen(("pdftotext -layout '" + strPdf + "' - 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
            strText.append(buffer, n);
        pclose(pPipe);
    }
    return strText;
}

// The box of the pixels in a rectangle that are not white; empty when there are none.
struct Ink
{
    int nLeft = 1 << 30, nTop = 1 << 30, nRight = -1, nBottom = -1, nCount = 0;
    bool Any() const { return nCount > 0; }
    double CentreX() const { return (nLeft + nRight) / 2.0; }
};
Ink InkIn(const RenderedPage& page, int x0, int y0, int x1, int y1)
{
    Ink ink;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!page.IsWhite(x, y)) {
                ink.nLeft = std::min(ink.nLeft, x);
                ink.nRight = std::max(ink.nRight, x);
                ink.nTop = std::min(ink.nTop, y);
                ink.nBottom = std::max(ink.nBottom, y);
                ++ink.nCount;
            }
    return ink;
}

constexpr double kLat = 38.9, kLon = -77.0;

class PrintedPageTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        AfxSetPrinters({PdfPrinter()});
        // The symbols are made for the main window's screen.
        wnd.CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        app.m_pMainWnd = &wnd;
        registry.Initialize();
        m_pPreviousRegistry = SetSymbolRegistry(&registry);
        SetSettingInt(_T("Print"), _T("Margin"), 24);
        SetSettingInt(_T("Print"), _T("Reset"), 0);
        // The page's layout is measured without the coordinate grid and its margin labels.
        SetSettingInt(_T("Map"), _T("Grid Lines"), 0);
        // The bar's scale and centre stand for the print.
        SetSettingInt(_T("Toolbar"), _T("Print"), 1);
        SetSettingInt(_T("Print"), _T("Scale"), 24000);
        map = std::make_unique<CScaledMapView>();
        doc.AddView(map.get());
        doc.SetMapTitle(_T("Lake Trip"));
        folder = AfxTestFreshFolder();
    }
    void TearDown() override
    {
        SetSettingInt(_T("Toolbar"), _T("Print"), 0);
        SetSettingInt(_T("Map"), _T("Grid Lines"), 3);
        doc.RemoveView(map.get());
        map.reset();
        app.FreeImageTileLists();
        SetSymbolRegistry(m_pPreviousRegistry);
        app.m_pMainWnd = nullptr;
        AfxResetPrinters();
        DocumentTest::TearDown();
    }
    void ShowMap(int nMapType, double dScale)
    {
        if (nMapType != MAP_TYPE_WHITE) {
            ASSERT_TRUE(map->SwitchMapType(nMapType, 0));
        }
        CString strError;
        ASSERT_TRUE(map->SetCenter(kLat, kLon, strError, __FILE__, __LINE__));
        map->SetScale(dScale);
        PaintScreen();
        map->m_dPrintCenterLat = kLat;
        map->m_dPrintCenterLon = kLon;
    }
    void PaintScreen()
    {
        CDC screen;
        ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
        map->OnPrepareDC(&screen, nullptr);
    }
    void AddWaypoint(double dLat, double dLon)
    {
        CCommandTransaction command(&doc, kTestCommand);
        CWaypoint* pWaypoint = NewWaypoint(CString(), dLat, dLon);
        pWaypoint->SetImportance(nullptr, 0, 3);
        doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
    }
    // The print command with the PDF file printer; the page rendered at nDpi.
    RenderedPage Print(const std::string& strName, int nDpi)
    {
        presenter.strPrintFile = folder + "/" + strName + ".pdf";
        map->OnCmdMsg(57607, CN_COMMAND, nullptr, nullptr);
        return RenderPdfPage(presenter.strPrintFile, nDpi);
    }

    CWnd wnd;
    CSymbolRegistry registry;
    CTestPrintPresenter presenter;
    std::unique_ptr<CScaledMapView> map;
    std::string folder;

private:
    CSymbolRegistry* m_pPreviousRegistry = nullptr;
};

} // namespace

TEST_F(PrintedPageTest, TheLetterPageHasItsMarginsFrameFooterAndGroundDistancesAtOneTo24000)
{
    ShowMap(MAP_TYPE_WHITE, 2e-5);
    const double dScreenScale = map->GetScale();
    // 1200 m apart north to south on the ellipsoid: 5 cm on paper at 1 : 24000.
    double dNorthLat = 0, dNorthLon = 0, dSouthLat = 0, dSouthLon = 0;
    GeographicLib::Geodesic::WGS84().Direct(kLat, kLon, 0, 600, dNorthLat, dNorthLon);
    GeographicLib::Geodesic::WGS84().Direct(kLat, kLon, 180, 600, dSouthLat, dSouthLon);
    AddWaypoint(dNorthLat, dNorthLon);
    AddWaypoint(dSouthLat, dSouthLon);

    // The print area is shown on the screen while the bar is open, never on the page.
    map->UpdatePrintArea();
    map->m_bPrintAreaSelected = 1;

    // Rendered at 200 dpi, a third of the printer's pixels.
    const RenderedPage page = Print("layout", 200);
    const PdfInfo info = ReadPdfInfo(presenter.strPrintFile);
    EXPECT_EQ(info.nPages, 1);
    EXPECT_NEAR(info.dWidthPt, 612, 0.5);
    EXPECT_NEAR(info.dHeightPt, 792, 0.5);
    ASSERT_EQ(std::pair(page.nWidth, page.nHeight), std::pair(1700, 2200));

    // Printer pixels: the margins are 150 (24/96 inch, a PDF has no unprintable border), the
    // map is framed 68.75 (11 x 6.25) inside them and ends 643.75 (103 x 6.25) above the
    // bottom margin; the footer is the bottom 575 (92 x 6.25) of the page inside the margins.
    const auto at = [](double dDevice) { return static_cast<int>(std::lround(dDevice / 3)); };
    const int nMapLeft = at(218.75), nMapRight = at(4881.25), nMapTop = at(218.75), nMapBottom = at(5806.25);
    const int nMiddle = 1100;
    // Nothing is drawn in the margins or between them and the frame.
    EXPECT_FALSE(InkIn(page, 0, 0, 1700, nMapTop - 3).Any());
    EXPECT_FALSE(InkIn(page, 0, 0, nMapLeft - 3, nMapBottom).Any());
    EXPECT_FALSE(InkIn(page, nMapRight + 3, 0, 1700, nMapBottom).Any());
    EXPECT_FALSE(InkIn(page, 0, nMapBottom + 3, 1700, at(5875) - 1).Any());
    // The frame: a black line of 6.25 printer pixels along each side of the map.
    for (const auto& [x, y] : {std::pair(nMapLeft, nMiddle), std::pair(nMapRight, nMiddle), std::pair(850, nMapTop),
                               std::pair(850, nMapBottom)}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_TRUE(page.IsDark(x, y));
    }

    // The two waypoints' symbols, centred on the meridian through the page's middle; the map
    // centre lies 187 printer pixels (int(30 x 6.25)) above the page's middle, as the print
    // area shows it on the screen.
    std::vector<int> rows;
    for (int y = nMapTop + 5; y < nMapBottom - 5; ++y)
        if (InkIn(page, 845, y, 856, y + 1).Any())
            rows.push_back(y);
    ASSERT_FALSE(rows.empty());
    std::vector<std::vector<int>> symbols(1);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows[i] - rows[i - 1] > 5)
            symbols.emplace_back();
        symbols.back().push_back(rows[i]);
    }
    ASSERT_EQ(symbols.size(), 2u);
    const double dNorth = (symbols[0].front() + symbols[0].back()) / 2.0;
    const double dSouth = (symbols[1].front() + symbols[1].back()) / 2.0;
    // 5 cm at 200 dpi, within 1 %.
    EXPECT_NEAR(dSouth - dNorth, 50 / 25.4 * 200, 4);
    EXPECT_NEAR((dNorth + dSouth) / 2, (3300 - 187) / 3.0, 3);

    // The footer: the logo at the left in the bottom 70 x 6.25 pixels, the map title centred
    // between it and the north arrow's box, the 80 x 6.25 pixels at the right end.
    const Ink logo = InkIn(page, at(150) - 2, at(5875), at(1246), at(6450) + 2);
    ASSERT_TRUE(logo.Any());
    EXPECT_GE(logo.nLeft, at(150) - 1);
    EXPECT_LE(logo.nLeft, at(150) + 10);
    EXPECT_GE(logo.nTop, at(6012.5) - 3);
    EXPECT_LE(logo.nBottom, at(6450) + 1);
    // The scale bar's numbers start 48 x 6.25 below the footer's top.
    const Ink title = InkIn(page, at(1246) + 2, at(5875), at(4950 - 500) - 2, at(5875 + 300));
    ASSERT_TRUE(title.Any());
    EXPECT_NEAR(title.CentreX(), at((1246 + 4950 - 500) / 2.0), 6);
    EXPECT_GE(title.nTop, at(5937.5) - 2);
    EXPECT_NE(PdfText(presenter.strPrintFile).find("Lake Trip"), std::string::npos);
    int nFramePixels = 0;
    for (int y = 0; y < page.nHeight; ++y)
        for (int x = 0; x < page.nWidth; ++x) {
            const unsigned int c = page.At(x, y);
            nFramePixels += c == 0x0000FFu || c == 0xFFFF00u;
        }
    EXPECT_EQ(nFramePixels, 0);

    // The next screen paint is at the screen's scale again.
    PaintScreen();
    EXPECT_EQ(map->GetScale(), dScreenScale);
    EXPECT_EQ(map->m_dSavedScale, -1.0);
}

TEST_F(PrintedPageTest, OverPrintedTilesThePageNamesTheBasemapAndItsAttribution)
{
    ASSERT_TRUE(MergeDefaultMapServerSettings());
    const std::string strMapFolder = folder + "/maps";
    fs::create_directories(strMapFolder);
    GetPreferenceProfile()->WriteProfileString(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(strMapFolder));
    app.GetPreferences().m_InternetConnect.SetValue(1);
    // No tile is downloaded: the page shows what the cache holds.
    app.GetImageTileLists().m_dispatcher = [](const CImageTilePtr&) { return false; };
    ShowMap(MAP_TYPE_STREET, 4.77);

    // A first print tells the level and the ground of the page; its tiles are then cached.
    Print("placeholders", 50);
    const int nLevel = GetSettingInt(_T("Map Center"), _T("OSM Scale"), 0);
    ASSERT_GT(nLevel, 5);
    const int x0 = CMapView::LonToTileX(map->m_dBoundsWest, nLevel) - 1;
    const int x1 = CMapView::LonToTileX(map->m_dBoundsEast, nLevel) + 1;
    const int y0 = CMapView::LatToTileY(map->m_dBoundsNorth, nLevel) - 1;
    const int y1 = CMapView::LatToTileY(map->m_dBoundsSouth, nLevel) + 1;
    ASSERT_LT((x1 - x0 + 1) * (y1 - y0 + 1), 200);
    std::vector<BYTE> rgb(256 * 256 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 40;
        rgb[i + 1] = 160;
        rgb[i + 2] = 90;
    }
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            CImageTile tile(map->m_nTileMapType, nLevel, x, y, map->m_nWorldCenterZone);
            const std::string path = AfxStringToUtf8(tile.GetCachePath()) + ".png";
            tile.ReleaseForDeletion(0);
            fs::create_directories(fs::path(path).parent_path());
            HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
            const BOOL bWritten = is6_WritePNG(hDest, rgb.data(), 256, 256, 256 * 3, 8, 2, 0, 0, nullptr, 0);
            ASSERT_TRUE(is6_CloseDest(hDest) && bWritten);
        }
    app.FreeImageTileLists();

    const RenderedPage page = Print("tiles", 100);
    ASSERT_EQ(std::pair(page.nWidth, page.nHeight), std::pair(850, 1100));
    const auto isTile = [&](int x, int y) {
        const unsigned int c = page.At(x, y);
        return std::abs(int(c >> 16) - 40) <= 6 && std::abs(int((c >> 8) & 0xFF) - 160) <= 6 &&
               std::abs(int(c & 0xFF) - 90) <= 6;
    };
    // The map area is covered by the tiles' green, the margins stay white.
    for (const auto& [x, y] : {std::pair(60, 60), std::pair(425, 500), std::pair(790, 900)}) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_TRUE(isTile(x, y)) << std::hex << page.At(x, y);
    }
    EXPECT_TRUE(page.IsWhite(10, 500));
    // At the map's lower right the basemap text, dark on its white halo, over the tiles.
    const int nMapRight = static_cast<int>(4881.25 / 6), nMapBottom = static_cast<int>(5806.25 / 6);
    int nDark = 0, nHalo = 0, nOther = 0;
    for (int y = nMapBottom - 25; y < nMapBottom - 1; ++y)
        for (int x = nMapRight - 400; x < nMapRight - 1; ++x) {
            if (page.IsDark(x, y))
                ++nDark;
            else if (page.IsWhite(x, y))
                ++nHalo;
        }
    for (int y = nMapBottom - 80; y < nMapBottom - 40; ++y)
        for (int x = nMapRight - 400; x < nMapRight - 1; ++x)
            nOther += !isTile(x, y);
    EXPECT_GT(nDark, 200);
    EXPECT_GT(nHalo, 200);
    EXPECT_EQ(nOther, 0);
}
