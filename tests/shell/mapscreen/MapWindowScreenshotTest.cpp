// A document window of the real program over street tiles that a local server makes: the
// first paint shows placeholders, the window repaints by itself as the tiles arrive, and the
// grab shows each tile where the Mercator transform puts it, the track along its path, the
// waypoint symbols with their haloed labels and the attribution at the lower right.
#include "afx/afxwin.h"
#include "common/LoopbackHttpServer.h"
#include "common/ProgramFixture.h"
#include "common/TestSupport.h"
#include "document/TerraDoc.h"
#include "imaging/ImgSource.h"
#include "mapview/MapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

void SetString(LPCTSTR pszSection, LPCTSTR pszKey, const CString& strValue)
{
    AfxGetApp()->WriteProfileString(pszSection, pszKey, strValue);
}

// Each tile is one flat colour made from its numbers, so the grab tells which tile lies where.
struct TileColour
{
    BYTE r, g, b;
};
TileColour ColourOf(int nZoom, int x, int y)
{
    return {static_cast<BYTE>(60 + 40 * (x % 4)), static_cast<BYTE>(60 + 40 * (y % 4)),
            static_cast<BYTE>(150 + 20 * (nZoom % 4))};
}
bool Near(BYTE a, BYTE b)
{
    return a >= b - 6 && a <= b + 6;
}

// Tiles are answered on several server threads at once and colours repeat: each picture is
// made once, under a lock, so no thread reads a file another is still writing.
std::string PngOfColour(const TileColour& colour)
{
    static std::mutex lock;
    static std::map<DWORD, std::string> made;
    const std::lock_guard<std::mutex> guard(lock);
    const DWORD key = RGB(colour.r, colour.g, colour.b);
    if (auto it = made.find(key); it != made.end())
        return it->second;
    std::vector<BYTE> rgb(256 * 256 * 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = colour.r;
        rgb[i + 1] = colour.g;
        rgb[i + 2] = colour.b;
    }
    char name[64];
    std::snprintf(name, sizeof name, "/tile-%d-%d-%d.png", colour.r, colour.g, colour.b);
    const std::string path = AfxTestTempDir() + name;
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    const BOOL bWritten = is6_WritePNG(hDest, rgb.data(), 256, 256, 256 * 3, 8, 2, 0, 0, nullptr, 0);
    is6_CloseDest(hDest);
    return made[key] = bWritten ? AfxTestReadFile(path) : std::string();
}

// The view's client area as the window shows it now, without painting it again.
struct Grab
{
    int nWidth = 0, nHeight = 0;
    std::vector<DWORD> pixels; // 0x00RRGGBB, top row first

    explicit Grab(CWnd* pView)
    {
        CRect rc;
        pView->GetClientRect(&rc);
        nWidth = rc.Width();
        nHeight = rc.Height();
        CClientDC window(pView);
        CDC memory;
        memory.CreateCompatibleDC(&window);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&window, nWidth, nHeight);
        CBitmap* pOld = memory.SelectObject(&bitmap);
        memory.BitBlt(0, 0, nWidth, nHeight, &window, 0, 0, SRCCOPY);
        memory.SelectObject(pOld);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = nWidth;
        info.bmiHeader.biHeight = -nHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        pixels.resize(static_cast<size_t>(nWidth) * nHeight);
        GetDIBits(memory.GetSafeHdc(), static_cast<HBITMAP>(bitmap.GetSafeHandle()), 0, nHeight, pixels.data(), &info,
                  DIB_RGB_COLORS);
    }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < nWidth && y < nHeight; }
    DWORD At(int x, int y) const { return pixels[static_cast<size_t>(y) * nWidth + x] & 0xFFFFFF; }
    bool Is(int x, int y, const TileColour& c) const
    {
        const DWORD p = At(x, y);
        return Near(static_cast<BYTE>(p >> 16), c.r) && Near(static_cast<BYTE>(p >> 8), c.g) &&
               Near(static_cast<BYTE>(p), c.b);
    }
    // Any tile colour of the zoom level.
    bool IsTile(int x, int y, int nZoom) const
    {
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (Is(x, y, ColourOf(nZoom, i, j)))
                    return true;
        return false;
    }
    int CountTilePixels(int nZoom) const
    {
        int n = 0;
        for (int y = 0; y < nHeight; y += 4)
            for (int x = 0; x < nWidth; x += 4)
                n += IsTile(x, y, nZoom);
        return n;
    }
    // Something other than a tile is drawn within nRadius of the point.
    bool DrawnNear(double fx, double fy, int nZoom, int nRadius) const
    {
        for (int dy = -nRadius; dy <= nRadius; ++dy)
            for (int dx = -nRadius; dx <= nRadius; ++dx) {
                const int x = static_cast<int>(fx) + dx, y = static_cast<int>(fy) + dy;
                if (Inside(x, y) && !IsTile(x, y, nZoom))
                    return true;
            }
        return false;
    }
    // Counts of white and of dark pixels in a box.
    void Ink(int left, int top, int right, int bottom, int& nWhite, int& nDark) const
    {
        nWhite = nDark = 0;
        for (int y = std::max(top, 0); y < std::min(bottom, nHeight); ++y)
            for (int x = std::max(left, 0); x < std::min(right, nWidth); ++x) {
                const DWORD p = At(x, y);
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                nWhite += r > 240 && g > 240 && b > 240;
                nDark += r < 50 && g < 50 && b < 50;
            }
    }
    void WritePpm(const std::string& path) const
    {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << nWidth << " " << nHeight << "\n255\n";
        for (DWORD p : pixels) {
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
            out.write(rgb, 3);
        }
    }
};

const double kTrack[][2] = {{46.5712, 7.9610}, {46.5741, 7.9668}, {46.5702, 7.9731}, {46.5760, 7.9795},
                            {46.5721, 7.9860}, {46.5779, 7.9912}, {46.5738, 7.9979}, {46.5796, 8.0041}};
const double kSummit[2] = {46.5801, 7.9702};
const double kSpring[2] = {46.5690, 7.9950};

// The grabs stay beside the test program in the build folder, for a person to look at.
std::string GrabFolder()
{
    const std::string program = AfxTestExecutablePath();
    const std::string folder = program.substr(0, program.rfind('/')) + "/screenshot";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string WriteTrip(const std::string& folder)
{
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
    char line[160];
    std::snprintf(line, sizeof line, "<wpt lat=\"%.4f\" lon=\"%.4f\"><name>Summit</name></wpt>\n", kSummit[0],
                  kSummit[1]);
    gpx += line;
    std::snprintf(line, sizeof line, "<wpt lat=\"%.4f\" lon=\"%.4f\"><name>Spring</name></wpt>\n", kSpring[0],
                  kSpring[1]);
    gpx += line;
    gpx += "<trk><name>Ridge walk</name><trkseg>\n";
    for (const auto& point : kTrack) {
        std::snprintf(line, sizeof line, "<trkpt lat=\"%.4f\" lon=\"%.4f\"/>\n", point[0], point[1]);
        gpx += line;
    }
    gpx += "</trkseg></trk>\n</gpx>\n";
    const std::string path = folder + "/trip.gpx";
    AfxTestWriteFile(path, gpx);
    return path;
}

class MapWindowScreenshotTest : public ProgramTest
{
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        server.AnswerBy([this](const std::string& target) { return AnswerTile(target); });
    }
    void TearDown() override
    {
        OpenGate();
        ProgramTest::TearDown();
    }

    // "/osm/Z/X/Y.png": the tile's colour, once the test lets the answers go.
    HttpAnswer AnswerTile(const std::string& target)
    {
        {
            std::unique_lock<std::mutex> lock(m_gateMutex);
            m_gateOpened.wait(lock, [this] { return m_bGateOpen; });
        }
        int nZoom = 0, x = 0, y = 0;
        if (std::sscanf(target.c_str(), "/osm/%d/%d/%d.png", &nZoom, &x, &y) != 3)
            return Reply(404, "no such tile");
        return Reply(200, PngOfColour(ColourOf(nZoom, x, y)), "Content-Type: image/png\r\n");
    }
    void OpenGate()
    {
        std::lock_guard<std::mutex> lock(m_gateMutex);
        m_bGateOpen = true;
        m_gateOpened.notify_all();
    }

    // What the program's message loop does: the queued messages, then the idle passes, which
    // move the tile queue to the download threads.
    void Pump()
    {
        AfxTestProcessEvents();
        for (LONG lCount = 0; lCount < 10 && app->OnIdle(lCount); ++lCount)
            ;
    }

    LoopbackHttpServer server;

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gateOpened;
    bool m_bGateOpen = false;
};

TEST_F(MapWindowScreenshotTest, TheStreetMapFillsInByItselfWithTheDataOverTheTiles)
{
    const std::string folder = AfxTestFreshFolder("trip");
    const std::string tripPath = WriteTrip(folder);

    StartProgram(1200, 800);
    // The settings the user would have: a map folder, the street map, its server here.
    SetString(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(AfxTestFreshFolder("maps")));
    const CString strTemplate = AfxUtf8ToString(server.Url("/osm/#SCALE/#X/#Y.png"));
    SetString(_T("Map Server\\OpenStreetMap\\0"), _T("Template"), strTemplate);
    SetString(_T("Map Server\\OpenStreetMap\\1"), _T("Template"), strTemplate);
    SetString(_T("Map Server\\OpenStreetMap\\0"), _T("Attribution"), _T("Test Streets"));
    SetString(_T("Map Server\\OpenStreetMap\\1"), _T("Attribution"), _T("Test Streets"));
    AfxGetApp()->WriteProfileInt(_T("Initial View"), _T("Map View"), MAP_TYPE_STREET);

    CDocument* pDoc = app->OpenDocumentFile(AfxUtf8ToString(tripPath));
    ASSERT_NE(pDoc, nullptr);
    CMapView* pView = ViewOf<CMapView>(pDoc);
    ASSERT_NE(pView, nullptr);
    Pump();
    pView->InvalidateMap();
    pView->UpdateWindow();
    ASSERT_EQ(pView->GetMapType(), MAP_TYPE_STREET);

    // No tile has been answered yet: the first paint shows placeholders, not white.
    const auto firstBound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (server.Targets().empty() && std::chrono::steady_clock::now() < firstBound) {
        Pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(server.Targets().empty()) << "no tile was asked for";
    const Grab first(pView);
    const int nSamples = (first.nWidth / 4) * (first.nHeight / 4);
    first.WritePpm(GrabFolder() + "/map-first-paint.ppm");
    const std::vector<std::string> asked = server.Targets();
    int nZoom = -1, nIgnored = 0;
    ASSERT_EQ(std::sscanf(asked.back().c_str(), "/osm/%d/%d/%d.png", &nZoom, &nIgnored, &nIgnored), 3) << asked.back();
    EXPECT_LT(first.CountTilePixels(nZoom), nSamples / 100) << "a tile showed before any was answered";
    int nWhite = 0, nDark = 0;
    first.Ink(0, 0, first.nWidth, first.nHeight, nWhite, nDark);
    EXPECT_LT(nWhite, first.nWidth * first.nHeight / 2) << "the first paint shows placeholders";

    // Once the server answers, the window repaints by itself until the tiles cover it.
    OpenGate();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    int nCovered = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        Pump();
        nCovered = Grab(pView).CountTilePixels(nZoom);
        if (nCovered > nSamples * 8 / 10)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_GT(nCovered, nSamples * 8 / 10) << "the tiles never showed";
    const Grab grab(pView);
    grab.WritePpm(GrabFolder() + "/map-with-tiles.ppm");

    // Every tile edge on the screen lies within a pixel of where the transform puts it: the
    // pixel just inside is the tile's colour, the one two pixels outside its neighbour's.
    // Edges are judged only between tiles that have arrived: on a busy machine a few may
    // still be on their way once most of the window is covered.
    CString strError;
    const auto arrived = [&](int tx, int ty) {
        double sx = 0, sy = 0;
        if (!pView->LatLonToScreen(CMapView::TileYToLat(ty, nZoom), CMapView::TileXToLon(tx, nZoom), sx, sy, strError))
            return false;
        for (int dy = 40; dy < 256; dy += 44)
            for (int dx = 40; dx < 256; dx += 44) {
                const int x = static_cast<int>(sx) + dx, y = static_cast<int>(sy) + dy;
                if (grab.Inside(x, y) && grab.Is(x, y, ColourOf(nZoom, tx, ty)))
                    return true;
            }
        return false;
    };
    int nEdgesSeen = 0;
    for (int tx = CMapView::LonToTileX(kTrack[0][1], nZoom) - 4; tx <= CMapView::LonToTileX(kTrack[0][1], nZoom) + 4;
         ++tx)
        for (int ty = CMapView::LatToTileY(kTrack[0][0], nZoom) - 4;
             ty <= CMapView::LatToTileY(kTrack[0][0], nZoom) + 4; ++ty) {
            double sx = 0, sy = 0;
            ASSERT_TRUE(pView->LatLonToScreen(CMapView::TileYToLat(ty, nZoom), CMapView::TileXToLon(tx, nZoom), sx, sy,
                                              strError));
            const int ex = static_cast<int>(std::floor(sx)), ey = static_cast<int>(std::floor(sy));
            // The left edge, tried on rows through the tile; the data may cover a few.
            int nRows = 0, nMatches = 0;
            for (int row = ey + 16; row < ey + 256; row += 24) {
                if (!grab.Inside(ex - 2, row) || !grab.Inside(ex + 1, row))
                    continue;
                ++nRows;
                nMatches +=
                    grab.Is(ex + 1, row, ColourOf(nZoom, tx, ty)) && grab.Is(ex - 2, row, ColourOf(nZoom, tx - 1, ty));
            }
            int nCols = 0, nColMatches = 0;
            for (int col = ex + 16; col < ex + 256; col += 24) {
                if (!grab.Inside(col, ey - 2) || !grab.Inside(col, ey + 1))
                    continue;
                ++nCols;
                nColMatches +=
                    grab.Is(col, ey + 1, ColourOf(nZoom, tx, ty)) && grab.Is(col, ey - 2, ColourOf(nZoom, tx, ty - 1));
            }
            if (!arrived(tx, ty))
                continue;
            if (nRows >= 4 && arrived(tx - 1, ty)) {
                EXPECT_GE(nMatches, nRows / 2) << "left edge of tile " << tx << "," << ty << " at x " << sx;
                ++nEdgesSeen;
            }
            if (nCols >= 4 && arrived(tx, ty - 1)) {
                EXPECT_GE(nColMatches, nCols / 2) << "top edge of tile " << tx << "," << ty << " at y " << sy;
                ++nEdgesSeen;
            }
        }
    EXPECT_GE(nEdgesSeen, 4);

    // The track along its path, and halfway between its points.
    for (size_t i = 0; i < std::size(kTrack); ++i) {
        double sx = 0, sy = 0;
        ASSERT_TRUE(pView->LatLonToScreen(kTrack[i][0], kTrack[i][1], sx, sy, strError));
        EXPECT_TRUE(grab.DrawnNear(sx, sy, nZoom, 2)) << "track point " << i;
        if (i + 1 < std::size(kTrack)) {
            double nx = 0, ny = 0;
            ASSERT_TRUE(pView->LatLonToScreen(kTrack[i + 1][0], kTrack[i + 1][1], nx, ny, strError));
            EXPECT_TRUE(grab.DrawnNear((sx + nx) / 2, (sy + ny) / 2, nZoom, 2)) << "track leg " << i;
        }
    }
    // Each waypoint's symbol, and its label: dark letters on a white halo beside it.
    for (const double* waypoint : {kSummit, kSpring}) {
        double sx = 0, sy = 0;
        ASSERT_TRUE(pView->LatLonToScreen(waypoint[0], waypoint[1], sx, sy, strError));
        EXPECT_TRUE(grab.DrawnNear(sx, sy, nZoom, 3)) << "symbol at " << sx << "," << sy;
        grab.Ink(static_cast<int>(sx) - 90, static_cast<int>(sy) - 40, static_cast<int>(sx) + 90,
                 static_cast<int>(sy) + 40, nWhite, nDark);
        EXPECT_GT(nWhite, 30) << "label halo near " << sx << "," << sy;
        EXPECT_GT(nDark, 15) << "label letters near " << sx << "," << sy;
    }
    // The attribution at the lower right.
    grab.Ink(grab.nWidth - 260, grab.nHeight - 40, grab.nWidth, grab.nHeight, nWhite, nDark);
    EXPECT_GT(nDark, 20) << "attribution";

    EXPECT_TRUE(app->commandErrors.empty()) << app->commandErrors.front();
    EXPECT_TRUE(reports.empty()) << reports.front();
}

} // namespace
