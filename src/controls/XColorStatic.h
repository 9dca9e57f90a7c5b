#pragma once
// A static text whose text and background colours, font and weight change while it is
// shown (a prompt that turns red while its list has no selection), or that shows an icon
// in place of its text.

#include "afx/afxwin.h"

class CXColorStatic : public CStatic
{
public:
    CXColorStatic();
    ~CXColorStatic() override;

    void SetTextColor(COLORREF color, BOOL bRedraw = TRUE);
    void SetBackgroundColor(COLORREF color, BOOL bRedraw = TRUE);
    void SetBold(BOOL bBold, BOOL bRedraw = TRUE);
    // Every font made here is bold or of normal weight as the bold flag says.
    void SetFont(const LOGFONT* pLogFont, BOOL bRedraw = TRUE);
    // Without a face name, the face of the window's own font; the height from the points.
    void SetFont(LPCTSTR lpszFaceName, int nPointSize, BOOL bRedraw = TRUE);
    void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
    // Null shows the text again; the icon stays the caller's.
    void SetIcon(HICON hIcon, BOOL bRedraw = TRUE);

    COLORREF GetTextColor() const { return m_textColor; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    BOOL GetBold() const { return m_bBold; }
    // The font the text is drawn in (empty before the control has a window).
    CFont& GetTextFont() { return m_font; }

protected:
    void PreSubclassWindow() override;
    void Redraw(BOOL bRedraw);
    // The logical font of the font the window has; FALSE when it has none.
    BOOL GetWindowLogFont(LOGFONT& lf);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CFont m_font;
    COLORREF m_textColor;
    COLORREF m_backgroundColor;
    CBrush* m_pBrush = nullptr;
    BOOL m_bBold = FALSE;
    HICON m_hIcon = nullptr;
};
