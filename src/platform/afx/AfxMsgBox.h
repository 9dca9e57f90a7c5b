#pragma once
// Message boxes with the MB_ flags and ID results of Windows.

#include "afx/AfxString.h"

// Both go through the application object's DoMessageBox when there is one, so the program
// (and a test) can take over every box.
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = UINT(-1));

// Shows the box itself; what CWinApp::DoMessageBox does unless a derived application changes it.
int AfxShowMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp);
