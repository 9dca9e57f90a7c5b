/*
 * Checks the helpers that copy the pointers of an MFC typed list into a typed array. One kind
 * writes from index 0 over what the array holds and returns the number copied; the other adds at
 * the end on each call. The items live on the test's stack and the containers hold only their
 * addresses, so no container owns or deletes them. The last test runs the waypoint and geocache
 * forms, of which the first overwrites and the second appends.
 */
#include "geodesy/ObjectListCopies.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TestItem
{
    int id;
};

typedef CTypedPtrList<CPtrList, TestItem*> CTestItemList;
typedef CTypedPtrArray<CPtrArray, TestItem*> CTestItemArray;

// Null entries read as -1, so an empty slot shows up in the comparison instead of crashing it.
std::vector<int> Ids(const CTestItemArray& array)
{
    std::vector<int> ids;
    for (INT_PTR i = 0; i < array.GetSize(); ++i)
        ids.push_back(array[i] != nullptr ? array[i]->id : -1);
    return ids;
}

TEST(CopyListToArrayByIndex, OverwritesFromIndexZeroAndKeepsTheRest)
{
    TestItem a{1}, b{2}, c{3}, old{9};
    CTestItemList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&c);
    CTestItemArray array;
    for (int i = 0; i < 5; ++i)
        array.Add(&old);

    // Five old entries meet three list items: indexes 0 to 2 are replaced, 3 and 4 keep id 9, and
    // the size stays 5.
    EXPECT_EQ(CopyListToArrayByIndex(list, array), 3);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 2, 3, 9, 9}));
    EXPECT_EQ(list.GetCount(), 3); // the list keeps its objects
}

TEST(CopyListToArrayByIndex, GrowsAnEmptyArrayAndLeavesItAloneForAnEmptyList)
{
    TestItem a{1}, b{2};
    CTestItemList list;
    CTestItemArray array;
    EXPECT_EQ(CopyListToArrayByIndex(list, array), 0);
    EXPECT_EQ(array.GetSize(), 0);

    // b goes in first and a in front of it, so 1, 2 proves that the copy follows list order.
    list.AddTail(&b);
    list.AddHead(&a);
    EXPECT_EQ(CopyListToArrayByIndex(list, array), 2);
    EXPECT_EQ(Ids(array), (std::vector<int>{1, 2}));
}

TEST(AppendListToArray, AppendsEveryTime)
{
    TestItem a{1}, b{2}, old{9};
    CTestItemList list;
    list.AddTail(&a);
    list.AddTail(&b);
    CTestItemArray array;
    array.Add(&old);

    AppendListToArray(list, array);
    AppendListToArray(list, array);
    EXPECT_EQ(Ids(array), (std::vector<int>{9, 1, 2, 1, 2}));

    // An empty list adds nothing: the size stays 1 + 2 + 2 = 5.
    AppendListToArray(CTestItemList(), array);
    EXPECT_EQ(array.GetSize(), 5);
}

// The document's own forms only pass pointers on; these never reach the objects.
TEST(ObjectListCopies, TheDocumentsFormsCopyTheirListsPointerForPointer)
{
    TestItem items[3] = {{1}, {2}, {3}};
    CTypedPtrList<CPtrList, CWaypoint*> waypoints;
    CTypedPtrList<CPtrList, CGeocache*> geocaches;
    for (TestItem& item : items) {
        waypoints.AddTail(reinterpret_cast<CWaypoint*>(&item));
        geocaches.AddTail(reinterpret_cast<CGeocache*>(&item));
    }
    CTypedPtrArray<CPtrArray, CWaypoint*> waypointArray;
    // Four slots for three items: the last one must still be null after the copy.
    waypointArray.Add(nullptr);
    waypointArray.Add(nullptr);
    waypointArray.Add(nullptr);
    waypointArray.Add(nullptr);
    EXPECT_EQ(CopyWaypointListToArray(waypoints, waypointArray), 3);
    ASSERT_EQ(waypointArray.GetSize(), 4);
    EXPECT_EQ(waypointArray[2], reinterpret_cast<CWaypoint*>(&items[2]));
    EXPECT_EQ(waypointArray[3], nullptr);

    CTypedPtrArray<CPtrArray, CGeocache*> geocacheArray;
    CopyGeocacheListToArray(geocaches, geocacheArray);
    // The second call appends again, so index 3 holds the first item once more.
    CopyGeocacheListToArray(geocaches, geocacheArray);
    ASSERT_EQ(geocacheArray.GetSize(), 6);
    EXPECT_EQ(geocacheArray[3], reinterpret_cast<CGeocache*>(&items[0]));
}

} // namespace
