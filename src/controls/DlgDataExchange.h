#pragma once
// The program's own data exchange for values the user types: a failed check shows a
// warning whose Help opens a validation page naming the dialog, the control and the value;
// numbers with a fraction are shown with the user's decimal separator and read back with
// either a point or a comma. Each routine takes the calling dialog's name string id first.

#include "afx/afxwin.h"

#include <cstdint>

void DDX_DlgTextByte(int nNameId, CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_DlgTextShort(int nNameId, CDataExchange* pDX, int nIDC, short& value);
void DDX_DlgTextInt(int nNameId, CDataExchange* pDX, int nIDC, int& value);
void DDX_DlgTextUInt(int nNameId, CDataExchange* pDX, int nIDC, UINT& value);
void DDX_DlgTextLong(int nNameId, CDataExchange* pDX, int nIDC, long& value);
void DDX_DlgTextDWord(int nNameId, CDataExchange* pDX, int nIDC, DWORD& value);
void DDX_DlgTextInt64(int nNameId, CDataExchange* pDX, int nIDC, int64_t& value);
void DDX_DlgTextUInt64(int nNameId, CDataExchange* pDX, int nIDC, uint64_t& value);
void DDX_DlgTextDouble(int nNameId, CDataExchange* pDX, int nIDC, double& value);
void DDX_DlgTextFloatFormat(int nNameId, CDataExchange* pDX, int nIDC, double& value, int nSignificantDigits);
void DDX_DlgTextString(int nNameId, CDataExchange* pDX, int nIDC, CString& value);

void DDV_DlgMaxChars(int nNameId, CDataExchange* pDX, const CString& value, int nChars);
void DDV_DlgMinMaxInt(int nNameId, CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_DlgMinMaxDouble(int nNameId, CDataExchange* pDX, double value, double minVal, double maxVal);
// From minVal up to, but not including, belowVal (minutes and seconds below 60), with a
// message that says so.
void DDV_DlgMinBelowDouble(int nNameId, CDataExchange* pDX, double value, double minVal, double belowVal);

// The validation page of the failure whose warning is showing; empty otherwise. The help
// of a dialog takes it (and so empties it) to open it before its own page.
CString DlgGetPendingHelpPage();
CString DlgTakePendingHelpPage();
