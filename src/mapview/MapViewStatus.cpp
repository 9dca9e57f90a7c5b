// The map panes of the status bar: the coordinate format, the position under the cursor, the
// distance and bearing from the reference point, and the map scale; and the document's
// active point as the view offers it.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "geocaches/Geocache.h"
#include "geodesy/BearingTexts.h"
#include "geodesy/CoordinateFormat.h"
#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"
#include "geodesy/ValueTexts.h"
#include "objects/Note.h"
#include "objects/Shape.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "projections/Projection.h"
#include "win/WinWindow.h"

#include <cmath>

namespace {
// Until the first paint tells the device's resolution, the scale is given for a common screen.
constexpr double kFallbackDpi = 96.0;
} // namespace

// Metres per pixel times pixels per inch gives metres on the ground per inch of screen; 1000 /
// 25.4 turns that into a pure ratio. At 10 m per pixel and 96 dpi the result is about 37795.
double CMapView::GetMapScaleRatio()
{
    const double dDpi = m_dDeviceDpi > 0.0 ? m_dDeviceDpi : kFallbackDpi;
    return GetMetersPerPixel() * dDpi * 1000.0 / 25.4;
}

// False without a document or without an active point; GetDistanceReference then looks for another
// reference.
bool CMapView::GetActivePoint(double& dLat, double& dLon, double* pElevation)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return pDoc && pDoc->GetActivePoint(dLat, dLon, pElevation);
}

// The point belongs to the document, so without one the call does nothing.
void CMapView::SetActivePoint(double dLat, double dLon, double dElevation)
{
    if (CTerraDoc* pDoc = GetTerraDoc())
        pDoc->SetActivePoint(dLat, dLon, dElevation, kSourceFile, __LINE__);
}

void CMapView::OnUpdateIndicatorCoordinateFormat(CCmdUI* pCmdUI)
{
    try {
        CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
        // The report is made only when there is no format, and the thread ends if it returns true.
        if (!pFormat && ReportAssertion(0, 0, kSourceFile, __LINE__))
            ExitCurrentThread(-1);
        CString strName;
        pFormat->GetShortName(strName, false, false);
        pCmdUI->SetText(strName);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnUpdateIndicatorCoordinateFormat", e);
        e->Delete();
    }
}

// The position under the cursor as text, or an empty string where there is none. The screen point
// is unrotated first, because ScreenToLatLon works on the unrotated map.
CString CMapView::GetCursorPaneText(double x, double y)
{
    // The view is twice its centre wide and high, with the far edge excluded: for a centre at 400,
    // x = 799 is inside and 800 is not.
    if (x < 0.0 || y < 0.0 || x >= 2.0 * m_nScreenCenterX || y >= 2.0 * m_nScreenCenterY)
        return CString();
    double ux = 0.0, uy = 0.0;
    UnrotateScreenPoint(x, y, ux, uy);
    double dLat = 0.0, dLon = 0.0;
    CString strError;
    if (!ScreenToLatLon(ux, uy, dLat, dLon, strError))
        return CString();
    CCoordinateFormat* pFormat = GetDefaultCoordinateFormat();
    if (!pFormat && ReportAssertion(0, 0, kSourceFile, __LINE__))
        ExitCurrentThread(-1);
    CString strText;
    if (CProjection* pProjection = pFormat->GetProjection())
        pProjection->FormatXY(strText, dLat, dLon, true, -1);
    return strText;
}

// An inactive view leaves the pane untouched, unlike the distance pane, which it blanks. Computing
// the text and setting it are guarded separately, so after a failed computation the pane keeps
// what it had.
void CMapView::OnUpdateIndicatorCoordinates(CCmdUI* pCmdUI)
{
    if (!m_bActive)
        return;
    CString strText;
    try {
        POINT pt = {-1, -1};
        ::GetCursorPos(&pt);
        if (GetSafeHwnd())
            ScreenToClient(&pt);
        strText = GetCursorPaneText(pt.x, pt.y);
    } catch (CException* e) {
        bool bOk = true;
        CString strCause;
        FormatExceptionText(e, bOk, strCause, kSourceFile, __LINE__);
        CString strMessage;
        // The cause is worked into the message, so that the report carries both the task and the
        // reason.
        strMessage.Format(_T("An error occurred while calculating the cursor coordinates.\r\n%s"),
                          strCause.GetString());
        ReportException(0, kSourceFile, __LINE__, strMessage, e);
        e->Delete();
        return;
    }
    try {
        pCmdUI->SetText(strText);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "An error occurred while calculating the cursor coordinates.", e);
        e->Delete();
    }
}

// Only shows the text that UpdateDistanceBearingIndicator last prepared. An inactive view discards
// it, and the pane goes blank.
void CMapView::OnUpdateIndicatorDistance(CCmdUI* pCmdUI)
{
    if (!m_bActive)
        m_strDistanceBearing.Empty();
    pCmdUI->SetText(m_strDistanceBearing);
}

void CMapView::OnUpdateIndicatorScale(CCmdUI* pCmdUI)
{
    try {
        // Adding 0.5 before the cast rounds to the nearest whole number: 37795.6 becomes 37796
        // instead of 37795.
        const int nDenominator = static_cast<int>(GetMapScaleRatio() + 0.5);
        CString strText;
        // Only online maps have tile levels, so only they show a zoom beside the scale.
        if (IsOnlineMapType(m_nMapType))
            strText.Format(_T("1 : %d | zoom = %d"), nDenominator, ScaleToTileZoom(m_dScale, 0));
        else
            strText.Format(_T("1 : %d"), nDenominator);
        pCmdUI->SetText(strText);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::OnUpdateIndicatorScale", e);
        e->Delete();
    }
}

// Finds the point that distance and bearing are measured from. The first that exists is taken: the
// active point, a single selected point object, the marker on a single selected line, and last the
// place of the latest release.
bool CMapView::GetDistanceReference(double& dLat, double& dLon)
{
    if (GetActivePoint(dLat, dLon))
        return true;

    // Each kind is counted by itself, so one waypoint serves even while several tracks are
    // selected.
    CGeoPointObject* pPoint = nullptr;
    if (m_listSelWaypoints.GetCount() == 1)
        pPoint = m_listSelWaypoints.GetHead();
    else if (m_listSelGeocaches.GetCount() == 1)
        pPoint = m_listSelGeocaches.GetHead();
    else if (m_listSelNotes.GetCount() == 1)
        pPoint = m_listSelNotes.GetHead();
    // Not part of the chain above: a single photo replaces a waypoint, geocache or note already
    // chosen.
    if (m_listSelPhotos.GetCount() == 1)
        pPoint = m_listSelPhotos.GetHead();
    if (pPoint) {
        dLat = pPoint->GetLatitude();
        dLon = pPoint->GetLongitude();
        return true;
    }

    CGeoLineObject* pLine = nullptr;
    // A single track is preferred even if it has no marker; the shape is then not tried, and the
    // search goes on to the release point.
    if (m_listSelTracks.GetCount() == 1)
        pLine = m_listSelTracks.GetHead();
    else if (m_listSelShapes.GetCount() == 1)
        pLine = m_listSelShapes.GetHead();
    if (pLine) {
        const double dMarker = pLine->GetMarkerDistance();
        if (dMarker >= 0.0) {
            const int nId = static_cast<int>(pLine->GetId());
            // The interpolated position is kept and computed again only when the line's id or its
            // marker distance differs. The values are compared exactly because they serve as a
            // key, not as a measurement.
            if (m_nRefKind != nId || m_dRefValue != dMarker) {
                double dPointLat = 0.0, dPointLon = 0.0;
                pLine->GetInterpolatedPoint(dMarker, &dPointLat, &dPointLon, nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
                m_dRefLat = dPointLat;
                m_dRefLon = dPointLon;
                m_nRefKind = nId;
                m_dRefValue = dMarker;
            }
            dLat = m_dRefLat;
            dLon = m_dRefLon;
            return true;
        }
    }

    // If this point cannot be converted either there is no reference, and the caller empties its
    // text.
    CString strError;
    return ScreenToLatLon(m_dUpX, m_dUpY, dLat, dLon, strError);
}

// Prepares the text for the distance pane, measured from the reference to the given position. The
// member is written last, so an error on the way leaves the previous text in place.
void CMapView::UpdateDistanceBearingIndicator(double dLat, double dLon)
{
    try {
        double dRefLat = 0.0, dRefLon = 0.0;
        if (!GetDistanceReference(dRefLat, dRefLon)) {
            m_strDistanceBearing.Empty();
            return;
        }
        // The same bearing type goes to the calculation and to the formatting, so that the number
        // and the way it is written agree.
        const int nBearingType = GetUnitsPreference(_T("Magnetic"));
        const double dDistance = GetDistance(dRefLat, dRefLon, dLat, dLon);
        const double dBearing = GetBearing(dRefLat, dRefLon, dLat, dLon, nBearingType);
        CString strDistance, strBearing;
        FormatDistance(strDistance, dDistance, true);
        FormatBearing(strBearing, dBearing, true, nBearingType);
        m_strDistanceBearing.Format(_T("%s %s"), strDistance.GetString(), strBearing.GetString());
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CMapView::UpdateDistanceBearingIndicator", e);
        e->Delete();
    }
}
