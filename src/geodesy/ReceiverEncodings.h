#pragma once
// Positions and colours as outside formats and receivers encode them: the integer Mercator
// metres of Lowrance files, NMEA degree-and-minute texts, degree/minute/second splits, the
// named colours of Garmin devices, the colour codes of Lowrance files and the byte orders of
// Windows colours (0x00BBGGRR) and of ours (ARGB 0xAARRGGBB). None keeps state, so receiver
// workers may call them.

#include "afx/afx.h"

// A name or index outside the tables: light grey with alpha 0.
constexpr DWORD UNKNOWN_COLOR_ARGB = 0xF1F1F1;

// ---- Lowrance Mercator: metres on a sphere of the WGS 84 semi-minor axis --------------
// A latitude or longitude that decodes out of range becomes 0 (each on its own).
void LowranceMercatorToLatLon(int nNorthing, int nEasting, double& dLatitude, double& dLongitude);
// Truncated toward zero.
void LatLonToLowranceMercator(double dLatitude, double dLongitude, int& nNorthing, int& nEasting);

// ---- Degrees, minutes, seconds ---------------------------------------------------------
// Splits |angle| after adding half a unit of the last of nDecimals (0 ... 5) seconds
// places, so cutting the seconds to that many decimals rounds them; the degrees carry the
// sign, which an angle between -1 and 0 thus loses.
void DegreesToDMS(double dAngle, int& nDegrees, int& nMinutes, double& dSeconds, unsigned nDecimals);
// The same with minutes.
void DegreesToDM(double dAngle, int& nDegrees, double& dMinutes, unsigned nDecimals);
// Map grid labels of |angle|: style -2 "46°", 0 "45° 30'", 1 "45° 30.5'", 2 "45° 30.50'"
// (rounded, the user's decimal symbol); any other style leaves strOut as it was.
void FormatDegreesMinutes(double dAngle, int nStyle, CString& strOut);

// ---- NMEA texts ------------------------------------------------------------------------
// Latitude DDMM.mmm and longitude DDDMM.mmm with their hemisphere letters ("S" and "W" are
// negative, anything else positive). The texts come from a receiver: parts out of range and
// an invalid position are reported, and the values are stored all the same.
void ParseNMEALatLon(LPCSTR pszLatitude, LPCSTR pszLatHemisphere, LPCSTR pszLongitude, LPCSTR pszLonHemisphere,
                     double& dLatitude, double& dLongitude);
// "DDMM.mmmmm" and "DDDMM.mmmmm" (minutes that round to 60 carried into the degrees) into buffers of at least NMEA_COORDINATE_TEXT_SIZE bytes,
// the hemisphere letters into buffers of at least 2. The position must be valid.
constexpr size_t NMEA_COORDINATE_TEXT_SIZE = 16;
void FormatNMEALatLon(double dLatitude, double dLongitude, char* pszLatitude, char* pszLatHemisphere,
                      char* pszLongitude, char* pszLonHemisphere);
// The same as "DMM.mmm": no leading zeros on the degrees, three decimals of minutes.
void FormatNMEALatLonShort(double dLatitude, double dLongitude, char* pszLatitude, char* pszLatHemisphere,
                           char* pszLongitude, char* pszLonHemisphere);

// ---- Receiver colours ------------------------------------------------------------------
// The nearest of the 16 Garmin display colours to an RGB colour (the first of equals).
CString GetNearestGarminColorName(DWORD dwRGB, BYTE* pIndex = nullptr);
// Case-sensitive ("DarkRed"); opaque.
DWORD GarminColorNameToARGB(const CString& strName);
DWORD GarminColorIndexToARGB(int nIndex);
// The nearest Lowrance colour code (the first of equals, so never 5 or 11).
BYTE GetNearestLowranceColorIndex(DWORD dwRGB);
DWORD LowranceColorIndexToARGB(signed char nCode);

// ---- Byte orders -----------------------------------------------------------------------
// Red and blue swapped, the top byte dropped; the same operation serves both directions.
DWORD COLORREFToRGB(DWORD dwColorRef);
DWORD ARGBToCOLORREF(DWORD dwARGB);
DWORD SetColorAlpha(DWORD dwARGB, BYTE nAlpha);
DWORD COLORREFToARGB(DWORD dwColorRef, BYTE nAlpha);
// 0 ... 255 from the red, green and blue of the colour.
int GetColorLuminance(DWORD dwARGB);
