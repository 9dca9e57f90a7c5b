#pragma once
// The pieces of MGRS grid references: latitude bands, the lettering of the 100 km squares,
// rounding, and writing and splitting the narrow reference text ("18TWK0000027757"), in the
// manner of the NGA GEOTRANS module. Letters are alphabet indexes, A = 0 ... Z = 25; I and
// O are never used.

#include "afx/AfxString.h"

// Room for the longest reference text with its spaces and terminating zero.
constexpr int kGridReferenceSize = 32;

// Flags of the grid-reference operations; they combine by OR.
enum : int
{
    MGRS_LATITUDE_ERROR = 0x1, // outside the bands, -80.5 ... 84.5 degrees
    MGRS_LONGITUDE_ERROR = 0x2,
    MGRS_STRING_ERROR = 0x4, // a malformed reference
    MGRS_PRECISION_ERROR = 0x8,
    MGRS_SEMI_MAJOR_AXIS_ERROR = 0x10,
    MGRS_INVERSE_FLATTENING_ERROR = 0x20,
    MGRS_EASTING_ERROR = 0x40,
    MGRS_NORTHING_ERROR = 0x80,
    MGRS_ZONE_ERROR = 0x100,
    // The position lies outside its band by more than the precision allows; still usable.
    MGRS_LATITUDE_WARNING = 0x400,
};

// The band letter of a latitude in radians.
int FindLatitudeBand(double dLat, int* pLetter);
int GetBandNorthingBase(int nLetter, double* pMinimumNorthing, double* pNorthingOffset);
// The band's limits in radians.
int GetBandLatitudeRange(int nLetter, double* pNorth, double* pSouth);
// Whether the text (after leading blanks) begins with a zone of one or two digits.
int HasZoneNumber(const char* pszText, bool* pZonePresent);
// Halves go to the even neighbour for positive values; negative values are cut toward 0.
int RoundHalfEven(double dValue);
// The columns and the row offset of the zone's 100 km squares. Datums on the Clarke 1866,
// Clarke 1880 and Bessel 1841 spheroids (named in their WKT) use the other row lettering.
void GetSquareLettering(int nZone, const CString& strDatumWKT, int* pFirstColumn, int* pLastColumn, double* pRowOffset);
// The easting and northing within the square are truncated to the precision, not rounded.
int WriteGridReference(char* pszOut, int nZone, const int letters[3], double dEasting, double dNorthing, int nPrecision,
                       bool bSpaces);
// Characters after the digits are ignored.
int SplitGridReference(const char* pszText, int* pZone, int letters[3], double* pEasting, double* pNorthing,
                       int* pPrecision);
