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

void BrEventSource::Notify() {
    for (auto* pkNode = m_kListeners.GetFirst(); pkNode != nullptr;) {
        pkNode->m_pkValue->OnEvent(this);
        pkNode = pkNode->m_pkNext;
    }
}

BrList<BrEventSource>* BrEventSource::GetRegistry() {
    return g_pkEventSourceRegistry;
}
