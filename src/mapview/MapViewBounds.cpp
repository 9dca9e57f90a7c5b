// The geographic bounds of what the view shows, the one repaint request, and two line
// helpers of the layers and the grid.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "foundation/Errors.h"

#include <algorithm>
#include <cmath>

// Turns the visible screen area into latitude and longitude limits, next to the repaint request
// and line drawing that go with them. UpdateBounds sends points of the area through
// UnrotateScreenPoint and then ScreenToLatLon, and stores the limits in the m_dBounds members,
// which DrawLatLonLine reads. InvalidateMap clears the hover values and asks for a repaint, but
// does not recompute the limits.
void CMapView::InvalidateMap()
{
    m_dHoverLat = m_dHoverLon = 0.0;
    m_dHoverPointX = m_dHoverPointY = 0.0;
    m_nHoverLineId = 0;
    m_dHoverLineDistance = 0.0;
    if (GetSafeHwnd() && IsWindowVisible())
        Invalidate(TRUE);
}

void CMapView::UnrotateScreenPoint(double x, double y, double& xOut, double& yOut)
{
    if (m_dRotation == 0.0) {
        xOut = x;
        yOut = y;
        return;
    }
    // Turning by the negative angle about the screen centre undoes the map's rotation. With centre
    // (400, 300) and rotation 180, the point (800, 600) has dx 400 and dy 300 and comes out at (0,
    // 0).
    const double a = -m_dRotation * 3.141592653589793 / 180.0;
    const double dx = x - m_nScreenCenterX, dy = y - m_nScreenCenterY;
    xOut = m_nScreenCenterX + dx * std::cos(a) - dy * std::sin(a);
    yOut = m_nScreenCenterY + dx * std::sin(a) + dy * std::cos(a);
}

bool CMapView::UpdateBounds(Gdiplus::RectF area, CString& strError)
{
    int nCode = 0;
    try {
        // Codes 11 to 14 tell which area value is not a number, 1 to 6 which point failed to
        // convert. A nonzero code also keeps the loop below from running.
        if (std::isnan(area.X))
            nCode = 11;
        else if (std::isnan(area.Y))
            nCode = 12;
        else if (std::isnan(area.Width))
            nCode = 13;
        else if (std::isnan(area.Height))
            nCode = 14;

        // fmod keeps the sign, so -90 needs the added 360 to become 270, which is not flipped.
        double a = std::fmod(m_dRotation, 360.0);
        if (a < 0.0)
            a += 360.0;
        const bool bFlipped = a > 90.0 && a < 270.0;
        const double X = area.X, Y = area.Y, r = X + area.Width, b = Y + area.Height, m = (X + X + area.Width) / 2;
        struct Corner
        {
            double x, y;
        };
        // An index means the same in both tables: 0 and 1 are the west side, 2 and 3 the east, 4
        // and 5 the middles of the north and south edges. When flipped, the opposite screen points
        // take these places.
        const Corner upright[6] = {{X, Y}, {X, b}, {r, Y}, {r, b}, {m, Y}, {m, b}};
        const Corner flipped[6] = {{r, b}, {r, Y}, {X, b}, {X, Y}, {m, b}, {m, Y}};
        double dLat[6] = {}, dLon[6] = {};
        for (int i = 0; i < 6 && nCode == 0; ++i) {
            const Corner& c = bFlipped ? flipped[i] : upright[i];
            double ux = 0.0, uy = 0.0;
            UnrotateScreenPoint(c.x, c.y, ux, uy);
            if (!ScreenToLatLon(ux, uy, dLat[i], dLon[i], strError))
                nCode = i + 1;
        }
        // Leaves before any limit is stored, so the previous bounds and the dirty flag stay as
        // they were.
        if (nCode != 0) {
            const CString strCause = strError;
            strError.Format(_T("An error occurred while calculating the corners of the map.  Try moving back or ")
                            _T("zooming in.\r\nError %d, %s"),
                            nCode, strCause.GetString());
            return false;
        }

        m_bCrossesDateLine = 0;
        // With a west edge at 170 and an east edge at -170, the view becomes two ranges: 170 to
        // 180 and -180 to -170.
        if (a == 0.0 && (dLon[0] > dLon[2] || dLon[1] > dLon[3])) {
            m_bCrossesDateLine = 1;
            m_dBoundsEast = 180.0;
            m_dBoundsWest = std::min(dLon[0], dLon[1]);
            m_dBoundsEast2 = std::max(dLon[2], dLon[3]);
            m_dBoundsWest2 = -180.0;
        } else {
            m_dBoundsEast = std::max(dLon[2], dLon[3]);
            m_dBoundsWest = std::min(dLon[0], dLon[1]);
        }
        m_dBoundsNorth = std::max({dLat[0], dLat[4], dLat[2]});
        m_dBoundsSouth = std::min({dLat[1], dLat[5], dLat[3]});

        double px = 0.0, py = 0.0;
        CString strPole;
        // A pole inside the window touches every meridian, so the full longitude range replaces
        // what the corners gave.
        if (LatLonToScreen(90.0, 0.0, px, py, strPole) && px > 0.0 && px < 2.0 * m_nScreenCenterX && py > 0.0 &&
            py < 2.0 * m_nScreenCenterY) {
            m_dBoundsWest = -180.0;
            m_dBoundsEast = 180.0;
            m_dBoundsNorth = 90.0;
            m_bCrossesDateLine = 0;
        }
        m_bBoundsDirty = 0;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nCode), kSourceFile, __LINE__, "UpdateBounds", e);
        e->Delete();
    }
    return true;
}

void CMapView::DrawLatLonLine(bool, Gdiplus::Graphics* pGraphics, Gdiplus::Pen* pPen, double dLat1, double dLon1,
                              double dLat2, double dLon2)
{
    // An end at -179 becomes 181, so the line continues east from positive longitudes.
    if (dLon1 < 0.0 && m_dBoundsWest > 0.0 && !m_bCrossesDateLine)
        dLon1 += 360.0;
    if (dLon2 < 0.0 && m_dBoundsWest > 0.0 && !m_bCrossesDateLine)
        dLon2 += 360.0;
    double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
    CString strError;
    if (LatLonToScreen(dLat1, dLon1, x1, y1, strError) && LatLonToScreen(dLat2, dLon2, x2, y2, strError))
        pGraphics->DrawLine(pPen, static_cast<Gdiplus::REAL>(x1), static_cast<Gdiplus::REAL>(y1),
                            static_cast<Gdiplus::REAL>(x2), static_cast<Gdiplus::REAL>(y2));
}

void CMapView::DrawRectOutline(bool, Gdiplus::Graphics* pGraphics, Gdiplus::Pen* pPen, const Gdiplus::RectF* pRect)
{
    const Gdiplus::REAL X = pRect->X, Y = pRect->Y, R = pRect->X + pRect->Width, B = pRect->Y + pRect->Height;
    pGraphics->DrawLine(pPen, X, Y, R, Y);
    pGraphics->DrawLine(pPen, R, Y, R, B);
    pGraphics->DrawLine(pPen, R, B, X, B);
    pGraphics->DrawLine(pPen, X, B, X, Y);
}
