#pragma once
// Copies of the document's typed object lists into typed arrays, from which it builds the
// arrays its filters show. The objects stay owned by the lists.

#include "afx/afx.h"

class CWaypoint;
class CRoute;
class CTrack;
class CShape;
class CPhoto;
class CGeocache;

// Stores the list's i-th element at index i, growing the array as needed, and returns the
// list's count. Entries beyond the count are left as they were.
template <class TYPE>
int CopyListToArrayByIndex(const CTypedPtrList<CPtrList, TYPE*>& list, CTypedPtrArray<CPtrArray, TYPE*>& array)
{
    int nIndex = 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr; ++nIndex)
        array.SetAtGrow(nIndex, list.GetNext(pos));
    return static_cast<int>(list.GetCount());
}

// Appends every element of the list to the array, in list order.
template <class TYPE>
void AppendListToArray(const CTypedPtrList<CPtrList, TYPE*>& list, CTypedPtrArray<CPtrArray, TYPE*>& array)
{
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        array.Add(list.GetNext(pos));
}

inline int CopyWaypointListToArray(const CTypedPtrList<CPtrList, CWaypoint*>& list,
                                   CTypedPtrArray<CPtrArray, CWaypoint*>& array)
{
    return CopyListToArrayByIndex(list, array);
}

inline int CopyRouteListToArray(const CTypedPtrList<CPtrList, CRoute*>& list, CTypedPtrArray<CPtrArray, CRoute*>& array)
{
    return CopyListToArrayByIndex(list, array);
}

inline int CopyTrackListToArray(const CTypedPtrList<CPtrList, CTrack*>& list, CTypedPtrArray<CPtrArray, CTrack*>& array)
{
    return CopyListToArrayByIndex(list, array);
}

inline int CopyShapeListToArray(const CTypedPtrList<CPtrList, CShape*>& list, CTypedPtrArray<CPtrArray, CShape*>& array)
{
    return CopyListToArrayByIndex(list, array);
}

inline int CopyPhotoListToArray(const CTypedPtrList<CPtrList, CPhoto*>& list, CTypedPtrArray<CPtrArray, CPhoto*>& array)
{
    return CopyListToArrayByIndex(list, array);
}

inline void CopyGeocacheListToArray(const CTypedPtrList<CPtrList, CGeocache*>& list,
                                    CTypedPtrArray<CPtrArray, CGeocache*>& array)
{
    AppendListToArray(list, array);
}
