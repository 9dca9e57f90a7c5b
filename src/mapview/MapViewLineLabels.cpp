// The label passes of routes, tracks and shapes: a name written beside its line piece by
// piece, following the bends, or in the middle of a filled area; and the one text drawing
// that line, area and leg labels share.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "mapview/MapGlobals.h"
#include "mapview/MapLabels.h"
#include "mapview/MapViewLinePoints.h"
#include "objects/Route.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "shell/SolvantricApp.h"
#include "styles/RouteStyle.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Gdiplus;

namespace {
constexpr ARGB kOpaque = 0xFF000000;
constexpr ARGB kBlack = 0xFF000000;
// Label texts of lines are measured in a box that never wraps them.
constexpr REAL kUnboundedLayout = 10000000.0f;
// A piece of a name along a line ends once it is wider than this share of the text height.
constexpr double kPieceShareOfHeight = 0.75;
// A name along a line may turn through no more than this over its whole length.
constexpr double kMaxLabelTurn = kQuarterPi;
// Column numbers handed to GetStr to choose the text: this one for the usual setting, the next
// when the text preference is 2.
constexpr int kColumnLabel = 0;
constexpr int kColumnName = 3;
// The field number given to GetDouble for the line's length, which is halved to find the default
// place of a name.
constexpr int kFieldLength = 4;

// Decides whether a drawn label's box is added to the list of placed boxes. Labels are tested
// against that list whichever way this is set. A missing setting counts as on.
bool HideOverlappingText()
{
    return MapPreference(&CPreferences::m_MapHideOverlappingText, _T("Map"), _T("Hide Overlapping Text"), 1) != 0;
}

// These types are drawn as glyph outlines, since a halo is a stroke round the letters. The other
// types go through DrawString.
bool IsHaloType(uint16_t nBackgroundType)
{
    return nBackgroundType == LABEL_BACKGROUND_HALF_HALO || nBackgroundType == LABEL_BACKGROUND_HALO;
}

// Built once, on the first call, and shared from then on. Centring both ways makes the drawing
// origin the middle of the text, so a caller can turn the text about that point.
const StringFormat& CentringFormat()
{
    static const StringFormat format = [] {
        StringFormat f;
        f.SetAlignment(StringAlignmentCenter);
        f.SetLineAlignment(StringAlignmentCenter);
        return f;
    }();
    return format;
}

// The path of a text, stroked with the pen when given and filled with the brush when given.
void DrawTextPath(Graphics* pGraphics, const CString& strText, int nFontStyle, REAL emSize, const PointF& ptOrigin,
                  const StringFormat* pFormat, const Pen* pPen, const Brush* pBrush)
{
    GraphicsPath path;
    path.AddString(strText.GetString(), strText.GetLength(), g_pLabelFontFamily, nFontStyle, emSize, ptOrigin, pFormat);
    // The stroke has to come before the fill. The fill then covers the inner half of the pen, so a
    // pen 3 wide shows about 1.5 outside the letter.
    if (pPen)
        pGraphics->DrawPath(pPen, &path);
    if (pBrush)
        pGraphics->FillPath(pBrush, &path);
}

// The axis-aligned box of a piece running from A to E, H high across its direction beta (a
// bearing: the screen direction across it is (cos beta, sin beta)).
RectF PieceBox(double ax, double ay, double ex, double ey, double dBearing, double H)
{
    // Half the height, laid across the piece. For bearing 90 degrees this is (0, H/2), so a piece
    // 10 long and 20 high gives a box of 10 by 20.
    const double cx = std::cos(dBearing) * H / 2, cy = std::sin(dBearing) * H / 2;
    const double xs[4] = {ax + cx, ax - cx, ex + cx, ex - cx};
    const double ys[4] = {ay + cy, ay - cy, ey + cy, ey - cy};
    // The extremes of the four corners give the upright box round a turned piece. At 45 degrees
    // the same 10 by 20 piece needs about 21 by 21, so slanted names claim more room than they
    // cover.
    const auto [x0, x1] = std::minmax_element(xs, xs + 4);
    const auto [y0, y1] = std::minmax_element(ys, ys + 4);
    return RectF(static_cast<REAL>(*x0), static_cast<REAL>(*y0), static_cast<REAL>(*x1 - *x0),
                 static_cast<REAL>(*y1 - *y0));
}

// One piece of a name along a line, as place leaves it for drawing. Its text and width are not
// kept here: they stand at the same index in the pieces and widths arrays.
struct PlacedPiece
{
    double x, y;   // the piece's end on the screen
    double dAngle; // degrees, clockwise from the screen's x axis
};
} // namespace

// ---- The shared text drawing ------------------------------------------------------------------

void CMapView::DrawLabelText(bool bStroke, bool bFill, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType,
                             bool bTagged, const CString& strText, int nFontStyle, Graphics* pGraphics, ARGB argbText,
                             double dSize, const PointF& ptOrigin)
{
    // Must run before g_pLabelFontFamily is used. The callers in the label code pass bold text
    // with dSize not yet scaled; the scaling to pixels happens here.
    CreateMapGlobals();
    const REAL emSize = static_cast<REAL>(dSize * m_dDpiScale);
    const StringFormat* pFormat = &CentringFormat();
    const ARGB argbShadow = WithAlpha(kBlack, GetLabelShadowAlpha(255, nShadowDepth));
    // The k-th shadow copy lies k steps down and to the right, a step being one pixel at 96 dots
    // per inch. At scale 1.5 and depth 3 the offsets are 1.5, 3 and 4.5.
    const auto Shadow = [&](int k) {
        return PointF(static_cast<REAL>(ptOrigin.X + k * m_dDpiScale), static_cast<REAL>(ptOrigin.Y + k * m_dDpiScale));
    };
    // One call draws either the shadow or the text, depending on bTextPass. Within it bStroke and
    // bFill can be asked for separately, which lets a name in pieces lay down all its halos before
    // its letters.
    if (IsHaloType(nBackgroundType)) {
        if (bTextPass) {
            const LabelColors colors = GetLabelContrastColors(argbText, bTagged, nBackgroundType);
            Pen halo(Color(colors.argbHalo), static_cast<REAL>(3 * m_dDpiScale));
            // Cuts off the long spikes that a wide pen would leave at sharp corners of letters.
            halo.SetMiterLimit(2);
            SolidBrush fill{Color(colors.argbText)};
            DrawTextPath(pGraphics, strText, nFontStyle, emSize, ptOrigin, pFormat, bStroke ? &halo : nullptr,
                         bFill ? &fill : nullptr);
        } else {
            Pen pen(Color(argbShadow), 3);
            pen.SetMiterLimit(2);
            SolidBrush fill{Color(argbShadow)};
            // The loop starts at 1, so a shadow depth of 0 draws no shadow.
            for (int k = 1; k <= nShadowDepth; ++k)
                DrawTextPath(pGraphics, strText, nFontStyle, emSize, Shadow(k), pFormat, bStroke ? &pen : nullptr,
                             bFill ? &fill : nullptr);
        }
        return;
    }
    // Text without a halo has nothing to stroke. Returning here means the stroke sweep over a
    // name's pieces draws nothing, and the text appears once, in the fill sweep.
    if (!bFill)
        return;
    const Font font(g_pLabelFontFamily, emSize, nFontStyle, UnitPixel);
    if (bTextPass) {
        SolidBrush brush{Color(argbText)};
        pGraphics->DrawString(strText.GetString(), strText.GetLength(), &font, ptOrigin, pFormat, &brush);
    } else {
        SolidBrush brush{Color(argbShadow)};
        for (int k = 1; k <= nShadowDepth; ++k)
            pGraphics->DrawString(strText.GetString(), strText.GetLength(), &font, Shadow(k), pFormat, &brush);
    }
}

// ---- Area labels -----------------------------------------------------------------------------

void CMapView::DrawFilledLabel(double dMinLat, double dMinLon, double dMaxLat, double dMaxLon, double dLabelLat,
                               double dLabelLon, bool bExplicit, const CString& strText, CTerraDoc* pDoc, bool bTagged,
                               Graphics* pGraphics, int nImportance, ARGB argbText, bool bTextPass,
                               uint16_t nShadowDepth, uint16_t nBackgroundType, CPtrList* pLabelList)
{
    try {
        // As with leg labels, a marked object loses its label while it is dragged.
        if ((m_bDragging && bTagged) || strText.IsEmpty() || !pDoc)
            return;
        const double dSize = pDoc->GetTextPointSize(nImportance);
        if (dSize <= 0)
            return;
        CreateMapGlobals();
        CString strError;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0, lx = 0, ly = 0;
        // Two opposite corners of the area are projected. The width is taken as an absolute value
        // because either corner may end up on the left.
        const bool bCorners =
            LatLonToScreen(dMinLat, dMinLon, x1, y1, strError) && LatLonToScreen(dMaxLat, dMaxLon, x2, y2, strError);
        const double W = std::fabs(x2 - x1);
        // A cheap first test, before any measuring, that reckons 0.4 of the text size per
        // character. Twenty characters at 12 pixels need 96, so a narrower area gets no label. A
        // label with an explicit place skips both width tests.
        if (bCorners && !bExplicit && W < 0.4 * strText.GetLength() * dSize * m_dDpiScale)
            return;

        const REAL emSize = static_cast<REAL>(dSize * m_dDpiScale);
        const Font font(g_pLabelFontFamily, emSize, FontStyleBold, UnitPixel);
        RectF box;
        // The typographic format leaves out the padding of the default one. The drawing below uses
        // the same format, so the text fills the box measured here.
        pGraphics->MeasureString(strText.GetString(), strText.GetLength(), &font, PointF(0, 0), g_pTypographicFormat,
                                 &box);
        double w = box.Width, h = box.Height * 1.05;
        // A framed label needs room at its sides: h/4 in all, of which h/8 is left before the text
        // when it is drawn. With h = 16 the box grows by 4.5 and the text starts 2 inside the
        // frame.
        if (nBackgroundType == LABEL_BACKGROUND_BOX)
            w += h / 4 + 0.5;
        // The exact test: the measured label may take up at most three quarters of the area's
        // width.
        if (bCorners && !bExplicit && w > 0.75 * W)
            return;
        // An explicit place lifts the width tests but not this one: without both corners on the
        // screen there is no label.
        if (!bCorners || !LatLonToScreen(dLabelLat, dLabelLon, lx, ly, strError))
            return;
        // The label point is the centre of the box.
        RectF rc(static_cast<REAL>(lx - w / 2), static_cast<REAL>(ly - h / 2), static_cast<REAL>(w),
                 static_cast<REAL>(h));

        // Without a list labels may overlap freely. With one, a collision drops this label and
        // records that something was left out.
        if (pLabelList) {
            if (OverlapsPlacedLabel(rc, *pLabelList)) {
                m_bLabelOverflow = 1;
                return;
            }
            // CPtrList does not delete what its pointers refer to, so whoever empties the list
            // must free these rectangles. The box is added before any drawing, so later labels
            // give way to this one.
            if (HideOverlappingText())
                pLabelList->AddHead(new RectF(rc));
        }

        const LabelColors colors = GetLabelContrastColors(argbText, bTagged, nBackgroundType);
        const GraphicsState state = pGraphics->Save();
        if (m_dRotation != 0) {
            // The label stays upright on the turned map.
            pGraphics->TranslateTransform(static_cast<REAL>(lx), static_cast<REAL>(ly));
            // After the move and the turn the origin is the label point, so rc has to be made
            // relative to it. On an unturned map rc keeps its screen coordinates and no transform
            // is set.
            pGraphics->RotateTransform(static_cast<REAL>(-m_dRotation));
            rc.Offset(static_cast<REAL>(-lx), static_cast<REAL>(-ly));
        }
        const ARGB argbShadow = WithAlpha(kBlack, GetLabelShadowAlpha(255, nShadowDepth));
        // The copies are shifted within the label's own frame, so the shadow falls on the same
        // side of the text however the map is turned.
        const auto Shadow = [&](int k) {
            RectF shifted = rc;
            shifted.Offset(static_cast<REAL>(k * m_dDpiScale), static_cast<REAL>(k * m_dDpiScale));
            return shifted;
        };
        // An area label is one piece, so its halo and fill can be drawn in a single call, unlike a
        // name along a line.
        if (IsHaloType(nBackgroundType)) {
            if (bTextPass) {
                Pen halo(Color(colors.argbHalo), static_cast<REAL>(3 * m_dDpiScale));
                halo.SetMiterLimit(2);
                SolidBrush fill{Color(colors.argbText)};
                DrawTextPath(pGraphics, strText, FontStyleBold, emSize, PointF(rc.X, rc.Y), g_pTypographicFormat, &halo,
                             &fill);
            } else {
                Pen pen(Color(argbShadow), 3);
                pen.SetMiterLimit(2);
                SolidBrush fill{Color(argbShadow)};
                for (int k = 1; k <= nShadowDepth; ++k) {
                    const RectF at = Shadow(k);
                    DrawTextPath(pGraphics, strText, FontStyleBold, emSize, PointF(at.X, at.Y), g_pTypographicFormat,
                                 &pen, &fill);
                }
            }
        } else if (nBackgroundType == LABEL_BACKGROUND_BOX) {
            // Smoothing is switched off so that the straight edges of the box come out sharp. The
            // former mode is put back afterwards.
            const SmoothingMode previous = pGraphics->GetSmoothingMode();
            pGraphics->SetSmoothingMode(SmoothingModeNone);
            if (bTextPass) {
                SolidBrush fill{Color(colors.argbHalo)};
                pGraphics->FillRectangle(&fill, rc);
                Pen frame(Color(colors.argbText), static_cast<REAL>(m_dDpiScale));
                pGraphics->DrawRectangle(&frame, rc);
                // Shifting a copy moves the text off the left frame while rc itself stays as the
                // frame was drawn.
                RectF inner = rc;
                inner.X = static_cast<REAL>(inner.X + h / 8);
                SolidBrush text{Color(colors.argbText)};
                pGraphics->DrawString(strText.GetString(), strText.GetLength(), &font, inner, g_pTypographicFormat,
                                      &text);
            } else {
                // A framed label casts the shadow of its box, so no text is drawn in the shadow
                // pass.
                SolidBrush shadow{Color(argbShadow)};
                for (int k = 1; k <= nShadowDepth; ++k)
                    pGraphics->FillRectangle(&shadow, Shadow(k));
            }
            pGraphics->SetSmoothingMode(previous);
        } else if (bTextPass) {
            // Plain text takes the caller's colour as it is, not the contrast colours that the
            // halo and box types need.
            SolidBrush brush{Color(argbText)};
            pGraphics->DrawString(strText.GetString(), strText.GetLength(), &font, PointF(rc.X, rc.Y),
                                  g_pTypographicFormat, &brush);
        } else {
            SolidBrush brush{Color(argbShadow)};
            for (int k = 1; k <= nShadowDepth; ++k) {
                const RectF at = Shadow(k);
                pGraphics->DrawString(strText.GetString(), strText.GetLength(), &font, PointF(at.X, at.Y),
                                      g_pTypographicFormat, &brush);
            }
        }
        // Undoes the counter-turn, so the next label starts from the transform the caller had set.
        pGraphics->Restore(state);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawFilledLabel", e);
        e->Delete();
    }
}

// ---- The label passes ------------------------------------------------------------------------

void CMapView::DrawRouteLabels(bool, Graphics* pGraphics, CTerraDoc* pDoc, const RectF*, bool, bool bTextPass,
                               uint16_t nShadowDepth, uint16_t nBackgroundType, CPtrList* pLabelList, double)
{
    try {
        // 0 means no text, 2 chooses the name column, and other values choose the label column.
        const int nText = MapPreference(&CPreferences::m_MapText, _T("Map"), _T("Text"), 1);
        const int nColumn = nText == 2 ? kColumnName : kColumnLabel;
        // Without a list of placed boxes the later routes are labelled first.
        POSITION pos = pLabelList ? m_listOnscreenRoutes.GetHeadPosition() : m_listOnscreenRoutes.GetTailPosition();
        while (pos) {
            // GetNext and GetPrev move pos on before the route is looked at, so continue cannot
            // stall the loop.
            CRoute* pRoute = pLabelList ? m_listOnscreenRoutes.GetNext(pos) : m_listOnscreenRoutes.GetPrev(pos);
            if (!pRoute)
                continue;
            const bool bTagged = pRoute->IsMarked();
            const int nImportance = pRoute->GetImportance();
            CRouteStyle* pStyle = pRoute->FindStyleOrDefault(pDoc);
            // The leg labels are drawn first, and the list of placed boxes is not passed to them,
            // so they neither give way to other labels nor reserve room.
            DrawRouteEdgeLabels(pRoute, nullptr, nullptr, pStyle, pDoc, pGraphics, bTagged, nImportance, nText,
                                m_argbTextColor, bTextPass, nShadowDepth, nBackgroundType);
            // The preference is the same for every route, so the first one settles the matter for
            // the whole list.
            if (nText == 0)
                break;
            // An open or unfilled route gets its name along the line, a filled one in its area;
            // DrawLineName decides from the second argument.
            DrawLineName(pRoute, pRoute->IsFilled(pDoc), pRoute, nullptr, nullptr, pStyle, pDoc, pGraphics, bTagged,
                         nImportance, nColumn, bTextPass, nShadowDepth, nBackgroundType, pLabelList);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawRouteLabels", e);
        e->Delete();
    }
}

// Does for one list of tracks or shapes what DrawRouteLabels does for routes. The list holds
// untyped pointers, so bShapes must match its contents, or the casts below are wrong.
void CMapView::DrawTrackShapeLabels(CPtrList* pList, bool bShapes, bool, Graphics* pGraphics, CTerraDoc* pDoc,
                                    const RectF*, bool, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType,
                                    CPtrList* pLabelList, double)
{
    try {
        if (!pList)
            return;
        const int nText = MapPreference(&CPreferences::m_MapText, _T("Map"), _T("Text"), 1);
        const int nColumn = nText == 2 ? kColumnName : kColumnLabel;
        POSITION pos = pList->GetHeadPosition();
        while (pos) {
            void* pItem = pList->GetNext(pos);
            // One of pTrack and pShape stays null, and CLinePoints later tells from that which
            // kind of line it has.
            CTrack* pTrack = bShapes ? nullptr : static_cast<CTrack*>(pItem);
            CShape* pShape = bShapes ? static_cast<CShape*>(pItem) : nullptr;
            CTrackShapeBase* pLine = bShapes ? static_cast<CTrackShapeBase*>(pShape) : pTrack;
            if (!pLine)
                continue;
            // Consecutive lines of one type share one look-up; an empty cache is never used.
            if (!m_pStyleCache || pLine->GetType().CompareNoCase(m_strStyleCacheType) != 0) {
                // The pointer and its type are members that live on after this call, so they must
                // change together: the next line is compared with the type alone.
                m_pStyleCache = pLine->GetStyle(pDoc);
                m_strStyleCacheType = pLine->GetType();
            }
            // This may be null when no style was found. The leg labels then return at once, and
            // the name is treated as that of an unfilled line.
            CRouteStyle* pStyle = m_pStyleCache;
            const bool bTagged = pLine->IsMarked();
            const int nImportance = pLine->GetImportance();
            DrawRouteEdgeLabels(nullptr, pTrack, pShape, pStyle, pDoc, pGraphics, bTagged, nImportance, nText,
                                m_argbTextColor, bTextPass, nShadowDepth, nBackgroundType);
            if (nText == 0)
                break;
            // A track or shape counts as an area only when it is closed and its style has a fill
            // pattern. An open line with a fill pattern is still labelled along its length.
            DrawLineName(pLine, pLine->IsClosed() && pStyle && pStyle->GetFillPattern() != 0, nullptr, pTrack, pShape,
                         pStyle, pDoc, pGraphics, bTagged, nImportance, nColumn, bTextPass, nShadowDepth,
                         nBackgroundType, pLabelList);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawTrackShapeLabels", e);
        e->Delete();
    }
}

void CMapView::DrawLineName(CGeoLineObject* pLine, bool bFilled, CRoute* pRoute, CTrack* pTrack, CShape* pShape,
                            CRouteStyle* pStyle, CTerraDoc* pDoc, Graphics* pGraphics, bool bTagged, int nImportance,
                            int nColumn, bool bTextPass, uint16_t nShadowDepth, uint16_t nBackgroundType,
                            CPtrList* pLabelList)
{
    CString strText;
    // The text is fetched before any position is worked out, so a line without one costs little.
    pLine->GetStr(pDoc, nColumn, strText, true);
    if (strText.IsEmpty())
        return;
    // The linear path works out its own bounds and place. Everything below serves area labels.
    if (!bFilled) {
        DrawTrackLinearLabels(strText, pLabelList, pRoute, pTrack, pShape, pStyle, pDoc, pGraphics, bTagged,
                              nImportance, m_argbTextColor, bTextPass, nShadowDepth, nBackgroundType);
        return;
    }
    double dLat = 0, dLon = 0, x = 0, y = 0;
    // The position is used whatever this returns. The result tells whether the label has a place
    // of its own, which lifts the width tests in DrawFilledLabel.
    const bool bExplicit = pLine->GetFilledLabelLocation(dLat, dLon);
    CString strError;
    // Checked early to save fetching the bounds; the screen position itself is worked out again in
    // DrawFilledLabel.
    if (!LatLonToScreen(dLat, dLon, x, y, strError))
        return;
    double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
    pLine->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
    DrawFilledLabel(dMinLat, dMinLon, dMaxLat, dMaxLon, dLat, dLon, bExplicit, strText, pDoc, bTagged, pGraphics,
                    nImportance, m_argbTextColor, bTextPass, nShadowDepth, nBackgroundType, pLabelList);
}

// ---- A name along its line -------------------------------------------------------------------

void CMapView::DrawTrackLinearLabels(const CString& strName, CPtrList* pLabelList, CRoute* pRoute, CTrack* pTrack,
                                     CShape* pShape, CRouteStyle* pStyle, CTerraDoc* pDoc, Graphics* pGraphics,
                                     bool bTagged, int nImportance, ARGB argbText, bool bTextPass,
                                     uint16_t nShadowDepth, uint16_t nBackgroundType)
{
    try {
        if ((m_bDragging && bTagged) || !pDoc)
            return;
        const double dSize = pDoc->GetTextPointSize(nImportance);
        if (dSize <= 0)
            return;
        // A name along a line is a single row, so line breaks inside it become blanks.
        const CString strText = CStringUtils::ReplaceNewlinesWithBlanks(strName);
        if (strText.IsEmpty())
            return;
        const CLinePoints line(pRoute, pTrack, pShape);
        CGeoLineObject* pObject = line.Object();
        if (!pObject)
            return;

        CString strError;
        double dMinLat = 0, dMinLon = 0, dMaxLat = 0, dMaxLon = 0;
        pObject->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon);
        double dMinX = 0, dMaxX = 0, dMinY = 0, dMaxY = 0;
        if (!GetScreenBoundsOfBox(dMinLat, dMinLon, dMaxLat, dMaxLon, dMinX, dMaxX, dMinY, dMaxY, strError))
            return;
        // A cheap rejection before measuring: half the text size per character against the width
        // plus height of the line's box. Twenty characters at 12 pixels need 120, so a box of 70
        // by 40 is too small.
        if (strText.GetLength() * dSize * m_dDpiScale / 2 > (dMaxX - dMinX) + (dMaxY - dMinY))
            return;
        const int nCount = line.Count();
        if (nCount < 2)
            return;

        CreateMapGlobals();
        // Without a style, or with a thinner line, a width of 3 is used, which keeps a minimum gap
        // between line and text.
        const double dLineWidth = std::max(3.0, pStyle ? pStyle->GetWidthForDisplay() : 3.0);
        const Font font(g_pLabelFontFamily, static_cast<REAL>(dSize * m_dDpiScale), FontStyleBold, UnitPixel);
        // A piece takes at least one character, so there are at most as many pieces as characters,
        // plus the closing 0.
        const size_t nSlots = static_cast<size_t>(strText.GetLength()) + 1;
        std::vector<CString> pieces(nSlots);
        std::vector<double> widths(nSlots, 0.0);
        double H = 0;
        // Fills pieces and widths in step and sets H to the greatest height. The zeros already in
        // widths also end the list should the measuring break off early.
        GetCharWidths(strText, pGraphics, &font, pieces.data(), widths.data(), H);
        const double dOffset = MetersToRadians((H / 2 + dLineWidth / 4) * m_dMetersPerPixel);

        // Lays the pieces along the line from distance d on; false when the name does not fit
        // whole there. nStep tells which way it ran, bWestward that it went round bends
        // dToBend (radians) along the line from d before its first piece, onto a stretch that
        // heads west.
        std::vector<PlacedPiece> placed;
        const auto place = [&](double d, int& nStep, bool& bWestward, double& dToBend) -> bool {
            // place may run twice, so whatever the first try left behind is dropped.
            placed.clear();
            bWestward = false;
            dToBend = 0;
            double dLat = 0, dLon = 0;
            // The index returned is that of the point before distance d, whose bearing leads on
            // through the place found; a negative index means there is none.
            int i = pObject->GetInterpolatedPoint(d, &dLat, &dLon, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr);
            LinePoint point;
            if (i < 0 || !line.Get(i, point))
                return false;

            // A line heading west is written from its later points toward its earlier ones, so
            // that the name reads from left to right.
            double b = point.dBearing;
            nStep = 1;
            const int nFoundSegment = point.nSegment;
            // Bearings above 180 degrees head west. For 270 the step becomes -1, the point behind
            // the start is now the later one, and b turns to 90, so that from here on b is the way
            // the name runs.
            if (b > kPi) {
                nStep = -1;
                ++i;
                b -= kPi;
                if (i >= nCount || !line.Get(i, point))
                    return false;
            }
            // The walk stops where the next point belongs to another segment than this one. For a
            // shape the point before d decides, for other lines the point behind the name's start.
            const int nLabelSegment = pShape ? nFoundSegment : point.nSegment;

            // With b between 0 and 180 degrees this points to the northern side of the line. For b
            // = 90 it is 0, so on an unturned map the name stands above its line.
            const double dPerp = NormalizeAngle(b - kHalfPi);
            // The direction back to where the name came from. At the next bend it is paired with
            // the way out to find the middle between the two.
            double dBack = NormalizeAngle(b - kPi);
            double dStartLat = 0, dStartLon = 0, dAnchorLat = 0, dAnchorLon = 0;
            // The name runs on a row parallel to the line. Start is the row's point beside the
            // vertex behind, anchor the one beside d, where the first piece begins.
            GetGreatCircleDestination(point.dLat, point.dLon, dPerp, dOffset, &dStartLat, &dStartLon);
            GetGreatCircleDestination(dLat, dLon, dPerp, dOffset, &dAnchorLat, &dAnchorLon);
            double ax = 0, ay = 0;
            if (!LatLonToScreen(dAnchorLat, dAnchorLon, ax, ay, strError))
                return false;

            // Where dToBend is measured from: first the starting place, then each bend passed
            // before the first piece.
            double dFromLat = dLat, dFromLon = dLon;
            // The loop has no step of its own. A turn either goes round a bend, moving i, or
            // places a piece, moving j, so it ends at the closing 0 or at the end of the line.
            for (size_t j = 0; widths[j] != 0;) {
                const int k = i + nStep;
                LinePoint next;
                // Running out of points or into another segment fails the whole name; it is not
                // cut short.
                if (k < 0 || k >= nCount || !line.Get(k, next) || next.nSegment != nLabelSegment)
                    return false;
                // The direction that leaves point k the way the name runs.
                double dOut = next.dBearing;
                // Running backward, the way out of k is the bearing of k - 1 reversed. At the end
                // of the line there is no such point, so k's own bearing is reversed and the row
                // runs straight on.
                if (nStep < 0) {
                    LinePoint before;
                    const bool bBefore = k > 0 && line.Get(k - 1, before) && before.nSegment == next.nSegment;
                    dOut = (bBefore ? before.dBearing : next.dBearing) + kPi;
                }
                dOut = NormalizeAngle(dOut);
                double dVertexLat = 0, dVertexLon = 0, vx = 0, vy = 0;
                // The row turns at a point on the middle line between the way back and the way
                // out. On a straight run east these are 270 and 90 degrees, and the middle wanted
                // is 0, the same side as dPerp.
                GetGreatCircleDestination(next.dLat, next.dLon, GetMidAngle(dBack, dOut), dOffset, &dVertexLat,
                                          &dVertexLon);
                if (!LatLonToScreen(dVertexLat, dVertexLon, vx, vy, strError))
                    return false;
                // The anchor does not move at a bend, so the room is measured straight from the
                // last piece's end to the vertex, even when bends lie between.
                if (RadiansToMeters(GetGreatCircleDistance(dAnchorLat, dAnchorLon, dVertexLat, dVertexLon)) <
                    widths[j] * m_dMetersPerPixel) {
                    // The piece does not fit before the bend: go round it.
                    i = k;
                    // The next stretch of the row starts at this vertex, while the anchor stays
                    // behind, so the piece may cut the corner.
                    dStartLat = dVertexLat;
                    dStartLon = dVertexLon;
                    dBack = NormalizeAngle(dOut - kPi);
                    // Bends after the first piece are not counted, since only the stretch where
                    // the name begins decides whether it would be upside down. The last bend
                    // before that piece sets bWestward.
                    if (placed.empty()) {
                        bWestward = dOut > kPi;
                        dToBend += GetGreatCircleDistance(dFromLat, dFromLon, next.dLat, next.dLon);
                        dFromLat = next.dLat;
                        dFromLon = next.dLon;
                    }
                    // The same piece is tried again on the next stretch, because j has not moved.
                    continue;
                }
                double sx = 0, sy = 0, ex = 0, ey = 0, dEndLat = 0, dEndLon = 0;
                if (!LatLonToScreen(dStartLat, dStartLon, sx, sy, strError) ||
                    !LatLonToScreen(dAnchorLat, dAnchorLon, ax, ay, strError))
                    return false;
                // The end of the piece is where the row from start to vertex meets a circle one
                // width wide round the anchor. After a bend the anchor lies off that row, so
                // stepping along it by the width would give the wrong length.
                if (!IntersectLineCircle(sx, sy, vx, vy, ax, ay, widths[j], &ex, &ey))
                    return false;
                if (!ScreenToLatLon(ex, ey, dEndLat, dEndLon, strError))
                    return false;
                // Taken from anchor to end, not from the line, so a piece that cuts a corner is
                // turned to its own slant.
                const double dBearing = GetGreatCircleBearing(dAnchorLat, dAnchorLon, dEndLat, dEndLon);
                const RectF box = PieceBox(ax, ay, ex, ey, dBearing, H);
                // The name is given up as a whole when any piece touches a label already placed.
                // Its own pieces are not in the list yet, so they cannot get in each other's way
                // here.
                if (pLabelList && OverlapsPlacedLabel(box, *pLabelList)) {
                    m_bLabelOverflow = 1;
                    return false;
                }
                // Bearings count from straight up and text angles from the x axis, hence the
                // quarter turn: bearing 90 gives 0, bearing 135 gives 45.
                placed.push_back({ex, ey, (dBearing - kHalfPi) * kDegreesPerRadian});
                // The next piece begins where this one ends, so its width is measured from here.
                dAnchorLat = dEndLat;
                dAnchorLon = dEndLon;
                ax = ex;
                ay = ey;
                ++j;
            }
            return true;
        };

        // A negative distance means that no place was set, and the middle of the line is used. d
        // is an angle along the line, like dToBend, so the two can be added below.
        double d = pObject->m_dLabelDistance;
        if (d < 0)
            d = pObject->GetDouble(kFieldLength) / 2;
        int nStep = 1;
        bool bWestward = false;
        double dToBend = 0;
        // Kept because the first try may raise the flag for a placement that is then thrown away.
        const auto nOverflowBefore = m_bLabelOverflow;
        const bool bPlaced = place(d, nStep, bWestward, dToBend);
        // The name began only past a bend, on a stretch that heads west: it is written over
        // that stretch from its far end instead, so that it reads from left to right there
        // too, ending short of the bend by the room that going round it takes. Where the
        // upside-down placement failed is no matter then.
        if (!bWestward && !bPlaced)
            return;
        if (bWestward) {
            // The flag goes back to its earlier value, so that only the second try can report a
            // collision.
            m_bLabelOverflow = nOverflowBefore;
            double dPixels = 0;
            for (size_t j = 0; widths[j] != 0; ++j)
                dPixels += widths[j];
            // The room for the whole name plus twice the offset, which leaves space for rounding
            // the bend.
            const double dStretch = MetersToRadians(dPixels * m_dMetersPerPixel) + 2 * dOffset;
            // With d = 10, a bend 2 ahead and a stretch of 5 the second try starts at 17 and runs
            // back toward the bend. The distance is computed before place resets the values it
            // takes by reference. A second westward result ends the attempt, so there are at most
            // two.
            if (!place(d + nStep * (dToBend + dStretch), nStep, bWestward, dToBend) || bWestward)
                return;
        }
        // Happens when GetCharWidths delivered no piece: place then succeeds without placing
        // anything.
        if (placed.empty())
            return;

        // The name may bend with its line, but not round a tight curve.
        double dLowest = 0, dHighest = 0;
        // Turns are counted from the first piece, and the spread between the lowest and highest is
        // what is limited. Pieces at +30 and -20 degrees spread over 50, so the name is dropped
        // although neither alone passes 45.
        const double dFirst = placed.front().dAngle * kRadiansPerDegree;
        for (const PlacedPiece& piece : placed) {
            const double dTurn = GetAngleDifference(dFirst, piece.dAngle * kRadiansPerDegree);
            dLowest = std::min(dLowest, dTurn);
            dHighest = std::max(dHighest, dTurn);
            if (dHighest - dLowest > kMaxLabelTurn)
                return;
        }

        // Every halo first, then every fill, so that no halo covers a neighbouring piece.
        const bool bHide = pLabelList && HideOverlappingText();
        for (int nSweep = 1; nSweep <= 2; ++nSweep) {
            for (size_t j = 0; j < placed.size(); ++j) {
                const PlacedPiece& piece = placed[j];
                if (bHide)
                    pLabelList->AddHead(new RectF(static_cast<REAL>(piece.x - widths[j]),
                                                  static_cast<REAL>(piece.y - H / 2), static_cast<REAL>(widths[j]),
                                                  static_cast<REAL>(H)));
                const GraphicsState state = pGraphics->Save();
                // The origin goes to the end of the piece, is turned there, and then moves back
                // half a width along the turned axis. That is the middle of the piece, where the
                // centred text belongs; the order of the three steps matters.
                pGraphics->TranslateTransform(static_cast<REAL>(piece.x), static_cast<REAL>(piece.y));
                pGraphics->RotateTransform(static_cast<REAL>(piece.dAngle));
                pGraphics->TranslateTransform(static_cast<REAL>(-widths[j] / 2), 0);
                // The first sweep asks for the stroke and the second for the fill. Background
                // types without a halo draw nothing in the first.
                DrawLabelText(nSweep == 1, nSweep == 2, bTextPass, nShadowDepth, nBackgroundType, bTagged, pieces[j],
                              FontStyleBold, pGraphics, argbText | kOpaque, dSize, PointF(0, 0));
                pGraphics->Restore(state);
            }
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawTrackLinearLabels", e);
        e->Delete();
    }
}

// Cuts the text into short pieces for placing along a line and returns their total width. The
// caller must provide room for one entry more than the text has characters, because a width of 0
// closes the list.
double CMapView::GetCharWidths(const CString& strText, Graphics* pGraphics, const Font* pFont, CString* pPieces,
                               double* pWidths, double& dMaxHeight)
{
    try {
        dMaxHeight = 0;
        const RectF layout(0, 0, kUnboundedLayout, kUnboundedLayout);
        // The height is taken from the strings that contain the piece. It is the greatest seen so
        // far, so the limit on a piece's width can grow as the text is read.
        const auto Measure = [&](const CString& s, bool bHeight) {
            RectF box;
            pGraphics->MeasureString(s.GetString(), s.GetLength(), pFont, layout, nullptr, &box);
            if (bHeight)
                dMaxHeight = std::max(dMaxHeight, static_cast<double>(box.Height));
            return static_cast<double>(box.Width);
        };
        // One character, or a surrogate pair, from position p.
        const auto Unit = [&](int p) {
            // A high surrogate and the unit after it form one character. Splitting them between
            // two pieces would leave two halves that cannot be drawn.
            const TCHAR c = strText[p];
            const int n = c >= 0xD800 && c <= 0xDBFF && p + 1 < strText.GetLength() ? 2 : 1;
            return strText.Mid(p, n);
        };
        const int nLength = strText.GetLength();
        double dTotal = 0;
        int nPiece = 0;
        int nStart = 0;
        while (nStart < nLength) {
            // Each piece is measured between its neighbours, so kerning and ligatures with
            // them count as they do in the whole text.
            const CString strLeft = nStart > 0 ? strText.Mid(nStart - 1, 1) : strText.Mid(0, 1);
            CString strPiece;
            double dWidth = 0;
            int p = nStart;
            while (p < nLength) {
                const CString strUnit = Unit(p);
                strPiece += strUnit;
                p += strUnit.GetLength();
                // At the end of the text its last character stands in for the missing right
                // neighbour, just as the first one does on the left at the start.
                const CString strRight = p < nLength ? strText.Mid(p, 1) : strText.Mid(nLength - 1, 1);
                // The width is what the piece adds between its neighbours, which also cancels the
                // padding of MeasureString. If the neighbours measure 20 alone and 32 with the
                // piece, the piece is 12 wide.
                dWidth = Measure(strLeft + strPiece + strRight, true) - Measure(strLeft + strRight, false);
                // Short pieces let the name follow bends. At height 20 the limit is 15, so letters
                // 7 wide go three to a piece. A blank ends its piece at once, so a word starts a
                // new one.
                if (strUnit == _T(" ") || dWidth > kPieceShareOfHeight * dMaxHeight)
                    break;
            }
            // A 0 ends the list: a piece that measures nothing still keeps its place.
            dWidth = std::max(dWidth, 0.01);
            // Text and width go to the same index, which the placing and the drawing both rely on.
            pPieces[nPiece] = strPiece;
            pWidths[nPiece] = dWidth;
            dTotal += dWidth;
            ++nPiece;
            // At least one character has been taken, so the outer loop moves on every time.
            nStart = p;
        }
        pWidths[nPiece] = 0;
        return dTotal;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::GetCharWidths", e);
        e->Delete();
        // The caller does not look at this result; it goes by the widths written so far.
        return 0;
    }
}

bool CMapView::GetScreenBoundsOfBox(double dLat1, double dLon1, double dLat2, double dLon2, double& dMinX,
                                    double& dMaxX, double& dMinY, double& dMaxY, CString& strError)
{
    // All four corners are needed: on a turned map any of them can be the leftmost or the highest.
    const double corners[4][2] = {{dLat1, dLon1}, {dLat1, dLon2}, {dLat2, dLon1}, {dLat2, dLon2}};
    // Starting values beyond any screen position, so the first corner replaces all four.
    dMinX = dMinY = 1e300;
    dMaxX = dMaxY = -1e300;
    for (const auto& corner : corners) {
        double x = 0, y = 0;
        // One corner that cannot be projected fails the whole box. The outputs may be half filled
        // then and must be used only after true.
        if (!LatLonToScreen(corner[0], corner[1], x, y, strError))
            return false;
        dMinX = std::min(dMinX, x);
        dMaxX = std::max(dMaxX, x);
        dMinY = std::min(dMinY, y);
        dMaxY = std::max(dMaxY, y);
    }
    return true;
}
