#pragma once
// A property page whose controls follow the page's size as the sheet changes size.

#include "afx/AfxPropSheet.h"
#include "resizable/ResizableLayout.h"

class CResizablePage : public CPropertyPage, public CResizableLayout, public CResizableMinMax
{
    DECLARE_DYNAMIC(CResizablePage)
public:
    CResizablePage();
    explicit CResizablePage(UINT nIDTemplate, UINT nIDCaption = 0);

protected:
    CWnd* GetResizableWnd() const override { return const_cast<CResizablePage*>(this); }

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()
};
