#pragma once
// The inverse geodesic problem on an ellipsoid by a method that converges for every pair of
// positions, nearly antipodal ones included (the library's solution, accurate to about 15 nm).

// Positions and azimuths in degrees, the distance in the unit of the semi-major axis. The
// azimuths are those of the geodesic at each end, clockwise from north, -180 ... 180. False,
// outputs untouched, when the ellipsoid or a position is not valid.
bool SolveInverseGeodesic(double dSemiMajorAxis, double dFlattening, double dLat1, double dLon1, double dLat2,
                          double dLon2, double* pDistance, double* pAzimuth1, double* pAzimuth2);
