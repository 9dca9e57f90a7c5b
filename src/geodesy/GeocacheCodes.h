#pragma once
// The public codes of geocaches and trackables ("GC" or "TB" and the characters of the id):
// ids below 0x10000 in hexadecimal, larger ones offset and written in base 31 with the
// alphabet "0123456789ABCDEFGHJKMNPQRTVWXYZ".

#include "afx/afx.h"

#include <cstdint>

// The prefix and the characters of the id.
CString GeocacheIdToCode(const CString& strPrefix, int32_t nId);
// "%X" of the id; empty for a negative id.
CString GeocacheIdToHex(int32_t nId);
// At least four characters of the alphabet (five up to the id 28218030, more beyond);
// empty for a negative id.
CString GeocacheIdToBase31(int32_t nId);
// The id of the characters after the first two (the prefix is not examined); 0 for an
// empty code, and for one whose id does not fit the id type.
int32_t GeocacheCodeToId(const CString& strCode);
