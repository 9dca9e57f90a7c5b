// CSplitterWnd: a window divided into a grid of panes.
#include "afx/AfxSplitter.h"

#include "afx/AfxDCWindow.h"
#include "afx/AfxDocTemplate.h"
#include "afx/AfxFrame.h"
#include "afx/AfxView.h"
#include "afx/AfxWndPrivate.h"

#include <QCursor>
#include <QWidget>

#include <algorithm>

// Divides the client area among child panes and lets the mouse move the bars between them.
// CreateStatic makes one size record per row and column. A pane is found by its control id, which
// encodes its row and column, so no pane pointers are kept. Mouse tracking and the Set calls
// change ideal sizes; RecalcLayout turns these into current sizes, from which pane positions, bar
// rectangles and hit tests follow. A changed ideal size therefore shows after the next
// RecalcLayout.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSplitterWnd::CSplitterWnd()
    : m_nMaxRows(0), m_nMaxCols(0), m_nRows(0), m_nCols(0), m_pRowInfo(nullptr), m_pColInfo(nullptr), m_cxSplitter(7),
      m_cySplitter(7), m_cxSplitterGap(7), m_cySplitterGap(7), m_cxBorder(0), m_cyBorder(0), m_nTrackBar(0),
      m_nTrackOffset(0), m_nActiveRow(-1), m_nActiveCol(-1)
{}

CSplitterWnd::~CSplitterWnd()
{
    delete[] m_pRowInfo;
    delete[] m_pColInfo;
}

// The limit of 16 comes from IdFromRowCol, which gives a row 16 ids: a 17th column would take the
// id of the next row's first pane. The records are made before the window, so a size message
// during Create finds them.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID)
{
    if (nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16 || m_pRowInfo)
        return FALSE;
    m_nRows = m_nMaxRows = nRows;
    m_nCols = m_nMaxCols = nCols;
    m_pRowInfo = new CRowColInfo[nRows];
    m_pColInfo = new CRowColInfo[nCols];
    for (int i = 0; i < nRows; ++i)
        m_pRowInfo[i] = {0, 0, -1};
    for (int i = 0; i < nCols; ++i)
        m_pColInfo[i] = {0, 0, -1};
    return CWnd::Create(nullptr, nullptr, dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

// A filled cell is refused, since two panes would share an id. The sizes become ideals, so in a
// row of several views the last one created sets the row's ideal height.
BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass* pViewClass, SIZE sizeInit,
                              CCreateContext* pContext)
{
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col))
        return FALSE;
    auto* pWnd = static_cast<CWnd*>(pViewClass->CreateObject());
    if (!pWnd)
        return FALSE;
    CRect rect(0, 0, sizeInit.cx, sizeInit.cy);
    if (!pWnd->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rect, this, IdFromRowCol(row, col), pContext))
        return FALSE;
    m_pColInfo[col].nIdealSize = sizeInit.cx;
    m_pRowInfo[row].nIdealSize = sizeInit.cy;
    return TRUE;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const
{
    cyCur = m_pRowInfo[row].nCurSize;
    cyMin = m_pRowInfo[row].nMinSize;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin)
{
    m_pRowInfo[row].nIdealSize = cyIdeal;
    m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const
{
    cxCur = m_pColInfo[col].nCurSize;
    cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin)
{
    m_pColInfo[col].nIdealSize = cxIdeal;
    m_pColInfo[col].nMinSize = cxMin;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const
{
    return GetDlgItem(IdFromRowCol(row, col));
}

// Reverses IdFromRowCol: offset 35 gives row 35 / 16 = 2 and column 35 % 16 = 3. pRow and pCol may
// be null and are written just on success.
BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol)
{
    if (!pWnd || pWnd->GetParent() != this)
        return FALSE;
    int nOffset = int(pWnd->GetDlgCtrlID()) - AFX_IDW_PANE_FIRST;
    int row = nOffset / 16;
    int col = nOffset % 16;
    if (nOffset < 0 || row >= m_nRows || col >= m_nCols)
        return FALSE;
    if (pRow)
        *pRow = row;
    if (pCol)
        *pCol = col;
    return TRUE;
}

// A view is activated through the frame, which GetActivePane asks first; a pane that is no view,
// or a splitter without a frame, takes the focus itself.
void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd)
{
    CWnd* pPane = pWnd ? pWnd : GetPane(row, col);
    if (!pPane)
        return;
    m_nActiveRow = row;
    m_nActiveCol = col;
    CFrameWnd* pFrame = GetParentFrame();
    if (auto* pView = DYNAMIC_DOWNCAST(CView, pPane); pView && pFrame)
        pFrame->SetActiveView(pView);
    else
        pPane->SetFocus();
}

// Returns null when the active window is not a direct child, as with a view inside a nested
// splitter.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol)
{
    CWnd* pActive = nullptr;
    if (CFrameWnd* pFrame = GetParentFrame())
        pActive = pFrame->GetActiveView();
    if (!pActive)
        pActive = GetFocus();
    if (!IsChildPane(pActive, pRow, pCol))
        return nullptr;
    return pActive;
}

// Hands out the room from the first record on. With 300 pixels, a gap of 7 and a first ideal of
// 100, two records get 100 and 300 - 100 - 7 = 193. With 140 pixels and a second minimum of 50,
// just 33 remain, so the second is hidden and the first grows to 133.
void CSplitterWnd::LayoutRowCol(CRowColInfo* pInfo, int nCount, int nSize, int nGap)
{
    int nLeft = std::max(nSize, 0);
    for (int i = 0; i < nCount; ++i) {
        CRowColInfo& info = pInfo[i];
        bool bLast = i == nCount - 1;
        if (!bLast && info.nIdealSize < info.nMinSize)
            info.nIdealSize = 0; // too small to be seen: the pane stays shut until given room
        if (nLeft == 0) {
            // The ideal size is kept, so the pane comes back when the window grows.
            info.nCurSize = 0;
            continue;
        }
        if (i > 0 && nLeft < info.nMinSize) {
            // A later pane that cannot have its minimum is hidden; the one before takes the room.
            info.nCurSize = 0;
            pInfo[i - 1].nCurSize += nLeft;
            nLeft = 0;
            continue;
        }
        info.nCurSize = std::min(bLast ? nLeft : info.nIdealSize, nLeft);
        nLeft -= info.nCurSize;
        if (!bLast) {
            // Room no wider than the gap could hold nothing but the bar, so this record takes it
            // and later ones get 0.
            if (nLeft > nGap)
                nLeft -= nGap;
            else {
                info.nCurSize += nLeft;
                nLeft = 0;
            }
        }
    }
}

void CSplitterWnd::GetInsideRect(CRect& rect) const
{
    GetClientRect(&rect);
    rect.DeflateRect(m_cxBorder, m_cyBorder);
}

// Does nothing until both the records and the window exist. SW_SHOWNA shows panes without
// activating them, and the null DC has the bars repainted at their new places.
void CSplitterWnd::RecalcLayout()
{
    if (!m_pRowInfo || !GetSafeHwnd())
        return;
    CRect inside;
    GetInsideRect(inside);
    LayoutRowCol(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
    LayoutRowCol(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);

    int y = inside.top;
    for (int row = 0; row < m_nRows; ++row) {
        int x = inside.left;
        int cy = m_pRowInfo[row].nCurSize;
        for (int col = 0; col < m_nCols; ++col) {
            int cx = m_pColInfo[col].nCurSize;
            if (CWnd* pPane = GetPane(row, col)) {
                pPane->MoveWindow(x, y, cx, cy, TRUE);
                pPane->ShowWindow(cx > 0 && cy > 0 ? SW_SHOWNA : SW_HIDE);
            }
            x += cx + m_cxSplitterGap;
        }
        y += cy + m_cySplitterGap;
    }
    DrawAllSplitBars(nullptr, inside.Width(), inside.Height());
}

// nBar must not be 0. Bar 1 follows column 0: with a current size of 100 and a gap of 7 its x runs
// from 100 to 107. Bar -1 does the same below row 0.
CRect CSplitterWnd::BarRect(int nBar) const
{
    CRect inside;
    GetInsideRect(inside);
    if (nBar > 0) {
        int x = inside.left;
        for (int col = 0; col < nBar - 1; ++col)
            x += m_pColInfo[col].nCurSize + m_cxSplitterGap;
        x += m_pColInfo[nBar - 1].nCurSize;
        return CRect(x, inside.top, x + m_cxSplitterGap, inside.bottom);
    }
    int nRowBar = -nBar;
    int y = inside.top;
    for (int row = 0; row < nRowBar - 1; ++row)
        y += m_pRowInfo[row].nCurSize + m_cySplitterGap;
    y += m_pRowInfo[nRowBar - 1].nCurSize;
    return CRect(inside.left, y, inside.right, y + m_cySplitterGap);
}

// Column bars are tried first, so where two bars cross the column bar wins.
int CSplitterWnd::HitTestBar(CPoint point) const
{
    if (!m_pRowInfo)
        return 0;
    for (int col = 0; col < m_nCols - 1; ++col)
        if (BarRect(col + 1).PtInRect(point))
            return col + 1;
    for (int row = 0; row < m_nRows - 1; ++row)
        if (BarRect(-(row + 1)).PtInRect(point))
            return -(row + 1);
    return 0;
}

void CSplitterWnd::DrawAllSplitBars(CDC* pDC, int /*cxInside*/, int /*cyInside*/)
{
    if (!m_pRowInfo)
        return;
    for (int col = 0; col < m_nCols - 1; ++col)
        OnDrawSplitter(pDC, splitBar, BarRect(col + 1));
    for (int row = 0; row < m_nRows - 1; ++row)
        OnDrawSplitter(pDC, splitBar, BarRect(-(row + 1)));
}

void CSplitterWnd::OnDrawSplitter(CDC* pDC, ESplitType nType, const CRect& rect)
{
    if (!pDC) {
        InvalidateRect(&rect, FALSE);
        return;
    }
    if (nType == splitBorder) {
        pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        return;
    }
    pDC->FillSolidRect(&rect, ::GetSysColor(COLOR_BTNFACE));
}

// In the coordinates of the column's own pane, x is the column's width: if column 1 begins at 107,
// a bar dragged to 250 gives 143.
void CSplitterWnd::TrackColumnSize(int x, int col)
{
    CPoint point(x, 0);
    ClientToScreen(&point);
    if (CWnd* pPane = GetPane(0, col))
        pPane->ScreenToClient(&point);
    m_pColInfo[col].nIdealSize = point.x < m_pColInfo[col].nMinSize ? 0 : point.x;
}

void CSplitterWnd::TrackRowSize(int y, int row)
{
    CPoint point(0, y);
    ClientToScreen(&point);
    if (CWnd* pPane = GetPane(row, 0))
        pPane->ScreenToClient(&point);
    m_pRowInfo[row].nIdealSize = point.y < m_pRowInfo[row].nMinSize ? 0 : point.y;
}

// Panes are renumbered from left to right, so each takes an id just freed: with column 1 gone, 2
// becomes 1, then 3 becomes 2. In the other direction two panes would share an id for a while. The
// records shift the same way, before the count drops.
void CSplitterWnd::DeleteColumn(int colDelete)
{
    if (colDelete < 0 || colDelete >= m_nCols || m_nCols < 2)
        return;
    for (int row = 0; row < m_nRows; ++row) {
        if (CWnd* pPane = GetPane(row, colDelete))
            pPane->DestroyWindow();
        for (int col = colDelete + 1; col < m_nCols; ++col)
            if (CWnd* pPane = GetPane(row, col))
                pPane->SetDlgCtrlID(IdFromRowCol(row, col - 1));
    }
    std::copy(m_pColInfo + colDelete + 1, m_pColInfo + m_nCols, m_pColInfo + colDelete);
    --m_nCols;
    RecalcLayout();
}

void CSplitterWnd::DeleteRow(int rowDelete)
{
    if (rowDelete < 0 || rowDelete >= m_nRows || m_nRows < 2)
        return;
    for (int col = 0; col < m_nCols; ++col) {
        if (CWnd* pPane = GetPane(rowDelete, col))
            pPane->DestroyWindow();
        for (int row = rowDelete + 1; row < m_nRows; ++row)
            if (CWnd* pPane = GetPane(row, col))
                pPane->SetDlgCtrlID(IdFromRowCol(row - 1, col));
    }
    std::copy(m_pRowInfo + rowDelete + 1, m_pRowInfo + m_nRows, m_pRowInfo + rowDelete);
    --m_nRows;
    RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT /*nFlags*/, CPoint point)
{
    m_nTrackBar = HitTestBar(point);
    if (!m_nTrackBar)
        return;
    CRect bar = BarRect(m_nTrackBar);
    // Remembers where on the bar it was grabbed, so it does not jump: pressed at 103 on a bar at
    // 100, a move to 153 puts the bar at 150.
    m_nTrackOffset = m_nTrackBar > 0 ? point.x - bar.left : point.y - bar.top;
    SetCapture();
}

void CSplitterWnd::OnLButtonUp(UINT /*nFlags*/, CPoint /*point*/)
{
    if (!m_nTrackBar)
        return;
    m_nTrackBar = 0;
    ReleaseCapture();
}

void CSplitterWnd::OnMouseMove(UINT /*nFlags*/, CPoint point)
{
    if (m_nTrackBar > 0) {
        TrackColumnSize(point.x - m_nTrackOffset, m_nTrackBar - 1);
        RecalcLayout();
    } else if (m_nTrackBar < 0) {
        TrackRowSize(point.y - m_nTrackOffset, -m_nTrackBar - 1);
        RecalcLayout();
    }
    if (QWidget* pWidget = AfxGetWidget(this)) {
        // While dragging, the held bar decides the cursor, as the pointer may be beyond the place
        // the layout let the bar reach.
        int nBar = m_nTrackBar ? m_nTrackBar : HitTestBar(point);
        if (nBar > 0)
            pWidget->setCursor(Qt::SplitHCursor);
        else if (nBar < 0)
            pWidget->setCursor(Qt::SplitVCursor);
        else
            pWidget->unsetCursor();
    }
}

void CSplitterWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect inside;
    GetInsideRect(inside);
    DrawAllSplitBars(&dc, inside.Width(), inside.Height());
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    RecalcLayout();
}
