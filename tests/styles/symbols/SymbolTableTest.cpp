// The constant symbol table: row count, family sizes, uids, codes and texts.

#include "styles/SymbolTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// A row may carry several family bits, so it counts once for each family it belongs to. That is
// why the expected numbers below add up to 991, far more than the 404 rows.
int CountRowsOf(uint32_t nFamily)
{
    int n = 0;
    for (int i = 0; i < kSearchableSymbolCount; ++i)
        n += (g_SymbolTable[i].nFamilyMask & nFamily) != 0;
    return n;
}

// The name must match exactly and the masks must share a bit. The family is needed because names
// repeat, and the lowest matching row wins. The result is -1 when no row fits.
int FindRow(const char* pszName, uint32_t nFamily)
{
    for (int i = 0; i < kSearchableSymbolCount; ++i) {
        if (std::strcmp(g_SymbolTable[i].pszName, pszName) == 0 && (g_SymbolTable[i].nFamilyMask & nFamily))
            return i;
    }
    return -1;
}

TEST(SymbolTable, EveryFamilyHasItsNumberOfRows)
{
    const struct
    {
        uint32_t family;
        int rows;
    } cases[] = {
        {SYMBOL_FAMILY_MAGELLAN, 42},      {SYMBOL_FAMILY_LOWRANCE_28, 28},    {SYMBOL_FAMILY_LOWRANCE_HDS_SUBSET, 42},
        {SYMBOL_FAMILY_GARMIN_OLDER, 119}, {SYMBOL_FAMILY_GARMIN_MARINE, 148}, {SYMBOL_FAMILY_GARMIN_AVIATION, 168},
        {SYMBOL_FAMILY_LOWRANCE_HDS, 80},  {SYMBOL_FAMILY_LOWRANCE, 70},       {SYMBOL_FAMILY_GARMIN_NEWER, 154},
        {SYMBOL_FAMILY_GARMIN_RINO, 140}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family);
        EXPECT_EQ(c.rows, CountRowsOf(c.family));
    }
}

// The row is reached through kSymbolTableRowCount, since loops that end at kSearchableSymbolCount
// do not get to it.
TEST(SymbolTable, TheLastRowIsTheActiveWaypointOutsideEveryFamily)
{
    const SymbolTableEntry& last = g_SymbolTable[kSymbolTableRowCount - 1];
    EXPECT_EQ(404, kSymbolTableRowCount);
    EXPECT_STREQ("Active Waypoint", last.pszName);
    EXPECT_STREQ("Active Waypoint", last.pszType);
    EXPECT_EQ(0u, last.nCell);
    EXPECT_EQ(-1, last.nUID);
    EXPECT_EQ(18, last.nGPSCode);
    EXPECT_EQ(0u, last.nFamilyMask);
}

TEST(SymbolTable, Uid356IsTheOnlySharedUid)
{
    std::map<int32_t, int> uses;
    for (int i = 0; i < kSearchableSymbolCount; ++i)
        ++uses[g_SymbolTable[i].nUID];
    for (const auto& [uid, count] : uses) {
        SCOPED_TRACE(uid);
        // The map holds just the uids that occur, so a count is at least 1. A second use of
        // another uid fails here, and so does dropping one of the two rows with 356.
        EXPECT_EQ(uid == 356 ? 2 : 1, count);
    }
    EXPECT_STREQ("Fishing Hot Spot Facility", g_SymbolTable[50].pszName);
    EXPECT_STREQ("Letter A, Blue", g_SymbolTable[178].pszName);
    // count() asks without inserting, whereas operator[] would add the key. The -1 of the last row
    // must not turn up among the searchable rows.
    EXPECT_EQ(0u, uses.count(-1));
}

// The codes alone do not identify a symbol: rows 146 and 154 share 8296 and 64 and differ in uid,
// 400 against 401. Row 130 has an empty mask, so FindRow cannot return it for any family.
TEST(SymbolTable, RowsKeepTheirCodesUidsAndTypes)
{
    const struct
    {
        int row;
        const char* name;
        uint16_t code;
        int32_t uid;
        int32_t usr45;
        const char* type;
        uint32_t families;
    } cases[] = {
        {0, "Airport", 16384, 16, 107, "Airport", 0xC6400000},
        {31, "City (Small)", 8198, 31, 69, "Town", 0xC6400000},
        {50, "Fishing Hot Spot Facility", 181, 356, 150, "Lake", 0xC0400000},
        {130, "Water Hydrant", 8282, 345, 139, "Water Hydrant", 0},
        {133, "White Dot", 36, 296, 35, "White Dot", 0x80000000},
        {146, "Circle, Blue", 8296, 400, 64, "Blue Circle", 0x04000000},
        {154, "Diamond, Red", 8296, 401, 64, "Red Diamond", 0x04000000},
        {240, "Default", 97, 149, 0, "Waypoint", 0x00010000},
        {266, "Park", 24929, 175, 0, "Park", 0x00010000},
        {309, "Flag", 27, 148, 0, "Summit", 0x00080000},
        {313, "cross,blue", 10003, 234, 0, "Waypoint", 0x10100000},
        {316, "circle", 10000, 506, 0, "Waypoint", 0x20000000},
        {318, "cross,blue", 10006, 237, 2, "Crossing", 0x30100000},
        {402, "money", 10082, 454, 69, "Bank", 0x30000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const SymbolTableEntry& row = g_SymbolTable[c.row];
        EXPECT_STREQ(c.name, row.pszName);
        EXPECT_EQ(c.code, row.nGPSCode);
        EXPECT_EQ(c.uid, row.nUID);
        EXPECT_EQ(c.usr45, row.nUSR45Code);
        EXPECT_STREQ(c.type, row.pszType);
        EXPECT_EQ(c.families, row.nFamilyMask);
    }
}

TEST(SymbolTable, LowranceRowsNumberTheirUsrIconsInTableOrder)
{
    int32_t nNext = 0;
    for (int i = 0; i < kSearchableSymbolCount; ++i) {
        if (g_SymbolTable[i].nFamilyMask & SYMBOL_FAMILY_LOWRANCE) {
            // The counter advances on each row of the family, whether or not the check holds. Row
            // 318 is the third such row and so carries 2. A row added in the middle means
            // renumbering those after it.
            EXPECT_EQ(nNext++, g_SymbolTable[i].nUSR45Code) << i;
        }
    }
    EXPECT_EQ(70, nNext);
}

TEST(SymbolTable, TextsFitTheirFieldsAndCellsTheStrip)
{
    for (int i = 0; i < kSymbolTableRowCount; ++i) {
        SCOPED_TRACE(i);
        // With its terminating null a name takes at most 32 characters, and a type text at most
        // 256.
        EXPECT_LE(std::strlen(g_SymbolTable[i].pszName), 31u);
        EXPECT_LT(0u, std::strlen(g_SymbolTable[i].pszName));
        EXPECT_LE(std::strlen(g_SymbolTable[i].pszType), 255u);
        EXPECT_LT(g_SymbolTable[i].nCell, 600u);
        if (i < kSearchableSymbolCount) {
            EXPECT_NE(0u, g_SymbolTable[i].nCell) << "cell 0 is the active-waypoint arrow";
        }
    }
    // Row 318 has both bits of row 313, 0x30100000 against 0x10100000, so both rows match this
    // family and the table order decides for 313. The next search must pass over 313 because it
    // lacks that family's bit.
    EXPECT_EQ(313, FindRow("cross,blue", SYMBOL_FAMILY_LOWRANCE_HDS));
    EXPECT_EQ(318, FindRow("cross,blue", SYMBOL_FAMILY_LOWRANCE));
}

} // namespace
