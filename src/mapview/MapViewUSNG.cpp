// The reference box of military grid references: the grid zone designator and the
// 100,000-metre square of the map centre, at the right end of the map's bottom edge.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "foundation/Errors.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Locations.h"
#include "mapview/MapGlobals.h"
#include "projections/ProjectionUTM.h"
#include "shell/SolvantricApp.h"

// Draws a square box 90 DPI-scaled units wide in the bottom right corner of the map area and
// returns the width it takes, or 0 when nothing is drawn. It draws only for a UTM projection whose
// format code is that of "utm" and which is not in UTM style. The two texts are worked out at the
// map centre, and dOffset moves the box left from the area's right edge.
double CMapView::DrawUSNG(double dOffset, bool bRotated, Gdiplus::Graphics* g, CTerraDoc*, const Gdiplus::RectF* pArea,
                          CCoordinateFormat* pFormat, bool, double)
{
    using namespace Gdiplus;
    if (bRotated) {
        ReportAssertion(1, 0, kSourceFile, __LINE__);
        return 0.0;
    }
    CProjection* pProjection = pFormat ? pFormat->GetProjection() : nullptr;
    auto* pUTM = dynamic_cast<CProjectionUTM*>(pProjection);
    if (!g || !pArea || !pUTM || pUTM->GetFormatCode() != LocationCode("utm") || pUTM->IsUTMStyle())
        return 0.0;
    // Stays 0 until both grid texts are known. An exception before that returns 0, while one
    // during drawing still returns the full width.
    double dWidth = 0.0;
    try {
        double dLat = 0, dLon = 0;
        GetCenter(dLat, dLon);
        const CString strSquare = pUTM->GetSquareIdentifier(dLat, dLon);
        const CString strZone = pUTM->GetGridZoneDesignator(dLat, dLon);
        const double k = m_dDpiScale;
        const int nSide = static_cast<int>(90 * k);
        // With a scale of 1.5, an area from 0 to 1000 and an offset of 20, the left edge is 1000 -
        // 20 - 135 = 845. The casts put the frame on whole pixels.
        const int nLeft = static_cast<int>(pArea->X + pArea->Width - dOffset - 90 * k);
        const int nTop = static_cast<int>(pArea->Y + pArea->Height - 90 * k);
        dWidth = 90 * k;
        const RectF box(static_cast<REAL>(nLeft), static_cast<REAL>(nTop), static_cast<REAL>(nSide),
                        static_cast<REAL>(nSide));
        SolidBrush white(Color(0xFFFFFFFF));
        SolidBrush black(Color(0xFF000000));
        Pen pen(Color(0xFF000000), 1.0f);
        g->FillRectangle(&white, box);
        g->DrawRectangle(&pen, box);
        CreateMapGlobals();
        const CString strFace = g_pApp ? g_pApp->GetFontFaceName() : CString(_T("Segoe UI"));
        FontFamily family(strFace);
        const FontFamily* pFamily = family.IsAvailable() ? &family : FontFamily::GenericSansSerif();
        StringFormat centred;
        centred.SetAlignment(StringAlignmentCenter);
        centred.SetLineAlignment(StringAlignmentCenter);
        const REAL x = static_cast<REAL>(nLeft + 45 * k);
        // Distances and sizes are given unscaled and multiplied by k here. The text is centred on
        // its point both ways, so 10 is the middle of the band above the separator at 20.
        auto write = [&](const CString& strText, double dFromTop, double dSize) {
            Font font(pFamily, static_cast<REAL>(dSize * k), FontStyleRegular, UnitPixel);
            g->DrawString(strText, strText.GetLength(), &font, PointF(x, static_cast<REAL>(nTop + dFromTop * k)),
                          &centred, &black);
        };
        auto separator = [&](double dFromTop) {
            const REAL y = static_cast<REAL>(static_cast<int>(nTop + dFromTop * k));
            g->DrawLine(&pen, box.X, y, box.X + box.Width, y);
        };
        write(pUTM->IsUSNG() ? CString(_T("US National Grid")) : CString(_T("MGRS")), 10, 9);
        separator(20);
        write(_T("100,000-m Square ID"), 30, 8);
        write(strSquare, 45, 16);
        separator(55);
        write(_T("Grid Zone Designator"), 65, 8);
        write(strZone, 80, 16);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawUSNG", e);
        e->Delete();
    }
    return dWidth;
}
