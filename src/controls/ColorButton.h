#pragma once
// A push button that shows a colour swatch with a drop-down arrow; a click opens the colour
// popup below it. The button keeps the chosen colour and passes the popup's notifications on
// to its dialog.

#include "afx/afxwin.h"

// The automatic (default) colour: a value the button keeps and the popup reports, never
// painted.
constexpr COLORREF AUTOMATIC_COLOR = 0xF1F0F1;

class CColorButton : public CButton
{
    DECLARE_DYNCREATE(CColorButton)
public:
    CColorButton();

    COLORREF GetColor() const { return m_color; }
    void SetColor(COLORREF color);
    // The same colour as 0xRRGGBB.
    DWORD GetColorRGB() const;
    void SetColorRGB(DWORD rgb);
    COLORREF GetDefaultColor() const { return m_defaultColor; }
    void SetDefaultColor(COLORREF color) { m_defaultColor = color; }
    void SetDefaultText(LPCTSTR lpszText) { m_defaultText = lpszText; }
    void SetCustomText(LPCTSTR lpszText) { m_customText = lpszText; }
    BOOL GetTrackSelection() const { return m_trackSelection; }
    void SetTrackSelection(BOOL bTrack) { m_trackSelection = bTrack; }
    BOOL IsPopupOpen() const { return m_popupOpen; }

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

protected:
    void PreSubclassWindow() override;
    void NotifyParent(UINT nMessage, WPARAM wParam, LPARAM lParam);
    void DrawArrow(CDC* pDC, const CRect& rect, BOOL bDisabled);

    afx_msg BOOL OnClicked();
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg LRESULT OnSelEndOK(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelEndCancel(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSelChange(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    COLORREF m_color;
    COLORREF m_defaultColor;
    CString m_defaultText;
    CString m_customText;
    BOOL m_popupOpen;
    BOOL m_trackSelection;
};

void DDX_ColorButton(CDataExchange* pDX, int nIDC, COLORREF& crColor);
