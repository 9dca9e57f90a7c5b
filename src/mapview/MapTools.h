#pragma once
// The tools of the map view by their command ids, and the key state the tools read.

#include "win/WinSystem.h"

enum : int
{
    kToolMoveMap = 4180,
    kToolMoveSelected = 4182,
    kToolRoute = 4188,
    kToolSelect = 4194,
    kToolTrack = 4202,
    kToolWaypoint = 4204,
    kToolZoom = 4206,
    kToolZoomOut = 4207,
};

inline bool IsKeyDown(int nVirtKey)
{
    return GetKeyState(nVirtKey) < 0;
}
