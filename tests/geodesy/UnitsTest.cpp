/*
 * Checks how numbers are written and read under a decimal symbol that is global state: a case sets
 * the symbol, calls FormatDecimal or ParseLocaleDouble, and compares the resulting text or value.
 * The fixture saves the symbol before a test and restores it afterwards, so a comma set here does
 * not reach later tests.
 */
#include "geodesy/Units.h"

#include <gtest/gtest.h>

namespace {

class UnitsTest : public ::testing::Test
{
protected:
    void SetUp() override { m_old = GetDecimalSymbol(); }
    void TearDown() override { SetDecimalSymbol(m_old); }

private:
    CString m_old;
};

TEST_F(UnitsTest, FormatDecimalWritesTheDecimalSymbol)
{
    struct Case
    {
        const char16_t* symbol;
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {u",", 1234.5678, 2, "1234,57"}, {u".", 1234.5678, 0, "1235"},
        {u",", -0.5, 6, "-0,500000"},    {u",", 1.5, 7, "old"}, // outside 0..6 nothing is formatted
        {u",", 1.5, -1, "old"},
    };
    for (const Case& c : cases) {
        SetDecimalSymbol(c.symbol);
        // This seed shows whether anything was written: 7 or -1 decimals must leave it as it is.
        CString strOut = u"old";
        FormatDecimal(c.value, c.decimals, strOut);
        EXPECT_EQ(c.expected, AfxStringToUtf8(strOut)) << c.value << " " << c.decimals;
    }
}

TEST_F(UnitsTest, FormatDecimalReplacesThePointInAnUnformattedText)
{
    SetDecimalSymbol(u",");
    CString strOut = u"1.5 km";
    FormatDecimal(2.0, 9, strOut);
    EXPECT_EQ("1,5 km", AfxStringToUtf8(strOut));
}

TEST_F(UnitsTest, ParseLocaleDoubleTakesThousandsSeparatorsAndALoneComma)
{
    struct Case
    {
        const char16_t* symbol;
        const char16_t* text;
        double expected;
    } cases[] = {
        {u".", u"1,234.5", 1234.5},   {u".", u"2,5", 2.5},     {u",", u"2,5", 2.5}, {u",", u"12 345,6", 12345.6},
        {u".", u"12 345,6", 12345.6}, {u".", u"1,234,567", 1}, {u".", u"abc", 0},   {u",", u"-0,25 m", -0.25},
    };
    // A lone comma is a decimal comma even when the symbol is a point, so "2,5" gives 2.5. With
    // two commas, "1,234,567" gives 1.
    for (const Case& c : cases) {
        SetDecimalSymbol(c.symbol);
        CString strText = c.text;
        EXPECT_DOUBLE_EQ(c.expected, ParseLocaleDouble(strText)) << AfxStringToUtf8(c.text);
    }
}

} // namespace
