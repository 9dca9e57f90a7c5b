#pragma once
// The base of owner-drawn push buttons that keeps the dialog manager's default-button
// behaviour, which a button loses when it becomes owner-drawn.

#include "afx/afxwin.h"

class COddButton : public CButton
{
public:
    COddButton() = default;

    // Switched off while the button is the default, the button gives the default up.
    void SetCanBeDefault(BOOL bCanBeDefault);
    // The button's type before it became owner-drawn.
    UINT GetButtonType() const { return m_nTypeStyle; }
    BOOL IsDefault() const { return m_bDefault; }

protected:
    void PreSubclassWindow() override;

    afx_msg UINT OnGetDlgCode();
    afx_msg LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    BOOL m_bCanBeDefault = TRUE;
    BOOL m_bDefault = FALSE;
    UINT m_nTypeStyle = BS_TYPEMASK;
};
