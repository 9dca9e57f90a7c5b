// The strip chart: the chart kept in a memory bitmap, a step per value.
#include "controls/HistogramCtrl.h"

#include <algorithm>

namespace {

// Keeps a strip chart in a memory bitmap, so painting is a plain copy. SetRange has to be called
// once the window exists, because it creates that bitmap; until then SetPos only stores the value
// and OnPaint draws nothing. Afterwards each SetPos shifts the picture left by one step and draws
// the new bar at the right edge.
constexpr int kStep = 4;
const COLORREF kLines = RGB(0, 128, 0);
const COLORREF kBar = RGB(0, 255, 0);

} // namespace

BEGIN_MESSAGE_MAP(CHistogramCtrl, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CHistogramCtrl::~CHistogramCtrl()
{
    // A bitmap can't be deleted while it is selected into a DC, so the original goes back before
    // the members are destroyed.
    if (m_pOldBitmap)
        m_memDC.SelectObject(m_pOldBitmap);
}

BOOL CHistogramCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    static const LPCTSTR lpszClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, nullptr, nullptr, nullptr);
    return CreateEx(WS_EX_STATICEDGE | WS_EX_CLIENTEDGE, lpszClass, nullptr, dwStyle, rect, pParentWnd, nID);
}

void CHistogramCtrl::FillLines(const CRect& rect)
{
    CBrush lines(HS_HORIZONTAL, kLines);
    m_memDC.FillSolidRect(&rect, RGB(0, 0, 0));
    m_memDC.FillRect(&rect, &lines);
}

void CHistogramCtrl::SetRange(int nLower, int nUpper)
{
    m_nLower = nLower;
    m_nUpper = nUpper;
    // Later calls change only the bounds; bars already drawn keep their height.
    if (!m_memDC.GetSafeHdc() && GetSafeHwnd()) {
        CClientDC dc(this);
        CRect client;
        GetClientRect(&client);
        m_memDC.CreateCompatibleDC(&dc);
        m_bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
        m_pOldBitmap = m_memDC.SelectObject(&m_bitmap);
        m_memDC.SetBkColor(RGB(0, 0, 0));
        FillLines(client);
    }
    if (GetSafeHwnd())
        Invalidate();
}

int CHistogramCtrl::SetPos(int nPos)
{
    // The lower bound is applied last, so it wins if the bounds are reversed.
    nPos = std::max(std::min(nPos, m_nUpper), m_nLower);
    const int nPrevious = m_nPos;
    m_nPos = nPos;
    DrawStep();
    if (GetSafeHwnd())
        Invalidate();
    return nPrevious;
}

void CHistogramCtrl::DrawStep()
{
    if (!m_memDC.GetSafeHdc())
        return;
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    const CRect chart(0, 0, bm.bmWidth, bm.bmHeight);
    m_memDC.BitBlt(0, 0, chart.Width(), chart.Height(), &m_memDC, kStep, 0, SRCCOPY);
    // The shift leaves the old pixels in the last step, so they are cleared before the new bar is
    // drawn.
    FillLines(CRect(chart.right - kStep, 0, chart.right, chart.bottom));
    // Equal bounds leave nothing to show.
    const int nSpan = m_nUpper - m_nLower;
    // In a range of 0 to 100 and a chart 60 pixels high, a value of 25 gives a bar of 15 pixels.
    // It is 2 pixels wide in a step of 4, which leaves a gap between bars.
    const int nHeight = nSpan > 0 ? static_cast<int>(static_cast<float>(m_nPos - m_nLower) / static_cast<float>(nSpan) *
                                                     static_cast<float>(chart.Height()))
                                  : 0;
    if (nHeight > 0)
        m_memDC.FillSolidRect(chart.right - kStep, chart.bottom - nHeight, 2, nHeight, kBar);
}

void CHistogramCtrl::OnPaint()
{
    CPaintDC dc(this);
    if (!m_memDC.GetSafeHdc())
        return;
    CRect client;
    GetClientRect(&client);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &m_memDC, 0, 0, SRCCOPY);
}
