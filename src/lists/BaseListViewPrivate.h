#pragma once
// What the list pane's kinds share: the walk over the selected rows, the selection of given
// objects, printed records and the cell helpers.

#include "afx/AfxDC.h"
#include "afx/AfxPrint.h"
#include "columns/Column.h"
#include "foundation/Errors.h"
#include "lists/BaseListView.h"

#include <algorithm>
#include <vector>

// The background of the sort column's cells.
constexpr COLORREF kSortColumnBack = 0xF2F2F2;

// A printed cell: its column's width less a gap of a quarter line, so that a text cut at the
// cell's edge never runs into the next column's.
inline CRect PrintedCell(int x, int y, int nWidth, int nText)
{
    return CRect(x, y, x + std::max(nWidth - nText / 4, 1), y + nText);
}

// A printed cell's text; one too long for its cell ends in an ellipsis, not in half a letter.
inline void PrintCellText(CDC* pDC, CRect cell, const CString& strText)
{
    pDC->DrawText(strText, &cell, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP | DT_END_ELLIPSIS);
}

// The cell an in-place edit ended in and the text typed there.
template <class TObject>
struct EndedCellEdit
{
    CTerraDoc* pDoc = nullptr;
    CColumn* pSet = nullptr;
    int nRow = -1;
    int nColumn = CBaseListView::kNoColumn;
    TObject* pObject = nullptr;
    CString strEdited;
};

// Whether an ended in-place edit is to be taken: not cancelled, on a row of the list (else the
// notification is answered 0), in a column with an object there.
template <class TObject>
bool TakeEndedCellEdit(CBaseListView& view, NMLVDISPINFO* pNotify, LRESULT* pResult, int (CTerraDoc::*pfnCount)() const,
                       TObject* (CTerraDoc::*pfnRowAt)(int), EndedCellEdit<TObject>& edit)
{
    if (view.GetList().GetEndEditKey() == VK_ESCAPE || !pNotify->item.pszText)
        return false;
    edit.pDoc = view.GetTerraDoc();
    edit.pSet = view.GetColumnSet();
    edit.nRow = pNotify->item.iItem;
    if (!edit.pDoc || !edit.pSet || edit.nRow < 0 || edit.nRow >= (edit.pDoc->*pfnCount)()) {
        *pResult = 0;
        return false;
    }
    edit.nColumn = edit.pSet->GetVisibleColumnId(pNotify->item.iSubItem);
    edit.pObject = (edit.pDoc->*pfnRowAt)(edit.nRow);
    if (edit.nColumn == CBaseListView::kNoColumn || !edit.pObject)
        return false;
    edit.strEdited = pNotify->item.pszText;
    return true;
}

// The cell a list asks for, with the active point its texts measure from.
struct ShownCell
{
    CTerraDoc* pDoc = nullptr;
    CColumn* pSet = nullptr;
    double dActiveLat = 0.0;
    double dActiveLon = 0.0;
    int nCount = 0;
    int nRow = -1;
};

// Whether the cell asked for is on a row of the list of a document with its columns.
inline bool FindShownCell(CBaseListView& view, const CQuickListCellInfo* pInfo, int (CTerraDoc::*pfnCount)() const,
                          ShownCell& cell)
{
    cell.pDoc = view.GetTerraDoc();
    cell.pSet = view.GetColumnSet();
    if (!cell.pDoc || !cell.pSet)
        return false;
    cell.pDoc->GetActivePoint(cell.dActiveLat, cell.dActiveLon);
    cell.nCount = (cell.pDoc->*pfnCount)();
    cell.nRow = pInfo->m_nItem;
    return cell.nRow >= 0 && cell.nRow < cell.nCount;
}

// A cell's own text, else (in italics) the default the object shows.
template <class TObject, class... WithUnits>
void ShowRawOrDefaultText(CQuickListCellInfo* pInfo, TObject* pObject, CTerraDoc* pDoc, int nColumn, double dLat,
                          double dLon, CString& strText, WithUnits... bWithUnits)
{
    pObject->GetRawStr(pDoc, nColumn, strText, dLat, dLon, bWithUnits...);
    if (strText.IsEmpty()) {
        pInfo->m_bItalic = true;
        pObject->GetStr(pDoc, nColumn, strText, dLat, dLon, true);
    }
}

template <class List, class Getter>
int CBaseListView::CollectSelected(List& list, Getter get)
{
    const int nSelected = static_cast<int>(m_wndList.GetSelectedCount());
    int nRow = -1;
    for (int i = 0; i < nSelected; ++i) {
        nRow = m_wndList.GetNextItem(nRow, LVNI_SELECTED);
        if (nRow < 0)
            break;
        if (auto* pObject = get(nRow))
            list.AddTail(pObject);
    }
    return nSelected;
}

template <class List, class Getter>
void CBaseListView::SelectObjects(List* pList, Getter get)
{
    if (!pList)
        return;
    const int nRows = m_wndList.GetItemCount();
    for (POSITION pos = pList->GetHeadPosition(); pos;)
        pList->GetNext(pos)->SetMarked(true);
    std::vector<int> rows;
    for (int nRow = 0; nRow < nRows; ++nRow) {
        auto* pObject = get(nRow);
        if (pObject && pObject->IsMarked())
            rows.push_back(nRow);
    }
    for (POSITION pos = pList->GetHeadPosition(); pos;)
        pList->GetNext(pos)->SetMarked(false);
    // A list as long as the rows may still name objects that are not shown: only when every
    // row is one of them is it the whole list.
    if (nRows > 0 && static_cast<int>(rows.size()) == nRows) {
        DoSelectAll();
        return;
    }
    DoClearAll();
    m_bSuppressSelectionStatus = true;
    for (int nRow : rows)
        m_wndList.SetItemState(nRow, LVIS_SELECTED, LVIS_SELECTED);
    if (!rows.empty()) {
        m_wndList.SetItemState(rows.front(), LVIS_FOCUSED, LVIS_FOCUSED);
        m_wndList.EnsureVisible(rows.front(), FALSE);
    }
    m_bSuppressSelectionStatus = false;
    UpdateSelectionStatus();
}

// One page of records: each record's visible columns in the header's order, each clipped to
// its printed width, a column that would pass the right edge starting a new line.
template <class TextOf>
void CBaseListView::PrintRecords(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight, int nCount, const char* pszFile,
                                 TextOf textOf)
{
    try {
        pDC->SetMapMode(MM_TEXT);
        TEXTMETRIC tm{};
        pDC->GetTextMetrics(&tm);
        const int nText = static_cast<int>(tm.tmHeight);
        const CRect& rect = pInfo->m_rectDraw;
        const int nHeight = rect.Height() - nText / 2;
        if (nRecordHeight <= 0)
            nRecordHeight = 1;
        const int nPerPage = std::max(nHeight / nRecordHeight, 1);
        int y = rect.top + (nHeight % nRecordHeight) / 2;
        CColumn* pSet = GetColumnSet();
        CHeaderCtrl* pHeader = m_wndList.GetHeaderCtrl();
        const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
        std::vector<int> order(static_cast<size_t>(nColumns));
        if (nColumns > 0)
            pHeader->GetOrderArray(order.data(), nColumns);
        const int nFirst = static_cast<int>(pInfo->m_nCurPage - 1) * nPerPage;
        pDC->SetTextAlign(TA_LEFT | TA_TOP);
        for (int nRecord = nFirst; nRecord < nFirst + nPerPage; ++nRecord) {
            if (nRecord >= nCount) {
                pInfo->m_bContinuePrinting = FALSE;
                break;
            }
            int x = rect.left;
            for (int nIndex : order) {
                const int nColumn = pSet ? pSet->GetVisibleColumnId(nIndex) : kNoColumn;
                if (nColumn == kNoColumn) {
                    ReportAssertion(nIndex, nColumn, pszFile, __LINE__);
                    continue;
                }
                const CString strText = textOf(nRecord, nColumn);
                const int nWidth = pSet->GetColumnWidth(nColumn) * m_nPrintScale;
                if (x + nWidth > rect.right) {
                    x = nText;
                    y += nText;
                }
                PrintCellText(pDC, PrintedCell(x, y, nWidth, nText), strText);
                x += nWidth;
            }
            y += nText + nText / 4;
        }
    } catch (CException* e) {
        ReportExceptionA(0, pszFile, __LINE__, "PrintPage", e);
        e->Delete();
    }
}
