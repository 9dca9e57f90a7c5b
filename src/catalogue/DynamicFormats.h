#pragma once
// The coordinate-system catalogue: the coordinate formats a user can choose (the built-in
// ones and the national grids with their WKT) and the UTM zones of EPSG-coded systems.
// Both arrays are filled once at start-up and only read afterwards; a row is addressed by
// its index, which stays valid for the run, and -1 means "no row".

#include "afx/AfxColl.h"
#include "afx/AfxString.h"

class CDatum;

class CDynamicFormat
{
public:
    UINT m_nKind = 0;     // four-character code: 'equi', 'utm', 'merq', 'bng', 'ngtm', 'ngla'
    UINT m_nCode = 0;     // a subcode ('dd', 'mgrs' ...) or, for grids, the EPSG code
    UINT m_nLocation = 0; // the location under which the row is listed; 0 for none
    CString m_strShortName;
    CString m_strName;
    CString m_strQualifier; // put before the name when not empty
    CString m_strWKT;       // with real double quotes; empty for the built-in rows
    bool m_bFlag = false;
};

class CDynamicUTMZone
{
public:
    int m_nEPSG = 0;    // EPSG code or ESRI id of a system that is one UTM zone
    short m_nZone = 0;  // 1 ... 60 north, -1 ... -60 south
    CString m_strDatum; // ESRI datum (or GCS) name
    bool m_bFlag = false;
};

typedef CTypedPtrArray<CPtrArray, CDynamicFormat*> CDynamicFormatArray;
typedef CTypedPtrArray<CPtrArray, CDynamicUTMZone*> CDynamicUTMZoneArray;

// The catalogue owns every row of both.
extern CDynamicFormatArray DynamicFormatArray;
extern CDynamicUTMZoneArray DynamicUTMZoneArray;

// Fills both arrays (which must be empty): the built-in rows, the national grids, the UTM
// zones. Called once at start-up after the datum table is built.
void BuildDynamicFormats();
// Deletes every row of both arrays and leaves them empty.
void FreeDynamicFormats();

// Keeps only the national grids the program supports (others are dropped silently) and
// lists some of them under a fixed location. Every "#" of the WKT stands for a double quote.
void AddDynamicFormat(UINT nKind, UINT nLocation, UINT nCode, CString strName, bool bFlag, CString strWKT);
void AddDynamicUTMZone(int nEPSG, short nZone, CString strDatum, bool bFlag);

int GetDynamicFormatCount();
// The first row with this kind and code, or -1.
int FindDynamicFormat(UINT nKind, UINT nCode);

// Index -1 reads as decimal degrees ('equi', 'dd'); an index at or past the end gives
// 'equi', code 0, location 0, an empty WKT and no datum. An index below -1 throws the
// framework's invalid-argument exception.
UINT GetDynamicFormatKind(int nIndex);
UINT GetDynamicFormatCode(int nIndex);
UINT GetDynamicFormatLocation(int nIndex);
inline UINT GetDynamicFormatRegion(int nIndex)
{
    return GetDynamicFormatLocation(nIndex);
}
CString GetDynamicFormatWKT(int nIndex);
// The datum named by the row's WKT (exact ESRI name), or null. Not owned by the caller.
CDatum* GetDynamicFormatDatum(int nIndex);

// "Unknown Format" and false for -1; an index past the end is a failed internal check.
bool GetDynamicFormatLongName(int nIndex, CString& strName);
// "Unknown Format" and false for -1; false and the text unchanged past the end. Rows without
// a short name get their long name with the datum and state-plane words abbreviated.
bool GetDynamicFormatShortName(int nIndex, CString& strName);

// Turns an EPSG code or ESRI id into a catalogue row (a national grid, the UTM row with a
// zone, or decimal degrees for a geographic system), with its location and datum. Returns
// -1 when nothing knows the code; the outputs are written only on the paths that set them.
int ResolveEPSGCode(int nCode, UINT& nLocation, CDatum*& pDatum, int& nZone);
