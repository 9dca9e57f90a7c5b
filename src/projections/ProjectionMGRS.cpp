// MGRS and USNG grid references: bands, square letters, and writing and reading the reference text.

#include "projections/ProjectionMGRS.h"

#include "foundation/MathConstants.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "geodesy/Units.h"
#include "projections/ProjectionUTM.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// The letters of the references, never I or O: the latitude bands from the south, the rows
// of the 100 km squares from the zone's row origin, and the columns of the three zone sets.
constexpr std::string_view kBandLetters = "CDEFGHJKLMNPQRSTUVWX";
// Twenty letters at 100 km each make a cycle of 2,000 km, so a row letter gives the northing only
// modulo kTwoMillion. The band letter has to supply the rest.
constexpr std::string_view kRowLetters = "ABCDEFGHJKLMNPQRSTUV";
// Eight letters a set, one for each 100 km column from 100 km to 900 km of easting.
// GetSquareLettering picks the set from the zone number.
constexpr std::string_view kColumnLetters[] = {"ABCDEFGH", "JKLMNPQR", "STUVWXYZ"};

constexpr int LetterIndex(char ch)
{
    return ch - 'A';
}

// The position of the letter (an alphabet index) in the sequence, -1 when it has none.
int PositionIn(std::string_view letters, int nLetter)
{
    if (nLetter < 0 || nLetter > LetterIndex('Z'))
        return -1;
    const size_t nPosition = letters.find(static_cast<char>('A' + nLetter));
    return nPosition == std::string_view::npos ? -1 : static_cast<int>(nPosition);
}

// The letter (an alphabet index) at the position in the sequence; outside it the alphabet
// runs on from the sequence's ends. Only an easting of exactly 900 km, the top of the
// accepted range, gets there: a ninth column, the letter after the set's last (I, S or '['),
// which no reference reader accepts.
int LetterAt(std::string_view letters, int nPosition)
{
    const int nSize = static_cast<int>(letters.size());
    if (nPosition < 0)
        return LetterIndex(letters.front()) + nPosition;
    if (nPosition >= nSize)
        return LetterIndex(letters.back()) + nPosition - nSize + 1;
    return LetterIndex(letters[static_cast<size_t>(nPosition)]);
}

// The column set of the zone's first column letter.
std::string_view ColumnSetOf(int nFirstColumn)
{
    // Matching on the first letter is enough because the three sets start differently. Another
    // index yields an empty view, which must not reach LetterAt: that reads the front or back
    // letter.
    for (std::string_view set : kColumnLetters)
        if (LetterIndex(set.front()) == nFirstColumn)
            return set;
    return {};
}

// Length in metres of one cycle of the row letters.
constexpr double kTwoMillion = 2000000.0;
constexpr double kSquareSize = 100000.0;
// Characters MGRSToLatLon keeps of a typed reference, spaces not counted; the rest is dropped.
constexpr int kMaxTypedLength = 255;

// One row per letter of kBandLetters.
struct LatitudeBand
{
    // Lowest northing, in metres, taken as belonging to the band. Southern bands count towards
    // 10,000,000 at the equator, northern ones up from 0.
    double dMinimumNorthing;
    double dNorth; // degrees
    double dSouth;
    // The largest multiple of 2,000,000 not above dMinimumNorthing. Starting from it,
    // GridReferenceToUTM needs at most one more cycle to reach the band.
    double dNorthingOffset;
};

// Runs from south to north in the order of kBandLetters, since FindBand uses the letter's position
// as the row index. The outermost limits, -80.5 and 84.5, match those FindLatitudeBand accepts.
const LatitudeBand kBands[] = {
    {1100000.0, -72.0, -80.5, 0.0},
    {2000000.0, -64.0, -72.0, 2000000.0},
    {2800000.0, -56.0, -64.0, 2000000.0},
    {3700000.0, -48.0, -56.0, 2000000.0},
    {4600000.0, -40.0, -48.0, 4000000.0},
    {5500000.0, -32.0, -40.0, 4000000.0},
    {6400000.0, -24.0, -32.0, 6000000.0},
    {7300000.0, -16.0, -24.0, 6000000.0},
    {8200000.0, -8.0, -16.0, 8000000.0},
    {9100000.0, 0.0, -8.0, 8000000.0},
    {0.0, 8.0, 0.0, 0.0},
    {800000.0, 16.0, 8.0, 0.0},
    {1700000.0, 24.0, 16.0, 0.0},
    {2600000.0, 32.0, 24.0, 2000000.0},
    {3500000.0, 40.0, 32.0, 2000000.0},
    {4400000.0, 48.0, 40.0, 4000000.0},
    {5300000.0, 56.0, 48.0, 4000000.0},
    {6200000.0, 64.0, 56.0, 6000000.0},
    {7000000.0, 72.0, 64.0, 6000000.0},
    {7900000.0, 84.5, 72.0, 6000000.0},
};

// Catches a row or letter added on one side only; it cannot notice rows in the wrong order.
static_assert(std::size(kBands) == kBandLetters.size());

// Null for the letters that name no band here: A, B, I, O, Y and Z, and for an index outside the
// alphabet.
const LatitudeBand* FindBand(int nLetter)
{
    const int nRow = PositionIn(kBandLetters, nLetter);
    return nRow >= 0 ? &kBands[nRow] : nullptr;
}

// Plain ASCII tests: a byte of another character is neither a digit nor a letter.
bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Lower case counts too; SplitGridReference folds it to capitals.
bool IsLetter(char ch)
{
    return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
}

// Stops at the first other character, the terminating null included, so an empty text gives 0.
int CountDigits(const char* psz)
{
    int n = 0;
    while (IsDigit(psz[n]))
        ++n;
    return n;
}

// Called with 5 minus the precision, this is the size in metres of the smallest square a reference
// names: 1 m at precision 5, 100 km at precision 0.
double PowerOfTen(int nExponent)
{
    return std::pow(10.0, nExponent);
}

// The flags of the zone coordinates in the terms of the grid references.
int MapZoneFlags(int nCode)
{
    // Both latitude codes fold into one flag, and bits without a counterpart here are dropped.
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

// Takes radians and gives an alphabet index, leaving *pLetter alone on an error. At 45 degrees,
// (45 + 80) / 8 = 15.6, so position 15 of the bands: T.
int FindLatitudeBand(double dLat, int* pLetter)
{
    const double dDegrees = RadiansToDegrees(dLat);
    // The top band is 12.5 degrees high instead of 8, so it is handled before the division, which
    // would reach 20, past the last letter, at 80 degrees.
    if (dDegrees >= 72.0 && dDegrees < 84.5) {
        *pLetter = LetterIndex('X');
        return 0;
    }
    if (dDegrees > -80.5 && dDegrees < 72.0) {
        // Between -80.5 and -80 the quotient is a small negative number, which truncates to C.
        const int nRow = static_cast<int>((dLat + DegreesToRadians(80.0)) / DegreesToRadians(8.0) + 1e-12);
        *pLetter = LetterAt(kBandLetters, nRow);
        return 0;
    }
    return MGRS_LATITUDE_ERROR;
}

// The outputs stay as they were when the letter names no band.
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
    *pNorth = DegreesToRadians(pBand->dNorth);
    *pSouth = DegreesToRadians(pBand->dSouth);
    return 0;
}

// Only tells whether one or two digits lead the text: true for 18TWL, false for TWL. The range 1
// to 60 is checked by SplitGridReference. With three or more digits *pZonePresent is not written.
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

// Exact halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The value has to fit an int,
// which UTM metres do.
int RoundHalfEven(double dValue)
{
    const double dWhole = std::trunc(dValue);
    const double dFraction = dValue - dWhole;
    const int nWhole = static_cast<int>(dWhole);
    if (dFraction > 0.5 || (dFraction == 0.5 && nWhole % 2 == 1))
        return nWhole + 1;
    return nWhole;
}

// The lettering repeats every six zones, and southern zones come as negative numbers, hence the
// absolute value. Zone 18 is set 6: columns S to Z and, with the usual lettering, a row offset of
// 500,000, so its northing 0 carries the row letter F.
void GetSquareLettering(int nZone, const CString& strDatumWKT, int* pFirstColumn, int* pLastColumn, double* pRowOffset)
{
    int nSet = std::abs(nZone) % 6;
    if (nSet == 0)
        nSet = 6;
    const std::string_view columns = kColumnLetters[(nSet - 1) % 3];
    *pFirstColumn = LetterIndex(columns.front());
    *pLastColumn = LetterIndex(columns.back());
    // The names have no closing quote, so a longer spheroid name that begins with one of them
    // matches as well.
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
    // The other lettering lies ten rows, 1,000,000 m, further on. Each offset is below 2,000,000,
    // so one addition or subtraction of a cycle is enough wherever it is applied.
    if (bOtherLettering)
        *pRowOffset = bEvenSet ? 1500000.0 : 1000000.0;
    else
        *pRowOffset = bEvenSet ? 500000.0 : 0.0;
}

// Expects checked values and a buffer of kGridReferenceSize characters. The hemisphere is not lost
// with the zone's sign, because the band letter carries it.
int WriteGridReference(char* pszOut, int nZone, const int letters[3], double dEasting, double dNorthing, int nPrecision,
                       bool bSpaces)
{
    std::string strText;
    char szPart[kGridReferenceSize];
    // The zone is padded to two digits, 5 becoming 05. GetGridZoneDesignator and
    // GetSquareIdentifier cut the text at fixed positions and depend on it.
    std::snprintf(szPart, sizeof szPart, "%2.2ld%c", static_cast<long>(std::abs(nZone)), 'A' + letters[0]);
    strText += szPart;
    if (bSpaces)
        strText += ' ';
    strText += static_cast<char>('A' + letters[1]);
    strText += static_cast<char>('A' + letters[2]);
    if (bSpaces)
        strText += ' ';
    // Digits are cut off, not rounded, so the reference names the square that holds the point:
    // easting 585,628 at precision 3 leaves 85,628, divided by 100 gives 856.
    const double dDivisor = PowerOfTen(5 - nPrecision);
    const double values[] = {dEasting, dNorthing};
    for (int i = 0; i < 2; ++i) {
        double dValue = std::fmod(values[i], kSquareSize);
        if (dValue >= 99999.5)
            dValue = 99999.0;
        // Using the precision as minimum digit count keeps leading zeros: 628 m at precision 5 is
        // 00628. At precision 0 the value is 0, and printf writes no character for a zero with
        // precision 0.
        std::snprintf(szPart, sizeof szPart, "%*.*ld", nPrecision, nPrecision, static_cast<long>(dValue / dDivisor));
        strText += szPart;
        if (bSpaces && i == 0)
            strText += ' ';
    }
    std::snprintf(pszOut, kGridReferenceSize, "%s", strText.c_str());
    return 0;
}

// Reads zone digits, letters and position digits in turn, gathering flags as it goes. Only leading
// spaces are skipped, so spaces between the parts must be removed beforehand, as MGRSToLatLon
// does. A missing zone gives zone 0 without a flag; GridReferenceToUTM refuses it.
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
            // Clearing bit 0x20 turns an ASCII small letter into its capital, so t and T both give
            // 19.
            letters[i] = (p[i] & ~0x20) - 'A';
            if (letters[i] == LetterIndex('I') || letters[i] == LetterIndex('O'))
                nFlags |= MGRS_STRING_ERROR;
        }
    } else {
        nFlags |= MGRS_STRING_ERROR;
    }
    p += nLetters;

    const int nDigits = CountDigits(p);
    // The digits are shared equally between easting and northing, five each at most. This return
    // leaves the precision, easting and northing unwritten.
    if (nDigits > 10 || nDigits % 2 != 0)
        return nFlags | MGRS_STRING_ERROR;
    const int nPrecision = nDigits / 2;
    *pPrecision = nPrecision;
    if (nPrecision > 0) {
        // Scales the digits back to metres: 856113 has precision 3, so 856 and 113 become 85,600
        // and 11,300, the south-west corner of the 100 m square.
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
    // Used only for the Norway test below, so that an easting which rounds up to the zone's edge
    // counts as across it: 499,960 at precision 3 becomes 500,000.
    const double dRoundedEasting = RoundHalfEven(dWholeEasting / dDivisor) * dDivisor;

    // South-west Norway belongs to zone 32, although its references may be asked in 31.
    if (nZone == 31 && dLat >= DegreesToRadians(56.0) && dLat < DegreesToRadians(64.0) &&
        (dLon >= DegreesToRadians(3.0) || dRoundedEasting >= 500000.0)) {
        ConfigureZone(m_a, m_f, 32);
        // Zone, easting and northing are all replaced together, as the lettering and digits below
        // must belong to the same zone.
        const int nCode = LatLonToZoneCore(dLat, dLon, &nZone, &dWholeEasting, &dWholeNorthing);
        if (nCode != 0)
            return MapZoneFlags(nCode);
    }
    // A southern northing of 10,000,000 is the equator itself. It is written as northing 0 in band
    // N, not as the top of band M.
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

    // Reduces the northing to one cycle of row letters. In zone 18, with the usual lettering,
    // 4,511,322 becomes 511,322, the offset makes it 1,011,322, and position 10 is the letter L.
    double dGridNorthing = dWholeNorthing;
    while (dGridNorthing >= kTwoMillion)
        dGridNorthing -= kTwoMillion;
    dGridNorthing += dRowOffset;
    if (dGridNorthing >= kTwoMillion)
        dGridNorthing -= kTwoMillion;
    letters[2] = LetterAt(kRowLetters, static_cast<int>(dGridNorthing / kSquareSize));

    double dSquareEasting = dWholeEasting;
    // Keeps a point exactly on the line in column D, the last one below 500 km, by moving it one
    // metre west; its digits follow.
    if (letters[0] == LetterIndex('V') && nZone == 31 && dWholeEasting == 500000.0)
        dSquareEasting = 499999.0;
    // Columns begin at 100 km, hence the minus one: 585,628 in zone 18 gives 5 - 1 = 4, the letter
    // W.
    letters[1] = LetterAt(ColumnSetOf(nFirstColumn), static_cast<int>(dSquareEasting / kSquareSize) - 1);
    return WriteGridReference(pszOut, nZone, letters, dSquareEasting, dWholeNorthing, nPrecision, bSpaces);
}

// Negative zones are southern. All arguments are tested before returning, so the caller gets every
// range flag at once, and pszOut is not touched then.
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
    // The band letter depends on the latitude and the Norway rule on both angles, so the position
    // is converted back before the reference can be written.
    ZoneToLatLonCore(nZone, dEasting, dNorthing, &dLat, &dLon);
    return UTMToGridReference(nZone, dLon, dLat, dEasting, dNorthing, nPrecision, bSpaces, pszOut);
}

// Undoes the lettering of UTMToGridReference, then converts the result to a latitude to see
// whether it suits the band letter. The outputs are written before that check, so they are filled
// in when only MGRS_LATITUDE_WARNING comes back.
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
    // Zones 32, 34 and 36 do not exist in band X, where their neighbours are widened to cover
    // them.
    if (nBand == LetterIndex('X') && (nZone == 32 || nZone == 34 || nZone == 36))
        return MGRS_STRING_ERROR;
    // Bands before N lie south of the equator, and from here on the zone's sign carries the
    // hemisphere.
    if (nBand < LetterIndex('N'))
        nZone = -nZone;

    int nFirstColumn = 0, nLastColumn = 0;
    double dRowOffset = 0;
    GetSquareLettering(nZone, m_pDatum->GetWKT(), &nFirstColumn, &nLastColumn, &dRowOffset);
    if (nColumn < nFirstColumn || nColumn > nLastColumn || nRow > LetterIndex('V'))
        return MGRS_STRING_ERROR;

    // Split has refused I and O, so both letters are in their sequences.
    double dRowNorthing = PositionIn(kRowLetters, nRow) * kSquareSize;
    // Plus one because the first column starts at 100 km: W in zone 18 is position 4, so 500,000.
    const double dColumnEasting = (PositionIn(ColumnSetOf(nFirstColumn), nColumn) + 1) * kSquareSize;
    if (dRowNorthing >= kTwoMillion)
        dRowNorthing -= kTwoMillion;

    double dMinimumNorthing = 0, dNorthingOffset = 0;
    nFlags = GetBandNorthingBase(nBand, &dMinimumNorthing, &dNorthingOffset);
    if (nFlags != 0)
        return nFlags;
    // Takes off the zone's row offset, then moves to the band's cycle. For 18TWL, L is 1,000,000,
    // less 500,000 is 500,000, plus 4,000,000 for band T is 4,500,000; this is above the band's
    // minimum of 4,400,000 and stays.
    double dGridNorthing = dRowNorthing - dRowOffset;
    if (dGridNorthing < 0)
        dGridNorthing += kTwoMillion;
    dGridNorthing += dNorthingOffset;
    // A band can straddle two cycles. In band Q, which starts at 1,700,000, a remainder of 300,000
    // can only mean 2,300,000.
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

    // A coarse reference gives its square's corner, which may lie outside the band although part
    // of the square is inside. The allowance shrinks with the square: 1 degree at precision 0,
    // 0.00001 degree at precision 5.
    const double dTolerance = DegreesToRadians(1.0) / PowerOfTen(nPrecision);
    double dNorth = 0, dSouth = 0;
    GetBandLatitudeRange(nBand, &dNorth, &dSouth);
    if (dLat < dSouth - dTolerance || dLat > dNorth + dTolerance)
        nFlags |= MGRS_LATITUDE_WARNING;
    return nFlags;
}

// Returns degrees on WGS84. A latitude warning alone counts as success and returns 0, but *pError
// is still filled in, so the return value decides and not the text.
int CProjectionUTM::MGRSToLatLon(CString strText, double* pLat, double* pLon, CString* pError)
{
    std::string strBuffer;
    // Dropping spaces lets the spaced and the compact form of a reference be read alike.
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
        // A warning means the coordinates were computed, so the conversion goes on.
        if (nFlags == 0 || (nFlags & MGRS_LATITUDE_WARNING)) {
            const int nCode = ConfigureZone(m_a, m_f, nZone);
            if (nCode != 0)
                nFlags |= MapConfigureFlags(nCode);
            else
                nFlags |= MapInverseFlags(ZoneToLatLonCore(nZone, dEasting, dNorthing, &dLat, &dLon));
        }
    }
    double dHeight = 0;
    // Reached after a failure too, then starting from 0, 0, so *pLat and *pLon mean nothing unless
    // the return value is 0.
    nFlags |= m_pDatum->ShiftToWGS84(dLat, dLon, 0.0, &dLat, &dLon, &dHeight);
    *pLat = RadiansToDegrees(dLat);
    *pLon = RadiansToDegrees(dLon);
    if (nFlags != 0)
        CStringUtils::Format(
            *pError, _T("An error occurred while converting %s to lat-lon.  Error %04X\r\nProjection details: %s"),
            strText, nFlags, GetDescription());
    return nFlags == MGRS_LATITUDE_WARNING ? 0 : nFlags;
}

// Takes WGS84 degrees; a precision of -1 stands for the user's preference. strText keeps its
// former content when the latitude is outside the UTM limits or no reference can be made.
void CProjectionUTM::FormatGridReferenceText(CString& strText, double dLat, double dLon, int nPrecision)
{
    if (nPrecision == -1)
        nPrecision = GetPrecisionPreference(_T("MGRS"));
    const double dLatRadians = DegreesToRadians(dLat);
    if (dLatRadians < kUTMSouthLimit || dLatRadians > kUTMNorthLimit)
        return;
    double dShiftedLat = 0, dShiftedLon = 0, dHeight = 0;
    // The grid is computed on the projection's own datum, so the shift has to come before the zone
    // coordinates.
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
    // Two zone digits and the band letter, such as 18T.
    return strText.Left(3);
}

CString CProjectionUTM::GetSquareIdentifier(double dLat, double dLon)
{
    CString strText;
    FormatXY(strText, dLat, dLon, true, -1);
    // The USNG form has a space after the band letter, so the two square letters start one
    // character later: 18T WL against 18TWL.
    return strText.Mid(IsUSNG() ? 4 : 3, 2);
}
