/*
 * Checks that _wtof and _wtoi skip leading blanks, read the number that follows and ignore the
 * rest, giving 0 where no number starts.
 */
#include "win/WinCrt.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(WinCrt, WtofReadsTheLeadingNumberWithAPoint)
{
    struct Case
    {
        const char16_t* text;
        double expected;
    } cases[] = {
        {u"  12.5abc", 12.5}, {u"-1e3", -1000}, {u"+.5", 0.5}, {u"\t\r\n7", 7},
        {u"abc", 0},          {u"", 0},         {u"1,5", 1},   {u"3\u00e9", 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.expected, _wtof(c.text));
    // A null pointer is accepted and reads as 0, like an empty text.
    EXPECT_EQ(0, _wtof(nullptr));
}

TEST(WinCrt, WtoiReadsTheLeadingIntegerAndClampsIt)
{
    struct Case
    {
        const char16_t* text;
        // 99999999999 does not fit in an int and must stop at INT_MAX, not wrap.
        int expected;
    } cases[] = {
        {u" -42x", -42}, {u"+7", 7}, {u"12.9", 12}, {u"x1", 0}, {u"99999999999", INT_MAX}, {u"-99999999999", INT_MIN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, _wtoi(c.text));
}

} // namespace
