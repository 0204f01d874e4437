#pragma once
// SDL's scan codes (USB usage numbers) to the scan codes of the classic PC keyboard layout that
// the keyboard state is indexed by: every key of the engine's key list that SDL knows. Keys
// without a place in that list give 0.

#include <cstdint>

namespace platform {

std::uint8_t KeyboardScanCodeFromSdl(int iSdlScancode);
// The system's name of the key with this scan code; null for a code no SDL key gives.
const char* KeyboardScanCodeName(std::uint8_t ucCode);

}  // namespace platform
