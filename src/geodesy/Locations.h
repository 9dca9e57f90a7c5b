#pragma once
// The built-in countries and regions: the location tree, the capitals, the datums and the
// built-in coordinate formats offered at each location, and the English names of the
// user's nation. All tables are constant; every lookup scans in table order and takes the
// first match, so a code that stands twice ('am', 'az', 'tr') always finds its Asia row.

#include "afx/afx.h"
#include "win/WinGeo.h"

#include <cstddef>

// A location code (and any other four-character code): up to four ASCII letters, the first
// in the highest occupied byte, free high bytes zero: LocationCode("de") == 0x6465.
template <std::size_t N>
constexpr UINT LocationCode(const char (&szCode)[N])
{
    static_assert(N >= 2 && N <= 5, "a location code has one to four letters");
    UINT nCode = 0;
    for (std::size_t i = 0; i + 1 < N; ++i)
        nCode = (nCode << 8) | static_cast<unsigned char>(szCode[i]);
    return nCode;
}

// Kinds of location rows.
enum : short
{
    LOCATION_KIND_WORLD = 0,
    LOCATION_KIND_REGION = 2,
    LOCATION_KIND_COUNTRY = 4,
    LOCATION_KIND_GRIDS = 10,
};

struct LocationRecord
{
    TCHAR name[45];
    short kind;
    UINT code;
    UINT parent; // 0 for the world
};

constexpr int LOCATION_TABLE_COUNT = 262;
// Parents come before their children.
extern const LocationRecord g_LocationTable[LOCATION_TABLE_COUNT];

struct CapitalRecord
{
    double minLatitude;
    double minLongitude;
    double maxLatitude;
    double maxLongitude;
    double capitalLatitude;
    double capitalLongitude;
    TCHAR country[45];
    TCHAR capital[20];
    TCHAR demonym[79];
};

constexpr int CAPITAL_TABLE_COUNT = 244;
extern const CapitalRecord g_CapitalTable[CAPITAL_TABLE_COUNT];

// One built-in coordinate format of the catalogue: its kind ('equi', 'utm') and subcode
// ('dd', 'mgrs'). Allocated one by one; the caller of GetFormatsForLocation owns them.
struct FormatChoice
{
    UINT kind;
    UINT subcode;
};
typedef FormatChoice format_rec;
typedef CTypedPtrArray<CPtrArray, FormatChoice*> CFormatChoiceArray;

// ---- The location tree -----------------------------------------------------------------
// 0 for a code without a row and for the world.
UINT GetLocationParent(UINT nLocationCode);
inline UINT GetParentLocation(UINT nLocationCode)
{
    return GetLocationParent(nLocationCode);
}
// Exact, case-sensitive comparison with the whole name; 0 when no row has it.
UINT GetLocationCodeFromName(const CString& strName);
// Empty for a code without a row.
CString GetLocationName(UINT nLocationCode);

// ---- Formats and datums offered at a location ------------------------------------------
// Appends (the array is not cleared) the latitude/longitude forms unless bNoLatLon, UTM
// and MGRS, then UTM in US feet for the US states or USNG for the US; the grid sets of
// Australia offer none of these generic formats.
void GetFormatsForLocation(UINT nLocationCode, CFormatChoiceArray& arrFormats, bool bNoLatLon);
// Never adds an 'albr' kind.
void AddFormatChoice(CFormatChoiceArray& arrFormats, UINT nKind, UINT nSubcode);

// Appends the EPSG (or ESRI) datum codes in use at the location, those of its group first
// unless the location lists its own first; nothing for a code that has no list.
void GetLocationDatumCodes(CUIntArray& arrCodes, UINT nLocationCode);
// Appends the code unless it is 0.
void AddDatumCode(CUIntArray& arrCodes, UINT nDatumCode);
// Appends the datum codes that fit a catalogue format at a location. strDatumName receives
// the datum name of the format's WKT when the format has one and is left as it was
// otherwise. A national grid without a datum is reported as a failed command. The caller
// clears the array first.
void GetDatumCodesForFormat(CUIntArray& arrCodes, UINT nLocationCode, UINT nKind, UINT nSubcode, CString& strDatumName);

// ---- Capitals and nations --------------------------------------------------------------
// The capital of a country of the capitals table (exact name), or the anchor place of a
// continent name (any case); false and the outputs untouched when the name is neither. A
// capital whose position is out of range is reported and the operation abandoned.
bool FindCountryCapital(const CString& strCountry, CString& strCapital, double& dLatitude, double& dLongitude);
// "Unknown Country" for an identifier the nation table does not hold.
CString GetCountryNameFromGeoID(GEOID nGeoId);
// The nation identifier of a two-letter ISO 3166 territory ("GB", any case); GEOID_NOT_AVAILABLE
// for a territory that the nation table does not hold.
GEOID GetGeoIDFromTerritory(const CString& strTerritory);
// The nation of the user's locale (see GetUserDefaultGeoName); only GEOCLASS_NATION has one.
GEOID GetUserGeoID(GEOCLASS geoClass);
