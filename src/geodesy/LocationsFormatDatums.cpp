// The datums a coordinate format is offered with at a location.

#include "geodesy/Locations.h"

#include "catalogue/DynamicFormats.h"
#include "foundation/Errors.h"
#include "foundation/StringUtils.h"
#include "geodesy/Datum.h"
#include "projections/Projection.h"
#include "shell/SolvantricApp.h"

namespace {

// Chooses the datum codes to offer for a coordinate format and appends them to the caller's array.
// A format with a WKT is settled by the datum named there; otherwise its kind decides between
// fixed codes, the location's datum list and the datum of a dynamic format row. The codes go
// through AddDatumCode on each of these paths, so a 0 is not added.
bool IsNationalGridKind(UINT nKind)
{
    return nKind == LocationCode("albr") || nKind == LocationCode("ngla") || nKind == LocationCode("nglo") ||
           nKind == LocationCode("ngpc") || nKind == LocationCode("ngst") || nKind == LocationCode("ngsw") ||
           nKind == LocationCode("ngtm");
}

// A null datum adds nothing, which lets AddDatumOfWKT pass on its lookup result untested.
void AddCodeOfDatum(CUIntArray& arrCodes, const CDatum* pDatum)
{
    if (pDatum != nullptr)
        AddDatumCode(arrCodes, static_cast<UINT>(pDatum->GetDatumCode()));
}

// The datum that the WKT's DATUM clause names; strDatumName keeps its text when the WKT has
// no such clause.
void AddDatumOfWKT(CUIntArray& arrCodes, const CString& strWKT, CString& strDatumName)
{
    // BreakWKT fills a variable for each part of the WKT; only the datum name is used here.
    CString strProjCS, strGeoGCS, strMethod;
    double dFalseEasting = 0, dFalseNorthing = 0, dCentralMeridian = 0, dScaleFactor = 0, dLatitudeOfOrigin = 0;
    double dStandardParallel1 = 0, dStandardParallel2 = 0, dAzimuth = 0, dUnitFactor = 0;
    CProjection::BreakWKT(strWKT, strProjCS, strGeoGCS, strMethod, strDatumName, dFalseEasting, dFalseNorthing,
                          dCentralMeridian, dScaleFactor, dLatitudeOfOrigin, dStandardParallel1, dStandardParallel2,
                          dAzimuth, dUnitFactor);
    // The search goes by whatever strDatumName now holds, which without a DATUM clause is the text
    // the caller passed in.
    AddCodeOfDatum(arrCodes, FindDatumByESRIName(strDatumName, false));
}

void AddDatumOfAlbersRow(CUIntArray& arrCodes, UINT nSubcode)
{
    // The row is sought under 'albr' whichever national grid kind was asked for, so the subcode
    // alone selects it.
    const int nAlbers = FindDynamicFormat(LocationCode("albr"), nSubcode);
    if (const CDatum* pDatum = GetDynamicFormatDatum(nAlbers)) {
        AddCodeOfDatum(arrCodes, pDatum);
        return;
    }
    CString strFormatName;
    GetDynamicFormatLongName(nAlbers, strFormatName);
    CString strMessage;
    CStringUtils::Format(strMessage, _T("Couldn't find any matching datums for %s"), strFormatName);
    // The report of the failed command 1041, which has no help page of its own.
    if (g_pApp != nullptr)
        g_pApp->ReportCommandError(1041, strMessage, CString());
    else
        ShowErrorReport(strMessage, CString());
}

} // namespace

void GetDatumCodesForFormat(CUIntArray& arrCodes, UINT nLocationCode, UINT nKind, UINT nSubcode, CString& strDatumName)
{
    const CString strWKT = GetDynamicFormatWKT(FindDynamicFormat(nKind, nSubcode));
    // A WKT ends the choice even when its datum is not found: the array then stays as it was and
    // the kind is not consulted.
    if (!strWKT.IsEmpty()) {
        AddDatumOfWKT(arrCodes, strWKT, strDatumName);
        return;
    }
    if (nKind == LocationCode("merp") || nKind == LocationCode("merq") || nKind == LocationCode("merw")) {
        AddDatumCode(arrCodes, 6326);
    } else if (nKind == LocationCode("equi")) {
        GetLocationDatumCodes(arrCodes, nLocationCode);
    } else if (nKind == LocationCode("bng")) {
        AddDatumCode(arrCodes, 6277);
    } else if (nKind == LocationCode("utm")) {
        // This subcode has two fixed codes, offered in this order wherever the location is; other
        // 'utm' subcodes, such as 'mgrs', depend on the location's list.
        if (nSubcode == LocationCode("usng")) {
            AddDatumCode(arrCodes, 6269);
            AddDatumCode(arrCodes, 6326);
        } else {
            GetLocationDatumCodes(arrCodes, nLocationCode);
        }
    } else if (IsNationalGridKind(nKind)) {
        AddDatumOfAlbersRow(arrCodes, nSubcode);
    }
}
