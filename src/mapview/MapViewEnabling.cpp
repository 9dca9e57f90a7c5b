// Select All and Invert Selection over the shown objects, the geocache commands, and the
// enabling of the map's commands by what is selected.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "afx/AfxOle.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MessageLog.h"
#include "geocaches/Geocache.h"
#include "mapview/MapTools.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "receivers/GPS.h"
#include "receivers/GPSModelTable.h"
#include "receivers/GPSReceiver.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMDIFrameWnd.h"

namespace {
// Rebuilds the view's selection lists from the document's filtered arrays and enables commands
// from those same lists. Select All and Invert Selection both go through ReselectAll, which hands
// one kind of object at a time to ReselectKind; the mark on each object is the scratch state, set
// and cleared within one pass. Both commands refresh the selection status and the map afterwards,
// even when the pass ended in an MFC exception. The update handlers change no selection: they read
// the lists and, for some commands, the map type, the clipboard, the current GPS or the parent
// frame.
template <class T>
void MarkList(const CTypedPtrList<CPtrList, T*>& list, bool bMarked)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        list.GetNext(pos)->SetMarked(bMarked);
}

// One kind of the two commands: the shown objects are marked, the selected ones unmarked
// (and with bReplace taken out of the selection), then the marked ones appended in shown
// order. Every mark is cleared on every way out. True when something was selected before.
template <class T, class Get, class Append>
bool ReselectKind(CTypedPtrList<CPtrList, T*>& selected, int nCount, Get get, Append append, bool bReplace)
{
    // Read before RemoveAll below, which would otherwise make every inversion look as if nothing
    // had been selected.
    bool bHadSelection = !selected.IsEmpty();
    try {
        for (int i = 0; i < nCount; ++i)
            if (T* pObject = get(i))
                pObject->SetMarked(true);
        // With A, B and C shown and B selected, A and C stay marked. Where append is a plain
        // AddTail, an inversion ends with A, C and Select All with B, A, C, so B is not listed
        // twice.
        MarkList(selected, false);
        // The marks now hold which objects were selected, so the list can go. Emptied before
        // MarkList, it would leave every shown object marked and the inversion would select them
        // all.
        if (bReplace)
            selected.RemoveAll();
        for (int i = 0; i < nCount; ++i) {
            T* pObject = get(i);
            if (pObject && pObject->IsMarked()) {
                append(pObject);
                // Cleared at once, so an object that stood twice in the filtered array would still
                // be appended once.
                pObject->SetMarked(false);
            }
        }
    } catch (...) {
        // Only shown objects were marked, so unmarking the shown ones is enough. The selection is
        // not put back: what was appended before the throw stays in it.
        for (int i = 0; i < nCount; ++i)
            if (T* pObject = get(i))
                pObject->SetMarked(false);
        throw;
    }
    return bHadSelection;
}

} // namespace

void CMapView::ReselectAll(bool bInvert)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    // Shift matters to an inversion alone; Select All runs every stage either way.
    const bool bAllKinds = !bInvert || IsKeyDown(VK_SHIFT);
    bool bFound = false;
    // The returned function holds a reference to the list, which is a member of the view and so
    // outlives the stage that uses it.
    auto appendTo = [](auto& list) { return [&list](auto* pObject) { list.AddTail(pObject); }; };
    // The stages of an inversion; without Shift it stops after the first one that had a
    // selection.
    auto stage = [&](auto step) {
        if (bFound && !bAllKinds)
            return;
        // step() stands on the left so that it runs even when bFound is already true; the other
        // order would short-circuit and skip the later kinds of a Select All.
        bFound = step() || bFound;
    };
    stage([&] {
        return ReselectKind(
            m_listSelWaypoints, pDoc->WaypointGetFilteredCount(),
            [pDoc](int i) { return pDoc->WaypointGetInFilteredArray(i); }, appendTo(m_listSelWaypoints), bInvert);
    });
    // Routes and tracks are appended through SelectRoute and SelectTrack instead of AddTail, with
    // the false that rectangle selection also passes for tracks, where a click passes true.
    stage([&] {
        return ReselectKind(
            m_listSelRoutes, pDoc->RouteGetFilteredCount(), [pDoc](int i) { return pDoc->GetRouteInFilteredArray(i); },
            [this](CRoute* pRoute) { SelectRoute(pRoute, false); }, bInvert);
    });
    stage([&] {
        return ReselectKind(
            m_listSelTracks, pDoc->TrackGetFilteredCount(), [pDoc](int i) { return pDoc->GetTrackInFilteredArray(i); },
            [this](CTrack* pTrack) { SelectTrack(pTrack, false); }, bInvert);
    });
    stage([&] {
        return ReselectKind(
            m_listSelShapes, pDoc->ShapeGetFilteredCount(), [pDoc](int i) { return pDoc->GetShapeInFilteredArray(i); },
            appendTo(m_listSelShapes), bInvert);
    });
    // Notes and photos share a stage, so an inversion treats both or neither. The two results are
    // kept apart because a single || would skip the photos whenever a note was selected.
    stage([&] {
        const bool bNotes = ReselectKind(
            m_listSelNotes, pDoc->NoteGetFilteredCount(), [pDoc](int i) { return pDoc->NoteGetInFilteredArray(i); },
            appendTo(m_listSelNotes), bInvert);
        const bool bPhotos = ReselectKind(
            m_listSelPhotos, pDoc->PhotoGetFilteredCount(), [pDoc](int i) { return pDoc->PhotoGetInFilteredArray(i); },
            appendTo(m_listSelPhotos), bInvert);
        return bNotes || bPhotos;
    });
    stage([&] {
        return ReselectKind(
            m_listSelGeocaches, pDoc->GeocacheGetFilteredCount(),
            [pDoc](int i) { return pDoc->GeocacheGetInFilteredArray(i); }, appendTo(m_listSelGeocaches), bInvert);
    });
}

void CMapView::DoSelectAll()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("The Select All command"), _T("cmd-select-all.asp"));
    CWaitCursor wait;
    try {
        ReselectAll(false);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "DoSelectAll", e);
        // MFC exceptions are thrown as pointers, and the handler that ends one has to delete it.
        e->Delete();
    }
    // Outside the try, so that status and map match the lists even after a pass that stopped
    // halfway.
    UpdateSelectionStatus();
    InvalidateMap();
}

void CMapView::DoSelectInverse()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Inverting the Selection"), _T("cmd-select-inverse.asp"));
    CWaitCursor wait;
    try {
        ReselectAll(true);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "DoSelectInverse", e);
        e->Delete();
    }
    UpdateSelectionStatus();
    InvalidateMap();
}

void CMapView::DoGeocacheDecryptHint()
{
    if (CTerraDoc* pDoc = GetTerraDoc(); pDoc && !m_listSelGeocaches.IsEmpty())
        pDoc->GeocacheDecryptHints(&m_listSelGeocaches);
}

void CMapView::DoGeocacheHTML()
{
    // GetHead needs a list with an entry. Of several selected geocaches the first in the list is
    // shown.
    if (!m_listSelGeocaches.IsEmpty())
        ShowGeocacheInFrame(m_listSelGeocaches.GetHead());
}

void CMapView::DoLogGeocache()
{
    if (m_listSelGeocaches.IsEmpty() || !GetSafeHwnd())
        return;
    if (auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame()))
        pFrame->ShowGeocacheLogPage(m_listSelGeocaches.GetHead());
}

// A kind missing from this test would leave its commands disabled when it alone is selected, so a
// new selection list has to be added here too.
bool CMapView::HasSelection() const
{
    return !m_listSelWaypoints.IsEmpty() || !m_listSelRoutes.IsEmpty() || !m_listSelTracks.IsEmpty() ||
           !m_listSelShapes.IsEmpty() || !m_listSelNotes.IsEmpty() || !m_listSelPhotos.IsEmpty() ||
           !m_listSelGeocaches.IsEmpty();
}

// Each selected point object counts once. A line counts only when it is the single one of its kind
// and its marker distance is not -1. One waypoint and one track with a marker give 2; two tracks
// alone give 0.
int CMapView::CountActivePointCandidates() const
{
    int nCount = static_cast<int>(m_listSelWaypoints.GetCount() + m_listSelNotes.GetCount() +
                                  m_listSelPhotos.GetCount() + m_listSelGeocaches.GetCount());
    if (m_listSelRoutes.GetCount() == 1 && m_listSelRoutes.GetHead()->GetMarkerDistance() != -1.0)
        ++nCount;
    if (m_listSelTracks.GetCount() == 1 && m_listSelTracks.GetHead()->GetMarkerDistance() != -1.0)
        ++nCount;
    if (m_listSelShapes.GetCount() == 1 && m_listSelShapes.GetHead()->GetMarkerDistance() != -1.0)
        ++nCount;
    return nCount;
}

void CMapView::OnUpdatePaste(CCmdUI* pCmdUI)
{
    // Registering a name again returns the id it already has, so this can run on each update.
    pCmdUI->Enable(IsClipboardFormatAvailable(RegisterClipboardFormat(_T("GPX"))));
}

void CMapView::OnUpdateHasSelection(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasSelection());
}

void CMapView::OnUpdateDisabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

void CMapView::OnUpdateViewOnline(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(HasSelection() || m_nMapType == MAP_TYPE_STREET);
}

void CMapView::OnUpdateViewInPhotoViewer(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(m_listSelPhotos.GetCount() == 1);
}

void CMapView::OnUpdateSetActivePoint(CCmdUI* pCmdUI)
{
    const bool bEnable = CountActivePointCandidates() == 1;
    pCmdUI->Enable(bEnable);
    auto* pFrame = g_pApp ? dynamic_cast<CSolvantricMDIFrameWnd*>(g_pApp->m_pMainWnd) : nullptr;
    // The command is already enabled or disabled here; without the frame only its message stays as
    // it was.
    if (!pFrame)
        return;
    pFrame->SetCommandMessageString(
        4402, bEnable ? CString(_T("Use the selected point as the starting point for distance and bearing ")
                                _T("calculations. Distance and bearing to the cursor and other waypoints will be ")
                                _T("calculated from the Active Point."))
                      : CString(_T("To enable this command, select a single point (waypoint, geocache, photo, etc) ")
                                _T("to use as the Active Point, or simply right-click on the map. Distance and ")
                                _T("bearing to the cursor and to other waypoints and geocaches will be calculated ")
                                _T("from the Active Point.")));
}

// One selected kind that the receiver accepts is enough, and geocaches go by the waypoint
// capability. A receiver that takes only routes leaves the command disabled for a selected track,
// and enabled once a route is selected as well.
void CMapView::OnUpdateSendToGPS(CCmdUI* pCmdUI)
{
    CGPS* pGPS = GetCurrentGPS();
    const CGPSReceiver* pReceiver = pGPS ? pGPS->GetGPSReceiver() : nullptr;
    if (!pReceiver) {
        pCmdUI->Enable(FALSE);
        return;
    }
    const bool bWaypoints = pReceiver->HasCapability(GPS_CAN_SEND_WAYPOINTS);
    pCmdUI->Enable((bWaypoints && !m_listSelGeocaches.IsEmpty()) || (bWaypoints && !m_listSelWaypoints.IsEmpty()) ||
                   (pReceiver->HasCapability(GPS_CAN_SEND_ROUTES) && !m_listSelRoutes.IsEmpty()) ||
                   (pReceiver->HasCapability(GPS_CAN_SEND_TRACKS) && !m_listSelTracks.IsEmpty()));
}

void CMapView::OnUpdateViewOnlineGeocache(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_listSelGeocaches.IsEmpty());
}

void CMapView::OnUpdateSingleGeocache(CCmdUI* pCmdUI)
{
    // The page and log commands need the frame's geocache page.
    bool bPage = false;
    if (GetSafeHwnd())
        if (auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame()))
            bPage = pFrame->GetGeocacheView() != nullptr;
    pCmdUI->Enable(bPage && m_listSelGeocaches.GetCount() == 1);
}

void CMapView::OnUpdateGeocacheDecryptHint(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_listSelGeocaches.IsEmpty());
}
