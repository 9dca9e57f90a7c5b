// The route and track lists: both list line objects and differ only in the document's
// operations they call, the totals of a selection and what a double click shows.
#include "lists/BaseListViewPrivate.h"

#include "objects/Route.h"
#include "objects/Track.h"

#include <ctime>

namespace {

// Fills, edits, totals, prints and opens the rows of the route list and the track list. The
// methods come in pairs, one per list, that fetch objects from the document's filtered array by
// row number and leave the shared work to the templates FillLineCell, SumLines and ReadLineEdit. A
// row number is checked against the current filtered count before a cell is shown or edited.
// Edits, totals and the map commands work on the selected objects, while displaying and printing
// go by row.
constexpr LPCSTR kRouteFile = "src/lists/RouteListView";
constexpr LPCSTR kTrackFile = "src/lists/TrackListView";

// Decides both whether a cell is shown as editable and which columns Tab moves through after an
// edit.
bool IsLineColumnEditable(int nColumn)
{
    return nColumn >= 0 && nColumn <= 3;
}

// The cell of a line object, shared by routes and tracks. The step reached goes into an error
// report of the cell.
template <class Line, class FindStyle>
int FillLineCell(CTerraDoc* pDoc, CColumn* pSet, Line* pLine, int nSortColumn, const CString& strFind,
                 CQuickListCellInfo* pInfo, FindStyle findStyle, int& nColumn, int& nStep)
{
    // Column and step are references to the caller's variables, so the values reached before an
    // exception are still there for the caller to report.
    nStep = 3;
    nColumn = pSet->GetVisibleColumnId(pInfo->m_nSubItem);
    if (nColumn == CBaseListView::kNoColumn)
        return -1;
    nStep = 4;
    if (nColumn == nSortColumn)
        pInfo->m_clrBack = kSortColumnBack;
    nStep = 5;
    CString strText;
    // The object's own text comes first. When it is empty, the cell shows the text of GetStr
    // instead, in italics, so that a default can be told from an entered value.
    pLine->GetRawStr(pDoc, nColumn, strText, true);
    if (strText.IsEmpty()) {
        nStep = 6;
        pInfo->m_bItalic = true;
        pLine->GetStr(pDoc, nColumn, strText, true);
    }
    nStep = 7;
    // Column 1 is also shown in italics when the document has no style for its text.
    if (nColumn == 1 && !strText.IsEmpty() && !findStyle(strText))
        pInfo->m_bItalic = true;
    nStep = 8;
    CBaseListView::SetCellText(pInfo, strText);
    nStep = 9;
    if (!strFind.IsEmpty() && pLine->QuickFindMatch(pDoc, nColumn, strFind))
        pInfo->m_bBold = true;
    nStep = 10;
    pInfo->m_bEditable = IsLineColumnEditable(nColumn);
    nStep = 11;
    pInfo->m_nImage = -1;
    nStep = 12;
    return 0;
}

// The sum of one column's values over the lines; 0 once the sum takes more than a second.
template <class List>
double SumLines(List& lines, int nColumn, bool bClosedOnly)
{
    const std::time_t start = std::time(nullptr);
    double dSum = 0.0;
    for (POSITION pos = lines.GetHeadPosition(); pos;) {
        auto* pLine = lines.GetNext(pos);
        // With bClosedOnly, open lines add nothing to the sum.
        if (bClosedOnly && !pLine->IsClosed())
            continue;
        const double dValue = pLine->GetDouble(nColumn);
        // Huge values are left out because a single one would swamp the total: 5, 1e25 and 7 add
        // up to 12. NaN fails the comparison too and is skipped.
        if (dValue <= 9.99e24)
            dSum += dValue;
        // The clock counts whole seconds, so the limit falls between one and two seconds: a sum
        // started at 100.9 stops at 102.0, one started at 100.0 also at 102.0. The partial sum is
        // dropped, so the caller cannot tell a timeout from a total of 0.
        if (std::time(nullptr) - start > 1)
            return 0.0;
    }
    return dSum;
}

} // namespace

// Returns 0 for a missing document, a row outside the filtered list or a reported exception, and
// -1 when the row has no route or the column is not visible.
int CBaseListView::GetDispInfoRoute(WPARAM, CQuickListCellInfo* pInfo)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CColumn* pSet = GetColumnSet();
    if (!pDoc || !pSet)
        return 0;
    const int nCount = pDoc->RouteGetFilteredCount();
    const int nRow = pInfo->m_nItem;
    if (nRow < 0 || nRow >= nCount)
        return 0;
    // Column and step live outside the try block so that the handler can put them into its report.
    int nColumn = kNoColumn;
    int nStep = 1;
    try {
        CRoute* pRoute = pDoc->GetRouteInFilteredArray(nRow);
        nStep = 2;
        if (!pRoute)
            return -1;
        return FillLineCell(
            pDoc, pSet, pRoute, pDoc->GetRouteSortColumn(), m_strPreviousFindText, pInfo,
            [pDoc](const CString& strType) { return pDoc->GetRouteStyle(strType, FALSE) != nullptr; }, nColumn, nStep);
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred while displaying the route list.\r\nDetails:\r\nCol: %d, Item %d of %d, ")
                       _T("sub %d, Line %d"),
                       nColumn, nRow, nCount, pInfo->m_nSubItem, nStep);
        ReportException(static_cast<DWORD>(nColumn), kRouteFile, __LINE__, strText, e);
        // The exception was caught by pointer and goes no further, so it has to be deleted here.
        e->Delete();
        return 0;
    }
}

// Follows the same path as the route cell, with the track's sort column and style lookup handed to
// FillLineCell.
int CBaseListView::GetDispInfoTrack(WPARAM, CQuickListCellInfo* pInfo)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CColumn* pSet = GetColumnSet();
    if (!pDoc || !pSet)
        return 0;
    const int nCount = pDoc->TrackGetFilteredCount();
    const int nRow = pInfo->m_nItem;
    if (nRow < 0 || nRow >= nCount)
        return 0;
    int nColumn = kNoColumn;
    try {
        CTrack* pTrack = pDoc->GetTrackInFilteredArray(nRow);
        if (!pTrack)
            return -1;
        // The track list's report names no step.
        int nStep = 0;
        return FillLineCell(
            pDoc, pSet, pTrack, pDoc->GetTrackSortColumn(), m_strPreviousFindText, pInfo,
            [pDoc](const CString& strType) { return pDoc->GetTrackStyle(strType, FALSE) != nullptr; }, nColumn, nStep);
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred while displaying the track list.\r\nDetails:\r\nCol: %d, Item %d of %d, ")
                       _T("sub %d, Line %d"),
                       nColumn, nRow, nCount, pInfo->m_nSubItem, 0);
        ReportException(static_cast<DWORD>(nColumn), kTrackFile, __LINE__, strText, e);
        e->Delete();
        return 0;
    }
}

void CBaseListView::OnUpdateRoute(CView* pSender, LPARAM lHint, CObject* pHint)
{
    try {
        OnUpdateList(pSender, lHint, pHint);
        // Hints 12 and 22 redraw the list on top of the common handling; the track list does the
        // same for 13 and 23.
        if (lHint == 12 || lHint == 22)
            InvalidateList();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(lHint), kRouteFile, __LINE__, "CBaseListView::OnUpdateRoute", e);
        e->Delete();
    }
}

void CBaseListView::OnUpdateTrack(CView* pSender, LPARAM lHint, CObject* pHint)
{
    try {
        OnUpdateList(pSender, lHint, pHint);
        if (lHint == 13 || lHint == 23)
            InvalidateList();
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(lHint), kTrackFile, __LINE__, "CTrackListView::OnUpdate", e);
        e->Delete();
    }
}

namespace {

// The in-place edit of a line object's cell: the text, whether it confirms the shown default,
// and whether it changes nothing at all.
template <class Line>
void ReadLineEdit(CTerraDoc* pDoc, Line* pLine, int nColumn, const CString& strEdited, bool& bSameAsDefault,
                  bool& bUnchanged)
{
    CString strRaw;
    pLine->GetRawStr(pDoc, nColumn, strRaw, true);
    bSameAsDefault = false;
    // Only a non-empty own text can count as unchanged. With an own text of "A", typing "A"
    // changes nothing. With no own text and "B" shown as the default, typing "B" sets
    // bSameAsDefault instead, and the edit still goes to the document.
    bUnchanged = !strRaw.IsEmpty() && strRaw == strEdited;
    if (strRaw.IsEmpty()) {
        CString strShown;
        pLine->GetStr(pDoc, nColumn, strShown, true);
        bSameAsDefault = strShown == strEdited;
    }
}

} // namespace

void CBaseListView::OnEndLabelEditRoute(NMLVDISPINFO* pNotify, LRESULT* pResult)
{
    // A null text is how the list control reports a cancelled edit. Nothing is written then, and
    // the result stays as the caller set it.
    if (m_wndList.GetEndEditKey() == VK_ESCAPE || !pNotify->item.pszText)
        return;
    CTerraDoc* pDoc = GetTerraDoc();
    CColumn* pSet = GetColumnSet();
    const int nRow = pNotify->item.iItem;
    if (!pDoc || !pSet || nRow < 0 || nRow >= pDoc->RouteGetFilteredCount()) {
        *pResult = 0;
        return;
    }
    const int nColumn = pSet->GetVisibleColumnId(pNotify->item.iSubItem);
    CRoute* pRoute = pDoc->GetRouteInFilteredArray(nRow);
    if (nColumn == kNoColumn || !pRoute)
        return;
    const CString strEdited = pNotify->item.pszText;
    bool bSameAsDefault = false;
    bool bUnchanged = false;
    ReadLineEdit(pDoc, pRoute, nColumn, strEdited, bSameAsDefault, bUnchanged);
    CRouteList selected;
    GetSelectedRoutes(selected);
    // The typed text goes to every selected route, not just to the edited row. With three routes
    // selected, confirming the old text of one must still write it to the other two, so the
    // shortcut holds for a single selection only.
    bUnchanged = bUnchanged && selected.GetCount() == 1;
    // The guard lives until the method returns, so it spans both the document edit and the move to
    // the next cell.
    KeepSelection keep(this);
    // An unchanged text counts as success without calling the document, so Tab still moves on.
    const bool bOk = bUnchanged || pDoc->RouteQuickEditColumn(&selected, nColumn, strEdited, bSameAsDefault);
    // Tab continues only after a successful edit of a single row. The column id is turned back
    // into a position, because columns can be shown in another order than their ids.
    if (bOk && m_wndList.GetSelectedCount() == 1 && m_wndList.GetEndEditKey() == VK_TAB)
        EditNextColumn(nRow, GetColumnPosition(nColumn), &IsLineColumnEditable);
    *pResult = 0;
}

// Runs the same steps as the route edit, with the document's track operations.
void CBaseListView::OnEndLabelEditTrack(NMLVDISPINFO* pNotify, LRESULT* pResult)
{
    if (m_wndList.GetEndEditKey() == VK_ESCAPE || !pNotify->item.pszText)
        return;
    CTerraDoc* pDoc = GetTerraDoc();
    CColumn* pSet = GetColumnSet();
    const int nRow = pNotify->item.iItem;
    if (!pDoc || !pSet || nRow < 0 || nRow >= pDoc->TrackGetFilteredCount()) {
        *pResult = 0;
        return;
    }
    const int nColumn = pSet->GetVisibleColumnId(pNotify->item.iSubItem);
    CTrack* pTrack = pDoc->GetTrackInFilteredArray(nRow);
    if (nColumn == kNoColumn || !pTrack)
        return;
    const CString strEdited = pNotify->item.pszText;
    bool bSameAsDefault = false;
    bool bUnchanged = false;
    ReadLineEdit(pDoc, pTrack, nColumn, strEdited, bSameAsDefault, bUnchanged);
    CTrackList selected;
    GetSelectedTracks(selected);
    // As with routes, an unchanged text may be skipped only when no other track is selected to
    // receive it.
    bUnchanged = bUnchanged && selected.GetCount() == 1;
    KeepSelection keep(this);
    const bool bOk = bUnchanged || pDoc->TrackQuickEditColumn(&selected, nColumn, strEdited, bSameAsDefault);
    if (bOk && m_wndList.GetSelectedCount() == 1 && m_wndList.GetEndEditKey() == VK_TAB)
        EditNextColumn(nRow, GetColumnPosition(nColumn), &IsLineColumnEditable);
    *pResult = 0;
}

void CBaseListView::DoLeftDoubleClickRoute(NMITEMACTIVATE* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    // A double click on the empty part of the list arrives with item -1.
    if (pNotify->iItem < 0)
        return;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc)
            return;
        // The whole selection is opened, so the clicked row serves only for the check above.
        CRouteList selected;
        GetSelectedRoutes(selected);
        // Alt opens the editor instead of the map. Both calls tell the kinds of object apart by
        // argument position: routes go second, tracks third.
        if (IsAltHeld())
            pDoc->EditObjects(nullptr, &selected, nullptr, nullptr, nullptr, nullptr, nullptr, 4802);
        else
            pDoc->ViewOnMap(nullptr, &selected, nullptr, nullptr, nullptr, nullptr, nullptr, true);
    } catch (CException* e) {
        ReportExceptionA(0, kRouteFile, __LINE__, "DoLeftDoubleClick", e);
        e->Delete();
    }
}

void CBaseListView::DoLeftDoubleClickTrack(NMITEMACTIVATE* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    if (pNotify->iItem < 0)
        return;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        // Unlike the route version, this one fetches the clicked row itself, so the row must also
        // lie within the filtered count.
        if (!pDoc || pNotify->iItem >= pDoc->TrackGetFilteredCount())
            return;
        // The track list acts on the clicked track alone.
        CTrack* pTrack = pDoc->GetTrackInFilteredArray(pNotify->iItem);
        if (!pTrack)
            return;
        CTrackList clicked;
        clicked.AddTail(pTrack);
        if (IsAltHeld())
            pDoc->EditObjects(nullptr, nullptr, &clicked, nullptr, nullptr, nullptr, nullptr, 4922);
        else
            pDoc->ViewOnMap(nullptr, nullptr, &clicked, nullptr, nullptr, nullptr, nullptr, true);
    } catch (CException* e) {
        ReportExceptionA(0, kTrackFile, __LINE__, "DoLeftDoubleClick", e);
        e->Delete();
    }
}

// Without a document nothing happens; otherwise bActivate is handed on to ViewOnMap as it is.
void CBaseListView::ViewSelectedOnMapRoute(bool bActivate)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CRouteList selected;
    GetSelectedRoutes(selected);
    if (pDoc)
        pDoc->ViewOnMap(nullptr, &selected, nullptr, nullptr, nullptr, nullptr, nullptr, bActivate);
}

void CBaseListView::ViewSelectedOnMapTrack(bool bActivate)
{
    CTerraDoc* pDoc = GetTerraDoc();
    CTrackList selected;
    GetSelectedTracks(selected);
    if (pDoc)
        pDoc->ViewOnMap(nullptr, nullptr, &selected, nullptr, nullptr, nullptr, nullptr, bActivate);
}

double CBaseListView::GetSelectionDistanceRoute()
{
    CRouteList selected;
    GetSelectedRoutes(selected);
    // Column 4 gives the length, which open and closed routes both have.
    return SumLines(selected, 4, false);
}

double CBaseListView::GetSelectionAreaRoute()
{
    CRouteList selected;
    GetSelectedRoutes(selected);
    // Column 10 gives the area. Only closed routes count, since an open line encloses none.
    return SumLines(selected, 10, true);
}

double CBaseListView::GetSelectionDistanceTrack()
{
    CTrackList selected;
    GetSelectedTracks(selected);
    return SumLines(selected, 4, false);
}

double CBaseListView::GetSelectionAreaTrack()
{
    CTrackList selected;
    GetSelectedTracks(selected);
    // Open tracks are left out here for the same reason as open routes.
    return SumLines(selected, 10, true);
}

void CBaseListView::PrintPageRoute(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    // PrintRecords asks for the text of each cell through this callback. A row without a route
    // gives an empty text, and defaults are printed like entered values. The callback refers to
    // local variables, so it must not outlive this call.
    PrintRecords(pDC, pInfo, nRecordHeight, pDoc->RouteGetFilteredCount(), kRouteFile, [&](int nRecord, int nColumn) {
        CString strText;
        if (CRoute* pRoute = pDoc->GetRouteInFilteredArray(nRecord))
            pRoute->GetStr(pDoc, nColumn, strText, true);
        return strText;
    });
}

void CBaseListView::PrintPageTrack(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    PrintRecords(pDC, pInfo, nRecordHeight, pDoc->TrackGetFilteredCount(), kTrackFile, [&](int nRecord, int nColumn) {
        CString strText;
        // A row without a track prints as empty cells.
        if (CTrack* pTrack = pDoc->GetTrackInFilteredArray(nRecord))
            pTrack->GetStr(pDoc, nColumn, strText, true);
        return strText;
    });
}
