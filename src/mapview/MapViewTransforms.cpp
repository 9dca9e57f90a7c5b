// Positions to screen points and back: the dispatch on the map type, the plain
// latitude/longitude map, ground distance per pixel, and the reusable point buffers.
#include "mapview/MapView.h"
#include "mapview/MapViewSourceFile.h"

#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "geodesy/Geodesic.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/Units.h"
#include "projections/Projection.h"
#include "win/WinLargeMemory.h"

#include <algorithm>
#include <memory>
#include <type_traits>

namespace {
constexpr char kLatLonSourceFile[] = "src\\core\\LatLonMapView";
// A drawing of up to this many points never grows a buffer again.
constexpr unsigned int kFirstPointBufferCapacity = 10000;

template <class T>
T* GrowBuffer(T*& pBuffer, unsigned int& nCapacity, unsigned int n)
{
    // Made at the first drawing that needs it, not with the view: most views of many open
    // documents are never drawn, and four zeroed buffers took 320 KB in each.
    if (nCapacity < n || !pBuffer) {
        // Growth goes to exactly n once n passes the first capacity: a request for 9000 makes
        // 10000 places, one for 25000 makes 25000. The old contents are not copied, and pointers
        // from earlier calls become invalid.
        const unsigned int nNew = std::max(n, kFirstPointBufferCapacity);
        // The old block goes first, so the two are not held at once. Pointer and capacity are
        // cleared before the allocation, so if that throws, the view is left with an empty buffer
        // and not a freed one.
        AfxFreeLarge(pBuffer);
        pBuffer = nullptr;
        nCapacity = 0;
        // Zeroed as calloc gives them: a large buffer comes as fresh pages, which cost nothing
        // until written, and a long track's thinned points write only the first pages of the
        // buffer made for all of them.
        static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
        pBuffer = static_cast<T*>(AfxAllocateZeroedOnSmallPages(nNew, sizeof(T)));
        nCapacity = nNew;
    }
    return pBuffer;
}
} // namespace

// ---- Dispatch ------------------------------------------------------------------------------

bool CMapView::LatLonToScreen(double dLat, double dLon, double& x, double& y, CString& strError)
{
    // The plain map does its own arithmetic and leaves strError untouched; online maps go through
    // the projection family. A map type outside both ends in the assertion, whose result is
    // returned.
    if (m_nMapType == MAP_TYPE_WHITE)
        return LatLonToScreenLatLon(dLat, dLon, x, y);
    if (IsOnlineMapType(m_nMapType))
        return LatLonToScreenOSM(dLat, dLon, x, y, strError);
    return AssertMapType(kSourceFile, __LINE__);
}

bool CMapView::ScreenToLatLon(double x, double y, double& dLat, double& dLon, CString& strError)
{
    bool bOk;
    if (m_nMapType == MAP_TYPE_WHITE)
        bOk = ScreenToLatLonLatLon(x, y, dLat, dLon);
    else if (IsOnlineMapType(m_nMapType))
        bOk = ScreenToLatLonOSM(x, y, dLat, dLon, strError);
    else
        return AssertMapType(kSourceFile, __LINE__);
    // Validation runs only after a successful conversion, so the error text of a failed one is not
    // overwritten.
    return bOk && ValidateLatLon(dLat, dLon, strError, kSourceFile, __LINE__);
}

bool CMapView::LatLonToScreenPoints(int nCount, const Gdiplus::PointF* pIn, Gdiplus::PointF* pOut)
{
    if (m_nMapType == MAP_TYPE_WHITE)
        return LatLonToScreenPointsLatLon(nCount, pIn, pOut);
    if (IsOnlineMapType(m_nMapType))
        return LatLonToScreenPointsOSM(nCount, pIn, pOut);
    return AssertMapType(kSourceFile, __LINE__);
}

bool CMapView::LatLonArraysToScreen(int nCount, const double* pLon, const double* pLat, Gdiplus::PointF* pOut)
{
    // Longitudes come before latitudes here, the reverse of LatLonToScreen. The plain map does not
    // wrap them at the 180th meridian, which is why line drawing passes the result through
    // UnwrapLinePoints.
    if (m_nMapType == MAP_TYPE_WHITE)
        return LatLonArraysToScreenLatLon(nCount, pLon, pLat, pOut);
    if (IsOnlineMapType(m_nMapType))
        return LatLonArraysToScreenOSM(nCount, pLon, pLat, pOut);
    return AssertMapType(kSourceFile, __LINE__);
}

bool CMapView::SetScale(double dScale)
{
    if (!m_pProjection)
        ReportPointerAssertion(m_pProjection, this, kSourceFile, __LINE__);
    if (m_nMapType == MAP_TYPE_WHITE)
        return SetScaleLatLon(dScale);
    if (IsOnlineMapType(m_nMapType))
        return SetScaleOSM(dScale);
    return AssertMapType(kSourceFile, __LINE__);
}

double CMapView::GetScale()
{
    if (m_nMapType == MAP_TYPE_WHITE)
        return GetScaleLatLon();
    if (IsOnlineMapType(m_nMapType))
        return GetScaleOSM();
    AssertMapType(kSourceFile, __LINE__);
    return 0.0;
}

double CMapView::GetMetersPerPixel()
{
    // Measured anew from the current centre and scale on each call, not read from
    // m_dMetersPerPixel.
    if (m_nMapType == MAP_TYPE_WHITE || IsOnlineMapType(m_nMapType))
        return ComputeMetersPerPixel();
    AssertMapType(kSourceFile, __LINE__);
    return 0.0;
}

double CMapView::GetMetersPerPixelHorz()
{
    if (m_nMapType == MAP_TYPE_WHITE || IsOnlineMapType(m_nMapType))
        return ComputeMetersPerPixelHorz();
    AssertMapType(kSourceFile, __LINE__);
    return 0.0;
}

bool CMapView::SetCenter(double dLat, double dLon, CString& strError, LPCSTR pszSourceFile, int nLine)
{
    // A bad position is refused before any member changes. The caller's file and line are handed
    // on to the validation in place of this function's own.
    if (!ValidateLatLon(dLat, dLon, strError, pszSourceFile, nLine))
        return false;
    if (m_nMapType == MAP_TYPE_WHITE)
        return SetCenterLatLon(dLat, dLon, strError);
    if (IsOnlineMapType(m_nMapType))
        return SetCenterOSM(dLat, dLon, strError);
    return AssertMapType(kSourceFile, __LINE__);
}

void CMapView::GetCenter(double& dLat, double& dLon)
{
    // For an unknown map type neither output is written.
    if (m_nMapType == MAP_TYPE_WHITE)
        GetCenterLatLon(dLat, dLon);
    else if (IsOnlineMapType(m_nMapType))
        GetCenterOSM(dLat, dLon);
    else
        AssertMapType(kSourceFile, __LINE__);
}

void CMapView::OnUpdateTool(CCmdUI* pCmdUI)
{
    if (m_nMapType == MAP_TYPE_WHITE)
        OnUpdateToolLatLon(pCmdUI);
    else if (IsOnlineMapType(m_nMapType))
        OnUpdateToolOSM(pCmdUI);
    else
        AssertMapType(kSourceFile, __LINE__);
}

// ---- Plain latitude/longitude map ------------------------------------------------------

bool CMapView::LatLonToScreenLatLon(double dLat, double dLon, double& x, double& y)
{
    // A single point is drawn on the side of the date line nearer the centre.
    if (dLon - m_dCenterLon > 180.0)
        dLon -= 360.0;
    // One turn is enough while both longitudes lie within 180 degrees of zero. With the centre at
    // 170, a point at -170 differs by -340, becomes 190 and is drawn 20 degrees to the right.
    if (dLon - m_dCenterLon < -180.0)
        dLon += 360.0;
    // The scale is degrees of longitude per pixel. Screen y grows downwards, so latitude is
    // subtracted, and the aspect stretches it: at scale 0.01 and aspect 2, a degree is 100 pixels
    // across and 200 up.
    x = m_nScreenCenterX + (dLon - m_dCenterLon) / m_dScale;
    y = m_nScreenCenterY - (dLat - m_dCenterLat) / m_dScale * m_dAspect;
    return true;
}

bool CMapView::LatLonArraysToScreenLatLon(int nCount, const double* pLon, const double* pLat, Gdiplus::PointF* pOut)
{
    const double cx = m_nScreenCenterX, cy = m_nScreenCenterY;
    for (int i = 0; i < nCount; ++i) {
        // No wrapping here: 179 and -179 land almost a whole world apart, and UnwrapLinePoints
        // closes that gap for lines.
        pOut[i].X = static_cast<float>(cx + (pLon[i] - m_dCenterLon) / m_dScale);
        pOut[i].Y = static_cast<float>(cy - (pLat[i] - m_dCenterLat) / m_dScale * m_dAspect);
    }
    return true;
}

bool CMapView::LatLonToScreenPointsLatLon(int nCount, const Gdiplus::PointF* pIn, Gdiplus::PointF* pOut)
{
    const double cx = m_nScreenCenterX, cy = m_nScreenCenterY;
    for (int i = 0; i < nCount; ++i) {
        // In these input points X carries the longitude and Y the latitude.
        const double dLon = pIn[i].X, dLat = pIn[i].Y;
        pOut[i].X = static_cast<float>(cx + (dLon - m_dCenterLon) / m_dScale);
        pOut[i].Y = static_cast<float>(cy - (dLat - m_dCenterLat) / m_dScale * m_dAspect);
    }
    return true;
}

bool CMapView::ScreenToLatLonLatLon(double x, double y, double& dLat, double& dLon)
{
    // The inverse of LatLonToScreenLatLon, so the aspect and scale must be applied the same way in
    // both.
    dLat = m_dCenterLat + (m_nScreenCenterY - y) * m_dScale / m_dAspect;
    dLon = m_dCenterLon + (x - m_nScreenCenterX) * m_dScale;
    // The loops below take off one turn at a time. A longitude more than five turns out is
    // reported before they start.
    if (dLon > 1800.0)
        ReportAssertion(static_cast<int>(dLon), 1800, kLatLonSourceFile, __LINE__);
    if (dLon < -1800.0)
        ReportAssertion(static_cast<int>(dLon), -1800, kLatLonSourceFile, __LINE__);
    while (dLon < -180.0)
        dLon += 360.0;
    // The result lies from -180 up to but not including 180, so 190 becomes -170 and 180 itself
    // becomes -180.
    while (dLon >= 180.0)
        dLon -= 360.0;
    // Screen points above or below the poles are taken as lying on them.
    dLat = std::clamp(dLat, -90.0, 90.0);
    return true;
}

bool CMapView::SetScaleLatLon(double dScale)
{
    // A scale outside the limits is brought to the nearer one, not refused. The visible bounds
    // depend on the scale, so they are marked for recalculation.
    m_dScale = std::clamp(dScale, kMinScaleLatLon, kMaxScaleLatLon);
    m_bBoundsDirty = 1;
    return true;
}

double CMapView::GetScaleLatLon()
{
    return m_dScale;
}

bool CMapView::SetCenterLatLon(double dLat, double dLon, CString& strError)
{
    // Stopping at 84 degrees keeps the one-degree step north below the pole and the step east well
    // above zero length.
    m_dCenterLat = std::clamp(dLat, -84.0, 84.0);
    m_dCenterLon = std::clamp(dLon, -180.0, 180.0);
    const double dAlong = GetDistance(m_dCenterLat, m_dCenterLon, m_dCenterLat + 1.0, m_dCenterLon);
    const double dAcross = GetDistance(m_dCenterLat, m_dCenterLon, m_dCenterLat, m_dCenterLon + 1.0);
    // The aspect is the length of a degree north over that of a degree east at the centre: about 1
    // at the equator and about 2 at 60 degrees. It has to follow each change of centre, since both
    // conversions use it.
    if (dAcross > 0.0)
        m_dAspect = dAlong / dAcross;
    return UpdateCenter(m_dCenterLat, m_dCenterLon, strError);
}

void CMapView::GetCenterLatLon(double& dLat, double& dLon)
{
    dLat = m_dCenterLat;
    dLon = m_dCenterLon;
}

void CMapView::OnUpdateToolLatLon(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(static_cast<int>(pCmdUI->m_nID) == m_nTool);
    pCmdUI->Enable(TRUE);
}

// ---- Shared by both families -----------------------------------------------------------

bool CMapView::UpdateCenter(double dLat, double dLon, CString& strError)
{
    // The check decides only the return value. The document gets the centre and the bounds are
    // marked stale whether it passes or not, and a view without a projection returns false.
    const bool bOk = m_pProjection && m_pProjection->CheckLatLon(dLat, dLon, strError);
    if (CTerraDoc* pDoc = GetTerraDoc())
        pDoc->SetMapCenter(dLat, dLon, m_dMetersPerPixel);
    m_bBoundsDirty = 1;
    return bOk;
}

double CMapView::ComputeMetersPerPixel()
{
    // Measures the ground over 50 pixels straight up or down from the centre. Screen y grows
    // downwards, so +50 is south, towards the equator from the northern half.
    double d = 50.0;
    double dLat1 = 0.0, dLon1 = 0.0, dLat2 = 0.0, dLon2 = 0.0;
    CString strError;
    if (!ScreenToLatLon(m_nScreenCenterX, m_nScreenCenterY, dLat1, dLon1, strError)) {
        ReportFatalError(0, kSourceFile, __LINE__, strError);
        return 0.0;
    }
    // Always towards the equator, so the pole's clamp never shortens the measure.
    if (dLat1 < 0.0)
        d = -50.0;
    if (!ScreenToLatLon(m_nScreenCenterX, m_nScreenCenterY + d, dLat2, dLon2, strError)) {
        ReportFatalError(0, kSourceFile, __LINE__, strError);
        return 0.0;
    }
    // Divided by the plain 50, not by d, since the distance has no sign while d may be negative. A
    // span of 5000 metres gives 100 metres per pixel.
    return RadiansToMeters(GetDistance(dLat1, dLon1, dLat2, dLon2)) / 50.0;
}

double CMapView::ComputeMetersPerPixelHorz()
{
    double dLat1 = 0.0, dLon1 = 0.0, dLat2 = 0.0, dLon2 = 0.0;
    CString strError;
    // The same measure taken to the right of the centre. If either end cannot be converted, the
    // error is reported and the result is 0.
    if (!ScreenToLatLon(m_nScreenCenterX, m_nScreenCenterY, dLat1, dLon1, strError) ||
        !ScreenToLatLon(m_nScreenCenterX + 50.0, m_nScreenCenterY, dLat2, dLon2, strError)) {
        ReportFatalError(0, kSourceFile, __LINE__, strError);
        return 0.0;
    }
    return RadiansToMeters(GetDistance(dLat1, dLon1, dLat2, dLon2)) / 50.0;
}

bool CMapView::CenterOnScreenPoint(double x, double y, CString& strError)
{
    double dLat = 0.0, dLon = 0.0;
    // The point is converted with the present centre, so this must come before the centre moves.
    if (!ScreenToLatLon(x, y, dLat, dLon, strError))
        return false;
    return SetCenter(dLat, dLon, strError, kSourceFile, __LINE__);
}

double CMapView::GetScreenPeriod()
{
    // The test is written this way round so that a scale that is not a number also gives 0, which
    // UnwrapLinePoints takes as a sign to leave the points alone.
    if (!(m_dScale > 0))
        return 0.0;
    // At 0.1 degrees per pixel the world is 3600 pixels wide.
    if (!IsOnlineMapType(m_nMapType))
        return 360.0 / m_dScale;
    // The projection's x grows evenly with longitude: 40 degrees, taken where both central
    // meridians it switches between keep them on one side of the seam, are a ninth of the world.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!m_pProjection || m_pProjection->FromLatLonCode(0, 10, x1, y1) != 0 ||
        m_pProjection->FromLatLonCode(0, 50, x2, y2) != 0)
        return 0.0;
    return 9.0 * std::fabs(x2 - x1) / m_dScale;
}

void CMapView::UnwrapLinePoints(Gdiplus::PointF* pPoints, int nCount, bool bNearCentre, bool bSteps)
{
    // For a line handed over whole: the state starts afresh and is dropped afterwards.
    LineUnwrap state;
    UnwrapLinePoints(pPoints, nCount, bNearCentre, bSteps, state);
}

void CMapView::UnwrapLinePoints(Gdiplus::PointF* pPoints, int nCount, bool bNearCentre, bool bSteps, LineUnwrap& state)
{
    // With neither a step across the meridian nor a wish to be near the centre, the points are
    // already right.
    if (nCount <= 0 || (!bSteps && !bNearCentre))
        return;
    const double P = GetScreenPeriod();
    if (!(P > 0))
        return;
    int i = 0;
    if (!state.bStarted) {
        state.bStarted = true;
        // Picks the whole number of worlds that brings the first point nearest the centre. With
        // the centre at 500, a world of 3600 and a first x of 3700, the quotient -0.89 rounds to
        // -1 and the point moves to 100.
        state.dShift = bNearCentre ? std::round((m_nScreenCenterX - pPoints[0].X) / P) * P : 0.0;
        if (bSteps) {
            state.dLast = pPoints[0].X;
            pPoints[0].X = static_cast<float>(state.dLast + state.dShift);
            i = 1;
        }
    }
    // Without steps one shift serves the whole line. The first point has not been moved yet in
    // this case, so the loop starts at 0, in later blocks too.
    if (!bSteps) {
        if (state.dShift != 0)
            for (; i < nCount; ++i)
                pPoints[i].X = static_cast<float>(pPoints[i].X + state.dShift);
        return;
    }
    // A jump of more than half a world is read as a crossing. With a world of 3600, x going from
    // 3590 to 10 drops by 3580, so the shift grows by 3600 and the point lands at 3610, 20 pixels
    // further on.
    for (; i < nCount; ++i) {
        const double x = pPoints[i].X;
        if (x - state.dLast > P / 2)
            state.dShift -= P;
        else if (x - state.dLast < -P / 2)
            state.dShift += P;
        // Keeps the x before shifting. Compared with a shifted value, the next point would look
        // like another crossing.
        state.dLast = x;
        pPoints[i].X = static_cast<float>(x + state.dShift);
    }
}

// ---- Point buffers -------------------------------------------------------------------------

Gdiplus::PointF* CMapView::GetPointFBuffer(unsigned int n)
{
    // Separate buffers exist because a drawing holds them together: DrawTrackInternal gathers its
    // kept points here while the second and third still feed it.
    return GrowBuffer(m_pPointFBuffer, m_nPointFBufferSize, n);
}

Gdiplus::PointF* CMapView::GetPointFBuffer2(unsigned int n)
{
    // Refilled for each segment or block, so its points must be used up before the next one is
    // projected.
    return GrowBuffer(m_pPointFBuffer2, m_nPointFBuffer2Size, n);
}

Gdiplus::PointF* CMapView::GetPointFBuffer3(unsigned int n)
{
    return GrowBuffer(m_pPointFBuffer3, m_nPointFBuffer3Size, n);
}

POINT* CMapView::GetScreenPointBuffer(unsigned int n)
{
    return GrowBuffer(m_pScreenPointBuffer, m_nScreenPointBufferSize, n);
}
