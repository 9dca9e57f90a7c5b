// The received-waypoint types list: rows hit, cells edited in place, new types stored.
#include "shell/ReceivedWaypointsListCtrl.h"

#include "controls/InPlaceEdit.h"
#include "styles/SymbolRegistry.h"

#include <algorithm>

// Turns a click into an edit of the row's type and stores the result. OnClick finds the row with
// HitTestCell and calls EditCell, which gets its rectangle from PlaceEditor and lays an edit
// control over the cell. The new text comes back as an LVN_ENDLABELEDITW notification, and
// OnEndLabelEdit writes it to the row and to the registry. Rows must stay in the registry's order
// of supported symbols, since the row number is the only link to the symbol.
BEGIN_MESSAGE_MAP(CReceivedWaypointsListCtrl, CListCtrl)
    ON_NOTIFY_REFLECT_EX(NM_CLICK, OnClick)
    ON_WM_VSCROLL()
    ON_WM_HSCROLL()
    ON_NOTIFY_REFLECT_EX(LVN_ENDLABELEDITW, OnEndLabelEdit)
END_MESSAGE_MAP()

CReceivedWaypointsListCtrl::CReceivedWaypointsListCtrl(CSymbolRegistry* pRegistry) : m_pRegistry(pRegistry) {}

int CReceivedWaypointsListCtrl::HitTestCell(CPoint point, int* pnColumn) const
{
    if (pnColumn)
        *pnColumn = 0;
    if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
        return HitTest(point, nullptr);
    const int nTop = GetTopIndex();
    // GetCountPerPage counts whole rows, so the loop also tries the one after them, which may be
    // partly visible. With top row 10, 8 rows a page and 40 in all it tests 10 to 18.
    const int nBottom = std::min(nTop + GetCountPerPage(), GetItemCount());
    const int nColumns = GetHeaderCtrl() ? GetHeaderCtrl()->GetItemCount() : 0;
    for (int nItem = nTop; nItem <= nBottom && nItem < GetItemCount(); ++nItem) {
        CRect rect;
        GetItemRect(nItem, &rect, LVIR_BOUNDS);
        if (!rect.PtInRect(point))
            continue;
        // rect.left moves on by each column's width. With widths 100 and 200 from 0, x = 150
        // misses the first column and falls in the second; x = 100, on the border, belongs to the
        // first. Right of the last column no row is hit.
        for (int nColumn = 0; nColumn < nColumns; ++nColumn) {
            const int nWidth = GetColumnWidth(nColumn);
            if (point.x >= rect.left && point.x <= rect.left + nWidth) {
                if (pnColumn)
                    *pnColumn = nColumn;
                return nItem;
            }
            rect.left += nWidth;
        }
    }
    return -1;
}

bool CReceivedWaypointsListCtrl::PlaceEditor(int nItem, int nColumn, int nMinWidth, CRect& rect, DWORD& dwAlign)
{
    if (!EnsureVisible(nItem, TRUE))
        return false;
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    if (!pHeader || nColumn < 0 || nColumn >= pHeader->GetItemCount() || GetColumnWidth(nColumn) < nMinWidth)
        return false;
    int nOffset = 0;
    for (int i = 0; i < nColumn; ++i)
        nOffset += GetColumnWidth(i);
    GetItemRect(nItem, &rect, LVIR_BOUNDS);
    CRect client;
    GetClientRect(&client);
    // The cell starts outside the client area, so the list scrolls by just that distance. With an
    // offset of 300, a row at 0 and a client width of 250 it scrolls 300, rect.left becomes -300,
    // and the editor starts at -300 + 300 + 4 = 4.
    if (nOffset + rect.left < 0 || nOffset + rect.left > client.right) {
        const CSize size(nOffset + rect.left, 0);
        Scroll(size);
        rect.left -= size.cx;
    }
    HDITEM item{};
    item.mask = HDI_FORMAT;
    pHeader->GetItem(nColumn, &item);
    // The editor takes over the alignment of the column heading, so the text does not jump when
    // editing begins.
    switch (item.fmt & HDF_JUSTIFYMASK) {
    case HDF_RIGHT:
        dwAlign = ES_RIGHT;
        break;
    case HDF_CENTER:
        dwAlign = ES_CENTER;
        break;
    default:
        dwAlign = ES_LEFT;
        break;
    }
    rect.left += nOffset + 4;
    rect.right = rect.left + GetColumnWidth(nColumn) - 3;
    rect.right = std::min(rect.right, client.right);
    return true;
}

CInPlaceEdit* CReceivedWaypointsListCtrl::EditCell(int nItem, int nColumn)
{
    CRect rect;
    DWORD dwAlign = ES_LEFT;
    if (!PlaceEditor(nItem, nColumn, 5, rect, dwAlign))
        return nullptr;
    auto* pEdit = new CInPlaceEdit(nItem, nColumn, GetItemText(nItem, nColumn));
    // Deleted here only when its window could not be made; after that the list keeps no pointer to
    // it.
    if (!pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | dwAlign, rect, this, 0)) {
        delete pEdit;
        return nullptr;
    }
    return pEdit;
}

CInPlaceList* CReceivedWaypointsListCtrl::EditCellList(int nItem, int nColumn, CStringList* pChoices, int nSel)
{
    CRect rect;
    DWORD dwAlign = ES_LEFT;
    if (!PlaceEditor(nItem, nColumn, 10, rect, dwAlign))
        return nullptr;
    // The height given to a drop-down list includes its opened part: a row 20 high makes a
    // rectangle of 120.
    rect.bottom += 5 * rect.Height();
    auto* pList = new CInPlaceList(nItem, nColumn, pChoices, nSel);
    if (!pList->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, rect, this, 0)) {
        delete pList;
        return nullptr;
    }
    return pList;
}

// The list's own click (it selects the row first) opens the type of the row clicked, on
// whichever column.
BOOL CReceivedWaypointsListCtrl::OnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pActivate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    int nColumn = 0;
    const int nItem = HitTestCell(CPoint(pActivate->ptAction), &nColumn);
    if (nItem != -1)
        EditCell(nItem, 1);
    *pResult = 0;
    // FALSE lets the parent window receive the click as well.
    return FALSE;
}

void CReceivedWaypointsListCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // Takes the focus from an open cell editor, or whatever else has it, before the rows move.
    if (GetFocus() != this)
        SetFocus();
    CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CReceivedWaypointsListCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    if (GetFocus() != this)
        SetFocus();
    CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

BOOL CReceivedWaypointsListCtrl::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    const LVITEM& item = pInfo->item;
    // A null text means that the edit was cancelled, so row and registry keep the old type. An
    // empty text is stored like any other.
    if (item.pszText) {
        const CString strType(item.pszText);
        SetItemText(item.iItem, item.iSubItem, strType);
        if (m_pRegistry)
            m_pRegistry->SetTypeForSymbol(m_pRegistry->GetSupportedSymbolIndex(item.iItem), strType);
    }
    *pResult = 0;
    return TRUE;
}
