// The leg labels of routes, tracks and shapes (distance, bearing and back bearing in boxes
// turned along each leg) and the direction arrowhead on a line.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapLabels.h"
#include "mapview/MapViewLinePoints.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Trackpoint.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"
#include "styles/RouteStyle.h"

#include <cmath>

using namespace Gdiplus;

namespace {
constexpr ARGB kMarkerFill = 0xFFFF6820;
constexpr ARGB kMarkerOutline = 0xFF000000;
// The arrowhead is 50 m long at 1:24000, so it keeps one size on the screen and on paper.
constexpr double kMarkerMetersAt24000 = 50.0;
// This is 144 degrees, so the two back corners lie 72 degrees apart on the circle round the point.
// The tip then has half of that, 36 degrees, which makes a slim arrowhead.
constexpr double kMarkerBackAngle = 0.8 * kPi;
// ORed into a colour to force its alpha to 255, whatever alpha the style or caller gave.
constexpr ARGB kOpaque = 0xFF000000;
constexpr ARGB kYellow = 0xFFFFFF00;
constexpr ARGB kBlack = 0xFF000000;
constexpr ARGB kWhite = 0xFFFFFFFF;
// A layout box this large keeps a text on one line, so its measured width is that of the whole
// text.
constexpr REAL kUnboundedLayout = 10000000.0f;
// Legs no longer than this on the screen carry no labels.
constexpr double kMinLegPixels = 40.0;
// Leg labels are set at 80 percent of the size the document gives for the line's importance.
constexpr double kLegLabelShare = 0.8;
// The bearing boxes start this far (in pixels at 96 dots per inch) from their end of the leg.
constexpr double kBearingInset = 20.0;

// Splits colours into light and dark at the middle of 0 to 255. The label colours below are chosen
// by comparing the sides that text and box fall on.
bool IsLight(ARGB argb)
{
    return GetColorLuminance(argb) > 127;
}

// Takes the reference from the live preferences when the application object exists, otherwise from
// the stored settings, where a missing entry gives 0.
int BearingReference()
{
    if (g_pApp)
        return g_pApp->GetPreferences().m_UnitsMagnetic.GetValue();
    return GetSettingInt(_T("Units"), _T("Magnetic"), 0);
}

// Formats with the reference word and then cuts it out, so that the box on a leg stays short. The
// word is removed in both forms because either may follow the number, depending on nReference.
CString BearingText(double dBearing, int nReference)
{
    CString strText;
    FormatBearing(strText, dBearing, true, nReference, -1);
    strText.Replace(_T(" Mag"), _T(""));
    strText.Replace(_T(" True"), _T(""));
    return strText;
}

// Measures with the default string format, which adds a little padding round the glyphs. The label
// boxes are filled at this size, so that padding becomes their margin.
RectF MeasureUnbounded(Graphics* pGraphics, const Font& font, const CString& strText)
{
    RectF box;
    pGraphics->MeasureString(strText.GetString(), strText.GetLength(), &font,
                             RectF(0, 0, kUnboundedLayout, kUnboundedLayout), nullptr, &box);
    return box;
}
} // namespace

// ---- The points of a line ----------------------------------------------------------------------

CLinePoints::CLinePoints(CRoute* pRoute, CTrack* pTrack, CShape* pShape)
    : m_pRoute(pRoute), m_pTrack(pTrack), m_pShape(pShape)
{}

// Route, track and shape are tried in this order here and in the two methods below, so all three
// speak of the same line. With none set the result is null.
CGeoLineObject* CLinePoints::Object() const
{
    if (m_pRoute)
        return m_pRoute;
    if (m_pTrack)
        return m_pTrack;
    return m_pShape;
}

// A route has one point per leg, namely the waypoint that Get reads from that leg. With no line
// set the count is 0, which callers treat as too short to label.
int CLinePoints::Count() const
{
    if (m_pRoute)
        return m_pRoute->GetLegCount();
    if (m_pTrack)
        return m_pTrack->GetPointCount();
    return m_pShape ? m_pShape->GetPointCount() : 0;
}

// Fills point only when it returns true. A route leg without a waypoint fails quietly, while a
// missing track or shape point is also reported as an assertion.
bool CLinePoints::Get(int nIndex, LinePoint& point) const
{
    if (m_pRoute) {
        CLeg* pLeg = m_pRoute->GetLeg(nIndex);
        CWaypoint* pWaypoint = pLeg ? pLeg->GetWaypoint() : nullptr;
        if (!pWaypoint)
            return false;
        // Route points all get segment 0, so the segment comparisons in the label code never break
        // a route.
        point = {pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), pLeg->GetTrueBearing(), 0};
        return true;
    }
    const CTrackShapeBase* pLine = m_pTrack ? static_cast<CTrackShapeBase*>(m_pTrack) : m_pShape;
    if (!pLine)
        return false;
    int nSegment = 0;
    const CTrackpointBase* pPoint = pLine->GetPoint(__LINE__, nIndex, &nSegment);
    if (!pPoint) {
        ReportAssertion(nIndex, pLine->GetPointCount(), kSourceFile, __LINE__);
        return false;
    }
    // A track point carries its own bearing to the next point; for a shape the line has to be
    // asked. The cast is valid because this branch is taken only for a track.
    const double dBearing =
        m_pTrack ? static_cast<const CTrackpoint*>(pPoint)->GetTrueBearingToNext() : pLine->GetBearingAtPoint(pPoint);
    point = {pPoint->GetLatitude(), pPoint->GetLongitude(), dBearing, nSegment};
    return true;
}

// ---- Leg labels --------------------------------------------------------------------------------

void CMapView::DrawRouteEdgeLabels(CRoute* pRoute, CTrack* pTrack, CShape* pShape, CRouteStyle* pStyle, CTerraDoc* pDoc,
                                   Graphics* pGraphics, bool bTagged, int nImportance, int nTextPreference,
                                   ARGB argbText, bool bTextPass, uint16_t nShadowDepth, uint16_t)
{
    try {
        // A marked line gets no leg labels during a drag. A text preference of 0 turns them off
        // altogether.
        if ((m_bDragging && bTagged) || nTextPreference == 0 || !pStyle || !pDoc)
            return;
        const CLinePoints line(pRoute, pTrack, pShape);
        const int nCount = line.Count();
        if (nCount < 2)
            return;
        const bool bDistance = pStyle->GetDistanceLabel();
        const bool bBearing = pStyle->GetBearingLabel();
        const bool bBackBearing = pStyle->GetBackBearingLabel();
        if (!bDistance && !bBearing && !bBackBearing)
            return;

        const ARGB argbBox = bTagged ? kYellow : (pStyle->GetColor() | kOpaque);
        // The caller's text colour is used on a light box and white on a dark one. The test that
        // follows replaces a light text colour on a light box, such as pale grey on yellow, with
        // black.
        ARGB argbLabel = IsLight(argbBox) ? (argbText | kOpaque) : kWhite;
        if (IsLight(argbLabel) && IsLight(argbBox))
            argbLabel = kBlack;
        else if (!IsLight(argbLabel) && !IsLight(argbBox))
            argbLabel = kWhite;
        const double dSize = kLegLabelShare * pDoc->GetTextPointSize(nImportance);
        if (dSize <= 0)
            return;
        CreateMapGlobals();
        // This font serves for measuring; DrawLabelText builds its own from the same dSize, scale
        // and bold style. They must stay equal, or the boxes no longer fit their texts.
        const Font font(g_pLabelFontFamily, static_cast<REAL>(dSize * m_dDpiScale), FontStyleBold, UnitPixel);
        SolidBrush boxBrush{Color(argbBox)};
        const int nReference = BearingReference();

        // The width in pixels of one full turn of longitude; 0 or less switches the wrapping below
        // off. With a period of 3600, a leg from x 3500 to x 100 spans -3400, so its end moves to
        // 3700 and the leg is 200 long.
        const double dPeriod = GetScreenPeriod();
        LinePoint p, q;
        bool bHaveP = line.Get(0, p);
        // The end of one leg becomes the start of the next, so a point is fetched once. The step p
        // = q also runs on continue, which is why bHaveP must be updated before the first of them.
        for (int i = 0; i + 1 < nCount; ++i, p = q) {
            const bool bHaveQ = line.Get(i + 1, q);
            const bool bHadP = bHaveP;
            bHaveP = bHaveQ;
            if (!bHadP || !bHaveQ)
                continue;
            if (!IsPointInBounds(p.dLat, p.dLon, m_dBoundsSouth, m_dBoundsWest, m_dBoundsNorth, m_dBoundsEast))
                continue;
            CString strError;
            double px = 0, py = 0, qx = 0, qy = 0;
            if (!LatLonToScreen(p.dLat, p.dLon, px, py, strError) || !LatLonToScreen(q.dLat, q.dLon, qx, qy, strError))
                continue;
            // Points of different segments are not joined by a line, so there is no leg to label
            // between them.
            if (p.nSegment != q.nSegment)
                continue;
            // The leg is drawn the short way round, across the 180th meridian where that is shorter.
            if (dPeriod > 0 && qx - px > dPeriod / 2)
                qx -= dPeriod;
            else if (dPeriod > 0 && qx - px < -dPeriod / 2)
                qx += dPeriod;
            const double dx = qx - px, dy = qy - py;
            const double d2 = dx * dx + dy * dy;
            // Lengths are compared as squares here and in the fit test below; the root is taken
            // only for legs that get labels.
            if (d2 <= kMinLegPixels * kMinLegPixels)
                continue;

            CString strDistance;
            // Distance and bearings are worked out from the two positions, not taken from the
            // bearing stored in LinePoint, because they need the chosen north reference.
            FormatDistance(strDistance, GetDistance(p.dLat, p.dLon, q.dLat, q.dLon), true, -1);
            const double dBearing = GetBearing(p.dLat, p.dLon, q.dLat, q.dLon, nReference);
            const CString strBearing = BearingText(dBearing, nReference);
            const CString strBack = BearingText(SubtractAngles(dBearing, kPi), nReference);
            CString strAll;
            if (bBackBearing)
                strAll.Format(_T("<- %s  %s  %s ->"), strBack, strDistance, strBearing);
            else
                strAll.Format(_T("%s  %s"), strDistance, strBearing);
            // The fit test uses distance and bearing together even when just one is switched on,
            // and adds the back bearing when that is on. It keeps the separate boxes from running
            // into one another on a short leg.
            const double dFitWidth = MeasureUnbounded(pGraphics, font, strAll).Width;
            if (dFitWidth * dFitWidth >= d2)
                continue;

            // Degrees clockwise from straight up, with the screen's y axis pointing down. A leg to
            // the right gives 90 and a turn of 0; a leg to the left gives 270, a turn of 180, and
            // the flip brings the text upright again. Straight down gives exactly 180 and is not
            // flipped.
            const double dAngle = NormalizeAngle(std::atan2(dy, dx) + kHalfPi) * kDegreesPerRadian;
            // A leg pointing left has its labels turned over so that they read left to right.
            const bool bFlip = dAngle > 180;
            const double dLength = std::sqrt(d2);
            const double ux = dx / dLength, uy = dy / dLength;
            // Draws one box with its text, both centred on (x, y). The origin is moved first and
            // then turned, so the turn is about the label's own centre.
            const auto DrawLegLabel = [&](const CString& strText, double x, double y) {
                const RectF measured = MeasureUnbounded(pGraphics, font, strText);
                const GraphicsState state = pGraphics->Save();
                pGraphics->TranslateTransform(static_cast<REAL>(x), static_cast<REAL>(y));
                pGraphics->RotateTransform(static_cast<REAL>(dAngle - 90));
                // The box is symmetric about the origin, so it can be filled before the flip,
                // which then matters to the text alone.
                pGraphics->FillRectangle(&boxBrush, -measured.Width / 2, -measured.Height / 2, measured.Width,
                                         measured.Height);
                if (bFlip)
                    pGraphics->RotateTransform(180);
                // The plain background type is passed instead of the caller's, since the filled
                // box already sets the text off from the map.
                DrawLabelText(true, true, bTextPass, nShadowDepth, LABEL_BACKGROUND_PLAIN, bTagged, strText,
                              FontStyleBold, pGraphics, argbLabel, dSize, PointF(0, 0));
                pGraphics->Restore(state);
            };
            if (bDistance)
                DrawLegLabel(strDistance, (px + qx) / 2, (py + qy) / 2);
            if (bBearing) {
                // The label is placed by its centre, so half its width is added to the inset. At
                // scale 1 a text 60 wide is centred 50 pixels from the start and covers 20 to 80.
                const double dShift =
                    kBearingInset * m_dDpiScale + MeasureUnbounded(pGraphics, font, strBearing).Width / 2;
                DrawLegLabel(strBearing, px + ux * dShift, py + uy * dShift);
                m_bBearingLabelsDrawn = 1;
            }
            if (bBackBearing) {
                const double dShift =
                    kBearingInset * m_dDpiScale + MeasureUnbounded(pGraphics, font, strBack).Width / 2;
                // The same shift is measured back from the far end, so the back bearing stands at
                // the point it is read from.
                DrawLegLabel(strBack, qx - ux * dShift, qy - uy * dShift);
                m_bBearingLabelsDrawn = 1;
            }
        }
    } catch (CException* e) {
        // MFC throws exceptions as pointers, so the handler has to delete what it caught after
        // reporting it.
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawRouteEdgeLabels", e);
        e->Delete();
    }
}

// ---- The direction marker ------------------------------------------------------------------------

void CMapView::DrawMarker(bool, Graphics* pGraphics, double dScaleDenominator, double dLat, double dLon,
                          double dDirection, double)
{
    try {
        // The size on the ground grows with the scale denominator: 50 m at 1:24000, 100 m at
        // 1:48000. It is turned into an angle at the earth's centre because GetDestinationPoint
        // takes its distance that way.
        const double dRadius = MetersToRadians(kMarkerMetersAt24000 * dScaleDenominator / 24000.0);
        // The tip comes first, then the two back corners. They are placed on the ground and
        // projected one by one, so the arrowhead turns with the map.
        const double dBearings[3] = {dDirection, dDirection + kMarkerBackAngle, dDirection - kMarkerBackAngle};
        PointF corners[3];
        CString strError;
        for (int i = 0; i < 3; ++i) {
            double dCornerLat = 0, dCornerLon = 0, x = 0, y = 0;
            GetDestinationPoint(dLat, dLon, dBearings[i], dRadius, &dCornerLat, &dCornerLon);
            // Nothing has been drawn yet at this point, so a corner that cannot be projected drops
            // the whole arrowhead and leaves no partial one.
            if (!LatLonToScreen(dCornerLat, dCornerLon, x, y, strError))
                return;
            corners[i] = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
        }
        SolidBrush fill{Color(kMarkerFill)};
        pGraphics->FillPolygon(&fill, corners, 3);
        // The outline goes on after the fill, which would otherwise cover its inner half.
        Pen outline(Color(kMarkerOutline), static_cast<REAL>(m_dDpiScale));
        pGraphics->DrawPolygon(&outline, corners, 3);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawMarker", e);
        e->Delete();
    }
}
