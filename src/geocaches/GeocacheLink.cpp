#include "geocaches/GeocacheLink.h"

#include "document/SortRulesPrivate.h"
#include "geocaches/Geocache.h"
#include "objects/LinkSort.h"

namespace
{
SortRule GetGeocacheSortRule(int nColumn)
{
    switch (nColumn)
    {
    case 13:
    case 14:
    case 24:
    case 25:
    case 26:
    case 27:
    case 29:
    case 30:
        return GetPointSortRule(nColumn);
    case 100:
    case 101:
    case 102:
    case 104:
    case 106:
    case 107:
    case 108:
    case 109:
    case 119:
    case 120:
        return SortRule::Number;
    default:
        return SortRule::Text;
    }
}
} // namespace

CSortGeocache::CSortGeocache(CGeocache* pGeocache, CTerraDoc* pDoc, int nColumn, double dRefLat, double dRefLon)
    : m_pGeocache(pGeocache), m_pDoc(pDoc), m_nColumn(nColumn), m_dRefLat(dRefLat), m_dRefLon(dRefLon)
{
}

BOOL CSortGeocache::Compare(const CSortGeocache& other) const
{
    return ComparePointsByRule(GetGeocacheSortRule(m_nColumn), *m_pGeocache, *other.m_pGeocache, m_pDoc, m_nColumn,
                               m_dRefLat, m_dRefLon);
}

CGeocacheLink::CGeocacheLink() : m_pPayload(nullptr), m_pNext(this)
{
}

CGeocacheLink::CGeocacheLink(CSortGeocache* pPayload) : m_pPayload(pPayload), m_pNext(nullptr)
{
}

CGeocacheLink* CGeocacheLink::MergeSort()
{
    return SortLinkList(this);
}

CGeocacheLink* CGeocacheLink::Merge(CGeocacheLink* pFirst, CGeocacheLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}
