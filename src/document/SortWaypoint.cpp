// The waypoint comparator: how each list column of a waypoint compares.
#include "document/Sort.h"

#include "document/SortRulesPrivate.h"
#include "objects/Waypoint.h"

namespace {
// Maps each waypoint column to a rule and builds the sort key once, in the constructor, so Compare
// only weighs two stored keys.
SortRule WaypointSortRule(int nColumn)
{
    switch (nColumn) {
    case COLUMN_ELEVATION:
        // Highest first in the ascending direction.
        return SortRule::ReversedNumber;
    case COLUMN_TEMPERATURE:
    case COLUMN_DEPTH:
    case COLUMN_CREATED:
    case COLUMN_MODIFIED:
    case COLUMN_PROXIMITY:
    case COLUMN_SUNRISE:
    case COLUMN_SUNSET:
        return SortRule::Number;
    default:
        return GetPointSortRule(nColumn);
    }
}
} // namespace

CSortWaypoint::CSortWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon)
    : m_pWaypoint(pWaypoint), m_pDoc(pDoc), m_nColumn(nColumn), m_dRefLat(dRefLat), m_dRefLon(dRefLon)
{
    CheckSortColumn(nColumn, __LINE__);
    // The key is a snapshot: changing the waypoint or m_nColumn afterwards does not reorder
    // anything, and both sides of a Compare must be built for the same column and reference point.
    m_key = PointSortKey::Make(WaypointSortRule(nColumn), *pWaypoint, pDoc, nColumn, dRefLat, dRefLon);
}

BOOL CSortWaypoint::Compare(const CSortWaypoint& other) const
{
    return m_key.After(other.m_key);
}
