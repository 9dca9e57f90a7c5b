/*
 * Holds elements either in linked nodes or in a std::vector, behind classes with MFC's calling
 * forms. CList and CMap share AfxNodeChain for order and positions; CMap adds a hash index over
 * the same entries for lookup by key. Bad indexes and null positions throw through small checking
 * helpers, while a key or value that is not found comes back as FALSE or null. The named classes
 * fix the element types, and the CTypedPtr templates put casts over them. Containers own their
 * nodes, not the objects that stored pointers refer to.
 */
#pragma once
// MFC's lists, arrays and maps with their calling forms.
// A POSITION is a node of the list (or of a map's entry chain): it stays valid while other
// elements are added or removed. Maps iterate in insertion order, so whatever is written
// from a map comes out the same on every run.

#include "afx/AfxException.h"
#include "afx/AfxFixedAlloc.h"
#include "afx/AfxObject.h"
#include "afx/AfxString.h"
#include "win/WinTypes.h"

#include <cstddef>
#include <functional>
#include <unordered_set>
#include <utility>
#include <vector>

// An empty base that gives POSITION a type of its own. Nodes derive from it, so a node converts to
// a POSITION by itself and a static_cast leads back.
struct __POSITION
{};
typedef __POSITION* POSITION;

// The doubly linked chain behind the lists and behind the maps' insertion order.
struct AfxChainNode : __POSITION
{
    // There is no virtual destructor, so a node has to be deleted through its real type.
    AfxChainNode* pNext = nullptr;
    AfxChainNode* pPrev = nullptr;
};

// The chain does not know its node type; At and DeleteAll are told it. It has no destructor that
// frees nodes either, so CList and CMap empty it in theirs.
class AfxNodeChain
{
public:
    AfxNodeChain() = default;
    AfxNodeChain(const AfxNodeChain&) = delete;
    AfxNodeChain& operator=(const AfxNodeChain&) = delete;

    AfxChainNode* Head() const noexcept { return m_pHead; }
    AfxChainNode* Tail() const noexcept { return m_pTail; }
    INT_PTR Count() const noexcept { return m_nCount; }

    // Places pNode between pPrev and pNext; a null neighbour is the chain's end on that side.
    void Link(AfxChainNode* pPrev, AfxChainNode* pNext, AfxChainNode* pNode) noexcept;
    void Unlink(AfxChainNode* pNode) noexcept;

    // A null POSITION names no element: an invalid argument, as in MFC.
    static AfxChainNode* Checked(POSITION position);

    template <class NODE>
    static NODE* At(POSITION position)
    {
        // Null is caught, but the cast is not verified: the position must come from a chain whose
        // nodes are of type NODE.
        return static_cast<NODE*>(Checked(position));
    }

    template <class NODE>
    void DeleteAll() noexcept
    {
        AfxChainNode* pNode = m_pHead;
        // The chain is made empty before the first delete, so an element's destructor that looks
        // at its container finds it empty and not half freed.
        m_pHead = m_pTail = nullptr;
        m_nCount = 0;
        while (pNode) {
            // Read before the delete, which takes the link away with the node.
            AfxChainNode* pNext = pNode->pNext;
            // The cast selects the right destructor and, for list nodes, the operator delete that
            // gives the block back to the fixed allocator it came from.
            delete static_cast<NODE*>(pNode);
            pNode = pNext;
        }
    }

private:
    AfxChainNode* m_pHead = nullptr;
    AfxChainNode* m_pTail = nullptr;
    INT_PTR m_nCount = 0;
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList
{
    struct CNode : AfxChainNode
    {
        explicit CNode(ARG_TYPE value) : data(value) {}
        TYPE data;

        // A document's lists hold its objects by the hundred thousand: their nodes come from a
        // fixed allocator, as MFC's come in blocks.
        static void* operator new(size_t nSize) { return AfxFixedNew<CNode>(Alloc(), nSize); }
        static void operator delete(void* p, size_t nSize) noexcept { AfxFixedDelete<CNode>(Alloc(), p, nSize); }
        // Never destroyed: lists may still be emptied while the process ends.
        static CFixedAlloc& Alloc()
        {
            // One allocator per list type, with blocks of exactly this node's size and alignment.
            static auto* pAlloc = new CFixedAlloc(sizeof(CNode), alignof(CNode));
            return *pAlloc;
        }
    };

public:
    typedef TYPE BASE_TYPE;
    typedef ARG_TYPE BASE_ARG_TYPE;

    // Nodes come from one fixed allocator for all lists of the type; the block size is accepted
    // for MFC's calling form.
    explicit CList(INT_PTR /*nBlockSize*/ = 10) {}
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_chain.Count(); }
    INT_PTR GetSize() const { return m_chain.Count(); }
    BOOL IsEmpty() const { return m_chain.Count() == 0; }

    // Throws on an empty list, as do the other three head and tail accessors and RemoveHead and
    // RemoveTail.
    TYPE& GetHead() { return NonEmpty(m_chain.Head())->data; }
    const TYPE& GetHead() const { return NonEmpty(m_chain.Head())->data; }
    TYPE& GetTail() { return NonEmpty(m_chain.Tail())->data; }
    const TYPE& GetTail() const { return NonEmpty(m_chain.Tail())->data; }

    TYPE RemoveHead() { return Take(NonEmpty(m_chain.Head())); }
    TYPE RemoveTail() { return Take(NonEmpty(m_chain.Tail())); }

    POSITION AddHead(ARG_TYPE newElement) { return Insert(nullptr, m_chain.Head(), newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return Insert(m_chain.Tail(), nullptr, newElement); }

    // The other list's elements, in their order, before the first element.
    void AddHead(CList* pNewList)
    {
        CheckOther(pNewList);
        // Walks the source backwards because each step puts an element in front. Adding 3, 4 to 1,
        // 2 first gives 4, 1, 2 and then 3, 4, 1, 2. The source keeps its elements.
        for (AfxChainNode* p = pNewList->m_chain.Tail(); p; p = p->pPrev)
            AddHead(static_cast<CNode*>(p)->data);
    }
    void AddTail(CList* pNewList)
    {
        CheckOther(pNewList);
        for (AfxChainNode* p = pNewList->m_chain.Head(); p; p = p->pNext)
            AddTail(static_cast<CNode*>(p)->data);
    }

    void RemoveAll() { m_chain.template DeleteAll<CNode>(); }

    POSITION GetHeadPosition() const { return m_chain.Head(); }
    POSITION GetTailPosition() const { return m_chain.Tail(); }

    // Returns the element at the position and moves the position on; it becomes null after the
    // last one. A loop therefore tests the position before each call, as a null one throws.
    TYPE& GetNext(POSITION& rPosition) { return Step(rPosition, true)->data; }
    const TYPE& GetNext(POSITION& rPosition) const { return Step(rPosition, true)->data; }
    TYPE& GetPrev(POSITION& rPosition) { return Step(rPosition, false)->data; }
    const TYPE& GetPrev(POSITION& rPosition) const { return Step(rPosition, false)->data; }

    TYPE& GetAt(POSITION position) { return AfxNodeChain::At<CNode>(position)->data; }
    const TYPE& GetAt(POSITION position) const { return AfxNodeChain::At<CNode>(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { AfxNodeChain::At<CNode>(pos)->data = newElement; }
    // The node is freed, so this position, and any copy of it, must not be used again.
    void RemoveAt(POSITION position) { Take(AfxNodeChain::At<CNode>(position)); }

    // A null position inserts at the head (before) or the tail (after), as MFC does.
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddHead(newElement);
        AfxChainNode* pNode = AfxNodeChain::Checked(position);
        return Insert(pNode->pPrev, pNode, newElement);
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        if (!position)
            return AddTail(newElement);
        AfxChainNode* pNode = AfxNodeChain::Checked(position);
        return Insert(pNode, pNode->pNext, newElement);
    }

    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        // The search starts behind startAfter, so passing the last result back finds the next
        // match. In 5, 7, 5 a search for 5 gives the first element, then the third, then null.
        AfxChainNode* p = startAfter ? AfxNodeChain::Checked(startAfter)->pNext : m_chain.Head();
        for (; p; p = p->pNext) {
            if (static_cast<CNode*>(p)->data == searchValue)
                return p;
        }
        return nullptr;
    }

    POSITION FindIndex(INT_PTR nIndex) const
    {
        // An index out of range gives null here, where the array's accessors throw.
        if (nIndex < 0 || nIndex >= m_chain.Count())
            return nullptr;
        AfxChainNode* p = m_chain.Head();
        // Steps from the head, so the time grows with the index; index 2 takes two steps.
        while (nIndex-- > 0)
            p = p->pNext;
        return p;
    }

private:
    static CNode* NonEmpty(AfxChainNode* pNode)
    {
        if (!pNode)
            AfxThrowInvalidArgException();
        return static_cast<CNode*>(pNode);
    }

    static CNode* Step(POSITION& rPosition, bool bForward)
    {
        CNode* pNode = AfxNodeChain::At<CNode>(rPosition);
        // The position has already left the node when the element is returned. A loop may
        // therefore keep the old position, call GetNext and then remove the old one.
        rPosition = bForward ? pNode->pNext : pNode->pPrev;
        return pNode;
    }

    void CheckOther(const CList* pNewList) const
    {
        // A list added to its own tail would keep meeting the elements it had just added and would
        // not end.
        if (!pNewList || pNewList == this)
            AfxThrowInvalidArgException();
    }

    POSITION Insert(AfxChainNode* pPrev, AfxChainNode* pNext, ARG_TYPE newElement)
    {
        // The node is complete before it is linked, so the list is unchanged if allocating it or
        // copying the element throws.
        CNode* pNode = new CNode(newElement);
        m_chain.Link(pPrev, pNext, pNode);
        return pNode;
    }

    TYPE Take(CNode* pNode)
    {
        // The value is moved out first and returned by value, because the node that held it is
        // freed here.
        TYPE value(std::move(pNode->data));
        m_chain.Unlink(pNode);
        delete pNode;
        return value;
    }

    AfxNodeChain m_chain;
};

// Elements lie in one block of memory. References, and pointers from GetData, are lost when the
// array grows past its capacity, unlike a list's positions.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray
{
public:
    typedef TYPE BASE_TYPE;
    typedef ARG_TYPE BASE_ARG_TYPE;

    CArray() = default;
    CArray(const CArray&) = delete;
    CArray& operator=(const CArray&) = delete;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    // The last valid index, so -1 for an empty array.
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    BOOL IsEmpty() const { return m_data.empty(); }

    // New elements are value-initialised (zero for numbers and pointers). The growth step
    // is accepted for MFC's calling form; the vector grows geometrically on its own.
    void SetSize(INT_PTR nNewSize, INT_PTR /*nGrowBy*/ = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        // A smaller size destroys the elements past it.
        m_data.resize(static_cast<size_t>(nNewSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    void RemoveAll() { std::vector<TYPE>().swap(m_data); }

    // Reading or writing past the end throws; SetAtGrow is the form that makes room.
    TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
    TYPE& operator[](INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
    const TYPE& operator[](INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }

    // Returns null for an empty array in every case, which std::vector's data() does not promise.
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        // Copied first: the argument may be an element that the growth moves.
        TYPE value(newElement);
        // Setting index 5 in an array of 3 resizes it to 6; elements 3 and 4 are
        // value-initialised.
        if (nIndex >= GetSize())
            m_data.resize(static_cast<size_t>(nIndex) + 1);
        m_data[static_cast<size_t>(nIndex)] = std::move(value);
    }

    INT_PTR Add(ARG_TYPE newElement)
    {
        // push_back copes with an argument that is an element of this very array, so no copy is
        // taken first. The result is the new element's index.
        m_data.push_back(newElement);
        return GetSize() - 1;
    }

    INT_PTR Append(const CArray& src)
    {
        // A vector may not insert a range of its own elements, so appending an array to itself is
        // refused.
        if (&src == this)
            AfxThrowInvalidArgException();
        const INT_PTR nOldSize = GetSize();
        m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        // The old size is the index of the first appended element.
        return nOldSize;
    }

    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }

    // An index past the end first grows the array with value-initialised elements.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0)
            AfxThrowInvalidArgException();
        // Copied before anything moves, since the argument may refer into this array. Inserting
        // two elements at index 5 into an array of 3 first grows it to 5, then fills 5 and 6, for
        // a size of 7.
        TYPE value(newElement);
        GrowTo(nIndex);
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), value);
    }

    void InsertAt(INT_PTR nStartIndex, CArray* pNewArray)
    {
        if (!pNewArray || nStartIndex < 0)
            AfxThrowInvalidArgException();
        // Leaves before growing, so an empty source changes nothing even when the index lies past
        // the end.
        if (pNewArray->IsEmpty())
            return;
        // The copy allows pNewArray to be this array, whose elements the growth and the insertion
        // would move.
        const std::vector<TYPE> items(pNewArray->m_data);
        GrowTo(nStartIndex);
        m_data.insert(m_data.begin() + nStartIndex, items.begin(), items.end());
    }

    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        // The last test subtracts, so a huge nCount cannot overflow a sum. With 5 elements, index
        // 3 and count 3 throw because 3 is more than 2; index 5 with count 0 is accepted and
        // removes nothing.
        if (nIndex < 0 || nCount < 0 || nIndex > GetSize() || nCount > GetSize() - nIndex)
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

private:
    size_t Checked(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= GetSize())
            AfxThrowInvalidArgException();
        return static_cast<size_t>(nIndex);
    }

    void GrowTo(INT_PTR nSize)
    {
        // Grows only; a size below the present one leaves the array as it is.
        if (nSize > GetSize())
            m_data.resize(static_cast<size_t>(nSize));
    }

    std::vector<TYPE> m_data;
};

// Each entry stands in the chain, which gives the order and owns it, and in the index, which finds
// it. The two must change together, or a lookup could reach a freed entry.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap
{
public:
    typedef KEY BASE_KEY;
    typedef ARG_KEY BASE_ARG_KEY;
    typedef VALUE BASE_VALUE;
    typedef ARG_VALUE BASE_ARG_VALUE;

    // The part of an entry that PLookup hands out: the value may be changed in place, while the
    // links stay hidden.
    class CPair
    {
    public:
        // Const because the index files the entry by the key's hash; a changed key could no longer
        // be found.
        const KEY key;
        VALUE value;

    protected:
        // The value starts value-initialised, so a number or pointer under a new key reads as zero
        // or null.
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

private:
    // Links, key and value share one allocation, and the entry's address serves as its POSITION.
    struct CAssoc : AfxChainNode, CPair
    {
        explicit CAssoc(ARG_KEY keyval) : CPair(keyval) {}
    };

    // The index holds the entries themselves and finds them by key, so a key is stored once.
    struct KeyHash
    {
        using is_transparent = void;
        // An entry and a bare key must hash alike. Together with is_transparent this lets the
        // index be searched with a key, without building an entry for it.
        size_t operator()(const CAssoc* pAssoc) const { return std::hash<KEY>()(pAssoc->key); }
        size_t operator()(const KEY& key) const { return std::hash<KEY>()(key); }
    };
    struct KeyEqual
    {
        using is_transparent = void;
        // Compares the keys, not the addresses, so two entries with equal keys count as
        // duplicates.
        bool operator()(const CAssoc* a, const CAssoc* b) const { return a->key == b->key; }
        bool operator()(const KEY& key, const CAssoc* p) const { return key == p->key; }
        bool operator()(const CAssoc* p, const KEY& key) const { return p->key == key; }
    };

public:
    // Entries are allocated one by one; the block size is accepted for MFC's calling form.
    explicit CMap(INT_PTR /*nBlockSize*/ = 10) {}
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return m_chain.Count(); }
    INT_PTR GetSize() const { return m_chain.Count(); }
    BOOL IsEmpty() const { return m_chain.Count() == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        const CAssoc* pAssoc = Find(key);
        // On a miss rValue keeps what the caller had in it.
        if (!pAssoc)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }
    // Null when the key is missing, and nothing is added. The pointer holds until the entry is
    // removed, because growing the index does not move entries.
    CPair* PLookup(ARG_KEY key) { return Find(key); }
    const CPair* PLookup(ARG_KEY key) const { return Find(key); }

    // A new key goes to the end of the iteration order; an existing one keeps its place.
    VALUE& operator[](ARG_KEY key)
    {
        // Reading a missing key through this operator adds it; Lookup and PLookup do not.
        if (CAssoc* pAssoc = Find(key))
            return pAssoc->value;
        CAssoc* pAssoc = new CAssoc(key);
        try {
            m_index.insert(pAssoc);
        } catch (...) {
            // The entry is not in the chain yet, so nothing else would free it if the index fails
            // to grow.
            delete pAssoc;
            throw;
        }
        // Linked last: Link cannot throw, so once the index has taken the entry both structures
        // are sure to hold it.
        m_chain.Link(m_chain.Tail(), nullptr, pAssoc);
        return pAssoc->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return FALSE;
        CAssoc* pAssoc = *it;
        // The index goes first because it may read the key through the pointer while erasing. The
        // delete comes last, and key is not used after it, as the argument may refer to the
        // entry's own key.
        m_index.erase(it);
        m_chain.Unlink(pAssoc);
        delete pAssoc;
        return TRUE;
    }

    void RemoveAll()
    {
        // The index holds bare pointers to the entries, so it is emptied before the chain frees
        // them.
        m_index.clear();
        m_chain.template DeleteAll<CAssoc>();
    }

    // Null for an empty map, so a loop that runs while the position is not null needs no separate
    // test.
    POSITION GetStartPosition() const { return m_chain.Head(); }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        const CAssoc* pAssoc = AfxNodeChain::At<CAssoc>(rNextPosition);
        rKey = pAssoc->key;
        rValue = pAssoc->value;
        // Moved on after both copies are made. The caller may then remove the key just read
        // without losing its place.
        rNextPosition = pAssoc->pNext;
    }

    // The number of buckets, not of entries; it changes as the index grows.
    UINT GetHashTableSize() const { return static_cast<UINT>(m_index.bucket_count()); }
    // Sizes the index for about nHashSize entries.
    void InitHashTable(UINT nHashSize, BOOL /*bAllocNow*/ = TRUE) { m_index.reserve(nHashSize); }

private:
    CAssoc* Find(ARG_KEY key) const
    {
        auto it = m_index.find(key);
        // A const map still yields a changeable entry here; the const overload of PLookup puts the
        // const back.
        return it == m_index.end() ? nullptr : *it;
    }

    AfxNodeChain m_chain;
    std::unordered_set<CAssoc*, KeyHash, KeyEqual> m_index;
};

// Removing an element frees the node alone. The object behind the pointer stays with whoever owns
// it, and this holds for all the pointer containers below.
class CPtrList : public CList<void*, void*>
{
public:
    using CList::CList;
};

class CObList : public CList<CObject*, CObject*>
{
public:
    using CList::CList;
};

class CStringList : public CList<CString, const CString&>
{
public:
    using CList::CList;
};

class CPtrArray : public CArray<void*, void*>
{};

class CObArray : public CArray<CObject*, CObject*>
{};

class CStringArray : public CArray<CString, const CString&>
{};

class CUIntArray : public CArray<UINT, UINT>
{};

class CDWordArray : public CArray<DWORD, DWORD>
{};

class CByteArray : public CArray<BYTE, BYTE>
{};

class CWordArray : public CArray<WORD, WORD>
{};

class CMapStringToString : public CMap<CString, const CString&, CString, const CString&>
{
public:
    using CMap::CMap;
};

class CMapStringToPtr : public CMap<CString, const CString&, void*, void*>
{
public:
    using CMap::CMap;
};

class CMapStringToOb : public CMap<CString, const CString&, CObject*, CObject*>
{
public:
    using CMap::CMap;
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
public:
    using CMap::CMap;
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
public:
    using CMap::CMap;
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD>
{
public:
    using CMap::CMap;
};

// Typed views over the pointer containers. Elements are read by value: the base stores
// void* (or CObject*), and a typed reference into that storage would not be a real object
// of TYPE. Write an element with SetAt.
template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS
{
    // The type the base really stores, void* or CObject*, from which Cast converts.
    typedef typename BASE_CLASS::BASE_TYPE BASE_TYPE;

public:
    using BASE_CLASS::BASE_CLASS;

    // These methods hide the base's and are not virtual: code that holds a reference to the base
    // class gets the untyped forms.
    TYPE GetHead() const { return Cast(BASE_CLASS::GetHead()); }
    TYPE GetTail() const { return Cast(BASE_CLASS::GetTail()); }
    TYPE RemoveHead() { return Cast(BASE_CLASS::RemoveHead()); }
    TYPE RemoveTail() { return Cast(BASE_CLASS::RemoveTail()); }
    TYPE GetNext(POSITION& rPosition) const { return Cast(BASE_CLASS::GetNext(rPosition)); }
    TYPE GetPrev(POSITION& rPosition) const { return Cast(BASE_CLASS::GetPrev(rPosition)); }
    TYPE GetAt(POSITION position) const { return Cast(BASE_CLASS::GetAt(position)); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }

    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    // Takes a list of the same typed class, so a list with another element type is not accepted.
    // The base's AddHead overloads are hidden by the typed one above, so this form has to be
    // declared again.
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
    POSITION Find(TYPE searchValue, POSITION startAfter = nullptr) const
    {
        return BASE_CLASS::Find(searchValue, startAfter);
    }

private:
    // Not checked at run time: the pointer must really be of TYPE. With a void* base it must also
    // have gone in as that same type, since the conversion adjusts no address.
    static TYPE Cast(BASE_TYPE p) { return static_cast<TYPE>(p); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS
{
    typedef typename BASE_CLASS::BASE_TYPE BASE_TYPE;

public:
    TYPE GetAt(INT_PTR nIndex) const { return Cast(BASE_CLASS::GetAt(nIndex)); }
    // Returns a copy of the pointer, so an element cannot be assigned through the brackets. The
    // index check is the base's.
    TYPE operator[](INT_PTR nIndex) const { return Cast(BASE_CLASS::GetAt(nIndex)); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1)
    {
        BASE_CLASS::InsertAt(nIndex, newElement, nCount);
    }
    void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }

private:
    static TYPE Cast(BASE_TYPE p) { return static_cast<TYPE>(p); }
};

// Lookup, SetAt, RemoveKey and GetNextAssoc are typed. The brackets and PLookup remain the base's
// and deal in its stored types.
template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS
{
    typedef typename BASE_CLASS::BASE_KEY BASE_KEY;
    typedef typename BASE_CLASS::BASE_VALUE BASE_VALUE;

public:
    using BASE_CLASS::BASE_CLASS;

    BOOL Lookup(KEY key, VALUE& rValue) const
    {
        // The base needs a variable of its stored type to write to; a VALUE variable cannot be
        // bound to that reference. The caller's rValue is written on success alone.
        BASE_VALUE value{};
        if (!BASE_CLASS::Lookup(key, value))
            return FALSE;
        rValue = static_cast<VALUE>(value);
        return TRUE;
    }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        // Both parts pass through variables of the stored types for the same reason as in Lookup.
        // The base moves the position on and throws if it is null.
        BASE_KEY key{};
        BASE_VALUE value{};
        BASE_CLASS::GetNextAssoc(rPosition, key, value);
        rKey = static_cast<KEY>(key);
        rValue = static_cast<VALUE>(value);
    }
};

// The named containers are compiled once, in the platform library.
extern template class CList<void*, void*>;
extern template class CList<CObject*, CObject*>;
extern template class CList<CString, const CString&>;
extern template class CArray<void*, void*>;
extern template class CArray<CObject*, CObject*>;
extern template class CArray<CString, const CString&>;
extern template class CArray<UINT, UINT>;
extern template class CArray<BYTE, BYTE>;
extern template class CArray<WORD, WORD>;
extern template class CMap<CString, const CString&, CString, const CString&>;
extern template class CMap<CString, const CString&, void*, void*>;
extern template class CMap<CString, const CString&, CObject*, CObject*>;
extern template class CMap<void*, void*, void*, void*>;
extern template class CMap<WORD, WORD, void*, void*>;
extern template class CMap<void*, void*, WORD, WORD>;
