// Numbers written as text with the digits of the C library's printf, without printf.
#include "foundation/NumberText.h"

#include "foundation/StringUtils.h"
#include "foundation/UtcCalendar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
constexpr int kMaxFixedDecimals = 17;

CString FromAscii(const char* pText, size_t nLength)
{
    CString str;
    LPTSTR p = str.GetBuffer(static_cast<int>(nLength));
    for (size_t i = 0; i < nLength; ++i)
        p[i] = static_cast<TCHAR>(static_cast<unsigned char>(pText[i]));
    str.ReleaseBuffer(static_cast<int>(nLength));
    return str;
}

// Two digits of 0 ... 99.
char* Put2(char* p, unsigned n)
{
    p[0] = static_cast<char>('0' + n / 10);
    p[1] = static_cast<char>('0' + n % 10);
    return p + 2;
}

// "%.Nf" by integer arithmetic, digit for digit the exactly rounded decimal of the binary value;
// 0 for what it leaves to the general conversion: values of 2^63 and more, infinities, NaNs and
// counts of decimals outside 0 ... 9. A save writes several such numbers per point, and
// to_chars took most of the time of writing them.
size_t WriteFixedByIntegers(char* pBuffer, double dValue, int nDecimals)
{
    static constexpr uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
    if (nDecimals < 0 || nDecimals > 9)
        return 0;
    uint64_t nBits = 0;
    std::memcpy(&nBits, &dValue, sizeof nBits);
    const bool bNegative = (nBits >> 63) != 0;
    const int nBiased = static_cast<int>((nBits >> 52) & 0x7FF);
    uint64_t nMantissa = nBits & ((uint64_t{1} << 52) - 1);
    if (nBiased == 0x7FF)
        return 0;
    int nExponent = -1074;
    if (nBiased != 0) {
        nMantissa |= uint64_t{1} << 52;
        nExponent = nBiased - 1075;
    }
    // The value is nMantissa * 2^nExponent; below 2^63 its scaled form fits in 128 bits.
    if (nExponent > 10)
        return 0;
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
} // namespace

size_t CNumberText::WriteFixed(char* pBuffer, double dValue, int nDecimals)
{
    // Both printf and to_chars give the exactly rounded decimal of the binary value (ties
    // to even), so their digits agree; the spellings of infinities and NaNs differ.
    if (nDecimals < 0 || nDecimals > kMaxFixedDecimals || !std::isfinite(dValue)) {
        CString strFormat, strText;
        CStringUtils::Format(strFormat, _T("%%.%df"), nDecimals);
        CStringUtils::Format(strText, strFormat, dValue);
        const int n = std::min(strText.GetLength(), static_cast<int>(kMaxChars));
        for (int i = 0; i < n; ++i)
            pBuffer[i] = static_cast<char>(strText[i]);
        return static_cast<size_t>(n);
    }
    if (const size_t n = WriteFixedByIntegers(pBuffer, dValue, nDecimals))
        return n;
    const auto result = std::to_chars(pBuffer, pBuffer + kMaxChars, dValue, std::chars_format::fixed, nDecimals);
    return static_cast<size_t>(result.ptr - pBuffer);
}

size_t CNumberText::WriteInt(char* pBuffer, int64_t nValue, int nWidth)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, nValue);
    const char* pDigits = digits;
    char* p = pBuffer;
    if (*pDigits == '-') {
        *p++ = '-';
        ++pDigits;
    }
    // printf counts the sign in the width and puts the zeros after it.
    const auto nDigits = static_cast<int>(result.ptr - pDigits);
    for (int nPad = std::min(nWidth, 20) - nDigits - static_cast<int>(p - pBuffer); nPad > 0; --nPad)
        *p++ = '0';
    for (const char* q = pDigits; q < result.ptr; ++q)
        *p++ = *q;
    return static_cast<size_t>(p - pBuffer);
}

size_t CNumberText::WriteColor(char* pBuffer, uint32_t dwColor)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const uint32_t dwLow = dwColor & 0xFFFFFFu;
    for (int i = 0; i < 6; ++i)
        pBuffer[i] = kHex[(dwLow >> (20 - 4 * i)) & 0xF];
    return 6;
}

size_t CNumberText::WriteUtcTime(char* pBuffer, double dTime)
{
    // The nearest whole millisecond: a time read from "05.064Z" is held as 5.06399999... and
    // must be written back as it was read. The calendar of its own reaches back past 1601 to
    // the year 1.
    constexpr int64_t kMillisecondsPerDay = 86400000;
    constexpr auto kFirstMillisecond = static_cast<int64_t>(UtcCalendar::kFirstSecond) * 1000;
    constexpr auto kLastMillisecond = static_cast<int64_t>(UtcCalendar::kEndSecond) * 1000 - 1;
    const double dLimited = std::clamp(dTime, UtcCalendar::kFirstSecond, UtcCalendar::kEndSecond);
    // Whole seconds apart from their fraction, so that far from 1970 the product keeps its
    // digits; a fraction of .9995 or more carries into the next second.
    const double dWhole = std::floor(dLimited);
    int64_t nMilliseconds =
        static_cast<int64_t>(dWhole) * 1000 + static_cast<int64_t>(std::lround((dLimited - dWhole) * 1000.0));
    nMilliseconds = std::clamp(nMilliseconds, kFirstMillisecond, kLastMillisecond);
    int64_t nDays = nMilliseconds / kMillisecondsPerDay;
    int64_t nOfDay = nMilliseconds % kMillisecondsPerDay;
    if (nOfDay < 0) {
        nOfDay += kMillisecondsPerDay;
        --nDays;
    }
    const UtcCalendar::Date date = UtcCalendar::CivilFromDays(nDays);
    const auto nSeconds = static_cast<int>(nOfDay / 1000);
    char* p = pBuffer;
    p += WriteInt(p, date.nYear, 4);
    *p++ = '-';
    p = Put2(p, static_cast<unsigned>(date.nMonth));
    *p++ = '-';
    p = Put2(p, static_cast<unsigned>(date.nDay));
    *p++ = 'T';
    p = Put2(p, static_cast<unsigned>(nSeconds / 3600));
    *p++ = ':';
    p = Put2(p, static_cast<unsigned>(nSeconds / 60 % 60));
    *p++ = ':';
    p = Put2(p, static_cast<unsigned>(nSeconds % 60));
    if (nOfDay % 1000 != 0) {
        *p++ = '.';
        p += WriteInt(p, nOfDay % 1000, 3);
    }
    *p++ = 'Z';
    return static_cast<size_t>(p - pBuffer);
}

CString CNumberText::Fixed(double dValue, int nDecimals)
{
    char buffer[kMaxChars];
    return FromAscii(buffer, WriteFixed(buffer, dValue, nDecimals));
}

CString CNumberText::Int(int64_t nValue, int nWidth)
{
    char buffer[kMaxChars];
    return FromAscii(buffer, WriteInt(buffer, nValue, nWidth));
}

CString CNumberText::Color(uint32_t dwColor)
{
    char buffer[kMaxChars];
    return FromAscii(buffer, WriteColor(buffer, dwColor));
}

CString CNumberText::UtcTime(double dTime)
{
    char buffer[kMaxChars];
    return FromAscii(buffer, WriteUtcTime(buffer, dTime));
}
