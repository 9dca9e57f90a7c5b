#pragma once
// The merge sort of the sort nodes of every kind: a node type with m_pPayload (its
// comparator, whose Compare says whether its object sorts after the other's), m_pNext,
// IsEnd () and a default constructor that makes an end node (next = itself).

// Merges two sorted runs; their end nodes are replaced by one new end node.
template <class TLink>
TLink* MergeLinkRuns(TLink* pFirst, TLink* pSecond)
{
    TLink* pHead = new TLink();
    TLink* pTail = pHead;
    for (;;) {
        TLink** ppTaken = nullptr;
        if (pFirst->IsEnd()) {
            if (pSecond->IsEnd())
                break;
            ppTaken = &pSecond;
        } else if (pSecond->IsEnd()) {
            ppTaken = &pFirst;
        } else {
            // True when the second run's head sorts after (or, for numbers, with) the first's.
            ppTaken = pSecond->m_pPayload->Compare(*pFirst->m_pPayload) ? &pFirst : &pSecond;
        }
        pTail->m_pNext = *ppTaken;
        pTail = *ppTaken;
        *ppTaken = (*ppTaken)->m_pNext;
    }
    pTail->m_pNext = new TLink();
    TLink* pResult = pHead->m_pNext;
    delete pHead;
    delete pFirst;
    delete pSecond;
    return pResult;
}

// Sorts the list that starts at pNode and returns its first node; each split makes one
// end node and each merge deletes one more than it makes, so one closing end node stays.
template <class TLink>
TLink* SortLinkList(TLink* pNode)
{
    if (pNode->m_pNext->IsEnd())
        return pNode;
    TLink* pFast = pNode->m_pNext->m_pNext->m_pNext;
    TLink* pSlow = pNode;
    while (!pFast->IsEnd()) {
        pFast = pFast->m_pNext->m_pNext;
        pSlow = pSlow->m_pNext;
    }
    TLink* pSecond = pSlow->m_pNext;
    pSlow->m_pNext = new TLink();
    pSecond = SortLinkList(pSecond);
    TLink* pFirst = SortLinkList(pNode);
    return MergeLinkRuns(pFirst, pSecond);
}
