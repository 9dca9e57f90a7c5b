/*
 * Pins down the edges of the small checks that guard positions and numeric input: which limits
 * belong to a range, what touching boxes count as, and what happens to NaN and to malformed text.
 * Several functions return a verdict and also write through an argument, so the tests check both,
 * including what the argument holds after a refusal. Mostly these are tables of cases run through
 * one loop.
 */
#include "geodesy/PositionValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

std::string Utf8(const CString& s)
{
    return AfxStringToUtf8(s);
}

TEST(ValidateLatLon, AcceptsTheClosedRangesAndKeepsTheMessage)
{
    const double kValid[][2] = {{90, 180}, {-90, -180}, {0, 0}, {45.5, -179.9999}};
    for (const auto& position : kValid) {
        CString message(u"untouched");
        EXPECT_TRUE(ValidateLatLon(position[0], position[1], message, "a.cpp", 1));
        EXPECT_EQ(Utf8(message), "untouched");
    }
}

TEST(ValidateLatLon, RefusesOutsideValuesAndNamesTheCaller)
{
    CString message;
    // Only the last part of the path is reported, after a backslash or a slash. The value rounds
    // to 90.00000 in the text, so the message can show a latitude that looks acceptable.
    EXPECT_FALSE(ValidateLatLon(90.000001, 0, message, "C:\\src\\formulae\\File", 12));
    EXPECT_EQ(Utf8(message), "90.00000,\t000.00000 are not valid lat/lon coordinates.\r\nDetails: line 12, File");

    EXPECT_FALSE(ValidateLatLon(-12.5, 180.5, message, "/work/src/geodesy/Reader.cpp", 7));
    EXPECT_EQ(Utf8(message), "-12.50000,\t180.50000 are not valid lat/lon coordinates.\r\nDetails: line 7, Reader.cpp");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Comparisons with NaN are false, so a check that only looks for values beyond the limits
    // would let it through.
    EXPECT_FALSE(ValidateLatLon(nan, 0, message, "x", 1));
    EXPECT_FALSE(ValidateLatLon(0, nan, message, "x", 1));
}

TEST(ClampValue, LimitsAndTellsWhetherItChanged)
{
    struct Case
    {
        double value, min, max, expected;
        bool changed;
    };
    // With min 10 above max 0, the value 5 ends at 0, as if raised to 10 first and lowered last.
    const Case kCases[] = {
        {95, -90, 90, 90, true},  {45, -90, 90, 45, false}, {-95, -90, 90, -90, true},
        {90, -90, 90, 90, false}, {5, 10, 0, 0, true}, // min above max ends at max
    };
    for (const Case& c : kCases) {
        double value = c.value;
        EXPECT_EQ(ClampValue(&value, c.min, c.max), c.changed) << c.value;
        EXPECT_EQ(value, c.expected) << c.value;
    }
    double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is neither below nor above a limit, so it stays as it is and counts as unchanged.
    EXPECT_FALSE(ClampValue(&nan, -1, 1));
    EXPECT_TRUE(std::isnan(nan));
}

TEST(Bounds, PointsInBoxesAcrossTheAntimeridian)
{
    struct Case
    {
        double lat, lon, south, west, north, east;
        bool inside;
    };
    // An east edge beyond 180 marks a box across the antimeridian. Longitude -175 is then read as
    // 185 and lies between 170 and 190, while -169 becomes 191 and falls outside.
    const Case kCases[] = {
        {10, -175, 0, 170, 20, 190, true}, {10, 175, 0, 170, 20, 190, true},    {10, 175, 0, -10, 20, 10, false},
        {10, 10, 0, -10, 20, 10, true}, // edges count
        {20, -10, 0, -10, 20, 10, true},   {20.0001, 0, 0, -10, 20, 10, false}, {10, -169, 0, 170, 20, 190, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsPointInBounds(c.lat, c.lon, c.south, c.west, c.north, c.east), c.inside) << c.lat << "," << c.lon;
}

TEST(Bounds, IntersectionCountsTouchingAndInsideIsStrict)
{
    // Each box is given as south, west, north, east.
    EXPECT_TRUE(BoundsIntersect(0, 0, 10, 10, 0, 10, 10, 20));  // share lon = 10
    EXPECT_TRUE(BoundsIntersect(0, 0, 10, 10, 10, 10, 20, 20)); // share one corner
    EXPECT_FALSE(BoundsIntersect(0, 0, 10, 10, 0, 10.001, 10, 20));
    EXPECT_FALSE(BoundsIntersect(0, 0, 10, 10, 10.5, 0, 20, 10));
    EXPECT_TRUE(BoundsIntersect(0, 0, 10, 10, 2, 2, 3, 3));

    EXPECT_TRUE(IsBoundsInside(1, 1, 2, 2, 0, 0, 10, 10));
    // A box is not inside itself, and in the next line one shared northern edge is enough to
    // refuse.
    EXPECT_FALSE(IsBoundsInside(0, 0, 10, 10, 0, 0, 10, 10));
    EXPECT_FALSE(IsBoundsInside(1, 1, 10, 2, 0, 0, 10, 10));
}

TEST(ParseDoubleStrict, TakesOnlyAWholeNumber)
{
    struct Case
    {
        const char16_t* text;
        bool ok;
        double value;
    };
    // Blanks around the number are allowed, other trailing text is not. A refusal still delivers
    // the leading number, such as 12 from "12,5". Zero is accepted in these cases only when its
    // text begins with the digit 0, so "-0" and ".0" are refused.
    const Case kCases[] = {
        {u" 12.5\t", true, 12.5}, {u"-3e2", true, -300}, {u"+7", true, 7},   {u"0", true, 0},
        {u"0.0", true, 0},        {u" 00 ", true, 0},    {u".5", true, 0.5}, {u"12.5 m", false, 12.5},
        {u"12,5", false, 12},     {u"word", false, 0},   {u"", false, 0},    {u"   ", false, 0},
        {u"-0", false, 0},        {u".0", false, 0},
    };
    for (const Case& c : kCases) {
        // None of the cases expects -1, so this start value shows that the output is written on
        // refusal too.
        double value = -1;
        EXPECT_EQ(ParseDoubleStrict(CString(c.text), &value), c.ok) << Utf8(CString(c.text));
        EXPECT_DOUBLE_EQ(value, c.value) << Utf8(CString(c.text));
    }
}

} // namespace
