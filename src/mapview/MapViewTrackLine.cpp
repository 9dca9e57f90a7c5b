// One track or shape on the map: visible segments only, projected through their cached
// coordinates, thinned to what can be seen, cut into runs where the segments lie apart,
// with the selected stretch highlighted, filled when closed, and its direction marker.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "objects/Segment.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "styles/RouteStyle.h"

#include <algorithm>
#include <memory>
#include <new>

namespace {
// Squared screen distance (pixels squared) a point must lie from the last one kept: about
// one point per 2.2 pixels of path, all a line of any width can show.
constexpr float kThinningDistanceSquared = 5.0f;
// The screen points of a segment made at once, and thinned before the next are made.
constexpr int kScreenBlock = 16384;

// One end of the selected stretch: the global index of the point before it, whether it
// falls on that point, and its screen position.
struct SelectionEnd
{
    // Stays false when the object has no selection at this end or when the position could not be
    // found or projected. One unset end is enough to drop the whole highlight.
    bool bSet = false;
    int nIndex = -1;
    bool bExact = false;
    Gdiplus::PointF pt;
};
} // namespace

// Compares a segment's box with the view's own box. A view that spans the 180th meridian has two
// longitude ranges under the same latitudes, so a box that misses the first range still gets a
// second chance.
bool CMapView::IsLineBoxVisible(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon) const
{
    if (BoundsIntersect(dMinLat, dMinLon, dMaxLat, dMaxLon, m_dBoundsSouth, m_dBoundsWest, m_dBoundsNorth,
                        m_dBoundsEast))
        return true;
    return m_bCrossesDateLine && BoundsIntersect(dMinLat, dMinLon, dMaxLat, dMaxLon, m_dBoundsSouth, m_dBoundsWest2,
                                                 m_dBoundsNorth, m_dBoundsEast2);
}

// Takes a track or a shape, and the track wins if both are given. With bFill it collects polygons
// and fills them, otherwise it strokes runs through DrawLineRun. Points pass from the segment's
// cached coordinates to screen points, then through the walk lambda, which thins them into one
// output buffer shared by all the segments.
void CMapView::DrawTrackInternal(bool bFill, bool bRotated, Gdiplus::Graphics* pGraphics, CTrack* pTrack,
                                 CShape* pShape, CTerraDoc* pDoc, const Gdiplus::RectF*, double dScaleDenominator,
                                 double, double, bool bTagged, int, int, bool, double, double, double,
                                 CRouteStyle* pStyle, int, Gdiplus::ARGB, uint16_t nShadowDepth, bool, bool, int nMode,
                                 uint32_t nColor)
{
    std::unique_ptr<Gdiplus::GraphicsPath> pFillPath;
    try {
        CTrackShapeBase* pObject = pTrack ? static_cast<CTrackShapeBase*>(pTrack) : pShape;
        if (!pObject)
            return;
        if (!pStyle)
            ReportPointerAssertion(pStyle, this, kSourceFile, __LINE__);
        // A fill needs both a pattern and some opacity. Without them the fill pass ends here,
        // before any geometry is read.
        const bool bFillStyle = pStyle->GetFillPattern() != 0 && pStyle->GetFillOpacity() != 0;
        if (bFill && !bFillStyle)
            return;

        const int nSegments = pObject->GetSegmentCount();
        const int nPoints = pObject->GetPointCount();
        double dLength = 0.0;
        if (pTrack) {
            dLength = pTrack->GetDouble(COLUMN_ROUTE_DISTANCE);
        } else {
            // A shape's full length is worked out only when the style has a pattern. For a plain
            // line the distance between the corners of its bounds stands in, which spares a walk
            // over all the points.
            dLength = pShape->GetCachedLength();
            if (IsNoValue(dLength)) {
                if (pStyle->GetPattern() != 0) {
                    dLength = pShape->GetLength();
                } else {
                    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
                    pShape->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
                    dLength = GetDistance(dMinLat, dMinLon, dMaxLat, dMaxLon);
                }
            }
        }

        // A selection distance of -1 means that end is not set. Each end becomes a global point
        // index plus an interpolated screen position, which may lie between two points.
        SelectionEnd selStart, selEnd;
        const double dSelection[2] = {pObject->GetSelectionStart(), pObject->GetSelectionEnd()};
        SelectionEnd* pEnds[2] = {&selStart, &selEnd};
        for (int e = 0; e < 2; ++e) {
            if (dSelection[e] == -1.0)
                continue;
            double dLat = 0, dLon = 0, x = 0, y = 0;
            bool bExact = false;
            const int nIndex = pObject->GetInterpolatedPoint(dSelection[e], &dLat, &dLon, nullptr, nullptr, &bExact,
                                                             nullptr, nullptr, nullptr, nullptr);
            CString strError;
            if (nIndex < 0 || !LatLonToScreen(dLat, dLon, x, y, strError))
                continue;
            *pEnds[e] = {true, nIndex, bExact, Gdiplus::PointF(static_cast<float>(x), static_cast<float>(y))};
        }
        // Half a selection cannot be drawn, so both ends must have been found and projected.
        const bool bSelection = selStart.bSet && selEnd.bSet;
        const bool bClosedFilled = pObject->IsClosed() && pStyle->GetFillPattern() != 0;
        const bool bLineMode = !bFill;

        // Each selection end can add a point the object does not have, hence the two extra places:
        // 100 points may become 102. The buffer is fetched once, before the loop, because a later
        // and larger request would free it while pOut still points into it.
        Gdiplus::PointF* pOut = GetPointFBuffer(static_cast<unsigned int>(nPoints) + 2);
        int nOut = 0, nRunStart = 0;
        Gdiplus::PointF ptLast(-100.0f, -100.0f);
        // The segment of the last walked point that was kept or that opened its segment. While it
        // is -1 there is no earlier run to finish.
        int nLastSegment = -1;
        // Both are positions in pOut, not point indices of the object, and they belong to the run
        // now being gathered.
        int nSelOutFirst = -1, nSelOutLast = -1;
        bool bAnyVisible = false;

        int nOffset = 0;
        // nOffset is the global index of the segment's first point. It is advanced in the loop
        // header so that the continue statements below still count the skipped segments. After a
        // first segment of 10 points, global index 12 is local index 2 of the second.
        for (int j = 0; j < nSegments; nOffset += pObject->GetSegment(j)->GetCount(), ++j) {
            CSegment* pSegment = pObject->GetSegment(j);
            const int n = pSegment->GetCount();
            double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
            pSegment->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
            if (n == 0 || !IsLineBoxVisible(dMinLat, dMinLon, dMaxLat, dMaxLon))
                continue;
            bAnyVisible = true;
            const double* pX = nullptr;
            const double* pY = nullptr;
            if (!pSegment->GetCoordinates(m_pProjection, pX, pY) || !pX || !pY)
                continue;
            // The selection's ends within this segment, as indices of the walked points.
            int nLocalStart = selStart.nIndex - nOffset, nLocalEnd = selEnd.nIndex - nOffset;
            // The selection touches this segment if it starts before the segment's end and ends at
            // or after its first point. With 5 points, local ends 2 and 9 overlap it, while 6 and
            // 9 do not.
            const bool bSelectionHere = bSelection && nLocalStart < n && nLocalEnd >= 0;
            // No walked index equals -1, so a segment outside the selection passes through the
            // walk without marking anything.
            int nWalkSelFirst = -1, nWalkSelLast = -1;
            bool bFirstClipped = false;
            const int nSegmentOutStart = nOut;
            // Decides whether a screen point is kept, closes the run when a new segment lies
            // apart, and records where the highlight falls. Distance is measured from the last
            // kept point, not from the previous one, so slow drift still adds up: an offset of (2,
            // 1) gives 5 and is dropped, (2, 2) gives 8 and is kept.
            const auto walk = [&](const Gdiplus::PointF& pt, int k) {
                const float dx = pt.X - ptLast.X, dy = pt.Y - ptLast.Y;
                // The first point is always kept: one that happened to lie next to the
                // starting mark would take the line's first leg with it.
                bool bKeep = nOut == 0 || dx * dx + dy * dy > kThinningDistanceSquared;
                const bool bSelFirst = k == nWalkSelFirst, bSelLast = k == nWalkSelLast;
                // A start clipped to this segment's edge only opens a highlight in a run that
                // has none yet: where the segments join, the stretch goes on in one run.
                if (bSelFirst && !bKeep && !(bFirstClipped && nSelOutFirst >= 0))
                    bKeep = true;
                // The end of the highlight is kept however close it lies to the last point, or
                // nSelOutLast would have no output point to name.
                if (bSelLast)
                    bKeep = true;
                if (!bKeep) {
                    // A segment whose first point falls on the last kept one joins it. Taking over
                    // the segment number here stops the next kept point from cutting the run:
                    // after (100, 50), a start at (101, 51) is dropped and the line goes on.
                    if (k == 0)
                        nLastSegment = j;
                    return;
                }
                // The finished run is drawn before the new point is stored, so nOut is still its
                // exclusive end. The marks must be cleared before the test below, so that a
                // selection reaching into this segment can open a new highlight in the new run. A
                // fill is not cut this way, since each segment becomes its own polygon.
                if (bLineMode && nLastSegment != -1 && nLastSegment != j) {
                    DrawLineRun(bRotated, pOut, nRunStart, nOut, false, nMode, bClosedFilled, pStyle, nShadowDepth,
                                pGraphics, pDoc, bTagged, nColor, dLength, nSelOutFirst, nSelOutLast);
                    nSelOutFirst = nSelOutLast = -1;
                    nRunStart = nOut;
                }
                if (bSelFirst && !(bFirstClipped && nSelOutFirst >= 0))
                    nSelOutFirst = nOut;
                // A later segment of the same run overwrites this, which stretches the highlight
                // across the join.
                if (bSelLast)
                    nSelOutLast = nOut;
                pOut[nOut++] = pt;
                ptLast = pt;
                nLastSegment = j;
            };
            // A step of more than half the world goes across the 180th meridian; a line starts
            // where a point at its first position is drawn.
            const bool bNearCentre = !IsOnlineMapType(m_nMapType), bSteps = dMaxLon - dMinLon > 180;
            if (!bSelectionHere) {
                // A block at a time: a long segment's screen points are thinned as they come,
                // not all made first.
                Gdiplus::PointF* pBlock = GetPointFBuffer2(static_cast<unsigned int>(std::min(n, kScreenBlock)));
                // Declared outside the block loop so that the shift and the last x carry over. A
                // fresh state for each block could move the line by a whole world at a block
                // boundary.
                LineUnwrap unwrap;
                for (int nFrom = 0; nFrom < n; nFrom += kScreenBlock) {
                    // The last block takes what is left: 40000 points go as 16384, 16384 and 7232.
                    const int m = std::min(kScreenBlock, n - nFrom);
                    LatLonArraysToScreen(m, pX + nFrom, pY + nFrom, pBlock);
                    UnwrapLinePoints(pBlock, m, bNearCentre, bSteps, unwrap);
                    // The index passed on counts from the segment's start, not the block's,
                    // because the walk treats index 0 as the place where two segments may join.
                    for (int k = 0; k < m; ++k)
                        walk(pBlock[k], nFrom + k);
                }
            } else {
                // The selected case needs the segment's points together, since the interpolated
                // ends are woven in between them. They are copied to a third buffer while this one
                // is still being read.
                Gdiplus::PointF* pScreen = GetPointFBuffer2(static_cast<unsigned int>(n));
                LatLonArraysToScreen(n, pX, pY, pScreen);
                bool bInsertStart = !selStart.bExact, bInsertEnd = !selEnd.bExact;
                // The selection began in an earlier segment, so here the highlight starts at the
                // first point and there is no interpolated end to insert.
                if (nLocalStart < 0) {
                    nLocalStart = 0;
                    bInsertStart = false;
                    bFirstClipped = true;
                }
                // The selection runs on past this segment, so the highlight stops at its last
                // point. This also gives a run that is cut afterwards a valid end mark.
                if (nLocalEnd > n - 1) {
                    nLocalEnd = n - 1;
                    bInsertEnd = false;
                }
                Gdiplus::PointF* pWork = GetPointFBuffer3(static_cast<unsigned int>(n) + 2);
                int m = 0;
                // Builds the point order with the ends in place. For 5 points with ends after
                // points 1 and 3, the result is P0 P1 start P2 P3 end P4, and the marks are 2 and
                // 5. If both ends follow the same point, the middle loop adds nothing and the end
                // comes straight after the start.
                for (int i = 0; i <= nLocalStart; ++i)
                    pWork[m++] = pScreen[i];
                nWalkSelFirst = m - 1;
                if (bInsertStart) {
                    pWork[m++] = selStart.pt;
                    nWalkSelFirst = m - 1;
                }
                for (int i = nLocalStart + 1; i <= nLocalEnd; ++i)
                    pWork[m++] = pScreen[i];
                nWalkSelLast = m - 1;
                if (bInsertEnd) {
                    pWork[m++] = selEnd.pt;
                    nWalkSelLast = m - 1;
                }
                for (int i = nLocalEnd + 1; i < n; ++i)
                    pWork[m++] = pScreen[i];
                UnwrapLinePoints(pWork, m, bNearCentre, bSteps);
                for (int k = 0; k < m; ++k)
                    walk(pWork[k], k);
            }

            // Fewer than three kept points enclose no area. The polygon takes just this segment's
            // part of pOut, and the alternate fill mode leaves a hole where one segment lies
            // inside another.
            if (bFill && nOut - nSegmentOutStart >= 3) {
                if (!pFillPath)
                    pFillPath = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeAlternate);
                pFillPath->AddPolygon(pOut + nSegmentOutStart, nOut - nSegmentOutStart);
            }
        }

        m_nLinePointsKept = nOut;
        // The walk draws a run only when the next one begins, so the last run is still waiting
        // here.
        if (bLineMode) {
            if (nOut > nRunStart)
                DrawLineRun(bRotated, pOut, nRunStart, nOut, false, nMode, bClosedFilled, pStyle, nShadowDepth,
                            pGraphics, pDoc, bTagged, nColor, dLength, nSelOutFirst, nSelOutLast);
        } else if (bAnyVisible && bClosedFilled && pFillPath) {
            pStyle->DrawFill(pGraphics, pFillPath.get(), bTagged, m_bPlainBackground != 0, nColor);
        }
        pFillPath.reset();

        const double dMarker = pObject->GetMarkerDistance();
        if (bAnyVisible && bTagged && dMarker != -1.0 && !m_bDragging) {
            double dLat = 0, dLon = 0;
            int nIndex = pObject->GetInterpolatedPoint(dMarker, &dLat, &dLon, nullptr, nullptr, nullptr, nullptr,
                                                       nullptr, nullptr, nullptr);
            if (nIndex >= 0 && nIndex < nPoints) {
                // The last point has no next one to take a bearing to, so the bearing comes from
                // the point before it: index 9 of 10 becomes 8. The marker itself stays at the
                // interpolated position.
                if (nIndex == nPoints - 1 && nIndex > 0)
                    --nIndex;
                CTrackpointBase* pPoint = pObject->GetPoint(__LINE__, nIndex);
                const double dBearing = pTrack ? static_cast<CTrackpoint*>(pPoint)->GetTrueBearingToNext()
                                               : pShape->GetBearingAtPoint(pPoint);
                DrawMarker(bRotated, pGraphics, dScaleDenominator, dLat, dLon, dBearing, 0.0);
            }
        }
    } catch (CMemoryException* e) {
        // The line is left out; the paint tells it once for all the lines that did not fit.
        e->Delete();
        m_bPaintOutOfMemory = 1;
    } catch (const std::bad_alloc&) {
        m_bPaintOutOfMemory = 1;
    } catch (CException* e) {
        // Other MFC exceptions are reported and end with this line. CMemoryException derives from
        // CException, so its handler has to stand before this one.
        ReportExceptionA(1, kSourceFile, __LINE__, "CMapView::DrawTrackInternal", e);
        e->Delete();
    }
}

void CMapView::DrawLineRun(bool, const Gdiplus::PointF* pPoints, int nStart, int nEnd, bool bHidden, int nMode,
                           bool bClosedFilled, CRouteStyle* pStyle, uint16_t, Gdiplus::Graphics* pGraphics, CTerraDoc*,
                           bool bTagged, uint32_t nColor, double dLength, int nSelFirst, int nSelLast)
{
    // The run covers nStart up to but not including nEnd, as indices into the whole output buffer.
    // Mode 1 draws the casing and mode 2 the line itself; bHidden leaves out both but not the
    // highlight.
    const int n = nEnd - nStart;
    if (n <= 0)
        return;
    if (!bHidden) {
        if (nMode == 1)
            pStyle->DrawLineCasing(pGraphics, pPoints + nStart, n, bTagged, m_dMetersPerPixel, dLength, 0,
                                   m_bPlainBackground != 0, nColor, m_dDpiScale, bClosedFilled);
        else if (nMode == 2)
            pStyle->DrawLine(pGraphics, pPoints + nStart, n, bTagged, m_dMetersPerPixel, dLength, bClosedFilled,
                             m_bPlainBackground != 0, nColor, m_dDpiScale);
    }
    if (nSelFirst < 0 || nSelLast < 0)
        return;
    // Cuts the highlight to this run. Marks 40 and 90 in a run from 50 to 80 give 50 to 79, which
    // is 30 points.
    const int nFrom = std::max(nSelFirst, nStart);
    const int nTo = std::min(nSelLast, nEnd - 1);
    if (nTo >= nFrom)
        pStyle->DrawSelection(pGraphics, pPoints + nFrom, nTo - nFrom + 1, m_dDpiScale);
}

Gdiplus::GraphicsPath* CreateRoundRectPath(double dTop, double dLeft, double dBottom, double dRight, double dFraction)
{
    // The caller owns the returned path and must delete it. The fraction sets the full width and
    // height of the corner ellipses, so 0.2 of a side of 100 gives arcs 20 wide with a radius of
    // 10.
    auto* pPath = new Gdiplus::GraphicsPath();
    const auto w = static_cast<Gdiplus::REAL>(dFraction * (dRight - dLeft));
    const auto h = static_cast<Gdiplus::REAL>(dFraction * (dBottom - dTop));
    const auto top = static_cast<Gdiplus::REAL>(dTop), left = static_cast<Gdiplus::REAL>(dLeft);
    const auto bottom = static_cast<Gdiplus::REAL>(dBottom), right = static_cast<Gdiplus::REAL>(dRight);
    // The arcs run clockwise from the top right corner. GDI+ joins each to the end of the one
    // before with a straight line, which makes the sides, so their order matters.
    pPath->AddArc(right - w, top, w, h, 270, 90);
    pPath->AddArc(right - w, bottom - h, w, h, 0, 90);
    pPath->AddArc(left, bottom - h, w, h, 90, 90);
    pPath->AddArc(left, top, w, h, 180, 90);
    pPath->AddLine(left + w / 2, top, right - w / 2, top);
    pPath->CloseFigure();
    return pPath;
}
