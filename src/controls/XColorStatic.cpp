#include "controls/XColorStatic.h"

BEGIN_MESSAGE_MAP(CXColorStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

void CXColorStatic::SetTextColor(COLORREF color, BOOL bRedraw)
{
    m_textColor = color;
    if (bRedraw && GetSafeHwnd())
        RedrawWindow();
}

HBRUSH CXColorStatic::CtlColor(CDC* pDC, UINT)
{
    pDC->SetTextColor(m_textColor);
    pDC->SetBkMode(TRANSPARENT);
    return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
}
