#include "core/events/BrEventSource.h"

#include "core/events/BrEventSources.h"

BrEventSource::BrEventSource() : m_kListeners(1, 1) {
    if (BrList<BrEventSource>* pkRegistry = GetRegistry()) {
        pkRegistry->PushBack(this);
    }
}

BrEventSource::~BrEventSource() {
    if (BrList<BrEventSource>* pkRegistry = GetRegistry()) {
        pkRegistry->RemoveValue(this);
    }
}

void BrEventSource::RemoveListener(BrListener* pkListener) {
    BrList<BrListener>::Node* pkNode = m_kListeners.Find(pkListener);
    if (pkNode == nullptr) {
        return;
    }
    for (Pass* pkPass = m_pkInnermostPass; pkPass != nullptr; pkPass = pkPass->m_pkOuter) {
        if (pkPass->m_pkNext == pkNode) {
            pkPass->m_pkNext = pkNode->m_pkNext;
        }
    }
    m_kListeners.Remove(pkNode);
}

void BrEventSource::Notify() {
    Pass kPass{m_kListeners.GetFirst(), m_pkInnermostPass};
    m_pkInnermostPass = &kPass;
    while (kPass.m_pkNext != nullptr) {
        BrList<BrListener>::Node* pkNode = kPass.m_pkNext;
        kPass.m_pkNext = pkNode->m_pkNext;
        pkNode->m_pkValue->OnEvent(this);
    }
    m_pkInnermostPass = kPass.m_pkOuter;
}

BrList<BrEventSource>* BrEventSource::GetRegistry() {
    return g_pkEventSourceRegistry;
}
