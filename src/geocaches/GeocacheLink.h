#pragma once
// The node of the singly linked list on which the document merge-sorts its filtered
// geocache array; its payload is the cache's sort record.

#include "afx/afx.h"
#include "document/Sort.h"

// A run of payload nodes closed by an end node, whose next is the node itself. A node owns
// nothing: the document deletes the payloads when it copies the sorted list back.
class CGeocacheLink
{
public:
    CGeocacheLink();                                 // an end node
    explicit CGeocacheLink(CSortGeocache* pPayload); // a payload node, next null
    virtual ~CGeocacheLink() = default;

    bool IsEnd() const { return m_pNext == this; }
    // Merge-sorts the list that starts at this node and returns its first node; the sorted
    // list keeps exactly one end node.
    CGeocacheLink* MergeSort();
    // Merges two sorted runs; their end nodes are replaced by one new end node.
    static CGeocacheLink* Merge(CGeocacheLink* pFirst, CGeocacheLink* pSecond);

    CSortGeocache* m_pPayload;
    CGeocacheLink* m_pNext;
};
