#pragma once
// The drop-down grid of a CGenericPicker: a borderless popup below the button that follows
// the mouse and the arrow keys, holds the mouse capture while it is open, reports to the
// picker and deletes itself when its window goes.

#include "afx/afxwin.h"

class CGenericPicker;

class CGenericPickerPopup : public CWnd
{
public:
    CGenericPickerPopup(int nRows, int nColumns, CPoint ptTopLeft, DWORD dwValue, CGenericPicker* pPicker,
                        LPARAM lNotifyParam);

    BOOL Create(int nRows, int nColumns, CPoint ptTopLeft, DWORD dwValue, CGenericPicker* pPicker, LPARAM lNotifyParam);
    DWORD GetValue() const;
    const CRect& GetWindowRectangle() const { return m_windowRect; }

protected:
    void PostNcDestroy() override;
    void LayoutWindow();
    void FinishSelection(UINT nMessage);
    int RowPitch() const { return m_cellSize.cy + 2 * m_marginY; }
    int ColumnPitch() const { return m_cellSize.cx + 2 * m_marginX; }
    // A real cell of the grid (never the none cell, never an empty place in the last row).
    BOOL IsGridCell(int nColumn, int nRow);
    void MoveTo(int nColumn, int nRow);

    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    DECLARE_MESSAGE_MAP()

    CGenericPicker* m_picker = nullptr;
    short m_column = -1;
    short m_row = -1;
    LPARAM m_notifyParam = 0;
    CRect m_windowRect;
    CSize m_cellSize;
    int m_marginX = 0;
    int m_marginY = 0;
    int m_rows = 0;
    int m_columns = 0;
    // Set once the window exists: only then does the object delete itself with its window.
    bool m_selfDelete = false;
};
