#pragma once
// CFormView: a view made from a dialog template. The template's controls are the view's
// children, its size is the scroll size, and OnInitialUpdate fills the controls through the
// data exchange.

#include "afx/AfxScrollView.h"

class CFormView : public CScrollView
{
    DECLARE_DYNAMIC(CFormView)
public:
    explicit CFormView(UINT nIDTemplate);

    // The view's window with the template's controls; FALSE without the template.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;
    void OnInitialUpdate() override;
    // The form's letters, as a dialog's, while the focus is in it.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The template's controls draw themselves; the form has nothing of its own.
    void OnDraw(CDC* /*pDC*/) override {}
    // The form's size in pixels, from the template in its font's dialog units.
    CSize GetTemplateSize() const { return m_sizeTemplate; }

    LPCTSTR m_lpszTemplateName;
    UINT m_nIDTemplate;

protected:
    // Focus goes to the control that had it when the view was left, else the first that takes it.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    afx_msg void OnSetFocus(CWnd* pOldWnd);

    HWND m_hWndFocus;
    CSize m_sizeTemplate;

    DECLARE_MESSAGE_MAP()
};
