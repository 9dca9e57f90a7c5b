#pragma once
// Number texts in the user's decimal symbol and the conversions between the internal units
// (distances as angles on the distance sphere, elevations and depths in metres, Celsius,
// radians per second, square metres) and the user's units. Numbers in files, settings and
// receiver sentences never use the texts here: they are written and read with ".".
// A no-value input (1e25) comes back from every fixed converter as exactly 1e25.

#include "afx/afx.h"

#include <cstdint>

// The user's decimal symbol: the locale's, until start-up or a test sets another.
CString GetDecimalSymbol();
void SetDecimalSymbol(const CString& strSymbol);

// ---- Preferences -----------------------------------------------------------------------
// The integer items of the sections "Units" and "Precision" ("Distance", "Bearing" ...):
// the application's cached item, or without an application object the profile at each call.
int GetUnitsPreference(LPCTSTR lpszKey);
int GetPrecisionPreference(LPCTSTR lpszKey);
// The map detail level of "Map"\"Detail" (0 when not set).
int GetMapDetailSetting();

// ---- Number texts ----------------------------------------------------------------------
// The value with 0 to 6 decimals, every "." then replaced by the decimal symbol. For any
// other count strOut is not formatted: only the replacement runs on what it holds.
void FormatDecimal(double dValue, int nDecimals, CString& strOut);
// floor(value * 10^n + 0.5) / 10^n for n of 1 to 6 (whole numbers otherwise).
double RoundToDecimals(double dValue, int nDecimals);
// floor(value * 10^n) / 10^n with the same n.
double TruncateToDecimals(double dValue, int nDecimals);
// The number the text holds: the decimal symbol (or, without one, a lone comma) is the
// point, other commas are thousands separators, blanks are dropped, then the leading number
// is read; 0 when there is none. The text is changed in place.
double ParseLocaleDouble(CString& strText);

// ---- Fixed converters ------------------------------------------------------------------
double FahrenheitToCelsius(double x);
double CelsiusToFahrenheit(double x);
double FeetToMeters(double x);
double YardsToMeters(double x);
double FathomsToMeters(double x);
double MetersToFeet(double x);
double MetersToFathoms(double x);
double MilesToMeters(double x);
double MetersToMiles(double x);
double NauticalMilesToMeters(double x);
double MetersToNauticalMiles(double x);
double MilesToFeet(double x);
double FeetToMiles(double x);
double MilesToYards(double x);
double YardsToMiles(double x);
double NauticalMilesToFeet(double x);
double NauticalMilesToRadians(double x);
double MilesToRadians(double x);
double MetersToRadians(double x);
// These three need no test for no value: 1e25 times their factor stays no value.
double RadiansToNauticalMiles(double x);
double RadiansToMeters(double x);
double RadiansToMiles(double x);

// Garmin semicircles, 2^31 to 180 degrees; defined for -180 ... 180 degrees.
int32_t DegreesToSemicircles(double dDegrees);
double SemicirclesToDegrees(int32_t nSemicircles);

// ---- The user's units (a unit of -1 is the preference) ---------------------------------
// "Units"\"Distance": 0 miles, 1 nautical miles, 2 yards, 3 feet, 4 kilometres, 5 metres.
double DistanceToRadians(double dValue, int nUnit = -1);
void GetDistanceUnitAbbreviation(CString& strOut, int nUnit = -1);
// "Units"\"Elevation": 0 feet, 1 metres.
double MetersToElevationUnit(double dValue, int nUnit = -1);
double ElevationToMeters(double dValue, int nUnit = -1);
// "Units"\"Depth": 0 feet, 1 fathoms, 2 metres.
double DepthUnitToMeters(double dValue, int nUnit = -1);
// "Units"\"Temperature": 0 Fahrenheit, 1 Celsius.
double TemperatureUnitToCelsius(double dValue, int nUnit = -1);
// "Units"\"Speed": 0 mph, 1 knots, 2 km/h, 3 m/s. No test for no value.
double RadiansPerSecondToSpeedUnit(double dSpeed, int nUnit = -1);
double SpeedToRadiansPerSecond(double dSpeed, int nUnit = -1);

// ---- Style sizes and scale levels ------------------------------------------------------
// Millimetres of a line width code, thicker with the map detail level; 0 for a code <= 0.
double GetLineWidthMM(int8_t nWidthCode);
// Millimetres of a text size code (3 is the default size); 0 for code 0.
double SizeIndexToTextSize(int8_t nSizeCode);
// The size code nearest below a size in millimetres, 0 ... 9.
uint8_t TextSizeToSizeIndex(double dSizeMM);
// The level 0 ... 9 of a style's largest map scale.
int MaxScaleToLevel(double dMaxScale);
