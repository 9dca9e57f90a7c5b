// The line layers of the map: route, track and shape lines and casings, the fills of
// closed objects, and the direction arrows along tracks.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "styles/LinePattern.h"
#include "styles/RouteStyle.h"

#include <cmath>
#include <memory>

namespace {
// Paints routes, tracks and shapes onto a GDI+ surface: the Fill methods lay down closed areas and
// route casings, the Draw methods the lines, with mode 1 for the casings of tracks and shapes.
// Lists are walked from tail to head, so the head ends up on top. Routes become screen points
// here, while tracks and shapes share a one-entry style cache and go on to DrawTrackInternal. The
// Fill methods have to be called before the Draw methods if the lines are to lie over the areas.
constexpr int kPatternDirectionArrows = 33;
constexpr Gdiplus::ARGB kTaggedColor = 0xFFFFFF00;
// An arrow stands only on a stretch that keeps its bearing within this.
constexpr double kArrowStraightnessDegrees = 3.0;
// Arrow placement advances by at least a 2000th of the track per step.
constexpr double kArrowSteps = 2000.0;
// Above this many shapes the fill layer is drawn the simple way.
constexpr int kMaxShapesAtFullQuality = 300;

// Splits a list into two passes: nPass 0 takes the unmarked objects, nPass 1 the marked ones, so
// with 1 run last the marked lines lie on top. A null entry fails in both, which lets the loops
// use the object without a further test.
template <class T>
bool TakenByPass(const T* pObject, int nPass)
{
    return pObject && static_cast<int>(pObject->IsMarked()) == nPass;
}

// Shapes whose box spans no more than the given extents in both directions would not show.
bool IsBelowExtents(const CGeoLineObject* pLine, double dMinLatExtent, double dMinLonExtent)
{
    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
    pLine->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    // Both spans must be small: with extents of 10 by 10, a box 2 high and 50 wide is kept and one
    // of 2 by 10 is dropped. The negated comparisons also drop a box whose spans are not numbers.
    return !(dMaxLat - dMinLat > dMinLatExtent) && !(dMaxLon - dMinLon > dMinLonExtent);
}
} // namespace

// A cache of one entry keyed by the type string, so a run of lines of one type costs a single
// GetStyle call. A null style is looked up again next time. pDoc counts only on a miss, so the
// entry has to be cleared when the document or its styles change.
CRouteStyle* CMapView::GetLineStyleCached(const CTrackShapeBase* pLine, CTerraDoc* pDoc)
{
    if (!m_pStyleCache || pLine->GetType() != m_strStyleCacheType) {
        m_pStyleCache = pLine->GetStyle(pDoc);
        m_strStyleCacheType = pLine->GetType();
    }
    return m_pStyleCache;
}

// ---- Routes ------------------------------------------------------------------------------

namespace {
// The screen points of the legs whose waypoint is known and converts; the count.
int RouteScreenPoints(CMapView* pView, CRoute* pRoute, Gdiplus::PointF* pOut)
{
    // pOut needs room for GetLegCount() points. Skipped legs leave no gap, so its index is not a
    // leg index: of five legs with the third lacking a waypoint, four points come back and pOut[2]
    // belongs to the fourth leg.
    int nOut = 0;
    const int nLegs = pRoute->GetLegCount();
    for (int i = 0; i < nLegs; ++i) {
        CWaypoint* pWaypoint = pRoute->GetLeg(i)->GetWaypoint();
        if (!pWaypoint)
            continue;
        double x = 0, y = 0;
        CString strError;
        if (!pView->LatLonToScreen(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), x, y, strError))
            continue;
        pOut[nOut++] = Gdiplus::PointF(static_cast<float>(x), static_cast<float>(y));
    }
    // Each point stands where a waypoint there is drawn; a leg of more than half the world
    // goes across the 180th meridian.
    pView->UnwrapLinePoints(pOut, nOut, false);
    return nOut;
}

CRouteStyle* RouteStyleOf(CRoute* pRoute, CTerraDoc* pDoc)
{
    // The document's default stands in for a missing style. Without a document there is none to
    // ask, so the result can be null and DrawRoute then draws nothing.
    CRouteStyle* pStyle = pRoute->FindStyle(pDoc);
    return pStyle || !pDoc ? pStyle : pDoc->GetDefaultRouteStyle();
}
} // namespace

void CMapView::DrawRoutes(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                          double dScaleDenominator, double dScaleBarStep, double dPixelAngle, int nMode,
                          uint16_t nShadowDepth, uint16_t nBackgroundType, void* pReserved, int nPass)
{
    // DrawRoute catches its own exceptions, so a route that fails does not cost the ones after it.
    // In DrawTracks the try stands around the whole loop, and a failure ends the walk.
    POSITION pos = m_listOnscreenRoutes.GetTailPosition();
    while (pos) {
        CRoute* pRoute = m_listOnscreenRoutes.GetPrev(pos);
        if (TakenByPass(pRoute, nPass))
            DrawRoute(bRotated, pGraphics, pRoute, pDoc, pArea, dScaleDenominator, dScaleBarStep, dPixelAngle,
                      pRoute->IsMarked(), 0, 0, nMode, nShadowDepth, nBackgroundType, pReserved);
    }
}

void CMapView::FillRoutes(bool bRotated, Gdiplus::Graphics* pGraphics, CTerraDoc* pDoc, const Gdiplus::RectF* pArea,
                          double dScaleDenominator, double dScaleBarStep, double dPixelAngle)
{
    POSITION pos = m_listOnscreenRoutes.GetTailPosition();
    while (pos) {
        CRoute* pRoute = m_listOnscreenRoutes.GetPrev(pos);
        if (pRoute)
            FillRoute(bRotated, pGraphics, pRoute, pDoc, pArea, dScaleDenominator, dScaleBarStep, dPixelAngle,
                      pRoute->IsMarked(), 0, 0);
    }
}

void CMapView::DrawRoute(bool bRotated, Gdiplus::Graphics* pGraphics, CRoute* pRoute, CTerraDoc* pDoc,
                         const Gdiplus::RectF*, double dScaleDenominator, double, double, bool bTagged, int,
                         Gdiplus::ARGB, int, uint16_t, uint16_t, void*)
{
    try {
        CRouteStyle* pStyle = RouteStyleOf(pRoute, pDoc);
        if (!pStyle)
            return;
        const bool bFilled = pRoute->IsFilled(pDoc);
        const int nLegs = pRoute->GetLegCount();
        Gdiplus::PointF* pPoints = GetPointFBuffer(static_cast<unsigned int>(nLegs));
        const int nPoints = RouteScreenPoints(this, pRoute, pPoints);
        Gdiplus::PointF* pCopy = GetPointFBuffer2(static_cast<unsigned int>(nLegs) + 2);
        std::copy_n(pPoints, nPoints, pCopy);
        pStyle->DrawLine(pGraphics, pCopy, nPoints, bTagged, m_dMetersPerPixel,
                         pRoute->GetDouble(COLUMN_ROUTE_DISTANCE), bFilled, m_bPlainBackground != 0, kNoOwnColor,
                         m_dDpiScale);

        const double dMarker = pRoute->GetMarkerDistance();
        if (!bTagged || dMarker == -1.0)
            return;
        double dLat = 0, dLon = 0;
        const int nLeg = pRoute->GetInterpolatedPoint(dMarker, &dLat, &dLon, nullptr, nullptr, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr);
        // The distance may fall on no leg. An index outside 0 to nLegs - 1 has to stop here,
        // because GetLeg is called with it next.
        if (nLeg < 0 || nLeg >= nLegs)
            return;
        // Without both waypoints of its leg the marker has no position.
        CLeg* pLeg = pRoute->GetLeg(nLeg);
        // The last leg has no successor, so nLeg + 1 is checked against the count before GetLeg is
        // asked for it.
        if (!pLeg->GetWaypoint() || (nLeg + 1 < nLegs && !pRoute->GetLeg(nLeg + 1)->GetWaypoint()))
            return;
        DrawMarker(bRotated, pGraphics, dScaleDenominator, dLat, dLon, pLeg->GetTrueBearing(), 0.0);
    } catch (CException* e) {
        ReportExceptionA(1, kSourceFile, __LINE__, "CMapView::DrawRoute", e);
        e->Delete();
    }
}

void CMapView::FillRoute(bool, Gdiplus::Graphics* pGraphics, CRoute* pRoute, CTerraDoc* pDoc, const Gdiplus::RectF*,
                         double, double, double, bool bTagged, int, Gdiplus::ARGB)
{
    try {
        if (!pRoute)
            ReportPointerAssertion(pRoute, this, kSourceFile, __LINE__);
        CRouteStyle* pStyle = RouteStyleOf(pRoute, pDoc);
        if (!pStyle)
            ReportPointerAssertion(pStyle, this, kSourceFile, __LINE__);
        const bool bFilled = pRoute->IsFilled(pDoc);
        Gdiplus::PointF* pPoints = GetPointFBuffer(static_cast<unsigned int>(pRoute->GetLegCount()));
        const int nPoints = RouteScreenPoints(this, pRoute, pPoints);
        // An open route is a line whatever its style: only a closed one is an area.
        if (bFilled && nPoints >= 3) {
            // AddPolygon needs at least three points and closes the figure itself. In alternate
            // mode, a part that a self-crossing route encloses twice stays unfilled. The
            // unique_ptr frees the path also when DrawFill throws.
            auto pPath = std::make_unique<Gdiplus::GraphicsPath>(Gdiplus::FillModeAlternate);
            pPath->AddPolygon(pPoints, nPoints);
            pStyle->DrawFill(pGraphics, pPath.get(), bTagged, m_bPlainBackground != 0, kNoOwnColor);
        }
        // Open and closed routes both get their casing, after the fill, so that it lies over the
        // edge of the area.
        pStyle->DrawLineCasing(pGraphics, pPoints, nPoints, bTagged, m_dMetersPerPixel,
                               pRoute->GetDouble(COLUMN_ROUTE_DISTANCE), 0, m_bPlainBackground != 0, kNoOwnColor,
                               m_dDpiScale, bFilled);
    } catch (CException* e) {
        ReportExceptionA(1, kSourceFile, __LINE__, "CMapView::FillRoute", e);
        e->Delete();
    }
}

// ---- Tracks ------------------------------------------------------------------------------

void CMapView::DrawTracks(CTypedPtrList<CPtrList, CTrack*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                          CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator, double dScaleBarStep,
                          double dPixelAngle, int nMode, uint16_t nShadowDepth, uint16_t nBackgroundType, int nOffsetX,
                          int nOffsetY, bool bWholeObject, double dAngle, double dCenterLat, double dCenterLon,
                          int nPass)
{
    if (!pList)
        return;
    try {
        POSITION pos = pList->GetTailPosition();
        while (pos) {
            CTrack* pTrack = pList->GetPrev(pos);
            if (!TakenByPass(pTrack, nPass))
                continue;
            CRouteStyle* pStyle = GetLineStyleCached(pTrack, pDoc);
            if (!pStyle)
                ReportPointerAssertion(pStyle, this, kSourceFile, __LINE__);
            const bool bArrows = !pTrack->IsClosed() && pStyle->GetPattern() == kPatternDirectionArrows;
            // Mode 1 paints the casings, so a track whose style has none is left out of it.
            if (nMode == 1 && !pStyle->IsCased())
                continue;
            const bool bTagged = pTrack->IsMarked();
            const auto nColor = static_cast<uint32_t>(pTrack->GetInt(pDoc, COLUMN_COLOR));
            // The track's own colour wins over the style's, and a marked track gets yellow
            // whichever it has. This colour is for the arrows; DrawTrackInternal is given nColor
            // and bTagged instead.
            Gdiplus::ARGB argbArrow = nColor == static_cast<uint32_t>(kNoOwnColor) ? pStyle->GetColor() : nColor;
            if (bTagged)
                argbArrow = kTaggedColor;
            if (nMode == 1) {
                // On a plain background white is taken as black before the contrast colour is
                // worked out: 0xFFFFFFFF becomes 0xFF000000. The test ignores the alpha byte, and
                // the mask keeps it.
                if (m_bPlainBackground && (argbArrow & 0x00FFFFFF) == 0x00FFFFFF)
                    argbArrow &= 0xFF000000;
                argbArrow = GetLineContrastColor(GetLineLuminance(argbArrow));
            }
            // The order depends on the mode: in mode 2 the arrows go down first and the line over
            // them, in mode 1 the line's casing first and the arrows' casing over it.
            if (nMode == 2 && bArrows)
                DrawTrackArrows(bRotated, pGraphics, pTrack, argbArrow, nMode);
            DrawTrackInternal(false, bRotated, pGraphics, pTrack, nullptr, pDoc, pArea, dScaleDenominator,
                              dScaleBarStep, dPixelAngle, bTagged, nOffsetX, nOffsetY, bWholeObject, dAngle, dCenterLat,
                              dCenterLon, pStyle, 0, 0, nShadowDepth, nBackgroundType != 0, false, nMode, nColor);
            if (nMode == 1 && bArrows)
                DrawTrackArrows(bRotated, pGraphics, pTrack, argbArrow, nMode);
        }
    } catch (CException* e) {
        ReportExceptionA(1, kSourceFile, __LINE__, "CMapView::DrawTracks", e);
        e->Delete();
    }
}

void CMapView::FillTracks(CTypedPtrList<CPtrList, CTrack*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                          CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator, double dScaleBarStep,
                          double dPixelAngle, int nOffsetX, int nOffsetY, bool bWholeObject, double dAngle,
                          double dCenterLat, double dCenterLon)
{
    if (!pList)
        return;
    try {
        POSITION pos = pList->GetTailPosition();
        while (pos) {
            CTrack* pTrack = pList->GetPrev(pos);
            if (!pTrack)
                continue;
            CRouteStyle* pStyle = GetLineStyleCached(pTrack, pDoc);
            // The leading true asks for the fill instead of the line. Marked and unmarked tracks
            // are filled in one walk, without shadow and with the mode fixed at 2.
            DrawTrackInternal(true, bRotated, pGraphics, pTrack, nullptr, pDoc, pArea, dScaleDenominator, dScaleBarStep,
                              dPixelAngle, pTrack->IsMarked(), nOffsetX, nOffsetY, bWholeObject, dAngle, dCenterLat,
                              dCenterLon, pStyle, 0, 0, 0, false, false, 2,
                              static_cast<uint32_t>(pTrack->GetInt(pDoc, COLUMN_COLOR)));
        }
    } catch (CException* e) {
        ReportExceptionA(1, kSourceFile, __LINE__, "CMapView::FillTracks", e);
        e->Delete();
    }
}

// Walks the track by distance u, looks for a straight stretch longer than D, puts one arrow on it
// and jumps ahead; where the track bends too soon, the search moves on by one step. Bearings are
// in radians until RotateTransform, which takes degrees.
void CMapView::DrawTrackArrows(bool, Gdiplus::Graphics* pGraphics, CTrack* pTrack, Gdiplus::ARGB argbColor, int nMode)
{
    const Gdiplus::SolidBrush brush(Gdiplus::Color(argbColor | 0xFF000000));
    const double s = m_dDpiScale;
    // Mode 1 makes the arrow a quarter larger, so that it shows as a rim around the one of mode 2.
    // At a DPI scale of 1 its tip lies 16 pixels from the anchor instead of 12.8, its base corners
    // 6 to the side instead of 4.8.
    const double L = (nMode == 1 ? 20.0 : 16.0) * s;

    double dLat1 = 0, dLon1 = 0, dLat2 = 0, dLon2 = 0;
    CString strError;
    if (!ScreenToLatLon(m_nScreenCenterX, m_nScreenCenterY, dLat1, dLon1, strError) ||
        !ScreenToLatLon(m_nScreenCenterX + static_cast<int>(40.0 * s), m_nScreenCenterY, dLat2, dLon2, strError))
        return;
    // D is the ground length of 40 scaled pixels at the screen centre, so the room an arrow needs
    // follows the zoom. If either end does not convert, there are no arrows.
    const double D = GetDistance(dLat1, dLon1, dLat2, dLon2);
    const double dStraightness = kArrowStraightnessDegrees * kPi / 180.0;
    const double T = pTrack->GetLength();
    const int N = pTrack->GetPointCount();
    const double dStep = T / kArrowSteps;
    // A track of zero length gives a step of zero, with which the loop below could not advance.
    // The negated test stops a length that is not a number as well.
    if (!(dStep > 0.0))
        return;

    const Gdiplus::PointF arrow[3] = {{static_cast<float>(0.3 * L), static_cast<float>(0.2 * L)},
                                      {0.0f, static_cast<float>(-0.8 * L)},
                                      {static_cast<float>(-0.3 * L), static_cast<float>(0.2 * L)}};
    for (double u = 0.0; u < T; u += dStep) {
        double dLat = 0, dLon = 0, b = 0;
        const int v =
            pTrack->GetInterpolatedPoint(u, &dLat, &dLon, nullptr, nullptr, nullptr, nullptr, nullptr, &b, nullptr);
        const int i = v + 1;
        if (v < 0 || i >= N)
            continue;
        const CTrackpointBase* pQ = pTrack->GetPoint(__LINE__, i);
        double d = GetDistance(dLat, dLon, pQ->GetLatitude(), pQ->GetLongitude());
        // The position at u and the next point lie on the same leg. If that distance alone exceeds
        // D, there is no bend to test and the loop below does not run.
        bool bFits = d > D, bStraight = true;
        for (; pQ && bStraight && !bFits; pQ = pQ->GetNextPoint()) {
            // The bearing is taken from the position at u, not from the point before, so small
            // bends to the same side add up until they pass the limit. If the track ends before d
            // exceeds D, bFits stays false and no arrow is placed.
            const double dBearing = GetBearing(dLat, dLon, pQ->GetLatitude(), pQ->GetLongitude(), BEARING_TRUE);
            if (std::fabs(GetAngleDifference(b, dBearing)) > dStraightness) {
                bStraight = false;
            } else {
                d += pQ->GetDistanceToNext();
                bFits = d > D;
            }
        }
        if (!bStraight || !bFits)
            continue;
        double dArrowLat = 0, dArrowLon = 0, dArrowBearing = 0, x = 0, y = 0;
        // The arrow stands at 40 percent of the stretch. With D = 100, u = 500 and d = 150 it goes
        // to 560; u then becomes 750, and the loop adds dStep before looking again.
        pTrack->GetInterpolatedPoint(u + 0.4 * d, &dArrowLat, &dArrowLon, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &dArrowBearing, nullptr);
        if (LatLonToScreen(dArrowLat, dArrowLon, x, y, strError)) {
            // The state is restored after each arrow, or the next would build on its transforms.
            // GDI+ prepends them by default, so the arrow is turned about its anchor first and
            // then moved to x, y.
            const Gdiplus::GraphicsState state = pGraphics->Save();
            pGraphics->TranslateTransform(static_cast<Gdiplus::REAL>(x), static_cast<Gdiplus::REAL>(y));
            pGraphics->RotateTransform(static_cast<Gdiplus::REAL>(dArrowBearing * 180.0 / kPi));
            pGraphics->FillPolygon(&brush, arrow, 3);
            pGraphics->Restore(state);
        }
        // The jump is made even when the arrow's position did not convert to the screen.
        u += d + D;
    }
}

// ---- Shapes ------------------------------------------------------------------------------

void CMapView::DrawShapes(CTypedPtrList<CPtrList, CShape*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                          CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator, double dScaleBarStep,
                          double dPixelAngle, double dMinLatExtent, double dMinLonExtent, int nMode,
                          uint16_t nShadowDepth, uint16_t nBackgroundType, int nOffsetX, int nOffsetY,
                          bool bWholeObject, double dAngle, double dCenterLat, double dCenterLon, int nPass)
{
    if (!pList)
        return;
    try {
        POSITION pos = pList->GetTailPosition();
        while (pos) {
            CShape* pShape = pList->GetPrev(pos);
            // The size is tested before the style is fetched, so shapes too small to show do not
            // displace the entry in the style cache.
            if (!TakenByPass(pShape, nPass) || IsBelowExtents(pShape, dMinLatExtent, dMinLonExtent))
                continue;
            CRouteStyle* pStyle = GetLineStyleCached(pShape, pDoc);
            if (!pStyle)
                ReportPointerAssertion(pStyle, this, kSourceFile, __LINE__);
            if (nMode == 1 && !pStyle->IsCased())
                continue;
            DrawTrackInternal(false, bRotated, pGraphics, nullptr, pShape, pDoc, pArea, dScaleDenominator,
                              dScaleBarStep, dPixelAngle, pShape->IsMarked(), nOffsetX, nOffsetY, bWholeObject, dAngle,
                              dCenterLat, dCenterLon, pStyle, 0, 0, nShadowDepth, nBackgroundType != 0, false, nMode,
                              static_cast<uint32_t>(pShape->GetInt(pDoc, COLUMN_COLOR)));
        }
    } catch (CException* e) {
        ReportExceptionA(1, kSourceFile, __LINE__, "CMapView::DrawShapes", e);
        e->Delete();
    }
}

void CMapView::FillShapes(CTypedPtrList<CPtrList, CShape*>* pList, bool bRotated, Gdiplus::Graphics* pGraphics,
                          CTerraDoc* pDoc, const Gdiplus::RectF* pArea, double dScaleDenominator, double dScaleBarStep,
                          double dPixelAngle, double dMinLatExtent, double dMinLonExtent, int nOffsetX, int nOffsetY,
                          bool bWholeObject, double dAngle, double dCenterLat, double dCenterLon)
{
    if (!pList)
        return;
    // The stage reached, for the exception report: 1 the setting, 2 the count, 3 the walk, 4 the
    // style, 5 the drawing.
    DWORD dwStep = 1;
    try {
        const int nTextPreference = GetSettingInt(_T("Map"), _T("Text"), 1);
        dwStep = 2;
        // The count is that of the whole list, not of the shapes large enough to show: 301 entries
        // bring the simple way, 300 do not unless the mouse is captured.
        const bool bSimple = m_bMouseCaptured || pList->GetCount() > kMaxShapesAtFullQuality;
        dwStep = 3;
        POSITION pos = pList->GetTailPosition();
        while (pos) {
            CShape* pShape = pList->GetPrev(pos);
            if (!pShape)
                continue;
            const bool bTagged = pShape->IsMarked();
            if (IsBelowExtents(pShape, dMinLatExtent, dMinLonExtent))
                continue;
            dwStep = 4;
            CRouteStyle* pStyle = GetLineStyleCached(pShape, pDoc);
            if (!pStyle)
                ReportPointerAssertion(pStyle, this, kSourceFile, __LINE__);
            dwStep = 5;
            DrawTrackInternal(true, bRotated, pGraphics, nullptr, pShape, pDoc, pArea, dScaleDenominator, dScaleBarStep,
                              dPixelAngle, bTagged, nOffsetX, nOffsetY, bWholeObject, dAngle, dCenterLat, dCenterLon,
                              pStyle, nTextPreference, m_argbTextColor, 0, bSimple, false, 2,
                              static_cast<uint32_t>(pShape->GetInt(pDoc, COLUMN_COLOR)));
            // Back to the stage of the walk, so that a fault on the way to the next shape is not
            // reported as one in drawing.
            dwStep = 3;
        }
    } catch (CException* e) {
        ReportExceptionA(dwStep, kSourceFile, __LINE__, "CMapView::FillShapes", e);
        e->Delete();
    }
}
