// The red circle around the document's active point on the screen map.
#include "mapview/MapView.h"

// Draws a red circle 30 pixels wide centred on the active point, after three tests in turn: a
// point is obtained, the visible bounds hold it, and it can be projected to the screen.
void CMapView::DrawActivePoint(bool, Gdiplus::Graphics* pGraphics, CTerraDoc*, const Gdiplus::RectF*)
{
    double dLat = 0.0, dLon = 0.0;
    if (!pGraphics || !GetActivePoint(dLat, dLon) || !IsPointOnscreen(dLat, dLon))
        return;
    double x = 0.0, y = 0.0;
    CString strError;
    if (!LatLonToScreen(dLat, dLon, x, y, strError))
        return;
    Gdiplus::Pen pen(Gdiplus::Color(0xFFFF0000), static_cast<Gdiplus::REAL>(m_dDpiScale));
    pGraphics->DrawEllipse(&pen, static_cast<Gdiplus::REAL>(static_cast<int>(x - 15)),
                           static_cast<Gdiplus::REAL>(static_cast<int>(y - 15)), 30.0f, 30.0f);
}
