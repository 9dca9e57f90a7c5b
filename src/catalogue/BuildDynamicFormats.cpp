// Filling the coordinate-format catalogue at start-up: built-in formats, national grids, UTM zones.

#include "catalogue/DynamicFormats.h"

#include "catalogue/CatalogueRowsPrivate.h"
#include "geodesy/Locations.h"

namespace {

// Fills the two global catalogue arrays in a fixed order. Built-in rows are copied field by field
// into new objects, national grids go through AddDynamicFormat, which may refuse them, and each
// run of UTM codes is spread into one row per zone. The arrays take over the allocated rows, which
// live until FreeDynamicFormats deletes them.
struct BuiltInFormatRow
{
    UINT nKind;
    UINT nCode;
    UINT nLocation;
    const TCHAR* pszShortName;
    const TCHAR* pszName;
};

// Indexes 0 to 10 of the format array; stored settings and the first-run defaults find
// them by kind and code.
const BuiltInFormatRow kBuiltInFormats[] = {
    {LocationCode("equi"), LocationCode("dd"), 0, u"Lat/Lon Degrees", u"hddd.ddddd\u00B0"},
    {LocationCode("equi"), LocationCode("dmm"), 0, u"Lat/Lon Degrees & Minutes", u"hddd\u00B0 mm.mmm'"},
    {LocationCode("equi"), LocationCode("dms"), 0, u"Lat/Lon Deg. Min. Sec.", u"hddd\u00B0 mm' ss.s\""},
    {LocationCode("equi"), LocationCode("dmnw"), 0, u"DDMM.MMM (NW)", u"_dddmm.mmm (North, West Positive)"},
    {LocationCode("utm"), LocationCode("utm"), 0, u"UTM", u"Universal Transverse Mercator"},
    {LocationCode("utm"), LocationCode("mgrs"), 0, u"MGRS", u"Military Grid Reference System"},
    {LocationCode("utm"), LocationCode("usng"), 0, u"USNG", u"United States National Grid"},
    {LocationCode("utm"), LocationCode("utmf"), 0, u"UTM (US ft)", u"Universal Transverse Mercator (US Survey Feet)"},
    {LocationCode("merq"), LocationCode("qrst"), 0, u"Quadtree QRST", u"Mercator Quadtree (QRST)"},
    {LocationCode("merq"), LocationCode("0123"), 0, u"Quadtree 0123", u"Mercator Quadtree (0123)"},
    {LocationCode("bng"), 27700, LocationCode("uk"), u"BNG", u"British National Grid"},
};

} // namespace

void BuildDynamicFormats()
{
    // These rows are added directly because AddDynamicFormat would drop them: 27700, for one, is
    // not a code it accepts. Their WKT stays empty, so GetDynamicFormatDatum gives null for them.
    for (const BuiltInFormatRow& row : kBuiltInFormats) {
        CDynamicFormat* pRow = new CDynamicFormat;
        pRow->m_nKind = row.nKind;
        pRow->m_nCode = row.nCode;
        pRow->m_nLocation = row.nLocation;
        pRow->m_strShortName = row.pszShortName;
        pRow->m_strName = row.pszName;
        DynamicFormatArray.Add(pRow);
    }
    // Refused grids leave no gap, so a grid's catalogue index cannot be worked out from i.
    for (int i = 0; i < g_nNationalGridRowCount; ++i) {
        const NationalGridRow& row = g_NationalGridRows[i];
        AddDynamicFormat(row.nKind, row.nLocation, row.nCode, row.pszName, false, row.pszWKT);
    }
    for (int i = 0; i < g_nUTMZoneRunCount; ++i) {
        const UTMZoneRun& run = g_UTMZoneRuns[i];
        // Southern zones are negative and count away from zero: a run starting at zone -1 gives
        // -1, -2, -3 for its first three codes, a run starting at 1 gives 1, 2, 3.
        const int nStep = run.nFirstZone < 0 ? -1 : 1;
        for (int nCode = run.nFirstCode; nCode <= run.nLastCode; ++nCode)
            AddDynamicUTMZone(nCode, static_cast<short>(run.nFirstZone + nStep * (nCode - run.nFirstCode)),
                              run.pszDatum, false);
    }
}
