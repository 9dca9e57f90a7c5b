// Drawing on the map: the Route tool's clicks that link waypoints into a route, the
// Waypoint tool's new waypoints, the Track tool's presses and freehand strokes, and the end
// of a drawing, which closes its one command.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxConv.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "mapview/MapTools.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Segment.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "projections/Projection.h"
#include "styles/RouteStyle.h"

#include <cmath>
#include <cstdlib>

namespace {
// KillTimer finds a timer by window and id, so the code that starts this one must use the same
// number.
constexpr UINT_PTR kPressAndHoldTimer = 1022;
} // namespace

// Keeps the token of the command that a drawing has just opened. Later changes fetch it through
// DrawingToken, and FinishDrawing closes the command with it.
void CMapView::SetDrawingToken(int nToken)
{
    m_nUndoTransaction = nToken;
    if (CTerraDoc* pDoc = GetTerraDoc())
        pDoc->CheckUndoToken(__LINE__, nToken);
}

void CMapView::ClearDrawingToken()
{
    // -1 means that no drawing is open; FinishDrawing returns at once on it.
    m_nUndoTransaction = -1;
}

// Each change made during a drawing asks for the token here, so that it is recorded under the
// drawing's one command. The document's checked answer is returned but not stored; without a
// document the stored value is returned as it is.
int CMapView::DrawingToken(int nLine)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return pDoc ? pDoc->CheckUndoToken(nLine, m_nUndoTransaction) : m_nUndoTransaction;
}

// Builds a four-digit name from the grid position in the default coordinate format. The result is
// empty when the format has no projection, when its code is "equi", or when the conversion fails.
CString CMapView::GridDigitsName(double dLat, double dLon)
{
    CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
    CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
    if (!pProjection || pProjection->GetProjectionCode() == LocationCode("equi"))
        return CString();
    double x = 0, y = 0;
    // A nonzero result is a failure. The finite and size tests come before the casts because
    // converting a NaN or an overlarge double to an integer is undefined.
    if (pProjection->FromLatLonCode(dLat, dLon, x, y) != 0 || !std::isfinite(x) || !std::isfinite(y) ||
        std::abs(x) > 2e9 || std::abs(y) > 2e9)
        return CString();
    const long long e = static_cast<long long>(x), n = static_cast<long long>(y);
    // The thousands and hundreds digits of x and y are interleaved. For x 512345 and y 5678901
    // they are 2 and 3, and 8 and 9, which gives 2839.
    const long long nDigits =
        1000 * ((e % 10000) / 1000) + 100 * ((n % 10000) / 1000) + 10 * ((e % 1000) / 100) + ((n % 1000) / 100);
    CString strName;
    // Padding to four places keeps a leading zero: 539 becomes "0539".
    strName.Format(_T("%04lld"), nDigits);
    return strName;
}

CWaypoint* CMapView::MarkWaypoint(double dLat, double dLon, bool bNoEdit, int nCommandId)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return nullptr;
    // The name may be empty, as GridDigitsName has none for some formats. The two kNoValue
    // arguments stand for values that a place on the map does not give.
    CWaypoint* pWaypoint = pDoc->WaypointNewAtLocation(__LINE__, dLat, dLon, kNoValue, kNoValue,
                                                       GridDigitsName(dLat, dLon), bNoEdit, nCommandId);
    // Counts only waypoints that were really made.
    if (pWaypoint)
        IncrementUsageCounter(_T("Mark Waypoint"));
    return pWaypoint;
}

void CMapView::ClickAddLeg(bool bShift, double x, double y)
{
    // Records how far the method got; the exception report carries it.
    int nStep = 0;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc)
            return;
        nStep = 1;
        // The geocache is tried only if no waypoint was selected. This and the hit box come before
        // a drawing is begun, so a click that fails here leaves m_bStartNewObject set for the next
        // one.
        if (!ClickSelectWaypoint() && !ClickSelectGeocache())
            return;
        nStep = 2;
        ClearSelectedWaypoints();
        ClearSelectedGeocaches();
        double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
        CString strError;
        if (!GetHitBox(x, y, m_nHitTolerance, dMinLat, dMinLon, dMaxLat, dMaxLon, strError))
            return;
        nStep = 4;
        if (m_bStartNewObject) {
            // Cleared at once, so the following clicks add to the same route until FinishDrawing
            // sets it again.
            m_bStartNewObject = 0;
            ClearSelection();
            // In this submode, a click on the waypoint where a route ends continues that route. If
            // there is no such route, a new one is begun below.
            if (m_nCurrentSubmode == 108) {
                CWaypoint* pEnd = WaypointHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon, false);
                CRoute* pRoute = pEnd ? pDoc->RouteGetEndingAtWaypoint(pEnd) : nullptr;
                if (pRoute) {
                    m_pDrawRoute = pRoute;
                    SetDrawingToken(pDoc->RouteExtendBegin(pRoute));
                    // FinishDrawing compares against this count. A route continued at 4 legs can
                    // lose its fifth, but never one of the first 4.
                    m_nDrawStartLegs = pRoute->GetLegCount();
                    SelectRoute(pRoute, false);
                    m_bNewObjectAdded = 0;
                    SetSubmode(__LINE__, 111);
                    // The clicked waypoint is already the route's end, so it only becomes the
                    // anchor and no leg is added.
                    m_dAnchorLat = m_dAnchorLat2 = pEnd->GetLatitude();
                    m_dAnchorLon = m_dAnchorLon2 = pEnd->GetLongitude();
                    return;
                }
            }
            CRoute* pRoute = nullptr;
            const int nToken = pDoc->RouteDrawBegin(&pRoute);
            m_pDrawRoute = pRoute;
            SetDrawingToken(nToken);
            m_nDrawStartLegs = 0;
            SelectRoute(pRoute, false);
            // Marks the route as new, which lets FinishDrawing delete it when it has no legs, open
            // its edit dialog and close a filled one.
            m_bNewObjectAdded = 1;
        }
        nStep = 5;
        m_dClickX = x;
        m_dClickY = y;
        ClearSelectedWaypoints();
        nStep = 7;
        // Geocaches are tested before waypoints. The pointer is held as a waypoint, and the cast
        // back below is valid because this hit test found it.
        CWaypoint* pObject = GeocacheHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon);
        if (pObject) {
            // The undo point is taken before the route changes, and only for an object that
            // carries no undo mark yet.
            if (pObject->GetUndoMark() == 0)
                pDoc->UndoPointModifyGeocache(__LINE__, static_cast<CGeocache*>(pObject), DrawingToken(__LINE__));
        } else {
            pObject = WaypointHitTestSymbol(dMinLat, dMinLon, dMaxLat, dMaxLon, false);
            if (pObject && pObject->GetUndoMark() == 0)
                pDoc->UndoPointModifyWaypoint(__LINE__, pObject, DrawingToken(__LINE__));
        }
        nStep = 8;
        // A click on an empty place ends the drawing and keeps the last leg. Shift suppresses the
        // edit dialog.
        if (!pObject) {
            FinishDrawing(__LINE__, bShift, false);
            return;
        }
        nStep = 9;
        if (!m_pDrawRoute) {
            ReportAssertion(nStep, 0, kSourceFile, __LINE__);
            return;
        }
        pDoc->RouteAddWaypoint(m_pDrawRoute, pObject, DrawingToken(__LINE__));
        // The next leg starts from the waypoint just added.
        m_dAnchorLat = m_dAnchorLat2 = pObject->GetLatitude();
        m_dAnchorLon = m_dAnchorLon2 = pObject->GetLongitude();
        SetSubmode(__LINE__, 111);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "CMapView::ClickAddLeg", e);
        e->Delete();
    }
}

bool CMapView::ClickAddTrackpoint(bool bShape, double x, double y, CString& strError)
{
    int nStep = 0;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc || bShape)
            return false;
        double dLat = 0, dLon = 0;
        nStep = 1;
        if (m_bStartNewObject) {
            m_bStartNewObject = 0;
            // The number of points that FinishTrack keeps when the last press is to be removed; a
            // new track starts with none.
            m_nDrawPointIndex = 0;
            ClearSelectedWaypoints();
            ClearSelectedRoutes();
            ClearSelectedShapes();
            ClearSelectedNotes();
            ClearSelectedPhotos();
            // FinishDrawing clears the route and track pointers, so none is expected here. A
            // leftover is reported and then replaced.
            if (m_pDrawTrack || m_pDrawRoute || m_pDrawShape)
                ReportAssertion(nStep, 0, kSourceFile, __LINE__);
            CTrack* pTrack = nullptr;
            const int nToken = pDoc->TrackDrawBegin(&pTrack);
            m_pDrawTrack = pTrack;
            SetDrawingToken(nToken);
            ClearSelectedTracks();
            SelectTrack(pTrack, false);
            m_bNewObjectAdded = 1;
        } else if (!m_pDrawTrack) {
            ReportAssertion(nStep, 0, kSourceFile, __LINE__);
            return false;
        }
        nStep = 2;
        CString strConversion;
        if (!ScreenToLatLon(x, y, dLat, dLon, strConversion)) {
            strError = strConversion;
            return false;
        }
        // A hover position, when set, takes the place of the raw click. Zero stands for none. The
        // click must still have converted, or the method has already returned.
        if (m_dHoverLat != 0.0 && m_dHoverLon != 0.0) {
            dLat = m_dHoverLat;
            dLon = m_dHoverLon;
        }
        m_dAnchorLat2 = dLat;
        m_dAnchorLon2 = dLon;
        nStep = 3;
        auto* pPoint = new CTrackpoint(m_pDrawTrack, dLat, dLon, kNoValue, kNoValue, kNoValue, kNoValue, 0, 0);
        CString strAddError;
        if (!m_pDrawTrack->AddPoint(pDoc, DrawingToken(__LINE__), pPoint, false, 0, false, strAddError)) {
            strError = strAddError;
            return false;
        }
        nStep = 5;
        SetSubmode(__LINE__, 111);
        // The first anchor moves only once the point is in the track, so after a failed add it
        // still marks the last good point.
        m_dAnchorLat = dLat;
        m_dAnchorLon = dLon;
        return true;
    } catch (CException* e) {
        TCHAR szMessage[1001] = {};
        // The buffer is zeroed and one character longer than the size passed, so the text is
        // terminated in any case.
        e->GetErrorMessage(szMessage, 1000);
        CString strMessage(szMessage);
        strMessage.Replace(_T('_'), _T(' '));
        // The number shown is nStep: 1 while the track is started, 2 while the click is converted,
        // 3 while the point is added and 5 afterwards.
        strError.Format(_T("An exception occurred while adding a point to the track.  Line %d %s"), nStep,
                        strMessage.GetString());
        e->Delete();
    }
    return false;
}

void CMapView::FreehandStep(double x, double y, CString& strError)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc || !m_pDrawTrack)
        return;
    const int nCount = m_pDrawTrack->GetPointCount();
    // A stroke continues from a point already in the track; an empty track is reported and nothing
    // is added.
    CTrackpointBase* pLast = nCount > 0 ? m_pDrawTrack->GetPoint(__LINE__, nCount - 1) : nullptr;
    if (!pLast) {
        ReportAssertion(nCount, 0, kSourceFile, __LINE__);
        return;
    }
    double sx = 0, sy = 0, dLat = 0, dLon = 0;
    // A pointer beyond the map's reach adds nothing; the next move may.
    if (!LatLonToScreen(pLast->GetLatitude(), pLast->GetLongitude(), sx, sy, strError) ||
        !ScreenToLatLon(x, y, dLat, dLon, strError))
        return;
    // The rubber line follows the pointer even when the move is too short to add a point.
    MoveRubberLine(dLat, dLon);
    // The horizontal and vertical distances in pixels are added. From a point at 100,100 the
    // pointer at 101,101 gives 2 and adds nothing, while 102,101 gives 3 and adds a point. Slow
    // movement adds up, because the distance is taken from the last stored point.
    if (std::abs(sx - x) + std::abs(sy - y) < 3.0)
        return;
    auto* pPoint = new CTrackpoint(m_pDrawTrack, dLat, dLon, kNoValue, kNoValue, kNoValue, kNoValue, 0, 0);
    CString strAddError;
    if (m_pDrawTrack->AddPoint(pDoc, DrawingToken(__LINE__), pPoint, false, 0, false, strAddError)) {
        m_dAnchorLat = dLat;
        m_dAnchorLon = dLon;
    }
}

void CMapView::FinishDrawing(int /*nSourceLine*/, bool bNoEditDialog, bool bRemoveLastPoint)
{
    // The first test stops a second call while one is under way, for instance from the edit
    // dialog; the second makes the call harmless when no drawing is open.
    if (m_bFinishing || m_nUndoTransaction == -1)
        return;
    int nStep = 2;
    CTerraDoc* pDoc = GetTerraDoc();
    try {
        if (GetSafeHwnd())
            KillTimer(kPressAndHoldTimer);
        m_bFinishing = 1;
        m_wndTitleTip.Hide();
        if (pDoc)
            pDoc->BeginCommandWaitCursor(DrawingToken(__LINE__));
        nStep = 3;
        // Brings the current tool and submode in line with the chosen ones; the test near the end
        // reads them.
        m_nCurrentTool = m_nTool;
        m_nCurrentSubmode = m_nSubmode;
        if (m_nTool == kToolRoute) {
            nStep = 4;
            MoveRubberLine(m_dAnchorLat, m_dAnchorLon);
            if (m_pDrawRoute && pDoc) {
                CRoute* pRoute = m_pDrawRoute;
                // Only a leg this drawing added goes: a continued route keeps its old end.
                if (bRemoveLastPoint && pRoute->GetLegCount() > m_nDrawStartLegs) {
                    CLeg* pLast = pRoute->GetLeg(pRoute->GetLegCount() - 1);
                    pRoute->RemoveWaypoint(nullptr, 0, pLast->GetWaypoint());
                    pRoute->UpdateLegsFrom(0);
                }
                if (m_bNewObjectAdded && pRoute->GetLegCount() == 0) {
                    // A new route without a leg is no route: it goes within the drawing.
                    CRouteList routes(10);
                    // The route leaves the selection before it is deleted, so no pointer to it
                    // stays there.
                    routes.AddTail(pRoute);
                    ClearSelectedRoutes();
                    pDoc->DeleteObjects(nullptr, &routes, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        FALSE, 0);
                } else {
                    if (!bNoEditDialog && m_bNewObjectAdded)
                        pRoute->Edit(pDoc, DrawingToken(__LINE__));
                    if (m_bNewObjectAdded) {
                        // The style is looked up after the dialog, which may have changed it. A
                        // new route with a fill pattern is closed if it has more than one leg.
                        CRouteStyle* pStyle = pRoute->FindStyle(pDoc);
                        CString strError;
                        if (pStyle && pStyle->GetFillPattern() != 0 && pRoute->GetLegCount() > 1)
                            pRoute->Close(pDoc, DrawingToken(__LINE__), strError);
                    }
                    // Runs for continued routes as well as new ones.
                    pRoute->NameUnnamedWaypoints(pDoc, DrawingToken(__LINE__));
                }
                ClearSelectedWaypoints();
                UpdateSelectionStatus();
            }
        } else if (m_nTool == kToolTrack) {
            nStep = 5;
            MoveRubberLine(m_dAnchorLat, m_dAnchorLon);
            if (m_pDrawTrack && pDoc)
                FinishTrack(pDoc, bNoEditDialog, bRemoveLastPoint);
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "CMapView::FinishDrawing", e);
        e->Delete();
    }
    // The drawing's command closes on every way out, so the next command is not taken into it.
    if (pDoc && m_nUndoTransaction != -1 && pDoc->GetOpenCommand() == m_nUndoTransaction) {
        // Reached only while the drawing's own command is still the open one, so a command begun
        // by something else is not closed.
        if (m_nTool == kToolTrack)
            pDoc->TrackDrawEnd(m_nUndoTransaction);
        else
            pDoc->RouteDrawEnd(m_nUndoTransaction);
    }
    // The token is dropped only after it has closed the command. From here on, a call back into
    // FinishDrawing returns at the first test.
    ClearDrawingToken();
    m_bStartNewObject = 1;
    m_bNewObjectAdded = 0;
    // The route or track may have been deleted above, so its pointer must not outlive the drawing.
    m_pDrawRoute = nullptr;
    m_pDrawTrack = nullptr;
    m_bFinishing = 0;
    if (m_nCurrentTool == kToolRoute || m_nCurrentTool == kToolTrack)
        SetSubmode(__LINE__, 0);
    else
        UpdateStatusText();
    InvalidateMap();
}

void CMapView::FinishTrack(CTerraDoc* pDoc, bool bNoEditDialog, bool bRemoveLastPoint)
{
    CTrack* pTrack = m_pDrawTrack;
    if (bRemoveLastPoint) {
        // The points of the last press (and of any stroke since) go; a track left with one
        // point or none is no track.
        const int nKeep = std::max(0, m_nDrawPointIndex);
        // With nKeep 5 and 9 points in the track, the last 4 go. With 0 or 1 the whole track is
        // deleted.
        if (nKeep <= 1) {
            pTrack->SetSelectionStartAndEnd(__LINE__, 0.0, pTrack->GetLength(), false);
            CTrackList tracks(10);
            tracks.AddTail(pTrack);
            ClearSelectedTracks();
            pDoc->DeleteObjects(nullptr, nullptr, &tracks, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, FALSE,
                                0);
            // The track has been handed over for deletion, so the statistics, dialog and closing
            // below must not touch it.
            return;
        }
        while (pTrack->GetPointCount() > nKeep) {
            CSegment* pBlock = pTrack->GetSegment(pTrack->GetSegmentCount() - 1);
            // A last segment with fewer than two points is left alone, and the removal stops
            // there.
            if (pBlock->GetCount() < 2)
                break;
            // RemoveLastPoint hands the point back to the caller, which must free it.
            delete pBlock->RemoveLastPoint();
        }
    }
    // The statistics are renewed after the removal and before the dialog, so the dialog opens on
    // current figures.
    pTrack->UpdateStatsEntireTrack(__LINE__, true);
    if (!bNoEditDialog && m_bNewObjectAdded)
        pTrack->Edit(pDoc, DrawingToken(__LINE__));
    if (m_bNewObjectAdded) {
        // Read after the dialog, as for routes; here closing needs more than one point.
        CTrackStyle* pStyle = pTrack->FindStyle(pDoc);
        CString strError;
        if (pStyle && pStyle->GetFillPattern() != 0 && pTrack->GetPointCount() > 1)
            pTrack->Close(pDoc, DrawingToken(__LINE__), strError);
    }
}
