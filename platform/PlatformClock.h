#pragma once
// The high-resolution counter and the millisecond timer, both on the steady clock.

#include <cstdint>

namespace platform {

// Ticks of the high-resolution counter; never goes backwards.
std::int64_t HighResolutionCounter();
// Ticks per second of HighResolutionCounter.
std::int64_t HighResolutionFrequency();
// Milliseconds since the process started, wrapping at 2^32 like a 32-bit timer.
std::uint32_t Milliseconds();

}  // namespace platform
