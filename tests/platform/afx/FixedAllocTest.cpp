// The fixed allocator behind the track points, waypoints, legs, short texts and list nodes:
// slots of sizes that do and do not divide a block stay apart, aligned and reusable across
// blocks of small and huge pages, and the last slot given back gives back the blocks, all but a
// small first block.
#include "afx/AfxFixedAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(FixedAlloc, SlotsOfEverySizeStayApartAcrossBlocksAndTheBlocksGoWithTheLast)
{
    if (AfxFixedAllocTakesEachSlotAlone())
        GTEST_SKIP() << "this build gives each slot its own allocation";
    const struct
    {
        size_t nBytes;
        size_t nAlignment;
        size_t nSlotsInFirstBlock;
        size_t nSlots;
        size_t nBlocksKept;
    } cases[] = {
        {4, 4, 0, 600000, 1},      // smaller than the free list's link
        {32, 8, 65536, 200000, 0}, // a first block of exactly a huge page
        {296, 8, 0, 20000, 1},     // does not divide a block: the rest of each block is left unused
        {48, 16, 0, 100000, 1},    {5000, 8, 3, 1000, 1},
        {88, 8, 65536, 100000, 0}, // the track point's: a first block above a huge page
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nBytes);
        CFixedAlloc pool(c.nBytes, c.nAlignment, c.nSlotsInFirstBlock);
        for (int nRound = 0; nRound < 2; ++nRound) {
            std::vector<unsigned char*> slots(c.nSlots);
            auto fill = [&](size_t i) {
                slots[i] = static_cast<unsigned char*>(pool.Alloc());
                ASSERT_EQ(reinterpret_cast<uintptr_t>(slots[i]) % c.nAlignment, 0u) << i;
                std::memset(slots[i], static_cast<int>(i % 251), c.nBytes);
            };
            for (size_t i = 0; i < c.nSlots; ++i)
                fill(i);
            ASSERT_GT(pool.GetBlockCount(), 2u);
            const size_t nBlocks = pool.GetBlockCount();
            // Every third slot given back and taken again: the freed places serve, no block is added.
            for (size_t i = 0; i < c.nSlots; i += 3)
                pool.Free(slots[i]);
            for (size_t i = 0; i < c.nSlots; i += 3)
                fill(i);
            EXPECT_EQ(pool.GetBlockCount(), nBlocks);
            EXPECT_EQ(pool.GetLiveCount(), c.nSlots);
            for (size_t i = 0; i < c.nSlots; ++i) {
                const unsigned char nWanted = static_cast<unsigned char>(i % 251);
                ASSERT_EQ(slots[i][0], nWanted) << i;
                ASSERT_EQ(slots[i][c.nBytes - 1], nWanted) << i;
            }
            for (size_t i = 0; i < c.nSlots; ++i) {
                ASSERT_GT(pool.GetBlockCount(), 0u);
                pool.Free(slots[i]);
            }
            EXPECT_EQ(pool.GetLiveCount(), 0u);
            EXPECT_EQ(pool.GetBlockCount(), c.nBlocksKept);
        }
    }
}

} // namespace
