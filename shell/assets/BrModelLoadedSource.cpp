#include "shell/assets/BrModelLoadedSource.h"

#include "core/events/BrListener.h"

BrModelLoadedSource* g_pkModelLoadedSource = nullptr;

void BrModelLoadedSource::Raise(BrModelResource* pkResource) {
    m_pkResource = pkResource;
    for (auto* pkNode = m_kListeners.GetFirst(); pkNode != nullptr;) {
        auto* pkNext = pkNode->m_pkNext;
        pkNode->m_pkValue->OnEvent(this);
        pkNode = pkNext;
    }
}
