// The tab control's page: forwarding of its commands and notifications.
#include "controls/TabPageSSL.h"

// Sends a page's traffic to its parent window: commands run through the page's own handlers first
// and are then sent on, while notifications go to the parent alone. For both, the parent's answer
// is what the page returns.
CTabPageSSL::CTabPageSSL()
{
    AfxEnableControlContainer();
}

CTabPageSSL::CTabPageSSL(UINT nIDTemplate, CWnd*) : m_nTemplate(nIDTemplate)
{
    AfxEnableControlContainer();
}

BOOL CTabPageSSL::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (nCode == CN_EVENT)
        if (CWnd* pParent = GetParent())
            return pParent->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    return CDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CTabPageSSL::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The result is ignored, so the parent gets the command even when the page handled it.
    CWnd::OnCommand(wParam, lParam);
    CWnd* pParent = GetParent();
    return pParent && pParent->SendMessage(WM_COMMAND, wParam, lParam) != 0;
}

BOOL CTabPageSSL::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    CWnd* pParent = GetParent();
    const LRESULT lAnswer = pParent ? pParent->SendMessage(WM_NOTIFY, wParam, lParam) : 0;
    if (pResult)
        *pResult = lAnswer;
    return lAnswer != 0;
}

void CTabPageSSL::OnOK() {}

void CTabPageSSL::OnCancel() {}
