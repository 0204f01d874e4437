#include "engine/core/object/NiRefObject.h"

#include <atomic>
#include <cstdint>
#include <mutex>

constinit thread_local NiLiveCountSlot* t_pkNiLiveCountSlot = nullptr;

namespace {

std::mutex g_kSlotLock;
NiLiveCountSlot* g_pkSlots = nullptr;

// Hands the thread's slot on when the thread ends.
struct LiveCountSlotRelease {
    ~LiveCountSlotRelease() {
        if (!t_pkNiLiveCountSlot) return;
        std::lock_guard kGuard(g_kSlotLock);
        t_pkNiLiveCountSlot->m_bInUse = false;
        t_pkNiLiveCountSlot = nullptr;
    }
};
thread_local LiveCountSlotRelease t_kSlotRelease;

}  // namespace

// Kept out of line and cold so that the constructors' usual path saves no registers.
[[gnu::noinline, gnu::cold]] NiLiveCountSlot* NiClaimLiveCountSlot() {
    {
        std::lock_guard kGuard(g_kSlotLock);
        NiLiveCountSlot* pkSlot = g_pkSlots;
        while (pkSlot && pkSlot->m_bInUse) pkSlot = pkSlot->m_pkNext;
        if (pkSlot) {
            pkSlot->m_bInUse = true;
        } else {
            pkSlot = new NiLiveCountSlot();
            pkSlot->m_pkNext = g_pkSlots;
            g_pkSlots = pkSlot;
        }
        t_pkNiLiveCountSlot = pkSlot;
    }
    // Touching the release registers it to run when this thread ends.
    static_cast<void>(&t_kSlotRelease);
    return t_pkNiLiveCountSlot;
}

std::uint32_t NiRefObject::LiveObjectCount() {
    std::lock_guard kGuard(g_kSlotLock);
    std::int64_t iTotal = 0;
    for (const NiLiveCountSlot* pkSlot = g_pkSlots; pkSlot; pkSlot = pkSlot->m_pkNext) {
        iTotal += pkSlot->m_iCount.load(std::memory_order_relaxed);
    }
    return static_cast<std::uint32_t>(iTotal);
}
