#pragma once
// The one place where text crosses between UTF-16 and byte encodings.

#include "afx/AfxString.h"

#include <string>
#include <string_view>

// UTF-8 to UTF-16; invalid sequences become U+FFFD, characters beyond the BMP a surrogate pair.
CString AfxUtf8ToString(std::string_view utf8);
// UTF-16 to UTF-8; a surrogate pair becomes one 4-byte sequence, a lone surrogate U+FFFD.
std::string AfxStringToUtf8(std::u16string_view text);

// The ANSI code page of the program's texts is Windows-1252.
CString AfxAnsiToString(std::string_view ansi);
// Characters that Windows-1252 cannot hold become "?".
std::string AfxStringToAnsi(std::u16string_view text);

inline std::string AfxStringToUtf8(const CString& text)
{
    return AfxStringToUtf8(text.View());
}
inline std::string AfxStringToUtf8(LPCTSTR text)
{
    return AfxStringToUtf8(CString(text).View());
}
inline std::string AfxStringToAnsi(const CString& text)
{
    return AfxStringToAnsi(text.View());
}
