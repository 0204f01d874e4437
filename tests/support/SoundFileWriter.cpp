/*
 * Makes sine tones and writes 16-bit samples to disk through libsndfile. Both public writers share
 * one routine and differ only in the format they pass, so the library does the container and
 * encoding work.
 */
#include "tests/support/SoundFileWriter.h"

#include <sndfile.h>

#include <cmath>
#include <numbers>

namespace test_support {
namespace {

bool Write(const std::string& path, int format, std::uint32_t rate, std::uint32_t channels,
           const std::vector<std::int16_t>& samples) {
    // Samples must fill whole frames; the zero test comes first because the remainder would
    // otherwise divide by zero.
    if (channels == 0 || samples.size() % channels != 0) return false;
    SF_INFO info{};
    info.samplerate = static_cast<int>(rate);
    info.channels = static_cast<int>(channels);
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size() / channels);
    const bool written = sf_writef_short(file, samples.data(), frames) == frames;
    // The file is closed even after a short write, and a failed close also counts as failure.
    return sf_close(file) == 0 && written;
}

}  // namespace

std::vector<std::int16_t> MakeTone(std::uint32_t rate, std::uint32_t channels, std::uint32_t frames,
                                   float frequency, float amplitude) {
    std::vector<std::int16_t> samples(std::size_t{frames} * channels);
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const double phase = 2.0 * std::numbers::pi * frequency * frame / rate;
        // An amplitude above 1 would leave the 16-bit range. At rate 44100 and 441 Hz, frame 25 is
        // a quarter period, so amplitude 0.5 gives a peak of about 16384.
        const auto value = static_cast<std::int16_t>(std::lround(std::sin(phase) * amplitude * 32767.0));
        for (std::uint32_t c = 0; c < channels; ++c) samples[std::size_t{frame} * channels + c] = value;
    }
    return samples;
}

bool WriteWav(const std::string& path, std::uint32_t rate, std::uint32_t channels,
              const std::vector<std::int16_t>& samples) {
    return Write(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate, channels, samples);
}

bool WriteOggVorbis(const std::string& path, std::uint32_t rate, std::uint32_t channels,
                    const std::vector<std::int16_t>& samples) {
    return Write(path, SF_FORMAT_OGG | SF_FORMAT_VORBIS, rate, channels, samples);
}

}  // namespace test_support
