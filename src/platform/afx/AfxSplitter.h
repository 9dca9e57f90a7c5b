#pragma once
// CSplitterWnd: a window divided into a grid of panes (rows and columns of views or nested
// splitters) by split bars the user drags. Each row and column keeps its minimum, ideal and
// current size; RecalcLayout gives every pane but the last its ideal size, hides a pane that
// would be below its minimum, and lets the last row and column take the rest.

#include "afx/AfxWnd.h"

class CDC;
struct CCreateContext;

// A splitter whose panes the user can split and join (CreateStatic makes fixed ones).
#define SPLS_DYNAMIC_SPLIT 0x0001

class CSplitterWnd : public CWnd
{
    DECLARE_DYNAMIC(CSplitterWnd)
public:
    enum ESplitType
    {
        splitBox,
        splitBar,
        splitIntersection,
        splitBorder
    };

    struct CRowColInfo
    {
        int nMinSize;
        int nIdealSize;
        int nCurSize; // -1 until the first layout
    };

    CSplitterWnd();
    ~CSplitterWnd() override;

    // A fixed grid of panes; the caller fills each pane with CreateView (or a nested splitter
    // whose id is IdFromRowCol of its pane).
    virtual BOOL CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle = WS_CHILD | WS_VISIBLE,
                              UINT nID = AFX_IDW_PANE_FIRST);
    // The view takes sizeInit as its row's and column's ideal size.
    virtual BOOL CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext);

    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nCols; }
    void GetRowInfo(int row, int& cyCur, int& cyMin) const;
    void SetRowInfo(int row, int cyIdeal, int cyMin);
    void GetColumnInfo(int col, int& cxCur, int& cxMin) const;
    void SetColumnInfo(int col, int cxIdeal, int cxMin);

    CWnd* GetPane(int row, int col) const;
    int IdFromRowCol(int row, int col) const { return AFX_IDW_PANE_FIRST + row * 16 + col; }
    BOOL IsChildPane(CWnd* pWnd, int* pRow, int* pCol);
    // The pane makes its view the frame's active view (or takes the focus).
    virtual void SetActivePane(int row, int col, CWnd* pWnd = nullptr);
    virtual CWnd* GetActivePane(int* pRow = nullptr, int* pCol = nullptr);

    virtual void RecalcLayout();
    virtual void DeleteColumn(int colDelete);
    virtual void DeleteRow(int rowDelete);

    // The client rectangle the panes and bars share.
    void GetInsideRect(CRect& rect) const;
    // Draws each split bar through OnDrawSplitter; with a null pDC the bars are repainted later.
    void DrawAllSplitBars(CDC* pDC, int cxInside, int cyInside);
    virtual void OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect);

    // Called while a bar is dragged, with the bar's new left (or top) edge in this window's
    // client coordinates: sets the column's (row's) ideal size; below its minimum it collapses.
    virtual void TrackColumnSize(int x, int col);
    virtual void TrackRowSize(int y, int row);

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);

    // Lays out one dimension: the current sizes of nCount records sharing nSize pixels with
    // nGap pixels between neighbours.
    static void LayoutRowCol(CRowColInfo* pInfo, int nCount, int nSize, int nGap);

    int m_nMaxRows;
    int m_nMaxCols;
    int m_nRows;
    int m_nCols;
    CRowColInfo* m_pRowInfo;
    CRowColInfo* m_pColInfo;
    int m_cxSplitter; // width of a vertical split bar as drawn
    int m_cySplitter;
    int m_cxSplitterGap; // room between two columns
    int m_cySplitterGap;
    int m_cxBorder;
    int m_cyBorder;

private:
    // Which bar the mouse is on: a column bar as col + 1, a row bar as -(row + 1), none as 0.
    int HitTestBar(CPoint point) const;
    CRect BarRect(int nBar) const;

    int m_nTrackBar;
    int m_nTrackOffset;
    int m_nActiveRow;
    int m_nActiveCol;

    DECLARE_MESSAGE_MAP()
};
