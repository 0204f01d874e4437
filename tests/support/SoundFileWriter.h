#pragma once
// Short sound files written for tests: 16-bit WAV and Ogg Vorbis of known content.

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

// Interleaved 16-bit frames of a sine tone, the same in every channel.
std::vector<std::int16_t> MakeTone(std::uint32_t rate, std::uint32_t channels, std::uint32_t frames,
                                   float frequency, float amplitude = 0.5f);

// Both write `samples` (interleaved, `channels` per frame); false when the file cannot be made.
bool WriteWav(const std::string& path, std::uint32_t rate, std::uint32_t channels,
              const std::vector<std::int16_t>& samples);
bool WriteOggVorbis(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                    const std::vector<std::int16_t>& samples);

}  // namespace test_support
