#pragma once
// CScrollView: a view larger than its window, scrolled by two scroll bars that show while
// the window is smaller than the total size. Sizes are device units (MM_TEXT).

#include "afx/AfxView.h"
#include "win/WinGdi.h"

class CScrollView : public CView
{
    DECLARE_DYNAMIC(CScrollView)
public:
    CScrollView();
    ~CScrollView() override;

    static const SIZE sizeDefault;

    // A page is a tenth of the total and a line a tenth of a page unless given.
    void SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage = sizeDefault,
                        const SIZE& sizeLine = sizeDefault);
    CSize GetTotalSize() const { return m_totalDev; }
    void GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const;
    CPoint GetScrollPosition() const { return m_ptScroll; }
    CPoint GetDeviceScrollPosition() const { return m_ptScroll; }
    // Kept within the range the window leaves: 0 to total less the visible size.
    void ScrollToPosition(POINT pt);
    // The part of the client area that the scroll bars leave.
    CSize GetViewSize() const;

    // On screen the origin follows the scroll position; printing starts at the top left.
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = nullptr) override;

protected:
    // The children move with the content; a drawn view is painted again.
    virtual void OnScrollBy(CSize sizeScroll);
    void UpdateBars();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);

    int m_nMapMode;
    CSize m_totalDev;
    CSize m_pageDev;
    CSize m_lineDev;

    DECLARE_MESSAGE_MAP()

private:
    void ScrollBarMoved(int nBar, UINT nSBCode, int nTrackPos);
    CPoint m_ptScroll;
    struct Bars;
    Bars* m_pBars;
};
