#include "engine/core/object/NiRefObject.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace {

// The live count is kept per thread: each thread adds and takes away in a slot of its own
// with plain stores, and a reading sums every slot. A locked instruction per object made
// would wait for the stores that build the object. Slots are never freed: a thread that
// ends leaves its slot, count and all, to the next thread that needs one, so the sum stays
// exact. Objects made on one thread and destroyed on another leave one slot above and one
// below.
struct alignas(64) LiveCountSlot {
    std::atomic<std::int64_t> m_iCount{0};
    LiveCountSlot* m_pkNext = nullptr;
    bool m_bInUse = true;
};

std::mutex g_kSlotLock;
LiveCountSlot* g_pkSlots = nullptr;
thread_local LiveCountSlot* t_pkSlot = nullptr;

// Hands the thread's slot on when the thread ends.
struct LiveCountSlotRelease {
    ~LiveCountSlotRelease() {
        if (!t_pkSlot) return;
        std::lock_guard kGuard(g_kSlotLock);
        t_pkSlot->m_bInUse = false;
        t_pkSlot = nullptr;
    }
};
thread_local LiveCountSlotRelease t_kSlotRelease;

// Once per thread: kept out of the constructor so that its usual path saves no registers.
[[gnu::noinline, gnu::cold]] LiveCountSlot* ClaimSlot() {
    {
        std::lock_guard kGuard(g_kSlotLock);
        LiveCountSlot* pkSlot = g_pkSlots;
        while (pkSlot && pkSlot->m_bInUse) pkSlot = pkSlot->m_pkNext;
        if (pkSlot) {
            pkSlot->m_bInUse = true;
        } else {
            pkSlot = new LiveCountSlot();
            pkSlot->m_pkNext = g_pkSlots;
            g_pkSlots = pkSlot;
        }
        t_pkSlot = pkSlot;
    }
    // Touching the release registers it to run when this thread ends.
    static_cast<void>(&t_kSlotRelease);
    return t_pkSlot;
}

void CountLive(std::int64_t iChange) {
    LiveCountSlot* pkSlot = t_pkSlot;
    if (!pkSlot) [[unlikely]] pkSlot = ClaimSlot();
    // Only this thread writes the slot; readers see the old or the new value.
    pkSlot->m_iCount.store(pkSlot->m_iCount.load(std::memory_order_relaxed) + iChange, std::memory_order_relaxed);
}

}  // namespace

NiRefObject::NiRefObject() {
    CountLive(1);
}

NiRefObject::NiRefObject(const NiRefObject&) {
    CountLive(1);
}

NiRefObject::~NiRefObject() {
    CountLive(-1);
}

std::uint32_t NiRefObject::LiveObjectCount() {
    std::lock_guard kGuard(g_kSlotLock);
    std::int64_t iTotal = 0;
    for (const LiveCountSlot* pkSlot = g_pkSlots; pkSlot; pkSlot = pkSlot->m_pkNext) {
        iTotal += pkSlot->m_iCount.load(std::memory_order_relaxed);
    }
    return static_cast<std::uint32_t>(iTotal);
}
