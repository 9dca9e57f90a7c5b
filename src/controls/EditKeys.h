#pragma once
// Keys that an in-place editor keeps from its dialog and the frame's accelerators: the key
// goes to the editor as its own key-down, and then does what it does in any edit.

#include "afx/afxwin.h"

// Sends the key-down to the edit, then its character (Return, Escape, Tab) or its edit
// action (Delete, and Ctrl with A, C, V, X or Z).
void AfxDispatchEditKey(CEdit* pEdit, const MSG* pMsg);
