/*
 * Checks a radix sorter built for a largest key count and key width. Sort reads raw key bytes and,
 * when it returns true, leaves the ascending order in GetIndices as positions in the caller's
 * array. Small cases compare those positions with written-out lists, the large one with
 * std::stable_sort; both demand that equal keys keep their order.
 */
#include "core/containers/BrRadixSorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

// uiCount must not exceed the count of the last successful Sort, whose indices are copied here.
std::vector<std::uint32_t> Order(const BrRadixSorter& kSorter, std::uint32_t uiCount) {
    return std::vector<std::uint32_t>(kSorter.GetIndices(), kSorter.GetIndices() + uiCount);
}

TEST(BrRadixSorterTest, OrdersKeysAscendingAsLittleEndianNumbersKeepingEqualKeysInTheirOrder) {
    // Two-byte keys given byte by byte: 0x0100 is larger than 0x00FF although its low byte
    // is smaller.
    const std::uint8_t aucKeys[] = {0x00, 0x01,  // 0x0100
                                    0xFF, 0x00,  // 0x00FF
                                    0x20, 0x00,  // 0x0020
                                    0x00, 0x01,  // 0x0100
                                    0x20, 0x00,  // 0x0020
                                    0x00, 0x00}; // 0
    BrRadixSorter kSorter(8, 2);
    ASSERT_TRUE(kSorter.Sort(aucKeys, 2, 6));
    // Key 5 is 0, keys 2 and 4 are 0x20, key 1 is 0xFF, and keys 0 and 3 are 0x100; within each
    // equal pair the lower index comes first.
    EXPECT_EQ(Order(kSorter, 6), (std::vector<std::uint32_t>{5, 2, 4, 1, 0, 3}));
}

TEST(BrRadixSorterTest, SortsAFullTableOfFourByteKeysAsAStableSortDoes) {
    constexpr std::uint32_t CAPACITY = 2000;
    // A fixed seed gives the same keys on each run, so a failure repeats.
    std::mt19937 kRandom(7);
    // Few distinct values spread over all four bytes, so that equal keys and skipped and
    // used byte positions all occur.
    const std::uint32_t auiValues[] = {0, 0x10, 0x20, 0x30, 0x80, 0x90, 0x1000, 0x10000010, 0xFF000000, 0xFFFFFFFF};
    std::vector<std::uint32_t> kKeys(CAPACITY);
    for (std::uint32_t& ruiKey : kKeys) ruiKey = auiValues[kRandom() % std::size(auiValues)];

    BrRadixSorter kSorter(CAPACITY, 4);
    ASSERT_TRUE(kSorter.Sort(kKeys.data(), 4, CAPACITY));

    std::vector<std::uint32_t> kExpected(CAPACITY);
    std::iota(kExpected.begin(), kExpected.end(), 0u);
    std::stable_sort(kExpected.begin(), kExpected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return kKeys[a] < kKeys[b]; });
    EXPECT_EQ(Order(kSorter, CAPACITY), kExpected);

    // Sorting again starts from the given order, not from the last result.
    std::reverse(kKeys.begin(), kKeys.end());
    ASSERT_TRUE(kSorter.Sort(kKeys.data(), 4, CAPACITY));
    std::iota(kExpected.begin(), kExpected.end(), 0u);
    std::stable_sort(kExpected.begin(), kExpected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return kKeys[a] < kKeys[b]; });
    EXPECT_EQ(Order(kSorter, CAPACITY), kExpected);
}

TEST(BrRadixSorterTest, KeysThatAreAllZeroKeepTheirOrder) {
    const std::uint32_t auiKeys[4] = {};
    BrRadixSorter kSorter(4, 4);
    ASSERT_TRUE(kSorter.Sort(auiKeys, 4, 4));
    EXPECT_EQ(Order(kSorter, 4), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

TEST(BrRadixSorterTest, RefusesMoreKeysOrWiderKeysThanItWasMadeFor) {
    const std::uint32_t auiKeys[3] = {3, 2, 1};
    BrRadixSorter kSorter(2, 2);
    // Three keys are over the count of two, and below, four-byte keys are over the width of two.
    EXPECT_FALSE(kSorter.Sort(auiKeys, 2, 3));
    EXPECT_FALSE(kSorter.Sort(auiKeys, 4, 2));
    // Width 1 steps through single bytes, and the first two bytes of a little-endian 3 are 0x03
    // and 0x00, so index 1 comes before index 0.
    EXPECT_TRUE(kSorter.Sort(auiKeys, 1, 2));
    EXPECT_EQ(Order(kSorter, 2), (std::vector<std::uint32_t>{1, 0}));
}

TEST(BrRadixSorterTest, ReadsKeysNarrowerThanItWasMadeForAtTheirOwnWidth) {
    const std::uint16_t auiKeys[] = {0x0300, 0x0100, 0x0002, 0x0200, 0x0100};
    BrRadixSorter kSorter(8, 4);
    ASSERT_TRUE(kSorter.Sort(auiKeys, 2, 5));
    EXPECT_EQ(Order(kSorter, 5), (std::vector<std::uint32_t>{2, 1, 4, 3, 0}));
}

}  // namespace
