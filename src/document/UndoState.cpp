// The undo step and its ownership of copies.

#include "document/UndoState.h"

#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

// Starts an undo step with empty lists and a zero size, and on destruction frees what the step
// owns. The destructor treats its lists in two ways: those of live objects and ids are merely
// emptied, while those of copies and leg-id arrays have their elements deleted through
// DeleteCopies. A new owning list needs its own DeleteCopies call there, since a pointer list
// never deletes what it points to.
CUndoState::CUndoState() : m_nSize(0), m_dModificationTime(0.0) {}

template <class TList>
void CUndoState::DeleteCopies(TList& list)
{
    // Each pointer leaves the list before its object is deleted, so the list never holds a
    // dangling entry; an empty list is left as it is.
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

CUndoState::~CUndoState()
{
    // RemoveAll frees only the list's nodes; deleting the elements here would destroy objects the
    // document may still be using.
    m_listAddedGeocaches.RemoveAll();
    m_listAddedGeocacheGUIDs.RemoveAll();
    m_listModifiedGeocaches.RemoveAll();
    m_listModifiedGeocacheGUIDs.RemoveAll();
    DeleteCopies(m_listModifiedGeocacheCopies);
    DeleteCopies(m_listDeletedGeocacheCopies);
    m_listAddedWaypoints.RemoveAll();
    m_listAddedWaypointGUIDs.RemoveAll();
    m_listModifiedWaypoints.RemoveAll();
    m_listModifiedWaypointGUIDs.RemoveAll();
    DeleteCopies(m_listModifiedWaypointCopies);
    DeleteCopies(m_listDeletedWaypointCopies);
    m_listAddedRoutes.RemoveAll();
    m_listAddedRouteGUIDs.RemoveAll();
    m_listModifiedRoutes.RemoveAll();
    m_listModifiedRouteGUIDs.RemoveAll();
    DeleteCopies(m_listModifiedRouteCopies);
    DeleteCopies(m_listDeletedRouteCopies);
    // These elements are heap arrays, one per route record, so RemoveAll alone would leak them.
    DeleteCopies(m_listModifiedRouteLegGUIDs);
    DeleteCopies(m_listDeletedRouteLegGUIDs);
    m_listAddedTracks.RemoveAll();
    m_listAddedTrackGUIDs.RemoveAll();
    m_listModifiedTracks.RemoveAll();
    m_listModifiedTrackGUIDs.RemoveAll();
    DeleteCopies(m_listModifiedTrackCopies);
    DeleteCopies(m_listDeletedTrackCopies);
    m_listAddedShapes.RemoveAll();
    m_listAddedShapeGUIDs.RemoveAll();
    m_listModifiedShapes.RemoveAll();
    m_listModifiedShapeGUIDs.RemoveAll();
    DeleteCopies(m_listModifiedShapeCopies);
    DeleteCopies(m_listDeletedShapeCopies);
    m_listAddedNotes.RemoveAll();
    m_listAddedNoteGUIDs.RemoveAll();
    m_listModifiedNotes.RemoveAll();
    m_listModifiedNoteGUIDs.RemoveAll();
    DeleteCopies(m_listModifiedNoteCopies);
    DeleteCopies(m_listDeletedNoteCopies);
    m_listAddedPhotos.RemoveAll();
    m_listAddedPhotoGUIDs.RemoveAll();
    m_listModifiedPhotos.RemoveAll();
    m_listModifiedPhotoGUIDs.RemoveAll();
    DeleteCopies(m_listModifiedPhotoCopies);
    DeleteCopies(m_listDeletedPhotoCopies);
}
