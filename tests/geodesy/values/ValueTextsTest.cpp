/*
 * Checks how values become text for display or export, how typed text becomes a value again, and a
 * few calculations on such values. Most tests set the unit preference and the decimal symbol with
 * scope guards, format one table row and compare the result as UTF-8. Output strings mostly start
 * as "old", so a formatter that leaves its argument untouched, for example on kNoValue, fails. The
 * flag for units also picks the style: with it the text is meant for people and may change to a
 * smaller unit, without it the number stays in the chosen unit. Distances and speeds go in as
 * radians, hence the divisions by a sphere radius.
 */
#include "ValuesTestSupport.h"

#include "foundation/MathConstants.h"
#include "geodesy/ValueTexts.h"

#include <gtest/gtest.h>

namespace {

// The unit comes from the stored preference, and -1 decimals leaves the precision to the
// preference too.
std::string DistanceText(double dRadians, bool bUnits, int nDecimals = -1)
{
    CString strOut = u"old";
    FormatDistance(strOut, dRadians, bUnits, nDecimals);
    return U8(strOut);
}

TEST(FormatDistance, SwitchesToFeetOrMetresOnlyForPeople)
{
    // A comma makes the two styles easy to tell apart: text with units uses the symbol set here,
    // text without units keeps the point and has three decimals.
    ScopedDecimalSymbol symbol(u",");
    struct Case
    {
        // With units, short distances change to a smaller unit: 0.1 miles becomes 528 ft while 0.2
        // stays in miles, 0.1 nautical miles becomes 607.6, shown as 608 ft, and kilometres begin
        // at 1600 m. Without units 0.1 stays "0.100". Yards, feet and metres are shown as they
        // are, and the unknown code 7 counts as miles.
        int unit;
        double radians;
        bool units;
        const char* expected;
    } cases[] = {
        {0, 0.1 / 3956.080947, true, "528 ft"},       {0, 0.2 / 3956.080947, true, "0,20 mi"},
        {0, 0.1 / 3956.080947, false, "0.100"},       {0, 12.3456 / 3956.080947, true, "12,35 mi"},
        {1, 0.1 / 3437.746771, true, "608 ft"},       {1, 0.2 / 3437.746771, true, "0,20 n mi"},
        {1, 0.1 / 3437.746771, false, "0.100"},       {2, 1 / 3956.080947, true, "1760,00 yd"},
        {3, 1 / 3956.080947, false, "5280.000"},      {4, 1599 / 6366707.019, true, "1599 m"},
        {4, 1600 / 6366707.019, true, "1,60 km"},     {4, 1599 / 6366707.019, false, "1.599"},
        {5, 1599.5 / 6366707.019, true, "1599,50 m"}, {7, 1 / 3956.080947, true, "1,00 mi"},
    };
    for (const Case& c : cases) {
        // Built inside the loop, so each row's unit is undone before the next row sets its own.
        ScopedSetting units(_T("Units"), _T("Distance"), c.unit);
        EXPECT_EQ(c.expected, DistanceText(c.radians, c.units)) << c.unit << " " << c.radians;
    }
}

TEST(FormatDistance, TakesThePrecisionAndGivesNothingForNoValue)
{
    ScopedDecimalSymbol symbol(u".");
    ScopedSetting units(_T("Units"), _T("Distance"), 5);
    // The stored precision of 0 gives "1235 m", and the explicit count of 1 decimal in the second
    // call overrides it.
    ScopedSetting precision(_T("Precision"), _T("Distance"), 0);
    EXPECT_EQ("1235 m", DistanceText(1234.56 / 6366707.019, true));
    EXPECT_EQ("1234.6 m", DistanceText(1234.56 / 6366707.019, true, 1));
    EXPECT_EQ("", DistanceText(kNoValue, true));
}

TEST(ValueTexts, ElevationDepthSpeedAndPercent)
{
    ScopedDecimalSymbol symbol(u",");
    struct Case
    {
        // The key names the preference that goes with the formatter in the same row. A mismatch
        // would leave the formatter reading a unit the row did not set.
        LPCTSTR key;
        int unit;
        void (*format)(CString&, double, bool, int);
        double value;
        bool units;
        const char* expected;
    } cases[] = {
        {_T("Elevation"), 0, FormatElevation, 100, true, "328,08 ft"},
        {_T("Elevation"), 0, FormatElevation, 100, false, "328.084"},
        {_T("Elevation"), 1, FormatElevation, 100, true, "100,00 m"},
        {_T("Elevation"), 1, FormatElevation, kNoValue, true, ""},
        {_T("Depth"), 0, FormatDepth, 10, true, "32,81 ft"},
        {_T("Depth"), 1, FormatDepth, 12, true, "6,56 fathoms"},
        {_T("Depth"), 2, FormatDepth, 12, false, "12.000"},
        {_T("Depth"), 2, FormatDepth, kNoValue, false, ""},
    };
    for (const Case& c : cases) {
        ScopedSetting units(_T("Units"), c.key, c.unit);
        CString strOut = u"old";
        // The formatters are called through a pointer, which carries no default arguments, so the
        // -1 for the preferred precision has to be written out.
        c.format(strOut, c.value, c.units, -1);
        EXPECT_EQ(c.expected, U8(strOut)) << U8(c.key) << " " << c.unit << " " << c.value;
    }
}

TEST(ValueTexts, Speeds)
{
    // Ten metres per second as radians per second on the distance sphere.
    const double dTenMetersPerSecond = 10 / 6366707.019;
    struct Case
    {
        int unit;
        double speed;
        bool units;
        const char* expected;
    } cases[] = {
        {0, dTenMetersPerSecond, true, "22.4 mph"},  {1, dTenMetersPerSecond, true, "19.4 knots"},
        {2, dTenMetersPerSecond, true, "36.0 km/h"}, {3, dTenMetersPerSecond, true, "10.0 m/sec"},
        {2, dTenMetersPerSecond, false, "36.0"},     {0, kNoValue, true, ""},
    };
    // Speeds keep the point even with units: the symbol is a comma here, yet the expected text is
    // "22.4 mph".
    ScopedDecimalSymbol symbol(u",");
    for (const Case& c : cases) {
        ScopedSetting units(_T("Units"), _T("Speed"), c.unit);
        CString strOut = u"old";
        FormatSpeed(strOut, c.speed, c.units);
        EXPECT_EQ(c.expected, U8(strOut)) << c.unit;
    }
}

TEST(ValueTexts, TemperaturesInWholeDegreesForPeople)
{
    // With units, halves round upwards: -2.5 becomes -2 and 20.5 becomes 21. Without units there
    // is one decimal, and 21.25, which a double holds exactly, comes out as the even "21.2".
    struct Case
    {
        int unit;
        double celsius;
        bool units;
        const char* expected;
    } cases[] = {
        {1, -3.0, true, "-3 °C"}, {1, -2.6, true, "-3 °C"}, {1, -2.5, true, "-2 °C"},  {1, 20.5, true, "21 °C"},
        {0, 0, true, "32 °F"},    {0, 0, false, "32.0"},    {1, 21.25, false, "21.2"}, {0, kNoValue, true, ""},
    };
    for (const Case& c : cases) {
        ScopedSetting units(_T("Units"), _T("Temperature"), c.unit);
        CString strOut = u"old";
        FormatTemperature(strOut, c.celsius, c.units);
        EXPECT_EQ(c.expected, U8(strOut)) << c.unit << " " << c.celsius;
    }
}

TEST(FormatArea, SwitchesUnitsAtTheirLimits)
{
    ScopedDecimalSymbol symbol(u".");
    struct Case
    {
        // Small areas change to square feet or square metres, each unit at its own limit. For code
        // 0, 400 square metres are 0.0988 acres and shown in square feet, while 500 are 0.12
        // acres. For code 2 the limit itself, 10000000, still counts as square metres; for codes 3
        // and 4 the limits 1000 and 100000 already belong to the larger unit. Without units
        // nothing changes over, and the number has four decimals and leading zeros.
        int unit;
        double squareMeters;
        bool units;
        const char* expected;
    } cases[] = {
        {0, 500, true, "0.12 acres"},
        {0, 400, true, "4305.56 sq ft"},
        {0, 400, false, "0000.0988"},
        {1, 40000, true, "430556.42 sq ft"},
        {1, 40005, true, "9.89 acres"}, // 430610.24 sq ft
        {2, 10000000, true, "10000000.00 sq m"},
        {2, 10000001, true, "10.00 sq km"},
        {3, 999, true, "999.00 sq m"},
        {3, 1000, true, "0.10 hectares"},
        {4, 99999, true, "99999.00 sq m"},
        {4, 100000, true, "0.10 sq km"},
        {5, 1, true, "0.00 sq mi"},
        {5, 2589988.110336, false, "0001.0000"},
        {0, kNoValue, true, ""},
    };
    for (const Case& c : cases) {
        ScopedSetting units(_T("Units"), _T("Area"), c.unit);
        CString strOut = u"old";
        FormatArea(strOut, c.squareMeters, c.units);
        EXPECT_EQ(c.expected, U8(strOut)) << c.unit << " " << c.squareMeters;
    }
}

TEST(FormatArea, TakesTheDecimalsGiven)
{
    ScopedDecimalSymbol symbol(u",");
    ScopedSetting units(_T("Units"), _T("Area"), 3);
    CString strOut;
    // 12346 square metres are 1.2346 hectares, so the three decimals given replace the preferred
    // count.
    FormatArea(strOut, 12346, true, 3);
    EXPECT_EQ("1,235 hectares", U8(strOut));
}

TEST(FormatPaceTime, WritesMinutesAndSeconds)
{
    struct Case
    {
        // Above 6000 seconds the text is empty, and a minus sign is dropped. The half second is
        // shown for 9.5 but cut off for 12.5 and 75.5. Exactly 60 seconds is written " 0:60" and
        // not " 1:00". Minutes are padded to two places with a blank.
        double seconds;
        const char* expected;
    } cases[] = {
        {6000, "100:00"}, {6001, ""},    {75.5, " 1:15"},  {9.5, " 0:09.5"}, {9.0, " 0:09"},
        {12.5, " 0:12"},  {60, " 0:60"}, {-75.5, " 1:15"}, {0, " 0:00"},
    };
    for (const Case& c : cases) {
        CString strOut = u"old";
        FormatPaceTime(strOut, c.seconds);
        EXPECT_EQ(c.expected, U8(strOut)) << c.seconds;
    }
}

TEST(FormatPace, IsTimePerDistanceUnit)
{
    // 12 km/h in radians per second; one kilometre then takes 3600 / 12 = 300 seconds, which gives
    // the " 5:00" and "300.0" below.
    const double dTwelveKilometersPerHour = 12000 / 3600.0 / 6366707.019;
    struct Case
    {
        // Code 3 is metres per second as a speed, but its pace still counts per kilometre. A speed
        // of 0 gives " 0:00" instead of an infinite time, and kNoValue gives an empty text.
        int unit;
        double speed;
        bool timeText;
        const char* expected;
    } cases[] = {
        {2, dTwelveKilometersPerHour, true, " 5:00"},
        {3, dTwelveKilometersPerHour, true, " 5:00"}, // per kilometre, not per metre
        {2, dTwelveKilometersPerHour, false, "300.0"},
        {0, 0, true, " 0:00"},
        {0, kNoValue, true, ""},
    };
    for (const Case& c : cases) {
        ScopedSetting units(_T("Units"), _T("Speed"), c.unit);
        CString strOut = u"old";
        FormatPace(strOut, c.speed, c.timeText);
        EXPECT_EQ(c.expected, U8(strOut)) << c.unit << " " << c.speed;
    }
}

TEST(ValueTexts, SmallNumberTexts)
{
    ScopedDecimalSymbol symbol(u",");
    CString strOut = u"old";
    // With units the value is ignored and the text is fixed; without units the number is written
    // in the padded four-decimal form.
    FormatNotAvailable(strOut, 12.5, true);
    EXPECT_EQ("N/A", U8(strOut));
    FormatNotAvailable(strOut, 12.5, false);
    EXPECT_EQ("0012.5000", U8(strOut));
    // Percentages keep the point although the symbol is a comma. The leading blank appears only
    // with the percent sign.
    FormatPercent(strOut, 12.34, true);
    EXPECT_EQ(" 12.3%", U8(strOut));
    FormatPercent(strOut, 12.34, false);
    EXPECT_EQ("12.3", U8(strOut));
    // Zero counts as no reading, for the heart rate here and for the cadence below, and empties
    // the text left by the call before.
    FormatHeartRate(strOut, 0);
    EXPECT_EQ("", U8(strOut));
    FormatHeartRate(strOut, 142);
    EXPECT_EQ("142", U8(strOut));
    FormatCadence(strOut, 0);
    EXPECT_EQ("", U8(strOut));
    FormatCadence(strOut, 88);
    EXPECT_EQ("88", U8(strOut));
}

TEST(ValueTexts, GeocacheRatingsInHalves)
{
    ScopedDecimalSymbol symbol(u",");
    struct Case
    {
        // The rating is (code + 1) / 2: code 2 gives 1.5 and code 9 gives 5.0. Both formatters
        // share the scale and use the decimal symbol.
        int code;
        const char* expected;
    } cases[] = {{1, "1,0"}, {2, "1,5"}, {5, "3,0"}, {9, "5,0"}};
    for (const Case& c : cases) {
        CString strOut;
        FormatGeocacheRating(strOut, c.code);
        EXPECT_EQ(c.expected, U8(strOut)) << c.code;
        FormatGeocacheTerrainRating(strOut, c.code);
        EXPECT_EQ(c.expected, U8(strOut)) << c.code;
    }
}

TEST(FormatDuration, WritesHoursMinutesAndSeconds)
{
    struct Case
    {
        // Milliseconds appear only when asked for and not zero: 3723.0 stays "01:02:03". Hours
        // grow past two digits, as 360000 / 3600 = 100 shows. Without the time form the plain
        // seconds are written, and here the sign is kept in front.
        double seconds;
        bool timeText;
        bool milliseconds;
        const char* expected;
    } cases[] = {
        {-3723.5, true, true, "-01:02:03.500"}, {-3723.5, true, false, "-01:02:03"}, {360000, true, false, "100:00:00"},
        {3723.0, true, true, "01:02:03"},       {59.25, true, true, "00:00:59.250"}, {3723.5, false, true, "3723.5"},
    };
    for (const Case& c : cases) {
        CString strOut = u"old";
        FormatDuration(strOut, c.seconds, c.timeText, c.milliseconds);
        EXPECT_EQ(c.expected, U8(strOut)) << c.seconds;
    }
}

TEST(FormatDurationWords, NamesTheParts)
{
    struct Case
    {
        // A larger part appears only above its limit: 60 is "60 seconds", and 3600 is "60 min, 00
        // sec" while 3601 has an hour. Fractions are written for 5.25 but dropped for 15.25 and
        // 61.9. The sign is lost, and hours are not turned into days: -90061 gives 25 hours.
        double seconds;
        const char* expected;
    } cases[] = {
        {3600, "60 min, 00 sec"},
        {3601, "1 hr, 00 min, 01 sec"},
        {5.25, "5.250 seconds"},
        {15.25, "15 seconds"},
        {60, "60 seconds"},
        {61.9, "1 min, 01 sec"},
        {-90061, "25 hr, 01 min, 01 sec"},
        {0, "0 seconds"},
    };
    for (const Case& c : cases) {
        CString strOut = u"old";
        FormatDurationWords(strOut, c.seconds);
        EXPECT_EQ(c.expected, U8(strOut)) << c.seconds;
    }
}

// The spans between two times of a file, which hold whole milliseconds: as doubles of seconds
// since 1970 their difference lands a little below or above the milliseconds.
TEST(FormatDuration, SpansBetweenTimesOfAFileKeepTheirMilliseconds)
{
    struct Case
    {
        // Near 1.6e9 neighbouring doubles are about 2.4e-7 s apart, so a span of 5.064 s is not
        // exact. Both formatters must round to whole milliseconds before they split the time or
        // choose a form: 59.9996 becomes 60.000 and reads "60 seconds", and 61.9996 becomes 62.000
        // and reads "1 min, 02 sec". Cutting off first would give 5.063 or 61 seconds for some
        // rows.
        double start;
        double end;
        const char* duration;
        const char* words;
    } cases[] = {
        {1600000012.345, 1600000017.409, "00:00:05.064", "5.064 seconds"},
        {1600000000.000, 1600000005.064, "00:00:05.064", "5.064 seconds"},
        {1600000000.123, 1600000005.187, "00:00:05.064", "5.064 seconds"},
        {1600000000.000, 1600000000.001, "00:00:00.001", "0.001 seconds"},
        {1600000000.999, 1600000001.000, "00:00:00.001", "0.001 seconds"},
        {1600000000.000, 1600000001.999, "00:00:01.999", "1.999 seconds"},
        {1600000000.000, 1600000009.9996, "00:00:10", "10 seconds"},
        {1600000000.000, 1600000059.9996, "00:01:00", "60 seconds"},
        {1600000000.000, 1600000060.0004, "00:01:00", "60 seconds"},
        {1600000000.000, 1600000061.9996, "00:01:02", "1 min, 02 sec"},
        {1600000000.000, 1600003599.9996, "01:00:00", "60 min, 00 sec"},
        {1600000000.000, 1600003659.9996, "01:01:00", "1 hr, 01 min, 00 sec"},
        {1600000017.409, 1600000012.345, "-00:00:05.064", "5.064 seconds"},
        {1600000000.000, 1600000000.0004, "00:00:00", "0 seconds"},
    };
    for (const Case& c : cases) {
        const double dSpan = c.end - c.start;
        CString strOut = u"old";
        FormatDuration(strOut, dSpan, true, true);
        EXPECT_EQ(c.duration, U8(strOut)) << c.start << " to " << c.end;
        FormatDurationWords(strOut, dSpan);
        EXPECT_EQ(c.words, U8(strOut)) << c.start << " to " << c.end;
    }
}

TEST(FormatElapsedTime, CountsDays)
{
    struct Case
    {
        // 90061 is 86400 + 3661, hence one day and 01:01:01. The day part is left out when it is
        // zero, the sign is dropped, and 86399.9 is cut down so that it does not roll into a new
        // day. The row of 8640000000 seconds is beyond a 32-bit integer.
        double seconds;
        bool timeText;
        const char* expected;
    } cases[] = {
        {90061, true, "1 days, 01:01:01"},
        {-59, true, "00:00:59"},
        {86399.9, true, "23:59:59"},
        {8640000000.0, true, "100000 days, 00:00:00"},
        {12.5, false, "12.50"},
        {kNoValue, true, ""},
    };
    for (const Case& c : cases) {
        CString strOut = u"old";
        FormatElapsedTime(strOut, c.seconds, c.timeText);
        EXPECT_EQ(c.expected, U8(strOut)) << c.seconds;
    }
}

TEST(ParseValueText, ReadsTypedValuesInTheUnit)
{
    ScopedDecimalSymbol symbol(u".");
    // An empty text means no value, whereas blanks or letters, tested further down, read as 0.
    EXPECT_EQ(kNoValue, ParseDistanceText(u"", 4));
    EXPECT_EQ(kNoValue, ParseElevationText(u"", 0));
    EXPECT_EQ(kNoValue, ParseDepthText(u"", 1));
    EXPECT_EQ(kNoValue, ParseTemperatureText(u"", 0));
    // A lone comma counts as the decimal sign even though the symbol is a point, so "1,5" is 1.5
    // km. When a point follows, the comma only groups digits and "1,234.5" is 1234.5 km.
    EXPECT_DOUBLE_EQ(1500 / 6366707.019, ParseDistanceText(u"1,5", 4));
    EXPECT_DOUBLE_EQ(1234500 / 6366707.019, ParseDistanceText(u"1,234.5", 4));
    EXPECT_DOUBLE_EQ(0, ParseDistanceText(u"  ", 4));
    EXPECT_DOUBLE_EQ(0, ParseDistanceText(u"abc", 0));
    EXPECT_DOUBLE_EQ(30.48, ParseElevationText(u"100", 0));
    EXPECT_DOUBLE_EQ(1.8288, ParseDepthText(u"1", 1));
    EXPECT_DOUBLE_EQ(100, ParseTemperatureText(u"212", 0));
    // The call below names no unit and takes this preference, Celsius, so -4.5 comes back
    // unchanged.
    ScopedSetting units(_T("Units"), _T("Temperature"), 1);
    EXPECT_DOUBLE_EQ(-4.5, ParseTemperatureText(u"-4.5"));
}

TEST(ValueArithmetic, GradeSpeedDifferenceAndOrder)
{
    const double dMeter = 1 / 6366707.019;
    // The first argument is a distance in radians, the second a climb in metres. Over 5 mm no real
    // grade is worked out: a climb of 1 m gives the cap of 9999, and one of 1 mm gives 0. Over 100
    // m a climb of 5 m is 5 percent.
    EXPECT_DOUBLE_EQ(9999, GetGradePercent(0.005 * dMeter, 1));
    EXPECT_DOUBLE_EQ(0, GetGradePercent(0.005 * dMeter, 0.001));
    EXPECT_NEAR(5, GetGradePercent(100 * dMeter, 5), 1e-9);
    EXPECT_NEAR(-2, GetGradePercent(50 * dMeter, -1), 1e-9);

    EXPECT_DOUBLE_EQ(5, CalcSpeed(10, 2));
    // The sign of the time is ignored. A zero time gives 0 when the distance is zero too, and
    // kNoValue otherwise.
    EXPECT_DOUBLE_EQ(5, CalcSpeed(10, -2));
    EXPECT_DOUBLE_EQ(0, CalcSpeed(0, 0));
    EXPECT_EQ(kNoValue, CalcSpeed(1, 0));

    // The result is the second value minus the first, or 0 when either is unset, so it can be
    // added to a sum without a test.
    EXPECT_DOUBLE_EQ(3, GetValidDifference(2, 5));
    EXPECT_DOUBLE_EQ(0, GetValidDifference(kNoValue, 5));
    EXPECT_DOUBLE_EQ(0, GetValidDifference(2, kNoValue));

    // An unset b gives true whatever a is, even when both are unset. An unset a against a set b
    // gives false, and equal values are not greater.
    struct Case
    {
        double a, b;
        bool greater;
    } cases[] = {{kNoValue, 5, false}, {5, kNoValue, true}, {kNoValue, kNoValue, true}, {6, 5, true}, {5, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(c.greater, IsGreaterOrUnset(c.a, c.b)) << c.a << " " << c.b;
}

} // namespace
