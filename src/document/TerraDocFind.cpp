// Finding the document's objects by id, and the document's registration of the logs and
// travel bugs that its geocaches own.

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheLog.h"
#include "geocaches/TravelBug.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

namespace {

// Finds objects by a linear search for their id and keeps the registration of logs and travel bugs
// in step. An added log or travel bug goes into both a list and an array and remembers its array
// index. Removal works by flag: objects are marked deleted first, then the array is compacted and
// the list is swept. TravelBugDeleteList runs that whole sequence and frees the objects, whereas
// the separate compact and remove methods only drop pointers. Since they read the flag from the
// objects, they have to run before those are freed.
template <class TObject>
TObject* FindById(const CTypedPtrList<CPtrList, TObject*>* pList, int64_t nId)
{
    for (POSITION pos = pList->GetHeadPosition(); pos != nullptr;) {
        TObject* pObject = pList->GetNext(pos);
        if (pObject == nullptr)
            ReportAssertion(0, 0, __FILE__, __LINE__);
        if (pObject->GetId() == nId)
            return pObject;
    }
    return nullptr;
}

// Keeps the entries whose deleted flag is clear, renumbered; TRUE when one was dropped.
template <class TArray>
BOOL CompactDeleted(TArray& rows, int32_t& nCount)
{
    // Compacts in place and keeps the order; k never passes j, so no unread entry is overwritten.
    // A, deleted B, C becomes A, C with indexes 0 and 1 and a count of 2, while B gets index -1
    // and the result is TRUE.
    const int nOldCount = nCount;
    int k = 0;
    for (int j = 0; j < nOldCount; ++j) {
        auto* pEntry = rows.GetAt(j);
        if (!pEntry->IsDeleted()) {
            rows.SetAt(k, pEntry);
            pEntry->SetArrayIndex(k);
            ++k;
        } else {
            pEntry->SetArrayIndex(-1);
        }
    }
    rows.SetSize(k);
    nCount = k;
    return k < nOldCount;
}

template <class TList>
void RemoveDeleted(TList& list)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        // GetNext moves pos on before the removal, so the iteration stays valid. The object itself
        // is not freed.
        POSITION posCurrent = pos;
        if (list.GetNext(pos)->IsDeleted())
            list.RemoveAt(posCurrent);
    }
}

} // namespace

// A geocache is a waypoint too, so an id missing from the plain waypoints is looked up among the
// caches.
CWaypoint* CTerraDoc::WaypointGetById(int64_t nId)
{
    if (CWaypoint* pWaypoint = FindById(m_pWaypointList, nId))
        return pWaypoint;
    return FindById(m_pGeocacheList, nId);
}

CRoute* CTerraDoc::RouteGetById(int64_t nId)
{
    return FindById(m_pRouteList, nId);
}

CTrack* CTerraDoc::TrackGetById(int64_t nId)
{
    return FindById(m_pTrackList, nId);
}

CShape* CTerraDoc::ShapeGetById(int64_t nId)
{
    return FindById(m_pShapeList, nId);
}

CNote* CTerraDoc::NoteGetById(int64_t nId)
{
    return FindById(m_pNoteList, nId);
}

CPhoto* CTerraDoc::PhotoGetById(int64_t nId)
{
    return FindById(m_pPhotoList, nId);
}

CGeocache* CTerraDoc::GeocacheGetById(int64_t nId)
{
    return FindById(m_pGeocacheList, nId);
}

// The index that Add returns gives both the log's position and the new count: with four logs in
// the array, the fifth gets index 4 and the count becomes 5.
bool CTerraDoc::GeocacheLogAdd(CGeocacheLog* pLog, int nToken)
{
    m_pGeocacheLogList->AddTail(pLog);
    pLog->SetModified(this, nToken);
    const int nIndex = static_cast<int>(m_geocacheLogArray.Add(pLog));
    m_nGeocacheLogArrayCount = nIndex + 1;
    pLog->SetArrayIndex(nIndex);
    return true;
}

// Register a travel bug only once. Nothing here looks for duplicates, and TravelBugDeleteList
// would come upon a second list entry after freeing the object at the first.
bool CTerraDoc::TravelBugAdd(CTravelBug* pTravelBug, int nToken)
{
    m_pTravelBugList->AddTail(pTravelBug);
    pTravelBug->SetModified(this, nToken);
    const int nIndex = static_cast<int>(m_travelBugArray.Add(pTravelBug));
    m_nTravelBugArrayCount = nIndex + 1;
    pTravelBug->SetArrayIndex(nIndex);
    return true;
}

BOOL CTerraDoc::GeocacheLogCompactFilteredArray()
{
    return CompactDeleted(m_geocacheLogArray, m_nGeocacheLogArrayCount);
}

BOOL CTerraDoc::TravelBugCompactFilteredArray()
{
    return CompactDeleted(m_travelBugArray, m_nTravelBugArrayCount);
}

// Leaves the array alone; GeocacheLogCompactFilteredArray does that half.
void CTerraDoc::GeocacheLogRemoveDeleted()
{
    RemoveDeleted(*m_pGeocacheLogList);
}

void CTerraDoc::TravelBugRemoveDeleted()
{
    RemoveDeleted(*m_pTravelBugList);
}

BOOL CTerraDoc::TravelBugDeleteList(const CTypedPtrList<CPtrList, CTravelBug*>& travelBugs, int nToken, bool bNoUndo)
{
    CGeocacheList geocaches;
    for (POSITION pos = travelBugs.GetHeadPosition(); pos != nullptr;) {
        CTravelBug* pTravelBug = travelBugs.GetNext(pos);
        // All are flagged before anything is removed, because the caches' cleanup, the array and
        // the list sweep each select by this flag.
        pTravelBug->SetDeleted(true);
        CGeocache* pGeocache = pTravelBug->GetGeocache();
        // Each cache is collected once, so two bugs in the same cache cause one undo point and one
        // cleanup.
        if (pGeocache != nullptr && geocaches.Find(pGeocache) == nullptr)
            geocaches.AddHead(pGeocache);
    }
    for (POSITION pos = geocaches.GetHeadPosition(); pos != nullptr;) {
        CGeocache* pGeocache = geocaches.GetNext(pos);
        if (!bNoUndo)
            UndoPointModifyGeocache(__LINE__, pGeocache, nToken);
        pGeocache->RemoveDeletedTravelBugs(this, nToken);
    }
    // Reads the flag of each array entry, so it must run before the deletes below.
    const BOOL bDropped = TravelBugCompactFilteredArray();
    CPtrList freed;
    for (POSITION pos = m_pTravelBugList->GetHeadPosition(); pos != nullptr;) {
        POSITION posCurrent = pos;
        CTravelBug* pTravelBug = m_pTravelBugList->GetNext(pos);
        // Takes each flagged bug in the document's list, including one that was flagged earlier
        // and is not in travelBugs.
        if (pTravelBug->IsDeleted()) {
            m_pTravelBugList->RemoveAt(posCurrent);
            // Reported while the object still exists; a token of 0 suppresses the notice.
            if (nToken != 0)
                TravelBugsChanged(pTravelBug, nToken);
            freed.AddTail(pTravelBug);
            delete pTravelBug;
        }
    }
    // A travel bug that the document never listed is freed too: it has left its cache.
    for (POSITION pos = travelBugs.GetHeadPosition(); pos != nullptr;) {
        CTravelBug* pTravelBug = travelBugs.GetNext(pos);
        // Compares addresses without touching the freed objects. It also keeps a bug that occurs
        // twice in travelBugs from being deleted twice.
        if (freed.Find(pTravelBug) == nullptr) {
            freed.AddTail(pTravelBug);
            delete pTravelBug;
        }
    }
    return bDropped;
}

void CTerraDoc::RouteRemoveWaypoint(CRoute* pRoute, CWaypoint* pWaypoint, int nToken)
{
    pRoute->RemoveWaypoint(this, nToken, pWaypoint);
}
