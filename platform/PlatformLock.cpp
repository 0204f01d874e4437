/*
 * Hands out small thread numbers from a shared counter, and keeps the owner and nesting depth of a
 * recursive mutex beside it.
 */
#include "platform/PlatformLock.h"

#include <atomic>

namespace platform {

std::uint64_t CurrentThreadId() {
    static std::atomic<std::uint64_t> s_nextId{1};
    thread_local const std::uint64_t t_id = s_nextId.fetch_add(1);
    return t_id;
}

void RecursiveLock::Lock() {
    m_mutex.lock();
    m_owner.store(CurrentThreadId(), std::memory_order_relaxed);
    ++m_nesting;
}

bool RecursiveLock::TryLock() {
    if (!m_mutex.try_lock()) return false;
    m_owner.store(CurrentThreadId(), std::memory_order_relaxed);
    ++m_nesting;
    return true;
}

void RecursiveLock::Unlock() {
    // Cleared while the mutex is still held; after the unlock another thread may already have
    // stored its own number.
    if (--m_nesting == 0) m_owner.store(0, std::memory_order_relaxed);
    m_mutex.unlock();
}

}  // namespace platform
