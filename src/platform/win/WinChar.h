#pragma once
// The character classes of one UTF-16 unit, by Unicode's categories whatever the locale.

#include "win/WinTypes.h"

BOOL IsCharUpperW(WCHAR c);
BOOL IsCharLowerW(WCHAR c);
