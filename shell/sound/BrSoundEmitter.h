#pragma once
// Anything that makes sound: holds a definition set and a current state, plays the state's
// persistent sounds when the state is entered, fires event sounds as one-shots, keeps the
// channel records it started (newest first), carries its 3D channels with it while it moves
// and frees its records once nothing of it plays any more.
//
// Events it handles: the moving-emitter source (3D channels follow the emitter), the
// finished-sound timers (a one-shot's length has passed) and, from any source, the clean-up
// when no channel plays. Derived classes pass the events they do not handle on to OnEvent.

#include "core/containers/BrList.h"
#include "core/events/BrListener.h"

class BrSoundChannel;
class BrSoundDefinition;
class BrSoundDefinitionSet;
class BrSoundState;
class NiVec3;

class BrSoundEmitter : public BrListener {
public:
    static constexpr float kMaxDistance = 10000.0f;

    BrSoundEmitter();
    // Leaves the moving source, cancels its timers and stops and frees every record.
    ~BrSoundEmitter() override;

    BrSoundEmitter(const BrSoundEmitter&) = delete;
    BrSoundEmitter& operator=(const BrSoundEmitter&) = delete;

    void OnEvent(BrEventSource* pkSource) override;
    virtual bool IsStationary() const { return false; }
    virtual void GetVelocity(NiVec3& kVelocity) const;
    virtual void GetPosition(NiVec3& kPosition) const = 0;

    // The registered set of that name, or none.
    void SetSoundSet(const char* pcName);
    // Stops the current persistent sounds and plays those of the named state (again when it
    // is the current one). One-shots keep playing.
    void SetState(const char* pcName);
    // Plays the current state's event of that name once; null without state, event or sound.
    BrSoundChannel* PlayOneShot(const char* pcName);
    // Plays one definition on this emitter; the caller lists the record. Null in silent mode.
    BrSoundChannel* Play(BrSoundDefinition* pkDefinition);
    // Stops the record's channel, cancels its timer and frees it. A record whose finish is
    // being announced may be removed by a listener told of it: it is taken out and stopped at
    // once and freed when the announcement ends (or with the emitter, when a listener
    // destroys that).
    void RemoveChannel(BrSoundChannel* pkRecord);
    void SetPaused(bool bPaused);
    bool IsPlaying() const;

    bool IsMoving() const { return m_bMoving; }
    BrSoundState* GetState() const { return m_pkState; }
    BrSoundDefinitionSet* GetSoundSet() const { return m_pkSet; }
    const BrList<BrSoundChannel>& GetStateChannels() const { return m_kStateChannels; }
    const BrList<BrSoundChannel>& GetOneShotChannels() const { return m_kOneShotChannels; }

private:
    // A finished record being announced to the broadcaster's listeners, who may remove the
    // record or destroy the emitter before the announcement ends.
    struct Announcement {
        BrSoundChannel* m_pkRecord;
        Announcement* m_pkOuter;
        bool m_bRemoved = false;
        bool m_bEmitterGone = false;
    };

    void FollowEmitter();
    Announcement* FindAnnouncement(const BrSoundChannel* pkRecord) const;
    // False when a listener destroyed the emitter while it was told.
    bool OnTimerDue();
    bool HasRecord3D() const;
    bool AnyChannelPlaying() const;
    void StartMoving();
    void StopMoving();
    // Forgets (not stops) every channel: the library ended them all already.
    void ForgetFinishedRecords();
    static void ReleaseAll(BrList<BrSoundChannel>& kRecords);

    bool m_bMoving = false;
    BrList<BrSoundChannel> m_kStateChannels;
    BrList<BrSoundChannel> m_kOneShotChannels;
    BrSoundState* m_pkState = nullptr;
    BrSoundDefinitionSet* m_pkSet = nullptr;
    Announcement* m_pkAnnouncements = nullptr;
};
