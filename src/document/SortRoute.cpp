// The route comparator: distance, area and climb as numbers, the leg count as an integer.
#include "document/Sort.h"

#include "document/SortRulesPrivate.h"
#include "objects/Route.h"

namespace {
SortRule GetRouteSortRule(int nColumn)
{
    switch (nColumn) {
    case COLUMN_ROUTE_DISTANCE:
    case COLUMN_AREA:
    case COLUMN_TRACK_ASCENT:
    case COLUMN_TRACK_DESCENT:
        return SortRule::Number;
    case COLUMN_ROUTE_NUM_LEGS:
        return SortRule::Integer;
    default:
        return SortRule::Text;
    }
}
} // namespace

CSortRoute::CSortRoute(CRoute* pRoute, CTerraDoc* pDoc, int nColumn)
    : m_pRoute(pRoute), m_pDoc(pDoc), m_nColumn(nColumn)
{
    CheckSortColumn(nColumn, __LINE__);
}

BOOL CSortRoute::Compare(const CSortRoute& other) const
{
    return CompareLinesByRule(GetRouteSortRule(m_nColumn), *m_pRoute, *other.m_pRoute, m_pDoc, m_nColumn);
}
