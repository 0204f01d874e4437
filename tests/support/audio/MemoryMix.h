#pragma once
// Listening to OpenAL's memory output in tests: no sound hardware is needed, since the
// device is OpenAL's null output and mixes are rendered into memory.

#include <cstdint>

namespace platform {
class OpenAlAudioSystem;
}

namespace test_support {

// Root-mean-square level of each side of a stretch of the mix.
struct MixLevels {
    double left = 0.0;
    double right = 0.0;
    double Total() const { return left + right; }
};

// Points OpenAL Soft at its null device (ALSOFT_DRIVERS); call before the first Init.
bool UseNullAudioDevice();

// Mixes the next `frames` frames of the system's memory output; a failed render fails the test.
MixLevels RenderMixLevels(platform::OpenAlAudioSystem& system, std::uint32_t frames);

}  // namespace test_support
