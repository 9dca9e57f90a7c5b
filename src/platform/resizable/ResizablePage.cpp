// A property page whose controls follow the page's size.
#include "resizable/ResizablePage.h"

IMPLEMENT_DYNAMIC(CResizablePage, CPropertyPage)

BEGIN_MESSAGE_MAP(CResizablePage, CPropertyPage)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CResizablePage::CResizablePage() = default;

CResizablePage::CResizablePage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage(nIDTemplate, nIDCaption) {}

int CResizablePage::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CPropertyPage::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The template's size is the smallest the page may become.
    CRect rc;
    GetWindowRect(&rc);
    SetMinTrackSize(rc.Size());
    return 0;
}

void CResizablePage::OnSize(UINT nType, int cx, int cy)
{
    CPropertyPage::OnSize(nType, cx, cy);
    ArrangeLayout();
}

void CResizablePage::OnDestroy()
{
    RemoveAllAnchors();
    CPropertyPage::OnDestroy();
}
