#pragma once
// A status pane or menu item as the update handlers see it: what they set is recorded.

#include "afx/afxwin.h"

struct PaneCmdUI : public CCmdUI
{
    explicit PaneCmdUI(UINT nId) { m_nID = nId; }
    void SetText(LPCTSTR lpszText) override
    {
        strText = lpszText;
        bTextSet = true;
    }
    void Enable(BOOL bOn) override { nEnabled = bOn ? 1 : 0; }

    CString strText;
    bool bTextSet = false;
    int nEnabled = -1;
};
