// The main frame's status bar with clickable panes and their tooltips.
#include "controls/StatusBarACT.h"

// Keeps flags, a cursor and a tooltip for each pane, all addressed by pane index, and acts on them
// when messages arrive. SetIndicators creates the panes and then applies their descriptions; the
// setters refuse an index the control does not have, so the window and its panes must exist first.
// DefWindowProc turns mouse presses into WM_COMMAND for the parent and splits new pane text into
// text and tip. Tooltip areas are fixed rectangles, so they are renewed after a resize or a width
// change.
IMPLEMENT_DYNAMIC(CStatusBarACT, CStatusBar)

BEGIN_MESSAGE_MAP(CStatusBarACT, CStatusBar)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CStatusBarACT::~CStatusBarACT()
{
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.DestroyWindow();
}

// The click kind and the button are completed separately: 0x0002 becomes 0x1102, while 0x0202
// keeps its double click and becomes 0x1202.
DWORD CStatusBarACT::NormalizePaneFlags(DWORD dwFlags)
{
    if ((dwFlags & SBACTF_CLICKMASK) == 0)
        dwFlags |= SBACTF_SINGLECLICK;
    if ((dwFlags & SBACTF_BUTTONMASK) == 0)
        dwFlags |= SBACTF_LEFTBUTTON;
    return dwFlags;
}

int CStatusBarACT::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CStatusBar::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_tooltip.Create(this, 0);
    // Setting a maximum width makes the tooltip honour line breaks in its text; the large value
    // leaves long lines practically unwrapped.
    m_tooltip.SetMaxTipWidth(0xFFFF);
    return 0;
}

bool CStatusBarACT::ValidIndex(int nIndex) const
{
    if (!GetSafeHwnd() || nIndex < 0)
        return false;
    // The handle is tested before this because the count comes from the control itself. With no
    // buffer passed, SB_GETPARTS just returns the number of parts.
    const LRESULT nParts = const_cast<CStatusBarACT*>(this)->SendMessage(SB_GETPARTS, 0, 0);
    return nIndex < nParts;
}

BOOL CStatusBarACT::SetIndicators(const StatusPaneDesc* pDescs, int nCount)
{
    if (!pDescs || nCount <= 0)
        return FALSE;
    std::vector<UINT> ids;
    for (int i = 0; i < nCount; ++i)
        ids.push_back(pDescs[i].nID);
    const BOOL bResult = CStatusBar::SetIndicators(ids.data(), nCount);
    // Must follow the base call, because each description finds its pane by id. Entries sharing an
    // id all land on the first pane that has it, and the last one wins.
    for (int i = 0; i < nCount; ++i)
        SetPaneDescription(pDescs[i]);
    return bResult;
}

// The result tells only whether the pane was found. A null tip removes the pane's present tooltip,
// and a null cursor clears its cursor.
BOOL CStatusBarACT::SetPaneDescription(const StatusPaneDesc& desc)
{
    const int nIndex = CommandToIndex(desc.nID);
    if (!ValidIndex(nIndex))
        return FALSE;
    SetPaneTooltip(nIndex, desc.lpszTip);
    SetPaneFlags(nIndex, desc.dwFlags);
    SetPaneCursor(nIndex, desc.lpszCursor);
    return TRUE;
}

BOOL CStatusBarACT::SetPaneFlags(int nIndex, DWORD dwFlags)
{
    if (!ValidIndex(nIndex))
        return FALSE;
    // Grows only as far as needed: setting pane 3 first gives four entries, with 0 for panes 0 to
    // 2. GetPaneFlags returns the same 0 for panes beyond the end.
    if (m_flags.size() <= size_t(nIndex))
        m_flags.resize(size_t(nIndex) + 1, 0);
    m_flags[size_t(nIndex)] = NormalizePaneFlags(dwFlags);
    return TRUE;
}

DWORD CStatusBarACT::GetPaneFlags(int nIndex) const
{
    if (!ValidIndex(nIndex) || size_t(nIndex) >= m_flags.size())
        return 0;
    return m_flags[size_t(nIndex)];
}

BOOL CStatusBarACT::SetPaneTooltip(int nIndex, LPCTSTR lpszText)
{
    if (!ValidIndex(nIndex) || !m_tooltip.GetSafeHwnd())
        return FALSE;
    // Tool ids start at 1, because a tool with a rectangle needs a nonzero id; pane 0 is tool 1.
    // The other tooltip calls must use the same offset.
    const UINT_PTR nTool = UINT_PTR(nIndex) + 1;
    if (!lpszText || !*lpszText) {
        // m_tools mirrors which panes have a tool, so DelTool is called only for one that was
        // added.
        if (m_tools.erase(nIndex))
            m_tooltip.DelTool(this, nTool);
        return TRUE;
    }
    if (m_tools.count(nIndex)) {
        m_tooltip.UpdateTipText(lpszText, this, nTool);
    } else {
        CRect rect;
        GetItemRect(nIndex, &rect);
        m_tooltip.AddTool(this, lpszText, &rect, nTool);
        m_tools.insert(nIndex);
    }
    return TRUE;
}

BOOL CStatusBarACT::SetPaneTooltip(int nIndex, UINT nIDText)
{
    CString strText;
    // A string that cannot be loaded leaves the present tooltip as it is.
    if (!strText.LoadString(nIDText))
        return FALSE;
    return SetPaneTooltip(nIndex, strText);
}

CString CStatusBarACT::GetPaneTooltip(int nIndex) const
{
    CString strText;
    if (m_tools.count(nIndex))
        m_tooltip.GetText(strText, const_cast<CStatusBarACT*>(this), UINT_PTR(nIndex) + 1);
    return strText;
}

BOOL CStatusBarACT::SetPaneCursor(int nIndex, HCURSOR hCursor)
{
    if (!ValidIndex(nIndex))
        return FALSE;
    if (m_cursors.size() <= size_t(nIndex))
        m_cursors.resize(size_t(nIndex) + 1, nullptr);
    m_cursors[size_t(nIndex)] = hCursor;
    return TRUE;
}

// A null name and a cursor that fails to load both store null, which sends OnSetCursor on to the
// hand cursor or the base class.
BOOL CStatusBarACT::SetPaneCursor(int nIndex, LPCTSTR lpszCursor)
{
    return SetPaneCursor(nIndex, lpszCursor ? ::LoadCursor(AfxGetResourceHandle(), lpszCursor) : nullptr);
}

HCURSOR CStatusBarACT::GetPaneCursor(int nIndex) const
{
    if (!ValidIndex(nIndex) || size_t(nIndex) >= m_cursors.size())
        return nullptr;
    return m_cursors[size_t(nIndex)];
}

BOOL CStatusBarACT::SetHandCursor(LPCTSTR lpszCursor, BOOL bPreferSystem)
{
    m_hHandCursor = lpszCursor ? ::LoadCursor(AfxGetResourceHandle(), lpszCursor) : nullptr;
    // Stored even when no cursor was loaded, so a null name with bPreferSystem set returns FALSE
    // and still selects the system hand.
    m_bPreferSystemHand = bPreferSystem;
    return m_hHandCursor != nullptr;
}

BOOL CStatusBarACT::PreTranslateMessage(MSG* pMsg)
{
    // The tooltip learns of mouse movement only through these relayed messages.
    if (m_tooltip.GetSafeHwnd())
        m_tooltip.RelayEvent(pMsg);
    return CStatusBar::PreTranslateMessage(pMsg);
}

int CStatusBarACT::HitTestPane(CPoint point) const
{
    const int nCount = GetCount();
    for (int i = 0; i < nCount; ++i) {
        CRect rect;
        GetItemRect(i, &rect);
        // PtInRect leaves out the right and bottom edges; a point in the gap between panes gives
        // -1.
        if (rect.PtInRect(point))
            return i;
    }
    return -1;
}

// The command flag, the click kind and the button must all match. Flags 0x1102 report
// WM_LBUTTONDOWN but not WM_LBUTTONDBLCLK, which needs 0x0200.
bool CStatusBarACT::Reports(DWORD dwFlags, UINT message)
{
    if (!(dwFlags & SBACTF_COMMAND))
        return false;
    const bool bDouble = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK || message == WM_MBUTTONDBLCLK;
    if (!(dwFlags & (bDouble ? SBACTF_DOUBLECLICK : SBACTF_SINGLECLICK)))
        return false;
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return (dwFlags & SBACTF_LEFTBUTTON) != 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        return (dwFlags & SBACTF_RIGHTBUTTON) != 0;
    // Only the middle button is left here, as DefWindowProc passes just the six button messages it
    // lists.
    default:
        return (dwFlags & SBACTF_MIDDLEBUTTON) != 0;
    }
}

LRESULT CStatusBarACT::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK: {
        // Client coordinates are signed: without the casts, -1 would be read as 65535.
        const CPoint point(short(LOWORD(lParam)), short(HIWORD(lParam)));
        const int nIndex = HitTestPane(point);
        CWnd* pParent = GetParent();
        // The mouse message travels in the high word, so the parent can tell the clicks apart: a
        // left press on pane id 100 sends wParam 0x02010064.
        if (nIndex >= 0 && pParent && Reports(GetPaneFlags(nIndex), message))
            pParent->SendMessage(WM_COMMAND, MAKEWPARAM(LOWORD(GetItemID(nIndex)), WORD(message)), 0);
        break;
    }
    case SB_SETTEXTW: {
        CString strText = reinterpret_cast<LPCTSTR>(lParam);
        // "Ready\nConnected" shows "Ready" and makes "Connected" the tip. "Ready\n" removes the
        // tip, and "Ready" alone leaves the old one.
        const int nBreak = strText.Find(u'\n');
        CString strTip;
        if (nBreak >= 0) {
            strTip = strText.Mid(nBreak + 1);
            strText = strText.Left(nBreak);
        }
        const LRESULT nResult =
            CStatusBar::DefWindowProc(message, wParam, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(strText)));
        // The low byte is the part index; the bits above it carry drawing style.
        const int nIndex = int(wParam & 0xFF);
        // Fitted before the tip is set, so that a new tool takes the pane's new rectangle.
        if (GetPaneFlags(nIndex) & SBACTF_AUTOFIT)
            FitPaneToText(nIndex);
        if (nBreak >= 0)
            SetPaneTooltip(nIndex, strTip);
        return nResult;
    }
    default:
        break;
    }
    return CStatusBar::DefWindowProc(message, wParam, lParam);
}

void CStatusBarACT::FitPaneToText(int nIndex)
{
    try {
        CClientDC dc(this);
        CFont* pFont = GetFont();
        CGdiObject* pOldFont = pFont ? dc.SelectObject(pFont) : dc.SelectStockObject(ANSI_VAR_FONT);
        CString strText = GetPaneText(nIndex);
        const int nBreak = strText.Find(u'\n');
        // A tip part still in the pane's text must not count towards the width.
        if (nBreak >= 0)
            strText = strText.Left(nBreak);
        CRect rect(0, 0, 0, 0);
        // DT_CALCRECT only measures, and DT_NOPREFIX counts an "&" as an ordinary character.
        dc.DrawText(strText, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        if (pOldFont)
            dc.SelectObject(pOldFont);
        UINT nID, nStyle;
        int cxWidth;
        // Id and style are read back so that SetPaneInfo changes nothing but the width.
        GetPaneInfo(nIndex, nID, nStyle, cxWidth);
        SetPaneInfo(nIndex, nID, nStyle, rect.Width());
        UpdateToolRects();
    } catch (CException* e) {
        // A pane that cannot be measured keeps its width.
        e->Delete();
    }
}

void CStatusBarACT::UpdateToolRects()
{
    if (!m_tooltip.GetSafeHwnd())
        return;
    // All tools are renewed, since one pane's new width can shift its neighbours.
    for (int nIndex : m_tools) {
        CRect rect;
        GetItemRect(nIndex, &rect);
        m_tooltip.SetToolRect(this, UINT_PTR(nIndex) + 1, &rect);
    }
}

void CStatusBarACT::OnSize(UINT nType, int cx, int cy)
{
    CStatusBar::OnSize(nType, cx, cy);
    if (GetSafeHwnd())
        UpdateToolRects();
}

BOOL CStatusBarACT::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT) {
        // WM_SETCURSOR carries no position, so it is read from the screen and converted.
        CPoint point;
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        const int nIndex = HitTestPane(point);
        HCURSOR hCursor = nIndex >= 0 ? GetPaneCursor(nIndex) : nullptr;
        // The pane's own cursor comes first, then the system hand if preferred, then the one
        // loaded by SetHandCursor.
        if (!hCursor && nIndex >= 0 && (GetPaneFlags(nIndex) & SBACTF_HANDCURSOR)) {
            if (m_bPreferSystemHand)
                hCursor = ::LoadCursor(nullptr, IDC_HAND);
            if (!hCursor)
                hCursor = m_hHandCursor;
        }
        if (hCursor) {
            ::SetCursor(hCursor);
            // TRUE ends the handling here; passing the message on could set another cursor.
            return TRUE;
        }
    }
    return CStatusBar::OnSetCursor(pWnd, nHitTest, message);
}
