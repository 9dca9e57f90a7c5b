#pragma once
// What the document's source files share: the application behind the document (absent
// in tests that make no application) and the string settings it reads and writes.

#include "afx/afx.h"

class CSolvantricApp;

CSolvantricApp* GetDocumentApp();
CString GetDocumentSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszDefault);
void SetDocumentSettingString(LPCTSTR lpszSection, LPCTSTR lpszKey, LPCTSTR lpszValue);
