/*
 * Checks the list, array and map containers and their typed pointer wrappers, mainly at the edges:
 * empty containers, null positions, ranges beyond the end, arguments taken from the container
 * itself and removal during a walk. Helpers turn a container into a standard vector, so a case can
 * state the whole expected content. Contents and Entries also compare the number of elements
 * walked with the count the container reports. Many tests are tables in which each case starts
 * with a freshly filled container. Tracked counts its live objects to show who has to delete them.
 */
#include "afx/AfxColl.h"
#include "afx/AfxConv.h"
#include "common/Utf8Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The exceptions are thrown as pointers, so they are caught as such and released with Delete.
// Another type of exception passes through and fails the test, while a call that throws nothing
// gives false.
template <class F>
bool ThrowsInvalidArg(F&& f)
{
    try {
        f();
    } catch (CInvalidArgException* e) {
        e->Delete();
        return true;
    }
    return false;
}

// The elements walked from the head; the walk from the tail must give the same, reversed,
// and both must agree with the count, or a link is broken.
template <class LIST>
auto Contents(const LIST& list)
{
    // The element type is taken from GetHead without its reference or const, which lets one helper
    // serve lists of numbers, strings and pointers.
    std::vector<std::decay_t<decltype(list.GetHead())>> forward, backward;
    // GetNext returns the current element and moves pos on; pos turns null after the tail, which
    // ends the loop.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        forward.push_back(list.GetNext(pos));
    for (POSITION pos = list.GetTailPosition(); pos;)
        backward.push_back(list.GetPrev(pos));
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(list.GetCount(), static_cast<INT_PTR>(forward.size()));
    return forward;
}

typedef CList<int, int> CIntList;

void Fill(CIntList& list, std::initializer_list<int> values)
{
    for (int v : values)
        list.AddTail(v);
}

// A null position is valid for inserting: InsertBefore then adds at the head and InsertAfter at
// the tail. The cases cover each place where a different set of links has to change.
TEST(ListTest, InsertsBeforeAndAfterHeadMiddleAndTail)
{
    struct Case
    {
        const char* name;
        std::function<POSITION(CIntList&)> insertZero;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"before head", [](CIntList& l) { return l.InsertBefore(l.GetHeadPosition(), 0); }, {0, 1, 2, 3}},
        {"before null", [](CIntList& l) { return l.InsertBefore(nullptr, 0); }, {0, 1, 2, 3}},
        {"before middle", [](CIntList& l) { return l.InsertBefore(l.FindIndex(1), 0); }, {1, 0, 2, 3}},
        {"before tail", [](CIntList& l) { return l.InsertBefore(l.GetTailPosition(), 0); }, {1, 2, 0, 3}},
        {"after head", [](CIntList& l) { return l.InsertAfter(l.GetHeadPosition(), 0); }, {1, 0, 2, 3}},
        {"after middle", [](CIntList& l) { return l.InsertAfter(l.FindIndex(1), 0); }, {1, 2, 0, 3}},
        {"after tail", [](CIntList& l) { return l.InsertAfter(l.GetTailPosition(), 0); }, {1, 2, 3, 0}},
        {"after null", [](CIntList& l) { return l.InsertAfter(nullptr, 0); }, {1, 2, 3, 0}},
        {"add head", [](CIntList& l) { return l.AddHead(0); }, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIntList list;
        Fill(list, {1, 2, 3});
        // The position returned is that of the new element, not of the neighbour named in the
        // call.
        const POSITION inserted = c.insertZero(list);
        EXPECT_EQ(list.GetAt(inserted), 0);
        EXPECT_EQ(Contents(list), c.expected);
        EXPECT_EQ(list.GetHead(), c.expected.front());
        EXPECT_EQ(list.GetTail(), c.expected.back());
    }
}

// The first element has to become head and tail at once. Inserting 4 before it must then move the
// head alone, which the walk in both directions confirms.
TEST(ListTest, InsertIntoEmptyListMakesHeadAndTail)
{
    CIntList list;
    const POSITION pos = list.InsertAfter(nullptr, 5);
    EXPECT_EQ(list.GetHeadPosition(), pos);
    EXPECT_EQ(list.GetTailPosition(), pos);
    list.InsertBefore(pos, 4);
    EXPECT_EQ(Contents(list), (std::vector<int>{4, 5}));
}

// Shows how to remove elements during a walk: keep the position, let GetNext move on, then remove
// the kept one. Removing first would leave the walk standing on a deleted element.
TEST(ListTest, RemoveAtWhileIterating)
{
    struct Case
    {
        const char* name;
        std::function<bool(int)> remove;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"odd, from the head", [](int v) { return v % 2 == 1; }, {2, 4, 6}},
        {"even, to the tail", [](int v) { return v % 2 == 0; }, {1, 3, 5}},
        {"everything", [](int) { return true; }, {}},
        {"nothing", [](int) { return false; }, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIntList list;
        Fill(list, {1, 2, 3, 4, 5, 6});
        for (POSITION pos = list.GetHeadPosition(); pos;) {
            const POSITION current = pos;
            // For the element 1 in the first case, pos already stands on 2 when 1 is removed, so
            // the walk goes on undisturbed.
            if (c.remove(list.GetNext(pos)))
                list.RemoveAt(current);
        }
        EXPECT_EQ(Contents(list), c.expected);
        EXPECT_EQ(list.IsEmpty(), c.expected.empty());
        // An emptied list must also drop its head position, or a later walk would start on a
        // removed element.
        EXPECT_EQ(list.GetHeadPosition() == nullptr, c.expected.empty());
    }
}

// A position stays valid until its own element is removed. The list goes from 1 2 3 4 to 0 2 20 3
// 30 4 after the inserts, and to 0 20 3 30 after the two removals.
TEST(ListTest, PositionSurvivesChangesElsewhere)
{
    CIntList list;
    Fill(list, {1, 2, 3, 4});
    POSITION three = list.Find(3);
    list.RemoveHead();
    list.AddHead(0);
    list.InsertAfter(three, 30);
    list.InsertBefore(three, 20);
    list.RemoveAt(list.Find(2));
    list.RemoveTail();
    EXPECT_EQ(list.GetAt(three), 3);
    list.SetAt(three, 33);
    // GetNext returns 33 and moves the variable, which from here on stands on 30 despite its name.
    EXPECT_EQ(list.GetNext(three), 33);
    EXPECT_EQ(list.GetAt(three), 30);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 20, 33, 30}));
}

// A start position is excluded from the search: from the 5 at index 0, Find gives the 5 at index
// 2, and from there nothing. An index outside 0 to count - 1 gives null and no exception.
TEST(ListTest, FindAndFindIndex)
{
    CIntList list;
    Fill(list, {5, 7, 5, 9});
    EXPECT_EQ(list.Find(5), list.FindIndex(0));
    EXPECT_EQ(list.Find(5, list.FindIndex(0)), list.FindIndex(2));
    EXPECT_EQ(list.Find(5, list.FindIndex(2)), nullptr);
    EXPECT_EQ(list.Find(9, list.FindIndex(3)), nullptr);
    EXPECT_EQ(list.Find(8), nullptr);
    EXPECT_EQ(list.GetAt(list.FindIndex(3)), 9);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(CIntList().FindIndex(0), nullptr);
}

// Reading or removing from an empty list throws, unlike a failed Find, which returns null. Callers
// therefore have to test IsEmpty or the position first.
TEST(ListTest, EmptyListAndNullPositionAreInvalidArguments)
{
    CIntList list;
    // GetNext changes its argument, so it needs a variable; RemoveAt can take the literal null.
    POSITION none = nullptr;
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.GetHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.GetTail(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.RemoveHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.RemoveTail(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.GetNext(none); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.RemoveAt(nullptr); }));
    // Appending a list to itself is refused, as the walk over the source would keep meeting the
    // elements just added.
    EXPECT_TRUE(ThrowsInvalidArg([&] { list.AddTail(&list); }));
    // The failed calls must leave the list usable, so one element is added and taken out again.
    list.AddTail(1);
    EXPECT_EQ(list.RemoveTail(), 1);
    EXPECT_TRUE(list.IsEmpty());
}

TEST(ListTest, StringListAddsOtherListsInOrder)
{
    CStringList list;
    list.AddTail(u"b");
    list.AddTail(CString(u"c"));
    CStringList other;
    other.AddTail(u"x");
    other.AddTail(u"y");
    // A whole list added at the head keeps its own order, giving x y b c. Adding its elements one
    // by one at the head would give y x b c.
    list.AddHead(&other);
    list.AddTail(&other);
    std::vector<std::string> texts;
    for (const CString& s : Contents(list))
        texts.push_back(U8(s));
    EXPECT_EQ(texts, (std::vector<std::string>{"x", "y", "b", "c", "x", "y"}));
    EXPECT_EQ(list.Find(u"c"), list.FindIndex(3));
    // The search compares strings by letter case.
    EXPECT_EQ(list.Find(u"C"), nullptr);
    EXPECT_EQ(U8(list.RemoveHead()), "x");
    EXPECT_EQ(U8(list.RemoveTail()), "y");
    // Adding another list copies its elements, so the source still has both.
    EXPECT_EQ(other.GetCount(), 2);
}

// Counts constructions against destructions. A test that owns objects on the heap must bring live
// back to 0, or it has leaked or deleted one twice.
struct Tracked
{
    static int live;
    explicit Tracked(int v) : value(v) { ++live; }
    ~Tracked() { --live; }
    int value;
};
int Tracked::live = 0;

// The list stores pointers and does not own what they point to, so the caller has to delete the
// objects, either during a walk or while emptying the list.
TEST(TypedPtrListTest, OwnedObjectsAreDeletedByTheDeleteAllIdiom)
{
    {
        CTypedPtrList<CPtrList, Tracked*> list;
        for (int i = 0; i < 5; ++i)
            list.AddTail(new Tracked(i));
        list.InsertBefore(list.GetHeadPosition(), new Tracked(-1));
        EXPECT_EQ(Tracked::live, 6);
        EXPECT_EQ(list.GetHead()->value, -1);
        EXPECT_EQ(list.GetTail()->value, 4);
        // GetNext has moved on before the delete, and the walk does not look at the deleted object
        // again. The list holds dangling pointers until RemoveAll drops them.
        for (POSITION pos = list.GetHeadPosition(); pos;)
            delete list.GetNext(pos);
        list.RemoveAll();
        EXPECT_TRUE(list.IsEmpty());
    }
    EXPECT_EQ(Tracked::live, 0);

    CTypedPtrList<CPtrList, Tracked*> queue;
    queue.AddTail(new Tracked(1));
    queue.AddTail(new Tracked(2));
    // RemoveHead takes the pointer out and returns it, so here no dangling pointer stays in the
    // list.
    while (!queue.IsEmpty())
        delete queue.RemoveHead();
    EXPECT_EQ(Tracked::live, 0);
}

// CObject is not the first base here, so a typed pointer differs from its CObject* in value:
// the typed views must convert, not reinterpret.
struct Padding
{
    // The virtual destructor and the member give this base a size, which pushes the CObject part
    // of Shape to a later address.
    virtual ~Padding() = default;
    long pad = 7;
};
struct Shape : Padding, CObject
{
    explicit Shape(int v) : value(v) {}
    int value;
};

// The container stores CObject pointers. Reading one back as a Shape without adjusting the address
// would reach the wrong bytes, and value would not match.
TEST(TypedPtrListTest, ObjectViewsGiveBackTheTypedPointer)
{
    Shape a(1), b(2), c(3);
    CTypedPtrList<CObList, Shape*> list;
    list.AddTail(&b);
    list.AddHead(&a);
    list.InsertAfter(list.Find(&b), &c);
    EXPECT_EQ(Contents(list), (std::vector<Shape*>{&a, &b, &c}));
    EXPECT_EQ(list.RemoveTail(), &c);

    CTypedPtrArray<CObArray, Shape*> array;
    // Growing to index 1 first leaves a slot at 0, which SetAt may then fill because it lies
    // inside the size. Add returns the index of the new element, here 2.
    array.SetAtGrow(1, &b);
    array.SetAt(0, &a);
    EXPECT_EQ(array.Add(&c), 2);
    EXPECT_EQ(array[0], &a);
    EXPECT_EQ(array.GetAt(1)->value, 2);
    EXPECT_EQ(array[2]->value, 3);
}

// Copies a list into an array in two ways that must agree: writing at a running index and
// appending.
TEST(TypedPtrArrayTest, ListCopiedIntoArrayBySetAtGrowAndAdd)
{
    Tracked one(1), two(2), three(3);
    CTypedPtrList<CPtrList, Tracked*> list;
    list.AddTail(&one);
    list.AddTail(&two);
    list.AddTail(&three);

    CTypedPtrArray<CPtrArray, Tracked*> byIndex;
    INT_PTR i = 0;
    // The index always equals the current size, so SetAtGrow lengthens the array by one element
    // each time.
    for (POSITION pos = list.GetHeadPosition(); pos; ++i)
        byIndex.SetAtGrow(i, list.GetNext(pos));
    CTypedPtrArray<CPtrArray, Tracked*> appended;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        appended.Add(list.GetNext(pos));

    ASSERT_EQ(byIndex.GetSize(), 3);
    ASSERT_EQ(appended.GetSize(), 3);
    for (INT_PTR k = 0; k < 3; ++k) {
        EXPECT_EQ(byIndex[k]->value, k + 1);
        EXPECT_EQ(appended.GetAt(k), byIndex.GetAt(k));
    }
    // Inserting 1 2 3 at index 1 turns 1 2 3 into 1 1 2 3 2 3, so index 4 holds the old second
    // element and index 6 is just past the end.
    byIndex.InsertAt(1, &appended);
    EXPECT_EQ(byIndex.GetSize(), 6);
    EXPECT_EQ(byIndex[1], &one);
    EXPECT_EQ(byIndex[4], &two);
    EXPECT_TRUE(ThrowsInvalidArg([&] { byIndex.GetAt(6); }));
}

typedef CArray<int, int> CIntArray;

std::vector<int> Elements(const CIntArray& array)
{
    return std::vector<int>(array.GetData(), array.GetData() + array.GetSize());
}

void Fill(CIntArray& array, std::initializer_list<int> values)
{
    for (int v : values)
        array.Add(v);
}

// Each change starts from 0 1 2 3 4 and is compared by its whole result, so an element shifted too
// far or lost shows up.
TEST(ArrayTest, InsertAtAndRemoveAt)
{
    struct Case
    {
        const char* name;
        std::function<void(CIntArray&)> change;
        std::vector<int> expected;
    };
    // Inserting at 7 into five elements fills 5 and 6 with zeros. Inserting a[4] passes a
    // reference into the array, so its value has to be saved before the elements move. Removing
    // nothing at index 5, the end, is allowed.
    const Case cases[] = {
        {"insert at front", [](CIntArray& a) { a.InsertAt(0, 9); }, {9, 0, 1, 2, 3, 4}},
        {"insert three inside", [](CIntArray& a) { a.InsertAt(2, 9, 3); }, {0, 1, 9, 9, 9, 2, 3, 4}},
        {"insert at end", [](CIntArray& a) { a.InsertAt(5, 9); }, {0, 1, 2, 3, 4, 9}},
        {"insert past end grows with zeros", [](CIntArray& a) { a.InsertAt(7, 9, 2); }, {0, 1, 2, 3, 4, 0, 0, 9, 9}},
        {"insert own copy without reallocating",
         [](CIntArray& a) {
             // Growing to 20 and shrinking to 5 leaves spare room, so the insert can work in the
             // same buffer. The source elements then move during the copy: those after the gap
             // have to be fetched from their new places.
             a.SetSize(20);
             a.SetSize(5);
             a.InsertAt(1, &a);
         },
         {0, 0, 1, 2, 3, 4, 1, 2, 3, 4}},
        {"insert own element", [](CIntArray& a) { a.InsertAt(0, a[4], 2); }, {4, 4, 0, 1, 2, 3, 4}},
        {"remove one", [](CIntArray& a) { a.RemoveAt(0); }, {1, 2, 3, 4}},
        {"remove a run", [](CIntArray& a) { a.RemoveAt(1, 3); }, {0, 4}},
        {"remove the last", [](CIntArray& a) { a.RemoveAt(4); }, {0, 1, 2, 3}},
        {"remove nothing at end", [](CIntArray& a) { a.RemoveAt(5, 0); }, {0, 1, 2, 3, 4}},
        {"remove to the end", [](CIntArray& a) { a.RemoveAt(2, a.GetSize() - 2); }, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIntArray array;
        Fill(array, {0, 1, 2, 3, 4});
        c.change(array);
        EXPECT_EQ(Elements(array), c.expected);
    }
}

// The arguments have to be checked before anything moves, since a throw halfway would leave the
// array altered.
TEST(ArrayTest, BadIndexOrRangeIsInvalidArgumentAndChangesNothing)
{
    struct Case
    {
        const char* name;
        std::function<void(CIntArray&)> call;
    };
    // The limits differ by method: RemoveAt accepts a count of 0 but InsertAt does not, and a
    // removal of nothing may start at 5, the end, but not at 6. SetAtGrow can pass the end, yet
    // still refuses a negative index.
    const Case cases[] = {
        {"GetAt past end", [](CIntArray& a) { a.GetAt(5); }},
        {"GetAt negative", [](CIntArray& a) { a.GetAt(-1); }},
        {"const operator[]", [](CIntArray& a) { std::as_const(a)[5]; }},
        {"operator[]", [](CIntArray& a) { a[5] = 1; }},
        {"ElementAt", [](CIntArray& a) { a.ElementAt(-1) = 1; }},
        {"SetAt", [](CIntArray& a) { a.SetAt(5, 1); }},
        {"SetAtGrow negative", [](CIntArray& a) { a.SetAtGrow(-1, 1); }},
        {"SetSize negative", [](CIntArray& a) { a.SetSize(-1); }},
        {"InsertAt negative", [](CIntArray& a) { a.InsertAt(-1, 1); }},
        {"InsertAt no count", [](CIntArray& a) { a.InsertAt(0, 1, 0); }},
        {"InsertAt no array", [](CIntArray& a) { a.InsertAt(0, nullptr); }},
        {"RemoveAt negative", [](CIntArray& a) { a.RemoveAt(-1); }},
        {"RemoveAt negative count", [](CIntArray& a) { a.RemoveAt(0, -1); }},
        {"RemoveAt past end", [](CIntArray& a) { a.RemoveAt(5); }},
        {"RemoveAt run past end", [](CIntArray& a) { a.RemoveAt(4, 2); }},
        {"RemoveAt start past end", [](CIntArray& a) { a.RemoveAt(6, 0); }},
        {"Append itself", [](CIntArray& a) { a.Append(a); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CIntArray array;
        Fill(array, {0, 1, 2, 3, 4});
        EXPECT_TRUE(ThrowsInvalidArg([&] { c.call(array); }));
        EXPECT_EQ(Elements(array), (std::vector<int>{0, 1, 2, 3, 4}));
    }
}

// Follows one array through growing, shrinking and growing again; slots that were never written
// must read as zero.
TEST(ArrayTest, SizeGrowthAppendAndCopy)
{
    CUIntArray array;
    // An empty array has the upper bound -1, which lets a loop from 0 to the upper bound run no
    // times, and has no buffer yet.
    EXPECT_EQ(array.GetUpperBound(), -1);
    EXPECT_EQ(array.GetData(), nullptr);
    array.SetSize(3);
    array[1] = 11;
    array.SetSize(6, 16);
    EXPECT_EQ(array.GetSize(), 6);
    EXPECT_EQ(array[1], 11u);
    EXPECT_EQ(array[5], 0u);
    array.SetSize(2);
    EXPECT_EQ(array.GetUpperBound(), 1);
    // Writing index 4 of a two-element array makes the size 5 and fills the gap at 2 and 3 with
    // zeros.
    array.SetAtGrow(4, 44);
    EXPECT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array[2], 0u);
    EXPECT_EQ(array[3], 0u);
    EXPECT_EQ(array[4], 44u);
    EXPECT_EQ(array.Add(55), 5);

    CUIntArray other;
    other.Add(1);
    other.Add(2);
    // Append returns the index of the first element added, which is the old size 2. The last of
    // the six appended elements is therefore at 7.
    EXPECT_EQ(other.Append(array), 2);
    EXPECT_EQ(other.GetSize(), 8);
    EXPECT_EQ(other[7], 55u);
    // Copy replaces the content, so the size falls from 8 to 6. It is a real copy: emptying this
    // array leaves the source at 6 elements.
    other.Copy(array);
    EXPECT_EQ(other.GetSize(), 6);
    EXPECT_EQ(other[4], 44u);
    other.RemoveAll();
    EXPECT_TRUE(other.IsEmpty());
    EXPECT_EQ(array.GetSize(), 6);
}

// The argument is a reference into the array's own buffer, which growing may replace. The value
// must be saved before the old buffer goes, or the new element would be read from freed memory.
TEST(ArrayTest, OwnElementAsArgumentSurvivesGrowth)
{
    CStringArray array;
    array.Add(u"first");
    for (int i = 0; i < 20; ++i)
        array.Add(array[0]);
    array.SetAtGrow(100, array[0]);
    // The size goes from 101 to 131. Index 60 lies in the inserted run of 50 to 79, the element
    // from 100 moves to 130, and index 99 shows the former index 69, part of the empty gap.
    array.InsertAt(50, array[100], 30);
    EXPECT_EQ(array.GetSize(), 131);
    EXPECT_EQ(U8(array[20]), "first");
    EXPECT_EQ(U8(array[60]), "first");
    EXPECT_EQ(U8(array[130]), "first");
    EXPECT_TRUE(array[99].IsEmpty());
}

// Lists the pairs in walking order and leaves them unsorted, because the order itself is under
// test.
std::vector<std::pair<std::string, std::string>> Entries(const CMapStringToString& map)
{
    std::vector<std::pair<std::string, std::string>> entries;
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        entries.emplace_back(U8(key), U8(value));
    }
    EXPECT_EQ(map.GetCount(), static_cast<INT_PTR>(entries.size()));
    return entries;
}

// A key keeps the place of its first insertion: new values for b and c do not move them, but
// removing a and adding it again puts it behind c. Keys are compared by letter case, so B is a
// separate entry.
TEST(MapTest, IteratesInInsertionOrder)
{
    CMapStringToString map;
    map.SetAt(u"a", u"1");
    map.SetAt(u"b", u"2");
    map.SetAt(u"c", u"3");
    map.SetAt(u"b", u"22");
    EXPECT_TRUE(map.RemoveKey(u"a"));
    EXPECT_FALSE(map.RemoveKey(u"a"));
    map.SetAt(u"a", u"11");
    // The operator creates a missing key with an empty value even if nothing is assigned, which is
    // why d appears in the list.
    map[u"d"];
    map[u"c"] = u"33";
    map.SetAt(u"B", u"upper");
    typedef std::pair<std::string, std::string> Entry;
    EXPECT_EQ(Entries(map), (std::vector<Entry>{{"b", "22"}, {"c", "33"}, {"a", "11"}, {"d", ""}, {"B", "upper"}}));

    // A failed Lookup must leave the caller's variable alone, so a default set beforehand
    // survives.
    CString value(u"untouched");
    EXPECT_FALSE(map.Lookup(u"A", value));
    EXPECT_FALSE(map.Lookup(u"b ", value));
    EXPECT_EQ(U8(value), "untouched");
    EXPECT_TRUE(map.Lookup(u"b", value));
    EXPECT_EQ(U8(value), "22");
    EXPECT_EQ(map.PLookup(u"e"), nullptr);
    // PLookup returns the entry itself, so a write through it changes the map; for a missing key
    // it returns null and adds nothing.
    map.PLookup(u"d")->value = u"44";
    EXPECT_EQ(U8(map[u"d"]), "44");

    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map.SetAt(u"z", u"26");
    EXPECT_EQ(Entries(map), (std::vector<Entry>{{"z", "26"}}));
}

// GetNextAssoc has moved on before the visited key is removed, so the walk does not lose its
// place. The indexes 0, 3, 6 and 9 are dropped, which are a, d, g and j.
TEST(MapTest, RemovingTheVisitedKeyKeepsTheWalkGoing)
{
    CMapStringToString map;
    for (int i = 0; i < 10; ++i)
        map.SetAt(CString(std::u16string(1, u'a' + i)), i % 3 == 0 ? u"drop" : u"keep");
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        if (value == u"drop")
            map.RemoveKey(key);
    }
    std::string keys;
    for (const auto& entry : Entries(map))
        keys += entry.first;
    EXPECT_EQ(keys, "bcefhi");
}

TEST(MapTest, ManyKeysKeepOrderAndLookupAcrossRehashing)
{
    // Starting with 17 slots for 6000 keys makes long chains or repeated growth certain; neither
    // may disturb the order or the values.
    CMapStringToPtr map;
    map.InitHashTable(17);
    static int slots[6000];
    for (int i = 0; i < 6000; ++i)
        map.SetAt(AfxFormatString(u"key%d", i), &slots[i]);
    // Removes the 2000 multiples of three and leaves 4000 keys, with gaps spread over the whole
    // walk.
    for (int i = 0; i < 6000; i += 3)
        map.RemoveKey(AfxFormatString(u"key%d", i));
    EXPECT_EQ(map.GetCount(), 4000);
    EXPECT_GE(map.GetHashTableSize(), 17u);

    int expected = 1;
    CString key;
    void* value = nullptr;
    // The step skips the removed multiples of three: from 1 to 2, then from 2 to 4. After the last
    // key, 5999, it adds 2, so reaching 6001 proves that the walk was complete.
    for (POSITION pos = map.GetStartPosition(); pos; expected += expected % 3 == 1 ? 1 : 2) {
        map.GetNextAssoc(pos, key, value);
        ASSERT_EQ(key, AfxFormatString(u"key%d", expected));
        ASSERT_EQ(value, &slots[expected]);
    }
    EXPECT_EQ(expected, 6001);
    EXPECT_TRUE(map.Lookup(u"key5998", value));
    EXPECT_EQ(value, &slots[5998]);
    EXPECT_FALSE(map.Lookup(u"key5997", value));
}

// Checks the other key and value types at values where a narrow or signed conversion would show.
TEST(MapTest, PointerAndWordKeys)
{
    int a = 0, b = 0;
    CMapPtrToPtr byPointer;
    byPointer.SetAt(&a, &b);
    byPointer[&b] = nullptr;
    // Starts as something other than null, so the null read for &b must have come from the map. A
    // stored null is still a hit: Lookup returns true.
    void* value = &value;
    EXPECT_TRUE(byPointer.Lookup(&b, value));
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(byPointer.Lookup(&a, value));
    EXPECT_EQ(value, &b);
    EXPECT_FALSE(byPointer.Lookup(nullptr, value));

    CMapWordToPtr byWord;
    byWord.SetAt(7, &a);
    // The highest WORD; widened as a signed number it would become -1 and miss its slot.
    byWord.SetAt(0xFFFF, &b);
    EXPECT_TRUE(byWord.Lookup(0xFFFF, value));
    EXPECT_EQ(value, &b);
    EXPECT_FALSE(byWord.Lookup(8, value));

    CMapPtrToWord toWord;
    toWord.SetAt(&a, 40000);
    WORD word = 0;
    EXPECT_TRUE(toWord.Lookup(&a, word));
    EXPECT_EQ(word, 40000);
}

// The wrapper passes typed keys and values through an untyped map, so found can be used without a
// cast.
TEST(TypedPtrMapTest, TypedLookupAndWalk)
{
    Tracked one(1), two(2);
    CTypedPtrMap<CMapPtrToPtr, Tracked*, Tracked*> next;
    next.SetAt(&one, &two);
    next.SetAt(&two, &one);
    Tracked* found = nullptr;
    ASSERT_TRUE(next.Lookup(&one, found));
    EXPECT_EQ(found->value, 2);
    EXPECT_TRUE(next.RemoveKey(&one));
    EXPECT_FALSE(next.Lookup(&one, found));

    CTypedPtrMap<CMapStringToPtr, CString, Tracked*> byName;
    byName.SetAt(u"two", &two);
    byName.SetAt(u"one", &one);
    std::vector<int> values;
    CString name;
    for (POSITION pos = byName.GetStartPosition(); pos;) {
        byName.GetNextAssoc(pos, name, found);
        values.push_back(found->value);
    }
    // The walk follows the order of insertion, not of the names, and the variable name still holds
    // the last key visited.
    EXPECT_EQ(values, (std::vector<int>{2, 1}));
    EXPECT_EQ(U8(name), "one");
}

} // namespace
