// A position: latitude and longitude in degrees and an elevation in metres.
#include "objects/GeoPoint3d.h"

#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"

// Keeps one position and answers how far and in which direction it lies from a reference, settling
// the special references here and leaving the calculation to the geodesy functions.
CGeoPoint3d::CGeoPoint3d(double dLatitude, double dLongitude, float fElevation)
    : m_dLatitude(dLatitude), m_dLongitude(dLongitude), m_fElevation(fElevation)
{}

void CGeoPoint3d::CopyFrom(const CGeoPoint3d& other)
{
    if (&other == this)
        return;
    m_dLatitude = other.m_dLatitude;
    m_dLongitude = other.m_dLongitude;
    m_fElevation = other.m_fElevation;
}

double CGeoPoint3d::GetDistanceFrom(double dRefLat, double dRefLon) const
{
    return GetDistanceFrom(CGeodesicPosition(dRefLat, dRefLon));
}

double CGeoPoint3d::GetDistanceFrom(const CGeodesicPosition& ref) const
{
    if (ref.m_dLatitude == 0.0 && ref.m_dLongitude == 0.0)
        return -1.0;
    return GetDistance(ref, CGeodesicPosition(m_dLatitude, m_dLongitude));
}

double CGeoPoint3d::GetBearingFrom(double dRefLat, double dRefLon) const
{
    if (dRefLat == 0.0 && dRefLon == 0.0)
        return -1.0;
    // Tested after the 0, 0 reference, so a point that is itself at 0, 0 gets -1 and not 0. The
    // comparison is exact; a reference that differs at all goes on to GetBearing.
    if (dRefLat == m_dLatitude && dRefLon == m_dLongitude)
        return 0.0;
    return GetBearing(dRefLat, dRefLon, m_dLatitude, m_dLongitude, GetUnitsPreference(_T("Magnetic")));
}
