// The sort node of geocaches and its merge sort.
#include "geocaches/GeocacheLink.h"

#include "objects/LinkSort.h"

CGeocacheLink::CGeocacheLink() : m_pPayload(nullptr), m_pNext(this) {}

CGeocacheLink::CGeocacheLink(CSortGeocache* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}

CGeocacheLink* CGeocacheLink::MergeSort()
{
    return SortLinkList(this);
}

CGeocacheLink* CGeocacheLink::Merge(CGeocacheLink* pFirst, CGeocacheLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}
