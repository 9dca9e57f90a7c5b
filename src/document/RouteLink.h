#pragma once
// The node of the singly linked list on which the document merge-sorts its filtered
// route array; its payload is the route's comparator.

#include "document/Sort.h"

// A run of payload nodes closed by an end node, whose next is the node itself. A node owns
// nothing: the document frees the payloads when it places the sorted list in rows.
class CRouteLink
{
public:
    CRouteLink();                              // an end node
    explicit CRouteLink(CSortRoute* pPayload); // a payload node, next null
    CRouteLink(const CRouteLink&) = delete;
    CRouteLink& operator=(const CRouteLink&) = delete;
    virtual ~CRouteLink() = default;

    bool IsEnd() const { return m_pNext == this; }
    // Merge-sorts the list that starts at this node and returns its new first node.
    CRouteLink* Sort();
    // Merges two sorted runs; their end nodes are replaced by one new end node.
    static CRouteLink* Merge(CRouteLink* pFirst, CRouteLink* pSecond);

    CSortRoute* m_pPayload;
    CRouteLink* m_pNext;
};
