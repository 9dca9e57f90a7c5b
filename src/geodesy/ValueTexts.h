#pragma once
// The measured values as text and typed values read back. With bUnits set a text is for
// people: the user's unit and its abbreviation, the decimal symbol and the precision
// preference (decimals -1). With bUnits clear it is a bare number with "." and fixed
// decimals. The value texts give the empty text for no value (1e25).

#include "afx/afx.h"

// ---- A value already in the unit: "%.3f" bare, or the number and the unit's abbreviation.
// No test for no value.
void FormatMiles(CString& strOut, double dValue, bool bUnits, int nDecimals);
void FormatNauticalMiles(CString& strOut, double dValue, bool bUnits, int nDecimals);
void FormatYards(CString& strOut, double dValue, bool bUnits, int nDecimals);
void FormatFeet(CString& strOut, double dValue, bool bUnits, int nDecimals);
void FormatFathoms(CString& strOut, double dValue, bool bUnits, int nDecimals);
void FormatKilometers(CString& strOut, double dValue, bool bUnits, int nDecimals);
void FormatMeters(CString& strOut, double dValue, bool bUnits, int nDecimals);

// ---- Values in the internal units, written in the user's units -------------------------
// A distance (an angle of the distance sphere) in "Units"\"Distance"; for people short
// miles and nautical miles switch to feet and short kilometres to metres, at 0 decimals.
void FormatDistance(CString& strOut, double dDistance, bool bUnits, int nDecimals = -1);
// "N/A", or the bare "%09.4f" of the value.
void FormatNotAvailable(CString& strOut, double dValue, bool bUnits);
void FormatElevation(CString& strOut, double dMeters, bool bUnits, int nDecimals = -1);
void FormatDepth(CString& strOut, double dMeters, bool bUnits, int nDecimals = -1);
// Whole degrees for people, one decimal bare.
void FormatTemperature(CString& strOut, double dCelsius, bool bUnits);
void FormatSpeed(CString& strOut, double dRadiansPerSecond, bool bUnits);
// Time per mile, nautical mile or kilometre: minutes and seconds with bTimeText, else the
// seconds as "%.1f".
void FormatPace(CString& strOut, double dRadiansPerSecond, bool bTimeText);
// "mm:ss" of a pace, tenths under ten seconds; empty above 100 minutes.
void FormatPaceTime(CString& strOut, double dSeconds);
// Square metres in "Units"\"Area", for people switching to a larger or smaller unit at its
// limits.
void FormatArea(CString& strOut, double dSquareMeters, bool bUnits, int nDecimals = -1);
// No test for no value.
void FormatPercent(CString& strOut, double dValue, bool bUnits);
// Empty for 0.
void FormatHeartRate(CString& strOut, int nBeatsPerMinute);
void FormatCadence(CString& strOut, int nCadence);
// Codes 1 ... 9 are the ratings 1.0 ... 5.0 in halves.
void FormatGeocacheRating(CString& strOut, int nRatingCode);
void FormatGeocacheTerrainRating(CString& strOut, int nRatingCode);

// ---- Time spans in seconds -------------------------------------------------------------
// "hh:mm:ss" (hours not split into days), with ".mmm" when bMilliseconds and there are
// any, "-" before a negative span; "%.1f" without bTimeText. No test for no value.
void FormatDuration(CString& strOut, double dSeconds, bool bTimeText, bool bMilliseconds);
// "1 hr, 02 min, 03 sec", "2 min, 03 sec", "5.250 seconds" or "15 seconds"; no sign.
void FormatDurationWords(CString& strOut, double dSeconds);
// "n days, hh:mm:ss" or "hh:mm:ss" of the whole seconds, no sign; "%.2f" without bTimeText.
void FormatElapsedTime(CString& strOut, double dSeconds, bool bTimeText);

// ---- Typed values (unit -1: the preference); an empty text is no value -----------------
double ParseDistanceText(CString strText, int nUnit = -1);
double ParseElevationText(CString strText, int nUnit = -1);
double ParseDepthText(CString strText, int nUnit = -1);
double ParseTemperatureText(CString strText, int nUnit = -1);

// ---- Arithmetic that keeps no value apart ----------------------------------------------
// The grade of a rise (metres) over a distance (internal angle); 9999 for a rise over a
// distance of 0.01 m or less that is longer than the distance, else 0 there.
double GetGradePercent(double dDistance, double dRise);
// |distance / time|; for no time 0 when nothing was covered, else no value.
double CalcSpeed(double dDistance, double dTime);
// b - a, or 0 when either has no value.
double GetValidDifference(double a, double b);
// a > b, with a value always greater than no value.
bool IsGreaterOrUnset(double a, double b);
