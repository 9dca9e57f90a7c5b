// The row of small flat image buttons along a static control's right edge.
#include "controls/ButtonGroupCtl.h"

namespace {
// Creates the recorded buttons when the control's window is taken over, walking from the right
// edge to the left, and forwards their clicks to the control's parent. A button's command doubles
// as its child window id, which is how EnableButton finds it and how the parent recognises the
// click.
constexpr int kButtonWidth = 24;
constexpr int kButtonStep = 25;
} // namespace

CButtonGroupCtl::~CButtonGroupCtl()
{
    for (auto& entry : m_buttons)
        if (entry->button.GetSafeHwnd())
            entry->button.DestroyWindow();
}

void CButtonGroupCtl::AddButton(int nCommand, int nImage, LPCTSTR lpszTip)
{
    auto entry = std::make_unique<FLATBUTTON>();
    entry->nCommand = nCommand;
    entry->nImage = nImage;
    entry->strTip = lpszTip ? lpszTip : _T("");
    m_buttons.push_back(std::move(entry));
}

void CButtonGroupCtl::PreSubclassWindow()
{
    CRect client;
    GetWindowRect(&client);
    ScreenToClient(&client);
    // With a client right edge of 200 the first button spans 175 to 199 and the next 150 to 174,
    // one pixel apart.
    CRect rect(client.right - 1 - kButtonWidth, client.top + 1, client.right - 1, client.bottom - 1);
    for (auto& entry : m_buttons) {
        // Made as a plain button and taken over, so the button draws itself.
        CButton plain;
        // A button that cannot be created leaves no gap, since the rectangle moves on only after a
        // success.
        if (!plain.Create(_T(""), WS_CHILD | WS_VISIBLE | BS_ICON | BS_CENTER | BS_VCENTER, rect, this,
                          static_cast<UINT>(entry->nCommand)))
            continue;
        // Detach keeps the window alive; otherwise the destructor of plain would destroy it.
        entry->button.SubclassWindow(plain.Detach());
        // ImageList_GetIcon makes a new icon, which the button takes over and destroys.
        HICON hIcon =
            m_imageList ? ImageList_GetIcon(m_imageList->GetSafeHandle(), entry->nImage, ILD_NORMAL) : nullptr;
        entry->button.SetButtonIcons(hIcon, nullptr);
        entry->button.SetHintText(entry->strTip, TRUE);
        rect.OffsetRect(-kButtonStep, 0);
    }
    CStatic::PreSubclassWindow();
}

LRESULT CButtonGroupCtl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // BN_CLICKED is 0, so this test picks out the clicks.
    if (message == WM_COMMAND && HIWORD(wParam) == 0)
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_COMMAND, wParam, lParam);
    return CStatic::DefWindowProc(message, wParam, lParam);
}

void CButtonGroupCtl::EnableButton(int nCommand, BOOL bEnable)
{
    if (CWnd* pButton = GetDlgItem(nCommand))
        pButton->EnableWindow(bEnable);
}

BOOL CButtonGroupCtl::DestroyWindow()
{
    for (auto& entry : m_buttons)
        if (entry->button.GetSafeHwnd())
            entry->button.DestroyWindow();
    return CStatic::DestroyWindow();
}
