#pragma once
// A page of the tab control: a modeless child dialog whose commands and notifications also
// go to the tab control (and from there to the dialog that holds it); Enter and Escape in
// it close nothing.

#include "afx/afxwin.h"

class CTabPageSSL : public CDialog
{
public:
    CTabPageSSL();
    CTabPageSSL(UINT nIDTemplate, CWnd* pParent = nullptr);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnOK() override;
    void OnCancel() override;

    UINT m_nTemplate = 0;
};
