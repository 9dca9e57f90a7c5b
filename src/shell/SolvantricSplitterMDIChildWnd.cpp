// The document child frame split into a list pane and a map pane.
#include "shell/SolvantricSplitterMDIChildWnd.h"

#include "afx/AfxCtrl.h"
#include "afx/AfxWinApp.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "foundation/StringUtils.h"
#include "lists/BaseListView.h"
#include "mapview/MapView.h"
#include "shell/SolvantricMDIFrameWnd.h"
#include "tiles/ImageTile.h"

#include <iterator>

namespace {

// Holds a list view in column 0 and a map view in column 1 of a splitter, and changes what the two
// show instead of opening further windows for it. A list kind is turned into a list type, which is
// kept in m_nListType and handed to the list by ApplyListType. SwitchMapView stores the map's
// centre in the document before it changes the map type. Map commands that arrive while the list
// is active are passed on to the map, whose column is opened and activated first.
constexpr LPCSTR kSourceFile = "src/shell/SolvantricSplitterMDIChildWnd";

// The status panes the map fills: coordinate format, cursor, distance and bearing, scale.
constexpr UINT kFirstMapStatusPane = 1014;
constexpr UINT kCursorStatusPane = 1015;
constexpr UINT kDistanceStatusPane = 1016;
constexpr UINT kLastMapStatusPane = 1017;

// Each row gives the kind, its name string, its list type and its command. Kind and list type
// differ from kind 7 on, because there is no kind 6: photos are kind 7 but type 6, geocaches kind
// 8 but type 7. Kinds 9 and 10 have neither a type nor a command.
constexpr CListKindInfo kListKinds[] = {
    {1, 2478, 1, 4587}, {2, 2294, 2, 4588},   {3, 2398, 3, 4589},   {4, 2344, 4, 4590},
    {5, 2193, 5, 4591}, {7, 2085, 6, 4593},   {8, 2714, 7, 4594},   {9, 2839, 0, 0},
    {10, 2829, 0, 0},   {11, 2767, 10, 4599}, {12, 2769, 11, 4597}, {13, 2771, 12, 4598},
};

// The kinds the kind box offers, in its order.
constexpr UINT kOfferedKinds[] = {1, 2, 3, 7, 8};

// A kind without a row gives an empty name.
CString KindName(UINT nKind)
{
    CString strName;
    if (const CListKindInfo* pInfo = FindListKind(nKind))
        strName.LoadString(pInfo->nNameId);
    return strName;
}

} // namespace

// The result points into the constant table, so it stays valid and is not to be freed; an unknown
// kind gives null.
const CListKindInfo* FindListKind(UINT nKind)
{
    for (const CListKindInfo& info : kListKinds)
        if (info.nKind == nKind)
            return &info;
    return nullptr;
}

// A null document and a kind outside the switch both count as 0, so ChooseInitialListKind can pass
// a document that failed its downcast.
int CountOfListKind(const CTerraDoc* pDoc, UINT nKind)
{
    if (!pDoc)
        return 0;
    switch (nKind) {
    case 1:
        return pDoc->WaypointGetCount();
    case 2:
        return pDoc->RouteGetCount();
    case 3:
        return pDoc->TrackGetCount();
    case 4:
        return pDoc->ShapeGetCount();
    case 5:
        return pDoc->NoteGetCount();
    case 7:
        return pDoc->PhotoGetCount();
    case 8:
        return pDoc->GeocacheGetCount();
    default:
        return 0;
    }
}

// GetListView checks the pane in column 0 against this class, as GetMapView checks column 1
// against the map's, so the class given here and the pane created must agree.
const CRuntimeClass* ListPaneViewClass()
{
    return RUNTIME_CLASS(CBaseListView);
}

const CRuntimeClass* MapPaneViewClass()
{
    return RUNTIME_CLASS(CMapView);
}

IMPLEMENT_DYNCREATE(CSolvantricSplitterMDIChildWnd, CSolvantricMDIChildWnd)

BEGIN_MESSAGE_MAP(CSolvantricSplitterMDIChildWnd, CSolvantricMDIChildWnd)
    ON_COMMAND(4587, OnWindowNewWaypointListView)
    ON_COMMAND(4588, OnWindowNewRouteListView)
    ON_COMMAND(4589, OnWindowNewTrackListView)
    ON_COMMAND(4593, OnWindowNewPhotoListView)
    ON_COMMAND(4594, OnWindowNewGeocacheListView)
    ON_COMMAND_RANGE(4460, 4462, OnMapPaneCommand)
    ON_UPDATE_COMMAND_UI_RANGE(4460, 4462, OnUpdateMapType)
    ON_COMMAND_RANGE(4568, 4568, OnMapPaneCommand)
    ON_COMMAND_RANGE(57607, 57607, OnMapPaneCommand)
    ON_COMMAND_RANGE(4673, 4673, OnMapPaneCommand)
    // Print Preview, the zoom keys and the tile refresh of the map reach it from the list too.
    ON_COMMAND_RANGE(57609, 57609, OnMapPaneCommand)
    ON_COMMAND_RANGE(4676, 4676, OnMapPaneCommand)
    ON_COMMAND_RANGE(4678, 4678, OnMapPaneCommand)
    ON_COMMAND_RANGE(5883, 5883, OnMapPaneCommand)
    ON_UPDATE_COMMAND_UI(4568, OnUpdateMapPaneCommand)
    ON_UPDATE_COMMAND_UI(57607, OnUpdateMapPaneCommand)
    ON_UPDATE_COMMAND_UI(57609, OnUpdateMapPaneCommand)
    ON_UPDATE_COMMAND_UI(4673, OnUpdateMapPaneCommand)
    ON_UPDATE_COMMAND_UI(4676, OnUpdateMapPaneCommand)
    ON_UPDATE_COMMAND_UI(4678, OnUpdateMapPaneCommand)
    ON_UPDATE_COMMAND_UI(5883, OnUpdateMapPaneCommand)
    ON_UPDATE_COMMAND_UI_RANGE(kFirstMapStatusPane, kLastMapStatusPane, OnUpdateMapStatusPane)
    ON_COMMAND_RANGE(4174, 4207, OnChangeMode)
    ON_UPDATE_COMMAND_UI_RANGE(4174, 4207, OnUpdateMode)
    ON_COMMAND(5745, DoAutoFitColumns)
    ON_COMMAND(4400, DoSelectColumns)
    ON_COMMAND_RANGE(5968, 5968, OnFilePrintPreview)
    ON_UPDATE_COMMAND_UI(4587, OnUpdateListKind)
    ON_UPDATE_COMMAND_UI(4588, OnUpdateListKind)
    ON_UPDATE_COMMAND_UI(4589, OnUpdateListKind)
    ON_UPDATE_COMMAND_UI(4593, OnUpdateListKind)
    ON_UPDATE_COMMAND_UI(4594, OnUpdateListKind)
    ON_COMMAND(4465, OnWindowNewLatLonMapView)
    ON_COMMAND(4466, OnWindowNewOSMMapView)
    ON_COMMAND(4467, OnWindowNewOSMAerialView)
END_MESSAGE_MAP()

CSolvantricSplitterMDIChildWnd::CSolvantricSplitterMDIChildWnd()
    : m_bSkipKeepCenter(false), m_nListType(kCreatedListType)
{
    m_strViewTitle.LoadString(2440);
}

// Only the kinds of the kind box have a type here. Shapes (4) and notes (5) give 0 although the
// table has types for them, which is why DoInitialListView reads the table for those two. The
// lookup is used without a null test, so a kind added to these cases needs a row in kListKinds as
// well.
int CSolvantricSplitterMDIChildWnd::ListTypeOfKind(UINT nKind)
{
    switch (nKind) {
    case 1:
    case 2:
    case 3:
    case 7:
    case 8:
        return FindListKind(nKind)->nListType;
    default:
        return 0;
    }
}

// Keeps the saved kind while the document has something of it, and otherwise takes the kind with
// the most items. With routes (2) saved and a document of 0 routes, 40 waypoints and 3 tracks, the
// waypoints win and 1 is returned.
UINT CSolvantricSplitterMDIChildWnd::ChooseInitialListKind(UINT nSavedKind, const CTerraDoc* pDoc)
{
    // A saved kind that cannot be counted is judged by the waypoints, yet it is returned
    // unchanged: a saved 9 with 5 waypoints in the document gives 9.
    const UINT nCounted =
        nSavedKind == 2 || nSavedKind == 3 || nSavedKind == 4 || nSavedKind == 5 || nSavedKind == 7 || nSavedKind == 8
            ? nSavedKind
            : 1;
    if (CountOfListKind(pDoc, nCounted) != 0)
        return nSavedKind;
    UINT nKind = nSavedKind;
    int nMost = 0;
    for (UINT nCandidate : {1u, 2u, 3u, 4u, 5u, 7u, 8u}) {
        const int nCount = CountOfListKind(pDoc, nCandidate);
        // The strict comparison gives a tie to the earlier candidate, and a document with nothing
        // in it keeps the saved kind.
        if (nCount > nMost) {
            nMost = nCount;
            nKind = nCandidate;
        }
    }
    return nKind;
}

void CSolvantricSplitterMDIChildWnd::DoInitialListView(CDocument* pDoc)
{
    UINT nKind = 0;
    try {
        // The kind picked for this document is not written back, so opening a file without routes
        // does not change a saved preference for routes; ShowListKind is what saves a kind.
        nKind = static_cast<UINT>(GetSettingInt(_T("Initial View"), _T("List View"), 1));
        nKind = ChooseInitialListKind(nKind, DYNAMIC_DOWNCAST(CTerraDoc, pDoc));
        // Shapes and notes have lists too: a kind chosen is a kind shown.
        const CListKindInfo* pInfo = FindListKind(nKind);
        const int nListType = nKind == 4 || nKind == 5 ? pInfo->nListType : ListTypeOfKind(nKind);
        // A kind without a list type leaves m_nListType as it is, and ApplyListType then works
        // with the earlier type.
        if (nListType != 0)
            m_nListType = nListType;
        ApplyListType();
    } catch (CException* e) {
        ReportExceptionA(nKind, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::DoInitialListView", e);
        e->Delete();
    }
}

void CSolvantricSplitterMDIChildWnd::DoInitialMapView(CDocument* /*pDoc*/) {}

// The command is posted, not sent, so the list changes only after the current handler has
// returned. Kind 7, for example, posts 4593. Code that needs the new list at once calls
// DoListViewImmediate.
void CSolvantricSplitterMDIChildWnd::DoListView(UINT nKind)
{
    try {
        const CListKindInfo* pInfo = FindListKind(nKind);
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->PostMessage(WM_ZOLX_SEND_COMMAND, pInfo ? pInfo->nCommand : 0, 0);
    } catch (CException* e) {
        ReportExceptionA(nKind, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::DoListView", e);
        e->Delete();
    }
}

void CSolvantricSplitterMDIChildWnd::ShowListKind(UINT nKind, int nListType, BOOL bActivate)
{
    // This is the setting DoInitialListView reads for the next document opened.
    SetSettingInt(_T("Initial View"), _T("List View"), static_cast<int>(nKind));
    if (bActivate)
        ActivateListPane();
    m_nListType = nListType;
    ApplyListType();
}

// Null before the splitter has a window or when the pane holds another view, so callers test the
// result.
CBaseListView* CSolvantricSplitterMDIChildWnd::GetBaseListView()
{
    return dynamic_cast<CBaseListView*>(GetListView());
}

void CSolvantricSplitterMDIChildWnd::ApplyListType()
{
    CBaseListView* pList = GetBaseListView();
    // A list without a window is left alone while m_nListType keeps the wanted type, and a list
    // that already has the type is not set again.
    if (pList && pList->GetSafeHwnd() && pList->GetListType() != m_nListType)
        pList->SetListType(m_nListType);
}

void CSolvantricSplitterMDIChildWnd::DoAutoFitColumns()
{
    if (CBaseListView* pList = GetBaseListView())
        pList->DoAutoFitColumns();
}

void CSolvantricSplitterMDIChildWnd::DoSelectColumns()
{
    if (CBaseListView* pList = GetBaseListView())
        pList->SelectColumns();
}

void CSolvantricSplitterMDIChildWnd::OnFilePrintPreview(UINT nID)
{
    CView* pActive = GetActiveView();
    CBaseListView* pList = GetBaseListView();
    // The frame offers a command to its active view before its own handlers, so an active list has
    // already had its turn and must not be sent the command a second time.
    if (!pActive || !pList || pActive == pList)
        return;
    ActivateListPane();
    pList->SendMessage(WM_COMMAND, nID, 0);
}

void CSolvantricSplitterMDIChildWnd::OnUpdateListKind(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    CBaseListView* pList = GetBaseListView();
    if (!pList) {
        pCmdUI->SetCheck(0);
        return;
    }
    // These are list types, not kinds: the photo command 4593 is compared with 6, although photos
    // are kind 7. Command 4587 has no case and keeps the 1.
    int nShown = 1;
    switch (pCmdUI->m_nID) {
    case 4588:
        nShown = 2;
        break;
    case 4589:
        nShown = 3;
        break;
    case 4590:
        nShown = 4;
        break;
    case 4591:
        nShown = 5;
        break;
    case 4593:
        nShown = 6;
        break;
    case 4594:
        nShown = 7;
        break;
    case 4595:
        nShown = 8;
        break;
    case 4596:
        nShown = 9;
        break;
    default:
        break;
    }
    pCmdUI->SetCheck(pList->GetListType() == nShown);
}

// Only the first list that is not empty is shown, in the order waypoints, routes, tracks, photos,
// geocaches. Given 2 routes and 5 tracks, the route list opens with the 2 routes selected and the
// tracks are passed over. Null and empty lists are treated alike.
void CSolvantricSplitterMDIChildWnd::ViewInList(CWaypointList* pWaypoints, CRouteList* pRoutes, CTrackList* pTracks,
                                                CShapeList*, CNoteList*, CPhotoList* pPhotos, CGeocacheList* pGeocaches,
                                                CObList*, BOOL bActivate)
{
    try {
        if (bActivate)
            ActivateListPane();
        // The list must have its new type before items are selected in it, so the switch is the
        // immediate one; a posted command would arrive after the selection.
        auto show = [this, bActivate](UINT nKind) {
            DoListViewImmediate(nKind, bActivate);
            return GetBaseListView();
        };
        if (pWaypoints && !pWaypoints->IsEmpty()) {
            if (CBaseListView* pList = show(1))
                pList->SelectWaypoints(pWaypoints);
        } else if (pRoutes && !pRoutes->IsEmpty()) {
            if (CBaseListView* pList = show(2))
                pList->SelectRoutes(pRoutes);
        } else if (pTracks && !pTracks->IsEmpty()) {
            if (CBaseListView* pList = show(3))
                pList->SelectTracks(pTracks);
        } else if (pPhotos && !pPhotos->IsEmpty()) {
            if (CBaseListView* pList = show(7))
                pList->SelectPhotos(pPhotos);
        } else if (pGeocaches && !pGeocaches->IsEmpty()) {
            if (CBaseListView* pList = show(8))
                pList->SelectGeocaches(pGeocaches);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::ViewInList", e);
        e->Delete();
    }
}

void CSolvantricSplitterMDIChildWnd::ViewInListByText(CString strText, UINT nKind)
{
    try {
        ActivateListPane();
        DoListViewImmediate(nKind, TRUE);
        CBaseListView* pList = GetBaseListView();
        if (!pList)
            return;
        pList->SetAppliedFindText(strText);
        // Without a CEdit under this id the text has still been handed to the list; only the box
        // and the focus are left alone.
        if (auto* pFind = DYNAMIC_DOWNCAST(CEdit, pList->GetDlgItem(CBaseListView::kFindBoxId))) {
            pFind->SetWindowText(strText);
            pFind->SetFocus();
            // The whole text is selected, so that typing replaces it.
            pFind->SetSel(0, -1, FALSE);
        }
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::ViewInList", e);
        e->Delete();
    }
}

// Switches within the call, unlike DoListView. A kind for which ListTypeOfKind gives 0, such as 4
// or 5, changes nothing, not even the active pane.
void CSolvantricSplitterMDIChildWnd::DoListViewImmediate(UINT nKind, BOOL bActivate)
{
    try {
        const int nListType = ListTypeOfKind(nKind);
        CBaseListView* pList = GetBaseListView();
        // For a kind already shown the list is not touched and the setting is not written; at most
        // the pane is activated.
        if (nListType != 0 && pList && pList->GetListType() == nListType) {
            if (bActivate)
                ActivateListPane();
            return;
        }
        if (nListType != 0)
            ShowListKind(nKind, nListType, bActivate);
    } catch (CException* e) {
        ReportExceptionA(nKind, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::DoListViewImmediate", e);
        e->Delete();
    }
}

// Leaves the box with a single selected entry that carries the kind as item data. GetListViews
// relies on that selection when it fills in the full choice.
void CSolvantricSplitterMDIChildWnd::InitializeListView(CComboBox* pCombo, UINT nKind)
{
    try {
        pCombo->ResetContent();
        const int nIndex = pCombo->AddString(KindName(nKind));
        pCombo->SetItemData(nIndex, nKind);
        pCombo->SetCurSel(nIndex);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::InitializeListView", e);
        e->Delete();
    }
}

void CSolvantricSplitterMDIChildWnd::GetListViews(CComboBox* pCombo, CDocument* pDoc)
{
    // Counts the entries added so far; an error report carries it to tell how far the filling
    // came.
    int nEntry = 0;
    try {
        const int nCurrent = pCombo->GetCurSel();
        if (nCurrent < 0)
            ReportAssertion(nCurrent, 0, kSourceFile, __LINE__);
        // The chosen kind has to be read before ResetContent, which drops the entries together
        // with their item data.
        const auto nChosen = static_cast<UINT>(pCombo->GetItemData(nCurrent));
        pCombo->ResetContent();
        const auto* pTerraDoc = DYNAMIC_DOWNCAST(CTerraDoc, pDoc);
        for (UINT nKind : kOfferedKinds) {
            CString strEntry;
            strEntry.Format(_T("%s (%d)"), KindName(nKind).GetString(), CountOfListKind(pTerraDoc, nKind));
            const int nIndex = pCombo->AddString(strEntry);
            pCombo->SetItemData(nIndex, nKind);
            // The choice is found again by kind, since the text now holds a count and the position
            // may differ. A chosen kind that the box does not offer, such as 4, leaves nothing
            // selected.
            if (nKind == nChosen)
                pCombo->SetCurSel(nIndex);
            ++nEntry;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nEntry), kSourceFile, __LINE__,
                         "CSolvantricSplitterMDIChildWnd::GetListViews", e);
        e->Delete();
    }
}

BOOL CSolvantricSplitterMDIChildWnd::OnPaneChanged(bool bToList, bool /*bUnused*/, UINT /*nId*/)
{
    m_wndSplitter.SetActivePane(0, bToList ? 0 : 1);
    return TRUE;
}

// The highlight value is 1 while the map is the active view and 0 for the list; with no active
// view the bars stay as they were.
void CSolvantricSplitterMDIChildWnd::UpdatePanes()
{
    CView* pActive = GetActiveView();
    if (!pActive)
        return;
    m_wndSplitter.SetActivePaneHighlight(0, pActive == m_wndSplitter.GetPane(0, 1) ? 1 : 0);
    m_wndSplitter.RefreshSplitBars();
}

// Opens a column that has been shut by giving it the whole width of the other one, which is shut
// in its place. With nOpen 1, a map column of 0 and a list column of 790, the list goes to 0 and
// the map to 790. A column at or above its minimum width is left alone. The 1 - nOpen holds for
// exactly two columns.
void CSolvantricSplitterMDIChildWnd::OpenShutColumn(CSplitterWnd& splitter, int nOpen)
{
    const int nOther = 1 - nOpen;
    int cxCur = 0;
    int cxMin = 0;
    splitter.GetColumnInfo(nOpen, cxCur, cxMin);
    if (cxCur >= cxMin)
        return;
    int cxOtherCur = 0;
    int cxOtherMin = 0;
    splitter.GetColumnInfo(nOther, cxOtherCur, cxOtherMin);
    splitter.SetColumnInfo(nOther, 0, cxOtherMin);
    splitter.SetColumnInfo(nOpen, cxOtherCur, cxMin);
    // SetColumnInfo only stores the widths; the panes move when the layout is computed.
    splitter.RecalcLayout();
}

void CSolvantricSplitterMDIChildWnd::ActivateMapPane()
{
    try {
        // The column is opened before its pane is made active, or the focus would go to a view
        // that cannot be seen.
        OpenShutColumn(m_wndSplitter, 1);
        m_wndSplitter.SetActivePane(0, 1);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::ActivateMapPane", e);
        e->Delete();
    }
}

void CSolvantricSplitterMDIChildWnd::ActivateListPane()
{
    try {
        OpenShutColumn(m_wndSplitter, 0);
        m_wndSplitter.SetActivePane(0, 0);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::ActivateListPane", e);
        e->Delete();
    }
}

// Null until the splitter has a window. The class check here reports a mismatch, while
// GetBaseListView makes its own test before it uses the list's methods.
CView* CSolvantricSplitterMDIChildWnd::GetListView()
{
    CWnd* pPane = m_wndSplitter.GetSafeHwnd() ? m_wndSplitter.GetPane(0, 0) : nullptr;
    if (pPane && !pPane->IsKindOf(ListPaneViewClass()))
        ReportAssertion(0, 1, kSourceFile, __LINE__);
    return static_cast<CView*>(pPane);
}

CView* CSolvantricSplitterMDIChildWnd::GetMapView()
{
    CWnd* pPane = m_wndSplitter.GetSafeHwnd() ? m_wndSplitter.GetPane(0, 1) : nullptr;
    if (pPane && !pPane->IsKindOf(MapPaneViewClass()))
        ReportAssertion(0, 1, kSourceFile, __LINE__);
    return static_cast<CView*>(pPane);
}

// Closing the map does not destroy its view: the flag is set for the next SwitchMapView and
// command 4460, the white background, is posted to the main window. Any other view, or null,
// closes the whole child window.
void CSolvantricSplitterMDIChildWnd::RequestCloseView(CView* pView)
{
    if (pView && pView == GetMapView()) {
        // A closed map shows the white background instead; the centre it had is not kept.
        m_bSkipKeepCenter = true;
        if (CWnd* pMain = AfxGetMainWnd())
            pMain->PostMessage(WM_ZOLX_SEND_COMMAND, 4460, 0);
        return;
    }
    // Posted, so the window does not go while the view that asked is still in its own handler.
    PostMessage(WM_CLOSE);
}

// Tests the class itself, so the map handlers below can take a pointer that is not null as a real
// CMapView.
CMapView* CSolvantricSplitterMDIChildWnd::GetMapPaneView()
{
    CView* pView = GetMapView();
    return pView && pView->IsKindOf(RUNTIME_CLASS(CMapView)) ? static_cast<CMapView*>(pView) : nullptr;
}

CMapView* CSolvantricSplitterMDIChildWnd::SwitchMapView(int nType, void* /*pContext*/)
{
    int nStep = 1;
    try {
        ActivateMapPane();
        nStep = 2;
        CMapView* pMap = GetMapPaneView();
        if (!pMap)
            return nullptr;
        nStep = 3;
        // The flag set by RequestCloseView counts for one switch only, so it is cleared here and
        // the next switch keeps the centre again.
        if (m_bSkipKeepCenter) {
            m_bSkipKeepCenter = false;
        } else if (CTerraDoc* pDoc = pMap->GetTerraDoc()) {
            nStep = 4;
            // Scale and centre are read while the old map type is still in place; after
            // SwitchMapType they would be those of the new one.
            const double dMetersPerPixel = pMap->GetMetersPerPixel();
            double dLat = 0.0, dLon = 0.0;
            pMap->GetCenter(dLat, dLon);
            nStep = 5;
            pDoc->SetMapCenter(dLat, dLon, dMetersPerPixel);
        }
        nStep = 6;
        SetSettingInt(_T("Initial View"), _T("Map View"), nType);
        nStep = 7;
        IncrementUsageCounter(_T("Switch Map View"));
        nStep = 8;
        pMap->SwitchMapType(nType, 1040);
        return pMap;
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred while switching between map types.\r\nLine %d, Map %d."), nStep, nType);
        ReportException(static_cast<DWORD>(nType), kSourceFile, __LINE__, strText, TRUE, e);
        e->Delete();
        return nullptr;
    }
}

void CSolvantricSplitterMDIChildWnd::OnMapPaneCommand(UINT nID)
{
    CView* pActive = GetActiveView();
    CMapView* pMap = GetMapPaneView();
    // The map takes its own commands before the frame when it is active.
    if (!pActive || !pMap || pActive == pMap)
        return;
    ActivateMapPane();
    // A zero high word and a zero lParam make this look like a menu choice to the map.
    pMap->SendMessage(WM_COMMAND, nID, 0);
}

// The map is asked directly for the state of the item, so updating a menu or toolbar never changes
// the active pane.
void CSolvantricSplitterMDIChildWnd::OnUpdateMapPaneCommand(CCmdUI* pCmdUI)
{
    CMapView* pMap = GetMapPaneView();
    if (!pMap) {
        pCmdUI->Enable(FALSE);
        return;
    }
    // As the map would show it were it active; a command it has no update handler for is on.
    if (!pMap->OnCmdMsg(pCmdUI->m_nID, CN_UPDATE_COMMAND_UI, pCmdUI, nullptr))
        pCmdUI->Enable(TRUE);
}

void CSolvantricSplitterMDIChildWnd::OnUpdateMapStatusPane(CCmdUI* pCmdUI)
{
    CMapView* pMap = GetMapPaneView();
    if (!pMap)
        return;
    // The format and the scale are this map's. The cursor and the distance follow the mouse over
    // an active map; until then the panes are named, as at the start, and nothing of the window
    // shown before stays in them.
    if (pCmdUI->m_nID == kCursorStatusPane || pCmdUI->m_nID == kDistanceStatusPane) {
        CString strName;
        // The id of the status pane is also the id of its name string.
        CStringUtils::LoadString(__LINE__, strName, pCmdUI->m_nID);
        pCmdUI->SetText(strName);
        return;
    }
    pMap->OnCmdMsg(pCmdUI->m_nID, CN_UPDATE_COMMAND_UI, pCmdUI, nullptr);
}

// The command id is handed to the map unchanged as the tool. The pane is activated first, so the
// tool is picked on a map that is open and active.
void CSolvantricSplitterMDIChildWnd::OnChangeMode(UINT nID)
{
    CMapView* pMap = GetMapPaneView();
    if (!pMap)
        return;
    ActivateMapPane();
    pMap->OnSelectTool(nID);
}

void CSolvantricSplitterMDIChildWnd::OnUpdateMode(CCmdUI* pCmdUI)
{
    try {
        // Without a map the item keeps the state it had.
        if (CMapView* pMap = GetMapPaneView())
            pMap->OnUpdateTool(pCmdUI);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::OnUpdateMode", e);
        e->Delete();
    }
}

void CSolvantricSplitterMDIChildWnd::OnUpdateMapType(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    CMapView* pMap = GetMapPaneView();
    if (!pMap) {
        pCmdUI->SetCheck(0);
        return;
    }
    // Command 4460 takes the last branch: the white background is a map type like the others, so
    // its item is checked after a map has been closed.
    const int nShown = pCmdUI->m_nID == 4461   ? MAP_TYPE_STREET
                       : pCmdUI->m_nID == 4462 ? MAP_TYPE_AERIAL
                                               : MAP_TYPE_WHITE;
    pCmdUI->SetCheck(pMap->GetMapType() == nShown);
}

void CSolvantricSplitterMDIChildWnd::OnUpdateCustomMapView(CCmdUI* pCmdUI, int n)
{
    if (n < 1 || n > 9)
        return;
    // Server numbers run from 1 to 9 and become consecutive characters from '=' on: 1 gives '='
    // (61) and 9 gives 'E' (69). The range check above keeps other characters out.
    const CString strSection = CImageTile::GetCustomMapServerKey('=' + n - 1);
    auto* pProfile = GetPreferenceProfile();
    CString strName;
    // The template decides, not the name: a server without one shows its number even when a map
    // name is stored.
    if (pProfile->GetProfileString(strSection, _T("Template"), CString()).IsEmpty())
        strName.Format(_T("Custom Map %d"), n);
    else
        strName = pProfile->GetProfileString(strSection, _T("Map Name"), CString());
    CString strText;
    // For server 3 without a template this gives "Show Custom Map 3", a tab and "Ctrl+Shift+&3";
    // the '&' makes the digit the item's access key.
    strText.Format(_T("Show %s\tCtrl+Shift+&%d"), strName.GetString(), n);
    pCmdUI->SetText(strText);
}

// The list writes before the map, and a pane that is absent is skipped; the closing line break is
// written in either case.
void CSolvantricSplitterMDIChildWnd::WriteViewReport(FILE* pFile)
{
    if (!pFile)
        return;
    if (CBaseListView* pList = GetBaseListView())
        pList->DumpState(pFile);
    if (CMapView* pMap = GetMapPaneView())
        pMap->WriteReport(pFile);
    std::fputs("\r\n", pFile);
}
