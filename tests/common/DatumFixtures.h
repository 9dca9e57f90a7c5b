#pragma once
// Datums for tests of the geodesy and the projections, built by the program's own datum
// table: the real list, built once per test executable on first use.

#include "geodesy/Datum.h"
#include "geodesy/DatumCatalogue.h"

inline void AfxTestEnsureDatumTable()
{
    if (GetDatumList().IsEmpty())
        BuildDatumTable();
}

// A base that builds the table before the members that need it, as a document's column sets.
struct CDatumTableFirst
{
    CDatumTableFirst() { AfxTestEnsureDatumTable(); }
};

inline CDatum* AfxTestDatumWGS84()
{
    AfxTestEnsureDatumTable();
    return GetDatumWGS84();
}

// 'wrld' row NAD_1927_To_WGS_1984_4: three parameters on Clarke 1866.
inline CDatum* AfxTestDatumNAD27()
{
    AfxTestEnsureDatumTable();
    return GetDatumNAD27();
}

// 'us' row NAD_1983_To_WGS_1984_5: seven parameters on GRS 1980.
inline CDatum* AfxTestDatumNAD83()
{
    AfxTestEnsureDatumTable();
    return GetDatumNAD83();
}

// OSGB_1936_To_WGS_1984_NGA_7PAR: seven parameters on Airy 1830.
inline CDatum* AfxTestDatumOSGB36()
{
    AfxTestEnsureDatumTable();
    return GetDatumOSGB36();
}

// The Web Mercator auxiliary sphere (a = 6378137, flattening 0).
inline CDatum* AfxTestDatumWebMercatorSphere()
{
    AfxTestEnsureDatumTable();
    return GetDatumWebMercatorSphere();
}
