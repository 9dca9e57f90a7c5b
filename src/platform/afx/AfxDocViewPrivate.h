#pragma once
// Helpers shared by the document, template and manager sources.

#include "afx/AfxString.h"

// An absolute, lexically normal path: what documents store and what an open file is matched by.
CString AfxDocFullPath(LPCTSTR lpszPath);

// The last path component.
CString AfxDocFileName(const CString& strPath);

// Loads a framework string and puts strArg in place of "%1".
CString AfxDocFormatPrompt(UINT nIDPrompt, const CString& strArg);
