/*
 * Checks UTM zones, coordinates, texts and error messages, with GeographicLib as the independent
 * reference. A zone is a signed number, negative in the southern hemisphere. The projection keeps
 * a current zone: converting to or from a zone, setting one, or checking a position can change it,
 * while the plain and array conversions work in whatever zone is current. Tests therefore start
 * with a new projection or choose the zone first. A projection made with a fixed zone keeps that
 * zone and refuses positions belonging to others.
 */
#include "projections/ProjectionUTM.h"

#include "GridTestSupport.h"
#include "foundation/Preferences.h"
#include "geodesy/Units.h"

#include <GeographicLib/UTMUPS.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The texts depend on the process-wide decimal symbol, so it is set to a point before each test
// and again afterwards.
class UTMProjection : public ::testing::Test
{
protected:
    void SetUp() override { SetDecimalSymbol(_T(".")); }
    void TearDown() override { SetDecimalSymbol(_T(".")); }

    // A new projection for each call means that no zone from an earlier position can influence the
    // answer.
    static int ZoneOf(double dLat, double dLon)
    {
        CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
        int nZone = 0;
        double dEasting = 0, dNorthing = 0;
        projection.LatLonToZone(dLat, dLon, &nZone, &dEasting, &dNorthing);
        return nZone;
    }
};

TEST_F(UTMProjection, ZonesIncludingNorwayAndSvalbard)
{
    struct Case
    {
        double dLat;
        double dLon;
        int nZone;
    };
    // The plain rule is the whole part of (longitude + 180) / 6, plus 1: longitude 0 gives 31 and
    // 6 gives 32, and 180 wraps round to zone 1. The exceptions show where the rule is overruled:
    // at 60 north, longitude 5 would be 31 but is 32, and at 75 north, longitude 9 would be 32 but
    // is 33. The rows at 55.9 and 71.9 lie just below the latitudes where those exceptions begin.
    const Case cases[] = {
        {0.0, 0.0, 31},   {0.0, -0.000001, 30}, {0.0, 179.999, 60}, {0.0, 180.0, 1},    {0.0, -180.0, 1},
        {0.0, 6.0, 32},   {60.0, 5.0, 32},      {60.0, 2.5, 31},    {60.0, 12.0, 33},   {56.0, 3.0, 32},
        {55.9, 3.0, 31},  {75.0, 8.9, 31},      {75.0, 9.0, 33},    {75.0, 21.0, 35},   {75.0, 41.9, 37},
        {75.0, 42.0, 38}, {71.9, 10.0, 32},     {-33.9, 18.4, -34}, {-0.5, -75.0, -18}, {84.5, 0.0, 31},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoneOf(c.dLat, c.dLon), c.nZone) << c.dLat << " " << c.dLon;
}

// Every zone and hemisphere, Norway and Svalbard included, against GeographicLib.
TEST_F(UTMProjection, ZonesAndCoordinatesAgreeWithGeographicLib)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
    // GeographicLib changes to polar coordinates below -80 and from 84 upwards, so the latitudes
    // stay between. The start values and steps also keep the samples off the equator and off zone
    // edges, where rounding could decide the zone.
    for (double dLat = -79.75; dLat < 84.0; dLat += 2.5) {
        for (double dLon = -179.45; dLon < 180.0; dLon += 1.7) {
            int nZone = 0;
            double dEasting = 0, dNorthing = 0;
            ASSERT_EQ(projection.LatLonToZone(dLat, dLon, &nZone, &dEasting, &dNorthing), 0) << dLat << " " << dLon;
            int nExpectedZone = 0;
            bool bNorth = false;
            double x = 0, y = 0;
            GeographicLib::UTMUPS::Forward(dLat, dLon, nExpectedZone, bNorth, x, y);
            // GeographicLib returns a positive zone and a hemisphere flag, which are folded into
            // one signed number for the comparison.
            EXPECT_EQ(nZone, bNorth ? nExpectedZone : -nExpectedZone) << dLat << " " << dLon;
            EXPECT_NEAR(dEasting, x, 0.001) << dLat << " " << dLon;
            EXPECT_NEAR(dNorthing, y, 0.001) << dLat << " " << dLon;
            // The conversion also leaves the zone it found as the current one.
            EXPECT_EQ(projection.GetZone(), nZone);
        }
    }
}

TEST_F(UTMProjection, LatitudeLimitsOfTheZones)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
    struct Case
    {
        double dLat;
        int nExpected;
    };
    // The two ends are treated differently: -80.5 itself is refused, while 84.5 itself is
    // accepted.
    const Case cases[] = {{-80.5, 0x200}, {-80.4999, 0}, {84.5, 0}, {84.500001, 0x400}, {-90.0, 0x200}};
    for (const Case& c : cases) {
        // The 99 is no possible zone, so the zero expected after a refusal must have been written
        // by the call.
        int nZone = 99;
        double dEasting = 0, dNorthing = 0;
        EXPECT_EQ(projection.LatLonToZone(c.dLat, 10.0, &nZone, &dEasting, &dNorthing), c.nExpected) << c.dLat;
        if (c.nExpected != 0) {
            EXPECT_EQ(nZone, 0);
        }
    }
    EXPECT_EQ(Utf8(projection.GetErrorText(0x400)),
              "The UTM latitude cannot be greater than 84.5 degrees.\r\nError 0400.");
    EXPECT_EQ(Utf8(projection.GetErrorText(0x200)),
              "The UTM latitude cannot be less than -80.5 degrees.\r\nError 0200.");
    // A code without a sentence of its own still yields the number, as four hexadecimal digits.
    EXPECT_EQ(Utf8(projection.GetErrorText(0x4)), "\r\nError 0004.");
}

TEST_F(UTMProjection, TextsByColumn)
{
    struct Case
    {
        UINT nStyle;
        double dLat;
        double dLon;
        bool bForDisplay;
        int nColumn;
        const char* pszExpected;
    };
    // Longitude -75 is the central meridian of zone 18 (18 * 6 - 183), which gives the even
    // easting of 500000. Display text groups thousands and follows the requested two decimals; the
    // other form uses tabs and three decimals regardless. The zone column pads a single digit with
    // a blank when it is not for display, and the southern hemisphere appears as a band letter
    // instead of a minus sign.
    const Case cases[] = {
        {kUTMStyleMeters, 40.0, -75.0, true, kColumnCoordinates, "500 000.00E 4427 757.22N Zone 18T"},
        {kUTMStyleMeters, 40.0, -75.0, false, kColumnCoordinates, "500000.000\t4427757.219\t18T"},
        {kUTMStyleMeters, 40.0, -75.0, true, kColumnEasting, "500 000.00E"},
        {kUTMStyleMeters, 40.0, -75.0, true, kColumnNorthing, "4427 757.22N"},
        {kUTMStyleMeters, 40.0, -75.0, true, kColumnLatitude, ""},
        {kUTMStyleMeters, 40.0, -75.0, false, kColumnLongitude, ""},
        {kUTMStyleMeters, 20.0, -153.0, true, kColumnZone, "5Q"},
        {kUTMStyleMeters, 20.0, -153.0, false, kColumnZone, " 5Q"},
        {kUTMStyleMeters, -33.9, 18.4, true, kColumnZone, "34H"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UTMText(c.nStyle, c.dLat, c.dLon, c.bForDisplay, c.nColumn, 2), c.pszExpected)
            << c.dLat << " " << c.dLon << " " << c.nColumn;
}

TEST_F(UTMProjection, PrecisionComesFromTheXYPreference)
{
    SetSettingInt(_T("Precision"), _T("XY"), 0);
    // A precision of -1 means that the stored preference decides, here zero decimals.
    EXPECT_EQ(UTMText(kUTMStyleMeters, 40.0, -75.0, true, kColumnCoordinates, -1), "500 000E 4427 757N Zone 18T");
    // The preference is shared, so it goes back to 2. The check above is an EXPECT, so this line
    // is reached even when that check fails.
    SetSettingInt(_T("Precision"), _T("XY"), 2);
}

TEST_F(UTMProjection, APositionWithoutAZoneIsShownInLatitudeAndLongitude)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
    CString strText;
    // Latitude 85 is past the 84.5 limit. The result is false, yet the text is filled with the
    // position in degrees, so a caller must not take a filled string as success.
    EXPECT_FALSE(projection.FormatXY(strText, 85.0, 10.0, false, 2));
    EXPECT_EQ(Utf8(strText), "85.00000\t010.00000");
    EXPECT_TRUE(projection.FormatXY(strText, 84.0, 10.0, false, 2));
}

TEST_F(UTMProjection, FeetStyles)
{
    struct Case
    {
        UINT nStyle;
        double dEasting;
        double dNorthing;
    };
    const double dNorthMetres = 4427757.218;
    // Scaled feet are survey feet times 1.000650402, less fixed offsets: an easting of 500000
    // metres is 1640416.67 survey feet, which becomes 1641483.60 and then 641483.60.
    const Case cases[] = {
        {kUTMStyleSurveyFeet, 500000.0 / 0.3048006096012192, dNorthMetres / 0.3048006096012192},
        {kUTMStyleFeet, 500000.0 / 0.3048, dNorthMetres / 0.3048},
        {kUTMStyleScaledFeet, 500000.0 / 0.3048006096012192 * 1.000650402 - 1000000.0,
         dNorthMetres / 0.3048006096012192 * 1.000650402 - 14000000.0},
    };
    for (const Case& c : cases) {
        CProjectionUTM projection(AfxTestDatumWGS84(), c.nStyle);
        int nZone = 0;
        double dEasting = 0, dNorthing = 0;
        EXPECT_EQ(projection.LatLonToZone(40.0, -75.0, &nZone, &dEasting, &dNorthing), 0);
        EXPECT_EQ(nZone, 18);
        EXPECT_NEAR(dEasting, c.dEasting, 0.01);
        EXPECT_NEAR(dNorthing, c.dNorthing, 0.01);

        double dLat = 0, dLon = 0;
        CString strError;
        // The inverse takes values in the units of the projection's style, so it must undo both
        // the scaling and the offsets.
        ASSERT_TRUE(projection.ZoneToLatLon(18, dEasting, dNorthing, &dLat, &dLon, &strError)) << Utf8(strError);
        EXPECT_NEAR(dLat, 40.0, 1e-9);
        EXPECT_NEAR(dLon, -75.0, 1e-9);
    }
    // The survey foot and the international foot differ by only two parts in a million, but at 500
    // kilometres that is already more than three feet, so mixing them up would fail the checks
    // above.
    EXPECT_NEAR(500000.0 / 0.3048006096012192, 1640416.666, 0.001);
    EXPECT_NEAR(500000.0 / 0.3048, 1640419.947, 0.001);
}

TEST_F(UTMProjection, StylesAndTheirPreferenceKeys)
{
    struct Case
    {
        UINT nStyle;
        bool bUTM;
        bool bUSNG;
        const char* pszKey;
        char chUnit;
    };
    // Scaled feet report the same unit code as survey feet. The MGRS and USNG styles do not count
    // as UTM styles and share one precision key.
    const Case cases[] = {
        {kUTMStyleMeters, true, false, "XY", 0},       {kUTMStyleSurveyFeet, true, false, "XY", 's'},
        {kUTMStyleScaledFeet, true, false, "XY", 's'}, {kUTMStyleFeet, true, false, "XY", 'i'},
        {kUTMStyleMGRS, false, false, "MGRS", 0},      {kUTMStyleUSNG, false, true, "MGRS", 0},
    };
    for (const Case& c : cases) {
        CProjectionUTM projection(AfxTestDatumWGS84(), c.nStyle);
        EXPECT_EQ(projection.IsUTMStyle(), c.bUTM);
        EXPECT_EQ(projection.IsUSNG(), c.bUSNG);
        EXPECT_EQ(Utf8(projection.GetPrecisionKey()), c.pszKey);
        EXPECT_EQ(projection.GetUnitCode(), c.chUnit);
        EXPECT_EQ(projection.GetFormatCode(), LocationCode("utm"));
    }
}

TEST_F(UTMProjection, ZoneToLatLonTakesOnlyZonesOneToSixty)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
    for (int nZone : {0, 61, -61}) {
        // The 7 shows that a refused zone leaves the latitude as it was.
        double dLat = 7, dLon = 7;
        CString strError;
        EXPECT_FALSE(projection.ZoneToLatLon(nZone, 500000.0, 4000000.0, &dLat, &dLon, &strError));
        EXPECT_NE(Utf8(strError).find("The UTM Zone must be between 1 and 60, positive or negative."),
                  std::string::npos);
        EXPECT_EQ(dLat, 7);
    }
    for (int nZone : {60, -60, 1, -1}) {
        double dLat = 0, dLon = 0;
        CString strError;
        EXPECT_TRUE(projection.ZoneToLatLon(nZone, 500000.0, 4000000.0, &dLat, &dLon, &strError)) << nZone;
        EXPECT_EQ(projection.GetZone(), nZone);
        // An easting of 500000 lies on the central meridian, which is |zone| * 6 - 183: zone 60
        // gives 177 and zone 1 gives -177.
        EXPECT_NEAR(dLon, std::abs(nZone) * 6.0 - 183.0, 1e-9);
        // In a southern zone the northing counts from 10000000 at the equator, so 4000000 is 6000
        // kilometres south of it; the same number in a northern zone lies north.
        EXPECT_EQ(dLat > 0, nZone > 0);
    }
}

TEST_F(UTMProjection, ZoneToLatLonRefusesNorthingsOffTheZone)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
    double dLat = 0, dLon = 0;
    CString strError;
    // One metre beyond the largest northing allowed. The message repeats the input with two
    // decimals, followed by the zone.
    EXPECT_FALSE(projection.ZoneToLatLon(18, 500000.0, 10000001.0, &dLat, &dLon, &strError));
    EXPECT_EQ(Utf8(strError),
              "Could not convert these UTM coordinates: 500000.00, 10000001.00, 18.  UTM Northings must be between 0 "
              "and 10000000 meters.  Try selecting UTM-feet as your coordinate format, instead of UTM-meters.\r\n"
              "Error 0008.");
}

// A zone beyond 60 is an answer the caller gets, not a failed internal check.
TEST_F(UTMProjection, ZonesBeyondSixtyAreRefused)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
    ASSERT_TRUE(projection.SetZone(1, 18));
    EXPECT_FALSE(projection.SetZone(1, 61));
    EXPECT_FALSE(projection.SetZone(1, -61));
    EXPECT_EQ(projection.GetZone(), 18);
    // This call reports the bad zone as a code, where SetZone returns false and the constructor
    // throws. In each refused call on this projection the current zone stays 18.
    EXPECT_EQ(projection.ConfigureZone(6378137.0, 1 / 298.257223563, 61), 0x40);
    EXPECT_EQ(projection.GetZone(), 18);

    bool bThrown = false;
    try {
        CProjectionUTM outside(AfxTestDatumWGS84(), kUTMStyleMeters, 61, false);
    } catch (CNotSupportedException* e) {
        bThrown = true;
        e->Delete();
    }
    EXPECT_TRUE(bThrown);
}

TEST_F(UTMProjection, AFixedZoneRefusesPositionsOfOtherZones)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters, 18, true);
    CString strError;
    EXPECT_TRUE(projection.CheckLatLon(40.0, -75.0, strError));
    // Longitude -69 falls in zone 19. The check further down uses the right zone number but the
    // wrong hemisphere, which is refused as well.
    EXPECT_FALSE(projection.CheckLatLon(40.0, -69.0, strError));
    EXPECT_EQ(Utf8(strError), "You cannot view locations in UTM zone 19 (northern hemisphere) when viewing this map, "
                              "because it is projected in UTM zone 18 (northern hemisphere).");
    EXPECT_FALSE(projection.CheckLatLon(-40.0, -75.0, strError));
    EXPECT_EQ(Utf8(strError), "You cannot view locations in UTM zone 18 (southern hemisphere) when viewing this map, "
                              "because it is projected in UTM zone 18 (northern hemisphere).");
    EXPECT_EQ(projection.GetZone(), 18);

    // Formatting a far position still projects it in the fixed zone, whose text names the
    // point's own zone.
    int nZone = 0;
    double dEasting = 0, dNorthing = 0;
    projection.LatLonToZone(40.0, -69.0, &nZone, &dEasting, &dNorthing);
    EXPECT_EQ(nZone, 19);
    // Six degrees east of the central meridian at this latitude is a little over 500 kilometres,
    // so the easting is near one million. In zone 19 the same point would be at 500000.
    EXPECT_GT(dEasting, 900000.0);
}

TEST_F(UTMProjection, CheckingAPositionMakesItsZoneCurrentForTheArrays)
{
    CProjectionUTM projection(AfxTestDatumNAD27(), kUTMStyleMeters);
    CString strError;
    double x = 0, y = 0;
    // A new projection is in zone 0, centred on 177 degrees.
    EXPECT_FALSE(projection.FromLatLon(40.0, -75.0, x, y, strError));
    ASSERT_TRUE(projection.CheckLatLon(40.0, -75.0, strError));
    EXPECT_EQ(projection.GetZone(), 18);
    // All three points are inside zone 18, which spans -78 to -72, so the zone chosen by the check
    // above suits each of them.
    const double points[][2] = {{40.0, -75.0}, {41.5, -73.0}, {39.0, -77.5}};
    for (const auto& point : points)
        ExpectRoundTrip(projection, point[0], point[1]);
    // A point of zone 19 is still converted in zone 18.
    ASSERT_TRUE(projection.FromLatLon(40.0, -69.0, x, y, strError));
    EXPECT_GT(x, 900000.0);
    EXPECT_EQ(projection.GetZone(), 18);
}

TEST_F(UTMProjection, AnEastingWrittenWithItsZoneIsRead)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleMeters);
    projection.SetZone(5, 17);
    // The zone may be written in front of the easting as millions: 17500000 is zone 17 with
    // easting 500000. The third value names zone 45, which is not the current zone 17.
    const double x[] = {17500000.0, 500000.0, 45500000.0};
    const double y[] = {4427757.0, 4427757.0, 4427757.0};
    double lat[] = {0, 0, -1}, lon[] = {0, 0, -1};
    // Only the first two points are converted here; the third, refused one is added in the second
    // call.
    EXPECT_EQ(projection.InverseArray(2, x, y, lat, lon), 0);
    // Removing the prefix is exact in double arithmetic, so both spellings must give the identical
    // latitude.
    EXPECT_EQ(lat[0], lat[1]);
    EXPECT_NEAR(lon[0], -81.0, 1e-9);
    EXPECT_NE(projection.InverseArray(3, x, y, lat, lon), 0);
    EXPECT_EQ(lat[2], -1);
}

TEST_F(UTMProjection, ErrorTextsOfTheStyles)
{
    CProjectionUTM metres(AfxTestDatumWGS84(), kUTMStyleMeters);
    CProjectionUTM feet(AfxTestDatumWGS84(), kUTMStyleSurveyFeet);
    // The hint to try feet makes sense only for a projection in metres, so the feet style gets the
    // bare sentence for the same code.
    EXPECT_NE(Utf8(metres.GetErrorText(0x8)).find("Try selecting UTM-feet"), std::string::npos);
    EXPECT_EQ(Utf8(feet.GetErrorText(0x8)), "UTM Northings must be between 0 and 10000000 meters.\r\nError 0008.");
    // The zone is set first because the text names the current central meridian, 75 west for zone
    // 18.
    metres.SetZone(1, 18);
    EXPECT_EQ(Utf8(metres.GetErrorText(0x1002)),
              "The longitude is too far away from the Central Meridian (W075 00.000) of this projection.\r\n"
              "Error 1002.");
}

TEST_F(UTMProjection, CloneKeepsStyleZoneAndFixedZone)
{
    CProjectionUTM projection(AfxTestDatumWGS84(), kUTMStyleSurveyFeet, -34, true);
    std::unique_ptr<CProjection> clone(projection.Clone());
    // Clone returns the base class, so the cast both proves the type of the copy and gives access
    // to its zone and style.
    auto* pClone = dynamic_cast<CProjectionUTM*>(clone.get());
    ASSERT_NE(pClone, nullptr);
    EXPECT_TRUE(projection.IsEqual(pClone));
    EXPECT_EQ(pClone->GetZone(), -34);
    EXPECT_TRUE(pClone->IsFixedZone());
    EXPECT_EQ(pClone->GetStyle(), kUTMStyleSurveyFeet);
    // This one differs only in the sign of the zone, so the hemisphere alone is enough to make two
    // projections unequal.
    CProjectionUTM otherZone(AfxTestDatumWGS84(), kUTMStyleSurveyFeet, 34, true);
    EXPECT_FALSE(projection.IsEqual(&otherZone));
    CProjectionUTM otherStyle(AfxTestDatumWGS84(), kUTMStyleMeters, -34, true);
    EXPECT_FALSE(projection.IsEqual(&otherStyle));
}

} // namespace
