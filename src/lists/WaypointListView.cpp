// The waypoint list: cells with the active point and the symbols, in-place edits, double
// clicks, the context menu and the active point.
#include "lists/BaseListViewPrivate.h"

#include "objects/Waypoint.h"
#include "styles/WaypointStyle.h"

namespace {

// Shows, edits, prints and opens the waypoint rows, and sets the document's active point from
// them. Rows are looked up in the document's filtered array, while edits, the context menu and the
// map view take the whole selection. The active point's coordinates are handed to the waypoint
// when its cells are displayed, searched or printed, and they also decide which row carries the
// active mark. Display, updates and double clicks catch MFC exceptions, report them and delete
// them.
constexpr LPCSTR kSourceFile = "src/lists/WaypointListView";

} // namespace

int CBaseListView::GetDispInfoWaypoint(WPARAM, CQuickListCellInfo* pInfo)
{
    ShownCell cell;
    if (!FindShownCell(*this, pInfo, &CTerraDoc::WaypointGetFilteredCount, cell))
        return 0;
    auto [pDoc, pSet, dActiveLat, dActiveLon, nCount, nRow] = cell;
    // Column and step are kept outside the try block, so the error report can say how far the cell
    // got.
    int nColumn = kNoColumn;
    int nStep = 1;
    try {
        CWaypoint* pWaypoint = pDoc->WaypointGetInFilteredArray(nRow);
        if (!pWaypoint)
            return -1;
        nStep = 2;
        nColumn = pSet->GetVisibleColumnId(pInfo->m_nSubItem);
        if (nColumn == kNoColumn)
            return -1;
        nStep = 3;
        if (nColumn == pDoc->GetWaypointSortColumn())
            pInfo->m_clrBack = kSortColumnBack;
        nStep = 4;
        CString strText;
        ShowRawOrDefaultText(pInfo, pWaypoint, pDoc, nColumn, dActiveLat, dActiveLon, strText, true);
        nStep = 5;
        // A text in column 1 for which the document has no style is shown in italics.
        if (nColumn == 1 && !strText.IsEmpty() && !pDoc->GetWaypointStyle(strText, FALSE))
            pInfo->m_bItalic = true;
        nStep = 6;
        SetCellText(pInfo, strText);
        if (!m_strPreviousFindText.IsEmpty() &&
            pWaypoint->QuickFindMatch(pDoc, nColumn, m_strPreviousFindText, dActiveLat, dActiveLon))
            pInfo->m_bBold = true;
        nStep = 7;
        pInfo->m_bEditable = CWaypoint::IsColumnEditable(nColumn);
        pInfo->m_nImage = -1;
        // Column 31 shows the waypoint's symbol; other columns keep -1.
        if (nColumn == 31)
            pInfo->m_nImage = pWaypoint->GetSymbolImageIndex(pDoc);
        // This test comes last, so in the leftmost cell the active mark, image 0, replaces even
        // the symbol of column 31. The comparison is exact: a waypoint that differs in the last
        // digit is not marked, and two waypoints on the same spot both are.
        if (pInfo->m_nSubItem == 0 && pWaypoint->GetLatitude() == dActiveLat && pWaypoint->GetLongitude() == dActiveLon)
            pInfo->m_nImage = 0;
        return 0;
    } catch (CException* e) {
        CString strText;
        strText.Format(
            _T("An error occurred while displaying the waypoint list.\r\nDetails:\r\nCol: %d, Item %d of %d, ")
            _T("sub %d, Line %d"),
            nColumn, nRow, nCount, pInfo->m_nSubItem, nStep);
        ReportException(static_cast<DWORD>(nColumn), kSourceFile, __LINE__, strText, e);
        e->Delete();
        return 0;
    }
}

void CBaseListView::OnUpdateWaypoint(CView* pSender, LPARAM lHint, CObject* pHint)
{
    try {
        OnUpdateList(pSender, lHint, pHint);
        // These hints redraw the list in addition to what OnUpdateList does.
        if (lHint == 7 || lHint == 11 || lHint == 21)
            InvalidateList();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(lHint), kSourceFile, __LINE__, "CWaypointListView::OnUpdate", e);
        e->Delete();
    }
}

void CBaseListView::OnEndLabelEditWaypoint(NMLVDISPINFO* pNotify, LRESULT* pResult)
{
    EndedCellEdit<CWaypoint> edit;
    if (!TakeEndedCellEdit(*this, pNotify, pResult, &CTerraDoc::WaypointGetFilteredCount,
                           &CTerraDoc::WaypointGetInFilteredArray, edit))
        return;
    auto& [pDoc, pSet, nRow, nColumn, pWaypoint, strEdited] = edit;
    CString strRaw;
    pWaypoint->GetRawStr(pDoc, nColumn, strRaw, 0.0, 0.0, true);
    // Stays FALSE when the waypoint has its own text. It becomes TRUE only when the cell showed a
    // default and the user confirmed it as it stood.
    BOOL bSameAsDefault = FALSE;
    if (strRaw.IsEmpty()) {
        CString strShown;
        pWaypoint->GetStr(pDoc, nColumn, strShown, 0.0, 0.0, true);
        bSameAsDefault = strShown == strEdited;
    }
    CWaypointList selected;
    GetSelectedWaypoints(selected);
    // An unchanged text makes no step to undo.
    const bool bUnchanged = !strRaw.IsEmpty() && strRaw == strEdited && selected.GetCount() == 1;
    KeepSelection keep(this);
    const BOOL bOk = bUnchanged || pDoc->WaypointQuickEditColumn(&selected, nColumn, strEdited, bSameAsDefault);
    // Tab opens the next editable cell only after a successful edit with one row selected; an
    // unchanged text counts as successful.
    if (bOk && m_wndList.GetSelectedCount() == 1 && m_wndList.GetEndEditKey() == VK_TAB)
        EditNextColumn(nRow, GetColumnPosition(nColumn), &CWaypoint::IsColumnEditable);
    *pResult = 0;
}

void CBaseListView::DoLeftDoubleClickWaypoint(NMITEMACTIVATE* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    if (pNotify->iItem < 0)
        return;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc || pNotify->iItem >= pDoc->WaypointGetFilteredCount())
            return;
        CWaypoint* pWaypoint = pDoc->WaypointGetInFilteredArray(pNotify->iItem);
        if (!pWaypoint)
            return;
        // Alt edits and returns at once, so neither the active point nor the map changes.
        if (IsAltHeld()) {
            DoEdit();
            return;
        }
        CWaypointList selected;
        GetSelectedWaypoints(selected);
        // Shift first makes the clicked waypoint the active point, and the map view of the whole
        // selection still follows.
        if (IsShiftHeld())
            pDoc->SetActivePoint(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), pWaypoint->GetElevation(),
                                 kSourceFile, __LINE__);
        pDoc->ViewOnMap(&selected, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "DoLeftDoubleClick", e);
        e->Delete();
    }
}

// The menu acts on all selected waypoints, not just on the one under the pointer.
void CBaseListView::ShowContextMenuWaypoint(CPoint ptScreen, int nColumn)
{
    CWaypointList selected;
    GetSelectedWaypoints(selected);
    CWaypoint::DoContextMenu(ptScreen, nColumn, selected, false, false, GetTerraDoc());
}

void CBaseListView::DoSetActivePointWaypoint()
{
    CTerraDoc* pDoc = GetTerraDoc();
    // With several waypoints selected, the first one becomes the active point; with none selected,
    // the active point stays.
    if (CWaypoint* pWaypoint = GetFirstSelectedWaypoint(); pDoc && pWaypoint)
        pDoc->SetActivePoint(pWaypoint->GetLatitude(), pWaypoint->GetLongitude(), pWaypoint->GetElevation(),
                             kSourceFile, __LINE__);
}

void CBaseListView::PrintPageWaypoint(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    double dActiveLat = 0.0;
    double dActiveLon = 0.0;
    // The active point is read once before printing, so all cells of the page are worked out from
    // the same coordinates.
    pDoc->GetActivePoint(dActiveLat, dActiveLon);
    PrintRecords(pDC, pInfo, nRecordHeight, pDoc->WaypointGetFilteredCount(), kSourceFile,
                 [&](int nRecord, int nColumn) {
                     CString strText;
                     // A row without a waypoint prints as empty cells.
                     if (CWaypoint* pWaypoint = pDoc->WaypointGetInFilteredArray(nRecord))
                         pWaypoint->GetStr(pDoc, nColumn, strText, dActiveLat, dActiveLon, true);
                     return strText;
                 });
}
