#pragma once
// The cursor resources of the map tools (32 x 32 with their hot spots).

#include "afx/afx.h"
#include "win/WinGdi.h"

constexpr UINT IDC_MAP_HAND = 128;
constexpr UINT IDC_MAP_GRAB = 1119;
constexpr UINT IDC_MAP_ARROW = 2927;
constexpr UINT IDC_MAP_ARROW_AGAIN = 2929;
constexpr UINT IDC_MAP_MOVE = 131;
constexpr UINT IDC_MAP_PLAIN_ARROW = 1131;
constexpr UINT IDC_MAP_TARGET = 1111;
constexpr UINT IDC_MAP_RING = 1120;
constexpr UINT IDC_MAP_RING_PLUS = 1127;
constexpr UINT IDC_MAP_CROSSHAIR = 127;
constexpr UINT IDC_MAP_PENCIL = 1112;
constexpr UINT IDC_MAP_SQUARE = 1121;
constexpr UINT IDC_MAP_ZOOM_IN = 124;
constexpr UINT IDC_MAP_ZOOM_OUT = 126;
constexpr UINT IDC_MAP_ZOOM_BOX = 125;

// Makes the cursors loadable by id; calling it again changes nothing.
void RegisterMapCursorResources();
// One of the cursors above, registered first when needed; null for any other id.
HCURSOR LoadMapCursor(UINT nId);
