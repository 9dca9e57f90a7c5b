#pragma once
// The drop-down of the colour button: a grid of 69 named colours, an optional default box
// above it and an optional custom box below it that opens the colour dialog. It holds the
// mouse capture while it is open, reports to its owner and deletes itself with its window.

#include "afx/afxwin.h"

#define CELL_NONE (-1)
#define CELL_CUSTOM (-2)
#define CELL_DEFAULT (-3)

class CColourPopup : public CWnd
{
public:
    CColourPopup();
    CColourPopup(CPoint ptTopLeft, COLORREF colour, CWnd* pOwner, LPCTSTR lpszDefaultText = nullptr,
                 LPCTSTR lpszCustomText = nullptr);
    ~CColourPopup() override;

    BOOL Create(CPoint ptTopLeft, COLORREF colour, CWnd* pOwner, LPCTSTR lpszDefaultText = nullptr,
                LPCTSTR lpszCustomText = nullptr);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    static int GetColourCount();
    static COLORREF ColourAt(int nIndex);
    static LPCTSTR ColourNameAt(int nIndex);

    int GetCurrentCell() const { return m_current; }
    int GetChosenCell() const { return m_chosen; }
    int GetBoxSize() const { return m_boxSize; }
    int GetMargin() const { return m_margin; }
    const CRect& GetCustomRect() const { return m_customRect; }
    const CRect& GetDefaultRect() const { return m_defaultRect; }
    const CRect& GetWindowRectangle() const { return m_windowRect; }
    BOOL CellRect(int nCell, RECT* pRect) const;

protected:
    void PostNcDestroy() override;
    void InitDefaults();
    void LayoutWindow();
    void AddColourTips();
    void SelectCellForColour(COLORREF colour);
    int CellIndex(int nRow, int nColumn) const;
    int CellRow(int nCell) const;
    int CellColumn(int nCell) const;
    int CellAtPoint(CPoint point) const;
    void MoveSelection(int nCell);
    void FinishSelection(UINT nMessage);
    void PaintCell(CDC* pDC, int nCell);
    void PaintColourCell(CDC* pDC, int nCell);
    void PaintTextBox(CDC* pDC, int nCell);
    void RepaintCell(int nCell);
    void DrawCellEdges(CDC* pDC, CRect& rect, int nCell);
    bool HasDefault() const { return !m_defaultText.IsEmpty(); }
    bool HasCustom() const { return !m_customText.IsEmpty(); }
    int LastRow() const { return CellRow(m_count - 1); }
    int LastColumn() const { return CellColumn(m_count - 1); }

    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg BOOL OnQueryNewPalette();
    afx_msg void OnPaletteChanged(CWnd* pFocusWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
    DECLARE_MESSAGE_MAP()

    int m_count = 0;
    int m_columns = 0;
    int m_rows = 0;
    int m_boxSize = 0;
    int m_margin = 0;
    int m_current = CELL_NONE;
    int m_chosen = CELL_NONE;
    CString m_defaultText;
    CString m_customText;
    CRect m_customRect;
    CRect m_defaultRect;
    CRect m_windowRect;
    CFont m_font;
    CPalette m_palette;
    COLORREF m_initialColour = 0;
    COLORREF m_colour = 0;
    CToolTipCtrl m_toolTip;
    CWnd* m_owner = nullptr;
    BOOL m_dialogOpen = FALSE;
    // Set once the window exists: only then does the object delete itself with its window.
    bool m_selfDelete = false;
};
