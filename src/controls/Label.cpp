// The self-painted label: its setters, painting (gradient, raised and rotated text,
// blinking) and click actions.
#include "controls/Label.h"

#include "shell/SolvantricApp.h"

#include <algorithm>

namespace {

constexpr UINT_PTR kBlinkTimer = 1;
// The length of one phase: a full cycle of hidden and shown text takes two ticks, one second.
constexpr UINT kBlinkMs = 500;

} // namespace

BEGIN_MESSAGE_MAP(CLabel, CStatic)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CLabel::CLabel()
    : m_crText(::GetSysColor(COLOR_WINDOWTEXT)), m_hDefaultBrush(::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE)))
{}

CLabel::~CLabel()
{
    m_font.DeleteObject();
    ::DeleteObject(m_hDefaultBrush);
    // Null unless SetBackground last chose a solid colour.
    if (m_hBackBrush)
        ::DeleteObject(m_hBackBrush);
}

BOOL CLabel::PreCreateWindow(CREATESTRUCT& cs)
{
    return CStatic::PreCreateWindow(cs);
}

// Takes the window's present font as the starting point, so that each font setter can change its
// own fields and keep the rest. It fills the whole of m_lf, so font settings made before the label
// has its window are replaced here.
void CLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    CFont* pFont = GetFont();
    if (pFont && pFont->GetSafeHandle())
        pFont->GetLogFont(&m_lf);
    else
        ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof(m_lf), &m_lf);
    RebuildFont();
}

void CLabel::RebuildFont()
{
    // The old font must go first, since a CFont can hold one handle. OnPaint selects its previous
    // font back, so m_font isn't in use by a DC at this point.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
}

// Shared by the setters that change the look. Without a window it does nothing, which lets them be
// called early; the values are then used at the first paint.
void CLabel::RedrawWithParent()
{
    if (!GetSafeHwnd())
        return;
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    if (CWnd* pParent = GetParent()) {
        CRect rect;
        GetWindowRect(&rect);
        pParent->ScreenToClient(&rect);
        // A transparent label doesn't paint what lies behind it, so the parent is made to repaint
        // the area under it. The rectangle comes in screen coordinates and must be in the
        // parent's.
        pParent->InvalidateRect(&rect, TRUE);
        pParent->UpdateWindow();
    }
}

// --- setters -----------------------------------------------------------------------------

CLabel& CLabel::SetBackground(COLORREF crBackground, COLORREF crGradientEnd, BOOL bGradient)
{
    m_crBackground = crBackground;
    m_crGradientEnd = crGradientEnd;
    m_bGradient = bGradient;
    if (m_hBackBrush) {
        ::DeleteObject(m_hBackBrush);
        m_hBackBrush = nullptr;
    }
    // A gradient needs no brush, as OnPaint fills it band by band. The old brush is freed above in
    // either case, and the pointer cleared so that the destructor doesn't free it twice.
    if (!bGradient)
        m_hBackBrush = ::CreateSolidBrush(crBackground);
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetForeground(COLORREF crText)
{
    m_crText = crText;
    RedrawWithParent();
    return *this;
}

// OnPaint draws this stored caption, not the window text, which the click actions read. The text
// is kept just while the label has a window, and shows at the next paint.
CLabel& CLabel::SetCaption(CString strCaption)
{
    if (GetSafeHwnd())
        m_strCaption = strCaption;
    return *this;
}

CLabel& CLabel::MakeBold(BOOL bBold)
{
    m_lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    RebuildFont();
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetFace(CString strFace, BYTE nCharSet)
{
    // A face name holds at most 31 characters and its ending zero, so a name of 40 keeps its first
    // 31. The array is zeroed first, which ends a shorter name and clears the rest of a longer old
    // one.
    const int n = std::min(strFace.GetLength(), LF_FACESIZE - 1);
    std::fill(std::begin(m_lf.lfFaceName), std::end(m_lf.lfFaceName), 0);
    std::copy_n(strFace.GetString(), n, m_lf.lfFaceName);
    m_lf.lfCharSet = nCharSet;
    RebuildFont();
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::MakeUnderlined(BOOL bUnderlined)
{
    m_lf.lfUnderline = static_cast<BYTE>(bUnderlined ? TRUE : FALSE);
    RebuildFont();
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::MakeItalic(BOOL bItalic)
{
    m_lf.lfItalic = static_cast<BYTE>(bItalic ? TRUE : FALSE);
    RebuildFont();
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetPointSize(int nPoints)
{
    CFont pointFont;
    // CreatePointFont counts in tenths of a point and works out the height for the screen: 12
    // points are passed as 120 and give a height of -16 at 96 dpi. Only height and width are taken
    // over, so weight, slant and the like survive; if the font can't be made, the old size stays.
    if (pointFont.CreatePointFont(nPoints * 10, m_lf.lfFaceName)) {
        LOGFONT lf{};
        pointFont.GetLogFont(&lf);
        m_lf.lfHeight = lf.lfHeight;
        m_lf.lfWidth = lf.lfWidth;
    }
    RebuildFont();
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::ShowStaticEdge(BOOL bShow)
{
    // The first argument is the style to remove and the second the one to add; SWP_DRAWFRAME makes
    // the window work out and redraw its frame, which a bare style change would not.
    if (GetSafeHwnd())
        ModifyStyleEx(bShow ? 0 : WS_EX_STATICEDGE, bShow ? WS_EX_STATICEDGE : 0, SWP_DRAWFRAME);
    return *this;
}

CLabel& CLabel::ShowBorder(BOOL bShow)
{
    if (GetSafeHwnd())
        ModifyStyle(bShow ? 0 : WS_BORDER, bShow ? WS_BORDER : 0, SWP_DRAWFRAME);
    return *this;
}

CLabel& CLabel::MakeTransparent(BOOL bTransparent)
{
    // OnPaint then draws straight onto the window, with neither memory bitmap nor background fill.
    m_bTransparent = bTransparent;
    if (GetSafeHwnd())
        ModifyStyleEx(0, WS_EX_TRANSPARENT);
    RedrawWithParent();
    return *this;
}

// Restarts the single timer that both blink setters use, so switching from one kind to the other
// doesn't leave two running. The phase goes back to FALSE, the one in which OnPaint hides blinking
// text.
void CLabel::StartBlinkTimer()
{
    if (m_bTimerRunning && GetSafeHwnd())
        KillTimer(kBlinkTimer);
    m_bBlinkPhase = FALSE;
    m_bTimerRunning = TRUE;
    if (GetSafeHwnd())
        SetTimer(kBlinkTimer, kBlinkMs, nullptr);
}

CLabel& CLabel::BlinkText(BOOL bBlink)
{
    if (bBlink) {
        StartBlinkTimer();
        // The kind is one value for text and background, so the setter turned on last decides.
        m_nBlinkKind = 1;
    } else {
        if (GetSafeHwnd())
            KillTimer(kBlinkTimer);
        m_bTimerRunning = FALSE;
        m_nBlinkKind = 0;
    }
    return *this;
}

CLabel& CLabel::BlinkBackground(BOOL bBlink)
{
    if (bBlink) {
        StartBlinkTimer();
        m_nBlinkKind = 2;
    } else {
        if (GetSafeHwnd())
            KillTimer(kBlinkTimer);
        m_bTimerRunning = FALSE;
    }
    return *this;
}

CLabel& CLabel::EnableOpenOnClick(BOOL bOn, BOOL bNotify)
{
    // Opening and mailing share this field, so turning on one replaces the other. With bNotify
    // set, OnLButtonDown tells the parent and performs neither.
    m_nClickAction = bOn ? 1 : 0;
    m_bNotifyOnClick = bNotify;
    // A static control lets mouse clicks pass through to its parent unless it has SS_NOTIFY, so
    // without the style OnLButtonDown would not run.
    if (GetSafeHwnd())
        ModifyStyle(bOn ? 0 : SS_NOTIFY, bOn ? SS_NOTIFY : 0);
    return *this;
}

CLabel& CLabel::SetClickCursor(HCURSOR hCursor)
{
    // The handle is borrowed: the label never destroys it, so it must stay valid while set. Null
    // brings back the default cursor.
    m_hClickCursor = hCursor;
    return *this;
}

CLabel& CLabel::SetRaisedText(BOOL bRaised, BOOL bDownRight)
{
    m_bRaised = bRaised;
    m_bRaisedDownRight = bDownRight;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetAngle(int nDegrees, BOOL bRotated)
{
    // GDI counts in tenths of a degree, counterclockwise, so 45 becomes 450. Escapement turns the
    // line and orientation the characters; they are kept equal, as the default graphics mode
    // expects.
    m_lf.lfEscapement = m_lf.lfOrientation = nDegrees * 10;
    m_bRotated = bRotated;
    RebuildFont();
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetRaisedTextColor(COLORREF crRaised)
{
    m_crRaised = crRaised;
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::SetLogFont(LOGFONT logFont)
{
    // Replaces the whole record, the angle included, but leaves m_bRotated as it was.
    m_lf = logFont;
    RebuildFont();
    RedrawWithParent();
    return *this;
}

CLabel& CLabel::EnableMailOnClick(BOOL bOn, BOOL bNotify)
{
    m_nClickAction = bOn ? 2 : 0;
    m_bNotifyOnClick = bNotify;
    if (GetSafeHwnd())
        ModifyStyle(bOn ? 0 : SS_NOTIFY, bOn ? SS_NOTIFY : 0);
    return *this;
}

// Used by the open action alone; while it is empty, that action takes the window text as the
// target.
CLabel& CLabel::SetClickTarget(CString strTarget)
{
    m_strClickTarget = strTarget;
    return *this;
}

// --- painting ----------------------------------------------------------------------------

void CLabel::FillGradient(CDC* pDC, const CRect& rect, COLORREF crStart, COLORREF crEnd, int nSteps)
{
    const int nWidth = rect.Width();
    // No more bands than pixels keeps each band at least one pixel wide; an empty rectangle or
    // step count leaves here, before the divisions.
    nSteps = std::min(nSteps, nWidth);
    if (nSteps <= 0)
        return;
    const int nDivisor = nSteps < 2 ? 1 : nSteps;
    // The channels are held in 1/256 steps so that small changes add up. From 0 to 255 in 100
    // steps, dr is 65280 / 100 = 652, about 2.5 levels a band, and the last band has 99 * 652 >> 8
    // = 252.
    int r = GetRValue(crStart) << 8;
    int g = GetGValue(crStart) << 8;
    int b = GetBValue(crStart) << 8;
    const int dr = ((GetRValue(crEnd) - GetRValue(crStart)) << 8) / nDivisor;
    const int dg = ((GetGValue(crEnd) - GetGValue(crStart)) << 8) / nDivisor;
    const int db = ((GetBValue(crEnd) - GetBValue(crStart)) << 8) / nDivisor;
    const int nBand = nWidth / nSteps;
    CPen* pOldPen = static_cast<CPen*>(pDC->SelectStockObject(NULL_PEN));
    for (int i = 0; i < nSteps; ++i) {
        const int nLeft = rect.left + i * nBand;
        // The last band takes up what the division left: at a width of 250 and 100 steps, bands
        // are 2 wide and the last runs from 198 to the right edge.
        const int nRight = i == nSteps - 1 ? rect.right : nLeft + nBand;
        CBrush brush(RGB(r >> 8, g >> 8, b >> 8));
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        // Rectangle leaves out its right and bottom edges, and a null pen takes off one pixel
        // more; the added 1 keeps the bands free of gaps.
        pDC->Rectangle(nLeft, rect.top, nRight + 1, rect.bottom + 1);
        // The brush must be out of the DC before it is destroyed at the end of the pass.
        pDC->SelectObject(pOldBrush);
        r += dr;
        g += dg;
        b += db;
    }
    pDC->SelectObject(pOldPen);
}

void CLabel::OnPaint()
{
    CPaintDC paintDC(this);
    CRect rc;
    GetClientRect(&rc);
    const CString strText = m_strCaption;

    CDC memDC;
    CBitmap bitmap;
    CBitmap* pOldBitmap = nullptr;
    CDC* pDC = &paintDC;
    // An opaque label is composed in a memory bitmap and copied in one go, which avoids flicker. A
    // transparent one draws directly, so that the parent's picture shows between the letters.
    if (!m_bTransparent) {
        memDC.CreateCompatibleDC(&paintDC);
        bitmap.CreateCompatibleBitmap(&paintDC, rc.Width(), rc.Height());
        pOldBitmap = memDC.SelectObject(&bitmap);
        pDC = &memDC;
    }

    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    COLORREF crText = m_crText;
    CFont* pOldFont = pDC->SelectObject(&m_font);

    if (!m_bTransparent) {
        if (m_bGradient)
            FillGradient(pDC, rc, m_crBackground, m_crGradientEnd, 100);
        else
            ::FillRect(pDC->GetSafeHdc(), &rc, m_hBackBrush ? m_hBackBrush : m_hDefaultBrush);
    }

    if (m_nBlinkKind == 1 && !m_bBlinkPhase) {
        LOGBRUSH lb{};
        // In the hidden phase the text takes the colour of the solid background and so disappears
        // into it.
        crText = m_hBackBrush && ::GetObject(m_hBackBrush, sizeof(lb), &lb) ? lb.lbColor : RGB(0, 0, 0);
    }
    const COLORREF crOldText = pDC->SetTextColor(crText);

    const DWORD dwStyle = GetStyle();
    UINT nFormat = 0;
    switch (dwStyle & SS_TYPEMASK) {
    case SS_CENTER:
        nFormat = DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        nFormat = DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        nFormat = 0;
        break;
    default:
        nFormat = DT_WORDBREAK;
        break;
    }
    if (strText.Find('\t') >= 0)
        nFormat |= DT_EXPANDTABS;
    // Replaces the format chosen above. DT_VCENTER works for a single line only, so text with line
    // breaks is centred just from left to right.
    if (dwStyle & SS_CENTERIMAGE) {
        nFormat = DT_CENTER;
        if (strText.Find(_T("\r\n")) < 0)
            nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    }

    if (m_bRotated) {
        const UINT nOldAlign = pDC->SetTextAlign(TA_BASELINE);
        // With the origin at the middle of the client area, TextOut at 0, 0 starts the baseline
        // there and the font's angle turns the text about that point.
        const CPoint ptOldOrg = pDC->SetViewportOrg(rc.Width() / 2, rc.Height() / 2);
        pDC->TextOut(0, 0, strText);
        pDC->SetViewportOrg(ptOldOrg);
        pDC->SetTextAlign(nOldAlign);
    } else {
        CRect rcText = rc;
        pDC->DrawText(strText, &rcText, nFormat);
        if (m_bRaised) {
            pDC->SetTextColor(m_crRaised);
            // The second copy lies over the first, shifted one pixel down and right or up and
            // left, so the first shows as an edge along the other side.
            rcText.OffsetRect(m_bRaisedDownRight ? 1 : -1, m_bRaisedDownRight ? 1 : -1);
            pDC->DrawText(strText, &rcText, nFormat);
        }
    }

    pDC->SetBkMode(nOldMode);
    // The font must leave the DC, or RebuildFont could not delete it.
    pDC->SelectObject(pOldFont);
    pDC->SetTextColor(crOldText);
    if (!m_bTransparent) {
        paintDC.BitBlt(0, 0, rc.Width(), rc.Height(), &memDC, 0, 0, SRCCOPY);
        // The bitmap is destroyed before memDC, as it was declared later, and must not be selected
        // in it by then.
        memDC.SelectObject(pOldBitmap);
    }
}

BOOL CLabel::OnEraseBkgnd(CDC*)
{
    // Tells Windows that the background is done, as OnPaint covers the area itself; erasing first
    // would flicker.
    return TRUE;
}

void CLabel::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kBlinkTimer) {
        CStatic::OnTimer(nIDEvent);
        return;
    }
    m_bBlinkPhase = !m_bBlinkPhase;
    RedrawWithParent();
}

// --- clicks and cursor -------------------------------------------------------------------

void CLabel::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The notice to the parent comes before the click actions and replaces them. It is sent, not
    // posted, and the label goes on to the base class after it, so the handler must not delete the
    // label.
    if (m_bNotifyOnClick) {
        if (CWnd* pParent = GetParent()) {
            NMHDR nm{};
            nm.hwndFrom = m_hWnd;
            nm.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
            nm.code = kClickNotify;
            pParent->SendMessage(WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
        }
    } else if (m_nClickAction != 0 && g_pApp) {
        // What a label opens is checked as any link from outside the program is.
        CString strText;
        GetWindowText(strText);
        if (m_nClickAction == 1)
            g_pApp->LaunchLink(m_strClickTarget.IsEmpty() ? strText : m_strClickTarget, nullptr);
        else
            g_pApp->LaunchLink(_T("mailto:") + strText, nullptr);
    }
    CStatic::OnLButtonDown(nFlags, point);
}

BOOL CLabel::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (m_hClickCursor) {
        ::SetCursor(m_hClickCursor);
        // TRUE ends the handling, so the default cursor isn't set over this one.
        return TRUE;
    }
    return CStatic::OnSetCursor(pWnd, nHitTest, message);
}

void CLabel::OnSysColorChange()
{
    CStatic::OnSysColorChange();
    ::DeleteObject(m_hDefaultBrush);
    // The brush is a snapshot of the system colour, so it has to be made anew when the colours
    // change.
    m_hDefaultBrush = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    RedrawWithParent();
}
