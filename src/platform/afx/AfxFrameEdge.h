#pragma once
// A window laid along the top or bottom edge of a frame, between the frame's bars and its
// client area, as the frame's control-bar layout would place it: the frame's width and the
// window's own height.

#include "win/WinGdi.h"
#include "win/WinWindow.h"

class CWnd;

// pWnd must be a child of pFrame. FALSE when either has no window.
BOOL AfxPlaceAtFrameEdge(CWnd* pWnd, CWnd* pFrame, BOOL bTop);
// Shows or hides the window with its place at the edge, at the given height.
void AfxShowAtFrameEdge(CWnd* pWnd, BOOL bShow, int nHeight);
