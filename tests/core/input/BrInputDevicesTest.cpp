#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "core/input/BrInputDevices.h"

namespace {

TEST(BrKeyboardDeviceTest, KeyCodeNamesBitCodeMod8OfByteCodeDiv8AndCodeZeroIsNeverDown) {
    std::array<std::uint8_t, BrKeyboardDevice::kKeyArrayBytes> aucKeys{};
    aucKeys[0] = 0x01;  // code 0
    aucKeys[3] = 0x40;  // code 30
    aucKeys[31] = 0x80;  // code 255
    struct Case {
        std::int32_t iCode;
        bool bDown;
    };
    const Case akCases[] = {
        {0, false}, {1, false}, {30, true}, {29, false}, {31, false}, {255, true},
        // Codes outside the array are never down rather than read past it.
        {256, false}, {-1, false}, {-226, false},
    };
    for (const Case& kCase : akCases) {
        EXPECT_EQ(BrKeyboardDevice::IsKeyDown(aucKeys.data(), kCase.iCode), kCase.bDown) << "code " << kCase.iCode;
    }
}

}  // namespace
