#pragma once
// A dialog bar with a deferred initialisation step, run once the bar and its controls
// exist, followed by the transfer of its member variables into its controls.

#include "afx/AfxDialogBar.h"

class CDialogBarEx : public CDialogBar
{
public:
    CDialogBarEx() = default;

    using CDialogBar::Create;
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, UINT nStyle, UINT nID);
    virtual void OnBarInit();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg LRESULT OnInitBar(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
