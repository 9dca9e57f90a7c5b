#pragma once
// A drop-down combo box whose items carry an id in their item data, so that a dialog selects
// and reads the choice by id; its list widens itself to the longest item.

#include "afx/afxwin.h"

// One item filled from the string table; a table of them ends with a string id of 0.
struct IDComboItem
{
    int nStringId;
    int nId;
};

class CIDCombo : public CComboBox
{
public:
    CIDCombo() = default;

    int AddString(const CString& strText);
    // -1 when the text is not in the string table or the box refuses the item.
    int AddItem(const IDComboItem& item);
    // Adds the records up to the ending one (-1 at once when one fails, keeping those added
    // before); the index of the item whose text is that of nFindStringId, or -1.
    int AddItems(const IDComboItem* pItems, int nFindStringId);
    // The index now selected, or -1 (and no selection) when no item carries the id.
    int SelectById(int nId);
    // 0 when nothing is selected.
    int GetSelectedId() const;

protected:
    afx_msg void OnDropdown();
    DECLARE_MESSAGE_MAP()
};
