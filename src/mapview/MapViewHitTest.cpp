// What lies under a point or inside a rectangle of the map, as the last paint drew it: the
// point tests on the on-screen lists, the line and fill tests of routes, tracks and shapes,
// and the click and rectangle selections built on them.
#include "mapview/MapView.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "geocaches/Geocache.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "mapview/MapSelectionMerge.h"
#include "mapview/MapTools.h"
#include "objects/Leg.h"
#include "objects/Note.h"
#include "objects/Route.h"
#include "objects/Segment.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/TrackpointBase.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/QuorvelMDIChildWnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Finds the object under a point and the objects inside a rectangle, and turns what is found into
// selections. SelectClick tries point objects, then lines, then fills, and RectSelect goes through
// its kinds in turn; the first success ends either chain. Point tests use the on-screen lists,
// through a grid when a list is long, and the grids and route leg boxes follow
// m_nOnscreenGeneration. Line tests first reject by latitude and longitude, then test in pixels,
// then project the point onto the segment for the distance along the line. Rectangle tests of
// point objects go over the document's filtered arrays instead.
constexpr double kNothingNear = 9999999999.9;

// A point on the edge of the box is outside, and so is one whose position is not a number, since
// each comparison with it is false.
bool StrictlyInside(const CGeoPointObject* pPoint, double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    const double dLat = pPoint->GetLatitude(), dLon = pPoint->GetLongitude();
    return dMinLat < dLat && dLat < dMaxLat && dMinLon < dLon && dLon < dMaxLon;
}

// The grid over a long on-screen list, made anew when the list was collected again since.
template <class T>
const CPointHitIndex* GridOf(const CTypedPtrList<CPtrList, T*>& list, CPointHitIndex& index, unsigned nGeneration)
{
    // Null tells the callers to walk the list themselves, so a short list never pays for building
    // a grid.
    if (list.GetCount() < CPointHitIndex::kIndexFrom)
        return nullptr;
    if (!index.IsCurrent(list.GetCount(), nGeneration))
        index.Build(list, nGeneration);
    return &index;
}

// Only objects whose symbol the last paint drew can be found. On the list walk the earliest entry
// wins where symbols overlap, and accept runs last, after the flag and the box have passed.
template <class T, class Accept>
T* FirstSymbolInside(const CTypedPtrList<CPtrList, T*>& list, const CPointHitIndex* pGrid, double dMinLat,
                     double dMinLon, double dMaxLat, double dMaxLon, Accept accept)
{
    if (pGrid)
        return pGrid->FirstSymbolInside<T>(dMinLat, dMinLon, dMaxLat, dMaxLon, accept);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        T* pObject = list.GetNext(pos);
        if ((pObject->IsDrawn() & kDrawnSymbol) && StrictlyInside(pObject, dMinLat, dMinLon, dMaxLat, dMaxLon) &&
            accept(pObject))
            return pObject;
    }
    return nullptr;
}

template <class T>
T* FirstSymbolInside(const CTypedPtrList<CPtrList, T*>& list, const CPointHitIndex* pGrid, double dMinLat,
                     double dMinLon, double dMaxLat, double dMaxLon)
{
    return FirstSymbolInside(list, pGrid, dMinLat, dMinLon, dMaxLat, dMaxLon, [](T*) { return true; });
}

bool LabelContains(CGeoPointObject* pObject, int x, int y)
{
    // The corners are read only when the label was drawn; otherwise they need not belong to the
    // current picture.
    if (!(pObject->IsDrawn() & kDrawnLabel))
        return false;
    const Gdiplus::Point* pCorners = pObject->GetLabelCorners();
    POINT corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = POINT{pCorners[i].X, pCorners[i].Y};
    CRgn region;
    // A polygon and not a rectangle, so the four corners may lie at an angle. If the region cannot
    // be made the answer is a miss, and CRgn frees the handle on return.
    return region.CreatePolygonRgn(corners, 4, ALTERNATE) && region.PtInRegion(x, y);
}

// Takes window pixels, as the label corners do, where the symbol tests take a latitude/longitude
// box.
template <class T>
T* FirstLabelAt(const CTypedPtrList<CPtrList, T*>& list, const CPointHitIndex* pGrid, int x, int y)
{
    if (pGrid)
        return pGrid->FirstLabelled<T>([x, y](T* pObject) { return LabelContains(pObject, x, y); });
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        T* pObject = list.GetNext(pos);
        if (LabelContains(pObject, x, y))
            return pObject;
    }
    return nullptr;
}

// The screen test of one segment whose ends are already window points.
bool NearScreenSegment(double x1, double y1, double x2, double y2, int x, int y, int t)
{
    CRect rect(static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2));
    // PtInRect finds nothing in a rectangle whose right lies left of its left, as a segment drawn
    // leftward or upward would give.
    rect.NormalizeRect();
    // The formulas below describe an endless line; this rectangle keeps the hit near the segment
    // itself. Growing it by t also gives a level or upright segment an area to be hit in.
    rect.InflateRect(t, t);
    if (!rect.PtInRect(CPoint(x, y)))
        return false;
    if (x1 != x2) {
        // Vertical distance to the line. For (0, 0) to (100, 50), the point (40, 22) and t = 5,
        // yLine is 20, which lies between 17 and 27.
        const double yLine = y1 + (y2 - y1) * (x - x1) / (x2 - x1);
        if (yLine > y - t && yLine < y + t)
            return true;
    }
    if (y1 != y2) {
        // Horizontal distance, needed for steep lines. For (0, 0) to (10, 200), the point (8, 100)
        // and t = 5, yLine is 160 and misses, but xLine is 5 and lies between 3 and 13.
        const double xLine = x1 + (x2 - x1) * (y - y1) / (y2 - y1);
        if (xLine > x - t && xLine < x + t)
            return true;
    }
    // Both ends on the same spot: neither formula above can run, so the point is compared with
    // that spot.
    if (x1 == x2 && y1 == y2)
        return x1 > x - t && x1 < x + t && y1 > y - t && y1 < y + t;
    return false;
}

// A latitude/longitude box outside which both ends of a segment cannot give a screen hit:
// the window point's square grown by two pixels beyond the tolerance covers the truncation
// of the ends. Every map type here keeps latitude and longitude monotonic along the window's
// axes, so a segment whose ends lie on one outer side of the box misses its rectangle test.
struct SegmentFilter
{
    bool bValid = false;
    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
    // Both ends must lie beyond the same side; ends beyond different sides may still have the box
    // between them. An invalid filter rejects nothing and leaves the decision to the full test.
    bool Rejects(double dLat1, double dLon1, double dLat2, double dLon2) const
    {
        return bValid && ((dLat1 < dMinLat && dLat2 < dMinLat) || (dLat1 > dMaxLat && dLat2 > dMaxLat) ||
                          (dLon1 < dMinLon && dLon2 < dMinLon) || (dLon1 > dMaxLon && dLon2 > dMaxLon));
    }
};

SegmentFilter FilterAround(CMapView& view, int x, int y, int t)
{
    SegmentFilter filter;
    CString strError;
    // A box reaching past the 180th meridian is marked invalid, since points on its far side carry
    // longitudes of the other sign and would be rejected although they are near.
    filter.bValid =
        view.GetHitBox(x, y, t + 2, filter.dMinLat, filter.dMinLon, filter.dMaxLat, filter.dMaxLon, strError) &&
        filter.dMinLon >= -180.0 && filter.dMaxLon <= 180.0;
    return filter;
}

// The boxes of each run of legs: the positions of both ends of every leg in the run.
void MakeLegRunBoxes(CRoute* pRoute, CLegRunBoxes& runs)
{
    const int nLegs = pRoute->GetLegCount();
    // RouteHitTest compares this with the route's leg count and has the boxes made again when they
    // differ.
    runs.nLegs = nLegs;
    runs.boxes.clear();
    for (int i = 0; i < nLegs; ++i) {
        // Each run starts with an inside-out box that the first position sets. A run without any
        // waypoint keeps it; Rejects then answers false, and the legs are looked at one by one.
        if (i % CLegRunBoxes::kRun == 0)
            runs.boxes.push_back({HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL});
        CLegRunBoxes::Box& box = runs.boxes.back();
        CLeg* pLeg = pRoute->GetLeg(i);
        // The next leg's waypoint is this leg's far end, so the last leg of a run also stretches
        // the box to the first waypoint of the next run.
        for (CLeg* pEnd : {pLeg, pLeg->GetNextLeg()}) {
            CWaypoint* pWaypoint = pEnd ? pEnd->GetWaypoint() : nullptr;
            if (!pWaypoint)
                continue;
            const double dLat = pWaypoint->GetLatitude(), dLon = pWaypoint->GetLongitude();
            // A position that is not a number can be near nothing: the run then is never
            // passed over.
            if (std::isnan(dLat) || std::isnan(dLon)) {
                // Later positions cannot shrink it again, because min and max keep the infinities.
                box = {-HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL};
                continue;
            }
            box.dMinLat = std::min(box.dMinLat, dLat);
            box.dMinLon = std::min(box.dMinLon, dLon);
            box.dMaxLat = std::max(box.dMaxLat, dLat);
            box.dMaxLon = std::max(box.dMaxLon, dLon);
        }
    }
}

} // namespace

// The pixel test of one leg, given the positions of its ends. An end that cannot be placed on the
// screen makes it a miss.
bool CMapView::HitTestSegment(double dLat1, double dLon1, double dLat2, double dLon2, int x, int y)
{
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    CString strError;
    if (!LatLonToScreen(dLat1, dLon1, x1, y1, strError) || !LatLonToScreen(dLat2, dLon2, x2, y2, strError))
        return false;
    // As the leg is drawn: the short way round, across the 180th meridian where that is shorter.
    const double dPeriod = GetScreenPeriod();
    // Only the far end is moved. With a period of 1000, ends at 990 and 10 differ by -980, so x2
    // becomes 1010 and the leg is 20 pixels long instead of 980. A period of 0 or less means no
    // wrapping.
    if (dPeriod > 0 && x2 - x1 > dPeriod / 2)
        x2 -= dPeriod;
    else if (dPeriod > 0 && x2 - x1 < -dPeriod / 2)
        x2 += dPeriod;
    return NearScreenSegment(x1, y1, x2, y2, x, y, m_nLegHitTolerance);
}

// The latitude/longitude box around a square of pixels: at (100, 100) with a tolerance of 5 the
// corners lie at 95 and 105. The extremes are taken over all four corners, because on a turned or
// projected map they need not fall on two opposite ones. After a false return the outputs are not
// a usable box.
bool CMapView::GetHitBox(double x, double y, int nTolerance, double& dMinLat, double& dMinLon, double& dMaxLat,
                         double& dMaxLon, CString& strError)
{
    const double corners[4][2] = {{x - nTolerance, y - nTolerance},
                                  {x - nTolerance, y + nTolerance},
                                  {x + nTolerance, y - nTolerance},
                                  {x + nTolerance, y + nTolerance}};
    dMinLat = dMinLon = HUGE_VAL;
    dMaxLat = dMaxLon = -HUGE_VAL;
    for (const auto& c : corners) {
        double dLat = 0, dLon = 0;
        // A corner beyond the map's reach (past the poles of the plain map) has no position:
        // the box is then no box, and nothing is hit.
        if (!ScreenToLatLon(c[0], c[1], dLat, dLon, strError))
            return false;
        dMinLat = std::min(dMinLat, dLat);
        dMaxLat = std::max(dMaxLat, dLat);
        dMinLon = std::min(dMinLon, dLon);
        dMaxLon = std::max(dMaxLon, dLon);
    }
    return true;
}

// ---- Point objects -------------------------------------------------------------------------

CWaypoint* CMapView::WaypointHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon,
                                           bool bRouteEndsOnly)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return FirstSymbolInside(m_listOnscreenWaypoints,
                             GridOf(m_listOnscreenWaypoints, m_waypointIndex, m_nOnscreenGeneration), dMinLat, dMinLon,
                             dMaxLat, dMaxLon, [pDoc, bRouteEndsOnly](CWaypoint* pWaypoint) {
                                 // With bRouteEndsOnly set, a waypoint counts only when some route
                                 // ends at it, and without a document none does. A refused
                                 // waypoint does not end the search, so another one in the box can
                                 // still be found.
                                 return !bRouteEndsOnly || (pDoc && pDoc->RouteGetEndingAtWaypoint(pWaypoint));
                             });
}

CNote* CMapView::NoteHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    return FirstSymbolInside(m_listOnscreenNotes, GridOf(m_listOnscreenNotes, m_noteIndex, m_nOnscreenGeneration),
                             dMinLat, dMinLon, dMaxLat, dMaxLon);
}

CPhoto* CMapView::PhotoHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    return FirstSymbolInside(m_listOnscreenPhotos, GridOf(m_listOnscreenPhotos, m_photoIndex, m_nOnscreenGeneration),
                             dMinLat, dMinLon, dMaxLat, dMaxLon);
}

CGeocache* CMapView::GeocacheHitTestSymbol(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    return FirstSymbolInside(m_listOnscreenGeocaches,
                             GridOf(m_listOnscreenGeocaches, m_geocacheIndex, m_nOnscreenGeneration), dMinLat, dMinLon,
                             dMaxLat, dMaxLon);
}

CWaypoint* CMapView::WaypointHitTestLabel(int x, int y)
{
    return FirstLabelAt(m_listOnscreenWaypoints,
                        GridOf(m_listOnscreenWaypoints, m_waypointIndex, m_nOnscreenGeneration), x, y);
}

CNote* CMapView::NoteHitTestLabel(int x, int y)
{
    return FirstLabelAt(m_listOnscreenNotes, GridOf(m_listOnscreenNotes, m_noteIndex, m_nOnscreenGeneration), x, y);
}

CPhoto* CMapView::PhotoHitTestLabel(int x, int y)
{
    return FirstLabelAt(m_listOnscreenPhotos, GridOf(m_listOnscreenPhotos, m_photoIndex, m_nOnscreenGeneration), x, y);
}

CGeocache* CMapView::GeocacheHitTestLabel(int x, int y)
{
    return FirstLabelAt(m_listOnscreenGeocaches,
                        GridOf(m_listOnscreenGeocaches, m_geocacheIndex, m_nOnscreenGeneration), x, y);
}

// ---- Lines and fills -----------------------------------------------------------------------

bool CMapView::RouteHitTest(CRoute* pRoute, int x, int y, double& dAlong)
{
    // Stands in until a first leg is accepted, and stays in dAlong on a miss, so callers should go
    // by the return value.
    dAlong = kNothingNear;
    double dBest = kNothingNear;
    bool bFound = false;
    double dLat = 0, dLon = 0;
    bool bConverted = false;
    const int nLegs = pRoute->GetLegCount();
    // The hover runs this on every move: runs of legs whose ends all lie beyond one side of
    // the point's box hold no near leg, as the leg test itself would find one by one.
    const CLegRunBoxes* pRuns = nullptr;
    SegmentFilter filter;
    // Shorter routes skip the boxes and test every leg directly.
    if (nLegs >= CLegRunBoxes::kRun) {
        // The boxes are copies of positions kept by route pointer. They are all dropped when the
        // generation changes, since an old entry could describe a route that has moved or is gone.
        if (m_nLegBoxesGeneration != m_nOnscreenGeneration) {
            m_routeLegBoxes.clear();
            m_nLegBoxesGeneration = m_nOnscreenGeneration;
        }
        CLegRunBoxes& runs = m_routeLegBoxes[pRoute];
        if (runs.nLegs != nLegs)
            MakeLegRunBoxes(pRoute, runs);
        pRuns = &runs;
        filter = FilterAround(*this, x, y, m_nLegHitTolerance);
    }
    for (int i = 0; i < nLegs; ++i) {
        if (pRuns && i % CLegRunBoxes::kRun == 0) {
            const CLegRunBoxes::Box& box = pRuns->boxes[static_cast<size_t>(i / CLegRunBoxes::kRun)];
            // The corners of the run's box are passed as if they were the two ends of a segment,
            // so the answer is true only when the whole box lies beyond one side.
            if (filter.Rejects(box.dMinLat, box.dMinLon, box.dMaxLat, box.dMaxLon)) {
                // A rejected run holds no near leg, and the search ends at the first leg that is
                // not near after a hit.
                if (bFound)
                    return true;
                // Stops on the run's last leg; the loop's own ++i then lands on the first leg of
                // the next run, where the test for a run's start applies again.
                i += CLegRunBoxes::kRun - 1;
                continue;
            }
        }
        CLeg* pLeg = pRoute->GetLeg(i);
        CLeg* pNext = pLeg->GetNextLeg();
        // The last leg has no next one and so no line to test.
        if (!pNext)
            continue;
        CWaypoint* pA = pLeg->GetWaypoint();
        CWaypoint* pB = pNext->GetWaypoint();
        if (!pA || !pB)
            continue;
        if (HitTestSegment(pA->GetLatitude(), pA->GetLongitude(), pB->GetLatitude(), pB->GetLongitude(), x, y)) {
            // The point is converted once, at the first near leg. Most calls find none and never
            // need its position.
            if (!bConverted) {
                CString strError;
                // A point without a position is near no leg.
                if (!ScreenToLatLon(x, y, dLat, dLon, strError))
                    return false;
                bConverted = true;
            }
            double dLegAlong = 0, dDistance = 0;
            // Around a bend both neighbouring legs can pass the pixel test, and the nearer one
            // decides: with distances of 12 and then 8, dAlong comes from the second. The
            // cumulative distances at both ends turn the place on the leg into a distance along
            // the route.
            if (ProjectPointOntoSegment(dLat, dLon, pA->GetLatitude(), pA->GetLongitude(),
                                        pLeg->GetDouble(COLUMN_LEG_CUMULATIVE_DISTANCE), i == 0, pB->GetLatitude(),
                                        pB->GetLongitude(), pNext->GetDouble(COLUMN_LEG_CUMULATIVE_DISTANCE),
                                        m_dHitToleranceAngle, &dLegAlong, &dDistance) &&
                dDistance < dBest) {
                bFound = true;
                dBest = dDistance;
                dAlong = dLegAlong;
            }
        } else if (bFound) {
            // The first leg that is not near after a hit ends the search. A route that passes the
            // point twice is therefore answered from its first pass.
            return true;
        }
    }
    return bFound;
}

// The track and shape counterpart of RouteHitTest. It walks the points of each block, keeps the
// nearest segment of the first near stretch, and gives its distance along the whole line in
// dAlong. False leaves dAlong at the placeholder.
bool CMapView::TrackShapeHitTest(CTrackShapeBase* pLine, int x, int y, double& dAlong)
{
    dAlong = kNothingNear;
    double dBest = kNothingNear;
    bool bFound = false;
    const int t = m_nLegHitTolerance;
    const SegmentFilter filter = FilterAround(*this, x, y, t);
    double dLat = 0, dLon = 0;
    bool bConverted = false;
    double dLength = -1.0;
    const int nBlocks = pLine->GetSegmentCount();
    for (int b = 0; b < nBlocks; ++b) {
        CSegment* pBlock = pLine->GetSegment(b);
        const int nCount = pBlock->GetCount();
        // A block with a single point has no segment.
        if (nCount < 2)
            continue;
        double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
        pBlock->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
        // A block whose box lies wholly beyond one side of the filter holds no near segment.
        if (filter.Rejects(dMinLat, dMinLon, dMaxLat, dMaxLon) &&
            (dMaxLat < filter.dMinLat || dMinLat > filter.dMaxLat || dMaxLon < filter.dMinLon ||
             dMinLon > filter.dMaxLon))
            continue;
        // Each end is converted once, not once for each of its two segments.
        bool bPrevScreen = false;
        double px = 0, py = 0;
        // Names the point whose screen place px and py hold. After a rejected segment it is not
        // the next segment's start, and that start is then converted afresh.
        CTrackpointBase* pPrevConverted = nullptr;
        for (int j = 0; j + 1 < nCount; ++j) {
            CTrackpointBase* pP = pBlock->GetPoint(__LINE__, j);
            CTrackpointBase* pQ = pP->GetNextPoint();
            if (!pQ) {
                // The loop bound promises a next point, so its absence is reported and the rest of
                // the block is given up.
                ReportAssertion(j, nCount, "src\\core\\MapView", __LINE__);
                break;
            }
            bool bNear = false;
            if (!filter.Rejects(pP->GetLatitude(), pP->GetLongitude(), pQ->GetLatitude(), pQ->GetLongitude())) {
                CString strError;
                if (pPrevConverted != pP)
                    bPrevScreen = LatLonToScreen(pP->GetLatitude(), pP->GetLongitude(), px, py, strError);
                double qx = 0, qy = 0;
                const bool bQScreen = LatLonToScreen(pQ->GetLatitude(), pQ->GetLongitude(), qx, qy, strError);
                bNear = bPrevScreen && bQScreen && NearScreenSegment(px, py, qx, qy, x, y, t);
                px = qx;
                py = qy;
                // A failed conversion is remembered with the point, so the next segment starting
                // there is a miss as well and does not use a stale px and py.
                bPrevScreen = bQScreen;
                pPrevConverted = pQ;
            }
            if (!bNear) {
                // As for routes: once something was hit, the first segment that is not near ends
                // the search.
                if (bFound)
                    return true;
                continue;
            }
            if (!bConverted) {
                CString strError;
                if (!ScreenToLatLon(x, y, dLat, dLon, strError))
                    return false;
                bConverted = true;
                // A stale length brings the points' distances up to date first.
                dLength = pLine->GetLength();
            }
            double dPointAlong = 0, dDistance = 0;
            if (!ProjectPointOntoSegment(dLat, dLon, pP->GetLatitude(), pP->GetLongitude(), pP->GetCumulativeDistance(),
                                         j == 0, pQ->GetLatitude(), pQ->GetLongitude(), pQ->GetCumulativeDistance(),
                                         m_dHitToleranceAngle, &dPointAlong, &dDistance))
                continue;
            // Rounding may carry the last segment's projection a little past the end.
            if (dPointAlong > dLength)
                dPointAlong = dLength;
            // Strictly nearer, so of two segments at the same distance the earlier one keeps its
            // place.
            if (dDistance < dBest) {
                bFound = true;
                dBest = dDistance;
                dAlong = dPointAlong;
            }
        }
        // A hit that runs to the end of its block ends the search here, and later blocks are not
        // compared with it.
        if (bFound)
            return true;
    }
    return false;
}

// Tests the polygon through the waypoints of all legs, as it lies on the screen. The cheap
// refusals come first: not filled, no position under the point, outside the bounds, fewer than
// three legs.
bool CMapView::RouteHitTestFill(CTerraDoc* pDoc, CRoute* pRoute, int x, int y)
{
    if (!pRoute->IsFilled(pDoc))
        return false;
    double dLat = 0, dLon = 0;
    CString strError;
    if (!ScreenToLatLon(x, y, dLat, dLon, strError))
        return false;
    double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    pRoute->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    // The second try serves bounds whose east side is stored past 180: a point at -175 is tried as
    // 185 and lies within 170 to 190.
    if (!IsPointInBounds(dLat, dLon, dMinLat, dMinLon, dMaxLat, dMaxLon) &&
        !IsPointInBounds(dLat, dLon + 360.0, dMinLat, dMinLon, dMaxLat, dMaxLon))
        return false;
    const int nLegs = pRoute->GetLegCount();
    if (nLegs < 3)
        return false;
    // The buffer comes from the view and is not freed here; its contents matter only until the
    // region is made.
    POINT* pPoints = GetScreenPointBuffer(static_cast<unsigned int>(nLegs));
    for (int i = 0; i < nLegs; ++i) {
        CWaypoint* pWaypoint = pRoute->GetLeg(i)->GetWaypoint();
        double sx = 0, sy = 0;
        // One waypoint missing or without a place on the screen makes the whole fill a miss, since
        // the polygon would have another form without it.
        if (!pWaypoint || !LatLonToScreen(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), sx, sy, strError))
            return false;
        pPoints[i] = POINT{static_cast<LONG>(sx), static_cast<LONG>(sy)};
    }
    CRgn region;
    return region.CreatePolygonRgn(pPoints, nLegs, ALTERNATE) && region.PtInRegion(x, y);
}

bool CMapView::TrackShapeHitTestFill(CTerraDoc* pDoc, CTrackShapeBase* pLine, int x, int y)
{
    if (!pLine->IsFilled(pDoc))
        return false;
    double dLat = 0, dLon = 0;
    CString strError;
    if (!ScreenToLatLon(x, y, dLat, dLon, strError))
        return false;
    double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
    pLine->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    if (!IsPointInBounds(dLat, dLon, dMinLat, dMinLon, dMaxLat, dMaxLon) &&
        !IsPointInBounds(dLat, dLon + 360.0, dMinLat, dMinLon, dMaxLat, dMaxLon))
        return false;
    // Alternate filling over every ring at once is a crossing count of the point's row
    // against every ring edge, the same answer as the platform's poly-polygon region, without
    // building a region of a million edges.
    const int nBlocks = pLine->GetSegmentCount();
    // Carried over all blocks and turned at each crossing. A point inside an outer ring and also
    // inside a ring within it is turned twice and ends outside, which is how a hole works.
    bool bInside = false;
    // The middle of the pixel. The corners below are cut to whole numbers, so the point's row
    // never runs exactly through one of them and no crossing is counted twice.
    const double px = x + 0.5, py = y + 0.5;
    for (int b = 0; b < nBlocks; ++b) {
        CSegment* pBlock = pLine->GetSegment(b);
        const int nCount = pBlock->GetCount();
        // Fewer than three points enclose nothing.
        if (nCount < 3)
            continue;
        const double* pX = nullptr;
        const double* pY = nullptr;
        // Without this ring the count would be wrong for the whole line, so the answer is a miss
        // and not a result from the remaining rings.
        if (!pBlock->GetCoordinates(m_pProjection, pX, pY))
            return false;
        Gdiplus::PointF* pScreen = GetPointFBuffer(static_cast<unsigned int>(nCount));
        if (!LatLonArraysToScreen(nCount, pX, pY, pScreen))
            return false;
        UnwrapLinePoints(pScreen, nCount, !IsOnlineMapType(m_nMapType));
        // k trails i and starts at the last point, so the closing edge is counted too: four points
        // give the edges 3-0, 0-1, 1-2 and 2-3.
        for (int i = 0, k = nCount - 1; i < nCount; k = i++) {
            const double xi = static_cast<int>(pScreen[i].X), yi = static_cast<int>(pScreen[i].Y);
            const double xk = static_cast<int>(pScreen[k].X), yk = static_cast<int>(pScreen[k].Y);
            // Counts the edges to the right of the point. The edge (10, 0) to (10, 20) spans the
            // row 8.5, and 5.5 lies left of 10, so it counts. The first half is false for level
            // edges, which keeps the division from meeting a zero.
            if ((yi > py) != (yk > py) && px < (xk - xi) * (py - yi) / (yk - yi) + xi)
                bInside = !bInside;
        }
    }
    return bInside;
}

// Goes over the document's filtered routes and not an on-screen list; the first route with a near
// leg wins, even if a later one is nearer.
CRoute* CMapView::RouteHitTestLines(int x, int y, double& dAlong)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return nullptr;
    const int nCount = pDoc->RouteGetFilteredCount();
    for (int i = 0; i < nCount; ++i) {
        CRoute* pRoute = pDoc->GetRouteInFilteredArray(i);
        if (pRoute && RouteHitTest(pRoute, x, y, dAlong))
            return pRoute;
    }
    return nullptr;
}

CRoute* CMapView::RouteHitTestFills(int x, int y)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return nullptr;
    const int nCount = pDoc->RouteGetFilteredCount();
    for (int i = 0; i < nCount; ++i) {
        CRoute* pRoute = pDoc->GetRouteInFilteredArray(i);
        if (pRoute && RouteHitTestFill(pDoc, pRoute, x, y))
            return pRoute;
    }
    return nullptr;
}

// Looks through both lists in the order given and returns the first near line. The entries are
// untyped pointers, so only lists of tracks or of shapes may be passed.
CTrackShapeBase* CMapView::TrackShapeHitTestLines(const CPtrList& first, const CPtrList& second, double x, double y,
                                                  double& dAlong)
{
    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
    CString strError;
    if (!GetHitBox(x, y, m_nLegHitTolerance, dMinLat, dMinLon, dMaxLat, dMaxLon, strError))
        return nullptr;
    for (const CPtrList* pList : {&first, &second}) {
        for (POSITION pos = pList->GetHeadPosition(); pos;) {
            auto* pLine = static_cast<CTrackShapeBase*>(pList->GetNext(pos));
            double dSouth = 0, dWest = 0, dNorth = 0, dEast = 0;
            pLine->GetBounds(dSouth, dWest, dNorth, dEast);
            // Compares whole boxes first, so the points of lines far from the click are not
            // walked.
            if (!BoundsIntersect(dSouth, dWest, dNorth, dEast, dMinLat, dMinLon, dMaxLat, dMaxLon))
                continue;
            if (TrackShapeHitTest(pLine, static_cast<int>(x), static_cast<int>(y), dAlong))
                return pLine;
        }
    }
    return nullptr;
}

// The first entry whose fill holds the point wins. The callers pass the lists of filled lines;
// TrackShapeHitTestFill asks IsFilled again for each entry.
CTrackShapeBase* CMapView::TrackShapeHitTestFills(const CPtrList& list, int x, int y)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return nullptr;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        auto* pLine = static_cast<CTrackShapeBase*>(list.GetNext(pos));
        if (TrackShapeHitTestFill(pDoc, pLine, x, y))
            return pLine;
    }
    return nullptr;
}

// ---- Click selections ----------------------------------------------------------------------

template <class T, class Symbol, class Label>
T* CMapView::ClickHitPoint(Symbol symbol, Label label)
{
    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
    CString strError;
    // Point objects use m_nHitTolerance, while lines use m_nLegHitTolerance. The click position
    // must already be stored in m_dClickX and m_dClickY.
    if (!GetHitBox(m_dClickX, m_dClickY, m_nHitTolerance, dMinLat, dMinLon, dMaxLat, dMaxLon, strError))
        return nullptr;
    // All symbols of a kind come before its labels, so a symbol wins over another object's label
    // lying across it.
    if (T* pObject = symbol(dMinLat, dMinLon, dMaxLat, dMaxLon))
        return pObject;
    return label(static_cast<int>(m_dClickX), static_cast<int>(m_dClickY));
}

void CMapView::ShowGeocacheInFrame(CGeocache* pGeocache)
{
    if (!GetSafeHwnd())
        return;
    // A parent frame of another class gives null, and nothing is shown. The geocache commands, a
    // click and a rectangle around a single geocache all come through here.
    if (auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame()))
        pFrame->ShowGeocache(pGeocache, 0);
}

bool CMapView::ClickSelectGeocache()
{
    CGeocache* pGeocache = ClickHitPoint<CGeocache>(
        [this](double a, double b, double c, double d) { return GeocacheHitTestSymbol(a, b, c, d); },
        [this](int x, int y) { return GeocacheHitTestLabel(x, y); });
    if (!pGeocache)
        return false;
    SelectGeocache(pGeocache, true);
    ShowGeocacheInFrame(pGeocache);
    return true;
}

bool CMapView::ClickSelectWaypoint()
{
    CWaypoint* pWaypoint = ClickHitPoint<CWaypoint>(
        [this](double a, double b, double c, double d) { return WaypointHitTestSymbol(a, b, c, d, false); },
        [this](int x, int y) { return WaypointHitTestLabel(x, y); });
    if (!pWaypoint)
        return false;
    SelectWaypoint(pWaypoint, true);
    return true;
}

bool CMapView::ClickSelectNote()
{
    CNote* pNote =
        ClickHitPoint<CNote>([this](double a, double b, double c, double d) { return NoteHitTestSymbol(a, b, c, d); },
                             [this](int x, int y) { return NoteHitTestLabel(x, y); });
    if (!pNote)
        return false;
    SelectNote(pNote, true);
    return true;
}

bool CMapView::ClickSelectPhoto()
{
    CPhoto* pPhoto =
        ClickHitPoint<CPhoto>([this](double a, double b, double c, double d) { return PhotoHitTestSymbol(a, b, c, d); },
                              [this](int x, int y) { return PhotoHitTestLabel(x, y); });
    if (!pPhoto)
        return false;
    SelectPhoto(pPhoto, true);
    return true;
}

bool CMapView::ClickSelectRouteLine()
{
    // The distance along the line is required by the test but not used for a selection.
    double dAlong = -1.0;
    CRoute* pRoute = RouteHitTestLines(static_cast<int>(m_dClickX), static_cast<int>(m_dClickY), dAlong);
    if (!pRoute)
        return false;
    SelectRoute(pRoute, true);
    return true;
}

bool CMapView::ClickSelectTrackLine()
{
    double dAlong = -1.0;
    // The cast down holds because both lists contain tracks; with a shape list it would be wrong.
    auto* pTrack = static_cast<CTrack*>(
        TrackShapeHitTestLines(m_listOnscreenLineTracks, m_listOnscreenFilledTracks, m_dClickX, m_dClickY, dAlong));
    if (!pTrack)
        return false;
    SelectTrack(pTrack, true);
    return true;
}

bool CMapView::ClickSelectShapeLine()
{
    double dAlong = -1.0;
    auto* pShape = static_cast<CShape*>(
        TrackShapeHitTestLines(m_listOnscreenLineShapes, m_listOnscreenFilledShapes, m_dClickX, m_dClickY, dAlong));
    if (!pShape)
        return false;
    SelectShape(pShape, true);
    return true;
}

bool CMapView::ClickSelectRouteFill()
{
    CRoute* pRoute = RouteHitTestFills(static_cast<int>(m_dClickX), static_cast<int>(m_dClickY));
    if (!pRoute)
        return false;
    SelectRoute(pRoute, true);
    return true;
}

bool CMapView::ClickSelectTrackFill()
{
    auto* pTrack = static_cast<CTrack*>(
        TrackShapeHitTestFills(m_listOnscreenFilledTracks, static_cast<int>(m_dClickX), static_cast<int>(m_dClickY)));
    if (!pTrack)
        return false;
    SelectTrack(pTrack, true);
    return true;
}

bool CMapView::ClickSelectShapeFill()
{
    auto* pShape = static_cast<CShape*>(
        TrackShapeHitTestFills(m_listOnscreenFilledShapes, static_cast<int>(m_dClickX), static_cast<int>(m_dClickY)));
    if (!pShape)
        return false;
    SelectShape(pShape, true);
    return true;
}

// Handles a click with the select tool: at most one object is taken. A hit repaints the map. A
// miss is only counted here, and the false return leaves any further step to the caller.
bool CMapView::SelectClick()
{
    bool bHit = false;
    // Tried before any object, so a grabbed print area wins over whatever lies beneath it.
    if (GrabPrintArea()) {
        OnSelectTool(kToolMoveSelected);
        bHit = true;
    } else {
        // The order decides among things that lie over each other: a waypoint on a route inside a
        // filled shape gives the waypoint, a click beside it on the line gives the route, and
        // elsewhere inside the shape gives the fill.
        bHit = ClickSelectGeocache() || ClickSelectWaypoint() || ClickSelectNote() || ClickSelectPhoto() ||
               ClickSelectRouteLine() || ClickSelectTrackLine() || ClickSelectShapeLine() || ClickSelectRouteFill() ||
               ClickSelectTrackFill() || ClickSelectShapeFill();
    }
    if (bHit) {
        InvalidateMap();
        IncrementUsageCounter(_T("Select"));
    } else {
        IncrementUsageCounter(_T("Select Miss"));
    }
    return bHit;
}

// ---- Rectangle selections ------------------------------------------------------------------

namespace {

// The shown objects of one kind strictly inside the box, merged into the kind's selection;
// false when there are none.
template <class T, class Get>
bool SelectInside(CTerraDoc* pDoc, int nCount, Get get, CTypedPtrList<CPtrList, T*>& selected, double dMinLat,
                  double dMinLon, double dMaxLat, double dMaxLon, T** ppOnly = nullptr)
{
    if (!pDoc)
        return false;
    // Collected first and merged in one step, so the selection stays as it was when nothing lies
    // inside.
    std::vector<T*> found;
    for (int i = 0; i < nCount; ++i) {
        T* pObject = get(i);
        if (pObject && StrictlyInside(pObject, dMinLat, dMinLon, dMaxLat, dMaxLon))
            found.push_back(pObject);
    }
    if (found.empty())
        return false;
    MergeIntoSelection(selected, found);
    // Set to the single object found, or to null when there are several. With none found it is not
    // written, so the caller has to start it at null.
    if (ppOnly)
        *ppOnly = found.size() == 1 ? found.front() : nullptr;
    return true;
}

} // namespace

bool CMapView::RectSelectGeocaches(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CGeocache* pOnly = nullptr;
    const bool bFound = SelectInside<CGeocache>(
        pDoc, pDoc ? pDoc->GeocacheGetFilteredCount() : 0,
        [pDoc](int i) { return pDoc->GeocacheGetInFilteredArray(i); }, m_listSelGeocaches, dMinLat, dMinLon, dMaxLat,
        dMaxLon, &pOnly);
    // The frame shows one geocache at a time, so a rectangle around several leaves it as it is.
    if (pOnly)
        ShowGeocacheInFrame(pOnly);
    return bFound;
}

bool CMapView::RectSelectWaypoints(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return SelectInside<CWaypoint>(
        pDoc, pDoc ? pDoc->WaypointGetFilteredCount() : 0,
        [pDoc](int i) { return pDoc->WaypointGetInFilteredArray(i); }, m_listSelWaypoints, dMinLat, dMinLon, dMaxLat,
        dMaxLon);
}

bool CMapView::RectSelectNotes(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return SelectInside<CNote>(
        pDoc, pDoc ? pDoc->NoteGetFilteredCount() : 0, [pDoc](int i) { return pDoc->NoteGetInFilteredArray(i); },
        m_listSelNotes, dMinLat, dMinLon, dMaxLat, dMaxLon);
}

bool CMapView::RectSelectPhotos(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return SelectInside<CPhoto>(
        pDoc, pDoc ? pDoc->PhotoGetFilteredCount() : 0, [pDoc](int i) { return pDoc->PhotoGetInFilteredArray(i); },
        m_listSelPhotos, dMinLat, dMinLon, dMaxLat, dMaxLon);
}

namespace {

// The lines of the two lists whose box lies strictly inside the rectangle.
template <class T>
std::vector<T*> LinesInside(const CTypedPtrList<CPtrList, T*>& first, const CTypedPtrList<CPtrList, T*>& second,
                            double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    std::vector<T*> found;
    for (const auto* pList : {&first, &second}) {
        for (POSITION pos = pList->GetHeadPosition(); pos;) {
            T* pLine = pList->GetNext(pos);
            double dSouth = 0, dWest = 0, dNorth = 0, dEast = 0;
            pLine->GetBounds(dSouth, dWest, dNorth, dEast);
            // The whole box of the line has to fit; a line that only crosses the rectangle is not
            // taken.
            if (IsBoundsInside(dSouth, dWest, dNorth, dEast, dMinLat, dMinLon, dMaxLat, dMaxLon))
                found.push_back(pLine);
        }
    }
    return found;
}

// A rubber band around only the line that alone was selected at the press takes its whole
// length as the selected range.
template <class T>
void SelectWholeWhenOnlyThePressedOne(const std::vector<T*>& found, T* pPrevious)
{
    if (!pPrevious || found.empty())
        return;
    // One other line is enough to stop: with A pressed, a rectangle around A and B selects both
    // and leaves A's range alone.
    for (T* pLine : found)
        if (pLine != pPrevious)
            return;
    pPrevious->SetSelectionStartAndEnd(__LINE__, 0.0, pPrevious->GetLength(), true);
}

} // namespace

bool CMapView::RectSelectTracks(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    const std::vector<CTrack*> found =
        LinesInside(m_listOnscreenLineTracks, m_listOnscreenFilledTracks, dMinLat, dMinLon, dMaxLat, dMaxLon);
    // The lines were gathered beforehand, so no on-screen list is being walked while SelectTrack
    // changes the selection.
    for (CTrack* pTrack : found)
        SelectTrack(pTrack, false);
    // Comes after the selecting, so the range is set on a track that is already selected.
    SelectWholeWhenOnlyThePressedOne(found, m_pHitTrack);
    return !found.empty();
}

bool CMapView::RectSelectShapes(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    const std::vector<CShape*> found =
        LinesInside(m_listOnscreenLineShapes, m_listOnscreenFilledShapes, dMinLat, dMinLon, dMaxLat, dMaxLon);
    for (CShape* pShape : found)
        SelectShape(pShape, false);
    SelectWholeWhenOnlyThePressedOne(found, m_pHitShape);
    return !found.empty();
}

// Only the first kind with something inside is selected: a rectangle holding one waypoint and
// three tracks takes the waypoint alone. Routes are not among the kinds tried.
bool CMapView::RectSelect(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon)
{
    return RectSelectGeocaches(dMinLat, dMinLon, dMaxLat, dMaxLon) ||
           RectSelectWaypoints(dMinLat, dMinLon, dMaxLat, dMaxLon) ||
           RectSelectNotes(dMinLat, dMinLon, dMaxLat, dMaxLon) ||
           RectSelectPhotos(dMinLat, dMinLon, dMaxLat, dMaxLon) ||
           RectSelectTracks(dMinLat, dMinLon, dMaxLat, dMaxLon) || RectSelectShapes(dMinLat, dMinLon, dMaxLat, dMaxLon);
}
