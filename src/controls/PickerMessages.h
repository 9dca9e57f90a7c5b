#pragma once
// What the drop-down popups of the pickers and the colour button say to the control that
// opened them, which passes it on to its dialog; and where such a popup goes on the screen.

#include "afx/afxwin.h"

#define PKM_SELCHANGE (WM_USER + 1001)
#define PKM_DROPDOWN (WM_USER + 1002)
#define PKM_CLOSEUP (WM_USER + 1003)
#define PKM_SELENDOK (WM_USER + 1004)
#define PKM_SELENDCANCEL (WM_USER + 1005)

// The popup's window rectangle (screen coordinates, top-left below its control) moved to lie
// on the work area of the control's monitor: above the control when there is no room below,
// and left of the work area's right edge.
CRect FitPopupToScreen(const CRect& rcPopup, const CRect& rcControl);
