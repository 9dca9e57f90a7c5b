#pragma once
// Sort keys for texts compared without regard to case.

#include "afx/AfxString.h"

#include <string>
#include <string_view>

// Appends the text with every code unit case-folded as CString::CompareNoCase folds it: such
// keys compare code unit by code unit as their texts compare by CompareNoCase.
void AfxAppendCaseFolded(std::u16string& out, std::u16string_view text);
// The same one byte a unit, while every folded unit is below 256: such keys compare byte by
// byte as the texts compare by CompareNoCase. Otherwise it appends nothing and gives false.
bool AfxAppendCaseFoldedNarrow(std::string& out, std::u16string_view text);
