// EPSG codes to the program's terms: replaced codes remapped, and a code's location, datum and zone.

#include "catalogue/DynamicFormats.h"

#include "catalogue/EPSGRemap.h"
#include "geodesy/Datum.h"
#include "geodesy/Locations.h"

#include <algorithm>

UINT RemapEPSGCode(UINT nCode)
{
    const EPSGRemapPair* pEnd = g_EPSGRemapTable + g_nEPSGRemapCount;
    const EPSGRemapPair* pPair = std::lower_bound(g_EPSGRemapTable, pEnd, nCode,
                                                  [](const EPSGRemapPair& pair, UINT n) { return pair.nFrom < n; });
    return pPair != pEnd && pPair->nFrom == nCode ? pPair->nTo : nCode;
}

namespace {

// The first location, in table order, whose UTM datums include the datum; 0 for none. The
// UTM row has no WKT, so the datums offered with it at a location are the location's own list.
UINT FindLocationOfferingDatum(const CDatum* pDatum)
{
    const UINT nDatumCode = static_cast<UINT>(pDatum->GetDatumCode());
    for (const LocationRecord& location : g_LocationTable) {
        CUIntArray arrCodes;
        GetLocationDatumCodes(arrCodes, location.code);
        for (INT_PTR i = 0; i < arrCodes.GetSize(); ++i) {
            if (arrCodes.GetAt(i) == nDatumCode)
                return location.code;
        }
    }
    return 0;
}

} // namespace

int ResolveEPSGCode(int nCode, UINT& nLocation, CDatum*& pDatum, int& nZone)
{
    const UINT nResolved = RemapEPSGCode(static_cast<UINT>(nCode));

    for (int i = 0; i < GetDynamicFormatCount(); ++i) {
        const UINT nKind = GetDynamicFormatKind(i);
        if (nKind == LocationCode("merq") || nKind == LocationCode("utm") || nKind == LocationCode("equi"))
            continue;
        if (GetDynamicFormatCode(i) != nResolved)
            continue;
        nLocation = GetDynamicFormatLocation(i);
        pDatum = nKind == LocationCode("bng") ? GetDatumOSGB36() : GetDynamicFormatDatum(i);
        return i;
    }

    for (INT_PTR i = 0; i < DynamicUTMZoneArray.GetSize(); ++i) {
        const CDynamicUTMZone* pRow = DynamicUTMZoneArray.GetAt(i);
        if (static_cast<UINT>(pRow->m_nEPSG) != nResolved)
            continue;
        CDatum* pFound = FindDatumByESRIName(pRow->m_strDatum, false);
        if (!pFound)
            continue;
        pDatum = pFound;
        if (UINT nFoundLocation = FindLocationOfferingDatum(pFound)) {
            nLocation = nFoundLocation;
            nZone = pRow->m_nZone;
            return FindDynamicFormat(LocationCode("utm"), LocationCode("utm"));
        }
    }

    if (CDatum* pFound = FindDatumByGCSCode(static_cast<int>(nResolved))) {
        if (UINT nFoundLocation = FindLocationOfferingDatum(pFound)) {
            pDatum = pFound;
            nLocation = nFoundLocation;
            return FindDynamicFormat(LocationCode("equi"), LocationCode("dd"));
        }
    }
    return -1;
}
