// The title tip: when it shows, where, how it wraps, and mouse moves passed on.
#include "controls/TitleTip.h"

#include "afx/AfxDCWindow.h"
#include "win/WinMonitor.h"

#include <algorithm>

namespace {

#ifndef CS_DROPSHADOW
// Measures a text in the tip's font and shows the popup when the text runs past the title
// rectangle. Show places and wraps the text and stores the result in m_rectDisplay; OnPaint later
// draws the stored text into that rectangle, so both take the font from SelectTipFont. Mouse moves
// over the popup are posted to the window beneath it. Create must come before Show, which returns
// early without a window or a parent.
constexpr UINT CS_DROPSHADOW = 0x00020000u;
#endif

LPCTSTR TipClass()
{
    static LPCTSTR lpszClass = AfxRegisterWndClass(
        CS_SAVEBITS | CS_DROPSHADOW, nullptr, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNHIGHLIGHT + 1)));
    return lpszClass;
}

// The parent's client area in screen coordinates, within the work area of the screen that
// holds the tip, so that no part of the tip is off the screen or under a panel.
CRect Room(CWnd* pParent, const CRect& rectTip)
{
    CRect room;
    pParent->GetClientRect(&room);
    pParent->ClientToScreen(&room);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfo(MonitorFromRect(&rectTip, MONITOR_DEFAULTTONEAREST), &info)) {
        CRect work(info.rcWork);
        CRect inside;
        // When the two do not overlap, room stays the parent's whole client area.
        if (inside.IntersectRect(&room, &work))
            room = inside;
    }
    return room;
}

} // namespace

BEGIN_MESSAGE_MAP(CTitleTip, CWnd)
    ON_WM_MOUSEMOVE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CTitleTip::CTitleTip()
{
    TipClass();
}

CTitleTip::~CTitleTip() = default;

BOOL CTitleTip::Create(CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    return CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, TipClass(), nullptr, WS_POPUP | WS_BORDER, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr);
}

void CTitleTip::Hide()
{
    if (GetSafeHwnd())
        ShowWindow(SW_HIDE);
}

CFont* CTitleTip::SelectTipFont(CDC* pDC, CFont& font) const
{
    // The caller's font object must outlive its selection, so callers select the old font back
    // before it goes out of scope.
    if (m_pLogFont && font.CreateFontIndirect(m_pLogFont))
        return pDC->SelectObject(&font);
    return pDC->SelectObject(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
}

void CTitleTip::Show(CRect rectTitle, LPCTSTR lpszTitleText, int xoffset, int nMaxChars, LPCRECT,
                     const LOGFONT* lpLogFont)
{
    m_pLogFont = lpLogFont;
    if (rectTitle.IsRectEmpty() || !GetSafeHwnd() || !m_pParentWnd)
        return;
    const CString strTitle = CString(lpszTitleText) + _T(" ");
    if (IsWindowVisible() && strTitle == m_strTitle)
        return;
    m_strTitle = strTitle;
    // The window's title is the text, for anything outside that reads what the tip says.
    SetWindowText(lpszTitleText);
    // GetFocus is null when no window of this thread has the focus, so no tip pops up while the
    // user works in another program.
    if (!CWnd::GetFocus())
        return;

    m_pParentWnd->ClientToScreen(&rectTitle);
    CClientDC dc(this);
    CFont font;
    CFont* pOldFont = SelectTipFont(&dc, font);
    CSize size = dc.GetTextExtent(m_strTitle);
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);
    size.cx += tm.tmOverhang;

    CRect rect;
    rect.left = rectTitle.left + xoffset - 1;
    rect.top = rectTitle.top + 2;
    rect.right = rect.left + size.cx + xoffset;
    rect.bottom = rect.top + size.cy;
    // For a title from 100 to 200 on screen and xoffset 4, rect.left is 103: a text 89 wide ends
    // at 196 and fits, one 90 wide ends at 197 and gets a tip.
    if (rect.right <= rectTitle.right - xoffset) {
        dc.SelectObject(pOldFont);
        return;
    }
    if (nMaxChars > 0) {
        const int w = std::abs(nMaxChars * tm.tmAveCharWidth);
        if (rect.Width() > w)
            rect.right = rect.left + w;
    }

    const CRect room = Room(m_pParentWnd, rect);
    if (rect.right > room.right) {
        // Shifts left no further than the room's left edge, then cuts. With room 0 to 300, a tip
        // at 200 to 350 moves to 150 to 300; one at 50 to 450 moves to 0 to 400 and is cut to 300,
        // which makes the text wrap.
        const int nShift = std::min<int>(rect.right - room.right, std::max<int>(rect.left - room.left, 0));
        rect.OffsetRect(-nShift, 0);
        rect.right = std::min(rect.right, room.right);
    }
    if (rect.left < room.left) {
        const int nShift = std::min<int>(room.left - rect.left, std::max<int>(room.right - rect.right, 0));
        rect.OffsetRect(nShift, 0);
        rect.left = std::max(rect.left, room.left);
    }

    CRect measured = rect;
    measured.top += 1;
    // Draws nothing: it wraps at the current width and returns the size the text needs, which then
    // sets the final rectangle.
    dc.DrawText(m_strTitle, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL);
    rect.right = rect.left + measured.Width() + 3;
    rect.bottom = std::min<int>(rect.top + measured.Height() + 2, room.bottom);
    dc.SelectObject(pOldFont);
    m_rectDisplay = rect;

    SetWindowPos(&wndTop, rect.left - 3, rect.top - 1, rect.Width() + 3, rect.Height() + 3,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Invalidate(TRUE);
    UpdateWindow();
}

BOOL CTitleTip::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    return TRUE;
}

void CTitleTip::OnPaint()
{
    CPaintDC dc(this);
    CFont font;
    CFont* pOldFont = SelectTipFont(&dc, font);
    CRect rect = m_rectDisplay;
    ScreenToClient(&rect);
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(m_strTitle, &rect, DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL);
    dc.SelectObject(pOldFont);
}

void CTitleTip::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_pParentWnd)
        return;
    ClientToScreen(&point);
    CRect parent;
    m_pParentWnd->GetClientRect(&parent);
    m_pParentWnd->ClientToScreen(&parent);
    // There is no return after hiding, because the move must still reach the window under the
    // cursor.
    if (!parent.PtInRect(point))
        Hide();
    CWnd* pWnd = CWnd::WindowFromPoint(point);
    if (pWnd == this)
        pWnd = m_pParentWnd;
    if (!pWnd)
        return;
    const LPARAM lScreen = MAKELPARAM(point.x, point.y);
    // The hit test picks the message: WM_MOUSEMOVE takes client coordinates, WM_NCMOUSEMOVE takes
    // the hit code and screen coordinates.
    const auto nHit = static_cast<UINT>(pWnd->SendMessage(WM_NCHITTEST, 0, lScreen));
    if (nHit == HTCLIENT) {
        CPoint client = point;
        pWnd->ScreenToClient(&client);
        pWnd->PostMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM(client.x, client.y));
    } else {
        pWnd->PostMessage(WM_NCMOUSEMOVE, nHit, lScreen);
    }
}
