#pragma once
// The points of a track or shape, segment by segment, numbered with one global index (0 for
// the first point of the first segment, counting on through the segments). Points are
// appended to the last segment only and segments only at the end, so the start indices
// stay exact. The manager owns its segments, never the points.

#include "afx/afx.h"

class CSegment;
class CTrackpointBase;

class CSegmentManager
{
public:
    CSegmentManager();
    virtual ~CSegmentManager();
    CSegmentManager(const CSegmentManager&) = delete;
    CSegmentManager& operator=(const CSegmentManager&) = delete;

    // Begins a further segment (a capacity below 1 becomes 1). Null, with strError set, when
    // it could not be made (memory exhaustion is also reported).
    CSegment* NewSegment(int nInitialCapacity, CString& strError);
    // Appends to the last segment; the capacity is used only when the first segment has to
    // be made. An invalid position is refused with the message of ValidateLatLon before
    // anything changes (no first segment is made for it).
    bool AddPoint(int nInitialCapacity, double dLatitude, double dLongitude, int nCommandHint, CTrackpointBase* pPoint,
                  CString& strError);

    // The point of a global index, its segment in *pSegmentIndex. An empty manager answers
    // null for index 0 without a report; other wrong indexes are failed internal checks with
    // the call-site number as the limit (an index past the end is also reported first).
    CTrackpointBase* GetPoint(int nCallSite, int nIndex, int* pSegmentIndex = nullptr) const;
    int GetPointCount() const;
    int GetSegmentCount() const;
    // Throws CInvalidArgException* for an index outside 0 ... count - 1.
    CSegment* GetSegment(int nSegment) const;
    // The global index of the segment's first point; the same exception for a bad index.
    int GetSegmentStart(int nSegment) const;

private:
    CTypedPtrArray<CPtrArray, CSegment*> m_segments;
    CUIntArray m_startIndices;
};
