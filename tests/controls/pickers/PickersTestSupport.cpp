/*
 * Supplies the windows and pixel readers that the tests observe controls with. The parent stores
 * messages as they pass through WindowProc and OnCommand, and the query methods filter that list
 * without emptying it. CCanvas keeps a bitmap selected into a memory DC for its whole life, so
 * drawing and reading use the same pixels.
 */
#include "PickersTestSupport.h"

#include <algorithm>

BOOL CRecordingParent::Make(int x, int y, int cx, int cy)
{
    if (!CreateEx(0, nullptr, _T("parent"), WS_POPUP | WS_VISIBLE, x, y, cx, cy, nullptr, nullptr))
        return FALSE;
    return TRUE;
}

LRESULT CRecordingParent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both ends are excluded, so WM_USER + 1 to WM_USER + 1999 are recorded.
    if (message > WM_USER && message < WM_USER + 2000)
        m_messages.push_back({message, wParam, lParam});
    return CWnd::WindowProc(message, wParam, lParam);
}

BOOL CRecordingParent::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Gives null when lParam is zero or the handle has no permanent C++ object; the command is
    // then recorded without asking a control.
    CWnd* pControl = CWnd::FromHandlePermanent(reinterpret_cast<HWND>(lParam));
    if (pControl && pControl->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
        return TRUE;
    m_messages.push_back({WM_COMMAND, wParam, lParam});
    return CWnd::OnCommand(wParam, lParam);
}

std::vector<UINT> CRecordingParent::CommandCodes(UINT nID) const
{
    std::vector<UINT> codes;
    for (const RecordedMessage& m : m_messages)
        if (m.message == WM_COMMAND && LOWORD(m.wParam) == nID)
            codes.push_back(HIWORD(m.wParam));
    return codes;
}

std::vector<RecordedMessage> CRecordingParent::Messages(UINT message) const
{
    std::vector<RecordedMessage> found;
    for (const RecordedMessage& m : m_messages)
        if (m.message == message)
            found.push_back(m);
    return found;
}

BOOL TakeOver(CWnd& control, LPCTSTR lpszClass, LPCTSTR lpszText, DWORD dwStyle, const CRect& rect, CWnd* pParent,
              UINT nID)
{
    CWnd plain;
    if (!plain.Create(lpszClass, lpszText, dwStyle | WS_CHILD | WS_VISIBLE, rect, pParent, nID))
        return FALSE;
    // Without this the destructor of plain would destroy the window that control is about to take
    // over.
    plain.Detach();
    return control.SubclassDlgItem(nID, pParent);
}

CCanvas::CCanvas(int cx, int cy, COLORREF fill) : width(cx), height(cy)
{
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(cx, cy, 1, 32, nullptr);
    m_old = dc.SelectObject(&bitmap);
    dc.FillSolidRect(0, 0, cx, cy, fill);
}

CCanvas::~CCanvas()
{
    // A bitmap cannot be deleted while it is selected, and the bitmap member is destroyed before
    // dc.
    dc.SelectObject(m_old);
}

int CCanvas::Count(COLORREF cr, const CRect& area) const
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += dc.GetPixel(x, y) == cr;
    return n;
}

CRect CCanvas::Bounds(COLORREF cr) const
{
    // Starts inside out so that the first match sets all four sides: a lone pixel at (3, 5) gives
    // (3, 5, 4, 6). Without a match left stays at width, and the empty rectangle is returned.
    CRect bounds(width, height, 0, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (dc.GetPixel(x, y) == cr) {
                bounds.left = std::min<LONG>(bounds.left, x);
                bounds.top = std::min<LONG>(bounds.top, y);
                bounds.right = std::max<LONG>(bounds.right, x + 1);
                bounds.bottom = std::max<LONG>(bounds.bottom, y + 1);
            }
    return bounds.left < bounds.right ? bounds : CRect();
}

void CaptureWindow(CWnd& wnd, CCanvas& canvas)
{
    CClientDC dc(&wnd);
    canvas.dc.BitBlt(0, 0, canvas.width, canvas.height, &dc, 0, 0, SRCCOPY);
}

void PrintTo(const CRect& rect, std::ostream* os)
{
    *os << "(" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << ")";
}
