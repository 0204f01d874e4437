#include "engine/core/stream/NiStreamLinkQueue.h"

#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace
