// The geocache list: cells coloured by the cache's state with type, bug and symbol pictures,
// Enter-driven edits, the page pane on a row change, and the cache commands.
#include "lists/BaseListViewPrivate.h"

#include "foundation/MathConstants.h"
#include "geocaches/Geocache.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "styles/SymbolRegistry.h"

namespace {

// Fills, edits, opens and prints the geocache rows of the shared list view. A row number is a
// position in the document's filtered array, so the handlers check it against the filtered count,
// fetch the cache by it and allow for getting none. Commands start from the selection instead and
// use either its first cache or the whole list. The drawing, row change and double click handlers
// report and delete MFC exceptions themselves, so none of these leaves them.
constexpr LPCSTR kSourceFile = "src/lists/GeocacheListView";
// A COLORREF is laid out as 0x00BBGGRR, so 0x0000FF is pure red, not blue, and 0x6868FF is a light
// red.
constexpr COLORREF kUnavailableBack = 0x0000FF;
constexpr COLORREF kFoundBack = 0x00FF00;
constexpr COLORREF kNotFoundBack = 0x6868FF;

int TypeImage(const CGeocache* pCache)
{
    // The type pictures start at index 4 of the image list, so type 3 gives picture 7. GetDispInfo
    // uses 0 and 2 for other marks.
    return 4 + pCache->GetCacheType();
}

} // namespace

// The row colour of a cache that is not in the sort column; the list's own when none applies.
COLORREF GeocacheRowColour(const CGeocache* pCache)
{
    // The first test that holds decides: an archived cache stays in the unavailable colour even
    // when column 108 has a value, and 108 goes before 109.
    if (!pCache->m_bAvailable || pCache->m_bArchived)
        return kUnavailableBack;
    if (!IsNoValue(pCache->GetDouble(108)))
        return kFoundBack;
    if (!IsNoValue(pCache->GetDouble(109)))
        return kNotFoundBack;
    return kQuickListColorNotSet;
}

int CBaseListView::GetDispInfo(WPARAM, CQuickListCellInfo* pInfo)
{
    ShownCell cell;
    if (!FindShownCell(*this, pInfo, &CTerraDoc::GeocacheGetFilteredCount, cell))
        return 0;
    auto [pDoc, pSet, dActiveLat, dActiveLon, nCount, nRow] = cell;
    // Declared outside the try block so that the handler can log it; it is still kNoColumn if the
    // failure came before the column was looked up.
    int nColumn = kNoColumn;
    try {
        CGeocache* pCache = pDoc->GeocacheGetInFilteredArray(nRow);
        if (!pCache)
            return -1;
        nColumn = pSet->GetVisibleColumnId(pInfo->m_nSubItem);
        if (nColumn == kNoColumn)
            return -1;
        // The sort column keeps its own background in every row, so the state of a cache shows
        // only in the other columns.
        if (nColumn == pDoc->GetGeocacheSortColumn()) {
            pInfo->m_clrBack = kSortColumnBack;
        } else {
            const COLORREF clrRow = GeocacheRowColour(pCache);
            if (clrRow != kQuickListColorNotSet)
                pInfo->m_clrBack = clrRow;
        }
        CString strText;
        ShowRawOrDefaultText(pInfo, pCache, pDoc, nColumn, dActiveLat, dActiveLon, strText, true);
        SetCellText(pInfo, strText);
        if (!m_strPreviousFindText.IsEmpty() &&
            pCache->QuickFindMatch(pDoc, nColumn, m_strPreviousFindText, dActiveLat, dActiveLon))
            pInfo->m_bBold = true;
        pInfo->m_bEditable = CGeocache::IsColumnEditable(nColumn);
        // The tests below run in order and a later one overwrites the picture of an earlier one;
        // -1 means no picture. In the first cell a cache lying exactly on the active point,
        // compared without tolerance, gets picture 0 instead of its type.
        pInfo->m_nImage = -1;
        if (pInfo->m_nSubItem == 0)
            pInfo->m_nImage =
                pCache->GetLatitude() == dActiveLat && pCache->GetLongitude() == dActiveLon ? 0 : TypeImage(pCache);
        if (nColumn == 100 && pCache->HasTravelBugs())
            pInfo->m_nImage = 2;
        if (nColumn == 111)
            pInfo->m_nImage = TypeImage(pCache);
        // Symbol pictures start at index 10, so registry index 5 gives picture 15. Without a
        // registry the picture chosen above stays.
        if (nColumn == 3 || nColumn == 31)
            if (CSymbolRegistry* pRegistry = GetSymbolRegistry())
                pInfo->m_nImage = 10 + pRegistry->GetImageIndex(pCache->GetSymbolIndex(pDoc, true));
        return 0;
    } catch (CException* e) {
        LogValueA("GetDispInfo - numRecords", static_cast<DWORD>(nCount));
        LogValueA("GetDispInfo - iItem", static_cast<DWORD>(nRow));
        LogValueA("GetDispInfo - iSubItem", static_cast<DWORD>(pInfo->m_nSubItem));
        LogValueA("GetDispInfo - col", static_cast<DWORD>(nColumn));
        ReportExceptionA(static_cast<DWORD>(nRow), kSourceFile, __LINE__, "GetDispInfo", e);
        e->Delete();
        return 0;
    }
}

void CBaseListView::OnUpdateGeocache(CView* pSender, LPARAM lHint, CObject* pHint)
{
    OnUpdateList(pSender, lHint, pHint);
    // These hints force a redraw in addition to whatever OnUpdateList has done with them.
    if (lHint == 7 || lHint == 16 || lHint == 26)
        InvalidateList();
}

// Writes the typed text to the selected caches, not just to the row that was edited, and after
// Enter opens the next editable cell of the row.
void CBaseListView::OnEndLabelEditGeocache(NMLVDISPINFO* pNotify, LRESULT* pResult)
{
    EndedCellEdit<CGeocache> edit;
    if (!TakeEndedCellEdit(*this, pNotify, pResult, &CTerraDoc::GeocacheGetFilteredCount,
                           &CTerraDoc::GeocacheGetInFilteredArray, edit))
        return;
    auto& [pDoc, pSet, nRow, nColumn, pCache, strEdited] = edit;
    CString strRaw;
    pCache->GetRawStr(pDoc, nColumn, strRaw, 0.0, 0.0, true);
    CGeocacheList selected;
    GetSelectedGeocaches(selected);
    // Retyping the same text counts as no change only for a single selected cache. With three
    // selected the text is still written, since the other two may hold something else.
    const bool bUnchanged = strRaw == strEdited && selected.GetCount() == 1;
    // Stays in scope until the function returns, so it spans both the edit and the opening of the
    // next cell.
    KeepSelection keep(this);
    const bool bChanged = !bUnchanged && pDoc->GeocacheQuickEditColumn(&selected, nColumn, strEdited);
    if (bChanged && m_wndList.GetSelectedCount() == 1 && m_wndList.GetEndEditKey() == VK_RETURN) {
        // Searches to the right only and ends without opening anything when the visible columns
        // run out. After an edit in cell 2, with cell 3 not editable and cell 4 editable, it opens
        // cell 4.
        for (int nIndex = pNotify->item.iSubItem + 1; pSet->GetVisibleColumnId(nIndex) != kNoColumn; ++nIndex)
            if (CGeocache::IsColumnEditable(pSet->GetVisibleColumnId(nIndex))) {
                m_wndList.SetNavigationColumn(nIndex);
                m_wndList.EditSubItem(nRow, nIndex);
                break;
            }
    }
    *pResult = 0;
}

void CBaseListView::DoRowChangedGeocache(NMLISTVIEW* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    // Reported as the error number: 1 means the failure came while the document and row were
    // checked, 2 while the cache was fetched or shown.
    int nStep = 1;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (pNotify->iItem < 0 || !pDoc || pNotify->iItem >= pDoc->GeocacheGetFilteredCount())
            return;
        nStep = 2;
        // The cast gives null when the parent frame is of another class; the row change then shows
        // nothing.
        auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame());
        CGeocache* pCache = pDoc->GeocacheGetInFilteredArray(pNotify->iItem);
        if (pFrame && pCache)
            pFrame->ShowGeocache(pCache, 0);
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "DoRowChanged", e);
        e->Delete();
    }
}

void CBaseListView::DoLeftDoubleClickGeocache(NMITEMACTIVATE* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc || pNotify->iItem < 0 || pNotify->iItem >= pDoc->GeocacheGetFilteredCount())
            return;
        CGeocache* pCache = pDoc->GeocacheGetInFilteredArray(pNotify->iItem);
        if (!pCache)
            return;
        // Alt only moves the active point, Shift moves it and goes on to the map and the pane, and
        // a plain double click leaves it alone. With both keys held, Alt decides.
        const bool bAlt = IsAltHeld();
        if (bAlt || IsShiftHeld())
            pDoc->SetActivePoint(pCache->GetLatitude(), pCache->GetLongitude(), pCache->GetElevation(), kSourceFile,
                                 __LINE__);
        if (bAlt)
            return;
        CGeocacheList one;
        one.AddTail(pCache);
        pDoc->ViewOnMap(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &one, true);
        if (auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame()))
            pFrame->ShowGeocache(pCache, 0);
        // Comes after the map and pane calls, so that the keyboard ends up with this view whatever
        // they did to the focus.
        SetFocus();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "DoLeftDoubleClick", e);
        e->Delete();
    }
}

void CBaseListView::DoSetActivePointGeocache()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (CGeocache* pCache = GetFirstSelectedGeocache(); pDoc && pCache)
        pDoc->SetActivePoint(pCache->GetLatitude(), pCache->GetLongitude(), pCache->GetElevation(), kSourceFile,
                             __LINE__);
}

void CBaseListView::DoViewGeocachePage()
{
    if (CGeocache* pCache = GetFirstSelectedGeocache())
        pCache->ViewOnline(GetTerraDoc());
}

// Shows the cache in the frame's own pane, whereas DoViewGeocachePage goes through the cache's
// ViewOnline.
void CBaseListView::OnViewGeocachePage()
{
    auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame());
    if (CGeocache* pCache = GetFirstSelectedGeocache(); pFrame && pCache)
        pFrame->ShowGeocache(pCache, 0);
}

void CBaseListView::OnLogGeocacheFind()
{
    auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame());
    if (CGeocache* pCache = GetFirstSelectedGeocache(); pFrame && pCache)
        pFrame->ShowGeocacheLogPage(pCache);
}

void CBaseListView::OnDecryptHint()
{
    CTerraDoc* pDoc = GetTerraDoc();
    CGeocacheList selected;
    GetSelectedGeocaches(selected);
    if (pDoc && !selected.IsEmpty())
        pDoc->GeocacheDecryptHints(&selected);
}

void CBaseListView::PrintPageGeocache(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    double dActiveLat = 0.0;
    double dActiveLon = 0.0;
    pDoc->GetActivePoint(dActiveLat, dActiveLon);
    // The active point is read once, so all cells are printed against the same position. The
    // lambda borrows these locals by reference, so it must not be kept after PrintRecords returns.
    // A record without a cache prints as empty text.
    PrintRecords(pDC, pInfo, nRecordHeight, pDoc->GeocacheGetFilteredCount(), kSourceFile,
                 [&](int nRecord, int nColumn) {
                     CString strText;
                     if (CGeocache* pCache = pDoc->GeocacheGetInFilteredArray(nRecord))
                         pCache->GetStr(pDoc, nColumn, strText, dActiveLat, dActiveLon, true);
                     return strText;
                 });
}
