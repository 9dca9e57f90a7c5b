// The north diagram of a printed page: true north with its star, magnetic north and, for a
// projected grid, grid north, each at its angle on this map, turned with the page.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/Preferences.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Locations.h"
#include "geodesy/MagneticModel.h"
#include "mapview/MapGlobals.h"
#include "projections/Projection.h"
#include "shell/SolvantricApp.h"

#include <cmath>

namespace {
double Radians(double dDegrees)
{
    return dDegrees * kPi / 180.0;
}

} // namespace

// The sign is dropped, so the caller has to show the direction. Adding half a minute (1/120
// degree) before cutting to whole numbers rounds to the nearest minute and carries into the
// degrees: 9.995 becomes 10.0033 and prints as 10 degrees 00, not 9 degrees 60.
CString CMapView::FormatDegreesMinutes(double dDegrees)
{
    const double v = std::abs(dDegrees) + 1.0 / 120.0;
    const int d = static_cast<int>(v);
    CString strText;
    strText.Format(_T("%2d\u00B0%02d'"), d, static_cast<int>((v - d) * 60.0));
    return strText;
}

// Takes the real angles in radians, west negative, and returns the angles to draw: at least 4 and
// at most 20 degrees from true north, so that the lines stay apart from it. Labels must therefore
// print G and M, not g and m.
void CMapView::GetNorthArrowAngles(double G, double M, double& g, double& m, bool& bSide)
{
    const double d4 = Radians(4), d8 = Radians(8), d20 = Radians(20);
    auto widen = [&](double a) {
        // Zero counts as east and is drawn at +4 degrees.
        if (a >= 0.0 && a < d4)
            return d4;
        if (a < 0.0 && a > -d4)
            return -d4;
        return a;
    };
    g = std::clamp(widen(G), -d20, d20);
    m = std::clamp(widen(M), -d20, d20);
    // With both lines on one side and magnetic inside 8 degrees, they are set to 4 and 8 in their
    // real order: G = 1 and M = 2 both widen to 4 and end as g = 4, m = 8. Lines on opposite sides
    // are already 8 degrees apart.
    if (m < 0.0 && g <= -d4 && m > -d8) {
        g = G > M ? -d4 : -d8;
        m = G > M ? -d8 : -d4;
    } else if (m > 0.0 && g >= d4 && m < d8) {
        g = G > M ? d8 : d4;
        m = G > M ? d4 : d8;
    }
    // True when magnetic north is east of grid north or equal to it; the magnetic label then goes
    // to the right and the grid label to the left.
    bSide = !(G > M);
}

// Returns the 80 * k width on each path, even when nothing is drawn. The arrow is worked out
// around the map centre and then moved to a box in the lower right corner of pArea, dOffset in
// from the edge.
double CMapView::DrawNorthArrow(double dOffset, bool bRotated, Gdiplus::Graphics* g, CTerraDoc*,
                                const Gdiplus::RectF* pArea, CProjection* pProjection, bool, double)
{
    using namespace Gdiplus;
    const double k = m_dDpiScale;
    if (bRotated) {
        ReportAssertion(1, 0, kSourceFile, __LINE__);
        return 80 * k;
    }
    if (!g || !pArea)
        return 80 * k;
    // The clip, transform and quality modes set below belong to the caller's Graphics, so each
    // return after this point must restore them first.
    const GraphicsState state = g->Save();
    try {
        double dLat = 0, dLon = 0;
        GetCenter(dLat, dLon);
        const int nBearing = GetSettingInt(_T("Units"), _T("Magnetic"), 0);
        double D = GetMagneticDeclination(dLat, dLon, 0.0, 0.0, kSourceFile, __LINE__);
        if (nBearing == 3 && g_pApp)
            D = g_pApp->GetPreferences().GetCustomDeclination();
        const int X = static_cast<int>(pArea->X + pArea->Width - dOffset - 80 * k);
        const int Y = static_cast<int>(pArea->Y + pArea->Height - 90 * k);
        const int Wb = static_cast<int>(80 * k), Hb = static_cast<int>(90 * k);
        g->SetPixelOffsetMode(PixelOffsetModeHighQuality);
        g->SetSmoothingMode(SmoothingModeHighQuality);
        g->SetInterpolationMode(InterpolationModeHighQualityBicubic);
        g->SetClip(RectF(static_cast<REAL>(X), static_cast<REAL>(Y), static_cast<REAL>(Wb), static_cast<REAL>(Hb)),
                   CombineModeIntersect);
        CreateMapGlobals();
        const CString strFace = g_pApp ? g_pApp->GetFontFaceName() : CString(_T("Segoe UI"));
        FontFamily family(strFace);
        const FontFamily* pFamily = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
        Font font(pFamily, static_cast<REAL>(8.0 * k), FontStyleRegular, UnitPixel);
        StringFormat centred;
        centred.SetAlignment(StringAlignmentCenter);
        centred.SetLineAlignment(StringAlignmentCenter);

        const double R = m_dRotation;
        double x0 = 0, y0 = 0;
        // The foot of the arrow slides round the edge of the box so that the turned arrow points
        // into it: bottom middle at R = 0, bottom left corner at 45, left middle at 90, top middle
        // at 180. R is expected within 0 to 360.
        if (R <= 45 || R >= 315) {
            const double f = R <= 45 ? 0.5 - (R / 45) * 0.5 : 0.5 + ((360 - R) / 45) * 0.5;
            x0 = X + f * Wb;
            y0 = Y + Hb;
        } else if (R <= 135) {
            x0 = X;
            y0 = Y + Hb - (R - 45) / 90 * Hb;
        } else if (R <= 225) {
            x0 = X + (R - 135) / 90 * Wb;
            y0 = Y;
        } else {
            x0 = X + Wb;
            y0 = Y + (R - 225) / 90 * Hb;
        }

        double G = 0.0;
        const bool bGrid = GetSettingInt(_T("Map"), _T("Grid Lines"), 3) != 0 && pProjection &&
                           pProjection->GetProjectionCode() != LocationCode("equi");
        if (bGrid) {
            double px = 0, py = 0, dNorthLat = 0, dNorthLon = 0;
            CString strError;
            // Grid north is the bearing from the centre to a point 1000 projected units up from
            // it. If either conversion fails, G stays 0 and no grid line is drawn.
            if (pProjection->FromLatLonCode(dLat, dLon, px, py) == 0 &&
                pProjection->ToLatLon(px, py + 1000.0, dNorthLat, dNorthLon, strError)) {
                G = GetBearing(dLat, dLon, dNorthLat, dNorthLon, 0);
                if (!pProjection->IsGridNorthUp())
                    G = AddAngles(G, kPi);
                // Bearings past half a circle become negative, 359 degrees turning into -1,
                // because the sign decides the side.
                if (G > kPi)
                    G -= 2 * kPi;
            }
        }
        double M = Radians(D);
        if (M > kPi)
            M -= 2 * kPi;
        double ga = 0, ma = 0;
        bool bSide = true;
        GetNorthArrowAngles(G, M, ga, ma, bSide);

        const double L = Hb - 10 * k;
        double dTopLat = 0, dTopLon = 0;
        CString strError;
        // Without the ground length of the arrow there is nothing to draw.
        if (!ScreenToLatLon(m_nScreenCenterX, m_nScreenCenterY - L, dTopLat, dTopLon, strError)) {
            g->Restore(state);
            return 80 * k;
        }
        const double dLength = GetDistance(dLat, dLon, dTopLat, dTopLon);
        // GDI+ puts each new transform in front of the earlier ones, so points are turned about
        // the foot first and then moved to it. The reverse order would swing the foot itself.
        g->TranslateTransform(static_cast<REAL>(x0), static_cast<REAL>(y0));
        g->RotateTransform(static_cast<REAL>(R));
        // Goes the fraction p of the arrow's ground length at bearing b and converts back to the
        // screen, so the line follows the map's projection. The result is relative to the screen
        // centre, which stands for the foot at (0, 0).
        auto tip = [&](double b, double p) {
            double tLat = 0, tLon = 0, sx = 0, sy = 0;
            GetDestinationPoint(dLat, dLon, b, p * dLength, &tLat, &tLon);
            CString strTipError;
            LatLonToScreen(tLat, tLon, sx, sy, strTipError);
            return PointF(static_cast<REAL>(sx - m_nScreenCenterX), static_cast<REAL>(sy - m_nScreenCenterY));
        };
        Pen pen(Color(0xFF000000), 1.0f);
        SolidBrush black(Color(0xFF000000));
        auto write = [&](const CString& strText, REAL x, REAL y, StringAlignment align) {
            StringFormat format;
            format.SetAlignment(align);
            format.SetLineAlignment(align == StringAlignmentCenter ? StringAlignmentCenter : StringAlignmentFar);
            g->DrawString(strText, strText.GetLength(), &font, PointF(x, y), &format, &black);
        };
        // The lengths below are pixels of a 96-dpi screen.
        const REAL d3 = static_cast<REAL>(3 * k), d30 = static_cast<REAL>(30 * k);
        const PointF t = tip(0.0, 1.0);
        g->DrawLine(&pen, PointF(0, 0), t);
        write(_T("\u2605"), t.X, t.Y - d3, StringAlignmentCenter);

        const PointF mt = tip(ma, 0.9);
        g->DrawLine(&pen, PointF(0, 0), mt);
        // Half an arrowhead, its barb on the side away from true north.
        const REAL side = M < 0.0 ? -d3 : d3;
        const PointF head[3] = {mt, PointF(0.9f * mt.X, 0.9f * mt.Y), PointF(0.9f * mt.X + side, 0.85f * mt.Y)};
        g->FillPolygon(&black, head, 3);
        write(_T("MN"), mt.X, mt.Y - d3, StringAlignmentCenter);
        const REAL mx = 0.4f * mt.X, my = 0.5f * mt.Y;
        if (bSide) {
            g->DrawLine(&pen, mx, my, mx + d30, my);
            write(FormatDegreesMinutes(D), mx + d30, my - d3, StringAlignmentFar);
        } else {
            g->DrawLine(&pen, mx - d30, my, mx, my);
            write(FormatDegreesMinutes(D), mx - d30, my - d3, StringAlignmentNear);
        }

        if (bGrid && G != 0.0) {
            const PointF gt = tip(ga, 0.8);
            g->DrawLine(&pen, PointF(0, 0), gt);
            write(_T("GN"), gt.X, gt.Y - d3, StringAlignmentCenter);
            const REAL gx = 0.4f * gt.X, gy = 0.5f * gt.Y;
            const CString strAngle = FormatDegreesMinutes(G * 180.0 / kPi);
            if (bSide) {
                g->DrawLine(&pen, gx - d30, gy, gx, gy);
                write(strAngle, gx - d30, gy - d3, StringAlignmentNear);
            } else {
                g->DrawLine(&pen, gx, gy, gx + d30, gy);
                write(strAngle, gx + d30, gy - d3, StringAlignmentFar);
            }
        }
        // Undone in reverse order, so the caption below is drawn level in page coordinates.
        g->RotateTransform(static_cast<REAL>(-R));
        g->TranslateTransform(static_cast<REAL>(-x0), static_cast<REAL>(-y0));

        if (m_bBearingLabelsDrawn || nBearing == 3) {
            static const LPCTSTR kTexts[] = {_T("Bearings are True"), _T("Bearings are Magnetic"),
                                             _T("Bearings are Grid"), _T("Bearings are Custom")};
            // A setting outside 0 to 3 reads as True instead of running past the table.
            const CString strText = kTexts[nBearing >= 0 && nBearing <= 3 ? nBearing : 0];
            SolidBrush white(Color(0xFFFFFFFF));
            // Blanks what was drawn there so the caption can be read. The box runs from 23 to 13
            // scaled pixels above y0, its middle at the 18 where the text is centred.
            g->FillRectangle(&white,
                             RectF(static_cast<REAL>(X + 1 * k), static_cast<REAL>(static_cast<int>(y0 - (18 + 5) * k)),
                                   static_cast<REAL>(Wb - 2 * k), static_cast<REAL>(static_cast<int>(10 * k))));
            g->DrawString(strText, strText.GetLength(), &font,
                          PointF(static_cast<REAL>(x0), static_cast<REAL>(y0 - 18 * k)), &centred, &black);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawNorthArrow", e);
        e->Delete();
    }
    g->Restore(state);
    return 80 * k;
}
