#pragma once
// The drawing objects that every map view and label shares for the life of the process.

#include "gdiplus/Gdiplus.h"

// The generic typographic string format with which labels are measured and laid out.
extern const Gdiplus::StringFormat* g_pTypographicFormat;
// The family of the application's text font (the sans-serif family when that face is not
// installed), from which label outlines are built.
extern const Gdiplus::FontFamily* g_pLabelFontFamily;

// Creates both on the first call; later calls do nothing. Every label routine calls it.
void CreateMapGlobals();
