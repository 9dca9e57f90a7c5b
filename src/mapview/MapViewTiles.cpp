// The online map under the data: the tile mosaic of one paint, one tile or its placeholder,
// and the basemap text at the lower right of the map.
#include "controls/ProgressBar.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "geodesy/ReceiverEncodings.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapLabels.h"
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"
#include "shell/SolvantricApp.h"
#include "tiles/ImageTile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {
// A paint on screen opens at most this many tiles from the cache; the next paint goes on.
constexpr int kMaxTileLoadsPerPaint = 100;
constexpr int kTileSize = 256;
// The web tile grid ends at this latitude; beyond it there are no tile rows.
constexpr double kMaxTileLat = 85.05112877980659;

// Index into the view's placeholder pictures for a tile state other than loaded.
int PlaceholderIndex(int nState)
{
    switch (nState) {
    case CImageTile::StateNew:
        return 0;
    case CImageTile::StateDownloading:
        return 1;
    case CImageTile::StateOnDisk:
        return 2;
    case CImageTile::StateNotAvailable:
        return 4;
    case CImageTile::StateNotFoundLowZoom:
        return 5;
    case CImageTile::StateNotFoundHighZoom:
        return 6;
    case CImageTile::StateNoData:
        return 7;
    case CImageTile::StateTimedOut:
        return 8;
    default:
        return 3;
    }
}

bool IsFailedState(int nState)
{
    return nState > CImageTile::StateLoaded || nState < 0;
}

// The off-screen bitmap that the tiles are drawn into, with its memory context and GDI+
// surface; whatever way the drawing ends, everything is given back.
class CTileMosaic
{
public:
    CTileMosaic() = default;
    CTileMosaic(const CTileMosaic&) = delete;
    CTileMosaic& operator=(const CTileMosaic&) = delete;
    ~CTileMosaic()
    {
        m_pGraphics.reset();
        if (m_hMemDC) {
            if (m_hOldBitmap)
                SelectObject(m_hMemDC, m_hOldBitmap);
            DeleteDC(m_hMemDC);
        }
        if (m_hBitmap)
            DeleteObject(m_hBitmap);
        ReleaseTarget();
    }

    // False when a context, the bitmap or the surface cannot be had.
    bool Create(Gdiplus::Graphics* pTarget, int nWidth, int nHeight)
    {
        m_pTarget = pTarget;
        m_nWidth = std::max(nWidth, 1);
        m_nHeight = std::max(nHeight, 1);
        m_hTargetDC = pTarget->GetHDC();
        if (!m_hTargetDC)
            return false;
        m_hMemDC = CreateCompatibleDC(m_hTargetDC);
        if (!m_hMemDC)
            return false;
        m_hBitmap = CreateCompatibleBitmap(m_hTargetDC, m_nWidth, m_nHeight);
        if (!m_hBitmap)
            return false;
        m_hOldBitmap = SelectObject(m_hMemDC, m_hBitmap);
        m_pGraphics = std::make_unique<Gdiplus::Graphics>(m_hMemDC);
        if (m_pGraphics->GetLastStatus() != Gdiplus::Ok)
            return false;
        // Where no tile is drawn the map stays white.
        m_pGraphics->Clear(Gdiplus::Color(255, 255, 255, 255));
        return true;
    }

    Gdiplus::Graphics* Graphics() const { return m_pGraphics.get(); }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

    void ReleaseTarget()
    {
        if (m_hTargetDC) {
            m_pTarget->ReleaseHDC(m_hTargetDC);
            m_hTargetDC = nullptr;
        }
    }

    // Draws the mosaic onto the target with its top left at (x, y).
    void Compose(double x, double y)
    {
        ReleaseTarget();
        m_pGraphics.reset();
        SelectObject(m_hMemDC, m_hOldBitmap);
        m_hOldBitmap = nullptr;
        Gdiplus::Bitmap bitmap(m_hBitmap, nullptr);
        const auto dx = static_cast<Gdiplus::REAL>(x), dy = static_cast<Gdiplus::REAL>(y);
        m_pTarget->TranslateTransform(dx, dy);
        m_pTarget->DrawImage(
            &bitmap, Gdiplus::RectF(0, 0, static_cast<Gdiplus::REAL>(m_nWidth), static_cast<Gdiplus::REAL>(m_nHeight)),
            0, 0, static_cast<Gdiplus::REAL>(m_nWidth), static_cast<Gdiplus::REAL>(m_nHeight), Gdiplus::UnitPixel);
        m_pTarget->TranslateTransform(-dx, -dy);
    }

private:
    Gdiplus::Graphics* m_pTarget = nullptr;
    HDC m_hTargetDC = nullptr;
    HDC m_hMemDC = nullptr;
    HBITMAP m_hBitmap = nullptr;
    HGDIOBJ m_hOldBitmap = nullptr;
    std::unique_ptr<Gdiplus::Graphics> m_pGraphics;
    int m_nWidth = 0;
    int m_nHeight = 0;
};

} // namespace

// One tile to draw: where it is on the earth, which tile it is, its state once asked for and
// its place in the mosaic's pixels.
struct CImageRequest
{
    CImageRequest(double dNorth, double dWest, int nCode, double dZoom, int nX, int nY, int nState, int nLeft,
                  int nBottom, int nWidth, int nHeight)
        : north(dNorth), west(dWest), code(nCode), zoom(dZoom), x(nX), y(nY), state(nState), left(nLeft),
          bottom(nBottom), width(nWidth), height(nHeight)
    {}

    double north;
    double west;
    int code;
    double zoom;
    int x;
    int y;
    int state;
    int left;
    int bottom;
    int width;
    int height;
};

namespace {

// The requests of one drawing, nearest to the centre first; it owns them until each is drawn.
struct CImageRequestList : CTypedPtrList<CPtrList, CImageRequest*>
{
    CImageRequestList() : CTypedPtrList<CPtrList, CImageRequest*>(10) {}
    CImageRequestList(const CImageRequestList&) = delete;
    CImageRequestList& operator=(const CImageRequestList&) = delete;
    ~CImageRequestList() { DeleteAll(); }

    // Collected with their distances first and put in order once: inserting each into the
    // list would measure every distance again for every request, far too slow for a page.
    void Collect(std::unique_ptr<CImageRequest> pRequest, double dDistance)
    {
        m_collected.emplace_back(dDistance, pRequest.get());
        pRequest.release();
    }
    // Each request goes before the first one farther away; at equal distances the order of
    // collection stands.
    void PutInOrder()
    {
        std::stable_sort(m_collected.begin(), m_collected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& collected : m_collected)
            AddTail(collected.second);
        m_collected.clear();
    }
    void DeleteAll()
    {
        while (!IsEmpty())
            delete RemoveHead();
        for (const auto& collected : m_collected)
            delete collected.second;
        m_collected.clear();
    }

private:
    std::vector<std::pair<double, CImageRequest*>> m_collected;
};

// The mosaic's rectangle on the unrotated screen, its geographic bounds and the centre that
// the requests are sorted by.
struct CTileArea
{
    double dMinX = 0.0, dMinY = 0.0;
    double dMinLat = 90.0, dMaxLat = -90.0;
    double dSortLat = 0.0, dSortLon = 0.0;
};

// What the passes of one drawing share.
struct CTileDrawing
{
    Gdiplus::Graphics* pMosaic = nullptr;
    bool bPrintBuffer = false;
    bool bPrintTiles = false;
    bool bProgressive = false;
    // How the last request was asked for: false once the load limit was reached.
    bool bQueue = true;
    int nLoaded = 0;
    int nShown = 0;
    int nFailed = 0;
    int nStep = 1;
    int nRequestIndex = -1;
    std::unique_ptr<CProgressBar> pProgress;
};

// Collects the tiles of one longitude range at one level, row by row from west to east.
void CollectTileRequests(CMapView& view, CImageRequestList& requests, const CTileArea& area, int nCode, int nLevel,
                         double dWest, double dEast)
{
    // A level no tile grid has (from broken zoom settings) has no tiles.
    if (nLevel < 0 || nLevel > 30)
        return;
    const int t = std::max(CImageTile::GetTiling(nCode, nLevel), 1);
    const int n = 1 << nLevel;
    const double dNorth = std::clamp(area.dMaxLat, -kMaxTileLat, kMaxTileLat);
    const double dSouth = std::clamp(area.dMinLat, -kMaxTileLat, kMaxTileLat);
    const int nFirstRow = std::max(CMapView::LatToTileY(dNorth, nLevel) / t * t, 0);
    const int nLastRow = std::min(CMapView::LatToTileY(dSouth, nLevel), n - 1);
    const int nFirstColumn = std::max(CMapView::LonToTileX(dWest, nLevel) / t * t, 0);
    const int nLastColumn = std::min(CMapView::LonToTileX(dEast, nLevel), n - 1);
    CString strError;
    for (int y = nFirstRow; y <= nLastRow; ++y) {
        for (int x = nFirstColumn; x <= nLastColumn; ++x) {
            if (x < 0 || x > n)
                ReportAssertion(x, n, kSourceFile, __LINE__);
            if (y < 0 || y > n)
                ReportAssertion(y, n, kSourceFile, __LINE__);
            const double west = CMapView::TileXToLon(x, nLevel), north = CMapView::TileYToLat(y, nLevel);
            const double east = CMapView::TileXToLon(x + 1, nLevel), south = CMapView::TileYToLat(y + 1, nLevel);
            double xNW = 0, yNW = 0, xNE = 0, yNE = 0, xSW = 0, ySW = 0;
            view.LatLonToScreen(north, west, xNW, yNW, strError);
            view.LatLonToScreen(north, east, xNE, yNE, strError);
            view.LatLonToScreen(south, west, xSW, ySW, strError);
            const int nLeft = static_cast<int>(xNW - area.dMinX);
            const int nRight = static_cast<int>(xNE - area.dMinX);
            const int nTop = static_cast<int>(yNW - area.dMinY);
            const int nBottom = static_cast<int>(ySW - area.dMinY);
            const int nHeight = nBottom - nTop;
            int nWidth = nRight - nLeft;
            // The east edge wrapped around the 180th meridian.
            if (nWidth < 0)
                nWidth = nHeight;

            auto pRequest =
                std::make_unique<CImageRequest>(north, west, nCode, nLevel, x, y, -1, nLeft, nBottom, nWidth, nHeight);
            const double dDistance = GetGreatCircleDistance(area.dSortLat, area.dSortLon, north, west);
            requests.Collect(std::move(pRequest), dDistance);
        }
    }
}

// Draws the requests in list order, deleting each once drawn. The overlay draws only loaded
// tiles and counts none as shown or failed.
void DrawTileRequests(CMapView& view, CImageRequestList& requests, CTileDrawing& drawing, bool bOverlay)
{
    Gdiplus::Graphics* pMosaic = drawing.pMosaic;
    const int nCount = static_cast<int>(requests.GetCount());
    if (drawing.bPrintTiles && nCount > kMaxTileLoadsPerPaint && !drawing.pProgress)
        drawing.pProgress = std::make_unique<CProgressBar>(_T("Drawing Map Tiles"), 100, 100, FALSE, 0);
    int nPercent = -1;
    for (int i = 0; !requests.IsEmpty(); ++i) {
        drawing.nRequestIndex = i;
        std::unique_ptr<CImageRequest> pRequest(requests.RemoveHead());
        if (drawing.pProgress && i * 100 / nCount != nPercent) {
            nPercent = i * 100 / nCount;
            drawing.pProgress->SetPos(nPercent);
        }
        drawing.bQueue = drawing.bPrintTiles || drawing.nLoaded < kMaxTileLoadsPerPaint;
        drawing.nStep = 12;
        std::shared_ptr<CImageTile> pTile;
        bool bJustLoaded = false;
        const int nState =
            g_pApp ? g_pApp->GetImageTile(pRequest->code, static_cast<int>(pRequest->zoom), pRequest->x, pRequest->y,
                                          view.m_nWorldCenterZone, drawing.bQueue, pTile, bJustLoaded)
                   : CImageTile::StateNew;
        pRequest->state = nState;
        if (nState == CImageTile::StateLoaded && bJustLoaded)
            ++drawing.nLoaded;
        if (nState != CImageTile::StateLoaded && nState != CImageTile::StateNotAvailable)
            view.m_bTileFailed = 1;

        drawing.nStep = 16;
        const bool bOnlyLoaded = bOverlay || drawing.bProgressive;
        if (bOnlyLoaded && nState != CImageTile::StateLoaded)
            continue;
        view.DrawTile(drawing.bPrintBuffer, pMosaic, nState, pTile.get(), pRequest->left, pRequest->bottom,
                      pRequest->width, pRequest->height, nullptr);
        if (bOverlay)
            continue;
        if (nState == CImageTile::StateLoaded)
            ++drawing.nShown;
        else if (IsFailedState(nState))
            ++drawing.nFailed;
    }
}

} // namespace

void CMapView::DrawMap(bool bPrintBuffer, Gdiplus::Graphics* pGraphics, CDocument*, const Gdiplus::RectF* pArea,
                       bool bPrintTiles, bool bPrinting, CString& strAttribution)
{
    if (!pGraphics || !pArea)
        return;
    CImageRequestList requests;
    CTileMosaic mosaic;
    CTileDrawing drawing;
    drawing.bPrintBuffer = bPrintBuffer;
    drawing.bPrintTiles = bPrintTiles;
    try {
        // Start.
        drawing.nStep = 1;
        m_bNoWritePermission = 0;
        const bool bOverlay = GetSettingInt(_T("Map"), _T("Overlay Topo"), 0) != 0;
        double dCenterLat = 0.0, dCenterLon = 0.0;
        GetCenter(dCenterLat, dCenterLon);
        int nCode = m_nTileMapType;
        bool bOutside = false;
        ChooseWorldMapType(nCode, bOutside);
        if (pGraphics->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor) != Gdiplus::Ok ||
            pGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf) != Gdiplus::Ok) {
            ReportAssertion(pGraphics->GetLastStatus(), Gdiplus::Ok, kSourceFile, __LINE__);
            return;
        }

        // The covered rectangle, in the unrotated screen.
        drawing.nStep = 2;
        const double ax = pArea->X, ay = pArea->Y, aw = pArea->Width, ah = pArea->Height;
        const double corners[4][2] = {
            {ax - 1, ay - 1}, {ax + aw + 1, ay - 1}, {ax - 1, ay + ah + 1}, {ax + aw + 1, ay + ah + 1}};
        CTileArea area;
        double dMaxX = 0.0, dMaxY = 0.0;
        for (int i = 0; i < 4; ++i) {
            double x = 0.0, y = 0.0;
            UnrotateScreenPoint(corners[i][0], corners[i][1], x, y);
            area.dMinX = i == 0 ? x : std::min(area.dMinX, x);
            area.dMinY = i == 0 ? y : std::min(area.dMinY, y);
            dMaxX = i == 0 ? x : std::max(dMaxX, x);
            dMaxY = i == 0 ? y : std::max(dMaxY, y);
        }
        const int nWidth = static_cast<int>(dMaxX - area.dMinX);
        const int nHeight = static_cast<int>(dMaxY - area.dMinY);

        // Geographic bounds.
        area.dMinLat = 90.0;
        area.dMaxLat = -90.0;
        double dMinLon = 180.0, dMaxLon = -180.0;
        CString strError;
        const double bounds[4][2] = {
            {area.dMinX, area.dMinY}, {dMaxX, area.dMinY}, {area.dMinX, dMaxY}, {dMaxX, dMaxY}};
        for (const auto& corner : bounds) {
            double dLat = 0.0, dLon = 0.0;
            if (!ScreenToLatLon(corner[0], corner[1], dLat, dLon, strError)) {
                ReportFatalError(0, kSourceFile, __LINE__, strError);
                continue;
            }
            area.dMinLat = std::min(area.dMinLat, dLat);
            area.dMaxLat = std::max(area.dMaxLat, dLat);
            dMinLon = std::min(dMinLon, dLon);
            dMaxLon = std::max(dMaxLon, dLon);
        }

        // The centre the requests are sorted by.
        if (bPrinting) {
            area.dSortLat = m_dPrintCenterLat;
            area.dSortLon = m_dPrintCenterLon;
        } else if (!ScreenToLatLon(nWidth / 2.0, nHeight / 2.0, area.dSortLat, area.dSortLon, strError)) {
            ReportFatalError(0, kSourceFile, __LINE__, strError);
        }

        // The whole world in view: every column.
        double xWest = 0, yWest = 0, xEast = 0, yEast = 0, xMiddle = 0, yMiddle = 0;
        const auto inView = [&](double x, double y) {
            return x >= -kTileSize && x <= nWidth + kTileSize && y >= 0 && y <= nHeight;
        };
        if (LatLonToScreen(area.dSortLat, -160.0, xWest, yWest, strError) &&
            LatLonToScreen(area.dSortLat, 160.0, xEast, yEast, strError) &&
            LatLonToScreen(area.dSortLat, 0.0, xMiddle, yMiddle, strError) && inView(xWest, yWest) &&
            inView(xEast, yEast) && inView(xMiddle, yMiddle)) {
            dMinLon = -180.0;
            dMaxLon = 180.0;
        }

        // Across the date line the longitudes are covered in two passes.
        std::vector<std::pair<double, double>> ranges;
        if (m_bCrossesDateLine) {
            ranges.emplace_back(dMaxLon, 180.0);
            ranges.emplace_back(-180.0, dMinLon);
        } else {
            ranges.emplace_back(dMinLon, dMaxLon);
        }

        // Preparation: tiles of earlier views that have not started downloading are dropped.
        requests.DeleteAll();
        if (g_pApp)
            g_pApp->DeleteImageDownloadQueue();
        if (!mosaic.Create(pGraphics, nWidth, nHeight)) {
            ReportAssertion(nWidth, nHeight, kSourceFile, __LINE__);
            return;
        }
        Gdiplus::Graphics* pMosaic = mosaic.Graphics();
        drawing.pMosaic = pMosaic;
        if (pMosaic->SetPageUnit(Gdiplus::UnitMillimeter) != Gdiplus::Ok ||
            pMosaic->SetPageScale(static_cast<Gdiplus::REAL>(25.4 / pMosaic->GetDpiY())) != Gdiplus::Ok ||
            pMosaic->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor) != Gdiplus::Ok ||
            pMosaic->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf) != Gdiplus::Ok) {
            ReportAssertion(pMosaic->GetLastStatus(), Gdiplus::Ok, kSourceFile, __LINE__);
            return;
        }

        // The zoom level.
        drawing.nStep = 1;
        double dScale = GetScale();
        int nOffset = 0;
        const bool bConnected = !g_pApp || g_pApp->GetPreferences().m_InternetConnect.GetValue() != 0;
        if (bPrinting || GetSettingInt(_T("Toolbar"), _T("Print"), 0) != 0) {
            if (m_dScreenDpi > 0.0)
                dScale = dScale * m_dDeviceDpi / m_dScreenDpi;
            if (g_pApp)
                nOffset = std::min(g_pApp->GetPreferences().m_MapPrintZoomLevel.GetValue(), 2);
        } else if (GetSettingInt(_T("Toolbar"), _T("Export Image"), 0) != 0 ||
                   GetSettingInt(_T("Toolbar"), _T("Send Map"), 0) != 0) {
            const int nCurrent = static_cast<int>(GetMapScaleRatio());
            const int nChosen = GetSettingInt(_T("Print"), _T("Scale"), nCurrent);
            if (nChosen == nCurrent)
                SetSettingInt(_T("Print"), _T("Scale"), nCurrent);
            // Without a scale of its own the view has nothing to compare the chosen one with.
            if (nCurrent > 0) {
                const double k = static_cast<double>(nChosen) / nCurrent;
                if (k >= 0.125 && k <= 8.0)
                    dScale *= k;
            }
        }
        const int nTarget = GetTileZoomLevel(dScale, nCode, nOffset, dCenterLat, dCenterLon);
        int nLevel = nTarget;
        if (!bConnected && nLevel > 5) {
            nLevel -= 4;
            drawing.bProgressive = true;
        }

        // Tile passes: offline, each finer level draws its loaded tiles over the coarser ones.
        for (;;) {
            drawing.nStep = 2;
            strAttribution = CImageTile::GetAttribution(nCode, nLevel);
            if (nLevel == 1)
                return;
            SetSettingInt(_T("Map Center"), _T("OSM Scale"), nLevel);
            for (const auto& range : ranges)
                CollectTileRequests(*this, requests, area, nCode, nLevel, range.first, range.second);
            requests.PutInOrder();

            drawing.nStep = 9;
            m_bTileFailed = 0;
            drawing.nLoaded = 0;
            drawing.bQueue = true;
            DrawTileRequests(*this, requests, drawing, false);
            if (!drawing.bProgressive || nLevel >= nTarget)
                break;
            ++nLevel;
        }

        // The overlay layer, only over a complete base.
        drawing.nStep = 13;
        if (!m_bTileFailed && bOverlay) {
            const int nOverlayLevel = GetTileZoomLevel(m_dScale, 'E', nOffset, dCenterLat, dCenterLon);
            if (nOverlayLevel != 0) {
                for (const auto& range : ranges)
                    CollectTileRequests(*this, requests, area, 'E', nOverlayLevel, range.first, range.second);
                requests.PutInOrder();
                DrawTileRequests(*this, requests, drawing, true);
            }
        }

        drawing.nStep = 14;
        if (drawing.pProgress) {
            drawing.pProgress->Clear();
            drawing.pProgress.reset();
        }
        if (!drawing.bQueue)
            InvalidateMap();
        // No part of the program announces map retrieval, so the setting is only recorded.
        if (bPrinting && m_bTileFailed && GetSettingInt(_T("Toolbar"), _T("Map Retrieval"), 0) == 0)
            SetSettingInt(_T("Toolbar"), _T("Map Retrieval"), 1);
        drawing.nStep = 17;
        if (g_pApp)
            g_pApp->FlushCurrentQueue();
        if (drawing.nShown == 0 && drawing.nFailed > 0) {
            m_strStatusMessage = _T("There appears to be a problem contacting the map server. No maps were loaded.");
            // The next error reports carry this as their recent context.
            if (g_pApp)
                g_pApp->SetLastErrorText(_T("Draw Map: ") + m_strStatusMessage);
            ShowTileStatusMessage();
        }

        drawing.nStep = 19;
        mosaic.Compose(area.dMinX, area.dMinY);
    } catch (CInternalErrorException*) {
        // Reported in full where it failed; the paint that called us is abandoned too.
        if (drawing.pProgress)
            drawing.pProgress->Clear();
        throw;
    } catch (CException* e) {
        LogValueA("Progress2", static_cast<DWORD>(drawing.nRequestIndex));
        ReportExceptionA(static_cast<DWORD>(drawing.nStep), kSourceFile, __LINE__, "COSMMapView::DrawMap", e);
        e->Delete();
    }
    if (drawing.pProgress)
        drawing.pProgress->Clear();
}

void CMapView::ShowTileStatusMessage()
{
    CWnd* pMainWnd = AfxGetMainWnd();
    if (auto* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pMainWnd))
        pFrame->SetMessageText(m_strStatusMessage);
}

void CMapView::DrawTile(bool, Gdiplus::Graphics* pGraphics, int nState, CImageTile* pTile, int nLeft, int nBottom,
                        int nWidth, int nHeight, Gdiplus::ImageAttributes* pAttributes)
{
    try {
        m_bPlainBackground = 0;
        if (pGraphics->SetInterpolationMode(Gdiplus::InterpolationModeNearestNeighbor) != Gdiplus::Ok) {
            ReportAssertion(pGraphics->GetLastStatus(), Gdiplus::Ok, kSourceFile, __LINE__);
            return;
        }
        const int nTop = nBottom - nHeight;
        if (nState == CImageTile::StateLoaded) {
            if (!pTile)
                return;
            const CSolvantricImage& image = pTile->GetImage();
            image.DrawImage(pGraphics, nLeft, nTop, nWidth, nHeight, pAttributes);
            // Scaled well away from its own size, a tile looks better smoothed.
            if (std::abs(nWidth - kTileSize) > 5) {
                pGraphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
                image.DrawImage(pGraphics, nLeft, nTop, nWidth, nHeight, pAttributes);
            }
            return;
        }
        if (Gdiplus::Bitmap* pPlaceholder = GetTileImage(PlaceholderIndex(nState)))
            pGraphics->DrawImage(pPlaceholder, Gdiplus::Rect(nLeft, nTop, nWidth, nHeight));
        if (nState == CImageTile::StateCacheNotWritable)
            m_bNoWritePermission = 1;
    } catch (CException* e) {
        CString strMessage;
        strMessage.Format(_T("An error occurred while drawing a map tile.\r\nStatus: %d"), nState);
        ReportException(static_cast<DWORD>(nState), kSourceFile, __LINE__, strMessage, e);
        e->Delete();
    }
}

double CMapView::DrawBasemapWarning(double dRightMargin, bool bPrintBuffer, Gdiplus::Graphics* pGraphics,
                                    const Gdiplus::RectF* pArea, bool bPrinting, const CString& strAttribution)
{
    if (bPrintBuffer) {
        ReportAssertion(bPrintBuffer, 0, kSourceFile, __LINE__);
        return 0.0;
    }
    if (m_nMapType == MAP_TYPE_WHITE || !pGraphics || !pArea)
        return 0.0;
    CString strText = strAttribution;
    if (bPrinting && !strText.IsEmpty())
        strText = _T("Quorvel Basemap: ") + strText;
    if (m_bNoWritePermission && !bPrinting)
        strText = _T("Warning! Maps are not displaying because you don't have read-write permission for the Map "
                     "Folder");

    const auto argbText = static_cast<Gdiplus::ARGB>(SetColorAlpha(
        static_cast<DWORD>(GetSettingInt(m_strBasemapSection, _T("Text Color"), static_cast<int>(0xFF000000u))), 255));
    const Gdiplus::PointF ptAnchor(static_cast<Gdiplus::REAL>(pArea->X + pArea->Width - dRightMargin - 2 * m_dDpiScale),
                                   static_cast<Gdiplus::REAL>(pArea->Y + pArea->Height - 2 * m_dDpiScale));

    const Gdiplus::GraphicsState state = pGraphics->Save();
    if (pGraphics->SetPixelOffsetMode(Gdiplus::PixelOffsetModeHighQuality) != Gdiplus::Ok ||
        pGraphics->SetSmoothingMode(Gdiplus::SmoothingModeHighQuality) != Gdiplus::Ok ||
        pGraphics->SetInterpolationMode(Gdiplus::InterpolationModeHighQuality) != Gdiplus::Ok) {
        const Gdiplus::Status status = pGraphics->GetLastStatus();
        // The report ends the drawing: the surface is given back as it came.
        pGraphics->Restore(state);
        ReportAssertion(status, Gdiplus::Ok, kSourceFile, __LINE__);
        return 0.0;
    }
    const CString strFace = g_pApp ? g_pApp->GetFontFaceName() : CString(_T("Segoe UI"));
    const Gdiplus::FontFamily family(strFace.GetString());
    const Gdiplus::FontFamily* pFamily = family.IsAvailable() ? &family : Gdiplus::FontFamily::GenericSansSerif();
    const Gdiplus::Font font(pFamily, static_cast<Gdiplus::REAL>(10 * m_dDpiScale), Gdiplus::FontStyleBold,
                             Gdiplus::UnitPixel);
    Gdiplus::RectF rcText;
    pGraphics->MeasureString(strText.GetString(), strText.GetLength(), &font, Gdiplus::PointF(0, 0),
                             g_pTypographicFormat, &rcText);
    Gdiplus::RectF rcSymbol;
    bool bOverflow = m_bLabelOverflow != 0;
    DrawCalloutLabel(pGraphics, argbText, LABEL_BACKGROUND_HALO, 0, &font, rcText, strText.GetString(), ptAnchor,
                     ptAnchor, strText, Gdiplus::FontStyleBold, 0, nullptr, false, 10, rcSymbol, true, bPrinting,
                     m_dDpiScale, 0, nullptr, &bOverflow);
    m_bLabelOverflow = bOverflow ? 1 : 0;
    pGraphics->Restore(state);
    return rcText.Width;
}

void CMapView::DrawMapIfOnline(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc,
                               const Gdiplus::RectF* pArea, bool bPrintTiles, bool bPrinting, CString& strMapText)
{
    if (IsOnlineMapType(m_nMapType))
        DrawMap(bRotated, pGraphics, pDoc, pArea, bPrintTiles, bPrinting, strMapText);
}
