// Merging imported objects: an incoming object that duplicates one of the document's
// brings it up to date and is deleted; the others are handed back to be added.

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "objects/Leg.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/TrackpointBase.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

#include <algorithm>

namespace {

// Sorts incoming objects into duplicates and new ones. MergeInto holds the common loop, and each
// merge supplies the duplicate test, the step that updates the document's object and the step that
// discards the incoming one. New objects are handed back and not added here, so two equal incoming
// objects without a match in the document both come back as new. After a merge the incoming list
// still holds pointers to deleted objects and must not be followed. WaypointFindOrAdd handles a
// single waypoint and adds it at once.
constexpr double kMergeTolerance = 5e-7;      // degrees
// About 5.5 metres of latitude, a hundred times as wide as the merge tolerance.
constexpr double kRoutePointTolerance = 5e-5; // degrees, for received route points

// Both limits are exclusive. At 5e-7, 10.0000004 matches 10 but 10.0000006 does not; a NaN fails
// both comparisons and so matches nothing.
bool Within(double dIncoming, double dExisting, double dTolerance)
{
    const double d = dIncoming - dExisting;
    return d > -dTolerance && d < dTolerance;
}

// Longitude first, as the merges compare.
template <class TPoint>
bool SamePlace(const TPoint& incoming, const TPoint& existing, double dTolerance = kMergeTolerance)
{
    return Within(incoming.GetLongitude(), existing.GetLongitude(), dTolerance) &&
           Within(incoming.GetLatitude(), existing.GetLatitude(), dTolerance);
}

// The first n characters of both, n the shorter length, case-sensitively.
bool AgreeOverShorterLength(const CString& strFirst, const CString& strSecond)
{
    // Lets a shortened name match its full form: "CAMPSI" and "CAMPSITE" are compared over six
    // characters and agree. An empty string agrees with any other.
    const int n = std::min(strFirst.GetLength(), strSecond.GetLength());
    return strFirst.Left(n) == strSecond.Left(n);
}

CString GPSNameOf(const CWaypoint* pWaypoint)
{
    CString strName;
    pWaypoint->GetWaypointStr(strName);
    return strName;
}

// The frame of every merge: each incoming object goes to the first duplicate in the
// document's list, which takes it, or to the new objects.
template <class TObject, class IsDuplicate, class TakeOver, class Discard>
void MergeInto(CTypedPtrList<CPtrList, TObject*>* pExisting, const CTypedPtrList<CPtrList, TObject*>* pIncoming,
               CTypedPtrList<CPtrList, TObject*>* pAllResults, CTypedPtrList<CPtrList, TObject*>* pNewObjects,
               IsDuplicate isDuplicate, TakeOver takeOver, Discard discard)
{
    if (pNewObjects == nullptr)
        ReportAssertion(0, 0, __FILE__, __LINE__);
    if (pIncoming == nullptr)
        return;
    for (POSITION pos = pIncoming->GetHeadPosition(); pos != nullptr;) {
        TObject* pObject = pIncoming->GetNext(pos);
        TObject* pMatch = nullptr;
        // Ends at the first match, so further duplicates in the document are not updated.
        for (POSITION posExisting = pExisting->GetHeadPosition(); posExisting != nullptr && pMatch == nullptr;) {
            TObject* pCandidate = pExisting->GetNext(posExisting);
            if (isDuplicate(*pObject, *pCandidate))
                pMatch = pCandidate;
        }
        // The object is taken last, so that one whose merge runs out of memory is still the
        // caller's, neither deleted nor among the new objects.
        if (pMatch != nullptr) {
            takeOver(pMatch, pObject);
            // The document's object stands in for the incoming one, which is about to be deleted.
            // It is listed twice if two incoming objects match it.
            if (pAllResults != nullptr)
                pAllResults->AddTail(pMatch);
            discard(pObject);
        } else {
            if (pAllResults != nullptr)
                pAllResults->AddTail(pObject);
            pNewObjects->AddTail(pObject);
        }
    }
}

// The discard step for kinds that need no unlinking first; RouteMerge supplies its own.
template <class TObject>
void DeleteIncoming(TObject* pObject)
{
    delete pObject;
}

} // namespace

// Waypoints in pSetAside are not accepted as a match, so an incoming waypoint at the same place
// goes to another duplicate or comes back as new.
void CTerraDoc::WaypointMerge(const CWaypointList* pIncoming, CWaypointList* pAllResults, CWaypointList* pNewObjects,
                              int nToken, const std::unordered_set<const CWaypoint*>* pSetAside)
{
    MergeInto(
        m_pWaypointList, pIncoming, pAllResults, pNewObjects,
        [pSetAside](const CWaypoint& incoming, const CWaypoint& existing) {
            // The numeric test comes first, so names are fetched only for waypoints at the same
            // place.
            return SamePlace(incoming, existing) && (pSetAside == nullptr || pSetAside->count(&existing) == 0) &&
                   AgreeOverShorterLength(GPSNameOf(&incoming), GPSNameOf(&existing));
        },
        [this, nToken](CWaypoint* pExisting, CWaypoint* pObject) { pExisting->UpdateFromNewer(pObject, this, nToken); },
        DeleteIncoming<CWaypoint>);
}

void CTerraDoc::NoteMerge(const CNoteList* pIncoming, CNoteList* pAllResults, CNoteList* pNewObjects, int nToken)
{
    MergeInto(
        m_pNoteList, pIncoming, pAllResults, pNewObjects,
        [](const CNote& incoming, const CNote& existing) {
            // A note without a label counts as a duplicate of any note at its place, because an
            // empty label agrees with all.
            return SamePlace(incoming, existing) && AgreeOverShorterLength(incoming.GetLabel(), existing.GetLabel());
        },
        [this, nToken](CNote* pExisting, CNote* pObject) { pExisting->UpdateFromNewer(pObject, this, nToken); },
        DeleteIncoming<CNote>);
}

void CTerraDoc::RouteMerge(const CRouteList* pIncoming, CRouteList* pAllResults, CRouteList* pNewObjects, int nToken)
{
    MergeInto(
        m_pRouteList, pIncoming, pAllResults, pNewObjects,
        [](const CRoute& incoming, const CRoute& existing) {
            // Two routes without legs would pass the loop below without a comparison, so empty
            // routes are ruled out here.
            if (incoming.GetLegCount() == 0 || incoming.GetLegCount() != existing.GetLegCount())
                return false;
            for (int i = 0; i < incoming.GetLegCount(); ++i) {
                const CWaypoint* pIncoming = incoming.GetLeg(i)->GetWaypoint();
                const CWaypoint* pExisting = existing.GetLeg(i)->GetWaypoint();
                // Compares leg by leg in order, by place and not by name, so the same stops in
                // another order make a different route. A leg without a waypoint rules out a
                // match.
                if (pIncoming == nullptr || pExisting == nullptr || !SamePlace(*pIncoming, *pExisting))
                    return false;
            }
            return true;
        },
        [this, nToken](CRoute* pExisting, CRoute* pObject) { pExisting->UpdateFromNewer(pObject, this, nToken); },
        [this, nToken](CRoute* pObject) {
            // The route has to let go of its waypoints while it still exists; the waypoints
            // themselves are not deleted here.
            pObject->UnlinkWaypoints(this, nToken);
            delete pObject;
        });
}

void CTerraDoc::TrackMerge(const CTrackList* pIncoming, CTrackList* pAllResults, CTrackList* pNewObjects, int nToken)
{
    MergeInto(
        m_pTrackList, pIncoming, pAllResults, pNewObjects,
        [](const CTrack& incoming, const CTrack& existing) {
            // The document's track may be longer: 100 incoming points match a track of 150 whose
            // first 100 agree. An incoming track with more points than the existing one is not a
            // duplicate.
            if (incoming.GetPointCount() == 0 || existing.GetPointCount() < incoming.GetPointCount())
                return false;
            const CTrackpointBase* pExisting = existing.GetFirstPoint(__LINE__);
            for (const CTrackpointBase* p = incoming.GetFirstPoint(__LINE__); p != nullptr; p = p->GetNextPoint()) {
                if (pExisting == nullptr || !SamePlace(*p, *pExisting))
                    return false;
                pExisting = pExisting->GetNextPoint();
            }
            return true;
        },
        [this, nToken](CTrack* pExisting, CTrack* pObject) { pExisting->UpdateFromNewer(pObject, this, nToken); },
        DeleteIncoming<CTrack>);
}

void CTerraDoc::ShapeMerge(const CShapeList* pIncoming, CShapeList* pAllResults, CShapeList* pNewObjects, int nToken)
{
    MergeInto(
        m_pShapeList, pIncoming, pAllResults, pNewObjects,
        [](const CShape& incoming, const CShape& existing) {
            const int nPoints = incoming.GetPointCount();
            // Unlike tracks, shapes need equal point counts. Points are compared by index, so the
            // same outline begun at another corner is not a duplicate.
            if (nPoints == 0 || nPoints != existing.GetPointCount())
                return false;
            for (int i = 0; i < nPoints; ++i) {
                const CTrackpointBase* pIncoming = incoming.GetPoint(__LINE__, i);
                const CTrackpointBase* pExisting = existing.GetPoint(__LINE__, i);
                if (pIncoming == nullptr || pExisting == nullptr)
                    ReportAssertion(i, nPoints, __FILE__, __LINE__);
                if (!SamePlace(*pIncoming, *pExisting))
                    return false;
            }
            return true;
        },
        [this, nToken](CShape* pExisting, CShape* pObject) { pExisting->UpdateFromNewer(pObject, this, nToken); },
        DeleteIncoming<CShape>);
}

void CTerraDoc::GeocacheMerge(const CGeocacheList* pIncoming, CGeocacheList* pAllResults, CGeocacheList* pNewObjects,
                              int nToken)
{
    // A new cache on the ignore list goes at once, so that no list of the caller holds a
    // cache that the add would delete.
    CGeocacheList kept;
    // Null when the caller wants no results, which makes MergeInto skip them.
    CGeocacheList* pKeptResults = pAllResults != nullptr ? &kept : nullptr;
    CGeocacheList added;
    MergeInto(
        m_pGeocacheList, pIncoming, pKeptResults, &added,
        [](const CGeocache& incoming, const CGeocache& existing) {
            // Caches without an id are distinct caches, not copies of one another.
            return incoming.GetCacheID() != 0 && incoming.GetCacheID() == existing.GetCacheID();
        },
        [this, nToken](CGeocache* pExisting, CGeocache* pObject) { pExisting->Merge(pObject, this, nToken); },
        DeleteIncoming<CGeocache>);
    for (POSITION pos = added.GetHeadPosition(); pos != nullptr;) {
        // Saved because GetNext moves pos past the entry that may be removed below.
        const POSITION posCurrent = pos;
        CGeocache* pCache = added.GetNext(pos);
        // Only new caches are tested here; an incoming cache that matched one in the document has
        // already been merged into it.
        if (!IsGeocacheIgnored(pCache))
            continue;
        // A new cache stands in both local lists and must leave both before it is freed. If no
        // results were wanted, kept is empty and nothing is found.
        if (POSITION posResult = kept.Find(pCache))
            kept.RemoveAt(posResult);
        added.RemoveAt(posCurrent);
        delete pCache;
    }
    // Appends the entries of the local list, now that the ignored caches are out of it.
    if (pAllResults != nullptr)
        pAllResults->AddTail(&kept);
    pNewObjects->AddTail(&added);
}

void CTerraDoc::PhotoMerge(const CPhotoList* pIncoming, CPhotoList* pAllResults, CPhotoList* pNewObjects, int nToken)
{
    MergeInto(
        m_pPhotoList, pIncoming, pAllResults, pNewObjects,
        [](const CPhoto& incoming, const CPhoto& existing) {
            // The path alone identifies a photo, without regard to case, as with Windows file
            // names; place and contents play no part.
            return incoming.m_strPath.CompareNoCase(existing.m_strPath) == 0;
        },
        [this, nToken](CPhoto* pExisting, CPhoto* pObject) { pExisting->UpdateFrom(pObject, this, nToken); },
        DeleteIncoming<CPhoto>);
}

// Needs the whole name to match, including case, unlike the merges, which accept a shortened one.
// The first match wins, and the geocache list is not searched.
CWaypoint* CTerraDoc::FindWaypointByGPSName(const CString& strName)
{
    for (POSITION pos = m_pWaypointList->GetHeadPosition(); pos != nullptr;) {
        CWaypoint* pWaypoint = m_pWaypointList->GetNext(pos);
        CString strGPSName;
        pWaypoint->GetStr(this, 3, strGPSName, 0, 0, false);
        if (strGPSName == strName)
            return pWaypoint;
    }
    return nullptr;
}

// TRUE means that a match was found and pReceived was left alone, still the caller's to free.
// FALSE means that pReceived itself went into the document. If ppExisting is not null, it receives
// the waypoint to use in either case.
BOOL CTerraDoc::WaypointFindOrAdd(CWaypoint* pReceived, CWaypoint** ppExisting, int nToken)
{
    const CString strName = GPSNameOf(pReceived);
    for (POSITION pos = m_pWaypointList->GetHeadPosition(); pos != nullptr;) {
        CWaypoint* pWaypoint = m_pWaypointList->GetNext(pos);
        // With the wider tolerance, a point at 45.00004 matches one at 45, which WaypointMerge
        // would treat as a different place.
        if (SamePlace(*pReceived, *pWaypoint, kRoutePointTolerance) &&
            AgreeOverShorterLength(strName, GPSNameOf(pWaypoint))) {
            if (ppExisting != nullptr)
                *ppExisting = pWaypoint;
            return TRUE;
        }
    }
    WaypointAdd(__LINE__, pReceived, nToken);
    if (ppExisting != nullptr)
        *ppExisting = pReceived;
    return FALSE;
}
