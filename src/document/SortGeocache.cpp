// The geocache comparator: how each list column of a geocache compares.
#include "document/Sort.h"

#include "document/SortRulesPrivate.h"
#include "geocaches/Geocache.h"
#include "geocaches/GeocacheColumns.h"

namespace {
SortRule GetGeocacheSortRule(int nColumn)
{
    switch (nColumn) {
    case COLUMN_GEOCACHE_TRAVEL_BUGS:
    case COLUMN_GEOCACHE_LOG_COUNT:
    case COLUMN_GEOCACHE_PLACED:
    case COLUMN_GEOCACHE_STATUS:
    case COLUMN_GEOCACHE_LAST_ACTION:
    case COLUMN_GEOCACHE_FOUND_DATE:
    case COLUMN_GEOCACHE_DNF_DATE:
    case COLUMN_GEOCACHE_DIFFICULTY:
    case COLUMN_GEOCACHE_TERRAIN:
        return SortRule::Number;
    default:
        return GetPointSortRule(nColumn);
    }
}
} // namespace

CSortGeocache::CSortGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon)
    : m_pGeocache(pGeocache), m_pDoc(pDoc), m_nColumn(nColumn), m_dRefLat(dRefLat), m_dRefLon(dRefLon)
{}

BOOL CSortGeocache::Compare(const CSortGeocache& other) const
{
    // The cache has no number for its log column; the history key stands in for it.
    if (m_nColumn == COLUMN_GEOCACHE_LOGS)
        return m_pGeocache->GetLogHistoryKey() >= other.m_pGeocache->GetLogHistoryKey();
    return ComparePointsByRule(GetGeocacheSortRule(m_nColumn), *m_pGeocache, *other.m_pGeocache, m_pDoc, m_nColumn,
                               m_dRefLat, m_dRefLon);
}
