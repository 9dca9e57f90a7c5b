// The grid picker of GPS symbols.
#include "controls/PickerGPSSymbol.h"

#include "gdiplus/Gdiplus.h"

#include <cmath>

// Lays the caller's pictures out row by row in a near-square grid and converts between a picture's
// index and the column and row of the picker's value. The layout is set here and read by the other
// methods, so this call comes before cells are counted or drawn. The column count is the square
// root of the picture count, rounded down: 10 pictures give 3 columns and 4 rows.
void CPickerGPSSymbol::SetSymbolBitmaps(CPtrArray* pBitmaps, int nSelected, int nCellWidth, int nCellHeight,
                                        double dScale)
{
    m_bitmaps = pBitmaps;
    m_cellWidth = nCellWidth;
    m_cellHeight = nCellHeight;
    m_scale = dScale;
    m_count = pBitmaps ? static_cast<int>(pBitmaps->GetSize()) : 0;
    m_columns = static_cast<int>(std::sqrt(static_cast<double>(m_count)));
    if (m_count == 0 || nSelected < 0) {
        SetValue(static_cast<DWORD>(-1));
        return;
    }
    // The low word holds the column and the high word the row: index 7 in 3 columns gives column
    // 1, row 2.
    SetValue(MAKELONG(static_cast<WORD>(nSelected % m_columns), static_cast<WORD>(nSelected / m_columns)));
}

int CPickerGPSSymbol::GetSelectedIndex() const
{
    const int nIndex = m_row * m_columns + m_column;
    return m_row >= 0 && m_column >= 0 && nIndex < m_count ? nIndex : -1;
}

void CPickerGPSSymbol::GetCellSize(CSize* pSize)
{
    *pSize = CSize(m_cellWidth + 2, m_cellHeight + 2);
}

int CPickerGPSSymbol::GetRowCount()
{
    // Rounds up for a partly filled last row; an empty grid has zero columns and must not reach
    // the division.
    return m_count == 0 ? 0 : (m_count + m_columns - 1) / m_columns;
}

BOOL CPickerGPSSymbol::IsCellValid(int nColumn, int nRow)
{
    return nRow * m_columns + nColumn < m_count;
}

void CPickerGPSSymbol::DrawCell(PickerCellInfo* pInfo, int)
{
    const int nIndex = pInfo->row * m_columns + pInfo->column;
    if (nIndex < 0 || nIndex >= m_count || pInfo->row < 0 || pInfo->column < 0)
        return;
    auto* pImage = static_cast<Gdiplus::Image*>(m_bitmaps->GetAt(nIndex));
    if (!pImage)
        return;
    const int w = static_cast<int>(pImage->GetWidth());
    const int h = static_cast<int>(pImage->GetHeight());
    int nWidth = static_cast<int>(w * m_scale);
    int nHeight = static_cast<int>(h * m_scale);
    const CRect& rect = pInfo->rect;
    // Halves both sides until the picture fits: 100 x 60 in a 30 x 30 cell becomes 50 x 30, then
    // 25 x 15.
    while ((nWidth > rect.Width() || nHeight > rect.Height()) && (nWidth > 0 || nHeight > 0)) {
        nWidth /= 2;
        nHeight /= 2;
    }
    const Gdiplus::Rect dest(rect.left + (rect.Width() - nWidth) / 2, rect.top + (rect.Height() - nHeight) / 2, nWidth,
                             nHeight);
    Gdiplus::Graphics graphics(pInfo->dc->GetSafeHdc());
    Gdiplus::ImageAttributes attributes;
    const Gdiplus::Color magenta(0x70, 255, 0, 255);
    attributes.SetColorKey(magenta, magenta, Gdiplus::ColorAdjustTypeBitmap);
    graphics.DrawImage(pImage, dest, 0, 0, w, h, Gdiplus::UnitPixel, &attributes);
}
