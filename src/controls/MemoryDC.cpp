// The off-screen drawing pass that is copied to its target DC in one step.
#include "controls/MemoryDC.h"

// The constructor sets up a bitmap with the target's mapping and background colour, callers draw
// in the target's own logical coordinates, and the destructor copies the result back. With a null
// target both do nothing.
CMemoryDC::CMemoryDC(CDC* pDC, const RECT* pRect) : m_pDC(pDC), m_bMemDC(TRUE)
{
    if (!m_pDC)
        return;
    if (pRect)
        m_rect = *pRect;
    else
        m_pDC->GetClipBox(&m_rect);

    CreateCompatibleDC(m_pDC);
    // Bitmap sizes are in pixels, so the rectangle is in device units until DPtoLP turns it back.
    m_pDC->LPtoDP(&m_rect);
    m_bitmap.CreateCompatibleBitmap(m_pDC, m_rect.Width(), m_rect.Height());
    m_oldBitmap = SelectObject(&m_bitmap);

    SetMapMode(m_pDC->GetMapMode());
    SetWindowExt(m_pDC->GetWindowExt());
    SetViewportExt(m_pDC->GetViewportExt());

    m_pDC->DPtoLP(&m_rect);
    // An area starting at 100,50 is thereby drawn from the bitmap's corner.
    SetWindowOrg(m_rect.left, m_rect.top);
    FillSolidRect(&m_rect, m_pDC->GetBkColor());
}

CMemoryDC::~CMemoryDC()
{
    if (!m_pDC)
        return;
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    // A bitmap still selected into a DC cannot be deleted, so it is released before m_bitmap goes.
    SelectObject(m_oldBitmap);
}
