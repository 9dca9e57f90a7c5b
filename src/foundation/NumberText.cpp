// Numbers written as text with the digits of the C library's printf, without printf.
#include "foundation/NumberText.h"

#include "foundation/StringUtils.h"
#include "geodesy/TimeUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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
    FILETIME ft;
    UnixTimeToFileTime(dTime, ft);
    SYSTEMTIME st{};
    FileTimeToSystemTime(&ft, &st);
    char* p = pBuffer;
    p += WriteInt(p, st.wYear, 4);
    *p++ = '-';
    p = Put2(p, st.wMonth);
    *p++ = '-';
    p = Put2(p, st.wDay);
    *p++ = 'T';
    p = Put2(p, st.wHour);
    *p++ = ':';
    p = Put2(p, st.wMinute);
    *p++ = ':';
    p = Put2(p, st.wSecond);
    if (st.wMilliseconds != 0) {
        *p++ = '.';
        p += WriteInt(p, st.wMilliseconds, 3);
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
