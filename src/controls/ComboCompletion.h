#pragma once
// A combo box with an edit field that completes what the user types from its list: after
// each edit the first entry that begins with the typed text is taken and its completed tail
// selected, so that typing on replaces it. Delete and Backspace never complete.

#include "afx/afxwin.h"

class CComboCompletion : public CComboBox
{
public:
    CComboCompletion() = default;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg void OnEditUpdate();
    DECLARE_MESSAGE_MAP()

    BOOL m_autoComplete = TRUE;
};
