// Adding objects to the document inside the open command, with their addition records,
// and the look-ups by name and by route end.

#include "document/TerraDoc.h"
#include "document/TerraDocPrivate.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "geodesy/PositionValidation.h"
#include "objects/Leg.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <algorithm>

namespace {

// Puts new objects into the document as part of the open command, so that they can be traced in
// its undo state. An add sets its kind's changed flag, checks the object's mark and the token
// against m_nOpenCommand, and hands over to EnterDocument, which does the insertion as one
// all-or-nothing step. The list variants repeat the single add for each element, so only the
// single object is atomic, not the whole list. A geocache also brings its logs and travel bugs
// along, and may be refused and deleted instead. The look-ups at the end read the same lists and
// rows.
constexpr int8_t kMarkAdded = 1;

// Appends the object to the end of the rows and gives it its row.
template <class TArray, class TObject>
void AppendRow(TArray& rows, int32_t& nCount, TObject* pObject)
{
    // Add returns the new element's index, so the count follows from it: index 4 makes nCount 5.
    // If growing the array throws, neither the count nor the object's index has changed.
    const int nIndex = static_cast<int>(rows.Add(pObject));
    nCount = nIndex + 1;
    pObject->SetIndex(nIndex);
}

// A countdown shared by all kinds and documents. A negative value sets no limit; with 2, two adds
// succeed and the third throws, as does each one after it until the value is set again.
long long g_nAddsAllowed = -1;

// The object enters the addition records, the document's list and its rows together: when
// memory runs out on the way it is in none of them, unmarked, and still the caller's.
template <class TObject, class TArray, class TNotify>
void EnterDocument(CUndoState& state, CTypedPtrList<CPtrList, TObject*>& added, CGuidList& addedGuids,
                   CTypedPtrList<CPtrList, TObject*>& objects, TArray& rows, int32_t& nCount, int32_t nSize,
                   TObject* pObject, TNotify notify)
{
    // Counts the list appends that have finished, so the handler takes back exactly those. If
    // addedGuids.AddTail throws, the count is 1 and only the added list loses its tail.
    int nEntered = 0;
    try {
        added.AddTail(pObject);
        ++nEntered;
        addedGuids.AddTail(pObject->GetId());
        ++nEntered;
        pObject->SetUndoMark(kMarkAdded);
        objects.AddTail(pObject);
        ++nEntered;
        // Runs while the object is in the lists but has no row yet. It must not leave further
        // entries in these three lists, because the handler removes whatever is at their tails.
        notify();
        // Stands for the rows that cannot grow.
        if (g_nAddsAllowed == 0)
            AfxThrowMemoryException();
        // A negative value is not counted down, so it stays unlimited.
        if (g_nAddsAllowed > 0)
            --g_nAddsAllowed;
        // The rows come last, so the handler has no row of this object to remove.
        AppendRow(rows, nCount, pObject);
    } catch (...) {
        if (nEntered > 2)
            objects.RemoveTail();
        if (nEntered > 1)
            addedGuids.RemoveTail();
        if (nEntered > 0)
            added.RemoveTail();
        // Zero is the mark the callers' checks expect on entry, so the object can be offered again
        // later.
        pObject->SetUndoMark(0);
        throw;
    }
    // Reached only on success, so a failed add leaves the undo size alone. Callers weigh a route
    // by its legs, tracks and shapes by their points, and the other kinds as 1.
    state.m_nSize += nSize;
}

// The entries after the first nKeep of a list, and their rows, which a failed add had made.
template <class TEntries, class TRows>
void TakeBackTail(TEntries& list, TRows& rows, int32_t& nCount, INT_PTR nKeep)
{
    // nKeep is the list's length before the adds began, so earlier entries stay. The entries are
    // only unlinked, not deleted: they still belong to the object that brought them.
    while (list.GetCount() > nKeep) {
        const auto* pEntry = list.RemoveTail();
        // Searched from the end, where rows just appended are found at once. An entry whose add
        // failed before it got a row simply matches nothing.
        for (INT_PTR i = rows.GetSize(); i-- > 0;)
            if (rows[i] == pEntry) {
                rows.RemoveAt(i);
                // The count is only ever lowered: 12 with 11 rows left becomes 11, while a count
                // already at or below the row total stays.
                nCount = static_cast<int32_t>(std::min<INT_PTR>(nCount, rows.GetSize()));
                break;
            }
    }
}

// The never-computed box of a line.
bool HasUncomputedBounds(const CGeoLineObject* pLine)
{
    double dMinLat, dMinLon, dMaxLat, dMaxLon;
    pLine->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    // Each minimum lies above its maximum, which no box around real points can have, so the exact
    // comparison does not mistake a computed box for this one.
    return dMinLat == 90.0 && dMinLon == 180.0 && dMaxLat == -90.0 && dMaxLon == -180.0;
}

} // namespace

// The addition checks that report and let the add go on.
#define CHECK_ADDITION(pObject, nToken, nCallerLine, bMarkedReport)                                                    \
    do {                                                                                                               \
        if ((pObject)->GetUndoMark() != 0 || (nToken) != m_nOpenCommand)                                               \
            ReportUndoRecordError(__LINE__, nCallerLine, (pObject)->GetUndoMark(), m_nOpenCommand, nToken);            \
        if ((bMarkedReport) && (pObject)->IsMarked())                                                                  \
            ReportUndoRecordError(__LINE__, nCallerLine, (pObject)->GetUndoMark(), m_nOpenCommand, nToken);            \
        if (m_pUndoState == nullptr)                                                                                   \
            ReportAssertion(0, 0, __FILE__, __LINE__);                                                                 \
    } while (0)

void CTerraDoc::WaypointAdd(int nCallerLine, CWaypoint* pWaypoint, int nToken)
{
    CString strMessage;
    if (!ValidateLatLon(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), strMessage, __FILE__, __LINE__))
        ReportFatalError(static_cast<DWORD>(nToken), __FILE__, __LINE__, strMessage);
    m_bWaypointsChanged = true;
    CHECK_ADDITION(pWaypoint, nToken, nCallerLine, true);
    // The undo state is dereferenced here, so a command must have been opened before any add.
    EnterDocument(*m_pUndoState, m_pUndoState->m_listAddedWaypoints, m_pUndoState->m_listAddedWaypointGUIDs,
                  *m_pWaypointList, m_waypointArray, m_nWaypointArrayCount, 1, pWaypoint,
                  [&] { pWaypoint->SetModified(this, nToken); });
}

void CTerraDoc::RouteAdd(int nCallerLine, CRoute* pRoute, int nToken, BOOL bAllowEmpty)
{
    // The route has to belong to this document already; the add does not move it over from another
    // one.
    if (pRoute->GetDocument() != this)
        ReportPointerAssertion(pRoute->GetDocument(), this, __FILE__, __LINE__);
    if (!bAllowEmpty && pRoute->GetLegCount() == 0)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    m_bRoutesChanged = true;
    CHECK_ADDITION(pRoute, nToken, nCallerLine, true);
    // The undo size grows by the leg count: five legs add 5, and an empty route let in by
    // bAllowEmpty adds 0.
    EnterDocument(*m_pUndoState, m_pUndoState->m_listAddedRoutes, m_pUndoState->m_listAddedRouteGUIDs, *m_pRouteList,
                  m_routeArray, m_nRouteArrayCount, pRoute->GetLegCount(), pRoute,
                  [&] { pRoute->SetModified(this, nToken); });
}

void CTerraDoc::TrackAdd(int nCallerLine, CTrack* pTrack, int nToken, BOOL bAllowEmpty)
{
    // Emptiness is judged by segments, while the undo size below counts points.
    if (!bAllowEmpty && pTrack->GetSegmentCount() == 0)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    m_bTracksChanged = true;
    CHECK_ADDITION(pTrack, nToken, nCallerLine, true);
    EnterDocument(*m_pUndoState, m_pUndoState->m_listAddedTracks, m_pUndoState->m_listAddedTrackGUIDs, *m_pTrackList,
                  m_trackArray, m_nTrackArrayCount, pTrack->GetPointCount(), pTrack,
                  [&] { pTrack->SetModified(this, nToken); });
}

void CTerraDoc::ShapeAdd(int nCallerLine, CShape* pShape, int nToken, BOOL bAllowEmpty)
{
    if (!bAllowEmpty && pShape->GetSegmentCount() == 0)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    m_bShapesChanged = true;
    // The last argument is false here and for notes, so a marked object is not reported on its way
    // in; the undo mark and token are still checked.
    CHECK_ADDITION(pShape, nToken, nCallerLine, false);
    EnterDocument(*m_pUndoState, m_pUndoState->m_listAddedShapes, m_pUndoState->m_listAddedShapeGUIDs, *m_pShapeList,
                  m_shapeArray, m_nShapeArrayCount, pShape->GetPointCount(), pShape,
                  [&] { pShape->SetModified(this, nToken); });
}

void CTerraDoc::NoteAdd(int nCallerLine, CNote* pNote, int nToken)
{
    m_bNotesChanged = true;
    CHECK_ADDITION(pNote, nToken, nCallerLine, false);
    EnterDocument(*m_pUndoState, m_pUndoState->m_listAddedNotes, m_pUndoState->m_listAddedNoteGUIDs, *m_pNoteList,
                  m_noteArray, m_nNoteArrayCount, 1, pNote, [&] { pNote->SetModified(this, nToken); });
}

void CTerraDoc::PhotoAdd(int nCallerLine, CPhoto* pPhoto, int nToken)
{
    m_bPhotosChanged = true;
    CHECK_ADDITION(pPhoto, nToken, nCallerLine, true);
    EnterDocument(*m_pUndoState, m_pUndoState->m_listAddedPhotos, m_pUndoState->m_listAddedPhotoGUIDs, *m_pPhotoList,
                  m_photoArray, m_nPhotoArrayCount, 1, pPhoto, [&] { pPhoto->SetModified(this, nToken); });
}

void CTerraDoc::FailAddsAfterForTesting(long long nAllowed)
{
    // Pass a negative number to lift the limit again, otherwise it carries on into later adds.
    g_nAddsAllowed = nAllowed;
}

// TRUE means the document has taken the geocache. After FALSE it has been deleted and the pointer
// must not be used; after an exception it is still the caller's.
BOOL CTerraDoc::GeocacheAdd(CGeocache* pGeocache, int nToken)
{
    m_bGeocachesChanged = true;
    if (pGeocache->GetUndoMark() != 0)
        ReportAssertion(pGeocache->GetUndoMark(), 0, __FILE__, __LINE__);
    if (nToken != m_nOpenCommand)
        ReportAssertion(m_nOpenCommand, nToken, __FILE__, __LINE__);
    // Decided before the geocache enters any list, so deleting it leaves nothing pointing to it.
    if (IsGeocacheIgnored(pGeocache)) {
        delete pGeocache;
        return FALSE;
    }
    if (m_pUndoState == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    // Passed to EnterDocument as its notify step, so the logs and travel bugs go in after the
    // geocache is listed but before it has a row. A failure in here or later in that step is
    // unwound from the inside out.
    const auto addLogsAndTravelBugs = [&] {
        pGeocache->SetModified(this, nToken);
        // These lengths are the points to return to: with 40 logs before and a failure after three
        // more, the list is cut back to 40.
        const INT_PTR nLogs = m_pGeocacheLogList->GetCount();
        const INT_PTR nTravelBugs = m_pTravelBugList->GetCount();
        try {
            for (POSITION pos = pGeocache->GetLogs().GetHeadPosition(); pos != nullptr;)
                GeocacheLogAdd(pGeocache->GetLogs().GetNext(pos), nToken);
            for (POSITION pos = pGeocache->GetTravelBugs().GetHeadPosition(); pos != nullptr;)
                TravelBugAdd(pGeocache->GetTravelBugs().GetNext(pos), nToken);
        } catch (...) {
            TakeBackTail(*m_pGeocacheLogList, m_geocacheLogArray, m_nGeocacheLogArrayCount, nLogs);
            TakeBackTail(*m_pTravelBugList, m_travelBugArray, m_nTravelBugArrayCount, nTravelBugs);
            // Passed on so that EnterDocument can take the geocache itself out of its lists and
            // clear its mark.
            throw;
        }
    };
    EnterDocument(*m_pUndoState, m_pUndoState->m_listAddedGeocaches, m_pUndoState->m_listAddedGeocacheGUIDs,
                  *m_pGeocacheList, m_geocacheArray, m_nGeocacheArrayCount, 1, pGeocache, addLogsAndTravelBugs);
    return TRUE;
}

bool CTerraDoc::IsGeocacheIgnored(CGeocache* pGeocache)
{
    CString strCode;
    CString strName;
    pGeocache->GetStr(this, 98, strCode, 0, 0, true);
    pGeocache->GetStr(this, 99, strName, 0, 0, true);
    CString strKey;
    // The key joins code and name with one space, for example "AB12 Old Mill", so a geocache that
    // is renamed no longer matches its entry.
    CStringUtils::Format(strKey, _T("%s %s"), strCode, strName);
    return !GetDocumentSettingString(_T("Ignored Geocaches"), strKey, _T("")).IsEmpty();
}

void CTerraDoc::WaypointAddList(int nCallerLine, const CWaypointList* pList, int nToken)
{
    if (pList == nullptr)
        return;
    // An exception ends the loop with the earlier waypoints already in the document; only the
    // failing one is taken back.
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
        WaypointAdd(nCallerLine, pList->GetNext(pos), nToken);
}

void CTerraDoc::RouteAddList(const CRouteList* pList, int nToken)
{
    if (pList == nullptr)
        return;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        CRoute* pRoute = pList->GetNext(pos);
        if (pRoute->GetLegCount() == 0)
            ReportAssertion(0, 0, __FILE__, __LINE__);
        RouteAdd(__LINE__, pRoute, nToken, FALSE);
    }
}

void CTerraDoc::TrackAddList(const CTrackList* pList, int nToken)
{
    if (pList == nullptr)
        return;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        CTrack* pTrack = pList->GetNext(pos);
        if (pTrack->GetSegmentCount() == 0)
            ReportAssertion(0, 0, __FILE__, __LINE__);
        // Bounds must have been computed before a track is handed over in a list; TrackAdd on its
        // own does not check this.
        if (HasUncomputedBounds(pTrack))
            ReportAssertion(0, 1, __FILE__, __LINE__);
        TrackAdd(__LINE__, pTrack, nToken, FALSE);
    }
}

void CTerraDoc::ShapeAddList(const CShapeList* pList, int nToken)
{
    if (pList == nullptr)
        return;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        CShape* pShape = pList->GetNext(pos);
        if (pShape->GetSegmentCount() == 0)
            ReportAssertion(0, 0, __FILE__, __LINE__);
        // Shapes carry the same requirement as tracks.
        if (HasUncomputedBounds(pShape))
            ReportAssertion(0, 1, __FILE__, __LINE__);
        ShapeAdd(__LINE__, pShape, nToken, FALSE);
    }
}

void CTerraDoc::NoteAddList(const CNoteList* pList, int nToken)
{
    if (pList == nullptr)
        return;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
        NoteAdd(__LINE__, pList->GetNext(pos), nToken);
}

void CTerraDoc::PhotoAddList(const CPhotoList* pList, int nToken)
{
    if (pList == nullptr)
        return;
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;)
        PhotoAdd(__LINE__, pList->GetNext(pos), nToken);
}

void CTerraDoc::GeocacheAddList(CGeocacheList* pList, int nToken)
{
    if (pList == nullptr)
        return;
    // An ignored cache is deleted by GeocacheAdd, so it must not stay in the caller's list.
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on to the following node, so the current position is saved first for
        // RemoveAt. Because pos has already moved on, removing the node does not disturb the loop.
        POSITION posCurrent = pos;
        if (!GeocacheAdd(pList->GetNext(pos), nToken))
            pList->RemoveAt(posCurrent);
    }
}

// Walks the full list, so waypoints filtered out of the rows are found too. The comparison is
// exact, including case, and among duplicates the first in list order wins. Nothing is indexed, so
// each call costs a pass over the list.
CWaypoint* CTerraDoc::WaypointGetByName(const CString& strName)
{
    for (POSITION pos = m_pWaypointList->GetHeadPosition(); pos != nullptr;) {
        CWaypoint* pWaypoint = m_pWaypointList->GetNext(pos);
        CString strGPSName;
        pWaypoint->GetWaypointStr(strGPSName);
        if (strGPSName == strName)
            return pWaypoint;
    }
    return nullptr;
}

CRoute* CTerraDoc::RouteGetEndingAtWaypoint(CWaypoint* pWaypoint)
{
    // A waypoint without route references cannot end a route, which spares the scan.
    if (pWaypoint == nullptr || pWaypoint->GetRouteReferences().empty())
        return nullptr;
    // Goes through the filtered rows, not the full list: a route hidden by the filter is not
    // found, and when several end here the current sort order decides which is returned.
    for (int i = 0; i < m_nRouteArrayCount; ++i) {
        CRoute* pRoute = m_routeArray.GetAt(i);
        if (pRoute->GetLegCount() == 0)
            continue;
        CWaypoint* pLast = pRoute->GetLeg(pRoute->GetLegCount() - 1)->GetWaypoint();
        // Compared by id, so a different object carrying the same id also matches.
        if (pLast != nullptr && pLast->GetId() == pWaypoint->GetId())
            return pRoute;
    }
    return nullptr;
}
