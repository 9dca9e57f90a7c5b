// Conversions between geocache and trackable ids and their public GC and TB codes.

#include "geodesy/GeocacheCodes.h"

namespace {

constexpr TCHAR kAlphabet[] = _T("0123456789ABCDEFGHJKMNPQRTVWXYZ");
constexpr int64_t kBase = 31;
constexpr int64_t kOffset = 411120;
constexpr int32_t kHexadecimalLimit = 0x10000;
constexpr int64_t kReadingLimit = 50641;
// 31^12 and its offset still fit 64 bits; longer codes cannot be read.
constexpr int kMaxCodeCharacters = 12;

// The letters I, L, O, S and U read as the letter before them in the alphabet.
int Base31Value(TCHAR c)
{
    if (c <= _T('9'))
        return c - _T('0');
    if (c <= _T('H'))
        return c - 55;
    if (c <= _T('K'))
        return c - 56;
    if (c <= _T('N'))
        return c - 57;
    if (c <= _T('R'))
        return c - 58;
    if (c <= _T('T'))
        return c - 59;
    if (c <= _T('Z'))
        return c - 60;
    return 0;
}

int HexadecimalValue(TCHAR c)
{
    if (c <= _T('9'))
        return c - _T('0');
    if (c <= _T('F'))
        return c - 55;
    return 0;
}

int64_t ReadDigits(const CString& strDigits, int64_t nBase, int (*pValue)(TCHAR))
{
    int64_t v = 0;
    for (int i = 0; i < strDigits.GetLength(); ++i)
        v = v * nBase + pValue(strDigits[i]);
    return v;
}

} // namespace

CString GeocacheIdToCode(const CString& strPrefix, int32_t nId)
{
    return strPrefix + (nId < kHexadecimalLimit ? GeocacheIdToHex(nId) : GeocacheIdToBase31(nId));
}

CString GeocacheIdToHex(int32_t nId)
{
    CString strOut;
    if (nId >= 0)
        strOut.Format(_T("%X"), nId);
    return strOut;
}

CString GeocacheIdToBase31(int32_t nId)
{
    CString strOut;
    if (nId < 0)
        return strOut;
    int64_t v = nId + kOffset;
    while (v > 0 || strOut.GetLength() < 4) {
        strOut.Insert(0, kAlphabet[v % kBase]);
        v /= kBase;
    }
    return strOut;
}

int32_t GeocacheCodeToId(const CString& strCode)
{
    if (strCode.IsEmpty())
        return 0;
    const CString strDigits = strCode.Mid(2);
    if (strDigits.GetLength() > kMaxCodeCharacters)
        return 0;
    int64_t v = ReadDigits(strDigits, kBase, Base31Value) - kOffset;
    if (v < kReadingLimit)
        v = ReadDigits(strDigits, 16, HexadecimalValue);
    if (v < INT32_MIN || v > INT32_MAX)
        return 0;
    return static_cast<int32_t>(v);
}
