#pragma once
// A static text whose text colour the dialog sets (a label that turns red while its list has
// no selection, for example).

#include "afx/afxwin.h"

class CXColorStatic : public CStatic
{
public:
    CXColorStatic() = default;

    void SetTextColor(COLORREF color, BOOL bRedraw = TRUE);
    COLORREF GetTextColor() const { return m_textColor; }

protected:
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    COLORREF m_textColor = ::GetSysColor(COLOR_BTNTEXT);
};
