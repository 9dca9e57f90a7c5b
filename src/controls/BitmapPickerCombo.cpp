// The owner-drawn combo box whose items show pictures cut from one image strip.
#include "controls/BitmapPickerCombo.h"

#include <algorithm>
#include <memory>

// Stores a picture index as each item's data and paints the matching cell of a borrowed image
// strip, with the item's text beside it. Inserting puts in the text first and then the index at
// the position Windows returns. For painting, DrawItem picks the colours from the item's state and
// hands over to DrawItemContent, which places the cell that DrawStripCell cuts out. The strip and
// sizes stored here are read at measuring and drawing time; until they are set, no picture is
// drawn.
void CBitmapPickerCombo::SetImageStrip(Gdiplus::Bitmap* pStrip, int nCellSize, int nDrawSize)
{
    m_strip = pStrip;
    m_cellSize = nCellSize;
    m_drawSize = nDrawSize;
}

int CBitmapPickerCombo::AddImageItem(int nPicture, LPCTSTR lpszText)
{
    return InsertImageItem(GetCount(), nPicture, lpszText);
}

int CBitmapPickerCombo::InsertImageItem(int nPosition, int nPicture, LPCTSTR lpszText)
{
    // Sent as a message because the class's own InsertString refuses strings. A null text goes in
    // as an empty one, which later gets its picture centred.
    const int nResult = static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nPosition),
                                                     reinterpret_cast<LPARAM>(lpszText ? lpszText : _T(""))));
    if (nResult != CB_ERR && nResult != CB_ERRSPACE)
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nResult), static_cast<LPARAM>(nPicture));
    return nResult;
}

int CBitmapPickerCombo::AddString(LPCTSTR)
{
    return -1;
}

int CBitmapPickerCombo::InsertString(int, LPCTSTR)
{
    return -1;
}

int CBitmapPickerCombo::DeleteString(UINT)
{
    return -1;
}

void CBitmapPickerCombo::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct)
{
    lpMeasureItemStruct->itemWidth = static_cast<UINT>(m_drawSize + 2);
    // The menu height is the lower limit, so a small picture does not squeeze the text: a draw
    // size of 16 asks for 18 pixels or the menu height, whichever is larger.
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(std::max(m_drawSize + 2, ::GetSystemMetrics(SM_CYMENU)));
}

void CBitmapPickerCombo::DrawStripCell(int nPicture, CDC* pDC, CPoint ptTopLeft)
{
    if (!m_strip || m_cellSize <= 0)
        return;
    // Clone makes a new bitmap that has to be deleted here. With 16-pixel cells, picture 3 is cut
    // out at x = 48.
    std::unique_ptr<Gdiplus::Bitmap> pCell(
        m_strip->Clone(nPicture * m_cellSize, 0, m_cellSize, m_cellSize, Gdiplus::PixelFormat32bppARGB));
    if (!pCell)
        return;
    Gdiplus::ImageAttributes attributes;
    const Gdiplus::Color magenta(0x70, 255, 0, 255);
    attributes.SetColorKey(magenta, magenta, Gdiplus::ColorAdjustTypeBitmap);
    Gdiplus::Graphics graphics(pDC->GetSafeHdc());
    graphics.DrawImage(pCell.get(), Gdiplus::Rect(ptTopLeft.x, ptTopLeft.y, m_drawSize, m_drawSize), 0, 0, m_cellSize,
                       m_cellSize, Gdiplus::UnitPixel, &attributes);
}

// Centred by the strip's cell size, not by the drawn size, so a picture drawn larger than
// its cell reaches further right and down.
void CBitmapPickerCombo::DrawStripCellCentred(int nPicture, CDC* pDC, const CRect& rect)
{
    if (m_cellSize == 0)
        return;
    const CPoint pt(rect.left + (rect.right - rect.left) / 2 - m_cellSize / 2,
                    rect.top + (rect.bottom - rect.top) / 2 - m_cellSize / 2);
    DrawStripCell(nPicture, pDC, pt);
}

void CBitmapPickerCombo::DrawItemContent(CDC* pDC, UINT nItem, DWORD_PTR nPicture, const CRect& rect)
{
    CString strText;
    // The item number is -1 when there is no item to draw, as in an empty box; asking for its text
    // would fail.
    if (nItem != static_cast<UINT>(-1))
        GetLBText(static_cast<int>(nItem), strText);
    if (strText.IsEmpty()) {
        DrawStripCellCentred(static_cast<int>(nPicture), pDC, rect);
        return;
    }
    DrawStripCell(static_cast<int>(nPicture), pDC,
                  CPoint(rect.left + 2, (rect.top + rect.bottom) / 2 - m_drawSize / 2));
    // With a draw size of 16 the picture covers 2 to 18 from the left edge and the text starts at
    // 20.
    CRect text = rect;
    text.left += m_drawSize + 4;
    pDC->DrawText(strText, &text, DT_VCENTER | DT_SINGLELINE);
}

void CBitmapPickerCombo::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect rect(lpDrawItemStruct->rcItem);
    const UINT nItem = lpDrawItemStruct->itemID;
    const DWORD_PTR nPicture = lpDrawItemStruct->itemData;
    auto drawWith = [&](COLORREF fill, COLORREF pen, bool bRectangle) {
        CBrush brush(fill);
        CPen outline(PS_SOLID, 1, pen);
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        CPen* pOldPen = pDC->SelectObject(&outline);
        if (bRectangle)
            pDC->Rectangle(&rect);
        DrawItemContent(pDC, nItem, nPicture, rect);
        // The old objects go back before the local brush and pen are destroyed, as GDI objects
        // must not be deleted while selected.
        pDC->SelectObject(pOldBrush);
        pDC->SelectObject(pOldPen);
    };

    if (!IsWindowEnabled()) {
        drawWith(RGB(192, 192, 192), RGB(192, 192, 192), false);
        return;
    }
    const UINT nAction = lpDrawItemStruct->itemAction;
    if (nAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        const bool bSelected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
        const COLORREF back = ::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
        pDC->SetBkColor(back);
        pDC->SetTextColor(::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        drawWith(back, back, true);
    }
    // DrawFocusRect inverts pixels, so a second call at the next focus change removes the frame
    // without repainting the item.
    if (nAction & ODA_FOCUS)
        pDC->DrawFocusRect(&rect);
}
