/*
 * Counts time from the steady clock, as raw nanoseconds and as milliseconds since a saved start.
 */
#include "platform/PlatformClock.h"

#include <chrono>

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

const SteadyClock::time_point& ProcessStart() {
    // Set on the first call, so a caller in another file's static start-up still finds it ready.
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

// Taken during static start-up so that Milliseconds counts from the process start.
[[maybe_unused]] const auto& g_processStart = ProcessStart();

}  // namespace

std::int64_t HighResolutionCounter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now().time_since_epoch())
        .count();
}

// Matches the nanosecond cast above: 500,000,000 ticks are half a second.
std::int64_t HighResolutionFrequency() { return 1'000'000'000; }

std::uint32_t Milliseconds() {
    const auto elapsed = SteadyClock::now() - ProcessStart();
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

}  // namespace platform
