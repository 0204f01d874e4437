#pragma once
// The engine lock and the interlocked counters of reference counts.

#include <atomic>
#include <cstdint>
#include <mutex>

namespace platform {

// Identifier of the calling thread; never 0, which means "no thread".
std::uint64_t CurrentThreadId();

// A re-entrant lock that knows its owner and how deeply the owner holds it.
class RecursiveLock {
public:
    void Lock();
    // True when the lock was free or already ours; never waits.
    bool TryLock();
    void Unlock();

    // 0 while free.
    std::uint64_t Owner() const { return m_owner.load(std::memory_order_relaxed); }
    std::uint32_t NestingCount() const { return m_nesting; }

private:
    std::recursive_mutex m_mutex;
    std::atomic<std::uint64_t> m_owner{0};
    std::uint32_t m_nesting = 0;
};

// Holds a RecursiveLock for one scope.
class ScopedLock {
public:
    explicit ScopedLock(RecursiveLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~ScopedLock() { m_lock.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    RecursiveLock& m_lock;
};

// Interlocked increment and decrement; both return the new value.
template <typename Integer>
Integer AtomicIncrement(Integer& value) {
    return std::atomic_ref<Integer>(value).fetch_add(1, std::memory_order_acq_rel) + 1;
}

template <typename Integer>
Integer AtomicDecrement(Integer& value) {
    return std::atomic_ref<Integer>(value).fetch_sub(1, std::memory_order_acq_rel) - 1;
}

}  // namespace platform
