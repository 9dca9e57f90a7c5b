#pragma once
// The merge that appends many objects to one of the map's selection lists.
#include "afx/afxwin.h"

#include <vector>

template <class T, class F>
void ForEachIncoming(const CTypedPtrList<CPtrList, T*>& list, F f)
{
    for (POSITION pos = list.GetHeadPosition(); pos;)
        f(list.GetNext(pos));
}

template <class T, class F>
void ForEachIncoming(const std::vector<T*>& list, F f)
{
    for (T* pObject : list)
        f(pObject);
}

template <class T, class Incoming>
void MergeIntoSelection(CTypedPtrList<CPtrList, T*>& selected, const Incoming& incoming)
{
    // Incoming lists name each object once, so into an empty selection everything goes as it
    // comes, without marking a million objects and clearing them again.
    if (selected.IsEmpty()) {
        ForEachIncoming(incoming, [&selected](T* pObject) { selected.AddTail(pObject); });
        return;
    }
    auto markAll = [&selected](bool bMarked) {
        for (POSITION pos = selected.GetHeadPosition(); pos;)
            selected.GetNext(pos)->SetMarked(bMarked);
    };
    // The marks make the merge cost the sum of the two lengths, not their product.
    markAll(true);
    try {
        ForEachIncoming(incoming, [&selected](T* pObject) {
            if (!pObject->IsMarked()) {
                selected.AddTail(pObject);
                pObject->SetMarked(true);
            }
        });
    } catch (...) {
        markAll(false);
        throw;
    }
    markAll(false);
}
