#pragma once
// The comparison rules shared by the sort comparators of every kind.

#include "document/Sort.h"

class CGeoPointObject;
class CGeoLineObject;
class CTerraDoc;

// Whether a sorts after b (or, except for the text rule, with it).
bool ComparePointsByRule(SortRule rule, const CGeoPointObject& a, const CGeoPointObject& b, CTerraDoc* pDoc,
                         int nColumn, double dRefLat, double dRefLon);
bool CompareLinesByRule(SortRule rule, CGeoLineObject& a, CGeoLineObject& b, CTerraDoc* pDoc, int nColumn);
// Column 172 is never a sort column: a failed internal check.
void CheckSortColumn(int nColumn, UINT nLine);
// Distance and bearing from the reference, the numeric coordinates, else text.
SortRule GetPointSortRule(int nColumn);
// The rule of a track or shape column.
SortRule GetTrackShapeSortRule(int nColumn);
