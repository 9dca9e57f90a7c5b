#include "objects/FixedText.h"

#include "foundation/NumberText.h"

#include <cstdint>
#include <cstring>

size_t WriteFixedDecimals(char* pBuffer, double dValue, int nDecimals)
{
    static constexpr uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
    if (nDecimals < 0 || nDecimals > 9)
        return CNumberText::WriteFixed(pBuffer, dValue, nDecimals);
    uint64_t nBits = 0;
    std::memcpy(&nBits, &dValue, sizeof nBits);
    const bool bNegative = (nBits >> 63) != 0;
    const int nBiased = static_cast<int>((nBits >> 52) & 0x7FF);
    uint64_t nMantissa = nBits & ((uint64_t{1} << 52) - 1);
    if (nBiased == 0x7FF)
        return CNumberText::WriteFixed(pBuffer, dValue, nDecimals);
    int nExponent = -1074;
    if (nBiased != 0) {
        nMantissa |= uint64_t{1} << 52;
        nExponent = nBiased - 1075;
    }
    // The value is nMantissa * 2^nExponent; below 2^63 its scaled form fits in 128 bits.
    if (nExponent > 10)
        return CNumberText::WriteFixed(pBuffer, dValue, nDecimals);
    using U128 = unsigned __int128;
    const U128 nScaled = static_cast<U128>(nMantissa) * kPowersOfTen[nDecimals];
    U128 q = 0;
    if (nExponent >= 0) {
        q = nScaled << nExponent;
    } else if (-nExponent <= 100) {
        // Rounded to nearest, ties to even, as the exact decimal of the binary value is.
        const int nShift = -nExponent;
        q = nScaled >> nShift;
        const U128 nRest = nScaled - (q << nShift);
        const U128 nHalf = static_cast<U128>(1) << (nShift - 1);
        if (nRest > nHalf || (nRest == nHalf && (q & 1) != 0))
            ++q;
    }
    // Else the scaled value is below 2^83, far less than half of 2^nShift: it rounds to 0.

    char* p = pBuffer;
    if (bNegative)
        *p++ = '-';
    // Digits of a 64-bit quotient without the slow 128-bit division, the usual case.
    const uint64_t nUnit = kPowersOfTen[nDecimals];
    U128 nWhole = 0;
    uint64_t nFraction = 0;
    if (q >> 64 == 0) {
        const auto q64 = static_cast<uint64_t>(q);
        nWhole = q64 / nUnit;
        nFraction = q64 % nUnit;
    } else {
        nWhole = q / nUnit;
        nFraction = static_cast<uint64_t>(q % nUnit);
    }
    char digits[40];
    int nDigits = 0;
    while (nWhole >> 64 != 0) {
        digits[nDigits++] = static_cast<char>('0' + static_cast<int>(nWhole % 10));
        nWhole /= 10;
    }
    auto nSmall = static_cast<uint64_t>(nWhole);
    do {
        digits[nDigits++] = static_cast<char>('0' + static_cast<int>(nSmall % 10));
        nSmall /= 10;
    } while (nSmall != 0);
    while (nDigits > 0)
        *p++ = digits[--nDigits];
    if (nDecimals > 0) {
        *p++ = '.';
        for (int i = nDecimals - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + nFraction % 10);
            nFraction /= 10;
        }
        p += nDecimals;
    }
    return static_cast<size_t>(p - pBuffer);
}
