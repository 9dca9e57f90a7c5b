#pragma once
// A child window that shows one bitmap in one of eight display modes (scaled, own size,
// stretched, fitted to the width, the height or inside, filling, tiled), aligned or at
// offsets, a part of it or all, over a background brush; it can take a static's place.

#include "afx/afxwin.h"

class CWndImage : public CWnd
{
public:
    enum Mode
    {
        bltScale = 1,
        bltNormal = 2,
        bltStretch = 3,
        bltFitX = 4,
        bltFitY = 5,
        bltFitXY = 6,
        bltFitSm = 7,
        bltTile = 8,
    };
    enum Align
    {
        bltCustom = 1,
        bltLeft = 2,
        bltCenter = 3,
        bltRight = 4,
        bltTop = 2,
        bltBottom = 4,
    };

    CWndImage();
    ~CWndImage() override;

    BOOL Create(const RECT& rect, CWnd* pParent, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE);
    BOOL CreateFromStatic(CWnd* pStatic);

    // The caller keeps a bitmap it hands over; the second argument is not read.
    void SetImage(HBITMAP hBitmap, BOOL bOwn = FALSE);
    void SetImage(CBitmap* pBitmap);
    // Bitmaps loaded here belong to the window, which deletes them when it lets go.
    BOOL LoadResourceBitmap(LPCTSTR lpszName, HINSTANCE hInstance = nullptr);
    BOOL LoadBitmapFile(LPCTSTR lpszPath);
    // With bDetach the window lets go of the bitmap and the caller owns it.
    HBITMAP GetImage(BOOL bDetach = FALSE);

    void SetMode(int nMode);
    int GetMode() const { return m_nMode; }
    void SetAlignment(int nHorizontal, int nVertical);
    void SetSourceRect(const RECT& rect);
    void ResetSourceRect();
    void SetScale(double dScaleX, double dScaleY);
    void SetScale(double dScale) { SetScale(dScale, dScale); }
    void SetOffset(int x, int y);
    void SetOffsetX(int x);
    void SetOffsetY(int y);
    void SetBackgroundSysColor(int nIndex);
    void SetBackgroundBrush(CBrush* pBrush);
    void SetBackgroundBrush(HBRUSH hBrush);
    void Layout();

    CRect GetDestRect() const { return m_rcDest; }
    CRect GetSourceRect() const { return m_rcSource; }
    double GetScaleX() const { return m_dScaleX; }
    double GetScaleY() const { return m_dScaleY; }
    CPoint GetOffset() const { return CPoint(m_nOffsetX, m_nOffsetY); }

protected:
    void TakeImage(HBITMAP hBitmap, bool bOwned);
    int AlignedOffset(int nAlign, int nStored, int nClient, int nDest) const;

    afx_msg void OnPaint();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CBitmap m_bitmap;
    bool m_bOwnsBitmap = false;
    CSize m_size{0, 0};
    int m_nMode = bltNormal;
    int m_nAlignX = bltLeft;
    int m_nAlignY = bltTop;
    CRect m_rcSource{0, 0, 0, 0};
    double m_dScaleX = 1.0;
    double m_dScaleY = 1.0;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    CRect m_rcDest{0, 0, 0, 0};
    HBRUSH m_hBackground;
};
