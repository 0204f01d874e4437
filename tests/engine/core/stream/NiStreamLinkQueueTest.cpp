#include "engine/core/stream/NiStreamLinkQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

namespace {

// Values pushed one by one and in runs, across several block boundaries, come back in the
// order they went in.
TEST(NiStreamLinkQueueTest, GivesBackValuesInOrderAcrossBlocks) {
    NiStreamLinkQueue kQueue;
    std::uint32_t uiNext = 0;
    for (std::uint32_t uiRun : {1u, 5000u, 20000u, 3u, 40000u, 1u}) {
        if (uiRun == 1) {
            kQueue.Push(uiNext++);
            continue;
        }
        for (std::uint32_t uiLeft = uiRun; uiLeft > 0;) {
            std::uint32_t* puiValues = nullptr;
            const std::uint32_t uiAdded = kQueue.Extend(uiLeft, puiValues);
            ASSERT_GE(uiAdded, 1u);
            ASSERT_LE(uiAdded, uiLeft);
            for (std::uint32_t i = 0; i < uiAdded; ++i) puiValues[i] = uiNext++;
            uiLeft -= uiAdded;
        }
    }
    ASSERT_EQ(kQueue.GetSize(), uiNext);
    for (std::uint32_t i = 0; i < uiNext; ++i) {
        ASSERT_TRUE(kQueue.HasNext());
        ASSERT_EQ(kQueue.Next(), i);
    }
    EXPECT_FALSE(kQueue.HasNext());

    std::uint32_t* puiValues = nullptr;
    EXPECT_EQ(kQueue.Extend(0, puiValues), 0u);
    kQueue.Clear();
    EXPECT_EQ(kQueue.GetSize(), 0u);
    EXPECT_FALSE(kQueue.HasNext());
    kQueue.Push(7);
    ASSERT_TRUE(kQueue.HasNext());
    EXPECT_EQ(kQueue.Next(), 7u);
}

// Values added after taking began, whether one by one or in runs, inside the block being
// taken from or past it, come back in order after the ones added before.
TEST(NiStreamLinkQueueTest, GivesBackValuesAddedWhileTakingInOrder) {
    constexpr std::uint32_t kBlock = 16384;
    struct Step {
        std::uint32_t uiPush;  // values added, one by one
        std::uint32_t uiExtend;  // values added as runs
        std::uint32_t uiTake;  // at most this many taken
    };
    const std::vector<std::vector<Step>> kCases = {
        {{1, 0, 1}, {1, 0, 1}, {2, 0, 1}, {0, 0, 5}},
        {{kBlock - 1, 0, 10}, {5, 0, 0}, {0, 0, kBlock + 10}},
        {{kBlock, 0, kBlock}, {1, 0, 1}, {0, 3, 2}, {0, 0, 9}},
        {{0, kBlock - 2, kBlock - 3}, {0, 4, 1}, {3, 0, 2}, {0, 0, 10}},
        {{3, 0, 2}, {0, 2 * kBlock + 7, kBlock}, {1, 0, kBlock + 6}, {0, 1, 4}},
        {{0, 0, 1}, {kBlock + 1, 0, kBlock + 1}, {0, kBlock, 0}, {0, 0, kBlock + 1}},
    };
    for (std::size_t uiCase = 0; uiCase < kCases.size(); ++uiCase) {
        SCOPED_TRACE(uiCase);
        NiStreamLinkQueue kQueue;
        std::deque<std::uint32_t> kExpected;
        std::uint32_t uiNext = 0;
        for (const Step& kStep : kCases[uiCase]) {
            for (std::uint32_t i = 0; i < kStep.uiPush; ++i) {
                kQueue.Push(uiNext);
                kExpected.push_back(uiNext++);
            }
            for (std::uint32_t uiLeft = kStep.uiExtend; uiLeft > 0;) {
                std::uint32_t* puiValues = nullptr;
                const std::uint32_t uiAdded = kQueue.Extend(uiLeft, puiValues);
                ASSERT_GE(uiAdded, 1u);
                for (std::uint32_t i = 0; i < uiAdded; ++i) {
                    puiValues[i] = uiNext;
                    kExpected.push_back(uiNext++);
                }
                uiLeft -= uiAdded;
            }
            for (std::uint32_t i = 0; i < kStep.uiTake && !kExpected.empty(); ++i) {
                ASSERT_TRUE(kQueue.HasNext());
                ASSERT_EQ(kQueue.Next(), kExpected.front());
                kExpected.pop_front();
            }
            ASSERT_EQ(kQueue.HasNext(), !kExpected.empty());
        }
        EXPECT_EQ(kQueue.GetSize(), uiNext);
    }
}

}  // namespace
