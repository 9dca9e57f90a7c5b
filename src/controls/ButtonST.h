#pragma once
// A push button that paints itself: face, 3-D or flat frame, an icon or a bitmap beside or
// above the caption, the caption and the focus rectangle. It can also carry a tool tip, a
// cursor, a web address or a popup menu opened on a click, and a check-box behaviour.

#include "afx/afxwin.h"

class CButtonST : public CButton
{
    DECLARE_DYNAMIC(CButtonST)
public:
    // Results of the setters.
    enum
    {
        BTNST_OK = 0,
        BTNST_INVALIDRESOURCE = 1,
        BTNST_FAILEDMASK = 2,
        BTNST_INVALIDINDEX = 3,
        BTNST_INVALIDALIGN = 4,
        BTNST_BADPARAM = 5,
        BTNST_INVALIDPRESSEDSTYLE = 6,
    };
    // Colour table entries.
    enum
    {
        BTNST_COLOR_BK_IN = 0,
        BTNST_COLOR_FG_IN,
        BTNST_COLOR_BK_OUT,
        BTNST_COLOR_FG_OUT,
        BTNST_COLOR_BK_FOCUS,
        BTNST_COLOR_FG_FOCUS,
        BTNST_MAX_COLORS
    };
    // Image placements.
    enum
    {
        ST_ALIGN_HORIZ = 0,
        ST_ALIGN_VERT = 1,
        ST_ALIGN_HORIZ_RIGHT = 2,
        ST_ALIGN_OVERLAP = 3,
    };
    // Out-image arguments that derive the out image from the in image.
    static constexpr INT_PTR BTNST_AUTO_GRAY = -2;
    static constexpr INT_PTR BTNST_AUTO_DARKER = -3;

    CButtonST();
    ~CButtonST() override;

    DWORD LoadButtonIcons(int nIconIn, int cxIn = 0, int cyIn = 0, INT_PTR nIconOut = 0, int cxOut = 0, int cyOut = 0);
    void LoadHintText(int nText, BOOL bActivate = TRUE);
    DWORD SetImagePlacement(BYTE byPlacement, BOOL bRepaint = TRUE);
    DWORD LoadButtonBitmaps(int nBitmapIn, COLORREF crTransIn, INT_PTR nBitmapOut = 0, COLORREF crTransOut = 0);
    void SetHintText(LPCTSTR lpszText, BOOL bActivate = TRUE);
    DWORD SetHoverCursor(int nCursorId, BOOL bRepaint = TRUE);
    DWORD SetLinkTarget(LPCTSTR lpszLink);
    // The button owns both icons (or bitmaps) from now on.
    DWORD SetButtonIcons(HICON hIconIn, HICON hIconOut);
    DWORD SetButtonBitmaps(HBITMAP hBitmapIn, COLORREF crTransIn, HBITMAP hBitmapOut, COLORREF crTransOut);
    DWORD SetFlatStyle(BOOL bFlat, BOOL bRepaint = TRUE);
    DWORD SetPressedOffset(BYTE byMode, BOOL bRepaint = TRUE);
    DWORD SetCheckState(int nCheck, BOOL bRepaint = TRUE);
    int GetCheckState() const { return m_checked; }
    DWORD ResetColors(BOOL bRepaint = TRUE);
    DWORD SetStateColor(BYTE byIndex, COLORREF crColor, BOOL bRepaint = TRUE);
    DWORD GetStateColor(BYTE byIndex, COLORREF* crpColor) const;
    DWORD ShiftStateColor(BYTE byIndex, short shOffset, BOOL bRepaint = TRUE);
    DWORD SetHoverWhenInactive(BOOL bAlways);
    DWORD SetFlatBorder(BOOL bDraw, BOOL bRepaint = TRUE);
    DWORD SetFlatFocusFrame(BOOL bDraw, BOOL bRepaint = TRUE);
    void ActivateHint(BOOL bActivate = TRUE);
    void UseBalloonHint() { m_hintStyle |= TTS_BALLOON; }
    BOOL IsDefaultStyle() const { return m_defaultStyle; }
    DWORD UseParentBackground(BOOL bRepaint = TRUE);
    DWORD CaptureBackground(CDC* pParentDC);
    DWORD SetDropMenu(UINT nMenu, CWnd* pOwner, BOOL bRepaint = TRUE);
    DWORD SetDropMenuNotify(CWnd* pWnd, UINT nMessage, LPARAM lParam);
    void FitToImage();

    BOOL IsHovering() const { return m_hovering; }
    // The out image is made (grey, darker) or given; these let callers see what shows.
    HICON GetIcon(int nIndex) const { return m_icons[nIndex].hIcon; }
    HBITMAP GetBitmapHandle(int nIndex) const { return m_bitmaps[nIndex].hBitmap; }

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The pixel transforms behind the derived out images.
    static COLORREF GrayColor(COLORREF cr);
    static COLORREF DarkenColor(COLORREF cr, double dFactor);

protected:
    void PreSubclassWindow() override;

    virtual DWORD PaintFace(CDC* pDC, CRect* pRect);
    virtual DWORD PaintFrame(CDC* pDC, CRect* pRect);
    virtual void PaintIcon(CDC* pDC, BOOL bHasTitle, RECT* rpItem, CRect* rpCaption, BOOL bPressed, BOOL bDisabled);
    virtual void PaintBitmap(CDC* pDC, BOOL bHasTitle, RECT* rpItem, CRect* rpCaption, BOOL bPressed, BOOL bDisabled);
    virtual void PaintCaption(CDC* pDC, LPCTSTR lpszText, RECT* rpItem, CRect* rpCaption, BOOL bPressed,
                              BOOL bDisabled);

    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnSysColorChange();
    afx_msg BOOL OnClicked();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnEnable(BOOL bEnable);
    afx_msg void OnCancelMode();
    afx_msg UINT OnGetDlgCode();
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    afx_msg void OnMouseLeave();
    afx_msg LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    struct IconRecord
    {
        HICON hIcon = nullptr;
        LONG width = 0;
        LONG height = 0;
    };
    struct BitmapRecord
    {
        HBITMAP hBitmap = nullptr;
        LONG width = 0;
        LONG height = 0;
        HBITMAP hMask = nullptr;
        COLORREF crTransparent = 0;
    };

    void FreeResources(BOOL bCheckForNull = TRUE);
    void EndHover();
    void Repaint(BOOL bRepaint);
    void CreateHint();
    void DiscardBackground();
    void CaptureParentBackground();
    // Index of the image to show: 0 the in image, 1 the out image.
    int ImageIndex(BOOL bPressed, bool bHasOut) const;
    void PlaceImage(BOOL bHasTitle, const RECT* rpItem, CRect* rpCaption, BOOL bPressed, DWORD dwWidth, DWORD dwHeight,
                    CRect* rpImage) const;
    static HBITMAP MakeMask(HBITMAP hSource, DWORD dwWidth, DWORD dwHeight, COLORREF crTransparent);
    static HBITMAP MakeShadedBitmap(HBITMAP hBitmap, COLORREF crTransparent, bool bGray);
    static HICON MakeShadedIcon(HICON hIcon, bool bGray);
    static bool ExamineIcon(IconRecord& record);

public:
    BOOL m_grayDisabledBitmap;
    POINT m_imageMargin;
    POINT m_pressOffset;
    BOOL m_flat;
    BOOL m_hovering;
    BOOL m_parentBackground;
    BOOL m_pressed;
    BOOL m_focused;
    BOOL m_disabled;
    BOOL m_defaultStyle;
    BOOL m_checkBox;
    BYTE m_placement;
    BOOL m_border;
    BOOL m_flatFocus;
    COLORREF m_colors[BTNST_MAX_COLORS];

private:
    HWND m_menuOwner;
    BOOL m_menuOpen;
    HMENU m_menu;
    HCURSOR m_cursor;
    CToolTipCtrl m_hint;
    CDC m_backDC;
    CBitmap m_backBitmap;
    CBitmap* m_previousBitmap;
    BOOL m_hoverWhenInactive;
    int m_checked;
    DWORD m_hintStyle;
    TCHAR m_link[260];
    IconRecord m_icons[2];
    BitmapRecord m_bitmaps[2];
    struct
    {
        HWND hWnd = nullptr;
        UINT message = 0;
        LPARAM lParam = 0;
    } m_menuNotify;
};

// The button of the dialog bases: it gives the focus straight back, so it never holds it.
class CButtonSTNoFocus : public CButtonST
{
public:
    CButtonSTNoFocus() = default;

protected:
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()
};
