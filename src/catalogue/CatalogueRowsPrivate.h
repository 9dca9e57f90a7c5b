#pragma once
// The constant rows the catalogue is built from.

#include "win/WinTypes.h"

struct UTMZoneRun
{
    int nFirstCode;
    int nLastCode;
    short nFirstZone; // negative south of the equator
    short nLastZone;
    const TCHAR* pszDatum;
};

// Ascending by code.
extern const UTMZoneRun g_UTMZoneRuns[];
extern const int g_nUTMZoneRunCount;

struct NationalGridRow
{
    UINT nKind;
    UINT nLocation;
    UINT nCode;
    const TCHAR* pszName;
    const TCHAR* pszWKT; // "#" for each double quote
};

extern const NationalGridRow g_NationalGridRows[];
extern const int g_nNationalGridRowCount;
