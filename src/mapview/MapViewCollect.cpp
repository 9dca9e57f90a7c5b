// The map view's on-screen lists: what of the document lies in, or may reach into, the
// visible area, and the tags that mark the view's selection for the length of one paint.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "geocaches/Geocache.h"
#include "geodesy/PositionValidation.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Segment.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <functional>

namespace {
// Picks out of the document what the current view shows and puts it into the on-screen lists. Each
// collector first marks the view's selected objects through SetTags, then walks the candidates and
// keeps those whose position or box meets the bounds set by UpdateBounds, so these must be current
// beforehand. Waypoints and notes are also passed to an index together with a generation number.
// The collectors add without emptying, so EmptyOnscreenLists has to come before a new round, and
// ClearSelectionTags takes the marks off again.
template <class TYPE>
void SetTags(CTypedPtrList<CPtrList, TYPE*>& list, bool bTagged)
{
    POSITION pos = list.GetHeadPosition();
    while (pos)
        list.GetNext(pos)->SetMarked(bTagged);
}

// Every segment has its own box, so a long track that winds out of the view and back is
// found by the segment that is really there, not by the box of the whole track.
bool AnySegmentVisible(const CTrackShapeBase* pObject, const std::function<bool(const CSegment*)>& visible)
{
    // Stops at the first visible segment. An object without segments gives false and so does not
    // reach an on-screen list.
    const int nCount = pObject->GetSegmentCount();
    for (int i = 0; i < nCount; ++i)
        if (visible(pObject->GetSegment(i)))
            return true;
    return false;
}
} // namespace

// A view across the date line has two longitude ranges. With 170 to 180 and -180 to -170, a point
// at -175 fails the first test and is found by the second. The second pair of limits counts only
// while the flag is set, since UpdateBounds does not reset it otherwise.
bool CMapView::IsPointOnscreen(double dLat, double dLon) const
{
    if (IsPointInBounds(dLat, dLon, m_dBoundsSouth, m_dBoundsWest, m_dBoundsNorth, m_dBoundsEast))
        return true;
    return m_bCrossesDateLine &&
           IsPointInBounds(dLat, dLon, m_dBoundsSouth, m_dBoundsWest2, m_dBoundsNorth, m_dBoundsEast2);
}

// Tests a box against the same two ranges; meeting one of them is enough.
bool CMapView::IsBoxOnscreen(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon) const
{
    if (BoundsIntersect(dMinLat, dMinLon, dMaxLat, dMaxLon, m_dBoundsSouth, m_dBoundsWest, m_dBoundsNorth,
                        m_dBoundsEast))
        return true;
    return m_bCrossesDateLine && BoundsIntersect(dMinLat, dMinLon, dMaxLat, dMaxLon, m_dBoundsSouth, m_dBoundsWest2,
                                                 m_dBoundsNorth, m_dBoundsEast2);
}

void CMapView::GetOnscreenWaypoints(CTerraDoc* pDoc)
{
    // Raised here as well as in EmptyOnscreenLists, so the number given to EndCollect below
    // differs from the one of the previous waypoint collection.
    ++m_nOnscreenGeneration;
    m_waypointIndex.BeginCollect();
    try {
        // Comes before the check for a missing list, so the selected waypoints are marked on that
        // path too.
        SetTags(m_listSelWaypoints, true);
        if (!pDoc->m_pWaypointList)
            return;
        const bool bOnline = GetMapType() != MAP_TYPE_WHITE;
        POSITION pos = pDoc->m_pWaypointList->GetHeadPosition();
        while (pos) {
            CWaypoint* pWaypoint = pDoc->m_pWaypointList->GetNext(pos);
            // Waypoints are read from the document's full list, so those with index -1 have to be
            // skipped here. Notes, photos, geocaches, routes and tracks come from filtered lists
            // instead.
            if (pWaypoint->GetIndex() == -1)
                continue;
            const double dLat = pWaypoint->GetLatitude(), dLon = pWaypoint->GetLongitude();
            // Its proximity circle may reach into the view from anywhere on the online maps.
            if (IsPointOnscreen(dLat, dLon) || (bOnline && !IsNoValue(pWaypoint->m_dProximity))) {
                // Adding at the head reverses the order: A, B, C in the document become C, B, A in
                // the list. The index receives them in document order.
                m_listOnscreenWaypoints.AddHead(pWaypoint);
                m_waypointIndex.Collect(pWaypoint);
            }
        }
        m_waypointIndex.EndCollect(m_listOnscreenWaypoints, m_nOnscreenGeneration);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetOnscreenWaypoints", TRUE, e);
        e->Delete();
    }
}

void CMapView::GetOnscreenNotes(CTerraDoc* pDoc)
{
    CNoteList candidates(10);
    try {
        SetTags(m_listSelNotes, true);
        pDoc->NoteGetFilteredList(candidates);
        m_noteIndex.BeginCollect();
        POSITION pos = candidates.GetHeadPosition();
        while (pos) {
            CNote* pNote = candidates.GetNext(pos);
            if (IsPointOnscreen(pNote->GetLatitude(), pNote->GetLongitude())) {
                m_listOnscreenNotes.AddHead(pNote);
                m_noteIndex.Collect(pNote);
            }
        }
        // Uses the current generation without raising it, so notes collected after the waypoints,
        // with no emptying in between, carry the same number.
        m_noteIndex.EndCollect(m_listOnscreenNotes, m_nOnscreenGeneration);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetOnscreenNotes", TRUE, e);
        e->Delete();
    }
    // Drops only the pointers of the working list, after a caught exception as well. The notes
    // themselves must live on, because the on-screen list points to them.
    candidates.RemoveAll();
}

void CMapView::GetOnscreenPhotos(CTerraDoc* pDoc)
{
    CPhotoList candidates(10);
    try {
        SetTags(m_listSelPhotos, true);
        pDoc->PhotoGetFilteredList(candidates);
        POSITION pos = candidates.GetHeadPosition();
        while (pos) {
            CPhoto* pPhoto = candidates.GetNext(pos);
            // Reads the mark that SetTags has just set, so the selection must be tagged before
            // this loop.
            const bool bTagged = pPhoto->IsMarked();
            CString strMessage;
            // Both positions are checked for every candidate, even when the camera's position
            // plays no part in the test below.
            if (!ValidateLatLon(pPhoto->GetLatitude(), pPhoto->GetLongitude(), strMessage, kSourceFile, __LINE__))
                ReportFatalError(0, kSourceFile, __LINE__, strMessage);
            if (!ValidateLatLon(pPhoto->m_dCameraLatitude, pPhoto->m_dCameraLongitude, strMessage, kSourceFile,
                                __LINE__))
                ReportFatalError(0, kSourceFile, __LINE__, strMessage);
            // A photo outside the view is still listed if it is selected, highlighting is on and
            // its camera position is visible. With any of these three missing, the photo's own
            // position decides.
            if (IsPointOnscreen(pPhoto->GetLatitude(), pPhoto->GetLongitude()) ||
                (m_bHighlightSelection && bTagged &&
                 IsPointOnscreen(pPhoto->m_dCameraLatitude, pPhoto->m_dCameraLongitude)))
                m_listOnscreenPhotos.AddHead(pPhoto);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetOnscreenPhotos", TRUE, e);
        e->Delete();
    }
    candidates.RemoveAll();
}

void CMapView::GetOnscreenGeocaches(CTerraDoc* pDoc)
{
    CGeocacheList candidates(10);
    try {
        SetTags(m_listSelGeocaches, true);
        pDoc->GeocacheGetFilteredList(candidates);
        POSITION pos = candidates.GetHeadPosition();
        while (pos) {
            CGeocache* pGeocache = candidates.GetNext(pos);
            // Position alone decides here: there is no index to feed and no selected object gets
            // an exception.
            if (IsPointOnscreen(pGeocache->GetLatitude(), pGeocache->GetLongitude()))
                m_listOnscreenGeocaches.AddHead(pGeocache);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetOnscreenGeocaches", TRUE, e);
        e->Delete();
    }
    candidates.RemoveAll();
}

void CMapView::GetOnscreenRoutes(CTerraDoc* pDoc)
{
    CRouteList candidates(10);
    try {
        SetTags(m_listSelRoutes, true);
        pDoc->RouteGetFilteredList(candidates);
        POSITION pos = candidates.GetHeadPosition();
        while (pos) {
            CRoute* pRoute = candidates.GetNext(pos);
            double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
            // The box covers the whole route, unlike the test by segment for tracks. A route that
            // bends around the view can therefore be listed although no part of it crosses the
            // visible area.
            pRoute->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
            if (IsBoxOnscreen(dMinLat, dMinLon, dMaxLat, dMaxLon))
                m_listOnscreenRoutes.AddHead(pRoute);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetOnscreenRoutes", TRUE, e);
        e->Delete();
    }
    candidates.RemoveAll();
}

void CMapView::GetOnscreenTracks(CTerraDoc* pDoc)
{
    CTrackList candidates(10);
    try {
        SetTags(m_listSelTracks, true);
        pDoc->TrackGetFilteredList(candidates);
        // Captures the view to reach its current bounds. It is used only within this call, so the
        // captured pointer cannot outlive the view.
        const auto visible = [this](const CSegment* pSegment) {
            double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
            pSegment->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
            return IsBoxOnscreen(dMinLat, dMinLon, dMaxLat, dMaxLon);
        };
        POSITION pos = candidates.GetHeadPosition();
        while (pos) {
            CTrack* pTrack = candidates.GetNext(pos);
            if (!AnySegmentVisible(pTrack, visible))
                continue;
            // Each visible track goes into exactly one of the two lists. The question is asked
            // after the visibility test, so tracks out of view are not examined for filling.
            if (pTrack->IsFilled(pDoc))
                m_listOnscreenFilledTracks.AddHead(pTrack);
            else
                m_listOnscreenLineTracks.AddHead(pTrack);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetOnscreenTracks", TRUE, e);
        e->Delete();
    }
    candidates.RemoveAll();
}

void CMapView::GetOnscreenShapes(CTerraDoc* pDoc)
{
    try {
        SetTags(m_listSelShapes, true);
        // The selected shapes are already marked when a missing list ends the call.
        if (!pDoc->m_pShapeList)
            return;
        const auto visible = [this](const CSegment* pSegment) {
            double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
            pSegment->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
            return IsBoxOnscreen(dMinLat, dMinLon, dMaxLat, dMaxLon);
        };
        POSITION pos = pDoc->m_pShapeList->GetHeadPosition();
        while (pos) {
            CShape* pShape = pDoc->m_pShapeList->GetNext(pos);
            // The index is tested first, so a shape with index -1 is passed over without looking
            // at its segments.
            if (pShape->GetIndex() == -1 || !AnySegmentVisible(pShape, visible))
                continue;
            if (pShape->IsFilled(pDoc))
                m_listOnscreenFilledShapes.AddHead(pShape);
            else
                m_listOnscreenLineShapes.AddHead(pShape);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetOnscreenShapes", TRUE, e);
        e->Delete();
    }
}

void CMapView::EmptyOnscreenLists()
{
    // The new number sets the emptied lists apart from the collection made before, so a result
    // kept under the old number can be told from a current one.
    ++m_nOnscreenGeneration;
    m_listOnscreenWaypoints.RemoveAll();
    m_listOnscreenRoutes.RemoveAll();
    m_listOnscreenFilledTracks.RemoveAll();
    m_listOnscreenLineTracks.RemoveAll();
    m_listOnscreenFilledShapes.RemoveAll();
    m_listOnscreenLineShapes.RemoveAll();
    m_listOnscreenNotes.RemoveAll();
    m_listOnscreenPhotos.RemoveAll();
    m_listOnscreenGeocaches.RemoveAll();
}

// Walks the selection as it is now, so it must run before the selection changes. If A and B were
// marked and B is then removed from the selection, only A is unmarked here and B keeps its mark.
void CMapView::ClearSelectionTags()
{
    SetTags(m_listSelWaypoints, false);
    SetTags(m_listSelNotes, false);
    SetTags(m_listSelPhotos, false);
    SetTags(m_listSelGeocaches, false);
    SetTags(m_listSelRoutes, false);
    SetTags(m_listSelTracks, false);
    SetTags(m_listSelShapes, false);
}
