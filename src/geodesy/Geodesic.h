#pragma once
// Distances, bearings and destinations on the ellipsoid and on the sphere, small angle
// arithmetic and flat geometry. Positions are WGS 84 degrees; distances are angles in
// radians on the distance sphere (6366707.019 m) and bearings radians clockwise from north.

#include "afx/afx.h"

class CProjection;

// The north a bearing is referred to.
enum BearingType : int
{
    BEARING_TRUE = 0,
    BEARING_MAGNETIC = 1, // the magnetic model at the point, today
    BEARING_GRID = 2,     // the convergence of the default coordinate format's grid
    BEARING_CUSTOM = 3,   // "Units"\"Custom Declination"
};

// ---- Ellipsoidal core: radians and metres, on a = 6378137, 1/f = 298.25722210088 --------
// T. Vincenty, "Direct and inverse solutions of geodesics on the ellipsoid with application
// of nested equations", Survey Review 23 (176), 1975, in the arrangement of the classic
// FORTRAN routines, whose short names the code keeps:
//   tu, cu, su  tan, cos and sin of the reduced latitude U (tu = (1 - f) tan latitude)
//   x, sx, cx   the longitude difference on the auxiliary sphere (lambda), its sin and cos
//   y, sy, cy   the arc on the auxiliary sphere (sigma), its sin and cos
//   sa, c2a     sin alpha and cos^2 alpha, alpha the azimuth of the geodesic at the equator
//   cz, e       cos 2 sigma_m and cos 4 sigma_m (= 2 cz^2 - 1), sigma_m the arc's midpoint
//   c, d        Vincenty's C in the longitude correction; in SeriesTerms A and -B, written in
//               k1 = (sqrt(1 + e'^2 c2a) - 1) / (sqrt(1 + e'^2 c2a) + 1)
//   faz, baz    forward and back azimuth at the end; in the inverse's iteration they hold
//               sin U1 sin U2 and cos U1 sin U2, and in the direct's 2 sigma_1 at first.
// Measured against GeographicLib's geodesics on the same ellipsoid (300,000 pairs, two in
// three of them nearly antipodal): where the inverse's iteration converges, the distance is
// within 0.1 mm and both azimuths within 3e-8 degrees, or 3e-7 degrees for nearly antipodal
// pairs. The direct solution, up to 20,000 km, ends within 0.1 mm with its back azimuth
// within 1e-8 degrees.
// Forward azimuth in -pi ... pi, back azimuth (from point 2 toward point 1) in 0 ... 2 pi; a
// distance that is not finite (coincident points) is 0. For nearly antipodal points (two pairs
// in three within half a degree of the antipode) the 39 passes of the iteration run out
// unsettled, and their last one can be off by 134 km and 90 degrees: there the answer is
// GeographicLib's geodesic on the same ellipsoid instead (within 1 mm and 1e-6 degrees of it
// after the degree-radian round trip, as the tests check); only where that refuses the
// positions (not numbers) is the last pass kept.
void VincentyInverse(double dLat1, double dLon1, double dLat2, double dLon2, double* pForwardAzimuth,
                     double* pBackAzimuth, double* pDistance);
// The end longitude is not brought into -pi ... pi.
void VincentyDirect(double dLat1, double dLon1, double* pLat2, double* pLon2, double dForwardAzimuth,
                    double* pBackAzimuth, double dDistance);

// ---- Between two positions -------------------------------------------------------------
double GetDistance(double dLat1, double dLon1, double dLat2, double dLon2);
// Adds the climb when "Units"\"3D Distance" is on and both elevations (metres) are set.
double Get3DDistance(double dLat1, double dLon1, double dEle1, double dLat2, double dLon2, double dEle2);
// The same with the preference read by the caller (Uses3DDistance), for loops over many legs.
double Get3DDistance(double dLat1, double dLon1, double dEle1, double dLat2, double dLon2, double dEle2,
                     bool b3DDistance);
bool Uses3DDistance();

// A position made ready for many distances from and to it (the legs of a track): what depends
// on one end alone is worked out once. The distances below are those above, bit for bit.
class CGeodesicPosition
{
public:
    CGeodesicPosition(double dLatitude, double dLongitude);

    double m_dLatitude;
    double m_dLongitude;
    double m_dLat;
    double m_dLon;
    double m_tu;
    double m_cu;
    double m_su;
};
double GetDistance(const CGeodesicPosition& a, const CGeodesicPosition& b);
double Get3DDistance(const CGeodesicPosition& a, double dEle1, const CGeodesicPosition& b, double dEle2,
                     bool b3DDistance);
double GetGreatCircleDistance(double dLat1, double dLon1, double dLat2, double dLon2);
// 0 ... 2 pi, referred to the north of the bearing type taken at point 1.
double GetBearing(double dLat1, double dLon1, double dLat2, double dLon2, int nBearingType);
double GetGreatCircleBearing(double dLat1, double dLon1, double dLat2, double dLon2);

// ---- From a start, a bearing and a distance --------------------------------------------
// The latitude is clamped into -90 ... 90 and the longitude wrapped into -180 ... 180; the
// result tells whether the longitude was wrapped.
bool GetDestinationPoint(double dLat, double dLon, double dBearing, double dDistance, double* pLat, double* pLon);
bool GetGreatCircleDestination(double dLat, double dLon, double dBearing, double dDistance, double* pLat, double* pLon);
// The offset frame is turned clockwise by the rotation: east with rotation 0 goes due east.
void OffsetPointByXY(double dLat, double dLon, double dRotation, double dEast, double dNorth, double* pLat,
                     double* pLon);
void RotatePointAboutCenter(double dCenterLat, double dCenterLon, double dAngle, double* pLat, double* pLon);

// ---- Track and flat geometry -----------------------------------------------------------
// The along-track value and distance of a point beside the segment start-end, whose ends
// carry cumulative along-values. False (along 0, distance 999999999.9) when the point lies
// behind the start and bAllowBeforeStart is clear.
bool ProjectPointOntoSegment(double dLat, double dLon, double dStartLat, double dStartLon, double dStartAlong,
                             bool bAllowBeforeStart, double dEndLat, double dEndLon, double dEndAlong,
                             double dTolerance, double* pAlong, double* pDistance);
// The intersection farther along the direction from point 1 to point 2; false, outputs
// untouched, when the line misses the circle or only touches it.
bool IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, double* pX,
                         double* pY);

// ---- Angles in radians -----------------------------------------------------------------
double NormalizeAngle(double a);               // 0 ... 2 pi, 2 pi itself becomes 0
double WrapIntoRange(double a, double dLimit); // 0 ... limit, limit itself stays
double AddAngles(double a, double b);
double SubtractAngles(double a, double b);
double GetAngleDifference(double a, double b); // the signed turn from a to b, -pi ... pi
double GetMidAngle(double a, double b);        // halfway turning from a toward b, increasing

// ---- Declinations in degrees, east positive --------------------------------------------
double GetDeclinationForBearingType(double dLat, double dLon, int nBearingType);
// From true north to grid north at the point; 0 when there is no grid. Without a
// projection the default coordinate format's is used.
double GetGridConvergence(double dLat, double dLon, CProjection* pProjection);

// The coordinate formats install where the default format's projection comes from; until
// then there is none and grid north is true north.
typedef CProjection* (*DefaultProjectionSource)();
DefaultProjectionSource SetDefaultProjectionSource(DefaultProjectionSource source);
// The installed source's projection; null when no source is installed or it has none.
CProjection* GetDefaultProjection();
