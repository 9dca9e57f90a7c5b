// Positions and colours in the encodings of outside formats and receivers.
#include "geodesy/ReceiverEncodings.h"

#include "foundation/Errors.h"
#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/PositionValidation.h"
#include "geodesy/Units.h"
#include "win/WinCrt.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace {

// Converts positions, angles and colours between the program's degrees and ARGB values and the
// integers, texts and palettes of receivers and outside formats. ParseNMEALatLon cuts its texts at
// fixed widths and reports bad parts without stopping at them; the two NMEA formatters share one
// writer and differ only in their format strings. Colours go to a palette by the nearest table row
// and come back by index or name. Nothing is kept between calls.
constexpr double kLowranceRadius = 6356752.3142;

struct GarminColor
{
    WORD red;
    WORD green;
    WORD blue;
    char name[26];
};

// The row number is the index that GetNearestGarminColorName stores and GarminColorIndexToARGB
// takes, so the order of the rows must stay.
const GarminColor kGarminColors[16] = {
    {0x00, 0x00, 0x00, "Black"},      {0x80, 0x00, 0x00, "DarkRed"},   {0x00, 0x80, 0x00, "DarkGreen"},
    {0x80, 0x80, 0x00, "DarkYellow"}, {0x00, 0x00, 0x80, "DarkBlue"},  {0x80, 0x00, 0x80, "DarkMagenta"},
    {0x00, 0x80, 0x80, "DarkCyan"},   {0xC0, 0xC0, 0xC0, "LightGray"}, {0x40, 0x40, 0x40, "DarkGray"},
    {0xFF, 0x00, 0x00, "Red"},        {0x00, 0xFF, 0x00, "Green"},     {0xFF, 0xFF, 0x00, "Yellow"},
    {0x00, 0x00, 0xFF, "Blue"},       {0xFF, 0x00, 0xFF, "Magenta"},   {0x00, 0xFF, 0xFF, "Cyan"},
    {0xFF, 0xFF, 0xFF, "White"},
};

struct LowranceColor
{
    WORD red;
    WORD green;
    WORD blue;
    WORD code;
};

// The code of each row has to equal its position: the search returns the code, while
// LowranceColorIndexToARGB indexes the rows with it. Rows 3 and 5 hold the same colour, as do 9
// and 11, and the search returns the earlier one.
const LowranceColor kLowranceColors[16] = {
    {0x00, 0x00, 0x00, 0},  {0x00, 0x00, 0xFF, 1},  {0x00, 0xFF, 0x00, 2},  {0xFF, 0x00, 0xFF, 3},
    {0xFF, 0x00, 0x00, 4},  {0xFF, 0x00, 0xFF, 5},  {0xFF, 0xFF, 0x00, 6},  {0xBF, 0xBF, 0xBF, 7},
    {0x3F, 0x3F, 0x3F, 8},  {0xE0, 0xFF, 0xFF, 9},  {0x90, 0xEE, 0x90, 10}, {0xE0, 0xFF, 0xFF, 11},
    {0xFF, 0x68, 0x20, 12}, {0xFF, 0xE4, 0xE1, 13}, {0xFF, 0xFF, 0xE0, 14}, {0xFF, 0xFF, 0xFF, 15},
};

DWORD OpaqueARGB(WORD red, WORD green, WORD blue)
{
    return 0xFF000000u | static_cast<DWORD>(red) << 16 | static_cast<DWORD>(green) << 8 | blue;
}

// The row of a colour table nearest to an RGB colour by squared distance; a later row wins
// only when strictly nearer.
template <class ROW, size_t N>
size_t NearestColorRow(const ROW (&rows)[N], DWORD dwRGB)
{
    const int r = (dwRGB >> 16) & 0xFF;
    const int g = (dwRGB >> 8) & 0xFF;
    const int b = dwRGB & 0xFF;
    // Above the largest possible distance, 3 x 255 x 255 = 195075, so the first row is always
    // taken.
    int nBest = 999999999;
    size_t nBestRow = 0;
    for (size_t i = 0; i < N; ++i) {
        const int dr = r - rows[i].red;
        const int dg = g - rows[i].green;
        const int db = b - rows[i].blue;
        const int d = dr * dr + dg * dg + db * db;
        if (d < nBest) {
            nBest = d;
            nBestRow = i;
        }
    }
    return nBestRow;
}

// Half a unit of the last place of 0 ... 5 decimals of a part of a degree (60 parts for
// minutes, 3600 for seconds), in degrees; 0 for any other count.
double HalfUnitOfLastPlace(unsigned nDecimals, double dPartsPerDegree)
{
    static const double kHalfUnits[6] = {0.5, 0.05, 0.005, 0.0005, 0.00005, 0.000005};
    return nDecimals < 6 ? kHalfUnits[nDecimals] / dPartsPerDegree : 0.0;
}

// The C runtime's reading of the number in a piece of a receiver's text ("." as the point
// whatever the locale); 0 when there is none.
double NumberInText(const std::string& strText, size_t nFirst, size_t nCount)
{
    // Compares the count with what is left instead of adding first, because nFirst + npos would
    // wrap around. The inner minimum keeps the subtraction from wrapping when the text is shorter
    // than nFirst; the loop then does not run and the result is 0.
    const size_t nEnd = nCount < strText.size() - std::min(nFirst, strText.size()) ? nFirst + nCount : strText.size();
    std::u16string strWide;
    // The cast through unsigned char keeps bytes above 127 from being sign-extended.
    for (size_t i = nFirst; i < nEnd; ++i)
        strWide += static_cast<char16_t>(static_cast<unsigned char>(strText[i]));
    return _wtof(strWide.c_str());
}

// The whole number a report shows for a value: a receiver may send any number (1e300 minutes,
// "nan"), which is shown as the nearest int, never converted beyond the type.
int ReportedNumber(double dValue)
{
    if (std::isnan(dValue))
        return 0;
    if (dValue >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (dValue <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(dValue);
}

// A failed check of a receiver's text is reported, and the parse goes on.
void CheckReceiverValue(double dValue, double dMin, double dMax, int nLine)
{
    // NaN fails both comparisons and is therefore reported too.
    if (dValue >= dMin && dValue <= dMax)
        return;
    try {
        ReportAssertion(ReportedNumber(dValue), ReportedNumber(dMax), __FILE__, nLine);
    } catch (CException* e) {
        e->Delete();
    }
}

// How a coordinate is written: the degrees of a latitude and of a longitude, and the minutes.
struct NMEATextForm
{
    LPCTSTR latDegrees;
    LPCTSTR lonDegrees;
    LPCTSTR minutes;
};

const NMEATextForm kNMEALongForm = {_T("%02d"), _T("%03d"), _T("%08.5f")};
const NMEATextForm kNMEAShortForm = {_T("%d"), _T("%d"), _T("%06.3f")};

// Minutes that round up to 60 in the text are carried into the degrees, so that a receiver
// never gets "60.00000". Written with our own formatter: "." whatever the C locale says.
void WriteNMEACoordinate(double dAbsolute, LPCTSTR pszDegreesFormat, LPCTSTR pszMinutesFormat, char* pszOut)
{
    int nDegrees = static_cast<int>(dAbsolute);
    CString strMinutes;
    CStringUtils::Format(strMinutes, pszMinutesFormat, (dAbsolute - nDegrees) * 60.0);
    // The text is tested, not the number, because the rounding happens in the formatting.
    // 48.99999995 has 59.999997 minutes, which print as "60.00000"; the result becomes
    // "4900.00000".
    if (_wtof(strMinutes) >= 60.0) {
        ++nDegrees;
        CStringUtils::Format(strMinutes, pszMinutesFormat, 0.0);
    }
    CString strText;
    CStringUtils::Format(strText, pszDegreesFormat, nDegrees);
    strText += strMinutes;
    // At most NMEA_COORDINATE_TEXT_SIZE characters are written, the terminator included, so the
    // caller's buffer needs that size.
    const int nLength = std::min(strText.GetLength(), static_cast<int>(NMEA_COORDINATE_TEXT_SIZE) - 1);
    for (int i = 0; i < nLength; ++i)
        pszOut[i] = static_cast<char>(strText[i]);
    pszOut[nLength] = '\0';
}

// The sign goes into the hemisphere letter alone, zero counting as N and E. Each hemisphere buffer
// needs room for two characters.
void FormatNMEAPosition(double dLatitude, double dLongitude, const NMEATextForm& form, char* pszLatitude,
                        char* pszLatHemisphere, char* pszLongitude, char* pszLonHemisphere)
{
    pszLatHemisphere[0] = dLatitude >= 0 ? 'N' : 'S';
    pszLatHemisphere[1] = '\0';
    pszLonHemisphere[0] = dLongitude >= 0 ? 'E' : 'W';
    pszLonHemisphere[1] = '\0';
    WriteNMEACoordinate(std::fabs(dLatitude), form.latDegrees, form.minutes, pszLatitude);
    WriteNMEACoordinate(std::fabs(dLongitude), form.lonDegrees, form.minutes, pszLongitude);
}

} // namespace

// Inverse Mercator projection on a sphere of kLowranceRadius: longitude is proportional to the
// easting, latitude is 2 atan(exp(y / R)) - 90 degrees. Northing 0 gives 2 x 45 - 90 = 0.
void LowranceMercatorToLatLon(int nNorthing, int nEasting, double& dLatitude, double& dLongitude)
{
    dLatitude = (2.0 * std::atan(std::exp(nNorthing / kLowranceRadius)) - kPi / 2.0) * 57.29577951308232;
    dLongitude = nEasting / kLowranceRadius * 57.29577951308232;
    // Eastings beyond about 19,970,326 either way lie past 180 degrees; the longitude then becomes
    // 0 and the latitude is kept.
    if (dLongitude < -180.0 || dLongitude > 180.0)
        dLongitude = 0.0;
    if (dLatitude < -90.0 || dLatitude > 90.0)
        dLatitude = 0.0;
}

// The casts cut toward zero rather than round, so a position may come back slightly changed.
// Longitude 1 gives 110946.26, stored as 110946.
void LatLonToLowranceMercator(double dLatitude, double dLongitude, int& nNorthing, int& nEasting)
{
    const double dLatRadians = dLatitude * 0.017453292519943295;
    nNorthing = static_cast<int>(std::log(std::tan((dLatRadians + kPi / 2.0) / 2.0)) * kLowranceRadius);
    nEasting = static_cast<int>(kLowranceRadius * dLongitude * 0.017453292519943295);
}

// Rounds by adding half a unit of the last place before splitting, so that a carry reaches minutes
// and degrees. 10.99999 with one decimal is 59.964 seconds past 10° 59'; with 0.05 added it
// becomes 11° 0' 0.014". dSeconds still contains the half unit and is meant to be cut to
// nDecimals, not rounded again.
void DegreesToDMS(double dAngle, int& nDegrees, int& nMinutes, double& dSeconds, unsigned nDecimals)
{
    const double a = std::fabs(dAngle) + HalfUnitOfLastPlace(nDecimals, 3600.0);
    nDegrees = static_cast<int>(a);
    const double b = (a - nDegrees) * 60.0;
    nMinutes = static_cast<int>(b);
    dSeconds = (b - nMinutes) * 60.0;
    // Only the degrees carry the sign. Between -1 and 0 they are 0, so the sign has to be taken
    // from dAngle.
    if (dAngle < 0)
        nDegrees = -nDegrees;
}

// Works as DegreesToDMS does, with the half unit taken in minutes: -12.34 with three decimals
// gives -12 and 20.4005, to be cut to 20.400.
void DegreesToDM(double dAngle, int& nDegrees, double& dMinutes, unsigned nDecimals)
{
    const double a = std::fabs(dAngle) + HalfUnitOfLastPlace(nDecimals, 60.0);
    nDegrees = static_cast<int>(a);
    dMinutes = (a - nDegrees) * 60.0;
    if (dAngle < 0)
        nDegrees = -nDegrees;
}

// Style -2 writes whole degrees, 0 whole minutes, 1 and 2 minutes with that many decimals. The
// sign is dropped, and any other style leaves strOut as it was.
void FormatDegreesMinutes(double dAngle, int nStyle, CString& strOut)
{
    const double dAbsolute = std::fabs(dAngle);
    switch (nStyle) {
    case -2:
        CStringUtils::Format(strOut, _T("%d\u00B0"), static_cast<int>(dAbsolute + 0.5));
        break;
    case 0: {
        // Half a minute in degrees, 0.5 / 60, so that the cut below rounds and carries: 9.995
        // becomes 10.0033 and prints as 10° 00'.
        const double a = dAbsolute + 0.008333333333333333;
        const int d = static_cast<int>(a);
        CStringUtils::Format(strOut, _T("%d\u00B0 %02d'"), d, static_cast<int>(60.0 * (a - d)));
        break;
    }
    case 1:
    case 2: {
        // Half of the last decimal shown, 0.05 / 60 or 0.005 / 60 degrees. In style 1, 12.5082 has
        // 30.492 minutes, raised to 30.542 and printed as 30 and 5.
        const double a = dAbsolute + (nStyle == 1 ? 0.0008333333333333334 : 8.333333333333333e-5);
        const int d = static_cast<int>(a);
        const double m = (a - d) * 60.0;
        const double dFactor = nStyle == 1 ? 10.0 : 100.0;
        // Minutes and decimals are printed as two whole numbers so that the user's decimal symbol
        // can stand between them.
        CStringUtils::Format(strOut, nStyle == 1 ? _T("%d\u00B0 %02d%s%01d'") : _T("%d\u00B0 %02d%s%02d'"), d,
                             static_cast<int>(m), GetDecimalSymbol(),
                             static_cast<int>(dFactor * (m - static_cast<int>(m))));
        break;
    }
    default:
        break;
    }
}

// Degrees are the first two characters of a latitude and the first three of a longitude; the rest
// is minutes. "4807.038" with "N" gives 48 + 7.038 / 60 = 48.1173, and "01131.000" with "E" gives
// 11.5167.
void ParseNMEALatLon(LPCSTR pszLatitude, LPCSTR pszLatHemisphere, LPCSTR pszLongitude, LPCSTR pszLonHemisphere,
                     double& dLatitude, double& dLongitude)
{
    // A std::string must not be built from a null pointer; null is read as empty text, which
    // counts as 0.
    const std::string strLatitude = pszLatitude != nullptr ? pszLatitude : "";
    const std::string strLongitude = pszLongitude != nullptr ? pszLongitude : "";
    const std::string strLatHemisphere = pszLatHemisphere != nullptr ? pszLatHemisphere : "";
    const std::string strLonHemisphere = pszLonHemisphere != nullptr ? pszLonHemisphere : "";

    const double dLatDegrees = NumberInText(strLatitude, 0, 2);
    const double dLonDegrees = NumberInText(strLongitude, 0, 3);
    CheckReceiverValue(dLatDegrees, -90.0, 90.0, __LINE__);
    CheckReceiverValue(dLonDegrees, -180.0, 180.0, __LINE__);
    const double dLatMinutes = NumberInText(strLatitude, 2, std::string::npos);
    const double dLonMinutes = NumberInText(strLongitude, 3, std::string::npos);
    CheckReceiverValue(dLatMinutes, 0.0, 60.0, __LINE__);
    CheckReceiverValue(dLonMinutes, 0.0, 60.0, __LINE__);

    double dLat = dLatDegrees + dLatMinutes / 60.0;
    double dLon = dLonDegrees + dLonMinutes / 60.0;
    // Only a capital S or W negates; with any other letter, or none, the value stays positive.
    if (!strLatHemisphere.empty() && strLatHemisphere[0] == 'S')
        dLat = -dLat;
    if (!strLonHemisphere.empty() && strLonHemisphere[0] == 'W')
        dLon = -dLon;

    CString strMessage;
    // Checks the combined value, since degrees and minutes can each pass alone: 90 degrees and 30
    // minutes do not make a latitude. The outputs are set after the report, so if that returns,
    // the caller receives the values as read.
    if (!ValidateLatLon(dLat, dLon, strMessage, __FILE__, __LINE__)) {
        CString strReport;
        CStringUtils::Format(strReport, _T("%s\r\n%s, %s, %s, %s"), strMessage, AfxAnsiToString(strLatitude.c_str()),
                             AfxAnsiToString(strLatHemisphere.c_str()), AfxAnsiToString(strLongitude.c_str()),
                             AfxAnsiToString(strLonHemisphere.c_str()));
        ReportFatalError(0, __FILE__, __LINE__, strReport);
    }
    dLatitude = dLat;
    dLongitude = dLon;
}

void FormatNMEALatLon(double dLatitude, double dLongitude, char* pszLatitude, char* pszLatHemisphere,
                      char* pszLongitude, char* pszLonHemisphere)
{
    FormatNMEAPosition(dLatitude, dLongitude, kNMEALongForm, pszLatitude, pszLatHemisphere, pszLongitude,
                       pszLonHemisphere);
}

void FormatNMEALatLonShort(double dLatitude, double dLongitude, char* pszLatitude, char* pszLatHemisphere,
                           char* pszLongitude, char* pszLonHemisphere)
{
    FormatNMEAPosition(dLatitude, dLongitude, kNMEAShortForm, pszLatitude, pszLatHemisphere, pszLongitude,
                       pszLonHemisphere);
}

CString GetNearestGarminColorName(DWORD dwRGB, BYTE* pIndex)
{
    const size_t nRow = NearestColorRow(kGarminColors, dwRGB);
    if (pIndex != nullptr)
        *pIndex = static_cast<BYTE>(nRow);
    return CString(kGarminColors[nRow].name);
}

DWORD GarminColorNameToARGB(const CString& strName)
{
    // The name must match a table entry exactly, upper and lower case included.
    for (const GarminColor& color : kGarminColors) {
        if (strName == CString(color.name))
            return OpaqueARGB(color.red, color.green, color.blue);
    }
    return UNKNOWN_COLOR_ARGB;
}

DWORD GarminColorIndexToARGB(int nIndex)
{
    if (nIndex < 0 || nIndex > 15)
        return UNKNOWN_COLOR_ARGB;
    const GarminColor& color = kGarminColors[nIndex];
    return OpaqueARGB(color.red, color.green, color.blue);
}

BYTE GetNearestLowranceColorIndex(DWORD dwRGB)
{
    return static_cast<BYTE>(kLowranceColors[NearestColorRow(kLowranceColors, dwRGB)].code & 0xFF);
}

DWORD LowranceColorIndexToARGB(signed char nCode)
{
    // The code is signed, so a byte above 127 arrives negative and has to be caught before it is
    // used as an index.
    if (nCode < 0 || nCode > 15)
        return UNKNOWN_COLOR_ARGB;
    const LowranceColor& color = kLowranceColors[nCode];
    return OpaqueARGB(color.red, color.green, color.blue);
}

// Swaps the red and blue bytes and clears the top one: 0x00FF8040 becomes 0x004080FF.
DWORD COLORREFToRGB(DWORD dwColorRef)
{
    return (dwColorRef & 0xFF) << 16 | (dwColorRef & 0xFF00) | ((dwColorRef >> 16) & 0xFF);
}

// The swap is its own inverse, so the same function serves both directions; the alpha is lost.
DWORD ARGBToCOLORREF(DWORD dwARGB)
{
    return COLORREFToRGB(dwARGB);
}

DWORD SetColorAlpha(DWORD dwARGB, BYTE nAlpha)
{
    return static_cast<DWORD>(nAlpha) << 24 | (dwARGB & 0xFFFFFF);
}

// COLORREFToRGB leaves the top byte 0, so the alpha can simply be combined with it.
DWORD COLORREFToARGB(DWORD dwColorRef, BYTE nAlpha)
{
    return static_cast<DWORD>(nAlpha) << 24 | COLORREFToRGB(dwColorRef);
}

// The weights add up to 1, which keeps the result within 0 ... 255. It is cut, not rounded: pure
// green gives 182.4 and so 182. Alpha plays no part.
int GetColorLuminance(DWORD dwARGB)
{
    const int r = (dwARGB >> 16) & 0xFF;
    const int g = (dwARGB >> 8) & 0xFF;
    const int b = dwARGB & 0xFF;
    return static_cast<int>(0.2125 * r + 0.7154 * g + 0.0721 * b);
}
