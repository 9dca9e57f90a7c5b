// The photo list: cells coloured by pending changes and missing positions, the viewer on a
// row change and a double click, and the header's photo items.
#include "lists/BaseListViewPrivate.h"

#include "foundation/Preferences.h"
#include "photos/Photo.h"
#include "shell/SolvantricApp.h"
#include "shell/SolvantricMenu.h"

namespace {

// Draws, edits, opens and prints the photo rows of the shared list view, each found by its
// position in the document's filtered array. A row change and a double click can both lead to the
// photo viewer and the map; the menu command and the double click share ShowPhotosInViewer for
// this. SetActivePointAtPhoto selects the rows again itself and uses m_bSkipPhotoRowChange to tell
// DoRowChangedPhoto that the change is not the user's.
constexpr LPCSTR kSourceFile = "src/lists/PhotoListView";
// In the 0x00BBGGRR layout of COLORREF this is a yellow, and the next one is pure red.
constexpr COLORREF kPendingChangesBack = 0x00EAFF;
constexpr COLORREF kNoLocationText = 0x0000FF;

// A plain function, so that OnEndLabelEditPhoto can pass its address to EditNextColumn.
bool IsPhotoColumnEditable(int nColumn)
{
    return CPhoto::IsColumnEditable(nColumn);
}

} // namespace

int CBaseListView::GetDispInfoPhoto(WPARAM, CQuickListCellInfo* pInfo)
{
    ShownCell cell;
    if (!FindShownCell(*this, pInfo, &CTerraDoc::PhotoGetFilteredCount, cell))
        return 0;
    auto [pDoc, pSet, dActiveLat, dActiveLon, nCount, nRow] = cell;
    int nColumn = kNoColumn;
    try {
        CPhoto* pPhoto = pDoc->PhotoGetInFilteredArray(nRow);
        if (!pPhoto)
            return -1;
        nColumn = pSet->GetVisibleColumnId(pInfo->m_nSubItem);
        if (nColumn == kNoColumn)
            return -1;
        if (nColumn == pDoc->GetPhotoSortColumn())
            pInfo->m_clrBack = kSortColumnBack;
        // Set after the sort column's colour and so replaces it: a changed photo is marked across
        // the whole row. The text colour below is independent, so a changed photo without a
        // position shows both marks.
        if (pPhoto->m_nChanged != 0)
            pInfo->m_clrBack = kPendingChangesBack;
        if (!pPhoto->m_bHasLocation)
            pInfo->m_clrText = kNoLocationText;
        CString strText;
        ShowRawOrDefaultText(pInfo, pPhoto, pDoc, nColumn, dActiveLat, dActiveLon, strText);
        const int nLineFeed = strText.Find('\n');
        // Column 66 shows just its first line and moves the rest to the tooltip: "Lake", a line
        // feed and "North shore" become "Lake..." with the tooltip "North shore". Text without a
        // line feed takes the ordinary way.
        if (nColumn == 66 && nLineFeed >= 0) {
            pInfo->m_strText = strText.Left(nLineFeed) + _T("...");
            pInfo->m_strTooltip = strText.Mid(nLineFeed + 1);
        } else {
            SetCellText(pInfo, strText);
        }
        if (!m_strPreviousFindText.IsEmpty() &&
            pPhoto->QuickFindMatch(pDoc, nColumn, m_strPreviousFindText, dActiveLat, dActiveLon))
            pInfo->m_bBold = true;
        // Both conditions are needed: a photo that is not a local file has no editable cell,
        // whatever the column.
        pInfo->m_bEditable = pPhoto->IsLocalFile() && CPhoto::IsColumnEditable(nColumn);
        pInfo->m_nImage = -1;
        if (pInfo->m_nSubItem == 0 && pPhoto->GetLatitude() == dActiveLat && pPhoto->GetLongitude() == dActiveLon)
            pInfo->m_nImage = 0;
        return 0;
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred while displaying the photo list.\r\nDetails:\r\nCol: %d, Item %d of %d, ")
                       _T("sub %d, Line %d"),
                       nColumn, nRow, nCount, pInfo->m_nSubItem, 0);
        ReportException(static_cast<DWORD>(nColumn), kSourceFile, __LINE__, strText, e);
        e->Delete();
        return 0;
    }
}

void CBaseListView::OnUpdatePhoto(CView* pSender, LPARAM lHint, CObject* pHint)
{
    OnUpdateList(pSender, lHint, pHint);
    // These hints redraw the list on top of what OnUpdateList does.
    if (lHint == 7 || lHint == 20 || lHint == 29)
        InvalidateList();
}

void CBaseListView::OnEndLabelEditPhoto(NMLVDISPINFO* pNotify, LRESULT* pResult)
{
    EndedCellEdit<CPhoto> edit;
    if (!TakeEndedCellEdit(*this, pNotify, pResult, &CTerraDoc::PhotoGetFilteredCount,
                           &CTerraDoc::PhotoGetInFilteredArray, edit))
        return;
    auto& [pDoc, pSet, nRow, nColumn, pPhoto, strEdited] = edit;
    CString strRaw;
    pPhoto->GetRawStr(pDoc, nColumn, strRaw, 0.0, 0.0);
    CPhotoList selected;
    GetSelectedPhotos(selected);
    const bool bUnchanged = strRaw == strEdited && selected.GetCount() == 1;
    KeepSelection keep(this);
    // Unchanged text skips the write but still counts as success, so Tab moves on through cells
    // that were only looked at. In the geocache list an unchanged cell ends the editing.
    const bool bOk = bUnchanged || pDoc->PhotoQuickEditColumn(&selected, nColumn, strEdited);
    // Only the edited row is considered for the next cell, and it must be a local file because the
    // others are not editable.
    if (bOk && m_wndList.GetSelectedCount() == 1 && m_wndList.GetEndEditKey() == VK_TAB && pPhoto->IsLocalFile())
        EditNextColumn(nRow, GetColumnPosition(nColumn), &IsPhotoColumnEditable);
    *pResult = 0;
}

void CBaseListView::DoRowChangedPhoto(NMLISTVIEW* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    // Tested before the flag, so that a notification without a row does not use it up.
    if (pNotify->iItem < 0)
        return;
    // The flag covers a single notification: the first one with a row clears it and does nothing
    // else.
    if (m_bSkipPhotoRowChange) {
        m_bSkipPhotoRowChange = false;
        return;
    }
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        // The viewer follows the selection only when the setting is on, and it is off by default.
        // Shift or Ctrl means that the user is extending the selection, so nothing opens then; a
        // negative GetKeyState result means the key is down.
        if (!pDoc || GetSettingInt(_T("Toolbar"), _T("Photo Viewer"), 0) == 0 || IsShiftHeld() ||
            GetKeyState(VK_CONTROL) < 0 || pNotify->iItem >= pDoc->PhotoGetFilteredCount())
            return;
        CPhoto* pPhoto = pDoc->PhotoGetInFilteredArray(pNotify->iItem);
        if (!pPhoto)
            return;
        if (g_pApp)
            g_pApp->ShowPhotoInViewer(pDoc, pPhoto->GetId());
        // Only 0, 0 counts as having no position: a photo at latitude 0 and longitude 10 still
        // goes to the map.
        if (pPhoto->GetLatitude() != 0.0 || pPhoto->GetLongitude() != 0.0) {
            CPhotoList one;
            one.AddTail(pPhoto);
            pDoc->ViewOnMap(nullptr, nullptr, nullptr, nullptr, nullptr, &one, nullptr, false);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "DoRowChanged", e);
        e->Delete();
    }
}

void CBaseListView::DoLeftDoubleClickPhoto(NMITEMACTIVATE* pNotify, LRESULT* pResult)
{
    *pResult = 0;
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc || pNotify->iItem < 0 || pNotify->iItem >= pDoc->PhotoGetFilteredCount())
            return;
        CPhoto* pPhoto = pDoc->PhotoGetInFilteredArray(pNotify->iItem);
        if (!pPhoto)
            return;
        // Each modifier has its own setting, with Alt tested before Shift: "Double Click", "Double
        // Click Alt" and "Double Click Shift". Their defaults are 10 (viewer), 1 (edit) and 2
        // (active point). A value without a case below does nothing.
        CString strKey = _T("Double Click");
        int nDefault = 10;
        if (IsAltHeld()) {
            strKey += _T(" Alt");
            nDefault = 1;
        } else if (IsShiftHeld()) {
            strKey += _T(" Shift");
            nDefault = 2;
        }
        CPhotoList one;
        one.AddTail(pPhoto);
        switch (GetSettingInt(_T("Photo"), strKey, nDefault)) {
        case 1:
            DoEdit();
            break;
        case 2:
            SetActivePointAtPhoto(pPhoto);
            break;
        case 3:
            pDoc->ViewOnMap(nullptr, nullptr, nullptr, nullptr, nullptr, &one, nullptr, true);
            break;
        case 10:
            // ShowPhotosInViewer looks at Shift again, so if the Shift setting is 10, the active
            // point moves as well.
            ShowPhotosInViewer(&one);
            break;
        default:
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(__LINE__), kSourceFile, __LINE__, "DoLeftDoubleClick", e);
        e->Delete();
    }
}

void CBaseListView::AddHeaderMenuItemsPhoto(CSolvantricMenu* pMenu, int)
{
    pMenu->AppendMenu(MF_SEPARATOR);
    pMenu->AppendMenuString(57637, 4699);
    pMenu->AppendMenuString(5721, 5720);
}

void CBaseListView::DoSetActivePointPhoto()
{
    if (CPhoto* pPhoto = GetFirstSelectedPhoto())
        SetActivePointAtPhoto(pPhoto);
}

void CBaseListView::SetActivePointAtPhoto(CPhoto* pPhoto)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    CPhotoList selected;
    // Collected before the active point moves, so that the same photos can be selected again
    // afterwards.
    GetSelectedPhotos(selected);
    pDoc->SetActivePoint(pPhoto->GetLatitude(), pPhoto->GetLongitude(), pPhoto->GetElevation(), kSourceFile, __LINE__);
    // The same rows, selected again, open no viewer; nothing of that is left for the next click.
    m_bSkipPhotoRowChange = true;
    // The selection is handed over as photos with a lookup by row, not as row numbers, which would
    // go stale if the list were reordered.
    SelectObjects(&selected, [pDoc](int n) { return pDoc->PhotoGetInFilteredArray(n); });
    m_bSkipPhotoRowChange = false;
}

void CBaseListView::DoViewInPhotoViewer()
{
    CPhotoList selected;
    GetSelectedPhotos(selected);
    ShowPhotosInViewer(&selected);
}

void CBaseListView::ShowPhotosInViewer(CPhotoList* pPhotos)
{
    CTerraDoc* pDoc = GetTerraDoc();
    // An empty list must be turned away here because GetHead below needs at least one element.
    if (!pDoc || !pPhotos || pPhotos->IsEmpty())
        return;
    CPhoto* pFirst = pPhotos->GetHead();
    if (IsShiftHeld())
        pDoc->SetActivePoint(pFirst->GetLatitude(), pFirst->GetLongitude(), pFirst->GetElevation(), kSourceFile,
                             __LINE__);
    // The viewer opens for a single photo only, while the map gets every photo with a position. Of
    // three photos with one at 0, 0, the viewer shows none and the map two.
    if (pPhotos->GetCount() == 1 && g_pApp)
        g_pApp->ShowPhotoInViewer(pDoc, pFirst->GetId());
    CPhotoList located;
    for (POSITION pos = pPhotos->GetHeadPosition(); pos;) {
        CPhoto* pPhoto = pPhotos->GetNext(pos);
        if (pPhoto->GetLatitude() != 0.0 || pPhoto->GetLongitude() != 0.0)
            located.AddTail(pPhoto);
    }
    if (!located.IsEmpty())
        pDoc->ViewOnMap(nullptr, nullptr, nullptr, nullptr, nullptr, &located, nullptr, false);
}

void CBaseListView::PrintPagePhoto(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight)
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return;
    double dActiveLat = 0.0;
    double dActiveLon = 0.0;
    pDoc->GetActivePoint(dActiveLat, dActiveLon);
    // The lambda uses the document and the active point by reference, so it is valid only while
    // this function runs. A record without a photo gives empty text.
    PrintRecords(pDC, pInfo, nRecordHeight, pDoc->PhotoGetFilteredCount(), kSourceFile, [&](int nRecord, int nColumn) {
        CString strText;
        if (CPhoto* pPhoto = pDoc->PhotoGetInFilteredArray(nRecord))
            pPhoto->GetStr(pDoc, nColumn, strText, dActiveLat, dActiveLon, true);
        return strText;
    });
}
