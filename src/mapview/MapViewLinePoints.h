#pragma once
// The points of a route (its legs' waypoints), a track or a shape, walked alike by the
// label passes.

#include "objects/GeoLineObject.h"

class CRoute;
class CTrack;
class CShape;

struct LinePoint
{
    double dLat = 0;
    double dLon = 0;
    // True bearing toward the next point of the same segment; at a segment's end that of
    // the leg before it.
    double dBearing = 0;
    int nSegment = 0;
};

class CLinePoints
{
public:
    // Exactly one of the three is given.
    CLinePoints(CRoute* pRoute, CTrack* pTrack, CShape* pShape);

    CGeoLineObject* Object() const;
    int Count() const;
    // False for a route leg whose waypoint cannot be found; a point the count promised but
    // the store does not hold is a failed internal check.
    bool Get(int nIndex, LinePoint& point) const;

private:
    CRoute* m_pRoute;
    CTrack* m_pTrack;
    CShape* m_pShape;
};
