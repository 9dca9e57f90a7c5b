#pragma once
// The UTF-8 form of a stand-in string, for comparing with literals and printing in a
// failure's message.

#include "afx/afx.h"

#include <string>

inline std::string U8(const CString& text)
{
    return AfxStringToUtf8(text);
}
