// The location tree of countries and regions, with their capitals, datums and built-in formats.

#include "geodesy/LocationsPrivate.h"

#include "foundation/Errors.h"
#include "geodesy/PositionValidation.h"

#include <algorithm>
#include <cctype>

namespace {

// Answers lookups about countries and regions by scanning constant tables from the top, so the
// first matching row wins and no state is kept between calls. A location code ties the tree, the
// formats and the datums together: it finds the row with parent and name, decides which formats
// are offered, and selects a datum list that may point on to a group's list. Capitals are found by
// name instead, and nations by identifier or territory letters. The functions for formats and
// datums append to the caller's array, so the order of the appends is the order offered.
constexpr LPCSTR kSourceModule = "utils\\Countries";

// The result points into the constant table: it stays valid for the whole run and must not be
// freed.
const LocationRecord* FindLocationRow(UINT nLocationCode)
{
    for (const LocationRecord& row : g_LocationTable) {
        if (row.code == nLocationCode)
            return &row;
    }
    return nullptr;
}

// Locations that stand only for a set of national grids: the generic latitude/longitude
// and UTM formats are not offered there.
bool IsGridSetCode(UINT nLocationCode)
{
    // Codes are compared as whole numbers, letters packed with the first one highest: "ca1" is
    // 0x636131.
    static const UINT kGridSets[] = {
        LocationCode("aus1"), LocationCode("aus2"), LocationCode("aus3"), LocationCode("aus4"), LocationCode("blm"),
        LocationCode("ca1"),  LocationCode("ca2"),  LocationCode("ca3"),  LocationCode("ca4"),  LocationCode("ca5"),
        LocationCode("ca6"),  LocationCode("etrs"), LocationCode("ilcs"), LocationCode("jp1"),  LocationCode("jp2"),
        LocationCode("jp3"),  LocationCode("krcs"), LocationCode("mnsp"), LocationCode("nz1"),  LocationCode("nz2"),
        LocationCode("ocrs"), LocationCode("se1"),  LocationCode("se2"),  LocationCode("se3"),  LocationCode("wisp"),
        LocationCode("za1"),  LocationCode("za2"),
    };
    return std::find(std::begin(kGridSets), std::end(kGridSets), nLocationCode) != std::end(kGridSets);
}

// The Navajo Nation and the US states and territories, where UTM is also offered in US feet.
bool UsesUTMInUSFeet(UINT nLocationCode)
{
    // "us" itself is left out on purpose of the branch in GetFormatsForLocation: were it listed
    // here, the country would get 'utmf' and never reach 'usng'.
    static const UINT kCodes[] = {
        LocationCode("nn"),   LocationCode("usak"), LocationCode("usal"), LocationCode("usar"), LocationCode("usas"),
        LocationCode("usaz"), LocationCode("usca"), LocationCode("usco"), LocationCode("usct"), LocationCode("usdc"),
        LocationCode("usde"), LocationCode("usfl"), LocationCode("usga"), LocationCode("ushi"), LocationCode("usia"),
        LocationCode("usid"), LocationCode("usil"), LocationCode("usin"), LocationCode("usks"), LocationCode("usky"),
        LocationCode("usla"), LocationCode("usma"), LocationCode("usmd"), LocationCode("usme"), LocationCode("usmi"),
        LocationCode("usmn"), LocationCode("usmo"), LocationCode("usmp"), LocationCode("usms"), LocationCode("usmt"),
        LocationCode("usnc"), LocationCode("usnd"), LocationCode("usne"), LocationCode("usnh"), LocationCode("usnj"),
        LocationCode("usnm"), LocationCode("usnv"), LocationCode("usny"), LocationCode("usoh"), LocationCode("usok"),
        LocationCode("usor"), LocationCode("uspa"), LocationCode("uspr"), LocationCode("uspw"), LocationCode("usri"),
        LocationCode("ussc"), LocationCode("ussd"), LocationCode("ustn"), LocationCode("ustx"), LocationCode("usut"),
        LocationCode("usva"), LocationCode("usvi"), LocationCode("usvt"), LocationCode("uswa"), LocationCode("uswi"),
        LocationCode("uswv"), LocationCode("uswy"),
    };
    return std::find(std::begin(kCodes), std::end(kCodes), nLocationCode) != std::end(kCodes);
}

const LocationDatumList* FindDatumList(UINT nLocationCode)
{
    for (const LocationDatumList& list : g_LocationDatumLists) {
        if (list.key == nLocationCode)
            return &list;
    }
    return nullptr;
}

// Zeros in the list are dropped by AddDatumCode; repeated codes are kept.
void AppendOwnDatumCodes(CUIntArray& arrCodes, const LocationDatumList& list)
{
    for (int i = 0; i < list.ownCount; ++i)
        AddDatumCode(arrCodes, list.ownCodes[i]);
}

struct ContinentAnchor
{
    LPCTSTR continent;
    LPCTSTR place;
    // Degrees, north and east positive: Washington's -77.036222 is west of Greenwich.
    double latitude;
    double longitude;
};

// Places that stand for a continent when the user's country is only known by its continent.
const ContinentAnchor kContinentAnchors[] = {
    {_T("world"), _T("Washington"), 38.8951527, -77.036222},
    {_T("africa"), _T("Toto"), 2.2375258, 14.5684053},
    {_T("asia"), _T("Jordan"), 29.188881, 34.88443},
    {_T("central america"), _T("Lima"), -18.34799, -81.3564},
    {_T("caribbean islands"), _T("Kingston"), 17.696659, -78.372787},
    {_T("south america"), _T("Campo"), -19.6216314, -55.0776777},
    {_T("north america"), _T("Dubuque"), 42.4835399, -90.8016804},
    {_T("arctic"), _T("Pole"), 76.4555873, -36.8418074},
    {_T("antarctica"), _T("Pole"), -76.4555873, -36.8418074},
    {_T("oceania"), _T("Hawaii"), 20.4591025, -158.065385},
};

} // namespace

UINT GetLocationParent(UINT nLocationCode)
{
    const LocationRecord* pRow = FindLocationRow(nLocationCode);
    return pRow != nullptr ? pRow->parent : 0;
}

UINT GetLocationCodeFromName(const CString& strName)
{
    for (const LocationRecord& row : g_LocationTable) {
        if (strName == row.name)
            return row.code;
    }
    return 0;
}

CString GetLocationName(UINT nLocationCode)
{
    const LocationRecord* pRow = FindLocationRow(nLocationCode);
    return pRow != nullptr ? CString(pRow->name) : CString();
}

void AddFormatChoice(CFormatChoiceArray& arrFormats, UINT nKind, UINT nSubcode)
{
    if (nKind == LocationCode("albr"))
        return;
    // Each choice is a separate heap object and the array holds bare pointers, so emptying the
    // array does not free them; its owner must delete each one.
    arrFormats.Add(new FormatChoice{nKind, nSubcode});
}

void GetFormatsForLocation(UINT nLocationCode, CFormatChoiceArray& arrFormats, bool bNoLatLon)
{
    // A code without a row in the location table still gets the generic formats; only a known row
    // that is also a grid set loses them.
    const bool bGenericFormats = FindLocationRow(nLocationCode) == nullptr || !IsGridSetCode(nLocationCode);
    if (bGenericFormats) {
        if (!bNoLatLon) {
            AddFormatChoice(arrFormats, LocationCode("equi"), LocationCode("dd"));
            AddFormatChoice(arrFormats, LocationCode("equi"), LocationCode("dmm"));
            AddFormatChoice(arrFormats, LocationCode("equi"), LocationCode("dms"));
        }
        AddFormatChoice(arrFormats, LocationCode("utm"), LocationCode("utm"));
        AddFormatChoice(arrFormats, LocationCode("utm"), LocationCode("mgrs"));
    }
    // Tested apart from the generic formats, so these come last. With bNoLatLon clear and a table
    // row for each, "usca" ends with dd, dmm, dms, utm, mgrs, utmf, while "us" ends with usng in
    // place of utmf.
    if (UsesUTMInUSFeet(nLocationCode))
        AddFormatChoice(arrFormats, LocationCode("utm"), LocationCode("utmf"));
    else if (nLocationCode == LocationCode("us"))
        AddFormatChoice(arrFormats, LocationCode("utm"), LocationCode("usng"));
}

void AddDatumCode(CUIntArray& arrCodes, UINT nDatumCode)
{
    if (nDatumCode != 0)
        arrCodes.Add(nDatumCode);
}

// Follows the chain of groups by recursion, each list applying its own ownCodesFirst flag. If a
// location lists 1 and 2 and its group lists 3, the result is 1, 2, 3 with the flag set and 3, 1,
// 2 with it clear. A code found in both lists is appended twice.
void GetLocationDatumCodes(CUIntArray& arrCodes, UINT nLocationCode)
{
    const LocationDatumList* pList = FindDatumList(nLocationCode);
    if (pList == nullptr)
        return;
    if (pList->ownCodesFirst)
        AppendOwnDatumCodes(arrCodes, *pList);
    // The recursion ends at a list whose group is 0 or at a code without a list, so groups must
    // not lead back to a list already being read.
    if (pList->group != 0)
        GetLocationDatumCodes(arrCodes, pList->group);
    if (!pList->ownCodesFirst)
        AppendOwnDatumCodes(arrCodes, *pList);
}

bool FindCountryCapital(const CString& strCountry, CString& strCapital, double& dLatitude, double& dLongitude)
{
    // Country names are tried before continents, so a name found in both would give the country's
    // capital.
    for (const CapitalRecord& row : g_CapitalTable) {
        if (strCountry != row.country)
            continue;
        dLatitude = row.capitalLatitude;
        dLongitude = row.capitalLongitude;
        strCapital = row.capital;
        CString strMessage;
        // The outputs are already filled when the position is checked; if ReportFatalError returns
        // false, they stand and the result is true.
        if (!ValidateLatLon(dLatitude, dLongitude, strMessage, __FILE__, __LINE__)) {
            if (ReportFatalError(0, kSourceModule, __LINE__, strMessage))
                ExitCurrentThread(-1);
        }
        return true;
    }
    for (const ContinentAnchor& anchor : kContinentAnchors) {
        if (strCountry.CompareNoCase(anchor.continent) == 0) {
            strCapital = anchor.place;
            dLatitude = anchor.latitude;
            dLongitude = anchor.longitude;
            return true;
        }
    }
    return false;
}

CString GetCountryNameFromGeoID(GEOID nGeoId)
{
    for (const NationRecord& nation : g_NationTable) {
        if (nation.id == nGeoId)
            return nation.name;
    }
    return _T("Unknown Country");
}

GEOID GetGeoIDFromTerritory(const CString& strTerritory)
{
    // The length check comes first because the loop below reads exactly two characters.
    if (strTerritory.GetLength() != 2)
        return GEOID_NOT_AVAILABLE;
    char szTerritory[3] = {};
    for (int i = 0; i < 2; ++i) {
        const TCHAR ch = strTerritory[i];
        // Refused before the cast to one byte, which would drop the high bits: U+0147 would turn
        // into 0x47 and pass for 'G'.
        if (ch >= 0x80)
            return GEOID_NOT_AVAILABLE;
        szTerritory[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Only the input was brought to upper case, so the table's territories must be stored in upper
    // case to be found.
    for (const NationRecord& nation : g_NationTable) {
        if (nation.territory[0] == szTerritory[0] && nation.territory[1] == szTerritory[1])
            return nation.id;
    }
    return GEOID_NOT_AVAILABLE;
}

GEOID GetUserGeoID(GEOCLASS geoClass)
{
    if (geoClass != GEOCLASS_NATION)
        return GEOID_NOT_AVAILABLE;
    WCHAR szTerritory[8] = {};
    // A return of 0 means no name was written. A name that is not two letters long, such as a
    // numeric region "001", gets past this test but is turned down by GetGeoIDFromTerritory.
    if (GetUserDefaultGeoName(szTerritory, 8) == 0)
        return GEOID_NOT_AVAILABLE;
    return GetGeoIDFromTerritory(CString(szTerritory));
}
