// Online map tiles drawn under the data: placeholders by tile state, cached tiles where the
// Mercator transform puts them, the load limit of one paint, offline passes, the attribution
// handed back, the basemap text and the message when no tile could be had.
#include "afx/AfxConv.h"
#include "common/LoopbackHttpServer.h"
#include "common/TestSupport.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "gdiplus/Gdiplus.h"
#include "geodesy/Geodesic.h"
#include "imaging/ImgSource.h"
#include "mapview/MapPictures.h"
#include "mapview/MapView.h"
#include "shell/SolvantricApp.h"
#include "tiles/HTTPThreadManager.h"
#include "tiles/ImageTileLists.h"
#include "tiles/TileSettingsFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace fs = std::filesystem;
using Gdiplus::RectF;

namespace {

struct Rgb
{
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Each cached tile has a colour of its own, so a pixel tells which tile covers it.
Rgb TileColour(int x, int y)
{
    return {30 + (x % 8) * 25, 30 + (y % 8) * 25, 220};
}

Rgb TilePixelOf(Gdiplus::Bitmap& bitmap, int x, int y)
{
    Gdiplus::Color c;
    bitmap.GetPixel(x, y, &c);
    return {c.GetR(), c.GetG(), c.GetB()};
}

struct Tile
{
    int x, y;
    bool operator<(const Tile& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// A view of an online street map whose tiles come from a cache folder that the test fills,
// and whose downloads end, without a network, in the state the test chooses.
class TileDrawingTest : public TileSettingsTest
{
protected:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;

    void SetUp() override
    {
        TileSettingsTest::SetUp();
        m_pPreviousApp = g_pApp;
        g_pApp = &m_app;
        // The zoom tables of the shipped servers, as at start-up.
        ASSERT_TRUE(MergeDefaultMapServerSettings());
        m_folder = AfxTestFreshFolder("tiledraw");
        Set(_T("Storage"), _T("Map Folder"), AfxUtf8ToString(m_folder));
        for (LPCTSTR key : {_T("Print"), _T("Export Image"), _T("Send Map"), _T("Map Retrieval")})
            SetInt(_T("Toolbar"), key, 0);
        SetInt(_T("Map"), _T("Overlay Topo"), 0);
        Connect(true);
        Lists().m_dispatcher = [this](const CImageTilePtr& pTile) {
            if (m_nServedState < 0)
                return false;
            pTile->SetState(m_nServedState);
            return true;
        };
        m_view = MakeView(45.0, 7.0, kWidth, kHeight);
    }
    void TearDown() override
    {
        m_view.reset();
        m_app.FreeImageTileLists();
        g_pApp = m_pPreviousApp;
        TileSettingsTest::TearDown();
    }

    void Connect(bool bOnline) { m_app.GetPreferences().m_InternetConnect.SetValue(bOnline ? 1 : 0); }
    CImageTileLists& Lists() { return m_app.GetImageTileLists(); }

    // Centred on the point at a scale where tiles of level 14 are drawn at their own size.
    template <class View = CMapView>
    std::unique_ptr<View> MakeView(double dLat, double dLon, int nWidth, int nHeight)
    {
        auto view = std::make_unique<View>();
        EXPECT_TRUE(view->SwitchMapType(MAP_TYPE_STREET, 0));
        view->SetScreenCenter(nWidth / 2, nHeight / 2);
        CString strError;
        EXPECT_TRUE(view->SetCenter(dLat, dLon, strError, __FILE__, __LINE__));
        view->SetScale(8.0);
        view->SnapScaleToTilesOSM();
        EXPECT_TRUE(view->UpdateBounds(RectF(0, 0, nWidth, nHeight), strError));
        return view;
    }

    int Level() const { return CMapView::ScaleToTileZoom(m_view->GetScale(), 0); }

    // The tiles whose squares reach into the window.
    std::vector<Tile> VisibleTiles(int nLevel, int nWidth = kWidth, int nHeight = kHeight)
    {
        double dNorth = 0, dWest = 0, dSouth = 0, dEast = 0;
        CString strError;
        m_view->ScreenToLatLon(0, 0, dNorth, dWest, strError);
        m_view->ScreenToLatLon(nWidth, nHeight, dSouth, dEast, strError);
        std::vector<Tile> tiles;
        for (int y = CMapView::LatToTileY(dNorth, nLevel); y <= CMapView::LatToTileY(dSouth, nLevel); ++y)
            for (int x = CMapView::LonToTileX(dWest, nLevel); x <= CMapView::LonToTileX(dEast, nLevel); ++x)
                tiles.push_back({x, y});
        return tiles;
    }

    std::string CachePath(int nLevel, int x, int y, int nCode = 0)
    {
        ScopedTile tile(nCode ? nCode : m_view->m_nTileMapType, nLevel, x, y, m_view->m_nWorldCenterZone);
        return AfxStringToUtf8(tile->GetCachePath()) + ".png";
    }

    void Cache(int nLevel, int x, int y, Rgb colour, int nCode = 0)
    {
        std::vector<BYTE> rgb(256 * 256 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = static_cast<BYTE>(colour.r);
            rgb[i + 1] = static_cast<BYTE>(colour.g);
            rgb[i + 2] = static_cast<BYTE>(colour.b);
        }
        const std::string path = CachePath(nLevel, x, y, nCode);
        fs::create_directories(fs::path(path).parent_path());
        HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
        const BOOL bWritten = is6_WritePNG(hDest, rgb.data(), 256, 256, 256 * 3, 8, 2, 0, 0, nullptr, 0);
        ASSERT_TRUE(is6_CloseDest(hDest) && bWritten);
    }

    // One drawing of the tiles into a fresh picture of the window, magenta where nothing drew.
    std::unique_ptr<Gdiplus::Bitmap> Paint(bool bPrinting = false, int nWidth = kWidth, int nHeight = kHeight)
    {
        auto canvas = std::make_unique<Gdiplus::Bitmap>(nWidth, nHeight, Gdiplus::PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(canvas.get());
            graphics.Clear(Gdiplus::Color(255, 255, 0, 255));
            const RectF area(0, 0, static_cast<Gdiplus::REAL>(nWidth), static_cast<Gdiplus::REAL>(nHeight));
            m_attribution = _T("none");
            m_view->DrawMap(false, &graphics, nullptr, &area, bPrinting, bPrinting, m_attribution);
        }
        return canvas;
    }

    // Hands every queued tile to the stand-in downloads.
    void Serve(int nState)
    {
        m_nServedState = nState;
        for (int i = 0; i < 10000 && !Lists().m_listDownloadQueue.IsEmpty(); ++i)
            m_app.RunDownloadThread();
        m_nServedState = -1;
    }

    // The pixel in the middle of a tile's square on the screen.
    void TileCentre(int nLevel, const Tile& t, int& x, int& y)
    {
        double xNW = 0, yNW = 0, xSE = 0, ySE = 0;
        CString strError;
        m_view->LatLonToScreen(CMapView::TileYToLat(t.y, nLevel), CMapView::TileXToLon(t.x, nLevel), xNW, yNW,
                               strError);
        m_view->LatLonToScreen(CMapView::TileYToLat(t.y + 1, nLevel), CMapView::TileXToLon(t.x + 1, nLevel), xSE, ySE,
                               strError);
        x = static_cast<int>((xNW + xSE) / 2);
        y = static_cast<int>((yNW + ySE) / 2);
    }

    CSolvantricApp m_app;
    CSolvantricApp* m_pPreviousApp = nullptr;
    std::string m_folder;
    std::unique_ptr<CMapView> m_view;
    CString m_attribution;
    int m_nServedState = -1;
};

// The placeholder's own pixel at an offset from its top left.
Rgb PlaceholderPixel(UINT nResource, int dx, int dy)
{
    std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromResource(nullptr, MAKEINTRESOURCEW(nResource)));
    EXPECT_NE(picture, nullptr) << nResource;
    return picture ? TilePixelOf(*picture, dx, dy) : Rgb{};
}

// Tiles are placed by the ellipsoidal transform, so a square is a row or two taller or
// shorter than 256: the drawn pixel is the picture's pixel at the offset or a row away.
bool ShowsPlaceholder(Gdiplus::Bitmap& canvas, int x, int y, UINT nResource, int dx, int dy)
{
    const Rgb drawn = TilePixelOf(canvas, x + dx, y + dy);
    for (int k = -2; k <= 2; ++k)
        if (drawn == PlaceholderPixel(nResource, dx, std::clamp(dy + k, 0, 255)))
            return true;
    return false;
}

TEST_F(TileDrawingTest, EachTileStateShowsItsPlaceholder)
{
    const int nLevel = Level();
    ASSERT_EQ(nLevel, 14);
    const struct
    {
        int nState;
        UINT nResource;
    } cases[] = {{CImageTile::StateDownloading, IDB_TILE_DOWNLOADING},
                 {CImageTile::StateFailed, IDB_TILE_FAILED},
                 {CImageTile::StateNotAvailable, IDB_TILE_NOT_HERE},
                 {CImageTile::StateNotFoundLowZoom, IDB_TILE_ZOOM_IN},
                 {CImageTile::StateNotFoundHighZoom, IDB_TILE_ZOOM_OUT},
                 {CImageTile::StateNoData, IDB_TILE_NO_DATA},
                 {CImageTile::StateTimedOut, IDB_TILE_TIMED_OUT},
                 {CImageTile::StateCacheNotWritable, IDB_TILE_FAILED},
                 {5, IDB_TILE_FAILED}};
    const Tile middle{CMapView::LonToTileX(7.0, nLevel), CMapView::LatToTileY(45.0, nLevel)};
    int cx = 0, cy = 0;
    TileCentre(nLevel, middle, cx, cy);
    double xNW = 0, yNW = 0;
    CString strError;
    m_view->LatLonToScreen(CMapView::TileYToLat(middle.y, nLevel), CMapView::TileXToLon(middle.x, nLevel), xNW, yNW,
                           strError);
    // Samples of the middle tile, as offsets into its picture: the centre and off-centre points
    // where the pictures differ.
    const int offsets[][2] = {{128, 128}, {128, 100}, {60, 128}, {128, 170}, {5, 5}};

    // Nothing asked for yet: every tile is waiting.
    auto first = Paint();
    for (const auto& o : offsets)
        EXPECT_TRUE(
            ShowsPlaceholder(*first, static_cast<int>(xNW), static_cast<int>(yNW), IDB_TILE_WAITING, o[0], o[1]));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.nState);
        m_app.FreeImageTileLists();
        Paint();
        Serve(c.nState);
        m_view->m_bPlainBackground = 1;
        auto canvas = Paint();
        for (const auto& o : offsets)
            EXPECT_TRUE(
                ShowsPlaceholder(*canvas, static_cast<int>(xNW), static_cast<int>(yNW), c.nResource, o[0], o[1]))
                << o[0] << ", " << o[1];
        EXPECT_EQ(m_view->m_bNoWritePermission != 0, c.nState == CImageTile::StateCacheNotWritable);
        // A tile that exists nowhere is no failure.
        EXPECT_EQ(m_view->m_bTileFailed != 0, c.nState != CImageTile::StateNotAvailable);
        EXPECT_FALSE(m_view->m_bPlainBackground);
    }
}

TEST_F(TileDrawingTest, CachedTilesLieWhereTheTransformPutsTheirCorners)
{
    const int nLevel = Level();
    const std::vector<Tile> tiles = VisibleTiles(nLevel);
    ASSERT_GE(tiles.size(), 6u);
    for (const Tile& t : tiles)
        Cache(nLevel, t.x, t.y, TileColour(t.x, t.y));
    auto canvas = Paint();
    EXPECT_FALSE(m_view->m_bTileFailed);

    CString strError;
    for (const Tile& t : tiles) {
        SCOPED_TRACE(testing::Message() << t.x << "/" << t.y);
        double xNW = 0, yNW = 0;
        m_view->LatLonToScreen(CMapView::TileYToLat(t.y, nLevel), CMapView::TileXToLon(t.x, nLevel), xNW, yNW,
                               strError);
        // Along a row through the tile, its colour starts within a pixel of its west edge;
        // down a column, within a pixel of its north edge.
        const int y = static_cast<int>(yNW) + 128, x = static_cast<int>(xNW) + 128;
        if (xNW > 2 && xNW < kWidth - 2 && y >= 0 && y < kHeight) {
            int nStart = static_cast<int>(xNW) - 3;
            while (nStart < kWidth && !(TilePixelOf(*canvas, nStart, y) == TileColour(t.x, t.y)))
                ++nStart;
            EXPECT_NEAR(nStart, xNW, 1.0);
            EXPECT_EQ(TilePixelOf(*canvas, nStart - 2, y), TileColour(t.x - 1, t.y));
        }
        if (yNW > 2 && yNW < kHeight - 2 && x >= 0 && x < kWidth) {
            int nStart = static_cast<int>(yNW) - 3;
            while (nStart < kHeight && !(TilePixelOf(*canvas, x, nStart) == TileColour(t.x, t.y)))
                ++nStart;
            EXPECT_NEAR(nStart, yNW, 1.0);
            EXPECT_EQ(TilePixelOf(*canvas, x, nStart - 2), TileColour(t.x, t.y - 1));
        }
    }
    // The mosaic covers the whole window, its corners included.
    for (const auto& p :
         {std::pair{0, 0}, std::pair{kWidth - 1, 0}, std::pair{0, kHeight - 1}, std::pair{kWidth - 1, kHeight - 1}})
        EXPECT_EQ(TilePixelOf(*canvas, p.first, p.second).b, 220) << p.first << ", " << p.second;
}

TEST_F(TileDrawingTest, OnePaintOpensAHundredCachedTilesNearestTheCentreFirst)
{
    // 16 x 10 tiles, every one cached and none in memory.
    const int nWidth = 16 * 256 - 128, nHeight = 10 * 256 - 128;
    m_view = MakeView(45.0, 7.0, nWidth, nHeight);
    const int nLevel = Level();
    const std::vector<Tile> tiles = VisibleTiles(nLevel, nWidth, nHeight);
    ASSERT_GT(tiles.size(), 150u);
    for (const Tile& t : tiles)
        Cache(nLevel, t.x, t.y, TileColour(t.x, t.y));

    auto canvas = Paint(false, nWidth, nHeight);
    EXPECT_EQ(Lists().m_listLoadedTiles.GetCount(), 100u);
    const Rgb waiting = PlaceholderPixel(IDB_TILE_WAITING, 128, 128);
    int nColoured = 0, nWaiting = 0;
    std::map<int, int> waitingByRing;
    const Tile middle{CMapView::LonToTileX(7.0, nLevel), CMapView::LatToTileY(45.0, nLevel)};
    int nFarthestColoured = 0, nNearestWaiting = 1000;
    for (const Tile& t : tiles) {
        int x = 0, y = 0;
        TileCentre(nLevel, t, x, y);
        // A pixel of the tile's visible part.
        x = std::clamp(x, 0, nWidth - 1);
        y = std::clamp(y, 0, nHeight - 1);
        const Rgb pixel = TilePixelOf(*canvas, x, y);
        const int nRing = std::max(std::abs(t.x - middle.x), std::abs(t.y - middle.y));
        if (pixel == TileColour(t.x, t.y)) {
            ++nColoured;
            nFarthestColoured = std::max(nFarthestColoured, nRing);
        } else if (pixel == waiting) {
            ++nWaiting;
            nNearestWaiting = std::min(nNearestWaiting, nRing);
        }
    }
    EXPECT_EQ(nColoured, 100);
    EXPECT_EQ(nColoured + nWaiting, static_cast<int>(tiles.size()));
    EXPECT_LE(nNearestWaiting, nFarthestColoured + 1);
    EXPECT_GE(nNearestWaiting, 4);
    // The tiles beyond the limit were only looked up, not queued.
    EXPECT_TRUE(Lists().m_listDownloadQueue.IsEmpty());

    // The next paint opens the rest.
    canvas = Paint(false, nWidth, nHeight);
    EXPECT_EQ(Lists().m_listLoadedTiles.GetCount(), tiles.size());
    for (const Tile& t : tiles) {
        int x = 0, y = 0;
        TileCentre(nLevel, t, x, y);
        EXPECT_EQ(TilePixelOf(*canvas, std::clamp(x, 0, nWidth - 1), std::clamp(y, 0, nHeight - 1)),
                  TileColour(t.x, t.y))
            << t.x << "/" << t.y;
    }
}

TEST_F(TileDrawingTest, TheMiddleOfTheMapIsFetchedFirst)
{
    // Off centre in its tile, so that the distances differ.
    m_view = MakeView(45.01, 7.005, kWidth, kHeight);
    const int nLevel = Level();
    Paint();
    std::vector<double> distances;
    for (const CImageTilePtr& pTile : Lists().m_listDownloadQueue)
        distances.push_back(GetGreatCircleDistance(45.01, 7.005, CMapView::TileYToLat(pTile->GetY(), nLevel),
                                                   CMapView::TileXToLon(pTile->GetX(), nLevel)));
    ASSERT_EQ(distances.size(), VisibleTiles(nLevel).size());
    EXPECT_TRUE(std::is_sorted(distances.begin(), distances.end()));
}

TEST_F(TileDrawingTest, BeyondTheLastTileRowTheMapIsWhite)
{
    // The web tiles end at 85.05 degrees north, inside the upper part of the window.
    m_view = MakeView(85.03, 7.0, kWidth, kHeight);
    m_view->SetScale(300);
    m_view->SnapScaleToTilesOSM();
    CString strError;
    ASSERT_TRUE(m_view->UpdateBounds(RectF(0, 0, kWidth, kHeight), strError));
    auto canvas = Paint();
    double dLat = 0, dLon = 0;
    ASSERT_TRUE(m_view->ScreenToLatLon(kWidth / 2, 2, dLat, dLon, strError));
    ASSERT_GT(dLat, 85.06);
    EXPECT_EQ(TilePixelOf(*canvas, kWidth / 2, 2), (Rgb{255, 255, 255}));
    EXPECT_EQ(TilePixelOf(*canvas, kWidth / 2, kHeight - 2), PlaceholderPixel(IDB_TILE_WAITING, 0, 0));
}

TEST_F(TileDrawingTest, TheOverlayIsDrawnOnlyOverACompleteBase)
{
    SetInt(_T("Map"), _T("Overlay Topo"), 1);
    // The overlay is the last custom map, with a cache folder of its own.
    const CString strOverlay = CImageTile::GetCustomMapServerKey('E');
    Set(strOverlay, _T("Template"), _T("http://127.0.0.1:9/{z}/{x}/{y}.png"));
    Set(strOverlay, _T("Map Name"), _T("Overlay of the test"));
    SetInt(strOverlay, _T("Max Zoom"), 19);
    const int nLevel = Level();
    const int nOverlayLevel = m_view->GetTileZoomLevel(m_view->m_dScale, 'E', 0, 45.0, 7.0);
    ASSERT_GT(nOverlayLevel, 0);
    const Tile middle{CMapView::LonToTileX(7.0, nOverlayLevel), CMapView::LatToTileY(45.0, nOverlayLevel)};
    Cache(nOverlayLevel, middle.x, middle.y, {250, 120, 0}, 'E');
    const std::vector<Tile> tiles = VisibleTiles(nLevel);
    // One base tile missing: no overlay.
    for (size_t i = 1; i < tiles.size(); ++i)
        Cache(nLevel, tiles[i].x, tiles[i].y, TileColour(tiles[i].x, tiles[i].y));
    int cx = 0, cy = 0;
    TileCentre(nOverlayLevel, middle, cx, cy);
    auto canvas = Paint();
    EXPECT_TRUE(m_view->m_bTileFailed);
    EXPECT_NE(TilePixelOf(*canvas, cx, cy), (Rgb{250, 120, 0}));

    // Complete: the overlay's loaded tile lies over the base, its missing tiles leave the
    // base as it is.
    Cache(nLevel, tiles[0].x, tiles[0].y, TileColour(tiles[0].x, tiles[0].y));
    m_app.FreeImageTileLists();
    canvas = Paint();
    EXPECT_EQ(TilePixelOf(*canvas, cx, cy), (Rgb{250, 120, 0}));
    // The overlay's missing tiles count as failed too.
    EXPECT_TRUE(m_view->m_bTileFailed);
    const Tile corner = tiles.front();
    int bx = 0, by = 0;
    TileCentre(nLevel, corner, bx, by);
    EXPECT_EQ(TilePixelOf(*canvas, std::clamp(bx, 0, kWidth - 1), std::clamp(by, 0, kHeight - 1)),
              TileColour(corner.x, corner.y));
}

TEST_F(TileDrawingTest, PrintingOpensEveryTileInOnePass)
{
    const int nWidth = 16 * 256 - 128, nHeight = 10 * 256 - 128;
    m_view = MakeView(45.0, 7.0, nWidth, nHeight);
    m_view->m_dScreenDpi = m_view->m_dDeviceDpi = 96;
    m_view->m_dPrintCenterLat = 45.0;
    m_view->m_dPrintCenterLon = 7.0;
    const int nLevel = Level();
    const std::vector<Tile> tiles = VisibleTiles(nLevel, nWidth, nHeight);
    for (const Tile& t : tiles)
        Cache(nLevel, t.x, t.y, TileColour(t.x, t.y));
    Paint(true, nWidth, nHeight);
    EXPECT_EQ(Lists().m_listLoadedTiles.GetCount(), tiles.size());
    EXPECT_FALSE(m_view->m_bTileFailed);
}

TEST_F(TileDrawingTest, OfflineCoarserCachedTilesShowWhereFinerOnesAreMissing)
{
    Connect(false);
    const int nLevel = Level();
    const Tile middle{CMapView::LonToTileX(7.0, nLevel), CMapView::LatToTileY(45.0, nLevel)};
    // Level - 4 has the whole window in one or two tiles; of the finest level only the middle.
    for (const Tile& t : VisibleTiles(nLevel - 4))
        Cache(nLevel - 4, t.x, t.y, {250, 250, 30});
    Cache(nLevel, middle.x, middle.y, TileColour(middle.x, middle.y));
    auto canvas = Paint();

    int cx = 0, cy = 0;
    TileCentre(nLevel, middle, cx, cy);
    EXPECT_EQ(TilePixelOf(*canvas, cx, cy), TileColour(middle.x, middle.y));
    // Elsewhere the coarse tile, scaled up, never a placeholder.
    for (const auto& p : {std::pair{5, 5}, std::pair{kWidth - 5, kHeight - 5}})
        EXPECT_EQ(TilePixelOf(*canvas, p.first, p.second), (Rgb{250, 250, 30})) << p.first << ", " << p.second;
    // Offline nothing is fetched; the missing fine tiles wait in the queue.
    EXPECT_FALSE(Lists().m_listDownloadQueue.IsEmpty());
    EXPECT_EQ(GetSettingInt(_T("Map Center"), _T("OSM Scale"), 0), nLevel);
}

TEST_F(TileDrawingTest, OfflineAtACoarseLevelOnePassDrawsPlaceholders)
{
    Connect(false);
    m_view->SetScale(4000.0);
    m_view->SnapScaleToTilesOSM();
    CString strError;
    ASSERT_TRUE(m_view->UpdateBounds(RectF(0, 0, kWidth, kHeight), strError));
    ASSERT_LE(Level(), 5);
    auto canvas = Paint();
    EXPECT_EQ(TilePixelOf(*canvas, kWidth / 2, kHeight / 2), PlaceholderPixel(IDB_TILE_WAITING, 0, 0));
}

TEST_F(TileDrawingTest, TheAttributionOfTheTypeAndLevelIsHandedBack)
{
    for (int nLevel : {1, Level()})
        Set(CImageTile::GetServerSection('3', nLevel, CString()), _T("Attribution"), _T("Tiles of the test"));
    Paint();
    EXPECT_EQ(AfxStringToUtf8(m_attribution), "Tiles of the test");

    // On paper at the smallest scale the level is 1: nothing is drawn, and the attribution
    // is still handed back.
    m_view->SetScale(kMaxScaleOSM);
    m_view->m_dScreenDpi = 96;
    m_view->m_dDeviceDpi = 192;
    CString strError;
    m_view->UpdateBounds(RectF(0, 0, kWidth, kHeight), strError);
    m_view->m_bPlainBackground = 1;
    auto canvas = Paint(true);
    EXPECT_EQ(AfxStringToUtf8(m_attribution), "Tiles of the test");
    EXPECT_EQ(TilePixelOf(*canvas, kWidth / 2, kHeight / 2), (Rgb{255, 0, 255}));
    EXPECT_TRUE(m_view->m_bPlainBackground);
}

TEST_F(TileDrawingTest, TheServerMessageComesOnlyWhenTilesFailedAndNoneShowed)
{
    const int nLevel = Level();
    const std::vector<Tile> tiles = VisibleTiles(nLevel);
    const CString strMessage = _T("There appears to be a problem contacting the map server. No maps were loaded.");

    // Only queued: failed for the overlay, but no message.
    m_view->m_strStatusMessage.Empty();
    Paint();
    EXPECT_TRUE(m_view->m_bTileFailed);
    EXPECT_TRUE(m_view->m_strStatusMessage.IsEmpty());

    // Every download failed.
    Serve(CImageTile::StateFailed);
    Paint();
    EXPECT_EQ(m_view->m_strStatusMessage, strMessage);
    EXPECT_EQ(m_app.GetLastErrorText(), _T("Draw Map: ") + strMessage);

    // One tile shown among the failed ones: no message.
    m_app.FreeImageTileLists();
    m_view->m_strStatusMessage.Empty();
    Cache(nLevel, tiles[0].x, tiles[0].y, TileColour(tiles[0].x, tiles[0].y));
    Paint();
    Serve(CImageTile::StateFailed);
    Paint();
    EXPECT_TRUE(m_view->m_bTileFailed);
    EXPECT_TRUE(m_view->m_strStatusMessage.IsEmpty());

    // Tiles that exist nowhere are no failure.
    m_app.FreeImageTileLists();
    Paint();
    Serve(CImageTile::StateNotAvailable);
    Paint();
    EXPECT_FALSE(m_view->m_bTileFailed);
    EXPECT_TRUE(m_view->m_strStatusMessage.IsEmpty());
}

TEST_F(TileDrawingTest, APrintedMapWithAFailedTileRecordsMapRetrieval)
{
    m_view->m_dScreenDpi = m_view->m_dDeviceDpi = 96;
    Paint(true);
    EXPECT_EQ(GetSettingInt(_T("Toolbar"), _T("Map Retrieval"), 0), 1);
    SetInt(_T("Toolbar"), _T("Map Retrieval"), 0);
    Paint(false);
    EXPECT_EQ(GetSettingInt(_T("Toolbar"), _T("Map Retrieval"), 0), 0);
}

// Where the basemap text drew on a white picture: the box of the pixels it changed.
struct TextBox
{
    int nLeft = 100000, nTop = 100000, nRight = -1, nBottom = -1, nRed = 0;
    bool IsEmpty() const { return nRight < 0; }
};

TextBox DrawnText(Gdiplus::Bitmap& canvas, int nWidth, int nHeight)
{
    TextBox box;
    for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < nWidth; ++x) {
            const Rgb c = TilePixelOf(canvas, x, y);
            if (c == Rgb{255, 255, 255})
                continue;
            box.nLeft = std::min(box.nLeft, x);
            box.nRight = std::max(box.nRight, x);
            box.nTop = std::min(box.nTop, y);
            box.nBottom = std::max(box.nBottom, y);
            box.nRed += c.r > 200 && c.g < 60 && c.b < 60;
        }
    return box;
}

TEST_F(TileDrawingTest, TheBasemapTextSaysWhatTheMapShowsOrWhyItShowsNothing)
{
    SetInt(m_view->m_strBasemapSection, _T("Text Color"), 0x00FF0000);
    // Wide enough for the warning.
    const int nWidth = 1000;
    const auto draw = [&](const CString& strAttribution, bool bPrinting) {
        Gdiplus::Bitmap canvas(nWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(&canvas);
            graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
            const RectF area(0, 0, nWidth, kHeight);
            m_view->DrawBasemapWarning(40, false, &graphics, &area, bPrinting, strAttribution);
        }
        return DrawnText(canvas, nWidth, kHeight);
    };

    // The text ends at the lower right, left of the margin, its base line just above the
    // bottom (its box has some room round the glyphs; descenders may reach lower).
    const int nAnchorX = nWidth - 40 - 2, nAnchorY = kHeight - 2;
    const auto atAnchor = [&](const TextBox& box) {
        return box.nRight <= nAnchorX && box.nRight > nAnchorX - 30 && box.nBottom <= nAnchorY + 2 &&
               box.nBottom > nAnchorY - 12;
    };
    const TextBox screen = draw(_T("Tiles of the test"), false);
    ASSERT_FALSE(screen.IsEmpty());
    EXPECT_TRUE(atAnchor(screen)) << screen.nRight << ", " << screen.nBottom;
    // In the colour of the map's server section, whatever alpha the setting holds.
    EXPECT_GT(screen.nRed, 20);
    EXPECT_LT(screen.nRight - screen.nLeft, 200);

    // On paper the map is named; without an attribution nothing is written.
    const TextBox paper = draw(_T("Tiles of the test"), true);
    EXPECT_GT(paper.nRight - paper.nLeft, screen.nRight - screen.nLeft + 40);
    EXPECT_TRUE(draw(CString(), true).IsEmpty());

    // A map folder that cannot be written: the warning, whatever the attribution, on screen only.
    m_view->m_bNoWritePermission = 1;
    const TextBox warning = draw(_T("Tiles of the test"), false);
    EXPECT_GT(warning.nRight - warning.nLeft, 2 * (paper.nRight - paper.nLeft));
    EXPECT_TRUE(atAnchor(warning)) << warning.nRight << ", " << warning.nBottom;
    EXPECT_GT(warning.nLeft, 0);
    EXPECT_FALSE(draw(CString(), false).IsEmpty());
    EXPECT_EQ(draw(_T("Tiles of the test"), true).nLeft, paper.nLeft);

    // The plain map has no basemap.
    ASSERT_TRUE(m_view->SwitchMapType(MAP_TYPE_WHITE, 0));
    EXPECT_TRUE(draw(_T("Tiles of the test"), false).IsEmpty());
}

TEST_F(TileDrawingTest, AFolderThatCannotBeWrittenLeadsToTheWarning)
{
    Paint();
    Serve(CImageTile::StateCacheNotWritable);
    Paint();
    EXPECT_TRUE(m_view->m_bNoWritePermission);
    // The next drawing starts afresh: tiles on disk clear the flag.
    m_app.FreeImageTileLists();
    for (const Tile& t : VisibleTiles(Level()))
        Cache(Level(), t.x, t.y, TileColour(t.x, t.y));
    Paint();
    EXPECT_FALSE(m_view->m_bNoWritePermission);
}

TEST_F(TileDrawingTest, OnlyOnlineMapTypesDrawTiles)
{
    for (int nMapType : {MAP_TYPE_WHITE, MAP_TYPE_STREET}) {
        SCOPED_TRACE(nMapType);
        ASSERT_TRUE(m_view->SwitchMapType(nMapType, 0));
        Gdiplus::Bitmap canvas(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
        CString strText;
        {
            Gdiplus::Graphics graphics(&canvas);
            graphics.Clear(Gdiplus::Color(255, 255, 0, 255));
            const RectF area(0, 0, kWidth, kHeight);
            m_view->DrawMapIfOnline(false, &graphics, nullptr, &area, false, false, strText);
        }
        const bool bOnline = nMapType == MAP_TYPE_STREET;
        EXPECT_EQ(TilePixelOf(canvas, kWidth / 2, kHeight / 2) == (Rgb{255, 0, 255}), !bOnline);
        EXPECT_EQ(strText.IsEmpty(), !bOnline);
    }
}

// A view whose centre cannot be had: a failed check, or an error of another kind.
class CFailingCentreView : public CMapView
{
public:
    enum Failure
    {
        None,
        Check,
        Other
    };
    void GetCenter(double& dLat, double& dLon) override
    {
        if (m_failure == Check)
            ReportAssertion(1, 2, __FILE__, __LINE__);
        if (m_failure == Other)
            AfxThrowNotSupportedException();
        CMapView::GetCenter(dLat, dLon);
    }
    Failure m_failure = None;
};

TEST_F(TileDrawingTest, AFailedCheckIsShownOnceAndAbandonsThePaintThatCalled)
{
    for (const bool bCheck : {true, false}) {
        SCOPED_TRACE(bCheck ? "failed check" : "other error");
        auto view = MakeView<CFailingCentreView>(45.0, 7.0, kWidth, kHeight);
        view->m_failure = bCheck ? CFailingCentreView::Check : CFailingCentreView::Other;
        int nShown = 0;
        const ErrorReportPresenter previous =
            SetErrorReportPresenter([&](const CString&, const CString&) { return ++nShown, false; });
        Gdiplus::Bitmap canvas(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
        Gdiplus::Graphics graphics(&canvas);
        const RectF area(0, 0, kWidth, kHeight);
        CString strText;
        bool bPassedOn = false;
        try {
            view->DrawMap(false, &graphics, nullptr, &area, false, false, strText);
        } catch (CInternalErrorException* e) {
            bPassedOn = true;
            e->Delete();
        }
        SetErrorReportPresenter(previous);
        EXPECT_EQ(1, nShown);
        EXPECT_EQ(bCheck, bPassedOn) << "only a check's failure ends the caller's paint as well";
    }
}

TEST_F(TileDrawingTest, ATileScaledWellAwayFromItsSizeIsSmoothed)
{
    // Columns of one pixel, alternately black and white.
    std::vector<BYTE> rgb(256 * 256 * 3);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int i = 0; i < 3; ++i)
                rgb[(y * 256 + x) * 3 + i] = x % 2 ? 255 : 0;
    const std::string path = m_folder + "/stripes.png";
    HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
    ASSERT_TRUE(is6_WritePNG(hDest, rgb.data(), 256, 256, 256 * 3, 8, 2, 0, 0, nullptr, 0));
    ASSERT_TRUE(is6_CloseDest(hDest));
    ScopedTile tile(m_view->m_nTileMapType, 14, 1, 1);
    ASSERT_TRUE(tile->GetImage().Open(AfxUtf8ToString(path)));
    tile->SetState(CImageTile::StateLoaded);

    // Drawn 260 wide, every pixel is black or white; 300 wide, greys appear between them.
    for (int nWidth : {260, 300}) {
        SCOPED_TRACE(nWidth);
        Gdiplus::Bitmap canvas(320, 280, Gdiplus::PixelFormat32bppARGB);
        {
            Gdiplus::Graphics graphics(&canvas);
            graphics.Clear(Gdiplus::Color(255, 255, 0, 255));
            m_view->DrawTile(false, &graphics, CImageTile::StateLoaded, tile.tile, 10, 266, nWidth, 256, nullptr);
        }
        int nGrey = 0;
        for (int x = 10; x < 10 + nWidth; ++x) {
            const Rgb c = TilePixelOf(canvas, x, 138);
            nGrey += c.r > 40 && c.r < 215;
        }
        EXPECT_EQ(nGrey > 20, nWidth == 300);
        EXPECT_EQ(TilePixelOf(canvas, 5, 138), (Rgb{255, 0, 255}));
        EXPECT_EQ(TilePixelOf(canvas, 12 + nWidth, 138), (Rgb{255, 0, 255}));
    }
    tile->GetImage().DeleteBitmap();
}

TEST_F(TileDrawingTest, AWindowAcrossTheDateLineGetsTheTilesOfBothSides)
{
    m_view = MakeView(0.0, 179.99, kWidth, kHeight);
    ASSERT_TRUE(m_view->m_bCrossesDateLine);
    const int nLevel = Level();
    const int n = 1 << nLevel;
    const int nRow = CMapView::LatToTileY(0.0, nLevel);
    for (int y = nRow - 2; y <= nRow + 1; ++y)
        for (int x : {n - 3, n - 2, n - 1, 0, 1, 2})
            Cache(nLevel, x, y, TileColour(x, y));
    auto canvas = Paint();
    EXPECT_FALSE(m_view->m_bTileFailed);
    CString strError;
    std::vector<int> columns;
    for (int x : {20, kWidth / 2, kWidth - 20}) {
        double dLat = 0, dLon = 0;
        ASSERT_TRUE(m_view->ScreenToLatLon(x, kHeight / 2 + 0.5, dLat, dLon, strError));
        if (dLon > 180)
            dLon -= 360;
        const int nColumn = CMapView::LonToTileX(dLon, nLevel), nTileRow = CMapView::LatToTileY(dLat, nLevel);
        EXPECT_EQ(TilePixelOf(*canvas, x, kHeight / 2), TileColour(nColumn, nTileRow)) << x << ": " << dLon;
        columns.push_back(nColumn);
    }
    // The samples lie on both sides of the meridian.
    EXPECT_GE(columns.front(), n - 3);
    EXPECT_LE(columns.back(), 2);
}

TEST_F(TileDrawingTest, OnARotatedMapTheMosaicStillCoversTheWindow)
{
    m_view->m_dRotation = 30;
    CString strError;
    ASSERT_TRUE(m_view->UpdateBounds(RectF(0, 0, kWidth, kHeight), strError));
    Gdiplus::Bitmap canvas(kWidth, kHeight, Gdiplus::PixelFormat32bppARGB);
    {
        Gdiplus::Graphics graphics(&canvas);
        graphics.Clear(Gdiplus::Color(255, 255, 0, 255));
        // The paint hands over its surface turned with the map.
        graphics.TranslateTransform(kWidth / 2, kHeight / 2);
        graphics.RotateTransform(30);
        graphics.TranslateTransform(-kWidth / 2, -kHeight / 2);
        const RectF area(0, 0, kWidth, kHeight);
        m_view->DrawMap(false, &graphics, nullptr, &area, false, false, m_attribution);
    }
    const Rgb waiting = PlaceholderPixel(IDB_TILE_WAITING, 0, 0);
    for (const auto& p : {std::pair{0, 0}, std::pair{kWidth - 1, 0}, std::pair{0, kHeight - 1},
                          std::pair{kWidth - 1, kHeight - 1}, std::pair{kWidth / 2, kHeight / 2}})
        EXPECT_EQ(TilePixelOf(canvas, p.first, p.second), waiting) << p.first << ", " << p.second;
}

TEST_F(TileDrawingTest, WithThePrintBarShownTilesAreChosenForThePaper)
{
    m_view->m_dScreenDpi = 96;
    m_view->m_dDeviceDpi = 600;
    // 1.5 x 6.25 x the scale of level 14 lies between 2^6 and 2^7: level 11 on paper.
    const double dPaper = 1.5 * 6.25 * m_view->GetScale();
    ASSERT_GT(dPaper, 64);
    ASSERT_LE(dPaper, 128);
    const struct
    {
        int nPrintBar, nExtraLevels, nLevel;
    } cases[] = {{0, 2, 14}, {1, 0, 11}, {1, 1, 12}, {1, 2, 13}, {1, 5, 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nPrintBar << " " << c.nExtraLevels);
        SetInt(_T("Toolbar"), _T("Print"), c.nPrintBar);
        m_app.GetPreferences().m_MapPrintZoomLevel.SetValue(c.nExtraLevels);
        Paint();
        EXPECT_EQ(GetSettingInt(_T("Map Center"), _T("OSM Scale"), 0), c.nLevel);
    }
    m_app.GetPreferences().m_MapPrintZoomLevel.SetValue(0);
}

// A view whose map scale on the device is 1 : 100000.
class CScaleView : public CMapView
{
public:
    double GetMapScaleRatio() override { return 100000.0; }
};

TEST_F(TileDrawingTest, ForAnExportTilesAreChosenForTheChosenScaleWithinAFactorOfEight)
{
    m_view = MakeView<CScaleView>(45.0, 7.0, kWidth, kHeight);
    // 0.24 x the scale of level 14, times 1.5, lies between 2 and 4: level 16.
    const double dExport = 1.5 * 0.24 * m_view->GetScale();
    ASSERT_GT(dExport, 2);
    ASSERT_LE(dExport, 4);
    const struct
    {
        LPCTSTR lpszBar;
        int nChosen; // 0: none chosen yet
        int nLevel;
    } cases[] = {{_T("Export Image"), 24000, 16},
                 {_T("Send Map"), 24000, 16},
                 {_T("Export Image"), 500, 14},
                 {_T("Export Image"), 0, 14}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << AfxStringToUtf8(c.lpszBar) << " " << c.nChosen);
        SetInt(_T("Toolbar"), _T("Export Image"), 0);
        SetInt(_T("Toolbar"), _T("Send Map"), 0);
        SetInt(_T("Toolbar"), c.lpszBar, 1);
        GetPreferenceProfile()->WriteProfileString(_T("Print"), _T("Scale"), nullptr);
        if (c.nChosen)
            SetInt(_T("Print"), _T("Scale"), c.nChosen);
        Paint();
        EXPECT_EQ(GetSettingInt(_T("Map Center"), _T("OSM Scale"), 0), c.nLevel);
        // Without a chosen scale the view's own one is kept as the chosen one.
        EXPECT_EQ(GetSettingInt(_T("Print"), _T("Scale"), 0), c.nChosen ? c.nChosen : 100000);
    }
}

// Tiles fetched by the download threads from a server on this machine.
class TileServerDrawingTest : public TileDrawingTest
{
protected:
    // Only a guard against a hang: every wait ends as soon as the threads are done.
    static constexpr DWORD kIdleBoundMs = 60000;

    void SetUp() override
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            ::unsetenv(name);
        TileDrawingTest::SetUp();
        const CString strTemplate = AfxUtf8ToString(m_server.Url("/t/{z}/{x}/{y}.png"));
        Set(_T("Map Server\\OpenStreetMap\\0"), _T("Template"), strTemplate);
        Set(CImageTile::GetServerSection('3', Level(), CString()), _T("Template"), strTemplate);
        // The real download threads, not the stand-in of the drawing tests.
        InstallTileDownloadHooks(m_app, Lists());
    }
    void TearDown() override
    {
        m_server.ReleaseStalled();
        ShutdownTileDownloads(kIdleBoundMs);
        TileDrawingTest::TearDown();
    }
    // What the idle handler does: every queued tile handed to a thread, and the threads done.
    void RunDownloads()
    {
        for (int i = 0; i < 1000 && !Lists().m_listDownloadQueue.IsEmpty(); ++i) {
            m_app.RunDownloadThread();
            ASSERT_TRUE(g_pHTTPThreadManager->WaitUntilIdle(kIdleBoundMs));
        }
    }

    static std::string SolidPng(Rgb colour)
    {
        std::vector<BYTE> rgb(256 * 256 * 3);
        for (size_t i = 0; i < rgb.size(); i += 3) {
            rgb[i] = static_cast<BYTE>(colour.r);
            rgb[i + 1] = static_cast<BYTE>(colour.g);
            rgb[i + 2] = static_cast<BYTE>(colour.b);
        }
        const std::string path = AfxTestFreshFolder("served") + "/tile.png";
        HISDEST hDest = is6_OpenFileDestW(AfxUtf8ToString(path), 0);
        is6_WritePNG(hDest, rgb.data(), 256, 256, 256 * 3, 8, 2, 0, 0, nullptr, 0);
        is6_CloseDest(hDest);
        return AfxTestReadFile(path);
    }

    LoopbackHttpServer m_server;
};

TEST_F(TileServerDrawingTest, APaintOnlyAsksAndTheNextOneDrawsWhatArrived)
{
    const Rgb served{40, 160, 90};
    m_server.AnswerOthers(Reply(200, SolidPng(served), "Content-Type: image/png\r\n"));
    // The first paint asks for the tiles and fetches none of them itself.
    auto canvas = Paint();
    EXPECT_EQ(TilePixelOf(*canvas, kWidth / 2, kHeight / 2), PlaceholderPixel(IDB_TILE_WAITING, 0, 0));
    EXPECT_TRUE(m_server.Targets().empty());

    RunDownloads();
    const size_t nVisible = VisibleTiles(Level()).size();
    EXPECT_EQ(m_server.Targets().size(), nVisible);
    canvas = Paint();
    EXPECT_FALSE(m_view->m_bTileFailed);
    for (const auto& p : {std::pair{1, 1}, std::pair{kWidth / 2, kHeight / 2}, std::pair{kWidth - 2, kHeight - 2}})
        EXPECT_EQ(TilePixelOf(*canvas, p.first, p.second), served) << p.first << ", " << p.second;
    // Drawn from memory now: nothing is fetched again.
    Paint();
    RunDownloads();
    EXPECT_EQ(m_server.Targets().size(), nVisible);
}

TEST_F(TileServerDrawingTest, AServerThatFailsEveryTileGetsTheMessage)
{
    m_server.AnswerOthers(Reply(500, "<html>down</html>", "Content-Type: text/html\r\n"));
    Paint();
    RunDownloads();
    m_view->m_strStatusMessage.Empty();
    auto canvas = Paint();
    EXPECT_TRUE(m_view->m_bTileFailed);
    EXPECT_EQ(AfxStringToUtf8(m_view->m_strStatusMessage),
              "There appears to be a problem contacting the map server. No maps were loaded.");
    int cx = 0, cy = 0;
    const int nLevel = Level();
    TileCentre(nLevel, {CMapView::LonToTileX(7.0, nLevel), CMapView::LatToTileY(45.0, nLevel)}, cx, cy);
    EXPECT_EQ(TilePixelOf(*canvas, cx, cy), PlaceholderPixel(IDB_TILE_FAILED, 128, 128));
}

} // namespace
