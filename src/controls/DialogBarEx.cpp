// The dialog bar that initialises itself after creation.
#include "controls/DialogBarEx.h"

namespace {
// Posted at creation, so that it arrives once the template's controls have been made.
constexpr UINT kInitBar = WM_USER + 1;
} // namespace

BEGIN_MESSAGE_MAP(CDialogBarEx, CDialogBar)
    ON_WM_CREATE()
    ON_MESSAGE(kInitBar, OnInitBar)
END_MESSAGE_MAP()

BOOL CDialogBarEx::Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID)
{
    return CDialogBar::Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), nStyle, nID);
}

void CDialogBarEx::OnBarInit() {}

int CDialogBarEx::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CDialogBar::OnCreate(lpCreateStruct) == -1)
        return -1;
    PostMessage(kInitBar, 0, 0);
    return 0;
}

LRESULT CDialogBarEx::OnInitBar(WPARAM, LPARAM)
{
    OnBarInit();
    UpdateData(FALSE);
    return 0;
}
