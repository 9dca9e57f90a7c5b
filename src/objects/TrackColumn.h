#pragma once
// The column set of the track list, and the nodes of the linked lists on which the document
// merge-sorts its filtered tracks and shapes.

#include "document/Sort.h"
#include "lists/Column.h"

class CTrackColumn : public CColumn
{
public:
    CTrackColumn();
    // Shows label, type, description, name, length and point count.
    void SetDefaultColumns() override;
};

// A node of a singly linked list that ends in an end node pointing to itself. Every sublist
// made while sorting has its own end node; the merge deletes the ones it consumes.
template <class Node, class Payload>
class CSortLinkBase
{
public:
    CSortLinkBase() : m_pPayload(nullptr), m_pNext(static_cast<Node*>(this)) {}
    explicit CSortLinkBase(Payload* pPayload) : m_pPayload(pPayload), m_pNext(nullptr) {}
    CSortLinkBase(const CSortLinkBase&) = delete;
    CSortLinkBase& operator=(const CSortLinkBase&) = delete;
    virtual ~CSortLinkBase() = default;

    bool IsEnd() const { return m_pNext == this; }

    // Sorts the list that starts here (at least one payload node) and returns its new head.
    Node* Sort()
    {
        Node* c = static_cast<Node*>(this);
        if (c->m_pNext->IsEnd())
            return c;
        Node* pSlow = c;
        Node* pFast = c->m_pNext->m_pNext->m_pNext;
        while (!pFast->IsEnd()) {
            pFast = pFast->m_pNext->m_pNext;
            pSlow = pSlow->m_pNext;
        }
        Node* pSecond = pSlow->m_pNext;
        pSlow->m_pNext = new Node;
        Node* pSortedSecond = pSecond->Sort();
        Node* pSortedFirst = c->Sort();
        return Merge(pSortedFirst, pSortedSecond);
    }

    // Merges two sorted lists; on equal keys the first list's node comes first when the
    // comparator says the second's does not sort before it.
    static Node* Merge(Node* a, Node* b)
    {
        Node* pHead = new Node;
        Node* pTail = pHead;
        for (;;) {
            if (a->IsEnd()) {
                if (b->IsEnd())
                    break;
                pTail->m_pNext = b;
                pTail = b;
                b = b->m_pNext;
            } else if (b->IsEnd() || b->m_pPayload->Compare(*a->m_pPayload)) {
                pTail->m_pNext = a;
                pTail = a;
                a = a->m_pNext;
            } else {
                pTail->m_pNext = b;
                pTail = b;
                b = b->m_pNext;
            }
        }
        pTail->m_pNext = new Node;
        Node* pFirst = pHead->m_pNext;
        delete pHead;
        delete a;
        delete b;
        return pFirst;
    }

    Payload* m_pPayload;
    Node* m_pNext;
};

class CTrackLink : public CSortLinkBase<CTrackLink, CSortTrack>
{
public:
    using CSortLinkBase::CSortLinkBase;
};

class CShapeLink : public CSortLinkBase<CShapeLink, CSortShape>
{
public:
    using CSortLinkBase::CSortLinkBase;
};
