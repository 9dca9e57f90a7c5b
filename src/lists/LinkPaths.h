#pragma once
// The folder and base URL against which the link and photo dialogs show and resolve paths:
// the document's folder and its file information's base URL, or, when bAsSetting is set and
// "GPX"\"Absolute Path" is not 0, nothing (paths are shown as stored).

#include "afx/afx.h"

class CTerraDoc;

void GetLinkFolderAndBase(CTerraDoc* pDoc, bool bAsSetting, CString& strFolder, CString& strBaseUrl);
// The text made absolute against the document's folder and base URL, whatever the setting.
CString ResolveAgainstDocument(CTerraDoc* pDoc, const CString& strText);
// The address that OK stores: "https://" put before "www.", then made absolute as the setting
// says; empty when the parser refuses it.
bool MakeStoredAddress(CTerraDoc* pDoc, const CString& strText, CString& strAddress);
