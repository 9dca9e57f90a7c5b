/*
 * Checks the conversion from dialog units to pixels and the lookup of dialog templates by id. The
 * first two tests use only their own inputs, while the template tests read the program's table and
 * add one to it.
 */
#include "afx/AfxDialogUnits.h"
#include "res/DialogTemplates.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct MapCase
{
    AfxDialogBaseUnits units;
    RECT dlu;
    RECT pixels;
};

// Across is a quarter of the average width, down an eighth of the height, each rounded.
const MapCase kMapCases[] = {
    {{8, 16}, {0, 0, 4, 8}, {0, 0, 8, 16}},
    {{6, 13}, {8, 3, 119, 45}, {12, 5, 179, 73}},
    {{7, 15}, {1, 1, 3, 5}, {2, 2, 5, 9}},
    {{6, 13}, {-4, -8, 0, 0}, {-6, -13, 0, 0}},
};

TEST(DialogUnits, MapDialogRectScalesAndRounds)
{
    for (const MapCase& c : kMapCases) {
        RECT r = c.dlu;
        // The rectangle is converted in place. With units of 6 by 13, 119 across is 119 * 6 / 4 =
        // 178.5 and gives 179, while 45 down is 45 * 13 / 8 = 73.125 and gives 73.
        AfxMapDialogRect(c.units, &r);
        EXPECT_EQ(r.left, c.pixels.left);
        EXPECT_EQ(r.top, c.pixels.top);
        EXPECT_EQ(r.right, c.pixels.right);
        EXPECT_EQ(r.bottom, c.pixels.bottom);
    }
}

TEST(DialogUnits, BaseUnitsFollowTheFontSize)
{
    AfxDialogBaseUnits small = AfxGetDialogBaseUnits(u"Segoe UI", 8);
    AfxDialogBaseUnits large = AfxGetDialogBaseUnits(u"Segoe UI", 16);
    EXPECT_GT(small.cx, 0);
    EXPECT_GT(small.cy, small.cx);
    EXPECT_GT(large.cx, small.cx);
    EXPECT_GT(large.cy, small.cy);
}

const res::DialogControl kExtraControls[] = {
    {u"Edit", u"", 1578, 7, 20, 200, 14, 0, 0},
};
const res::DialogTemplate kExtra[] = {
    {65001, u"Extra", 0, 0, u"Segoe UI", 9, 0, 0, 220, 60, kExtraControls, std::size(kExtraControls)},
};

TEST(DialogTemplates, ProgramTableIsInIdOrderAndFound)
{
    const res::DialogTemplate* table = res::DialogTemplates();
    // Strictly rising ids also rule out duplicates.
    for (size_t i = 1; i < res::DialogTemplateCount(); ++i)
        EXPECT_LT(table[i - 1].id, table[i].id);
    const res::DialogTemplate* about = res::FindDialogTemplate(2282);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->cx, 186);
    EXPECT_EQ(about->cy, 52);
    ASSERT_EQ(about->controlCount, 5u);
    EXPECT_EQ(about->controls[3].id, 1);
    // An id just past a known one finds nothing, so the match is exact.
    EXPECT_EQ(res::FindDialogTemplate(2283), nullptr);
}

TEST(DialogTemplates, AddedTablesAreFoundOnceAdded)
{
    // Id 65001 must be unknown until this point, so no other test may add it.
    EXPECT_EQ(res::FindDialogTemplate(65001), nullptr);
    res::AddDialogTemplates(kExtra, std::size(kExtra));
    // Adding the same table again is allowed; fixtures do it before each of their tests.
    res::AddDialogTemplates(kExtra, std::size(kExtra));
    const res::DialogTemplate* found = res::FindDialogTemplate(65001);
    ASSERT_EQ(found, &kExtra[0]);
    EXPECT_EQ(found->controls[0].id, 1578);
}

} // namespace
