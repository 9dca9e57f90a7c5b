#pragma once
// A form view whose controls follow the view's size through their anchors. The template's
// size is the smallest layout: a smaller view scrolls it instead of squeezing it.

#include "afx/AfxFormView.h"
#include "resizable/ResizableLayout.h"

class CResizableFormView : public CFormView, public CResizableLayout, public CResizableGrip, public CResizableMinMax
{
    DECLARE_DYNAMIC(CResizableFormView)
public:
    explicit CResizableFormView(UINT nIDTemplate);

    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, CCreateContext* pContext = nullptr) override;

    // Runs once the controls exist, while they still stand where the template puts them:
    // the place to anchor them.
    virtual BOOL OnInitDialog() { return TRUE; }

protected:
    CWnd* GetResizableWnd() const override { return const_cast<CResizableFormView*>(this); }
    CSize GetLayoutSize() const override;
    CPoint GetLayoutOrigin() const override;
    void ApplyMinMax() const override;
    void OnScrollBy(CSize sizeScroll) override;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    void Relayout();
    BOOL m_bInitDone;
};
