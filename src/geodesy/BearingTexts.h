#pragma once
// A bearing as text in the style of "Units"\"Bearing": azimuth or quadrant, in decimal
// degrees, degrees and minutes, or degrees, minutes and seconds, or mils.

#include "afx/afx.h"

// The bearing is in radians from the north that nBearingType names (0 true, 1 magnetic,
// 2 grid, 3 custom), which bSuffix writes behind it with the degree, minute and second
// signs. Without bSuffix the compact text has ":" between the parts and always 2 decimals.
// nDecimals -1 is "Precision"\"Bearing".
void FormatBearing(CString& strOut, double dBearing, bool bSuffix, int nBearingType, int nDecimals = -1);
