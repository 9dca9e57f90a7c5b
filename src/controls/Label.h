#pragma once
// A self-painted label: colours, font, border and edge, transparent or double-buffered
// painting, a colour gradient, raised or rotated text, blinking, and a click that opens a
// target, writes a mail or tells the parent. Every setter returns the label for chaining.

#include "afx/afxwin.h"

class CLabel : public CStatic
{
public:
    CLabel();
    ~CLabel() override;

    // The click notice sent to the parent with WM_NOTIFY when the label notifies on click.
    static constexpr UINT kClickNotify = 0x8200;

    virtual CLabel& SetBackground(COLORREF crBackground, COLORREF crGradientEnd = 0, BOOL bGradient = FALSE);
    virtual CLabel& SetForeground(COLORREF crText);
    virtual CLabel& SetCaption(CString strCaption);
    virtual CLabel& MakeBold(BOOL bBold);
    virtual CLabel& SetFace(CString strFace, BYTE nCharSet = DEFAULT_CHARSET);
    virtual CLabel& MakeUnderlined(BOOL bUnderlined);
    virtual CLabel& MakeItalic(BOOL bItalic);
    virtual CLabel& SetPointSize(int nPoints);
    virtual CLabel& ShowStaticEdge(BOOL bShow);
    virtual CLabel& ShowBorder(BOOL bShow);
    virtual CLabel& MakeTransparent(BOOL bTransparent);
    virtual CLabel& BlinkText(BOOL bBlink);
    virtual CLabel& BlinkBackground(BOOL bBlink);
    virtual CLabel& EnableOpenOnClick(BOOL bOn, BOOL bNotify = FALSE);
    virtual CLabel& SetClickCursor(HCURSOR hCursor);
    virtual CLabel& SetRaisedText(BOOL bRaised, BOOL bDownRight = FALSE);
    virtual CLabel& SetAngle(int nDegrees, BOOL bRotated = TRUE);
    virtual CLabel& SetRaisedTextColor(COLORREF crRaised);
    virtual CLabel& SetLogFont(LOGFONT logFont);
    virtual CLabel& EnableMailOnClick(BOOL bOn, BOOL bNotify = FALSE);
    virtual CLabel& SetClickTarget(CString strTarget);

    const LOGFONT& GetLogFont() const { return m_lf; }
    CString GetCaption() const { return m_strCaption; }
    BOOL GetBlinkPhase() const { return m_bBlinkPhase; }

    // Fills the rectangle from one colour at its left to another at its right in at most
    // nSteps bands (never more than the rectangle is wide).
    static void FillGradient(CDC* pDC, const CRect& rect, COLORREF crStart, COLORREF crEnd, int nSteps);

protected:
    void PreSubclassWindow() override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void RebuildFont();
    void RedrawWithParent();
    void StartBlinkTimer();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

    COLORREF m_crText;
    COLORREF m_crRaised = RGB(255, 255, 255);
    HBRUSH m_hDefaultBrush = nullptr;
    HBRUSH m_hBackBrush = nullptr;
    LOGFONT m_lf{};
    CFont m_font;
    BOOL m_bBlinkPhase = FALSE;
    BOOL m_bTimerRunning = FALSE;
    int m_nClickAction = 0;
    BOOL m_bTransparent = FALSE;
    BOOL m_bRaised = FALSE;
    BOOL m_bNotifyOnClick = FALSE;
    BOOL m_bRotated = FALSE;
    int m_nBlinkKind = 0;
    HCURSOR m_hClickCursor = nullptr;
    BOOL m_bRaisedDownRight = FALSE;
    BOOL m_bGradient = FALSE;
    COLORREF m_crGradientEnd = 0;
    COLORREF m_crBackground = 0;
    CString m_strClickTarget;
    CString m_strCaption;
};
