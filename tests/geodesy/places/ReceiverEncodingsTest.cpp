/*
 * Pins the conversions between the program's values and the forms that receivers use: metres on a
 * sphere, degrees split into minutes and seconds, NMEA coordinate texts and small colour palettes.
 * Tables of cases go through one function and are compared exactly, or within a tolerance where
 * doubles are split. The NMEA formatter and parser are also run one after the other, so a change
 * to either must fit the other. The decimal symbol and the C numeric locale are shared by the
 * whole process, and the tests that change them put the old value back.
 */
#include "geodesy/ReceiverEncodings.h"

#include "../../foundation/RecordedReports.h"
#include "common/Utf8Text.h"
#include "geodesy/Units.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <string>

namespace {

// The easting is the longitude in radians times 6356752.3142, the northing the logarithm of tan(45
// + lat/2) times the same radius; latitude 45 therefore gives tan(67.5 degrees). Cutting to whole
// metres loses less than one metre, about 0.000009 degrees on this sphere, which is why the way
// back is compared within 1e-5.
TEST(LowranceMercator, EncodesAndDecodesOnTheSemiMinorSphere)
{
    int nNorthing = -1, nEasting = -1;
    LatLonToLowranceMercator(0.0, 0.0, nNorthing, nEasting);
    EXPECT_EQ(nNorthing, 0);
    EXPECT_EQ(nEasting, 0);

    LatLonToLowranceMercator(45.0, -90.0, nNorthing, nEasting);
    EXPECT_EQ(nNorthing, static_cast<int>(std::log(std::tan(67.5 * M_PI / 180.0)) * 6356752.3142));
    EXPECT_EQ(nEasting, static_cast<int>(-6356752.3142 * M_PI / 2.0)); // truncated toward zero
    double dLat = 0, dLon = 0;
    LowranceMercatorToLatLon(nNorthing, nEasting, dLat, dLon);
    EXPECT_NEAR(dLat, 45.0, 1e-5);
    EXPECT_NEAR(dLon, -90.0, 1e-5);
}

// Each axis is checked separately. 1.1 half-circumferences would be 198 degrees, so only the
// longitude becomes 0, while the northing of 1000000 metres still gives about 8.98 degrees.
TEST(LowranceMercator, ACoordinateOutOfRangeBecomesZeroOnItsOwn)
{
    double dLat = 1, dLon = 1;
    // An easting of 1.1 half-circumferences is past 180 degrees; the northing stays.
    LowranceMercatorToLatLon(1000000, static_cast<int>(6356752.3142 * M_PI * 1.1), dLat, dLon);
    EXPECT_EQ(dLon, 0.0);
    EXPECT_NEAR(dLat, 8.9, 0.1);
    LowranceMercatorToLatLon(-1000000, static_cast<int>(-6356752.3142 * M_PI), dLat, dLon);
    EXPECT_NEAR(dLon, -180.0, 1e-5); // the truncated easting stays inside
}

// The expected seconds include the rounding offset that DegreesToDMS adds, so they are not the
// plain seconds of the angle.
struct DMSCase
{
    double angle;
    unsigned decimals;
    int degrees;
    int minutes;
    double seconds;
};

// The offset is half a unit of the last shown decimal of the seconds: 0.5 for 0 decimals, 0.05 for
// 1. It lets a caller cut the digits instead of rounding them. 10.999999 is 10 degrees 59 minutes
// 59.9964 seconds; adding 0.5 gives 60.4964, which carries through the minutes into 11 degrees 0
// minutes 0.4964 seconds.
TEST(DegreesToDMS, AddsHalfALastPlaceAndPutsTheSignOnTheDegrees)
{
    const DMSCase kCases[] = {
        {-0.5, 0, 0, 30, 0.5},         // the sign of a small angle is lost
        {10.999999, 0, 11, 0, 0.4964}, // rounds up into the next degree
        {-12.5, 1, -12, 30, 0.05},     {45.25, 5, 45, 15, 0.000005},
        {45.25, 6, 45, 15, 0.0}, // no offset outside 0 ... 5
    };
    for (const DMSCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.angle << " with " << c.decimals);
        // Start values that no case expects, so an output left unwritten fails the check.
        int nDegrees = 99, nMinutes = 99;
        double dSeconds = 99;
        DegreesToDMS(c.angle, nDegrees, nMinutes, dSeconds, c.decimals);
        EXPECT_EQ(nDegrees, c.degrees);
        EXPECT_EQ(nMinutes, c.minutes);
        EXPECT_NEAR(dSeconds, c.seconds, 1e-4);
    }
    int nDegrees, nMinutes;
    double dSeconds;
    DegreesToDMS(10.999999, nDegrees, nMinutes, dSeconds, 0);
    EXPECT_EQ(std::trunc(dSeconds), 0.0); // cut to whole seconds it reads 0
}

TEST(DegreesToDM, AddsHalfALastPlaceOfMinutes)
{
    int nDegrees = 0;
    double dMinutes = 0;
    DegreesToDM(-33.999999, nDegrees, dMinutes, 2);
    EXPECT_EQ(nDegrees, -34);
    EXPECT_NEAR(dMinutes, 0.00494, 1e-5);
    DegreesToDM(151.25, nDegrees, dMinutes, 0);
    EXPECT_EQ(nDegrees, 151);
    EXPECT_NEAR(dMinutes, 15.5, 1e-9);
    DegreesToDM(151.25, nDegrees, dMinutes, 9);
    EXPECT_NEAR(dMinutes, 15.0, 1e-9);
}

// Style 0 writes whole minutes, 1 and 2 write that many decimals of a minute, and -2 writes whole
// degrees only.
struct LabelCase
{
    double angle;
    int style;
    const char* text;
};

// Labels carry no sign: -7.25 reads as 7 degrees 15,0 minutes. Rounding carries upwards, so
// 12.9999, with 59.994 minutes, becomes 13 degrees 00 and not 12 degrees 60.
TEST(FormatDegreesMinutes, WritesRoundedGridLabelsInTheDecimalSymbol)
{
    // The symbol outlives this test, so it is saved here and put back at the end. An ASSERT in
    // between could leave the test before that happens.
    const CString strOldSymbol = GetDecimalSymbol();
    SetDecimalSymbol(_T(","));
    const LabelCase kCases[] = {
        {45.5, 0, "45\u00B0 30'"},   {-45.5, -2, "46\u00B0"},      {12.9999, 0, "13\u00B0 00'"},
        {-7.25, 1, "7\u00B0 15,0'"}, {7.2583, 1, "7\u00B0 15,5'"}, {7.25833, 2, "7\u00B0 15,50'"},
        {0.0, 2, "0\u00B0 00,00'"},
    };
    for (const LabelCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.angle << " style " << c.style);
        CString strText;
        FormatDegreesMinutes(c.angle, c.style, strText);
        EXPECT_EQ(U8(strText), c.text);
    }
    // A style outside the known ones leaves the caller's text untouched.
    CString strText = _T("kept");
    FormatDegreesMinutes(10.0, 3, strText);
    EXPECT_EQ(U8(strText), "kept");
    SetDecimalSymbol(strOldSymbol);
}

// The long form has 5 decimals of a minute and pads the degrees to 2 or 3 digits; the short form
// has 3 decimals and does not pad the degrees.
struct NMEAFormatCase
{
    double latitude;
    double longitude;
    const char* latText;
    const char* latHemisphere;
    const char* lonText;
    const char* lonHemisphere;
    const char* shortLat;
    const char* shortLon;
};

// 5.0125 degrees is 5 degrees 0.75 minutes: "0500.75000" in the long form, "500.750" in the short
// one. The minutes keep two digits before the point in both, since a reader splits the text by
// position. Zero counts as north and east.
TEST(FormatNMEALatLon, WritesDegreesAndMinutesWithHemisphereLetters)
{
    const NMEAFormatCase kCases[] = {
        {-33.5, 151.25, "3330.00000", "S", "15115.00000", "E", "3330.000", "15115.000"},
        {5.0125, -0.5, "0500.75000", "N", "00030.00000", "W", "500.750", "030.000"},
        {0.0, 0.0, "0000.00000", "N", "00000.00000", "E", "000.000", "000.000"},
        // Minutes that would read 60 are carried into the degrees.
        {10.99999999999, -20.99999999, "1100.00000", "N", "02100.00000", "W", "1100.000", "2100.000"},
        {-10.9999, 179.99999999, "1059.99400", "S", "18000.00000", "E", "1059.994", "18000.000"},
    };
    for (const NMEAFormatCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.latitude << ", " << c.longitude);
        // The hemisphere buffers hold one letter and the terminating null.
        char szLat[NMEA_COORDINATE_TEXT_SIZE], szLon[NMEA_COORDINATE_TEXT_SIZE], szNS[2], szEW[2];
        FormatNMEALatLon(c.latitude, c.longitude, szLat, szNS, szLon, szEW);
        EXPECT_STREQ(szLat, c.latText);
        EXPECT_STREQ(szNS, c.latHemisphere);
        EXPECT_STREQ(szLon, c.lonText);
        EXPECT_STREQ(szEW, c.lonHemisphere);
        FormatNMEALatLonShort(c.latitude, c.longitude, szLat, szNS, szLon, szEW);
        EXPECT_STREQ(szLat, c.shortLat);
        EXPECT_STREQ(szLon, c.shortLon);
    }
}

TEST(FormatNMEALatLon, WritesAPointWhateverTheCLocale)
{
    // The text that setlocale returns may be overwritten by its next call, so it is copied before
    // the locale changes.
    const std::string strOld = std::setlocale(LC_NUMERIC, nullptr);
    if (std::setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no German locale on this machine";
    char szLat[NMEA_COORDINATE_TEXT_SIZE], szLon[NMEA_COORDINATE_TEXT_SIZE], szNS[2], szEW[2];
    FormatNMEALatLon(48.1173, 11.5166666667, szLat, szNS, szLon, szEW);
    double dLat = 0, dLon = 0;
    ParseNMEALatLon(szLat, szNS, szLon, szEW, dLat, dLon);
    // Restored before the checks, after both formatting and parsing have run under the comma
    // locale.
    std::setlocale(LC_NUMERIC, strOld.c_str());
    EXPECT_STREQ(szLat, "4807.03800");
    EXPECT_STREQ(szLon, "01131.00000");
    EXPECT_NEAR(dLat, 48.1173, 1e-9);
    EXPECT_NEAR(dLon, 11.5166666667, 1e-9);
}

// Five decimals of a minute round by at most 0.000005 minutes, under 1e-7 degrees, well inside the
// tolerance of 1e-6.
TEST(ParseNMEALatLon, ReadsWhatFormatNMEALatLonWrites)
{
    for (double dLat : {-33.5, 47.123456, -0.25, 89.9}) {
        for (double dLon : {151.25, -122.987654, 0.0, -179.5}) {
            char szLat[NMEA_COORDINATE_TEXT_SIZE], szLon[NMEA_COORDINATE_TEXT_SIZE], szNS[2], szEW[2];
            FormatNMEALatLon(dLat, dLon, szLat, szNS, szLon, szEW);
            double dParsedLat = 0, dParsedLon = 0;
            ParseNMEALatLon(szLat, szNS, szLon, szEW, dParsedLat, dParsedLon);
            EXPECT_NEAR(dParsedLat, dLat, 1e-6) << szLat << szNS;
            EXPECT_NEAR(dParsedLon, dLon, 1e-6) << szLon << szEW;
        }
    }
}

TEST(ParseNMEALatLon, ReadsReceiverTextsWhateverTheLocale)
{
    double dLat = 0, dLon = 0;
    // The latitude has two digits of degrees and the longitude three: 48 + 7.038/60 = 48.1173 and
    // 11 + 31/60 = 11.51667.
    ParseNMEALatLon("4807.038", "N", "01131.000", "E", dLat, dLon);
    EXPECT_NEAR(dLat, 48.1173, 1e-9);
    EXPECT_NEAR(dLon, 11.516666666666667, 1e-9);
    // Any letter but S and W counts as north or east; a short text reads as 0.
    ParseNMEALatLon("0130.0", "x", "", "w", dLat, dLon);
    EXPECT_NEAR(dLat, 1.5, 1e-12);
    EXPECT_EQ(dLon, 0.0);
}

// Checks only report; the outputs are written regardless, so a caller cannot tell a bad text from
// the values alone unless it checks their range.
TEST(ParseNMEALatLon, ReportsBadPartsAndStoresTheValuesAllTheSame)
{
    RecordedReports reports;
    double dLat = 0, dLon = 0;
    ParseNMEALatLon("9530.0", "N", "00000.0", "E", dLat, dLon);
    EXPECT_DOUBLE_EQ(dLat, 95.5);
    EXPECT_EQ(dLon, 0.0);
    // The degrees 95 fail their check, then the position fails validation with the texts.
    ASSERT_EQ(reports.messages.size(), 2u);
    EXPECT_NE(reports.messages[1].find("are not valid lat/lon coordinates"), std::string::npos);
    EXPECT_NE(reports.messages[1].find("9530.0, N, 00000.0, E"), std::string::npos);

    reports.messages.clear();
    ParseNMEALatLon("1075.0", "S", "02000.0", "W", dLat, dLon);
    // 10 degrees and 75 minutes still add up, to 11.25, and S makes the result negative.
    EXPECT_DOUBLE_EQ(dLat, -(10 + 75.0 / 60));
    EXPECT_DOUBLE_EQ(dLon, -20.0);
    EXPECT_EQ(reports.messages.size(), 1u); // minutes 75 only: the position itself is valid
}

TEST(ParseNMEALatLon, NumbersNoCoordinateHasAreReportedNotConverted)
{
    // Minutes beyond any int, below any int, and no number at all: each part fails its
    // check, the report shows the nearest whole number, and the parse goes on.
    struct Case
    {
        // The degrees are cut off by position, so "001e300" is 0 degrees and 1e300 minutes, and
        // "000inf" is 0 degrees and infinite minutes. Converting such a double to int is undefined
        // in C++, hence the limits of int, and 0 for NaN, in the expected reports.
        const char* pszLatitude;
        const char* pszLongitude;
        const char* pszReported;
    } cases[] = {
        {"001e300", "00000.0", "(2147483647/60)"},
        {"00-1e300", "00000.0", "(-2147483648/60)"},
        {"0000.0", "000inf", "(2147483647/60)"},
        {"00nan", "00000.0", "(0/60)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLatitude + std::string(" ") + c.pszLongitude);
        RecordedReports reports;
        double dLat = 0, dLon = 0;
        ParseNMEALatLon(c.pszLatitude, "N", c.pszLongitude, "E", dLat, dLon);
        // Must stop the test here, because the next check indexes the first message.
        ASSERT_FALSE(reports.messages.empty());
        EXPECT_NE(reports.messages[0].find(c.pszReported), std::string::npos) << reports.messages[0];
    }
}

// Colours are 0xRRGGBB on the way in and opaque ARGB on the way out. 0x7F0000 is one step of red
// from DarkRed, 0x800000. The lookup by name needs the exact case, and the index pointer may be
// left out.
TEST(GarminColors, NearestNameAndTheOpaqueColoursOfNamesAndIndexes)
{
    BYTE nIndex = 0;
    EXPECT_EQ(U8(GetNearestGarminColorName(0x7F0000, &nIndex)), "DarkRed");
    EXPECT_EQ(nIndex, 1);
    EXPECT_EQ(U8(GetNearestGarminColorName(0xFEFEFE)), "White");
    // Equally near Black and DarkGray? 0x202020 is 3*32^2 from both: the first row wins.
    EXPECT_EQ(U8(GetNearestGarminColorName(0x202020, &nIndex)), "Black");
    EXPECT_EQ(nIndex, 0);

    EXPECT_EQ(GarminColorNameToARGB(_T("DarkRed")), 0xFF800000u);
    EXPECT_EQ(GarminColorNameToARGB(_T("darkred")), UNKNOWN_COLOR_ARGB);
    EXPECT_EQ(GarminColorNameToARGB(_T("")), UNKNOWN_COLOR_ARGB);
    EXPECT_EQ(GarminColorIndexToARGB(14), 0xFF00FFFFu);
    EXPECT_EQ(GarminColorIndexToARGB(16), UNKNOWN_COLOR_ARGB);
    EXPECT_EQ(GarminColorIndexToARGB(-1), UNKNOWN_COLOR_ARGB);
}

TEST(LowranceColors, NearestCodeNeverPicksTheRepeatedRows)
{
    EXPECT_EQ(GetNearestLowranceColorIndex(0xFF00FF), 3);
    EXPECT_EQ(GetNearestLowranceColorIndex(0xE0FFFF), 9);
    EXPECT_EQ(GetNearestLowranceColorIndex(0xFF6820), 12);
    EXPECT_EQ(GetNearestLowranceColorIndex(0x101010), 0);
    // Codes run from 0 to 15; the neighbours on both sides, -1 and 16, must give the unknown
    // colour.
    EXPECT_EQ(LowranceColorIndexToARGB(12), 0xFFFF6820u);
    EXPECT_EQ(LowranceColorIndexToARGB(15), 0xFFFFFFFFu);
    EXPECT_EQ(LowranceColorIndexToARGB(16), UNKNOWN_COLOR_ARGB);
    EXPECT_EQ(LowranceColorIndexToARGB(-1), UNKNOWN_COLOR_ARGB);
}

// A COLORREF keeps red in its lowest byte, so 0x00332211 is red 0x11, green 0x22, blue 0x33. The
// top byte is dropped on the way to RGB or COLORREF, and SetColorAlpha replaces that byte alone.
TEST(ColorByteOrders, SwapRedAndBlueAndSetTheAlpha)
{
    EXPECT_EQ(COLORREFToRGB(0x00332211), 0x112233u);
    EXPECT_EQ(COLORREFToRGB(0xAB332211), 0x112233u);
    EXPECT_EQ(ARGBToCOLORREF(0x80112233), 0x332211u);
    EXPECT_EQ(SetColorAlpha(0x12345678, 0x9A), 0x9A345678u);
    EXPECT_EQ(COLORREFToARGB(0x00332211, 0xFF), 0xFF112233u);
}

// The primaries give 54, 182 and 18, together 254, yet white gives 255: the weighted parts have to
// be added before the sum becomes a whole number. Pure red is passed with alpha 0 to show that
// alpha has no influence.
TEST(ColorLuminance, WeighsGreenMost)
{
    EXPECT_EQ(GetColorLuminance(0xFFFFFFFF), 255);
    EXPECT_EQ(GetColorLuminance(0xFF000000), 0);
    EXPECT_EQ(GetColorLuminance(0xFF00FF00), 182);
    EXPECT_EQ(GetColorLuminance(0x00FF0000), 54);
    EXPECT_EQ(GetColorLuminance(0xFF0000FF), 18);
}

} // namespace
