#pragma once
// The user's geographical location, taken from the territory of the process locale.

#include "win/WinTypes.h"

typedef LONG GEOID;
typedef DWORD GEOCLASS;

constexpr GEOCLASS GEOCLASS_NATION = 16;
constexpr GEOCLASS GEOCLASS_REGION = 14;
constexpr GEOID GEOID_NOT_AVAILABLE = -1;

// The two-letter ISO 3166 territory of the user's locale (LC_ALL, then LC_MESSAGES, then
// LANG: "en_GB.UTF-8" gives "GB") into the buffer, upper case. Returns the characters
// written with the terminating zero; 0 when no variable names a territory or the buffer
// is too small. With a count of 0 it returns the size needed.
int GetUserDefaultGeoName(LPWSTR lpGeoName, int cchGeoName);
