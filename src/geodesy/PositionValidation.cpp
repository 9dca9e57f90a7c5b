// Range checks of positions and of latitude/longitude boxes, and the strict number reader.

#include "geodesy/PositionValidation.h"

#include "foundation/StringUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Checks positions and boxes in degrees and reads numbers from text, keeping no state between
// calls. ValidateLatLon builds its message with the bare file name that FileNameOnly cuts from a
// path. ParseDoubleStrict skips blanks, lets ReadLeadingNumber take the number and find its end,
// and accepts the text only if nothing but blanks follows.
LPCSTR FileNameOnly(LPCSTR pszPath)
{
    LPCSTR pszName = pszPath;
    for (LPCSTR p = pszPath; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/')
            pszName = p + 1;
    }
    return pszName;
}

bool IsBlank(TCHAR ch)
{
    return ch == _T(' ') || ch == _T('\t');
}

// The number that starts at nStart, read as the C runtime reads it; nEnd is where it ends
// (nStart when there is none, with 0 as the value).
double ReadLeadingNumber(const CString& strText, int nStart, int& nEnd)
{
    std::string ascii;
    for (int i = nStart; i < strText.GetLength() && strText[i] < 0x80; ++i)
        ascii += static_cast<char>(strText[i]);

    size_t nSign = 0;
    bool bNegative = false;
    // The sign is taken off here because from_chars does not accept a leading plus.
    if (!ascii.empty() && (ascii[0] == '+' || ascii[0] == '-')) {
        bNegative = ascii[0] == '-';
        nSign = 1;
    }
    double dValue = 0.0;
    const char* pBegin = ascii.data() + nSign;
    const auto [pEnd, ec] = std::from_chars(pBegin, ascii.data() + ascii.size(), dValue);
    if (pEnd == pBegin) {
        nEnd = nStart;
        return 0.0;
    }
    if (ec == std::errc::result_out_of_range)
        dValue = std::fabs(dValue) >= 1.0 || dValue == 0.0 ? HUGE_VAL : 0.0;
    // Counted from the start of the copy, so the sign is included.
    nEnd = nStart + static_cast<int>(pEnd - ascii.data());
    return bNegative ? -dValue : dValue;
}

} // namespace

bool ValidateLatLon(double dLat, double dLon, CString& strMessage, LPCSTR pszSourceFile, int nLine)
{
    // Comparisons with NaN are false, so asking for "inside" rejects it; asking for "outside"
    // would let it through.
    if (dLon >= -180.0 && dLon <= 180.0 && dLat >= -90.0 && dLat <= 90.0)
        return true;
    CStringUtils::Format(strMessage, _T("%08.5f,\t%09.5f are not valid lat/lon coordinates.\r\nDetails: line %d, %s"),
                         dLat, dLon, nLine, CString(FileNameOnly(pszSourceFile)));
    return false;
}

bool ClampValue(double* pValue, double dMin, double dMax)
{
    bool bChanged = false;
    if (dMin > *pValue) {
        *pValue = dMin;
        bChanged = true;
    }
    // Tested last, so the maximum wins if the limits are crossed: 5 with limits 10 and 0 ends as
    // 0.
    if (*pValue > dMax) {
        *pValue = dMax;
        bChanged = true;
    }
    return bChanged;
}

bool IsPointInBounds(double dLat, double dLon, double dSouth, double dWest, double dNorth, double dEast)
{
    if (dLat < dSouth || dLat > dNorth)
        return false;
    if (dLon >= dWest && dLon <= dEast)
        return true;
    // Second try for a box across the antimeridian: with west 170 and east 190, longitude -175
    // becomes 185 and is inside.
    const double dShifted = dLon + 360.0;
    return dShifted >= dWest && dShifted <= dEast;
}

bool BoundsIntersect(double dSouth1, double dWest1, double dNorth1, double dEast1, double dSouth2, double dWest2,
                     double dNorth2, double dEast2)
{
    if (std::max(dSouth1, dSouth2) > std::min(dNorth1, dNorth2))
        return false;
    // Longitudes are compared as given, without a shift by 360, so both boxes need the same
    // convention.
    return std::max(dWest1, dWest2) <= std::min(dEast1, dEast2);
}

bool IsBoundsInside(double dSouth1, double dWest1, double dNorth1, double dEast1, double dSouth2, double dWest2,
                    double dNorth2, double dEast2)
{
    return dSouth1 > dSouth2 && dWest1 > dWest2 && dNorth1 < dNorth2 && dEast1 < dEast2;
}

bool ParseDoubleStrict(const CString& strText, double* pValue)
{
    const int nLength = strText.GetLength();
    int i = 0;
    while (i < nLength && IsBlank(strText[i]))
        ++i;
    const int nStart = i;
    *pValue = ReadLeadingNumber(strText, nStart, i);
    // ReadLeadingNumber also returns 0 when it finds no number; the digit tells a written zero
    // from "abc" or an empty text. *pValue is overwritten even when the text is refused.
    if (*pValue == 0.0 && (nStart >= nLength || strText[nStart] != _T('0')))
        return false;
    while (i < nLength && IsBlank(strText[i]))
        ++i;
    return i == nLength;
}
