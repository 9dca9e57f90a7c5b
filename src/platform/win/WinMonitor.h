#pragma once
// The monitors of the desktop and their work areas (the screen less its panels), in the
// virtual desktop's pixels.

#include "afx/AfxGeometry.h"
#include "win/WinTypes.h"

typedef struct HMONITOR__* HMONITOR;

#define MONITOR_DEFAULTTONULL 0x00000000u
#define MONITOR_DEFAULTTOPRIMARY 0x00000001u
#define MONITOR_DEFAULTTONEAREST 0x00000002u
#define MONITORINFOF_PRIMARY 0x00000001u

struct MONITORINFO
{
    DWORD cbSize;
    RECT rcMonitor;
    RECT rcWork;
    DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;

// The monitor that the rectangle overlaps most; one it does not overlap gives null, the
// primary monitor or the nearest one, as dwFlags asks.
HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
// The monitor that holds the point, or as MonitorFromRect for one that none holds.
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
// FALSE for a handle of no monitor or a cbSize other than sizeof(MONITORINFO).
BOOL GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi);
inline BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi)
{
    return GetMonitorInfoW(hMonitor, lpmi);
}
