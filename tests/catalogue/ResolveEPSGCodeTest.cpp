/*
 * Checks how a numeric EPSG code is turned into a catalogue row, a location, a datum and a UTM
 * zone, and checks the remap table that swaps superseded codes for current ones on the way. The
 * first two tests read the remap table alone; the others run on CatalogueTest, since they compare
 * against the catalogue and datum tables. Resolve() starts from fresh outputs, so a field still at
 * its default tells that the lookup left it unwritten. The last two tests append rows of their own
 * to force shared codes and unknown datums.
 */
#include "catalogue/DynamicFormats.h"

#include "CatalogueFixture.h"
#include "catalogue/EPSGRemap.h"
#include "geodesy/Datum.h"

#include <gtest/gtest.h>

#include <set>

namespace {

struct Resolution
{
    // Neither a row index nor the -1 of a failed lookup, so it cannot pass for a result.
    int nIndex = -2;
    UINT nLocation = 0;
    CDatum* pDatum = nullptr;
    int nZone = 0;
};

Resolution Resolve(int nCode)
{
    Resolution r;
    r.nIndex = ResolveEPSGCode(nCode, r.nLocation, r.pDatum, r.nZone);
    return r;
}

} // namespace

TEST(EPSGRemap, TableIsSortedAndMapsOnce)
{
    // Stops the test on an empty table, because begin() and rbegin() are dereferenced below.
    ASSERT_GT(g_nEPSGRemapCount, 0);
    std::set<UINT> inputs;
    for (int i = 0; i < g_nEPSGRemapCount; ++i) {
        if (i > 0) {
            // Strictly less, so this rules out duplicate inputs as well as a wrong order.
            EXPECT_LT(g_EPSGRemapTable[i - 1].nFrom, g_EPSGRemapTable[i].nFrom);
        }
        inputs.insert(g_EPSGRemapTable[i].nFrom);
        EXPECT_NE(g_EPSGRemapTable[i].nFrom, g_EPSGRemapTable[i].nTo);
    }
    // One lookup must be enough: 2181 gives 102550, so 102550 may not be an input itself. This
    // needs a second pass, as the set of inputs is complete only after the first.
    for (int i = 0; i < g_nEPSGRemapCount; ++i)
        EXPECT_EQ(inputs.count(g_EPSGRemapTable[i].nTo), 0u) << g_EPSGRemapTable[i].nTo;
    EXPECT_EQ(*inputs.begin(), 2036u);
    EXPECT_EQ(*inputs.rbegin(), 103799u);
    EXPECT_EQ(g_nEPSGRemapCount, 922);
}

TEST(EPSGRemap, SetsAndTellingRows)
{
    struct Range
    {
        UINT nFrom, nTo;
        int nPairs;
        UINT nSmallest, nLargest;
    };
    // ESRI ids and the old EPSG codes ESRI lists under an ESRI id; below the ESRI ids, the old
    // EPSG codes replaced by newer ones (98) and those of the seven Turkey zones.
    const Range ranges[] = {
        {2036, 53999, 98 + 7, 2036, 32077},    {2181, 2187, 7, 2181, 2187},           {54000, 101999, 4, 54035, 65163},
        {102000, 102999, 485, 102006, 102999}, {103000, 103999, 328, 103000, 103799},
    };
    // The first range spans the second, so the seven codes 2181 to 2187 count in both. Without
    // that overlap the pairs add up to the table's size: 105 + 4 + 485 + 328 = 922. A row added to
    // the table changes its range here and the total in the test above.
    for (const Range& range : ranges) {
        int nPairs = 0;
        // Starting at the far ends makes a range without rows fail on its bounds too.
        UINT nSmallest = ~0u, nLargest = 0;
        for (int i = 0; i < g_nEPSGRemapCount; ++i) {
            UINT n = g_EPSGRemapTable[i].nFrom;
            if (n < range.nFrom || n > range.nTo)
                continue;
            ++nPairs;
            nSmallest = std::min(nSmallest, n);
            nLargest = std::max(nLargest, n);
        }
        EXPECT_EQ(nPairs, range.nPairs) << range.nFrom;
        EXPECT_EQ(nSmallest, range.nSmallest);
        EXPECT_EQ(nLargest, range.nLargest);
    }

    struct Pair
    {
        UINT nFrom, nTo;
    };
    // The unchanged codes include 3857, which is the output of 102100 but no input, and 0 and
    // 0xFFFFFFFF, which lie beyond both ends of the table (2036 to 103799).
    const Pair pairs[] = {
        {2036, 2953},
        {29900, 29902},
        {31917, 31986},
        {31918, 31987},
        {31919, 31988},
        {31920, 31989},
        {31921, 31990},
        {31922, 31991},
        {32074, 32064},
        {32075, 32065},
        {32076, 32066},
        {32077, 32067},
        // MGI 1901 Balkans zones and the Slovenia Grid, replaced together.
        {3907, 8677},
        {3908, 8678},
        {3910, 8679},
        {3911, 8686},
        {2181, 102550},
        {2182, 102551},
        {2183, 102552},
        {2184, 102553},
        {2185, 102554},
        {2186, 102555},
        {2187, 102556},
        {54035, 8857},
        {54036, 8858},
        {54037, 8859},
        {65163, 3088},
        {102006, 3338},
        {102100, 3857},
        {102110, 2154},
        {102113, 3785},
        {102200, 2195},
        {103000, 6421},
        {103797, 4487},
        {103798, 4488},
        {103799, 4489},
        // codes the table does not hold come back unchanged
        {2099, 2099},
        {3857, 3857},
        {32633, 32633},
        {27700, 27700},
        {0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const Pair& pair : pairs)
        EXPECT_EQ(RemapEPSGCode(pair.nFrom), pair.nTo) << pair.nFrom;
}

// A code in the nFrom column is exchanged for its nTo, so a grid, UTM zone or geographic system
// filed under such a code could not be found by it. Adding a remap row or a catalogue row can
// break this.
TEST_F(CatalogueTest, RemapNeverHidesARowOrAGeographicSystem)
{
    for (int i = 0; i < g_nEPSGRemapCount; ++i) {
        const UINT nFrom = g_EPSGRemapTable[i].nFrom;
        for (int n = 0; n < GetDynamicFormatCount(); ++n)
            EXPECT_NE(GetDynamicFormatCode(n), nFrom) << n;
        for (INT_PTR n = 0; n < DynamicUTMZoneArray.GetSize(); ++n)
            EXPECT_NE(static_cast<UINT>(DynamicUTMZoneArray.GetAt(n)->m_nEPSG), nFrom);
        EXPECT_EQ(FindDatumByGCSCode(static_cast<int>(nFrom)), nullptr) << nFrom;
    }
}

TEST_F(CatalogueTest, ResolvesCodes)
{
    struct Case
    {
        int nCode;
        int nIndex;
        const char* pszLocation;  // null: not checked beyond "written"
        const char16_t* pszDatum; // ESRI name of the expected datum; null for none
        int nZone;                // 0: not written
    };
    // UTM zones share row 4 and differ by nZone, which is negative in the south: 32633 gives 33
    // and 32733 gives -33. 4326 is a geographic system, so it gives row 0 and no zone.
    const Case cases[] = {
        {27700, 10, "uk", nullptr, 0}, // the British grid: OSGB 1936, checked below
        {2100, 11, "gr", u"D_GGRS_1987", 0},
        {29900, 31, "ie", u"D_TM65", 0},
        {2193, 13, "nz", u"D_NZGD_2000", 0},
        {24383, 29, "in", u"D_Kalianpur_1975", 0},
        {32633, 4, "wrld", u"D_WGS_1984", 33},
        {32733, 4, "wrld", u"D_WGS_1984", -33},
        {32201, 4, nullptr, u"D_WGS_1972", 1},
        {2135, 4, nullptr, u"D_NZGD_2000", -60},
        {102097, 4, nullptr, u"D_ETRS_1989", 26},
        {31917, 4, nullptr, u"D_SIRGAS", 17},                 // remapped to 31986
        {103797, 4, nullptr, u"D_Mexican_Datum_of_1993", 14}, // remapped to 4487
        {4326, 0, "wrld", u"D_WGS_1984", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCode);
        Resolution r = Resolve(c.nCode);
        EXPECT_EQ(r.nIndex, c.nIndex);
        if (c.pszLocation) {
            EXPECT_EQ(r.nLocation, CodeOf(c.pszLocation));
        } else {
            EXPECT_FALSE(GetLocationName(r.nLocation).IsEmpty()) << r.nLocation;
        }
        if (c.pszDatum) {
            EXPECT_EQ(r.pDatum, FindDatumByESRIName(c.pszDatum, false));
        }
        // The comparison above would also hold if the name were unknown and both pointers null;
        // this check excludes that.
        EXPECT_NE(r.pDatum, nullptr);
        EXPECT_EQ(r.nZone, c.nZone);
    }
    EXPECT_EQ(Resolve(27700).pDatum, GetDatumOSGB36());
}

TEST_F(CatalogueTest, CodesNothingKnowsLeaveTheOutputsAlone)
{
    // 3857 and 102100: the Mercator systems are not in the catalogue; 2181 becomes an ESRI id
    // of a grid the catalogue does not keep.
    for (int nCode : {3857, 102100, 2099, 2181, 0, -1, 999999}) {
        SCOPED_TRACE(nCode);
        Resolution r;
        // Set by hand instead of through Resolve(), so that a failed lookup writing 0 would show.
        // Callers may thus keep earlier values in these variables when the result is -1.
        r.nLocation = 77;
        r.nZone = 77;
        r.nIndex = ResolveEPSGCode(nCode, r.nLocation, r.pDatum, r.nZone);
        EXPECT_EQ(r.nIndex, -1);
        EXPECT_EQ(r.nLocation, 77u);
        EXPECT_EQ(r.pDatum, nullptr);
        EXPECT_EQ(r.nZone, 77);
    }
}

TEST_F(CatalogueTest, PassOrderDecidesBetweenTablesThatShareACode)
{
    AppendedRows rows;
    // A UTM zone with a grid's code, and one with a geographic system's code.
    AddDynamicUTMZone(2100, 34, u"D_WGS_1984", false);
    // Row 4 for this code, where ResolvesCodes gets row 0, shows that UTM zones are searched
    // before geographic systems.
    AddDynamicUTMZone(4326, 31, u"D_WGS_1984", false);
    // A zone whose datum is unknown is passed over for the next row of the same code.
    AddDynamicUTMZone(999001, 7, u"D_Nowhere_1900", false);
    AddDynamicUTMZone(999001, -8, u"D_WGS_1984", false);

    Resolution grid = Resolve(2100);
    EXPECT_EQ(grid.nIndex, 11);
    // The grid wins over the zone row added above, and that row's 34 must not leak into the
    // output.
    EXPECT_EQ(grid.nZone, 0);

    Resolution zone = Resolve(4326);
    EXPECT_EQ(zone.nIndex, 4);
    EXPECT_EQ(zone.nZone, 31);

    Resolution next = Resolve(999001);
    EXPECT_EQ(next.nIndex, 4);
    EXPECT_EQ(next.nZone, -8);
    EXPECT_EQ(next.pDatum, GetDatumWGS84());
}

TEST_F(CatalogueTest, GridWhoseDatumIsUnknownStillResolves)
{
    AppendedRows rows;
    int nIndex = rows.AddFormat(LocationCode("ngtm"), 999002, u"Nowhere Grid", ProjectedWKTOnDatum(u"D_Nowhere_1900"));
    // Kind and location now differ, which proves that the reported location is read from the row's
    // m_nLocation and not from its kind.
    DynamicFormatArray.GetAt(nIndex)->m_nLocation = LocationCode("de");
    Resolution r = Resolve(999002);
    EXPECT_EQ(r.nIndex, nIndex);
    EXPECT_EQ(r.nLocation, LocationCode("de"));
    // Unlike a UTM zone, a grid is not passed over for an unknown datum. A valid index therefore
    // does not promise a datum, and callers have to test the pointer.
    EXPECT_EQ(r.pDatum, nullptr);
}
