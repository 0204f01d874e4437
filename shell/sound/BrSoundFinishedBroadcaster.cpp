/*
 * Keeps listeners packed in one array that Notify walks by index; running walks are linked,
 * innermost first, so a removal can correct them all.
 */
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
        const auto uiSlot = static_cast<std::uint32_t>(ppkFound - m_apkListeners);
        for (Pass* pkPass = m_pkPasses; pkPass != nullptr; pkPass = pkPass->m_pkOuter) {
            // With slot 3 next, removing slot 1 makes it 2; removing slot 3 itself changes
            // nothing, since its successor slides into it.
            if (uiSlot < pkPass->m_uiNext) {
                --pkPass->m_uiNext;
            }
        }
        std::copy(ppkFound + 1, ppkEnd, ppkFound);
        m_apkListeners[--m_uiCount] = nullptr;
    }
}

void BrSoundFinishedBroadcaster::Notify(BrSoundChannel* pkRecord) {
    m_pkFinished = pkRecord;
    Pass kPass{0, m_pkPasses};
    m_pkPasses = &kPass;
    // The count is read afresh each round, so a listener added meanwhile is told too.
    while (kPass.m_uiNext < m_uiCount) {
        // The index advances before the call, so a listener removing itself does not make the walk
        // skip its successor.
        m_apkListeners[kPass.m_uiNext++]->OnEvent(this);
    }
    m_pkPasses = kPass.m_pkOuter;
}
