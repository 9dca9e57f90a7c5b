// The hover step of every mouse move: the object under the pointer, its hover text in the
// tip beside the pointer, the photo viewer and the geocache page following the pointer, the
// submodes that depend on what lies under it, and the Route tool's snap point.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "mapview/MapTools.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "projections/Projection.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

// Does nothing unless the view and the tip window both exist and the view has the keyboard focus,
// so a tip already on screen is left as it is in that case.
void CMapView::ShowHoverTip(CPoint point, const CString& strText)
{
    if (!GetSafeHwnd() || !m_wndTitleTip.GetSafeHwnd() || CWnd::GetFocus() != this)
        return;
    // For a pointer at (200, 100) the anchor is (200, 120)-(210, 130) and the hover area is (150,
    // 50)-(250, 110). The area surrounds the pointer but ends 10 pixels above the anchor, so the
    // two don't overlap.
    const CRect anchor(point.x, point.y + 20, point.x + 10, point.y + 30);
    const CRect hover(point.x - 50, point.y - 50, point.x + 50, point.y + 10);
    m_wndTitleTip.Show(anchor, strText, 0, 60, &hover, &m_lfHover);
}

// Two separate cycles: 0, 103 and 108 in one, 111 and 104 in the other; any other submode is left
// alone. DoHover may call this twice in one move, first for waypoints and then for geocaches. Over
// a geocache the first call gets false and drops 103 to 0, and the second lifts it to 103 again,
// unless Shift is down, when it stays 0.
void CMapView::RouteSubmodeFromHover(bool bOver, bool bRouteEnds, bool bShift)
{
    switch (m_nCurrentSubmode) {
    case 0:
        if (bOver && !bShift)
            SetSubmode(__LINE__, bRouteEnds ? 108 : 103);
        break;
    case 103:
        if (!bOver)
            SetSubmode(__LINE__, 0);
        break;
    case 108:
        if (!bOver || bShift)
            SetSubmode(__LINE__, 0);
        else if (!bRouteEnds)
            SetSubmode(__LINE__, 103);
        break;
    case 111:
        if (bOver)
            SetSubmode(__LINE__, 104);
        break;
    case 104:
        if (!bOver)
            SetSubmode(__LINE__, 111);
        break;
    default:
        break;
    }
}

// Tests waypoints, geocaches, photos, notes and routes in that order, and the first hit ends the
// search. The point is in client coordinates. The step number is kept only so that an exception
// report can tell how far the hover got.
void CMapView::DoHover(CPoint point, bool bShift)
{
    int nStep = 1;
    try {
        double x = 0, y = 0;
        // The hit tests work on the unrotated x and y, while the tip is placed with the raw point
        // because it belongs to the real pointer.
        UnrotateScreenPoint(point.x, point.y, x, y);
        // Cleared ahead of the early returns, so a position found by an earlier move can't survive
        // a hover that finds nothing.
        m_dHoverLat = m_dHoverLon = 0.0;
        if (!m_bActive)
            return;
        nStep = 3;
        CTerraDoc* pDoc = GetTerraDoc();
        double dLat = 0, dLon = 0, sx = 0, sy = 0;
        CString strError;
        // Only the success of the conversion there and back counts; sx and sy are not compared
        // with x and y.
        if (!ScreenToLatLon(x, y, dLat, dLon, strError) || !LatLonToScreen(dLat, dLon, sx, sy, strError)) {
            ShowHoverTip(point, _T("This location is too far away from the scanned map.\r\nMap tools are disabled.\r\n")
                                _T("Some data may not be drawn.\r\n\r\nMove closer or zoom in."));
            return;
        }
        nStep = 4;
        const ULONGLONG nStart = GetTickCount64();
        // A captured mouse forces level 0, so no hover text is built during a drag whatever the
        // setting says.
        const int nLevel = m_bMouseCaptured ? 0 : GetSettingInt(_T("Map"), _T("Hover"), 1);
        nStep = 5;
        bool bSelecting = false;
        if (m_nCurrentTool == kToolMoveSelected && !m_bMouseCaptured) {
            SetSubmode(__LINE__, IsOnPrintArea(static_cast<int>(x), static_cast<int>(y)) ? 109 : 105);
            bSelecting = true;
        } else if (m_nCurrentTool == kToolSelect && (m_nCurrentSubmode == 105 || m_nCurrentSubmode == 106)) {
            bSelecting = true;
        }
        nStep = 6;
        double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
        // Without a box the waypoint, geocache, photo and note tests are skipped, labels included.
        // The route test goes by pixel position and doesn't need it.
        const bool bBox = GetHitBox(x, y, m_nHitTolerance, dMinLat, dMinLon, dMaxLat, dMaxLon, strError);
        const bool bRoute = m_nCurrentTool == kToolRoute;
        // The Route tool needs waypoints and geocaches even when hover text is off. During a Route
        // drag the level is 0, so these two kinds are still tested while photos, notes and routes
        // are not.
        const bool bPointKinds = bSelecting || nLevel != 0 || bRoute;
        const bool bOtherKinds = bSelecting || nLevel != 0;
        CString strText;
        bool bFound = false;
        nStep = 7;
        if (bPointKinds && bBox && pDoc) {
            CWaypoint* pWaypoint = WaypointHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon, false);
            if (!pWaypoint && bRoute) {
                double a = 0, b = 0, c = 0, d = 0;
                // The Route tool gets a second try with a wider box: a tolerance of 8 pixels
                // becomes 10, and 12 becomes 15.
                if (GetHitBox(x, y, static_cast<int>(1.25 * m_nHitTolerance), a, b, c, d, strError))
                    pWaypoint = WaypointHitTestSymbol(a, b, c, d, true);
            }
            // Labels don't count for the Route tool; only the symbol does.
            if (!pWaypoint && !bRoute)
                pWaypoint = WaypointHitTestLabel(static_cast<int>(x), static_cast<int>(y));
            // Also called without a hit, because that is what takes the submode back once the
            // pointer has left the waypoint.
            if (bRoute)
                RouteSubmodeFromHover(pWaypoint != nullptr,
                                      pWaypoint && pDoc->RouteGetEndingAtWaypoint(pWaypoint) != nullptr, bShift);
            if (pWaypoint) {
                bFound = true;
                if (bRoute) {
                    m_dHoverLat = pWaypoint->GetLatitude();
                    m_dHoverLon = pWaypoint->GetLongitude();
                }
                if (GetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0) != 0 && g_pApp) {
                    // Shows the first reference whose photo is found in the document and passes
                    // over those that are not.
                    for (int64_t nPhotoId : pWaypoint->GetPhotoReferences()) {
                        if (pDoc->PhotoGetById(nPhotoId)) {
                            g_pApp->ShowPhotoInViewer(pDoc, nPhotoId);
                            break;
                        }
                    }
                }
                if (nLevel != 0)
                    pWaypoint->GetHoverText(pDoc, nLevel, strText);
            }
        }
        if (!bFound && bPointKinds && bBox && pDoc) {
            CGeocache* pGeocache = GeocacheHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon);
            if (!pGeocache && !bRoute)
                pGeocache = GeocacheHitTestLabel(static_cast<int>(x), static_cast<int>(y));
            if (bRoute)
                RouteSubmodeFromHover(pGeocache != nullptr,
                                      pGeocache && pDoc->RouteGetEndingAtWaypoint(pGeocache) != nullptr, bShift);
            if (pGeocache) {
                bFound = true;
                if (bRoute) {
                    m_dHoverLat = pGeocache->GetLatitude();
                    m_dHoverLon = pGeocache->GetLongitude();
                }
                ShowGeocacheInFrame(pGeocache);
                if (nLevel != 0)
                    pGeocache->GetHoverText(pDoc, nLevel, strText);
            }
        }
        // From here on the Route tool alone is not enough: hover text must be on or a selecting
        // mode active.
        if (!bFound && bOtherKinds && bBox && pDoc) {
            CPhoto* pPhoto = PhotoHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon);
            if (!pPhoto)
                pPhoto = PhotoHitTestLabel(static_cast<int>(x), static_cast<int>(y));
            if (pPhoto) {
                bFound = true;
                if (GetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0) != 0 && g_pApp)
                    g_pApp->ShowPhotoInViewer(pDoc, pPhoto->GetId());
                if (nLevel != 0)
                    pPhoto->GetHoverText(pDoc, nLevel, strText);
            }
        }
        if (!bFound && bOtherKinds && bBox && pDoc) {
            CNote* pNote = NoteHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon);
            if (!pNote)
                pNote = NoteHitTestLabel(static_cast<int>(x), static_cast<int>(y));
            if (pNote) {
                bFound = true;
                if (nLevel != 0)
                    pNote->GetHoverText(pDoc, nLevel, strText);
            }
        }
        if (!bFound && bOtherKinds && pDoc) {
            // The route walk only runs where the view's projection takes the position.
            double px = 0, py = 0;
            if (!ScreenToLatLon(x, y, dLat, dLon, strError) || !m_pProjection ||
                !m_pProjection->FromLatLon(dLat, dLon, px, py, strError))
                return;
            // Filled by the line test and handed to the route's text, which therefore can depend
            // on where along the route the pointer is.
            double dAlong = 0.0;
            if (CRoute* pRoute = RouteHitTestLines(static_cast<int>(x), static_cast<int>(y), dAlong)) {
                bFound = true;
                if (nLevel != 0)
                    pRoute->GetHoverText(pDoc, nLevel, dAlong, strText);
            }
        }
        nStep = 9;
        // Milliseconds spent on hit testing and building text; showing the tip is not included.
        m_nHoverTime = GetTickCount64() - nStart;
        // At level 0 the tip is neither shown nor hidden here, so a drag can keep a tip of its
        // own.
        if (nLevel != 0) {
            if (bFound)
                ShowHoverTip(point, strText);
            else
                m_wndTitleTip.Hide();
        }
        nStep = 11;
        // Comes last because the hover position is settled only after the waypoint and geocache
        // tests.
        UpdateHoverMarker();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "DoHover", e);
        e->Delete();
    }
}
