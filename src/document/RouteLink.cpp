// The sort node of routes and its merge sort.
#include "document/RouteLink.h"

#include "objects/LinkSort.h"

CRouteLink::CRouteLink() : m_pPayload(nullptr), m_pNext(this) {}

CRouteLink::CRouteLink(CSortRoute* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}

CRouteLink* CRouteLink::Sort()
{
    return SortLinkList(this);
}

CRouteLink* CRouteLink::Merge(CRouteLink* pFirst, CRouteLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}
