#pragma once
// What the geocache page's online log form posts: the log type as the form numbers it, and
// the text as a form field encodes it.

#include "afx/afx.h"

#include <cstdint>

// The geocache's own log type of a form number; -1 (no type) for a number the form does not use.
int32_t GetLogTypeFromFormNumber(int nFormNumber);

// '+' is a blank and "%XX" one byte; the bytes, typed characters included, are read as
// UTF-8. A '%' without two hex digits after it stays as typed.
CString DecodePostedFormText(const CString& strPosted);
