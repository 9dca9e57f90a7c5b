// The list pane's commands that work alike for every kind: the selection, the clipboard,
// quick find with Show All and Hide, and printing.
#include "lists/BaseListViewPrivate.h"

#include "afx/AfxClipboard.h"
#include "afx/AfxCtrl.h"
#include "afx/AfxOle.h"
#include "foundation/FileUtils.h"
#include "foundation/MessageLog.h"
#include "foundation/StringUtils.h"
#include "foundation/TextFile.h"
#include "geocaches/Geocache.h"
#include "objects/FileInfo.h"
#include "objects/Route.h"
#include "objects/Track.h"
#include "objects/Waypoint.h"
#include "photos/Photo.h"
#include "shell/QuorvelMDIChildWnd.h"
#include "shell/ShellSite.h"
#include "shell/SolvantricApp.h"

namespace {

// Serves one list pane for five kinds of rows, chosen by m_nListType: 1 waypoints, 2 routes, 3
// tracks, 6 photos, 7 geocaches. A row number is an index into the document's filtered array of
// that kind, so selection lookups, quick find, Show All and Hide go through the document. Copy,
// paste and drop exchange GPX text under one registered clipboard format, and
// m_bDraggingFromThisView keeps a view from pasting its own drag. Printing starts in
// OnBeginPrinting, which sets font and scale; OnPrint then takes the header and footer off the
// page rectangle before the rows are drawn.
constexpr LPCSTR kSourceFile = "src/lists/BaseListViewCommands";

// Does nothing without an application object, so the commands can call it first thing with no
// check of their own.
void AddHelp(LPCTSTR lpszTitle, LPCTSTR lpszPage)
{
    if (g_pApp)
        g_pApp->GetMessageLog().AddLastCommandHelp(lpszTitle, lpszPage);
}

// Windows gives the same id to every program that registers the same name, so this one format
// serves copy, paste, dragging and dropping. The static keeps the id after the first call.
UINT GPXFormat()
{
    static const UINT nFormat = RegisterClipboardFormat(_T("GPX"));
    return nFormat;
}

// A NUL-terminated UTF-16 text read within the block's size, never past it.
CString ReadWideText(HGLOBAL hGlobal)
{
    CString strText;
    if (!hGlobal)
        return strText;
    // GlobalSize may report more than was asked for at allocation, so the size is only the outer
    // bound and the zero character marks the real end.
    const SIZE_T nBytes = GlobalSize(hGlobal);
    const auto* pBytes = static_cast<const BYTE*>(GlobalLock(hGlobal));
    if (!pBytes)
        return strText;
    // Two bytes make one character, low byte first: 47 00 50 00 00 00 gives "GP" and stops at the
    // third pair. Testing i + 1 keeps an odd last byte from being read as half a character.
    for (SIZE_T i = 0; i + 1 < nBytes; i += 2) {
        const auto ch = static_cast<TCHAR>(pBytes[i] | pBytes[i + 1] << 8);
        if (ch == 0)
            break;
        strText += ch;
    }
    // Only the lock is released here. The block stays with the caller, because clipboard data
    // belongs to the system while dropped data has to be freed.
    GlobalUnlock(hGlobal);
    return strText;
}

} // namespace

// ---- The selection ------------------------------------------------------------------------------

int CBaseListView::GetSelectedWaypoints(CWaypointList& list)
{
    CTerraDoc* pDoc = GetTerraDoc();
    // The lambda turns a row number into its object through the filtered array, not the full one,
    // since rows that are filtered out have no number in the list. Without a document it yields
    // null for each row. The other kinds follow the same pattern.
    return CollectSelected(list, [pDoc](int n) { return pDoc ? pDoc->WaypointGetInFilteredArray(n) : nullptr; });
}

int CBaseListView::GetSelectedRoutes(CRouteList& list)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return CollectSelected(list, [pDoc](int n) { return pDoc ? pDoc->GetRouteInFilteredArray(n) : nullptr; });
}

int CBaseListView::GetSelectedTracks(CTrackList& list)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return CollectSelected(list, [pDoc](int n) { return pDoc ? pDoc->GetTrackInFilteredArray(n) : nullptr; });
}

int CBaseListView::GetSelectedPhotos(CPhotoList& list)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return CollectSelected(list, [pDoc](int n) { return pDoc ? pDoc->PhotoGetInFilteredArray(n) : nullptr; });
}

int CBaseListView::GetSelectedGeocaches(CGeocacheList& list)
{
    CTerraDoc* pDoc = GetTerraDoc();
    return CollectSelected(list, [pDoc](int n) { return pDoc ? pDoc->GeocacheGetInFilteredArray(n) : nullptr; });
}

namespace {

// Object has to be named by the caller, as it appears only in the return type and can't be deduced
// from the getter.
template <class Object, class Getter>
Object* FirstSelected(CQuickList& list, Getter get)
{
    // Starting at -1 makes the search include row 0. The result is -1 when nothing is selected,
    // which must not reach the getter as an index.
    const int nRow = list.GetNextItem(-1, LVNI_SELECTED);
    return nRow < 0 ? nullptr : get(nRow);
}

} // namespace

// Null means either that no row is selected or that there is no document; callers have to test for
// it.
CWaypoint* CBaseListView::GetFirstSelectedWaypoint()
{
    CTerraDoc* pDoc = GetTerraDoc();
    return FirstSelected<CWaypoint>(m_wndList,
                                    [pDoc](int n) { return pDoc ? pDoc->WaypointGetInFilteredArray(n) : nullptr; });
}

CRoute* CBaseListView::GetFirstSelectedRoute()
{
    CTerraDoc* pDoc = GetTerraDoc();
    return FirstSelected<CRoute>(m_wndList,
                                 [pDoc](int n) { return pDoc ? pDoc->GetRouteInFilteredArray(n) : nullptr; });
}

CTrack* CBaseListView::GetFirstSelectedTrack()
{
    CTerraDoc* pDoc = GetTerraDoc();
    return FirstSelected<CTrack>(m_wndList,
                                 [pDoc](int n) { return pDoc ? pDoc->GetTrackInFilteredArray(n) : nullptr; });
}

CPhoto* CBaseListView::GetFirstSelectedPhoto()
{
    CTerraDoc* pDoc = GetTerraDoc();
    return FirstSelected<CPhoto>(m_wndList,
                                 [pDoc](int n) { return pDoc ? pDoc->PhotoGetInFilteredArray(n) : nullptr; });
}

CGeocache* CBaseListView::GetFirstSelectedGeocache()
{
    CTerraDoc* pDoc = GetTerraDoc();
    return FirstSelected<CGeocache>(m_wndList,
                                    [pDoc](int n) { return pDoc ? pDoc->GeocacheGetInFilteredArray(n) : nullptr; });
}

void CBaseListView::SelectWaypoints(CWaypointList* pList)
{
    CTerraDoc* pDoc = GetTerraDoc();
    SelectObjects(pList, [pDoc](int n) { return pDoc ? pDoc->WaypointGetInFilteredArray(n) : nullptr; });
}

void CBaseListView::SelectRoutes(CRouteList* pList)
{
    CTerraDoc* pDoc = GetTerraDoc();
    SelectObjects(pList, [pDoc](int n) { return pDoc ? pDoc->GetRouteInFilteredArray(n) : nullptr; });
}

void CBaseListView::SelectTracks(CTrackList* pList)
{
    CTerraDoc* pDoc = GetTerraDoc();
    SelectObjects(pList, [pDoc](int n) { return pDoc ? pDoc->GetTrackInFilteredArray(n) : nullptr; });
}

void CBaseListView::SelectPhotos(CPhotoList* pList)
{
    CTerraDoc* pDoc = GetTerraDoc();
    // Rows selected here open no viewer.
    m_bSkipPhotoRowChange = true;
    SelectObjects(pList, [pDoc](int n) { return pDoc ? pDoc->PhotoGetInFilteredArray(n) : nullptr; });
}

void CBaseListView::SelectGeocaches(CGeocacheList* pList)
{
    CTerraDoc* pDoc = GetTerraDoc();
    // A single geocache also moves the document's active point and is shown in the parent frame;
    // with several there is no one place to go to, so only the rows are selected. The count of 1
    // also guarantees that GetHead has an element to return.
    if (pDoc && pList && pList->GetCount() == 1) {
        CGeocache* pCache = pList->GetHead();
        pDoc->SetActivePoint(pCache->GetLatitude(), pCache->GetLongitude(), pCache->GetElevation(), kSourceFile,
                             __LINE__);
        // The cast gives null when the parent is another kind of frame, and the geocache is then
        // just selected in the list.
        if (auto* pFrame = dynamic_cast<CQuorvelMDIChildWnd*>(GetParentFrame()))
            pFrame->ShowGeocache(pCache, 0);
    }
    SelectObjects(pList, [pDoc](int n) { return pDoc ? pDoc->GeocacheGetInFilteredArray(n) : nullptr; });
}

void CBaseListView::DoSelectAll()
{
    AddHelp(_T("The Select All command"), _T("cmd-select-all.asp"));
    // Changing the state of all rows can raise a notification for each one. The flag mutes the
    // status text meanwhile, and one UpdateSelectionStatus afterwards brings it up to date.
    m_bSuppressSelectionStatus = true;
    // Index -1 applies the state to every row in one call.
    m_wndList.SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    m_bSuppressSelectionStatus = false;
    UpdateSelectionStatus();
}

void CBaseListView::DoClearAll()
{
    try {
        m_bSuppressSelectionStatus = true;
        // A state of 0 under the LVIS_SELECTED mask clears the selection and leaves other row
        // states, such as the focus, alone.
        m_wndList.SetItemState(-1, 0, LVIS_SELECTED);
        m_bSuppressSelectionStatus = false;
        UpdateSelectionStatus();
    } catch (CException* e) {
        // Without this reset an exception would leave the selection status muted for good.
        m_bSuppressSelectionStatus = false;
        ReportExceptionA(0, kSourceFile, __LINE__, "DoClearAll", e);
        e->Delete();
    }
}

// ---- The clipboard ---------------------------------------------------------------------------------

void CBaseListView::DoCopy()
{
    CopySelectionToClipboard();
}

// Exports the selection as GPX to a temporary file, reads that back as text and puts it on the
// clipboard as UTF-16. True means that the export succeeded and the clipboard took the block;
// false also covers a clipboard that could not be opened, in which case nothing was changed.
bool CBaseListView::CopySelectionToClipboard()
{
    AddHelp(_T("Cut, Copy, and Paste"), _T("cut-copy-paste.asp"));
    if (!OpenClipboard(GetSafeHwnd()))
        return false;
    bool bOk = true;
    bool bPlaced = false;
    CString strError;
    try {
        // Besides clearing the old contents, this makes the window given to OpenClipboard the
        // owner, so it has to come before SetClipboardData.
        EmptyClipboard();
        CTerraDoc* pDoc = GetTerraDoc();
        CFileInfo info;
        // The export gets the document's base URL and folder. Without a document both keep the
        // defaults of CFileInfo.
        if (pDoc) {
            info.m_strBaseUrl = pDoc->GetFileInfo()->m_strBaseUrl;
            info.m_strBaseDirectory = CStringUtils::GetFolder(pDoc->GetPathName());
        }
        const CString strPath = CFileUtils::GetTempFilePath(_T("solvantric_gpx_file.gpx"), true);
        // The call stands left of && so that it runs whatever bOk holds. A failed export does not
        // stop the copying: what can be read from the file is still placed, but the method returns
        // false.
        bOk = SaveSelectedAs(strPath, &info, strError) && bOk;
        CString strText;
        {
            CTextFileRead file(strPath, CTextFileRead::ENCODING_UTF8);
            if (file.IsOpen())
                file.ReadAll(strText, _T("\r\n"));
        }
        // One extra character leaves room for the terminator: "GPX" needs (3 + 1) * 2 = 8 bytes,
        // with the zeros at 6 and 7. An empty text still makes a block of 2 bytes, which OnPaste
        // later reads as nothing to paste.
        const SIZE_T nBytes = static_cast<SIZE_T>(strText.GetLength() + 1) * 2;
        if (HGLOBAL hGlobal = GlobalAlloc(GMEM_DDESHARE, nBytes)) {
            auto* pBytes = static_cast<BYTE*>(GlobalLock(hGlobal));
            for (int i = 0; i < strText.GetLength(); ++i) {
                const auto ch = static_cast<uint16_t>(strText[i]);
                pBytes[2 * i] = static_cast<BYTE>(ch & 0xFF);
                pBytes[2 * i + 1] = static_cast<BYTE>(ch >> 8);
            }
            pBytes[nBytes - 2] = 0;
            pBytes[nBytes - 1] = 0;
            GlobalUnlock(hGlobal);
            // On success the system owns the block and it must not be freed or written to again.
            // On failure it is still ours, hence the GlobalFree.
            bPlaced = SetClipboardData(GPXFormat(), hGlobal) != nullptr;
            if (!bPlaced)
                GlobalFree(hGlobal);
        }
    } catch (CException* e) {
        bool bUnused = false;
        FormatExceptionText(e, bUnused, strError, kSourceFile, __LINE__);
        bOk = false;
        e->Delete();
    }
    // Reached after an exception too, since an open clipboard would block other programs. The
    // error is reported only afterwards, so the clipboard is not held while the user reads a
    // message.
    CloseClipboard();
    if (!bOk)
        if (CTerraDoc* pDoc = GetTerraDoc())
            pDoc->ReportCommandError(5591, strError, CString());
    return bOk && bPlaced;
}

void CBaseListView::OnPaste()
{
    // Marks the stage reached and is passed on with an exception report, so the number tells which
    // part of the paste failed.
    int nStep = 960;
    try {
        // While a cell is being edited in place, the paste does not go to the list.
        if (m_wndList.GetEditControl())
            return;
        CWnd* pFocus = CWnd::GetFocus();
        CWnd* pFind = GetDlgItem(kFindBoxId);
        // With the focus in the find box, the clipboard's plain text replaces the box's text and
        // is searched for at once, instead of GPX being pasted into the document.
        if (pFind && pFocus == pFind) {
            SetDlgItemText(kFindBoxId, AfxGetClipboardText());
            OnQuickFind();
            return;
        }
        AddHelp(_T("Cut, Copy, and Paste"), _T("cut-copy-paste.asp"));
        nStep = 964;
        if (!IsClipboardFormatAvailable(GPXFormat()))
            return;
        nStep = 968;
        CString strText;
        if (OpenClipboard(GetSafeHwnd())) {
            // The text is copied out before CloseClipboard, after which the handle may no longer
            // be used. The handle belongs to the clipboard and is not freed.
            strText = ReadWideText(static_cast<HGLOBAL>(GetClipboardData(GPXFormat())));
            CloseClipboard();
        }
        nStep = 979;
        // The format was available, so an empty text here means that the clipboard could not be
        // opened or its block held no characters. The user gets a message rather than a silent
        // no-op.
        if (!strText.IsEmpty()) {
            PasteGPX(strText, 5971);
        } else if (CTerraDoc* pDoc = GetTerraDoc()) {
            pDoc->ReportCommandError(4699,
                                     _T("There was nothing on the Clipboard to paste.  If you just copied and pasted ")
                                     _T("data, try waiting a few seconds before pasting to allow all of the data to ")
                                     _T("be placed on the Clipboard."),
                                     CString());
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "CBaseListView::OnPaste", e);
        e->Delete();
    }
}

// No CSV form of the rows is made: the command stays greyed and the user's clipboard is
// left as it is, never emptied for nothing.
void CBaseListView::DoCopyExcel() {}

// Serves only the find box; with the focus anywhere else it does nothing.
void CBaseListView::DoPasteExcel()
{
    if (m_wndList.GetEditControl())
        return;
    CWnd* pFind = GetDlgItem(kFindBoxId);
    if (pFind && CWnd::GetFocus() == pFind) {
        SetDlgItemText(kFindBoxId, AfxGetClipboardText());
        OnQuickFind();
    }
}

void CBaseListView::OnUpdatePaste(CCmdUI* pCmdUI)
{
    // Asking for a format's availability does not need the clipboard open, so this can run as
    // often as the menus and toolbars are updated.
    pCmdUI->Enable(!m_wndList.GetEditControl() && IsClipboardFormatAvailable(GPXFormat()));
}

// ---- Quick find, Show All and Hide ------------------------------------------------------------------

void CBaseListView::OnFindChange()
{
    OnQuickFind();
}

void CBaseListView::OnClearClicked()
{
    OnClearQuickFind();
}

void CBaseListView::OnShowAllCommand()
{
    DoShowAll();
}

// Records a text as already applied, without searching and without touching the box. The previous
// text is kept in lower case because OnQuickFind compares prefixes in that form.
void CBaseListView::SetAppliedFindText(const CString& strText)
{
    m_strFindText = strText;
    m_strPreviousFindText = strText;
    m_strPreviousFindText.MakeLower();
}

// Reads the box and searches only if its text calls for it. The hint, an unchanged text and texts
// of one or two characters leave the rows as they are; an emptied box shows all rows again if a
// search was in force.
void CBaseListView::OnQuickFind()
{
    AddHelp(_T("Using Find, Clear, Show, and Hide"), _T("list.asp#find"));
    try {
        // Copies the box into m_strFindText; a failed exchange would leave an old text to be
        // searched for.
        if (!UpdateData(TRUE))
            return;
        CString strHint;
        strHint.LoadString(2722);
        // The hint says rows are left out; it is no text to search for.
        if (m_strFindText == strHint)
            return;
        if (m_strFindText == m_strPreviousFindText)
            return;
        if (m_strFindText.IsEmpty()) {
            if (!m_strPreviousFindText.IsEmpty()) {
                DoShowAll();
                m_strPreviousFindText.Empty();
            }
            return;
        }
        // The previous text is deliberately left alone here. Going from "lake" back to "la" keeps
        // the rows found for "lake", so a later "laken" still counts as extending it.
        if (m_strFindText.GetLength() <= 2)
            return;
        CString strLower = m_strFindText;
        strLower.MakeLower();
        // After "lak", typing "Lake" gives "lake", which is longer and starts with the old text,
        // so bSearchAll is passed as false. Going from "lake" back to "lak", or on to "pond",
        // passes true, because rows dropped earlier may match again.
        const bool bExtends = !m_strPreviousFindText.IsEmpty() &&
                              m_strPreviousFindText.GetLength() < strLower.GetLength() &&
                              strLower.Left(m_strPreviousFindText.GetLength()) == m_strPreviousFindText;
        DoQuickFind(strLower, !bExtends);
        m_strPreviousFindText = strLower;
        InvalidateList();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "OnQuickFind", e);
        e->Delete();
    }
}

// False can also mean that the exchange failed or threw, so it does not prove that the box holds
// text.
bool CBaseListView::IsQuickFindEmpty()
{
    AddHelp(_T("Using Find, Clear, Show, and Hide"), _T("list.asp#find"));
    try {
        return UpdateData(TRUE) && m_strFindText.IsEmpty();
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "OnQuickFind", e);
        e->Delete();
        return false;
    }
}

void CBaseListView::OnClearQuickFind()
{
    AddHelp(_T("Using Find, Clear, Show, and Hide"), _T("list.asp#find"));
    // With nothing to clear and every row showing, the button works as a toggle and hides all rows
    // instead; pressing it again brings them back.
    if (m_strFindText.IsEmpty() && m_strPreviousFindText.IsEmpty() && IsShowingAll()) {
        DoHide();
        return;
    }
    // Both texts are emptied before the box is. If setting its text leads back to OnQuickFind,
    // that finds the two equal and returns without a second search.
    m_strFindText.Empty();
    m_strPreviousFindText.Empty();
    DoShowAll();
    if (CWnd* pFind = GetDlgItem(kFindBoxId)) {
        pFind->SetWindowText(m_strFindText);
        pFind->SetFocus();
    }
}

// Returns the document's own result, or -1 when there is no document, the kind is unknown or the
// search threw.
int CBaseListView::DoQuickFind(CString strFind, bool bSearchAll)
{
    try {
        CTerraDoc* pDoc = GetTerraDoc();
        if (!pDoc)
            return -1;
        switch (m_nListType) {
        case 1:
            return pDoc->WaypointQuickFind(strFind, bSearchAll);
        case 2:
            return pDoc->RouteQuickFind(strFind, bSearchAll);
        case 3:
            return pDoc->TrackQuickFind(strFind, bSearchAll);
        case 6:
            return pDoc->PhotoQuickFind(strFind, bSearchAll);
        case 7:
            return pDoc->GeocacheQuickFind(strFind, bSearchAll);
        default:
            ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
            return -1;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nListType), kSourceFile, __LINE__, "DoQuickFind", e);
        e->Delete();
        return -1;
    }
}

bool CBaseListView::DoShowAll()
{
    AddHelp(_T("The Show All command"), _T("cmd-show-all.asp"));
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return false;
    switch (m_nListType) {
    case 1:
        return pDoc->WaypointShowAll();
    case 2:
        return pDoc->RouteShowAll();
    case 3:
        return pDoc->TrackShowAll();
    case 6:
        return pDoc->PhotoShowAll();
    case 7:
        return pDoc->GeocacheShowAll();
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return false;
    }
}

// Compares the full count with the filtered one, so an empty document counts as showing all (0 ==
// 0). OnClearQuickFind relies on this to choose between Show All and Hide.
bool CBaseListView::IsShowingAll()
{
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return true;
    switch (m_nListType) {
    case 1:
        return pDoc->WaypointGetCount() == pDoc->WaypointGetFilteredCount();
    case 2:
        return pDoc->RouteGetCount() == pDoc->RouteGetFilteredCount();
    case 3:
        return pDoc->TrackGetCount() == pDoc->TrackGetFilteredCount();
    case 6:
        return pDoc->PhotoGetCount() == pDoc->PhotoGetFilteredCount();
    case 7:
        return pDoc->GeocacheGetCount() == pDoc->GeocacheGetFilteredCount();
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return false;
    }
}

bool CBaseListView::DoHide()
{
    AddHelp(_T("The Hide command"), _T("cmd-hide.asp"));
    CTerraDoc* pDoc = GetTerraDoc();
    if (!pDoc)
        return false;
    switch (m_nListType) {
    case 1:
        return pDoc->WaypointHideAll();
    case 2:
        return pDoc->RouteHideAll();
    case 3:
        return pDoc->TrackHideAll();
    case 6:
        return pDoc->PhotoHideAll();
    case 7:
        return pDoc->GeocacheHideAll();
    default:
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        return false;
    }
}

// ---- Drag and drop ---------------------------------------------------------------------------------

namespace {

// The kind's own drag format: none for routes and tracks, which neither start a drag nor take
// a drop.
LPCTSTR OwnDragFormat(int nListType)
{
    switch (nListType) {
    case 1:
    case 7:
        return _T("GPX_WPTS");
    case 6:
        return _T("GPX_PHOTOS");
    default:
        return nullptr;
    }
}

} // namespace

void CBaseListView::OnBeginDrag(WPARAM, NMLISTVIEW*, LRESULT* pResult)
{
    *pResult = 0;
    LPCTSTR lpszOwn = OwnDragFormat(m_nListType);
    if (!lpszOwn)
        return;
    COleDataSourceEx source(this, TRUE);
    source.AddFormat(RegisterClipboardFormat(lpszOwn));
    // DoDragDrop returns only when the drag is over, so the flag is set for exactly the time in
    // which OnDragOver and OnDrop can be called for this drag.
    m_bDraggingFromThisView = true;
    source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    m_bDraggingFromThisView = false;
}

DROPEFFECT CBaseListView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CBaseListView::OnDragOver(COleDataObject* pDataObject, DWORD, CPoint)
{
    try {
        LPCTSTR lpszOwn = OwnDragFormat(m_nListType);
        if (!lpszOwn || !pDataObject)
            return DROPEFFECT_NONE;
        // The kind's own format decides before any other: from another view it is a copy, from
        // this one it is refused, even if the data also offers GPX text.
        if (pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(RegisterClipboardFormat(lpszOwn))))
            return m_bDraggingFromThisView ? DROPEFFECT_NONE : DROPEFFECT_COPY;
        // Waypoint and geocache lists also accept dragged routes; a photo list does not. GPX text
        // is accepted by all three.
        const bool bRoutes = m_nListType != 6 && pDataObject->IsDataAvailable(
                                                     static_cast<CLIPFORMAT>(RegisterClipboardFormat(_T("GPX_RTES"))));
        return bRoutes || pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(GPXFormat())) ? DROPEFFECT_COPY
                                                                                             : DROPEFFECT_NONE;
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nListType), kSourceFile, __LINE__, "CBaseListView::OnDragOver", e);
        e->Delete();
        return DROPEFFECT_NONE;
    }
}

BOOL CBaseListView::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    try {
        LPCTSTR lpszOwn = OwnDragFormat(m_nListType);
        if (lpszOwn && pDataObject) {
            const bool bOwn = m_bDraggingFromThisView &&
                              pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(RegisterClipboardFormat(lpszOwn)));
            // A drag that began in this view is not pasted, as that would add the same objects to
            // the document again.
            if (!bOwn && pDataObject->IsDataAvailable(static_cast<CLIPFORMAT>(GPXFormat()))) {
                HGLOBAL hGlobal = pDataObject->GetGlobalData(static_cast<CLIPFORMAT>(GPXFormat()));
                const CString strText = ReadWideText(hGlobal);
                // GetGlobalData hands over a block that the caller owns, unlike GetClipboardData
                // in OnPaste, so it is freed once the text has been copied.
                if (hGlobal)
                    GlobalFree(hGlobal);
                if (!strText.IsEmpty())
                    PasteGPX(strText, m_nListType == 7 ? 5028 : 5595);
            }
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(m_nListType), kSourceFile, __LINE__, "CBaseListView::OnDrop", e);
        e->Delete();
    }
    // The base class sees the drop on every path, also after a paste or an exception, and its
    // answer is what is returned.
    return CResizableFormView::OnDrop(pDataObject, dropEffect, point);
}

// ---- Printing --------------------------------------------------------------------------------------

void CBaseListView::OnFilePrint()
{
    CView::OnFilePrint();
}

void CBaseListView::OnFilePrintPreview()
{
    CView::OnFilePrintPreview();
}

void CBaseListView::OnPrepareDC(CDC* pDC, CPrintInfo*)
{
    // No last page is set: the rows end the job, not the base's one-page rule.
    if (pDC)
        pDC->SetMapMode(MM_TEXT);
}

BOOL CBaseListView::OnPreparePrinting(CPrintInfo* pInfo)
{
    const BOOL bOk = DoPreparePrinting(pInfo);
    // Set after DoPreparePrinting, which fills in the application's own number of preview pages
    // and would overwrite it.
    pInfo->m_nNumPreviewPages = 1;
    return bOk;
}

void CBaseListView::OnBeginPrinting(CDC* pDC, CPrintInfo*)
{
    if (g_pApp)
        g_pApp->SetPrinterPageMargins();
    // The font lasts beyond the end of a job, so the one from the last job is deleted here before
    // a new one is made.
    delete m_pPrintFont;
    m_pPrintFont = new CFont;
    // The size is in tenths of a point, so 80 is 8 points. Passing pDC sizes the font for the
    // printer's resolution rather than the screen's.
    m_pPrintFont->CreatePointFont(80, g_pApp ? g_pApp->GetFontFaceName() : CString(_T("Segoe UI")), pDC);
    // Scales screen column widths to printer dots: 600 dpi gives 6, so a column of 100 pixels
    // takes 600 dots. A device under 100 dpi would give 0 and collapse the columns, hence the
    // minimum of 1.
    m_nPrintScale = std::max(pDC->GetDeviceCaps(LOGPIXELSY) / 100, 1);
}

void CBaseListView::OnEndPrinting(CDC*, CPrintInfo*) {}

// Draws one page, and the order matters. Map mode and font come before any measuring,
// m_rectPrintPage before the record height that depends on it, and header and footer before the
// rows, because both shrink m_rectDraw to the space that is left.
void CBaseListView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    try {
        pDC->SetMapMode(MM_TEXT);
        m_pOldFont = m_pPrintFont ? pDC->SelectObject(m_pPrintFont) : nullptr;
        int nWidth = 0, nHeight = 0, nDpiX = 0, nDpiY = 0, nMarginX = 0, nMarginY = 0;
        if (g_pApp)
            g_pApp->GetPrinterPixels(nWidth, nHeight, nDpiX, nDpiY, nMarginX, nMarginY);
        pInfo->m_rectDraw.DeflateRect(nMarginX, nMarginY);
        TEXTMETRIC tm{};
        pDC->GetTextMetrics(&tm);
        const int nText = static_cast<int>(tm.tmHeight);
        // A copy from before header and footer take their share; CalculatePrintingHeight uses its
        // left and right edges.
        m_rectPrintPage = pInfo->m_rectDraw;
        const int nRecordHeight = CalculatePrintingHeight(pDC);
        CTerraDoc* pDoc = GetTerraDoc();
        m_strPrintTitle = pDoc ? pDoc->GetTitle() : CString();
        PrintPageHeader(pDC, pInfo, nText);
        PrintPageFooter(pDC, pInfo, nText);
        PrintPage(pDC, pInfo, nRecordHeight);
        if (m_pOldFont)
            pDC->SelectObject(m_pOldFont);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "OnPrint", e);
        e->Delete();
    }
}

// Finds the height of one printed row by laying out its columns without drawing. It starts with a
// line and a quarter and adds a line at each wrap. With text 40 high, a page from 0 to 1000 and
// three columns of 400, the third would end at 1200, so it wraps and the height goes from 50 to
// 90.
int CBaseListView::CalculatePrintingHeight(CDC* pDC)
{
    try {
        TEXTMETRIC tm{};
        pDC->GetTextMetrics(&tm);
        const int nText = static_cast<int>(tm.tmHeight);
        int nHeight = nText + nText / 4;
        CColumn* pSet = GetColumnSet();
        if (!pSet)
            return nHeight;
        int x = m_rectPrintPage.left;
        const int nRight = m_rectPrintPage.right;
        for (int nPosition = 0;; ++nPosition) {
            const int nColumn = GetColumnIdAtPosition(nPosition);
            if (nColumn == kNoColumn)
                break;
            const int nWidth = pSet->GetColumnWidth(nColumn) * m_nPrintScale;
            if (x + nWidth > nRight) {
                x = nText;
                nHeight += nText;
            }
            x += nWidth;
        }
        return nHeight;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CalculatePrintingHeight", e);
        e->Delete();
        // Not 0, so that a failed measurement still gives the rows a positive height.
        return 1;
    }
}

// Draws title, page number and column headings between two rules, then moves the top of m_rectDraw
// below them. With a top of 100 and text 40 high, the title is at 110, the rules at 160 and 220
// for one line of headings, and the rows may start at 230.
void CBaseListView::PrintPageHeader(CDC* pDC, CPrintInfo* pInfo, int nText)
{
    try {
        CRect& rect = pInfo->m_rectDraw;
        int y = rect.top + nText / 4;
        pDC->SetTextAlign(TA_LEFT | TA_TOP);
        pDC->TextOut(rect.left, y, m_strPrintTitle);
        CString strPage;
        strPage.Format(_T("Page %d"), static_cast<int>(pInfo->m_nCurPage));
        // With right alignment the x passed to TextOut is the text's right edge, so the number
        // needs no measuring. Left alignment is set back before the headings are drawn.
        pDC->SetTextAlign(TA_RIGHT | TA_TOP);
        pDC->TextOut(rect.right, y, strPage);
        pDC->SetTextAlign(TA_LEFT | TA_TOP);
        y += nText + nText / 4;
        pDC->MoveTo(rect.left, y);
        pDC->LineTo(rect.right, y);
        y += nText / 4;
        CColumn* pSet = GetColumnSet();
        int x = rect.left;
        for (int nPosition = 0; pSet; ++nPosition) {
            const int nColumn = GetColumnIdAtPosition(nPosition);
            if (nColumn == kNoColumn)
                break;
            const int nWidth = pSet->GetColumnWidth(nColumn) * m_nPrintScale;
            // Wraps by the same test as CalculatePrintingHeight. The two have to stay alike, or
            // the headings would take a different number of lines than the row height allows for.
            if (x + nWidth > rect.right) {
                x = nText;
                y += nText;
            }
            PrintCellText(pDC, PrintedCell(x, y, nWidth, nText), CColumn::GetColumnTitle(nColumn, m_nListType));
            x += nWidth;
        }
        y += nText + nText / 4;
        pDC->MoveTo(rect.left, y);
        pDC->LineTo(rect.right, y);
        rect.top = y + nText / 4;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "PrintPageHeader", e);
        e->Delete();
    }
}

// Works upwards from the bottom edge and then raises it. With a bottom of 1000 and text 40 high,
// the text is at 950, the rule at 940 and the rows must end by 930.
void CBaseListView::PrintPageFooter(CDC* pDC, CPrintInfo* pInfo, int nText)
{
    try {
        CRect& rect = pInfo->m_rectDraw;
        int y = rect.bottom - (nText + nText / 4);
        pDC->SetTextAlign(TA_CENTER | TA_TOP);
        pDC->TextOut((rect.left + rect.right) / 2, y, GetMakerSiteAddress());
        pDC->SetTextAlign(TA_LEFT | TA_TOP);
        y -= nText / 4;
        pDC->MoveTo(0, y);
        pDC->LineTo(rect.right, y);
        rect.bottom = y - nText / 4;
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "PrintPageFooter", e);
        e->Delete();
    }
}

void CBaseListView::PrintPage(CDC* pDC, CPrintInfo* pInfo, int nRecordHeight)
{
    switch (m_nListType) {
    case 1:
        PrintPageWaypoint(pDC, pInfo, nRecordHeight);
        break;
    case 2:
        PrintPageRoute(pDC, pInfo, nRecordHeight);
        break;
    case 3:
        PrintPageTrack(pDC, pInfo, nRecordHeight);
        break;
    case 6:
        PrintPagePhoto(pDC, pInfo, nRecordHeight);
        break;
    case 7:
        PrintPageGeocache(pDC, pInfo, nRecordHeight);
        break;
    default:
        // No last page is set for the job, so without this an unknown kind would go on printing
        // pages with no rows.
        pInfo->m_bContinuePrinting = FALSE;
        ReportAssertion(m_nListType, 0, kSourceFile, __LINE__);
        break;
    }
}
