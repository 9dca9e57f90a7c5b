#pragma once
// The system clipboard's plain Unicode text, and what other programs find on it.

#include "afx/AfxString.h"

#include <string>
#include <vector>

// Replaces the clipboard's content with the text. From a thread other than the user
// interface's, the text is handed to that thread and set there without waiting (the result
// then only says it was handed over). FALSE when there is no clipboard (no application).
BOOL AfxSetClipboardText(const CString& strText);
// The clipboard's text (user-interface thread only); empty when it holds none.
CString AfxGetClipboardText();

// The MIME types the clipboard offers other programs now, and the bytes one of them reads
// under a type (empty when it is not there).
std::vector<CString> AfxGetClipboardMimeTypes();
std::string AfxGetClipboardMimeData(const CString& strMimeType);
