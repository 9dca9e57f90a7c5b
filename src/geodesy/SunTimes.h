#pragma once
// Sunrise and sunset by the almanac method of 1990 (zenith 90 degrees 50 minutes).

#include "afx/afx.h"

enum
{
    SUN_EVENT_SUNRISE = 0,
    SUN_EVENT_SUNSET = 1
};

// The time of the event of the local day that the UTC calendar date pDate names (null: the
// current UTC date) at a position in degrees, east positive. The date's time of day is
// cleared in the caller's record. False, with dTime untouched, when the sun does not rise
// or set that day (or the date is no calendar date).
bool GetSunriseSunset(double dLatitude, double dLongitude, SYSTEMTIME* pDate, int nEvent, double& dTime);
