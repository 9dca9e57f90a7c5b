#pragma once
// Number texts in the user's decimal symbol. Numbers in files, settings and receiver
// sentences never use these: they are written and read with ".".

#include "afx/afx.h"

// The user's decimal symbol: the locale's, until start-up or a test sets another.
CString GetDecimalSymbol();
void SetDecimalSymbol(const CString& strSymbol);

// The value with 0 to 6 decimals, every "." then replaced by the decimal symbol. For any
// other count strOut is not formatted: only the replacement runs on what it holds.
void FormatDecimal(double dValue, int nDecimals, CString& strOut);
// The number the text holds: the decimal symbol (or, without one, a lone comma) is the
// point, other commas are thousands separators, blanks are dropped, then the leading number
// is read; 0 when there is none. The text is changed in place.
double ParseLocaleDouble(CString& strText);
