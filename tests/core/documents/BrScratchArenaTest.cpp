#include "core/documents/BrScratchArena.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

TEST(BrScratchArena, RefusesSizesWhoseRoundedBlockCannotBeRepresented) {
    constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max();
    // Each rounds past the largest size: up to 0, or to a block whose header wraps round.
    const std::size_t auiSizes[] = {kLargest, kLargest - 8, kLargest - 15};
    BrScratchArena kArena;
    // A chunk in use, so that a size rounded to nothing would be handed its free space.
    ASSERT_NE(kArena.Allocate(16), nullptr);
    for (const std::size_t uiSize : auiSizes) {
        EXPECT_EQ(kArena.Allocate(uiSize), nullptr) << uiSize;
    }
    EXPECT_NE(kArena.Allocate(16), nullptr);
}

}  // namespace
