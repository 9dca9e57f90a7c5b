// The child dialog at a placeholder: creation, placement over the placeholder and the
// messages it posts to its parent.
#include "controls/RHGenericChildDialog.h"

// Gives a dialog a place inside another window and fits it and a placeholder control to each
// other. Both ways of creating it go through CreateChild, which stores the parent and the notify
// value before Create, so NotifyParent already has them while the dialog initialises. The dialog
// keeps its template size; it is the placeholder that gets resized.
BOOL CRHGenericChildDialog::CreateChild(CWnd* pParent, int nNotifyValue)
{
    m_pParentWnd = pParent;
    m_nValue = nNotifyValue;
    if (!pParent || !Create(GetTemplateId(), pParent))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

CWnd* CRHGenericChildDialog::PlaceholderRect(CWnd* pParent, int nPlaceholderId, CRect& rect) const
{
    CWnd* pPlaceholder = pParent ? pParent->GetDlgItem(nPlaceholderId) : nullptr;
    if (pPlaceholder) {
        pPlaceholder->GetWindowRect(&rect);
        // GetWindowRect gives screen coordinates, but a child window is moved in its parent's
        // client coordinates.
        pParent->ScreenToClient(&rect);
    }
    return pPlaceholder;
}

BOOL CRHGenericChildDialog::CreateAtPlaceholder(CWnd* pParent, int nPlaceholderId, int nNotifyValue,
                                                const RECT* pMargins)
{
    CRect place;
    CWnd* pPlaceholder = PlaceholderRect(pParent, nPlaceholderId, place);
    // The placeholder is looked up first, so a missing one leaves no dialog created.
    if (!pPlaceholder || !CreateChild(pParent, nNotifyValue))
        return FALSE;
    const CRect margins = pMargins ? CRect(*pMargins) : CRect(0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    MoveWindow(place.left + margins.left, place.top + margins.top, client.Width(), client.Height(), TRUE);
    // The corner stays put and only the size changes: a 200 x 100 dialog with margins of 5 makes
    // the placeholder 210 x 110.
    pPlaceholder->SetWindowPos(nullptr, 0, 0, margins.left + client.Width() + margins.right,
                               margins.top + client.Height() + margins.bottom, SWP_NOMOVE | SWP_NOZORDER);
    // Placing the dialog directly behind the placeholder in the z-order puts it next in the tab
    // order.
    return SetWindowPos(pPlaceholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CRHGenericChildDialog::CreateAtPoint(CWnd* pParent, const POINT* pPosition, int nNotifyValue, const RECT* pMargins)
{
    if (!pPosition || !CreateChild(pParent, nNotifyValue))
        return FALSE;
    const CRect margins = pMargins ? CRect(*pMargins) : CRect(0, 0, 0, 0);
    CRect client;
    GetClientRect(&client);
    MoveWindow(pPosition->x + margins.left, pPosition->y + margins.top, client.Width(), client.Height(), TRUE);
    return TRUE;
}

BOOL CRHGenericChildDialog::MoveToPlaceholder(CWnd* pParent, int nPlaceholderId)
{
    CRect place;
    CWnd* pPlaceholder = PlaceholderRect(pParent, nPlaceholderId, place);
    if (!pPlaceholder || !GetSafeHwnd())
        return FALSE;
    CRect client;
    GetClientRect(&client);
    InvalidateRect(nullptr, TRUE);
    MoveWindow(place.left, place.top, client.Width(), client.Height(), TRUE);
    pPlaceholder->SetWindowPos(nullptr, 0, 0, client.Width(), client.Height(), SWP_NOMOVE | SWP_NOZORDER);
    return SetWindowPos(pPlaceholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL CRHGenericChildDialog::NotifyParent(UINT nMessage, LPARAM lParam)
{
    // Posted, not sent: the call returns before the parent handles it, so anything lParam points
    // to must live until then.
    return m_pParentWnd && m_pParentWnd->PostMessage(nMessage, static_cast<WPARAM>(m_nValue), lParam);
}
