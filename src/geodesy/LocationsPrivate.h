#pragma once
// The generated tables behind the location lookups (LocationsTables.cpp).

#include "geodesy/Locations.h"

// The datums in use at a location: those of its group (another key's whole list) and its
// own codes, the own codes first where ownCodesFirst.
constexpr int LOCATION_DATUM_OWN_MAX = 24;
struct LocationDatumList
{
    UINT key;
    UINT group; // 0: none
    bool ownCodesFirst;
    BYTE ownCount;
    UINT ownCodes[LOCATION_DATUM_OWN_MAX];
};
constexpr int LOCATION_DATUM_LIST_COUNT = 341;
extern const LocationDatumList g_LocationDatumLists[LOCATION_DATUM_LIST_COUNT];

// A nation identifier of the user's geographical location, the two-letter territory of the
// same nation ("" for none) and its English name.
struct NationRecord
{
    GEOID id;
    char territory[3];
    LPCTSTR name;
};
constexpr int NATION_TABLE_COUNT = 258;
extern const NationRecord g_NationTable[NATION_TABLE_COUNT];
