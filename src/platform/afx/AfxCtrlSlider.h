#pragma once
// The track bar control: a range, a tick frequency and a position. Every move of the thumb,
// by mouse, keyboard or SetPos from outside, reports WM_HSCROLL (or WM_VSCROLL) to the parent
// with the control as the scroll bar; SetPos itself reports nothing.

#include "afx/AfxCtrl.h"
#include "afx/AfxCtrlStyles.h"
#include "afx/AfxMsg.h"
#include "afx/AfxWnd.h"

class QWidget;

#define TBM_GETPOS (0x0400 + 0)
#define TBM_GETRANGEMIN (0x0400 + 1)
#define TBM_GETRANGEMAX (0x0400 + 2)
#define TBM_SETPOS (0x0400 + 5)
#define TBM_SETRANGE (0x0400 + 6)
#define TBM_SETRANGEMIN (0x0400 + 7)
#define TBM_SETRANGEMAX (0x0400 + 8)
#define TBM_SETTICFREQ (0x0400 + 20)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

class CSliderCtrl : public CWnd
{
    DECLARE_DYNAMIC(CSliderCtrl)
public:
    CSliderCtrl();
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
    void GetRange(int& nMin, int& nMax) const;
    int GetRangeMin() const;
    int GetRangeMax() const;
    // Clamped into the range.
    void SetPos(int nPos);
    int GetPos() const;
    void SetTicFreq(int nFreq);
    int GetTicFreq() const;
};

// For the stand-in's control registry.
void AfxRegisterSliderClass();
CWnd* AfxNewSliderTemplateControl(LPCTSTR lpszClassName);
BOOL AfxSliderControlWindowProc(CWnd* pWnd, QWidget* w, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
