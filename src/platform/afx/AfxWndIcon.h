#pragma once
// The icons of a window's class, as the tab strip of the MDI frame shows them.

#include "win/WinGdi.h"
#include "win/WinWindow.h"

#define GCLP_HICON (-14)
#define GCLP_HICONSM (-34)
#define GCL_HICON GCLP_HICON
#define GCL_HICONSM GCLP_HICONSM

// The window's icon (the application's when it has none of its own), small (16 pixels) or
// large (32); 0 for another index or no window. The handle lives as long as the program.
ULONG_PTR GetClassLongPtr(HWND hWnd, int nIndex);
// Here each window has a class of its own: the icon changes for this window only. Returns
// the previous icon.
ULONG_PTR SetClassLongPtr(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
