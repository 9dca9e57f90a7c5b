// The child frame of every document, with the geocache page, the list and the map.
#include "shell/QuorvelMDIChildWnd.h"

#include "afx/AfxDocTemplate.h"
#include "document/TerraDoc.h"
#include "foundation/Errors.h"
#include "foundation/Preferences.h"
#include "lists/GeocacheHTMLView.h"
#include "mapview/MapView.h"
#include "shell/QuorvelView.h"

#include <algorithm>

namespace {

// Builds and manages a document window split into a left column, with the geocache page above the
// list, and a map on the right. OnCreateClient nests one splitter in the other and restores the
// pane sizes that OnDestroy stored. The initial-view methods then choose a list and map type from
// the settings. The remaining methods reach a pane by its fixed place: page at inner (0, 0), list
// at inner (1, 0), map at outer (0, 1).
constexpr LPCSTR kSourceFile = "src/shell/QuorvelMDIChildWnd";

// Ties one pane's stored size to its default and to the minimum the splitter enforces, so that
// reading and writing use the same entry name.
struct PaneSize
{
    LPCTSTR lpszEntry;
    int nDefault;
    int nMinimum;
};
// The outer splitter's two columns and the inner splitter's two rows.
constexpr PaneSize kListColumn = {_T("Splitter 10"), 660, 140};
constexpr PaneSize kMapColumn = {_T("Splitter 11"), 100, 40};
constexpr PaneSize kPageRow = {_T("Splitter 20"), 480, 20};
constexpr PaneSize kListRow = {_T("Splitter 21"), 140, 20};

int ReadPaneSize(const PaneSize& size)
{
    // A negative stored size is raised to 0. The pane's minimum is not applied here but handed to
    // the splitter separately.
    return std::max(GetSettingInt(_T("Frame"), size.lpszEntry, size.nDefault), 0);
}

} // namespace

const CRuntimeClass* GeocachePaneViewClass()
{
    return RUNTIME_CLASS(CGeocacheHTMLView);
}

IMPLEMENT_DYNCREATE(CQuorvelMDIChildWnd, CSolvantricSplitterMDIChildWnd)

BEGIN_MESSAGE_MAP(CQuorvelMDIChildWnd, CSolvantricSplitterMDIChildWnd)
    ON_WM_DESTROY()
    ON_COMMAND_RANGE(5969, 5969, DoPrintPreview)
    ON_UPDATE_COMMAND_UI(5969, OnUpdatePrintPreview)
END_MESSAGE_MAP()

CGeocacheHTMLView* CQuorvelMDIChildWnd::GetGeocacheView()
{
    // The splitter has no window or rows when the frame uses the shared layout or is not built
    // yet, so callers must expect null.
    if (!m_wndInnerSplitter.GetSafeHwnd() || m_wndInnerSplitter.GetRowCount() < 1)
        return nullptr;
    return dynamic_cast<CGeocacheHTMLView*>(m_wndInnerSplitter.GetPane(0, 0));
}

void CQuorvelMDIChildWnd::ShowGeocache(CGeocache* pGeocache, int nLogId)
{
    if (CGeocacheHTMLView* pView = GetGeocacheView())
        pView->SetGeocache(pGeocache, nLogId);
}

void CQuorvelMDIChildWnd::ShowGeocacheLogPage(CGeocache* pGeocache)
{
    if (CGeocacheHTMLView* pView = GetGeocacheView())
        pView->ShowLogForm(pGeocache);
}

void CQuorvelMDIChildWnd::DoPrintPreview(UINT)
{
    CView* pActive = GetActiveView();
    if (!pActive || dynamic_cast<CGeocacheHTMLView*>(pActive))
        return;
    if (CGeocacheHTMLView* pView = GetGeocacheView())
        pView->OnPrintPage();
}

void CQuorvelMDIChildWnd::OnUpdatePrintPreview(CCmdUI* pCmdUI)
{
    CGeocacheHTMLView* pView = GetGeocacheView();
    // Without a shown geocache there is nothing to print, so the command is greyed.
    pCmdUI->Enable(pView && pView->GetGeocache() != nullptr);
}

BOOL CQuorvelMDIChildWnd::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // A frame made for another view class keeps the shared layout, and its inner splitter is not
    // created.
    if (!pContext || pContext->m_pNewViewClass != RUNTIME_CLASS(CQuorvelView))
        return CSolvantricSplitterMDIChildWnd::OnCreateClient(lpcs, pContext);
    if (!m_wndSplitter.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    // The inner splitter fills a pane of the outer one, so it must be the outer's child and carry
    // the id of cell (0, 0), by which the outer splitter finds it.
    if (!m_wndInnerSplitter.CreateStatic(&m_wndSplitter, 2, 1, WS_CHILD | WS_VISIBLE | WS_BORDER,
                                         m_wndSplitter.IdFromRowCol(0, 0)))
        return FALSE;
    if (!m_wndInnerSplitter.CreateView(1, 0, ListPaneViewClass(), CSize(600, 400), pContext) ||
        !m_wndInnerSplitter.CreateView(0, 0, GeocachePaneViewClass(), CSize(600, 400), pContext) ||
        !m_wndSplitter.CreateView(0, 1, MapPaneViewClass(), CSize(100, 100), pContext))
        return FALSE;

    // These stored sizes replace the ones given to CreateView above.
    m_wndSplitter.SetColumnInfo(0, ReadPaneSize(kListColumn), kListColumn.nMinimum);
    m_wndSplitter.SetColumnInfo(1, ReadPaneSize(kMapColumn), kMapColumn.nMinimum);
    m_wndInnerSplitter.SetRowInfo(0, ReadPaneSize(kPageRow), kPageRow.nMinimum);
    m_wndInnerSplitter.SetRowInfo(1, ReadPaneSize(kListRow), kListRow.nMinimum);
    return TRUE;
}

void CQuorvelMDIChildWnd::OnDestroy()
{
    // The counts tell the nested layout from the shared one, which has no sizes to store under
    // these entries.
    if (m_wndInnerSplitter.GetRowCount() == 2 && m_wndSplitter.GetColumnCount() == 2) {
        int nCur[4] = {};
        int nMin = 0;
        m_wndSplitter.GetColumnInfo(0, nCur[0], nMin);
        m_wndSplitter.GetColumnInfo(1, nCur[1], nMin);
        m_wndInnerSplitter.GetRowInfo(0, nCur[2], nMin);
        m_wndInnerSplitter.GetRowInfo(1, nCur[3], nMin);
        // Panes never laid out have no size to keep, and neither has a window not shown (one
        // closed in its first layout, or at the end of a session that hid it). A layout cut to
        // fit a window too small for it keeps the sizes chosen before: the cut ones are the
        // moment's, and would leave the map of every later window at its minimum.
        if (*std::min_element(std::begin(nCur), std::end(nCur)) >= 0 && IsWindowVisible()) {
            if (m_wndSplitter.WasFirstColumnCut()) {
                nCur[0] = m_wndSplitter.GetFirstColumnIdeal();
                // The map's width was squeezed too, so the stored value is read and written back
                // in its place. The list row below is treated alike.
                nCur[1] = ReadPaneSize(kMapColumn);
            }
            if (m_wndInnerSplitter.WasFirstRowCut()) {
                nCur[2] = m_wndInnerSplitter.GetFirstRowIdeal();
                nCur[3] = ReadPaneSize(kListRow);
            }
            SetSettingInt(_T("Frame"), kListColumn.lpszEntry, nCur[0]);
            SetSettingInt(_T("Frame"), kMapColumn.lpszEntry, nCur[1]);
            SetSettingInt(_T("Frame"), kPageRow.lpszEntry, nCur[2]);
            SetSettingInt(_T("Frame"), kListRow.lpszEntry, nCur[3]);
        }
    }
    // Called last, because the panes have to be measured while the splitters still exist.
    CSolvantricSplitterMDIChildWnd::OnDestroy();
}

UINT CQuorvelMDIChildWnd::ChooseInitialListKind(UINT nSavedKind, const CTerraDoc* pDoc)
{
    // Kinds other than 1, 2, 3 and 7 are counted as 8. A saved 5, for example, is kept as 5 when
    // the document has entries of kind 8.
    const UINT nCounted = nSavedKind == 1 || nSavedKind == 2 || nSavedKind == 3 || nSavedKind == 7 ? nSavedKind : 8;
    if (CountOfListKind(pDoc, nCounted) != 0)
        return nSavedKind;
    UINT nKind = nSavedKind;
    int nMost = 0;
    for (UINT nCandidate : {1u, 2u, 3u, 7u, 8u}) {
        const int nCount = CountOfListKind(pDoc, nCandidate);
        // The strict comparison lets the earlier kind win a tie: counts of 0, 5 and 5 for kinds 1,
        // 2 and 3 choose 2. With every count 0 the saved kind stays.
        if (nCount > nMost) {
            nMost = nCount;
            nKind = nCandidate;
        }
    }
    return nKind;
}

void CQuorvelMDIChildWnd::DoInitialListView(CDocument* pDoc)
{
    // Declared outside the try block so that the report can name the kind being handled.
    UINT nKind = 0;
    try {
        nKind = static_cast<UINT>(GetSettingInt(_T("Initial View"), _T("List View"), 1));
        nKind = ChooseInitialListKind(nKind, DYNAMIC_DOWNCAST(CTerraDoc, pDoc));
        // A kind without a list type gives 0, and the present type is then kept and applied.
        if (const int nListType = ListTypeOfKind(nKind))
            m_nListType = nListType;
        ApplyListType();
    } catch (CException* e) {
        ReportExceptionA(nKind, kSourceFile, __LINE__, "CQuorvelMDIChildWnd::DoInitialListView", e);
        e->Delete();
    }
}

int CQuorvelMDIChildWnd::ChooseInitialMapType(int nSavedType)
{
    // Types 0, 5 and 6 are restored; any other saved number, such as 3, falls back to 0.
    return nSavedType == 0 || nSavedType == 5 || nSavedType == 6 ? nSavedType : 0;
}

void CQuorvelMDIChildWnd::DoInitialMapView(CDocument* /*pDoc*/)
{
    // Tells the exception report how far the work had come.
    int nStep = 1;
    try {
        // An unexpected layout is reported, but the work goes on, since the map pane is looked up
        // separately below.
        if (m_wndSplitter.GetRowCount() != 1 || m_wndSplitter.GetColumnCount() != 2)
            ReportAssertion(m_wndSplitter.GetColumnCount(), 2, kSourceFile, __LINE__);
        if (m_wndInnerSplitter.GetRowCount() != 2 || m_wndInnerSplitter.GetColumnCount() != 1)
            ReportAssertion(m_wndInnerSplitter.GetRowCount(), 2, kSourceFile, __LINE__);
        nStep = 2;
        const int nSaved = GetSettingInt(_T("Initial View"), _T("Map View"), 0);
        nStep = 3;
        if (CView* pMap = GetMapView()) {
            m_nMapType = ChooseInitialMapType(nSaved);
            // The type is remembered even when the pane holds another kind of view; only a
            // CMapView is told to switch.
            if (pMap->IsKindOf(RUNTIME_CLASS(CMapView)))
                static_cast<CMapView*>(pMap)->SwitchMapType(m_nMapType, 1030);
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(nStep), kSourceFile, __LINE__, "CQuorvelMDIChildWnd::DoInitialMapView", e);
        e->Delete();
    }
}

CView* CQuorvelMDIChildWnd::GetListView()
{
    return m_wndInnerSplitter.GetSafeHwnd() ? static_cast<CView*>(m_wndInnerSplitter.GetPane(1, 0)) : nullptr;
}

void CQuorvelMDIChildWnd::ActivateListPane()
{
    try {
        // The column is opened first, or the list would become active in a column shut from sight.
        OpenShutColumn(m_wndSplitter, 0);
        m_wndInnerSplitter.SetActivePane(1, 0);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, __LINE__, "CSolvantricSplitterMDIChildWnd::ActivateListPane", e);
        e->Delete();
    }
}

void CQuorvelMDIChildWnd::UpdatePanes()
{
    CView* pActive = GetActiveView();
    if (!pActive)
        return;
    if (pActive == m_wndSplitter.GetPane(0, 1)) {
        // The highlight belongs to one splitter at a time, and -1, -1 clears it in the other.
        // Without that, two panes would look active after a change between them.
        m_wndSplitter.SetActivePaneHighlight(0, 1);
        m_wndInnerSplitter.SetActivePaneHighlight(-1, -1);
    } else {
        // Any active view that is neither the map nor the list counts as the page in row 0.
        m_wndInnerSplitter.SetActivePaneHighlight(pActive == m_wndInnerSplitter.GetPane(1, 0) ? 1 : 0, 0);
        m_wndSplitter.SetActivePaneHighlight(-1, -1);
    }
    m_wndSplitter.RefreshSplitBars();
    m_wndInnerSplitter.RefreshSplitBars();
}

CView* CQuorvelMDIChildWnd::ReplaceSecondPane(const CRuntimeClass* pViewClass)
{
    // Opens the column and makes the list pane active before its view is exchanged, so the new
    // view does not appear in a shut column.
    ActivateListPane();
    return m_wndInnerSplitter.ReplaceView(1, 0, pViewClass, ListPaneViewClass(), nullptr, CSize(100, 100));
}
