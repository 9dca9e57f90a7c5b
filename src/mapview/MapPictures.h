#pragma once
// The bitmap resources of the map view: the placeholders of missing map tiles (256 x 256)
// and the logo of printed pages (451 x 180, with alpha).

#include "afx/afx.h"

constexpr UINT IDB_TILE_WAITING = 2904;
constexpr UINT IDB_TILE_DOWNLOADING = 3012;
constexpr UINT IDB_TILE_FAILED = 3014;
constexpr UINT IDB_TILE_NO_DATA = 3015;
constexpr UINT IDB_TILE_TIMED_OUT = 3016;
constexpr UINT IDB_TILE_NOT_HERE = 3017;
constexpr UINT IDB_TILE_ZOOM_IN = 3018;
constexpr UINT IDB_TILE_ZOOM_OUT = 3019;
constexpr UINT IDB_TILE_ON_DISK = 3020;
constexpr UINT IDB_PRINT_LOGO = 5946;

// Makes the pictures loadable by id; calling it again changes nothing.
void RegisterMapPictureResources();
