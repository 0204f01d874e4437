/*
 * Keeps the state of sounds, channels and groups in vectors of slots and writes system calls as
 * lines of text. A call first goes through Record, which logs it and looks up a scripted result;
 * anything but Ok ends the call before state changes. Calls on an existing handle mostly go on
 * through OnLive, which finds the slot with the matching Live overload and runs a lambda on it. A
 * slot's generation rises when it is filled and again when it is emptied, so old handles miss.
 * Init has to come before sounds can be created or played.
 */
#include "tests/support/audio/RecordingAudioSystem.h"

#include <cstdio>
#include <utility>

namespace test_support {

using platform::AudioChannel;
using platform::AudioChannelGroup;
using platform::AudioResult;
using platform::AudioSound;
using platform::AudioVector;

namespace {

std::string Hex(std::uint32_t uiValue) {
    char acText[16];
    std::snprintf(acText, sizeof(acText), "0x%08X", uiValue);
    return acText;
}

// %g keeps six significant digits and drops trailing zeros: 1.0 is written as 1 and 1000000 as
// 1e+06, and expected lines in tests have to match that.
std::string Number(double dValue) {
    char acText[32];
    std::snprintf(acText, sizeof(acText), "%g", dValue);
    return acText;
}

std::string Vector(const AudioVector* pkVector) {
    if (pkVector == nullptr) return "null";
    return "(" + Number(pkVector->x) + ", " + Number(pkVector->y) + ", " + Number(pkVector->z) + ")";
}

template <class Tag>
std::string Handle(char cKind, platform::AudioHandle<Tag> kHandle) {
    return cKind + std::to_string(kHandle.m_uiIndex) + "." + std::to_string(kHandle.m_uiGeneration);
}

// The result points into the given line, which has to stay alive. A line without a bracket comes
// back whole.
std::string_view OperationOf(std::string_view line) { return line.substr(0, line.find('(')); }

// The first slot that is not live, or a new one at the end.
template <class Slots>
std::uint32_t FreeIndex(Slots& kSlots) {
    // Taking the lowest free slot keeps handle numbers predictable: with slots 0 and 2 live, the
    // answer is 1.
    for (std::uint32_t i = 0; i < kSlots.size(); ++i) {
        if (!kSlots[i].m_bLive) return i;
    }
    // Growing the vector may move its elements, so a slot reference has to be taken after this
    // call.
    kSlots.emplace_back();
    return static_cast<std::uint32_t>(kSlots.size() - 1);
}

}  // namespace

// The whole name has to match: Set3D finds nothing, although Set3DAttributes begins with it.
std::vector<std::string> RecordingAudioSystem::CallsTo(std::string_view operation) const {
    std::vector<std::string> kLines;
    for (const std::string& kLine : *m_pkCalls) {
        if (OperationOf(kLine) == operation) kLines.push_back(kLine);
    }
    return kLines;
}

std::vector<std::string> RecordingAudioSystem::Operations() const {
    std::vector<std::string> kOperations;
    for (const std::string& kLine : *m_pkCalls) kOperations.emplace_back(OperationOf(kLine));
    return kOperations;
}

// The map holds failures only; an operation that is absent from it answers Ok. A second script for
// the same operation replaces the first.
void RecordingAudioSystem::ScriptResult(std::string_view operation, AudioResult result) {
    if (result == AudioResult::Ok) {
        if (auto kFound = m_kScripted.find(operation); kFound != m_kScripted.end()) m_kScripted.erase(kFound);
    } else {
        m_kScripted.insert_or_assign(std::string(operation), result);
    }
}

void RecordingAudioSystem::SetSoundLength(const std::string& path, std::uint32_t milliseconds) {
    m_kLengths[path] = milliseconds;
}

// Leaves no line in the log, unlike Stop, and ignores a stale handle.
void RecordingAudioSystem::FinishChannel(AudioChannel channel) {
    if (ChannelSlot* pkSlot = Live(channel)) EndChannel(*pkSlot);
}

std::uint32_t RecordingAudioSystem::LiveSoundCount() const {
    std::uint32_t uiCount = 0;
    for (const auto& kSlot : m_kSounds) uiCount += kSlot.m_bLive ? 1 : 0;
    return uiCount;
}

std::uint32_t RecordingAudioSystem::LiveGroupCount() const {
    std::uint32_t uiCount = 0;
    // Starts past the master group. Before the first Init the vector is empty and the loop does
    // not run.
    for (std::size_t i = 1; i < m_kGroups.size(); ++i) uiCount += m_kGroups[i].m_bLive ? 1 : 0;
    return uiCount;
}

// The cast lets a const method share the lookup, which changes nothing. The pointer leads into the
// slot vector, so it should be read before another sound is created, as that may move the slots.
const RecordingAudioSystem::SoundState* RecordingAudioSystem::FindSound(AudioSound sound) const {
    return const_cast<RecordingAudioSystem*>(this)->Live(sound);
}

const RecordingAudioSystem::ChannelState* RecordingAudioSystem::FindChannel(AudioChannel channel) const {
    const ChannelSlot* pkSlot = const_cast<RecordingAudioSystem*>(this)->Live(channel);
    return pkSlot != nullptr ? &pkSlot->m_kState : nullptr;
}

float RecordingAudioSystem::GroupVolume(AudioChannelGroup group) const {
    const Slot<GroupState>* pkSlot = const_cast<RecordingAudioSystem*>(this)->Live(group);
    return pkSlot != nullptr ? pkSlot->m_kState.m_fVolume : -1.0f;
}

// ---- Bookkeeping -----------------------------------------------------------------------------

AudioResult RecordingAudioSystem::Record(std::string_view operation, const std::string& arguments) {
    // Logging comes before the lookup, so calls that go on to fail are in the log too.
    m_pkCalls->push_back(std::string(operation) + "(" + arguments + ")");
    auto kFound = m_kScripted.find(operation);
    return kFound != m_kScripted.end() ? kFound->second : AudioResult::Ok;
}

// The scripted result comes before the handle check, so a scripted operation gives its result even
// for a stale handle. The lambda receives what the matching Live overload points to: the bare
// state for a sound, the whole slot for a channel or group.
template <class HandleType, class Apply>
AudioResult RecordingAudioSystem::OnLive(std::string_view operation, const std::string& arguments, HandleType handle,
                                         Apply&& apply) {
    const AudioResult eResult = Record(operation, arguments);
    if (eResult != AudioResult::Ok) return eResult;
    auto* pkLive = Live(handle);
    return pkLive != nullptr ? apply(*pkLive) : AudioResult::InvalidHandle;
}

AudioResult RecordingAudioSystem::CanPlay() const {
    // Checked first, so with NoSound the answer is OutputDisabled whether or not Init has run.
    if (m_eOutput == platform::AudioOutput::NoSound) return AudioResult::OutputDisabled;
    return m_bInitialised ? AudioResult::Ok : AudioResult::NotInitialised;
}

// The slot has to be live and the generations have to agree. The first sound in slot 0 is s0.1;
// releasing it moves the slot to generation 2 and the next sound there is s0.3, so s0.1 misses
// both times.
RecordingAudioSystem::SoundState* RecordingAudioSystem::Live(AudioSound sound) {
    if (sound.IsNone() || sound.m_uiIndex >= m_kSounds.size()) return nullptr;
    auto& kSlot = m_kSounds[sound.m_uiIndex];
    return kSlot.m_bLive && kSlot.m_uiGeneration == sound.m_uiGeneration ? &kSlot.m_kState : nullptr;
}

// Gives back the whole slot, because ending a channel has to change its live flag and generation.
RecordingAudioSystem::ChannelSlot* RecordingAudioSystem::Live(AudioChannel channel) {
    if (channel.IsNone() || channel.m_uiIndex >= m_kChannels.size()) return nullptr;
    ChannelSlot& kSlot = m_kChannels[channel.m_uiIndex];
    return kSlot.m_bLive && kSlot.m_uiGeneration == channel.m_uiGeneration ? &kSlot : nullptr;
}

RecordingAudioSystem::Slot<RecordingAudioSystem::GroupState>* RecordingAudioSystem::Live(AudioChannelGroup group) {
    if (group.IsNone() || group.m_uiIndex >= m_kGroups.size()) return nullptr;
    auto& kSlot = m_kGroups[group.m_uiIndex];
    return kSlot.m_bLive && kSlot.m_uiGeneration == group.m_uiGeneration ? &kSlot : nullptr;
}

void RecordingAudioSystem::EndChannel(ChannelSlot& slot) {
    // The generation moves on at once, so the old handle is stale even before the slot is reused.
    slot.m_bLive = false;
    ++slot.m_uiGeneration;
}

AudioResult RecordingAudioSystem::AddSound(SoundState state, AudioSound& sound) {
    const std::uint32_t uiIndex = FreeIndex(m_kSounds);
    auto& kSlot = m_kSounds[uiIndex];
    kSlot.m_bLive = true;
    ++kSlot.m_uiGeneration;
    // The length is copied at creation, so a later SetSoundLength leaves existing sounds as they
    // are.
    auto kLength = m_kLengths.find(state.m_kPath);
    state.m_uiLength = kLength != m_kLengths.end() ? kLength->second : 0;
    kSlot.m_kState = std::move(state);
    sound = AudioSound{uiIndex, kSlot.m_uiGeneration};
    return AudioResult::Ok;
}

// ---- The system --------------------------------------------------------------------------------

AudioResult RecordingAudioSystem::SetOutput(platform::AudioOutput output) {
    const AudioResult eResult = Record("SetOutput", std::to_string(static_cast<int>(output)));
    if (eResult != AudioResult::Ok) return eResult;
    // After Init the output already in use may be set again; only a change is refused, until
    // Close.
    if (m_bInitialised && output != m_eOutput) return AudioResult::AlreadyInitialised;
    m_eOutput = output;
    return AudioResult::Ok;
}

AudioResult RecordingAudioSystem::Init(std::uint32_t channelCount, std::uint32_t flags) {
    const AudioResult eResult = Record("Init", std::to_string(channelCount) + ", " + Hex(flags));
    if (eResult != AudioResult::Ok) return eResult;
    if (m_bInitialised) return AudioResult::AlreadyInitialised;
    // PlaySound relies on this, as it needs at least one channel to take over.
    if (channelCount == 0) return AudioResult::InvalidParameter;
    m_bInitialised = true;
    // New slots start at generation 0, so the first play on channel 0 yields c0.1.
    m_kChannels.assign(channelCount, ChannelSlot{});
    m_kGroups.assign(1, Slot<GroupState>{});
    m_kGroups[0].m_bLive = true;
    m_kGroups[0].m_uiGeneration = 1;
    return AudioResult::Ok;
}

AudioResult RecordingAudioSystem::Close() {
    const AudioResult eResult = Record("Close", "");
    if (eResult != AudioResult::Ok) return eResult;
    // Sound slots stay in the vector with a raised generation instead of being cleared, so sound
    // handles from before Close miss even after a new Init.
    for (auto& kSlot : m_kSounds) {
        if (kSlot.m_bLive) {
            kSlot.m_bLive = false;
            ++kSlot.m_uiGeneration;
        }
    }
    for (ChannelSlot& kSlot : m_kChannels) {
        if (kSlot.m_bLive) EndChannel(kSlot);
    }
    for (auto& kSlot : m_kGroups) {
        if (kSlot.m_bLive) {
            kSlot.m_bLive = false;
            ++kSlot.m_uiGeneration;
        }
    }
    // From here a new Init or another output is accepted. Scripted results, sound lengths, the
    // listener and the update count are kept.
    m_bInitialised = false;
    return AudioResult::Ok;
}

platform::AudioSystem* RecordingAudioSystem::GetOutputHandle() {
    // The result is dropped: a script for this operation does not change the pointer.
    Record("GetOutputHandle", "");
    return this;
}

// ---- Sounds --------------------------------------------------------------------------------------

AudioResult RecordingAudioSystem::CreateSound(std::string_view path, std::uint32_t mode, AudioSound& sound) {
    // Reset before anything can fail, so a caller's old handle does not survive an error.
    sound = AudioSound{};
    AudioResult eResult = Record("CreateSound", std::string(path) + ", " + Hex(mode));
    // The first failure wins: with the default output, an empty path before Init gives
    // NotInitialised, not FileNotFound.
    if (eResult == AudioResult::Ok) eResult = CanPlay();
    if (eResult == AudioResult::Ok && path.empty()) eResult = AudioResult::FileNotFound;
    if (eResult != AudioResult::Ok) return eResult;
    return AddSound(SoundState{std::string(path), mode, nullptr, 0}, sound);
}

AudioResult RecordingAudioSystem::CreateStream(platform::AudioStreamSource& source, std::uint32_t mode,
                                               AudioSound& sound) {
    sound = AudioSound{};
    AudioResult eResult = Record("CreateStream", Hex(mode));
    if (eResult == AudioResult::Ok) eResult = CanPlay();
    if (eResult != AudioResult::Ok) return eResult;
    // Only the source's address is kept; nothing here reads from it or owns it.
    return AddSound(SoundState{std::string(), mode, &source, 0}, sound);
}

AudioResult RecordingAudioSystem::GetSoundLength(AudioSound sound, std::uint32_t& milliseconds) {
    milliseconds = 0;
    return OnLive("GetSoundLength", Handle('s', sound), sound, [&](SoundState& kSound) {
        milliseconds = kSound.m_uiLength;
        return AudioResult::Ok;
    });
}

// Does not use OnLive, whose lambda would get only the SoundState, while releasing has to change
// the slot around it.
AudioResult RecordingAudioSystem::ReleaseSound(AudioSound sound) {
    const AudioResult eResult = Record("ReleaseSound", Handle('s', sound));
    if (eResult != AudioResult::Ok) return eResult;
    if (Live(sound) == nullptr) return AudioResult::InvalidHandle;
    for (ChannelSlot& kSlot : m_kChannels) {
        if (kSlot.m_bLive && kSlot.m_kState.m_kSound == sound) EndChannel(kSlot);
    }
    auto& kSlot = m_kSounds[sound.m_uiIndex];
    kSlot.m_bLive = false;
    ++kSlot.m_uiGeneration;
    return AudioResult::Ok;
}

// ---- Groups --------------------------------------------------------------------------------------

AudioResult RecordingAudioSystem::CreateChannelGroup(std::string_view name, AudioChannelGroup& group) {
    group = AudioChannelGroup{};
    const AudioResult eResult = Record("CreateChannelGroup", std::string(name));
    if (eResult != AudioResult::Ok) return eResult;
    if (!m_bInitialised) return AudioResult::NotInitialised;
    // Index 0 belongs to the master group, so the search begins at 1. The first group after Init
    // appends a slot and becomes g1.1; released and made again, it is g1.3.
    std::uint32_t uiIndex = 1;
    while (uiIndex < m_kGroups.size() && m_kGroups[uiIndex].m_bLive) ++uiIndex;
    if (uiIndex == m_kGroups.size()) m_kGroups.emplace_back();
    auto& kSlot = m_kGroups[uiIndex];
    kSlot.m_bLive = true;
    ++kSlot.m_uiGeneration;
    kSlot.m_kState = GroupState{};
    group = AudioChannelGroup{uiIndex, kSlot.m_uiGeneration};
    return AudioResult::Ok;
}

AudioResult RecordingAudioSystem::GetMasterChannelGroup(AudioChannelGroup& group) {
    group = AudioChannelGroup{};
    const AudioResult eResult = Record("GetMasterChannelGroup", "");
    if (eResult != AudioResult::Ok) return eResult;
    // Before the first Init there is no slot 0 to read, so this check has to come before the
    // handle is built.
    if (!m_bInitialised) return AudioResult::NotInitialised;
    group = AudioChannelGroup{0, m_kGroups[0].m_uiGeneration};
    return AudioResult::Ok;
}

AudioResult RecordingAudioSystem::SetGroupVolume(AudioChannelGroup group, float volume) {
    return OnLive("SetGroupVolume", Handle('g', group) + ", " + Number(volume), group, [&](auto& kSlot) {
        kSlot.m_kState.m_fVolume = volume;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::GetGroupVolume(AudioChannelGroup group, float& volume) {
    volume = 0.0f;
    return OnLive("GetGroupVolume", Handle('g', group), group, [&](auto& kSlot) {
        volume = kSlot.m_kState.m_fVolume;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::ReleaseChannelGroup(AudioChannelGroup group) {
    return OnLive("ReleaseChannelGroup", Handle('g', group), group, [&](auto& kSlot) {
        // OnLive has already matched the handle, so an outdated master handle gives InvalidHandle
        // and only the current one is refused here.
        if (group.m_uiIndex == 0) return AudioResult::InvalidParameter;
        const AudioChannelGroup master{0, m_kGroups[0].m_uiGeneration};
        // Channels of the group keep playing with their own settings; without the move they would
        // hold a handle to a released group.
        for (ChannelSlot& kChannel : m_kChannels) {
            if (kChannel.m_bLive && kChannel.m_kState.m_kGroup == group) kChannel.m_kState.m_kGroup = master;
        }
        kSlot.m_bLive = false;
        ++kSlot.m_uiGeneration;
        return AudioResult::Ok;
    });
}

// ---- Channels ------------------------------------------------------------------------------------

AudioResult RecordingAudioSystem::PlaySound(AudioSound sound, bool startPaused, AudioChannel& channel) {
    channel = AudioChannel{};
    AudioResult eResult = Record("PlaySound", Handle('s', sound) + ", " + (startPaused ? "paused" : "playing"));
    if (eResult == AudioResult::Ok) eResult = CanPlay();
    if (eResult != AudioResult::Ok) return eResult;
    if (Live(sound) == nullptr) return AudioResult::InvalidHandle;
    // Takes the first free channel, or else the one with the lowest start order. With three busy
    // channels of orders 4, 2 and 3, uiIndex goes from 0 to 1 and stays there, so channel 1 is
    // taken over and gets order 5.
    std::uint32_t uiIndex = 0;
    bool bFree = false;
    for (std::uint32_t i = 0; i < m_kChannels.size() && !bFree; ++i) {
        if (!m_kChannels[i].m_bLive) {
            uiIndex = i;
            bFree = true;
        } else if (m_kChannels[i].m_ullStartOrder < m_kChannels[uiIndex].m_ullStartOrder) {
            uiIndex = i;
        }
    }
    ChannelSlot& kSlot = m_kChannels[uiIndex];
    // Ending the old play raises the generation once and the new play raises it again: c1.1 goes
    // stale and the new handle is c1.3.
    if (kSlot.m_bLive) EndChannel(kSlot);
    kSlot.m_bLive = true;
    ++kSlot.m_uiGeneration;
    kSlot.m_ullStartOrder = ++m_ullPlays;
    kSlot.m_kState = ChannelState{};
    kSlot.m_kState.m_kSound = sound;
    kSlot.m_kState.m_kGroup = AudioChannelGroup{0, m_kGroups[0].m_uiGeneration};
    kSlot.m_kState.m_bPaused = startPaused;
    channel = AudioChannel{uiIndex, kSlot.m_uiGeneration};
    return AudioResult::Ok;
}

AudioResult RecordingAudioSystem::SetPaused(AudioChannel channel, bool paused) {
    return OnLive("SetPaused", Handle('c', channel) + ", " + (paused ? "true" : "false"), channel, [&](auto& kSlot) {
        kSlot.m_kState.m_bPaused = paused;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::GetPaused(AudioChannel channel, bool& paused) {
    paused = false;
    return OnLive("GetPaused", Handle('c', channel), channel, [&](auto& kSlot) {
        paused = kSlot.m_kState.m_bPaused;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::SetChannelGroup(AudioChannel channel, AudioChannelGroup group) {
    return OnLive("SetChannelGroup", Handle('c', channel) + ", " + Handle('g', group), channel, [&](auto& kSlot) {
        // OnLive has checked only the channel, so the group needs its own lookup. On failure the
        // channel stays in its former group.
        if (Live(group) == nullptr) return AudioResult::InvalidHandle;
        kSlot.m_kState.m_kGroup = group;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::Set3DAttributes(AudioChannel channel, const AudioVector* position,
                                                  const AudioVector* velocity) {
    const std::string kArguments = Handle('c', channel) + ", " + Vector(position) + ", " + Vector(velocity);
    return OnLive("Set3DAttributes", kArguments, channel, [&](auto& kSlot) {
        // A null pointer leaves the stored value alone, so position and velocity can be set
        // separately.
        if (position != nullptr) kSlot.m_kState.m_kPosition = *position;
        if (velocity != nullptr) kSlot.m_kState.m_kVelocity = *velocity;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::Set3DMinMaxDistance(AudioChannel channel, float minDistance, float maxDistance) {
    const std::string kArguments = Handle('c', channel) + ", " + Number(minDistance) + ", " + Number(maxDistance);
    return OnLive("Set3DMinMaxDistance", kArguments, channel, [&](auto& kSlot) {
        // The negated comparison refuses a NaN minimum along with 0 and negative values. Distances
        // 5 and 5 are stored; 5 and 4 are refused and the earlier pair stays.
        if (!(minDistance > 0.0f) || maxDistance < minDistance) return AudioResult::InvalidParameter;
        kSlot.m_kState.m_fMinDistance = minDistance;
        kSlot.m_kState.m_fMaxDistance = maxDistance;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::SetVolume(AudioChannel channel, float volume) {
    return OnLive("SetVolume", Handle('c', channel) + ", " + Number(volume), channel, [&](auto& kSlot) {
        kSlot.m_kState.m_fVolume = volume;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::IsPlaying(AudioChannel channel, bool& playing) {
    playing = false;
    return OnLive("IsPlaying", Handle('c', channel), channel, [&](auto&) {
        // Being live is enough, so a paused channel counts as playing too. Once the channel has
        // ended, the lambda is not reached and the answer stays false.
        playing = true;
        return AudioResult::Ok;
    });
}

AudioResult RecordingAudioSystem::Stop(AudioChannel channel) {
    return OnLive("Stop", Handle('c', channel), channel, [&](ChannelSlot& kSlot) {
        EndChannel(kSlot);
        return AudioResult::Ok;
    });
}

// ---- Listener and update -------------------------------------------------------------------------

AudioResult RecordingAudioSystem::Set3DListenerAttributes(int listener, const AudioVector* position,
                                                          const AudioVector* velocity, const AudioVector* forward,
                                                          const AudioVector* up) {
    const AudioResult eResult = Record("Set3DListenerAttributes", std::to_string(listener) + ", " + Vector(position) +
                                                                      ", " + Vector(velocity) + ", " + Vector(forward) +
                                                                      ", " + Vector(up));
    if (eResult != AudioResult::Ok) return eResult;
    // Only listener 0 exists. Init is not required, so the listener can be placed beforehand.
    if (listener != 0) return AudioResult::InvalidParameter;
    if (position != nullptr) m_kListener.m_kPosition = *position;
    if (velocity != nullptr) m_kListener.m_kVelocity = *velocity;
    if (forward != nullptr) m_kListener.m_kForward = *forward;
    if (up != nullptr) m_kListener.m_kUp = *up;
    return AudioResult::Ok;
}

AudioResult RecordingAudioSystem::Update() {
    const AudioResult eResult = Record("Update", "");
    if (eResult != AudioResult::Ok) return eResult;
    // Updates scripted to fail are logged but not counted, and ClearCalls does not reset the
    // count.
    ++m_uiUpdates;
    return AudioResult::Ok;
}

}  // namespace test_support
