/*
 * Plays sounds through OpenAL on a fixed set of sources, the channels, made by Init. Sounds,
 * channels and groups live in slot vectors and are named by handles of index and generation.
 * CreateSound decodes a file whole into one buffer or keeps it as a stream, which PlaySound starts
 * and Update feeds in quarter-second pieces through four rotating buffers. Update must therefore
 * run regularly: it refills streams and frees channels that have played out. The shared State
 * makes its context current before sources and buffers are touched, and its CloseAll ends
 * everything but keeps the generations, so old handles stay refused.
 */
#include "platform/audio/al/OpenAlAudioSystem.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numeric>
#include <vector>

#include "platform/audio/SoundFileReader.h"

namespace platform {
namespace {

constexpr std::uint32_t kMaxChannelCount = 4093;
constexpr std::uint32_t kStreamBufferCount = 4;
constexpr std::uint32_t kStreamBuffersPerSecond = 4;  // a quarter second each
constexpr float kDefaultMaxDistance = 10000.0f;
constexpr float kDefaultMinDistance = 1.0f;
constexpr std::uint32_t kDefaultMemoryOutputRate = 44100;
constexpr std::uint32_t kMinMemoryOutputRate = 8000;
constexpr std::uint32_t kMaxMemoryOutputRate = 192000;
constexpr std::uint32_t kMinStreamRate = 1000;
constexpr std::uint32_t kMaxStreamRate = 384000;
constexpr std::uint64_t kMillisecondsPerSecond = 1000;
constexpr int kNoChannel = -1;
// The group each play starts in; its volume is a factor in the gain of every channel.
constexpr std::uint32_t kMasterGroup = 0;

// A file read piece by piece, looping by seeking back to its start.
class FileStreamSource final : public AudioStreamSource {
public:
    FileStreamSource(std::unique_ptr<SoundFileReader> reader, bool loop)
        : m_pkReader(std::move(reader)), m_bLoop(loop) {}

    std::uint32_t SampleRate() const override { return m_pkReader->SampleRate(); }
    std::uint32_t ChannelCount() const override { return m_pkReader->ChannelCount(); }
    bool IsFinished() const override { return m_bFinished; }

    // Reads across the loop point: a looping file with 100 frames left, asked for 250, gives those
    // 100, rewinds, and goes on with 150 from its start. Fewer frames than asked come back only
    // once the source is finished.
    std::uint32_t Read(std::int16_t* samples, std::uint32_t frames) override {
        std::uint32_t written = 0;
        bool rewound = false;
        while (written < frames && !m_bFinished) {
            const std::uint32_t read =
                m_pkReader->ReadFrames(samples + std::size_t{written} * ChannelCount(), frames - written);
            written += read;
            if (written == frames) break;
            // The end (or an undecodable tail): loop back, unless even the start gives nothing.
            if (!m_bLoop || (rewound && read == 0) || !m_pkReader->Rewind()) {
                m_bFinished = true;
                break;
            }
            // From here on, a read of 0 frames means the start itself gives nothing; without this
            // mark such a file would loop here forever.
            rewound = true;
        }
        return written;
    }

    bool Rewind() override {
        // Read gives nothing while this flag is set, so clearing it is what lets a played-out
        // stream be played again.
        m_bFinished = false;
        return m_pkReader->Rewind();
    }

private:
    std::unique_ptr<SoundFileReader> m_pkReader;
    bool m_bLoop;
    bool m_bFinished = false;
};

// OpenAL Soft's buffer mapping (still experimental in the version we build against, so
// looked up at run time): whole sounds decode straight into the mixer's own storage
// instead of being decoded and then copied.
using ALbitfieldSoft = unsigned int;
using BufferStorageFunction = void(AL_APIENTRY*)(ALuint, ALenum, const ALvoid*, ALsizei, ALsizei, ALbitfieldSoft);
using MapBufferFunction = void*(AL_APIENTRY*)(ALuint, ALsizei, ALsizei, ALbitfieldSoft);
using UnmapBufferFunction = void(AL_APIENTRY*)(ALuint);

// The write bit moved when the extension was finalised.
constexpr ALbitfieldSoft kWriteBitBeforeFinal = 0x02000000u;
constexpr ALbitfieldSoft kWriteBitFinal = 0x2u;

// The extension's entry points together with the write bit that works. Find needs a current
// context for its queries and its probe, so Init calls it after activating one. A
// default-constructed value stands for no mapping.
struct BufferMapping {
    BufferStorageFunction m_pfnStorage = nullptr;
    MapBufferFunction m_pfnMap = nullptr;
    UnmapBufferFunction m_pfnUnmap = nullptr;
    ALbitfieldSoft m_uiWriteBit = 0;

    static BufferMapping Find() {
        if (!alIsExtensionPresent("AL_SOFTX_map_buffer") && !alIsExtensionPresent("AL_SOFT_map_buffer")) {
            return BufferMapping{};
        }
        BufferMapping mapping;
        mapping.m_pfnStorage = reinterpret_cast<BufferStorageFunction>(alGetProcAddress("alBufferStorageSOFT"));
        mapping.m_pfnMap = reinterpret_cast<MapBufferFunction>(alGetProcAddress("alMapBufferSOFT"));
        mapping.m_pfnUnmap = reinterpret_cast<UnmapBufferFunction>(alGetProcAddress("alUnmapBufferSOFT"));
        // All three or none: with a partial set, a buffer could be mapped with no way to unmap it.
        if (!mapping.m_pfnStorage || !mapping.m_pfnMap || !mapping.m_pfnUnmap) return BufferMapping{};
        mapping.m_uiWriteBit = mapping.ProbeWriteBit();
        return mapping;
    }

    // False when the extension is missing or neither write bit maps: sounds are then copied in.
    bool Available() const { return m_uiWriteBit != 0; }

private:
    // The write bit with which a small buffer both stores and maps; 0 when neither does.
    ALbitfieldSoft ProbeWriteBit() const {
        constexpr ALsizei kProbeRate = 8000;
        // Drops any earlier error, so that the checks below see just those of the probe.
        alGetError();
        ALuint probe = 0;
        alGenBuffers(1, &probe);
        ALbitfieldSoft found = 0;
        for (ALbitfieldSoft writeBit : {kWriteBitBeforeFinal, kWriteBitFinal}) {
            const std::int16_t silence[2] = {};
            // Storing, mapping and unmapping four bytes must all pass without an error before a
            // bit counts as found.
            m_pfnStorage(probe, AL_FORMAT_MONO16, silence, sizeof(silence), kProbeRate, writeBit);
            void* storage = alGetError() == AL_NO_ERROR ? m_pfnMap(probe, 0, sizeof(silence), writeBit) : nullptr;
            if (storage) m_pfnUnmap(probe);
            if (storage && alGetError() == AL_NO_ERROR) {
                found = writeBit;
                break;
            }
            // A failed map can leave its error pending, which would make the next bit look refused
            // too.
            alGetError();
        }
        alDeleteBuffers(1, &probe);
        return found;
    }
};

// One sound, whole or streamed. A whole sound has its PCM in m_uiBuffer; a stream leaves that at 0
// and uses m_pkSource with the stream buffers. The generation belongs to the slot and not to the
// sound, so it is carried over whenever the rest is replaced.
struct SoundSlot {
    std::uint32_t m_uiGeneration = 1;
    bool m_bLive = false;
    bool m_b3D = false;
    bool m_bLoop = false;
    bool m_bStream = false;
    std::uint32_t m_uiRate = 0;
    // Channels as decoded. The output count below is either the same or 1, the two cases MixDown
    // handles.
    std::uint32_t m_uiSourceChannels = 0;
    std::uint32_t m_uiOutChannels = 0;
    std::uint64_t m_uiFrames = 0;  // 0 for a stream of unknown length
    ALuint m_uiBuffer = 0;

    // Set for a stream made from a file; null for a caller's stream, which is borrowed through
    // m_pkSource alone.
    std::unique_ptr<AudioStreamSource> m_pkOwnedSource;
    AudioStreamSource* m_pkSource = nullptr;
    std::array<ALuint, kStreamBufferCount> m_auiStreamBuffers{};
    // Used as a stack: the first m_uiIdleCount entries are idle buffers, and whatever lies above
    // them is stale.
    std::array<ALuint, kStreamBufferCount> m_auiIdleBuffers{};  // not queued on any source
    std::uint32_t m_uiIdleCount = 0;
    int m_iChannel = kNoChannel;  // the one channel a stream plays on

    // A stream's buffers, all idle; false when OpenAL has none to give.
    bool GenStreamBuffers() {
        alGetError();
        alGenBuffers(kStreamBufferCount, m_auiStreamBuffers.data());
        if (alGetError() != AL_NO_ERROR) return false;
        MarkAllBuffersIdle();
        return true;
    }

    // Right only when no source holds any of the buffers, so FreeChannel detaches the queue before
    // calling this.
    void MarkAllBuffersIdle() {
        m_auiIdleBuffers = m_auiStreamBuffers;
        m_uiIdleCount = kStreamBufferCount;
    }
};

// One OpenAL source and what plays on it. The source and the generation last as long as the output
// is open; PlaySound sets the other fields anew, and they mean nothing while m_bLive is false.
struct ChannelSlot {
    ALuint m_uiSource = 0;
    std::uint32_t m_uiGeneration = 1;
    bool m_bLive = false;
    bool m_bPaused = false;
    // A bare index without a generation. It stays right because ReleaseSoundSlot frees the sound's
    // channels before the slot can be used again.
    std::uint32_t m_uiSound = 0;
    std::uint32_t m_uiGroup = kMasterGroup;
    float m_fVolume = 1.0f;
    // Comes from a counter that PlaySound raises, so the lowest value marks the channel started
    // longest ago.
    std::uint64_t m_uiStartOrder = 0;
};

// A volume shared by the channels that name this slot by index.
struct GroupSlot {
    std::uint32_t m_uiGeneration = 1;
    bool m_bLive = false;
    float m_fVolume = 1.0f;
};

void NextGeneration(std::uint32_t& generation) {
    // Skips 0 on wrapping: 4294967295 is followed by 1, so no slot carries generation 0.
    if (++generation == 0) generation = 1;
}

// The slot a handle names, or null when the handle is out of range or stale.
template <class Slot, class Tag>
Slot* FindLive(std::vector<Slot>& slots, AudioHandle<Tag> handle) {
    if (handle.m_uiIndex >= slots.size()) return nullptr;
    Slot& slot = slots[handle.m_uiIndex];
    // A handle with index 3 and generation 5 is refused once slot 3 has been released, since the
    // slot is then at 6, even if a new sound already lives there.
    return slot.m_bLive && slot.m_uiGeneration == handle.m_uiGeneration ? &slot : nullptr;
}

// The first slot from `first` on that is not live, appending one when all are.
template <class Slot>
std::uint32_t TakeFreeSlot(std::vector<Slot>& slots, std::uint32_t first) {
    // The vector must hold at least `first` entries. With slots 0 and 2 of three live, a search
    // from 0 gives 1; with all three live it gives 3, after appending.
    const auto free = std::find_if(slots.begin() + first, slots.end(), [](const Slot& slot) { return !slot.m_bLive; });
    const auto index = static_cast<std::uint32_t>(free - slots.begin());
    // Appending can move the whole vector, so pointers and references to its slots taken before
    // this call must not be used after it.
    if (index == slots.size()) slots.emplace_back();
    return index;
}

// Relies on an output count of 1 or 2, which CreateSound and CreateStream see to.
ALenum FormatFor(std::uint32_t channels) { return channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// The result has to fit ALsizei. CreateSound caps a whole sound at INT_MAX bytes, and a stream
// piece is at most 96000 frames, a quarter second at 384000 Hz.
ALsizei PcmBytes(std::uint32_t frames, std::uint32_t channels) {
    return static_cast<ALsizei>(std::size_t{frames} * channels * sizeof(std::int16_t));
}

// Interleaved frames of `from` channels become `to` channels in place. `to` is either `from`
// (nothing to do) or 1: each frame becomes the average of its channels.
void MixDown(std::int16_t* samples, std::uint32_t frames, std::uint32_t from, std::uint32_t to) {
    if (from == to) return;
    // Going from front to back is what makes mixing in place work: frame n is written at index n
    // but read from n * `from` on, so no unread sample is overwritten. Stereo frames (100, 300)
    // and (-50, -51) become 200 and -50, as the division rounds toward zero.
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
        const std::int16_t* first = samples + std::size_t{frame} * from;
        // Summed in 32 bits, since eight channels at 32767 already make 262136.
        const std::int32_t sum = std::accumulate(first, first + from, std::int32_t{0});
        samples[frame] = static_cast<std::int16_t>(sum / static_cast<std::int32_t>(from));
    }
}

// Mixes `frames` decoded frames down to the sound's output channels and hands them to `buffer`.
void BufferPcm(ALuint buffer, const SoundSlot& sound, std::int16_t* samples, std::uint32_t frames) {
    MixDown(samples, frames, sound.m_uiSourceChannels, sound.m_uiOutChannels);
    // OpenAL copies the samples during this call, so the caller may reuse its space at once.
    alBufferData(buffer, FormatFor(sound.m_uiOutChannels), samples, PcmBytes(frames, sound.m_uiOutChannels),
                 static_cast<ALsizei>(sound.m_uiRate));
}

// A source back to where every play starts: no buffer and not moving; a 2D sound at the
// listener with no rolloff, a 3D one at the origin with the default near and far distances.
// Rewound rather than stopped, so that one started paused reads as not yet played.
void ResetSource(ALuint source, bool placed, bool loop) {
    alSourceRewind(source);
    // Comes after the rewind because OpenAL refuses to change the buffer of a playing or paused
    // source. Setting 0 also drops any queue, after which the source can take either a single
    // buffer or a new queue.
    alSourcei(source, AL_BUFFER, 0);
    alSourcei(source, AL_SOURCE_RELATIVE, placed ? AL_FALSE : AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_REFERENCE_DISTANCE, kDefaultMinDistance);
    alSourcef(source, AL_MAX_DISTANCE, kDefaultMaxDistance);
    alSourcef(source, AL_ROLLOFF_FACTOR, placed ? 1.0f : 0.0f);
    alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

}  // namespace

// Everything behind the public interface. After a successful Init there is a context, at least one
// channel and a live master group; ApplyGain, PickChannel and GetMasterChannelGroup count on that
// without checking.
struct OpenAlAudioSystem::State {
    AudioOutput m_eOutput = AudioOutput::AutoDetect;
    std::string m_kDeviceName;
    std::uint32_t m_uiMemoryRate = kDefaultMemoryOutputRate;
    ALCdevice* m_pkDevice = nullptr;
    ALCcontext* m_pkContext = nullptr;
    bool m_bRightHanded = false;

    std::vector<SoundSlot> m_kSounds;
    std::vector<ChannelSlot> m_kChannels;
    // Each channel slot's next generation, kept while the output is closed so that a handle
    // from before a Close never names a channel of the next Init.
    std::vector<std::uint32_t> m_kClosedChannelGenerations;
    std::vector<GroupSlot> m_kGroups;  // kMasterGroup first
    std::uint64_t m_uiPlayCounter = 0;
    // Both vectors are kept as the caller gave them and are converted by ToAl each time they are
    // sent.
    AudioVector m_kListenerForward{0.0f, 0.0f, -1.0f};
    AudioVector m_kListenerUp{0.0f, 1.0f, 0.0f};

    std::vector<std::int16_t> m_kScratch;  // decode space, reused so a refill does not allocate
    BufferMapping m_kMapping;

    bool IsOpen() const { return m_pkContext != nullptr; }

    void Activate() const {
        // OpenAL calls act on whichever context is current, so one made current elsewhere is
        // replaced before any work is done.
        if (m_pkContext && alcGetCurrentContext() != m_pkContext) alcMakeContextCurrent(m_pkContext);
    }

    // The gate for creating and playing. NoSound is tested first, because Init succeeds in that
    // mode without opening anything, and NotInitialised would then mislead the caller.
    AudioResult CanCreate() const {
        if (m_eOutput == AudioOutput::NoSound) return AudioResult::OutputDisabled;
        if (!IsOpen()) return AudioResult::NotInitialised;
        Activate();
        return AudioResult::Ok;
    }

    // Positions, velocities and directions arrive in the caller's handedness; OpenAL is
    // right-handed, so a left-handed z is mirrored.
    void ToAl(const AudioVector& v, ALfloat out[3]) const {
        out[0] = v.x;
        out[1] = v.y;
        // A left-handed (1, 2, 3) is sent as (1, 2, -3).
        out[2] = m_bRightHanded ? v.z : -v.z;
    }

    SoundSlot* FindSound(AudioSound sound) { return FindLive(m_kSounds, sound); }
    GroupSlot* FindGroup(AudioChannelGroup group) { return FindLive(m_kGroups, group); }

    // A successful lookup also makes the context current, so callers can go straight on to OpenAL.
    // With the output closed, every handle is refused.
    ChannelSlot* FindChannel(AudioChannel channel) {
        if (!IsOpen()) return nullptr;
        ChannelSlot* slot = FindLive(m_kChannels, channel);
        if (slot) Activate();
        return slot;
    }

    // The gain is the product of channel, group and master volumes: 0.5 in a group at 0.5 under a
    // master at 0.8 gives 0.2. A channel directly in the master group skips the second factor, or
    // the master volume would count twice.
    void ApplyGain(const ChannelSlot& channel) const {
        float gain = channel.m_fVolume * m_kGroups[kMasterGroup].m_fVolume;
        if (channel.m_uiGroup != kMasterGroup) gain *= m_kGroups[channel.m_uiGroup].m_fVolume;
        alSourcef(channel.m_uiSource, AL_GAIN, gain);
    }

    AudioSound AddSound(SoundSlot&& sound) {
        const std::uint32_t index = TakeFreeSlot(m_kSounds, 0);
        SoundSlot& slot = m_kSounds[index];
        // Saved across the move below. If the incoming slot's initial 1 took its place, handles to
        // sounds released from this slot could match again.
        const std::uint32_t generation = slot.m_uiGeneration;
        slot = std::move(sound);
        slot.m_uiGeneration = generation;
        slot.m_bLive = true;
        return AudioSound{index, generation};
    }

    std::int16_t* Scratch(std::size_t samples) {
        // Grows and never shrinks. Growing can move the storage, so a pointer from an earlier call
        // must not be kept.
        if (m_kScratch.size() < samples) m_kScratch.resize(samples);
        return m_kScratch.data();
    }

    // How far the mapped path got. Short covers both a read that ended early and an OpenAL error
    // after it; the reader has then moved and must be rewound. With NotMapped it has not been read
    // at all.
    enum class MappedDecode { Complete, Short, NotMapped };

    // Decodes a whole sound into its buffer. A file shorter than its header claims keeps
    // what decoded; a file that decodes to nothing is unreadable.
    AudioResult DecodeWholeSound(SoundSlot& slot, SoundFileReader& reader) {
        // The decoder writes its own channel layout straight into the mapped storage, leaving no
        // step for mixing down. A stereo file wanted as a 3D sound therefore goes through the
        // scratch space.
        if (m_kMapping.Available() && slot.m_uiOutChannels == slot.m_uiSourceChannels) {
            switch (DecodeIntoMappedBuffer(slot, reader)) {
            case MappedDecode::Complete:
                return AudioResult::Ok;
            case MappedDecode::Short:
                // Decoded again below, keeping what decodes.
                if (!reader.Rewind()) return AudioResult::FileUnreadable;
                break;
            case MappedDecode::NotMapped:
                break;
            }
        }
        return DecodeThroughScratch(slot, reader);
    }

    MappedDecode DecodeIntoMappedBuffer(SoundSlot& slot, SoundFileReader& reader) {
        // Loses nothing, as CreateSound has already held the byte size to INT_MAX.
        const auto frames = static_cast<std::uint32_t>(slot.m_uiFrames);
        const ALsizei size = PcmBytes(frames, slot.m_uiSourceChannels);
        const ALbitfieldSoft writeBit = m_kMapping.m_uiWriteBit;
        // Null data reserves the storage without filling it; the samples arrive through the
        // mapping below.
        m_kMapping.m_pfnStorage(slot.m_uiBuffer, FormatFor(slot.m_uiOutChannels), nullptr, size,
                                static_cast<ALsizei>(slot.m_uiRate), writeBit);
        void* storage = alGetError() == AL_NO_ERROR ? m_kMapping.m_pfnMap(slot.m_uiBuffer, 0, size, writeBit) : nullptr;
        if (!storage) {
            // Cleared here, or the scratch path would take this error for its own and report the
            // file unreadable.
            alGetError();
            return MappedDecode::NotMapped;
        }
        const std::uint32_t read = reader.ReadFrames(static_cast<std::int16_t*>(storage), frames);
        // Unmapped whatever was read: OpenAL refuses both to play a buffer that is still mapped
        // this way and to give it new data.
        m_kMapping.m_pfnUnmap(slot.m_uiBuffer);
        // A short read leaves the tail of the storage unwritten. Reporting Short has the sound
        // decoded again into a buffer of its real length.
        if (read == frames && alGetError() == AL_NO_ERROR) return MappedDecode::Complete;
        alGetError();
        return MappedDecode::Short;
    }

    AudioResult DecodeThroughScratch(SoundSlot& slot, SoundFileReader& reader) {
        std::int16_t* samples = Scratch(static_cast<std::size_t>(slot.m_uiFrames * slot.m_uiSourceChannels));
        const std::uint32_t read = reader.ReadFrames(samples, static_cast<std::uint32_t>(slot.m_uiFrames));
        if (read == 0) return AudioResult::FileUnreadable;
        // The decoded length replaces the header's claim, so GetSoundLength reports what can be
        // heard.
        slot.m_uiFrames = read;
        BufferPcm(slot.m_uiBuffer, slot, samples, read);
        return alGetError() == AL_NO_ERROR ? AudioResult::Ok : AudioResult::FileUnreadable;
    }

    // Reads the stream's next 1/kStreamBuffersPerSecond second into `buffer`; false when
    // nothing is ready.
    bool FillStreamBuffer(SoundSlot& sound, ALuint buffer) {
        // 11025 frames at 44100 Hz, and 250 at 1000 Hz, the lowest rate accepted.
        const std::uint32_t frames = std::max<std::uint32_t>(1, sound.m_uiRate / kStreamBuffersPerSecond);
        std::int16_t* samples = Scratch(std::size_t{frames} * sound.m_uiSourceChannels);
        const std::uint32_t read = sound.m_pkSource->Read(samples, frames);
        if (read == 0) return false;
        // A short piece is handed over as it is, so the last buffer of a file is simply shorter
        // than the others.
        BufferPcm(buffer, sound, samples, read);
        return true;
    }

    // Fills from the top of the idle stack until it is empty or the source has nothing ready. The
    // count drops only after a buffer is queued, so one that could not be filled stays idle for
    // the next Update.
    void QueueIdleBuffers(SoundSlot& sound, const ChannelSlot& channel) {
        while (sound.m_uiIdleCount > 0) {
            const ALuint buffer = sound.m_auiIdleBuffers[sound.m_uiIdleCount - 1];
            if (!FillStreamBuffer(sound, buffer)) return;
            alSourceQueueBuffers(channel.m_uiSource, 1, &buffer);
            --sound.m_uiIdleCount;
        }
    }

    // Takes the buffers the channel has played back onto the stream's idle list.
    void RecycleProcessedBuffers(SoundSlot& sound, const ChannelSlot& channel) {
        ALint processed = 0;
        alGetSourcei(channel.m_uiSource, AL_BUFFERS_PROCESSED, &processed);
        // Never more than are queued, so the idle list cannot overflow.
        processed = std::min<ALint>(processed, static_cast<ALint>(kStreamBufferCount - sound.m_uiIdleCount));
        if (processed > 0) {
            // The buffers land above those already idle: with one idle and two played, they take
            // entries 1 and 2, and the count becomes 3.
            alSourceUnqueueBuffers(channel.m_uiSource, processed,
                                   sound.m_auiIdleBuffers.data() + sound.m_uiIdleCount);
            sound.m_uiIdleCount += static_cast<std::uint32_t>(processed);
        }
        // A source that ran dry counts every buffer on it as played, even those queued after it
        // stopped; rewound with its queue now empty, it counts only what it plays from here on.
        ALint state = AL_STOPPED;
        alGetSourcei(channel.m_uiSource, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) alSourceRewind(channel.m_uiSource);
    }

    // Ends whatever the channel plays and makes its slot available. A slot that is already free is
    // left alone, so CloseAll can call this for each index.
    void FreeChannel(std::uint32_t index) {
        ChannelSlot& channel = m_kChannels[index];
        if (!channel.m_bLive) return;
        alSourceStop(channel.m_uiSource);
        // Possible only after the stop above. It takes a stream's whole queue off the source,
        // played or not, which is why all of its buffers can be marked idle below.
        alSourcei(channel.m_uiSource, AL_BUFFER, 0);
        SoundSlot& sound = m_kSounds[channel.m_uiSound];
        if (sound.m_bStream && sound.m_iChannel == static_cast<int>(index)) {
            sound.m_iChannel = kNoChannel;
            sound.MarkAllBuffersIdle();
        }
        channel.m_bLive = false;
        // The handle PlaySound gave out goes stale here, whether the channel was stopped, taken
        // for another sound or played out.
        NextGeneration(channel.m_uiGeneration);
    }

    // A free channel, or else the longest-playing one, stopped.
    std::uint32_t PickChannel() {
        // Needs at least one channel. If all are live with start orders 7, 3 and 9, channel 1 is
        // freed and returned, and its old handle no longer works.
        std::uint32_t oldest = 0;
        for (std::uint32_t i = 0; i < m_kChannels.size(); ++i) {
            if (!m_kChannels[i].m_bLive) return i;
            if (m_kChannels[i].m_uiStartOrder < m_kChannels[oldest].m_uiStartOrder) oldest = i;
        }
        FreeChannel(oldest);
        return oldest;
    }

    void ReleaseSoundSlot(std::uint32_t index) {
        SoundSlot& sound = m_kSounds[index];
        // The channels go first, because OpenAL will not delete a buffer that a source still
        // holds.
        for (std::uint32_t i = 0; i < m_kChannels.size(); ++i) {
            if (m_kChannels[i].m_bLive && m_kChannels[i].m_uiSound == index) FreeChannel(i);
        }
        if (sound.m_uiBuffer) alDeleteBuffers(1, &sound.m_uiBuffer);
        if (sound.m_bStream) alDeleteBuffers(kStreamBufferCount, sound.m_auiStreamBuffers.data());
        const std::uint32_t generation = sound.m_uiGeneration;
        // Resetting the slot destroys an owned stream source with it, while a caller's source is
        // merely forgotten.
        sound = SoundSlot{};
        sound.m_uiGeneration = generation;
        NextGeneration(sound.m_uiGeneration);
    }

    // Keeps one playing channel going; false when it has played out.
    bool UpdateChannel(std::uint32_t index) {
        ChannelSlot& channel = m_kChannels[index];
        SoundSlot& sound = m_kSounds[channel.m_uiSound];
        if (sound.m_bStream) {
            // Recycling comes before queueing, so that the buffers just played can be refilled in
            // this same call.
            RecycleProcessedBuffers(sound, channel);
            QueueIdleBuffers(sound, channel);
        }
        // A paused stream has still been topped up above, but no paused channel counts as played
        // out.
        if (channel.m_bPaused) return true;
        ALint state = AL_STOPPED;
        alGetSourcei(channel.m_uiSource, AL_SOURCE_STATE, &state);
        // A whole sound is over when its source stops, which a looping one does not do by itself.
        if (!sound.m_bStream) return state != AL_STOPPED;
        if (state == AL_PLAYING) return true;
        // A stream that ran dry before its refill (rewound above) starts again from what is now queued.
        if (sound.m_uiIdleCount < kStreamBufferCount) {
            alSourcePlay(channel.m_uiSource);
            return true;
        }
        // Nothing plays and nothing is queued. A source that gave 0 frames without being finished
        // is merely late; it keeps its channel and is asked again at the next Update.
        return !sound.m_pkSource->IsFinished();
    }

    // The loopback device the Memory output renders from, or null when it cannot render
    // stereo floats at the memory rate. Adds the attributes the context needs for it.
    ALCdevice* OpenMemoryDevice(std::vector<ALCint>& attributes) const {
        ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
        if (device && !alcIsRenderFormatSupportedSOFT(device, static_cast<ALCsizei>(m_uiMemoryRate), ALC_STEREO_SOFT,
                                                      ALC_FLOAT_SOFT)) {
            alcCloseDevice(device);
            device = nullptr;
        }
        // The list is left without its closing 0, which Init adds. Switching HRTF off keeps
        // head-related filtering out of the rendered samples.
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                           ALC_FREQUENCY, static_cast<ALCint>(m_uiMemoryRate), ALC_HRTF_SOFT, ALC_FALSE});
        return device;
    }

    // As many channels as the device grants, up to `count`.
    void CreateChannels(std::uint32_t count) {
        m_kChannels.reserve(count);
        alGetError();
        for (std::uint32_t i = 0; i < count; ++i) {
            ALuint source = 0;
            alGenSources(1, &source);
            // Running out of sources is no failure in itself: if 512 are asked for and 256
            // granted, ChannelCount gives 256. Init fails only when there are none.
            if (alGetError() != AL_NO_ERROR) break;
            ChannelSlot channel;
            channel.m_uiSource = source;
            // Carries on from the slot's generation at the last Close; an index never used before
            // starts at 1.
            if (i < m_kClosedChannelGenerations.size()) channel.m_uiGeneration = m_kClosedChannelGenerations[i];
            m_kChannels.push_back(channel);
        }
    }

    // Copes with a partly opened output: Init calls it when a device is open but its context could
    // not be made, and the destructor may call it with neither.
    void CloseAll() {
        if (m_pkContext) {
            Activate();
            // Freeing moves each live channel to its next generation, so the numbers put aside
            // below are already past every handle given out.
            for (std::uint32_t i = 0; i < m_kChannels.size(); ++i) FreeChannel(i);
            for (std::uint32_t i = 0; i < m_kSounds.size(); ++i) {
                if (m_kSounds[i].m_bLive) ReleaseSoundSlot(i);
            }
            for (ChannelSlot& channel : m_kChannels) alDeleteSources(1, &channel.m_uiSource);
            // The context is let go before it is destroyed, and the device that owns it is closed
            // last.
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(m_pkContext);
        }
        if (m_pkDevice) alcCloseDevice(m_pkDevice);
        m_pkContext = nullptr;
        m_pkDevice = nullptr;
        // Old handles stay refused: the sound and group slots keep their generations, and
        // the channels' are put aside for the next Init.
        if (m_kClosedChannelGenerations.size() < m_kChannels.size()) {
            // Grows but never shrinks: after an Init with 32 channels and then one with 8, entries
            // 8 to 31 still wait for a later, larger one.
            m_kClosedChannelGenerations.resize(m_kChannels.size(), 1);
        }
        for (std::size_t i = 0; i < m_kChannels.size(); ++i) {
            m_kClosedChannelGenerations[i] = m_kChannels[i].m_uiGeneration;
        }
        m_kChannels.clear();
        for (GroupSlot& group : m_kGroups) {
            // This includes the master group, whose slot stays at index 0 until the next Init
            // brings it back to life.
            if (group.m_bLive) NextGeneration(group.m_uiGeneration);
            group.m_bLive = false;
        }
    }
};

OpenAlAudioSystem::OpenAlAudioSystem() : m_pkState(std::make_unique<State>()) {}

OpenAlAudioSystem::~OpenAlAudioSystem() { m_pkState->CloseAll(); }

void OpenAlAudioSystem::SetDeviceName(std::string name) { m_pkState->m_kDeviceName = std::move(name); }

// Takes effect at the next Init for the Memory output, which also checks the range.
void OpenAlAudioSystem::SetMemoryOutputRate(std::uint32_t rate) { m_pkState->m_uiMemoryRate = rate; }

std::uint32_t OpenAlAudioSystem::ChannelCount() const {
    return static_cast<std::uint32_t>(m_pkState->m_kChannels.size());
}

bool OpenAlAudioSystem::RenderMemoryOutput(float* samples, std::uint32_t frames) {
    State& s = *m_pkState;
    if (!s.IsOpen() || s.m_eOutput != AudioOutput::Memory || !samples || frames > INT_MAX) return false;
    // The loopback device mixes only when asked, so in this mode sounds advance by the frames
    // rendered here and otherwise stand still. `samples` must have room for two floats a frame.
    alcRenderSamplesSOFT(s.m_pkDevice, samples, static_cast<ALCsizei>(frames));
    return true;
}

AudioResult OpenAlAudioSystem::SetOutput(AudioOutput output) {
    State& s = *m_pkState;
    if (output != AudioOutput::AutoDetect && output != AudioOutput::NoSound && output != AudioOutput::Memory) {
        return AudioResult::InvalidParameter;
    }
    // NoSound may be chosen at any time and closes an open output; the other kinds are accepted
    // only while closed, since an open device cannot change its kind.
    if (output == AudioOutput::NoSound) s.CloseAll();
    else if (s.IsOpen()) return AudioResult::AlreadyInitialised;
    s.m_eOutput = output;
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::Init(std::uint32_t channelCount, std::uint32_t flags) {
    State& s = *m_pkState;
    if (s.IsOpen()) return AudioResult::AlreadyInitialised;
    if (channelCount == 0 || channelCount > kMaxChannelCount) return AudioResult::InvalidParameter;
    // Succeeds with nothing opened: from here creating a sound reports OutputDisabled, while
    // Update reports Ok.
    if (s.m_eOutput == AudioOutput::NoSound) return AudioResult::Ok;
    s.m_bRightHanded = (flags & AudioInitFlags::RightHanded3D) != 0;

    // Asks for the full count of both mono and stereo sources, as any channel may be given either
    // kind of sound.
    std::vector<ALCint> attributes{ALC_MONO_SOURCES, static_cast<ALCint>(channelCount), ALC_STEREO_SOURCES,
                                   static_cast<ALCint>(channelCount)};
    if (s.m_eOutput == AudioOutput::Memory) {
        if (s.m_uiMemoryRate < kMinMemoryOutputRate || s.m_uiMemoryRate > kMaxMemoryOutputRate) {
            return AudioResult::InvalidParameter;
        }
        s.m_pkDevice = s.OpenMemoryDevice(attributes);
    } else {
        // A null name asks for the default device.
        s.m_pkDevice = alcOpenDevice(s.m_kDeviceName.empty() ? nullptr : s.m_kDeviceName.c_str());
    }
    if (!s.m_pkDevice) return AudioResult::OutputUnavailable;
    // The closing 0 has to come after OpenMemoryDevice has added its own attributes.
    attributes.push_back(0);
    s.m_pkContext = alcCreateContext(s.m_pkDevice, attributes.data());
    if (!s.m_pkContext || !alcMakeContextCurrent(s.m_pkContext)) {
        s.CloseAll();
        return AudioResult::OutputUnavailable;
    }
    // Acts on the current context, so it must follow the activation. With a minimum distance of 2,
    // a source 8 away plays at 2 / (2 + (8 - 2)) = 0.25; nearer than the minimum it gets no
    // louder, and beyond the maximum no quieter.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    s.m_kMapping = BufferMapping::Find();

    s.CreateChannels(channelCount);
    if (s.m_kChannels.empty()) {
        s.CloseAll();
        return AudioResult::OutputUnavailable;
    }
    // The group slots outlive a Close, so the master slot is made once and revived by each later
    // Init.
    if (s.m_kGroups.empty()) s.m_kGroups.emplace_back();
    GroupSlot& master = s.m_kGroups[kMasterGroup];
    master.m_bLive = true;
    master.m_fVolume = 1.0f;
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::Close() {
    m_pkState->CloseAll();
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::CreateSound(std::string_view path, std::uint32_t mode, AudioSound& sound) {
    // Reset before any check, so a failing call does not leave the caller's old handle in place.
    sound = AudioSound{};
    State& s = *m_pkState;
    if (AudioResult result = s.CanCreate(); result != AudioResult::Ok) return result;

    auto reader = std::make_unique<SoundFileReader>();
    if (AudioResult result = reader->Open(path); result != AudioResult::Ok) return result;

    SoundSlot slot;
    slot.m_b3D = (mode & AudioMode::Sound3D) != 0;
    slot.m_bLoop = (mode & AudioMode::LoopNormal) != 0;
    slot.m_bStream = (mode & AudioMode::CreateStream) != 0;
    slot.m_uiRate = reader->SampleRate();
    slot.m_uiSourceChannels = reader->ChannelCount();
    // OpenAL places only single-channel sounds, and plays at most stereo unplaced.
    slot.m_uiOutChannels = slot.m_b3D || slot.m_uiSourceChannels > 2 ? 1 : slot.m_uiSourceChannels;
    slot.m_uiFrames = reader->FrameCount();

    if (slot.m_bStream) {
        if (!slot.GenStreamBuffers()) return AudioResult::FileUnreadable;
        // The reader moves into the source, so the slot had to take rate, channels and length from
        // it above. Nothing is decoded until PlaySound.
        slot.m_pkOwnedSource = std::make_unique<FileStreamSource>(std::move(reader), slot.m_bLoop);
        // Points at the object on the heap, which stays where it is when AddSound moves the slot.
        slot.m_pkSource = slot.m_pkOwnedSource.get();
        sound = s.AddSound(std::move(slot));
        return AudioResult::Ok;
    }

    // A whole sound must fit one buffer; longer ones are for streaming.
    const std::uint64_t bytes = slot.m_uiFrames * slot.m_uiSourceChannels * sizeof(std::int16_t);
    // An hour of stereo takes 635040000 bytes at 44100 Hz and fits; at 192000 Hz it would take
    // 2764800000 and is refused. Source channels are counted, since that is what the scratch space
    // must hold before mixing down.
    if (bytes > static_cast<std::uint64_t>(INT_MAX)) return AudioResult::FileUnreadable;
    alGetError();
    alGenBuffers(1, &slot.m_uiBuffer);
    if (alGetError() != AL_NO_ERROR) return AudioResult::FileUnreadable;
    if (AudioResult result = s.DecodeWholeSound(slot, *reader); result != AudioResult::Ok) {
        // No slot owns the buffer yet, so it has to be deleted here.
        alDeleteBuffers(1, &slot.m_uiBuffer);
        return result;
    }
    sound = s.AddSound(std::move(slot));
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::CreateStream(AudioStreamSource& source, std::uint32_t mode, AudioSound& sound) {
    sound = AudioSound{};
    State& s = *m_pkState;
    if (AudioResult result = s.CanCreate(); result != AudioResult::Ok) return result;
    const std::uint32_t rate = source.SampleRate();
    const std::uint32_t channels = source.ChannelCount();
    // The lower rate limit also keeps the rate from being 0, which GetSoundLength divides by.
    if (rate < kMinStreamRate || rate > kMaxStreamRate || channels < 1 || channels > 2) {
        return AudioResult::InvalidParameter;
    }

    SoundSlot slot;
    slot.m_b3D = (mode & AudioMode::Sound3D) != 0;
    // Always a stream, whatever the mode says. The loop flag is not taken over, so repeating is up
    // to the source, and the frame count stays 0, so GetSoundLength gives 0.
    slot.m_bStream = true;
    slot.m_uiRate = rate;
    slot.m_uiSourceChannels = channels;
    slot.m_uiOutChannels = slot.m_b3D ? 1 : channels;
    if (!slot.GenStreamBuffers()) return AudioResult::InvalidParameter;
    // Borrowed: the source must outlive the sound, as PlaySound and Update read through this
    // pointer.
    slot.m_pkSource = &source;
    sound = s.AddSound(std::move(slot));
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::GetSoundLength(AudioSound sound, std::uint32_t& milliseconds) {
    milliseconds = 0;
    const SoundSlot* slot = m_pkState->FindSound(sound);
    if (!slot) return AudioResult::InvalidHandle;
    // Multiplying before dividing keeps the fraction of a second: 66150 frames at 44100 Hz give
    // 1500.
    milliseconds = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(slot->m_uiFrames * kMillisecondsPerSecond / slot->m_uiRate, UINT32_MAX));
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::ReleaseSound(AudioSound sound) {
    State& s = *m_pkState;
    if (!s.FindSound(sound)) return AudioResult::InvalidHandle;
    // A live sound implies an open context, because CloseAll releases every sound; no separate
    // check is needed.
    s.Activate();
    s.ReleaseSoundSlot(sound.m_uiIndex);
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::CreateChannelGroup(std::string_view /*name*/, AudioChannelGroup& group) {
    group = AudioChannelGroup{};
    State& s = *m_pkState;
    if (AudioResult result = s.CanCreate(); result != AudioResult::Ok) return result;
    // Searching from index 1 keeps the master slot out of reach. Init has already made that slot,
    // so the search starts within the vector.
    const std::uint32_t index = TakeFreeSlot(s.m_kGroups, kMasterGroup + 1);
    GroupSlot& slot = s.m_kGroups[index];
    slot.m_bLive = true;
    slot.m_fVolume = 1.0f;
    group = AudioChannelGroup{index, slot.m_uiGeneration};
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::GetMasterChannelGroup(AudioChannelGroup& group) {
    group = AudioChannelGroup{};
    State& s = *m_pkState;
    if (!s.IsOpen()) return AudioResult::NotInitialised;
    // CloseAll moves the master slot to a new generation, so this handle has to be fetched again
    // after the next Init.
    group = AudioChannelGroup{kMasterGroup, s.m_kGroups[kMasterGroup].m_uiGeneration};
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::SetGroupVolume(AudioChannelGroup group, float volume) {
    State& s = *m_pkState;
    GroupSlot* slot = s.FindGroup(group);
    if (!slot) return AudioResult::InvalidHandle;
    // NaN would survive the clamp below and reach OpenAL as a gain.
    if (!std::isfinite(volume)) return AudioResult::InvalidParameter;
    slot->m_fVolume = std::clamp(volume, 0.0f, 1.0f);
    s.Activate();
    const bool master = group.m_uiIndex == kMasterGroup;
    for (const ChannelSlot& channel : s.m_kChannels) {
        // OpenAL knows nothing of groups, so each affected source gets its product again, paused
        // ones included. A change of the master reaches all live channels.
        if (channel.m_bLive && (master || channel.m_uiGroup == group.m_uiIndex)) s.ApplyGain(channel);
    }
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::GetGroupVolume(AudioChannelGroup group, float& volume) {
    volume = 0.0f;
    const GroupSlot* slot = m_pkState->FindGroup(group);
    if (!slot) return AudioResult::InvalidHandle;
    volume = slot->m_fVolume;
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::ReleaseChannelGroup(AudioChannelGroup group) {
    State& s = *m_pkState;
    GroupSlot* slot = s.FindGroup(group);
    if (!slot) return AudioResult::InvalidHandle;
    if (group.m_uiIndex == kMasterGroup) return AudioResult::InvalidParameter;
    slot->m_bLive = false;
    NextGeneration(slot->m_uiGeneration);
    s.Activate();
    // Members are moved now, because one left behind would follow whatever group next takes this
    // index. A channel at 0.5 in a group at 0.4 goes from 0.2 to 0.5 under a full master.
    for (ChannelSlot& channel : s.m_kChannels) {
        if (channel.m_bLive && channel.m_uiGroup == group.m_uiIndex) {
            channel.m_uiGroup = kMasterGroup;
            s.ApplyGain(channel);
        }
    }
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::PlaySound(AudioSound sound, bool startPaused, AudioChannel& channel) {
    channel = AudioChannel{};
    State& s = *m_pkState;
    if (AudioResult result = s.CanCreate(); result != AudioResult::Ok) return result;
    SoundSlot* slot = s.FindSound(sound);
    if (!slot) return AudioResult::InvalidHandle;
    // A stream has one read position and one set of buffers, so playing it again ends the earlier
    // play and makes that handle stale. Doing it before PickChannel lets the freed channel be
    // picked instead of stopping another sound.
    if (slot->m_bStream && slot->m_iChannel != kNoChannel) s.FreeChannel(static_cast<std::uint32_t>(slot->m_iChannel));

    const std::uint32_t index = s.PickChannel();
    ChannelSlot& target = s.m_kChannels[index];
    // A stream loops by rewinding its source, never through OpenAL.
    ResetSource(target.m_uiSource, slot->m_b3D, slot->m_bLoop && !slot->m_bStream);
    if (slot->m_bStream) {
        // Comes before the buffers are filled, so that the first one queued holds the start of the
        // stream.
        slot->m_pkSource->Rewind();
        slot->m_iChannel = static_cast<int>(index);
        // Decodes up to four quarter-second pieces within this call, which gives the stream about
        // a second in hand before Update has to refill it.
        s.QueueIdleBuffers(*slot, target);
    } else {
        alSourcei(target.m_uiSource, AL_BUFFER, static_cast<ALint>(slot->m_uiBuffer));
    }

    target.m_bLive = true;
    target.m_bPaused = startPaused;
    target.m_uiSound = sound.m_uiIndex;
    // Group and volume start afresh; nothing carries over from the channel's last use.
    target.m_uiGroup = kMasterGroup;
    target.m_fVolume = 1.0f;
    target.m_uiStartOrder = ++s.m_uiPlayCounter;
    // ResetSource leaves the gain alone, so it is set here, before playback starts; otherwise the
    // sound would begin at the loudness of the previous one.
    s.ApplyGain(target);
    // When started paused, the source stays in its initial state, which SetPaused can tell from
    // one that has run out.
    if (!startPaused) alSourcePlay(target.m_uiSource);
    channel = AudioChannel{index, target.m_uiGeneration};
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::SetPaused(AudioChannel channel, bool paused) {
    ChannelSlot* slot = m_pkState->FindChannel(channel);
    if (!slot) return AudioResult::InvalidHandle;
    // Without this, unpausing a channel that already plays would call alSourcePlay on it and start
    // it over.
    if (slot->m_bPaused == paused) return AudioResult::Ok;
    slot->m_bPaused = paused;
    if (paused) {
        // Leaves a source that has already run out stopped, the case told apart below.
        alSourcePause(slot->m_uiSource);
        return AudioResult::Ok;
    }
    // A source that ran out before the pause stays stopped: playing it would start its queue
    // over from the first buffer. Update ends such a sound, or refills such a stream and
    // starts it again.
    ALint state = AL_STOPPED;
    alGetSourcei(slot->m_uiSource, AL_SOURCE_STATE, &state);
    if (state != AL_STOPPED) alSourcePlay(slot->m_uiSource);
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::GetPaused(AudioChannel channel, bool& paused) {
    paused = false;
    const ChannelSlot* slot = m_pkState->FindChannel(channel);
    if (!slot) return AudioResult::InvalidHandle;
    paused = slot->m_bPaused;
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::SetChannelGroup(AudioChannel channel, AudioChannelGroup group) {
    State& s = *m_pkState;
    ChannelSlot* slot = s.FindChannel(channel);
    if (!slot) return AudioResult::InvalidHandle;
    if (!s.FindGroup(group)) return AudioResult::InvalidHandle;
    slot->m_uiGroup = group.m_uiIndex;
    s.ApplyGain(*slot);
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::Set3DAttributes(AudioChannel channel, const AudioVector* position,
                                               const AudioVector* velocity) {
    State& s = *m_pkState;
    ChannelSlot* slot = s.FindChannel(channel);
    if (!slot) return AudioResult::InvalidHandle;
    // A 2D channel stays at the listener whatever position it is given.
    if (!s.m_kSounds[slot->m_uiSound].m_b3D) return AudioResult::Ok;
    ALfloat value[3];
    // A null pointer leaves that attribute as it was.
    if (position) {
        s.ToAl(*position, value);
        alSourcefv(slot->m_uiSource, AL_POSITION, value);
    }
    if (velocity) {
        s.ToAl(*velocity, value);
        alSourcefv(slot->m_uiSource, AL_VELOCITY, value);
    }
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::Set3DMinMaxDistance(AudioChannel channel, float minDistance, float maxDistance) {
    ChannelSlot* slot = m_pkState->FindChannel(channel);
    if (!slot) return AudioResult::InvalidHandle;
    // The comparisons are negated so that NaN fails them as well. An infinite minimum would need
    // an infinite maximum, which the last test refuses.
    if (!(minDistance > 0.0f) || !(maxDistance >= minDistance) || !std::isfinite(maxDistance)) {
        return AudioResult::InvalidParameter;
    }
    // On a 2D channel both values are stored but change nothing that can be heard, as its rolloff
    // is 0.
    alSourcef(slot->m_uiSource, AL_REFERENCE_DISTANCE, minDistance);
    alSourcef(slot->m_uiSource, AL_MAX_DISTANCE, maxDistance);
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::SetVolume(AudioChannel channel, float volume) {
    State& s = *m_pkState;
    ChannelSlot* slot = s.FindChannel(channel);
    if (!slot) return AudioResult::InvalidHandle;
    if (!std::isfinite(volume)) return AudioResult::InvalidParameter;
    // Volume only attenuates: 3.0 is kept as 1.0, and -0.5 as 0.
    slot->m_fVolume = std::clamp(volume, 0.0f, 1.0f);
    s.ApplyGain(*slot);
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::IsPlaying(AudioChannel channel, bool& playing) {
    playing = false;
    State& s = *m_pkState;
    const ChannelSlot* slot = s.FindChannel(channel);
    if (!slot) return AudioResult::InvalidHandle;
    // A stream's source stops whenever it runs dry; Update decides when the stream has ended.
    if (slot->m_bPaused || s.m_kSounds[slot->m_uiSound].m_bStream) {
        playing = true;
        return AudioResult::Ok;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(slot->m_uiSource, AL_SOURCE_STATE, &state);
    // A whole sound that has ended reads as not playing at once, but its handle stays valid until
    // the channel is freed, usually by the next Update.
    playing = state != AL_STOPPED;
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::Stop(AudioChannel channel) {
    State& s = *m_pkState;
    if (!s.FindChannel(channel)) return AudioResult::InvalidHandle;
    // Makes the handle stale, so a second Stop with it gives InvalidHandle.
    s.FreeChannel(channel.m_uiIndex);
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::Set3DListenerAttributes(int listener, const AudioVector* position,
                                                       const AudioVector* velocity, const AudioVector* forward,
                                                       const AudioVector* up) {
    State& s = *m_pkState;
    // An OpenAL context has a single listener, so 0 is the only index accepted.
    if (listener != 0) return AudioResult::InvalidParameter;
    if (!s.IsOpen()) return AudioResult::NotInitialised;
    s.Activate();
    ALfloat value[3];
    if (position) {
        s.ToAl(*position, value);
        alListenerfv(AL_POSITION, value);
    }
    if (velocity) {
        s.ToAl(*velocity, value);
        alListenerfv(AL_VELOCITY, value);
    }
    if (forward || up) {
        // OpenAL takes both directions as one array, forward in elements 0 to 2 and up in 3 to 5,
        // so whichever is not given is filled in from the last one kept.
        if (forward) s.m_kListenerForward = *forward;
        if (up) s.m_kListenerUp = *up;
        ALfloat orientation[6];
        s.ToAl(s.m_kListenerForward, orientation);
        s.ToAl(s.m_kListenerUp, orientation + 3);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    return AudioResult::Ok;
}

AudioResult OpenAlAudioSystem::Update() {
    State& s = *m_pkState;
    // With NoSound there is nothing to keep going, so regular calls succeed; in the other modes a
    // call before Init is an error.
    if (!s.IsOpen()) return s.m_eOutput == AudioOutput::NoSound ? AudioResult::Ok : AudioResult::NotInitialised;
    s.Activate();
    for (std::uint32_t i = 0; i < s.m_kChannels.size(); ++i) {
        // Freeing leaves the slot in place, so the indexes stay right during the walk.
        if (s.m_kChannels[i].m_bLive && !s.UpdateChannel(i)) s.FreeChannel(i);
    }
    return AudioResult::Ok;
}

}  // namespace platform
