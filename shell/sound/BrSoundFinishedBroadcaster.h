#pragma once
// Tells interested listeners (the game's music manager) which channel record has just
// finished, before the record is freed. Up to ten listeners, told in the order they joined.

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
    std::uint32_t m_uiCount = 0;
    BrListener* m_apkListeners[kMaxListeners] = {};
    BrSoundChannel* m_pkFinished = nullptr;
};

extern BrSoundFinishedBroadcaster* g_pkSoundFinishedBroadcaster;
