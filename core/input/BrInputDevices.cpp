/*
 * Reads one key's bit from a key array; code 30 is byte 3, bit 6.
 */
#include "core/input/BrInputDevices.h"

bool BrKeyboardDevice::IsKeyDown(const std::uint8_t* pucKeys, std::int32_t iCode) {
    if (pucKeys == nullptr || iCode <= 0 || iCode >= static_cast<std::int32_t>(kKeyArrayBytes * 8)) {
        return false;
    }
    return (pucKeys[iCode / 8] >> (iCode % 8)) & 1u;
}
