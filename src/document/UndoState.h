#pragma once
// One undo or redo step: what a command added (live objects and their ids), full copies of
// what it changed, taken before the first change, with the live objects and their ids, and
// full copies of what it deleted. The state owns its copies and the leg-id arrays of its
// route records, never the live objects it lists.

#include "afx/afx.h"

#include <cstdint>

class CWaypoint;
class CRoute;
class CTrack;
class CShape;
class CNote;
class CPhoto;
class CGeocache;

typedef CList<int64_t, int64_t> CGuidList;
// The ids of the waypoints of a route's legs, in leg order.
typedef CArray<int64_t, int64_t> CGuidArray;
typedef CTypedPtrList<CPtrList, CGuidArray*> CGuidArrayList;

class CUndoState
{
public:
    CUndoState();
    CUndoState(const CUndoState&) = delete;
    CUndoState& operator=(const CUndoState&) = delete;
    virtual ~CUndoState();

    // Size units: 1 per point object, the point count of a track or shape and the leg
    // count of a route record (also of a modified or deleted route, so that route edits
    // count towards the history's bound).
    int32_t GetSize() const { return m_nSize; }

    int32_t m_nSize;
    CString m_strCommandName;
    // The document's modification time before the step, which its undo brings back.
    double m_dModificationTime;
    CTypedPtrList<CPtrList, CWaypoint*> m_listAddedWaypoints;
    CGuidList m_listAddedWaypointGUIDs;
    CTypedPtrList<CPtrList, CWaypoint*> m_listModifiedWaypointCopies;
    CTypedPtrList<CPtrList, CWaypoint*> m_listModifiedWaypoints;
    CGuidList m_listModifiedWaypointGUIDs;
    CTypedPtrList<CPtrList, CWaypoint*> m_listDeletedWaypointCopies;
    CTypedPtrList<CPtrList, CRoute*> m_listAddedRoutes;
    CGuidList m_listAddedRouteGUIDs;
    CTypedPtrList<CPtrList, CRoute*> m_listModifiedRouteCopies;
    CTypedPtrList<CPtrList, CRoute*> m_listModifiedRoutes;
    CGuidList m_listModifiedRouteGUIDs;
    CTypedPtrList<CPtrList, CRoute*> m_listDeletedRouteCopies;
    CGuidArrayList m_listModifiedRouteLegGUIDs;
    CGuidArrayList m_listDeletedRouteLegGUIDs;
    CTypedPtrList<CPtrList, CTrack*> m_listAddedTracks;
    CGuidList m_listAddedTrackGUIDs;
    CTypedPtrList<CPtrList, CTrack*> m_listModifiedTrackCopies;
    CTypedPtrList<CPtrList, CTrack*> m_listModifiedTracks;
    CGuidList m_listModifiedTrackGUIDs;
    CTypedPtrList<CPtrList, CTrack*> m_listDeletedTrackCopies;
    CTypedPtrList<CPtrList, CShape*> m_listAddedShapes;
    CGuidList m_listAddedShapeGUIDs;
    CTypedPtrList<CPtrList, CShape*> m_listModifiedShapeCopies;
    CTypedPtrList<CPtrList, CShape*> m_listModifiedShapes;
    CGuidList m_listModifiedShapeGUIDs;
    CTypedPtrList<CPtrList, CShape*> m_listDeletedShapeCopies;
    CTypedPtrList<CPtrList, CNote*> m_listAddedNotes;
    CGuidList m_listAddedNoteGUIDs;
    CTypedPtrList<CPtrList, CNote*> m_listModifiedNoteCopies;
    CTypedPtrList<CPtrList, CNote*> m_listModifiedNotes;
    CGuidList m_listModifiedNoteGUIDs;
    CTypedPtrList<CPtrList, CNote*> m_listDeletedNoteCopies;
    CTypedPtrList<CPtrList, CPhoto*> m_listAddedPhotos;
    CGuidList m_listAddedPhotoGUIDs;
    CTypedPtrList<CPtrList, CPhoto*> m_listModifiedPhotoCopies;
    CTypedPtrList<CPtrList, CPhoto*> m_listModifiedPhotos;
    CGuidList m_listModifiedPhotoGUIDs;
    CTypedPtrList<CPtrList, CPhoto*> m_listDeletedPhotoCopies;
    CTypedPtrList<CPtrList, CGeocache*> m_listAddedGeocaches;
    CGuidList m_listAddedGeocacheGUIDs;
    CTypedPtrList<CPtrList, CGeocache*> m_listModifiedGeocacheCopies;
    CTypedPtrList<CPtrList, CGeocache*> m_listModifiedGeocaches;
    CGuidList m_listModifiedGeocacheGUIDs;
    CTypedPtrList<CPtrList, CGeocache*> m_listDeletedGeocacheCopies;

private:
    template <class TList>
    static void DeleteCopies(TList& list);
};
