#pragma once
// The one place where a coordinate format's catalogue kind and code become a projection.

#include "afx/afx.h"

class CDatum;
class CProjection;

// A new projection owned by the caller, or null for a kind that has no class. Only the kind
// chooses the class; the code is the EPSG code of a national grid or the style of UTM and
// latitude/longitude formats. A constructor's CNotSupportedException* (a national grid the
// catalogue cannot give) passes to the caller and no object remains.
CProjection* CreateProjection(UINT nKind, int nCode, CDatum* pDatum);
