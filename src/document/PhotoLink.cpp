// The sort node of photos and its merge sort.
#include "document/PhotoLink.h"

#include "objects/LinkSort.h"

CPhotoLink::CPhotoLink() : m_pPayload(nullptr), m_pNext(this) {}

CPhotoLink::CPhotoLink(CSortPhoto* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}

CPhotoLink* CPhotoLink::Sort()
{
    return SortLinkList(this);
}

CPhotoLink* CPhotoLink::Merge(CPhotoLink* pFirst, CPhotoLink* pSecond)
{
    return MergeLinkRuns(pFirst, pSecond);
}
