// What the frame asks of the map view: the selection of View on Map and the map's lines of an
// error report.
#include "foundation/Errors.h"
#include "mapview/MapView.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "tiles/ImageTile.h"

namespace {

// Adds the objects that are not yet selected, skipping null entries and repeats within pList
// itself. Each one is searched for from the head, so 1000 new objects cost about 500,000
// comparisons.
template <class T>
void AppendMissing(CTypedPtrList<CPtrList, T*>& selection, CTypedPtrList<CPtrList, T*>* pList)
{
    if (!pList)
        return;
    for (POSITION pos = pList->GetHeadPosition(); pos;) {
        T* pObject = pList->GetNext(pos);
        if (pObject && !selection.Find(pObject))
            selection.AddTail(pObject);
    }
}

// The same rule for a single track; null is accepted because the caller's cast may yield it.
void AppendTrack(CTypedPtrList<CPtrList, CTrack*>& selection, CTrack* pTrack)
{
    if (pTrack && !selection.Find(pTrack))
        selection.AddTail(pTrack);
}

} // namespace

// Replaces the whole selection, so lists that are all null leave it empty. The result reports
// whether the steps ran through, not whether anything was selected.
BOOL CMapView::SelectObjects(const CMapObjectLists& objects, CString& strError, CShape* pShape)
{
    bool bOk = true;
    const bool bSelected = RunFormattingExceptions(
        bOk, strError, __FILE__, __LINE__,
        [&] {
            ClearSelection();
            m_bHighlightSelection = 1;
            AppendMissing(m_listSelWaypoints, objects.pWaypoints);
            AppendMissing(m_listSelRoutes, objects.pRoutes);
            AppendMissing(m_listSelTracks, objects.pTracks);
            AppendMissing(m_listSelShapes, objects.pShapes);
            AppendMissing(m_listSelNotes, objects.pNotes);
            AppendMissing(m_listSelPhotos, objects.pPhotos);
            AppendMissing(m_listSelGeocaches, objects.pGeocaches);
            // Only the first trackpoint is looked at: its track is selected as a whole, unless the
            // owner is not a CTrack.
            if (objects.pTrackpoints && !objects.pTrackpoints->IsEmpty())
                if (CTrackpoint* pFirst = objects.pTrackpoints->GetHead())
                    AppendTrack(m_listSelTracks, dynamic_cast<CTrack*>(pFirst->GetTrack()));
            // The list of shapepoints serves only as a sign that some were given; the shape to
            // select comes in pShape.
            if (objects.pShapepoints && pShape && !m_listSelShapes.Find(pShape))
                m_listSelShapes.AddTail(pShape);
            UpdateSelectionStatus();
        },
        InternalErrors::Rethrow);
    return bSelected ? TRUE : FALSE;
}

// Writes the map's name and the last status message as UTF-8. A map type without a name is written
// as its number.
void CMapView::WriteReport(FILE* pFile)
{
    if (!pFile)
        return;
    CString strMap;
    if (m_nMapType == MAP_TYPE_WHITE)
        strMap.LoadString(2440);
    else if (CImageTile::IsValidMapType(m_nTileMapType))
        strMap = CImageTile::GetMapTypeName(m_nTileMapType);
    else
        strMap.Format(_T("%d"), m_nMapType);
    std::fprintf(pFile, "\r\nMap Type: %s", AfxStringToUtf8(strMap).c_str());
    std::fprintf(pFile, "\r\nMap Status: %s", AfxStringToUtf8(m_strStatusMessage).c_str());
    std::fputs("\r\n", pFile);
}
