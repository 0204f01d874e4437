/*
 * Plays the sounds of an emitter's current state and keeps a record for each, in one list for
 * persistent sounds and one for one-shots. SetSoundSet must come before SetState, and SetState
 * before PlayOneShot, as each looks its name up in what the one before found. Play starts a sound;
 * timer events free finished one-shots, and moving events carry 3D channels along with the
 * emitter. Once no channel plays, OnEvent drops the remaining records. A record must leave its
 * list and lose its timer before it is freed.
 */
#include "shell/sound/BrSoundEmitter.h"

#include "engine/core/math/NiVec3.h"
#include "shell/sound/BrMovingEmitterSource.h"
#include "shell/sound/BrSoundChannel.h"
#include "shell/sound/BrSoundDefinition.h"
#include "shell/sound/BrSoundDefinitionSet.h"
#include "shell/sound/BrSoundFinishedBroadcaster.h"
#include "shell/sound/BrSoundManager.h"
#include "shell/sound/BrSoundState.h"
#include "shell/sound/BrSoundTimers.h"

namespace {

// The slot the record lists take their nodes from.
constexpr std::uint32_t kSlotCategory = 9;
constexpr std::uint32_t kSlotSub = 10;

platform::AudioVector ToAudio(const NiVec3& kVector) { return platform::AudioVector{kVector.x, kVector.y, kVector.z}; }

// Puts a 3D channel at the emitter, with its velocity when it moves (a stationary one sets
// none), and lets it carry from the definition's near distance out to kMaxDistance.
void Place3D(platform::AudioSystem& kSystem, platform::AudioChannel kChannel, const BrSoundEmitter& kEmitter,
             bool bMoving, float fNear) {
    NiVec3 kPosition;
    kEmitter.GetPosition(kPosition);
    const platform::AudioVector kAudioPosition = ToAudio(kPosition);
    platform::AudioVector kAudioVelocity;
    if (bMoving) {
        NiVec3 kVelocity;
        kEmitter.GetVelocity(kVelocity);
        kAudioVelocity = ToAudio(kVelocity);
    }
    kSystem.Set3DAttributes(kChannel, &kAudioPosition, bMoving ? &kAudioVelocity : nullptr);
    kSystem.Set3DMinMaxDistance(kChannel, fNear, BrSoundEmitter::kMaxDistance);
}

// Visits the records of both lists until the visitor returns true. The next node is read after the
// visit, so a visitor must not take records out of the lists.
template <class Visit>
void ForEachRecord(const BrList<BrSoundChannel>& kFirst, const BrList<BrSoundChannel>& kSecond, Visit&& visit) {
    for (const BrList<BrSoundChannel>* pkList : {&kFirst, &kSecond}) {
        for (auto* pkNode = pkList->GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
            if (visit(pkNode->m_pkValue)) {
                return;
            }
        }
    }
}

}  // namespace

BrSoundEmitter::BrSoundEmitter()
    : m_kStateChannels(kSlotCategory, kSlotSub), m_kOneShotChannels(kSlotCategory, kSlotSub) {}

BrSoundEmitter::~BrSoundEmitter() {
    // An announcement under way ends without touching the emitter; a record a listener
    // removed during it is no longer listed, so it goes here.
    for (Announcement* pkAnnouncement = m_pkAnnouncements; pkAnnouncement != nullptr;
         pkAnnouncement = pkAnnouncement->m_pkOuter) {
        pkAnnouncement->m_bEmitterGone = true;
        if (pkAnnouncement->m_bRemoved) {
            BrSoundChannel::ReleaseAndFree(pkAnnouncement->m_pkRecord);
        }
    }
    m_pkAnnouncements = nullptr;
    // The moving source and the timers are told to forget the emitter before the records go, so
    // neither is left with a pointer to something freed.
    StopMoving();
    if (g_pkSoundTimers != nullptr) {
        g_pkSoundTimers->CancelAll(this);
    }
    ReleaseAll(m_kStateChannels);
    ReleaseAll(m_kOneShotChannels);
}

void BrSoundEmitter::GetVelocity(NiVec3& kVelocity) const { kVelocity = NiVec3(0.0f, 0.0f, 0.0f); }

void BrSoundEmitter::SetSoundSet(const char* pcName) {
    // The current state and its sounds stay as they are; the new set takes effect with the next
    // SetState.
    m_pkSet = g_pkSoundManager != nullptr ? g_pkSoundManager->FindDefinitionSet(pcName) : nullptr;
}

void BrSoundEmitter::SetState(const char* pcName) {
    // The old state's sounds end even when the new name is not found. One-shots play on across the
    // change. No timers need cancelling here, since only one-shots are given one.
    ReleaseAll(m_kStateChannels);
    m_pkState = m_pkSet != nullptr ? m_pkSet->FindState(pcName) : nullptr;
    if (m_pkState == nullptr) {
        return;
    }
    for (auto* pkNode = m_pkState->GetPersistent().GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        if (BrSoundChannel* pkRecord = Play(pkNode->m_pkValue)) {
            if (m_kStateChannels.PushFront(pkRecord) == nullptr) {
                BrSoundChannel::ReleaseAndFree(pkRecord);
            }
        }
    }
}

BrSoundChannel* BrSoundEmitter::PlayOneShot(const char* pcName) {
    BrSoundDefinition* pkDefinition = m_pkState != nullptr ? m_pkState->FindEvent(pcName) : nullptr;
    BrSoundChannel* pkRecord = pkDefinition != nullptr ? Play(pkDefinition) : nullptr;
    if (pkRecord == nullptr) {
        return nullptr;
    }
    if (m_kOneShotChannels.PushFront(pkRecord) == nullptr) {
        BrSoundChannel::ReleaseAndFree(pkRecord);
        return nullptr;
    }
    // The length of the sound actually played: a definition without a shared sound made its
    // own, and a timer of 0 would cut it at the next step.
    if (!pkDefinition->IsLooping() && g_pkSoundTimers != nullptr) {
        g_pkSoundTimers->Schedule(this, pkRecord->GetLength(), pkRecord);
    }
    return pkRecord;
}

BrSoundChannel* BrSoundEmitter::Play(BrSoundDefinition* pkDefinition) {
    if (pkDefinition == nullptr || g_pkSoundManager == nullptr || g_pkSoundManager->IsSoundDisabled()) {
        return nullptr;
    }
    platform::AudioSystem* pkSystem = g_pkSoundManager->GetSystem();
    if (pkSystem == nullptr) {
        return nullptr;
    }
    const platform::AudioChannelGroup kGroup =
        g_pkSoundManager->GetChannelGroup(static_cast<std::uint32_t>(pkDefinition->GetType()));
    platform::AudioSound kOwnSound;
    platform::AudioSound kSound = pkDefinition->GetSound();
    // A music definition hands out its shared stream and kOwnSound stays empty, so the record will
    // not release the stream. Otherwise a sound is made for this play and the record owns it.
    if (kSound.IsNone()) {
        kOwnSound = pkDefinition->CreateSound();
        kSound = kOwnSound;
    }
    platform::AudioChannel kChannel;
    // The channel starts paused so that a 3D sound is placed before it can be heard.
    pkSystem->PlaySound(kSound, true, kChannel);
    BrSoundChannel* pkRecord = BrSoundChannel::Create(kOwnSound, pkDefinition, kChannel);
    if (pkRecord == nullptr) {
        // Without memory for a record, a temporary one on the stack stops the channel and releases
        // the own sound, so neither is left behind.
        BrSoundChannel kUnlisted(kOwnSound, pkDefinition, kChannel);
        kUnlisted.Release();
        return nullptr;
    }
    if (pkDefinition->GetType() == BrSoundDefinition::TYPE_3D) {
        // A moving emitter carries its 3D channels along from now on.
        const bool bMoving = !IsStationary();
        if (bMoving) {
            StartMoving();
        }
        Place3D(*pkSystem, kChannel, *this, bMoving, pkDefinition->GetNear());
    }
    pkSystem->SetPaused(kChannel, false);
    pkSystem->SetChannelGroup(kChannel, kGroup);
    return pkRecord;
}

void BrSoundEmitter::RemoveChannel(BrSoundChannel* pkRecord) {
    if (pkRecord == nullptr) {
        return;
    }
    // The caller does not say which list holds the record, so both are tried. The timer is
    // cancelled as well, or it would later hand back a freed record.
    m_kStateChannels.RemoveValue(pkRecord);
    m_kOneShotChannels.RemoveValue(pkRecord);
    if (g_pkSoundTimers != nullptr) {
        g_pkSoundTimers->Cancel(this, pkRecord);
    }
    // The announcement still holds the record and frees it once the listeners are done.
    if (Announcement* pkAnnouncement = FindAnnouncement(pkRecord)) {
        pkAnnouncement->m_bRemoved = true;
        pkRecord->Release();
        return;
    }
    BrSoundChannel::ReleaseAndFree(pkRecord);
}

// Announcements can be nested when a listener sets off another timer event, so the search runs
// from the innermost outwards.
BrSoundEmitter::Announcement* BrSoundEmitter::FindAnnouncement(const BrSoundChannel* pkRecord) const {
    for (Announcement* pkAnnouncement = m_pkAnnouncements; pkAnnouncement != nullptr;
         pkAnnouncement = pkAnnouncement->m_pkOuter) {
        if (pkAnnouncement->m_pkRecord == pkRecord) {
            return pkAnnouncement;
        }
    }
    return nullptr;
}

void BrSoundEmitter::SetPaused(bool bPaused) {
    ForEachRecord(m_kStateChannels, m_kOneShotChannels, [bPaused](BrSoundChannel* pkRecord) {
        pkRecord->SetPaused(bPaused);
        return false;
    });
}

bool BrSoundEmitter::IsPlaying() const {
    if (g_pkSoundManager == nullptr || g_pkSoundManager->IsSoundDisabled()) {
        return false;
    }
    // A moving emitter counts as playing until OnEvent has taken it off the moving source, even if
    // its last channel has just ended.
    return m_bMoving || AnyChannelPlaying();
}

// ---- Events ----------------------------------------------------------------------------------

void BrSoundEmitter::OnEvent(BrEventSource* pkSource) {
    if (pkSource == nullptr) {
        return;
    }
    if (pkSource == g_pkMovingEmitterSource) {
        FollowEmitter();
    } else if (pkSource == g_pkSoundTimers) {
        // False means that a listener destroyed this emitter during the announcement, so no member
        // may be touched from here on.
        if (!OnTimerDue()) {
            return;
        }
        // With a 3D record left a moving emitter stays on the moving source, whose next
        // event does the clean-up.
        if (m_bMoving && HasRecord3D()) {
            return;
        }
        // No 3D record is left to carry along, or the emitter was not moving. 2D sounds and music
        // may still play and do not need the moving source.
        StopMoving();
    }
    // One playing channel keeps all the records. If a one-shot ends while a persistent loop still
    // plays, only the one-shot's record has been freed by OnTimerDue and the loop goes on.
    if (AnyChannelPlaying()) {
        return;
    }
    // The state itself is kept, so PlayOneShot still works after this clean-up.
    ForgetFinishedRecords();
    StopMoving();
}

void BrSoundEmitter::FollowEmitter() {
    platform::AudioSystem* pkSystem = g_pkSoundManager != nullptr ? g_pkSoundManager->GetSystem() : nullptr;
    if (pkSystem == nullptr) {
        return;
    }
    NiVec3 kPosition;
    NiVec3 kVelocity;
    GetPosition(kPosition);
    GetVelocity(kVelocity);
    const platform::AudioVector kAudioPosition = ToAudio(kPosition);
    const platform::AudioVector kAudioVelocity = ToAudio(kVelocity);
    // Position and velocity are read once and given to every 3D record; 2D and music channels have
    // no place in the world and are skipped.
    ForEachRecord(m_kStateChannels, m_kOneShotChannels, [&](BrSoundChannel* pkRecord) {
        if (pkRecord->Is3D()) {
            pkSystem->Set3DAttributes(pkRecord->GetChannel(), &kAudioPosition, &kAudioVelocity);
        }
        return false;
    });
}

bool BrSoundEmitter::OnTimerDue() {
    BrSoundChannel* pkRecord = g_pkSoundTimers->GetDueRecord();
    if (pkRecord == nullptr) {
        // A timer event without a record still returns true, so that OnEvent goes on to its
        // clean-up check.
        return true;
    }
    if (g_pkSoundFinishedBroadcaster != nullptr) {
        // The announcement lives on the stack and is linked in front of any outer one. Through it,
        // RemoveChannel and the destructor can leave word while the listeners run.
        Announcement kAnnouncement{pkRecord, m_pkAnnouncements};
        m_pkAnnouncements = &kAnnouncement;
        g_pkSoundFinishedBroadcaster->Notify(pkRecord);
        // The flag is read from the local object because the emitter may no longer exist. Its
        // destructor has then freed the record already, either from its list or through the
        // announcement.
        if (kAnnouncement.m_bEmitterGone) {
            return false;
        }
        m_pkAnnouncements = kAnnouncement.m_pkOuter;
    }
    // If a listener has already removed the record, these two calls find nothing, and the record
    // is freed once, below.
    m_kStateChannels.RemoveValue(pkRecord);
    m_kOneShotChannels.RemoveValue(pkRecord);
    // With the channel forgotten, ReleaseAndFree does not stop it but still releases the record's
    // own sound.
    pkRecord->ClearChannel();
    BrSoundChannel::ReleaseAndFree(pkRecord);
    return true;
}

bool BrSoundEmitter::HasRecord3D() const {
    bool bFound = false;
    ForEachRecord(m_kStateChannels, m_kOneShotChannels, [&bFound](BrSoundChannel* pkRecord) {
        // The visit stops at the first 3D record, so the last value stored is the answer; with no
        // records it stays false.
        bFound = pkRecord->Is3D();
        return bFound;
    });
    return bFound;
}

bool BrSoundEmitter::AnyChannelPlaying() const {
    bool bPlaying = false;
    ForEachRecord(m_kStateChannels, m_kOneShotChannels, [&bPlaying](BrSoundChannel* pkRecord) {
        bPlaying = pkRecord->IsPlaying();
        return bPlaying;
    });
    return bPlaying;
}

void BrSoundEmitter::StartMoving() {
    // The flag limits the emitter to one registration, however many 3D sounds it starts.
    // StopMoving relies on the same flag, so calling it again has no effect.
    if (!m_bMoving && g_pkMovingEmitterSource != nullptr) {
        g_pkMovingEmitterSource->AddEmitter(this);
    }
    m_bMoving = true;
}

void BrSoundEmitter::StopMoving() {
    if (m_bMoving && g_pkMovingEmitterSource != nullptr) {
        g_pkMovingEmitterSource->RemoveEmitter(this);
    }
    m_bMoving = false;
}

void BrSoundEmitter::ForgetFinishedRecords() {
    // Their timers go too: a timer left behind would hand a freed record back later.
    if (g_pkSoundTimers != nullptr) {
        g_pkSoundTimers->CancelAll(this);
    }
    // The channels have ended, so they are cleared first and ReleaseAll only has the own sounds
    // and the records left to free.
    ForEachRecord(m_kStateChannels, m_kOneShotChannels, [](BrSoundChannel* pkRecord) {
        pkRecord->ClearChannel();
        return false;
    });
    ReleaseAll(m_kStateChannels);
    ReleaseAll(m_kOneShotChannels);
}

void BrSoundEmitter::ReleaseAll(BrList<BrSoundChannel>& kRecords) {
    for (auto* pkNode = kRecords.GetFirst(); pkNode != nullptr; pkNode = pkNode->m_pkNext) {
        // The node is separate from the record, so its link can still be followed after the record
        // is freed. Until Clear runs the list holds dead pointers, so nothing may walk it in
        // between.
        BrSoundChannel::ReleaseAndFree(pkNode->m_pkValue);
    }
    kRecords.Clear();
}
