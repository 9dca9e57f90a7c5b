#pragma once
// The constant rows from which BuildDatumTable builds the datum list, in load order.

#include "afx/afx.h"

struct GeoGCSRowData
{
    int nCode;       // EPSG (or ESRI) geographic coordinate system code
    LPCTSTR pszName; // ESRI GCS name
    LPCTSTR pszWKT;  // GEOGCS text with "#" for each double quote
};

struct DatumAuthorityRowData
{
    int nCode;            // EPSG (or ESRI) datum code
    LPCTSTR pszDatumName; // ESRI datum name
};

struct DatumTransformationRowData
{
    UINT nLocation;
    int nTransformationCode;
    LPCTSTR pszESRIDatumName;
    LPCTSTR pszTransformationName;
    LPCTSTR pszParameters; // "GT,dx,dy,dz" or "PV|CF,dx,dy,dz,rx,ry,rz,ppm"
    LPCTSTR pszLocationText;
};

// One check point of a transformation: a WGS 84 position and where it lies on the datum.
struct DatumShiftTestRow
{
    int nGCSCode;
    int nDatumCode;
    int nTransformationCode;
    double dWGS84Longitude;
    double dWGS84Latitude;
    double dExpectedLongitude;
    double dExpectedLatitude;
    UINT nRegion;
    char szPlace[52];
};

constexpr int kGeoGCSRowCount = 718;
constexpr int kDatumAuthorityRowCount = 687;
constexpr int kDatumTransformationRowCount = 463;
constexpr int kDatumShiftTestCount = 437;

extern const GeoGCSRowData kGeoGCSRows[kGeoGCSRowCount];
extern const DatumAuthorityRowData kDatumAuthorityRows[kDatumAuthorityRowCount];
extern const DatumTransformationRowData kDatumTransformationRows[kDatumTransformationRowCount];
extern const DatumShiftTestRow DatumShiftTests[kDatumShiftTestCount];
