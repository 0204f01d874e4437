/*
 * Exercises a pool that serves nodes from blocks of 2047 and hands a returned node out again
 * first.
 */
#include "engine/core/containers/NiTNodePool.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(NiTNodePool, BlockServes2047NodesAndThe2048thDrawsASecondBlock) {
    NiTNodePool kPool;
    std::vector<void*> kTaken;
    for (int i = 0; i < 2047; ++i) kTaken.push_back(kPool.TakeNode());
    EXPECT_EQ(kPool.GetBlockCount(), 1u);
    kTaken.push_back(kPool.TakeNode());
    EXPECT_EQ(kPool.GetBlockCount(), 2u);
    // The set drops duplicates, so equal sizes mean 2048 distinct nodes.
    EXPECT_EQ(std::set<void*>(kTaken.begin(), kTaken.end()).size(), kTaken.size());
}

TEST(NiTNodePool, ReturnedNodeIsTheNextOneTaken) {
    NiTNodePool kPool;
    void* pFirst = kPool.TakeNode();
    void* pSecond = kPool.TakeNode();
    kPool.ReturnNode(pFirst);
    EXPECT_EQ(kPool.TakeNode(), pFirst);
    kPool.ReturnNode(pSecond);
    // pFirst is still taken here; neither pointer may be used after this call.
    kPool.FreeAllBlocks();
    EXPECT_EQ(kPool.GetBlockCount(), 0u);
    EXPECT_NE(kPool.TakeNode(), nullptr);
    EXPECT_EQ(kPool.GetBlockCount(), 1u);
}

}  // namespace
