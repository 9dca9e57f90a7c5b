// The map's commands on the selection: Delete, Edit, Show All, View Online, the photo
// viewer, the active point and View in List, and the context menus of the selection and of
// the empty map.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxConv.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "mapview/MapTools.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "receivers/TerraDocGPS.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMenu.h"

namespace {
void AddHelp(LPCTSTR pszTitle, LPCTSTR pszPage)
{
    // The application pointer is tested first, so a command that calls this still does its work
    // when there is no application object; only the help entry is skipped.
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(pszTitle, pszPage);
}

// A line's selected points form a range when its selection holds at least one whole point.
bool HasPointRange(CGeoLineObject* pLine)
{
    // Selection ends are distances along the line. A negative value at either end counts as no
    // selection.
    const double dStart = pLine->GetSelectionStart(), dEnd = pLine->GetSelectionEnd();
    if (dStart < 0.0 || dEnd < 0.0)
        return false;
    bool bStartExact = false, bEndExact = false;
    // Each call maps a distance to a point index and tells through the flag whether the distance
    // falls exactly on that point. The position outputs are not needed here, so they are null.
    const int nStart = pLine->GetInterpolatedPoint(dStart, nullptr, nullptr, nullptr, nullptr, &bStartExact, nullptr,
                                                   nullptr, nullptr, nullptr);
    const int nEnd = pLine->GetInterpolatedPoint(dEnd, nullptr, nullptr, nullptr, nullptr, &bEndExact, nullptr, nullptr,
                                                 nullptr, nullptr);
    if (nStart < 0 || nEnd < 0)
        return false;
    // A start between two points does not include the point before it, so the first whole point is
    // the next one. With the start between points 3 and 4 and the end between 6 and 7, nFirst is
    // 4, nEnd is 6 and three points are inside. With both ends between 3 and 4 the count is 4 less
    // than 4, that is 0, and there is no range.
    const int nFirst = nStart + (bStartExact ? 0 : 1);
    return nEnd - nFirst + 1 >= 1;
}

// One line without a range makes the answer false for the whole list, and an empty list is false
// too. DoDelete relies on this to treat the selected lines of a kind alike.
template <class T>
bool AllHavePointRanges(const CTypedPtrList<CPtrList, T*>& list)
{
    if (list.IsEmpty())
        return false;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        if (!HasPointRange(list.GetNext(pos)))
            return false;
    return true;
}

// The position at the marker of the one selected line of a kind; false without a marker.
template <class T>
bool MarkerPosition(const CTypedPtrList<CPtrList, T*>& list, double& dLat, double& dLon, double& dElevation)
{
    // GetHead needs a list that is not empty; DoSetActivePoint calls this only when the count is
    // exactly 1.
    T* pLine = list.GetHead();
    // A marker distance of -1 or less means that no marker is set. The outputs are then left as
    // the caller initialised them.
    const double dMarker = pLine->GetMarkerDistance();
    if (dMarker <= -1.0)
        return false;
    pLine->GetInterpolatedPoint(dMarker, &dLat, &dLon, &dElevation, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    return true;
}

// Takes the first object of the list, however many are selected. The list must not be empty, which
// the callers test beforehand.
template <class T>
void PointPosition(const CTypedPtrList<CPtrList, T*>& list, double& dLat, double& dLon, double& dElevation)
{
    const T* pPoint = list.GetHead();
    dLat = pPoint->GetLatitude();
    dLon = pPoint->GetLongitude();
    dElevation = pPoint->GetElevation();
}

} // namespace

void CMapView::DoDelete()
{
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc)
            return;
        // Of each pair just one list is filled. If three tracks are selected and only two have a
        // point range, all three go to wholeTracks. The 10 is the block size in which the list
        // allocates its nodes, not a count of entries.
        CTrackList wholeTracks(10), rangeTracks(10);
        CShapeList wholeShapes(10), rangeShapes(10);
        (AllHavePointRanges(m_listSelTracks) ? rangeTracks : wholeTracks).AddTail(&m_listSelTracks);
        (AllHavePointRanges(m_listSelShapes) ? rangeShapes : wholeShapes).AddTail(&m_listSelShapes);
        // AddTail copied the pointers, so the selection can let go of the lines while the local
        // lists carry them to the document.
        m_listSelTracks.RemoveAll();
        m_listSelShapes.RemoveAll();
        // Tracks and shapes travel as the sorted local lists, the other kinds as the selection
        // lists themselves. The two range lists have arguments of their own, apart from the lines
        // that go as a whole.
        pDoc->DeleteObjects(&m_listSelWaypoints, &m_listSelRoutes, &wholeTracks, &wholeShapes, &m_listSelNotes,
                            &m_listSelPhotos, &m_listSelGeocaches, &rangeTracks, &rangeShapes, FALSE, 4697);
        // Whatever the document left in the lists may be gone: nothing of it stays selected.
        ClearSelection();
        UpdateSelectionStatus();
        InvalidateMap();
    } catch (CException* e) {
        // MFC exceptions arrive by pointer, and the handler that ends them must call Delete once
        // it has read them.
        ReportExceptionA(0, kSourceFile, __LINE__, "DoDelete", e);
        e->Delete();
    }
}

void CMapView::DoEdit()
{
    try {
        m_wndTitleTip.Hide();
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc)
            return;
        // The document empties no list here, but a dialog may delete what it edits: it works
        // on copies of the lists.
        CWaypointList waypoints(10);
        CRouteList routes(10);
        CTrackList tracks(10);
        CShapeList shapes(10);
        CNoteList notes(10);
        CPhotoList photos(10);
        CGeocacheList geocaches(10);
        // Only pointers are copied, so the edits still reach the selected objects themselves.
        waypoints.AddTail(&m_listSelWaypoints);
        routes.AddTail(&m_listSelRoutes);
        tracks.AddTail(&m_listSelTracks);
        shapes.AddTail(&m_listSelShapes);
        notes.AddTail(&m_listSelNotes);
        photos.AddTail(&m_listSelPhotos);
        geocaches.AddTail(&m_listSelGeocaches);
        pDoc->EditObjects(&waypoints, &routes, &tracks, &shapes, &notes, &photos, &geocaches, 4698);
        // EditObjects' outcome is not examined here, so the map is redrawn whether or not anything
        // changed.
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DoEdit", e);
        e->Delete();
    }
}

// Covers waypoints and geocaches only. BuildMapContextMenu decides by the counts of the same two
// kinds whether to offer the command, so both places must change together.
void CMapView::DoShowAll()
{
    AddHelp(_T("The Show All command"), _T("cmd-show-all.asp"));
    if (CTerraDoc* pDoc = GetTerraDoc()) {
        pDoc->WaypointShowAll();
        pDoc->GeocacheShowAll();
    }
}

void CMapView::DoSendToGPS()
{
    // The cast gives null both without a document and with one of another class, so one test
    // covers both cases.
    auto* pDoc = dynamic_cast<CTerraDocGPS*>(GetTerraDoc());
    if (!pDoc)
        return;
    // Copies: the transfer may update the views, which can change the selection lists.
    CWaypointList waypoints;
    CRouteList routes;
    CTrackList tracks;
    CGeocacheList geocaches;
    waypoints.AddTail(&m_listSelWaypoints);
    routes.AddTail(&m_listSelRoutes);
    tracks.AddTail(&m_listSelTracks);
    geocaches.AddTail(&m_listSelGeocaches);
    pDoc->SendToGPS(2318, &waypoints, &routes, &tracks, &geocaches);
}

// Tries the selected kinds in a fixed order and acts on the first object of a kind. A waypoint,
// note, photo or geocache ends the command whatever comes of it, but a route, track or shape ends
// it only if its ViewOnline returns true. With a route that returns false and a note selected, the
// note is opened.
void CMapView::DoViewOnline()
{
    AddHelp(_T("The View Online command"), _T("cmd-view-online.asp"));
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    if (!m_listSelWaypoints.IsEmpty()) {
        m_listSelWaypoints.GetHead()->ViewOnline(pDoc);
        return;
    }
    if (!m_listSelRoutes.IsEmpty() && m_listSelRoutes.GetHead()->ViewOnline(pDoc))
        return;
    if (!m_listSelTracks.IsEmpty() && m_listSelTracks.GetHead()->ViewOnline(pDoc))
        return;
    if (!m_listSelShapes.IsEmpty() && m_listSelShapes.GetHead()->ViewOnline(pDoc))
        return;
    if (!m_listSelNotes.IsEmpty()) {
        m_listSelNotes.GetHead()->ViewOnline(pDoc);
        return;
    }
    if (!m_listSelPhotos.IsEmpty()) {
        m_listSelPhotos.GetHead()->ViewOriginal(pDoc);
        return;
    }
    if (!m_listSelGeocaches.IsEmpty()) {
        m_listSelGeocaches.GetHead()->ViewOnline(pDoc);
        return;
    }
    // Reached with nothing selected, or with only lines that returned false. The web page is
    // opened for the street map alone.
    if (m_nMapType != MAP_TYPE_STREET || !g_pApp)
        return;
    double dLat = 0, dLon = 0;
    GetCenter(dLat, dLon);
    // The preference can replace the default page. The query is appended to it as it stands, so
    // the stored text must end where a question mark can follow.
    const CString strPage = GetPreferenceProfile()->GetProfileString(_T("Map"), _T("View Online Page"),
                                                                     _T("https://www.openstreetmap.org/"));
    CString strQuery;
    // %g writes six significant digits, so a latitude of 47.123456 becomes 47.1235. The zoom is 15
    // unless the setting holds another value.
    strQuery.Format(_T("?lat=%g&lon=%g&zoom=%d&layers=Q"), dLat, dLon,
                    GetSettingInt(_T("Map Center"), _T("OSM Scale"), 15));
    g_pApp->ShellOpen(strPage + strQuery, 5);
}

void CMapView::DoViewInPhotoViewer()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc || m_listSelPhotos.IsEmpty())
        return;
    CPhoto* pPhoto = m_listSelPhotos.GetHead();
    // With Shift held, the photo's position also becomes the active point before the viewer opens.
    if (IsKeyDown(VK_SHIFT))
        pDoc->SetActivePoint(pPhoto->GetLatitude(), pPhoto->GetLongitude(), pPhoto->GetElevation(), kSourceFile,
                             __LINE__);
    if (g_pApp)
        g_pApp->ShowPhotoInViewer(pDoc, pPhoto->GetId());
}

// Point objects come first, in the order waypoint, note, photo, geocache, and the first of the
// list is used. Lines count only when exactly one of the kind is selected. With two routes and one
// track, the routes are passed over and the track's marker decides.
void CMapView::DoSetActivePoint()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    double dLat = 0, dLon = 0, dElevation = kNoValue;
    if (!m_listSelWaypoints.IsEmpty())
        PointPosition(m_listSelWaypoints, dLat, dLon, dElevation);
    else if (!m_listSelNotes.IsEmpty())
        PointPosition(m_listSelNotes, dLat, dLon, dElevation);
    else if (!m_listSelPhotos.IsEmpty())
        PointPosition(m_listSelPhotos, dLat, dLon, dElevation);
    else if (!m_listSelGeocaches.IsEmpty())
        PointPosition(m_listSelGeocaches, dLat, dLon, dElevation);
    else if (m_listSelRoutes.GetCount() == 1) {
        // A single route without a marker ends the command with the active point unchanged; tracks
        // and shapes are not tried after it.
        if (!MarkerPosition(m_listSelRoutes, dLat, dLon, dElevation))
            return;
    } else if (m_listSelTracks.GetCount() == 1) {
        if (!MarkerPosition(m_listSelTracks, dLat, dLon, dElevation))
            return;
    } else if (m_listSelShapes.GetCount() == 1) {
        if (!MarkerPosition(m_listSelShapes, dLat, dLon, dElevation))
            return;
    } else
        return;
    pDoc->SetActivePoint(dLat, dLon, dElevation, kSourceFile, __LINE__);
}

void CMapView::DoSetActivePointAtCursor()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    double dLat = 0, dLon = 0;
    CString strError;
    // Uses the stored click position, not where the pointer is now. If it cannot be converted, the
    // error is reported and the active point stays.
    if (!ScreenToLatLon(m_dClickX, m_dClickY, dLat, dLon, strError)) {
        ReportFatalError(0, kSourceFile, __LINE__, strError);
        return;
    }
    // A screen position carries no elevation, hence kNoValue.
    pDoc->SetActivePoint(dLat, dLon, kNoValue, kSourceFile, __LINE__);
}

void CMapView::DoViewInList(bool bAll)
{
    if (CTerraDoc* pDoc = GetTerraDoc())
        pDoc->ViewInList(&m_listSelWaypoints, &m_listSelRoutes, &m_listSelTracks, &m_listSelShapes, &m_listSelNotes,
                         &m_listSelPhotos, &m_listSelGeocaches, bAll);
}

void CMapView::UpdateOnscreenListsAll()
{
    DoViewInList(true);
}

// The first kind found in the selection gets its menu, even if other kinds are selected too.
// Geocaches come before waypoints here, unlike in DoViewOnline. The waypoint menu is also told
// when a single waypoint is selected together with at least one photo.
void CMapView::ShowContextMenu(CPoint point)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    m_wndTitleTip.Hide();
    if (!m_listSelGeocaches.IsEmpty())
        CGeocache::DoContextMenu(point, m_listSelGeocaches, true, false);
    else if (!m_listSelWaypoints.IsEmpty())
        CWaypoint::DoContextMenu(point, 0, m_listSelWaypoints, true,
                                 m_listSelWaypoints.GetCount() == 1 && !m_listSelPhotos.IsEmpty(), pDoc);
    else if (!m_listSelRoutes.IsEmpty())
        CRoute::DoContextMenu(point, m_listSelRoutes, true);
    else if (!m_listSelTracks.IsEmpty())
        CTrack::DoContextMenu(point, 0, m_listSelTracks, true, false, pDoc);
    else if (!m_listSelShapes.IsEmpty())
        CShape::DoContextMenu(point, m_listSelShapes, true);
    else if (!m_listSelNotes.IsEmpty())
        CNote::DoContextMenu(point, 0, m_listSelNotes, true);
    else if (!m_listSelPhotos.IsEmpty())
        CPhoto::DoContextMenu(point, 0, m_listSelPhotos, true);
    else
        ShowMapContextMenu(point, pDoc);
}

void CMapView::BuildMapContextMenu(CSolvantricMenu& menu, CTerraDoc* pDoc)
{
    menu.AppendCancelUndoRedo();
    // Show All here shows the waypoints and geocaches only, so it is offered when one of those
    // is hidden.
    if (pDoc->WaypointGetFilteredCount() < pDoc->WaypointGetCount() ||
        pDoc->GeocacheGetFilteredCount() < pDoc->GeocacheGetCount())
        menu.AppendMenuText(4138, _T("&Show All"));
    menu.AppendMenuText(4399, _T("&Select All"));
    menu.AppendMenuString(57637, 4699);
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenuString(4676, 2488);
    menu.AppendMenuString(4678, 2490);
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenuString(4050, 4730);
}

void CMapView::ShowMapContextMenu(CPoint point, CTerraDoc* pDoc)
{
    // The menu lives only for this call, so its items must all be in place before DoPopupMenu
    // shows it.
    CSolvantricMenu menu;
    BuildMapContextMenu(menu, pDoc);
    menu.DoPopupMenu(point);
}
