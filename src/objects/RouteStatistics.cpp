// A route's length, elevation and time statistics.
#include "foundation/Errors.h"
#include "geodesy/Datum.h"
#include "geodesy/Geodesic.h"
#include "objects/Leg.h"
#include "objects/Route.h"
#include "objects/Waypoint.h"
#include "projections/ProjectionUTM.h"

#include <cmath>
#include <vector>

namespace {
// Derives a route's figures from its legs and their waypoints: ascent and descent, enclosed area,
// the point at a given distance, and the distance of a given point. Ascent, descent and area are
// computed on first request and kept in members, with special values standing for "not computed
// yet". The two position methods keep nothing and depend on the cumulative distances of the legs,
// so the legs must have been measured before.
const char kRouteSourceFile[] = "src\\core\\Route";
} // namespace

// Sets both sums to -1.0, a value real sums cannot have since neither goes below zero. The next
// GetElevationStats then computes them again.
void CRoute::ResetElevationStats()
{
    m_dAscent = -1.0;
    m_dDescent = -1.0;
}

void CRoute::GetElevationStats(double& dTotal, double& dAscent, double& dDescent)
{
    if (m_dAscent == -1.0 && m_dDescent == -1.0) {
        try {
            m_dAscent = 0.0;
            m_dDescent = 0.0;
            for (int i = 0; i + 1 < GetLegCount(); ++i) {
                CWaypoint* pFirst = m_legs[static_cast<size_t>(i)]->GetWaypoint();
                CWaypoint* pSecond = m_legs[static_cast<size_t>(i + 1)]->GetWaypoint();
                // A pair with a missing waypoint or elevation adds nothing. The climb across such
                // a gap is not bridged from the points on either side.
                if (!pFirst || !pSecond)
                    continue;
                const double dEle1 = pFirst->GetElevation();
                const double dEle2 = pSecond->GetElevation();
                if (IsNoValue(dEle1) || IsNoValue(dEle2))
                    continue;
                // Elevations 100, 130 and 110 give steps of 30 and -20: ascent 30, descent 20,
                // total 50. Subtracting the negative step keeps the descent positive.
                const double d = dEle2 - dEle1;
                if (d > 0.0)
                    m_dAscent += d;
                else
                    m_dDescent -= d;
            }
        } catch (CException* e) {
            ReportExceptionA(0, kRouteSourceFile, 878, "CRoute::GetElevationStats", e);
            e->Delete();
        }
    }
    dTotal = m_dAscent + m_dDescent;
    dAscent = m_dAscent;
    dDescent = m_dDescent;
}

double CRoute::GetArea()
{
    const int n = GetLegCount();
    // Fewer than three points enclose nothing. The test also guarantees ComputeArea the first two
    // points, which it copies to the end of its arrays.
    if (n < 3)
        return 0.0;
    // Zero stands for "not computed", so a route whose area really is zero is computed at each
    // call.
    if (m_dArea != 0.0)
        return m_dArea;
    try {
        m_dArea = ComputeArea();
    } catch (CException* e) {
        // List views ask on every repaint; a failure is cached like an unprojectable point.
        e->Delete();
        m_dArea = kNoValue;
    }
    return m_dArea;
}

double CRoute::ComputeArea()
{
    const int n = GetLegCount();
    CWaypoint* pFirst = m_legs.front()->GetWaypoint();
    if (!pFirst)
        return kNoValue;
    // The first waypoint chooses the zone; one zone for all keeps the polygon planar.
    CString strError;
    CProjectionUTM zoning(GetDatumNAD83(), kUTMStyleMeters);
    zoning.CheckLatLon(pFirst->GetLatitude(), pFirst->GetLongitude(), strError);
    CProjectionUTM projection(GetDatumNAD83(), kUTMStyleMeters, zoning.GetZone(), true);
    std::vector<double> x(static_cast<size_t>(n) + 2), y(static_cast<size_t>(n) + 2);
    for (int i = 0; i < n; ++i) {
        CWaypoint* pWaypoint = m_legs[static_cast<size_t>(i)]->GetWaypoint();
        // One waypoint that is missing or cannot be projected makes the whole area kNoValue; a
        // polygon with a corner left out would give a wrong figure.
        if (!pWaypoint || !projection.FromLatLon(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(),
                                                 x[static_cast<size_t>(i)], y[static_cast<size_t>(i)], strError))
            return kNoValue;
    }
    // The first two points are repeated after the last, so that the sum can use both neighbours of
    // each point without wrapping the index.
    x[n] = x[0];
    x[n + 1] = x[1];
    y[n] = y[0];
    y[n + 1] = y[1];
    double dSum = 0.0;
    // The sum is twice the signed area. For the unit square (0,0), (1,0), (1,1), (0,1) the terms
    // are 1, 1, 0, 0, giving 2 and an area of 1. fabs makes the direction of travel irrelevant.
    for (int i = 1; i <= n; ++i)
        dSum += x[i] * (y[i + 1] - y[i - 1]);
    return std::fabs(dSum / 2.0);
}

// Returns the index of the leg that starts the stretch holding the distance, or -1 for a negative
// distance or a route without legs. Outputs get defaults first, so each early return leaves them
// defined. Time, speed, bearing and depth keep their defaults, as waypoints supply only position
// and elevation here.
int32_t CRoute::GetInterpolatedPoint(double dDistance, double* pLatitude, double* pLongitude, double* pElevation,
                                     double* pTime, bool* pExact, double* pSpeed, double* pCumulativeTime,
                                     double* pBearing, double* pDepth)
{
    auto set = [](double* p, double v) {
        if (p)
            *p = v;
    };
    set(pLatitude, 0.0);
    set(pLongitude, 0.0);
    set(pElevation, kNoValue);
    set(pTime, 0.0);
    if (pExact)
        *pExact = false;
    set(pSpeed, kNoValue);
    set(pCumulativeTime, 0.0);
    set(pBearing, 0.0);
    set(pDepth, kNoValue);
    if (dDistance < 0.0 || m_legs.empty())
        return -1;

    auto atWaypoint = [&](CLeg* pLeg) {
        if (CWaypoint* pWaypoint = pLeg->GetWaypoint()) {
            set(pLatitude, pWaypoint->GetLatitude());
            set(pLongitude, pWaypoint->GetLongitude());
            set(pElevation, pWaypoint->GetElevation());
        }
        if (pExact)
            *pExact = true;
    };
    if (m_legs.size() == 1) {
        atWaypoint(m_legs.front());
        return 0;
    }
    for (size_t k = 1; k < m_legs.size(); ++k) {
        CLeg* pSecond = m_legs[k];
        // Strictly greater, so legs of zero length are passed over and the division below is not
        // by zero. With cumulative distances 0, 10, 10, 25 and a distance of 10, the stretch from
        // 10 to 25 is chosen: t is 0 and the result 2.
        if (!(pSecond->GetCumulativeDistance() > dDistance))
            continue;
        CLeg* pFirst = m_legs[k - 1];
        CWaypoint* pW0 = pFirst->GetWaypoint();
        CWaypoint* pW1 = pSecond->GetWaypoint();
        if (!pW0 || !pW1)
            return static_cast<int32_t>(k - 1);
        const double c0 = pFirst->GetCumulativeDistance();
        const double c1 = pSecond->GetCumulativeDistance();
        const double t = (dDistance - c0) / (c1 - c0);
        set(pLatitude, pW0->GetLatitude() + t * (pW1->GetLatitude() - pW0->GetLatitude()));
        set(pLongitude, pW0->GetLongitude() + t * (pW1->GetLongitude() - pW0->GetLongitude()));
        const double e0 = pW0->GetElevation();
        const double e1 = pW1->GetElevation();
        // With an elevation at only one end, that one serves for the whole stretch.
        if (IsNoValue(e1))
            set(pElevation, e0);
        else if (IsNoValue(e0))
            set(pElevation, e1);
        else
            set(pElevation, e0 + t * (e1 - e0));
        if (pExact)
            *pExact = t == 0.0;
        return static_cast<int32_t>(k - 1);
    }
    // A distance at or beyond the end gives the last waypoint rather than a failure.
    atWaypoint(m_legs.back());
    return static_cast<int32_t>(m_legs.size() - 1);
}

// The first leg whose latitude and longitude box holds the position wins, even if a later leg
// would fit too.
double CRoute::GetDistanceAlongRoute(double dLatitude, double dLongitude)
{
    // The ends may come in either order, and a value equal to an end does not count as between.
    auto between = [](double v, double a, double b) { return (v > a && v < b) || (v > b && v < a); };
    // An east-west or north-south leg has an empty box; a position on its line counts too.
    auto onOrBetween = [&](double v, double a, double b) { return a == b ? v == a : between(v, a, b); };
    for (int i = 0; i + 1 < GetLegCount(); ++i) {
        CLeg* pLeg = m_legs[static_cast<size_t>(i)];
        CLeg* pNext = pLeg->GetNextLeg();
        if (!pNext && ReportPointerAssertion(pNext, pLeg, kRouteSourceFile, 921))
            ExitCurrentThread(-1);
        CWaypoint* pW0 = pLeg->GetWaypoint();
        CWaypoint* pW1 = pNext->GetWaypoint();
        if (!pW0 || !pW1)
            continue;
        if (!onOrBetween(dLatitude, pW0->GetLatitude(), pW1->GetLatitude()) ||
            !onOrBetween(dLongitude, pW0->GetLongitude(), pW1->GetLongitude()))
            continue;
        const double g =
            GetBearing(pW0->GetLatitude(), pW0->GetLongitude(), pW1->GetLatitude(), pW1->GetLongitude(), 0);
        const double h = GetBearing(pW0->GetLatitude(), pW0->GetLongitude(), dLatitude, dLongitude, 0);
        const double s = GetDistance(pW0->GetLatitude(), pW0->GetLongitude(), dLatitude, dLongitude);
        // Projects the position onto the leg: s is its distance from the leg's start and h - g the
        // angle off the leg's direction. With s at 10 and an angle of 60 degrees, 5 is added to
        // the distance at which the leg starts.
        return pLeg->GetCumulativeDistance() + s * std::cos(h - g);
    }
    return -1.0;
}
