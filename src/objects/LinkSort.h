#pragma once
// The one merge sort of the sort nodes of every kind, and the placing of its result in rows.
// A node type has m_pPayload (its comparator, whose Compare says whether its object sorts
// after the other's, or with it for every rule but the text rule), m_pNext, IsEnd () and a
// default constructor that makes an end node (next = itself).
//
// The tie order follows from the merge: it takes the first run's head only when the second
// run's head says it sorts after or with it. Equal numbers therefore keep their source order,
// equal texts come out reversed, and a comparison with a NaN (always false) takes the second
// run's head.

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

// While a sort runs inside SortFreeingOnThrow, a comparison that throws is kept here and the
// merges go on without comparing, so the list stays one chain that can be freed whole.
struct LinkSortFailure
{
    bool bCapturing = false;
    std::exception_ptr pFailure;
};

inline LinkSortFailure& CurrentLinkSortFailure()
{
    thread_local LinkSortFailure failure;
    return failure;
}

// Merges two sorted runs; their end nodes are replaced by one new end node.
template <class TLink>
TLink* MergeLinkRuns(TLink* pFirst, TLink* pSecond)
{
    LinkSortFailure& failure = CurrentLinkSortFailure();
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
        } else if (failure.pFailure) {
            ppTaken = &pFirst;
        } else if (!failure.bCapturing) {
            ppTaken = pSecond->m_pPayload->Compare(*pFirst->m_pPayload) ? &pFirst : &pSecond;
        } else {
            try {
                ppTaken = pSecond->m_pPayload->Compare(*pFirst->m_pPayload) ? &pFirst : &pSecond;
            } catch (...) {
                failure.pFailure = std::current_exception();
                ppTaken = &pFirst;
            }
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

// Sorts the list that starts at pNode and returns its first node; the first run takes
// floor(n / 2) nodes. Each split makes one end node and each merge deletes one more than it
// makes, so one closing end node stays.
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

// Frees the comparators and nodes from pNode on, its end node included.
template <class TLink>
void FreeLinks(TLink* pNode)
{
    while (!pNode->IsEnd()) {
        TLink* pNext = pNode->m_pNext;
        delete pNode->m_pPayload;
        delete pNode;
        pNode = pNext;
    }
    delete pNode;
}

// Sorts the list with sort (SortLinkList or a kind's own step). A comparison that throws
// ends the comparing but not the merging, so the whole list (its end included) is then freed
// before the exception passes on. Should anything else throw, the merge leaves the nodes in
// runs that nothing reaches: nodes names every node of the list but its end, and those and
// their comparators are freed.
template <class TLink, class Sort>
TLink* SortFreeingOnThrow(TLink* pFirst, const std::vector<TLink*>& nodes, Sort sort)
{
    LinkSortFailure& failure = CurrentLinkSortFailure();
    const LinkSortFailure outer = failure;
    failure = LinkSortFailure{true, nullptr};
    TLink* pSorted = nullptr;
    try {
        pSorted = sort(pFirst);
    } catch (...) {
        failure = outer;
        for (TLink* pNode : nodes) {
            delete pNode->m_pPayload;
            delete pNode;
        }
        throw;
    }
    const std::exception_ptr pFailure = failure.pFailure;
    failure = outer;
    if (pFailure) {
        FreeLinks(pSorted);
        std::rethrow_exception(pFailure);
    }
    return pSorted;
}

namespace link_sort_detail {

// Sorts the nSize items that pIn and pOut both hold into pOut: each half is sorted into pIn,
// with pOut as its work space, and the halves merged from there, so no level copies its result
// back.
template <class T, class SecondSortsAfterOrWith>
void SortInto(T* pIn, T* pOut, size_t nSize, SecondSortsAfterOrWith& secondSortsAfterOrWith)
{
    if (nSize < 2)
        return;
    const size_t nFirst = nSize / 2;
    SortInto(pOut, pIn, nFirst, secondSortsAfterOrWith);
    SortInto(pOut + nFirst, pIn + nFirst, nSize - nFirst, secondSortsAfterOrWith);
    const T* pFirst = pIn;
    const T* const pFirstEnd = pIn + nFirst;
    const T* pSecond = pFirstEnd;
    const T* const pSecondEnd = pIn + nSize;
    while (pFirst != pFirstEnd && pSecond != pSecondEnd)
        *pOut++ = secondSortsAfterOrWith(*pSecond, *pFirst) ? *pFirst++ : *pSecond++;
    pOut = std::copy(pFirst, pFirstEnd, pOut);
    std::copy(pSecond, pSecondEnd, pOut);
}

} // namespace link_sort_detail

// Sorts items as SortLinkList sorts a list of nodes in their order: the same splits (the first
// run takes floor(n / 2)) and the same merge rule, so that ties and NaNs come out exactly as in
// the list. secondSortsAfterOrWith(s, f) is what the second run's head s answers to Compare
// with the first run's head f.
template <class T, class SecondSortsAfterOrWith>
void MergeSortAsLinks(std::vector<T>& items, SecondSortsAfterOrWith secondSortsAfterOrWith)
{
    std::vector<T> work(items);
    link_sort_detail::SortInto(work.data(), items.data(), items.size(), secondSortsAfterOrWith);
}

// The positions 0 ... n-1 in the order SortLinkList gives n nodes (see MergeSortAsLinks).
template <class SecondSortsAfterOrWith>
std::vector<int> MergeSortPositions(int n, SecondSortsAfterOrWith secondSortsAfterOrWith)
{
    std::vector<int> order(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        order[static_cast<size_t>(i)] = i;
    MergeSortAsLinks(order, [&](int nSecond, int nFirst) { return secondSortsAfterOrWith(nSecond, nFirst); });
    return order;
}

// Places the first nCount objects of the sorted list (all of them when it holds fewer) as the
// rows 0 ... k-1 of an empty array: in the merged order when ascending, the same objects from
// the last row up when descending. Each placed object gets its row as filtered index. Frees
// the whole list, also when placing throws; nRow then says which row was being placed.
template <class TLink, class TArray, class TPayload, class TObject>
void PlaceSortedLinks(TLink* pFirst, TArray& rows, bool bAscending, int nCount, TObject* TPayload::*pmObject, int& nRow)
{
    int nNodes = 0;
    for (const TLink* p = pFirst; !p->IsEnd(); p = p->m_pNext)
        ++nNodes;
    const int k = std::clamp(nCount, 0, nNodes);
    TLink* pNode = pFirst;
    try {
        for (int i = 0; i < k; ++i) {
            nRow = bAscending ? i : k - 1 - i;
            TObject* pObject = pNode->m_pPayload->*pmObject;
            rows.SetAtGrow(nRow, pObject);
            pObject->SetIndex(nRow);
            TLink* pNext = pNode->m_pNext;
            delete pNode->m_pPayload;
            delete pNode;
            pNode = pNext;
        }
    } catch (...) {
        FreeLinks(pNode);
        throw;
    }
    FreeLinks(pNode);
}
