// CScrollView: a view larger than its window.
#include "afx/AfxScrollView.h"

#include "afx/AfxDC.h"
#include "afx/AfxPrint.h"
#include "afx/AfxWndPrivate.h"

#include <QPointer>
#include <QScrollBar>
#include <QSizeGrip>

#include <algorithm>

namespace {

// Scrolls a view's content with two QScrollBar children laid over the edges of its widget.
// m_ptScroll is the one true position: wheel, scroll messages and bar movements lead to
// ScrollToPosition, which limits the target, updates the bars and has OnScrollBy shift the child
// widgets. Drawn content follows through the viewport origin set in OnPrepareDC. SetScrollSizes
// and OnSize call UpdateBars, which works out which bars are needed and then limits the position
// again. This property name marks the two bars, so that they are not scrolled along with the
// content.
const char kViewBar[] = "scrollViewBar";

} // namespace

// The bars belong to the view's widget as Qt children. QPointer turns null when they are destroyed
// with it, so UpdateBars can tell that it has to make new ones.
struct CScrollView::Bars
{
    QPointer<QScrollBar> horz;
    QPointer<QScrollBar> vert;
};

const SIZE CScrollView::sizeDefault = {0, 0};

IMPLEMENT_DYNAMIC(CScrollView, CView)

BEGIN_MESSAGE_MAP(CScrollView, CView)
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CScrollView::CScrollView() : m_nMapMode(MM_TEXT), m_pBars(new Bars) {}

CScrollView::~CScrollView()
{
    delete m_pBars;
}

void CScrollView::SetScrollSizes(int nMapMode, SIZE sizeTotal, const SIZE& sizePage, const SIZE& sizeLine)
{
    m_nMapMode = nMapMode;
    m_totalDev = CSize(std::max<LONG>(0, sizeTotal.cx), std::max<LONG>(0, sizeTotal.cy));
    m_pageDev = sizePage;
    if (m_pageDev.cx <= 0)
        m_pageDev.cx = m_totalDev.cx / 10;
    if (m_pageDev.cy <= 0)
        m_pageDev.cy = m_totalDev.cy / 10;
    m_lineDev = sizeLine;
    if (m_lineDev.cx <= 0)
        m_lineDev.cx = std::max<LONG>(1, m_pageDev.cx / 10);
    if (m_lineDev.cy <= 0)
        m_lineDev.cy = std::max<LONG>(1, m_pageDev.cy / 10);
    UpdateBars();
}

void CScrollView::GetDeviceScrollSizes(int& nMapMode, SIZE& sizeTotal, SIZE& sizePage, SIZE& sizeLine) const
{
    nMapMode = m_nMapMode;
    sizeTotal = m_totalDev;
    sizePage = m_pageDev;
    sizeLine = m_lineDev;
}

CSize CScrollView::GetViewSize() const
{
    CRect rc;
    GetClientRect(&rc);
    CSize size = rc.Size();
    // isHidden tells whether the bar itself was hidden, so a needed bar is counted even while the
    // view is not yet on screen.
    if (m_pBars->vert && !m_pBars->vert->isHidden())
        size.cx -= m_pBars->vert->width();
    if (m_pBars->horz && !m_pBars->horz->isHidden())
        size.cy -= m_pBars->horz->height();
    return CSize(std::max<LONG>(0, size.cx), std::max<LONG>(0, size.cy));
}

void CScrollView::ScrollToPosition(POINT pt)
{
    CSize view = GetViewSize();
    // With a total of 1000 and 300 visible, a request for 900 ends at 700. Content that fits gives
    // an upper limit of 0.
    CPoint to(std::clamp<LONG>(pt.x, 0, std::max<LONG>(0, m_totalDev.cx - view.cx)),
              std::clamp<LONG>(pt.y, 0, std::max<LONG>(0, m_totalDev.cy - view.cy)));
    if (to == m_ptScroll)
        return;
    CSize delta(m_ptScroll.x - to.x, m_ptScroll.y - to.y);
    // Stored before the bars are set: setValue fires valueChanged, and its handler stays quiet
    // only because the new value already matches m_ptScroll.
    m_ptScroll = to;
    if (m_pBars->horz)
        m_pBars->horz->setValue(m_ptScroll.x);
    if (m_pBars->vert)
        m_pBars->vert->setValue(m_ptScroll.y);
    OnScrollBy(delta);
}

void CScrollView::OnScrollBy(CSize sizeScroll)
{
    QWidget* widget = AfxGetWidget(this);
    if (!widget)
        return;
    for (QObject* child : widget->children()) {
        auto* pChild = qobject_cast<QWidget*>(child);
        // Moves the direct child widgets, leaving out the bars, separate top-level windows and
        // size grips, which stay fixed to the view. Scrolling down from 100 to 140 gives a delta
        // of -40, so children move up by 40.
        if (!pChild || pChild->property(kViewBar).toBool() || pChild->isWindow() || qobject_cast<QSizeGrip*>(pChild))
            continue;
        pChild->move(pChild->pos() + QPoint(sizeScroll.cx, sizeScroll.cy));
    }
    Invalidate(TRUE);
}

void CScrollView::UpdateBars()
{
    // Without a widget the sizes are simply kept, and the next OnSize or SetScrollSizes with a
    // window builds the bars.
    QWidget* widget = AfxGetWidget(this);
    if (!widget)
        return;
    auto makeBar = [&](QPointer<QScrollBar>& bar, Qt::Orientation orientation, int nBar) {
        if (bar)
            return;
        bar = new QScrollBar(orientation, widget);
        bar->setProperty(kViewBar, true);
        bar->hide();
        QObject::connect(bar, &QScrollBar::valueChanged, widget, [this, nBar](int value) {
            if (value != (nBar == SB_HORZ ? m_ptScroll.x : m_ptScroll.y))
                ScrollBarMoved(nBar, SB_THUMBTRACK, value);
        });
    };
    makeBar(m_pBars->horz, Qt::Horizontal, SB_HORZ);
    makeBar(m_pBars->vert, Qt::Vertical, SB_VERT);

    // Each bar shows when its direction does not fit; one bar may make the other needed.
    const int barH = m_pBars->horz->sizeHint().height();
    // With bars 16 thick, a 300 by 200 window and a 295 by 250 total, the height needs the
    // vertical bar. That leaves 284 of width, so the horizontal bar is needed too, and the ranges
    // become 0 to 11 and 0 to 66.
    const int barV = m_pBars->vert->sizeHint().width();
    const int width = widget->width();
    const int height = widget->height();
    bool needH = m_totalDev.cx > width;
    bool needV = m_totalDev.cy > height;
    if (needH && !needV)
        needV = m_totalDev.cy > height - barH;
    if (needV && !needH)
        needH = m_totalDev.cx > width - barV;
    const int viewW = std::max(0, width - (needV ? barV : 0));
    const int viewH = std::max(0, height - (needH ? barH : 0));

    m_pBars->horz->setVisible(needH);
    m_pBars->vert->setVisible(needV);
    m_pBars->horz->setGeometry(0, height - barH, viewW, barH);
    m_pBars->vert->setGeometry(width - barV, 0, barV, viewH);
    m_pBars->horz->setRange(0, std::max(0, static_cast<int>(m_totalDev.cx) - viewW));
    m_pBars->vert->setRange(0, std::max(0, static_cast<int>(m_totalDev.cy) - viewH));
    m_pBars->horz->setPageStep(std::max(1, viewW));
    m_pBars->vert->setPageStep(std::max(1, viewH));
    m_pBars->horz->setSingleStep(std::max<int>(1, m_lineDev.cx));
    m_pBars->vert->setSingleStep(std::max<int>(1, m_lineDev.cy));
    m_pBars->horz->raise();
    m_pBars->vert->raise();
    // A larger window may leave the old position past the end.
    ScrollToPosition(m_ptScroll);
}

void CScrollView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CView::OnPrepareDC(pDC, pInfo);
    // A negative origin shifts drawing up and left: content at y 150 with the view scrolled by 100
    // appears at 50.
    if (pDC && !pDC->IsPrinting())
        pDC->SetViewportOrg(-m_ptScroll.x, -m_ptScroll.y);
}

void CScrollView::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    UpdateBars();
}

void CScrollView::ScrollBarMoved(int nBar, UINT nSBCode, int nTrackPos)
{
    const bool horz = nBar == SB_HORZ;
    const CSize view = GetViewSize();
    const LONG line = horz ? m_lineDev.cx : m_lineDev.cy;
    // A page step is the visible size, at least 1, rather than the page size given to
    // SetScrollSizes.
    const LONG page = horz ? std::max<LONG>(1, view.cx) : std::max<LONG>(1, view.cy);
    const LONG total = horz ? m_totalDev.cx : m_totalDev.cy;
    LONG pos = horz ? m_ptScroll.x : m_ptScroll.y;
    switch (nSBCode) {
    case SB_LINEUP:
        pos -= line;
        break;
    case SB_LINEDOWN:
        pos += line;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_TOP:
        pos = 0;
        break;
    case SB_BOTTOM:
        // Goes past the last valid position on purpose; ScrollToPosition cuts it back to the total
        // less the visible size.
        pos = total;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        pos = nTrackPos;
        break;
    default:
        return;
    }
    ScrollToPosition(horz ? CPoint(pos, m_ptScroll.y) : CPoint(m_ptScroll.x, pos));
}

void CScrollView::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    ScrollBarMoved(SB_HORZ, nSBCode, static_cast<int>(nPos));
}

void CScrollView::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*)
{
    ScrollBarMoved(SB_VERT, nSBCode, static_cast<int>(nPos));
}

BOOL CScrollView::OnMouseWheel(UINT, short zDelta, CPoint)
{
    // Without a vertical bar there is nothing to scroll, and FALSE reports the wheel as not
    // handled. Otherwise a positive zDelta scrolls up: one notch of 120 with a line of 20 moves 60
    // units.
    if (!m_pBars->vert || m_pBars->vert->isHidden())
        return FALSE;
    // Three lines a notch, as the desktop scrolls.
    ScrollToPosition(CPoint(m_ptScroll.x, m_ptScroll.y - zDelta * 3 * m_lineDev.cy / WHEEL_DELTA));
    return TRUE;
}
