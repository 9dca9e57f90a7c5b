/*
 * Checks the conversion between numeric geocache ids and the codes printed on them, in both
 * directions. Ids below 65536 are hexadecimal; larger ones are base 31, without the letters I, L,
 * O, S and U, shifted by an offset. The last test feeds one direction into the other, so both must
 * agree on the switch and on the offset.
 */
#include "ValuesTestSupport.h"

#include "geodesy/GeocacheCodes.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The offset is 411120, so that 65536 lands on G000: 16 * 31^3 = 476656 = 65536 + 411120. ZZZZ is
// 923520, which gives 512400, and the next id needs a fifth digit.
TEST(GeocacheIdToCode, HexadecimalBelow65536AndBase31Above)
{
    struct Case
    {
        const char16_t* prefix;
        int32_t id;
        const char* expected;
    } cases[] = {
        {u"GC", 255, "GCFF"},
        {u"GC", 0, "GC0"},
        {u"GC", 65535, "GCFFFF"},
        {u"GC", 65536, "GCG000"},
        {u"GC", 512400, "GCZZZZ"},
        {u"GC", 512401, "GC10000"},
        {u"GC", 28218030, "GCZZZZZ"},
        {u"GC", 28218031, "GC100000"},
        {u"TB", -5, "TB"},
        {u"", 1234567, "1R7EN"},
        {u"TB", 70000, "TBG4M0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, U8(GeocacheIdToCode(c.prefix, c.id))) << c.id;
}

TEST(GeocacheIdToCode, PartsGiveNothingForNegativeIds)
{
    EXPECT_EQ("", U8(GeocacheIdToHex(-1)));
    EXPECT_EQ("", U8(GeocacheIdToBase31(-1)));
    EXPECT_EQ("ABCD", U8(GeocacheIdToHex(0xABCD)));
    EXPECT_EQ("DRRY", U8(GeocacheIdToBase31(0))); // the offset alone
}

// The first two characters are skipped whatever they are. A lower-case digit makes the whole code
// read as 0.
TEST(GeocacheCodeToId, ReadsBothFormsAndTheMisreadLetters)
{
    struct Case
    {
        const char16_t* code;
        int32_t id;
    } cases[] = {
        {u"GCFFFF", 65535},
        {u"GCG000", 65536},
        {u"GC10000", 512401},
        {u"GC", 0},
        {u"", 0},
        {u"GCg000", 0},
        {u"GCFF", 255},
        {u"TBZZZZ", 512400},
        {u"xx1A", 26},
        {u"GCGOOO", 65536 + 21 * 961 + 21 * 31 + 21}, // O reads as N
        {u"GCGIIL", GeocacheCodeToId(u"GCGHHK")},     // I as H, L as K
        {u"GCSSUU", GeocacheCodeToId(u"GCRRTT")},     // S as R, U as T
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, GeocacheCodeToId(c.code)) << U8(c.code);
}

// Too long a code gives 0 and not a wrapped number; the largest id still reads back.
TEST(GeocacheCodeToId, RefusesCodesTooLongForTheId)
{
    EXPECT_EQ(0, GeocacheCodeToId(u"GCZZZZZZZ"));       // 27512202990 does not fit 32 bits
    EXPECT_EQ(0, GeocacheCodeToId(u"GCZZZZZZZZZZZZZ")); // beyond 64-bit arithmetic
    EXPECT_EQ(INT32_MAX, GeocacheCodeToId(GeocacheIdToCode(u"GC", INT32_MAX)));
}

TEST(GeocacheCodes, EveryIdReadsBackToItself)
{
    // Walks each id up to 600000, past both 65536 and 512401, then roughly triples. The counter
    // has 64 bits because tripling passes INT32_MAX before the loop ends.
    for (int64_t id = 0; id <= INT32_MAX; id = id < 600000 ? id + 1 : id * 3 + 7) {
        const int32_t n = static_cast<int32_t>(id);
        ASSERT_EQ(n, GeocacheCodeToId(GeocacheIdToCode(u"GC", n))) << n;
    }
    // The ids around the step to six digits, the last six-digit id, and the top of the range.
    for (int32_t n : {28218030, 28218031, 887092560, INT32_MAX - 1, INT32_MAX})
        EXPECT_EQ(n, GeocacheCodeToId(GeocacheIdToCode(u"GC", n))) << n;
}

} // namespace
