// A point inside a track or shape: its distance along the line and its neighbours.
#include "objects/TrackpointBase.h"

#include "geodesy/Geodesic.h"
#include "geodesy/Units.h"

// Holds a point's place in its line and computes the distance to the next point. A new point has
// no next pointer and both indexes at -1 until the owning line links it. Copying takes the links
// over as they are.
CTrackpointBase::CTrackpointBase(double dLatitude, double dLongitude, float fElevation)
    : CGeoPoint3d(dLatitude, dLongitude, fElevation), m_nIndex(-1), m_dCumulativeDistance(0.0), m_pNext(nullptr),
      m_nSegmentIndex(-1)
{}

CTrackpointBase::CTrackpointBase(const CTrackpointBase& other)
    : CGeoPoint3d(other), m_nIndex(-1), m_dCumulativeDistance(0.0), m_pNext(nullptr), m_nSegmentIndex(-1)
{
    CopyFrom(other);
}

CTrackpointBase& CTrackpointBase::operator=(const CTrackpointBase& other)
{
    CGeoPoint3d::CopyFrom(other);
    CopyFrom(other);
    return *this;
}

void CTrackpointBase::CopyFrom(const CTrackpointBase& other)
{
    if (&other == this)
        return;
    m_dCumulativeDistance = other.m_dCumulativeDistance;
    m_pNext = other.m_pNext;
    m_nIndex = other.m_nIndex;
    m_nSegmentIndex = other.m_nSegmentIndex;
}

double CTrackpointBase::GetDistanceToNext() const
{
    // Without a leg in the segment the 3D choice makes no difference, so the preference is not
    // looked up.
    if (!m_pNext || m_pNext->m_nSegmentIndex != m_nSegmentIndex)
        return GetDistanceToNext(false);
    return GetDistanceToNext(Uses3DDistance());
}

double CTrackpointBase::GetDistanceToNext(bool b3DDistance) const
{
    if (!m_pNext)
        return 0.0;
    if (m_pNext->m_nSegmentIndex != m_nSegmentIndex)
        return MetersToRadians(0.0001);
    return Get3DDistance(m_dLatitude, m_dLongitude, m_fElevation, m_pNext->m_dLatitude, m_pNext->m_dLongitude,
                         m_pNext->m_fElevation, b3DDistance);
}
