/*
 * Checks MGRS and USNG references in both directions: positions written as text, the helpers that
 * choose bands, squares and digits, and typed references read back. Writing goes from latitude and
 * longitude to zone coordinates, rounds them to whole metres, then finds the letters and cuts the
 * digits to the precision. Reading splits the text, restores the full northing from the band and
 * row letters, and converts back. GeographicLib serves as an independent reference for the texts.
 * The datum matters as well, since it decides where the row letters start.
 */
#include "projections/ProjectionMGRS.h"

#include "GridTestSupport.h"
#include "foundation/Preferences.h"
#include "geodesy/Datum.h"
#include "projections/ProjectionUTM.h"

#include <GeographicLib/MGRS.hpp>
#include <GeographicLib/UTMUPS.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr int kLetterC = 2;
constexpr int kLetterM = 12;
constexpr int kLetterN = 13;
constexpr int kLetterW = 22;
constexpr int kLetterX = 23;

std::string Reference(UINT nStyle, double dLat, double dLon, int nPrecision, CDatum* pDatum = nullptr)
{
    return UTMText(nStyle, dLat, dLon, true, kColumnCoordinates, nPrecision, pDatum);
}

TEST(MGRSTexts, ReferencesAtEachPrecision)
{
    // Precision is the number of digits for each axis, and digits are cut, not rounded: northing
    // 4427757 gives 27757 at 5, 2775 at 4 and 2 at 1. USNG keeps its separators at precision 0,
    // hence the two trailing spaces. Precision 6 and latitudes out of range leave the caller's
    // text alone.
    struct Case
    {
        UINT nStyle;
        double dLat;
        double dLon;
        int nPrecision;
        const char* pszExpected;
    };
    const Case cases[] = {
        {kUTMStyleMGRS, 40.0, -75.0, 4, "18TWK00002775"},   {kUTMStyleUSNG, 40.0, -75.0, 4, "18T WK 0000 2775"},
        {kUTMStyleMGRS, 40.0, -75.0, 5, "18TWK0000027757"}, {kUTMStyleMGRS, 40.0, -75.0, 1, "18TWK02"},
        {kUTMStyleMGRS, 40.0, -75.0, 0, "18TWK"},           {kUTMStyleUSNG, 40.0, -75.0, 0, "18T WK  "},
        {kUTMStyleMGRS, 40.0, -75.0, 6, "untouched"},       {kUTMStyleMGRS, 85.0, -75.0, 4, "untouched"},
        {kUTMStyleMGRS, -80.5, -75.0, 4, "untouched"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Reference(c.nStyle, c.dLat, c.dLon, c.nPrecision), c.pszExpected)
            << c.dLat << " " << c.dLon << " " << c.nPrecision;
}

TEST(MGRSTexts, PrecisionComesFromTheMGRSPreference)
{
    // A precision of -1 means the stored setting. The setting outlives the test, so it is put back
    // to 4 at the end.
    SetSettingInt(_T("Precision"), _T("MGRS"), 2);
    EXPECT_EQ(Reference(kUTMStyleMGRS, 40.0, -75.0, -1), "18TWK0027");
    // A stored value out of range is not clamped; the text is simply not written.
    SetSettingInt(_T("Precision"), _T("MGRS"), 6);
    EXPECT_EQ(Reference(kUTMStyleMGRS, 40.0, -75.0, -1), "untouched");
    SetSettingInt(_T("Precision"), _T("MGRS"), 4);
}

TEST(MGRSTexts, GridZoneDesignatorAndSquareForLabels)
{
    for (UINT nStyle : {kUTMStyleMGRS, kUTMStyleUSNG}) {
        CProjectionUTM projection(AfxTestDatumWGS84(), nStyle);
        // The zone has two digits even below 10: (-159 + 180) / 6 = 3.5, which falls in zone 4,
        // written 04.
        EXPECT_EQ(Utf8(projection.GetGridZoneDesignator(20.0, -159.0)), "04Q");
        EXPECT_EQ(Utf8(projection.GetGridZoneDesignator(40.0, -75.0)), "18T");
        EXPECT_EQ(Utf8(projection.GetSquareIdentifier(40.0, -75.0)), "WK");
    }
}

// At 10 m, away from the metre rounding that GeographicLib does not do.
TEST(MGRSTexts, AgreeWithGeographicLibAtTenMetres)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMGRS);
    int nCompared = 0;
    for (double dLat = -79.45; dLat < 84.0; dLat += 1.9) {
        for (double dLon = -179.3; dLon < 180.0; dLon += 2.3) {
            int nZone = 0;
            bool bNorth = false;
            double x = 0, y = 0;
            GeographicLib::UTMUPS::Forward(dLat, dLon, nZone, bNorth, x, y);
            const double dEastMetres = std::fmod(x, 10.0), dNorthMetres = std::fmod(y, 10.0);
            // An easting ending in 9.6 would round up to the next ten metres here but be cut by
            // GeographicLib, so such positions are skipped. Those within 1 cm of a ten-metre line
            // are skipped too, as a tiny difference between the projections could change the
            // digit.
            if (dEastMetres < 0.01 || dEastMetres > 9.49 || dNorthMetres < 0.01 || dNorthMetres > 9.49)
                continue;
            std::string strExpected;
            GeographicLib::MGRS::Forward(nZone, bNorth, x, y, dLat, 4, strExpected);
            CString strText;
            projection.FormatXYEx(strText, dLat, dLon, true, kColumnCoordinates, 4);
            EXPECT_EQ(Utf8(strText), strExpected) << dLat << " " << dLon;
            ++nCompared;
        }
    }
    // Guards against the filter above skipping so much that the comparison proves nothing.
    EXPECT_GT(nCompared, 1000);
}

TEST(MGRSTexts, TheExampleIsTheReferenceOfAPlaceInConnecticut)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleUSNG);
    CString strText;
    projection.GetExampleText(strText, 3, kColumnCoordinates);
    int nZone = 0;
    bool bNorth = false;
    double x = 0, y = 0;
    GeographicLib::UTMUPS::Forward(41.2345678, -72.2345678, nZone, bNorth, x, y);
    std::string strExpected;
    GeographicLib::MGRS::Forward(nZone, bNorth, x, y, 41.2345678, 3, strExpected);
    // GeographicLib writes no spaces, so the USNG ones are put in after the zone and band, the
    // square letters and the three easting digits.
    EXPECT_EQ(Utf8(strText), strExpected.substr(0, 3) + " " + strExpected.substr(3, 2) + " " +
                                 strExpected.substr(5, 3) + " " + strExpected.substr(8));
}

TEST(MGRSPieces, RoundHalfEvenToWholeMetres)
{
    // Ties go to the even metre, so 12344.5 goes down and 12345.5 goes up. Negative values drop
    // their fraction instead, so -1.5 gives -1.
    const struct
    {
        double dValue;
        int nExpected;
    } cases[] = {{12344.5, 12344}, {12345.5, 12346}, {2.5, 2},   {3.5, 4},   {2.500001, 3},
                 {0.49, 0},        {-0.7, 0},        {-1.5, -1}, {-2.5, -2}, {99999.4, 99999}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.dValue), c.nExpected) << c.dValue;
}

TEST(MGRSPieces, LatitudeBands)
{
    // A band owns its southern edge, so 72.0 is already X and 0.0 is N. There is some slack beyond
    // 80 south and 84 north: -80.2 still counts as C and 84.4 as X. A refused latitude leaves the
    // letter unset.
    const struct
    {
        double dLat;
        int nResult;
        int nLetter;
    } cases[] = {
        {-80.5, 0x1, -1},   {-80.2, 0, kLetterC}, {-72.0, 0, 3},       {-0.0001, 0, kLetterM},
        {0.0, 0, kLetterN}, {71.99, 0, kLetterW}, {72.0, 0, kLetterX}, {84.4, 0, kLetterX},
        {84.5, 0x1, -1},    {8.0, 0, 15},         {-32.0, 0, 9},
    };
    for (const auto& c : cases) {
        int nLetter = -1;
        EXPECT_EQ(FindLatitudeBand(c.dLat * 0.017453292519943295, &nLetter), c.nResult) << c.dLat;
        EXPECT_EQ(nLetter, c.nLetter) << c.dLat;
    }
    double dNorth = 0, dSouth = 0, dMinimum = 0, dOffset = 0;
    // These are A, B, I, O, Y and Z, none of which names a latitude band.
    for (int nLetter : {0, 1, 8, 14, 24, 25})
        EXPECT_EQ(GetBandLatitudeRange(nLetter, &dNorth, &dSouth) | GetBandNorthingBase(nLetter, &dMinimum, &dOffset),
                  0x4)
            << nLetter;
    ASSERT_EQ(GetBandNorthingBase(kLetterX, &dMinimum, &dOffset), 0);
    // Row letters repeat every 2000000 m, so the offset is the whole cycles below the band's
    // lowest northing: 7900000 holds three, or 6000000.
    EXPECT_EQ(dMinimum, 7900000.0);
    EXPECT_EQ(dOffset, 6000000.0);
}

TEST(MGRSPieces, SquareLetteringOfTheSixSets)
{
    const CString strBessel =
        u"GEOGCS[\"GCS_RT_1990\",DATUM[\"D_RT_1990\",SPHEROID[\"Bessel_1841\",6377397.155,299.1528128]]]";
    const CString strClarke =
        u"GEOGCS[\"GCS_Arc_1960\",DATUM[\"D_Arc_1960\",SPHEROID[\"Clarke_1880_RGS\",6378249.145,293.465]]]";
    // The sets repeat every six zones, and the sign of a southern zone is ignored: 14 uses the
    // letters of zone 2, and -12 those of zone 6. Even zones start their rows 500000 m further on.
    const struct
    {
        int nZone;
        int nFirst;
        int nLast;
        double dStandard;
        double dOther;
    } cases[] = {
        {1, 0, 7, 0.0, 1000000.0},          {2, 9, 17, 500000.0, 1500000.0},  {3, 18, 25, 0.0, 1000000.0},
        {4, 0, 7, 500000.0, 1500000.0},     {5, 9, 17, 0.0, 1000000.0},       {6, 18, 25, 500000.0, 1500000.0},
        {-12, 18, 25, 500000.0, 1500000.0}, {14, 9, 17, 500000.0, 1500000.0},
    };
    for (const auto& c : cases) {
        int nFirst = -1, nLast = -1;
        double dOffset = -1;
        GetSquareLettering(c.nZone, CString(), &nFirst, &nLast, &dOffset);
        EXPECT_EQ(nFirst, c.nFirst) << c.nZone;
        EXPECT_EQ(nLast, c.nLast) << c.nZone;
        EXPECT_EQ(dOffset, c.dStandard) << c.nZone;
        // These two ellipsoids move the row letters by another 1000000 m, ten rows, while the
        // column letters stay the same.
        for (const CString& strWKT : {strBessel, strClarke}) {
            GetSquareLettering(c.nZone, strWKT, &nFirst, &nLast, &dOffset);
            EXPECT_EQ(dOffset, c.dOther) << c.nZone;
        }
    }
}

TEST(MGRSPieces, WritingTruncatesWithinTheSquare)
{
    const int letters[3] = {19, 22, 10}; // T W K
    char szText[kGridReferenceSize];
    // Rounding here would turn 99999.7 into 100000, which does not fit in five digits. Callers
    // have to round before they choose the square.
    WriteGridReference(szText, 18, letters, 99999.7, 12345.0, 5, false);
    EXPECT_STREQ(szText, "18TWK9999912345");
    // Only the part within the 100 km square is written: 512349 leaves 12349, and three digits of
    // that are 123. The sign of the zone is dropped.
    WriteGridReference(szText, -4, letters, 512349.0, 7.0, 3, true);
    EXPECT_STREQ(szText, "04T WK 123 000");

    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMGRS);
    ASSERT_EQ(projection.ZoneToGridReference(18, 512345.9, 4432757.0, 4, false, szText), 0);
    EXPECT_STREQ(szText, "18TWK12343275");
    // ZoneToGridReference rounds to whole metres before writing, so the tie 512344.5 ends in 12344
    // and 512345.5 below in 12346.
    ASSERT_EQ(projection.ZoneToGridReference(18, 512344.5, 4432757.0, 5, false, szText), 0);
    EXPECT_STREQ(szText, "18TWK1234432757");
    ASSERT_EQ(projection.ZoneToGridReference(18, 512345.5, 4432757.0, 5, false, szText), 0);
    EXPECT_STREQ(szText, "18TWK1234632757");
}

TEST(MGRSPieces, ZoneThirtyOneCoordinatesOfSouthWestNorwayAreWrittenInZoneThirtyTwo)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMGRS);
    // Forces zone 31 on a position whose proper zone is 32. Changing the zone number alone would
    // be wrong, because the easting is about 556000 in zone 31 but about 221000 in zone 32, so the
    // coordinates have to be projected again.
    ASSERT_TRUE(projection.SetZone(1, 31));
    const double dLat = 60.0, dLon = 4.0;
    double dEasting = 0, dNorthing = 0;
    ASSERT_EQ(projection.ForwardArray(1, &dLat, &dLon, &dEasting, &dNorthing), 0);
    char szText[kGridReferenceSize];
    ASSERT_EQ(projection.ZoneToGridReference(31, dEasting, dNorthing, 3, false, szText), 0);
    EXPECT_EQ(szText, Reference(kUTMStyleMGRS, dLat, dLon, 3));
    EXPECT_EQ(std::string(szText).substr(0, 3), "32V");
}

TEST(MGRSPieces, ZoneToGridReferenceChecksItsInput)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMGRS);
    char szText[kGridReferenceSize] = "untouched";
    // The inputs are all checked before returning, so flags add up: the last row fails on zone,
    // northing, easting and precision, 0x100 + 0x80 + 0x40 + 0x8 = 0x1C8. None of these failures
    // writes to the text.
    const struct
    {
        int nZone;
        double dEasting;
        double dNorthing;
        int nPrecision;
        int nExpected;
    } cases[] = {
        {0, 500000.0, 100000.0, 4, 0x100},   {61, 500000.0, 100000.0, 4, 0x100},
        {-61, 500000.0, 100000.0, 4, 0x100}, {18, 99999.0, 100000.0, 4, 0x40},
        {18, 900001.0, 100000.0, 4, 0x40},   {18, 500000.0, -1.0, 4, 0x80},
        {18, 500000.0, 10000001.0, 4, 0x80}, {18, 500000.0, 100000.0, 6, 0x8},
        {18, 500000.0, 100000.0, -1, 0x8},   {0, 0.0, -1.0, 9, 0x1C8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(projection.ZoneToGridReference(c.nZone, c.dEasting, c.dNorthing, c.nPrecision, false, szText),
                  c.nExpected)
            << c.nZone << " " << c.dEasting << " " << c.dNorthing << " " << c.nPrecision;
    EXPECT_STREQ(szText, "untouched");
}

TEST(MGRSPieces, SplittingReadsDigitPairsAtTheirPrecision)
{
    // The digits are split in half and scaled to metres, so 12 at precision 1 means 10000 and
    // 20000. Leading spaces, a one-digit zone and lower case are accepted, and text after the
    // digits does not fail the split.
    const struct
    {
        const char* pszText;
        int nPrecision;
        double dEasting;
        double dNorthing;
    } cases[] = {
        {"18TWK", 0, 0.0, 0.0},
        {"18TWK12", 1, 10000.0, 20000.0},
        {"  4QFJ1234", 2, 12000.0, 34000.0},
        {"18twk1234567890", 5, 12345.0, 67890.0},
        {"18TWK1234567890XYZ", 5, 12345.0, 67890.0},
    };
    for (const auto& c : cases) {
        int nZone = 0, nPrecision = -1;
        int letters[3] = {};
        double dEasting = -1, dNorthing = -1;
        EXPECT_EQ(SplitGridReference(c.pszText, &nZone, letters, &dEasting, &dNorthing, &nPrecision), 0) << c.pszText;
        EXPECT_EQ(nPrecision, c.nPrecision) << c.pszText;
        EXPECT_EQ(dEasting, c.dEasting) << c.pszText;
        EXPECT_EQ(dNorthing, c.dNorthing) << c.pszText;
    }
}

class MGRSReading : public ::testing::Test
{
protected:
    MGRSReading() : projection(AfxTestDatumWGS84(), kUTMStyleMGRS) {}

    int Read(const char16_t* pszText, double& dLat, double& dLon, CString& strError)
    {
        return projection.MGRSToLatLon(pszText, &dLat, &dLon, &strError);
    }

    CProjectionUTM projection;
};

TEST_F(MGRSReading, SpacesAndLowerCaseAreAccepted)
{
    double dLat = 0, dLon = 0, dLat2 = 0, dLon2 = 0, dLat3 = 0, dLon3 = 0;
    CString strError;
    ASSERT_EQ(Read(u"18TWK0000027757", dLat, dLon, strError), 0) << Utf8(strError);
    EXPECT_NEAR(dLat, 40.0, 1e-5);
    EXPECT_NEAR(dLon, -75.0, 1e-5);
    ASSERT_EQ(Read(u" 18T WL 12345 67890 ", dLat2, dLon2, strError), 0);
    ASSERT_EQ(Read(u"18twl1234567890", dLat3, dLon3, strError), 0);
    EXPECT_EQ(dLat2, dLat3);
    EXPECT_EQ(dLon2, dLon3);
    // Reading also leaves the projection set to the zone of the reference.
    EXPECT_EQ(projection.GetZone(), 18);
}

TEST_F(MGRSReading, MalformedReferencesAreRefused)
{
    const char16_t* const texts[] = {
        u"18TWI1234567890",      u"18TWO1234567890", u"18TIK1234567890",  u"18TWK123456789",
        u"18TWK123456789012",    u"118TWK12345678",  u"0TWK1234567890",   u"61TWK1234567890",
        u"32XMH1234567890",      u"34XEH1234567890", u"18TAK1234567890",  u"18TWW1234567890",
        u"TWK1234567890",        u"18TW1234567890",  u"18TWKL1234567890", u"",
        u"18T\u00c9K1234567890",
    };
    for (const char16_t* pszText : texts) {
        double dLat = 0, dLon = 0;
        CString strError;
        EXPECT_EQ(Read(pszText, dLat, dLon, strError), 0x4) << Utf8(pszText);
    }
    double dLat = 0, dLon = 0;
    CString strError;
    Read(u"18TWI", dLat, dLon, strError);
    EXPECT_EQ(Utf8(strError),
              "An error occurred while converting 18TWI to lat-lon.  Error 0004\r\nProjection details: CProjection");
}

TEST_F(MGRSReading, ASquareAloneIsItsSouthWestCorner)
{
    double dLat = 0, dLon = 0;
    CString strError;
    // K is row 9, and zone 18 starts its rows at 500000, so the northing within a cycle is 900000
    // - 500000 = 400000. Band T adds 4000000.
    ASSERT_EQ(Read(u"18TWK", dLat, dLon, strError), 0) << Utf8(strError);
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    projection.LatLonToZone(dLat, dLon, &nZone, &dEasting, &dNorthing);
    EXPECT_EQ(nZone, 18);
    EXPECT_NEAR(dEasting, 500000.0, 1e-6);
    EXPECT_NEAR(dNorthing, 4400000.0, 1e-6);
}

TEST_F(MGRSReading, SouthernBandsGiveSouthernZones)
{
    const std::string strText = Reference(kUTMStyleMGRS, -33.9, 18.4, 5);
    ASSERT_EQ(strText.substr(0, 3), "34H");
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    ASSERT_EQ(projection.GridReferenceToUTM(strText.c_str(), &nZone, &dEasting, &dNorthing), 0);
    // A negative zone number marks the southern hemisphere; the reference itself shows it only
    // through its band letter.
    EXPECT_EQ(nZone, -34);
    int nExpectedZone = 0;
    double dExpectedEasting = 0, dExpectedNorthing = 0;
    projection.LatLonToZone(-33.9, 18.4, &nExpectedZone, &dExpectedEasting, &dExpectedNorthing);
    EXPECT_NEAR(dEasting, dExpectedEasting, 1.0);
    EXPECT_NEAR(dNorthing, dExpectedNorthing, 1.0);
}

TEST_F(MGRSReading, APositionOutsideItsBandIsWarnedAboutAndStillUsed)
{
    std::string strText = Reference(kUTMStyleMGRS, 47.9, -75.0, 5);
    ASSERT_EQ(strText[2], 'T');
    // Band U starts at 48 degrees, so latitude 47.9 now lies 0.1 degrees outside the band it
    // claims.
    strText[2] = 'U';
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    EXPECT_EQ(projection.GridReferenceToUTM(strText.c_str(), &nZone, &dEasting, &dNorthing), 0x400);

    double dLat = 0, dLon = 0;
    CString strError;
    // Unlike GridReferenceToUTM, this returns 0 for the warning. Only the message tells the caller
    // about it.
    EXPECT_EQ(projection.MGRSToLatLon(AfxUtf8ToString(strText), &dLat, &dLon, &strError), 0);
    EXPECT_NEAR(dLat, 47.9, 1e-4);
    EXPECT_NE(Utf8(strError).find("Error 0400"), std::string::npos);

    // At precision 0 the tolerance is a whole degree.
    EXPECT_EQ(projection.GridReferenceToUTM(strText.substr(0, 5).c_str(), &nZone, &dEasting, &dNorthing), 0);
}

TEST_F(MGRSReading, TextsReadBackToTheirPositions)
{
    // The points include both hemispheres, the widened zone 32V, zone 33X, and places near the
    // equator and the southern limit.
    const double points[][2] = {{40.0, -75.0}, {-33.9, 18.4}, {60.0, 5.0}, {78.2, 15.6}, {0.1, 0.1}, {-79.0, 170.0}};
    for (UINT nStyle : {kUTMStyleMGRS, kUTMStyleUSNG}) {
        CProjectionUTM reader(AfxTestDatumNAD27(), nStyle);
        for (const auto& point : points) {
            const std::string strText = Reference(nStyle, point[0], point[1], 5, AfxTestDatumNAD27());
            double dLat = 0, dLon = 0;
            CString strError;
            ASSERT_EQ(reader.MGRSToLatLon(AfxUtf8ToString(strText), &dLat, &dLon, &strError), 0)
                << strText << " " << Utf8(strError);
            EXPECT_NEAR(dLat, point[0], 2e-5) << strText;
            // Degrees of longitude shrink with the cosine of the latitude, so the tolerance grows
            // to allow the same distance on the ground.
            EXPECT_NEAR(dLon, point[1], 2e-5 / std::cos(point[0] * 0.0174533)) << strText;
        }
    }
}

TEST_F(MGRSReading, ClarkeDatumsUseTheOtherRowLettering)
{
    // The expected letters below hold only if the datum uses this ellipsoid, so that is checked
    // first.
    ASSERT_GE(AfxTestDatumNAD27()->GetWKT().Find(u"SPHEROID[\"Clarke_1866"), 0);
    CProjectionUTM clarke(AfxTestDatumNAD27(), kUTMStyleMGRS);
    char szText[kGridReferenceSize];
    ASSERT_EQ(clarke.ZoneToGridReference(18, 500000.0, 4427757.0, 5, false, szText), 0);
    // Northing 4427757 is 427757 into its cycle. The usual offset of 500000 gives 927757, row 9,
    // K; here 1500000 gives 1927757, row 19, V.
    EXPECT_STREQ(szText, "18TWV0000027757");
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    ASSERT_EQ(clarke.GridReferenceToUTM(szText, &nZone, &dEasting, &dNorthing), 0);
    EXPECT_EQ(dEasting, 500000.0);
    EXPECT_EQ(dNorthing, 4427757.0);
}

} // namespace
