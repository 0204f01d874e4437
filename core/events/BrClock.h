#pragma once
// The frame clock: once per frame Advance stores the frame time and calls every listener,
// which reads GetDelta: the frame time times the time scale, or 0 while either pause flag
// is set.

#include "core/events/BrEventSource.h"

class BrClock final : public BrEventSource, public BrEventSourceBase {
public:
    BrClock() = default;

    // Stores the frame time, then notifies the listeners.
    void Advance(float fRawDelta);

    float GetDelta() const { return (m_bPaused || m_bSuspended) ? 0.0f : m_fScaledDelta; }
    float GetRawDelta() const { return m_fRawDelta; }
    float GetScaledDelta() const { return m_fScaledDelta; }
    void SetTimeScale(float fScale) { m_fTimeScale = fScale; }
    float GetTimeScale() const { return m_fTimeScale; }
    // The pause menu's hard pause.
    void SetPaused(bool bPaused) { m_bPaused = bPaused; }
    bool IsPaused() const { return m_bPaused; }
    // The soft pause.
    void SetSuspended(bool bSuspended) { m_bSuspended = bSuspended; }
    bool IsSuspended() const { return m_bSuspended; }

private:
    float m_fRawDelta = 0.0f;
    float m_fScaledDelta = 0.0f;
    float m_fTimeScale = 1.0f;
    bool m_bPaused = false;
    bool m_bSuspended = false;
};
