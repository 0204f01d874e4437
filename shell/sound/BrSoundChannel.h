#pragma once
// One play of a definition by an emitter: the library channel it runs on and, when the
// definition had no shared sound, the sound made for this play (released with the record).

#include "platform/audio/AudioSystem.h"

class BrSoundDefinition;

class BrSoundChannel {
public:
    BrSoundChannel(platform::AudioSound kOwnSound, BrSoundDefinition* pkDefinition, platform::AudioChannel kChannel)
        : m_kOwnSound(kOwnSound), m_pkDefinition(pkDefinition), m_kChannel(kChannel) {}

    void SetVolume(float fVolume);
    platform::AudioChannel GetChannel() const { return m_kChannel; }
    BrSoundDefinition* GetDefinition() const { return m_pkDefinition; }
    bool Is3D() const;
    bool IsPlaying() const;
    void SetPaused(bool bPaused);
    // Seconds of the sound this record plays: its own sound, else the definition's shared one.
    float GetLength() const;

    // Stops the channel and releases the own sound; the record is then freed (Free).
    void Release();
    // Forgets the channel without stopping it: the library has already ended it.
    void ClearChannel() { m_kChannel = platform::AudioChannel{}; }

    // A record from slot (9, 9); null when the slot is exhausted.
    static BrSoundChannel* Create(platform::AudioSound kOwnSound, BrSoundDefinition* pkDefinition,
                                  platform::AudioChannel kChannel);
    // Release, then back to slot (9, 9).
    static void ReleaseAndFree(BrSoundChannel* pkRecord);

private:
    platform::AudioSound m_kOwnSound;
    BrSoundDefinition* m_pkDefinition;
    platform::AudioChannel m_kChannel;
};
