#pragma once
// The node of the singly linked list on which the document merge-sorts its filtered
// photo array; its payload is the photo's comparator.

#include "document/Sort.h"

// A run of payload nodes closed by an end node, whose next is the node itself. A node owns
// nothing: the document frees the payloads when it places the sorted list in rows.
class CPhotoLink
{
public:
    CPhotoLink();                              // an end node
    explicit CPhotoLink(CSortPhoto* pPayload); // a payload node, next null
    CPhotoLink(const CPhotoLink&) = delete;
    CPhotoLink& operator=(const CPhotoLink&) = delete;
    virtual ~CPhotoLink() = default;

    bool IsEnd() const { return m_pNext == this; }
    // Merge-sorts the list that starts at this node and returns its new first node.
    CPhotoLink* Sort();
    // Merges two sorted runs; their end nodes are replaced by one new end node.
    static CPhotoLink* Merge(CPhotoLink* pFirst, CPhotoLink* pSecond);

    CSortPhoto* m_pPayload;
    CPhotoLink* m_pNext;
};
