/*
 * Checks the conversions between positions, eastings and northings, and two-letter grid
 * references, together with the texts and error messages built from them. InverseArray, FormatXY
 * and LatLonToGridReference work in WGS 84 degrees, while GeodeticToEastingNorthing and
 * EastingNorthingToGeodetic work in radians on the grid's own datum. Numeric results are flag bits
 * that can be combined, and several tests also check what a failure does to the output arguments.
 * The fixture gives each test a fresh grid, so a datum set in one test does not reach the next.
 */
#include "projections/ProjectionBNG.h"

#include "GridTestSupport.h"
#include "geodesy/Datum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

class BritishGrid : public ::testing::Test
{
protected:
    // The WGS 84 position of a grid easting and northing.
    void PositionOf(double dEasting, double dNorthing, double& dLat, double& dLon)
    {
        // ASSERT_EQ needs a function returning void, which is why the position comes back through
        // references. A failure leaves only this helper, and the calling test carries on.
        ASSERT_EQ(grid.InverseArray(1, &dEasting, &dNorthing, &dLat, &dLon), 0);
    }

    // Goes from the grid to WGS 84 and then to text, so the formatter has to undo the datum shift
    // as well as the projection.
    std::string Text(double dEasting, double dNorthing, bool bForDisplay, int nColumn = kColumnCoordinates)
    {
        double dLat = 0, dLon = 0;
        PositionOf(dEasting, dNorthing, dLat, dLon);
        CString strText;
        if (nColumn == kColumnCoordinates)
            EXPECT_TRUE(grid.FormatXY(strText, dLat, dLon, bForDisplay, -1));
        else
            grid.FormatXYEx(strText, dLat, dLon, bForDisplay, nColumn, -1);
        return Utf8(strText);
    }

    // The grid takes OSGB 1936 from the datum table, which must exist first.
    const bool m_bDatumTable = (AfxTestEnsureDatumTable(), true);
    // Members are built in the order of their declaration, so this one has to stay below
    // m_bDatumTable.
    CProjectionBNG grid;
};

TEST_F(BritishGrid, EastingsAndNorthingsToSquaresAndBack)
{
    // Rounding comes before the choice of square. 99999.6 rounds to 100000, which belongs to the
    // next square east, so the result is NW with easting 0 and not NV with a six-digit 100000.
    const struct
    {
        double dEasting;
        double dNorthing;
        const char* pszLetters;
        int nSquareEasting;
        int nSquareNorthing;
    } cases[] = {
        {212345.0, 212345.0, "SN", 12345, 12345},
        {530000.0, 180000.0, "TQ", 30000, 80000},
        {0.0, 0.0, "SV", 0, 0},
        {400000.0, 1200000.0, "HP", 0, 0},
        {651409.903, 313177.270, "TG", 51410, 13177},
        {99999.6, 500000.0, "NW", 0, 0},
    };
    for (const auto& c : cases) {
        char szLetters[3] = {};
        int nEasting = -1, nNorthing = -1;
        ASSERT_EQ(grid.EastingNorthingToGridReference(c.dEasting, c.dNorthing, 5, szLetters, nEasting, nNorthing), 0)
            << c.dEasting << " " << c.dNorthing;
        EXPECT_STREQ(szLetters, c.pszLetters);
        EXPECT_EQ(nEasting, c.nSquareEasting);
        EXPECT_EQ(nNorthing, c.nSquareNorthing);
    }
    // The first letter picks a 500 km block and the second a 100 km square in it, lettered row by
    // row from the north-west without I. J starts at (500000, 1000000) and E adds (400000,
    // 400000), so 1 and 2 metres into JE give 900001 and 1400002.
    const struct
    {
        const char* pszLetters;
        int nEasting;
        int nNorthing;
        double dEasting;
        double dNorthing;
    } back[] = {
        {"TQ", 30000, 80000, 530000.0, 180000.0}, {"SV", 0, 0, 0.0, 0.0},
        {"HP", 0, 0, 400000.0, 1200000.0},        {"SN", 12345, 12345, 212345.0, 212345.0},
        {"JE", 1, 2, 900001.0, 1400002.0},
    };
    for (const auto& c : back) {
        double dEasting = -1, dNorthing = -1;
        ASSERT_EQ(grid.GridReferenceToEastingNorthing(c.pszLetters, c.nEasting, c.nNorthing, dEasting, dNorthing), 0);
        EXPECT_EQ(dEasting, c.dEasting) << c.pszLetters;
        EXPECT_EQ(dNorthing, c.dNorthing) << c.pszLetters;
    }
    double dEasting = 0, dNorthing = 0;
    EXPECT_EQ(grid.GridReferenceToEastingNorthing("AN", 0, 0, dEasting, dNorthing), 0x20);
    EXPECT_EQ(grid.GridReferenceToEastingNorthing("SI", 0, 0, dEasting, dNorthing), 0x20);
}

TEST_F(BritishGrid, ReferencesOnlyForSquaresOfTheGrid)
{
    // The accepted squares do not fill a rectangle. HL and SA both start at easting 0, yet only HL
    // counts, so a plain range check on easting and northing could not replace this one.
    for (const char* pszSquare : {"HL", "HZ", "JW", "JM", "NA", "NZ", "OV", "SB", "SZ", "TA", "TV"})
        EXPECT_EQ(CProjectionBNG::CheckGridSquare(pszSquare[0], pszSquare[1]), 0) << pszSquare;
    for (const char* pszSquare : {"HK", "HA", "JN", "JA", "NV", "OZ", "OC", "SA", "SF", "SL", "TZ", "TD", "AA", "VV"})
        EXPECT_EQ(CProjectionBNG::CheckGridSquare(pszSquare[0], pszSquare[1]), 0x10) << pszSquare;

    char szLetters[3] = "xx";
    int nEasting = -1, nNorthing = -1;
    // Within the limits, but the square SA is open sea, not grid.
    EXPECT_EQ(grid.EastingNorthingToGridReference(50000.0, 450000.0, 5, szLetters, nEasting, nNorthing), 0x10);
    // 0x0C is two flags at once, 0x04 and 0x08. On this failure the letters and numbers keep the
    // values they had before the call.
    EXPECT_EQ(grid.EastingNorthingToGridReference(759962.0, 1257876.0, 5, szLetters, nEasting, nNorthing), 0x0C);
    EXPECT_STREQ(szLetters, "xx");
    EXPECT_EQ(nEasting, -1);
}

TEST_F(BritishGrid, RoundingHalvesToEvenAndNegativesTowardZero)
{
    // Only exact halves go to the even neighbour, so 2.5 gives 2 but 2.500001 gives 3. Negative
    // values just lose their fraction: -0.7 becomes 0, not -1.
    const struct
    {
        double dValue;
        int nExpected;
    } cases[] = {{2.5, 2}, {3.5, 4}, {2.500001, 3}, {-0.7, 0}, {-1.5, -1}, {-2.5, -2}, {12345.49, 12345}};
    for (const auto& c : cases)
        EXPECT_EQ(CProjectionBNG::RoundGridValue(c.dValue), c.nExpected) << c.dValue;
}

TEST_F(BritishGrid, SmallNegativeValuesAtTheFalseOriginCountAsZero)
{
    // The two values lie on either side of the cut at -2 m. -1.5 comes back as 0, while -2.5 comes
    // back unchanged, and neither sets a flag.
    for (const double dEasting : {-1.5, -2.5}) {
        double dLat = 0, dLon = 0;
        ASSERT_EQ(grid.EastingNorthingToGeodetic(dEasting, 300000.0, dLat, dLon), 0);
        double dBackEasting = 99, dBackNorthing = 99;
        EXPECT_EQ(grid.GeodeticToEastingNorthing(dLat, dLon, dBackEasting, dBackNorthing), 0);
        EXPECT_NEAR(dBackEasting, dEasting > -2.0 ? 0.0 : dEasting, 1e-3);
        EXPECT_NEAR(dBackNorthing, 300000.0, 1e-3);
    }
}

TEST_F(BritishGrid, TheProjectionAgreesWithProj)
{
    // Both sides take latitude and longitude on the Airy ellipsoid, so no datum shift enters and a
    // difference can only come from the projection itself.
    const ProjOperation proj("+proj=tmerc +lat_0=49 +lon_0=-2 +k=0.9996012717 +x_0=400000 +y_0=-100000 +ellps=airy");
    ASSERT_TRUE(proj.IsValid());
    for (double dLat = 49.6; dLat <= 61.4; dLat += 1.2) {
        // Steps of 1.5 are exact in binary, so the loop reaches 3.5 itself. Both longitude limits,
        // -10 and 3.5, must therefore be accepted.
        for (double dLon = -10.0; dLon <= 3.5; dLon += 1.5) {
            double dEasting = 0, dNorthing = 0, x = 0, y = 0;
            const int nFlags = grid.GeodeticToEastingNorthing(dLat * 0.017453292519943295, dLon * 0.017453292519943295,
                                                              dEasting, dNorthing);
            // 0x10 is masked because many of these positions lie off the grid's squares. It is
            // only a warning here: the easting and northing are still computed and compared below.
            EXPECT_EQ(nFlags & ~0x10, 0) << dLat << " " << dLon;
            proj.Forward(dLat, dLon, x, y);
            EXPECT_NEAR(dEasting, x, 0.001) << dLat << " " << dLon;
            EXPECT_NEAR(dNorthing, y, 0.001) << dLat << " " << dLon;
        }
    }
}

TEST_F(BritishGrid, LatitudeAndLongitudeLimits)
{
    // Latitude has to lie between 49.5 and 61.5 and longitude between -10 and 3.5. The flags add
    // up, so 48.0, 4.0 breaks both limits and gives 0x1 + 0x2 = 0x3.
    const struct
    {
        double dLat;
        double dLon;
        int nExpected;
    } cases[] = {
        {50.0, -2.0, 0},      {49.50001, -2.0, 0x10}, {61.49999, -2.0, 0x10},
        {49.4999, -2.0, 0x1}, {61.5001, -2.0, 0x1},   {55.0, -10.0001, 0x2},
        {55.0, 3.5001, 0x2},  {48.0, 4.0, 0x3},       {49.6, 3.4, 0x10},
    };
    for (const auto& c : cases) {
        double dEasting = -1, dNorthing = -1;
        EXPECT_EQ(grid.GeodeticToEastingNorthing(c.dLat * 0.017453292519943295, c.dLon * 0.017453292519943295, dEasting,
                                                 dNorthing),
                  c.nExpected)
            << c.dLat << " " << c.dLon;
        // Outside the latitude or longitude limits nothing is written, unlike the 0x10 case.
        if (c.nExpected & 0x3) {
            EXPECT_EQ(dEasting, -1);
        }
    }
}

TEST_F(BritishGrid, TextsOfAPosition)
{
    EXPECT_EQ(Text(212345.0, 212345.0, true), "SN 12345 12345");
    EXPECT_EQ(Text(202345.0, 212345.0, true), "SN 02345 12345");
    const std::string strRaw = Text(202345.0, 212345.0, false);
    // Raw text does not pad the numbers, so 02345 becomes 2345, and the full easting and northing
    // follow after tabs. rfind with position 0 is a prefix test, which leaves the later decimals
    // open.
    EXPECT_EQ(strRaw.rfind("SN 2345 12345\t202345.0", 0), 0u) << strRaw;
    EXPECT_NE(strRaw.find("\t212345.0"), std::string::npos) << strRaw;
    EXPECT_EQ(Text(530000.0, 180000.0, true, kColumnZone), "TQ");
    EXPECT_EQ(Text(530000.0, 180123.0, false, kColumnEasting), " 30000");
    EXPECT_EQ(Text(530000.0, 180123.0, true, kColumnNorthing), " 80123");
    // Columns without a grid meaning of their own give the whole reference.
    EXPECT_EQ(Text(530000.0, 180123.0, true, kColumnX), "TQ 30000 80123");
    EXPECT_EQ(Text(530000.0, 180123.0, true, kColumnLatitude), "TQ 30000 80123");
}

TEST_F(BritishGrid, PositionsOffTheGridFallBackToLatitudeAndLongitude)
{
    CString strText;
    EXPECT_FALSE(grid.FormatXY(strText, 49.4, -2.0, false, -1));
    // The fallback text is on OSGB 1936, where this latitude is slightly smaller than 49.4, hence
    // the leading 49.3.
    EXPECT_EQ(Utf8(strText).find("49.3"), 0u) << Utf8(strText);
    CString strColumn;
    grid.FormatXYEx(strColumn, 49.4, -2.0, false, kColumnEasting, -1);
    EXPECT_EQ(Utf8(strColumn), Utf8(strText));

    char szLetters[3] = {};
    int nEasting = 0, nNorthing = 0;
    EXPECT_EQ(grid.LatLonToGridReference(49.4, -2.0, szLetters, nEasting, nNorthing), 0x01);

    double x = 7, y = 7;
    CString strError;
    // This position is inside the latitude and longitude limits but off the grid, so 0x10 is
    // enough to make FromLatLon fail. It also resets x to 0 where other calls leave their outputs
    // alone.
    EXPECT_FALSE(grid.FromLatLon(49.6, 3.4, x, y, strError));
    EXPECT_NE(Utf8(strError).find("Error 0010."), std::string::npos) << Utf8(strError);
    EXPECT_EQ(x, 0.0);
}

TEST_F(BritishGrid, TypedReferencesAndTheirMessages)
{
    // The checks run in this order: length, first letter, second letter, then the square itself.
    // Lower case is not converted, so sn fails at its first letter. JJ passes the letter checks
    // and fails as a square, and this message writes 0x10 in decimal, as 16.
    const struct
    {
        const char* pszLetters;
        int nEasting;
        int nNorthing;
        const char* pszError;
    } cases[] = {
        {"S", 0, 0, "BNG coordinates must contain a two letter zone.  S is not a two letter zone."},
        {"SNN", 0, 0, "BNG coordinates must contain a two letter zone.  SNN is not a two letter zone."},
        {"sn", 0, 0,
         "The first letter of a BNG zone must be one of the following letters:\r\nHJNOST.\r\nsn is not a valid BNG "
         "zone."},
        {"SI", 0, 0,
         "The second letter of a BNG zone must be one of the following letters:\r\nABCDEFGHJKLMNOPQRSTUVWXYZ.\r\nSI "
         "is not a valid BNG zone."},
        {"JJ", 0, 0, "Could not convert these BNG coordinates: JJ, 0, 0.  Error 16"},
    };
    for (const auto& c : cases) {
        double dLat = 7, dLon = 7;
        CString strError;
        EXPECT_FALSE(grid.GridReferenceToLatLon(c.pszLetters, c.nEasting, c.nNorthing, dLat, dLon, strError));
        EXPECT_EQ(Utf8(strError), c.pszError);
        EXPECT_EQ(dLat, 7);
    }

    const double positions[][2] = {{53.0, -1.5}, {51.5, -0.12}, {57.2, -6.1}, {60.7, -0.9}, {50.1, -5.6}};
    for (const auto& position : positions) {
        char szLetters[3] = {};
        int nEasting = 0, nNorthing = 0;
        ASSERT_EQ(grid.LatLonToGridReference(position[0], position[1], szLetters, nEasting, nNorthing), 0);
        double dLat = 0, dLon = 0;
        CString strError;
        ASSERT_TRUE(grid.GridReferenceToLatLon(szLetters, nEasting, nNorthing, dLat, dLon, strError)) << Utf8(strError);
        // References hold whole metres, and 1e-5 degrees of latitude is about 1.1 m. A degree of
        // longitude is only about half as long at 60.7 north, so its tolerance is doubled.
        EXPECT_NEAR(dLat, position[0], 1e-5);
        EXPECT_NEAR(dLon, position[1], 2e-5);
    }
}

TEST_F(BritishGrid, RoundTripFromWGS84)
{
    const double positions[][2] = {{53.0, -1.5}, {51.5, -0.12}, {57.2, -6.1}, {60.7, -0.9}, {49.9, -6.3}};
    for (const auto& position : positions)
        ExpectRoundTrip(grid, position[0], position[1]);
}

TEST_F(BritishGrid, ExampleDescriptionAndCodes)
{
    for (int nPrecision : {0, 3, 5, -1}) {
        CString strText;
        // The example is fixed: it ignores the precision and has no spaces, unlike the formatted
        // texts.
        grid.GetExampleText(strText, nPrecision, kColumnCoordinates);
        EXPECT_EQ(Utf8(strText), "SN1234512345");
    }
    EXPECT_EQ(Utf8(grid.GetDescription()), "BNG\r\n");
    EXPECT_EQ(grid.GetFormatCode(), 0x00626E67u);
    EXPECT_EQ(grid.GetProjectionCode(), 0x00626E67u);
    EXPECT_EQ(grid.GetDatum(), AfxTestDatumOSGB36());
}

TEST_F(BritishGrid, CloneComesBackOnOSGB36)
{
    CString strError;
    // Moves the original off its usual datum, so that the clone's datum shows it was not carried
    // over. IsEqual then tells the two apart, while a newly built grid equals the clone.
    ASSERT_TRUE(grid.SetDatum(AfxTestDatumWGS84(), strError));
    std::unique_ptr<CProjection> clone(grid.Clone());
    EXPECT_EQ(clone->GetDatum(), AfxTestDatumOSGB36());
    EXPECT_FALSE(grid.IsEqual(clone.get()));
    CProjectionBNG other;
    EXPECT_TRUE(other.IsEqual(clone.get()));
}

} // namespace
