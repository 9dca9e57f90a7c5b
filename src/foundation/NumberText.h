#pragma once
// Numbers as the file writers put them into text: exactly the characters CString::Format
// gives for "%.Nf", "%d", "%0Nd" and "%06x", and the UTC time form of the GPX writers,
// without parsing a format and without a C library call per number.

#include "afx/afx.h"

#include <cstddef>
#include <cstdint>

class CNumberText
{
public:
    // The longest text any of the writers below produces (a fixed form of 1e308 with 17
    // decimals), with room to spare.
    static constexpr size_t kMaxChars = 340;

    // Each writes into a buffer of at least kMaxChars characters and returns the count written
    // (no terminating zero).
    // "%.Nf" for 0 <= N <= 17; other counts of decimals go through CString::Format.
    static size_t WriteFixed(char* pBuffer, double dValue, int nDecimals);
    // "%d", and "%0Nd" for a width of 1 to 20.
    static size_t WriteInt(char* pBuffer, int64_t nValue, int nWidth = 0);
    // "%06x" of the low 24 bits.
    static size_t WriteColor(char* pBuffer, uint32_t dwColor);
    // "%04d-%02d-%02dT%02d:%02d:%02d" of the UTC calendar time rounded to the nearest
    // millisecond, then ".%03dZ" when the milliseconds are not 0, else "Z".
    static size_t WriteUtcTime(char* pBuffer, double dTime);

    static CString Fixed(double dValue, int nDecimals);
    static CString Int(int64_t nValue, int nWidth = 0);
    static CString Color(uint32_t dwColor);
    static CString UtcTime(double dTime);
};
