#pragma once
// The column set of the track list, and the nodes of the linked lists on which the document
// merge-sorts its filtered tracks and shapes.

#include "columns/Column.h"
#include "document/Sort.h"

class CTrackColumn : public CColumn
{
public:
    CTrackColumn();
    // Shows label, type, description, name, length and point count.
    void SetDefaultColumns() override;
};

// The sort nodes of tracks and shapes: a run of payload nodes closed by an end node, whose
// next is the node itself. A node owns nothing; the document frees the payloads.
class CTrackLink
{
public:
    CTrackLink();                              // an end node
    explicit CTrackLink(CSortTrack* pPayload); // a payload node, next null
    CTrackLink(const CTrackLink&) = delete;
    CTrackLink& operator=(const CTrackLink&) = delete;
    virtual ~CTrackLink() = default;

    bool IsEnd() const { return m_pNext == this; }
    // Merge-sorts the list that starts at this node and returns its new first node.
    CTrackLink* Sort();
    // Merges two sorted runs; their end nodes are replaced by one new end node.
    static CTrackLink* Merge(CTrackLink* pFirst, CTrackLink* pSecond);

    CSortTrack* m_pPayload;
    CTrackLink* m_pNext;
};

class CShapeLink
{
public:
    CShapeLink();
    explicit CShapeLink(CSortShape* pPayload);
    CShapeLink(const CShapeLink&) = delete;
    CShapeLink& operator=(const CShapeLink&) = delete;
    virtual ~CShapeLink() = default;

    bool IsEnd() const { return m_pNext == this; }
    CShapeLink* Sort();
    static CShapeLink* Merge(CShapeLink* pFirst, CShapeLink* pSecond);

    CSortShape* m_pPayload;
    CShapeLink* m_pNext;
};
