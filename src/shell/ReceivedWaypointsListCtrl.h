#pragma once
// The list of the received-waypoint types dialog: one row per symbol of the GPS family, and a
// click on a row opens an in-place edit of the row's type, which the symbol registry keeps.

#include "afx/AfxCtrlList.h"
#include "afx/afxwin.h"

class CInPlaceEdit;
class CInPlaceList;
class CSymbolRegistry;

class CReceivedWaypointsListCtrl : public CListCtrl
{
public:
    explicit CReceivedWaypointsListCtrl(CSymbolRegistry* pRegistry);

    // The row under the point and, in report view, its column; -1 when no row is hit.
    int HitTestCell(CPoint point, int* pnColumn) const;
    // Null when the row cannot be shown, the column does not exist or is too narrow.
    CInPlaceEdit* EditCell(int nItem, int nColumn);
    CInPlaceList* EditCellList(int nItem, int nColumn, CStringList* pChoices, int nSel);

protected:
    afx_msg BOOL OnClick(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // The cell's rectangle for an editor (scrolled into view first); false when none opens.
    bool PlaceEditor(int nItem, int nColumn, int nMinWidth, CRect& rect, DWORD& dwAlign);

    CSymbolRegistry* m_pRegistry;
};
