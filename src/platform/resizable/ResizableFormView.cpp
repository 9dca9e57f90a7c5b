// A form view whose controls follow the view's size.
#include "resizable/ResizableFormView.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CResizableFormView, CFormView)

BEGIN_MESSAGE_MAP(CResizableFormView, CFormView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CResizableFormView::CResizableFormView(UINT nIDTemplate) : CFormView(nIDTemplate), m_bInitDone(FALSE) {}

BOOL CResizableFormView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                                CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    if (!CFormView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    SetMinTrackSize(GetTemplateSize());
    OnInitDialog();
    m_bInitDone = TRUE;
    Relayout();
    return TRUE;
}

CSize CResizableFormView::GetLayoutSize() const
{
    if (!m_bInitDone)
        return GetTemplateSize();
    CSize view = GetViewSize();
    CSize minimum = GetMinTrackSize();
    return CSize(std::max(view.cx, minimum.cx), std::max(view.cy, minimum.cy));
}

CPoint CResizableFormView::GetLayoutOrigin() const
{
    CPoint pos = GetScrollPosition();
    return CPoint(-pos.x, -pos.y);
}

// In a pane the view takes whatever size the splitter gives; the minimum bounds the layout.
void CResizableFormView::ApplyMinMax() const
{
    if (GetSafeHwnd())
        const_cast<CResizableFormView*>(this)->Relayout();
}

void CResizableFormView::OnScrollBy(CSize sizeScroll)
{
    CFormView::OnScrollBy(sizeScroll);
    UpdateSizeGrip();
}

void CResizableFormView::Relayout()
{
    // Scroll bars show only for what the minimum leaves outside the view.
    SetScrollSizes(MM_TEXT, GetMinTrackSize());
    ArrangeLayout();
    UpdateSizeGrip();
}

void CResizableFormView::OnSize(UINT nType, int cx, int cy)
{
    CFormView::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        Relayout();
}

void CResizableFormView::OnDestroy()
{
    RemoveAllAnchors();
    CFormView::OnDestroy();
}
