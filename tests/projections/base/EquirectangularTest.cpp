/*
 * Checks how a latitude/longitude projection turns positions into text and into x/y degrees, and
 * back. The text tests go through the fixture's Text(), which builds a fresh projection for each
 * call; what carries over between calls is the decimal symbol and the stored precision, and the
 * fixture puts both back. The array tests call the conversions directly, first for the ranges they
 * accept, then on a second datum with a PROJ pipeline as the reference. In these conversions x is
 * the longitude and y the latitude.
 */
#include "projections/ProjectionEquirectangular.h"

#include "common/DatumFixtures.h"
#include "common/Utf8Text.h"
#include "foundation/Preferences.h"
#include "geodesy/Units.h"

#include <gtest/gtest.h>
#include <proj.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

class LatLonTexts : public ::testing::Test
{
protected:
    void SetUp() override { SetDecimalSymbol(_T(".")); }
    // SetUp covers only the symbol; the stored DMM precision is reset here alone, so that a test
    // that changes it does not alter the texts of the next.
    void TearDown() override
    {
        SetDecimalSymbol(_T("."));
        SetSettingInt(_T("Precision"), _T("DMM"), 3);
    }

    // The string starts as "untouched", so a column that FormatXYEx skips shows up as that word
    // and not as an empty text. Precision and column are in the reverse of FormatXYEx's order,
    // which lets the column have a default.
    static std::string Text(UINT nStyle, double dLat, double dLon, bool bForDisplay, int nPrecision,
                            int nColumn = kColumnCoordinates)
    {
        CProjectionEquirectangular projection(AfxTestDatumWGS84(), nStyle);
        CString text(u"untouched");
        projection.FormatXYEx(text, dLat, dLon, bForDisplay, nColumn, nPrecision);
        return U8(text);
    }
};

constexpr double kDdLat = 41.2431321, kDdLon = -71.1221423;
constexpr double kDmmLat = 41.987385535, kDmmLon = -71.98536903833333;
constexpr double kDmsLat = 41.98673420336111, kDmsLon = -70.74302162713889;

TEST_F(LatLonTexts, StylesAndPrecisions)
{
    struct Case
    {
        UINT style;
        double lat, lon;
        bool display;
        int precision;
        int column;
        const char* expected;
    };
    // With display false, DD, DMM and DMS ignore the requested precision: DMM gives five decimals
    // although 3 is asked for. DMNW keeps three decimals and swaps the comma for a tab; it writes
    // no letter or sign, so -kDmmLat reads 4159.243. Precision -2 leaves whole degrees, so 51.5
    // becomes N52. In the first carry row 45.9999 is 45 degrees 59.994 minutes, which is 60 at no
    // decimals.
    const Case kCases[] = {
        {kLatLonStyleDD, kDdLat, kDdLon, true, 5, kColumnCoordinates, "N41.24313, W071.12214"},
        {kLatLonStyleDMM, kDmmLat, kDmmLon, true, 3, kColumnCoordinates, "N41 59.243, W071 59.122"},
        {kLatLonStyleDMS, kDmsLat, kDmsLon, true, 1, kColumnCoordinates, "N41 59 12.2, W070 44 34.9"},
        {kLatLonStyleDMNW, kDmmLat, kDmmLon, true, 3, kColumnCoordinates, "4159.243, 07159.122"},
        {kLatLonStyleDD, kDdLat, kDdLon, false, 5, kColumnCoordinates, "41.2431321\t-71.1221423"},
        {kLatLonStyleDMM, kDmmLat, kDmmLon, false, 3, kColumnCoordinates, "N41 59.24313\tW071 59.12214"},
        {kLatLonStyleDMS, kDmsLat, kDmsLon, false, 1, kColumnCoordinates, "N41 59 12.24313\tW070 44 34.87786"},
        // The letter comes from the sign before rounding.
        {kLatLonStyleDD, -0.0004, 0.0004, true, 3, kColumnCoordinates, "S00.000, E000.000"},
        // Rounding carries into the next minute and degree.
        {kLatLonStyleDMM, 45.9999, 0, true, 0, kColumnLatitude, "N46 00"},
        {kLatLonStyleDMM, 0, -0.00001, true, 0, kColumnLongitude, "W000 00"},
        {kLatLonStyleDMM, 45 + 59.9996 / 60, 0, true, 3, kColumnLatitude, "N46 00.000"},
        {kLatLonStyleDMS, 51.5, -0.1, true, 0, kColumnCoordinates, "N51 30 00, W000 06 00"},
        {kLatLonStyleDMM, 51.5, -0.1, true, -2, kColumnCoordinates, "N52, W000"},
        {kLatLonStyleDD, 89.99999, 179.999999, true, 4, kColumnCoordinates, "N90.0000, E180.0000"},
        {kLatLonStyleDD, 12.3456789, 1, true, 6, kColumnLatitude, "N12.345679"},
        {kLatLonStyleDMM, kDmmLat, kDmmLon, true, 1, kColumnCoordinates, "N41 59.2, W071 59.1"},
        {kLatLonStyleDMM, kDmmLat, kDmmLon, true, 4, kColumnCoordinates, "N41 59.2431, W071 59.1221"},
        {kLatLonStyleDMS, kDmsLat, kDmsLon, true, 2, kColumnCoordinates, "N41 59 12.24, W070 44 34.88"},
        {kLatLonStyleDMS, kDmsLat, kDmsLon, true, 7, kColumnLatitude, "N41 59 12.24313"},
        {kLatLonStyleDD, kDdLat, kDdLon, true, 7, kColumnLongitude, "71.1221423"},
        // Precisions no table lists fall back to the style's default row.
        {kLatLonStyleDD, kDdLat, kDdLon, true, 9, kColumnCoordinates, "N41.24313, W071.12214"},
        {kLatLonStyleDMM, kDmmLat, kDmmLon, true, 9, kColumnCoordinates, "N41 59.243, W071 59.122"},
        {kLatLonStyleDMS, kDmsLat, kDmsLon, true, 9, kColumnCoordinates, "N41 59 12.2, W070 44 34.9"},
        {kLatLonStyleDMNW, kDmmLat, kDmmLon, false, 9, kColumnCoordinates, "4159.243\t07159.122"},
        {kLatLonStyleDMNW, -kDmmLat, 0, true, 3, kColumnLatitude, "4159.243"},
        {LocationCode("abc"), kDdLat, kDdLon, true, 5, kColumnCoordinates, "N41.24313, W071.12214"},
        // Columns that are not latitude/longitude are left as they were.
        {kLatLonStyleDD, kDdLat, kDdLon, true, 5, kColumnEasting, "untouched"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Text(c.style, c.lat, c.lon, c.display, c.precision, c.column), c.expected)
            << c.lat << "," << c.lon << " p" << c.precision;
}

TEST_F(LatLonTexts, UnroundedTextsCarryALastUnitThatRoundsUpToSixty)
{
    struct Case
    {
        UINT style;
        double lat, lon;
        const char* expected;
    };
    // At five decimals the carry starts at 59.999995. 12.99999999 has 59.9999994 minutes, which
    // rounds to 60.00000 and must read 13 00.00000; 12.9999999 has 59.999994, which rounds down to
    // 59.99999 and stays.
    const Case kCases[] = {
        // Minutes of 59.9999994 into the degree.
        {kLatLonStyleDMM, 12.99999999, -49.99999999, "N13 00.00000\tW050 00.00000"},
        {kLatLonStyleDMM, 89.9999999999, 179.9999999999, "N90 00.00000\tE180 00.00000"},
        // Seconds into the minute, and through a 60th minute into the degree.
        {kLatLonStyleDMS, 45 + 29 / 60.0 + 59.999999 / 3600, -(49 + 59 / 60.0 + 59.999998 / 3600),
         "N45 30 00.00000\tW050 00 00.00000"},
        // Just below the carry nothing moves.
        {kLatLonStyleDMM, 12.9999999, -49.9999999, "N12 59.99999\tW049 59.99999"},
        {kLatLonStyleDMS, 45 + 29 / 60.0 + 59.99999 / 3600, -49.99999999, "N45 29 59.99999\tW049 59 59.99996"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(Text(c.style, c.lat, c.lon, false, 5), c.expected) << c.lat << "," << c.lon;
}

TEST_F(LatLonTexts, TheUsersDecimalSymbolIsOnlyForDisplay)
{
    // Only the symbol inside a number changes; the comma and space between the coordinates stay.
    // The tab-separated text keeps the point, so it reads the same whatever the user chose.
    SetDecimalSymbol(_T(","));
    EXPECT_EQ(Text(kLatLonStyleDD, kDdLat, kDdLon, true, 5), "N41,24313, W071,12214");
    EXPECT_EQ(Text(kLatLonStyleDMNW, kDmmLat, kDmmLon, true, 3), "4159,243, 07159,122");
    EXPECT_EQ(Text(kLatLonStyleDD, kDdLat, kDdLon, false, 5), "41.2431321\t-71.1221423");
    EXPECT_EQ(Text(kLatLonStyleDMM, kDmmLat, kDmmLon, false, 3), "N41 59.24313\tW071 59.12214");
}

TEST_F(LatLonTexts, PrecisionMinusOneIsTheSetting)
{
    // The setting is read when the text is made, so a change shows in the next call. -1 is a
    // special value: -2 drops the minutes in the table above.
    SetSettingInt(_T("Precision"), _T("DMM"), 5);
    EXPECT_EQ(Text(kLatLonStyleDMM, kDmmLat, kDmmLon, true, -1), "N41 59.24313, W071 59.12214");
    SetSettingInt(_T("Precision"), _T("DMM"), 2);
    EXPECT_EQ(Text(kLatLonStyleDMM, kDmmLat, kDmmLon, true, -1), "N41 59.24, W071 59.12");
}

TEST_F(LatLonTexts, ExamplesAndWholeTexts)
{
    struct Case
    {
        UINT style;
        int precision;
        const char* expected;
    };
    // GetExampleText takes no position; its digits match the constants above. DMNW shows three
    // decimals even at precision 0.
    const Case kCases[] = {
        {kLatLonStyleDD, 4, "N41.2431, W071.1221"},
        {kLatLonStyleDMM, 2, "N41 59.24, W071 59.12"},
        {kLatLonStyleDMS, 3, "N41 59 12.243, W070 44 34.878"},
        {kLatLonStyleDMNW, 0, "4159.243, 07159.122"},
    };
    for (const Case& c : kCases) {
        CProjectionEquirectangular projection(AfxTestDatumWGS84(), c.style);
        CString text;
        projection.GetExampleText(text, c.precision, kColumnCoordinates);
        EXPECT_EQ(U8(text), c.expected);
    }

    CProjectionEquirectangular projection(AfxTestDatumWGS84(), kLatLonStyleDD);
    CString text;
    EXPECT_TRUE(projection.FormatXY(text, kDdLat, kDdLon, true, 5));
    EXPECT_EQ(U8(text), "N41.24313, W071.12214");
    EXPECT_TRUE(projection.FormatXY(text, kDdLat, kDdLon, false, 5));
    EXPECT_EQ(U8(text), "41.2431321\t-71.1221423");
}

TEST(LatLonStyles, DescriptionsPrecisionKeysAndCodes)
{
    struct Case
    {
        UINT style;
        const char* description;
        const char* key;
    };
    // DMNW has its own description but shares the DMM precision key, so one setting serves both.
    // An unknown style code is accepted and treated as DD.
    const Case kCases[] = {
        {kLatLonStyleDD, "hddd.ddddd\r\n", "DD"},      {kLatLonStyleDMM, "hddd mm.mmmmm\r\n", "DMM"},
        {kLatLonStyleDMS, "hddd mm ss.s\r\n", "DMS"},  {kLatLonStyleDMNW, "hddd mm.mmmmm (NW)\r\n", "DMM"},
        {LocationCode("abc"), "hddd.ddddd\r\n", "DD"},
    };
    for (const Case& c : kCases) {
        CProjectionEquirectangular projection(AfxTestDatumWGS84(), c.style);
        EXPECT_EQ(U8(projection.GetDescription()), c.description);
        EXPECT_EQ(U8(projection.GetPrecisionKey()), c.key);
        // These codes are the same for each style here, so they cannot tell two styles apart.
        EXPECT_EQ(projection.GetFormatCode(), 0x65717569u);
        EXPECT_EQ(projection.GetProjectionCode(), 0x65717569u);
        EXPECT_EQ(GetLinearUnitCode(projection.GetUnitFactor()), 13);
    }
    EXPECT_EQ(kLatLonStyleDD, 0x00006464u);
    EXPECT_EQ(kLatLonStyleDMM, 0x00646D6Du);
    EXPECT_EQ(kLatLonStyleDMS, 0x00646D73u);
    EXPECT_EQ(kLatLonStyleDMNW, 0x646D6E77u);
}

TEST(LatLonArrays, RangesOfTheArrayConversions)
{
    CProjectionEquirectangular projection(AfxTestDatumWGS84(), kLatLonStyleDD);
    double lat = 0, lon = 0;
    // An x above 180 is read as a turn too far: 200 comes back as 200 - 360 = -160. Just beyond
    // 360 or below -180 the position is refused, not wrapped.
    const double x200 = 200, y10 = 10;
    EXPECT_EQ(projection.InverseArray(1, &x200, &y10, &lat, &lon), 0);
    EXPECT_DOUBLE_EQ(lon, -160);
    EXPECT_DOUBLE_EQ(lat, 10);

    const double kBadX[] = {360.0001, -180.0001};
    for (double x : kBadX)
        EXPECT_EQ(projection.InverseArray(1, &x, &y10, &lat, &lon), 1) << x;
    const double x0 = 0, y905 = 90.5;
    EXPECT_EQ(projection.InverseArray(1, &x0, &y905, &lat, &lon), 1);

    // The 1 that InverseArray returns appears as Error 0001 in ToLatLon's text. Failure sets both
    // results to 0, which is also a real position, so callers must test the return value.
    CString error;
    EXPECT_FALSE(projection.ToLatLon(360.0001, 10, lat, lon, error));
    EXPECT_NE(U8(error).find("\r\nError 0001.\r\nProjection details: hddd.ddddd\r\n"), std::string::npos);
    EXPECT_EQ(lat, 0);
    EXPECT_EQ(lon, 0);

    // One bad position does not stop the others: latitude 91 is refused and its outputs keep the
    // -1 set here, while the first pair is converted.
    const double kLat[] = {10, 91}, kLon[] = {20, 30};
    double x[] = {-1, -1}, y[] = {-1, -1};
    EXPECT_EQ(projection.ForwardArray(2, kLat, kLon, x, y), 1);
    EXPECT_EQ(x[0], 20);
    EXPECT_EQ(y[0], 10);
    EXPECT_EQ(x[1], -1);
    EXPECT_EQ(y[1], -1);
}

TEST(LatLonArrays, OtherDatumsAgreeWithProj)
{
    CDatum* pNad27 = AfxTestDatumNAD27();
    ASSERT_EQ(pNad27->m_nKind, kDatumThreeParameter);
    char szPipeline[512];
    // The route goes from WGS 84 degrees to geocentric metres, takes off the datum's shift and
    // returns to degrees on the datum's own ellipsoid. Three translations are all it applies,
    // hence the check of the datum's kind above. PROJ wants the inverse flattening, so 1 / m_f is
    // passed.
    std::snprintf(szPipeline, sizeof szPipeline,
                  "+proj=pipeline +step +proj=unitconvert +xy_in=deg +xy_out=rad +step +proj=cart +ellps=WGS84 "
                  "+step +inv +proj=helmert +x=%.6f +y=%.6f +z=%.6f +step +inv +proj=cart +a=%.6f +rf=%.12f "
                  "+step +proj=unitconvert +xy_in=rad +xy_out=deg",
                  pNad27->m_dx, pNad27->m_dy, pNad27->m_dz, pNad27->m_a, 1.0 / pNad27->m_f);
    PJ_CONTEXT* pContext = proj_context_create();
    PJ* pPipeline = proj_create(pContext, szPipeline);
    ASSERT_NE(pPipeline, nullptr);

    CProjectionEquirectangular projection(pNad27, kLatLonStyleDD);
    const double kPositions[][2] = {{38.889, -77.035}, {47.6, -122.3}, {25.8, -80.2}, {61.2, -149.9}};
    for (const auto& position : kPositions) {
        double x = 0, y = 0;
        EXPECT_EQ(projection.FromLatLonCode(position[0], position[1], x, y), 0);
        // PROJ takes longitude before latitude, the opposite of FromLatLonCode.
        const PJ_COORD out = proj_trans(pPipeline, PJ_FWD, proj_coord(position[1], position[0], 0, 0));
        EXPECT_NEAR(x, out.lpz.lam, 1e-5) << position[0];
        EXPECT_NEAR(y, out.lpz.phi, 1e-5) << position[0];
        // The shift is tens of metres: the test would not see a missing one.
        EXPECT_GT(std::fabs(x - position[1]) + std::fabs(y - position[0]), 1e-4);

        double lat = 0, lon = 0;
        CString error;
        ASSERT_TRUE(projection.ToLatLon(x, y, lat, lon, error)) << U8(error);
        EXPECT_NEAR(lat, position[0], 1e-6);
        EXPECT_NEAR(lon, position[1], 1e-6);
    }
    proj_destroy(pPipeline);
    proj_context_destroy(pContext);
}

TEST(LatLonStyles, ClonesAndEquality)
{
    CProjectionEquirectangular dmm(AfxTestDatumWGS84(), kLatLonStyleDMM);
    std::unique_ptr<CProjection> pClone(dmm.Clone());
    EXPECT_TRUE(dmm.IsEqual(pClone.get()));
    EXPECT_EQ(pClone->GetDatum(), dmm.GetDatum());
    EXPECT_EQ(U8(pClone->GetDescription()), "hddd mm.mmmmm\r\n");

    CProjectionEquirectangular dms(AfxTestDatumWGS84(), kLatLonStyleDMS);
    CProjectionEquirectangular dmmOnNad27(AfxTestDatumNAD27(), kLatLonStyleDMM);
    // A different style or a different datum is enough to make two projections unequal.
    EXPECT_FALSE(dmm.IsEqual(&dms));
    EXPECT_FALSE(dmm.IsEqual(&dmmOnNad27));
    EXPECT_FALSE(dmm.IsEqual(nullptr));
}

} // namespace
