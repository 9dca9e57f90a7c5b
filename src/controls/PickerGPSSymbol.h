#pragma once
// The grid picker of GPS symbols: its cells are the symbol pictures (GDI+ images, pure
// magenta transparent) in a near-square grid; a symbol's index is row x columns + column.

#include "controls/GenericPicker.h"

class CPickerGPSSymbol : public CGenericPicker
{
public:
    CPickerGPSSymbol() = default;

    // The pictures stay the caller's. An index of -1 selects no symbol.
    void SetSymbolBitmaps(CPtrArray* pBitmaps, int nSelected, int nCellWidth, int nCellHeight, double dScale);
    // -1 when the value names no picture.
    int GetSelectedIndex() const;

    void GetCellSize(CSize* pSize) override;
    void DrawCell(PickerCellInfo* pInfo, int inPopup) override;
    BOOL HasNoneCell() override { return FALSE; }
    int GetColumnCount() override { return m_columns; }
    int GetRowCount() override;
    BOOL IsCellValid(int nColumn, int nRow) override;

protected:
    CPtrArray* m_bitmaps = nullptr;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    double m_scale = 1.0;
    int m_count = 0;
    int m_columns = 0;
};
