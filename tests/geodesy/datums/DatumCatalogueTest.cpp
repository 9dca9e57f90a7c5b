// The datum list as start-up builds it: its order, every transformation row's datum, every
// check point, the fixed datums and the look-ups that depend on the order.

#include "geodesy/DatumCatalogue.h"
#include "geodesy/Datum.h"
#include "geodesy/DatumTableRows.h"
#include "geodesy/Locations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {
// What one transformation row must produce. The rows count from 1 and three built-in datums stand
// ahead of them, so row 1 is the datum at position 4.
struct ExpectedTransformation
{
    int nRow;
    UINT nLocation;
    int nTransformationCode;
    LPCTSTR pszESRIDatumName;
    LPCTSTR pszTransformationName;
    int nGCSCode;
    int nDatumCode;
    double dSemiMajorAxis;
    // Inverted by the test before it is compared with m_f. A row with 0 for a sphere would not
    // work here, as 1.0 / 0 gives infinity.
    double dInverseFlattening;
    int nKind;
    LPCTSTR pszLocationText;
};

const ExpectedTransformation kExpected[] = {
#include "ExpectedTransformations.inc"
#include "common/Utf8Text.h"
};

class DatumCatalogueTest : public ::testing::Test
{
protected:
    // Builds the table once for the suite, as its tests only read it. Whatever an earlier suite
    // left in the list or the row arrays is removed first, otherwise counts and positions would be
    // off.
    static void SetUpTestSuite()
    {
        DeleteDatumList();
        FreeGeoGCSTables();
        BuildDatumTable();
        s_datums.clear();
        const CDatumList& list = GetDatumList();
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
            s_datums.push_back(list.GetNext(pos));
    }

    // Positions count from 1, as the list is described.
    static CDatum* At(size_t nPosition) { return s_datums.at(nPosition - 1); }

    // Compares addresses, so it tells apart datums that share a name or a code. It returns 0,
    // which is no valid position, for a null pointer or a datum that is not in the list.
    static int PositionOf(const CDatum* pDatum)
    {
        for (size_t i = 0; i < s_datums.size(); ++i)
            if (s_datums[i] == pDatum)
                return static_cast<int>(i + 1);
        return 0;
    }

    // Holds the list's own pointers, not copies of the datums. After the list is deleted or
    // rebuilt they must be collected again before use.
    static std::vector<CDatum*> s_datums;
};

std::vector<CDatum*> DatumCatalogueTest::s_datums;

TEST_F(DatumCatalogueTest, BuiltInDatumsLeadTheList)
{
    // Three built-in datums and 463 transformation rows.
    ASSERT_EQ(s_datums.size(), 466u);
    struct
    {
        LPCTSTR pszName;
        int nKind, nGCS, nDatum, nTransformation;
        LPCTSTR pszESRIDatum, pszESRIGCS;
        // The built-in sphere has a flattening of exactly 0.0, whereas a sphere bound from a
        // GEOGCS row gets 1e-9.
        double a, f;
    } const builtIns[] = {
        {u"WGS 1984", kDatumIdentity, 4326, 6326, 0, u"D_WGS_1984", u"GCS_WGS_1984", 6378137.0, 1 / 298.257223563},
        {u"WGS 1972", kDatumWGS72, 4322, 6322, 0, u"D_WGS_1972", u"GCS_WGS_1972", 6378135.0, 1 / 298.26},
        {u"Web Mercator Auxiliary Sphere", kDatumThreeParameter, 4055, 6055, 90006055,
         u"D_WGS_1984_Major_Auxiliary_Sphere", u"GCS_WGS_1984_Major_Auxiliary_Sphere", 6378137.0, 0.0},
    };
    for (size_t i = 0; i < std::size(builtIns); ++i) {
        const CDatum* pDatum = At(i + 1);
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(U8(pDatum->m_strDisplayName), U8(builtIns[i].pszName));
        EXPECT_EQ(pDatum->m_nKind, builtIns[i].nKind);
        EXPECT_EQ(pDatum->m_nLocation, static_cast<int>(LocationCode("wrld")));
        EXPECT_EQ(pDatum->m_nGCSCode, builtIns[i].nGCS);
        EXPECT_EQ(pDatum->m_nDatumCode, builtIns[i].nDatum);
        EXPECT_EQ(pDatum->m_nTransformationCode, builtIns[i].nTransformation);
        EXPECT_EQ(U8(pDatum->m_strESRIDatumName), U8(builtIns[i].pszESRIDatum));
        EXPECT_EQ(U8(pDatum->m_strESRIGCSName), U8(builtIns[i].pszESRIGCS));
        EXPECT_TRUE(pDatum->m_strTransformationName.IsEmpty());
        EXPECT_EQ(U8(pDatum->m_strLocationText), "World");
        EXPECT_EQ(pDatum->m_a, builtIns[i].a);
        EXPECT_EQ(pDatum->m_f, builtIns[i].f);
        EXPECT_EQ(pDatum->m_strWKT.Find(u'#'), -1);
        // Find gives -1 for no match and 0 for a match at the start. The DATUM part lies inside
        // the GEOGCS text, so its index must be above 0.
        EXPECT_GT(pDatum->m_strWKT.Find(u"DATUM[\"" + CString(builtIns[i].pszESRIDatum) + u"\""), 0);
    }
}

// Each transformation row gives the datum at position row + 3, bound to the GEOGCS row and
// the authority row its datum name selects, with the spheroid of that GEOGCS row.
TEST_F(DatumCatalogueTest, EveryTransformationRowBecomesItsDatumInOrder)
{
    // A row too many or too few would shift the datums behind it, so the test stops here instead
    // of reporting a mismatch for each of them.
    ASSERT_EQ(s_datums.size(), 3 + std::size(kExpected));
    for (const ExpectedTransformation& row : kExpected) {
        const CDatum* pDatum = At(row.nRow + 3);
        SCOPED_TRACE(U8(row.pszTransformationName) + " row " + std::to_string(row.nRow));
        EXPECT_EQ(pDatum->m_nLocation, static_cast<int>(row.nLocation));
        EXPECT_EQ(pDatum->m_nTransformationCode, row.nTransformationCode);
        EXPECT_EQ(U8(pDatum->m_strESRIDatumName), U8(row.pszESRIDatumName));
        EXPECT_EQ(U8(pDatum->m_strTransformationName), U8(row.pszTransformationName));
        EXPECT_EQ(pDatum->m_nGCSCode, row.nGCSCode);
        EXPECT_EQ(pDatum->m_nDatumCode, row.nDatumCode);
        EXPECT_EQ(pDatum->m_a, row.dSemiMajorAxis);
        // Exact equality holds because the datum's flattening comes from the same division of the
        // same number.
        EXPECT_EQ(pDatum->m_f, 1.0 / row.dInverseFlattening);
        EXPECT_EQ(pDatum->m_nKind, row.nKind);
        EXPECT_EQ(U8(pDatum->m_strLocationText), U8(row.pszLocationText));
        EXPECT_GE(pDatum->m_strWKT.Find(u"\"" + CString(row.pszESRIDatumName) + u"\""), 0);
    }
}

// Every check point is met by every datum that carries its transformation code.
TEST_F(DatumCatalogueTest, EveryShiftTestRowIsMet)
{
    // The check points are in degrees, ShiftFromWGS84 works in radians. Dividing by 57.29578
    // converts on the way in, multiplying converts back on the way out.
    constexpr double kDegrees = 180.0 / std::numbers::pi;
    for (const DatumShiftTestRow& test : DatumShiftTests) {
        SCOPED_TRACE(std::to_string(test.nTransformationCode) + " " + test.szPlace);
        // Without this count a check point whose code no datum carries would pass unnoticed, as
        // the inner loop would compare nothing.
        int nDatums = 0;
        for (const CDatum* pDatum : s_datums) {
            if (pDatum->m_nTransformationCode != test.nTransformationCode)
                continue;
            ++nDatums;
            double dLat = 0, dLon = 0, dHeight = 0;
            pDatum->ShiftFromWGS84(test.dWGS84Latitude / kDegrees, test.dWGS84Longitude / kDegrees, 0, &dLat, &dLon,
                                   &dHeight);
            // Repeats the comparison with the numbers in view, so that a failure shows how far off
            // the point is; PassesDatumShiftTest alone would say no more than false.
            EXPECT_NEAR(dLat * kDegrees, test.dExpectedLatitude, 4e-6);
            EXPECT_NEAR(dLon * kDegrees, test.dExpectedLongitude, 4e-6);
            EXPECT_TRUE(PassesDatumShiftTest(*pDatum, test));
        }
        // Two datums carry the code 1188. One of them is the datum 1197 at 'ca6', which the
        // look-up by code finds.
        EXPECT_EQ(nDatums, test.nTransformationCode == 1188 ? 2 : 1);
    }
}

TEST_F(DatumCatalogueTest, RowArraysHoldTheKeptRows)
{
    // The last valid index is 690. The count is asserted first because the lines below read that
    // element.
    ASSERT_EQ(GeoGCSRowArray.GetCount(), 691);
    EXPECT_EQ(GeoGCSRowArray[0]->nCode, 3819);
    EXPECT_EQ(U8(GeoGCSRowArray[0]->strName), "GCS_HD1909");
    EXPECT_EQ(GeoGCSRowArray[690]->nCode, 900005);
    EXPECT_EQ(U8(GeoGCSRowArray[690]->strName), "GCS_Myanmar_Datum_2000");
    auto holds = [](int nCode) {
        for (INT_PTR i = 0; i < GeoGCSRowArray.GetCount(); ++i)
            if (GeoGCSRowArray[i]->nCode == nCode)
                return true;
        return false;
    };
    // 4261 is left out for its code and 4807 for its Paris meridian; 104261 carries the same datum
    // name as 4261 and stays.
    EXPECT_FALSE(holds(4261));
    EXPECT_FALSE(holds(4807));
    EXPECT_TRUE(holds(104261));
    EXPECT_TRUE(holds(37225));
    // Strictly ascending, which also rules out that a code occurs twice.
    for (INT_PTR i = 1; i < GeoGCSRowArray.GetCount(); ++i)
        EXPECT_LT(GeoGCSRowArray[i - 1]->nCode, GeoGCSRowArray[i]->nCode);

    ASSERT_EQ(DatumAuthorityRowArray.GetCount(), 687);
    EXPECT_EQ(DatumAuthorityRowArray[0]->nCode, 1024);
    EXPECT_EQ(DatumAuthorityRowArray[686]->nCode, 900006);
    // D_Merchich keeps its EPSG code though its own GEOGCS row 4261 was dropped.
    EXPECT_EQ(FindDatumAuthorityCode(u"D_Merchich"), 6261);
    // This look-up distinguishes upper and lower case, unlike FindDatumByESRIName, which finds
    // D_WGS_1984 under d_wgs_1984.
    EXPECT_EQ(FindDatumAuthorityCode(u"d_merchich"), 0);
}

// The positions follow from the order of the transformation rows: position 281 is row 278. Adding
// or removing a row ahead of one of these datums changes the numbers here and the row numbers of
// the expected table.
TEST_F(DatumCatalogueTest, FixedDatumsStandAtTheirPositions)
{
    struct
    {
        CDatum* (*pGetter)();
        int nPosition;
        int nTransformationCode;
    } const cases[] = {
        {GetDatumWGS84, 1, 0},         {GetDatumWebMercatorSphere, 3, 90006055},
        {GetDatumNAD27, 281, 1173},    {GetDatumNAD83, 290, 1515},
        {GetDatumOSGB36, 313, 108336},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nPosition);
        const CDatum* pDatum = c.pGetter();
        ASSERT_NE(pDatum, nullptr);
        EXPECT_EQ(PositionOf(pDatum), c.nPosition);
        EXPECT_EQ(pDatum->m_nTransformationCode, c.nTransformationCode);
    }
}

// The search takes the first datum with the code at the given location, then tries the parent
// location, and so on up to 'wrld'. For 6230 it goes from 'de' to Europe and finds 1133, but from
// 'us' it passes through North America to the world without meeting a row.
TEST_F(DatumCatalogueTest, FindByCodeTakesTheFirstRowOfTheLocationOrItsParents)
{
    struct
    {
        int nDatumCode;
        const char* pszLocation;
        int nTransformationCode; // 0: the built-in; -1: nothing found
    } const cases[] = {
        {6322, "wrld", 0},                        // the built-in WGS 1972 stands ahead of its seven-parameter row
        {6283, "wrld", 1150},                     // the first of the two GDA 1994 rows
        {6638, "wrld", 1923}, {6230, "de", 1133}, // no row for Germany: the row for Europe
        {6230, "fr", 1275},   {6230, "us", -1},   // European 1950 has no row for the world
        {6301, "us", -1},                         // Tokyo: only Japan and Korea
        {6267, "us", 1173},                       // climbs 'us', 'noam' to 'wrld'
        {1197, "ca6", 1188},                      // a code without a row in the regions table
        {1197, "ca", -1},     {6326, "usal", -1}, // not a location row, so it has no parent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nDatumCode) + " " + c.pszLocation);
        // Packs the characters into one number, the first in the highest byte: "us" becomes
        // 0x7573. It has to equal what LocationCode gives for the same text, since that is what
        // the datums hold. Four characters fill the 32 bits.
        UINT nLocation = 0;
        for (const char* p = c.pszLocation; *p != 0; ++p)
            nLocation = (nLocation << 8) | static_cast<unsigned char>(*p);
        const CDatum* pDatum = FindDatumByCode(c.nDatumCode, static_cast<int>(nLocation));
        if (c.nTransformationCode < 0) {
            EXPECT_EQ(pDatum, nullptr);
            continue;
        }
        ASSERT_NE(pDatum, nullptr);
        EXPECT_EQ(pDatum->m_nTransformationCode, c.nTransformationCode);
        // Both WGS built-ins have the transformation code 0, so the position is what proves that
        // WGS 1972 was found.
        if (c.nTransformationCode == 0) {
            EXPECT_EQ(PositionOf(pDatum), 2);
        }
    }
}

// A datum of the world shows its bare name, other locations add their name in parentheses. Row 462
// has a location without a name, hence the empty pair.
TEST_F(DatumCatalogueTest, DisplayNamesCarryTheRegionOutsideTheWorld)
{
    struct
    {
        int nRow;
        const char* pszName;
    } const cases[] = {
        {1, "JGD 2011"},
        {2, "ITRF 2000 (Mongolia)"},
        {5, "Reseau Geodesique de Wallis et Futuna 1996"},
        {10, "Adindan (Africa)"},
        {462, "North American Datum of 1983 (CSRS) version 6 ()"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(U8(At(c.nRow + 3)->m_strDisplayName), c.pszName) << c.nRow;

    // Returns the name of the first datum with the code, in list order. The text for a missing one
    // appears in the failure message.
    auto displayedAs = [](int nTransformationCode) {
        for (const CDatum* pDatum : s_datums)
            if (pDatum->m_nTransformationCode == nTransformationCode)
                return U8(pDatum->m_strDisplayName);
        return std::string("(none)");
    };
    EXPECT_EQ(displayedAs(1133), "European 1950 (Europe)");
    EXPECT_EQ(displayedAs(1173), "North American 1927");
    EXPECT_EQ(displayedAs(1515), "North American 1983 (United States)");
}

// Names are compared without regard to case. Some names lead to a fixed datum though it is
// displayed differently: "North American 1983 ()" finds the one shown as "North American 1983
// (United States)", and the Alaska variant of 1927 finds the world datum.
TEST_F(DatumCatalogueTest, FindByNameAndByGCSCodeTakeTheFirstMatch)
{
    EXPECT_EQ(PositionOf(FindDatumByName(u"WGS 1972")), 2);
    EXPECT_EQ(PositionOf(FindDatumByName(u"wgs 1984")), 1);
    EXPECT_EQ(FindDatumByName(u"World Geodetic System 1984 (G1762)"), GetDatumWGS84());
    EXPECT_EQ(FindDatumByName(u"North American 1983 ()"), GetDatumNAD83());
    EXPECT_EQ(FindDatumByName(u"North American 1927 (Alaska)"), GetDatumNAD27());
    EXPECT_EQ(FindDatumByName(u"north american 1927")->m_nTransformationCode, 1173);
    // Asserted first because the next line dereferences the result of the same look-up.
    ASSERT_NE(FindDatumByName(u"GDA 1994"), nullptr);
    EXPECT_EQ(FindDatumByName(u"GDA 1994")->m_nTransformationCode, 1150);
    EXPECT_EQ(FindDatumByName(u"No Such Datum"), nullptr);

    EXPECT_EQ(PositionOf(FindDatumByGCSCode(4322)), 2);
    EXPECT_EQ(PositionOf(FindDatumByGCSCode(4055)), 3);
    ASSERT_NE(FindDatumByGCSCode(104261), nullptr);
    EXPECT_EQ(U8(FindDatumByGCSCode(104261)->m_strESRIDatumName), "D_Merchich");
    // The GEOGCS row 4261 is not stored, so no datum is bound to it; D_Merchich is reached through
    // 104261.
    EXPECT_EQ(FindDatumByGCSCode(4261), nullptr);
}

// The search accepts datum names and GCS names in any case. Only with aliases on does an unknown
// North American name fall back to its family: the Quebec variant of 1983 to the plain 1983 datum,
// but CSRS98 to the CSRS one. A name outside these families finds nothing either way.
TEST_F(DatumCatalogueTest, FindByESRINameFallsBackToTheNorthAmericanFamilies)
{
    struct
    {
        LPCTSTR pszName;
        bool bUseAliases;
        LPCTSTR pszFoundDatum; // nullptr: nothing found
    } const cases[] = {
        {u"d_wgs_1984", false, u"D_WGS_1984"},
        {u"GCS_OSGB_1936", false, u"D_OSGB_1936"},
        {u"D_North_American_1983_CSRS98", true, u"D_North_American_1983_CSRS"},
        {u"D_North_American_1983_CSRS98", false, nullptr},
        {u"D_NAD_1983_Quebec", true, u"D_North_American_1983"},
        {u"D_North_American_1927_Yukon", true, u"D_North_American_1927"},
        {u"D_NAD_1927_Bahamas", true, u"D_North_American_1927"},
        {u"D_Nowhere_1900", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(U8(c.pszName));
        const CDatum* pDatum = FindDatumByESRIName(c.pszName, c.bUseAliases);
        // A null expectation ends the case here; the checks below dereference the datum.
        if (c.pszFoundDatum == nullptr) {
            EXPECT_EQ(pDatum, nullptr);
            continue;
        }
        ASSERT_NE(pDatum, nullptr);
        EXPECT_EQ(U8(pDatum->m_strESRIDatumName), U8(c.pszFoundDatum));
        // The first datum of that name in the list.
        EXPECT_EQ(pDatum, FindDatumByESRIName(c.pszFoundDatum, false));
    }
}

TEST_F(DatumCatalogueTest, ShortNamesComeFromTheGCSName)
{
    EXPECT_EQ(U8(GetDatumWGS84()->GetShortName()), "WGS 1984");
    EXPECT_EQ(U8(GetDatumNAD27()->GetShortName()), "NAD 1927");
    EXPECT_EQ(U8(GetDatumNAD83()->GetShortName()), "NAD 1983");
    EXPECT_EQ(U8(FindDatumByCode(6230, static_cast<int>(LocationCode("eur")))->GetShortName()), "ED 1950");
}

// Describes a datum by values, not by its address, because a rebuilt table has new objects and
// pointers from two builds cannot be compared.
std::string Described(const CDatum* pDatum)
{
    return pDatum ? U8(pDatum->m_strDisplayName) + " / " + std::to_string(pDatum->m_nTransformationCode) : "none";
}

// Questions that a built-in datum answers, that only a row answers, and that nothing answers.
std::vector<std::string> LookUps()
{
    const int nWorld = static_cast<int>(LocationCode("wrld"));
    return {Described(FindDatumByCode(6326, nWorld)),
            Described(FindDatumByGCSCode(4326)),
            Described(FindDatumByName(u"WGS 1972")),
            Described(FindDatumByCode(6267, static_cast<int>(LocationCode("us")))),
            Described(FindDatumByCode(6230, static_cast<int>(LocationCode("eur")))),
            Described(FindDatumByESRIName(u"D_NAD_1983_Somewhere", true)),
            Described(FindDatumByGCSCode(-1))};
}

// Walks from head to tail, so comparing two results checks the order as well as the contents.
std::vector<std::string> WholeList()
{
    std::vector<std::string> names;
    const CDatumList& list = GetDatumList();
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        names.push_back(Described(list.GetNext(pos)));
    return names;
}

// Empties the list and the rows before the build, so that nothing from the previous table can
// answer for the new one. Datum pointers taken earlier must not be used after this call.
void RebuildDatumTable(void (*pBuild)())
{
    DeleteDatumList();
    FreeGeoGCSTables();
    pBuild();
}

// The table built at once supplies the reference answers. The deferred one must match them
// whichever comes first, a look-up or a walk of the list, as either may be what causes the rows to
// be built.
TEST(DatumTableOnFirstUse, GivesTheLookUpsAndTheListOfTheTableBuiltAtOnce)
{
    RebuildDatumTable(&BuildDatumTable);
    const std::vector<std::string> lookUps = LookUps();
    const std::vector<std::string> list = WholeList();
    // Guards the comparisons below: two builds that were both empty or cut short would otherwise
    // agree.
    ASSERT_EQ(list.size(), 466u);

    RebuildDatumTable(&BuildDatumTableOnFirstUse);
    EXPECT_EQ(LookUps(), lookUps) << "looked up first";
    EXPECT_EQ(WholeList(), list);

    // Built anew, since after the checks above the rows are already there and a walk would no
    // longer be the first use.
    RebuildDatumTable(&BuildDatumTableOnFirstUse);
    EXPECT_EQ(WholeList(), list) << "walked first";
    EXPECT_EQ(LookUps(), lookUps);

    // Threads that all need the rows at once each find them whole.
    RebuildDatumTable(&BuildDatumTableOnFirstUse);
    // Given its full size before the threads start, so no element moves and each thread writes to
    // one of its own without a lock.
    std::vector<std::vector<std::string>> found(4);
    std::vector<std::thread> threads;
    for (auto& answers : found)
        threads.emplace_back([&answers] { answers = LookUps(); });
    // The answers may be read only after every thread has ended. The checks also stay on the main
    // thread that way.
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& answers : found)
        EXPECT_EQ(answers, lookUps);
    // Had two threads both built the rows, the list would be longer than the reference or out of
    // order.
    EXPECT_EQ(WholeList(), list);

    // Leaves a fully built table for tests that run afterwards.
    RebuildDatumTable(&BuildDatumTable);
}
} // namespace
