#include "engine/core/library/NiStaticData.h"
#include "engine/core/stream/NiObjectStream.h"

#include <gtest/gtest.h>

namespace {

// Nothing in this program names a class of the further libraries: each must be kept by
// the link and register itself, in rank order whatever order its hook ran in.
TEST(EngineLibraryLinkTest, EveryLinkedLibraryRegistersItselfAndStartsInRankOrder) {
    NiStaticData::Startup();
    ASSERT_GE(NiStaticData::GetLibraryCount(), 1u);
    EXPECT_EQ(NiStaticData::GetLibraryRank(0), NiStaticData::RANK_ANIMATION);
    for (std::uint32_t i = 1; i < NiStaticData::GetLibraryCount(); ++i) {
        EXPECT_LT(NiStaticData::GetLibraryRank(i - 1), NiStaticData::GetLibraryRank(i));
    }
    EXPECT_NE(NiObjectStream::FindCreator("NiStringPalette"), nullptr);
    NiStaticData::Shutdown();
    EXPECT_EQ(NiObjectStream::FindCreator("NiStringPalette"), nullptr);
}

}  // namespace
