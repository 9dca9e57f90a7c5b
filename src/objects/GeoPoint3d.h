#pragma once
// A position: latitude and longitude in degrees and an elevation in metres.

#include "objects/GeoBase.h"

class CGeodesicPosition;

class CGeoPoint3d : public CGeoBase
{
public:
    CGeoPoint3d(double dLatitude = 0.0, double dLongitude = 0.0, float fElevation = static_cast<float>(kNoValue));

    void CopyFrom(const CGeoPoint3d& other);

    double GetLatitude() const { return m_dLatitude; }
    double GetLongitude() const { return m_dLongitude; }
    float GetElevation() const { return m_fElevation; }

    // Radians from the reference to this point; -1 for a reference at exactly 0, 0 (the
    // active point is unset there).
    double GetDistanceFrom(double dRefLat, double dRefLon) const;
    // The same bits from a reference prepared once for many points.
    double GetDistanceFrom(const CGeodesicPosition& ref) const;
    // Radians 0 ... 2 pi from the reference toward this point, referred to the north of
    // "Units"\"Magnetic"; -1 for a reference at exactly 0, 0, and 0 for the point itself.
    double GetBearingFrom(double dRefLat, double dRefLon) const;

    double m_dLatitude;
    double m_dLongitude;
    float m_fElevation;
};
