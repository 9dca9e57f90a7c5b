// Zoom steps, zoom to a box, and zoom to the document's data.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/MessageLog.h"
#include "foundation/Preferences.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/TimeUtils.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "shell/SolvantricApp.h"

#include <cmath>

namespace {
constexpr int kZoomToDataCommand = 5596;
constexpr int kNewWaypointCommand = 4672;
constexpr int kNewWaypointErrorCommand = 4994;

// The point at the marker of the one selected line that has a marker.
template <class LIST>
bool MarkerPoint(LIST& list, double& dLat, double& dLon, double& dElevation, double& dTime)
{
    if (list.GetCount() != 1)
        return false;
    CGeoLineObject* pLine = list.GetHead();
    const double dDistance = pLine ? pLine->GetMarkerDistance() : -1.0;
    if (dDistance <= -1.0)
        return false;
    pLine->GetInterpolatedPoint(dDistance, &dLat, &dLon, &dElevation, &dTime, nullptr, nullptr, nullptr, nullptr,
                                nullptr);
    return true;
}
} // namespace

void CMapView::ZoomOut()
{
    const double s0 = GetScale();
    if (IsOnlineMapType(m_nMapType)) {
        SnapScaleToTilesOSM();
        const double s1 = GetScale();
        // A snap that already zoomed out by 5 % is the whole step.
        if (s1 < 1.05 * s0)
            SetScale(2.0 * s1);
    } else {
        SetScale(2.0 * s0);
    }
    IncrementUsageCounter(_T("Zoom"));
}

void CMapView::ZoomIn()
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(_T("Zooming In and Out of the Map"), _T("cmd-zoom.asp"));
    const double s0 = GetScale();
    if (IsOnlineMapType(m_nMapType)) {
        SnapScaleToTilesOSM();
        const double s1 = GetScale();
        if (s1 > 0.95 * s0)
            SetScale(s1 / 2.0);
    } else {
        SetScale(s0 / 2.0);
    }
    IncrementUsageCounter(_T("Zoom"));
}

void CMapView::OnZoomIn()
{
    if (GetSafeHwnd())
        SetFocus();
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    ZoomIn();
    InvalidateMap();
}

void CMapView::OnZoomOut()
{
    if (GetSafeHwnd())
        SetFocus();
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    ZoomOut();
    InvalidateMap();
}

void CMapView::OnUpdateEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

BOOL CMapView::ZoomTo(double dLat1, double dLon1, double dLat2, double dLon2, bool& bScaleSet, CString& strError,
                      CString& strHelpPage)
{
    if (!ValidateLatLon(dLat1, dLon1, strError, kSourceFile, __LINE__) ||
        !ValidateLatLon(dLat2, dLon2, strError, kSourceFile, __LINE__))
        return FALSE;
    BOOL bResult = TRUE;
    int nStep = 2;
    try {
        if (!m_pProjection)
            ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
        nStep = 3;
        const double dSouth = std::min(dLat1, dLat2), dNorth = std::max(dLat1, dLat2);
        const double dWest = std::min(dLon1, dLon2), dEast = std::max(dLon1, dLon2);
        bScaleSet = false;
        nStep = 5;
        if (dSouth != dNorth && dWest != dEast) {
            const double dCenterLat = (dSouth + dNorth) / 2, dCenterLon = (dWest + dEast) / 2;
            bResult = SetCenter(dCenterLat, dCenterLon, strError, kSourceFile, __LINE__) ? TRUE : FALSE;
            if (bResult) {
                double dLat0 = 0.0, dLon0 = 0.0;
                bResult = ScreenToLatLon(0, 0, dLat0, dLon0, strError) ? TRUE : FALSE;
                if (bResult) {
                    const double rLat = std::fabs((dNorth - dSouth) / (dCenterLat - dLat0));
                    const double rLon = std::fabs((dEast - dWest) / (dCenterLon - dLon0));
                    const double r = rLon > rLat ? rLon : rLat;
                    bScaleSet = SetScale(GetScale() * r / 1.75);
                }
            }
        } else {
            nStep = 6;
            bResult = SetCenter(dSouth, dWest, strError, kSourceFile, __LINE__) ? TRUE : FALSE;
        }
        nStep = 7;
        InvalidateMap();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "ZoomTo", e);
        e->Delete();
    }
    (void)strHelpPage;
    return bResult;
}

bool CMapView::ZoomToBoundsOSM(double dSouth, double dWest, double dNorth, double dEast, bool& bScaleSet,
                               CString& strError, CString& strHelpPage)
{
    if (dSouth > dNorth || dWest > dEast) {
        bScaleSet = false;
        return false;
    }
    if (dSouth == dNorth || dWest == dEast) {
        bScaleSet = true;
        InvalidateMap();
        return SetCenter(dSouth, dWest, strError, kSourceFile, __LINE__);
    }
    const bool bResult = ZoomTo(dSouth, dWest, dNorth, dEast, bScaleSet, strError, strHelpPage) != FALSE;
    if (!bScaleSet) {
        m_bZoomLevelUnavailable = 1;
        ++m_nOnlineNoticeCount;
    }
    InvalidateMap();
    return bResult;
}

void CMapView::ZoomToAllData()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    BOOL bResult = TRUE;
    CString strError, strHelpPage;
    try {
        double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
        BOOL bAny = FALSE, bExtent = FALSE;
        bResult = pDoc->GetBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError);
        // Objects without extent in one direction leave the map as it is, without a message.
        if (bExtent) {
            bool bScaleSet = false;
            bResult = ZoomTo(dMinLat, dMinLon, dMaxLat, dMaxLon, bScaleSet, strError, strHelpPage) && bResult;
            KeepPointLabelsInside();
        }
    } catch (CException* e) {
        bool bOk = false;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        bResult = FALSE;
    }
    if (!bResult)
        pDoc->ReportCommandError(kZoomToDataCommand, strError, strHelpPage);
}

void CMapView::ZoomToAddedData()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    BOOL bResult = TRUE;
    CString strError, strHelpPage;
    try {
        double dMinLat = 90, dMinLon = 180, dMaxLat = -90, dMaxLon = -180;
        BOOL bAny = FALSE, bExtent = FALSE;
        bResult = pDoc->GetLastCommandBounds(dMinLat, dMinLon, dMaxLat, dMaxLon, bAny, bExtent, strError);
        if (bResult) {
            if (bExtent) {
                bool bScaleSet = false;
                bResult = ZoomTo(dMinLat, dMinLon, dMaxLat, dMaxLon, bScaleSet, strError, strHelpPage);
            } else if (bAny) {
                bResult = SetCenter(dMinLat, dMinLon, strError, kSourceFile, __LINE__) ? TRUE : FALSE;
            }
        }
    } catch (CException* e) {
        bool bOk = false;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        bResult = FALSE;
    }
    if (!bResult)
        pDoc->ReportCommandError(kZoomToDataCommand, strError, strHelpPage);
}

void CMapView::DoNewWaypointAtCursor()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    CString strError;
    try {
        const bool bShift = GetKeyState(VK_SHIFT) < 0;
        double dLat = 0.0, dLon = 0.0, dElevation = 1e25, dTime = 1e25;
        bool bMarker = MarkerPoint(m_listSelTracks, dLat, dLon, dElevation, dTime) ||
                       MarkerPoint(m_listSelShapes, dLat, dLon, dElevation, dTime);
        if (!bMarker) {
            POINT pt = {-1, -1};
            bool bInside = false;
            if (GetSafeHwnd() && GetCursorPos(&pt)) {
                ScreenToClient(&pt);
                bInside = pt.x >= 0 && pt.y >= 0 && pt.x < 2 * m_nScreenCenterX && pt.y < 2 * m_nScreenCenterY;
            }
            if (bInside) {
                double x = 0.0, y = 0.0;
                UnrotateScreenPoint(pt.x, pt.y, x, y);
                // A cursor over no position makes no waypoint and says nothing.
                if (!ScreenToLatLon(x, y, dLat, dLon, strError))
                    return;
            } else if (g_pApp) {
                g_pApp->GetPreferences().GetLastWaypoint(dLat, dLon, dElevation);
            }
        }
        CString strName;
        if (!IsNoValue(dTime))
            FormatDateTime(strName, dTime, true);
        if (bShift || bMarker) {
            ClearSelection();
            if (CWaypoint* pWaypoint = pDoc->WaypointNewAtLocation(__LINE__, dLat, dLon, dElevation, dTime, strName,
                                                                   true, kNewWaypointCommand))
                SelectWaypoint(pWaypoint, false);
        } else {
            pDoc->DoWaypointNew(dLat, dLon, dElevation);
        }
        InvalidateMap();
    } catch (CException* e) {
        bool bOk = false;
        FormatExceptionText(e, bOk, strError, kSourceFile, __LINE__);
        e->Delete();
        pDoc->ReportCommandError(kNewWaypointErrorCommand, strError, CString());
    }
}
