#include "geodesy/Locations.h"

UINT GetLocationParent(UINT)
{
    return 0;
}

UINT GetLocationCodeFromName(const CString&)
{
    return 0;
}

CString GetLocationName(UINT)
{
    return CString();
}

void GetFormatsForLocation(UINT, CFormatChoiceArray&, bool) {}
void AddFormatChoice(CFormatChoiceArray&, UINT, UINT) {}
void GetLocationDatumCodes(CUIntArray&, UINT) {}
void AddDatumCode(CUIntArray&, UINT) {}
void GetDatumCodesForFormat(CUIntArray&, UINT, UINT, UINT, CString&) {}

bool FindCountryCapital(const CString&, CString&, double&, double&)
{
    return false;
}

CString GetCountryNameFromGeoID(GEOID)
{
    return _T("Unknown Country");
}

GEOID GetGeoIDFromTerritory(const CString&)
{
    return GEOID_NOT_AVAILABLE;
}

GEOID GetUserGeoID(GEOCLASS)
{
    return GEOID_NOT_AVAILABLE;
}
