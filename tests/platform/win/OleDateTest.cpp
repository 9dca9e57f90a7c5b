/*
 * Feeds date texts to VarDateFromStr and checks the day number it gives, or its refusal. Expected
 * values come from COleDateTime's field constructor, so the two conversions are held against each
 * other.
 */
#include "win/OleDate.h"

#include "afx/afx.h"

#include <gtest/gtest.h>

namespace {

// Days since 1899-12-30 plus the fraction of the day.
double Date(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return COleDateTime(y, mo, d, h, mi, s).m_dt;
}

// The tests run in the "C" locale, whose short date is month/day/year.
TEST(VarDateFromStr, ReadsTheLocaleOrderIsoFormsAndDesignators)
{
    // A time without a date falls on day zero: 14:30 gives 14.5 / 24, about 0.604.
    struct Case
    {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"2020-06-01", Date(2020, 6, 1)},
        {u"06/01/2020 14:30", Date(2020, 6, 1, 14, 30)},
        {u"  6/1/2020   2:30:15 pm ", Date(2020, 6, 1, 14, 30, 15)},
        {u"6/1/2020 12:05AM", Date(2020, 6, 1, 0, 5)},
        {u"2020-06-01T12:00:00", Date(2020, 6, 1, 12)},
        {u"13/01/2020", Date(2020, 1, 13)}, // no 13th month: read day first
        {u"14.12.2026 12:00:00", Date(2026, 12, 14, 12)},
        {u"06/01/20", Date(2020, 6, 1)},
        {u"06/01/45", Date(1945, 6, 1)},
        {u"14:30", Date(1899, 12, 30, 14, 30)},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output left unwritten fails.
        DATE date = -1;
        ASSERT_EQ(S_OK, VarDateFromStr(c.text, LOCALE_USER_DEFAULT, 0, &date)) << AfxStringToUtf8(c.text);
        // One second is about 1.2e-5 of a day, far above this tolerance.
        EXPECT_NEAR(c.expected, date, 1e-9) << AfxStringToUtf8(c.text);
    }
}

TEST(VarDateFromStr, RefusesWhatItCannotRead)
{
    // 31/02/2020 fails in both orders: no month 31, no 31 February.
    for (const char16_t* text : {u"", u"2020-06-01T12:00:00Z", u"2020-06-01 12:00:00 +02:00", u"31/02/2020", u"25:00",
                                 u"13:00 PM", u"12:60", u"June 1, 2020", u"1600000000", u"06/01/2020 x"}) {
        DATE date = 0;
        EXPECT_EQ(DISP_E_TYPEMISMATCH, VarDateFromStr(text, LOCALE_USER_DEFAULT, 0, &date)) << AfxStringToUtf8(text);
    }
}

} // namespace
