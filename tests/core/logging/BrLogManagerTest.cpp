#include "core/logging/BrLogManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

// A channel name longer than the record holds is kept cut short; asking for it again, in
// any letter case, finds the channel it made instead of taking another slot.
TEST(BrLogManager, FindsAChannelAgainWhoseNameWasTooLongToKeepWhole) {
    for (const std::size_t uiLength : {BrLogManager::kNameCapacity - 1, BrLogManager::kNameCapacity,
                                       BrLogManager::kNameCapacity + 40}) {
        SCOPED_TRACE(uiLength);
        BrLogManager kManager;
        const std::string kName(uiLength, 'a');
        std::string kOtherCase = kName;
        kOtherCase[0] = 'A';
        const std::uint32_t uiSlot = kManager.AddChannel(kName.c_str(), 0);
        EXPECT_EQ(kManager.AddChannel(kName.c_str(), 0), uiSlot);
        EXPECT_EQ(kManager.AddChannel(kOtherCase.c_str(), 0), uiSlot);
        EXPECT_TRUE(kManager.IsSlotFree(uiSlot + 1));
    }
}

}  // namespace
