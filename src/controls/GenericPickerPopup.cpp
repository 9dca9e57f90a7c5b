// The grid picker's drop-down: cells, keys, mouse and the notifications it sends.
#include "controls/GenericPickerPopup.h"

#include "controls/GenericPicker.h"
#include "controls/MemoryDC.h"
#include "controls/PickerMessages.h"

// Runs the open grid as a small input loop over one current cell, m_column and m_row. The
// constructor creates the window, lays it out and takes focus and capture; mouse moves and arrow
// keys then go through MoveTo, which tells the picker at once. A button release, Enter, Space,
// Escape or the loss of activation goes to FinishSelection, which reports the end and destroys the
// window and with it the object. Sizes, cell counts and cell drawing come from the picker, which
// must outlive the popup.
BEGIN_MESSAGE_MAP(CGenericPickerPopup, CWnd)
    ON_WM_LBUTTONUP()
    ON_WM_PAINT()
    ON_WM_MOUSEMOVE()
    ON_WM_KEYDOWN()
    ON_WM_KILLFOCUS()
    ON_WM_ACTIVATEAPP()
END_MESSAGE_MAP()

CGenericPickerPopup::CGenericPickerPopup(int nRows, int nColumns, CPoint ptTopLeft, DWORD dwValue,
                                         CGenericPicker* pPicker, LPARAM lNotifyParam)
{
    // A constructor has no result to give, so the caller learns of a failure by testing the window
    // handle.
    Create(nRows, nColumns, ptTopLeft, dwValue, pPicker, lNotifyParam);
}

BOOL CGenericPickerPopup::Create(int nRows, int nColumns, CPoint ptTopLeft, DWORD dwValue, CGenericPicker* pPicker,
                                 LPARAM lNotifyParam)
{
    m_rows = nRows;
    m_columns = nColumns;
    m_column = static_cast<short>(LOWORD(dwValue));
    m_row = static_cast<short>(HIWORD(dwValue));
    m_picker = pPicker;
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_SAVEBITS | CS_CLASSDC | CS_HREDRAW | CS_VREDRAW);
    // The size of 100 by 100 is provisional; LayoutWindow sets the real one.
    if (!CreateEx(0, lpszClass, _T(""), WS_POPUP | WS_VISIBLE, ptTopLeft.x, ptTopLeft.y, 100, 100,
                  pPicker->GetSafeHwnd(), nullptr))
        return FALSE;
    // Still false during CreateEx, so a failed creation leaves the object for the caller to
    // delete.
    m_selfDelete = true;
    m_notifyParam = lNotifyParam;
    LayoutWindow();
    SetFocus();
    // With the capture held, a button release outside the popup arrives here too and can end the
    // selection.
    SetCapture();
    return TRUE;
}

void CGenericPickerPopup::PostNcDestroy()
{
    if (m_selfDelete)
        delete this;
}

DWORD CGenericPickerPopup::GetValue() const
{
    return MAKELONG(static_cast<WORD>(m_column), static_cast<WORD>(m_row));
}

void CGenericPickerPopup::LayoutWindow()
{
    CRect rcPicker;
    m_picker->GetWindowRect(&rcPicker);
    m_cellSize = rcPicker.Size();
    m_picker->GetCellSize(&m_cellSize);
    // The margins and the cell size must be set before the rectangle below, since both pitches are
    // computed from them.
    m_marginX = ::GetSystemMetrics(SM_CXEDGE);
    m_marginY = ::GetSystemMetrics(SM_CYEDGE);

    CRect rect;
    GetWindowRect(&rect);
    // Four columns of 16-pixel cells with margins of 2 have a pitch of 20, so the width is 2 * 2 +
    // 4 * 20 = 84.
    m_windowRect.SetRect(rect.left, rect.top, rect.left + 2 * m_marginX + m_picker->GetColumnCount() * ColumnPitch(),
                         rect.top + 2 * m_marginY + m_picker->GetRowCount() * RowPitch());
    if (m_picker->HasNoneCell())
        m_windowRect.bottom += RowPitch();
    m_windowRect = FitPopupToScreen(m_windowRect, rcPicker);
    MoveWindow(&m_windowRect, TRUE);
}

BOOL CGenericPickerPopup::IsGridCell(int nColumn, int nRow)
{
    return nColumn >= 0 && nRow >= 0 && nColumn < m_picker->GetColumnCount() && nRow < m_picker->GetRowCount() &&
           m_picker->IsCellValid(nColumn, nRow);
}

void CGenericPickerPopup::OnPaint()
{
    CPaintDC paintDC(this);
    CMemoryDC dc(&paintDC);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_BTNHIGHLIGHT));

    int nGridTop = client.top;
    if (m_picker->HasNoneCell()) {
        // The none cell spans the whole width and takes up one row pitch, which moves the grid
        // down by as much.
        CRect cell(client.left + m_marginX, client.top + m_marginY, client.right - m_marginX, client.top + RowPitch());
        const BOOL bCurrent = m_column == -1 && m_row == -1;
        if (bCurrent) {
            dc.FillSolidRect(&cell, ::GetSysColor(COLOR_BTNHIGHLIGHT));
            dc.DrawEdge(&cell, EDGE_RAISED, BF_RECT);
        }
        cell.DeflateRect(m_marginX, m_marginY);
        PickerCellInfo info{cell, &dc, -1, -1, bCurrent};
        m_picker->DrawCell(&info, 1);
        nGridTop += RowPitch();
    }
    for (int r = 0; r < m_picker->GetRowCount(); ++r) {
        for (int c = 0; c < m_picker->GetColumnCount(); ++c) {
            if (!m_picker->IsCellValid(c, r))
                continue;
            // OnMouseMove reverses this sum, so the two must change together. With a pitch of 20
            // and a margin of 2, column 2 starts at x = 42, and (42 - 2) / 20 gives 2 again.
            CRect cell(CPoint(client.left + c * ColumnPitch() + m_marginX, nGridTop + r * RowPitch() + m_marginY),
                       CSize(ColumnPitch(), RowPitch()));
            const BOOL bCurrent = c == m_column && r == m_row;
            if (bCurrent) {
                dc.FillSolidRect(&cell, ::GetSysColor(COLOR_BTNHIGHLIGHT));
                dc.DrawEdge(&cell, EDGE_RAISED, BF_RECT);
            }
            // Shrinking by the margins turns the pitch back into the cell size the picker asked
            // for and keeps its drawing inside the raised frame.
            cell.DeflateRect(m_marginX, m_marginY);
            PickerCellInfo info{cell, &dc, r, c, bCurrent};
            m_picker->DrawCell(&info, 1);
        }
    }
    dc.DrawEdge(&client, EDGE_RAISED, BF_RECT);
}

void CGenericPickerPopup::MoveTo(int nColumn, int nRow)
{
    m_column = static_cast<short>(nColumn);
    m_row = static_cast<short>(nRow);
    // SendMessage returns only after the picker has stored the cell and told its own parent.
    m_picker->SendMessage(PKM_SELCHANGE, GetValue(), m_notifyParam);
    Invalidate();
}

void CGenericPickerPopup::OnMouseMove(UINT nFlags, CPoint point)
{
    const int x = point.x - m_marginX;
    const int y = point.y - m_marginY;
    // Integer division rounds toward zero, so without this test a point just left of the grid,
    // such as x = -1, would count as column 0.
    if (x < 0 || y < 0)
        return;
    const int nColumn = x / ColumnPitch();
    int nRow = y / RowPitch();
    const BOOL bNone = m_picker->HasNoneCell();
    if (nColumn >= m_picker->GetColumnCount() || nRow >= m_picker->GetRowCount() + (bNone ? 1 : 0))
        return;
    int nCellColumn = nColumn;
    // The first band is the none cell, so grid rows lie one band lower: band 2 is row 1, and band
    // 0 becomes row -1. The column is then forced to -1 at whatever x the mouse is, as both must
    // be -1 for the none cell.
    if (bNone) {
        --nRow;
        if (nRow == -1)
            nCellColumn = -1;
    }
    const BOOL bValid = nRow == -1 || m_picker->IsCellValid(nCellColumn, nRow);
    // Moves inside the current cell are dropped here, so the picker isn't notified for each mouse
    // message.
    if (bValid && (nCellColumn != m_column || nRow != m_row))
        MoveTo(nCellColumn, nRow);
    CWnd::OnMouseMove(nFlags, point);
}

void CGenericPickerPopup::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    // The point is relative to the client area while m_windowRect is in screen coordinates, so the
    // screen position of the message is used.
    const DWORD dwPos = ::GetMessagePos();
    const CPoint ptScreen(GET_X_LPARAM(dwPos), GET_Y_LPARAM(dwPos));
    FinishSelection(m_windowRect.PtInRect(ptScreen) ? PKM_SELENDOK : PKM_SELENDCANCEL);
}

// The arrows move within the grid's real cells only: they neither wrap nor stop on the
// empty places after the last cell, and they leave the none cell for the first cell.
void CGenericPickerPopup::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The move is tried on copies, so a refused one leaves the current cell as it was.
    int nColumn = m_column;
    int nRow = m_row;
    const bool bOnNone = nColumn == -1 && nRow == -1;
    switch (nChar) {
    case VK_DOWN:
    case VK_RIGHT:
        if (bOnNone) {
            nColumn = 0;
            nRow = 0;
        } else if (nChar == VK_DOWN) {
            ++nRow;
        } else {
            ++nColumn;
        }
        break;
    case VK_UP:
        --nRow;
        break;
    case VK_LEFT:
        --nColumn;
        break;
    case VK_ESCAPE:
        FinishSelection(PKM_SELENDCANCEL);
        // The object is gone after FinishSelection, so this returns without reaching the base
        // class call below.
        return;
    case VK_RETURN:
    case VK_SPACE:
        FinishSelection(PKM_SELENDOK);
        return;
    default:
        CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    // Up from row 0 gives row -1, which is no grid cell; the present cell is then reported once
    // more.
    if (IsGridCell(nColumn, nRow))
        MoveTo(nColumn, nRow);
    else
        MoveTo(m_column, m_row);
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// The value is sent while the object still exists. DestroyWindow leads to PostNcDestroy, which
// deletes this object, so it has to stay the last step and callers must not touch a member
// afterwards.
void CGenericPickerPopup::FinishSelection(UINT nMessage)
{
    ::ReleaseCapture();
    m_picker->SendMessage(nMessage, GetValue(), m_notifyParam);
    DestroyWindow();
}

void CGenericPickerPopup::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    ::ReleaseCapture();
}

void CGenericPickerPopup::OnActivateApp(BOOL bActive, DWORD dwThreadID)
{
    CWnd::OnActivateApp(bActive, dwThreadID);
    if (!bActive)
        FinishSelection(PKM_SELENDCANCEL);
}
