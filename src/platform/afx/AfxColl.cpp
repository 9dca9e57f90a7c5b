// MFC's lists, arrays and maps with their calling forms.
#include "afx/AfxColl.h"

// Joins and parts the untyped nodes on which the lists and maps rest, and compiles the named
// containers. Where a neighbour is null, Link and Unlink write the chain's head or tail instead,
// so an empty chain and both ends need no case of their own. Neither allocates or frees a node;
// that is left to the containers.
void AfxNodeChain::Link(AfxChainNode* pPrev, AfxChainNode* pNext, AfxChainNode* pNode) noexcept
{
    pNode->pPrev = pPrev;
    pNode->pNext = pNext;
    (pPrev ? pPrev->pNext : m_pHead) = pNode;
    (pNext ? pNext->pPrev : m_pTail) = pNode;
    ++m_nCount;
}

void AfxNodeChain::Unlink(AfxChainNode* pNode) noexcept
{
    (pNode->pPrev ? pNode->pPrev->pNext : m_pHead) = pNode->pNext;
    (pNode->pNext ? pNode->pNext->pPrev : m_pTail) = pNode->pPrev;
    pNode->pPrev = pNode->pNext = nullptr;
    --m_nCount;
}

AfxChainNode* AfxNodeChain::Checked(POSITION position)
{
    if (!position)
        AfxThrowInvalidArgException();
    return static_cast<AfxChainNode*>(position);
}

// These lines match the extern template declarations in the header. A type declared there but
// missing here would leave its users with unresolved symbols at link time.
template class CList<void*, void*>;
template class CList<CObject*, CObject*>;
template class CList<CString, const CString&>;
template class CArray<void*, void*>;
template class CArray<CObject*, CObject*>;
template class CArray<CString, const CString&>;
template class CArray<UINT, UINT>;
template class CArray<BYTE, BYTE>;
template class CArray<WORD, WORD>;
template class CMap<CString, const CString&, CString, const CString&>;
template class CMap<CString, const CString&, void*, void*>;
template class CMap<CString, const CString&, CObject*, CObject*>;
template class CMap<void*, void*, void*, void*>;
template class CMap<WORD, WORD, void*, void*>;
template class CMap<void*, void*, WORD, WORD>;
