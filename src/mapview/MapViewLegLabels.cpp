// The leg labels of routes, tracks and shapes (distance, bearing and back bearing in boxes
// turned along each leg) and the direction arrowhead on a line.
#include "mapview/MapView.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"

#include <cmath>

using namespace Gdiplus;

namespace {
constexpr char kSourceFile[] = "src\\core\\MapView";
constexpr ARGB kMarkerFill = 0xFFFF6820;
constexpr ARGB kMarkerOutline = 0xFF000000;
// The arrowhead is 50 m long at 1:24000, so it keeps one size on the screen and on paper.
constexpr double kMarkerMetersAt24000 = 50.0;
constexpr double kMarkerBackAngle = 0.8 * kPi;
} // namespace

void CMapView::DrawMarker(bool, Graphics* pGraphics, double dScaleDenominator, double dLat, double dLon,
                          double dDirection, double)
{
    try {
        const double dRadius = MetersToRadians(kMarkerMetersAt24000 * dScaleDenominator / 24000.0);
        const double dBearings[3] = {dDirection, dDirection + kMarkerBackAngle, dDirection - kMarkerBackAngle};
        PointF corners[3];
        CString strError;
        for (int i = 0; i < 3; ++i) {
            double dCornerLat = 0, dCornerLon = 0, x = 0, y = 0;
            GetDestinationPoint(dLat, dLon, dBearings[i], dRadius, &dCornerLat, &dCornerLon);
            if (!LatLonToScreen(dCornerLat, dCornerLon, x, y, strError))
                return;
            corners[i] = PointF(static_cast<REAL>(x), static_cast<REAL>(y));
        }
        SolidBrush fill{Color(kMarkerFill)};
        pGraphics->FillPolygon(&fill, corners, 3);
        Pen outline(Color(kMarkerOutline), static_cast<REAL>(m_dDpiScale));
        pGraphics->DrawPolygon(&outline, corners, 3);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::DrawMarker", e);
        e->Delete();
    }
}
