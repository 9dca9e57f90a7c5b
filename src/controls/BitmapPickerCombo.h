#pragma once
// An owner-drawn combo box whose items show a picture cut from one horizontal image strip
// (square cells, pure magenta transparent) before their text. Items come in only through
// AddImageItem and InsertImageItem; each item's data is its picture's index in the strip.

#include "afx/afxwin.h"
#include "gdiplus/Gdiplus.h"

class CBitmapPickerCombo : public CComboBox
{
public:
    CBitmapPickerCombo() = default;

    // The strip stays the caller's and must live while the box is shown.
    void SetImageStrip(Gdiplus::Bitmap* pStrip, int nCellSize, int nDrawSize);
    int AddImageItem(int nPicture, LPCTSTR lpszText);
    // The position of the new item, or CB_ERR / CB_ERRSPACE (then no data is set).
    int InsertImageItem(int nPosition, int nPicture, LPCTSTR lpszText);

    // Plain strings have no picture: these change nothing and return -1.
    virtual int AddString(LPCTSTR lpszString);
    virtual int InsertString(int nIndex, LPCTSTR lpszString);
    virtual int DeleteString(UINT nIndex);

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) override;

protected:
    void DrawStripCell(int nPicture, CDC* pDC, CPoint ptTopLeft);
    void DrawStripCellCentred(int nPicture, CDC* pDC, const CRect& rect);
    void DrawItemContent(CDC* pDC, UINT nItem, DWORD_PTR nPicture, const CRect& rect);

    Gdiplus::Bitmap* m_strip = nullptr;
    int m_cellSize = 0;
    int m_drawSize = 0;
};
