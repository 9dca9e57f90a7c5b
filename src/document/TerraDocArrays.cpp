// The filtered arrays: the rows the lists show, kept with each object's row index.

#include "document/TerraDoc.h"
#include "geocaches/Geocache.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

namespace {

// Keeps the rows whose marked flag differs from the mark, renumbered; TRUE when one left.
template <class TArray>
BOOL CompactMarked(TArray& rows, int32_t& nCount, BYTE nMark)
{
    const int nOldCount = nCount;
    int k = 0;
    for (int j = 0; j < nOldCount; ++j) {
        auto* pObject = rows.GetAt(j);
        if (static_cast<BYTE>(pObject->IsMarked() ? 1 : 0) != nMark) {
            rows.SetAt(k, pObject);
            pObject->SetIndex(k);
            ++k;
        } else {
            pObject->SetIndex(-1);
        }
    }
    rows.SetSize(k);
    nCount = k;
    return k < nOldCount;
}

} // namespace

BOOL CTerraDoc::WaypointCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_waypointArray, m_nWaypointArrayCount, nMark);
}

BOOL CTerraDoc::RouteCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_routeArray, m_nRouteArrayCount, nMark);
}

BOOL CTerraDoc::TrackCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_trackArray, m_nTrackArrayCount, nMark);
}

BOOL CTerraDoc::ShapeCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_shapeArray, m_nShapeArrayCount, nMark);
}

BOOL CTerraDoc::NoteCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_noteArray, m_nNoteArrayCount, nMark);
}

BOOL CTerraDoc::PhotoCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_photoArray, m_nPhotoArrayCount, nMark);
}

BOOL CTerraDoc::GeocacheCompactFilteredArray(BYTE nMark)
{
    return CompactMarked(m_geocacheArray, m_nGeocacheArrayCount, nMark);
}
