#pragma once
// The splitter of the document frames: fixed 8-pixel bars, a view of one pane replaced by a
// view of another class while the document lives on, a layout pass that keeps the panes'
// minimum sizes, column tracking that collapses a column dragged below its minimum, and an
// error trap around every drawing and layout step.

#include "afx/AfxSplitter.h"
#include "afx/AfxView.h"
#include "resizable/ResizableSplitterWnd.h"

class CUsefulResizableSplitterWnd : public CResizableSplitterWnd
{
    DECLARE_DYNAMIC(CUsefulResizableSplitterWnd)
public:
    CUsefulResizableSplitterWnd();

    // The pane must hold a view of one of the two accepted classes. The new view takes the old
    // pane's size and becomes active when the old one was; null when the replacement failed
    // (reported). The size argument is not used.
    CView* ReplaceView(int row, int col, const CRuntimeClass* pNewViewClass, const CRuntimeClass* pAcceptedClass,
                       const CRuntimeClass* pOtherAcceptedClass, SIZE sizeUnused = SIZE{100, 100});
    void RefreshSplitBars();
    // -1, -1 for none; the flags do not change how bars and borders are drawn.
    void SetActivePaneHighlight(int nRow, int nCol);
    int GetActiveRowFlag() const { return m_nActiveRow; }
    int GetActiveColumnFlag() const { return m_nActiveCol; }
    void RecalcLayout() override;
    void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect) override;
    void TrackColumnSize(int x, int col) override;
    // Bars and gaps of 10 pixels at 96 pixels per inch, scaled to the screen.
    void ApplyScreenScale();

    // Whether the last layout had to cut the first column (row) to fit the window: the sizes it
    // shows then are the window's, not a layout anyone chose; the ideal size is the one chosen.
    bool WasFirstColumnCut() const { return m_bFirstColumnCut; }
    bool WasFirstRowCut() const { return m_bFirstRowCut; }
    int GetFirstColumnIdeal() const { return m_pColInfo ? m_pColInfo[0].nIdealSize : -1; }
    int GetFirstRowIdeal() const { return m_pRowInfo ? m_pRowInfo[0].nIdealSize : -1; }

    int GetBarWidth() const { return m_cxSplitter; }
    int GetGapWidth() const { return m_cxSplitterGap; }

    // The minimum-size pass on the records before the base lays them out: the first column's
    // non-zero ideal size is raised to its minimum; the first row gives up what a later row
    // would lack of its minimum if the first took its ideal size, and is raised to its own.
    static void KeepMinimumSizes(CRowColInfo* pColInfo, int nCols, CRowColInfo* pRowInfo, int nRows);

    // A first pane wider (or higher) than the window, as a size stored for a larger window
    // is, would push the bar and the last pane out of it: for this layout it leaves the last
    // pane its minimum. True when the ideal size was cut.
    static bool FitFirstPane(CRowColInfo* pInfo, int nCount, int nInside, int nGap);

    enum class TrackResult
    {
        Keep,
        DeleteColumn,    // the tracked column, in a dynamic splitter
        DeleteNextColumn // in a dynamic splitter
    };
    // What a drag to xPane (in the tracked pane's client coordinates) does to the column's
    // ideal size: below the minimum it collapses (0) when shrinking, else takes the minimum
    // plus 1; with no room left for the next column it is pinned to both columns' room.
    static TrackResult TrackColumn(CRowColInfo* pColInfo, int nCols, int col, int xPane, bool bDynamicSplit);

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

    int m_nActiveRow;
    int m_nActiveCol;
    bool m_bFirstColumnCut = false;
    bool m_bFirstRowCut = false;

    DECLARE_MESSAGE_MAP()
};
