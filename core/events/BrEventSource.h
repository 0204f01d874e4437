#pragma once
// An event source: calls OnEvent (this source) on each subscribed listener, in subscription
// order. A listener subscribed twice is called twice. Every live source is kept in a
// process-wide registry.
//
// A listener may unsubscribe itself or any other listener while the source notifies: the
// pass keeps the node it calls next, and a removal moves that node on before it is freed.
// Notify reads the next listener after each call returns, so a listener subscribed during a
// pass is called in it. The frame clock and the key characters take the next listener before
// the call (NotifyTakingNextFirst): there a listener subscribed by the last one of the pass
// waits for the next raise.

#include "core/containers/BrList.h"
#include "core/containers/BrListWalks.h"
#include "core/events/BrListener.h"

class BrEventSource {
public:
    BrEventSource();
    // Listener nodes from the given allocator slot rather than (1, 1).
    BrEventSource(std::uint32_t uiCategory, std::uint32_t uiSub);
    virtual ~BrEventSource();

    BrEventSource(const BrEventSource&) = delete;
    BrEventSource& operator=(const BrEventSource&) = delete;

    virtual bool HasListener(const BrListener* pkListener) const { return m_kListeners.Contains(pkListener); }
    virtual bool HasListeners() const { return !m_kListeners.IsEmpty(); }

    void AddListener(BrListener* pkListener) { m_kListeners.PushBack(pkListener); }
    // Removes the first subscription of the listener; nothing when it has none. Safe during
    // a pass, also from inside the listener's own call.
    void RemoveListener(BrListener* pkListener);
    void Notify();

    std::uint32_t GetListenerCount() const { return m_kListeners.GetCount(); }

    // The registry of live sources; null outside BrCreateEventSources/BrDestroyEventSources.
    static BrList<BrEventSource>* GetRegistry();

protected:
    void NotifyTakingNextFirst();

    BrList<BrListener> m_kListeners;

private:
    BrListWalks<BrListener> m_kPasses;
};

// The empty polymorphic second base every concrete source carries.
class BrEventSourceBase {
public:
    virtual ~BrEventSourceBase() = default;
};
