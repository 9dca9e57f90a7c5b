/*
 * Checks how a bearing in radians becomes text in styles 0 to 6: azimuths, quadrant bearings and
 * mils. The style is a stored setting and not a parameter, so the shared table runner sets it
 * before each call. The decimal symbol is also state outside the call, and each test fixes it
 * first. Tables give degrees, which are converted on the way in.
 */
#include "ValuesTestSupport.h"

#include "geodesy/BearingTexts.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

double Radians(double dDegrees)
{
    return dDegrees * std::numbers::pi / 180;
}

// Without the suffix the text is compact: no reference name, colons between the parts, and 2
// decimals whatever the row asks for.
struct BearingCase
{
    int style;
    double degrees;
    bool suffix;
    int type;
    int decimals;
    const char* expected;
};

void ExpectBearingTexts(const BearingCase* pBegin, const BearingCase* pEnd)
{
    for (const BearingCase* c = pBegin; c != pEnd; ++c) {
        ScopedSetting style(_T("Units"), _T("Bearing"), c->style);
        // Starts with a text so that appending instead of replacing would show.
        CString strOut = u"old";
        FormatBearing(strOut, Radians(c->degrees), c->suffix, c->type, c->decimals);
        EXPECT_EQ(c->expected, U8(strOut)) << "style " << c->style << " " << c->degrees << " decimals " << c->decimals;
    }
}

// 12.345678 degrees is 12 degrees 20.74068 minutes, and 0.74068 minutes is 44.441 seconds. Style 6
// divides the circle into 6400 mils: 270 degrees is 4800, and 1 degree is 17.8, written as 0018
// without decimals or reference.
TEST(FormatBearing, AzimuthStyles)
{
    ScopedDecimalSymbol symbol(u".");
    const BearingCase cases[] = {
        {0, 45, true, 0, 2, "45.00° True"},
        {0, 45, false, 0, 0, "45.00"}, // the compact text always has 2 decimals
        {0, 359.999, true, 0, 1, "360.0° True"},
        {1, 45.5, true, 0, 2, "45°30.00' True"},
        {1, 45.5, true, 0, 0, "45°30' True"},
        {1, 359.99, true, 0, 0, "359°59' True"},
        {1, 7.25, false, 0, 3, "07:15.00"},
        {1, 10.999999, true, 0, 3, "11°00.000' True"},
        {2, 12.345678, true, 0, 3, "12°20'44.441\" True"},
        {2, 10.5, false, 0, 0, "10:30:00.00"},
        {2, 10.5, true, 0, 1, "10°30'00.0\" True"},
        {2, 0.0002, true, 0, 0, "00°00'01\" True"},
        {6, 270, true, 0, 2, "4800 mils"},
        {6, 1, true, 1, 2, "0018 mils"},
        {6, 1, false, 1, 2, "0018 mils"},
    };
    ExpectBearingTexts(std::begin(cases), std::end(cases));
}

// The angle is measured from the nearer of north and south: 135 is 180 - 135 = 45 east of south,
// 250 is 70 west of south, 300 is 60 west of north. A full 360 counts as the north-west quadrant.
TEST(FormatBearing, QuadrantStyles)
{
    ScopedDecimalSymbol symbol(u".");
    const BearingCase cases[] = {
        {3, 135, true, 0, 1, "S45.0°E True"},     {3, 30, true, 0, 1, "N30.0°E True"},
        {3, 250, true, 0, 1, "S70.0°W True"},     {3, 300, false, 0, 1, "N60.00W"},
        {3, 360, true, 0, 1, "N0.0°W True"},      {4, 135, true, 0, 2, "S45°00.00'E True"},
        {4, 100.5, false, 0, 2, "S79:30.00E"},    {5, 200.25, true, 0, 0, "S20°15'00\"W True"},
        {5, 340.5, false, 0, 2, "N19:30:00.00W"},
    };
    ExpectBearingTexts(std::begin(cases), std::end(cases));
}

// Types 1, 2 and 3 name their reference; 0 and an unknown type such as 7 read as True.
TEST(FormatBearing, NamesTheReferenceAndUsesTheDecimalSymbol)
{
    ScopedDecimalSymbol symbol(u",");
    const BearingCase cases[] = {
        {0, 45, true, 1, 1, "45,0° Mag"},      {0, 45, true, 2, 1, "45,0° Grid"},
        {0, 45, true, 3, 1, "45,0° Custom"},   {0, 45, true, 7, 1, "45,0° True"},
        {1, 45.5, true, 1, 1, "45°30,0' Mag"}, {2, 10.5, false, 2, 2, "10:30:00,00"},
        {3, 135, true, 2, 0, "S45°E Grid"},
    };
    ExpectBearingTexts(std::begin(cases), std::end(cases));
}

TEST(FormatBearing, TakesThePrecisionPreference)
{
    ScopedDecimalSymbol symbol(u".");
    ScopedSetting precision(_T("Precision"), _T("Bearing"), 3);
    // Decimals of -1 ask for the stored preference, here 3; the compact form still keeps its 2.
    const BearingCase cases[] = {
        {0, 45, true, 0, -1, "45.000° True"},
        {1, 45.5, true, 0, -1, "45°30.000' True"},
        {1, 45.5, false, 0, -1, "45:30.00"},
        {1, 45.5, true, 0, 5, "45°30.000' True"}, // above 3 the digits are cut, nothing rounded
    };
    ExpectBearingTexts(std::begin(cases), std::end(cases));
}

} // namespace
