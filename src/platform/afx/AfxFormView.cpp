// CFormView: a view made from a dialog template.
#include "afx/AfxFormView.h"

#include "afx/AfxDialog.h"
#include "afx/AfxDialogPrivate.h"
#include "afx/AfxWndPrivate.h"
#include "res/DialogTemplates.h"

// The form is a scroll view filled with the controls of a dialog template, with the template's
// pixel size as its scroll range. Create must succeed before OnInitialUpdate, which sends the data
// to the controls. The focus is carried by m_hWndFocus, stored when the view is deactivated and
// used when it gets the focus again.
IMPLEMENT_DYNAMIC(CFormView, CScrollView)

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CFormView::CFormView(UINT nIDTemplate)
    : m_lpszTemplateName(MAKEINTRESOURCE(nIDTemplate)), m_nIDTemplate(nIDTemplate), m_hWndFocus(nullptr)
{}

BOOL CFormView::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                       UINT nID, CCreateContext* pContext)
{
    // Looked up before the window is made, so an unknown template fails with nothing to undo.
    const res::DialogTemplate* pTemplate = res::FindDialogTemplate(m_nIDTemplate);
    if (!pTemplate)
        return FALSE;
    if (!CScrollView::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    if (!AfxCreateTemplateControls(this, m_nIDTemplate)) {
        // The window already exists here, so it is taken down rather than left with some of its
        // controls.
        DestroyWindow();
        return FALSE;
    }
    CRect rcTemplate(0, 0, pTemplate->cx, pTemplate->cy);
    // Template sizes are in dialog units, which depend on the font; this turns them into pixels.
    AfxMapDialogRect(AfxGetDialogBaseUnits(AfxDialogTemplateFont(pTemplate->fontFace, pTemplate->pointSize)),
                     &rcTemplate);
    m_sizeTemplate = rcTemplate.Size();
    SetScrollSizes(MM_TEXT, m_sizeTemplate);
    return TRUE;
}

void CFormView::OnInitialUpdate()
{
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* pMsg)
{
    // Mnemonics are tried first; a message they take does not reach the scroll view.
    if (AfxDialogMnemonic(this, pMsg))
        return TRUE;
    return CScrollView::PreTranslateMessage(pMsg);
}

void CFormView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    if (!bActivate && pDeactiveView == this) {
        CWnd* pFocus = GetFocus();
        // Focus outside the form leaves the earlier stored control in place.
        if (pFocus && IsChild(pFocus))
            m_hWndFocus = pFocus->GetSafeHwnd();
    }
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CFormView::OnSetFocus(CWnd* pOldWnd)
{
    CScrollView::OnSetFocus(pOldWnd);
    // The control may have been destroyed since its handle was stored, so the handle is checked
    // first, and IsChild then confirms that the window belongs to this form.
    CWnd* pKept = m_hWndFocus && ::IsWindow(m_hWndFocus) ? CWnd::FromHandle(m_hWndFocus) : nullptr;
    if (pKept && IsChild(pKept)) {
        pKept->SetFocus();
        return;
    }
    if (QWidget* widget = AfxGetWidget(this)) {
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            // Without a stored control, the first child that is visible, enabled and reachable by
            // Tab takes the focus.
            if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
                child->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    }
}
