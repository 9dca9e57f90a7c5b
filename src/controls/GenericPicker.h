#pragma once
// A push button that shows the chosen cell of a grid with a drop-down arrow beside it; a
// click opens the grid in a popup below it. Subclasses say what a cell is. The parent hears
// of changes through the combo box's own notification codes.

#include "afx/afxwin.h"

// One cell to draw: where, on which DC, which cell (-1, -1 is the none cell) and whether it
// is the current one.
struct PickerCellInfo
{
    CRect rect;
    CDC* dc;
    int row;
    int column;
    int highlighted;
};

class CGenericPicker : public CButton
{
    DECLARE_DYNAMIC(CGenericPicker)
public:
    CGenericPicker();

    // Column in the low 16 bits, row in the high 16 bits, both signed; -1 is no cell.
    DWORD GetValue() const;
    void SetValue(DWORD dwValue);
    BOOL IsPopupOpen() const { return m_popupOpen; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    // Receives the proposed cell size (the button's size) and sets the cell size in pixels.
    virtual void GetCellSize(CSize* pSize) = 0;
    virtual void DrawCell(PickerCellInfo* pInfo, int inPopup) = 0;
    virtual BOOL HasNoneCell() = 0;
    virtual int GetColumnCount() = 0;
    virtual int GetRowCount() = 0;
    virtual BOOL IsCellValid(int nColumn, int nRow);

    CRect m_arrowRect;

protected:
    void PreSubclassWindow() override;
    void LayoutButton();
    void NotifyParent(UINT nCode);

    afx_msg BOOL OnClicked();
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg LRESULT OnSelEndOK(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelEndCancel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BOOL m_popupOpen;
    short m_column;
    short m_row;
};
