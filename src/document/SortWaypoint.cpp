// The waypoint comparator: how each list column of a waypoint compares.
#include "document/Sort.h"

#include "document/SortRulesPrivate.h"
#include "objects/Waypoint.h"

CSortWaypoint::CSortWaypoint(CWaypoint* pWaypoint, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon)
    : m_pWaypoint(pWaypoint), m_pDoc(pDoc), m_nColumn(nColumn), m_dRefLat(dRefLat), m_dRefLon(dRefLon)
{
    CheckSortColumn(nColumn, __LINE__);
}

BOOL CSortWaypoint::Compare(const CSortWaypoint& other) const
{
    SortRule rule = GetPointSortRule(m_nColumn);
    switch (m_nColumn) {
    case COLUMN_ELEVATION:
        // Highest first in the ascending direction.
        rule = SortRule::ReversedNumber;
        break;
    case COLUMN_TEMPERATURE:
    case COLUMN_DEPTH:
    case COLUMN_CREATED:
    case COLUMN_MODIFIED:
    case COLUMN_PROXIMITY:
    case COLUMN_SUNRISE:
    case COLUMN_SUNSET:
        rule = SortRule::Number;
        break;
    default:
        break;
    }
    return ComparePointsByRule(rule, *m_pWaypoint, *other.m_pWaypoint, m_pDoc, m_nColumn, m_dRefLat, m_dRefLon);
}
