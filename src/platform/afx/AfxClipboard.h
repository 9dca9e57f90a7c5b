#pragma once
// The system clipboard's plain Unicode text.

#include "afx/AfxString.h"

// Replaces the clipboard's content with the text. From a thread other than the user
// interface's, the text is handed to that thread and set there without waiting (the result
// then only says it was handed over). FALSE when there is no clipboard (no application).
BOOL AfxSetClipboardText(const CString& strText);
// The clipboard's text (user-interface thread only); empty when it holds none.
CString AfxGetClipboardText();
