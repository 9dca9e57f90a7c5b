#pragma once
// "%.Nf" of a double for the track writer: the characters of CNumberText::WriteFixed, which
// writes the values points hold by integer arithmetic.

#include <cstddef>

// Writes into a buffer of at least CNumberText::kMaxChars characters and returns the count.
size_t WriteFixedDecimals(char* pBuffer, double dValue, int nDecimals);
