#pragma once
// The audio layer the sound code and the video layer play through: one system object
// that owns sounds, channels and channel groups, all named by small handles.
//
// Rules every implementation keeps:
// - Handles carry a generation. Once a sound is released, or a channel has ended, been
//   stopped or been taken over by another play, its old handle is refused with
//   AudioResult::InvalidHandle and never reaches the sound now in that slot.
// - Init opens the output with a fixed number of channels. A play while every channel is
//   busy takes over the channel that has been playing the longest.
// - A stream plays on one channel at a time: playing it again stops its current channel
//   and starts it from the beginning on the new one.
// - A channel's gain is its own volume x its group's volume x the master group's volume.
// - 2D sounds play at the listener, unaffected by position; 3D sounds are mixed to one
//   channel and placed with an inverse distance rolloff clamped between the near and far
//   distance.
// - Channels end by themselves when their sound has played out; Update, called once a
//   frame, refills streams and frees the channels that ended.
// - After SetOutput(NoSound), or while Init has not succeeded, creating and playing
//   sounds fail; nothing else changes.
// - Nothing throws; every operation answers an AudioResult.

#include <cstdint>
#include <string_view>

namespace platform {

enum class AudioResult : std::int32_t {
    Ok = 0,
    InvalidHandle = 1,
    InvalidParameter = 2,
    NotInitialised = 3,
    OutputDisabled = 4,   // the output was set to no sound
    FileNotFound = 5,
    FileUnreadable = 6,   // the file exists but is not a sound we can decode
    AlreadyInitialised = 7,
    OutputUnavailable = 52,
};

// Mode bits of CreateSound; any other bit is accepted and ignored.
namespace AudioMode {
inline constexpr std::uint32_t LoopOff = 0x1;
inline constexpr std::uint32_t LoopNormal = 0x2;
inline constexpr std::uint32_t Sound2D = 0x8;
inline constexpr std::uint32_t Sound3D = 0x10;
inline constexpr std::uint32_t Software = 0x40;      // the only mixing there is
inline constexpr std::uint32_t CreateStream = 0x80;
inline constexpr std::uint32_t LowMemory = 0x08000000;  // accepted, nothing to save
}  // namespace AudioMode

// Flags of Init.
namespace AudioInitFlags {
inline constexpr std::uint32_t Normal = 0;
// Positions are right-handed (x right, y up, -z forward) and pass through unchanged;
// without this flag they are left-handed and z is mirrored.
inline constexpr std::uint32_t RightHanded3D = 2;
}  // namespace AudioInitFlags

enum class AudioOutput : std::int32_t {
    AutoDetect = 0,
    NoSound = 2,
    // Mixed into memory when the owner asks for samples instead of to a device.
    Memory = 3,
};

template <class Tag>
struct AudioHandle {
    std::uint32_t m_uiIndex = 0;
    std::uint32_t m_uiGeneration = 0;  // 0 is never issued: a default handle is none

    bool IsNone() const { return m_uiGeneration == 0; }
    friend bool operator==(const AudioHandle&, const AudioHandle&) = default;
};

using AudioSound = AudioHandle<struct AudioSoundTag>;
using AudioChannel = AudioHandle<struct AudioChannelTag>;
using AudioChannelGroup = AudioHandle<struct AudioChannelGroupTag>;

struct AudioVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Sixteen-bit PCM handed to a stream by its owner (the video layer's sound).
class AudioStreamSource {
public:
    virtual ~AudioStreamSource() = default;
    virtual std::uint32_t SampleRate() const = 0;
    virtual std::uint32_t ChannelCount() const = 0;  // 1 or 2
    // Writes up to `frames` interleaved frames; fewer means nothing more is ready yet
    // (or ever, once IsFinished answers true).
    virtual std::uint32_t Read(std::int16_t* samples, std::uint32_t frames) = 0;
    virtual bool IsFinished() const = 0;
    // Starts again from the beginning; false when the source cannot.
    virtual bool Rewind() = 0;
};

class AudioSystem {
public:
    virtual ~AudioSystem() = default;

    virtual AudioResult SetOutput(AudioOutput output) = 0;
    virtual AudioResult Init(std::uint32_t channelCount, std::uint32_t flags) = 0;
    // Stops everything, releases every sound and group and closes the output.
    virtual AudioResult Close() = 0;
    // The handle through which another layer (video) plays its own sound: this system.
    virtual AudioSystem* GetOutputHandle() = 0;

    virtual AudioResult CreateSound(std::string_view path, std::uint32_t mode, AudioSound& sound) = 0;
    // A stream fed by `source`, which must outlive the sound.
    virtual AudioResult CreateStream(AudioStreamSource& source, std::uint32_t mode, AudioSound& sound) = 0;
    virtual AudioResult GetSoundLength(AudioSound sound, std::uint32_t& milliseconds) = 0;
    // Stops the sound's channels first.
    virtual AudioResult ReleaseSound(AudioSound sound) = 0;

    virtual AudioResult CreateChannelGroup(std::string_view name, AudioChannelGroup& group) = 0;
    virtual AudioResult GetMasterChannelGroup(AudioChannelGroup& group) = 0;
    virtual AudioResult SetGroupVolume(AudioChannelGroup group, float volume) = 0;
    virtual AudioResult GetGroupVolume(AudioChannelGroup group, float& volume) = 0;
    // Its channels move to the master group. The master group cannot be released.
    virtual AudioResult ReleaseChannelGroup(AudioChannelGroup group) = 0;

    // Plays on a free channel (or the longest-playing one when none is free).
    virtual AudioResult PlaySound(AudioSound sound, bool startPaused, AudioChannel& channel) = 0;
    virtual AudioResult SetPaused(AudioChannel channel, bool paused) = 0;
    virtual AudioResult GetPaused(AudioChannel channel, bool& paused) = 0;
    virtual AudioResult SetChannelGroup(AudioChannel channel, AudioChannelGroup group) = 0;
    // A null velocity leaves the channel's velocity as it was.
    virtual AudioResult Set3DAttributes(AudioChannel channel, const AudioVector* position,
                                        const AudioVector* velocity) = 0;
    virtual AudioResult Set3DMinMaxDistance(AudioChannel channel, float minDistance, float maxDistance) = 0;
    virtual AudioResult SetVolume(AudioChannel channel, float volume) = 0;
    // True while the channel plays or is paused; a stale handle answers false with
    // InvalidHandle.
    virtual AudioResult IsPlaying(AudioChannel channel, bool& playing) = 0;
    virtual AudioResult Stop(AudioChannel channel) = 0;

    // Only listener 0 exists. Null arguments leave that attribute as it was.
    virtual AudioResult Set3DListenerAttributes(int listener, const AudioVector* position,
                                                const AudioVector* velocity, const AudioVector* forward,
                                                const AudioVector* up) = 0;
    virtual AudioResult Update() = 0;
};

}  // namespace platform
