// The id combo box: items filled by id, selection by id, a list as wide as its longest item.
#include "controls/IDCombo.h"

#include <algorithm>

// Ties each list entry to a number held in its item data, so callers work with ids and not with
// positions. AddItems and AddItem load the texts from string resources and attach the ids;
// SelectById and GetSelectedId translate between id and selection. Opening the list measures the
// entries and widens it to fit.
BEGIN_MESSAGE_MAP(CIDCombo, CComboBox)
    ON_CONTROL_REFLECT(CBN_DROPDOWN, OnDropdown)
END_MESSAGE_MAP()

int CIDCombo::AddString(const CString& strText)
{
    return CComboBox::AddString(strText);
}

int CIDCombo::AddItem(const IDComboItem& item)
{
    CString strText;
    if (!strText.LoadString(static_cast<UINT>(item.nStringId)))
        return -1;
    const int nIndex = CComboBox::AddString(strText);
    if (nIndex < 0)
        return -1;
    // Going through INT_PTR extends the sign, so a negative id comes back unchanged when read.
    SetItemData(nIndex, static_cast<DWORD_PTR>(static_cast<INT_PTR>(item.nId)));
    return nIndex;
}

int CIDCombo::AddItems(const IDComboItem* pItems, int nFindStringId)
{
    CString strFind;
    bool bFound = false;
    // A string id of 0 ends the array, and a null array adds nothing.
    for (const IDComboItem* pItem = pItems; pItem && pItem->nStringId != 0; ++pItem) {
        const int nIndex = AddItem(*pItem);
        if (nIndex < 0)
            return -1;
        if (nFindStringId != 0 && pItem->nStringId == nFindStringId) {
            // The text is kept, not the index, because in a sorted box later items can move it:
            // "Beta" at 0 goes to 1 once "Alpha" is added.
            GetLBText(nIndex, strFind);
            bFound = true;
        }
    }
    return bFound ? FindStringExact(-1, strFind) : -1;
}

int CIDCombo::SelectById(int nId)
{
    const int nCount = GetCount();
    for (int i = 0; i < nCount; ++i)
        if (static_cast<int>(static_cast<INT_PTR>(GetItemData(i))) == nId) {
            SetCurSel(i);
            return i;
        }
    SetCurSel(-1);
    return -1;
}

int CIDCombo::GetSelectedId() const
{
    const int nSel = GetCurSel();
    // No selection reads the same as an item whose id is 0.
    return nSel < 0 ? 0 : static_cast<int>(static_cast<INT_PTR>(GetItemData(nSel)));
}

void CIDCombo::OnDropdown()
{
    CClientDC dc(this);
    const int nSaved = dc.SaveDC();
    dc.SelectObject(GetFont());
    const int nScroll = ::GetSystemMetrics(SM_CXVSCROLL);
    int nWidest = 0;
    const int nCount = GetCount();
    for (int i = 0; i < nCount; ++i) {
        CString strText;
        GetLBText(i, strText);
        nWidest = std::max(nWidest, static_cast<int>(dc.GetTextExtent(strText).cx) + nScroll);
    }
    // One digit's width is added as spare room: a text of 120, a scroll bar of 17 and a digit of 7
    // give 144.
    nWidest += dc.GetTextExtent(CString(_T("0"))).cx;
    dc.RestoreDC(nSaved);
    SetDroppedWidth(static_cast<UINT>(nWidest));
}
