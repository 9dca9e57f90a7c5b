#pragma once
// Splitting a text into fields at a set of delimiter characters.

#include "afx/afx.h"

// Splits strText at every character of pszDelimiters into arFields (emptied first) and
// returns how many fields it holds.
//   nMaxCount  above 0: no field is stored once arFields holds that many; 0: no limit.
//   bTrim      each field loses white space at both ends.
//   bEscapes   a backslash takes the next character literally.
//   bQuotes    a field that begins with a double quote runs to the next one, delimiters
//              included; a doubled quote stands for one quote.
//   bKeepEmpty empty fields are stored, leading delimiters are not skipped, and a text that
//              ends in a delimiter gets a trailing empty field.
int TokenizeString(const CString& strText, LPCTSTR pszDelimiters, CStringArray& arFields, int nMaxCount, bool bTrim,
                   bool bEscapes, bool bQuotes, bool bKeepEmpty);
