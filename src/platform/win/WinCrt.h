#pragma once
// The C runtime's wide number readers. They never depend on the locale: "." is the
// decimal point, as in the files and settings they read.

#include "win/WinTypes.h"

// Leading blanks skipped, an optional sign, then as much of a decimal number (with an
// exponent) as fits; 0 when there is none.
double _wtof(const WCHAR* psz);
// Leading blanks skipped, an optional sign and decimal digits; 0 when there are none.
// A value beyond the int range is clamped to it.
int _wtoi(const WCHAR* psz);
