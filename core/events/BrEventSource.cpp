/*
 * Enters each new source in the registry while one exists and takes it out again in the
 * destructor; a source made without a registry is simply not listed. Both notify passes and the
 * removal of listeners go through m_kPasses, since removing straight from m_kListeners would leave
 * a running pass holding a freed node.
 */
#include "core/events/BrEventSource.h"

#include "core/events/BrEventSources.h"

BrEventSource::BrEventSource() : BrEventSource(1, 1) {}

BrEventSource::BrEventSource(std::uint32_t uiCategory, std::uint32_t uiSub) : m_kListeners(uiCategory, uiSub) {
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
    m_kPasses.ForEachNextAfterCall(m_kListeners,
                                   [this](BrListener* pkListener) { pkListener->OnEvent(this); });
}

void BrEventSource::NotifyTakingNextFirst() {
    m_kPasses.ForEach(m_kListeners, [this](BrListener* pkListener) { pkListener->OnEvent(this); });
}

BrList<BrEventSource>* BrEventSource::GetRegistry() {
    return g_pkEventSourceRegistry;
}
