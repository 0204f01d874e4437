#pragma once
// An audio system for tests of the sound and video layers: it plays nothing, writes every
// call with its arguments to a text log, answers scripted results, and keeps the rules of
// platform::AudioSystem that a caller can see:
// - handles carry generations: a released sound or group, and a channel that was stopped,
//   taken over or finished by the test, answer InvalidHandle from then on;
// - Init opens the given number of channels and makes the master group; a play while every
//   channel is busy takes over the one that has played longest;
// - before Init, and after SetOutput(NoSound), creating and playing sounds fail;
// - releasing a sound stops its channels, releasing a group moves its channels to the
//   master group, Close releases everything.
// Sounds are not read from disk: any path makes a sound, whose length the test sets.

#include "platform/audio/AudioSystem.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class RecordingAudioSystem final : public platform::AudioSystem {
public:
    struct SoundState {
        std::string m_kPath;  // empty for a stream fed by a source
        std::uint32_t m_uiMode = 0;
        platform::AudioStreamSource* m_pkSource = nullptr;
        std::uint32_t m_uiLength = 0;  // milliseconds
    };

    struct ChannelState {
        platform::AudioSound m_kSound;
        platform::AudioChannelGroup m_kGroup;
        bool m_bPaused = false;
        float m_fVolume = 1.0f;
        platform::AudioVector m_kPosition;
        platform::AudioVector m_kVelocity;
        float m_fMinDistance = 1.0f;
        float m_fMaxDistance = 10000.0f;
    };

    struct ListenerState {
        platform::AudioVector m_kPosition;
        platform::AudioVector m_kVelocity;
        platform::AudioVector m_kForward{0.0f, 0.0f, -1.0f};
        platform::AudioVector m_kUp{0.0f, 1.0f, 0.0f};
    };

    // The log goes to `pkLog` when one is given, so that it outlives the system (an owner
    // that destroys the system can still be checked for what it did on the way out).
    explicit RecordingAudioSystem(std::vector<std::string>* pkLog = nullptr) : m_pkCalls(pkLog != nullptr ? pkLog : &m_kOwnCalls) {}

    // --- The log ---------------------------------------------------------------------------
    // One line per call, in order: the operation and its arguments. Modes and flags are
    // written as 0x%08X, floats as %g, vectors as (x, y, z) or null, handles as s<index>.<gen>
    // (sounds), c (channels) and g (groups), a paused start as "paused" or "playing":
    //   "Init(200, 0x00000002)"  "CreateSound(GameData\Sounds\a.wav, 0x080000C2)"
    //   "PlaySound(s1.1, paused)"  "Set3DListenerAttributes(0, (1, 2, 3), null, (1, 0, 0), (0, 1, 0))"
    const std::vector<std::string>& Calls() const { return *m_pkCalls; }
    // The lines of one operation, in order.
    std::vector<std::string> CallsTo(std::string_view operation) const;
    // The operations alone, in order.
    std::vector<std::string> Operations() const;
    void ClearCalls() { m_pkCalls->clear(); }

    // --- Scripting --------------------------------------------------------------------------
    // From now on the operation is logged, answers `result` and changes nothing; Ok gives it
    // back its own answers.
    void ScriptResult(std::string_view operation, platform::AudioResult result);
    // Sounds created from this path afterwards report this length (0 unless set).
    void SetSoundLength(const std::string& path, std::uint32_t milliseconds);
    // The channel ends as if its sound had played out: its handle goes stale.
    void FinishChannel(platform::AudioChannel channel);

    // --- What the calls left ----------------------------------------------------------------
    bool IsInitialised() const { return m_bInitialised; }
    platform::AudioOutput GetOutput() const { return m_eOutput; }
    std::uint32_t GetChannelCount() const { return static_cast<std::uint32_t>(m_kChannels.size()); }
    std::uint32_t LiveSoundCount() const;
    // Groups made by CreateChannelGroup and not released (the master group is not counted).
    std::uint32_t LiveGroupCount() const;
    // Null for a stale or unknown handle.
    const SoundState* FindSound(platform::AudioSound sound) const;
    const ChannelState* FindChannel(platform::AudioChannel channel) const;
    // -1 for a stale or unknown handle.
    float GroupVolume(platform::AudioChannelGroup group) const;
    const ListenerState& GetListener() const { return m_kListener; }
    std::uint32_t UpdateCount() const { return m_uiUpdates; }

    // --- platform::AudioSystem --------------------------------------------------------------
    platform::AudioResult SetOutput(platform::AudioOutput output) override;
    platform::AudioResult Init(std::uint32_t channelCount, std::uint32_t flags) override;
    platform::AudioResult Close() override;
    platform::AudioSystem* GetOutputHandle() override;

    platform::AudioResult CreateSound(std::string_view path, std::uint32_t mode, platform::AudioSound& sound) override;
    platform::AudioResult CreateStream(platform::AudioStreamSource& source, std::uint32_t mode,
                                       platform::AudioSound& sound) override;
    platform::AudioResult GetSoundLength(platform::AudioSound sound, std::uint32_t& milliseconds) override;
    platform::AudioResult ReleaseSound(platform::AudioSound sound) override;

    platform::AudioResult CreateChannelGroup(std::string_view name, platform::AudioChannelGroup& group) override;
    platform::AudioResult GetMasterChannelGroup(platform::AudioChannelGroup& group) override;
    platform::AudioResult SetGroupVolume(platform::AudioChannelGroup group, float volume) override;
    platform::AudioResult GetGroupVolume(platform::AudioChannelGroup group, float& volume) override;
    platform::AudioResult ReleaseChannelGroup(platform::AudioChannelGroup group) override;

    platform::AudioResult PlaySound(platform::AudioSound sound, bool startPaused,
                                    platform::AudioChannel& channel) override;
    platform::AudioResult SetPaused(platform::AudioChannel channel, bool paused) override;
    platform::AudioResult GetPaused(platform::AudioChannel channel, bool& paused) override;
    platform::AudioResult SetChannelGroup(platform::AudioChannel channel, platform::AudioChannelGroup group) override;
    platform::AudioResult Set3DAttributes(platform::AudioChannel channel, const platform::AudioVector* position,
                                          const platform::AudioVector* velocity) override;
    platform::AudioResult Set3DMinMaxDistance(platform::AudioChannel channel, float minDistance,
                                              float maxDistance) override;
    platform::AudioResult SetVolume(platform::AudioChannel channel, float volume) override;
    platform::AudioResult IsPlaying(platform::AudioChannel channel, bool& playing) override;
    platform::AudioResult Stop(platform::AudioChannel channel) override;

    platform::AudioResult Set3DListenerAttributes(int listener, const platform::AudioVector* position,
                                                  const platform::AudioVector* velocity,
                                                  const platform::AudioVector* forward,
                                                  const platform::AudioVector* up) override;
    platform::AudioResult Update() override;

private:
    template <class State>
    struct Slot {
        std::uint32_t m_uiGeneration = 0;
        bool m_bLive = false;
        State m_kState;
    };
    struct GroupState {
        float m_fVolume = 1.0f;
    };
    struct ChannelSlot : Slot<ChannelState> {
        std::uint64_t m_ullStartOrder = 0;
    };

    // Logs the line and answers the scripted result of the operation, or Ok.
    platform::AudioResult Record(std::string_view operation, const std::string& arguments);
    // Logs the call; unless a result is scripted, answers InvalidHandle for a stale handle and
    // otherwise what `apply` answers after changing the handle's live state.
    template <class HandleType, class Apply>
    platform::AudioResult OnLive(std::string_view operation, const std::string& arguments, HandleType handle,
                                 Apply&& apply);
    // Ok when sounds may be made and played now.
    platform::AudioResult CanPlay() const;
    platform::AudioResult AddSound(SoundState state, platform::AudioSound& sound);
    SoundState* Live(platform::AudioSound sound);
    ChannelSlot* Live(platform::AudioChannel channel);
    Slot<GroupState>* Live(platform::AudioChannelGroup group);
    void EndChannel(ChannelSlot& slot);

    std::vector<std::string> m_kOwnCalls;
    std::vector<std::string>* m_pkCalls;
    std::map<std::string, platform::AudioResult, std::less<>> m_kScripted;
    std::map<std::string, std::uint32_t> m_kLengths;
    bool m_bInitialised = false;
    platform::AudioOutput m_eOutput = platform::AudioOutput::AutoDetect;
    std::vector<Slot<SoundState>> m_kSounds;
    std::vector<ChannelSlot> m_kChannels;
    // Index 0 is the master group.
    std::vector<Slot<GroupState>> m_kGroups;
    ListenerState m_kListener;
    std::uint64_t m_ullPlays = 0;
    std::uint32_t m_uiUpdates = 0;
};

}  // namespace test_support
