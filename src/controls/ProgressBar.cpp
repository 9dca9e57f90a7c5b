// Progress of a user-interface-thread operation shown in the status bar, without a dialog.
#include "controls/ProgressBar.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr UINT kBarId = 1;

// When a bar's pane was last painted at once. Shared by the bars one after another: a bar per
// file of many opened in a row painted the status bar twice for each, as it came and as it went.
std::chrono::steady_clock::time_point g_lastPainted;

// Whether the pane may be painted now: a few times a second at most, else with the next paint.
bool TakePaintTurn()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - g_lastPainted < std::chrono::milliseconds(100))
        return false;
    g_lastPainted = now;
    return true;
}

int TextWidth(CDC& dc, const CString& strText)
{
    return strText.IsEmpty() ? 0 : dc.GetTextExtent(strText).cx;
}
} // namespace

IMPLEMENT_DYNAMIC(CProgressBar, CProgressCtrl)

BEGIN_MESSAGE_MAP(CProgressBar, CProgressCtrl)
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CProgressBar::CProgressBar() : m_nSize(100), m_nPane(0), m_rectLast(0, 0, 0, 0)
{
    Create(_T(""), 100, 100, FALSE, 0);
}

CProgressBar::CProgressBar(LPCTSTR lpszMessage, int nSize, int nMaxValue, BOOL bSmooth, int nPane)
    : m_nSize(nSize), m_nPane(nPane), m_rectLast(0, 0, 0, 0)
{
    Create(lpszMessage, nSize, nMaxValue, bSmooth, nPane);
}

CProgressBar::~CProgressBar()
{
    Clear();
}

CStatusBar* CProgressBar::GetStatusBar()
{
    CWinThread* pThread = AfxGetThread();
    CWnd* pMainWnd = pThread ? pThread->GetMainWnd() : nullptr;
    if (!pMainWnd || !pMainWnd->GetSafeHwnd())
        return nullptr;
    CWnd* pBar = nullptr;
    if (auto* pFrame = DYNAMIC_DOWNCAST(CFrameWnd, pMainWnd))
        pBar = pFrame->GetMessageBar();
    else
        pBar = pMainWnd->GetDescendantWindow(AFX_IDW_STATUS_BAR);
    return DYNAMIC_DOWNCAST(CStatusBar, pBar);
}

BOOL CProgressBar::Create(LPCTSTR lpszMessage, int nSize, int nMaxValue, BOOL bSmooth, int nPane)
{
    CStatusBar* pBar = GetStatusBar();
    if (!pBar)
        return FALSE;
    DWORD dwStyle = WS_CHILD | WS_VISIBLE;
    if (bSmooth)
        dwStyle |= PBS_SMOOTH;
    CRect rect;
    pBar->GetItemRect(nPane, &rect);
    if (!CProgressCtrl::Create(dwStyle, rect, pBar, kBarId))
        return FALSE;
    SetRange(0, nMaxValue, 1);
    SetStep(1);
    m_strMessage = lpszMessage ? lpszMessage : _T("");
    m_nSize = nSize;
    m_nPane = nPane;
    pBar->GetPaneText(nPane, m_strPrevText);
    Resize();
    return TRUE;
}

void CProgressBar::SetText(LPCTSTR lpszMessage)
{
    m_strMessage = lpszMessage ? lpszMessage : _T("");
    Resize();
}

void CProgressBar::SetSize(int nSize)
{
    m_nSize = nSize;
    Resize();
}

BOOL CProgressBar::SetRange(int nLower, int nUpper, int nStep)
{
    if (!GetSafeHwnd())
        return FALSE;
    SendMessage(PBM_SETRANGE32, WPARAM(nLower), LPARAM(nUpper));
    SendMessage(PBM_SETSTEP, WPARAM(nStep), 0);
    return TRUE;
}

int CProgressBar::SetPos(int nPos)
{
    if (!GetSafeHwnd())
        return 0;
    ModifyStyle(0, WS_VISIBLE);
    return static_cast<int>(SendMessage(PBM_SETPOS, WPARAM(nPos), 0));
}

int CProgressBar::OffsetPos(int nPos)
{
    if (!GetSafeHwnd())
        return 0;
    ModifyStyle(0, WS_VISIBLE);
    return static_cast<int>(SendMessage(PBM_DELTAPOS, WPARAM(nPos), 0));
}

int CProgressBar::SetStep(int nStep)
{
    if (!GetSafeHwnd())
        return 0;
    ModifyStyle(0, WS_VISIBLE);
    return static_cast<int>(SendMessage(PBM_SETSTEP, WPARAM(nStep), 0));
}

int CProgressBar::StepIt()
{
    if (!GetSafeHwnd())
        return 0;
    ModifyStyle(0, WS_VISIBLE);
    return static_cast<int>(SendMessage(PBM_STEPIT, 0, 0));
}

COLORREF CProgressBar::SetBarColor(COLORREF clrBar)
{
    if (!GetSafeHwnd())
        return CLR_DEFAULT;
    return static_cast<COLORREF>(SendMessage(PBM_SETBARCOLOR, 0, LPARAM(clrBar)));
}

COLORREF CProgressBar::SetBkColor(COLORREF clrBk)
{
    if (!GetSafeHwnd())
        return CLR_DEFAULT;
    return static_cast<COLORREF>(SendMessage(CCM_SETBKCOLOR, 0, LPARAM(clrBk)));
}

BOOL CProgressBar::Resize()
{
    if (!GetSafeHwnd())
        return FALSE;
    CStatusBar* pBar = GetStatusBar();
    if (!pBar)
        return FALSE;
    // The pane is repainted only when its text changes: a repaint here would bring the next
    // erase of the bar, and with it this call again.
    if ((GetStyle() & WS_VISIBLE) && pBar->GetPaneText(m_nPane) != m_strMessage) {
        // Painting now paints every window that waits for it too, such as the map of a
        // document that grows with each file an import reads, which made the import's time
        // grow with its square.
        const bool bPaintNow = TakePaintTurn();
        pBar->SetPaneText(m_nPane, m_strMessage, bPaintNow);
        if (bPaintNow)
            pBar->UpdateWindow();
    }

    // Measured in a context of its own: a window context of the bar would draw over it.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* pFont = pBar->GetFont();
    CGdiObject* pOldFont = pFont ? dc.SelectObject(pFont) : dc.SelectStockObject(DEFAULT_GUI_FONT);
    const int cxMessage = TextWidth(dc, m_strMessage);
    const int cxBlank = TextWidth(dc, _T(" "));
    if (pOldFont)
        dc.SelectObject(pOldFont);

    CRect rect;
    pBar->GetItemRect(m_nPane, &rect);
    if (!m_strMessage.IsEmpty())
        rect.left += cxMessage + 4 * cxBlank;
    rect.right -= (rect.right - rect.left) * (100 - m_nSize) / 100;
    rect.right = std::max(rect.right, rect.left);
    const int nInset = rect.Height() / 10;
    rect.top += nInset;
    rect.bottom -= nInset;
    if (rect != m_rectLast) {
        MoveWindow(&rect, TRUE);
        m_rectLast = rect;
    }
    return TRUE;
}

void CProgressBar::Clear()
{
    if (!GetSafeHwnd())
        return;
    ModifyStyle(WS_VISIBLE, 0);
    CString strText;
    if (m_nPane == 0)
        strText.LoadString(AFX_IDS_IDLEMESSAGE);
    else
        strText = m_strPrevText;
    if (CStatusBar* pBar = GetStatusBar()) {
        const bool bPaintNow = TakePaintTurn();
        pBar->SetPaneText(m_nPane, strText, bPaintNow);
        if (bPaintNow)
            pBar->UpdateWindow();
    }
}

// The platform's controls paint without an erase message first; the paint brings it, so the
// bar still follows its pane whenever it is drawn.
LRESULT CProgressBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    }
    return CProgressCtrl::WindowProc(message, wParam, lParam);
}

BOOL CProgressBar::OnEraseBkgnd(CDC* pDC)
{
    Resize();
    return CProgressCtrl::OnEraseBkgnd(pDC);
}
