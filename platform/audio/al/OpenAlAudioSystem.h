#pragma once
// The audio layer on OpenAL Soft, with sound files decoded by libsndfile. Everything is
// called from the main thread; OpenAL mixes on its own thread.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/audio/AudioSystem.h"

namespace platform {

class OpenAlAudioSystem final : public AudioSystem {
public:
    OpenAlAudioSystem();
    ~OpenAlAudioSystem() override;
    OpenAlAudioSystem(const OpenAlAudioSystem&) = delete;
    OpenAlAudioSystem& operator=(const OpenAlAudioSystem&) = delete;

    // The device Init opens; empty picks the system's default. Set before Init.
    void SetDeviceName(std::string name);
    // Frame rate of the Memory output (44100 unless set). Set before Init.
    void SetMemoryOutputRate(std::uint32_t rate);
    // Mixes the next `frames` frames of the Memory output as interleaved stereo floats
    // (left, right) into `samples`; false unless Init opened the Memory output.
    bool RenderMemoryOutput(float* samples, std::uint32_t frames);
    // Channels that Init made: as many as the device granted, up to the count asked for (0 before).
    std::uint32_t ChannelCount() const;

    AudioResult SetOutput(AudioOutput output) override;
    AudioResult Init(std::uint32_t channelCount, std::uint32_t flags) override;
    AudioResult Close() override;
    AudioSystem* GetOutputHandle() override { return this; }

    AudioResult CreateSound(std::string_view path, std::uint32_t mode, AudioSound& sound) override;
    AudioResult CreateStream(AudioStreamSource& source, std::uint32_t mode, AudioSound& sound) override;
    AudioResult GetSoundLength(AudioSound sound, std::uint32_t& milliseconds) override;
    AudioResult ReleaseSound(AudioSound sound) override;

    AudioResult CreateChannelGroup(std::string_view name, AudioChannelGroup& group) override;
    AudioResult GetMasterChannelGroup(AudioChannelGroup& group) override;
    AudioResult SetGroupVolume(AudioChannelGroup group, float volume) override;
    AudioResult GetGroupVolume(AudioChannelGroup group, float& volume) override;
    AudioResult ReleaseChannelGroup(AudioChannelGroup group) override;

    AudioResult PlaySound(AudioSound sound, bool startPaused, AudioChannel& channel) override;
    AudioResult SetPaused(AudioChannel channel, bool paused) override;
    AudioResult GetPaused(AudioChannel channel, bool& paused) override;
    AudioResult SetChannelGroup(AudioChannel channel, AudioChannelGroup group) override;
    AudioResult Set3DAttributes(AudioChannel channel, const AudioVector* position,
                                const AudioVector* velocity) override;
    AudioResult Set3DMinMaxDistance(AudioChannel channel, float minDistance, float maxDistance) override;
    AudioResult SetVolume(AudioChannel channel, float volume) override;
    AudioResult IsPlaying(AudioChannel channel, bool& playing) override;
    AudioResult Stop(AudioChannel channel) override;

    AudioResult Set3DListenerAttributes(int listener, const AudioVector* position, const AudioVector* velocity,
                                        const AudioVector* forward, const AudioVector* up) override;
    AudioResult Update() override;

private:
    struct State;
    std::unique_ptr<State> m_pkState;
};

}  // namespace platform
