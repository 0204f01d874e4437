#pragma once
// An event source: calls OnEvent (this source) on each subscribed listener, in subscription
// order. A listener subscribed twice is called twice. Every live source is kept in a
// process-wide registry.

#include "core/containers/BrList.h"
#include "core/events/BrListener.h"

class BrEventSource {
public:
    BrEventSource();
    virtual ~BrEventSource();

    BrEventSource(const BrEventSource&) = delete;
    BrEventSource& operator=(const BrEventSource&) = delete;

    virtual bool HasListener(const BrListener* pkListener) const { return m_kListeners.Contains(pkListener); }
    virtual bool HasListeners() const { return !m_kListeners.IsEmpty(); }

    void AddListener(BrListener* pkListener) { m_kListeners.PushBack(pkListener); }
    // Removes the first subscription of the listener; nothing when it has none.
    void RemoveListener(BrListener* pkListener) { m_kListeners.RemoveValue(pkListener); }
    // A listener may unsubscribe others during its call, but not itself: the next listener
    // is read after the call returns.
    void Notify();

    std::uint32_t GetListenerCount() const { return m_kListeners.GetCount(); }

    // The registry of live sources; null outside BrCreateEventSources/BrDestroyEventSources.
    static BrList<BrEventSource>* GetRegistry();

protected:
    BrList<BrListener> m_kListeners;
};

// The empty polymorphic second base every concrete source carries.
class BrEventSourceBase {
public:
    virtual ~BrEventSourceBase() = default;
};
