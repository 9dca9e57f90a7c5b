// Zoom steps, zoom to a box, and zoom to the document's data.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "document/UndoState.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "mapview/MapViewLinePoints.h"
#include "objects/Shape.h"
#include "objects/Shapepoint.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {
// Changes the scale and centre of the map view: by zoom steps, to a given box, or to the box
// around the document's data. Boxes travel as south, west, north and east in degrees, and east may
// exceed 180 when the box crosses the 180th meridian. The data commands take bounds from the
// document, let LongitudeCover look for a narrower run across that meridian, and then pass the box
// to FitBox, or to ShowDataWithoutArea when it has no area. A larger scale value shows more
// ground. The last command places a new waypoint at a line's marker, the cursor or the last
// waypoint.
constexpr int kZoomToDataCommand = 5596;
constexpr int kNewWaypointCommand = 4672;
constexpr int kNewWaypointErrorCommand = 4994;

// The point at the marker of the one selected line that has a marker.
template <class LIST>
bool MarkerPoint(LIST& list, double& dLat, double& dLon, double& dElevation, double& dTime)
{
    // The outputs are written only when true is returned, so the caller can try one list after
    // another on the same variables.
    if (list.GetCount() != 1)
        return false;
    CGeoLineObject* pLine = list.GetHead();
    const double dDistance = pLine ? pLine->GetMarkerDistance() : -1.0;
    // A distance of -1 or less means that the line has no marker. A null list head is given the
    // same value and ends here too.
    if (dDistance <= -1.0)
        return false;
    pLine->GetInterpolatedPoint(dDistance, &dLat, &dLon, &dElevation, &dTime, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    return true;
}

// The longitudes a set of objects covers, as arcs of the circle.
class LongitudeCover
{
public:
    // A point is an arc of zero width, and a null list adds nothing. The entries themselves must
    // not be null, because each one is dereferenced.
    template <class TPoint>
    void AddPoints(const CTypedPtrList<CPtrList, TPoint*>* pList)
    {
        for (POSITION pos = pList ? pList->GetHeadPosition() : nullptr; pos;) {
            const double dLon = pList->GetNext(pos)->GetLongitude();
            m_arcs.emplace_back(dLon, dLon);
        }
    }
    // Each segment of the line is one arc: its steps go the short way round, as they are drawn.
    void AddLine(const CLinePoints& line)
    {
        const int nCount = line.Count();
        bool bOpen = false;
        int nSegment = 0;
        double dLast = 0, dAt = 0, dMin = 0, dMax = 0;
        for (int i = 0; i < nCount; ++i) {
            LinePoint point;
            if (!line.Get(i, point))
                continue;
            // A new segment closes the arc of the one before it and starts afresh, so the jump
            // between two segments never counts as covered longitude.
            if (!bOpen || point.nSegment != nSegment) {
                if (bOpen)
                    AddArc(dMin, dMax);
                bOpen = true;
                nSegment = point.nSegment;
                dLast = dAt = dMin = dMax = point.dLon;
                continue;
            }
            // dLast holds the longitude as stored, dAt the running one without the jump at 180.
            // From 170 to -170 the raw step is -340, which becomes +20, so dAt goes to 190 and the
            // arc is 170 to 190.
            double d = point.dLon - dLast;
            if (d > 180)
                d -= 360;
            else if (d < -180)
                d += 360;
            dLast = point.dLon;
            dAt += d;
            dMin = std::min(dMin, dAt);
            dMax = std::max(dMax, dAt);
        }
        // No change of segment follows the last one, so its arc is closed here. A line without
        // usable points adds none.
        if (bOpen)
            AddArc(dMin, dMax);
    }
    // The complement of the widest gap between the arcs. On a tie the box that does not cross
    // the 180th meridian is kept.
    bool Least(double& dWest, double& dEast) const
    {
        // False leaves both outputs untouched. It is returned when there is nothing to cover, or
        // when one line already runs round the whole circle and leaves no gap.
        if (m_bWhole || m_arcs.empty())
            return false;
        std::vector<std::pair<double, double>> arcs;
        arcs.reserve(m_arcs.size() + 1);
        for (const auto& [dFrom, dTo] : m_arcs) {
            // Brings the start of the arc into -180 up to but not including 180. The end is then
            // rebuilt from the width, so the arc keeps its length and may end beyond 180.
            double w = dFrom;
            while (w >= 180)
                w -= 360;
            while (w < -180)
                w += 360;
            const double e = w + (dTo - dFrom);
            // An arc over the meridian is cut in two so that sorting works on a plain number line:
            // 170 to 190 becomes 170 to 180 and -180 to -170.
            if (e > 180) {
                arcs.emplace_back(w, 180.0);
                arcs.emplace_back(-180.0, e - 360);
            } else {
                arcs.emplace_back(w, e);
            }
        }
        std::sort(arcs.begin(), arcs.end());
        std::vector<std::pair<double, double>> merged;
        // Sorted by start, an arc can only overlap the last merged one. Touching arcs are joined
        // as well, and the maximum is needed because an arc may lie wholly inside the one before
        // it.
        for (const auto& arc : arcs) {
            if (!merged.empty() && arc.first <= merged.back().second)
                merged.back().second = std::max(merged.back().second, arc.second);
            else
                merged.push_back(arc);
        }
        // The first candidate is the gap across the 180th meridian, which gives the plain box from
        // the lowest to the highest longitude. The strict comparison below lets this one win a
        // tie.
        double dGap = merged.front().first + 360 - merged.back().second;
        dWest = merged.front().first;
        dEast = merged.back().second;
        for (size_t i = 0; i + 1 < merged.size(); ++i) {
            // For points at -170 and 170 the gap across the meridian is 20 and the inner one 340.
            // The inner gap wins, so the box runs from 170 to -170 + 360 = 190, which is 20
            // degrees wide.
            const double g = merged[i + 1].first - merged[i].second;
            if (g > dGap) {
                dGap = g;
                dWest = merged[i + 1].first;
                dEast = merged[i].second + 360;
            }
        }
        if (dWest >= 180) {
            dWest -= 360;
            dEast -= 360;
        }
        return true;
    }

private:
    // A line that winds through 360 degrees or more covers every longitude, so it sets a flag
    // instead of an arc, and Least then gives no box.
    void AddArc(double dFrom, double dTo)
    {
        if (dTo - dFrom >= 360)
            m_bWhole = true;
        else
            m_arcs.emplace_back(dFrom, dTo);
    }
    std::vector<std::pair<double, double>> m_arcs;
    bool m_bWhole = false;
};

// Hands out the document's own list pointers, not copies, so the result is valid only as long as
// those lists are. A null document gives an empty set.
CMapObjectLists DocumentObjects(CTerraDoc* pDoc)
{
    CMapObjectLists objects;
    if (pDoc) {
        objects.pWaypoints = pDoc->m_pWaypointList;
        objects.pRoutes = pDoc->m_pRouteList;
        objects.pTracks = pDoc->m_pTrackList;
        objects.pShapes = pDoc->m_pShapeList;
        objects.pNotes = pDoc->m_pNoteList;
        objects.pPhotos = pDoc->m_pPhotoList;
        objects.pGeocaches = pDoc->m_pGeocacheList;
    }
    return objects;
}

// The objects the document's open command added, as its bounds take them.
struct AddedObjects
{
    // Copies the object pointers, not the objects, out of the undo state. Without a document or
    // undo state the lists stay empty.
    explicit AddedObjects(CTerraDoc* pDoc)
    {
        if (const CUndoState* pState = pDoc ? pDoc->GetUndoState() : nullptr) {
            Copy(pState->m_listAddedWaypoints, waypoints);
            Copy(pState->m_listAddedRoutes, routes);
            Copy(pState->m_listAddedTracks, tracks);
            Copy(pState->m_listAddedShapes, shapes);
            Copy(pState->m_listAddedNotes, notes);
            Copy(pState->m_listAddedPhotos, photos);
            Copy(pState->m_listAddedGeocaches, geocaches);
        }
        // These are pointers to this struct's own members, so the struct must outlive every use of
        // lists. The order of the entries must match the fields of CMapObjectLists.
        lists = {&waypoints, &routes, &tracks, &shapes, &notes, &photos, &geocaches, nullptr, nullptr};
    }
    template <class T>
    static void Copy(const CTypedPtrList<CPtrList, T*>& from, CTypedPtrList<CPtrList, T*>& to)
    {
        // Null entries are dropped, since the code that reads longitudes from these lists
        // dereferences what it finds.
        for (POSITION pos = from.GetHeadPosition(); pos;)
            if (T* pObject = from.GetNext(pos))
                to.AddTail(pObject);
    }
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    CTypedPtrList<CPtrList, CRoute*> routes;
    CTypedPtrList<CPtrList, CTrack*> tracks;
    CTypedPtrList<CPtrList, CShape*> shapes;
    CTypedPtrList<CPtrList, CNote*> notes;
    CTypedPtrList<CPtrList, CPhoto*> photos;
    CTypedPtrList<CPtrList, CGeocache*> geocaches;
    CMapObjectLists lists;
};
} // namespace

// Doubles the scale. On an online map the scale is first snapped to the tiles, and the doubling
// follows only if the snap was not a step in itself: from 1000, a snap to 1040 goes on to 2080,
// while a snap to 1200 is left as it is.
void CMapView::ZoomOut()
{
    const double s0 = GetScale();
    if (IsOnlineMapType(m_nMapType)) {
        SnapScaleToTilesOSM();
        const double s1 = GetScale();
        // A snap that already zoomed out by 5 % is the whole step.
        if (s1 < 1.05 * s0)
            SetScale(2.0 * s1);
    } else {
        SetScale(2.0 * s0);
    }
    IncrementUsageCounter(_T("Zoom"));
}

// The mirror of ZoomOut: halves the scale, after a snap to the tiles on an online map.
void CMapView::ZoomIn()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Zooming In and Out of the Map"), _T("cmd-zoom.asp"));
    const double s0 = GetScale();
    if (IsOnlineMapType(m_nMapType)) {
        SnapScaleToTilesOSM();
        const double s1 = GetScale();
        // A snap that already zoomed in by 5 % or more is the whole step. From 1000, a snap to 980
        // goes on to 490, while one to 940 stays.
        if (s1 > 0.95 * s0)
            SetScale(s1 / 2.0);
    } else {
        SetScale(s0 / 2.0);
    }
    IncrementUsageCounter(_T("Zoom"));
}

// The command handler around ZoomIn: it takes the focus, which needs an existing window, and asks
// for the redraw that ZoomIn itself does not request.
void CMapView::OnZoomIn()
{
    if (GetSafeHwnd())
        SetFocus();
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    ZoomIn();
    InvalidateMap();
}

void CMapView::OnZoomOut()
{
    if (GetSafeHwnd())
        SetFocus();
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    ZoomOut();
    InvalidateMap();
}

void CMapView::OnUpdateEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

// Centres the box first, then measures the window at the present scale and corrects the scale by
// the ratio of the two. The caller passes south and west as the smaller values; east may exceed
// 180. bScaleSet tells whether a new scale was taken, and stays false when only the centre moved.
BOOL CMapView::FitBox(double dSouth, double dWest, double dNorth, double dEast, bool& bScaleSet, CString& strError)
{
    bScaleSet = false;
    if (dSouth != dNorth && dWest != dEast) {
        const double dCenterLat = (dSouth + dNorth) / 2;
        double dCenterLon = (dWest + dEast) / 2;
        // SetCenter is given a longitude of at most 180: a box from 170 to 200 has its middle at
        // 185, which becomes -175.
        if (dCenterLon > 180)
            dCenterLon -= 360;
        if (!SetCenter(dCenterLat, dCenterLon, strError, kSourceFile, __LINE__))
            return FALSE;
        double dLat0 = 0.0, dLon0 = 0.0;
        if (!ScreenToLatLon(0, 0, dLat0, dLon0, strError))
            return FALSE;
        // The window's left edge may lie across the 180th meridian from its centre.
        double dHalfLon = dCenterLon - dLon0;
        // With the centre at -175 and the left edge at 175 the difference is -350, which becomes
        // the true half width of 10.
        if (dHalfLon > 180)
            dHalfLon -= 360;
        else if (dHalfLon < -180)
            dHalfLon += 360;
        const double rLat = std::fabs((dNorth - dSouth) / (dCenterLat - dLat0));
        const double rLon = std::fabs((dEast - dWest) / dHalfLon);
        // The larger ratio belongs to the tighter side, so the whole box fits. The ratios compare
        // the full box with half the window, so 1.75 leaves the box 87.5 % of it: 10 degrees
        // against a half window of 20 gives 0.5, and the new window is about 11.4 degrees.
        const double r = rLon > rLat ? rLon : rLat;
        bScaleSet = SetScale(GetScale() * r / 1.75);
        return TRUE;
    }
    // A box without height or width gives no usable ratio. The view moves to its south-west
    // corner, which for a single point is the point itself, and keeps its scale.
    return SetCenter(dSouth, dWest > 180 ? dWest - 360 : dWest, strError, kSourceFile, __LINE__) ? TRUE : FALSE;
}

// The corners may come in any order. They are sorted as plain numbers, so 170 and -170 give a box
// 340 degrees wide through longitude 0; ZoomToData is the one that looks for a way across the
// 180th meridian.
BOOL CMapView::ZoomTo(double dLat1, double dLon1, double dLat2, double dLon2, bool& bScaleSet, CString& strError,
                      CString& strHelpPage)
{
    if (!ValidateLatLon(dLat1, dLon1, strError, kSourceFile, __LINE__) ||
        !ValidateLatLon(dLat2, dLon2, strError, kSourceFile, __LINE__))
        return FALSE;
    BOOL bResult = TRUE;
    // The step reached so far, which goes into the exception report to show where the work
    // stopped.
    int nStep = 2;
    try {
        if (!m_pProjection)
            ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
        nStep = 5;
        bResult = FitBox(std::min(dLat1, dLat2), std::min(dLon1, dLon2), std::max(dLat1, dLat2), std::max(dLon1, dLon2),
                         bScaleSet, strError);
        nStep = 7;
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "ZoomTo", e);
        e->Delete();
    }
    (void)strHelpPage;
    return bResult;
}

// Works like ZoomTo, but uses the objects inside the box to choose its longitudes. A null pObjects
// stands for all objects of the document.
BOOL CMapView::ZoomToData(const CMapObjectLists* pObjects, double dLat1, double dLon1, double dLat2, double dLon2,
                          bool& bScaleSet, CString& strError, CString& strHelpPage)
{
    if (!ValidateLatLon(dLat1, dLon1, strError, kSourceFile, __LINE__) ||
        !ValidateLatLon(dLat2, dLon2, strError, kSourceFile, __LINE__))
        return FALSE;
    BOOL bResult = TRUE;
    int nStep = 2;
    try {
        if (!m_pProjection)
            ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
        nStep = 3;
        const double dSouth = std::min(dLat1, dLat2), dNorth = std::max(dLat1, dLat2);
        double dWest = std::min(dLon1, dLon2), dEast = std::max(dLon1, dLon2);
        // Must come before FitBox, and may leave dEast above 180. The latitudes are not affected.
        TakeShorterRunAcross180(pObjects, dWest, dEast);
        nStep = 5;
        bResult = FitBox(dSouth, dWest, dNorth, dEast, bScaleSet, strError);
        nStep = 6;
        // The same test as in FitBox: labels are looked after only when the box has an area and
        // the scale was fitted to it.
        if (dSouth != dNorth && dWest != dEast)
            KeepPointLabelsInside(dSouth, dWest, dNorth, dEast);
        nStep = 7;
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "ZoomTo", e);
        e->Delete();
    }
    (void)strHelpPage;
    return bResult;
}

// Meant for bounds with no height or no width, that is a point or a line along a meridian or
// parallel. It centres them and zooms out only if the line is too long for the window. With
// bKeepInView the view is left alone when the data already shows.
BOOL CMapView::ShowDataWithoutArea(const CMapObjectLists* pObjects, double dSouth, double dWest, double dNorth,
                                   double dEast, bool bKeepInView, CString& strError)
{
    if (!ValidateLatLon(dSouth, dWest, strError, kSourceFile, __LINE__) ||
        !ValidateLatLon(dNorth, dEast, strError, kSourceFile, __LINE__))
        return FALSE;
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    TakeShorterRunAcross180(pObjects, dWest, dEast);
    // Brings longitudes from a box across the meridian back into range: 190 becomes -170, and 180
    // itself becomes -180.
    const auto wrapped = [](double dLon) { return dLon >= 180 ? dLon - 360 : dLon; };
    const double dCenterLat = (dSouth + dNorth) / 2;
    const double dCenterLon = wrapped((dWest + dEast) / 2);
    if (bKeepInView) {
        const double W = 2.0 * m_nScreenCenterX, H = 2.0 * m_nScreenCenterY;
        bool bInView = true;
        // Both ends and the middle are tested. A point that cannot be converted to the screen
        // counts as out of view, and its error text is dropped because that is no failure of the
        // command.
        const std::pair<double, double> probes[] = {
            {dSouth, wrapped(dWest)}, {dCenterLat, dCenterLon}, {dNorth, wrapped(dEast)}};
        for (const auto& [dLat, dLon] : probes) {
            double x = 0, y = 0;
            CString strIgnored;
            if (!LatLonToScreen(dLat, dLon, x, y, strIgnored) || x < 0 || x > W || y < 0 || y > H)
                bInView = false;
        }
        if (bInView)
            return TRUE;
    }
    if (!SetCenter(dCenterLat, dCenterLon, strError, kSourceFile, __LINE__))
        return FALSE;
    const double W = 2.0 * m_nScreenCenterX, H = 2.0 * m_nScreenCenterY;
    double dShare = 0; // of the window that the line takes
    if (dSouth != dNorth && H > 0) {
        // A meridian's half-way latitude need not lie half-way down the window (Mercator):
        // the line is centred on the screen, where a change of scale keeps it centred.
        double xs = 0, ys = 0, xn = 0, yn = 0;
        // Measured after the first SetCenter, because screen positions depend on the centre. The
        // second SetCenter then moves to the latitude half-way between the two ends on the screen.
        if (!LatLonToScreen(dSouth, dCenterLon, xs, ys, strError) ||
            !LatLonToScreen(dNorth, dCenterLon, xn, yn, strError))
            return FALSE;
        double dLat = 0, dLon = 0;
        if (!ScreenToLatLon(m_nScreenCenterX, (ys + yn) / 2, dLat, dLon, strError) ||
            !SetCenter(dLat, dCenterLon, strError, kSourceFile, __LINE__))
            return FALSE;
        dShare = std::fabs(ys - yn) / H;
    } else if (dWest != dEast && W > 0) {
        double dLat0 = 0.0, dLon0 = 0.0;
        if (!ScreenToLatLon(0, 0, dLat0, dLon0, strError))
            return FALSE;
        // The half width must be taken the short way round: a centre at 179 and a left edge at
        // -179 differ by 358, which stands for 2.
        double dHalfLon = std::fabs(dCenterLon - dLon0);
        if (dHalfLon > 180)
            dHalfLon = 360 - dHalfLon;
        if (dHalfLon > 0)
            dShare = (dEast - dWest) / (2 * dHalfLon);
    }
    // Zoomed out only, to the share a fitted box takes: a shorter line keeps the scale shown.
    constexpr double kFittedShare = 1.75 / 2;
    // A line of 20 degrees in a window of 16 has a share of 1.25. The scale grows by 1.25 / 0.875,
    // about 1.43, and the line then takes 87.5 % of the window.
    if (dShare > kFittedShare)
        SetScale(GetScale() * dShare / kFittedShare);
    InvalidateMap();
    return TRUE;
}

// Data on both sides of the 180th meridian may lie closer together across it.
void CMapView::TakeShorterRunAcross180(const CMapObjectLists* pObjects, double& dWest, double& dEast)
{
    // A box of 180 degrees or less leaves at least as much outside it, so no run across the
    // meridian can be shorter, and the objects need not be read.
    if (dEast - dWest <= 180)
        return;
    CMapObjectLists all;
    if (!pObjects) {
        all = DocumentObjects(GetTerraDoc());
        pObjects = &all;
    }
    double dArcWest = 0, dArcEast = 0;
    // The box is replaced only by a strictly narrower one. For points at 170 and -170 the width
    // drops from 340 to 20, with dWest 170 and dEast 190.
    if (GetDataLongitudes(*pObjects, dArcWest, dArcEast) && dArcEast - dArcWest < dEast - dWest) {
        dWest = dArcWest;
        dEast = dArcEast;
    }
}

// Gathers single points as they are and lines segment by segment, because a line also covers the
// longitudes between its points. Returns false, with the outputs unchanged, when there is no data
// or a line goes round the whole circle.
bool CMapView::GetDataLongitudes(const CMapObjectLists& objects, double& dWest, double& dEast)
{
    LongitudeCover cover;
    cover.AddPoints(objects.pWaypoints);
    cover.AddPoints(objects.pNotes);
    cover.AddPoints(objects.pPhotos);
    cover.AddPoints(objects.pGeocaches);
    cover.AddPoints(objects.pTrackpoints);
    cover.AddPoints(objects.pShapepoints);
    for (POSITION pos = objects.pRoutes ? objects.pRoutes->GetHeadPosition() : nullptr; pos;)
        cover.AddLine(CLinePoints(objects.pRoutes->GetNext(pos), nullptr, nullptr));
    for (POSITION pos = objects.pTracks ? objects.pTracks->GetHeadPosition() : nullptr; pos;)
        cover.AddLine(CLinePoints(nullptr, objects.pTracks->GetNext(pos), nullptr));
    for (POSITION pos = objects.pShapes ? objects.pShapes->GetHeadPosition() : nullptr; pos;)
        cover.AddLine(CLinePoints(nullptr, nullptr, objects.pShapes->GetNext(pos)));
    return cover.Least(dWest, dEast);
}

bool CMapView::ZoomToBoundsOSM(double dSouth, double dWest, double dNorth, double dEast, bool& bScaleSet,
                               CString& strError, CString& strHelpPage)
{
    // Bounds in the wrong order are refused here, not swapped as in ZoomTo.
    if (dSouth > dNorth || dWest > dEast) {
        bScaleSet = false;
        return false;
    }
    // Bounds without area only move the centre. bScaleSet is set to true although the scale is
    // kept, unlike in FitBox, so this case does not look like a zoom level that could not be set.
    if (dSouth == dNorth || dWest == dEast) {
        bScaleSet = true;
        InvalidateMap();
        return SetCenter(dSouth, dWest, strError, kSourceFile, __LINE__);
    }
    const bool bResult = ZoomTo(dSouth, dWest, dNorth, dEast, bScaleSet, strError, strHelpPage) != FALSE;
    if (!bScaleSet) {
        m_bZoomLevelUnavailable = 1;
        ++m_nOnlineNoticeCount;
    }
    InvalidateMap();
    return bResult;
}

// Failures of the bounds, of the zoom and from exceptions all end in the single report at the
// bottom, under the same command number.
void CMapView::ZoomToAllData()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    BOOL bResult = TRUE;
    CString strError, strHelpPage;
    try {
        // The bounds start inverted, the empty state of a running minimum and maximum, so the
        // first position can replace all four.
        double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
        BOOL bAny = FALSE, bExtent = FALSE;
        bResult = pDoc->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError);
        if (bExtent) {
            bool bScaleSet = false;
            // ZoomToData stands first so that it runs even if GetBounds failed but still found an
            // extent. The data is shown, and the earlier failure is kept for the report.
            bResult =
                ZoomToData(nullptr, dMinLat, dMinLon, dMaxLat, dMaxLon, bScaleSet, strError, strHelpPage) && bResult;
        } else if (bAny && bResult) {
            bResult = ShowDataWithoutArea(nullptr, dMinLat, dMinLon, dMaxLat, dMaxLon, true, strError);
        }
    } catch (CException* e) {
        bool bOk = false;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        bResult = FALSE;
    }
    if (!bResult)
        pDoc->ReportCommandError(kZoomToDataCommand, strError, strHelpPage);
}

// Like ZoomToAllData, but for the bounds of the last command, and a failure to get them stops the
// zoom altogether.
void CMapView::ZoomToAddedData()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    BOOL bResult = TRUE;
    CString strError, strHelpPage;
    try {
        double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
        BOOL bAny = FALSE, bExtent = FALSE;
        bResult = pDoc->GetLastCommandBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError);
        if (bResult) {
            if (bExtent) {
                bool bScaleSet = false;
                // Must stay alive during the call below, which reads the lists through pointers
                // into this object.
                const AddedObjects added(pDoc);
                bResult =
                    ZoomToData(&added.lists, dMinLat, dMinLon, dMaxLat, dMaxLon, bScaleSet, strError, strHelpPage);
            } else if (bAny) {
                // Without an extent the view only moves to the minimum corner of the bounds and
                // the scale stays.
                bResult = SetCenter(dMinLat, dMinLon, strError, kSourceFile, __LINE__) ? TRUE : FALSE;
            }
        }
    } catch (CException* e) {
        bool bOk = false;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        bResult = FALSE;
    }
    if (!bResult)
        pDoc->ReportCommandError(kZoomToDataCommand, strError, strHelpPage);
}

// Takes the position from the first source that has one: the marker of a single selected track,
// that of a single selected shape, the cursor inside the window, or the last waypoint in the
// preferences.
void CMapView::DoNewWaypointAtCursor()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    CString strError;
    try {
        // A negative key state means that the key is down.
        const bool bShift = GetKeyState(VK_SHIFT) < 0;
        double dLat = 0.0, dLon = 0.0, dElevation = 1e25, dTime = 1e25;
        bool bMarker = MarkerPoint(m_listSelTracks, dLat, dLon, dElevation, dTime) ||
                       MarkerPoint(m_listSelShapes, dLat, dLon, dElevation, dTime);
        if (!bMarker) {
            POINT pt = {-1, -1};
            bool bInside = false;
            if (GetSafeHwnd() && GetCursorPos(&pt)) {
                ScreenToClient(&pt);
                // The centre is half the window size, so twice the centre is the first pixel
                // outside it.
                bInside = pt.x >= 0 && pt.y >= 0 && pt.x < 2 * m_nScreenCenterX && pt.y < 2 * m_nScreenCenterY;
            }
            if (bInside) {
                double x = 0.0, y = 0.0;
                // The cursor is turned back from a rotated map first, since ScreenToLatLon is
                // given unrotated coordinates.
                UnrotateScreenPoint(pt.x, pt.y, x, y);
                // A cursor over no position makes no waypoint and says nothing.
                if (!ScreenToLatLon(x, y, dLat, dLon, strError))
                    return;
            } else if (g_pApp) {
                g_pApp->GetPreferences().GetLastWaypoint(dLat, dLon, dElevation);
            }
        }
        CString strName;
        // Only a marker can supply a time here, so at the other positions the name stays empty.
        if (!IsNoValue(dTime))
            FormatDateTime(strName, dTime, true);
        // With Shift or a marker the waypoint is made directly at the position. The selection is
        // cleared first, so that the new waypoint ends up as the only one selected; the marker's
        // values were already copied out above.
        if (bShift || bMarker) {
            ClearSelection();
            if (CWaypoint* pWaypoint = pDoc->WaypointNewAtLocation(__LINE__, dLat, dLon, dElevation, dTime, strName,
                                                                   true, kNewWaypointCommand))
                SelectWaypoint(pWaypoint, false);
        } else {
            pDoc->DoWaypointNew(dLat, dLon, dElevation);
        }
        InvalidateMap();
    } catch (CException* e) {
        bool bOk = false;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        pDoc->ReportCommandError(kNewWaypointErrorCommand, strError, CString());
    }
}
