/*
 * Checks how the map is printed, previewed and framed for printing, from the view's scale and
 * centre down to the pixels of the PDF. The fixture sets up the print settings and a PDF printer;
 * the tests drive the view mostly by command ids, while a test presenter takes the place of the
 * print dialog and the preview window. Printing changes the view's scale and dpi, and the next
 * screen paint puts the screen's values back, so ShowMap ends with such a paint. The settings are
 * shared state: they are set before the command or call that reads them.
 */
#include "PrintSupport.h"
#include "afx/AfxDC.h"
#include "afx/AfxPrinter.h"
#include "common/ObjectDoubles.h"
#include "common/TestSupport.h"
#include "document/DocumentTestSupport.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "mapview/MapView.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "shell/DlgPrintMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace {

// The view records what each printed page was drawn with, and marks the page with a black
// square at (600, 600) to (1200, 1200) device pixels so that the file shows where it drew.
class CRecordingMapView : public CScaledMapView
{
public:
    struct Page
    {
        bool bAppPrinting;
        double dDenominator;
        double dDeviceDpi;
        double dGraphicsDpi;
        double dLat, dLon;
        int nCenterX, nCenterY;
        CRect rectDraw;
    };
    // The values are read before the base class draws. The square is drawn last, or the map would
    // cover it. The dpi is taken both from the view and from a new Graphics on the page's DC, so
    // that a test can check that the two agree.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        Page page{};
        page.bAppPrinting = g_pApp && g_pApp->IsPrinting();
        page.dDenominator = GetMapScaleRatio();
        page.dDeviceDpi = m_dDeviceDpi;
        page.dGraphicsDpi = Gdiplus::Graphics(pDC->GetSafeHdc()).GetDpiY();
        GetCenter(page.dLat, page.dLon);
        page.nCenterX = m_nScreenCenterX;
        page.nCenterY = m_nScreenCenterY;
        page.rectDraw = pInfo->m_rectDraw;
        pages.push_back(page);
        CMapView::OnPrint(pDC, pInfo);
        pDC->FillSolidRect(600, 600, 600, 600, RGB(0, 0, 0));
    }
    std::vector<Page> pages;
};

// Stands for the main frame: keeps what is posted to it. It outlives every application
// object of the run, which destroys the print bar whose parent it is.
class CMainRecorder : public CWnd
{
public:
    CMainRecorder() { CreateEx(0, nullptr, _T("main"), WS_POPUP, 0, 0, 10, 10, nullptr, nullptr); }
    std::vector<std::pair<UINT, WPARAM>> posted;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == 0x8001 || message == 0x8002)
            posted.emplace_back(message, wParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Made on first use and never deleted. As it outlives a single test, posted is emptied before the
// step whose messages are to be compared.
CMainRecorder& MainRecorder()
{
    static auto* pMain = new CMainRecorder;
    AfxTestAbandon(pMain);
    return *pMain;
}

AfxPrinterInfo PdfFilePrinter()
{
    AfxPrinterInfo pdf;
    pdf.strName = _T("PDF File");
    pdf.strDriver = _T("PDF");
    pdf.strPort = _T("FILE:");
    return pdf;
}

// Gives -1 for a missing entry, which tells it apart from a stored 0.
int Setting(LPCTSTR pszSection, LPCTSTR pszKey)
{
    return GetSettingInt(pszSection, pszKey, -1);
}

constexpr double kViewLat = 38.9, kViewLon = -77.0;

class MapPrintTest : public DocumentTest
{
protected:
    // The settings get fixed values before the view is made, so that a test does not depend on
    // what another one stored: print bar hidden, scale 1:24000, margin 24.
    void SetUp() override
    {
        DocumentTest::SetUp();
        AfxSetPrinters({PdfFilePrinter()});
        SetSettingInt(_T("Toolbar"), _T("Print"), 0);
        SetSettingInt(_T("Print"), _T("Reset"), 0);
        SetSettingInt(_T("Print"), _T("Scale"), 24000);
        SetSettingInt(_T("Print"), _T("Margin"), 24);
        map = std::make_unique<CRecordingMapView>();
        doc.AddView(map.get());
        folder = AfxTestFreshFolder();
    }
    void TearDown() override
    {
        doc.RemoveView(map.get());
        map.reset();
        app.m_pMainWnd = nullptr;
        AfxResetPrinters();
        DocumentTest::TearDown();
    }
    void ShowMap(int nMapType)
    {
        if (nMapType != MAP_TYPE_WHITE) {
            ASSERT_TRUE(map->SwitchMapType(nMapType, 0));
        }
        CString strError;
        ASSERT_TRUE(map->SetCenter(kViewLat, kViewLon, strError, __FILE__, __LINE__)) << U8(strError);
        map->SetScale(nMapType == MAP_TYPE_WHITE ? 1e-4 : 4.77);
        PaintScreen();
    }
    // What a screen paint does first.
    void PaintScreen()
    {
        CDC screen;
        ASSERT_TRUE(screen.CreateCompatibleDC(nullptr));
        // A null CPrintInfo makes this a screen paint. After a print it restores the saved scale
        // and the screen's dpi.
        map->OnPrepareDC(&screen, nullptr);
    }
    // Runs the handler directly and returns when it has finished; for a preview that is after the
    // preview has closed.
    void Command(UINT nId) { map->OnCmdMsg(nId, CN_COMMAND, nullptr, nullptr); }

    std::unique_ptr<CRecordingMapView> map;
    // Answers in place of the user. An empty strPrintFile cancels the print dialog and a path
    // accepts it; whilePreviewOpen is called while the preview is open. nPrintDialogs counts on
    // until a test sets it to 0.
    CTestPrintPresenter presenter;
    std::string folder;
};

} // namespace

TEST_F(MapPrintTest, APageIsDrawnAtThePrintScaleAndTheNextScreenPaintHasTheScreenScale)
{
    for (int nMapType : {MAP_TYPE_WHITE, MAP_TYPE_STREET}) {
        SCOPED_TRACE(nMapType);
        ShowMap(nMapType);
        ASSERT_EQ(map->m_dDeviceDpi, 96.0);
        const double dScreenScale = map->GetScale();
        SetSettingInt(_T("Print"), _T("Scale"), 24000);
        map->m_dPrintCenterLat = 38.95;
        map->m_dPrintCenterLon = -77.1;

        CDC printer;
        ASSERT_TRUE(printer.CreateDC(nullptr, _T("PDF File"), nullptr, nullptr));
        // CDC::IsPrinting reports this flag, which the framework sets itself during a real print
        // job.
        printer.m_bPrinting = TRUE;
        CPrintInfo info;
        // A preview paints its page again and again: the first one keeps the screen scale.
        for (int nPaint = 0; nPaint < 2; ++nPaint) {
            map->OnPrepareDC(&printer, &info);
            EXPECT_NEAR(map->GetMapScaleRatio(), 24000, 24000 * 1e-5);
            // Were the scale saved again on the second paint, the print scale would stand here and
            // the screen would be left with it.
            EXPECT_EQ(map->m_dSavedScale, dScreenScale);
        }
        EXPECT_EQ(map->m_dDeviceDpi, 600.0);
        // 600 / 96 = 6.25 printer pixels for one screen pixel. The page is 5100 x 6600 pixels, so
        // its middle is 2550, 3300.
        EXPECT_EQ(map->m_dDpiScale, 6.25);
        EXPECT_EQ(GetSettingDouble(_T("Print"), _T("Last DPI Multiplier"), 0), 6.25);
        EXPECT_EQ(std::pair(map->m_nScreenCenterX, map->m_nScreenCenterY), std::pair(2550, 3300));
        double dLat = 0, dLon = 0;
        map->GetCenter(dLat, dLon);
        EXPECT_NEAR(dLat, 38.95, 1e-9);
        EXPECT_NEAR(dLon, -77.1, 1e-9);

        PaintScreen();
        EXPECT_EQ(map->GetScale(), dScreenScale);
        EXPECT_EQ(map->m_dSavedScale, -1.0);
        EXPECT_EQ(map->m_dDeviceDpi, 96.0);
    }
}

TEST_F(MapPrintTest, AStoredScaleOfZeroKeepsTheGroundPerPixel)
{
    ShowMap(MAP_TYPE_WHITE);
    SetSettingInt(_T("Print"), _T("Scale"), 0);
    map->m_dPrintCenterLat = kViewLat;
    map->m_dPrintCenterLon = kViewLon;
    const double dMetersPerPixel = map->GetMetersPerPixel();
    CDC printer;
    ASSERT_TRUE(printer.CreateDC(nullptr, _T("PDF File"), nullptr, nullptr));
    printer.m_bPrinting = TRUE;
    CPrintInfo info;
    map->OnPrepareDC(&printer, &info);
    // The metres a pixel stay the same while the dpi rises from 96 to 600, so an inch of paper
    // covers 6.25 times the ground of a screen inch. The stored 0 is left alone, so the next print
    // behaves the same way.
    EXPECT_NEAR(map->GetMetersPerPixel(), dMetersPerPixel, dMetersPerPixel * 1e-5);
    EXPECT_EQ(Setting(_T("Print"), _T("Scale")), 0);
}

TEST_F(MapPrintTest, PrintingWritesOneLetterPageAtTheScaleOfTheViewOrOfTheBar)
{
    struct Case
    {
        const char* name;
        bool bBarShown;
    };
    for (const Case& c : {Case{"bar hidden", false}, Case{"bar shown", true}}) {
        SCOPED_TRACE(c.name);
        map->pages.clear();
        ShowMap(MAP_TYPE_WHITE);
        // Read before the command, which changes the view's scale, and cut to a whole number
        // because the setting is an int.
        const int nViewScale = static_cast<int>(map->GetMapScaleRatio());
        SetSettingInt(_T("Toolbar"), _T("Print"), c.bBarShown ? 1 : 0);
        SetSettingInt(_T("Print"), _T("Scale"), 50000);
        map->m_dPrintCenterLat = 39.0;
        map->m_dPrintCenterLon = -77.2;
        presenter.strPrintFile = folder + "/" + c.name + ".pdf";

        Command(57607);

        // With the bar hidden the command takes scale and centre from the view and stores that
        // scale over the 50000. With the bar shown, the stored scale and the print centre decide.
        const int nScale = c.bBarShown ? 50000 : nViewScale;
        const std::pair<double, double> center = c.bBarShown ? std::pair(39.0, -77.2) : std::pair(kViewLat, kViewLon);
        EXPECT_EQ(Setting(_T("Print"), _T("Scale")), nScale);
        ASSERT_EQ(map->pages.size(), 1u);
        const CRecordingMapView::Page& page = map->pages[0];
        EXPECT_TRUE(page.bAppPrinting);
        EXPECT_EQ(page.dDeviceDpi, 600.0);
        EXPECT_EQ(page.dGraphicsDpi, 600.0);
        EXPECT_NEAR(page.dDenominator, nScale, nScale * 1e-5);
        EXPECT_NEAR(page.dLat, center.first, 1e-9);
        EXPECT_NEAR(page.dLon, center.second, 1e-9);
        // Letter is 8.5 x 11 inches: 8.5 * 600 = 5100 and 11 * 600 = 6600 device pixels. In the
        // PDF's points, 72 to the inch, that is 612 x 792.
        EXPECT_EQ(page.rectDraw, CRect(0, 0, 5100, 6600));
        EXPECT_FALSE(app.IsPrinting());

        const PdfInfo info = ReadPdfInfo(presenter.strPrintFile);
        EXPECT_EQ(info.nPages, 1);
        EXPECT_NEAR(info.dWidthPt, 612, 0.5);
        EXPECT_NEAR(info.dHeightPt, 792, 0.5);
        // The square lies where the page's device pixels put it: 600 of them an inch.
        const RenderedPage rendered = RenderPdfPage(presenter.strPrintFile, 100);
        ASSERT_EQ(std::pair(rendered.nWidth, rendered.nHeight), std::pair(850, 1100));
        // At 100 pixels an inch the square from 600 to 1200 device pixels spans 100 to 200. The
        // probes lie 2 or 3 pixels to either side of its edges, which leaves room for blurred
        // ones.
        EXPECT_TRUE(rendered.IsDark(102, 102));
        EXPECT_TRUE(rendered.IsDark(197, 197));
        EXPECT_TRUE(rendered.IsWhite(97, 150));
        EXPECT_TRUE(rendered.IsWhite(203, 150));
    }
}

TEST_F(MapPrintTest, ACancelledPrintDialogPrintsNothing)
{
    ShowMap(MAP_TYPE_WHITE);
    presenter.strPrintFile.clear();
    Command(57607);
    EXPECT_EQ(presenter.nPrintDialogs, 1);
    EXPECT_TRUE(map->pages.empty());
    EXPECT_FALSE(app.IsPrinting());
    EXPECT_EQ(map->m_dSavedScale, -1.0);
}

TEST_F(MapPrintTest, APageThatCannotBeWrittenIsReportedAndEndsTheJob)
{
    ShowMap(MAP_TYPE_WHITE);
    // The folder is never made, so writing has to fail. The job must end all the same: IsPrinting
    // is false again and the next screen paint gives up the saved scale.
    presenter.strPrintFile = folder + "/no such folder/map.pdf";
    Command(57607);
    ASSERT_EQ(app.messageBoxes.size(), 1u);
    EXPECT_EQ(app.messageBoxes[0], "Failed to print the document.");
    EXPECT_FALSE(app.IsPrinting());
    EXPECT_FALSE(std::filesystem::exists(presenter.strPrintFile));
    PaintScreen();
    EXPECT_EQ(map->m_dSavedScale, -1.0);
}

TEST_F(MapPrintTest, PreviewDrawsThePageAndItsPrintButtonPrints)
{
    struct Case
    {
        const char* name;
        UINT nCommand;
        bool bPressPrint;
    };
    const Case cases[] = {
        {"Print Preview, closed", 57609, false},
        {"the bar's Preview, closed", 2983, false},
        {"Print pressed", 57609, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        map->pages.clear();
        presenter.nPrintDialogs = 0;
        ShowMap(MAP_TYPE_WHITE);
        presenter.strPreviewFile = folder + "/preview " + c.name + ".pdf";
        presenter.strPrintFile = folder + "/printed " + c.name + ".pdf";
        bool bPrintingWhileOpen = false;
        // Runs inside Command(c.nCommand) below, so the locals it captures by reference are still
        // alive. Pressing Print here starts the print from within the open preview.
        presenter.whilePreviewOpen = [&](AfxPreviewSession& session) {
            bPrintingWhileOpen = app.IsPrinting();
            EXPECT_EQ(session.GetPageCount(), 1u);
            if (c.bPressPrint)
                Command(58116);
        };

        Command(c.nCommand);

        EXPECT_TRUE(presenter.bPreviewRendered);
        EXPECT_TRUE(bPrintingWhileOpen);
        EXPECT_TRUE(map->m_bPrintPreviewPending);
        EXPECT_EQ(ReadPdfInfo(presenter.strPreviewFile).nPages, 1);
        EXPECT_EQ(presenter.nPrintDialogs, c.bPressPrint ? 1 : 0);
        // One page for the preview and, if Print was pressed, one more for the print. ReadPdfInfo
        // gives 0 pages for a print file that was never written.
        EXPECT_EQ(map->pages.size(), c.bPressPrint ? 2u : 1u);
        EXPECT_EQ(ReadPdfInfo(presenter.strPrintFile).nPages, c.bPressPrint ? 1 : 0);
        EXPECT_FALSE(app.IsPrinting());
        PaintScreen();
        EXPECT_EQ(map->m_dSavedScale, -1.0);
    }
    // Without an open preview its Print button does nothing.
    presenter.nPrintDialogs = 0;
    map->pages.clear();
    Command(58116);
    EXPECT_EQ(presenter.nPrintDialogs, 0);
    EXPECT_TRUE(map->pages.empty());
}

// A route's name on the previewed page reads from left to right also where it begins past a
// turn, on a leg that runs west: the name is drawn in a colour of its own, and its letters'
// bars, at their tops, make the fullest row of its ink lie in the upper half of it.
TEST_F(MapPrintTest, APreviewedRouteNameReadsFromLeftToRightAlongALegRunningWest)
{
    SetSettingInt(_T("OpenStreetMap"), _T("Text Color"), 0x0000FF);
    // With the bar shown, the page uses the stored scale of 24000 and the print centre set below.
    // The leg of 1500 m is then 1500 / 24000 m = 62.5 mm long on paper.
    SetSettingInt(_T("Toolbar"), _T("Print"), 1);
    ShowMap(MAP_TYPE_WHITE);
    map->m_dPrintCenterLat = kViewLat;
    map->m_dPrintCenterLon = kViewLon;
    // Up a leg a little east of north, then west on a leg 20 m shorter, so that half the
    // length falls 10 m before the turn.
    const struct
    {
        double dBearingDegrees;
        double dMeters;
    } legs[] = {{4, 1500}, {270, 1480}};
    std::vector<std::pair<double, double>> points = {{0, 0}};
    // kPi is a bearing of due south. Starting 750 m below the centre puts the middle of the first
    // leg near it: the leg ends about 1500 * cos(4 degrees) - 750 = 746 m north and 105 m east of
    // the centre, and the second runs west from there.
    GetGreatCircleDestination(kViewLat, kViewLon, kPi, MetersToRadians(750), &points[0].first, &points[0].second);
    for (const auto& leg : legs) {
        std::pair<double, double> next;
        GetGreatCircleDestination(points.back().first, points.back().second, leg.dBearingDegrees * kRadiansPerDegree,
                                  MetersToRadians(leg.dMeters), &next.first, &next.second);
        points.push_back(next);
    }
    {
        // The block ends the transaction before the preview is asked for. Each waypoint joins the
        // document before the route refers to it.
        CCommandTransaction command(&doc, kTestCommand);
        auto* pRoute = new CRoute(&doc, CString(), CString(), CString(), _T("TTTTTTTT"));
        doc.RouteAdd(__LINE__, pRoute, command.GetToken(), TRUE);
        for (const auto& [dLat, dLon] : points) {
            auto* pWaypoint =
                new CWaypoint(dLat, dLon, 1e25f, 1e25, -1, CString(), CString(), CString(), CString(), CString());
            doc.WaypointAdd(__LINE__, pWaypoint, command.GetToken());
            pRoute->AddWaypoint(&doc, command.GetToken(), pWaypoint);
        }
        pRoute->SetImportance(&doc, command.GetToken(), 6);
    }
    presenter.strPreviewFile = folder + "/west.pdf";

    Command(57609);

    ASSERT_TRUE(presenter.bPreviewRendered);
    const RenderedPage page = RenderPdfPage(presenter.strPreviewFile, 100);
    ASSERT_GT(page.nWidth, 0);
    // Matches the text colour set above: the low byte high, the other two low. The limits of 150
    // and 100 leave room for paler pixels at the letters' edges.
    const auto named = [&](int x, int y) {
        const unsigned int rgb = page.At(x, y);
        return (rgb & 0xFF) > 150 && ((rgb >> 8) & 0xFF) < 100 && ((rgb >> 16) & 0xFF) < 100;
    };
    // The logo below the map is blue too: only the map, in the upper part of the page, counts.
    const int nMapBottom = page.nHeight * 4 / 5;
    std::vector<int> rows(static_cast<size_t>(page.nHeight), 0);
    int nMinY = page.nHeight, nMaxY = -1, nInk = 0;
    for (int y = 0; y < nMapBottom; ++y)
        for (int x = 0; x < page.nWidth; ++x)
            if (named(x, y)) {
                ++rows[static_cast<size_t>(y)];
                ++nInk;
                nMinY = std::min(nMinY, y);
                nMaxY = std::max(nMaxY, y);
            }
    // The check below means nothing without ink: on a page 1100 rows high it would compare 0 -
    // 1100 with (-1 - 1100) / 2 and pass.
    ASSERT_GT(nInk, 30) << "the name is drawn";
    const int nFullest = static_cast<int>(std::max_element(rows.begin(), rows.end()) - rows.begin());
    EXPECT_LT(nFullest - nMinY, (nMaxY - nMinY) / 2)
        << "upright: rows " << nMinY << " to " << nMaxY << ", fullest " << nFullest;
    EXPECT_TRUE(reports.empty()) << reports[0];
}

TEST_F(MapPrintTest, PrintMapOpensAndClosesTheBarAndEscapeAsksForTheSelectTool)
{
    CMainRecorder& main = MainRecorder();
    app.m_pMainWnd = &main;
    ShowMap(MAP_TYPE_WHITE);
    CWaypoint waypoint(kViewLat, kViewLon, 0.0f, 1e25, -1, CString(), _T("W"), CString(), _T("W"), CString());
    map->m_listSelWaypoints.AddTail(&waypoint);

    // The command is a toggle: it opens the bar when it is closed and closes it when it is open.
    // Opening also selects the print area in place of the objects and starts it at the view's
    // centre.
    Command(4568);
    CDlgPrintMap* pBar = app.GetPrintMapBar();
    ASSERT_NE(pBar, nullptr);
    EXPECT_TRUE(pBar->IsWindowVisible());
    EXPECT_EQ(Setting(_T("Toolbar"), _T("Print")), 1);
    // Reset reads 1 after this first opening and 0 after the second, so it does not tell whether
    // the bar is open.
    EXPECT_EQ(Setting(_T("Print"), _T("Reset")), 1);
    EXPECT_EQ(map->m_nTool, 4182);
    EXPECT_TRUE(map->m_bPrintAreaSelected);
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());
    EXPECT_EQ(std::pair(map->m_dPrintCenterLat, map->m_dPrintCenterLon), std::pair(kViewLat, kViewLon));
    EXPECT_EQ(std::pair(map->m_dPrintCenterLatStart, map->m_dPrintCenterLonStart), std::pair(kViewLat, kViewLon));
    // A corner other than 0 shows that opening the bar has worked out the page's corners.
    EXPECT_NE(map->m_dPrintedPage[0], 0.0);

    Command(4568);
    EXPECT_EQ(Setting(_T("Toolbar"), _T("Print")), 0);
    EXPECT_FALSE(pBar->IsWindowVisible());

    // Opened again, the bar is made anew with the settings of the moment.
    Command(4568);
    EXPECT_EQ(Setting(_T("Print"), _T("Reset")), 0);
    // Fetched again, because the pointer from the first opening belongs to the earlier bar.
    pBar = app.GetPrintMapBar();
    ASSERT_NE(pBar, nullptr);
    EXPECT_TRUE(pBar->IsWindowVisible());
    // Delivers what the opening posted, so that after the clear the recorder holds just what
    // Escape causes. The queue is run again after the IDCANCEL because posted messages arrive only
    // then.
    AfxTestProcessEvents();
    main.posted.clear();
    pBar->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    AfxTestProcessEvents();
    EXPECT_FALSE(pBar->IsWindowVisible());
    EXPECT_EQ(Setting(_T("Toolbar"), _T("Print")), 0);
    EXPECT_EQ(main.posted, (std::vector<std::pair<UINT, WPARAM>>{{0x8001, 73}, {0x8002, 4194}}));
}

TEST_F(MapPrintTest, ThePrintAreaShowsThePageAndItsMapAtThePrintScale)
{
    // A Letter page at 600 dpi with the program's margins of 24/96 inch (150 printer pixels),
    // seen at 96 dpi: at the view's own scale the page is 816 x 1056 pixels, the map area
    // 11 units inside the margins (35 pixels) and 103 at the bottom (127), and the print
    // centre 30 units above the page's middle.
    struct Case
    {
        double dScaleFactor;
        double dWidth, dHeight, dInset, dBottomInset, dCenterAbove;
    };
    // 816 x 1056 is 8.5 x 11 inches at 96 dpi. Twice the denominator makes the same paper cover
    // twice the ground, and as the screen scale stays put, each size in the second row is double
    // that in the first.
    const Case cases[] = {
        {1, 816, 1056, 35, 127, 30},
        {2, 1632, 2112, 70, 254, 60},
    };
    ShowMap(MAP_TYPE_WHITE);
    ASSERT_EQ(map->m_dDeviceDpi, 96.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dScaleFactor);
        SetSettingInt(_T("Print"), _T("Scale"),
                      static_cast<int>(std::lround(map->GetMapScaleRatio() * c.dScaleFactor)));
        map->m_dPrintCenterLat = kViewLat;
        map->m_dPrintCenterLon = kViewLon;
        map->UpdatePrintArea();
        // The corners are stored as latitude, longitude pairs in the order top left, top right,
        // bottom left, bottom right: corner 3 is read from elements 6 and 7.
        const auto pixel = [&](const double* pCorners, int i) {
            double x = 0, y = 0;
            CString strError;
            EXPECT_TRUE(map->LatLonToScreen(pCorners[2 * i], pCorners[2 * i + 1], x, y, strError));
            return std::pair(x, y);
        };
        const auto [pageLeft, pageTop] = pixel(map->m_dPrintedPage, 0);
        const auto [pageRight, pageTop2] = pixel(map->m_dPrintedPage, 1);
        const auto [pageLeft2, pageBottom] = pixel(map->m_dPrintedPage, 2);
        const auto [mapLeft, mapTop] = pixel(map->m_dPrintArea, 0);
        const auto [mapRight, mapBottom] = pixel(map->m_dPrintArea, 3);
        double cx = 0, cy = 0;
        CString strError;
        ASSERT_TRUE(map->LatLonToScreen(kViewLat, kViewLon, cx, cy, strError));
        // The scale is a whole number: the pixels are good to about a thousandth.
        const double dTolerance = 0.01 * c.dScaleFactor;
        EXPECT_NEAR(pageRight - pageLeft, c.dWidth, dTolerance);
        EXPECT_NEAR(pageBottom - pageTop, c.dHeight, dTolerance);
        EXPECT_NEAR(pageTop2, pageTop, 1e-6);
        EXPECT_NEAR(pageLeft2, pageLeft, 1e-6);
        EXPECT_NEAR(mapLeft - pageLeft, c.dInset, dTolerance);
        EXPECT_NEAR(pageRight - mapRight, c.dInset, dTolerance);
        EXPECT_NEAR(mapTop - pageTop, c.dInset, dTolerance);
        EXPECT_NEAR(pageBottom - mapBottom, c.dBottomInset, dTolerance);
        // Screen y grows downwards, so a print centre above the page's middle has the smaller y
        // and the difference is positive.
        EXPECT_NEAR((pageTop + pageBottom) / 2 - cy, c.dCenterAbove, dTolerance);
        EXPECT_NEAR((pageLeft + pageRight) / 2, cx, dTolerance);
    }
}

TEST_F(MapPrintTest, TheFrameIsDrawnBlueAndYellowWhenSelected)
{
    ShowMap(MAP_TYPE_WHITE);
    // A page of 100 x 140 pixels and its map inside, placed by hand in a picture of 200 x 200.
    const auto setCorners = [&](double* pCorners, double l, double t, double r, double b) {
        const double xs[4] = {l, r, l, r};
        const double ys[4] = {t, t, b, b};
        CString strError;
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(map->ScreenToLatLon(xs[i], ys[i], pCorners[2 * i], pCorners[2 * i + 1], strError));
    };
    setCorners(map->m_dPrintedPage, 50, 30, 150, 170);
    setCorners(map->m_dPrintArea, 60, 40, 140, 140);
    for (bool bSelected : {false, true}) {
        SCOPED_TRACE(bSelected);
        map->m_bPrintAreaSelected = bSelected;
        Gdiplus::Bitmap bitmap(200, 200, Gdiplus::PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&bitmap);
        graphics.Clear(Gdiplus::Color(0xFFFFFFFF));
        map->DrawPrintArea(false, &graphics, nullptr, nullptr);
        // GDI+ may hold drawing back; the flush makes it reach the bitmap before the pixels are
        // read.
        graphics.Flush();
        const auto at = [&](int x, int y) {
            Gdiplus::Color color;
            bitmap.GetPixel(x, y, &color);
            return color.GetValue();
        };
        const Gdiplus::ARGB frame = bSelected ? 0xFFFFFF00 : 0xFF0000FF;
        // The map runs from 60, 40 to 140, 140, so its diagonals cross at (60 + 140) / 2 = 100 and
        // (40 + 140) / 2 = 90. The point 100, 155 lies between the map's bottom at 140 and the
        // page's at 170, and 20, 20 lies outside the page; both stay white.
        EXPECT_EQ(at(100, 30), frame);  // the page's top
        EXPECT_EQ(at(150, 100), frame); // the page's right side
        EXPECT_EQ(at(100, 140), frame); // the map's bottom
        EXPECT_EQ(at(100, 90), frame);  // where the map's diagonals cross
        EXPECT_EQ(at(100, 155), 0xFFFFFFFFu);
        EXPECT_EQ(at(20, 20), 0xFFFFFFFFu);
    }
}

TEST_F(MapPrintTest, SelectingThePrintAreaEmptiesTheSelectionAndClearingItLeavesNothingSelected)
{
    // Lives on the stack, and only its address goes into the selection. SelectPrintArea has to
    // empty that list, so no pointer to it is left when the test ends.
    CWaypoint waypoint(kViewLat, kViewLon, 0.0f, 1e25, -1, CString(), _T("W"), CString(), _T("W"), CString());
    map->m_listSelWaypoints.AddTail(&waypoint);
    map->m_bHighlightSelection = 1;
    map->SelectPrintArea();
    EXPECT_TRUE(map->m_listSelWaypoints.IsEmpty());
    EXPECT_FALSE(map->m_bHighlightSelection);
    EXPECT_TRUE(map->m_bPrintAreaSelected);

    // Set by hand as if the frame were being dragged: ClearSelection has to end the drag along
    // with the selection.
    map->m_bPrintAreaDrag = 1;
    map->ClearSelection();
    EXPECT_FALSE(map->m_bPrintAreaSelected);
    EXPECT_FALSE(map->m_bPrintAreaDrag);
}
