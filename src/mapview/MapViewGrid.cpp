// The coordinate grid over the map: the lines of the default coordinate format's grid, built
// cell by cell in the grid's own coordinates, and their values written along the edges.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Locations.h"
#include "geodesy/ReceiverEncodings.h"
#include "geodesy/Units.h"
#include "mapview/MapGlobals.h"
#include "projections/Projection.h"
#include "projections/ProjectionEquirectangular.h"
#include "projections/ProjectionLambert.h"
#include "projections/ProjectionMercator.h"
#include "projections/ProjectionPolyconic.h"
#include "projections/ProjectionStereographic.h"
#include "projections/ProjectionSwiss.h"
#include "projections/ProjectionTM.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"

#include <cmath>
#include <optional>
#include <vector>

namespace {
// Draws a coordinate grid and its edge labels for a projection that may differ from the map's own.
// DrawGrid checks the map's extent, takes a spacing from GetGridStep, converts the map bounds into
// grid coordinates and draws each cell edge as a line between two converted nodes. DrawGridLabels
// asks GetGridStep for the same spacing, so its values belong to the drawn lines, then walks the
// four edges and writes what FormatGridLabel returns. DrawGrid expects bRotated set and
// DrawGridLabels expects it clear, since the labels turn their points themselves. This constant
// caps the rows, columns and cells of one range.
constexpr int kMaxCells = 100;

// The central meridian of the families that have one; none for the others.
std::optional<double> CentralMeridian(const CProjection* p)
{
    if (auto* q = dynamic_cast<const CProjectionLambert*>(p))
        return q->GetCentralMeridian();
    if (auto* q = dynamic_cast<const CProjectionTransverseMercator*>(p))
        return q->GetCentralMeridian();
    if (auto* q = dynamic_cast<const CProjectionPolyconic*>(p))
        return q->GetCentralMeridian();
    if (auto* q = dynamic_cast<const CProjectionStereographic*>(p))
        return q->GetCentralMeridian();
    if (auto* q = dynamic_cast<const CProjectionSwissObliqueMercator*>(p))
        return q->GetCentralMeridian();
    if (auto* q = dynamic_cast<const CProjectionMercator*>(p))
        return q->GetCentralMeridian();
    // No meridian means that DrawGrid leaves out its 30 degree test instead of comparing with an
    // invented value.
    return std::nullopt;
}

bool IsLatLon(const CProjection* p)
{
    return p->GetProjectionCode() == LocationCode("equi");
}

bool IsMGRS(const CProjection* p)
{
    auto* pUTM = dynamic_cast<const CProjectionUTM*>(p);
    // The format code alone does not prove the class, so pUTM is tested before it is used.
    return p->GetFormatCode() == LocationCode("utm") && pUTM && !pUTM->IsUTMStyle();
}

bool IsDecimalDegrees(const CProjection* p)
{
    auto* pEqui = dynamic_cast<const CProjectionEquirectangular*>(p);
    // A projection of another class counts as decimal degrees too.
    return !pEqui || pEqui->GetPrecisionKey() == _T("DD");
}

// Divides by ten until one digit is left: 1000 gives 4, and 0 to 9 give 1.
int DigitsOf(int nValue)
{
    int n = 1;
    while (nValue >= 10) {
        nValue /= 10;
        ++n;
    }
    return n;
}

} // namespace

// The ratio of the print scale to the screen scale, by which GetGridStep stretches the distance it
// measures. With a current ratio of 50000 and a stored one of 100000 it is 2, so the screen shows
// the coarser grid of the printout. It is 1 while printing, or when the print toolbar setting is
// 0.
double CMapView::GetGridPrintFactor(bool bPrinting)
{
    if (bPrinting || GetSettingInt(_T("Toolbar"), _T("Print"), 0) == 0)
        return 1.0;
    const double dCurrent = GetMapScaleRatio();
    const int nDefault = static_cast<int>(dCurrent);
    // Read as unsigned, so a stored -1 becomes 4294967295 and does not fall under the check for
    // values below 1.
    double s = static_cast<unsigned int>(GetSettingInt(_T("Print"), _T("Scale"), nDefault));
    // A stored 0 falls back to the current scale, which makes the factor 1.
    if (s < 1.0)
        s = dCurrent;
    const double f = dCurrent > 0.0 ? s / dCurrent : 1.0;
    // A ratio under 0.1 is dropped altogether, not raised to 0.1: 0.08 gives 1.
    return f < 0.1 ? 1.0 : f;
}

// A latitude/longitude grid takes its step from the degrees of longitude between the centre and a
// point 150 scaled pixels to its right; other grids take it from the ground size of one scaled
// pixel. False only when that point has no position. DrawGrid and DrawGridLabels must pass the
// same projection and bPrinting, or values and lines part.
bool CMapView::GetGridStep(CProjection* pProjection, bool bPrinting, double& dSpacing)
{
    const double f = GetGridPrintFactor(bPrinting);
    if (IsLatLon(pProjection)) {
        double dLat = 0, dLon = 0, dLat1 = 0, dLon1 = 0;
        GetCenter(dLat, dLon);
        CString strError;
        if (!ScreenToLatLon(m_nScreenCenterX + 150 * m_dDpiScale * f, m_nScreenCenterY, dLat1, dLon1, strError))
            return false;
        // A point across the 180th meridian gives a negative span: from 179.9 to -179.9 is -359.8,
        // and adding 360 leaves the true 0.2.
        double dSpan = dLon1 - dLon;
        if (dSpan < 0.0)
            dSpan += 360.0;
        dSpacing = GetLatLonGridSpacing(dSpan, IsDecimalDegrees(pProjection));
        return true;
    }
    double dPerPixel = m_dMetersPerPixel;
    // A unit code other than 0 is taken as feet, so that the step is round in the grid's own unit.
    if (pProjection->GetUnitCode() != 0)
        dPerPixel = MetersToFeet(dPerPixel);
    dSpacing = GetGridSpacing(dPerPixel * m_dDpiScale * f);
    return true;
}

// False means that no complete grid was drawn: an argument is null, the extent is too large, the
// centre is too far from the meridian, or the step or a bound could not be converted. A step of
// zero or less and a caught exception both return true.
bool CMapView::DrawGrid(bool bRotated, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF*, bool bPrinting,
                        CProjection* pProjection)
{
    using namespace Gdiplus;
    if (!bRotated)
        ReportAssertion(0, 0, kSourceFile, __LINE__);
    if (!g || !pProjection)
        return false;
    try {
        // The extent is the diagonal from the south-west to the north-east corner, in kilometres.
        const double dKm =
            RadiansToMeters(GetDistance(m_dBoundsSouth, m_dBoundsWest, m_dBoundsNorth, m_dBoundsEast)) / 1000.0;
        const bool bSame = m_pProjection && m_pProjection->IsEqual(pProjection);
        const bool bScanned = m_nMapType == MAP_TYPE_SCANNED;
        const UINT nCode = pProjection->GetProjectionCode();
        if (nCode == LocationCode("utm")) {
            // A UTM grid over a map of another projection stops at 1000 km; over its own
            // projection it has no limit here.
            if (!bSame && dKm > 1000.0)
                return false;
        } else if (nCode == LocationCode("equi") || nCode == LocationCode("merc") || nCode == LocationCode("webm")) {
            if (!bSame && bScanned && dKm > 1000.0)
                return false;
        } else {
            // These projections are limited even on a map of their own. A diagonal of 1500 km
            // passes there, but not on a scanned map in another projection.
            if (dKm > ((!bSame && bScanned) ? 1000.0 : 2000.0))
                return false;
            if (const std::optional<double> meridian = CentralMeridian(pProjection)) {
                double dLat = 0, dLon = 0;
                GetCenter(dLat, dLon);
                double d = dLon - *meridian;
                // Brings the difference into -180 to 180. A centre at -179 and a meridian at 177
                // give -356, then 4, which passes the 30 degree test.
                while (d > 180.0)
                    d -= 360.0;
                while (d < -180.0)
                    d += 360.0;
                if (std::abs(d) > 30.0)
                    return false;
            }
        }
        const int nColor = GetSettingInt(m_strBasemapSection, _T("Grid Color"), static_cast<int>(0xFFFFFF00));
        // The alpha bits are forced on, so a stored 0x00FFFF00 still draws opaque.
        Pen pen(Color(static_cast<ARGB>(nColor) | 0xFF000000u), static_cast<REAL>(m_dDpiScale));
        double s = 0.0;
        if (!GetGridStep(pProjection, bPrinting, s))
            return false;
        // The ranges below divide by s and step by it, so a zero must not get that far.
        if (s <= 0.0)
            return true;
        // Each line is drawn cell by cell because a straight line of the grid may be curved on the
        // map. Both directions start at the multiple of s at or below the minimum: 1234 with a
        // step of 500 starts at 1000.
        auto drawRange = [&](double xmin, double xmax, double ymin, double ymax) {
            auto segment = [&](double xa, double ya, double xb, double yb) {
                double dLat1 = 0, dLon1 = 0, dLat2 = 0, dLon2 = 0;
                CString strError;
                // An edge with an end that has no position is left out, and the rest of the grid
                // is still drawn.
                if (pProjection->ToLatLon(xa, ya, dLat1, dLon1, strError) &&
                    pProjection->ToLatLon(xb, yb, dLat2, dLon2, strError))
                    DrawLatLonLine(true, g, &pen, dLat1, dLon1, dLat2, dLon2);
            };
            int nRows = 0;
            // Counting rows as well as comparing y bounds the work when the step is tiny for the
            // range: at most 100 by 100 edges each way, 20000 in one range.
            for (double y = std::floor(ymin / s) * s; y < ymax && nRows < kMaxCells; y += s, ++nRows) {
                int nCells = 0;
                for (double x = std::floor(xmin / s) * s; x < xmax && nCells < kMaxCells; x += s, ++nCells)
                    segment(x, y, x + s, y);
            }
            int nColumns = 0;
            for (double x = std::floor(xmin / s) * s; x < xmax && nColumns < kMaxCells; x += s, ++nColumns) {
                int nCells = 0;
                for (double y = std::floor(ymin / s) * s; y < ymax && nCells < kMaxCells; y += s, ++nCells)
                    segment(x, y, x, y + s);
            }
        };
        auto toGrid = [&](double dLat, double dLon, double& x, double& y) {
            return pProjection->FromLatLonCode(dLat, dLon, x, y) == 0;
        };
        // All four corners are converted, since in many projections x depends on latitude and y on
        // longitude, and two corners could miss an extreme.
        double xmin = HUGE_VAL, xmax = -HUGE_VAL, ymin = HUGE_VAL, ymax = -HUGE_VAL;
        // Across the date line this first range ends at 180; the part from -180 eastward is drawn
        // as a second range below.
        const double dEast = m_bCrossesDateLine ? 180.0 : m_dBoundsEast;
        for (const auto& [dLat, dLon] : {std::pair{m_dBoundsSouth, m_dBoundsWest},
                                         {m_dBoundsSouth, dEast},
                                         {m_dBoundsNorth, m_dBoundsWest},
                                         {m_dBoundsNorth, dEast}}) {
            double x = 0, y = 0;
            if (!toGrid(dLat, dLon, x, y))
                return false;
            xmin = std::min(xmin, x);
            xmax = std::max(xmax, x);
            ymin = std::min(ymin, y);
            ymax = std::max(ymax, y);
        }
        drawRange(xmin, xmax, ymin, ymax);
        if (m_bCrossesDateLine) {
            // The second part runs from -180 to m_dBoundsEast2; with -170 there, the middle is
            // -175. The variables a to f only take the coordinates that are not wanted.
            const double dMiddle = (-180.0 + m_dBoundsEast2) / 2.0;
            double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
            // For bounds wholly north of the equator x is taken along the south edge, where the
            // meridians stand farthest apart; otherwise along the north edge.
            if (m_dBoundsSouth > 0.0) {
                if (!toGrid(m_dBoundsSouth, dMiddle, a, ymin) || !toGrid(m_dBoundsNorth, -180.0, b, ymax) ||
                    !toGrid(m_dBoundsSouth, -180.0, xmin, c) || !toGrid(m_dBoundsSouth, m_dBoundsEast2, xmax, d))
                    return false;
            } else {
                if (!toGrid(m_dBoundsSouth, dMiddle, e, ymin) || !toGrid(m_dBoundsNorth, -180.0, xmin, ymax) ||
                    !toGrid(m_dBoundsNorth, m_dBoundsEast2, xmax, f))
                    return false;
            }
            drawRange(xmin, xmax, ymin, ymax);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawGrid", e);
        e->Delete();
    }
    return true;
}

CString CMapView::FormatGridLabel(CProjection* pProjection, double v, double s)
{
    CString strText;
    if (IsMGRS(pProjection)) {
        // Drops the 100 km part and keeps the digits the step needs. For v = 4567000 and s = 1000
        // the divisor is 1000, the width 6 - 4 = 2, and 67000 / 1000 gives "67". With s = 100 the
        // same value reads "670".
        const int nDivisor = s > 1000.0 ? 1000 : std::max(1, static_cast<int>(s));
        const int nDigits = std::max(1, 6 - DigitsOf(nDivisor));
        const long long nValue = static_cast<long long>(std::trunc(v)) % 100000 / nDivisor;
        strText.Format(_T("%0*lld"), nDigits, nValue < 0 ? -nValue : nValue);
    } else if (IsLatLon(pProjection)) {
        if (IsDecimalDegrees(pProjection)) {
            // One decimal for each limit above the step: 0.05 lies below 1 and 0.1 and gives two,
            // while 1 gives none.
            int nDecimals = 0;
            for (double dLimit : {1.0, 0.1, 0.01, 0.001, 0.0001, 0.00001, 0.000001})
                if (s < dLimit)
                    ++nDecimals;
            FormatDecimal(std::abs(v), nDecimals, strText);
            strText += _T("\u00B0");
        } else {
            ::FormatDegreesMinutes(std::abs(v), s < 0.0084 ? 1 : s < 1.0 ? 0 : -2, strText);
        }
    } else {
        strText.Format(s >= 1.0 ? _T("%.0f") : s >= 0.1 ? _T("%.1f") : _T("%.2f"), v);
    }
    return strText;
}

// The order matters: step and direction first, then the white margins, then the labels on top of
// them. Left and right go before top and bottom, so at a corner the upright label keeps its place.
void CMapView::DrawGridLabels(bool bRotated, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF* pFrame,
                              const Gdiplus::RectF* pMap, CProjection* pProjection, bool bPrinting)
{
    using namespace Gdiplus;
    if (bRotated)
        ReportAssertion(1, 0, kSourceFile, __LINE__);
    if (!g || !pFrame || !pMap || !pProjection)
        return;
    // Passed to the exception report to tell how far the drawing had come.
    int nStage = 1;
    try {
        double s = 0.0;
        if (!GetGridStep(pProjection, bPrinting, s) || s <= 0.0)
            return;
        // At a step of 100000 the remainder taken in FormatGridLabel is 0 for every line, so each
        // label would read 00.
        if (IsMGRS(pProjection) && s >= 100000.0)
            return;
        nStage = 2;
        double dAngle = 0.0;
        double dLat = 0, dLon = 0;
        GetCenter(dLat, dLon);
        if (!IsLatLon(pProjection)) {
            double x = 0, y = 0, dNorthLat = 0, dNorthLon = 0;
            CString strError;
            // Finds where the grid's y axis points at the map centre: the point 1000 units up the
            // axis is converted back and the bearing to it is taken. If either conversion fails
            // the angle stays 0.
            if (pProjection->FromLatLonCode(dLat, dLon, x, y) == 0 &&
                pProjection->ToLatLon(x, y + 1000.0, dNorthLat, dNorthLon, strError))
                dAngle = GetBearing(dLat, dLon, dNorthLat, dNorthLon, 0) * 180.0 / kPi;
        }
        // The step with a sign: positive when values fall going down an edge and grow to the
        // right, negative the other way. The edge walks rely on it to notice a crossing.
        double t = s;
        if (!pProjection->IsGridNorthUp()) {
            t = -s;
            // Where y grows southward the bearing found above is near 180. Adding 180 brings it
            // near 360, so the test below does not turn t a second time.
            dAngle += 180.0;
        }
        dAngle += m_dRotation;
        while (dAngle > 360.0)
            dAngle -= 360.0;
        // Past a quarter turn the map stands on its head and the values run the other way. A grid
        // angle of 2 with a rotation of 180 gives 182 and turns t.
        if (dAngle > 90.0 && dAngle < 270.0)
            t = -t;
        nStage = 5;
        const double k = m_dDpiScale;
        const CString strFace = g_pApp ? g_pApp->GetControlFontFaceName() : CString(_T("Segoe UI"));
        FontFamily family(strFace);
        const FontFamily* pFamily = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
        Font font(pFamily, static_cast<REAL>(10.0 * k), FontStyleRegular, UnitPixel);
        SolidBrush black(Color(0xFF000000));
        SolidBrush white(Color(0xFFFFFFFF));
        const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
        Pen frame(Color(255, GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)), static_cast<REAL>(k));
        if (!bPrinting) {
            const REAL m = static_cast<REAL>(11 * k);
            const RectF& f = *pFrame;
            g->FillRectangle(&white, RectF(f.X, f.Y, f.Width, m + 1));
            g->FillRectangle(&white, RectF(f.X, f.Y + f.Height - m, f.Width, m));
            g->FillRectangle(&white, RectF(f.X, f.Y, m, f.Height));
            g->FillRectangle(&white, RectF(f.X + f.Width - m + 1, f.Y, m, f.Height));
            const RectF border(f.X + m, f.Y + m + 1, f.Width - 2 * m, f.Height - (2 * m + 1));
            DrawRectOutline(false, g, &frame, &border);
        }
        CreateMapGlobals();
        // Each label's box, so that one meeting a box already written (at the corners, another
        // edge's) is left out.
        std::vector<RectF> written;
        // Writes one label unless it meets an earlier one. The width is returned in both cases, so
        // the caller's spacing moves on even past a label that was left out.
        auto place = [&](const CString& strText, double x, double y, bool bUpright) {
            RectF box;
            g->MeasureString(strText, strText.GetLength(), &font, PointF(0, 0), g_pTypographicFormat, &box);
            // An upright label is centred on the point with width and height exchanged: text 30 by
            // 12 at (6, 100) takes the box from (0, 85), 12 wide and 30 high. A level one hangs
            // down from y.
            const RectF screen =
                bUpright ? RectF(static_cast<REAL>(x - box.Height / 2), static_cast<REAL>(y - box.Width / 2),
                                 box.Height, box.Width)
                         : RectF(static_cast<REAL>(x - box.Width / 2), static_cast<REAL>(y), box.Width, box.Height);
            for (const RectF& other : written)
                if (other.IntersectsWith(screen))
                    return box.Width;
            written.push_back(screen);
            // Saved and restored around each label, since the shift and turn would otherwise add
            // up from one to the next.
            const GraphicsState state = g->Save();
            g->TranslateTransform(static_cast<REAL>(x), static_cast<REAL>(y));
            if (bUpright)
                g->RotateTransform(-90.0f);
            const PointF origin(-box.Width / 2, bUpright ? -box.Height / 2 : 0.0f);
            g->DrawString(strText, strText.GetLength(), &font, origin, g_pTypographicFormat, &black);
            g->Restore(state);
            return box.Width;
        };
        // Window point to grid coordinates, undoing the map's rotation first. A point off the map
        // sets bStop and ends the walk; a failing projection only skips that sample.
        auto toGrid = [&](double wx, double wy, double& x, double& y, bool& bStop) {
            double ux = 0, uy = 0, dPointLat = 0, dPointLon = 0;
            UnrotateScreenPoint(wx, wy, ux, uy);
            CString strError;
            if (!ScreenToLatLon(ux, uy, dPointLat, dPointLon, strError)) {
                bStop = true;
                return false;
            }
            return pProjection->FromLatLonCode(dPointLat, dPointLon, x, y) == 0;
        };
        auto nodeOnScreen = [&](double x, double y, double& sx, double& sy) {
            double dNodeLat = 0, dNodeLon = 0, ux = 0, uy = 0;
            CString strError;
            if (!pProjection->ToLatLon(x, y, dNodeLat, dNodeLon, strError) ||
                !LatLonToScreen(dNodeLat, dNodeLon, ux, uy, strError))
                return false;
            RotateScreenPoint(ux, uy, sx, sy);
            return true;
        };
        // Shared by all four edges and not reset, so a point without a position ends the labelling
        // of the later edges as well.
        bool bStop = false;
        nStage = 7;
        // Left and right: the lines of constant y crossing the edge, written upright.
        for (const bool bLeft : {true, false}) {
            const double dSample = bLeft ? pFrame->X : pFrame->X + pFrame->Width;
            const double dColumn = bLeft ? pFrame->X + 6 * k : pFrame->X + pFrame->Width - 4 * k;
            double x = 0, y = 0;
            if (!toGrid(dSample, pFrame->Y, x, y, bStop))
                return;
            // The grid line at or below the first sample, from which the walk counts lines one
            // step at a time.
            double y0 = std::floor(y / s) * s;
            double dLast = -9999.0;
            for (int row = static_cast<int>(pMap->Y); row < pMap->Y + pMap->Height && !bStop; row += 10) {
                double x1 = 0, y1 = 0;
                if (!toGrid(dSample, row, x1, y1, bStop))
                    continue;
                // With s = 1000 and a first sample of 4567300, y0 is 4567000. Once a row gives
                // 4566990 that line has been crossed; it is labelled and y0 moves on to 4566000.
                if (!((t > 0 && y1 < y0) || (t < 0 && y1 > y0)))
                    continue;
                const double x0 = std::floor(x1 / s) * s;
                double ax = 0, ay = 0, bx = 0, by = 0;
                if (nodeOnScreen(x0, y0, ax, ay) && nodeOnScreen(x0 + s, y0, bx, by)) {
                    // Follows the line between its two nearest nodes to the label's column. Nodes
                    // at (0, 200) and (100, 220) with the column at 6 give 201.2. Nodes with equal
                    // x would divide by zero, so ay is taken.
                    const double ly = ax == bx ? ay : ay + (by - ay) * (dColumn - ax) / (bx - ax);
                    if (ly > pMap->Y && ly < pMap->Y + pMap->Height && ly > dLast) {
                        const double w = place(FormatGridLabel(pProjection, y0, s), dColumn, ly, true);
                        // Keeps half a label's width free between labels: one 30 wide at 100 lets
                        // the next start past 145.
                        dLast = ly + 1.5 * w;
                    }
                }
                y0 -= t;
            }
        }
        nStage = 8;
        // Top and bottom: the lines of constant x, written level.
        for (const bool bTop : {true, false}) {
            const double dSample = bTop ? pFrame->Y + 12 : pFrame->Y + pFrame->Height - 12 * k;
            const double dRow = bTop ? pFrame->Y : pFrame->Y + pFrame->Height - 11 * k;
            double x = 0, y = 0;
            if (!toGrid(pFrame->X, dSample, x, y, bStop))
                return;
            double x0 = std::floor(x / s) * s;
            double dLast = -9999.0;
            for (int column = static_cast<int>(pMap->X); column < pMap->X + pMap->Width && !bStop; column += 10) {
                double x1 = 0, y1 = 0;
                if (!toGrid(column, dSample, x1, y1, bStop))
                    continue;
                // The first value tried is the line at or left of the edge; the check against pMap
                // below drops it when it falls outside the map.
                if (!((t > 0 && x1 > x0) || (t < 0 && x1 < x0)))
                    continue;
                const double y0 = std::floor(y1 / s) * s;
                double ax = 0, ay = 0, bx = 0, by = 0;
                if (nodeOnScreen(x0, y0, ax, ay) && nodeOnScreen(x0, y0 + s, bx, by)) {
                    // The same interpolation with the axes exchanged: along a line of constant x
                    // to the label's row.
                    const double lx = ay == by ? ax : ax + (bx - ax) * (dRow - ay) / (by - ay);
                    if (lx > pMap->X && lx < pMap->X + pMap->Width && lx > dLast) {
                        const double w = place(FormatGridLabel(pProjection, x0, s), lx, dRow, false);
                        dLast = lx + 1.5 * w;
                    }
                }
                x0 += t;
            }
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStage), kSourceFile, __LINE__, "CMapView::DrawGridLabels", e);
        e->Delete();
    }
}
