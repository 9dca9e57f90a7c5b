#include "projections/ProjectionMGRS.h"

#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/Units.h"
#include "projections/ProjectionUTM.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kLetterA = 0;
constexpr int kLetterH = 7;
constexpr int kLetterI = 8;
constexpr int kLetterJ = 9;
constexpr int kLetterN = 13;
constexpr int kLetterO = 14;
constexpr int kLetterP = 15;
constexpr int kLetterR = 17;
constexpr int kLetterS = 18;
constexpr int kLetterV = 21;
constexpr int kLetterX = 23;
constexpr int kLetterZ = 25;

constexpr double kSouthLimit = -1.4049900478554351; // -80.5 degrees
constexpr double kNorthLimit = 1.4748032179352084;  // 84.5 degrees
constexpr double kTwoMillion = 2000000.0;
constexpr double kSquareSize = 100000.0;
constexpr int kMaxTypedLength = 255;

struct LatitudeBand
{
    int nLetter;
    double dMinimumNorthing;
    double dNorth; // degrees
    double dSouth;
    double dNorthingOffset;
};

const LatitudeBand kBands[] = {
    {2, 1100000.0, -72.0, -80.5, 0.0},
    {3, 2000000.0, -64.0, -72.0, 2000000.0},
    {4, 2800000.0, -56.0, -64.0, 2000000.0},
    {5, 3700000.0, -48.0, -56.0, 2000000.0},
    {6, 4600000.0, -40.0, -48.0, 4000000.0},
    {7, 5500000.0, -32.0, -40.0, 4000000.0},
    {9, 6400000.0, -24.0, -32.0, 6000000.0},
    {10, 7300000.0, -16.0, -24.0, 6000000.0},
    {11, 8200000.0, -8.0, -16.0, 8000000.0},
    {12, 9100000.0, 0.0, -8.0, 8000000.0},
    {13, 0.0, 8.0, 0.0, 0.0},
    {15, 800000.0, 16.0, 8.0, 0.0},
    {16, 1700000.0, 24.0, 16.0, 0.0},
    {17, 2600000.0, 32.0, 24.0, 2000000.0},
    {18, 3500000.0, 40.0, 32.0, 2000000.0},
    {19, 4400000.0, 48.0, 40.0, 4000000.0},
    {20, 5300000.0, 56.0, 48.0, 4000000.0},
    {21, 6200000.0, 64.0, 56.0, 6000000.0},
    {22, 7000000.0, 72.0, 64.0, 6000000.0},
    {23, 7900000.0, 84.5, 72.0, 6000000.0},
};

const LatitudeBand* FindBand(int nLetter)
{
    int nRow = -1;
    if (nLetter >= 2 && nLetter <= kLetterH)
        nRow = nLetter - 2;
    else if (nLetter >= kLetterJ && nLetter <= kLetterN)
        nRow = nLetter - 3;
    else if (nLetter >= kLetterP && nLetter <= kLetterX)
        nRow = nLetter - 4;
    return nRow >= 0 ? &kBands[nRow] : nullptr;
}

// Plain ASCII tests: a byte of another character is neither a digit nor a letter.
bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

bool IsLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

int CountDigits(const char* psz)
{
    int n = 0;
    while (IsDigit(psz[n]))
        ++n;
    return n;
}

double PowerOfTen(int nExponent)
{
    return std::pow(10.0, nExponent);
}

// The flags of the zone coordinates in the terms of the grid references.
int MapZoneFlags(int nCode)
{
    int nFlags = 0;
    if (nCode & (CProjectionUTM::UTM_SOUTH_LATITUDE_ERROR | CProjectionUTM::UTM_NORTH_LATITUDE_ERROR))
        nFlags |= MGRS_LATITUDE_ERROR;
    if (nCode & CProjectionUTM::UTM_LONGITUDE_ERROR)
        nFlags |= MGRS_LONGITUDE_ERROR;
    if (nCode & CProjectionUTM::UTM_ZONE_ERROR)
        nFlags |= MGRS_ZONE_ERROR;
    if (nCode & CProjectionUTM::UTM_EASTING_ERROR)
        nFlags |= MGRS_EASTING_ERROR;
    if (nCode & CProjectionUTM::UTM_NORTHING_ERROR)
        nFlags |= MGRS_NORTHING_ERROR;
    return nFlags;
}

int MapConfigureFlags(int nCode)
{
    int nFlags = 0;
    if (nCode & CProjectionUTM::UTM_SEMI_MAJOR_AXIS_ERROR)
        nFlags |= MGRS_SEMI_MAJOR_AXIS_ERROR;
    if (nCode & CProjectionUTM::UTM_INVERSE_FLATTENING_ERROR)
        nFlags |= MGRS_INVERSE_FLATTENING_ERROR;
    if (nCode & CProjectionUTM::UTM_ZONE_ERROR)
        nFlags |= MGRS_ZONE_ERROR;
    return nFlags;
}

// The inverse's latitude flags say nothing about the reference itself.
int MapInverseFlags(int nCode)
{
    int nFlags = 0;
    if (nCode & CProjectionUTM::UTM_EASTING_ERROR)
        nFlags |= MGRS_EASTING_ERROR;
    if (nCode & CProjectionUTM::UTM_NORTHING_ERROR)
        nFlags |= MGRS_NORTHING_ERROR;
    return nFlags;
}

} // namespace

int FindLatitudeBand(double dLat, int* pLetter)
{
    const double dDegrees = dLat * 57.29577951308232;
    if (dDegrees >= 72.0 && dDegrees < 84.5) {
        *pLetter = kLetterX;
        return 0;
    }
    if (dDegrees > -80.5 && dDegrees < 72.0) {
        // Between -80.5 and -80 the quotient is a small negative number, which truncates to C.
        const int nRow = static_cast<int>((dLat + 1.3962634015954636) / 0.13962634015954636 + 1e-12);
        *pLetter = kBands[nRow].nLetter;
        return 0;
    }
    return MGRS_LATITUDE_ERROR;
}

int GetBandNorthingBase(int nLetter, double* pMinimumNorthing, double* pNorthingOffset)
{
    const LatitudeBand* pBand = FindBand(nLetter);
    if (!pBand)
        return MGRS_STRING_ERROR;
    *pMinimumNorthing = pBand->dMinimumNorthing;
    *pNorthingOffset = pBand->dNorthingOffset;
    return 0;
}

int GetBandLatitudeRange(int nLetter, double* pNorth, double* pSouth)
{
    const LatitudeBand* pBand = FindBand(nLetter);
    if (!pBand)
        return MGRS_STRING_ERROR;
    *pNorth = pBand->dNorth * 0.017453292519943295;
    *pSouth = pBand->dSouth * 0.017453292519943295;
    return 0;
}

int HasZoneNumber(const char* pszText, bool* pZonePresent)
{
    while (*pszText == ' ')
        ++pszText;
    const int nDigits = CountDigits(pszText);
    if (nDigits > 2)
        return MGRS_STRING_ERROR;
    *pZonePresent = nDigits >= 1;
    return 0;
}

int RoundHalfEven(double dValue)
{
    const double dWhole = std::trunc(dValue);
    const double dFraction = dValue - dWhole;
    const int nWhole = static_cast<int>(dWhole);
    if (dFraction > 0.5 || (dFraction == 0.5 && nWhole % 2 == 1))
        return nWhole + 1;
    return nWhole;
}

void GetSquareLettering(int nZone, const CString& strDatumWKT, int* pFirstColumn, int* pLastColumn, double* pRowOffset)
{
    int nSet = std::abs(nZone) % 6;
    if (nSet == 0)
        nSet = 6;
    switch (nSet) {
    case 1:
    case 4:
        *pFirstColumn = kLetterA;
        *pLastColumn = kLetterH;
        break;
    case 2:
    case 5:
        *pFirstColumn = kLetterJ;
        *pLastColumn = kLetterR;
        break;
    default:
        *pFirstColumn = kLetterS;
        *pLastColumn = kLetterZ;
        break;
    }
    static const LPCTSTR kOtherLetteringSpheroids[] = {
        _T("SPHEROID[\"Clarke_1866"),
        _T("SPHEROID[\"Clarke_1880"),
        _T("SPHEROID[\"Bessel_1841"),
        _T("SPHEROID[\"Bessel_1841_Namibia"),
    };
    bool bOtherLettering = false;
    for (LPCTSTR pszSpheroid : kOtherLetteringSpheroids)
        bOtherLettering = bOtherLettering || strDatumWKT.Find(pszSpheroid) >= 0;
    const bool bEvenSet = nSet % 2 == 0;
    if (bOtherLettering)
        *pRowOffset = bEvenSet ? 1500000.0 : 1000000.0;
    else
        *pRowOffset = bEvenSet ? 500000.0 : 0.0;
}

int WriteGridReference(char* pszOut, int nZone, const int letters[3], double dEasting, double dNorthing, int nPrecision,
                       bool bSpaces)
{
    std::string strText;
    char szPart[kGridReferenceSize];
    std::snprintf(szPart, sizeof szPart, "%2.2ld%c", static_cast<long>(std::abs(nZone)), 'A' + letters[0]);
    strText += szPart;
    if (bSpaces)
        strText += ' ';
    strText += static_cast<char>('A' + letters[1]);
    strText += static_cast<char>('A' + letters[2]);
    if (bSpaces)
        strText += ' ';
    const double dDivisor = PowerOfTen(5 - nPrecision);
    const double values[] = {dEasting, dNorthing};
    for (int i = 0; i < 2; ++i) {
        double dValue = std::fmod(values[i], kSquareSize);
        if (dValue >= 99999.5)
            dValue = 99999.0;
        std::snprintf(szPart, sizeof szPart, "%*.*ld", nPrecision, nPrecision, static_cast<long>(dValue / dDivisor));
        strText += szPart;
        if (bSpaces && i == 0)
            strText += ' ';
    }
    std::snprintf(pszOut, kGridReferenceSize, "%s", strText.c_str());
    return 0;
}

int SplitGridReference(const char* pszText, int* pZone, int letters[3], double* pEasting, double* pNorthing,
                       int* pPrecision)
{
    int nFlags = 0;
    const char* p = pszText;
    while (*p == ' ')
        ++p;
    const int nZoneDigits = CountDigits(p);
    if (nZoneDigits > 2) {
        nFlags |= MGRS_STRING_ERROR;
    } else if (nZoneDigits == 0) {
        *pZone = 0;
    } else {
        *pZone = std::atoi(std::string(p, static_cast<size_t>(nZoneDigits)).c_str());
        if (*pZone < 1 || *pZone > 60)
            nFlags |= MGRS_STRING_ERROR;
    }
    p += nZoneDigits;

    int nLetters = 0;
    while (IsLetter(p[nLetters]))
        ++nLetters;
    if (nLetters == 3) {
        for (int i = 0; i < 3; ++i) {
            letters[i] = (p[i] & ~0x20) - 'A';
            if (letters[i] == kLetterI || letters[i] == kLetterO)
                nFlags |= MGRS_STRING_ERROR;
        }
    } else {
        nFlags |= MGRS_STRING_ERROR;
    }
    p += nLetters;

    const int nDigits = CountDigits(p);
    if (nDigits > 10 || nDigits % 2 != 0)
        return nFlags | MGRS_STRING_ERROR;
    const int nPrecision = nDigits / 2;
    *pPrecision = nPrecision;
    if (nPrecision > 0) {
        const double dScale = PowerOfTen(5 - nPrecision);
        *pEasting = std::atof(std::string(p, static_cast<size_t>(nPrecision)).c_str()) * dScale;
        *pNorthing = std::atof(std::string(p + nPrecision, static_cast<size_t>(nPrecision)).c_str()) * dScale;
    } else {
        *pEasting = 0;
        *pNorthing = 0;
    }
    return nFlags;
}

// ---- The grid-reference members of the UTM projection -----------------------------------

int CProjectionUTM::UTMToGridReference(int nZone, double dLon, double dLat, double dEasting, double dNorthing,
                                       int nPrecision, bool bSpaces, char* pszOut)
{
    double dWholeEasting = RoundHalfEven(dEasting);
    double dWholeNorthing = RoundHalfEven(dNorthing);
    const double dDivisor = PowerOfTen(5 - nPrecision);
    const double dRoundedEasting = RoundHalfEven(dWholeEasting / dDivisor) * dDivisor;

    // South-west Norway belongs to zone 32, although its references may be asked in 31.
    if (nZone == 31 && dLat >= 0.9773843811168246 && dLat < 1.117010721276371 &&
        (dLon >= 0.05235987755982989 || dRoundedEasting >= 500000.0)) {
        ConfigureZone(m_a, m_f, 32);
        const int nCode = LatLonToZoneCore(dLat, dLon, &nZone, &dWholeEasting, &dWholeNorthing);
        if (nCode != 0)
            return MapZoneFlags(nCode);
    }
    if (dLat <= 0.0 && dWholeNorthing == 10000000.0) {
        dLat = 0.0;
        dWholeNorthing = 0.0;
    }

    int nFirstColumn = 0, nLastColumn = 0;
    double dRowOffset = 0;
    GetSquareLettering(nZone, m_pDatum->GetWKT(), &nFirstColumn, &nLastColumn, &dRowOffset);
    int letters[3] = {};
    if (FindLatitudeBand(dLat, &letters[0]) != 0)
        return MGRS_LATITUDE_ERROR;

    double dGridNorthing = dWholeNorthing;
    while (dGridNorthing >= kTwoMillion)
        dGridNorthing -= kTwoMillion;
    dGridNorthing += dRowOffset;
    if (dGridNorthing >= kTwoMillion)
        dGridNorthing -= kTwoMillion;
    int nRow = static_cast<int>(dGridNorthing / kSquareSize);
    if (nRow > kLetterH)
        ++nRow;
    if (nRow > kLetterN)
        ++nRow;
    letters[2] = nRow;

    double dSquareEasting = dWholeEasting;
    if (letters[0] == kLetterV && nZone == 31 && dWholeEasting == 500000.0)
        dSquareEasting = 499999.0;
    int nColumn = nFirstColumn + static_cast<int>(dSquareEasting / kSquareSize) - 1;
    if (nFirstColumn == kLetterJ && nColumn > kLetterN)
        ++nColumn;
    letters[1] = nColumn;
    return WriteGridReference(pszOut, nZone, letters, dSquareEasting, dWholeNorthing, nPrecision, bSpaces);
}

int CProjectionUTM::ZoneToGridReference(int nZone, double dEasting, double dNorthing, int nPrecision, bool bSpaces,
                                        char* pszOut)
{
    int nFlags = 0;
    if (nZone < -60 || nZone > 60 || nZone == 0)
        nFlags |= MGRS_ZONE_ERROR;
    if (dEasting < 100000.0 || dEasting > 900000.0)
        nFlags |= MGRS_EASTING_ERROR;
    if (dNorthing < 0.0 || dNorthing > 10000000.0)
        nFlags |= MGRS_NORTHING_ERROR;
    if (nPrecision < 0 || nPrecision > 5)
        nFlags |= MGRS_PRECISION_ERROR;
    if (nFlags != 0)
        return nFlags;
    ConfigureZone(m_a, m_f, nZone);
    double dLat = 0, dLon = 0;
    ZoneToLatLonCore(nZone, dEasting, dNorthing, &dLat, &dLon);
    return UTMToGridReference(nZone, dLon, dLat, dEasting, dNorthing, nPrecision, bSpaces, pszOut);
}

int CProjectionUTM::GridReferenceToUTM(const char* pszText, int* pZone, double* pEasting, double* pNorthing)
{
    int nZone = 0, nPrecision = 0;
    int letters[3] = {};
    double dEasting = 0, dNorthing = 0;
    int nFlags = SplitGridReference(pszText, &nZone, letters, &dEasting, &dNorthing, &nPrecision);
    if (nZone == 0)
        return nFlags | MGRS_STRING_ERROR;
    if (nFlags != 0)
        return nFlags;
    const int nBand = letters[0], nColumn = letters[1], nRow = letters[2];
    if (nBand == kLetterX && (nZone == 32 || nZone == 34 || nZone == 36))
        return MGRS_STRING_ERROR;
    if (nBand < kLetterN)
        nZone = -nZone;

    int nFirstColumn = 0, nLastColumn = 0;
    double dRowOffset = 0;
    GetSquareLettering(nZone, m_pDatum->GetWKT(), &nFirstColumn, &nLastColumn, &dRowOffset);
    if (nColumn < nFirstColumn || nColumn > nLastColumn || nRow > kLetterV)
        return MGRS_STRING_ERROR;

    double dRowNorthing = nRow * kSquareSize;
    double dColumnEasting = (nColumn - nFirstColumn + 1) * kSquareSize;
    if (nFirstColumn == kLetterJ && nColumn > kLetterO)
        dColumnEasting -= kSquareSize;
    if (nRow > kLetterO)
        dRowNorthing -= kSquareSize;
    if (nRow > kLetterI)
        dRowNorthing -= kSquareSize;
    if (dRowNorthing >= kTwoMillion)
        dRowNorthing -= kTwoMillion;

    double dMinimumNorthing = 0, dNorthingOffset = 0;
    nFlags = GetBandNorthingBase(nBand, &dMinimumNorthing, &dNorthingOffset);
    if (nFlags != 0)
        return nFlags;
    double dGridNorthing = dRowNorthing - dRowOffset;
    if (dGridNorthing < 0)
        dGridNorthing += kTwoMillion;
    dGridNorthing += dNorthingOffset;
    if (dGridNorthing < dMinimumNorthing)
        dGridNorthing += kTwoMillion;

    *pZone = nZone;
    *pEasting = dEasting + dColumnEasting;
    *pNorthing = dNorthing + dGridNorthing;

    int nCode = ConfigureZone(m_a, m_f, nZone);
    if (nCode != 0)
        return MapConfigureFlags(nCode);
    double dLat = 0, dLon = 0;
    nCode = ZoneToLatLonCore(nZone, *pEasting, *pNorthing, &dLat, &dLon);
    if (nCode != 0)
        return MapInverseFlags(nCode);

    const double dTolerance = 0.017453292519943295 / PowerOfTen(nPrecision);
    double dNorth = 0, dSouth = 0;
    GetBandLatitudeRange(nBand, &dNorth, &dSouth);
    if (dLat < dSouth - dTolerance || dLat > dNorth + dTolerance)
        nFlags |= MGRS_LATITUDE_WARNING;
    return nFlags;
}

int CProjectionUTM::MGRSToLatLon(CString strText, double* pLat, double* pLon, CString* pError)
{
    std::string strBuffer;
    for (char ch : AfxStringToAnsi(strText)) {
        if (ch != ' ' && strBuffer.size() < kMaxTypedLength)
            strBuffer += ch;
    }

    double dLat = 0, dLon = 0;
    bool bZonePresent = false;
    int nFlags = HasZoneNumber(strBuffer.c_str(), &bZonePresent);
    if (nFlags == 0 && !bZonePresent)
        nFlags = MGRS_STRING_ERROR;
    if (nFlags == 0) {
        int nZone = 0;
        double dEasting = 0, dNorthing = 0;
        nFlags |= GridReferenceToUTM(strBuffer.c_str(), &nZone, &dEasting, &dNorthing);
        if (nFlags == 0 || (nFlags & MGRS_LATITUDE_WARNING)) {
            const int nCode = ConfigureZone(m_a, m_f, nZone);
            if (nCode != 0)
                nFlags |= MapConfigureFlags(nCode);
            else
                nFlags |= MapInverseFlags(ZoneToLatLonCore(nZone, dEasting, dNorthing, &dLat, &dLon));
        }
    }
    double dHeight = 0;
    nFlags |= m_pDatum->ShiftToWGS84(dLat, dLon, 0.0, &dLat, &dLon, &dHeight);
    *pLat = RadiansToDegrees(dLat);
    *pLon = RadiansToDegrees(dLon);
    if (nFlags != 0)
        CStringUtils::Format(
            *pError, _T("An error occurred while converting %s to lat-lon.  Error %04X\r\nProjection details: %s"),
            strText, nFlags, GetDescription());
    return nFlags == MGRS_LATITUDE_WARNING ? 0 : nFlags;
}

void CProjectionUTM::FormatGridReferenceText(CString& strText, double dLat, double dLon, int nPrecision)
{
    if (nPrecision == -1)
        nPrecision = GetPrecisionPreference(_T("MGRS"));
    const double dLatRadians = DegreesToRadians(dLat);
    if (dLatRadians < kSouthLimit || dLatRadians > kNorthLimit)
        return;
    double dShiftedLat = 0, dShiftedLon = 0, dHeight = 0;
    m_pDatum->ShiftFromWGS84(dLatRadians, DegreesToRadians(dLon), 0.0, &dShiftedLat, &dShiftedLon, &dHeight);
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    LatLonToZoneCore(dShiftedLat, dShiftedLon, &nZone, &dEasting, &dNorthing);
    char szReference[kGridReferenceSize] = {};
    if (ZoneToGridReference(nZone, dEasting, dNorthing, nPrecision, IsUSNG(), szReference) == 0)
        strText = AfxAnsiToString(szReference);
}

CString CProjectionUTM::GetGridZoneDesignator(double dLat, double dLon)
{
    CString strText;
    FormatXY(strText, dLat, dLon, true, -1);
    return strText.Left(3);
}

CString CProjectionUTM::GetSquareIdentifier(double dLat, double dLon)
{
    CString strText;
    FormatXY(strText, dLat, dLon, true, -1);
    return strText.Mid(IsUSNG() ? 4 : 3, 2);
}
