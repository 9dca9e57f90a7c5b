#pragma once
// The OLE Automation date parser. Dates are read in the order of the locale's short date
// (day, month and year fields separated by "/", "." or "-"), falling back to
// day-month-year and then month-day-year when that order gives no valid date; a first
// field of four digits is a year (ISO order). Two-digit years below 30 are 20xx. A time
// h:mm[:ss] may follow after blanks or a "T", with an AM/PM designator (the locale's or
// "AM"/"PM"); month names are not read. A date alone is midnight, a time alone lies on
// 1899-12-30. Anything else in the text fails.

#include "win/WinTypes.h"

#ifndef DISP_E_TYPEMISMATCH
#define DISP_E_TYPEMISMATCH static_cast<HRESULT>(0x80020005u)
#endif

typedef const OLECHAR* LPCOLESTR;
typedef DWORD LCID;

// S_OK with the date as an OLE DATE; DISP_E_TYPEMISMATCH for a text it cannot read.
// dwFlags is not read.
HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut);
