#include "shell/sound/BrSoundFinishedBroadcaster.h"

#include "platform/PlatformMessage.h"

#include <algorithm>

BrSoundFinishedBroadcaster* g_pkSoundFinishedBroadcaster = nullptr;

bool BrSoundFinishedBroadcaster::AddFinishedListener(BrListener* pkListener) {
    if (m_uiCount >= kMaxListeners) {
        platform::DebugOutput("BrSoundFinishedBroadcaster: no room for another listener (10 at most)\n");
        return false;
    }
    m_apkListeners[m_uiCount++] = pkListener;
    return true;
}

void BrSoundFinishedBroadcaster::RemoveFinishedListener(BrListener* pkListener) {
    BrListener** ppkEnd = m_apkListeners + m_uiCount;
    BrListener** ppkFound = std::find(m_apkListeners, ppkEnd, pkListener);
    if (ppkFound != ppkEnd) {
        std::copy(ppkFound + 1, ppkEnd, ppkFound);
        m_apkListeners[--m_uiCount] = nullptr;
    }
}

void BrSoundFinishedBroadcaster::Notify(BrSoundChannel* pkRecord) {
    m_pkFinished = pkRecord;
    for (std::uint32_t i = 0; i < m_uiCount; ++i) {
        m_apkListeners[i]->OnEvent(this);
    }
}
