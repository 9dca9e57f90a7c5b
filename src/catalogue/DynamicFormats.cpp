// The coordinate-format catalogue's rows and their look-ups by index, kind and code.

#include "catalogue/DynamicFormats.h"

#include "foundation/Errors.h"
#include "geodesy/Datum.h"
#include "geodesy/Locations.h"
#include "projections/Projection.h"

// Holds the catalogue as two arrays of owning pointers, with the functions that add, free and read
// their rows. Grids are filtered and adjusted on the way in, so readers need no further checks on
// the code. Most readers go through FormatRow, which turns -1 and indexes past the end into null,
// and each then picks its own fallback value. A grid's datum is not stored but parsed from its WKT
// on request, and the short name builds on that.
CDynamicFormatArray DynamicFormatArray;
CDynamicUTMZoneArray DynamicUTMZoneArray;

namespace {

// A closed list: a grid added to the constant rows reaches the catalogue only if its code is
// accepted here too.
bool IsSupportedGridCode(UINT nCode)
{
    switch (nCode) {
    case 2100:
    case 2157:
    case 2193:
    case 2400:
    case 3006:
    case 24375:
    case 24376:
    case 24377:
    case 24378:
    case 24379:
    case 24380:
    case 24381:
    case 24383:
    case 28600:
    case 29902:
    case 29903:
        return true;
    default:
        return nCode >= 3019 && nCode <= 3024;
    }
}

// Overrides the location given in the row for the New Zealand and Swedish grids; other codes keep
// theirs.
UINT FixedGridLocation(UINT nCode, UINT nLocation)
{
    if (nCode == 2193)
        return LocationCode("nz");
    if (nCode == 2400 || nCode == 3006 || (nCode >= 3019 && nCode <= 3024))
        return LocationCode("se");
    return nLocation;
}

// Null for -1 and past the end; GetAt rejects the indexes below -1.
const CDynamicFormat* FormatRow(int nIndex)
{
    if (nIndex == -1 || nIndex >= DynamicFormatArray.GetSize())
        return nullptr;
    return DynamicFormatArray.GetAt(nIndex);
}

} // namespace

void AddDynamicFormat(UINT nKind, UINT nLocation, UINT nCode, CString strName, bool bFlag, CString strWKT)
{
    if (!IsSupportedGridCode(nCode))
        return;
    // The parameter is a copy, so the constant row keeps its "#" marks.
    strWKT.Replace(u'#', u'"');
    CDynamicFormat* pRow = new CDynamicFormat;
    pRow->m_nKind = nKind;
    pRow->m_nCode = nCode;
    pRow->m_nLocation = FixedGridLocation(nCode, nLocation);
    pRow->m_strName = strName;
    pRow->m_strWKT = strWKT;
    pRow->m_bFlag = bFlag;
    DynamicFormatArray.Add(pRow);
}

void AddDynamicUTMZone(int nEPSG, short nZone, CString strDatum, bool bFlag)
{
    CDynamicUTMZone* pRow = new CDynamicUTMZone;
    pRow->m_nEPSG = nEPSG;
    pRow->m_nZone = nZone;
    pRow->m_strDatum = strDatum;
    pRow->m_bFlag = bFlag;
    DynamicUTMZoneArray.Add(pRow);
}

// RemoveAll only drops the pointers, so the rows must be deleted first. Row pointers obtained
// earlier are dangling afterwards.
void FreeDynamicFormats()
{
    for (INT_PTR i = 0; i < DynamicFormatArray.GetSize(); ++i)
        delete DynamicFormatArray.GetAt(i);
    DynamicFormatArray.RemoveAll();
    for (INT_PTR i = 0; i < DynamicUTMZoneArray.GetSize(); ++i)
        delete DynamicUTMZoneArray.GetAt(i);
    DynamicUTMZoneArray.RemoveAll();
}

int GetDynamicFormatCount()
{
    return static_cast<int>(DynamicFormatArray.GetSize());
}

int FindDynamicFormat(UINT nKind, UINT nCode)
{
    for (INT_PTR i = 0; i < DynamicFormatArray.GetSize(); ++i) {
        const CDynamicFormat* pRow = DynamicFormatArray.GetAt(i);
        if (pRow->m_nKind == nKind && pRow->m_nCode == nCode)
            return static_cast<int>(i);
    }
    return -1;
}

UINT GetDynamicFormatKind(int nIndex)
{
    const CDynamicFormat* pRow = FormatRow(nIndex);
    return pRow ? pRow->m_nKind : LocationCode("equi");
}

UINT GetDynamicFormatCode(int nIndex)
{
    // FormatRow gives null both for -1 and past the end, but the code differs between them ('dd'
    // against 0), so -1 is caught first.
    if (nIndex == -1)
        return LocationCode("dd");
    const CDynamicFormat* pRow = FormatRow(nIndex);
    return pRow ? pRow->m_nCode : 0;
}

UINT GetDynamicFormatLocation(int nIndex)
{
    const CDynamicFormat* pRow = FormatRow(nIndex);
    return pRow ? pRow->m_nLocation : 0;
}

CString GetDynamicFormatWKT(int nIndex)
{
    const CDynamicFormat* pRow = FormatRow(nIndex);
    return pRow ? pRow->m_strWKT : CString();
}

CDatum* GetDynamicFormatDatum(int nIndex)
{
    CString strWKT = GetDynamicFormatWKT(nIndex);
    if (strWKT.IsEmpty())
        return nullptr;
    CString strProjCS, strGeoGCS, strMethod, strDatum;
    double dFalseEasting, dFalseNorthing, dCentralMeridian, dScaleFactor, dLatitudeOfOrigin;
    double dStandardParallel1, dStandardParallel2, dAzimuth = 0, dUnitFactor;
    // BreakWKT needs a variable for every part, though only the datum name is used. The text is
    // parsed anew on each call, and a WKT that cannot be broken up counts as having no datum.
    if (!CProjection::BreakWKT(strWKT, strProjCS, strGeoGCS, strMethod, strDatum, dFalseEasting, dFalseNorthing,
                               dCentralMeridian, dScaleFactor, dLatitudeOfOrigin, dStandardParallel1,
                               dStandardParallel2, dAzimuth, dUnitFactor))
        return nullptr;
    return FindDatumByESRIName(strDatum, false);
}

bool GetDynamicFormatLongName(int nIndex, CString& strName)
{
    if (nIndex == -1) {
        strName = u"Unknown Format";
        return false;
    }
    // If the thread is not ended after the report, the caller gets false and strName keeps its old
    // text.
    if (nIndex >= GetDynamicFormatCount()) {
        if (ReportAssertion(0, nIndex, __FILE__, __LINE__))
            ExitCurrentThread(-1);
        return false;
    }
    const CDynamicFormat* pRow = DynamicFormatArray.GetAt(nIndex);
    if (pRow->m_strQualifier.IsEmpty())
        strName = pRow->m_strName;
    else
        strName = pRow->m_strQualifier + u" " + pRow->m_strName;
    return true;
}

bool GetDynamicFormatShortName(int nIndex, CString& strName)
{
    if (nIndex == -1) {
        strName = u"Unknown Format";
        return false;
    }
    const CDynamicFormat* pRow = FormatRow(nIndex);
    if (!pRow)
        return false;
    if (!pRow->m_strShortName.IsEmpty()) {
        strName = pRow->m_strShortName;
        return true;
    }
    // The abbreviations are made on a copy; the stored long name stays as it is.
    CString strText = pRow->m_strName;
    if (CDatum* pDatum = GetDynamicFormatDatum(nIndex)) {
        CString strDisplayName;
        pDatum->GetDisplayName(strDisplayName);
        // The datum's display name is replaced before the fixed words below, since those
        // replacements could alter the very text being searched for.
        if (!strDisplayName.IsEmpty())
            strText.Replace(strDisplayName, pDatum->GetShortName());
        strText.Replace(u"NAD 1927", u"NAD27");
        strText.Replace(u"NAD 1983", u"NAD83");
        strText.Replace(u"WGS 1984", u"WGS84");
        strText.Replace(u"StatePlane ", u"");
        // " FIPS 1234": the blank before the word, the word, its blank and the zone number.
        int nFips = strText.Find(u"FIPS");
        // Nine characters are skipped from the "F": four letters, a blank and four digits. "NAD83
        // California III FIPS 0403 (US Feet)" becomes "NAD83 California III (US Feet)". A zone
        // number of another length would be cut wrongly.
        if (nFips >= 0)
            strText = strText.Left(nFips - 1) + strText.Mid(nFips + 9);
    }
    strName = strText;
    return true;
}
