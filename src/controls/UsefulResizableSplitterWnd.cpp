// The splitter of the document frames.
#include "controls/UsefulResizableSplitterWnd.h"

#include "afx/AfxConv.h"
#include "afx/AfxDCWindow.h"
#include "afx/AfxDocTemplate.h"
#include "afx/AfxDocument.h"
#include "afx/AfxFrame.h"
#include "foundation/Errors.h"

#include <algorithm>

namespace {
// Extends the base splitter with view replacement, a layout that respects minimum sizes, and
// column tracking. RecalcLayout adjusts the column and row records with KeepMinimumSizes and
// FitFirstPane, lets the base place the panes, then puts back the ideal sizes that were cut for
// this pass. TrackColumnSize stores a drag as a new ideal size through TrackColumn and deletes a
// column when the result says so. ReplaceView swaps the view of one pane on the same document and
// lays out again. MFC exceptions are caught and reported in these steps.
constexpr LPCSTR kSourceFile = "src/controls/UsefulResizableSplitterWnd";
} // namespace

IMPLEMENT_DYNAMIC(CUsefulResizableSplitterWnd, CResizableSplitterWnd)

BEGIN_MESSAGE_MAP(CUsefulResizableSplitterWnd, CResizableSplitterWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CUsefulResizableSplitterWnd::CUsefulResizableSplitterWnd() : m_nActiveRow(0), m_nActiveCol(0)
{
    // These sizes hold until ApplyScreenScale replaces them with scaled ones.
    m_cxSplitter = m_cySplitter = 8;
    m_cxSplitterGap = m_cySplitterGap = 8;
}

CView* CUsefulResizableSplitterWnd::ReplaceView(int row, int col, const CRuntimeClass* pNewViewClass,
                                                const CRuntimeClass* pAcceptedClass,
                                                const CRuntimeClass* pOtherAcceptedClass, SIZE /*sizeUnused*/)
{
    // Printed as the line in the error text, so a report shows how far the switch got: 5 means
    // DestroyWindow, 8 means CreateView.
    int nStep = 0;
    CString strOldClass;
    CString strNewClass = pNewViewClass ? AfxUtf8ToString(pNewViewClass->m_lpszClassName) : CString();
    try {
        LogValueA("CUsefulResizableSplitterWnd::ReplaceView in", static_cast<DWORD>(col));
        nStep = 1;
        CWnd* pOldPane = GetPane(row, col);
        const bool bAccepted = pOldPane && ((pAcceptedClass && pOldPane->IsKindOf(pAcceptedClass)) ||
                                            (pOtherAcceptedClass && pOldPane->IsKindOf(pOtherAcceptedClass)));
        if (!bAccepted || !pNewViewClass)
            ReportAssertion(pOldPane ? 1 : 0, 1, kSourceFile, __LINE__);
        auto* pOldView = static_cast<CView*>(pOldPane);
        strOldClass = AfxUtf8ToString(pOldView->GetRuntimeClass()->m_lpszClassName);
        CRect rectOld;
        pOldView->GetWindowRect(&rectOld);
        const CSize sizeOld = rectOld.Size();
        nStep = 2;
        CDocument* pDoc = pOldView->GetDocument();
        CFrameWnd* pFrame = GetParentFrame();
        if (!pDoc || !pFrame)
            ReportPointerAssertion(pDoc, pFrame, kSourceFile, __LINE__);
        nStep = 3;
        CView* pActive = pFrame->GetActiveView();
        if (!pActive)
            ReportAssertion(0, 1, kSourceFile, __LINE__);
        // Decided while the old view still exists: a CView deletes itself once its window is
        // destroyed, so pOldView must not be used after DestroyWindow.
        const bool bMakeActive = pActive == pOldView;
        nStep = 4;

        // The document must survive the loss of this view, which may be its last one.
        const BOOL bAutoDelete = pDoc->m_bAutoDelete;
        pDoc->m_bAutoDelete = FALSE;
        nStep = 5;
        LogValueA("CUsefulResizableSplitterWnd::ReplaceView DestroyWindow in", 0);
        pOldView->DestroyWindow();
        LogValueA("CUsefulResizableSplitterWnd::ReplaceView DestroyWindow out", static_cast<DWORD>(col));
        nStep = 6;
        // Put back right after the old view has gone, so that closing the last view later treats
        // the document as before.
        pDoc->m_bAutoDelete = bAutoDelete;
        nStep = 7;

        CCreateContext context;
        context.m_pNewViewClass = pNewViewClass;
        // The new view attaches itself to this document while it is being created.
        context.m_pCurrentDoc = pDoc;
        nStep = 8;
        if (!CreateView(row, col, pNewViewClass, sizeOld, &context))
            AfxThrowResourceException();
        nStep = 9;

        auto* pNewView = DYNAMIC_DOWNCAST(CView, GetPane(row, col));
        if (!pNewView)
            ReportAssertion(0, 1, kSourceFile, __LINE__);
        if (bMakeActive)
            pFrame->SetActiveView(pNewView, TRUE);
        nStep = 10;
        // The layout comes before OnInitialUpdate, so the new view has its real size when it first
        // reads the document. OnInitialUpdate is called by hand because the frame's own initial
        // update does not run again for a view added later.
        RecalcLayout();
        nStep = 11;
        pNewView->OnInitialUpdate();
        pNewView->Invalidate();
        pNewView->UpdateWindow();
        nStep = 12;
        LogValueA("CUsefulResizableSplitterWnd::ReplaceView out", static_cast<DWORD>(col));
        return pNewView;
    } catch (CException* e) {
        CString strText;
        strText.Format(_T("An error occurred while switching the windows.\r\nColumn: %d, Line: %d\r\nOld: %s, New: %s"),
                       col, nStep, strOldClass.GetString(), strNewClass.GetString());
        ReportException(static_cast<DWORD>(col), kSourceFile, 187, strText, TRUE, e);
        e->Delete();
    }
    return nullptr;
}

void CUsefulResizableSplitterWnd::RefreshSplitBars()
{
    try {
        CRect inside;
        GetInsideRect(inside);
        // A null DC asks MFC to invalidate the bars rather than draw them now.
        DrawAllSplitBars(nullptr, inside.Width(), inside.Height());
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 247, "CUsefulResizableSplitterWnd::RefreshSplitBars", e);
        e->Delete();
    }
}

void CUsefulResizableSplitterWnd::SetActivePaneHighlight(int nRow, int nCol)
{
    m_nActiveRow = nRow;
    m_nActiveCol = nCol;
}

void CUsefulResizableSplitterWnd::KeepMinimumSizes(CRowColInfo* pColInfo, int nCols, CRowColInfo* pRowInfo, int nRows)
{
    // MFC keeps nCurSize at -1 until the first layout, so a column that was not laid out yet is
    // left alone.
    if (nCols >= 2 && pColInfo[0].nCurSize >= 0) {
        CRowColInfo& first = pColInfo[0];
        // An ideal size of 0 is a column collapsed by TrackColumn; raising it would open the
        // column again at the next layout.
        if (first.nIdealSize != 0 && first.nIdealSize < first.nMinSize)
            first.nIdealSize = first.nMinSize;
    }
    if (nRows < 1)
        return;
    CRowColInfo& first = pRowInfo[0];
    for (int row = 1; row < nRows && first.nCurSize >= 0; ++row) {
        const CRowColInfo& later = pRowInfo[row];
        // What the later row would lack if the first grew to its ideal size. With the first row at
        // 100 and ideal 150, and a later row at 80 with minimum 50, the later one would drop to
        // 30: the shortfall is 20 and the first row's ideal becomes 130.
        const int nShortfall = later.nMinSize - (later.nCurSize - (first.nIdealSize - first.nCurSize));
        if (nShortfall > 0 && later.nMinSize != 0)
            first.nIdealSize -= nShortfall;
        // Checked last in each pass, so the first row's own minimum wins over a later row's.
        if (first.nIdealSize < first.nMinSize)
            first.nIdealSize = first.nMinSize;
    }
}

bool CUsefulResizableSplitterWnd::FitFirstPane(CRowColInfo* pInfo, int nCount, int nInside, int nGap)
{
    if (nCount != 2 || nInside <= 0 || pInfo[0].nIdealSize <= nInside - nGap)
        return false;
    // With 600 inside, a gap of 8, an ideal of 900 and minimums of 50 and 100, the first pane is
    // cut to 492. The first pane's minimum wins when there is not room for both.
    pInfo[0].nIdealSize = std::max(nInside - nGap - pInfo[1].nMinSize, pInfo[0].nMinSize);
    return true;
}

void CUsefulResizableSplitterWnd::RecalcLayout()
{
    try {
        // The outer trap catches an exception thrown while the inner one is being reported.
        try {
            if (!m_pColInfo || !m_pRowInfo) {
                CResizableSplitterWnd::RecalcLayout();
                return;
            }
            KeepMinimumSizes(m_pColInfo, m_nCols, m_pRowInfo, m_nRows);
            CRect inside;
            GetInsideRect(inside);
            // Read after the minimum-size pass but before the cut, so the value put back below
            // includes a raised minimum but not the cut. Without this, one layout in a small
            // window would shrink the chosen size for good.
            const int nColumnIdeal = m_pColInfo[0].nIdealSize;
            const int nRowIdeal = m_pRowInfo[0].nIdealSize;
            const bool bColumnFitted = FitFirstPane(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
            const bool bRowFitted = FitFirstPane(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);
            CResizableSplitterWnd::RecalcLayout();
            m_bFirstColumnCut = bColumnFitted;
            m_bFirstRowCut = bRowFitted;
            if (bColumnFitted)
                m_pColInfo[0].nIdealSize = nColumnIdeal;
            if (bRowFitted)
                m_pRowInfo[0].nIdealSize = nRowIdeal;
        } catch (CException* e) {
            ReportExceptionA(308, kSourceFile, 316, "CUsefulResizableSplitterWnd::RecalcLayout", e);
            e->Delete();
        }
    } catch (CException* e) {
        ReportExceptionA(308, kSourceFile, 323, "CUsefulResizableSplitterWnd::RecalcLayout", e);
        e->Delete();
    }
}

void CUsefulResizableSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    try {
        CResizableSplitterWnd::OnDrawSplitter(pDC, nType, rect);
    } catch (CException* e) {
        ReportExceptionA(0, kSourceFile, 233, "CUsefulResizableSplitterWnd::OnDrawSplitter", e);
        e->Delete();
    }
}

CUsefulResizableSplitterWnd::TrackResult
CUsefulResizableSplitterWnd::TrackColumn(CRowColInfo* pColInfo, int nCols, int col, int xPane, bool bDynamicSplit)
{
    CRowColInfo& info = pColInfo[col];
    const int nPreviousIdeal = info.nIdealSize;
    const bool bHasNext = col + 1 < nCols;
    const int nBothCurrent = info.nCurSize + (bHasNext ? pColInfo[col + 1].nCurSize : 0);
    info.nIdealSize = xPane;
    if (xPane < info.nMinSize) {
        // With a minimum of 50, dragging a 200-pixel column to 30 collapses it to 0. Dragging a
        // collapsed column to 30 opens it at 51, because its previous ideal of 0 is not above 30.
        info.nIdealSize = nPreviousIdeal > xPane ? 0 : info.nMinSize + 1;
        return bDynamicSplit ? TrackResult::DeleteColumn : TrackResult::Keep;
    }
    // With columns of 200 and 300 and a next minimum of 100, a drag to 450 would leave the next
    // column 50, so the tracked column is set to 500, the room of both. At 400 or less the drag is
    // taken as it is.
    if (bHasNext && nBothCurrent < xPane + pColInfo[col + 1].nMinSize) {
        if (bDynamicSplit)
            return TrackResult::DeleteNextColumn;
        info.nIdealSize = nBothCurrent;
    }
    return TrackResult::Keep;
}

void CUsefulResizableSplitterWnd::TrackColumnSize(int x, int col)
{
    try {
        if (col < 0 || col >= m_nCols)
            return;
        CPoint point(x, 0);
        ClientToScreen(&point);
        // The first pane of the column starts at the column's left edge, so x in its client
        // coordinates is the width being asked for.
        if (CWnd* pPane = GetPane(0, col))
            pPane->ScreenToClient(&point);
        switch (TrackColumn(m_pColInfo, m_nCols, col, point.x, (GetStyle() & SPLS_DYNAMIC_SPLIT) != 0)) {
        case TrackResult::DeleteColumn:
            DeleteColumn(col);
            break;
        case TrackResult::DeleteNextColumn:
            DeleteColumn(col + 1);
            break;
        case TrackResult::Keep:
            break;
        }
    } catch (CException* e) {
        ReportExceptionA(static_cast<DWORD>(col), kSourceFile, 369, "CUsefulResizableSplitterWnd::TrackColumnSize", e);
        e->Delete();
    }
}

void CUsefulResizableSplitterWnd::ApplyScreenScale()
{
    CWindowDC dc(this);
    // The cast drops the fraction: at 120 pixels per inch the scale is 1.25 and the bars are 12
    // pixels, at 144 they are 15.
    const double dScale = dc.GetDeviceCaps(LOGPIXELSY) / 96.0;
    m_cxSplitter = m_cySplitter = static_cast<int>(10 * dScale);
    m_cxSplitterGap = m_cySplitterGap = static_cast<int>(10 * dScale);
    RecalcLayout();
}

void CUsefulResizableSplitterWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CResizableSplitterWnd::OnLButtonDown(nFlags, point);
}

void CUsefulResizableSplitterWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    CResizableSplitterWnd::OnMouseMove(nFlags, point);
}

BOOL CUsefulResizableSplitterWnd::OnSetCursor(CWnd* /*pWnd*/, UINT /*nHitTest*/, UINT /*message*/)
{
    // Default gives the current message to the default window procedure, so the base splitter's
    // WM_SETCURSOR handler does not run.
    return static_cast<BOOL>(Default());
}
