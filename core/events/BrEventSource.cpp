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
    m_kPasses.Remove(m_kListeners, pkListener);
}

void BrEventSource::Notify() {
    m_kPasses.ForEach(m_kListeners, [this](BrListener* pkListener) { pkListener->OnEvent(this); });
}

BrList<BrEventSource>* BrEventSource::GetRegistry() {
    return g_pkEventSourceRegistry;
}
