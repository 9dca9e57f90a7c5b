#pragma once
// Dialog units: a quarter of the dialog font's average character width across, an eighth of
// its height down, so that a template keeps its proportions whatever font it gets.

#include "afx/AfxGeometry.h"

struct AfxDialogBaseUnits
{
    int cx; // average width of "A".."Z" and "a".."z"
    int cy; // height of the font
};

// The base units of the font a template names, measured on the font the system really gives.
AfxDialogBaseUnits AfxGetDialogBaseUnits(LPCTSTR lpszFaceName, int nPointSize);

// Converts a rectangle in dialog units to pixels, in place.
void AfxMapDialogRect(const AfxDialogBaseUnits& units, LPRECT lpRect);
