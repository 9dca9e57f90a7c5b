// The inverse geodesic problem solved by GeographicLib.

#include "geodesic/GeodesicSolver.h"

#include <GeographicLib/Constants.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>

// Checks the positions, has GeographicLib solve the inverse problem into locals, and copies
// distance and azimuths out only once all three are finite, so a false return leaves the outputs
// untouched.
bool SolveInverseGeodesic(double dSemiMajorAxis, double dFlattening, double dLat1, double dLon1, double dLat2,
                          double dLon2, double* pDistance, double* pAzimuth1, double* pAzimuth2)
{
    // The latitude test is written as a negated <= so that NaN, which fails every comparison, is
    // rejected too; longitudes need only be finite.
    if (!std::isfinite(dLon1) || !std::isfinite(dLon2) || !(std::fabs(dLat1) <= 90.0) || !(std::fabs(dLat2) <= 90.0))
        return false;
    try {
        const GeographicLib::Geodesic geodesic(dSemiMajorAxis, dFlattening);
        double s12 = 0, azi1 = 0, azi2 = 0;
        geodesic.Inverse(dLat1, dLon1, dLat2, dLon2, s12, azi1, azi2);
        if (!std::isfinite(s12) || !std::isfinite(azi1) || !std::isfinite(azi2))
            return false;
        *pDistance = s12;
        *pAzimuth1 = azi1;
        *pAzimuth2 = azi2;
        return true;
    } catch (const GeographicLib::GeographicErr&) {
        return false; // an axis or flattening the library refuses
    }
}
