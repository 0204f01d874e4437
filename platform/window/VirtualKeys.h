#pragma once
// Desktop key codes to the virtual-key numbers window procedures compare against.

#include <cstdint>

namespace platform {

// The virtual key of an SDL key code, or 0 for a key that has none.
std::uint32_t VirtualKeyFromSdlKey(std::int32_t sdlKeycode);

}  // namespace platform
