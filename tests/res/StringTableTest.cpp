/*
 * Walks the string table once, checking that ids rise strictly and that looking up an id returns
 * that entry's own text pointer, not an equal copy.
 */
#include "res/Resources.h"

#include <gtest/gtest.h>

TEST(StringTableTest, IdsAscendWithoutRepeatsSoLookupsFindEveryEntry)
{
    const res::StringEntry* table = res::StringTable();
    for (size_t i = 0; i < res::StringTableSize(); ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].id, table[i].id) << "entry " << i;
        }
        ASSERT_NE(table[i].text, nullptr) << table[i].id;
        EXPECT_EQ(res::FindString(table[i].id), table[i].text) << table[i].id;
    }
    EXPECT_EQ(res::FindString(0), nullptr);
}
