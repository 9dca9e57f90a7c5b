#include "controls/RHGenericChildDialog.h"

void CRHGenericChildDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CRHGenericChildDialog::CreateAtPlaceholder(CRHGenericChildDialog* pChild, CWnd* pParent, UINT nID, int nValue,
                                                const RECT* pMargins)
{
    CWnd* pPlaceholder = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    if (!pChild || !pPlaceholder)
        return FALSE;
    pChild->m_pParentWnd = pParent;
    pChild->m_nValue = nValue;
    if (!pChild->Create(pChild->GetTemplateId(), pParent))
        return FALSE;
    MoveToPlaceholder(pChild, pParent, nID, pMargins);
    pChild->SetWindowPos(pPlaceholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    pChild->ShowWindow(SW_SHOW);
    return TRUE;
}

void CRHGenericChildDialog::MoveToPlaceholder(CRHGenericChildDialog* pChild, CWnd* pParent, UINT nID,
                                              const RECT* pMargins)
{
    CWnd* pPlaceholder = pParent ? pParent->GetDlgItem(static_cast<int>(nID)) : nullptr;
    if (!pChild || !pChild->GetSafeHwnd() || !pPlaceholder)
        return;
    const CRect margins = pMargins ? CRect(*pMargins) : CRect();
    CRect place;
    pPlaceholder->GetWindowRect(&place);
    pParent->ScreenToClient(&place);
    CRect client;
    pChild->GetClientRect(&client);
    pChild->MoveWindow(place.left + margins.left, place.top + margins.top, client.Width(), client.Height(), TRUE);
    pPlaceholder->MoveWindow(place.left, place.top, client.Width() + margins.left + margins.right,
                             client.Height() + margins.top + margins.bottom, TRUE);
}
