#pragma once
// Progress of a long operation on the user-interface thread, shown without a dialog: a short
// text and a bar inside one pane of the main window's status bar. The object's life is the
// bar's: when it goes, the pane shows again what it showed before. Without a main window or
// a status bar nothing is shown and every call does nothing.

#include "afx/afxwin.h"

class CProgressBar : public CProgressCtrl
{
    DECLARE_DYNAMIC(CProgressBar)
public:
    CProgressBar();
    // size: the share of what the text leaves of the pane, in percent, that the bar fills.
    CProgressBar(LPCTSTR lpszMessage, int nSize = 100, int nMaxValue = 100, BOOL bSmooth = FALSE, int nPane = 0);
    ~CProgressBar() override;

    BOOL Create(LPCTSTR lpszMessage, int nSize = 100, int nMaxValue = 100, BOOL bSmooth = FALSE, int nPane = 0);

    // The main window's status bar, or null.
    static CStatusBar* GetStatusBar();

    void SetText(LPCTSTR lpszMessage);
    void SetSize(int nSize);
    BOOL SetRange(int nLower, int nUpper, int nStep = 1);
    // Each shows the bar again and returns the control's answer (0 without a window).
    int SetPos(int nPos);
    int OffsetPos(int nPos);
    int SetStep(int nStep);
    int StepIt();
    // The previous colour; CLR_DEFAULT without a window.
    COLORREF SetBarColor(COLORREF clrBar);
    COLORREF SetBkColor(COLORREF clrBk);

    // Places the bar after the text in its pane; FALSE without a window or a status bar.
    BOOL Resize();
    // Hides the bar and gives the pane back its earlier text (pane 0: the idle message).
    void Clear();

    const CRect& GetLastRect() const { return m_rectLast; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    int m_nSize;
    int m_nPane;
    CString m_strMessage;
    CString m_strPrevText;
    CRect m_rectLast;

    DECLARE_MESSAGE_MAP()
};
