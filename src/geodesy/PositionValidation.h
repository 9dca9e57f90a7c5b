#pragma once
// Range checks of positions and latitude/longitude boxes. A box is always given as south,
// west, north, east in degrees.

#include "afx/afx.h"

// True for -90 <= lat <= 90 and -180 <= lon <= 180 (NaN is invalid). Otherwise strMessage
// tells the values and the caller's line and source file, for the caller to pass on.
bool ValidateLatLon(double dLat, double dLon, CString& strMessage, LPCSTR pszSourceFile, int nLine);

// Limits *pValue to min, then to max; true when it changed. NaN stays NaN.
bool ClampValue(double* pValue, double dMin, double dMax);

// Inclusive; a box across the antimeridian may be given with east above 180 (west 170,
// east 190), point longitudes staying within -180 ... 180.
bool IsPointInBounds(double dLat, double dLon, double dSouth, double dWest, double dNorth, double dEast);
// Boxes that only touch intersect.
bool BoundsIntersect(double dSouth1, double dWest1, double dNorth1, double dEast1, double dSouth2, double dWest2,
                     double dNorth2, double dEast2);
// Box 1 strictly inside box 2: a box is not inside itself.
bool IsBoundsInside(double dSouth1, double dWest1, double dNorth1, double dEast1, double dSouth2, double dWest2,
                    double dNorth2, double dEast2);

// True when the text, blanks and tabs around it aside, is one number ("." as the point).
// A zero must be written with a leading digit 0: "-0" and ".0" are refused.
bool ParseDoubleStrict(const CString& strText, double* pValue);
