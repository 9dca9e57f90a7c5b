// The group box whose caption is a check box or radio button that enables its controls.
#include "controls/CheckableGroupBox.h"

#include <vector>

// The title button is a child of the group box, while the controls it governs are siblings found
// by comparing screen rectangles. Clicks, BM_SETCHECK and WM_ENABLE all end in
// UpdateEnclosedControls, which derives their state from the title button. CreateTitleBox has to
// run first, since until then there is no check state to apply.
IMPLEMENT_DYNAMIC(CCheckableGroupBox, CButton)

BEGIN_MESSAGE_MAP(CCheckableGroupBox, CButton)
    ON_WM_ENABLE()
    ON_WM_SETFOCUS()
    ON_BN_CLICKED(CCheckableGroupBox::kTitleBoxId, OnTitleBoxClicked)
    ON_MESSAGE(BM_GETCHECK, OnGetCheck)
    ON_MESSAGE(BM_SETCHECK, OnSetCheck)
END_MESSAGE_MAP()

void CCheckableGroupBox::CreateTitleBox(UINT nStyle)
{
    // Any other style leaves the box without a title button, so GetCheck keeps returning -1.
    if (nStyle != BS_AUTOCHECKBOX && nStyle != BS_AUTORADIOBUTTON)
        return;
    CString strText;
    GetWindowText(strText);
    CSize text;
    {
        CClientDC dc(this);
        CFont* pOldFont = dc.SelectObject(GetFont());
        text = dc.GetTextExtent(strText);
        if (pOldFont)
            dc.SelectObject(pOldFont);
    }
    text.cx += 25;
    // The title is a child of this window, so its position must be in this window's client
    // coordinates.
    CRect rect;
    GetWindowRect(&rect);
    ScreenToClient(&rect);
    const CRect title(rect.left + 5, rect.top, rect.left + 5 + text.cx, rect.top + text.cy);
    m_titleBox.Create(strText, nStyle | WS_CHILD, title, this, kTitleBoxId);
    m_titleBox.SetFont(GetFont(), TRUE);
    m_titleBox.ShowWindow(SW_SHOW);
}

int CCheckableGroupBox::GetCheck() const
{
    return m_titleBox.GetSafeHwnd() ? m_titleBox.GetCheck() : -1;
}

void CCheckableGroupBox::SetCheck(int nCheck)
{
    if (!m_titleBox.GetSafeHwnd())
        return;
    m_titleBox.SetCheck(nCheck);
    UpdateEnclosedControls();
}

void CCheckableGroupBox::UpdateEnclosedControls()
{
    CWnd* pParent = GetParent();
    if (!pParent || !m_titleBox.GetSafeHwnd())
        return;
    // A checked title that is itself disabled still disables the controls, so an outer box can
    // switch off a nested one without losing its check mark.
    const bool bEnable = m_titleBox.GetCheck() == BST_CHECKED && m_titleBox.IsWindowEnabled();
    CRect box;
    GetWindowRect(&box);
    std::vector<CCheckableGroupBox*> nested;
    for (CWnd* pSibling = pParent->GetWindow(GW_CHILD); pSibling; pSibling = pSibling->GetWindow(GW_HWNDNEXT)) {
        if (pSibling == this || pSibling == &m_titleBox)
            continue;
        CRect rect;
        pSibling->GetWindowRect(&rect);
        CRect common;
        // Partial overlap counts as enclosed. A sibling covering this whole box is skipped: for a
        // box at 10,10-90,90 inside one at 0,0-200,200 the intersection equals the box, so the
        // outer group stays untouched.
        if (!common.IntersectRect(&rect, &box) || common == box)
            continue;
        if (pSibling->IsKindOf(RUNTIME_CLASS(CCheckableGroupBox)))
            nested.push_back(static_cast<CCheckableGroupBox*>(pSibling));
        pSibling->EnableWindow(bEnable);
    }
    // The loop above may have enabled controls that belong to an unchecked nested box, so each
    // nested box reapplies its own state last.
    for (CCheckableGroupBox* pBox : nested)
        pBox->SetCheck(pBox->GetCheck());
}

void CCheckableGroupBox::OnEnable(BOOL bEnable)
{
    CButton::OnEnable(bEnable);
    if (m_titleBox.GetSafeHwnd())
        m_titleBox.EnableWindow(bEnable);
    UpdateEnclosedControls();
}

void CCheckableGroupBox::OnSetFocus(CWnd*)
{
    if (m_titleBox.GetSafeHwnd())
        m_titleBox.SetFocus();
}

void CCheckableGroupBox::OnTitleBoxClicked()
{
    UpdateEnclosedControls();
    CWnd* pParent = GetParent();
    // Each title button has a different parent window, so Windows does not clear the other radio
    // titles; boxes with the same group number are unchecked here.
    if ((m_titleBox.GetButtonStyle() & BS_TYPEMASK) == BS_AUTORADIOBUTTON && pParent) {
        for (CWnd* pSibling = pParent->GetWindow(GW_CHILD); pSibling; pSibling = pSibling->GetWindow(GW_HWNDNEXT)) {
            if (pSibling != this && pSibling->IsKindOf(RUNTIME_CLASS(CCheckableGroupBox))) {
                auto* pBox = static_cast<CCheckableGroupBox*>(pSibling);
                if (pBox->GetGroupNumber() == m_groupNumber)
                    pBox->SetCheck(BST_UNCHECKED);
            }
        }
    }
    // Notification code 0 is BN_CLICKED, so the parent sees a click from the group box's own ID.
    if (pParent)
        pParent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID()), 0),
                             reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

LRESULT CCheckableGroupBox::OnGetCheck(WPARAM, LPARAM)
{
    return GetCheck();
}

LRESULT CCheckableGroupBox::OnSetCheck(WPARAM wParam, LPARAM)
{
    SetCheck(static_cast<int>(wParam));
    return 0;
}
