/*
 * Sends OpenAL to its null output and measures a rendered stretch of the mix as one
 * root-mean-square level per side.
 */
#include "tests/support/audio/MemoryMix.h"

#include "platform/audio/al/OpenAlAudioSystem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace test_support {

bool UseNullAudioDevice() { return setenv("ALSOFT_DRIVERS", "null", 1) == 0; }

MixLevels RenderMixLevels(platform::OpenAlAudioSystem& system, std::uint32_t frames) {
    // Two floats per frame, left before right.
    std::vector<float> samples(std::size_t{frames} * 2);
    EXPECT_TRUE(system.RenderMemoryOutput(samples.data(), frames));
    MixLevels levels;
    for (std::uint32_t i = 0; i < frames; ++i) {
        levels.left += samples[2 * i] * samples[2 * i];
        levels.right += samples[2 * i + 1] * samples[2 * i + 1];
    }
    // With no frames the levels stay 0 instead of dividing by zero.
    if (frames > 0) {
        levels.left = std::sqrt(levels.left / frames);
        levels.right = std::sqrt(levels.right / frames);
    }
    return levels;
}

}  // namespace test_support
