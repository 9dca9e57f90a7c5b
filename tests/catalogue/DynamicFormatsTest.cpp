/*
 * Compares the built catalogue with literal tables: 33 format rows, made up of 11 built-in ones
 * and 22 national grids, and 804 UTM zone rows expanded from 201 runs. The fixture builds the
 * global arrays when they are empty and the tests then share them, so exact counts and indexes
 * hold only while each test leaves the arrays as it found them. Tests that add rows do so through
 * AppendedRows, which removes them again, and the lifetime test refills what it frees. The
 * look-ups are also tried with missing codes, with indexes outside the rows and with names to be
 * shortened.
 */
#include "catalogue/DynamicFormats.h"

#include "CatalogueFixture.h"
#include "catalogue/CatalogueRowsPrivate.h"
#include "foundation/RecordedReports.h"
#include "geodesy/Datum.h"
#include "projections/Projection.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Kinds are letters packed one byte each, in the way CodeOf does it at run time, so four letters
// fill a 32-bit UINT.
constexpr UINT kEqui = LocationCode("equi");
constexpr UINT kUTM = LocationCode("utm");
constexpr UINT kMerq = LocationCode("merq");
constexpr UINT kBNG = LocationCode("bng");
constexpr UINT kNgtm = LocationCode("ngtm");
constexpr UINT kNgla = LocationCode("ngla");

// Receives what BreakWKT reads from one row. bOk holds its return value and has to be checked
// before the other fields mean anything. The second standard parallel and the azimuth are there
// because the call needs a place for them; no test compares them.
struct ParsedGrid
{
    CString strProjCS, strGeoGCS, strMethod, strDatum;
    double dFalseEasting = 0, dFalseNorthing = 0, dCentralMeridian = 0, dScaleFactor = 0, dLatitudeOfOrigin = 0;
    double dStandardParallel1 = 0, dStandardParallel2 = 0, dAzimuth = 0, dUnitFactor = 0;
    bool bOk = false;
};

ParsedGrid ParseRow(int nIndex)
{
    ParsedGrid p;
    // The outputs are runs of arguments of the same type, so two swapped ones would still compile;
    // their order has to follow BreakWKT's.
    p.bOk = CProjection::BreakWKT(GetDynamicFormatWKT(nIndex), p.strProjCS, p.strGeoGCS, p.strMethod, p.strDatum,
                                  p.dFalseEasting, p.dFalseNorthing, p.dCentralMeridian, p.dScaleFactor,
                                  p.dLatitudeOfOrigin, p.dStandardParallel1, p.dStandardParallel2, p.dAzimuth,
                                  p.dUnitFactor);
    return p;
}

} // namespace

// Pins the position of the first 11 rows as well as their content, since other tests name them by
// index.
TEST_F(CatalogueTest, BuiltInRowsComeFirst)
{
    struct Row
    {
        UINT nKind, nCode, nLocation;
        const char* pszShortName;
        const char* pszName;
    };
    const Row rows[] = {
        {kEqui, LocationCode("dd"), 0, "Lat/Lon Degrees", "hddd.ddddd\u00B0"},
        {kEqui, LocationCode("dmm"), 0, "Lat/Lon Degrees & Minutes", "hddd\u00B0 mm.mmm'"},
        {kEqui, LocationCode("dms"), 0, "Lat/Lon Deg. Min. Sec.", "hddd\u00B0 mm' ss.s\""},
        {kEqui, LocationCode("dmnw"), 0, "DDMM.MMM (NW)", "_dddmm.mmm (North, West Positive)"},
        {kUTM, LocationCode("utm"), 0, "UTM", "Universal Transverse Mercator"},
        {kUTM, LocationCode("mgrs"), 0, "MGRS", "Military Grid Reference System"},
        {kUTM, LocationCode("usng"), 0, "USNG", "United States National Grid"},
        {kUTM, LocationCode("utmf"), 0, "UTM (US ft)", "Universal Transverse Mercator (US Survey Feet)"},
        {kMerq, LocationCode("qrst"), 0, "Quadtree QRST", "Mercator Quadtree (QRST)"},
        {kMerq, LocationCode("0123"), 0, "Quadtree 0123", "Mercator Quadtree (0123)"},
        {kBNG, 27700, LocationCode("uk"), "BNG", "British National Grid"},
    };
    // An assertion that ends the test, so that the loop does not read rows from a catalogue of the
    // wrong size. 33 is 11 built-in rows plus 22 grids.
    ASSERT_EQ(GetDynamicFormatCount(), 33);
    for (int i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GetDynamicFormatKind(i), rows[i].nKind);
        EXPECT_EQ(GetDynamicFormatCode(i), rows[i].nCode);
        EXPECT_EQ(GetDynamicFormatLocation(i), rows[i].nLocation);
        // Built-in rows carry no WKT, and so no datum can be found for them, not even for the
        // British grid.
        EXPECT_TRUE(GetDynamicFormatWKT(i).IsEmpty());
        EXPECT_EQ(GetDynamicFormatDatum(i), nullptr);
        CString strShort, strLong;
        EXPECT_TRUE(GetDynamicFormatShortName(i, strShort));
        EXPECT_TRUE(GetDynamicFormatLongName(i, strLong));
        EXPECT_EQ(Utf8(strShort), rows[i].pszShortName);
        EXPECT_EQ(Utf8(strLong), rows[i].pszName);
    }
    // Read as packed letters the value would be 0x6C, 0x34, or "l4"; a numeric code and a letter
    // code share one field, and the kind tells them apart.
    EXPECT_EQ(GetDynamicFormatCode(10), 0x6C34u); // the number 27700, not a letter code
}

// Checks each grid three ways: the row's own fields, the look-up by kind and code, and the
// projection values parsed back out of its WKT.
TEST_F(CatalogueTest, NationalGridsCarryTheirWKT)
{
    struct Row
    {
        UINT nKind;
        const char* pszLocation;
        UINT nCode;
        const char* pszName;
        const char* pszDatum;
        double dFalseEasting, dFalseNorthing, dCentralMeridian, dStandardParallel1, dScale, dLatitudeOfOrigin;
    };
    // Listed in the catalogue's own order, because the position in this table gives the expected
    // index. Transverse Mercator rows expect a standard parallel of 0; Lambert rows repeat the
    // latitude of origin there.
    const Row rows[] = {
        {kNgtm, "gr", 2100, "Greek Grid", "D_GGRS_1987", 500000, 0, 24, 0, 0.9996, 0},
        {kNgtm, "ie", 2157, "IRENET95 Irish Transverse Mercator", "D_IRENET95", 600000, 750000, -8, 0, 0.99982, 53.5},
        {kNgtm, "nz", 2193, "NZGD 2000 New Zealand Transverse Mercator", "D_NZGD_2000", 1600000, 10000000, 173, 0,
         0.9996, 0},
        {kNgtm, "se", 2400, "RT90 25 gon W", "D_RT_1990", 1500000, 0, 15.80827777777778, 0, 1, 0},
        {kNgtm, "se", 3006, "SWEREF99 TM", "D_SWEREF99", 500000, 0, 15, 0, 0.9996, 0},
        {kNgtm, "se", 3019, "RT90 75 gon V", "D_RT_1990", 1500000, 0, 11.30827777777778, 0, 1, 0},
        {kNgtm, "se", 3020, "RT90 5 gon V", "D_RT_1990", 1500000, 0, 13.55827777777778, 0, 1, 0},
        {kNgtm, "se", 3021, "RT90 25 gon V", "D_RT_1990", 1500000, 0, 15.80827777777778, 0, 1, 0},
        {kNgtm, "se", 3022, "RT90 0 gon", "D_RT_1990", 1500000, 0, 18.05827777777778, 0, 1, 0},
        {kNgtm, "se", 3023, "RT90 25 gon O", "D_RT_1990", 1500000, 0, 20.30827777777778, 0, 1, 0},
        {kNgtm, "se", 3024, "RT90 5 gon O", "D_RT_1990", 1500000, 0, 22.55827777777778, 0, 1, 0},
        {kNgla, "in", 24375, "Kalianpur 1937 India Zone IIb", "D_Kalianpur_1937", 2743185.69, 914395.23, 90, 26,
         0.99878641, 26},
        {kNgla, "in", 24376, "Kalianpur 1962 India Zone I", "D_Kalianpur_1962", 2743196.4, 914398.8, 68, 32.5,
         0.99878641, 32.5},
        {kNgla, "in", 24377, "Kalianpur 1962 India Zone IIa", "D_Kalianpur_1962", 2743196.4, 914398.8, 74, 26,
         0.99878641, 26},
        {kNgla, "in", 24378, "Kalianpur 1975 India Zone I", "D_Kalianpur_1975", 2743195.5, 914398.5, 68, 32.5,
         0.99878641, 32.5},
        {kNgla, "in", 24379, "Kalianpur 1975 India Zone IIa", "D_Kalianpur_1975", 2743195.5, 914398.5, 74, 26,
         0.99878641, 26},
        {kNgla, "in", 24380, "Kalianpur 1975 India Zone IIb", "D_Kalianpur_1975", 2743195.5, 914398.5, 90, 26,
         0.99878641, 26},
        {kNgla, "in", 24381, "Kalianpur 1975 India Zone III", "D_Kalianpur_1975", 2743195.5, 914398.5, 80, 19,
         0.99878641, 19},
        {kNgla, "in", 24383, "Kalianpur 1975 India Zone IV", "D_Kalianpur_1975", 2743195.5, 914398.5, 80, 12,
         0.99878641, 12},
        {kNgtm, "qa", 28600, "Qatar National Grid", "D_Qatar", 200000, 300000, 51.21666666666667, 0, 0.99999, 24.45},
        {kNgtm, "ie", 29902, "TM65 Irish Grid", "D_TM65", 200000, 250000, -8, 0, 1.000035, 53.5},
        {kNgtm, "ie", 29903, "TM75 Irish Grid", "D_TM75", 200000, 250000, -8, 0, 1.000035, 53.5},
    };
    ASSERT_EQ(GetDynamicFormatCount(), 33);
    for (int n = 0; n < 22; ++n) {
        const Row& row = rows[n];
        // The grids follow the 11 built-in rows, so n = 0 is row 11 (2100) and n = 21 is row 32
        // (29903).
        const int i = 11 + n;
        SCOPED_TRACE(row.nCode);
        EXPECT_EQ(GetDynamicFormatKind(i), row.nKind);
        EXPECT_EQ(GetDynamicFormatCode(i), row.nCode);
        EXPECT_EQ(GetDynamicFormatLocation(i), CodeOf(row.pszLocation));
        // Getting the same index back also shows that no earlier row has this kind and code.
        EXPECT_EQ(FindDynamicFormat(row.nKind, row.nCode), i);
        CString strLong;
        EXPECT_TRUE(GetDynamicFormatLongName(i, strLong));
        EXPECT_EQ(Utf8(strLong), row.pszName);

        const CString strWKT = GetDynamicFormatWKT(i);
        // The source texts write # for a quotation mark; one left over would mean that the
        // replacement was incomplete.
        EXPECT_EQ(strWKT.Find(u'#'), -1);
        EXPECT_EQ(strWKT.Find(u"PROJCS[\""), 0);
        ParsedGrid p = ParseRow(i);
        // Stops the whole test, not just this turn, since the values of a rejected WKT are not
        // worth comparing.
        ASSERT_TRUE(p.bOk);
        // The projected system is named like the row with underscores for spaces: "Greek Grid"
        // becomes "Greek_Grid".
        CString strProjCS = CString(row.pszName);
        strProjCS.Replace(u' ', u'_');
        EXPECT_EQ(Utf8(p.strProjCS), Utf8(strProjCS));
        EXPECT_EQ(Utf8(p.strDatum), row.pszDatum);
        // The geographic system normally takes the datum's name with GCS_ for D_: skipping two
        // characters of "D_TM65" gives "GCS_TM65". Qatar is the exception, as its system name
        // carries a year that the datum name lacks.
        EXPECT_EQ(Utf8(p.strGeoGCS),
                  row.nCode == 28600 ? std::string("GCS_Qatar_1974") : "GCS_" + std::string(row.pszDatum + 2));
        EXPECT_EQ(Utf8(p.strMethod), row.nKind == kNgtm ? "Transverse_Mercator" : "Lambert_Conformal_Conic");
        // Compared without a tolerance, so the parsed number must be exactly the double that the
        // literal in the table gives.
        EXPECT_EQ(p.dFalseEasting, row.dFalseEasting);
        EXPECT_EQ(p.dFalseNorthing, row.dFalseNorthing);
        EXPECT_EQ(p.dCentralMeridian, row.dCentralMeridian);
        EXPECT_EQ(p.dStandardParallel1, row.dStandardParallel1);
        EXPECT_EQ(p.dScaleFactor, row.dScale);
        EXPECT_EQ(p.dLatitudeOfOrigin, row.dLatitudeOfOrigin);
        // A factor of 1 means metres, the unit in which the false eastings and northings above are
        // given.
        EXPECT_EQ(p.dUnitFactor, 1.0);

        // Every grid gets a datum from the real datum table, by its DATUM and its GEOGCS name.
        CDatum* pDatum = GetDynamicFormatDatum(i);
        EXPECT_NE(pDatum, nullptr) << row.pszDatum;
        EXPECT_EQ(pDatum, FindDatumByESRIName(p.strDatum, false));
        EXPECT_NE(FindDatumByESRIName(p.strGeoGCS, false), nullptr) << Utf8(p.strGeoGCS);
    }
}

// Kind and code must both match. Code 2100 is found under one kind and missed under two others,
// and 27700 is found only under the British grid's own kind.
TEST_F(CatalogueTest, FindByKindAndCode)
{
    struct Case
    {
        UINT nKind, nCode;
        int nIndex;
    };
    // An expected -1 marks a miss. The last one, 32633, does exist as a UTM zone, but those rows
    // live in a separate array that this look-up does not search.
    const Case cases[] = {
        {kEqui, LocationCode("dd"), 0},
        {kEqui, LocationCode("dmnw"), 3},
        {kUTM, LocationCode("utm"), 4},
        {kMerq, LocationCode("0123"), 9},
        {kBNG, 27700, 10},
        {kNgtm, 2100, 11},
        {kNgtm, 2193, 13},
        {kNgla, 24383, 29},
        {kNgtm, 29903, 32},
        {LocationCode("merw"), 3857, -1},
        {kNgtm, 27700, -1},
        {kNgla, 2100, -1},
        {kNgtm, 24375, -1},
        {LocationCode("nglo"), 2100, -1},
        {LocationCode("ngsw"), 21781, -1},
        {kNgtm, 2099, -1},
        {kUTM, 32633, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindDynamicFormat(c.nKind, c.nCode), c.nIndex) << c.nKind << " " << c.nCode;
}

TEST_F(CatalogueTest, LocationsListTheirGrids)
{
    std::map<UINT, int> gridsPerLocation;
    for (int i = 0; i < GetDynamicFormatCount(); ++i) {
        // Ten of the built-in rows have location 0 and are left out, which leaves 23: the 22 grids
        // and the British one.
        if (GetDynamicFormatLocation(i) != 0)
            ++gridsPerLocation[GetDynamicFormatLocation(i)];
    }
    const std::map<UINT, int> expected = {
        {LocationCode("gr"), 1}, {LocationCode("ie"), 3}, {LocationCode("in"), 8}, {LocationCode("nz"), 1},
        {LocationCode("qa"), 1}, {LocationCode("se"), 8}, {LocationCode("uk"), 1},
    };
    // Comparing whole maps also catches a location that should not be there, which a check of the
    // seven expected ones alone would miss.
    EXPECT_EQ(gridsPerLocation, expected);
    for (const auto& [nLocation, nCount] : expected)
        EXPECT_FALSE(GetLocationName(nLocation).IsEmpty()) << nLocation;
}

// Index -1 and an index past the end are answered differently, and callers may depend on either,
// so both are pinned down for each accessor.
TEST_F(CatalogueTest, IndexesOutsideTheRows)
{
    const int nEnd = GetDynamicFormatCount();
    EXPECT_EQ(GetDynamicFormatKind(-1), kEqui);
    // 25700 is 0x6464, the packed letters "dd", so together with the kind above index -1 answers
    // like the first row, plain degrees.
    EXPECT_EQ(GetDynamicFormatCode(-1), 25700u);
    EXPECT_EQ(GetDynamicFormatKind(nEnd), kEqui);
    EXPECT_EQ(GetDynamicFormatCode(nEnd), 0u);
    for (int nIndex : {-1, nEnd, nEnd + 100}) {
        EXPECT_EQ(GetDynamicFormatLocation(nIndex), 0u);
        EXPECT_TRUE(GetDynamicFormatWKT(nIndex).IsEmpty());
        EXPECT_EQ(GetDynamicFormatDatum(nIndex), nullptr);
    }

    // The marker text shows whether the output is written: -1 replaces it with "Unknown Format"
    // while an index past the end leaves it alone, though both return FALSE.
    CString strName = u"kept";
    EXPECT_FALSE(GetDynamicFormatShortName(-1, strName));
    EXPECT_EQ(Utf8(strName), "Unknown Format");
    strName = u"kept";
    EXPECT_FALSE(GetDynamicFormatShortName(nEnd, strName));
    EXPECT_EQ(Utf8(strName), "kept");
    strName = u"kept";
    EXPECT_FALSE(GetDynamicFormatLongName(-1, strName));
    EXPECT_EQ(Utf8(strName), "Unknown Format");

    // Past the end the long name is a failed internal check: reported, then the operation is abandoned.
    RecordedReports reports;
    // The pointer is kept and tested after the try block, so a call that throws nothing fails the
    // test instead of passing unnoticed.
    CInternalErrorException* pCaught = nullptr;
    try {
        GetDynamicFormatLongName(nEnd, strName);
    } catch (CInternalErrorException* e) {
        pCaught = e;
    }
    ASSERT_NE(pCaught, nullptr);
    EXPECT_EQ(pCaught->m_nSecondValue, nEnd);
    // The exception is thrown as a pointer, so whoever catches it must delete it.
    pCaught->Delete();
    EXPECT_EQ(reports.messages.size(), 1u);

    // Below -1 only the array access answers.
    for (auto lookup : {+[] { GetDynamicFormatKind(-2); }, +[] { GetDynamicFormatWKT(-5); }}) {
        // The unary plus in the list above turns each lambda without captures into a plain
        // function pointer, which gives both entries one type to loop over.
        CInvalidArgException* pInvalid = nullptr;
        try {
            lookup();
        } catch (CInvalidArgException* e) {
            pInvalid = e;
        }
        ASSERT_NE(pInvalid, nullptr);
        pInvalid->Delete();
    }
}

TEST_F(CatalogueTest, LongNamePutsTheQualifierFirst)
{
    AppendedRows rows;
    int nIndex = rows.AddFormat(kNgtm, 1, u"Texas North", CString());
    // AddFormat has no parameter for the qualifier, so it is set on the stored row, which
    // AppendedRows deletes at the end.
    DynamicFormatArray.GetAt(nIndex)->m_strQualifier = u"NAD83";
    CString strName;
    EXPECT_TRUE(GetDynamicFormatLongName(nIndex, strName));
    EXPECT_EQ(Utf8(strName), "NAD83 Texas North");
}

TEST_F(CatalogueTest, ShortNamesAbbreviateTheDatumAndStatePlaneWords)
{
    // Shortening happens only for a datum that the table holds, so without this entry the cases
    // below would fail for a reason that has nothing to do with the names.
    ASSERT_NE(FindDatumByESRIName(u"D_North_American_1983", false), nullptr);

    struct Case
    {
        const char16_t* pszName;
        const char16_t* pszDatum;
        const char* pszShort;
    };
    // The WKT datum only has to be known; the words replaced come from the name itself, which is
    // why NAD 1927 and WGS 1984 names work with a 1983 datum here. A FIPS number goes together
    // with the space before it, so "FIPS 0401 Zone", which has none, keeps the space after it and
    // becomes " Zone". StatePlane is removed wherever it occurs.
    const Case cases[] = {
        {u"NAD 1983 StatePlane Texas North FIPS 4201 Feet", u"D_North_American_1983", "NAD83 Texas North Feet"},
        {u"NAD 1927 StatePlane Ohio South FIPS 3402", u"D_North_American_1983", "NAD27 Ohio South"},
        {u"WGS 1984 Arctic Polar Stereographic", u"D_North_American_1983", "WGS84 Arctic Polar Stereographic"},
        {u"FIPS 0401 Zone", u"D_North_American_1983", " Zone"},
        {u"StatePlane StatePlane Maine", u"D_North_American_1983", "Maine"},
        // a datum the table does not hold leaves the name as it is
        {u"NAD 1983 StatePlane Texas North FIPS 4201 Feet", u"D_Nowhere_1900",
         "NAD 1983 StatePlane Texas North FIPS 4201 Feet"},
    };
    AppendedRows rows;
    for (const Case& c : cases) {
        // All cases share the code 900000, which does no harm because the row is read by the index
        // that AddFormat returns and not looked up by code.
        int nIndex = rows.AddFormat(kNgla, 900000, c.pszName, ProjectedWKTOnDatum(c.pszDatum));
        CString strShort;
        EXPECT_TRUE(GetDynamicFormatShortName(nIndex, strShort));
        EXPECT_EQ(Utf8(strShort), c.pszShort);
    }

    // The datum's display name becomes its short name.
    int nIndex = rows.AddFormat(kNgtm, 900001, u"Tonga Geodetic Datum 2005 / UTM zone 1S",
                                ProjectedWKTOnDatum(u"D_Tonga_Geodetic_Datum_2005"));
    CString strShort;
    EXPECT_TRUE(GetDynamicFormatShortName(nIndex, strShort));
    EXPECT_EQ(Utf8(strShort), "TGD2005 / UTM zone 1S");

    // A catalogue grid has no short name of its own.
    EXPECT_TRUE(GetDynamicFormatShortName(FindDynamicFormat(kNgtm, 3006), strShort));
    // The text itself is left open here; the test asks only for a name that is not empty.
    EXPECT_FALSE(strShort.IsEmpty());
}

TEST_F(CatalogueTest, TheAddFilterKeepsOnlySupportedGrids)
{
    AppendedRows rows;
    const int nBefore = GetDynamicFormatCount();
    // The suffix digit of the location is expected to go, so "nz2" is stored as "nz", and each #
    // becomes a quotation mark.
    AddDynamicFormat(kNgtm, LocationCode("nz2"), 2193, u"NZ", false, u"PROJCS[#NZ#]");
    AddDynamicFormat(kNgtm, LocationCode("se3"), 3006, u"SE", false, u"");
    AddDynamicFormat(kNgtm, LocationCode("se2"), 3021, u"SE", false, u"");
    AddDynamicFormat(kNgtm, LocationCode("qa"), 28600, u"QA", false, u"");
    // Most of these lie right beside supported codes: 3018 and 3025 enclose the run 3019 to 3024,
    // and 24382 is the gap between 24381 and 24383.
    for (UINT nDropped : {2099u, 3018u, 3025u, 24382u, 27700u, 102550u, 0u})
        AddDynamicFormat(LocationCode("sptm"), LocationCode("us"), nDropped, u"X", false, u"#");
    // The four added codes are already in the catalogue, so this also shows that the filter
    // accepts a repeated code.
    ASSERT_EQ(GetDynamicFormatCount(), nBefore + 4);
    EXPECT_EQ(GetDynamicFormatLocation(nBefore), LocationCode("nz"));
    EXPECT_EQ(Utf8(GetDynamicFormatWKT(nBefore)), "PROJCS[\"NZ\"]");
    EXPECT_EQ(GetDynamicFormatDatum(nBefore), nullptr); // a WKT the reader rejects names no datum
    CString strShort;
    EXPECT_TRUE(GetDynamicFormatShortName(nBefore, strShort));
    // With no datum to go by, the short name is the full name unchanged.
    EXPECT_EQ(Utf8(strShort), "NZ");
    EXPECT_EQ(GetDynamicFormatLocation(nBefore + 1), LocationCode("se"));
    EXPECT_EQ(GetDynamicFormatLocation(nBefore + 2), LocationCode("se"));
    EXPECT_EQ(GetDynamicFormatLocation(nBefore + 3), LocationCode("qa"));
}

// Checks the compact table before expansion. A run stands for consecutive codes with consecutive
// zones on one datum, so a mistake in one end would shift a whole series of rows. It reads the
// static table only and needs no built catalogue.
TEST(UTMZoneRuns, RunsAreConsistent)
{
    ASSERT_EQ(g_nUTMZoneRunCount, 201);
    int nRows = 0;
    int nPreviousCode = 0;
    for (int i = 0; i < g_nUTMZoneRunCount; ++i) {
        const UTMZoneRun& run = g_UTMZoneRuns[i];
        SCOPED_TRACE(run.nFirstCode);
        // Compared with the last code of the previous run, so the runs are both in ascending order
        // and free of overlap.
        EXPECT_GT(run.nFirstCode, nPreviousCode);
        EXPECT_GE(run.nLastCode, run.nFirstCode);
        // Both ends on one side of the equator, the magnitude rising with the code.
        EXPECT_EQ(run.nFirstZone < 0, run.nLastZone < 0);
        // Southern zones are negative, so magnitudes are compared. Codes 32701 to 32760 for zones
        // -1 to -60 would give 60 - 1 = 59 on both sides.
        EXPECT_EQ(std::abs(run.nLastZone) - std::abs(run.nFirstZone), run.nLastCode - run.nFirstCode);
        EXPECT_GE(std::abs(run.nFirstZone), 1);
        EXPECT_LE(std::abs(run.nLastZone), 60);
        EXPECT_NE(CString(run.pszDatum).GetLength(), 0);
        // Both ends belong to the run, hence the plus one; a run of a single code counts as 1.
        nRows += run.nLastCode - run.nFirstCode + 1;
        nPreviousCode = run.nLastCode;
    }
    // The same number that UTMZoneRows expects in the built array, so expansion neither loses nor
    // adds a row.
    EXPECT_EQ(nRows, 804);
}

TEST_F(CatalogueTest, UTMZoneRows)
{
    ASSERT_EQ(DynamicUTMZoneArray.GetSize(), 804);
    std::map<int, const CDynamicUTMZone*> byCode;
    // Ordered by Compare, which is case-sensitive, so two spellings of a datum that differ only in
    // case would count as two and change the total of 147.
    std::set<CString, bool (*)(const CString&, const CString&)> datums(
        [](const CString& a, const CString& b) { return a.Compare(b) < 0; });
    int nPrevious = 0;
    for (INT_PTR i = 0; i < DynamicUTMZoneArray.GetSize(); ++i) {
        const CDynamicUTMZone* pRow = DynamicUTMZoneArray.GetAt(i);
        // Strictly rising codes rule out duplicates, so the map filled below keeps one row for
        // each code.
        EXPECT_GT(pRow->m_nEPSG, nPrevious);
        nPrevious = pRow->m_nEPSG;
        EXPECT_GE(std::abs(pRow->m_nZone), 1);
        EXPECT_LE(std::abs(pRow->m_nZone), 60);
        EXPECT_FALSE(pRow->m_bFlag);
        // A code must not be both a zone and a grid, or the same number would have two meanings.
        EXPECT_EQ(FindDynamicFormat(kNgtm, pRow->m_nEPSG), -1);
        EXPECT_EQ(FindDynamicFormat(kNgla, pRow->m_nEPSG), -1);
        byCode[pRow->m_nEPSG] = pRow;
        datums.insert(pRow->m_strDatum);
    }
    EXPECT_EQ(datums.size(), 147u);
    // Every datum of the table is one the real datum table knows by exactly that name.
    for (const CString& strDatum : datums)
        EXPECT_NE(FindDatumByESRIName(strDatum, false), nullptr) << Utf8(strDatum);

    struct Case
    {
        int nCode;
        int nZone;
        const char* pszDatum;
    };
    // A negative zone lies south of the equator: 32633 is zone 33 and 32733 is zone -33. The list
    // favours the ends of series and places where the zone jumps, such as 3141 to 3142, which goes
    // from -60 to -1.
    const Case cases[] = {
        {2040, 30, "D_Locodjo_1965"},
        {32633, 33, "D_WGS_1984"},
        {32733, -33, "D_WGS_1984"},
        {32601, 1, "D_WGS_1984"},
        {32760, -60, "D_WGS_1984"},
        {32301, -1, "D_WGS_1972"},
        {2133, -58, "D_NZGD_2000"},
        {2135, -60, "D_NZGD_2000"},
        {27258, -58, "D_New_Zealand_1949"},
        {27260, -60, "D_New_Zealand_1949"},
        {5700, -1, "D_NZGD_2000"},
        {3141, -60, "D_Fiji_1956"},
        {3142, -1, "D_Fiji_1956"},
        {102097, 26, "D_ETRS_1989"},
        {102098, 27, "D_ETRS_1989"},
        {102099, 39, "D_ETRS_1989"},
        {3726, 19, "D_NAD_1983_NSRS2007"},
        {5490, 20, "Reseau_Geodesique_des_Antilles_Francaises_2009"},
        {103876, 18, "North_American_Datum_of_1983_(CSRS)_version_6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCode);
        // Must come before the accesses below, because operator[] would insert a null pointer for
        // a missing code and the test would then dereference it.
        ASSERT_EQ(byCode.count(c.nCode), 1u);
        EXPECT_EQ(byCode[c.nCode]->m_nZone, c.nZone);
        EXPECT_EQ(Utf8(byCode[c.nCode]->m_strDatum), c.pszDatum);
    }
    // Codes just past a series, such as 32661 after zone 60 at 32660, and two that belong to grids
    // in the format array.
    for (int nAbsent : {32661, 32761, 2039, 103877, 27700, 2100})
        EXPECT_EQ(byCode.count(nAbsent), 0u) << nAbsent;
}

// Uses no fixture, so it builds the catalogue itself first and would otherwise compare against
// arrays that may already be empty.
TEST(DynamicFormatsLifetime, FreeEmptiesBothArraysAndTheBuildRefillsThem)
{
    EnsureCatalogue();
    FreeDynamicFormats();
    EXPECT_EQ(GetDynamicFormatCount(), 0);
    EXPECT_EQ(DynamicUTMZoneArray.GetSize(), 0);
    // A look-up in the emptied catalogue must answer with a miss and not touch a freed row.
    EXPECT_EQ(FindDynamicFormat(kEqui, LocationCode("dd")), -1);
    // Besides being checked, the rebuild gives the tests that run later their rows back; the same
    // counts show that nothing was left over or added twice.
    BuildDynamicFormats();
    EXPECT_EQ(GetDynamicFormatCount(), 33);
    EXPECT_EQ(DynamicUTMZoneArray.GetSize(), 804);
}
