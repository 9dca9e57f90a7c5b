#pragma once
// "%.Nf" of a double, the characters CNumberText::WriteFixed gives, by integer arithmetic for
// the values track points hold: a large track's save writes three such numbers per point,
// and the general conversion is most of the save's time.

#include <cstddef>

// Writes into a buffer of at least CNumberText::kMaxChars characters and returns the count.
// Values of 2^63 and more, infinities, NaNs and counts of decimals outside 0 ... 9 go to
// CNumberText::WriteFixed.
size_t WriteFixedDecimals(char* pBuffer, double dValue, int nDecimals);
