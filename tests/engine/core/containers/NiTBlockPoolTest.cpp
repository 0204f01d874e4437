/*
 * Exercises a pool that hands out objects from growing blocks, where giving one object back twice
 * must not let two takers share it.
 */
#include "engine/core/containers/NiTBlockPool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

TEST(NiTBlockPoolTest, AnObjectGivenBackTwiceIsHandedOutOnce) {
    NiTBlockPool<int> kPool(2);
    int* piFirst = kPool.Take();
    kPool.Give(piFirst);
    kPool.Give(piFirst);
    kPool.Give(nullptr);
    EXPECT_EQ(kPool.GetFreeCount(), 2u);
    int* piA = kPool.Take();
    int* piB = kPool.Take();
    EXPECT_NE(piA, piB);
    EXPECT_EQ(kPool.GetBlockCount(), 1u);
    EXPECT_EQ(kPool.GetTakenCount(), 2u);
}

TEST(NiTBlockPoolTest, EveryObjectOfEveryBlockIsHandedOutOnceBeforeTheNextBlock) {
    NiTBlockPool<int> kPool(3);
    std::set<int*> kTaken;
    // Blocks double: 3, 6 and 12 make 21 objects, and GetBlockSize then already reads 24.
    for (int i = 0; i < 3 + 6 + 12; ++i) kTaken.insert(kPool.Take());
    EXPECT_EQ(kTaken.size(), 21u);
    EXPECT_EQ(kPool.GetBlockCount(), 3u);
    EXPECT_EQ(kPool.GetBlockSize(), 24u);
    EXPECT_EQ(kPool.GetFreeCount(), 0u);
    for (int* pi : kTaken) kPool.Give(pi);
    EXPECT_EQ(kPool.GetTakenCount(), 0u);
}
