/*
 * Checks the process-wide generator behind RandomNumber against a BrRandom object given the same
 * seed, first draw by draw and then in batches. Since that generator is shared, each comparison
 * seeds it afresh before drawing.
 */
#include "core/random/RandomNumber.h"

#include "core/random/BrRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(RandomNumber, SeededItFollowsTheMakersRecurrenceInTheRunTimesRange) {
    SeedRandomNumber(1);
    // The run-time generator's well-known first values from seed 1.
    EXPECT_EQ(RandomNumber(), 41);
    EXPECT_EQ(RandomNumber(), 18467);
    EXPECT_EQ(RandomNumber(), 6334);
    SeedRandomNumber(100);
    BrRandom kSame(100);
    for (int i = 0; i < 1000; ++i) {
        const std::int32_t iValue = RandomNumber();
        ASSERT_EQ(iValue, kSame.Next());
        ASSERT_GE(iValue, 0);
        ASSERT_LE(iValue, 32767);
    }
}

TEST(RandomNumber, BatchesGiveTheSameValuesAsSingleDrawsAndContinueTheSequence) {
    // Counts below, at and around the batch's four steps, from several seeds.
    for (const std::uint32_t uiCount : {0u, 1u, 3u, 4u, 5u, 8u, 11u, 1000u}) {
        for (const std::uint32_t uiSeed : {1u, 7u, 0xFFFFFFFFu}) {
            BrRandom kSingle(uiSeed);
            SeedRandomNumber(uiSeed);
            // One slot more than asked for: draws are not negative, so a -1 still there shows that
            // the batch wrote no further, and a count of 0 still has a valid pointer.
            std::vector<std::int32_t> aiBatch(uiCount + 1, -1);
            RandomNumbers(aiBatch.data(), uiCount);
            for (std::uint32_t i = 0; i < uiCount; ++i) {
                ASSERT_EQ(aiBatch[i], kSingle.Next()) << "count " << uiCount << " seed " << uiSeed << " draw " << i;
            }
            EXPECT_EQ(aiBatch[uiCount], -1) << "count " << uiCount;
            // The batch must leave the state where uiCount single draws would.
            EXPECT_EQ(RandomNumber(), kSingle.Next()) << "count " << uiCount << " seed " << uiSeed;
        }
    }
}

}  // namespace
