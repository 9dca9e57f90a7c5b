// The coloured static: its colours, fonts and icon, and its own painting.
#include "controls/XColorStatic.h"

#include <algorithm>

// Paints a static in its own colours, with either centred text or an icon. The setters store a
// colour, font, weight or icon and then call Redraw, which repaints at once when asked to and when
// there is a window. Erasing fills the client area with m_pBrush, then OnPaint draws on top, so
// the brush must match m_backgroundColor. The control owns its brush and m_font, but not the icon.
BEGIN_MESSAGE_MAP(CXColorStatic, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CXColorStatic::CXColorStatic()
    : m_textColor(::GetSysColor(COLOR_BTNTEXT)), m_backgroundColor(::GetSysColor(COLOR_BTNFACE)),
      m_pBrush(new CBrush(m_backgroundColor))
{}

CXColorStatic::~CXColorStatic()
{
    m_font.DeleteObject();
    m_pBrush->DeleteObject();
    delete m_pBrush;
}

void CXColorStatic::PreSubclassWindow()
{
    // The window's font is copied into m_font through its LOGFONT, so deleting m_font later does
    // not touch a font owned by someone else.
    HGDIOBJ hFont = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
    if (!hFont)
        hFont = ::GetStockObject(DEFAULT_GUI_FONT);
    if (!hFont)
        hFont = ::GetStockObject(ANSI_VAR_FONT);
    LOGFONT lf{};
    if (hFont && ::GetObject(hFont, sizeof(lf), &lf)) {
        m_font.DeleteObject();
        m_font.CreateFontIndirect(&lf);
    }
}

void CXColorStatic::Redraw(BOOL bRedraw)
{
    if (bRedraw && GetSafeHwnd())
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CXColorStatic::GetWindowLogFont(LOGFONT& lf)
{
    // A window without a font of its own is drawn in the stock GUI font; that is its font.
    HGDIOBJ hFont = GetSafeHwnd() ? reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)) : nullptr;
    if (!hFont)
        hFont = ::GetStockObject(DEFAULT_GUI_FONT);
    return hFont && ::GetObject(hFont, sizeof(lf), &lf) != 0;
}

void CXColorStatic::SetTextColor(COLORREF color, BOOL bRedraw)
{
    m_textColor = color;
    Redraw(bRedraw);
}

void CXColorStatic::SetBackgroundColor(COLORREF color, BOOL bRedraw)
{
    m_backgroundColor = color;
    // The brush is rebuilt with the colour, since erasing uses the brush and the text background
    // uses the colour.
    m_pBrush->DeleteObject();
    delete m_pBrush;
    m_pBrush = new CBrush(color);
    Redraw(bRedraw);
}

void CXColorStatic::SetBold(BOOL bBold, BOOL bRedraw)
{
    // The flag is stored first because SetFont takes the weight from it, not from the LOGFONT.
    m_bBold = bBold;
    LOGFONT lf{};
    if (GetWindowLogFont(lf))
        SetFont(&lf, bRedraw);
}

void CXColorStatic::SetFont(const LOGFONT* pLogFont, BOOL bRedraw)
{
    if (!pLogFont)
        return;
    m_font.DeleteObject();
    LOGFONT lf = *pLogFont;
    lf.lfWeight = m_bBold ? FW_BOLD : FW_NORMAL;
    m_font.CreateFontIndirect(&lf);
    Redraw(bRedraw);
}

void CXColorStatic::SetFont(LPCTSTR lpszFaceName, int nPointSize, BOOL bRedraw)
{
    LOGFONT lf{};
    if (lpszFaceName) {
        // At most 31 characters are copied; the zeroed structure supplies the terminator.
        const int n = std::min(static_cast<int>(std::char_traits<TCHAR>::length(lpszFaceName)), LF_FACESIZE - 1);
        std::copy_n(lpszFaceName, n, lf.lfFaceName);
    } else {
        GetWindowLogFont(lf);
    }
    CWindowDC dc(nullptr);
    // A negative height asks for character height without internal leading: 12 points at 96 dpi
    // give -16.
    lf.lfHeight = -::MulDiv(nPointSize, dc.GetDeviceCaps(LOGPIXELSY), 72);
    SetFont(&lf, bRedraw);
}

void CXColorStatic::SetFont(CFont* pFont, BOOL bRedraw)
{
    if (!pFont)
        return;
    LOGFONT lf{};
    pFont->GetLogFont(&lf);
    SetFont(&lf, bRedraw);
}

void CXColorStatic::SetIcon(HICON hIcon, BOOL bRedraw)
{
    m_hIcon = hIcon;
    Redraw(bRedraw);
}

void CXColorStatic::OnPaint()
{
    CPaintDC dc(this);
    const int nSaved = dc.SaveDC();
    dc.SetTextColor(m_textColor);
    dc.SetBkColor(m_backgroundColor);
    dc.SetBkMode(OPAQUE);
    dc.SelectObject(m_pBrush);
    CRect rect;
    GetClientRect(&rect);
    if (m_hIcon) {
        // Centres the icon: a client width of 100 and an icon width of 32 give 34.
        const int nX = rect.left + (rect.Width() - ::GetSystemMetrics(SM_CXICON)) / 2;
        const int nY = rect.top + (rect.Height() - ::GetSystemMetrics(SM_CYICON)) / 2;
        dc.DrawIcon(nX, nY, m_hIcon);
    } else {
        dc.SelectObject(&m_font);
        CString strText;
        GetWindowText(strText);
        const DWORD dwStyle = GetStyle();
        UINT nFormat = 0;
        if ((dwStyle & SS_TYPEMASK) == SS_CENTER)
            nFormat = DT_CENTER;
        else if ((dwStyle & SS_TYPEMASK) == SS_RIGHT)
            nFormat = DT_RIGHT;
        nFormat |= (dwStyle & SS_CENTERIMAGE) ? (DT_VCENTER | DT_SINGLELINE) : DT_WORDBREAK;
        dc.DrawText(strText, &rect, nFormat);
    }
    // Deselects the font and brush before the DC goes, so that they can be deleted later.
    dc.RestoreDC(nSaved);
}

BOOL CXColorStatic::OnEraseBkgnd(CDC* pDC)
{
    CRect rect;
    GetClientRect(&rect);
    pDC->FillRect(&rect, m_pBrush);
    return TRUE;
}
