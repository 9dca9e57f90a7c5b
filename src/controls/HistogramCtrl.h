#pragma once
// A scrolling strip chart: each new value adds a thin green bar at the right edge and moves
// the older bars left, over a black ground with dark green lines.

#include "afx/afxwin.h"

class CHistogramCtrl : public CWnd
{
public:
    CHistogramCtrl() = default;
    ~CHistogramCtrl() override;

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Prepares the chart at the window's present size (once) and repaints.
    void SetRange(int nLower, int nUpper);
    // Limited to the range; the previous value.
    int SetPos(int nPos);

protected:
    void DrawStep();
    void FillLines(const CRect& rect);

    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
    CDC m_memDC;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
};
