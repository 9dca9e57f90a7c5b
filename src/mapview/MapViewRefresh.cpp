// Refresh Map Tiles: the cached tiles that the map shows are deleted on a worker thread behind
// the progress dialog, so that the next paint fetches them anew.
#include "mapview/MapView.h"

#include "controls/DlgProgress.h"
#include "controls/ProgressRunner.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "shell/SolvantricApp.h"
#include "win/WinSync.h"
#include "wininet/WinInet.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace {
// Finds the tile level and the latitude/longitude box of what the window shows, then deletes those
// tiles from the cache. RefreshMap settles the window rectangle, RefreshMapOSM turns it into a box
// and a RefreshContext, and the thread function unpacks that for DeleteSelectedMaps, which walks
// the tile grid row by row. The context is a local variable of RefreshMapOSM, so the progress run
// has to be over before that method returns.
constexpr char kSourceFile[] = "src\\core\\OSMMapView";
constexpr UINT kIdsDeletingMaps = 1218;
constexpr UINT kIdsCancelQuestion = 2210;

// What the worker needs, copied before it starts, apart from the view it calls back into. The
// edges are in degrees, and dWest greater than dEast is valid: it means a box across the 180°
// meridian.
struct RefreshContext
{
    CMapView* pView;
    int nCode;
    int nZoom;
    double dSouth, dWest, dNorth, dEast;
};
} // namespace

void CMapView::OnUpdateRefreshMapTiles(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsOnlineMapType(m_nMapType));
}

void CMapView::RefreshMap()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Refreshing Map Tiles"), _T("cmd-refresh-map-tiles.asp"));
    // Fallback for a view without a window: the centre doubled, so a centre of (400, 300) gives
    // 800 x 600.
    CRect rect(0, 0, 2 * m_nScreenCenterX, 2 * m_nScreenCenterY);
    if (GetSafeHwnd())
        GetClientRect(&rect);
    rect.NormalizeRect();
    // The menu state applies the same test, but this method can also be reached without it.
    if (!IsOnlineMapType(m_nMapType)) {
        AssertMapType(kSourceFile, __LINE__);
        return;
    }
    AfxAskDeclinedProxiesAgain();
    RefreshMapOSM(rect);
}

void CMapView::GetShownTileLevel(int& nCode, int& nZoom)
{
    // The same choice as the screen drawing makes, so that the tiles on the screen are the
    // ones deleted: the world variant outside the national coverage, and the paper's level
    // while the print bar is shown.
    nCode = m_nTileMapType;
    bool bOutside = false;
    ChooseWorldMapType(nCode, bOutside);
    double dLat = 0.0, dLon = 0.0;
    GetCenter(dLat, dLon);
    double dScale = GetScale();
    int nOffset = 0;
    // The print bar takes precedence: while it is shown, the export and send scales below are not
    // looked at.
    if (GetSettingInt(_T("Toolbar"), _T("Print"), 0) != 0) {
        if (m_dDeviceDpi > 0.0 && m_dScreenDpi > 0.0)
            dScale = dScale * m_dDeviceDpi / m_dScreenDpi;
        // Only the upper end of the preference is limited, to 2; without the application object
        // the offset is 0.
        nOffset = g_pApp ? std::min(g_pApp->GetPreferences().m_MapPrintZoomLevel.GetValue(), 2) : 0;
    } else if (GetSettingInt(_T("Toolbar"), _T("Export Image"), 0) != 0 ||
               GetSettingInt(_T("Toolbar"), _T("Send Map"), 0) != 0) {
        const double dDenominator = GetMapScaleRatio();
        if (dDenominator > 0.0) {
            // Ratio of the chosen paper scale to the map's own: 50000 against 25000 gives 2. A
            // missing setting falls back to the map's scale, so k stays near 1, and a ratio
            // outside 1/8 to 8 leaves dScale as it is.
            const double k = GetSettingInt(_T("Print"), _T("Scale"), static_cast<int>(dDenominator)) / dDenominator;
            if (k >= 0.125 && k <= 8.0)
                dScale *= k;
        }
    }
    nZoom = GetTileZoomLevel(dScale, nCode, nOffset, dLat, dLon);
}

void CMapView::RefreshMapOSM(const CRect& rect)
{
    try {
        // The map may be turned: the tiles under the window are those of the unturned box
        // around its corners, as the drawing covers them.
        const double xs[4] = {double(rect.left), double(rect.right), double(rect.left), double(rect.right)};
        const double ys[4] = {double(rect.top), double(rect.top), double(rect.bottom), double(rect.bottom)};
        double dMinX = 0.0, dMaxX = 0.0, dMinY = 0.0, dMaxY = 0.0;
        for (int i = 0; i < 4; ++i) {
            double ux = 0.0, uy = 0.0;
            UnrotateScreenPoint(xs[i], ys[i], ux, uy);
            // The first corner seeds the box; starting from the zeros would stretch it to the
            // screen origin.
            dMinX = i == 0 ? ux : std::min(dMinX, ux);
            dMaxX = i == 0 ? ux : std::max(dMaxX, ux);
            dMinY = i == 0 ? uy : std::min(dMinY, uy);
            dMaxY = i == 0 ? uy : std::max(dMaxY, uy);
        }
        // Left empty when a corner cannot be converted. The return inside the lambda leaves only
        // the lambda, so the check of all four values further down is what stops the deletion.
        std::optional<double> dSouth, dWest, dNorth, dEast;
        const auto corner = [&](double x, double y, std::optional<double>& dLat, std::optional<double>& dLon) {
            double dCornerLat = 0.0, dCornerLon = 0.0;
            CString strError;
            if (!ScreenToLatLon(x, y, dCornerLat, dCornerLon, strError)) {
                ReportFatalError(0, kSourceFile, __LINE__, strError);
                return;
            }
            dLat = dCornerLat;
            dLon = dCornerLon;
        };
        // Screen y grows downwards, so the largest y belongs to the south edge.
        corner(dMinX, dMaxY, dSouth, dWest);
        corner(dMaxX, dMinY, dNorth, dEast);

        // A window wider than the world (the equator in web-Mercator metres) shows every
        // column, though its corners may name any two.
        constexpr double kWorldWidth = 40075016.68557849;
        // Comes after the corners because it replaces their longitudes: 1920 pixels at 25000 m are
        // 48000000 m, more than the world's width. As -180 is less than 180, the worker then sees
        // one column range, not two.
        if ((dMaxX - dMinX) * m_dScale >= kWorldWidth) {
            dWest = -180.0;
            dEast = 180.0;
        }

        CString strQuestion;
        CStringUtils::LoadString(__LINE__, strQuestion, kIdsCancelQuestion);
        if (dSouth && dWest && dNorth && dEast) {
            RefreshContext context{this, 0, 0, *dSouth, *dWest, *dNorth, *dEast};
            GetShownTileLevel(context.nCode, context.nZoom);
            RunWithProgress(DeleteSelectedMapsThreadOSM, kIdsDeletingMaps, &context, PROGRESS_ALLOW_CANCEL, strQuestion,
                            THREAD_PRIORITY_NORMAL, AfxGetMainWnd());
        }
        // Reached whatever the run returned, so the map is also redrawn after a cancelled run,
        // when some tiles may already be gone.
        Sleep(1000);
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::RefreshMapOSM", e);
        e->Delete();
    }
}

// Runs on the worker thread, where the handler in RefreshMapOSM cannot catch anything, so MFC
// exceptions must end here. The result 0 stands for both a cancelled and a failed run.
int CMapView::DeleteSelectedMapsThreadOSM(void* pContext, CDlgProgress* pDialog)
{
    const auto* pRefresh = static_cast<const RefreshContext*>(pContext);
    try {
        return pRefresh->pView->DeleteSelectedMaps(pRefresh->nCode, pRefresh->nZoom, pRefresh->dSouth, pRefresh->dWest,
                                                   pRefresh->dNorth, pRefresh->dEast, pDialog);
    } catch (CException* e) {
        TCHAR szMessage[1001] = {};
        e->GetErrorMessage(szMessage, 1001);
        CString strMessage(szMessage);
        strMessage.Replace(_T('_'), _T(' '));
        CString strLine;
        strLine.Format(_T("CMapView::DeleteSelectedMapsThreadOSM %s"), strMessage.GetString());
        LogValue(strLine, 0);
        e->Delete();
        return 0;
    }
}

// Returns 1 when the work is done or the box holds no tiles, and 0 when the user cancels.
int CMapView::DeleteSelectedMaps(int nCode, int nZoom, double dSouth, double dWest, double dNorth, double dEast,
                                 CDlgProgress* pDialog)
{
    // Tile numbers outside the grid name no tile; they come from the latitudes beyond the
    // Mercator limit and from the 180° meridian itself.
    const int nLast = (1 << std::clamp(nZoom, 0, 30)) - 1;
    const auto clampTile = [nLast](int n) { return std::clamp(n, 0, nLast); };
    // Tile rows count from north to south, so the north edge gives the first row.
    const int nFirstRow = clampTile(LatToTileY(dNorth, nZoom));
    const int nLastRow = clampTile(LatToTileY(dSouth, nZoom));
    std::vector<std::pair<int, int>> columnRanges;
    const int nWestColumn = clampTile(LonToTileX(dWest, nZoom));
    const int nEastColumn = clampTile(LonToTileX(dEast, nZoom));
    // At zoom 3, a box from 170° to -170° gives columns 7 to 7 and 0 to 0.
    if (dWest > dEast) {
        // Across the 180° meridian: the west part up to the last column, then from the first.
        columnRanges.emplace_back(nWestColumn, nLast);
        columnRanges.emplace_back(0, nEastColumn);
    } else {
        columnRanges.emplace_back(nWestColumn, nEastColumn);
    }
    // Counted in 64 bits, since the whole grid at zoom 16 already has 4294967296 tiles.
    long long nColumns = 0;
    for (const auto& [nFrom, nTo] : columnRanges)
        nColumns += std::max(0, nTo - nFrom + 1);
    const long long nRows = nLastRow - nFirstRow + 1;
    // Also keeps nTotal above zero for the division in the progress figure.
    if (nColumns < 1 || nRows < 1)
        return 1;
    const long long nTotal = nColumns * nRows;

    CSolvantricApp* pApp = g_pApp;
    long long nDeleted = 0, nAttempted = 0;
    // The first pass passes bKeepIfLoaded as true; the second, without it, runs only if the first
    // deleted nothing. Progress starts again at 0 for the second pass, while nAttempted counts
    // both.
    for (const bool bKeepIfLoaded : {true, false}) {
        if (!bKeepIfLoaded && nDeleted > 0)
            break;
        long long i = 0;
        for (int y = nFirstRow; y <= nLastRow; ++y) {
            for (const auto& [nFrom, nTo] : columnRanges) {
                for (int x = nFrom; x <= nTo; ++x, ++i) {
                    // Asked before each tile, so cancelling takes effect quickly; tiles deleted up
                    // to then stay deleted.
                    if (pDialog->IsCancelled())
                        return 0;
                    // The dialog is updated on every hundredth tile only; a window of 20 tiles
                    // updates it once per pass.
                    if (i % 100 == 0) {
                        pDialog->SetProgress(static_cast<int>(i * 100 / nTotal));
                        CString strStatus;
                        strStatus.Format(_T("Zoom Level %d: Maps Deleted: %d/%d"), nZoom, static_cast<int>(nDeleted),
                                         static_cast<int>(nTotal));
                        pDialog->SetStatusText(strStatus);
                    }
                    ++nAttempted;
                    if (pApp && pApp->DeleteImageTile(nCode, nZoom, x, y, m_nWorldCenterZone, bKeepIfLoaded))
                        ++nDeleted;
                }
            }
        }
    }
    LogValueA("DeleteSelectedMaps: scale", static_cast<DWORD>(nZoom));
    LogValueA("DeleteSelectedMaps: attemptedCount", static_cast<DWORD>(nAttempted));
    LogValueA("DeleteSelectedMaps: deletedCount", static_cast<DWORD>(nDeleted));
    return 1;
}
