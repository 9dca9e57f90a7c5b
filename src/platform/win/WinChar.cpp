// Character classes over Qt's Unicode tables.
#include "win/WinChar.h"

#include <QChar>

BOOL IsCharUpperW(WCHAR c)
{
    return QChar(static_cast<char16_t>(c)).isUpper() ? TRUE : FALSE;
}

BOOL IsCharLowerW(WCHAR c)
{
    return QChar(static_cast<char16_t>(c)).isLower() ? TRUE : FALSE;
}
