#pragma once
// A pop-up tip that shows a text beside a point of its parent when the text does not fit a
// given rectangle: wrapped to a maximum width, kept inside the parent's client area and the
// screen's work area, drawn as plain text, and passing mouse moves on to the window beneath.

#include "afx/afxwin.h"

class CTitleTip : public CWnd
{
public:
    CTitleTip();
    ~CTitleTip() override;

    virtual BOOL Create(CWnd* pParentWnd);
    // rectTitle in the parent's client coordinates; nMaxChars 0 for no maximum width; the
    // font is kept by pointer (null: the default GUI font) and must outlive the tip's use.
    void Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset = 0, int nMaxChars = 0, LPCRECT lpHoverRect = nullptr,
              const LOGFONT* lpLogFont = nullptr);
    void Hide();

    // Where the text is drawn, in screen coordinates.
    CRect GetDisplayRect() const { return m_rectDisplay; }
    CString GetTitle() const { return m_strTitle; }

protected:
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

private:
    // Selects the tip's font into the DC; the font it replaced.
    CFont* SelectTipFont(CDC* pDC, CFont& font) const;

    CWnd* m_pParentWnd = nullptr;
    CRect m_rectDisplay;
    CString m_strTitle;
    const LOGFONT* m_pLogFont = nullptr;
};
