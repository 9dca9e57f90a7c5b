// The presses and releases that select: the Select and Move Selected tools with their
// rectangle and print-frame drag, the Move Map tool's click, the Waypoint and Track tools'
// releases, and the double-click actions chosen in the settings of each kind.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "mapview/MapTools.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/TrackpointBase.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"
#include "win/WinSystem.h"

#include <algorithm>
#include <cmath>

// Starts a click or drag with the Select tool. SelectClick picks what lies under the press, and
// the hit tests after it note in m_pPressObject the line that was pressed. SelectRelease ends what
// begins here.
void CMapView::SelectPress(bool bShift)
{
    SetSubmode(__LINE__, 105);
    if (bShift) {
        SelectClick();
    } else {
        // A lone selected track or shape is put into m_pHitTrack or m_pHitShape before
        // ClearSelection empties the lists; afterwards it could no longer be found there. One
        // selected object of another kind is enough to prevent this.
        const bool bNoPoints = m_listSelWaypoints.IsEmpty() && m_listSelRoutes.IsEmpty() &&
                               m_listSelGeocaches.IsEmpty() && m_listSelPhotos.IsEmpty() && m_listSelNotes.IsEmpty();
        if (bNoPoints && m_listSelTracks.GetCount() == 1 && m_listSelShapes.IsEmpty())
            m_pHitTrack = m_listSelTracks.GetHead();
        if (bNoPoints && m_listSelShapes.GetCount() == 1 && m_listSelTracks.IsEmpty())
            m_pHitShape = m_listSelShapes.GetHead();
        ClearSelection();
        UpdateSelectionStatus();
        SelectClick();
    }
    double dAlong = 0.0;
    const int x = static_cast<int>(m_dClickX), y = static_cast<int>(m_dClickY);
    // The head of each list is tested against the press point. The shape is tested last, so it
    // replaces the track when both are hit; dAlong is required by the call but not used here.
    if (!m_listSelTracks.IsEmpty() && TrackShapeHitTest(m_listSelTracks.GetHead(), x, y, dAlong))
        m_pPressObject = m_listSelTracks.GetHead();
    if (!m_listSelShapes.IsEmpty() && TrackShapeHitTest(m_listSelShapes.GetHead(), x, y, dAlong))
        m_pPressObject = m_listSelShapes.GetHead();
}

// Finishes what the press and drag began, according to the submode at release: 107 selects by
// rectangle, 110 ends the drag of the print frame, and for others only the status is refreshed.
void CMapView::SelectRelease(CPoint point)
{
    // Kept in a local because the next line sets a new submode while the branches below still need
    // the old one. 105 and 107 go on to 105, everything else to 106.
    const int s = m_nCurrentSubmode;
    SetSubmode(__LINE__, s == 105 || s == 107 ? 105 : 106);
    CString strError;
    if (s == 107) {
        EraseRubberBand();
        CPoint start = m_ptDown;
        // With Alt the press point is the centre of the rectangle, so the start is mirrored
        // through it: a press at (100, 80) and a release at (130, 100) give a start of (70, 60).
        if (m_bAltAtPress)
            start = CPoint(2 * m_ptDown.x - point.x, 2 * m_ptDown.y - point.y);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0, dLat0 = 0, dLon0 = 0, dLat1 = 0, dLon1 = 0;
        UnrotateScreenPoint(start.x, start.y, x0, y0);
        UnrotateScreenPoint(point.x, point.y, x1, y1);
        // A corner beyond the map's reach selects nothing.
        if (ScreenToLatLon(x0, y0, dLat0, dLon0, strError) && ScreenToLatLon(x1, y1, dLat1, dLon1, strError)) {
            // The drag may run in any direction, so the corners are sorted into lowest latitude
            // and longitude, then highest.
            const bool bHit = RectSelect(std::min(dLat0, dLat1), std::min(dLon0, dLon1), std::max(dLat0, dLat1),
                                         std::max(dLon0, dLon1));
            IncrementUsageCounter(bHit ? _T("Select") : _T("Select Miss"));
        }
    } else if (s == 110) {
        if (m_bPrintAreaSelected) {
            SetSettingInt(_T("Print"), _T("Reset"), 1);
            if (g_pApp)
                g_pApp->ShowPrintMapBar(true, GetDocument(), GetMapType());
            if (GetSafeHwnd())
                SetFocus();
        }
        // Cleared even when no print area is selected, so that the drag ends with the release in
        // either case.
        m_bPrintAreaDrag = 0;
    }
    UpdateSelectionStatus();
}

// One step of dragging the print frame: plainly it moves the centre, with Alt it changes the
// scale. The movement is added to the stored centre and m_dDownX and m_dDownY are not advanced
// here, so a caller sending several steps must advance them or earlier movement counts twice.
void CMapView::DragPrintArea(double x, double y)
{
    double dLat0 = 0, dLon0 = 0, dLat1 = 0, dLon1 = 0;
    CString strError;
    // Both points must convert before anything is changed; a failed step leaves centre and scale
    // as they were.
    if (!ScreenToLatLon(m_dDownX, m_dDownY, dLat0, dLon0, strError) || !ScreenToLatLon(x, y, dLat1, dLon1, strError))
        return;
    if (!m_bPrintAreaSelected || GetSettingInt(_T("Toolbar"), _T("Print"), 0) != 1)
        return;
    if (!m_bAltAtPress) {
        m_dPrintCenterLat = std::clamp(m_dPrintCenterLat + dLat1 - dLat0, -90.0, 90.0);
        // Brings the centre back into -180 to 180. From -179.9 to 179.9 the difference is 359.8; a
        // centre at 10 becomes 369.8 and then 9.8, the intended 0.2 degrees west.
        double dLon = m_dPrintCenterLon + dLon1 - dLon0;
        if (dLon < -180.0)
            dLon += 360.0;
        else if (dLon > 180.0)
            dLon -= 360.0;
        m_dPrintCenterLon = dLon;
    } else {
        // The scale follows the ratio of the distances from the frame's centre: from 200 m to 300
        // m out, 1 : 50000 becomes 1 : 75000. A start exactly on the centre gives no ratio, so the
        // factor is 1.
        const double r0 = GetDistance(m_dPrintCenterLat, m_dPrintCenterLon, dLat0, dLon0);
        const double r1 = GetDistance(m_dPrintCenterLat, m_dPrintCenterLon, dLat1, dLon1);
        const double k = r0 == 0.0 ? 1.0 : r1 / r0;
        const int nDefault = static_cast<int>(GetMapScaleRatio());
        // Held as a double so that the product can be limited to 2e9 before the cast; a value
        // beyond the range of int could not be converted.
        const double dScale = GetSettingInt(_T("Print"), _T("Scale"), nDefault);
        // A scale rounded down to 0 would stay 0 for every later step.
        SetSettingInt(_T("Print"), _T("Scale"), std::max(1, static_cast<int>(std::min(dScale * k, 2e9))));
    }
    UpdatePrintArea();
    InvalidateMap();
}

// Selects what was clicked and, without Shift, sets the marker of the line that was hit at the
// clicked distance along it. With Shift the earlier selection stays and no marker moves.
void CMapView::MoveMapClick(bool bShift, double x, double y)
{
    if (!bShift)
        ClearSelection();
    if (SelectClick() && !bShift) {
        double dAlong = 0.0;
        if (!m_listSelTracks.IsEmpty() &&
            TrackShapeHitTest(m_listSelTracks.GetHead(), static_cast<int>(x), static_cast<int>(y), dAlong))
            m_listSelTracks.GetHead()->SetMarkerDistance(dAlong, true);
        if (!m_listSelShapes.IsEmpty() &&
            TrackShapeHitTest(m_listSelShapes.GetHead(), static_cast<int>(x), static_cast<int>(y), dAlong))
            m_listSelShapes.GetHead()->SetMarkerDistance(dAlong, true);
    }
    // Comes after the markers are set, because the status text reads the marker distance.
    UpdateSelectionStatus();
}

// Selects the waypoint under a click or, if there is none, marks a new one there. The submode is
// reset first, so the early returns leave the tool in its default state too.
void CMapView::WaypointRelease(bool bShift, double x, double y)
{
    SetDefaultSubmode();
    if (!IsClick())
        return;
    double dLat = 0, dLon = 0;
    CString strError;
    if (!ScreenToLatLon(x, y, dLat, dLon, strError))
        return;
    // A hover position takes precedence over the clicked one; a zero in either coordinate counts
    // as no hover position.
    if (m_dHoverLat != 0.0 && m_dHoverLon != 0.0) {
        dLat = m_dHoverLat;
        dLon = m_dHoverLon;
    }
    ClearSelection();
    if (ClickSelectWaypoint())
        return;
    if (CWaypoint* pWaypoint = MarkWaypoint(dLat, dLon, bShift, 4672))
        m_listSelWaypoints.AddHead(pWaypoint);
}

// Tidies the stroke just drawn. m_nDrawPointIndex is the point of the press: with 8 points and
// index 7 nothing follows it, and there is nothing to do.
void CMapView::TrackRelease()
{
    CTrack* pTrack = m_pDrawTrack;
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pTrack || !pDoc || m_nUndoTransaction == -1 || m_nDrawPointIndex >= pTrack->GetPointCount() - 1)
        return;
    CString strError;
    if (m_nDragDistance < 30 && GetTickCount64() - m_nLastClickTick <= m_nDoubleClickTime) {
        // A short quick stroke was meant as a click: only its press point stays.
        CTrackpointBase* pPress = pTrack->GetPoint(__LINE__, m_nDrawPointIndex);
        m_dAnchorLat = pPress->GetLatitude();
        m_dAnchorLon = pPress->GetLongitude();
        // Receives the part cut off behind the press point and goes out of scope with this block.
        CTrack rest(CString(), CString(), CString(), CString(), kNoOwnColor);
        pTrack->SplitAt(pDoc, DrawingToken(__LINE__), &rest, pPress->GetCumulativeDistance(), false, strError);
    } else {
        // The tolerance is four screen pixels, 20 m at 5 m per pixel, given as an angle. The range
        // starts at the press point, so earlier strokes keep their points.
        pTrack->Simplify(pDoc, DrawingToken(__LINE__), MetersToRadians(GetMetersPerPixel() * 4.0), false,
                         m_nDrawPointIndex, pTrack->GetPointCount() - 1, strError);
    }
}

// Selects afresh under the cursor, then looks up the action by kind of object and modifier key.
// Alt is asked of the keyboard here and wins over Shift, which the caller passes.
void CMapView::DoubleClickAction(bool bShift)
{
    const bool bAlt = IsKeyDown(VK_MENU);
    CString strKey = _T("Double Click");
    int nDefault = 3;
    if (bAlt) {
        strKey += _T(" Alt");
        nDefault = 1;
    } else if (bShift) {
        strKey += _T(" Shift");
        nDefault = 2;
    }
    ClearSelection();
    SelectClick();
    LPCTSTR pszSection = nullptr;
    // The first kind found in this order decides the section. Notes have none, so a double-click
    // that selects only notes does nothing.
    if (!m_listSelGeocaches.IsEmpty())
        pszSection = _T("Geocache");
    else if (!m_listSelWaypoints.IsEmpty())
        pszSection = _T("Waypoint");
    else if (!m_listSelPhotos.IsEmpty()) {
        pszSection = _T("Photo");
        if (!bAlt && !bShift)
            nDefault = 10;
    } else if (!m_listSelRoutes.IsEmpty())
        pszSection = _T("Route");
    else if (!m_listSelTracks.IsEmpty())
        pszSection = _T("Track");
    else if (!m_listSelShapes.IsEmpty())
        pszSection = _T("Shape");
    if (!pszSection)
        return;
    // The actions take no object from here; the selection made above is what they have to go by. A
    // number without a case does nothing.
    switch (GetSettingInt(pszSection, strKey, nDefault)) {
    case 1:
        DoEdit();
        break;
    case 2:
        DoSetActivePoint();
        break;
    case 3:
        DoViewInList(false);
        break;
    case 10:
        DoViewInPhotoViewer();
        break;
    default:
        break;
    }
}
