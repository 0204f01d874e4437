#pragma once
// Tells interested listeners (the game's music manager) which channel record has just
// finished, before the record is freed. Up to ten listeners, told in the order they joined.
// A listener may remove itself or another while it is told: every other listener still there
// is told once.

#include "core/events/BrEventSource.h"

#include <cstdint>

class BrSoundChannel;

class BrSoundFinishedBroadcaster final : public BrEventSource {
public:
    static constexpr std::uint32_t kMaxListeners = 10;

    // Appends the listener; an eleventh is refused (false) and reported.
    bool AddFinishedListener(BrListener* pkListener);
    // The first match goes; the rest keep their order.
    void RemoveFinishedListener(BrListener* pkListener);
    void Notify(BrSoundChannel* pkRecord);

    BrSoundChannel* GetFinishedRecord() const { return m_pkFinished; }
    std::uint32_t GetFinishedListenerCount() const { return m_uiCount; }

private:
    // A running Notify: the slot it tells next. A removal moves it back over the freed slot.
    struct Pass {
        std::uint32_t m_uiNext;
        Pass* m_pkOuter;
    };

    std::uint32_t m_uiCount = 0;
    BrListener* m_apkListeners[kMaxListeners] = {};
    BrSoundChannel* m_pkFinished = nullptr;
    Pass* m_pkPasses = nullptr;
};

extern BrSoundFinishedBroadcaster* g_pkSoundFinishedBroadcaster;
