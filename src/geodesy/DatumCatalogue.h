#pragma once
// Building the datum list at start-up: the GEOGCS and datum-authority rows that the
// transformations are bound with, the transformations themselves and their check points.

#include "afx/AfxColl.h"
#include "afx/AfxString.h"

class CDatum;
struct DatumShiftTestRow;

struct ESRIGeoGCSRow
{
    int nCode;       // EPSG (or ESRI) geographic coordinate system code
    CString strName; // ESRI GCS name
    CString strWKT;  // GEOGCS text, with real double quotes
};

struct ESRIDatumAuthorityRow
{
    int nCode;            // EPSG (or ESRI) datum code
    CString strDatumName; // ESRI datum name
};

// Both own their rows from start-up to FreeGeoGCSTables.
extern CTypedPtrArray<CPtrArray, ESRIGeoGCSRow*> GeoGCSRowArray;
extern CTypedPtrArray<CPtrArray, ESRIDatumAuthorityRow*> DatumAuthorityRowArray;

// Builds the datum list once per run: the three built-in datums, then one datum per
// transformation that passes its check point or is trusted without one.
void BuildDatumTable();
// The same list, with the built-in datums now and the transformation rows when a look-up
// first needs them (see DeferDatumRows): a run that uses only the built-in datums never
// reads the rows and their texts.
void BuildDatumTableOnFirstUse();
// Deletes the rows of both arrays (at exit).
void FreeGeoGCSTables();

// "#" stands for each double quote in strWKT. Rows of code 4261 and rows whose prime
// meridian is not Greenwich are not stored.
void AddGeoGCSRow(int nCode, const CString& strName, const CString& strWKT);
void AddDatumAuthorityRow(int nCode, const CString& strDatumName);
// Exact comparison; 0 when no row has the name.
int FindDatumAuthorityCode(const CString& strDatumName);

// Builds one datum from a transformation to WGS 84 and appends it to the datum list, or
// leaves it out when no GEOGCS row names the datum or its shift misses the check point.
void AddDatumTransformation(int nLocation, int nTransformationCode, const CString& strESRIDatumName,
                            const CString& strTransformationName, const CString& strParameters,
                            const CString& strLocationText);

// Reads the semi-major axis and the inverse flattening of a GEOGCS text (both left as they
// are until read). False when the text breaks the accepted structure; what was read
// before the first fault is kept.
bool ParseGeoGCSEllipsoid(const CString& strWKT, double& dSemiMajorAxis, double& dInverseFlattening);
// "GT,dx,dy,dz" gives kind 0; "PV" or "CF" with dx, dy, dz, rx, ry, rz in arc-seconds and
// the scale in parts per million gives kind 1 (position-vector rotations are negated);
// any other text gives kind 1 with every parameter 0.
void DecodeDatumShiftParameters(CDatum& datum, const CString& strParameters);
// Whether the datum's shift from WGS 84 meets the check point within 4e-6 degrees.
bool PassesDatumShiftTest(const CDatum& datum, const DatumShiftTestRow& test);
