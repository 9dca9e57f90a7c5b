// The map's own selection: one list per kind of borrowed pointers, the merges that add many
// objects at once, and the summary the message pane shows.
#include "mapview/MapView.h"

#include "mapview/MapSelectionMerge.h"

#include "foundation/MathConstants.h"
#include "geocaches/Geocache.h"
#include "geodesy/ValueTexts.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"

namespace {

// Returns true only when the object was added. If it was already in the list the result is false,
// whether bToggle removed it or it stayed, so an object is never entered twice here.
template <class T>
bool SelectOne(CTypedPtrList<CPtrList, T*>& list, T* pObject, bool bToggle)
{
    if (POSITION pos = list.Find(pObject)) {
        if (bToggle)
            list.RemoveAt(pos);
        return false;
    }
    list.AddTail(pObject);
    return true;
}

// Only a count of 1 takes the singular; both names come from the string resources.
CString KindName(int nCount, UINT nSingular, UINT nPlural)
{
    CString strName;
    strName.LoadString(nCount == 1 ? nSingular : nPlural);
    return strName;
}

// Distance and area of the selected lines of one kind; a kind of 100 or more adds nothing.
template <class T>
void AddLineTotals(CTypedPtrList<CPtrList, T*>& list, double& dDistance, double& dArea)
{
    // The limit bounds the work of a status update: 99 lines are summed, 100 are left out entirely
    // rather than in part.
    const INT_PTR nCount = list.GetCount();
    if (nCount <= 0 || nCount >= 100)
        return;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        T* pLine = list.GetNext(pos);
        // A line without a known length is skipped, since adding the no-value marker would spoil
        // the sum.
        const double dLength = pLine->GetDouble(COLUMN_ROUTE_DISTANCE);
        if (!IsNoValue(dLength))
            dDistance += dLength;
        // Only closed lines enclose an area; an open one counts towards the distance alone.
        if (pLine->IsClosed()) {
            const double dLineArea = pLine->GetDouble(COLUMN_AREA);
            if (!IsNoValue(dLineArea))
                dArea += dLineArea;
        }
    }
}

} // namespace

// This and the six methods below apply SelectOne to the list of their kind. They do not refresh
// the status text, so a caller that wants it current calls UpdateSelectionStatus afterwards.
bool CMapView::SelectWaypoint(CWaypoint* pWaypoint, bool bToggle)
{
    return SelectOne(m_listSelWaypoints, pWaypoint, bToggle);
}
bool CMapView::SelectRoute(CRoute* pRoute, bool bToggle)
{
    return SelectOne(m_listSelRoutes, pRoute, bToggle);
}
bool CMapView::SelectTrack(CTrack* pTrack, bool bToggle)
{
    return SelectOne(m_listSelTracks, pTrack, bToggle);
}
bool CMapView::SelectShape(CShape* pShape, bool bToggle)
{
    return SelectOne(m_listSelShapes, pShape, bToggle);
}
bool CMapView::SelectNote(CNote* pNote, bool bToggle)
{
    return SelectOne(m_listSelNotes, pNote, bToggle);
}
bool CMapView::SelectPhoto(CPhoto* pPhoto, bool bToggle)
{
    return SelectOne(m_listSelPhotos, pPhoto, bToggle);
}
bool CMapView::SelectGeocache(CGeocache* pGeocache, bool bToggle)
{
    return SelectOne(m_listSelGeocaches, pGeocache, bToggle);
}

// The result is true whatever the merge did, here and in the three methods below, so it does not
// tell whether anything was added.
bool CMapView::AddWaypointsToSelection(const CTypedPtrList<CPtrList, CWaypoint*>& list)
{
    MergeIntoSelection(m_listSelWaypoints, list);
    return true;
}
bool CMapView::AddNotesToSelection(const CTypedPtrList<CPtrList, CNote*>& list)
{
    MergeIntoSelection(m_listSelNotes, list);
    return true;
}
bool CMapView::AddPhotosToSelection(const CTypedPtrList<CPtrList, CPhoto*>& list)
{
    MergeIntoSelection(m_listSelPhotos, list);
    return true;
}
bool CMapView::AddGeocachesToSelection(const CTypedPtrList<CPtrList, CGeocache*>& list)
{
    MergeIntoSelection(m_listSelGeocaches, list);
    return true;
}

// Builds the summary in two steps: first it gathers counts, totals and the values of single
// objects, then it appends those that apply. With nothing selected it hands over to
// UpdateStatusText instead.
void CMapView::UpdateSelectionStatus()
{
    CString strText;
    int nKinds = 0;
    // The start values mean "nothing to show": zero totals, the no-value marker for elevation and
    // depth, and -1 for the distance from the start.
    double dDistance = 0.0, dArea = 0.0, dElevation = kNoValue, dDepth = kNoValue, dFromStart = -1.0;
    struct Kind
    {
        INT_PTR nCount;
        UINT nSingular, nPlural;
    };
    const Kind kinds[] = {
        {m_listSelWaypoints.GetCount(), 2473, 2478}, {m_listSelRoutes.GetCount(), 2506, 2294},
        {m_listSelTracks.GetCount(), 2397, 2398},    {m_listSelShapes.GetCount(), 2343, 2344},
        {m_listSelNotes.GetCount(), 2192, 2193},     {m_listSelPhotos.GetCount(), 2200, 2085},
        {m_listSelGeocaches.GetCount(), 2703, 2714},
    };
    for (const Kind& kind : kinds) {
        if (kind.nCount <= 0)
            continue;
        ++nKinds;
        CString strKind;
        // The count is cast because %d expects an int, while GetCount returns a pointer-sized
        // integer on 64-bit Windows.
        strKind.Format(_T("%d %s "), static_cast<int>(kind.nCount),
                       KindName(static_cast<int>(kind.nCount), kind.nSingular, kind.nPlural).GetString());
        strText += strKind;
    }
    // Elevation and depth describe one point, so several waypoints contribute nothing.
    if (m_listSelWaypoints.GetCount() == 1) {
        CWaypoint* pWaypoint = m_listSelWaypoints.GetHead();
        dElevation = pWaypoint->GetDouble(COLUMN_ELEVATION);
        dDepth = pWaypoint->GetDouble(COLUMN_DEPTH);
    }
    AddLineTotals(m_listSelRoutes, dDistance, dArea);
    AddLineTotals(m_listSelTracks, dDistance, dArea);
    AddLineTotals(m_listSelShapes, dDistance, dArea);
    // Takes the values at a line's marker. A negative marker distance means there is no marker; if
    // the interpolation fails, the distance is still shown but elevation and depth keep their
    // earlier values.
    auto markerPoint = [&](CGeoLineObject* pLine, bool bDepth) {
        dFromStart = pLine->GetMarkerDistance();
        if (dFromStart < 0.0)
            return;
        double dLat = 0.0, dLon = 0.0, dPointElevation = kNoValue, dPointDepth = kNoValue;
        if (pLine->GetInterpolatedPoint(dFromStart, &dLat, &dLon, &dPointElevation, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, bDepth ? &dPointDepth : nullptr) < 0)
            return;
        dElevation = dPointElevation;
        if (bDepth)
            dDepth = dPointDepth;
    };
    // Tracks deliver elevation and depth, shapes elevation only. If one of each is selected the
    // shape overwrites the track's values, but the test for a single kind below then keeps them
    // out of the text.
    if (m_listSelTracks.GetCount() == 1)
        markerPoint(m_listSelTracks.GetHead(), true);
    if (m_listSelShapes.GetCount() == 1)
        markerPoint(m_listSelShapes.GetHead(), false);
    if (strText.IsEmpty()) {
        UpdateStatusText();
        return;
    }
    CString strSelected;
    strSelected.LoadString(2317);
    strText += strSelected;
    CString strValue;
    if (dDistance > 0.0) {
        FormatDistance(strValue, dDistance, true);
        strText += _T(" Total Distance: ") + strValue;
    }
    if (dArea > 0.0) {
        FormatArea(strValue, dArea, true);
        strText += _T(" Total Area: ") + strValue;
    }
    // Values of a single point would be ambiguous beside other kinds. One waypoint and three
    // tracks make two kinds: the total distance appears, the waypoint's elevation does not.
    if (nKinds == 1) {
        // Lets a marker at the very start through as distance 0, while the initial -1 is left out.
        if (dFromStart > -1.0) {
            FormatDistance(strValue, dFromStart, true);
            strText += _T(" Distance from Start: ") + strValue;
        }
        if (!IsNoValue(dElevation)) {
            FormatElevation(strValue, dElevation, true);
            strText += _T(" Elevation: ") + strValue;
        }
        if (!IsNoValue(dDepth)) {
            FormatDepth(strValue, dDepth, true);
            strText += _T(" Depth: ") + strValue;
        }
    }
    // The text is stored before it is shown; WriteReport also prints this member.
    m_strStatusMessage = strText;
    ShowStatusText(true);
}
