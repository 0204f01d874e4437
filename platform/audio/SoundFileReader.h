#pragma once
// A sound file decoded to 16-bit PCM. The kind of file (WAV, Ogg Vorbis, and whatever
// else the decoder knows) is found from its content, never from its name.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/audio/AudioSystem.h"

struct sf_private_tag;

namespace platform {

class SoundFileReader {
public:
    // Longest sound we agree to decode whole or stream: one hour at 192 kHz keeps every
    // frame count and byte size far from overflow.
    static constexpr std::uint64_t kMaxFrames = 192000ull * 3600ull;
    static constexpr std::uint32_t kMaxChannels = 8;

    SoundFileReader() = default;
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // FileNotFound when no file is at `path` (nothing, a folder, a named pipe),
    // FileUnreadable when it is not a sound or its header claims an impossible rate,
    // channel count or length.
    AudioResult Open(std::string_view path);
    void Close();

    std::uint32_t SampleRate() const { return m_uiSampleRate; }
    std::uint32_t ChannelCount() const { return m_uiChannels; }
    std::uint64_t FrameCount() const { return m_uiFrames; }

    // Interleaved frames; fewer than asked at the end of the file or on a decode error.
    // Floating-point samples are scaled so that 1.0 is full scale; louder ones clip.
    std::uint32_t ReadFrames(std::int16_t* samples, std::uint32_t frames);
    bool Rewind();

private:
    sf_private_tag* m_pkFile = nullptr;
    std::uint32_t m_uiSampleRate = 0;
    std::uint32_t m_uiChannels = 0;
    std::uint64_t m_uiFrames = 0;
    bool m_bFloatSamples = false;
    std::vector<float> m_kFloatScratch;
};

}  // namespace platform
