#pragma once
// The bitmap resources of the symbol pictures: strips 16 pixels high, one 16 x 16 cell per
// picture, magenta (0xFF00FF) where the picture is transparent.

#include "afx/afx.h"

constexpr UINT IDB_GPS_SYMBOLS = 1104;    // 600 cells; cell 0 is the active-waypoint arrow
constexpr UINT IDB_GEOCACHE_ICONS = 3010; // 0 travel bugs, 2 and on the cache types
constexpr UINT IDB_PHOTO_ICONS = 3011;    // 0 photo, 1 camera position, 2 linked photo

// Makes the three strips loadable by id; calling it again changes nothing.
void RegisterSymbolStripResources();
