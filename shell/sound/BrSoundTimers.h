#pragma once
// The finished-sound timers: tell an emitter when a non-looping one-shot's length has passed.
// The clock runs on the unscaled frame time, so a paused game still ends its sounds. Times
// are whole seconds and a fraction, so long sessions keep sub-second precision.

#include "core/containers/BrList.h"
#include "core/events/BrEventSource.h"

#include <cstdint>

class BrSoundChannel;
class BrSoundEmitter;

class BrSoundTimers final : public BrEventSource {
public:
    struct Time {
        std::int32_t m_iWhole = 0;
        float m_fFraction = 0.0f;  // 0 <= fraction < 1

        // The whole part of the new fraction moves into the whole seconds (truncated).
        void Add(float fSeconds);
        // This time has passed the other: fewer whole seconds, or equal with a smaller fraction.
        bool IsBefore(const Time& kNow) const {
            return m_iWhole < kNow.m_iWhole || (m_iWhole == kNow.m_iWhole && kNow.m_fFraction > m_fFraction);
        }
    };

    BrSoundTimers();
    ~BrSoundTimers() override;

    void Schedule(BrSoundEmitter* pkEmitter, float fSeconds, BrSoundChannel* pkRecord);
    void CancelAll(const BrSoundEmitter* pkEmitter);
    // The first timer of the emitter for the record.
    void Cancel(const BrSoundEmitter* pkEmitter, const BrSoundChannel* pkRecord);
    // Advances the clock, then hands each due timer's record to its emitter, earliest scheduled
    // last (the list is newest first and rescanned after every call).
    void Update(float fDelta);

    // The record whose timer is being reported.
    BrSoundChannel* GetDueRecord() const { return m_pkDueRecord; }
    const Time& GetClock() const { return m_kClock; }
    std::uint32_t GetTimerCount() const { return m_kTimers.GetCount(); }

private:
    struct Timer {
        BrSoundEmitter* m_pkEmitter;
        BrSoundChannel* m_pkRecord;
        Time m_kDue;
    };
    void FreeTimer(BrList<Timer>::Node* pkNode);
    // The first listed timer whose time has passed on the clock; null when none has.
    BrList<Timer>::Node* FirstDue() const;

    Time m_kClock;
    bool m_bPaused = false;  // kept for a pause the sound layer may add; nothing sets it yet
    BrSoundChannel* m_pkDueRecord = nullptr;
    BrList<Timer> m_kTimers;
};

extern BrSoundTimers* g_pkSoundTimers;
