/*
 * Pins the line and fill pattern tables row by row, so that a changed name, preset, dash list or
 * lookup fails with the row that shows it. A pattern's number is its position in the expected
 * rows, and that number is passed to the name, selection, drawing and preset functions. Numbers
 * outside the tables are tried too, and the name lookups are checked to end at the number expected
 * for each name. The tests share no state.
 */
#include "styles/FillPattern.h"
#include "styles/LinePattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives a std::string, so that EXPECT_EQ compares characters and prints both sides when they
// differ.
std::string U8(const CString& s)
{
    return AfxStringToUtf8(s);
}

// Row i describes pattern i, so the rows must stay in number order. Some patterns are drawn as
// another one: row 6, Boundary - National, is drawn as 5 with its own width and colour. Extra rows
// do not compile, but missing ones are zeroed and have a null name.
TEST(LinePatternTable, NamesListingDrawnPatternsAndPresets)
{
    // Zero cannot mark a kept width, because None, row 34, really sets the width to 0.
    constexpr float kKeep = -1;
    constexpr uint32_t kKeepColor = 0x12345678;
    struct Row
    {
        const char* name;
        bool listed;
        int drawn;
        float width;    // kKeep: the current width stays
        uint32_t color; // kKeepColor: the current colour stays
        int cased;      // -1: the current flag stays
    } rows[LINE_PATTERN_COUNT] = {
        {"Solid", true, 0, kKeep, kKeepColor, -1},
        {"Dot", true, 1, kKeep, kKeepColor, -1},
        {"Dash", true, 2, kKeep, kKeepColor, -1},
        {"Long Dash", true, 3, kKeep, kKeepColor, -1},
        {"Dash Dot", true, 4, kKeep, kKeepColor, -1},
        {"Dash Dot Dot", true, 5, kKeep, kKeepColor, -1},
        {"Boundary - National", false, 5, 0.4f, 0xFF000000, 0},
        {"Boundary - State", false, 5, 0.3f, 0xFF000000, 0},
        {"Boundary - County", false, 4, 0.25f, 0xFF000000, 0},
        {"Boundary - Township", false, 4, 0.2f, 0xFF000000, 0},
        {"Boundary - City", false, 4, 0.2f, 0xFF000000, 0},
        {"Boundary - Reservation", false, 4, 0.25f, 0xFF000000, 0},
        {"Boundary - Park", false, 2, 0.2f, 0xFF000000, 0},
        {"Contour - Intermediate", false, 14, 0.15f, 0xFF834225, 0},
        {"Contour Line", true, 14, 0.25f, 0xFF834225, 0},
        {"Stream", true, 15, 0.2f, 0xFF0097A4, 0},
        {"Highway", true, 16, 0.35f, 0xFFCB0017, 1},
        {"Highway - Secondary", false, 37, 0.35f, 0xFFCB0017, 1},
        {"Road", true, 18, 0.375f, 0xFF000000, 1},
        {"Road - Gravel", false, 18, 0.2f, 0xFF000000, 0},
        {"Road - 4WD", true, 20, 0.35f, 0xFF000000, 0},
        {"Railroad", true, 21, 0.125f, 0xFF000000, 0},
        {"Railroad - European", false, 37, 0.35f, 0xFFCB0017, 1},
        {"Fence", true, 23, 0.125f, 0xFF834225, 0},
        {"Pipeline", true, 24, 0.125f, 0xFF000000, 0},
        {"Power Line", true, 25, 0.125f, 0xFF000000, 0},
        {"Telephone Line", false, 2, 0.125f, 0xFF000000, 0},
        {"Path", true, 27, 0.175f, kKeepColor, -1},
        {"Trail", true, 28, 0.175f, kKeepColor, -1},
        {"Hairline", false, 0, 0.01f, kKeepColor, -1},
        {"Arrow", true, 30, kKeep, kKeepColor, -1},
        {"Double Arrow", true, 31, kKeep, kKeepColor, -1},
        {"Distance", true, 32, kKeep, kKeepColor, -1},
        {"Direction Arrows", true, 33, kKeep, kKeepColor, -1},
        {"None", false, 0, 0, kKeepColor, -1},
        {"Dash 1", true, 35, 1.0f, kKeepColor, -1},
        {"Dash 2", true, 36, 1.0f, kKeepColor, -1},
        {"Dash 3", true, 37, 1.0f, kKeepColor, -1},
    };
    for (int i = 0; i < LINE_PATTERN_COUNT; ++i) {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.name, U8(GetLinePatternName(i)));
        EXPECT_EQ(r.listed, IsLinePatternSelectable(i));
        EXPECT_EQ(r.drawn, GetDrawnLinePattern(i));

        float width = 0;
        // The preset getters return true when the pattern has no preset and the passed value is
        // handed back. No row has 7.5, so a kept width cannot be mistaken for a preset.
        EXPECT_EQ(r.width == kKeep, GetLinePatternPresetWidth(i, 7.5f, width));
        EXPECT_FLOAT_EQ(r.width == kKeep ? 7.5f : r.width, width);
        uint32_t color = 0;
        EXPECT_EQ(r.color == kKeepColor, GetLinePatternPresetColor(i, kKeepColor, color));
        EXPECT_EQ(r.color, color);
        for (bool current : {false, true}) {
            // Starting from the opposite of current makes a getter that leaves the output
            // unwritten fail for rows that keep the flag.
            bool cased = !current;
            EXPECT_EQ(r.cased < 0, GetLinePatternPresetCased(i, current, cased));
            EXPECT_EQ(r.cased < 0 ? current : r.cased == 1, cased);
        }
    }
}

// A number outside 0 to 37 is named Solid and counts as selectable, but GetDrawnLinePattern hands
// it back as it is: 38 stays 38.
TEST(LinePatternTable, ValuesOutsideTheTable)
{
    for (int p : {-1, 38, 1000}) {
        EXPECT_EQ("Solid", U8(GetLinePatternName(p)));
        EXPECT_TRUE(IsLinePatternSelectable(p));
        EXPECT_EQ(p, GetDrawnLinePattern(p));
        float width;
        EXPECT_TRUE(GetLinePatternPresetWidth(p, 0.3f, width));
        EXPECT_FLOAT_EQ(0.3f, width);
    }
    std::vector<int> listed;
    for (int i = 0; i < LINE_PATTERN_COUNT; ++i)
        if (IsLinePatternSelectable(i))
            listed.push_back(i);
    EXPECT_EQ(
        (std::vector<int>{0, 1, 2, 3, 4, 5, 14, 15, 16, 18, 20, 21, 23, 24, 25, 27, 28, 30, 31, 32, 33, 35, 36, 37}),
        listed);
}

// The lookup ignores case, compares whole names and then goes on to the drawn pattern. Boundary -
// County is number 8 but gives 4, and Dashed does not match Dash, so it gives 0 like the empty
// name.
TEST(LinePatternTable, NamesReadFromFilesGiveTheDrawnPattern)
{
    struct Case
    {
        const char16_t* name;
        int pattern;
    } cases[] = {
        {u"dash dot", 4},
        {u"DASH DOT DOT", 5},
        {u"Boundary - County", 4},
        {u"Highway - Secondary", 37},
        {u"Hairline", 0},
        {u"None", 0},
        {u"", 0},
        {u"Dashed", 0},
        {u"Railroad", 21},
        {u"telephone line", 2},
        {u"Dash 3", 37},
        {u"Dash", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pattern, GetLinePatternFromName(CString(c.name))) << U8(CString(c.name));
}

TEST(LinePatternTable, DashTables)
{
    struct Case
    {
        int pattern;
        std::vector<std::pair<float, float>> pairs;
    } cases[] = {
        {0, {}},
        {1, {{1, 0.7f}}},
        {2, {{3, 3}}},
        {3, {{10, 5}}},
        {4, {{6, 2}, {2, 2}}},
        {5, {{6, 2}, {2, 2}, {2, 2}}},
        {6, {}},
        {16, {}},
        {20, {{25.0f / 7, 10.0f / 7}}},
        {21, {{0.125f, 5}}},
        {23, {{20, 4}}},
        {24, {{20, 4}}},
        {25, {{0.008f, 5.096f}, {6.6f, 3.4f}, {6.6f, 3.4f}, {6.6f, 5.104f}}},
        {27, {{2, 1}}},
        {28, {{50.0f / 7, 20.0f / 7}}},
        {30, {}},
        {35, {{1, 1}}},
        {36, {{2, 2}}},
        {37, {{3.5f, 3.5f}}},
    };
    for (const Case& c : cases) {
        float marks[4], spaces[4];
        const int n = GetLinePatternDashes(c.pattern, marks, spaces);
        // The result counts numbers, not pairs: Dash Dot has two pairs and returns 4. ASSERT ends
        // the test on a mismatch, since the loop would otherwise read slots that may not have been
        // filled.
        ASSERT_EQ(static_cast<int>(2 * c.pairs.size()), n) << c.pattern;
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_NEAR(c.pairs[i].first, marks[i], 1e-6) << c.pattern << " pair " << i;
            EXPECT_NEAR(c.pairs[i].second, spaces[i], 1e-6) << c.pattern << " pair " << i;
        }
    }
}

TEST(LinePatternTable, WidthConversionsAndContrast)
{
    EXPECT_FLOAT_EQ(12.0f, LineWidthToDisplay(0.5f));
    EXPECT_FLOAT_EQ(0.5f, LineWidthFromDisplay(12.0f));
    EXPECT_FLOAT_EQ(0.35f, LineWidthFromDisplay(LineWidthToDisplay(0.35f)));
    // The values fit weights of 0.2126, 0.7152 and 0.0722 for red, green and blue with the
    // fraction dropped: yellow is 0.9278 x 255 = 236.6, giving 236, and blue is 18.4, giving 18.
    // The contrast colour changes from white to black between 127 and 128.
    EXPECT_EQ(236, GetLineLuminance(0xFFFFFF00));
    EXPECT_EQ(18, GetLineLuminance(0xFF0000FF));
    EXPECT_EQ(0xFF000000u, GetLineContrastColor(128));
    EXPECT_EQ(0xFFFFFFFFu, GetLineContrastColor(127));
}

// None, Solid and Horizontal all have hatch 0, so the hatch style alone cannot tell whether or how
// to paint; the pattern number has to be looked at first.
TEST(FillPatternTable, NamesHatchStylesAndLookups)
{
    struct Row
    {
        const char* name;
        int hatch;
    } rows[] = {
        {"None", 0},
        {"Solid", 0},
        {"Horizontal", 0},
        {"Vertical", 1},
        {"Diagonal Forward", 2},
        {"Diagonal Backward", 3},
        {"Cross", 4},
        {"Diagonal Cross", 5},
        {"Dashed", 32},
        {"Dots", 34},
        {"Brick", 39},
    };
    ASSERT_EQ(11, GetFillPatternCount());
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(rows[i].name, U8(GetFillPatternName(i)));
        EXPECT_EQ(rows[i].hatch, GetFillPatternHatchStyle(i)) << i;
        EXPECT_EQ(i, GetFillPatternFromName(GetFillPatternName(i)));
    }
    for (int p : {-1, 11})
        EXPECT_EQ("None", U8(GetFillPatternName(p)));
    EXPECT_EQ(0, GetFillPatternHatchStyle(11));
    EXPECT_EQ(10, GetFillPatternFromName(_T("brick")));
    EXPECT_EQ(8, GetFillPatternFromName(_T("DASHED")));
    EXPECT_EQ(0, GetFillPatternFromName(_T("")));
    EXPECT_EQ(0, GetFillPatternFromName(_T("Dash")));
}

} // namespace
