/*
 * Checks unit conversions, rounding and style size lookups against fixed numbers, mostly in tables
 * that one loop walks. Converters with a fixed factor are called directly; those that take a unit
 * code are tried with an explicit code and, in one test, with the code left to the stored
 * preference. Angles on a sphere of 6366707.019 m radius are the common currency for distances and
 * speeds, so several expected values are written as quotients of that radius. Tests that change a
 * preference put the old value back, because later tests read the same store.
 */
#include "ValuesTestSupport.h"

#include "foundation/MathConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

TEST(FixedConverters, ConvertWithTheRoundedFactors)
{
    // Some factors are rounded, and the expected values follow them: a nautical mile counts 6076
    // feet, so it becomes 6076 * 0.3048 = 1851.9648 m, and a metre becomes 3.2808399 feet.
    struct Case
    {
        const char* name;
        double (*convert)(double);
        double input;
        double expected;
    } cases[] = {
        {"FahrenheitToCelsius", FahrenheitToCelsius, 212, 100},
        {"FahrenheitToCelsius", FahrenheitToCelsius, -40, -40},
        {"CelsiusToFahrenheit", CelsiusToFahrenheit, 37, 98.6},
        {"FeetToMeters", FeetToMeters, 1, 0.3048},
        {"YardsToMeters", YardsToMeters, 2, 1.8288},
        {"FathomsToMeters", FathomsToMeters, 1, 1.8288},
        {"MetersToFeet", MetersToFeet, 1, 3.2808399},
        {"MetersToFathoms", MetersToFathoms, 6, 3.2808399},
        {"MilesToMeters", MilesToMeters, 1, 1609.344},
        {"MetersToMiles", MetersToMiles, 1609.344, 1},
        {"NauticalMilesToMeters", NauticalMilesToMeters, 1, 1851.9648},
        {"MetersToNauticalMiles", MetersToNauticalMiles, 1851.9648, 1},
        {"MilesToFeet", MilesToFeet, 0.5, 2640},
        {"FeetToMiles", FeetToMiles, 2640, 0.5},
        {"MilesToYards", MilesToYards, 2, 3520},
        {"YardsToMiles", YardsToMiles, 880, 0.5},
        {"NauticalMilesToFeet", NauticalMilesToFeet, 1, 6076},
        {"NauticalMilesToRadians", NauticalMilesToRadians, 3437.746771, 1},
        {"MilesToRadians", MilesToRadians, 3956.080947, 1},
        {"MetersToRadians", MetersToRadians, 6366707.019, 1},
        {"RadiansToNauticalMiles", RadiansToNauticalMiles, 2, 6875.493542},
        {"RadiansToMiles", RadiansToMiles, 2, 7912.161894},
        {"RadiansToMeters", RadiansToMeters, 0.5, 3183353.5095},
    };
    // The tolerance is relative for large results and absolute below 1: 6875.493542 may be off by
    // about 7e-6, while 0.5 may be off by 1e-9.
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, c.convert(c.input), 1e-9 * std::max(1.0, std::fabs(c.expected))) << c.name;
}

TEST(FixedConverters, HandNoValueBackExactly)
{
    // The three converters that start from radians are not in this list, so the test makes no
    // statement about kNoValue for them.
    double (*const converters[])(double) = {
        FahrenheitToCelsius,   CelsiusToFahrenheit,    FeetToMeters,
        YardsToMeters,         FathomsToMeters,        MetersToFeet,
        MetersToFathoms,       MilesToMeters,          MetersToMiles,
        NauticalMilesToMeters, MetersToNauticalMiles,  MilesToFeet,
        FeetToMiles,           MilesToYards,           YardsToMiles,
        NauticalMilesToFeet,   NauticalMilesToRadians, MilesToRadians,
        MetersToRadians,
    };
    for (auto convert : converters) {
        EXPECT_EQ(kNoValue, convert(kNoValue));
        // A huge value that is not kNoValue itself must also come back as exactly kNoValue, so the
        // converters test for a range and not for one number.
        EXPECT_EQ(kNoValue, convert(3e26));
    }
}

TEST(FixedConverters, FeetAndMetresAreNotExactInverses)
{
    // The two factors are rounded separately: 0.3048 * 3.2808399 = 1.00000000152. Replacing either
    // one by an exact reciprocal would break this test and shift converted values slightly.
    EXPECT_NEAR(1.0000000015, MetersToFeet(FeetToMeters(1)), 1e-10);
    EXPECT_NE(1.0, MetersToFeet(FeetToMeters(1)));
}

TEST(DecimalRounding, RoundsAndTruncatesTowardMinusInfinity)
{
    // Halves go up, not away from zero: -1.25 at one decimal becomes -1.2, while truncating takes
    // the floor and gives -1.3. A count of 7 decimals is out of range and falls back to whole
    // numbers, so 2.345678 gives 2. kNoValue passes through unchanged.
    struct Case
    {
        double value;
        int decimals;
        double rounded;
        double truncated;
    } cases[] = {
        {-1.25, 1, -1.2, -1.3},
        {1.25, 1, 1.3, 1.2},
        {2.5, 0, 3, 2},
        {2.345678, 7, 2, 2}, // outside 1 ... 6 whole numbers
        {1.23456789, 6, 1.234568, 1.234567},
        {kNoValue, 2, kNoValue, kNoValue},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.rounded, RoundToDecimals(c.value, c.decimals)) << c.value << " " << c.decimals;
        EXPECT_DOUBLE_EQ(c.truncated, TruncateToDecimals(c.value, c.decimals)) << c.value << " " << c.decimals;
    }
}

TEST(Semicircles, ConvertWithinTheDefinedRange)
{
    // 180 degrees lands on the largest int32, and -180 on its negative, which is one above
    // INT32_MIN.
    EXPECT_EQ(2147483647, DegreesToSemicircles(180));
    EXPECT_EQ(-2147483647, DegreesToSemicircles(-180));
    EXPECT_EQ(0, DegreesToSemicircles(0));
    EXPECT_EQ(-11930464, DegreesToSemicircles(-1)); // truncated toward zero
    // One semicircle is about 8.4e-8 degrees and truncation loses less than one of them, so a
    // round trip stays within 1e-7.
    EXPECT_NEAR(45.0, SemicirclesToDegrees(DegreesToSemicircles(45.0)), 1e-7);
    EXPECT_NEAR(-122.123456, SemicirclesToDegrees(DegreesToSemicircles(-122.123456)), 1e-7);
    // Degrees far outside the range stop at the int32 limits instead of wrapping round.
    EXPECT_EQ(INT32_MAX, DegreesToSemicircles(400));
    EXPECT_EQ(INT32_MIN, DegreesToSemicircles(-400));
}

TEST(UserUnits, DistancesBecomeAnglesOfTheDistanceSphere)
{
    // The expected metres come from the sphere, not from the fixed factors: a mile is 6366707.019
    // / 3956.080947, about 1609.347 m, some 3 mm more than MilesToMeters gives. Likewise a
    // nautical mile is 1852 m here and not 1851.9648. Code 9 is no known unit and is treated as
    // miles.
    struct Case
    {
        int unit;
        double value;
        double meters;
        const char* abbreviation;
    } cases[] = {
        {0, 1, 6366707.019 / 3956.080947, "mi"},
        {1, 1, 6366707.019 / 3437.746771, "n mi"},
        {2, 1760, 6366707.019 / 3956.080947, "yd"},
        {3, 5280, 6366707.019 / 3956.080947, "ft"},
        {4, 1.5, 1500, "km"},
        {5, 250, 250, "m"},
        {9, 1, 6366707.019 / 3956.080947, "mi"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.meters, RadiansToMeters(DistanceToRadians(c.value, c.unit)), 1e-6) << c.unit;
        CString strAbbreviation;
        GetDistanceUnitAbbreviation(strAbbreviation, c.unit);
        EXPECT_EQ(c.abbreviation, U8(strAbbreviation)) << c.unit;
    }
    EXPECT_EQ(kNoValue, DistanceToRadians(kNoValue, 4));
}

TEST(UserUnits, MinusOneTakesThePreference)
{
    {
        // The inner block ends the kilometre setting before the call without a unit below, which
        // expects miles and so relies on miles being the stored distance unit.
        ScopedSetting units(_T("Units"), _T("Distance"), 4);
        // Unit -1 means the stored preference, and leaving the argument out has the same effect.
        EXPECT_DOUBLE_EQ(MetersToRadians(1000), DistanceToRadians(1, -1));
        CString strAbbreviation;
        GetDistanceUnitAbbreviation(strAbbreviation);
        EXPECT_EQ("km", U8(strAbbreviation));
    }
    EXPECT_DOUBLE_EQ(MilesToRadians(1), DistanceToRadians(1));
    ScopedSetting elevation(_T("Units"), _T("Elevation"), 1);
    EXPECT_DOUBLE_EQ(10, ElevationToMeters(10));
    ScopedSetting speed(_T("Units"), _T("Speed"), 3);
    EXPECT_DOUBLE_EQ(MetersToRadians(4), SpeedToRadiansPerSecond(4));
}

TEST(UserUnits, ElevationDepthAndTemperature)
{
    // The codes differ by quantity: elevation has 0 for feet and 1 for metres, depth has 0 for
    // feet, 1 for fathoms and 2 for metres, temperature has 0 for Fahrenheit and 1 for Celsius.
    EXPECT_DOUBLE_EQ(328.08399, MetersToElevationUnit(100, 0));
    EXPECT_DOUBLE_EQ(100, MetersToElevationUnit(100, 1));
    EXPECT_DOUBLE_EQ(30.48, ElevationToMeters(100, 0));
    EXPECT_DOUBLE_EQ(1.8288, DepthUnitToMeters(1, 1));
    EXPECT_DOUBLE_EQ(7, DepthUnitToMeters(7, 2));
    EXPECT_DOUBLE_EQ(0.3048, DepthUnitToMeters(1, 0));
    EXPECT_DOUBLE_EQ(100, TemperatureUnitToCelsius(212, 0));
    EXPECT_DOUBLE_EQ(21.5, TemperatureUnitToCelsius(21.5, 1));
    EXPECT_EQ(kNoValue, TemperatureUnitToCelsius(kNoValue, 0));
}

TEST(UserUnits, SpeedsConvertBothWays)
{
    const double dTenMetersPerSecond = MetersToRadians(10);
    struct Case
    {
        int unit;
        double expected;
    } cases[] = {
        {0, 22.369321168224}, // the sphere has 3956.080947 miles to the radian
        {1, 19.438444927129},
        {2, 36},
        {3, 10},
    };
    for (const Case& c : cases) {
        const double v = RadiansPerSecondToSpeedUnit(dTenMetersPerSecond, c.unit);
        EXPECT_NEAR(c.expected, v, 1e-6) << c.unit;
        // Ten metres per second is only about 1.57e-6 radians per second, so the tolerance has to
        // be this small to mean anything.
        EXPECT_NEAR(dTenMetersPerSecond, SpeedToRadiansPerSecond(v, c.unit), 1e-15) << c.unit;
    }
}

TEST(StyleSizes, TextSizesAndCodes)
{
    // Sizes are pixel heights at 96 to the inch, given in millimetres: index 3 is 10 pixels, 10 *
    // 25.4 / 96 = 2.6458 mm. Index 0 is size 0.
    EXPECT_DOUBLE_EQ(0, SizeIndexToTextSize(0));
    EXPECT_DOUBLE_EQ(10 * 25.4 / 96, SizeIndexToTextSize(3));
    EXPECT_DOUBLE_EQ(22 * 25.4 / 96, SizeIndexToTextSize(9));
    EXPECT_DOUBLE_EQ(6 * 25.4 / 96, SizeIndexToTextSize(1));
    struct Case
    {
        // The nearest index wins, and sizes beyond either end are clamped: 100 mm gives 9 and -5
        // gives 0.
        double mm;
        int code;
    } cases[] = {
        {2.6458333, 3},     {0, 0}, {100, 9}, {-5, 0}, {SizeIndexToTextSize(5), 5}, {SizeIndexToTextSize(1), 1},
        {11 * 25.4 / 96, 3}}; // half way between 3 and 4 stays on 3
    for (const Case& c : cases)
        EXPECT_EQ(c.code, TextSizeToSizeIndex(c.mm)) << c.mm;
}

TEST(StyleSizes, ScaleLevels)
{
    struct Case
    {
        // Each limit belongs to the lower level: 500 is still level 1 and 501 is level 2. Zero and
        // negative scales give level 0, and everything above 1500000 is level 9.
        double scale;
        int level;
    } cases[] = {{-1, 0},    {0, 0},     {1, 1},      {500, 1},    {501, 2},     {1500, 2},    {5000, 3},
                 {15000, 4}, {50000, 5}, {150000, 6}, {500000, 7}, {1500000, 8}, {1500001, 9}, {1e9, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(c.level, MaxScaleToLevel(c.scale)) << c.scale;
}

TEST(StyleSizes, LineWidthsGrowWithTheMapDetail)
{
    EXPECT_DOUBLE_EQ(0, GetLineWidthMM(0));
    EXPECT_DOUBLE_EQ(0, GetLineWidthMM(-3));
    // ScopedSetting would read the old value of a "Map" key through GetPrecisionPreference, so
    // this setting is saved and restored by hand.
    const int nOld = GetSettingInt(_T("Map"), _T("Detail"), 0);
    SetSettingInt(_T("Map"), _T("Detail"), 0);
    EXPECT_DOUBLE_EQ(0.4, GetLineWidthMM(2));
    SetSettingInt(_T("Map"), _T("Detail"), 2);
    // Kept in a variable so that the setting is back in place before the result is checked.
    const double dDetailed = GetLineWidthMM(2);
    SetSettingInt(_T("Map"), _T("Detail"), nOld);
    EXPECT_DOUBLE_EQ(0.5, dDetailed);
}

TEST(Preferences, DefaultsAndStoredValues)
{
    // These are defaults, so the three checks hold only while the store has no other value for
    // these keys.
    EXPECT_EQ(5, GetPrecisionPreference(_T("DD")));
    EXPECT_EQ(2, GetPrecisionPreference(_T("Area")));
    EXPECT_EQ(0, GetUnitsPreference(_T("Temperature")));
    ScopedSetting precision(_T("Precision"), _T("Area"), 3);
    EXPECT_EQ(3, GetPrecisionPreference(_T("Area")));
}

} // namespace
