/*
 * Carries out the operations of one playing sound on the audio system and manages the record's
 * memory. Each call asks the sound manager for the system again and does nothing, or answers
 * false, when there is no system or no channel. Create and ReleaseAndFree belong together, since
 * both use the same memory slot.
 */
#include "shell/sound/BrSoundChannel.h"

#include "core/memory/BrAlloc.h"
#include "shell/sound/BrSoundDefinition.h"
#include "shell/sound/BrSoundManager.h"

namespace {

// The records come from the sound layer's slot.
constexpr std::uint32_t kSoundCategory = 9;
constexpr std::uint32_t kRecordSub = 9;

platform::AudioSystem* System() { return g_pkSoundManager != nullptr ? g_pkSoundManager->GetSystem() : nullptr; }

// The system, when there is one and a channel for it to act on.
platform::AudioSystem* SystemFor(platform::AudioChannel kChannel) { return kChannel.IsNone() ? nullptr : System(); }

}  // namespace

void BrSoundChannel::SetVolume(float fVolume) {
    if (platform::AudioSystem* pkSystem = SystemFor(m_kChannel)) {
        pkSystem->SetVolume(m_kChannel, fVolume);
    }
}

bool BrSoundChannel::Is3D() const {
    return m_pkDefinition != nullptr && m_pkDefinition->GetType() == BrSoundDefinition::TYPE_3D;
}

bool BrSoundChannel::IsPlaying() const {
    bool bPlaying = false;
    if (platform::AudioSystem* pkSystem = SystemFor(m_kChannel)) {
        pkSystem->IsPlaying(m_kChannel, bPlaying);
    }
    return bPlaying;
}

void BrSoundChannel::SetPaused(bool bPaused) {
    if (platform::AudioSystem* pkSystem = SystemFor(m_kChannel)) {
        pkSystem->SetPaused(m_kChannel, bPaused);
    }
}

float BrSoundChannel::GetLength() const {
    // The definition's length covers its shared sound only, so a sound made for this play has to
    // be measured itself.
    if (!m_kOwnSound.IsNone()) {
        return BrSoundDefinition::LengthOf(m_kOwnSound);
    }
    return m_pkDefinition != nullptr ? m_pkDefinition->GetLength() : 0.0f;
}

void BrSoundChannel::Release() {
    platform::AudioSystem* pkSystem = System();
    // The channel is stopped before the sound it plays is released. Both handles are emptied
    // afterwards, even without a system, so a second Release does nothing. The emitter relies on
    // this when it releases a record early and frees it later.
    if (pkSystem != nullptr) {
        if (!m_kChannel.IsNone()) {
            pkSystem->Stop(m_kChannel);
        }
        if (!m_kOwnSound.IsNone()) {
            pkSystem->ReleaseSound(m_kOwnSound);
        }
    }
    m_kChannel = platform::AudioChannel{};
    m_kOwnSound = platform::AudioSound{};
}

BrSoundChannel* BrSoundChannel::Create(platform::AudioSound kOwnSound, BrSoundDefinition* pkDefinition,
                                       platform::AudioChannel kChannel) {
    return BrNew<BrSoundChannel>(kSoundCategory, kRecordSub, kOwnSound, pkDefinition, kChannel);
}

void BrSoundChannel::ReleaseAndFree(BrSoundChannel* pkRecord) {
    if (pkRecord != nullptr) {
        pkRecord->Release();
        BrDeleteTyped(kSoundCategory, kRecordSub, pkRecord);
    }
}
