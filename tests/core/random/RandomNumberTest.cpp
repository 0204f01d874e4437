#include "core/random/RandomNumber.h"

#include "core/random/BrRandom.h"

#include <gtest/gtest.h>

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

}  // namespace
